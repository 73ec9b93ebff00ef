#include "platform/numeric_locale.h"

#include <clocale>
#include <locale>

namespace platform {

void forceDotDecimalSeparator() {
    std::setlocale(LC_NUMERIC, "C");
    // C++ streams take their facets from the global locale.
    try {
        std::locale::global(std::locale(std::locale(""), std::locale::classic(), std::locale::numeric));
    } catch (const std::runtime_error&) {
        std::locale::global(std::locale::classic());
    }
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace platform
