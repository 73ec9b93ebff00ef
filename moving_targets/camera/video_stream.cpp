/*
 * Runs one camera's capture loop on its own thread: it reads the exposure, waits for a frame,
 * copies it to the display record, notifies the sink and runs the measurement callback. The
 * receive record is used without a lock, while the display and result records each have their own.
 * Start comes first; Terminate then WaitFor end the loop, and the destructor does both.
 */
#include "moving_targets/camera/video_stream.h"

#include <chrono>

#include "foundations/astro/astro_computations.h"

namespace zarvik {

void PrepareReducForMeasurement(TReduc& reduc, TDateTime nowUtc) {
    reduc.PrevPosX = reduc.PosX;
    reduc.PrevPosY = reduc.PosY;
    if (reduc.FailCode == 0) reduc.TimeLastPos = nowUtc;
}

// An exposure of 500000 microseconds gives 2 * 500 + 150 = 1150 ms; one below a millisecond gives
// 150 ms.
int FrameWaitMs(long exposureMicroseconds) {
    const long ms = exposureMicroseconds / 1000;
    const long wait = 2 * ms + 150;
    // A wildly large exposure must not wrap into a negative (endless) wait.
    return wait > 0x7FFFFFFF ? 0x7FFFFFFF : (wait < 0 ? 150 : static_cast<int>(wait));
}

// The callbacks are copied here, so they must be set in the camera state before construction;
// later changes there do not reach this thread.
TThreadVideoStream::TThreadVideoStream(const TAsiEntryPoints& sdk, TCameraState& camera, int cameraIndex)
    : sdk_(sdk), camera_(camera), index_(cameraIndex), callback_(camera.ComputeOnImageOnFly),
      framesLost_(camera.FramesLost) {}

TThreadVideoStream::~TThreadVideoStream() {
    Terminate();
    WaitFor();
}

void TThreadVideoStream::Start() { thread_ = std::thread([this] { Execute(); }); }

void TThreadVideoStream::Terminate() {
    {
        // The flag is set under the pause lock so that the wake-up cannot fall between Pause
        // testing the flag and going to sleep. An SDK read already waiting is not interrupted, so
        // WaitFor may last as long as that read.
        std::lock_guard lock(pauseLock_);
        terminated_ = true;
    }
    pauseWake_.notify_all();
}

void TThreadVideoStream::WaitFor() {
    // Makes repeated calls harmless, and also covers a thread that was never started.
    if (thread_.joinable()) thread_.join();
}

void TThreadVideoStream::Pause(int Ms) {
    std::unique_lock lock(pauseLock_);
    pauseWake_.wait_for(lock, std::chrono::milliseconds(Ms), [this] { return terminated_.load(); });
}

void TThreadVideoStream::Execute() {
    using Clock = std::chrono::steady_clock;
    const int id = camera_.Usb_ID;
    {
        std::lock_guard lock(camera_.FRedCriticalSection);
        camera_.FReduc.PosX = camera_.FReduc.PosY = -1.0;
        camera_.FReduc.PrevPosX = camera_.FReduc.PrevPosY = -1.0;
    }
    auto lost = [this] {
        if (framesLost_) framesLost_(index_);
    };
    TimageVideo& read = camera_.FimageVideoRead;
    auto stopwatch = Clock::now();
    int failures = 0;
    bool gone = false;
    // A camera unplugged answers every call at once with an error: without a
    // pause the loop would spin a whole core.
    auto failed = [&] {
        // The eighth failure gives up without a pause, after seven pauses or 1.75 s. Failed
        // exposure reads and failed frame reads share the count, which a received frame resets; a
        // time-out neither adds to it nor clears it.
        if (++failures >= kCameraLostAfterFailures) {
            gone = true;
            return;
        }
        Pause(kCameraRetryPauseMs);
    };
    while (!terminated_) {
        long exposure = 0;
        int isAuto = 0;
        if (sdk_.ASIGetControlValue(id, asi::ASI_EXPOSURE, &exposure, &isAuto) != asi::ASI_SUCCESS) {
            lost();
            failed();
            if (gone) break;
            continue;
        }
        read.LastExposureMs = static_cast<double>(exposure) / 1000.0;
        const int waitMs = FrameWaitMs(exposure);

        // The buffer grows but never shrinks here, so it may be longer than the frame. The copy
        // below therefore takes SizeData bytes, not the whole buffer.
        if (read.MemoryStream.size() < static_cast<std::size_t>(read.SizeData))
            read.MemoryStream.resize(static_cast<std::size_t>(read.SizeData));
        const int code = sdk_.ASIGetVideoData(id, read.MemoryStream.data(), static_cast<long>(read.SizeData), waitMs);
        if (terminated_) break;  // the video was stopped during the wait
        ++camera_.FCount;
        if (code != asi::ASI_SUCCESS) {
            lost();
            if (camera_.SemaphoreDisplay.load() == 0 && camera_.FHandleDisplay)
                camera_.FHandleDisplay->FrameReadFailed(index_, code);
            // A time-out has already waited for its frame.
            if (code != asi::ASI_ERROR_TIMEOUT) {
                failed();
                if (gone) break;
            }
            continue;
        }
        failures = 0;
        {
            std::lock_guard lock(camera_.FDataCriticalSection);
            TimageVideo& shown = camera_.FimageVideoDisplay;
            shown.Width = read.Width;
            shown.Height = read.Height;
            shown.OffsX = read.OffsX;
            shown.OffsY = read.OffsY;
            shown.Bin = read.Bin;
            shown.Depth = read.Depth;
            shown.Nchannels = read.Nchannels;
            shown.ImgType = read.ImgType;
            shown.SizeData = read.SizeData;
            shown.TimeReadMs = read.TimeReadMs;
            shown.LastExposureMs = read.LastExposureMs;
            shown.MemoryStream.assign(read.MemoryStream.begin(), read.MemoryStream.begin() + read.SizeData);
            if (sdk_.ASIGetDroppedFrames) {
                int dropped = 0;
                sdk_.ASIGetDroppedFrames(id, &dropped);
                camera_.FDropped = dropped;
            }
            // The display record keeps the previous frame's reading time.
            read.TimeReadMs = std::chrono::duration<double, std::milli>(Clock::now() - stopwatch).count();
        }
        // Called after the data lock is released, so the sink can take that lock to draw.
        if (camera_.SemaphoreDisplay.load() == 0 && camera_.FHandleDisplay) camera_.FHandleDisplay->FrameReady(index_);
        // Restarted before the measurement, so the callback's duration counts towards the next
        // frame's reading time.
        stopwatch = Clock::now();

        if (callback_) {
            {
                // Released before the callback, which is handed the same mutex and could not lock
                // it if it were still held here.
                std::lock_guard lock(camera_.FRedCriticalSection);
                PrepareReducForMeasurement(camera_.FReduc, NowUTC());
            }
            callback_(index_, read, camera_.FRedCriticalSection, camera_.FReduc);
        }
    }
    // No read waits any more: the SDK's capture can stop.
    if (sdk_.ASIStopVideoCapture) sdk_.ASIStopVideoCapture(id);
    // After the last measurement, which may have run while the stop was asked.
    lost();
    // The status is set before ended_, so whoever sees Ended() also sees the final status.
    // CameraLost runs on this thread, so the sink must not join the thread from inside it.
    camera_.FStatus = gone ? Cam_Closed : Cam_IdleReady;
    ended_ = true;
    if (gone && camera_.FHandleDisplay) camera_.FHandleDisplay->CameraLost(index_);
}

}  // namespace zarvik
