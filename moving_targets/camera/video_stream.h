#pragma once
// One camera's state inside the camera interface, and the capture thread that
// pulls its video frames.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "moving_targets/camera/camera_records.h"
#include "moving_targets/camera/sdk_library.h"
#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank CameraReduction;
extern const TLockRank CameraFrame;
extern const TLockRank CameraPause;
}  // namespace platform::lock_rank

namespace zarvik {

class TThreadVideoStream;

// Everything the interface keeps for one camera index. The receive record
// belongs to the capture thread while video runs; the display record is guarded
// by the data lock and the result record by the result lock.
struct TCameraState {
    std::atomic<TStatusCamera> FStatus{Cam_Closed};
    int Usb_ID = -1;
    std::string FNameCamera;
    std::vector<int> ModesPix;
    std::vector<int> SupBins;
    int SizesMax[2] = {0, 0};
    double Pixelz = 0.0;
    std::vector<TROI_Infos> ROIs;
    std::vector<TControlCamObj> ControlCamObj;
    TimageVideo FimageVideoRead;
    TimageVideo FimageVideoDisplay;
    std::atomic<std::int32_t> FCount{0};
    std::atomic<std::int32_t> FDropped{0};
    platform::TRankedMutex FDataCriticalSection{platform::lock_rank::CameraFrame};
    platform::TRankedMutex FRedCriticalSection{platform::lock_rank::CameraReduction};
    TReduc FReduc;
    // Raised by the display while it draws this camera's frame.
    std::atomic<std::int32_t> SemaphoreDisplay{0};
    TCameraNotificationSink* FHandleDisplay = nullptr;
    TComputeOnImageOnFly ComputeOnImageOnFly;
    TFramesLost FramesLost;
    std::unique_ptr<TThreadVideoStream> FThreadTThreadVideoStream;
};

// The bookkeeping made before each measurement, under the result lock: the last
// position becomes the previous one, and the time is noted when the frame before
// was measured successfully (so it stays at the last good frame while failures
// go on).
void PrepareReducForMeasurement(TReduc& reduc, TDateTime nowUtc);

// The wait handed to the SDK for one frame: twice the exposure plus 150 ms.
int FrameWaitMs(long exposureMicroseconds);

// A camera that fails every call other than by a time-out is asked again
// after this pause, and given up after this many failures in a row (two
// seconds): at most four exposure reads and four frame reads a second.
inline constexpr int kCameraRetryPauseMs = 250;
inline constexpr int kCameraLostAfterFailures = 8;

// Pulls frames from the SDK until asked to end: each frame is published into the
// display record, announced to the sink unless the display is busy with this
// camera, then measured by the camera's per-frame callback on this thread. A
// failed read withdraws the measurement; a camera that keeps failing is given
// up (the sink hears it is lost). Once its last read is over, the thread stops
// the SDK's capture itself, so that a stop asked meanwhile never comes under a
// waiting read. The object owns its thread and joins it in WaitFor and in its
// destructor.
class TThreadVideoStream {
public:
    TThreadVideoStream(const TAsiEntryPoints& sdk, TCameraState& camera, int cameraIndex);
    ~TThreadVideoStream();
    TThreadVideoStream(const TThreadVideoStream&) = delete;
    TThreadVideoStream& operator=(const TThreadVideoStream&) = delete;

    void Start();
    // Asks the loop to end after its current cycle (a frame that comes
    // afterwards is neither shown nor measured).
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    // Returns once the thread has ended.
    void WaitFor();
    bool Ended() const { return ended_.load(); }

private:
    void Execute();
    // Waits Ms unless asked to end meanwhile.
    void Pause(int Ms);

    const TAsiEntryPoints& sdk_;
    TCameraState& camera_;
    int index_;
    TComputeOnImageOnFly callback_;
    TFramesLost framesLost_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> ended_{false};
    platform::TRankedMutex pauseLock_{platform::lock_rank::CameraPause};
    platform::TRankedCondition pauseWake_;
    std::thread thread_;
};

}  // namespace zarvik
