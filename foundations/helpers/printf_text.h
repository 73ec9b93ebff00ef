#pragma once
// printf-style texts for logs, reports and status lines: the whole text,
// however long, with "." as the decimal separator whatever the locale (the
// texts are read back by programs and compared in tests).
#include <cstdarg>
#include <string>

namespace zarvik {

std::string PrintfText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string PrintfTextV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// A number in the general format: rounded to Digits significant digits, then
// the shortest text, fixed-point while the rounded value has at most Digits
// digits before the point and is at least 0.00001 in size (9.9999999e-6 to 4
// digits is "0.00001"), else scientific ("1.5E-7", "1.235E4"); "0", "NAN",
// "INF", "-INF".
std::string FormatFloatGeneral(double Value, int Digits);

// The type of PrintfText, for a folder that keeps a short local name for it:
// the compiler checks the arguments through the name as it does for printf.
typedef std::string TPrintfText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zarvik
