#pragma once
// The camera panel of the pass wait dialog: finds, opens and closes the
// cameras, runs their video and shows their frames with the measurement.
#include <QAbstractScrollArea>
#include <QImage>
#include <QWidget>

#include <array>
#include <memory>
#include <string>

#include "moving_targets/camera/camera_guiding.h"
#include "moving_targets/camera/camera_interface.h"
#include "moving_targets/qt/widgets/frame_display.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTabWidget;
class QTextEdit;
class QTimer;

namespace zarvik {

// The scroll box of one camera: paints its picture at the top left; the
// scroll bars range over the zoomed frame.
class TFrameScrollBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TFrameScrollBox(QWidget* parent = nullptr);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

class TCameraPanel : public QWidget, private TCameraNotificationSink {
    Q_OBJECT
public:
    // libraryPath: the camera library to bind ("" for the settings' one);
    // without video tracking no interface is made. trackSatCamera: the
    // command thread's offsets record, or null.
    TCameraPanel(bool useVideoTrack, const std::string& libraryPath, const TSatellitesTrack& settings,
                 TTrackSatCamera* trackSatCamera, QWidget* parent = nullptr);
    // Stops and joins every capture thread first.
    ~TCameraPanel() override;

    bool HasInterface() const { return static_cast<bool>(interface_); }
    TCameraInterface_ZWO* CameraInterface() { return interface_.get(); }

    void ButtonScanCamsClick();
    void ButtonOpenCloseCameraClick();
    void ComboBoxCameraListChange();
    void ButtonStartStopVideoClick(int index);
    // Selects the first list entry containing text; false when none does (an
    // empty text matches nothing).
    bool Auto_SelectCamera(const QString& text);
    void StartModeFromInterface(int index);
    void StopModeFromInterface(int index);
    void CloseThisCamera(int index);
    void OnChangeModeOnfly(int index);
    void CloseEveryOpenCamera();
    void CreateImageDisplay(int index);
    void LogProcedure(const std::string& text);

    // The frame handlers (queued from the capture threads).
    void HandleDisplay(int index);
    void HandleDisplay_Error(int index, int sdkCode);
    // The camera stopped answering and its video ended: the tab says so.
    void HandleCameraLost(int index);
    // Frames per second since the video was last started.
    double FramesPerSecond(int index) const;
    // Reads the camera's control values back into the rows.
    void RefreshControlRows(int index);

    // The display counter shared with the camera's capture thread.
    int FrameCounter() const { return frameCpt_; }
    const QImage& Displayed(int index) const;
    double Zoom(int index) const;
    double ScaleArcsec() const { return guiding_.Setup().ScalePixArcsec; }

    QPushButton* ScanButton() const { return scan_; }
    QComboBox* CameraList() const { return list_; }
    QPushButton* OpenButton() const { return open_; }
    QPushButton* CloseAllButton() const { return closeAll_; }
    QTabWidget* Pages() const { return pages_; }
    QTextEdit* LogBox() const { return log_; }

    // Per camera, while its tab exists.
    struct CameraTab {
        QWidget* Tab = nullptr;
        TFrameScrollBox* Scroll = nullptr;
        QPushButton* StartStop = nullptr;
        QComboBox* Zoom = nullptr;
        QComboBox* PixFormat = nullptr;
        QComboBox* Bin = nullptr;
        QComboBox* ROI = nullptr;
        QCheckBox* Saturation = nullptr;
        QCheckBox* Debug = nullptr;
        std::vector<int> formats;  // image type of each format entry
        std::vector<QTimer*> timers;
        struct Row {
            TControlCamObj Control;
            QSlider* Tracker = nullptr;
            QCheckBox* Check = nullptr;
            QLabel* Value = nullptr;
            QLabel* Desc = nullptr;
            bool ExposureLog = false;
            double FactA = 1.0, FactB = 0.0;
        };
        std::vector<Row> Rows;
        int FrameW = 0, FrameH = 0;
        double Zoom_ = 1.0;
        QSize Client;  // the scroll box's client size the layout was made for
        bool Running = false;
        bool Lost = false;  // the camera stopped answering
        QImage Display;
    };
    CameraTab* Tab(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FrameReady(int cameraIndex) override;
    void FrameReadFailed(int cameraIndex, int sdkCode) override;
    void CameraLost(int cameraIndex) override;
    void BuildTab(int index);
    void BuildControlRows(int index, CameraTab& tab, QWidget* column);
    void ShowTrackValue(CameraTab::Row& row, long value);
    void DrawOverlays(int index, CameraTab& tab, QImage& picture, const TimageVideo& frame, double drawMs);
    int SelectedIndex() const;

    TSatellitesTrack settings_;
    std::unique_ptr<TCameraInterface_ZWO> interface_;
    TCameraGuiding guiding_;
    TAConnectedCam connected_;
    std::array<std::unique_ptr<CameraTab>, MaxCameras> tabs_;
    int frameCpt_ = 0;
    double startTimeFps_ = 0.0;

    QPushButton* scan_ = nullptr;
    QComboBox* list_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* closeAll_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QTextEdit* log_ = nullptr;
};

}  // namespace zarvik
