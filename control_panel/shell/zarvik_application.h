#pragma once
// The application object of the control program: every exception that
// reaches the event loop unhandled is reported in the exception form and the
// loop goes on; numbers keep "." as decimal separator for the whole run.
#include <QApplication>

#include <functional>
#include <string>

namespace zarvik {

class ZarvikApplication : public QApplication {
    Q_OBJECT
public:
    ZarvikApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // What is done with an unhandled exception's message (the report form by default).
    void setUnhandledExceptionHandler(std::function<void(const std::string&)> handler);
    int unhandledExceptionCount() const { return unhandledCount_; }

private:
    void HandleUnhandled(const std::string& message);

    std::function<void(const std::string&)> handler_;
    int unhandledCount_ = 0;
};

// "." as decimal separator for the C and C++ run times and for Qt's default
// locale, whatever LANG and LC_* say.
void ForceDotDecimalSeparatorEverywhere();

}  // namespace zarvik
