#include "foundations/helpers/printf_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale.h>

namespace zarvik {

namespace {

// Switches the calling thread to the C locale for the life of the object.
class CNumericScope {
public:
    CNumericScope() : previous_(uselocale(CLocale())) {}
    ~CNumericScope() { uselocale(previous_); }
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    static locale_t CLocale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return c;
    }
    locale_t previous_;
};

}  // namespace

std::string PrintfTextV(const char* format, va_list args) {
    const CNumericScope cLocale;
    // A first pass measures, the second writes into a string of that size.
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n <= 0) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::string PrintfText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = PrintfTextV(format, args);
    va_end(args);
    return text;
}

namespace {

// "1.500" -> "1.5", "2.000" -> "2"; a text without a point stays.
std::string WithoutTrailingZeros(std::string text) {
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

std::string FormatFloatGeneral(double Value, int Digits) {
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
    if (Value == 0.0) return "0";
    // Mantissa and exponent after rounding to Digits significant digits: the
    // choice of form is made on the rounded value.
    const std::string scientific = PrintfText("%.*E", Digits - 1, Value);
    const auto ePos = scientific.find('E');
    const int exponent = std::stoi(scientific.substr(ePos + 1));
    if (exponent >= Digits || exponent < -5)
        return WithoutTrailingZeros(scientific.substr(0, ePos)) + "E" + std::to_string(exponent);
    return WithoutTrailingZeros(PrintfText("%.*f", std::max(0, Digits - 1 - exponent), Value));
}

}  // namespace zarvik
