#pragma once
// The report of an exception that nothing else handled: its message and the
// call stack where it was thrown, with a button that copies the whole report.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include <string>
#include <vector>

namespace zarvik {

class TFormExcept : public QDialog {
    Q_OBJECT
public:
    explicit TFormExcept(QWidget* parent = nullptr);
    // Label: the message; text: the message, then one stack frame a line.
    void ShowReport(const std::string& message, const std::vector<std::string>& stackLines);
    void ButtonCopyClick();

    QLabel* LabelError;
    QTextEdit* RichEdit;
    QPushButton* ButtonCopy;
    QPushButton* ButtonOK;
};

// The application-wide handler: shows the report modally and returns when the
// user closes it. The message loop goes on afterwards.
void ReportUnhandledException(const std::string& message);

// The three lines of the thread list ("Thread registered: %s" and so on),
// written to the event log; the exception form adds one line per stack frame.
void LogThreadRegistered(const std::string& threadDescription);
void LogThreadUnregistered(const std::string& threadDescription);
void LogThreadException(const std::string& threadDescription, const std::vector<std::string>& stackLines);

}  // namespace zarvik
