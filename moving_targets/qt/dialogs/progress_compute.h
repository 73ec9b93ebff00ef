#pragma once
// The progress window of long computations ("Calcul en cours ...."), and the
// runner that puts a computation on a worker thread behind it: the dialogs
// stay painted and the operator may cancel.
#include <QDialog>

#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank ProgressInfos;
}  // namespace platform::lock_rank

#include <atomic>
#include <functional>
#include <mutex>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zarvik {

class TFormProgressCompute : public QDialog {
    Q_OBJECT
public:
    static constexpr int kBarMaximum = 5000;

    explicit TFormProgressCompute(QWidget* parent = nullptr);

    // The bar back to 0.
    void ResetBar();
    // The bar at Max × percent / 100, rounded to the nearest (halves to even).
    void ShowProgress(double percent);
    // The information line below the bar.
    void Setinfos(const QString& text);

    int Position() const;
    QString Infos() const;
    QPushButton* CancelButton() const { return ButtonCancel; }
    // Set by "Annuler" (or closing the window) while a computation runs.
    bool CancelRequested() const { return cancel_.load(); }

    // Runs work on a worker thread while this window shows, application
    // modal, serving events until the work ends (no busy loop). work gets the
    // cancel flag and may post progress with Post* below. An exception thrown
    // by work is thrown again here, on the calling thread.
    void RunBehind(const std::function<void(const std::atomic<bool>& cancel)>& work);

    // Safe from the worker: queued to this window's thread. At most one call
    // of each waits in the queue, showing the newest value when it runs: a
    // worker faster than the painting never piles work up ahead of the
    // operator's Cancel.
    void PostProgress(double percent);
    void PostInfos(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QProgressBar* ProgressBar;
    QLabel* LabelInfos;
    QPushButton* ButtonCancel;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
    std::atomic<double> postedPercent_{0.0};
    std::atomic<bool> progressQueued_{false};
    platform::TRankedMutex infosLock_{platform::lock_rank::ProgressInfos};
    QString postedInfos_;
    bool infosQueued_ = false;
};

// Rounds to the nearest integer, halves to even.
int RoundHalfEvenInt(double v);

}  // namespace zarvik
