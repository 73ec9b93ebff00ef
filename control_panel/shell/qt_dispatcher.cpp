#include "control_panel/shell/qt_dispatcher.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <exception>

#include "control_panel/dialogs/dialog_message_front.h"

namespace zarvik {

namespace {
// The program's name, as its main window's caption begins: the title of the
// boxes it shows (the file name would be its executable's).
const QString kBoxTitle = QStringLiteral("Zarvik ASTRO");
}  // namespace

QtDispatcher::QtDispatcher() = default;

bool QtDispatcher::onMainThread() const { return QThread::currentThread() == thread(); }

void QtDispatcher::invoke(const std::function<void()>& call) {
    if (onMainThread()) {
        call();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        this,
        [&] {
            try {
                call();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
}

void QtDispatcher::post(std::function<void()> call) {
    QMetaObject::invokeMethod(this, [call = std::move(call)] { call(); }, Qt::QueuedConnection);
}

bool QtDispatcher::serveUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    if (!onMainThread()) return platform::DirectDispatcher().serveUntil(condition, timeout);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Conditions changed by other threads without an event are seen at the next tick.
    QTimer tick;
    tick.start(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool QtUserPrompt::askYesNo(const std::string& text) { return AskYesNoFront(text); }

void QtUserPrompt::showMessage(const std::string& text, platform::MessageKind kind) {
    const QMessageBox::Icon icon = kind == platform::MessageKind::Information ? QMessageBox::Information
                                   : kind == platform::MessageKind::Warning   ? QMessageBox::Warning
                                                                              : QMessageBox::Critical;
    QMessageBox box(icon, kBoxTitle, QString::fromStdString(text), QMessageBox::Ok,
                    PromptParent());
    box.exec();
}

void QtUserPrompt::showNotice(const std::string& text) {
    // One notice at a time: a client retrying a refused order must not leave
    // a stack of boxes to close. The open box shows the newest text and how
    // many came since it opened.
    if (notice_ && notice_->isVisible()) {
        ++noticeCount_;
        notice_->setText(QString::fromStdString(text));
        notice_->setInformativeText(
            QCoreApplication::translate("zarvik::QtUserPrompt", "%1 avis reçus depuis l'ouverture de cette fenêtre, "
                                                                "le dernier est affiché.")
                .arg(noticeCount_));
        notice_->raise();
        return;
    }
    if (notice_) notice_->deleteLater();
    noticeCount_ = 1;
    auto* box = new QMessageBox(QMessageBox::Warning, kBoxTitle,
                                QString::fromStdString(text), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    notice_ = box;
    box->show();
}

QtMainThreadServices::QtMainThreadServices() {
    platform::setDispatcher(&dispatcher_);
    platform::setUserPrompt(&prompt_);
}

QtMainThreadServices::~QtMainThreadServices() {
    platform::setUserPrompt(nullptr);
    platform::setDispatcher(nullptr);
}

}  // namespace zarvik
