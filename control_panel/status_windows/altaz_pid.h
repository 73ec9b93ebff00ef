#pragma once
// TFormAltazPIDsettings: the alt-azimuth tracking loop: its gains, errors,
// contributions and speeds, refreshed every 300 ms, with live charts of the
// azimuth and elevation errors.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "entry_controls/number_edit.h"
#include "control_panel/status_windows/mount_access.h"
#include "control_panel/status_windows/point_chart.h"

namespace zarvik {

// The time axis of both charts at t seconds since the window was shown:
// none (automatic) unless the span box is ticked and t exceeds the span, then
// from t - span to 1.1 t.
std::optional<std::pair<double, double>> AltazTimeAxis(bool KeepLast, int Minutes, double t);

class TFormAltazPIDsettings : public QWidget {
    Q_OBJECT
public:
    explicit TFormAltazPIDsettings(QWidget* parent = nullptr);

    TMountAccess AxisThreadRunner;
    // The clock of the charts (UTC days); tests replace it.
    std::function<double()> Now;

    double P_Az = 0, I_Az = 0, D_Az = 0, P_ELV = 0, I_ELV = 0, D_ELV = 0;
    double FStartSec = 0;

    void FormShow();
    void TimerTimer();
    void ButtonApplyClick();

    std::array<TNumberEdit*, 6> EditGains{};  // P, I, D of azimuth, then of elevation
    QLabel *LabelPID, *LabelErrAZ, *LabelErrELV, *LabelErrTotal, *LabelSpeedAZ, *LabelSpeedELV;
    std::array<QLabel*, 6> LabelContribs{};
    QCheckBox *CheckBoxActive, *CheckBoxKeepLast, *CheckBoxCosElv;
    QSpinBox* SpinMinutes;
    QPushButton *ButtonApplyAZ, *ButtonApplyELV, *ButtonClearAZ, *ButtonClearELV, *ButtonForce10, *ButtonForce5,
        *ButtonForce1;
    TPointChart *ChartAZ, *ChartELV;
    QTimer* Timer;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace zarvik
