#pragma once
// Plain records shared by the camera binding, its capture threads and the
// centroid measurement.
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/records/drive_records.h"
#include "moving_targets/camera/asi_sdk.h"
#include "platform/ranked_mutex.h"

namespace zarvik {

// Every failure of the camera binding reaches the caller as one of these.
class ECameraError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TASI_CONTROL_CAPS = asi::ASI_CONTROL_CAPS;

enum TstatusCam : std::uint8_t { Idle, Capturing };

enum TStatusCamera : std::uint8_t { Cam_Closed, Cam_IdleReady, Cam_VideoStream_Pending };

enum TTypeCtrlCam : std::uint8_t { Cs_Integer, Cs_Bool, Cs_Float };

inline constexpr int MaxCameras = 128;
inline constexpr int MaxImageTypes = 8;
inline constexpr int MaxBinnings = 16;
inline constexpr int MaxControlDescriptors = 21;

// One camera of the last scan.
struct TConnectedCam {
    bool Avail = false;
    std::string Name;
    bool Opened = false;
    TstatusCam Status = Idle;
    int Usb_ID = -1;  // the SDK's camera identifier
    int iCtrlNum = 0;
    std::vector<TASI_CONTROL_CAPS> ControlCaps;
    std::vector<int> AvailMode;  // image types, at most 8
};

struct TAConnectedCam {
    int Count = 0;
    std::vector<TConnectedCam> Cams = std::vector<TConnectedCam>(MaxCameras);
};

// A region of interest in unbinned full-frame pixels.
struct TROI_Infos {
    std::uint32_t OffsX = 0, OffsY = 0;
    std::uint32_t Lx = 0, Ly = 0;
};

// One video frame and its description.
struct TimageVideo {
    int Width = 0, Height = 0;    // binned frame size
    int OffsX = 0, OffsY = 0;     // region start, unbinned pixels
    int Bin = 1;
    int Depth = 1;                // bytes per sample
    int Nchannels = 1;            // samples per pixel
    int ImgType = asi::ASI_IMG_RAW8;
    std::int64_t SizeData = 0;    // bytes
    double TimeReadMs = 0.0;
    double LastExposureMs = 0.0;
    std::vector<std::uint8_t> MemoryStream;
};

// The result of measuring one frame.
struct TReduc {
    double PrevPosX = -1.0, PrevPosY = -1.0;
    TDateTime TimeLastPos = 0.0;
    double Rms = 0.0, Mean = 0.0;
    double PosX = -1.0, PosY = -1.0;  // centroid, frame pixels counted from 1
    double TimeMs = 0.0;
    std::uint8_t FailCode = 0;  // 0 measured; 1 error; 2 no spot; 3 at the edge; 4 jumped
    double DX = 0.0, DY = 0.0;  // reference minus centroid, pixels
    double Dist = 0.0;
};

// A control the operator may adjust, with the interface's own accessors.
using TWriteValParamCam = std::function<void(int cameraIndex, int controlType, long value)>;
using TReadValueCam = std::function<long(int cameraIndex, int controlType)>;

struct TControlCamObj {
    TTypeCtrlCam CrType = Cs_Integer;
    bool ReadOnly = false;
    double ValMin = 0.0, ValMax = 0.0, ValDefault = 0.0;
    int CtrlType = 0;
    TWriteValParamCam WriteValueproc;
    TReadValueCam ReadValueFunc;
};

// The per-frame measurement run on a capture thread: camera index, the frame
// just received, the camera's result lock and its result record.
using TComputeOnImageOnFly = std::function<void(int cameraIndex, const TimageVideo& frame, platform::TRankedMutex& resultLock,
                                                TReduc& reduc)>;

// Called on a capture thread, or on the thread stopping the video, whenever the
// camera's frames stop coming (a failed read, the video stopped, the capture
// thread ended): what was measured on the last frame no longer holds.
using TFramesLost = std::function<void(int cameraIndex)>;

// Where a capture thread reports its frames; called on the capture thread, so
// an implementation hands the news on to its own thread.
class TCameraNotificationSink {
public:
    virtual ~TCameraNotificationSink() = default;
    // A new frame can be fetched with GetImageVideo.
    virtual void FrameReady(int cameraIndex) = 0;
    // The SDK could not deliver a frame; sdkCode is its result code.
    virtual void FrameReadFailed(int cameraIndex, int sdkCode) = 0;
    // The camera stopped answering: its capture thread has ended.
    virtual void CameraLost(int /*cameraIndex*/) {}
};

}  // namespace zarvik
