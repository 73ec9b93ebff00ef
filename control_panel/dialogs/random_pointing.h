#pragma once
// The random-pointing test window: its limits and strategies (kept under
// "\TestMotion"), the "Démarrer" / "Stopper" button and the log of the run.
// Non-modal; one at a time; it may close only while no run is under way.
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

#include "entry_controls/number_edit.h"
#include "control_panel/dialogs/random_pointing_worker.h"
#include "control_panel/common/radio_group.h"

namespace zarvik {

class TFormPointagesAleatoires : public QWidget {
    Q_OBJECT
public:
    // MountType: the stored mount type; Runner gives the command thread of the
    // moment (null while the mount is not connected).
    TFormPointagesAleatoires(TMountType MountType, std::function<TAxisThreadRunner*()> Runner,
                             QWidget* parent = nullptr);
    ~TFormPointagesAleatoires() override;

    // A motion error: the log line, and the run stopped as "Stopper" does.
    void StopExternal();
    // The command thread goes away: the run is abandoned, joined, and its
    // settings given back, before the thread is freed.
    void ReleaseRunner();
    void ButtonStartClick();
    // The axis-choice rule.
    void ApplyAxisRule();

    TStatusTest StatusTest = Test_Idle;
    TRunnerTestParams RunnerTestParams;
    double Latitude = 0.0, Longitude = 0.0;
    // Hooks of the worker (tests set a seeded draw source and short polls).
    TThreadRunnerTestHooks WorkerHooks;

    TNumberEdit *NumberEditHauteurMin, *NumberEditDecMax, *NumberEditDelay, *NumberEditSpeed, *NumberEditAccel;
    TRadioGroup *RadioGroupAxes, *RadioGroupFlip;
    QPushButton* ButtonStart;
    QTextEdit* RichEditLog;
    TThreadRunnerTest* Worker() const { return FThreadRunnerTest.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AddLine(const QString& Line);
    void ThreadEnded();
    void SetInputsEnabled(bool Enabled);
    // Puts back the acceleration and slew speeds the run replaced.
    void RestoreSettings();

    TMountType FMountType;
    std::function<TAxisThreadRunner*()> FRunner;
    std::unique_ptr<TThreadRunnerTest> FThreadRunnerTest;
    TAxisThreadRunner* FRunnerOfTest = nullptr;
    bool FRestorePending = false;
    int FRunId = 0;
    double FSavedAcceleration = 0.0;
    std::pair<double, double> FSavedSpeeds{0.0, 0.0};
};

}  // namespace zarvik
