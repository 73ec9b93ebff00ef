#pragma once
// printf-style formatting of the drive object's log and error texts.
#include <cstdarg>
#include <cstdio>
#include <string>

namespace zarvik {

__attribute__((format(printf, 1, 2))) inline std::string Format(const char* fmt, ...) {
    char buf[512];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    if (n < 0) return {};
    return std::string(buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1);
}

}  // namespace zarvik
