#include "moving_targets/camera/camera_interface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "moving_targets/camera/region_presets.h"

namespace zarvik {
namespace {

struct ControlKind {
    int type;
    TTypeCtrlCam kind;
    bool readOnly;
};

// The controls the operator is offered, by SDK control type.
constexpr ControlKind kOfferedControls[] = {
    {asi::ASI_GAIN, Cs_Integer, false},
    {asi::ASI_EXPOSURE, Cs_Float, false},
    {asi::ASI_OFFSET, Cs_Integer, false},
    {asi::ASI_TEMPERATURE, Cs_Float, true},
    {asi::ASI_COOLER_POWER_PERC, Cs_Float, true},
    {asi::ASI_TARGET_TEMP, Cs_Float, false},
    {asi::ASI_COOLER_ON, Cs_Bool, false},
};

// An SDK text field, which need not end with a zero inside its array.
template <std::size_t N>
std::string FixedText(const char (&text)[N]) {
    return std::string(text, strnlen(text, N));
}

// A reply we cannot trust beyond this many controls is cut there.
constexpr int kMaxControls = 256;

}  // namespace

TCameraInterface_ZWO::TCameraInterface_ZWO() {
    for (auto& c : cameras_) c = std::make_unique<TCameraState>();
}

TCameraInterface_ZWO::~TCameraInterface_ZWO() {
    for (auto& c : cameras_)
        if (c && c->FThreadTThreadVideoStream) StopCaptureThread(*c);
}

void TCameraInterface_ZWO::LoadCameraLibrary() { LoadCameraLibrary(CameraLibraryFileName()); }

void TCameraInterface_ZWO::LoadCameraLibrary(const std::string& fileName) {
    for (auto& c : cameras_)
        if (c->FThreadTThreadVideoStream) StopCaptureThread(*c);
    library_.Load(fileName);
}

const TAsiEntryPoints& TCameraInterface_ZWO::Sdk() const {
    if (!library_.Loaded()) throw ECameraError("The camera library is not loaded");
    return library_.Entries();
}

TCameraState& TCameraInterface_ZWO::Camera(int index) {
    if (index < 0 || index >= MaxCameras) throw ECameraError("Camera index " + std::to_string(index) + " out of range");
    return *cameras_[static_cast<std::size_t>(index)];
}

const TCameraState& TCameraInterface_ZWO::Camera(int index) const {
    if (index < 0 || index >= MaxCameras) throw ECameraError("Camera index " + std::to_string(index) + " out of range");
    return *cameras_[static_cast<std::size_t>(index)];
}

void TCameraInterface_ZWO::ScanConnectedCameras(TAConnectedCam& cams) {
    const TAsiEntryPoints& sdk = Sdk();
    TAConnectedCam scan;
    // The list holds MaxCameras entries; cameras beyond are not offered.
    scan.Count = std::clamp(sdk.ASIGetNumOfConnectedCameras(), 0, MaxCameras);
    for (int i = 0; i < scan.Count; ++i) {
        asi::ASI_CAMERA_INFO info{};
        sdk.ASIGetCameraProperty(&info, i);
        TConnectedCam& cam = scan.Cams[static_cast<std::size_t>(i)];
        cam.Avail = true;
        cam.Usb_ID = info.CameraID;
        cam.Name = FixedText(info.Name);
        for (int m = 0; m < MaxImageTypes && info.SupportedVideoFormat[m] != asi::ASI_IMG_END; ++m)
            cam.AvailMode.push_back(info.SupportedVideoFormat[m]);
        int controls = 0;
        // Only a closed camera answers with the closed code: any other answer
        // means someone (we, or another program) has it open.
        if (sdk.ASIGetNumOfControls(cam.Usb_ID, &controls) != asi::ASI_ERROR_CAMERA_CLOSED) cam.Opened = true;
        cam.iCtrlNum = controls;
    }
    connected_ = scan;
    cams = scan;
}

bool TCameraInterface_ZWO::OpenCameraByIndex(int index, TCameraNotificationSink* sink) {
    const TAsiEntryPoints& sdk = Sdk();
    TCameraState& cam = Camera(index);
    ReapCaptureThread(cam);
    // Re-opening under a running capture thread would replace its buffers.
    if (cam.FThreadTThreadVideoStream) throw ECameraError("reopen or open fail");
    asi::ASI_CAMERA_INFO info{};
    // An index the SDK does not know leaves the record empty, whose identifier
    // would name another camera.
    if (sdk.ASIGetCameraProperty(&info, index) != asi::ASI_SUCCESS) throw ECameraError("reopen or open fail");
    if (sdk.ASIOpenCamera(info.CameraID) != asi::ASI_SUCCESS) throw ECameraError("reopen or open fail");
    cam.FHandleDisplay = sink;
    sdk.ASIInitCamera(info.CameraID);
    TConnectedCam& entry = connected_.Cams[static_cast<std::size_t>(index)];
    entry.Opened = true;
    cam.Usb_ID = info.CameraID;
    cam.FimageVideoRead = TimageVideo{};
    {
        std::lock_guard lock(cam.FDataCriticalSection);
        cam.FimageVideoDisplay = TimageVideo{};
    }
    cam.FCount = 0;
    cam.FDropped = 0;
    cam.FStatus = Cam_IdleReady;

    cam.FNameCamera = FixedText(info.Name);
    cam.ModesPix.clear();
    for (int m = 0; m < MaxImageTypes && info.SupportedVideoFormat[m] != asi::ASI_IMG_END; ++m)
        cam.ModesPix.push_back(info.SupportedVideoFormat[m]);
    cam.SupBins.clear();
    for (int b = 0; b < MaxBinnings && info.SupportedBins[b] != 0; ++b) cam.SupBins.push_back(info.SupportedBins[b]);
    cam.SizesMax[0] = static_cast<int>(info.MaxWidth);
    cam.SizesMax[1] = static_cast<int>(info.MaxHeight);
    cam.Pixelz = info.PixelSize;

    int controls = 0;
    sdk.ASIGetNumOfControls(cam.Usb_ID, &controls);
    if (controls < 0) controls = 0;
    if (controls > kMaxControls) controls = kMaxControls;
    entry.iCtrlNum = controls;
    entry.ControlCaps.assign(static_cast<std::size_t>(controls), TASI_CONTROL_CAPS{});
    nbreCtrls_ = 0;
    cam.ControlCamObj.clear();
    for (int i = 0; i < controls; ++i) {
        TASI_CONTROL_CAPS& caps = entry.ControlCaps[static_cast<std::size_t>(i)];
        sdk.ASIGetControlCaps(cam.Usb_ID, i, &caps);
        if (LogProc) {
            char numbers[256];
            std::snprintf(numbers, sizeof numbers, "  %ld to %ld (%ld) ASI_Command=%d IsAutoSupported=%d IsWritable=%d",
                          caps.MinValue, caps.MaxValue, caps.DefaultValue, caps.ControlType, caps.IsAutoSupported,
                          caps.IsWritable);
            LogProc(cam.FNameCamera + " : " + FixedText(caps.Name) + " (" + FixedText(caps.Description) + ")" +
                    numbers);
        }
        for (const ControlKind& k : kOfferedControls) {
            if (k.type != caps.ControlType || cam.ControlCamObj.size() >= MaxControlDescriptors) continue;
            TControlCamObj d;
            d.CrType = k.kind;
            d.ReadOnly = k.readOnly;
            d.ValMin = static_cast<double>(caps.MinValue);
            d.ValMax = static_cast<double>(caps.MaxValue);
            d.ValDefault = static_cast<double>(caps.DefaultValue);
            d.CtrlType = caps.ControlType;
            d.WriteValueproc = [this](int camIndex, int type, long value) { WriteCameraControl(camIndex, type, value); };
            d.ReadValueFunc = [this](int camIndex, int type) { return ReadCameraControl(camIndex, type); };
            cam.ControlCamObj.push_back(std::move(d));
            ++nbreCtrls_;
        }
    }
    cam.ROIs = BuildRegionPresets(cam.SizesMax[0], cam.SizesMax[1]);
    return true;
}

void TCameraInterface_ZWO::CloseCamera(int index) {
    const TAsiEntryPoints& sdk = Sdk();
    TCameraState& cam = Camera(index);
    // The capture thread uses the camera and its buffers: it ends first (and
    // withdraws the offsets of its last frame).
    if (cam.FThreadTThreadVideoStream) StopCaptureThread(cam);
    TConnectedCam& entry = connected_.Cams[static_cast<std::size_t>(index)];
    if (entry.Opened) {
        sdk.ASICloseCamera(cam.Usb_ID >= 0 ? cam.Usb_ID : entry.Usb_ID);
        entry.Opened = false;
    }
    cam.FStatus = Cam_Closed;
}

void TCameraInterface_ZWO::SetVideo(int index, int imgType, int bin, const TROI_Infos& region, int& width,
                                    int& height) {
    const TAsiEntryPoints& sdk = Sdk();
    TCameraState& cam = Camera(index);
    ReapCaptureThread(cam);
    char text[160];
    std::snprintf(text, sizeof text, "ASISetROIFormat error Lx=%d Ly=%d Bin=%d ModePixel=%d",
                  static_cast<int>(region.Lx), static_cast<int>(region.Ly), bin, imgType);
    // The receive buffer belongs to a running capture thread; a binning below 1
    // has no binned size.
    if (bin < 1 || cam.FThreadTThreadVideoStream) throw ECameraError(text);
    const TBinnedFormat f = BinnedVideoFormat(region, bin);
    if (sdk.ASISetROIFormat(cam.Usb_ID, f.Width, f.Height, bin, imgType) != asi::ASI_SUCCESS) throw ECameraError(text);
    if (sdk.ASISetStartPos(cam.Usb_ID, f.StartX, f.StartY) != asi::ASI_SUCCESS)
        throw ECameraError("ASISetStartPos error");
    TimageVideo& read = cam.FimageVideoRead;
    read.Width = f.Width;
    read.Height = f.Height;
    read.Bin = bin;
    read.ImgType = imgType;
    // Where the region really starts: the binned start position brings an
    // offset that is no multiple of the binning down to one.
    read.OffsX = f.StartX * bin;
    read.OffsY = f.StartY * bin;
    ImageTypeLayout(imgType, read.Depth, read.Nchannels);
    read.SizeData = static_cast<std::int64_t>(f.Width) * f.Height * read.Depth * read.Nchannels;
    read.MemoryStream.assign(static_cast<std::size_t>(read.SizeData), 0);
    sdk.ASISetControlValue(cam.Usb_ID, asi::ASI_BANDWIDTHOVERLOAD, 90, asi::ASI_FALSE);
    width = f.Width;
    height = f.Height;
}

void TCameraInterface_ZWO::StartVideo(int index) {
    const TAsiEntryPoints& sdk = Sdk();
    TCameraState& cam = Camera(index);
    // A thread still ending its last read is waited for: its end stops the
    // SDK's capture, which must not hit the new one.
    ReapCaptureThread(cam);
    if (cam.FThreadTThreadVideoStream) return;  // already capturing
    if (!sdk.ASIStartVideoCapture || !sdk.ASIGetVideoData ||
        sdk.ASIStartVideoCapture(cam.Usb_ID) != asi::ASI_SUCCESS)
        throw ECameraError("ASIStartVideoCapture error");
    cam.FThreadTThreadVideoStream = std::make_unique<TThreadVideoStream>(sdk, cam, index);
    // Frames and rates count from this start.
    cam.FCount = 0;
    cam.FStatus = Cam_VideoStream_Pending;
    cam.FThreadTThreadVideoStream->Start();
}

void TCameraInterface_ZWO::StopCaptureThread(TCameraState& cam) {
    if (cam.FThreadTThreadVideoStream) {
        // The thread stops the SDK's capture once its last read is over.
        cam.FThreadTThreadVideoStream->Terminate();
        cam.FThreadTThreadVideoStream->WaitFor();
        cam.FThreadTThreadVideoStream.reset();
        return;
    }
    const TAsiEntryPoints& sdk = library_.Entries();
    if (sdk.ASIStopVideoCapture) sdk.ASIStopVideoCapture(cam.Usb_ID);
}

void TCameraInterface_ZWO::ReapCaptureThread(TCameraState& cam) {
    TThreadVideoStream* t = cam.FThreadTThreadVideoStream.get();
    if (t && (t->Terminated() || t->Ended())) StopCaptureThread(cam);
}

void TCameraInterface_ZWO::StopVideo(int index) {
    Sdk();
    TCameraState& cam = Camera(index);
    if (!cam.FThreadTThreadVideoStream) {
        StopCaptureThread(cam);
        return;
    }
    // Asked, not waited for: the read in progress may take twice the
    // exposure. Its frame is neither shown nor measured, and the offsets of
    // the last frame are withdrawn now.
    cam.FThreadTThreadVideoStream->Terminate();
    if (cam.FramesLost) cam.FramesLost(index);
    cam.FStatus = Cam_IdleReady;
}

bool TCameraInterface_ZWO::CaptureThreadEnded(int index) const {
    const TCameraState& cam = Camera(index);
    return !cam.FThreadTThreadVideoStream || cam.FThreadTThreadVideoStream->Ended();
}

TStatusCamera TCameraInterface_ZWO::GetStatus(int index) const { return Camera(index).FStatus.load(); }

std::string TCameraInterface_ZWO::GetCameraName(int index) const { return Camera(index).FNameCamera; }

void TCameraInterface_ZWO::GetImageVideo(int index, TimageVideo& image) {
    TCameraState& cam = Camera(index);
    std::lock_guard lock(cam.FDataCriticalSection);
    image = cam.FimageVideoDisplay;
}

void TCameraInterface_ZWO::GetReduc(int index, TReduc& reduc) {
    TCameraState& cam = Camera(index);
    std::lock_guard lock(cam.FRedCriticalSection);
    reduc = cam.FReduc;
}

void TCameraInterface_ZWO::WriteCameraControl(int index, int controlType, long value) {
    const TAsiEntryPoints& sdk = Sdk();
    if (sdk.ASISetControlValue(Camera(index).Usb_ID, controlType, value, asi::ASI_FALSE) != asi::ASI_SUCCESS)
        throw ECameraError("SetParameter error");
}

long TCameraInterface_ZWO::ReadCameraControl(int index, int controlType) {
    const TAsiEntryPoints& sdk = Sdk();
    long value = 0;
    int isAuto = 0;
    if (sdk.ASIGetControlValue(Camera(index).Usb_ID, controlType, &value, &isAuto) != asi::ASI_SUCCESS)
        throw ECameraError("GetParameter error !");
    return value;
}

void TCameraInterface_ZWO::SetComputeOnImageOnFly(int index, TComputeOnImageOnFly callback) {
    Camera(index).ComputeOnImageOnFly = std::move(callback);
}

void TCameraInterface_ZWO::SetFramesLost(int index, TFramesLost callback) {
    Camera(index).FramesLost = std::move(callback);
}

}  // namespace zarvik
