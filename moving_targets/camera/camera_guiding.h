#pragma once
// Turns a video frame of the satellite into pointing offsets for the command
// thread: known hot pixels removed, background level and noise from a strip at
// the left, the brightest genuine spot, its centroid, and the offset from the
// reference pixel in arcseconds.
#include <array>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "foundations/records/mount_records.h"
#include "moving_targets/camera/camera_records.h"
#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank CameraGuidingSetup;
}  // namespace platform::lock_rank

namespace zarvik {

struct ThotPixel {
    int Xpos = 0;  // frame column, from 1
    int Ypos = 0;  // frame row, from 1
};
using TThotPixelList = std::vector<ThotPixel>;

// The sensor's known hot pixels: (column, row counted from the bottom edge),
// both from 1, in unbinned full-frame pixels.
const std::vector<std::pair<int, int>>& SensorHotPixelMap();

// The hot-pixel map in the rows and columns of a frame, through the frame's
// region start and binning, for a sensor sensorHeight pixels high; entries that
// fall outside the frame are left out. A sensorHeight of 0 or less takes the
// frame for the full, unbinned sensor.
void RetrieveHotPixels(const TimageVideo& frame, int sensorHeight, TThotPixelList& list);

// Arcseconds per frame pixel: the angle one binned pixel spans at the focal
// length (0 when the focal length is not positive).
double PixelScaleArcsec(int bin, double pixelSize_um, double focal_mm);

struct TCameraGuidingSetup {
    double Xref = 0.0, Yref = 0.0;  // where the satellite should sit, frame pixels
    double DistMaxPix = 0.0;        // largest offset the command thread applies, pixels
    double ScalePixArcsec = 0.0;    // arcseconds per frame pixel
};

// The measurement run on each capture thread. One object serves every camera;
// its work buffer is per thread.
class TCameraGuiding {
public:
    // trackSatCamera: the command thread's offsets record, or null when no
    // command thread is set.
    explicit TCameraGuiding(TTrackSatCamera* trackSatCamera = nullptr) : track_(trackSatCamera) {}

    void SetSetup(const TCameraGuidingSetup& setup);
    TCameraGuidingSetup Setup() const;
    // The sensor height of a camera, for the hot-pixel map.
    void SetSensorHeight(int cameraIndex, int sensorHeight);

    // Measures a frame into reduc (written under resultLock) and hands the
    // offsets to the command thread. Only 8-bit raw frames are measured; any
    // other frame, and an error while measuring, withdraw the offsets.
    void ComputeOnFly_RMS_Mean(int cameraIndex, const TimageVideo& frame, platform::TRankedMutex& resultLock, TReduc& reduc);

    // The measurement as a capture thread's per-frame callback.
    TComputeOnImageOnFly Callback();
    // Withdraws the offsets handed to the command thread.
    void Withdraw();
    // Withdraw as a capture thread's frames-lost callback.
    TFramesLost LostCallback();

private:

    TTrackSatCamera* track_;
    mutable platform::TRankedMutex setupLock_{platform::lock_rank::CameraGuidingSetup};
    TCameraGuidingSetup setup_;
    std::array<int, MaxCameras> sensorHeights_{};
};

}  // namespace zarvik
