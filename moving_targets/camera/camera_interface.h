#pragma once
// The program's only access to astronomy cameras: the vendor SDK's shared object
// loaded at run time, cameras listed and opened by their index in the SDK's
// enumeration, region presets, controls, and video capture with one capture
// thread per camera.
//
// Scan, open, close, video set-up, start, stop and control access are made from
// one thread (the user interface's); GetImageVideo and GetReduc may be called
// while the capture threads run.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "moving_targets/camera/camera_records.h"
#include "moving_targets/camera/sdk_library.h"
#include "moving_targets/camera/video_stream.h"

namespace zarvik {

class TCameraInterface_ZWO {
public:
    using TProcedureLog = std::function<void(const std::string&)>;

    TCameraInterface_ZWO();
    // Stops and joins every capture thread before anything it uses goes away.
    ~TCameraInterface_ZWO();
    TCameraInterface_ZWO(const TCameraInterface_ZWO&) = delete;
    TCameraInterface_ZWO& operator=(const TCameraInterface_ZWO&) = delete;

    // Loads the library named by the settings, or the given file; raises
    // ECameraError when it or a required entry point is missing.
    void LoadCameraLibrary();
    void LoadCameraLibrary(const std::string& fileName);
    const TAsiLibrary& Library() const { return library_; }

    static int GetMaxCameraCount() { return MaxCameras; }

    // Lists the connected cameras into cams and keeps a copy.
    void ScanConnectedCameras(TAConnectedCam& cams);
    const TAConnectedCam& ConnectedCameras() const { return connected_; }

    // Opens the camera at an enumeration index; its video news go to sink (may
    // be null). Raises "reopen or open fail" when the SDK refuses it.
    bool OpenCameraByIndex(int index, TCameraNotificationSink* sink);
    // Stops the camera's video if it runs, then has the SDK close it.
    void CloseCamera(int index);

    // Sets the video format of a region at a binning; returns the binned size.
    void SetVideo(int index, int imgType, int bin, const TROI_Infos& region, int& width, int& height);
    void StartVideo(int index);
    // Asks the capture thread to end and returns at once, without waiting
    // for the read in progress; the thread stops the SDK's capture after that
    // read. A later start, set-up, open or close of the camera waits for it.
    void StopVideo(int index);
    // True once the camera's capture thread has ended (or when it has none).
    bool CaptureThreadEnded(int index) const;

    TStatusCamera GetStatus(int index) const;
    std::string GetCameraName(int index) const;
    // A copy of the last complete frame, bytes included, taken under its lock.
    void GetImageVideo(int index, TimageVideo& image);
    // A copy of the last measurement, taken under its lock.
    void GetReduc(int index, TReduc& reduc);

    void WriteCameraControl(int index, int controlType, long value);
    long ReadCameraControl(int index, int controlType);

    // What the last open learnt of a camera.
    const std::vector<int>& ModesPix(int index) const { return Camera(index).ModesPix; }
    const std::vector<int>& SupBins(int index) const { return Camera(index).SupBins; }
    int MaxWidth(int index) const { return Camera(index).SizesMax[0]; }
    int MaxHeight(int index) const { return Camera(index).SizesMax[1]; }
    double Pixelz(int index) const { return Camera(index).Pixelz; }
    const std::vector<TROI_Infos>& ROIs(int index) const { return Camera(index).ROIs; }
    const std::vector<TControlCamObj>& ControlCamObj(int index) const { return Camera(index).ControlCamObj; }
    std::uint8_t NbreCtrls() const { return nbreCtrls_; }
    std::int32_t FrameCount(int index) const { return Camera(index).FCount.load(); }
    std::int32_t DroppedFrames(int index) const { return Camera(index).FDropped.load(); }

    // Raised by the display while it draws the camera's frame; frames that come
    // meanwhile are not announced.
    std::atomic<std::int32_t>& SemaphoreDisplay(int index) { return Camera(index).SemaphoreDisplay; }
    // The per-frame measurement; taken by the capture thread when video starts.
    void SetComputeOnImageOnFly(int index, TComputeOnImageOnFly callback);
    // Told when the camera's frames stop: a failed read, the video stopped,
    // the camera closed or lost. Taken by the capture thread when video starts.
    void SetFramesLost(int index, TFramesLost callback);

    // Receives one line per control of a camera being opened.
    TProcedureLog LogProc;

private:
    TCameraState& Camera(int index);
    const TCameraState& Camera(int index) const;
    const TAsiEntryPoints& Sdk() const;
    // Ends the capture thread and waits for it.
    void StopCaptureThread(TCameraState& camera);
    // Waits for a capture thread asked to end, or that ended by itself.
    void ReapCaptureThread(TCameraState& camera);

    TAsiLibrary library_;
    TAConnectedCam connected_;
    std::array<std::unique_ptr<TCameraState>, MaxCameras> cameras_;
    std::uint8_t nbreCtrls_ = 0;
};

}  // namespace zarvik
