#include "control_panel/shell/zarvik_application.h"

#include <QEvent>
#include <QLocale>

#include <exception>

#include "control_panel/shell/exception_report.h"
#include "platform/numeric_locale.h"
#include "platform/ui_text.h"

namespace zarvik {
namespace {

std::string TranslateUiText(const char* context, const char* french) {
    return QCoreApplication::translate(context, french).toStdString();
}

}  // namespace

ZarvikApplication::ZarvikApplication(int& argc, char** argv)
    : QApplication(argc, argv), handler_(&ReportUnhandledException) {
    // The lower layers' messages follow the interface language too.
    platform::setUiTextLookup(&TranslateUiText);
}

void ZarvikApplication::setUnhandledExceptionHandler(std::function<void(const std::string&)> handler) {
    handler_ = handler ? std::move(handler) : std::function<void(const std::string&)>(&ReportUnhandledException);
}

void ZarvikApplication::HandleUnhandled(const std::string& message) {
    ++unhandledCount_;
    try {
        handler_(message);
    } catch (...) {
        // The report itself failed: the loop must still go on.
    }
}

bool ZarvikApplication::notify(QObject* receiver, QEvent* event) {
    // A change of the desktop's regional settings must not bring back a comma.
    if (event->type() == QEvent::LocaleChange) ForceDotDecimalSeparatorEverywhere();
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleUnhandled(e.what());
    } catch (...) {
        HandleUnhandled(tr("Exception inconnue").toStdString());
    }
    return false;
}

void ForceDotDecimalSeparatorEverywhere() {
    platform::forceDotDecimalSeparator();
    // The interface keeps the user's language but writes and reads "." numbers.
    QLocale dot = QLocale::c();
    dot.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    QLocale::setDefault(dot);
}

}  // namespace zarvik
