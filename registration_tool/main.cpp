// The registration tool. Command-line switches are ignored.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "registration_tool/register_tool.h"

int main(int argc, char** argv) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // argv[0] may be relative; the registration takes the folder part of this path, so it is first
    // resolved against the current folder.
    if (ec) self = std::filesystem::absolute(argc > 0 ? argv[0] : "Zarvik_ASCOM_register", ec);
    return zarvik::regtool::RegisterToolMain(self.string());
}
