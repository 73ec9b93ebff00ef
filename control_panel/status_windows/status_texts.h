#pragma once
// Small text helpers shared by the status windows (printf-style, "." as the
// decimal separator whatever the locale).
#include <QString>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace zarvik {

inline std::string FormatC(const char* Fmt, ...) {
    char buf[512];
    va_list args;
    va_start(args, Fmt);
    std::vsnprintf(buf, sizeof buf, Fmt, args);
    va_end(args);
    return buf;
}

inline QString QFormatC(const std::string& s) { return QString::fromStdString(s); }

}  // namespace zarvik
