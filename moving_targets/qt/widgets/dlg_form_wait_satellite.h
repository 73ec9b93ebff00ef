#pragma once
// The modal dialog shown while the mount waits at the start of a satellite
// pass and while it follows it: countdown, progress, tracking errors, the
// satellite loop's gains, and camera guiding with its camera panel.
#include <QDialog>

#include <string>

#include "foundations/records/mount_records.h"
#include "moving_targets/qt/widgets/pass_wait_runner.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace zarvik {

class TCameraPanel;
class TNumberEdit;

class TDLGFormWaitSatellite : public QDialog {
    Q_OBJECT
public:
    // The camera panel is made when the global video setting is on;
    // cameraLibraryPath names the camera library ("" for the settings' one).
    explicit TDLGFormWaitSatellite(QWidget* parent = nullptr, const std::string& cameraLibraryPath = {});
    ~TDLGFormWaitSatellite() override;

    // Filled by the opener before Init.
    double AHStart = 0.0, AHEnd = 0.0;  // radians
    TGermanSide SideOfPierStart = UnknowSideOfPier;
    TDateTime DateStart = 0.0, DateEnd = 0.0;  // UTC
    std::string NameSatellite;
    TMountType TypeMount = Equatorial_ForkMount;
    // The command thread; without one the timer shows nothing.
    TPassWaitRunner* AxisThreadRunner = nullptr;

    void Init(const TSatellitesTrack& SatellitesTrack);

    // The handlers, public for the tests.
    void TimerTick();
    void ButtonActualiserClick();
    void CheckBoxCameraTrackClick();
    void ButtonCancelClick();

    QTimer* Timer() const { return timer_; }
    TCameraPanel* CameraPanel() const { return camera_; }
    QLabel* LabelStatus() const { return labelStatus_; }
    QLabel* LabelDate() const { return labelDate_; }
    QProgressBar* ProgressBar() const { return progress_; }
    QLabel* Value(const char* name) const;
    QLabel* Caption(const char* name) const;
    QLabel* LabelErrRA() const { return labelErrRA_; }
    QLabel* LabelErrDEC() const { return labelErrDEC_; }
    QLabel* LabelPOMe() const { return labelPOMe_; }
    QLabel* LabelGEMCaption() const { return labelGEM_; }
    QPlainTextEdit* MemoInfoGEM() const { return memoGEM_; }
    TNumberEdit* NumberEditP() const { return editP_; }
    TNumberEdit* NumberEditI() const { return editI_; }
    TNumberEdit* NumberEditD() const { return editD_; }
    QPushButton* ButtonMAJ() const { return buttonMAJ_; }
    QPushButton* ButtonCancel() const { return buttonCancel_; }
    QCheckBox* CheckBoxCameraTrack() const { return checkCamera_; }
    QWidget* PanelStatusSat() const { return panelStatus_; }
    QWidget* PanelBtnCancel() const { return panelCancel_; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();
    void ShowCurrentGains(bool alsoEntries);
    void Tick();
    void ShowEnd(const TPassEnd& End);

    TSatellitesTrack FSatellitesTrack;
    bool FOrgUseVideoTrack = false;
    bool shown_ = false;
    bool completed_ = false;
    bool closing_ = false;

    QWidget* panelStatus_ = nullptr;
    QWidget* panelCancel_ = nullptr;
    TCameraPanel* camera_ = nullptr;
    QTimer* timer_ = nullptr;
    QLabel* labelStatus_ = nullptr;
    QLabel* labelDate_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* labelErrRA_ = nullptr;
    QLabel* labelErrDEC_ = nullptr;
    QLabel* labelPOMe_ = nullptr;
    QLabel* labelGEM_ = nullptr;
    QPlainTextEdit* memoGEM_ = nullptr;
    QGroupBox* groupPID_ = nullptr;
    TNumberEdit* editP_ = nullptr;
    TNumberEdit* editI_ = nullptr;
    TNumberEdit* editD_ = nullptr;
    QPushButton* buttonMAJ_ = nullptr;
    QPushButton* buttonCancel_ = nullptr;
    QCheckBox* checkCamera_ = nullptr;
};

// What the main window knows of the pass when it opens the dialog.
struct TSatelliteWaitRequest {
    double AHStart = 0.0, AHEnd = 0.0;
    TGermanSide SideOfPierStart = UnknowSideOfPier;
    TDateTime DateStart = 0.0, DateEnd = 0.0;
    std::string NameSatellite;
    TMountType TypeMount = Equatorial_ForkMount;
};

// Opens the dialog modally over parent with the current satellite settings;
// true when the pass completed and "OK" was pressed, false when the operator
// cancelled (the caller then aborts the wait or the pass).
bool ShowSatelliteWaitDialog(const TSatelliteWaitRequest& request, TPassWaitRunner* runner, QWidget* parent);

}  // namespace zarvik
