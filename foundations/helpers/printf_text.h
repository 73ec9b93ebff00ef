#pragma once
// printf-style texts for logs, reports and status lines: the whole text,
// however long, with "." as the decimal separator whatever the locale (the
// texts are read back by programs and compared in tests).
#include <cstdarg>
#include <string>

namespace zarvik {

std::string PrintfText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string PrintfTextV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// The type of PrintfText, for a folder that keeps a short local name for it:
// the compiler checks the arguments through the name as it does for printf.
typedef std::string TPrintfText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zarvik
