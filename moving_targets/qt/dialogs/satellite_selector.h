#pragma once
// The satellite selector: the operator chooses a satellite of the compiled
// store (or of a custom element file), finds its passes over the site, looks
// at one second by second on the sky chart and in a table, and builds the
// trajectory of that pass for the mount. The search, the details and the
// build run on a worker thread behind the progress window.
#include <QDialog>
#include <QImage>

#include <functional>
#include <string>

#include "axis_control/runner/satellite_pass_math.h"
#include "entry_controls/panel_datetime.h"
#include "foundations/records/mount_records.h"
#include "moving_targets/satellites/pass_details.h"
#include "moving_targets/satellites/pass_search.h"
#include "moving_targets/satellites/selector_files.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zarvik {

class TNumberEdit;
class TFormProgressCompute;

class TFormSatelliteSelector : public QDialog {
    Q_OBJECT
public:
    // The modal result of "Fermer" (not OK).
    static constexpr int kCloseResult = 3;

    explicit TFormSatelliteSelector(QWidget* parent = nullptr);
    ~TFormSatelliteSelector() override;

    // Site (latitude, longitude positive towards the west, radians; height in
    // metres) and mount type, before showing.
    void SetParamsForm(double Latitude, double Longitude, double Altitude, TMountType MountType);
    // What the axes can do (none weighed until given), and the pass as the
    // mount would follow it (a German mount's cuts; unset: as built). A pass
    // chosen in the list is weighed against them and told beyond reach, where
    // and why, in LabelReach and on its row.
    void SetAxesReach(const TSatelliteAxesReach& Axes,
                      std::function<void(TASatelliteTrackingStruc&)> AsFollowed = nullptr);

    // The result: the trajectory and the chosen satellite's name.
    TASatelliteTrackingStruc SatelliteStr;
    std::string OutNameSat;

    // How files are chosen (an open-file box unless replaced, e.g. in tests):
    // given the starting folder, the chosen path or an empty string.
    std::function<QString(const QString& folder)> ChooseFile;
    // The catalogue download ("MAJ  base TLE depuis internet"): true when the
    // store was rewritten, so the list is loaded again. By default the
    // catalogue dialog, modal.
    std::function<bool()> CompileCatalogue;

    // Controls (named as the operator sees them; public for the caller's
    // settings and for tests).
    QLineEdit* EditSearchSatos;
    QPushButton* ButtonPaste;
    QLabel* PanelNotFound;
    QListWidget* ListBoxTLE;
    QLabel* LabelnbSat;
    QPushButton* ButtonCompileTLE;
    QPushButton* ButtonTLEFile;
    QLabel* LabelFile;
    QLabel* StaticTextSatosSelected;
    TNumberEdit* NumberEditELVMin;
    TNumberEdit* NumberEditSunMin;
    TNumberEdit* NumberEditSunMax;
    QComboBox* ComboBoxTime;
    QPushButton* ButtonComputePassages;
    QCheckBox* CheckBoxPOM_Enable;
    QCheckBox* CheckBoxDateForce;
    TPanelDateTime* PanelDateTimeStart;
    QLabel* LabelPassages;
    QTreeWidget* ListView;
    QLabel* StaticTextPass;
    QLabel* LabelReach;
    QPlainTextEdit* MemoLegend;
    QPlainTextEdit* MemoSatPos;
    QPushButton* ButtonCopy;
    QLabel* LabelAHdeb;
    QLabel* LabelAZdeb;
    QLabel* LabelELVdeb;
    QLabel* LabelAHFin;
    QLabel* LabelAZFin;
    QLabel* LabelELVFin;
    QLabel* ImagePos;
    QCheckBox* CheckBoxUseProfile;
    QPushButton* ButtonProfileDefine;
    QLabel* LabelFileProfile;
    TNumberEdit* NumberEdit_KpSat;
    TNumberEdit* NumberEditKi;
    TNumberEdit* NumberEditKd;
    TNumberEdit* NumberEditCorMax;
    TNumberEdit* NumberEditCorMin;
    QCheckBox* CheckBoxDisplayPlotOnEnd;
    QCheckBox* CheckBoxUseVideoCamera;
    QGroupBox* GroupBoxCamera;
    QLineEdit* EditCameraID;
    TNumberEdit* NumberEditXRef;
    TNumberEdit* NumberEditYRef;
    TNumberEdit* NumberEditGain;
    TNumberEdit* NumberEditExpMs;
    TNumberEdit* NumberEditFocale;
    TNumberEdit* NumberEditDistMax;
    QCheckBox* CheckBoxDOsequenceImme;
    QPushButton* ButtonDOGo;
    QPushButton* ButtonOk;
    QLabel* LabelSiteWebTLE;

    const TAPassageSat& Passages() const { return FPassages; }
    const QImage& SkyChart() const { return chart_; }
    TFormProgressCompute* ProgressWindow() const { return progress_; }

    // Handlers (also reached through the controls).
    void EditSearchSatosChange();
    void ListBoxTLEClick();
    void ButtonComputePassagesClick();
    void ListViewDblClick();
    void ButtonDOGoClick();
    void ButtonTLEFileClick();
    void ButtonProfileDefineClick();
    void CheckBoxDateForceClick();
    void CheckBoxUseVideoCameraClick();
    void ButtonCompileTLEClick();

private:
    void BuildControls();
    void LoadSatelliteList();
    void ChooseListLine(int row);
    void SearchPasses();
    void RedrawChart();
    void ShowPassReach(QTreeWidgetItem& Row, TASatelliteTrackingStruc Trajectory);
    void LoadProfileAtCreation();

    TElemSatA FElemSatos;
    TElemSat SelSatos;
    bool haveSatellite_ = false;
    // The satellite searched was taken from a file, not from the list.
    bool fromFile_ = false;
    TMountType FMountType = Equatorial_ForkMount;
    TSatelliteSite site_;
    TAPassageSat FPassages;
    TSatelliteAxesReach axes_;
    std::function<void(TASatelliteTrackingStruc&)> asFollowed_;
    TThorizonData FLineHrz;
    std::string FileProfile;
    QImage chart_;
    TPassDetails details_;
    int detailsPass_ = -1;
    TFormProgressCompute* progress_;
};

// What the main window's satellite command hands in.
struct TSatelliteSelectorRequest {
    TSatelliteSite Site;
    TMountType MountType = Equatorial_ForkMount;
    TSatellitesTrack Settings;
    std::string SiteCaption;  // appended to the caption
    TSatelliteAxesReach Axes;  // what the axes can do
    std::function<void(TASatelliteTrackingStruc&)> AsFollowed;  // the mount's cuts of a pass
};

// What it takes back when the dialog closes.
struct TSatelliteSelectorOutcome {
    bool Accepted = false;              // closed through the trajectory button
    std::string OutNameSat;
    TASatelliteTrackingStruc SatelliteStr;
    TSatellitesTrack Settings;          // the camera fields only change when accepted
};

// The caller's part before showing: site, mount, settings into the controls, caption.
void PrepareSatelliteSelector(TFormSatelliteSelector& form, const TSatelliteSelectorRequest& request);
// The caller's part after closing: the controls back into the settings.
TSatelliteSelectorOutcome ReadSatelliteSelector(const TFormSatelliteSelector& form,
                                                const TSatelliteSelectorRequest& request, bool accepted);
// Creates, prepares, shows modally, reads back and frees the dialog.
TSatelliteSelectorOutcome RunSatelliteSelector(const TSatelliteSelectorRequest& request, QWidget* parent = nullptr);

// Date-times of the system (days since 1899-12-30) and Qt's, in UTC.
QDateTime QtDateTimeOf(TDateTime t);
TDateTime DateTimeOfQt(const QDateTime& t);

}  // namespace zarvik
