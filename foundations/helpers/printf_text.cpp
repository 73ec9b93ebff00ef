#include "foundations/helpers/printf_text.h"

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

}  // namespace zarvik
