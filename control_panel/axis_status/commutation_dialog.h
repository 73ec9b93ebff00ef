#pragma once
// TDlgCommutation: commissioning of one drive and its motor on a link of its
// own (not through the command thread): algorithmic phasing with a 14 s
// countdown, open-loop motor exercise, a forced commutation phase, a 250 ms
// read-out of the encoder, motor command and phase angle, three live plots.
//
// It never drives a motor the mount uses: it refuses to connect while the
// mount is connected or connecting, and while it holds its link the program
// counts as commissioning (the mount's connection is refused and another copy
// of the program leaves this one running). "Déconnecter" during an exercise
// stops the motor and engages the brake before the link is closed. Closing is
// refused while phasing or exercising.
//
// Main thread only.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "axis_control/axis/axis_drive.h"
#include "axis_control/axis/axis_single.h"

namespace zarvik {

class TGraphexForm;

struct TCommutationHooks {
    // The drive of the dialog's axis; default: the program's drive object.
    std::function<std::unique_ptr<TAxisDrive>(int AxisNumber)> DriveFactory;
    // The mount holds (or is opening) its links; default: the copy's activity.
    std::function<bool()> MountConnected;
    // Error boxes and messages; default: ErrorMessageBox.
    std::function<void(const std::string&)> Message;
    // Seconds of the plots' clock; default: the wall clock.
    std::function<double()> NowSeconds;
};

// Declared after the hooks: ahead of them the translation tools lose the
// namespace of the dialog's texts.
enum TEngineeringStates : std::uint8_t { TengIdle, TengPhasing, TengExercice };

class TDlgCommutation : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPlots = 3;

    explicit TDlgCommutation(QWidget* parent = nullptr, TCommutationHooks Hooks = {});
    ~TDlgCommutation() override;

    bool FConnected = false;
    bool FMoving = false;
    std::uint16_t FvalueTimer = 0;
    TEngineeringStates FStatePanel = TengIdle;
    std::int32_t FRefPos = 0;
    TAxisSingle* AxisSingle() const { return FAxisSingle.get(); }
    TGraphexForm* Plot(int Index) const { return PlotGraph[Index]; }

    // Buttons and timers.
    void ButtonConnectClick();
    void ButtonPhasingClick();
    void ButtonExerciseClick();
    void ButtonApplyPhaseClick();
    void TimerPhasingTimer();
    void TimerDataTimer();
    void OpenPlot(int Index);

    QPushButton* ButtonConnect;
    QRadioButton *RadioAxe1, *RadioAxe2;
    QSpinBox *SpinPhasingPower, *SpinExercisePower, *SpinPhase;
    QPushButton *ButtonPhasing, *ButtonExercise, *ButtonApplyPhase;
    QLabel *LabelCountdown, *LabelCodeur, *LabelMotorCommand, *LabelPhaseAngle, *LabelSpread;
    std::array<QPushButton*, kPlots> ButtonPlots{};
    QTimer *TimerPhasing, *TimerData;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Disconnect();
    void SetConnectedControls(bool Connected);
    void SetCommissioning(bool Holding);

    TCommutationHooks FHooks;
    std::unique_ptr<TAxisSingle> FAxisSingle;
    std::array<TGraphexForm*, kPlots> PlotGraph{};
    std::array<double, kPlots> DebutAnalyse{};
};

}  // namespace zarvik
