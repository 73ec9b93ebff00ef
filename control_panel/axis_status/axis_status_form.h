#pragma once
// TTStatusAxisForm: the engineering window of one axis. Shows, at each tick
// of the main window's timer, everything the drive reports about the axis
// (positions, position error with running statistics, speeds, loop states,
// the 29 event, motor and activity flags coloured by their change), plots
// five of these values in graph windows, and tunes the drive live through
// the command thread: current loop, position loop and its low-speed gain,
// commutation phase, the mount's maximum slew speed and acceleration. Loop
// parameters are applied, stored, exported to and imported from "ACE1054"
// files; three presets fill the position-loop gains.
//
// A gain that is not a whole number within its bounds (or a Kout outside 0
// to 100) is refused with a message: the edit gets its last accepted value
// back and nothing is sent or stored.
//
// Main thread only.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "axis_control/runner/axis_thread_runner.h"
#include "control_panel/axis_status/axis_status_model.h"
#include "entry_controls/number_edit.h"

namespace zarvik {

class TGraphexForm;
class Tgraphex;

// A point of a live plot (curve 1): appended while X is within the retention
// time (seconds), else every point moves down one place and the new point
// takes the last, so the count stays.
void AddRetainedPoint(Tgraphex& Graph, double X, double Y, double RetentionSec);

// What the window asks of its surroundings; tests replace them.
struct TAxisStatusHooks {
    // Yes/No question; default: the platform's front-most question.
    std::function<bool(const std::string&)> AskYesNo;
    // The front-most warning; default: ShowMessageFront.
    std::function<void(const std::string&)> MessageFront;
    // File names of "Exporter" and "Importer"; nothing when cancelled.
    std::function<std::optional<std::string>()> ChooseSaveFile;
    std::function<std::optional<std::string>()> ChooseOpenFile;
    // Seconds of the clock the graphs' time axes run on; default: the wall clock.
    std::function<double()> NowSeconds;
};

class TTStatusAxisForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGraphs = 5;

    TTStatusAxisForm(QWidget* Owner, std::uint16_t Tag, TAxisStatusHooks Hooks = {});
    ~TTStatusAxisForm() override;

    // Set by the opener.
    std::uint8_t Axe = 1;
    std::string NameAxe;
    // The main window's command-thread field; null or empty while offline.
    std::unique_ptr<TAxisThreadRunner>* AxisThreadRunner = nullptr;
    // Told when the window closes.
    std::function<void(TTStatusAxisForm*)> OnClosed;

    void UpdateWithDataAxis(const TAxisInfosData& AxisInfosData, const THardware_Parameters& HW_Param);
    void PlaceEditPID_Current(const TCurrentLoopParam& Loop);
    void PlaceEditPID_TRAJ(const TPositionLoopPID& Loop);
    void PlaceCurrentMaxSpeecAcc();
    // Nothing when an edit is refused (the message is shown, the edit restored).
    std::optional<TCurrentLoopParam> GetEditPID_Current();
    std::optional<TPositionLoopPID> GetEditPID_TRAJ();

    // Buttons.
    void ShowGraphs();
    void ResetStats();
    void ApplyCurrentLoop();
    void StoreCurrentLoop();
    void ApplyPositionLoop();
    void StorePositionLoop();
    void ApplyPhase();
    void RecoverSpeedAcc();
    void ApplySpeedAcc();
    void ApplyPreset(int Index);
    void ExportLoops();
    void ImportLoops();

    const TRunningStats& Stats() const { return FStats; }
    TGraphexForm* Graph(int Index) const { return PlotGraph[Index]; }
    void GraphClosed(TGraphexForm* Form);

    // ---- Controls ----
    QLabel *StaticCodeur, *StaticErrorPos, *StaticStats, *StaticCommanded, *StaticCommandedSpeed,
        *StaticCommandedAcc, *StaticSpeedCyc, *StaticSpeedSec, *StaticReference, *StaticDiffReference,
        *StaticAbsolute;
    QPushButton *ButtonGraphs, *ButtonResetStats;
    std::array<QLabel*, 5> Lamps{};
    std::array<QLabel*, kAxisFlags> Flags{};
    QLabel *StaticTemperature, *StaticBusVoltage;
    TNumberEdit *NumberEditMaxSpeed, *NumberEditMaxAcc;
    QPushButton *ButtonRecoverSpeed, *ButtonApplySpeed;
    QLabel *StaticPhasing, *StaticMotorCommand, *StaticCurrent, *StaticPid1, *StaticPid2, *StaticCurrErr,
        *StaticCurrIcn, *StaticCurrOut;
    QLabel* StaticPhaseAngle;
    QLineEdit* EditPhaseAngle;
    QPushButton* ButtonApplyPhase;
    std::array<QRadioButton*, 3> RadioCurrentType{};
    QGroupBox* GroupCurrentPI;
    QLineEdit *EditCurKp, *EditCurKi, *EditCurIL;
    QPushButton *ButtonStoreCurrent, *ButtonApplyCurrent;
    QLineEdit *EditPosKp, *EditPosKi, *EditPosIL, *EditPosKd, *EditPosDt, *EditPosKout, *EditPosKvf, *EditPosKaf;
    QPushButton *ButtonStorePosition, *ButtonApplyPosition;
    QCheckBox* CheckBoxLowSpeed;
    QLineEdit *EditKpSlow, *EditLowSpeed;
    QPushButton *ButtonStoreLowSpeed, *ButtonApplyLowSpeed;
    QPushButton *ButtonClose, *ButtonExport, *ButtonImport, *ButtonMore;
    QMenu* MenuPresets;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void ShowCurrentGroup();
    int CurrentTypeIndex() const;
    TAxisThreadRunner* Runner() const;
    void Warn();
    void WarnText(const std::string& Text);
    // Reads one edit; a refused entry is reported and restored.
    std::optional<long long> ReadGain(QLineEdit* Edit, TGainBounds Bounds);
    std::optional<double> ReadKout();
    void SetEdit(QLineEdit* Edit, const QString& Text);
    void StoreLoops(const TCurrentLoopParam* Current, const TPositionLoopPID* Position);

    TAxisStatusHooks FHooks;
    std::uint16_t Ftag;
    TRunningStats FStats;
    std::array<TGraphexForm*, kGraphs> PlotGraph{};
    std::array<double, kGraphs> DebutAnalyse{};
    TPositionLoopPID FBiquads;  // only the biquad fields are used
    TAxisInfosData Previous_AxisInfosData;
};

}  // namespace zarvik
