#pragma once
// The main-thread dispatcher and the user prompt of the Qt program: worker
// threads reach the user interface's thread through queued Qt calls, and a
// wait on the main thread keeps the event loop serving.
#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include "platform/dispatcher.h"
#include "platform/user_prompt.h"

namespace zarvik {

class QtDispatcher final : public QObject, public platform::MainThreadDispatcher {
    Q_OBJECT
public:
    // Created on the main thread, after the application object.
    QtDispatcher();
    // Runs the call on the main thread and waits; its exception comes back here.
    void invoke(const std::function<void()>& call) override;
    // Queues the call for the main thread's event loop.
    void post(std::function<void()> call) override;
    // On the main thread: a nested event loop that serves events until the
    // condition holds or the time-out passes; it wakes for every event and at
    // least every few milliseconds to look at the condition again.
    bool serveUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) override;
    bool onMainThread() const override;
};

// Questions through the front-most dialog, messages through the modal error
// box, notices through a warning box left open (not modal) until closed;
// a notice while one is open replaces its text and counts.
class QtUserPrompt final : public platform::UserPrompt {
public:
    bool askYesNo(const std::string& text) override;
    using platform::UserPrompt::showMessage;
    void showMessage(const std::string& text, platform::MessageKind kind) override;
    void showNotice(const std::string& text) override;

private:
    QPointer<QMessageBox> notice_;
    int noticeCount_ = 0;
};

// Installs both for the run and removes them when it goes.
class QtMainThreadServices {
public:
    QtMainThreadServices();
    ~QtMainThreadServices();
    QtMainThreadServices(const QtMainThreadServices&) = delete;
    QtMainThreadServices& operator=(const QtMainThreadServices&) = delete;

private:
    QtDispatcher dispatcher_;
    QtUserPrompt prompt_;
};

}  // namespace zarvik
