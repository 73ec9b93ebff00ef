#include "moving_targets/camera/video_stream.h"

#include <chrono>

#include "foundations/astro/astro_computations.h"

namespace zarvik {

void PrepareReducForMeasurement(TReduc& reduc, TDateTime nowUtc) {
    reduc.PrevPosX = reduc.PosX;
    reduc.PrevPosY = reduc.PosY;
    if (reduc.FailCode == 0) reduc.TimeLastPos = nowUtc;
}

int FrameWaitMs(long exposureMicroseconds) {
    const long ms = exposureMicroseconds / 1000;
    const long wait = 2 * ms + 150;
    // A wildly large exposure must not wrap into a negative (endless) wait.
    return wait > 0x7FFFFFFF ? 0x7FFFFFFF : (wait < 0 ? 150 : static_cast<int>(wait));
}

TThreadVideoStream::TThreadVideoStream(const TAsiEntryPoints& sdk, TCameraState& camera, int cameraIndex)
    : sdk_(sdk), camera_(camera), index_(cameraIndex), callback_(camera.ComputeOnImageOnFly) {}

TThreadVideoStream::~TThreadVideoStream() {
    Terminate();
    WaitFor();
}

void TThreadVideoStream::Start() { thread_ = std::thread([this] { Execute(); }); }

void TThreadVideoStream::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

void TThreadVideoStream::Execute() {
    using Clock = std::chrono::steady_clock;
    const int id = camera_.Usb_ID;
    {
        std::lock_guard lock(camera_.FRedCriticalSection);
        camera_.FReduc.PosX = camera_.FReduc.PosY = -1.0;
        camera_.FReduc.PrevPosX = camera_.FReduc.PrevPosY = -1.0;
    }
    TimageVideo& read = camera_.FimageVideoRead;
    auto stopwatch = Clock::now();
    while (!terminated_) {
        long exposure = 0;
        int isAuto = 0;
        if (sdk_.ASIGetControlValue(id, asi::ASI_EXPOSURE, &exposure, &isAuto) != asi::ASI_SUCCESS) continue;
        read.LastExposureMs = static_cast<double>(exposure) / 1000.0;
        const int waitMs = FrameWaitMs(exposure);

        if (read.MemoryStream.size() < static_cast<std::size_t>(read.SizeData))
            read.MemoryStream.resize(static_cast<std::size_t>(read.SizeData));
        const int code = sdk_.ASIGetVideoData(id, read.MemoryStream.data(), static_cast<long>(read.SizeData), waitMs);
        ++camera_.FCount;
        if (code != asi::ASI_SUCCESS) {
            if (camera_.SemaphoreDisplay.load() == 0 && camera_.FHandleDisplay)
                camera_.FHandleDisplay->FrameReadFailed(index_, code);
            continue;
        }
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
        if (camera_.SemaphoreDisplay.load() == 0 && camera_.FHandleDisplay) camera_.FHandleDisplay->FrameReady(index_);
        stopwatch = Clock::now();

        if (callback_) {
            {
                std::lock_guard lock(camera_.FRedCriticalSection);
                PrepareReducForMeasurement(camera_.FReduc, NowUTC());
            }
            callback_(index_, read, camera_.FRedCriticalSection, camera_.FReduc);
        }
    }
    camera_.FStatus = Cam_IdleReady;
}

}  // namespace zarvik
