/*
 * Asks the system about the user and any tracer; a status text that cannot be opened or parsed
 * counts as no tracer.
 */
#include "platform/process_info.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace platform {

std::string userName() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
    if (const char* u = std::getenv("USER")) return u;
    return {};
}

bool tracerPidIsSet(const std::string& statusText) {
    std::istringstream in(statusText);
    std::string line;
    while (std::getline(in, line)) {
        static const std::string key = "TracerPid:";
        // Matches only at the line's start; stol then skips the tab, so "TracerPid:\t0" gives
        // false and "TracerPid:\t512" true.
        if (line.compare(0, key.size(), key) == 0) {
            try {
                return std::stol(line.substr(key.size())) != 0;
            } catch (...) {
                // stol throws when no digits follow or the number overflows.
                return false;
            }
        }
    }
    return false;
}

bool isTracerAttached() {
    std::ifstream f("/proc/self/status");
    if (!f) return false;
    std::stringstream ss;
    ss << f.rdbuf();
    return tracerPidIsSet(ss.str());
}

}  // namespace platform
