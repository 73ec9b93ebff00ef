#pragma once
// The pointing-model dialog: the correction switched on or off, its
// coefficient file ("*.cor") chosen, and what the file holds shown with the
// model's extreme corrections over the sky.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <optional>
#include <string>

#include "foundations/records/mount_records.h"

namespace zarvik {

class TFormSetupPOM : public QDialog {
    Q_OBJECT
public:
    explicit TFormSetupPOM(QWidget* parent = nullptr);

    // The correction box switches the other controls.
    void CheckBoxEnabledClick();
    // "...": the file chooser, then the report.
    void ButtonBrowseClick();
    void BuildReport();

    std::string FileNameCorrectionsElements;
    TMountType MountType = Equatorial_ForkMount;
    bool DebuggerMode = false;
    std::optional<std::uint32_t> ReportSeed;
    // The file chooser; nothing when cancelled. Tests replace it.
    std::function<std::optional<std::string>()> ChooseFile;

    QCheckBox *CheckBoxEnabled, *CheckBoxDisableSpeeds;
    QLabel* LabelFile;
    QLineEdit* EditFile;
    QPushButton *ButtonBrowse, *ButtonOK, *ButtonCancel;
    QPlainTextEdit* MemoReport;

protected:
    void showEvent(QShowEvent* event) override;
};

// The dialog filled from the stored mount type's record; on OK the record is
// written back and the general settings saved. True on OK.
bool ShowSetupPOM(QWidget* parent, bool DebuggerMode);
// The storing of OK (the dialog's boxes into the record of the stored mount
// type, then the save).
void StoreSetupPOM(const TFormSetupPOM& Form);
// The filling from the record.
void FillSetupPOM(TFormSetupPOM& Form);

}  // namespace zarvik
