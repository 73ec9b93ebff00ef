/*
 * Fills numbered places in French templates and translates through one look-up shared by the whole
 * process. Translation comes before substitution, so the look-up receives the bare template and
 * not the argument values.
 */
#include "platform/ui_text.h"

#include <atomic>
#include <vector>

namespace platform {
namespace {
std::atomic<UiTextLookup> installed{nullptr};

// One pass over the template: an argument holding "%2" is not replaced again.
std::string Substitute(const std::string& text, std::initializer_list<std::string> args) {
    const std::vector<std::string> values(args);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // With the single argument "a", "%1 %2" becomes "a %2": a place without an argument stays
        // as written. One digit is read, so "%12" is place 1 followed by the character 2.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(text[i + 1] - '1');
            if (n < values.size()) {
                out += values[n];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
}  // namespace

void setUiTextLookup(UiTextLookup lookup) { installed = lookup; }

std::string uiText(const char* context, const char* french) {
    // Loaded once, so the pointer tested is the one called, even if another thread installs a
    // different look-up in between.
    const UiTextLookup lookup = installed;
    return lookup ? lookup(context, french) : std::string(french);
}

std::string uiFormat(const char* context, const char* frenchTemplate, std::initializer_list<std::string> args) {
    return Substitute(uiText(context, frenchTemplate), args);
}

std::string frenchFormat(const char* frenchTemplate, std::initializer_list<std::string> args) {
    return Substitute(frenchTemplate, args);
}

TToldText toldFormat(const char* context, const char* frenchTemplate, std::initializer_list<std::string> args) {
    return {frenchFormat(frenchTemplate, args), uiFormat(context, frenchTemplate, args)};
}

TToldText toldText(const char* context, const char* french) { return {french, uiText(context, french)}; }

std::string shownError(const std::exception& e) {
    if (const auto* told = dynamic_cast<const ETold*>(&e)) return told->Shown();
    return e.what();
}

}  // namespace platform
