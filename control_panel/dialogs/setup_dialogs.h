#pragma once
// The settings dialogs: the general dialog (site, weather, logging, mount
// type, drive interfaces, encoders, motors, slew speed), the advanced dialog
// it opens and the German-mount dialog. The general dialog is opened through
// TMainForm::ShowSetupForm; each dialog writes the process-wide records only
// when its OK passes, every field checked first, under the records lock.
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QCheckBox>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "entry_controls/number_edit.h"
#include "entry_controls/panel_ip.h"
#include "entry_controls/panel_longlat.h"
#include "control_panel/common/radio_group.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

// One field checked before OK writes anything: its box, its caption, its kind
// and bounds. Empty when every field is good, else the message naming the
// first bad one (the caller focuses it).
struct TFieldCheck {
    TNumberEdit* Box;
    QString Caption;
};
QString FirstBadField(const std::vector<TFieldCheck>& fields, TNumberEdit** bad);

// The text of an angle of `steps` encoder steps at `degPerStep`: "%1.1f°"
// above one degree, else arcminutes above one, else arcseconds.
QString ToleratedAngleText(double steps, double degPerStep);

// ---- General settings ----
class TFormSetupGeneral : public QDialog {
    Q_OBJECT
public:
    explicit TFormSetupGeneral(QWidget* parent = nullptr);

    // Filling steps 1 to 5 from the process-wide records.
    void FillFromRecords();
    // Checks every field, then writes the records under the lock and saves
    // them. False (the dialog stays open) when a field is bad or the store
    // refused the save; the message names the field or the store's fault.
    bool StoreAndSave();
    void ApplyInterfaceLayout(int index);
    void UpdateMountType();
    void UpdateScaleLabels();

    bool Standalone = false;
    // 0 none yet, 1 OK, 2 Cancel.
    int Escape = 0;
    // The openers of the sub-dialogs (the main window sets them).
    std::function<void()> OpenStartupScheme;
    std::function<void(double Latitude)> OpenSideOfPier;

    QComboBox* ComboBoxInterface;
    TPanelLongLat* PanelLongLat;
    QCheckBox* CheckBoxLog;
    QComboBox* ComboBoxLogLevel;
    TRadioGroup* RadioGroupMountType;
    TNumberEdit *EditTemperature, *EditPressure, *EditHumidity, *EditMaxSpeed, *EditMaxAcc;
    QPushButton *ButtonStartup, *ButtonGerman, *ButtonAdvanced, *ButtonSideOfPier, *ButtonOK, *ButtonCancel;
    struct AxisControls {
        QLabel* Title;
        QGroupBox *GroupEther, *GroupPort, *GroupEncoder;
        TPanelIP* PanelIP;
        QLabel* LabelSameAsAxis1;  // axis 2 only
        QSpinBox* SpinCOM;
        TNumberEdit* EditSteps;
        QLabel* LabelScale;
        QCheckBox *CheckTI4000, *CheckInversion;
        TRadioGroup* RadioDirection;
        QSpinBox* SpinPoles;
        TNumberEdit* EditResistance;
    };
    AxisControls Axis[2];

protected:
    void done(int r) override;

private:
    void BuildAxis(int n, QWidget* panel);
    // The exact site angles filled, with the parts shown for them: an angle
    // read back with the same parts keeps its stored value.
    double FStoredLat = 0, FStoredLong = 0;
    THexa FShownLat, FShownLong;
    // Likewise the stored addresses and what the IP panels showed for them.
    std::string FStoredIP[2];
    QString FShownIP[2];
};

// ---- Advanced settings ----
class TFormAdvancedSetup : public QDialog {
    Q_OBJECT
public:
    // Steps1/Steps2: the general dialog's steps-per-turn texts; MountIndex its
    // selected mount type.
    TFormAdvancedSetup(const QString& Steps1, const QString& Steps2, int MountIndex, QWidget* parent = nullptr);
    void FillFromRecords();
    bool StoreRecords();
    void UpdateAngleLabels();
    void UpdateShockStop();

    double ScaleAxe1 = 0, ScaleAxe2 = 0;
    int MountIndex = 0;
    QCheckBox *CheckShockStop, *CheckElevation, *CheckNoFindHome, *CheckMoveNoTrack, *CheckPassword,
        *CheckNoUnpark, *CheckGravity, *CheckGravityErrors, *CheckRestart, *CheckRestartMessage, *CheckPhasing;
    TNumberEdit *EditTolerated, *EditPower1, *EditPower2, *EditGuide1, *EditGuide2, *EditElevation, *EditRetention,
        *EditDiameter, *EditFocal;
    QLabel *LabelToleratedCaption, *LabelAngle1Caption, *LabelAngle2Caption, *LabelAngle1, *LabelAngle2,
        *LabelGuide1, *LabelGuide2;
    QLineEdit* EditPassword;
    QComboBox *ComboDisconnect, *ComboPolling;
    TPanelIP* PanelGravityIP;
    QSpinBox* SpinAttempts;
    QGroupBox *GroupGravity, *GroupPhasing;
    QPushButton *ButtonOK, *ButtonCancel;

protected:
    void done(int r) override;

private:
    // Shows a stored real in a box, rounded for the eye, and remembers both.
    void ShowStored(TNumberEdit* Box, const char* Format, double Stored);
    // The stored value while the box still shows what the filling wrote (a
    // rounded text must not replace it), else the value typed.
    double KeptOrTyped(const TNumberEdit* Box) const;

    struct TShownValue {
        QString Text;
        double Stored = 0;
    };
    std::map<const TNumberEdit*, TShownValue> FShown;
};

// ---- German mount ----
class TFormSetupGerman : public QDialog {
    Q_OBJECT
public:
    explicit TFormSetupGerman(QWidget* parent = nullptr);
    void Fill(const TGermanInfoSetup& setup);
    // The five values (only meaningful once the 5-minute rule passed).
    TGermanInfoSetup Values(TGermanInfoSetup base) const;
    // The clearance rule of OK: true when west >= east + 5; otherwise the
    // error box, both boxes reset to west 10 and east 0.
    bool CheckClearances();

    QSpinBox *SpinEast, *SpinWest, *SpinSafety;
    QCheckBox* CheckSafety;
    TRadioGroup* RadioAction;
    QLabel *PictureEast, *PictureWest, *PictureMargin;
    QPushButton *ButtonOK, *ButtonCancel;

    void RedrawEast();
    void RedrawWest();

protected:
    void done(int r) override;
};

// x(v) of a clearance picture of width W: where v minutes lie on the 4-hour scale.
int ClearanceX(int W, int minutes);
// The three clearance pictures (east, west, margin) of width W and height H.
QImage DrawClearancePicture(int kind, int W, int H, int east, int west, int safety);

// Shows the German-mount dialog modally and stores its values on OK.
void ShowGermanMountSetup(QWidget* parent);
// The side-of-pier dialog of the settings, on the stored side; Latitude
// (radians) chooses the pictures. The dialog stores the side however it closes.
void ShowSideOfPierSetup(QWidget* parent, double Latitude);

}  // namespace zarvik
