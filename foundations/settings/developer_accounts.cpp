/*
 * Grants developer access when the program runs in debugger mode or when the Windows user name
 * equals an entry of a semicolon-separated list kept in the settings store.
 */
#include "foundations/settings/developer_accounts.h"

#include <system_error>

#include "foundations/helpers/shared_helpers.h"
#include "foundations/settings/settings_registry.h"

namespace zarvik {

std::vector<std::string> DeveloperAccountNames() {
    std::string text;
    ReadRegistryString("\\General\\", "DeveloperAccounts", text, kDefaultDeveloperAccounts);
    std::vector<std::string> names;
    for (unsigned i = 1;; ++i) {
        std::string name = ExtractField(text, i, ';');
        // An empty field ends the list, so a name placed after one is not read.
        if (name.empty()) break;
        names.push_back(std::move(name));
    }
    return names;
}

bool IsDeveloperUser() {
    if (IsDebuggerMode()) return true;
    std::string user;
    try {
        user = GetWindowsUserName();
    } catch (const std::system_error&) {
        // Without a user name to compare, access is refused.
        return false;
    }
    for (const auto& a : DeveloperAccountNames())
        if (a == user) return true;
    return false;
}

}  // namespace zarvik
