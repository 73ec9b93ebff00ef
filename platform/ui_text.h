#pragma once
// Texts the layers below the control panel show to the user (messages of the
// controller network set-up, say). They are written in French, as the panel's
// own texts, and marked with QT_TRANSLATE_NOOP so the translation tools find
// them; the program installs the look-up in its interface language. Without
// one (tools, tests of these layers) the French text is used.
#include <initializer_list>
#include <stdexcept>
#include <string>

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace platform {

using UiTextLookup = std::string (*)(const char* context, const char* french);

void setUiTextLookup(UiTextLookup lookup);

// The text in the interface language; for a printf format, the translated format.
std::string uiText(const char* context, const char* french);

// A marked template whose places %1 to %9 take the arguments, each as it is
// given (values, names, file names). uiFormat is what a person reads, in the
// interface language; frenchFormat is the same text for the logs.
std::string uiFormat(const char* context, const char* frenchTemplate, std::initializer_list<std::string> args);
std::string frenchFormat(const char* frenchTemplate, std::initializer_list<std::string> args);

// One text told both ways: French for the logs and the clients, Shown for the
// person at the panel (the interface language).
struct TToldText {
    std::string French;
    std::string Shown;
};
TToldText toldFormat(const char* context, const char* frenchTemplate, std::initializer_list<std::string> args);
// A constant marked text.
TToldText toldText(const char* context, const char* french);

// An error a person may read: what() is the French of the logs, Shown() the
// same in the interface language.
class ETold : public std::runtime_error {
public:
    explicit ETold(const TToldText& Text) : std::runtime_error(Text.French), FShown(Text.Shown) {}
    const std::string& Shown() const noexcept { return FShown; }

private:
    std::string FShown;
};

// What a person reads of an error: the shown text of an ETold, else what()
// as it stands (for errors whose text is the system's, with no French).
std::string shownError(const std::exception& e);

}  // namespace platform
