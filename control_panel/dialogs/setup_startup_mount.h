#pragma once
// The start-up scheme dialog and the dialogs of each scheme's data: phasing
// power, park information (read only), reference marks, reference phases,
// absolute encoders with the initial-shift dialog. Each is made for one use.
// They write the process-wide records; only the absolute-encoder dialog saves
// the general settings itself.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "entry_controls/number_edit.h"
#include "control_panel/common/radio_group.h"
#include "foundations/records/mount_records.h"

class QStackedWidget;

namespace zarvik {

// Shows the scheme dialog modally; on OK sets GeneralParameters.startupMount.
void ShowStartupModeDialog(TMountType TypeScope);

// "ALPHA"/"DELTA" or "AZIMUT"/"ELEVATION".
std::pair<QString, QString> AxisNames(TMountType Type);

class TFormSetupStartupMount : public QDialog {
    Q_OBJECT
public:
    explicit TFormSetupStartupMount(TMountType TypeScope, QWidget* parent = nullptr);
    // The entry (0 .. 5) chosen, as the scheme.
    TstartupMountScheme ChosenScheme() const;
    void ButtonParamsClick();

    TMountType FTypeScope;
    bool FWasParked = false;
    TRadioGroup* RadioGroupStartup;
    QLabel *LabelParked, *LabelParkedValue;
    QPushButton *ButtonParams, *ButtonOK, *ButtonCancel;

private:
    void SelectionChanged(int Index);
};

class TFormPhasingSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFormPhasingSetup(QWidget* parent = nullptr);
    TNumberEdit *NumberEditPower1, *NumberEditPower2;
    // OK: both values stored when both are valid.
    bool Apply();
};

class TFormParking_Infos : public QDialog {
    Q_OBJECT
public:
    TFormParking_Infos(QWidget* parent, TMountType TypeMount);
    // The value of a row by its caption (trimmed), "" when not shown.
    QString RowValue(const QString& Caption) const;

private:
    std::vector<std::pair<QString, QLabel*>> FRows;
};

class TForm_SetupInitPhase : public QDialog {
    Q_OBJECT
public:
    TForm_SetupInitPhase(QWidget* parent, const QString& NameAxis1, const QString& NameAxis2, TMountType MountType);
    void WriteAH(double Hours);
    void WriteDEC(double Degrees);
    // Nothing when a box does not hold a number.
    std::optional<double> ReadAH() const;
    std::optional<double> ReadDEC() const;
    // The checks and the storing of OK; false keeps the dialog open.
    bool Apply();

    QWidget *PageEquatorial, *PageAltaz;
    QLineEdit *EditEncoder1, *EditEncoder2;
    TNumberEdit *NumberEditPhase1, *NumberEditPhase2;
    QPushButton *ButtonSignAH, *ButtonSignDEC;
    TNumberEdit *NumberEditAH_H, *NumberEditAH_M, *NumberEditDEC_D, *NumberEditDEC_M;
    TRadioGroup* RadioGroupSide;
    TNumberEdit *NumberEditAZ, *NumberEditELV;

private:
    TMountType FStoredType;
    TMountType FTypeScope;
};

class TForm_SetupInitPhaseABS : public QDialog {
    Q_OBJECT
public:
    TForm_SetupInitPhaseABS(QWidget* parent, const QString& NameAxis1, const QString& NameAxis2, TMountType TypeMount);
    bool Apply();
    QWidget *PageFork, *PageGerman;
    TNumberEdit *NumberEditPhase1, *NumberEditPhase2;
};

class TFormSetup_Shift_Init : public QDialog {
    Q_OBJECT
public:
    explicit TFormSetup_Shift_Init(QWidget* parent = nullptr);
    // Both shifts in counts for the axes' steps per turn.
    std::pair<std::int64_t, std::int64_t> ShiftCounts(double StepsPerTurn1, double StepsPerTurn2) const;
    TNumberEdit *NumberEditShift1, *NumberEditShift2;
    TRadioGroup *RadioGroupDir1, *RadioGroupDir2;
};

class TFormSetupAbsoluteRing : public QDialog {
    Q_OBJECT
public:
    explicit TFormSetupAbsoluteRing(TMountType MountType, QWidget* parent = nullptr);

    struct TPage {
        QWidget* Page = nullptr;
        QLabel* Title = nullptr;
        std::array<QLabel*, 2> GroupTitle{};
        std::array<QLineEdit*, 2> Count{};
        std::array<QLineEdit*, 2> Phase{};
        std::array<QLabel*, 2> Shift{};
        QPushButton* Defaults = nullptr;
        QPushButton* ShiftButton = nullptr;
    };
    std::array<TPage, 3> Pages;  // fork, German, alt-azimuth
    TPage& Current() { return Pages[FPage]; }

    // "Valeurs par défaut (sur la marque)".
    void DefaultsClick();
    // Adds the shifts of a filled initial-shift dialog to the counts shown.
    void ApplyInitialShift(const TFormSetup_Shift_Init& Shift);
    // OK: refused (false, message) while a count or a phase is not a number.
    bool Apply();

    // The serial-number question; nothing when cancelled. Tests replace it.
    std::function<std::optional<std::string>()> SerialQuery;
    // The table of known mounts; default: the file beside the program.
    std::string SerialFile;

private:
    std::size_t FPage = 0;
};

}  // namespace zarvik
