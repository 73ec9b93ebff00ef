/*
 * Lets the user edit the pointing-model settings of the stored mount type and shows a text report
 * on the chosen coefficient file. FillSetupPOM copies the Altaz or EQ record into the controls,
 * showEvent and ButtonBrowseClick build the report, and StoreSetupPOM writes the controls back
 * after OK. The records are global and shared, so they are read and written under
 * ProcessRecordsLock. ShowSetupPOM ties the steps together, and its order matters because the
 * report is built from fields that must be filled before the dialog is shown.
 */
#include "control_panel/dialogs/setup_pom.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "control_panel/dialogs/dialog_parts.h"
#include "control_panel/dialogs/pointing_model_report.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/settings/general_settings.h"

namespace zarvik {

TFormSetupPOM::TFormSetupPOM(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormSetupPOM"));
    setWindowTitle(tr("Paramètres modèle de pointage/vitesse"));
    CheckBoxEnabled = new QCheckBox(tr("Correction de la position/vitesse du télescope par modèle de pointage"), this);
    CheckBoxEnabled->setObjectName(QStringLiteral("CheckBoxEnabled"));
    LabelFile = new QLabel(tr("Fichier des éléments de correction"), this);
    EditFile = new QLineEdit(this);
    EditFile->setObjectName(QStringLiteral("EditFile"));
    ButtonBrowse = new QPushButton(QStringLiteral("..."), this);
    ButtonBrowse->setObjectName(QStringLiteral("ButtonBrowse"));
    CheckBoxDisableSpeeds = new QCheckBox(tr("Désactiver le pilotage des vitesses avec le modèle de pointage"), this);
    CheckBoxDisableSpeeds->setObjectName(QStringLiteral("CheckBoxDisableSpeeds"));
    MemoReport = new QPlainTextEdit(this);
    MemoReport->setObjectName(QStringLiteral("MemoReport"));
    MemoReport->setReadOnly(true);
    MemoReport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The Monospace hint makes Qt pick another fixed-width font when Courier New is not installed.
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    MemoReport->setFont(courier);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    CaptionStandardButtons(buttons);
    ButtonOK = buttons->button(QDialogButtonBox::Ok);
    ButtonCancel = buttons->button(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The toggled signal also fires when code calls setChecked, so FillSetupPOM reaches this slot
    // while it holds ProcessRecordsLock; the slot must not depend on taking that lock itself.
    connect(CheckBoxEnabled, &QCheckBox::toggled, this, &TFormSetupPOM::CheckBoxEnabledClick);
    connect(ButtonBrowse, &QPushButton::clicked, this, &TFormSetupPOM::ButtonBrowseClick);
    ChooseFile = [this]() -> std::optional<std::string> {
        QFileDialog d(this, tr("Fichier des éléments du modèle de pointage"));
        d.setNameFilter(tr("Fichiers éléments (*.cor *.COR)"));
        d.setFileMode(QFileDialog::ExistingFile);
        d.setOption(QFileDialog::ReadOnly, false);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
        return d.selectedFiles().first().toStdString();
    };

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CheckBoxEnabled);
    layout->addWidget(LabelFile);
    auto* row = new QHBoxLayout;
    row->addWidget(EditFile, 1);
    row->addWidget(ButtonBrowse);
    layout->addLayout(row);
    layout->addWidget(CheckBoxDisableSpeeds);
    layout->addWidget(MemoReport, 1);
    layout->addWidget(buttons);
    resize(560, 520);
    // No toggled signal has fired yet, so this call disables the dependent controls to match the
    // box that starts unchecked.
    CheckBoxEnabledClick();
}

void TFormSetupPOM::CheckBoxEnabledClick() {
    const bool on = CheckBoxEnabled->isChecked();
    // The list type is spelled out because the pointers have different classes. MemoReport stays
    // out of the list, so the report remains usable with the correction off.
    for (QWidget* w : std::initializer_list<QWidget*>{LabelFile, EditFile, ButtonBrowse, CheckBoxDisableSpeeds})
        w->setEnabled(on);
}

void TFormSetupPOM::ButtonBrowseClick() {
    // Calling an empty std::function would throw, so an unset ChooseFile is treated like a
    // cancelled choice and changes nothing.
    const std::optional<std::string> file = ChooseFile ? ChooseFile() : std::nullopt;
    if (!file) return;
    FileNameCorrectionsElements = *file;
    EditFile->setText(QString::fromStdString(*file));
    BuildReport();
}

void TFormSetupPOM::BuildReport() {
    MemoReport->clear();
    TPointingReportInput in;
    in.FileName = FileNameCorrectionsElements;
    in.MountType = MountType;
    in.DebuggerMode = DebuggerMode;
    in.Seed = ReportSeed;
    {
        // The lock covers just the two copies; the report itself is computed after it is released.
        std::lock_guard g(ProcessRecordsLock());
        in.Latitude = GeneralParameters.Latitude_Rad;
        in.Longitude = GeneralParameters.Longitude_Rad;
    }
    QStringList lines;
    for (const std::string& l : PointingModelReport(in)) lines << QString::fromStdString(l);
    MemoReport->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFormSetupPOM::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    BuildReport();
}

void FillSetupPOM(TFormSetupPOM& Form) {
    std::lock_guard g(ProcessRecordsLock());
    Form.MountType = GeneralParameters.MounType;
    if (Form.MountType == Altaz_Mount) {
        Form.CheckBoxEnabled->setChecked(PointingModelSettingsAltaz.Enabled);
        Form.CheckBoxDisableSpeeds->setChecked(PointingModelSettingsAltaz.DisableSpeeds);
        Form.FileNameCorrectionsElements = PointingModelSettingsAltaz.FileCor;
    } else {
        Form.CheckBoxEnabled->setChecked(PointingModelSettingsEQ.Enabled);
        Form.CheckBoxDisableSpeeds->setChecked(PointingModelSettingsEQ.DisableSpeedModel);
        Form.FileNameCorrectionsElements = PointingModelSettingsEQ.FileParams;
    }
    Form.EditFile->setText(QString::fromStdString(Form.FileNameCorrectionsElements));
    // Setting a box to the state it already has emits no toggled signal, so the dependent controls
    // are brought in line explicitly.
    Form.CheckBoxEnabledClick();
}

void StoreSetupPOM(const TFormSetupPOM& Form) {
    {
        std::lock_guard g(ProcessRecordsLock());
        // The path comes from the edit field, not from FileNameCorrectionsElements, so a name
        // typed by hand is stored too.
        const std::string file = Form.EditFile->text().toStdString();
        if (GeneralParameters.MounType == Altaz_Mount) {
            PointingModelSettingsAltaz.Enabled = Form.CheckBoxEnabled->isChecked();
            PointingModelSettingsAltaz.DisableSpeeds = Form.CheckBoxDisableSpeeds->isChecked();
            PointingModelSettingsAltaz.FileCor = file;
        } else {
            PointingModelSettingsEQ.Enabled = Form.CheckBoxEnabled->isChecked();
            PointingModelSettingsEQ.DisableSpeedModel = Form.CheckBoxDisableSpeeds->isChecked();
            PointingModelSettingsEQ.FileParams = file;
        }
    }
    PublishRecords();
    // A failed save is shown to the user but not rolled back: the records already changed and
    // published keep the new values.
    try {
        SaveGeneralParameters();
    } catch (const std::exception& e) {
        ErrorMessageBox(e.what());
    }
}

bool ShowSetupPOM(QWidget* parent, bool DebuggerMode) {
    TFormSetupPOM d(parent);
    d.DebuggerMode = DebuggerMode;
    // Must come before exec, since showEvent builds the report from the mount type and file name
    // set here.
    FillSetupPOM(d);
    if (d.exec() != QDialog::Accepted) return false;
    StoreSetupPOM(d);
    return true;
}

}  // namespace zarvik
