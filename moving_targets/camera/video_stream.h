#pragma once
// One camera's state inside the camera interface, and the capture thread that
// pulls its video frames.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "moving_targets/camera/camera_records.h"
#include "moving_targets/camera/sdk_library.h"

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
    std::mutex FDataCriticalSection;
    std::mutex FRedCriticalSection;
    TReduc FReduc;
    // Raised by the display while it draws this camera's frame.
    std::atomic<std::int32_t> SemaphoreDisplay{0};
    TCameraNotificationSink* FHandleDisplay = nullptr;
    TComputeOnImageOnFly ComputeOnImageOnFly;
    std::unique_ptr<TThreadVideoStream> FThreadTThreadVideoStream;
};

// The bookkeeping made before each measurement, under the result lock: the last
// position becomes the previous one, and the time is noted when the frame before
// was measured successfully (so it stays at the last good frame while failures
// go on).
void PrepareReducForMeasurement(TReduc& reduc, TDateTime nowUtc);

// The wait handed to the SDK for one frame: twice the exposure plus 150 ms.
int FrameWaitMs(long exposureMicroseconds);

// Pulls frames from the SDK until asked to end: each frame is published into the
// display record, announced to the sink unless the display is busy with this
// camera, then measured by the camera's per-frame callback on this thread. The
// object owns its thread and joins it in WaitFor and in its destructor.
class TThreadVideoStream {
public:
    TThreadVideoStream(const TAsiEntryPoints& sdk, TCameraState& camera, int cameraIndex);
    ~TThreadVideoStream();
    TThreadVideoStream(const TThreadVideoStream&) = delete;
    TThreadVideoStream& operator=(const TThreadVideoStream&) = delete;

    void Start();
    // Asks the loop to end after its current cycle.
    void Terminate() { terminated_ = true; }
    // Returns once the thread has ended.
    void WaitFor();

private:
    void Execute();

    const TAsiEntryPoints& sdk_;
    TCameraState& camera_;
    int index_;
    TComputeOnImageOnFly callback_;
    std::atomic<bool> terminated_{false};
    std::thread thread_;
};

}  // namespace zarvik
