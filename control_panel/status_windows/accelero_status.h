#pragma once
// TFormDlgPosAbsGravity: the mount's attitude as the accelerometer box measures
// it (hour angle, declination, pier side, offsets from the mount's own
// position, motor angles and commutation phases), refreshed every 2 s, and
// the action that re-references the mount on it.
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <map>
#include <string>

#include "control_panel/status_windows/mount_access.h"

namespace zarvik {

// Sign, two-digit whole units and two-digit whole sixtieths of a magnitude
// (hours and minutes of an hour angle in hours, degrees and arcminutes).
struct TSignedSexagesimal {
    std::string Sign, Whole, Sixtieths;
};
TSignedSexagesimal SignedSexagesimal(double Value);

class TFormDlgPosAbsGravity : public QWidget {
    Q_OBJECT
public:
    explicit TFormDlgPosAbsGravity(QWidget* parent = nullptr);

    TMountAccess AxisThreadRunner;

    void TimerTimer();
    // "Utiliser cette position pour calibrer la position de la monture".
    void ButtonCalibrateClick();
    // The text of a value field by its name (the names below).
    QString Field(const QString& Name) const;

    // The attitude of the last poll (cleared before each poll).
    TParamOutAcceleroAbsPos AbsPos;
    TAxisInfosData Axis1, Axis2;
    Tinfos_Astro_Positionner Astro;

    QTimer* Timer;
    QPushButton *ButtonMore, *ButtonCalibrate;
    std::map<QString, QLabel*> Fields;

private:
    void Refresh();
    void ShowNotValid();
    void Set(const char* Name, const std::string& Text);
};

}  // namespace zarvik
