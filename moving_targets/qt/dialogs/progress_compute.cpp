/*
 * Shows a progress window while a piece of work runs on a worker thread, and makes the calling
 * function wait without freezing the interface. RunBehind starts the worker and spins a local
 * event loop until it ends. Meanwhile the worker reports through PostProgress and PostInfos, which
 * merge bursts of reports into one queued update, and watches a cancel flag raised by the button
 * or by an attempt to close the window. An exception in the work is carried back and rethrown to
 * the caller.
 */
#include "moving_targets/qt/dialogs/progress_compute.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace zarvik {

// Follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEvenInt(double v) { return static_cast<int>(std::nearbyint(v)); }

TFormProgressCompute::TFormProgressCompute(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormProgressCompute"));
    setWindowTitle(tr("Calcul en cours ...."));
    // Customised hints with a title alone: no close box is requested, which leaves the Cancel
    // button as the visible way out.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, kBarMaximum);
    ProgressBar->setTextVisible(false);
    LabelInfos = new QLabel(this);
    LabelInfos->setObjectName(QStringLiteral("LabelInfos"));
    ButtonCancel = new QPushButton(tr("Annuler"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgressBar);
    layout->addWidget(LabelInfos);
    layout->addWidget(ButtonCancel, 0, Qt::AlignRight);
    resize(360, 100);
    connect(ButtonCancel, &QPushButton::clicked, this, [this] {
        cancel_ = true;
        ButtonCancel->setEnabled(false);
    });
}

void TFormProgressCompute::ResetBar() {
    ProgressBar->setValue(0);
    ProgressBar->repaint();
}

// For the interface thread. repaint draws at once, so the bar moves even if the caller does not
// return to the event loop.
void TFormProgressCompute::ShowProgress(double percent) {
    ProgressBar->setValue(RoundHalfEvenInt(kBarMaximum * percent / 100.0));
    ProgressBar->repaint();
}

void TFormProgressCompute::Setinfos(const QString& text) {
    LabelInfos->setText(text);
    LabelInfos->repaint();
}

int TFormProgressCompute::Position() const { return ProgressBar->value(); }
QString TFormProgressCompute::Infos() const { return LabelInfos->text(); }

// Callable from the worker. The value is stored before the flag is tested, so a call that finds an
// update already queued can return: that update will read the newest value. Posting 10, 20 and 30
// before the interface gets a turn shows 30, once.
void TFormProgressCompute::PostProgress(double percent) {
    postedPercent_.store(percent);
    if (progressQueued_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the value is read. In the reverse order, a value posted between the
            // two steps would queue nothing and never be shown.
            progressQueued_.store(false);
            ShowProgress(postedPercent_.load());
        },
        Qt::QueuedConnection);
}

// Same merging as PostProgress, with a mutex because a QString cannot be swapped atomically. The
// lock is released before queuing and before painting, so neither thread holds the other up for
// long.
void TFormProgressCompute::PostInfos(const QString& text) {
    {
        std::lock_guard g(infosLock_);
        postedInfos_ = text;
        if (infosQueued_) return;
        infosQueued_ = true;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            QString newest;
            {
                std::lock_guard g(infosLock_);
                newest = postedInfos_;
                infosQueued_ = false;
            }
            Setinfos(newest);
        },
        Qt::QueuedConnection);
}

// During a run, closing means cancelling: the window stays until the work has returned. reject
// applies the same rule to Escape.
void TFormProgressCompute::closeEvent(QCloseEvent* event) {
    if (running_) {
        cancel_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFormProgressCompute::reject() {
    if (running_) {
        cancel_ = true;
        return;
    }
    QDialog::reject();
}

// Call from the interface thread. Cancelling is cooperative: the work must poll the flag and
// return, and a cancelled run returns here like a completed one, so the caller has to tell them
// apart.
void TFormProgressCompute::RunBehind(const std::function<void(const std::atomic<bool>& cancel)>& work) {
    cancel_ = false;
    ButtonCancel->setEnabled(true);
    std::exception_ptr failure;
    QEventLoop loop;
    QThread* thread = QThread::create([&] {
        try {
            work(cancel_);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Queued, so that a worker which ends before loop.exec is entered still stops the loop; a
    // direct quit at that moment would be lost.
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    running_ = true;
    setWindowModality(Qt::ApplicationModal);
    // Centres on the parent: with its centre at (500, 400), a 360 by 100 window goes to (321,
    // 351).
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    show();
    thread->start();
    loop.exec();
    // The finished signal comes slightly before the thread has really ended; waiting makes the
    // delete valid and the worker's write to failure visible here.
    thread->wait();
    delete thread;
    running_ = false;
    // Progress posted by the worker just before it ended is shown, then the window goes.
    QCoreApplication::sendPostedEvents(this);
    hide();
    // Rethrown last, when the thread is gone and the window hidden, so the caller's handler finds
    // everything put away.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace zarvik
