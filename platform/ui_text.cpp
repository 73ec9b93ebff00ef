#include "platform/ui_text.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<UiTextLookup> installed{nullptr};
}  // namespace

void setUiTextLookup(UiTextLookup lookup) { installed = lookup; }

std::string uiText(const char* context, const char* french) {
    const UiTextLookup lookup = installed;
    return lookup ? lookup(context, french) : std::string(french);
}

}  // namespace platform
