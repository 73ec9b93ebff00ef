#pragma once
// Texts the layers below the control panel show to the user (messages of the
// controller network set-up, say). They are written in French, as the panel's
// own texts, and marked with QT_TRANSLATE_NOOP so the translation tools find
// them; the program installs the look-up in its interface language. Without
// one (tools, tests of these layers) the French text is used.
#include <string>

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace platform {

using UiTextLookup = std::string (*)(const char* context, const char* french);

void setUiTextLookup(UiTextLookup lookup);

// The text in the interface language; for a printf format, the translated format.
std::string uiText(const char* context, const char* french);

}  // namespace platform
