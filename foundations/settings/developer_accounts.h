#pragma once
// Who gets developer access: the accounts named in the settings store, or
// anyone running the program under a debugger.
#include <string>
#include <vector>

namespace zarvik {

// IsDebuggerMode, or the user is one of DeveloperAccountNames() (exact match).
bool IsDeveloperUser();
// Accounts with developer access: the text value "DeveloperAccounts" of the
// section "\General\", names separated by ";", whose default holds the two
// historical developer accounts.
std::vector<std::string> DeveloperAccountNames();
inline constexpr char kDefaultDeveloperAccounts[] = "quimbert;TLWXER";

}  // namespace zarvik
