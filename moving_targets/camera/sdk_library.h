#pragma once
// The camera SDK's shared object, loaded at run time by file name and bound
// entry point by entry point. Nothing of the SDK is linked at build time.
#include <string>
#include <vector>

#include "moving_targets/camera/asi_sdk.h"

namespace zarvik {

// The entry points the program binds; the four video ones may be missing
// (null), every other one must be present.
struct TAsiEntryPoints {
    asi::FnCameraId ASICloseCamera = nullptr;
    asi::FnCameraId ASIOpenCamera = nullptr;
    asi::FnCameraId ASIStopExposure = nullptr;
    asi::FnGetCameraProperty ASIGetCameraProperty = nullptr;
    asi::FnGetControlCaps ASIGetControlCaps = nullptr;
    asi::FnGetControlValue ASIGetControlValue = nullptr;
    asi::FnGetDataAfterExp ASIGetDataAfterExp = nullptr;
    asi::FnCameraIdIntOut ASIGetExpStatus = nullptr;
    asi::FnGetGainOffset ASIGetGainOffset = nullptr;
    asi::FnGetID ASIGetID = nullptr;
    asi::FnNoArgCount ASIGetNumOfConnectedCameras = nullptr;
    asi::FnCameraIdIntOut ASIGetNumOfControls = nullptr;
    asi::FnGetROIFormat ASIGetROIFormat = nullptr;
    asi::FnGetStartPos ASIGetStartPos = nullptr;
    asi::FnCameraIdInt ASIPulseGuideOff = nullptr;
    asi::FnCameraIdInt ASIPulseGuideOn = nullptr;
    asi::FnSetControlValue ASISetControlValue = nullptr;
    asi::FnSetID ASISetID = nullptr;
    asi::FnSetROIFormat ASISetROIFormat = nullptr;
    asi::FnSetStartPos ASISetStartPos = nullptr;
    asi::FnCameraIdInt ASIStartExposure = nullptr;
    asi::FnCameraId ASIInitCamera = nullptr;
    // Video capture: bound when present.
    asi::FnCameraId ASIStartVideoCapture = nullptr;
    asi::FnCameraId ASIStopVideoCapture = nullptr;
    asi::FnCameraIdIntOut ASIGetDroppedFrames = nullptr;
    asi::FnGetVideoData ASIGetVideoData = nullptr;
};

// The file name the SDK's shared object is looked for under when the setting
// names none; a bare name follows the system's library search order.
inline constexpr const char* DefaultCameraLibraryName = "libASICamera2.so";

// The library file from the settings ("\SatelliteTrack" "CameraLibrary").
std::string CameraLibraryFileName();

// The version text of a shared object: the numeric parts after ".so." in the
// name of the file it resolves to (at most four, joined by "."), empty when the
// file carries none.
std::string SharedObjectVersionText(const std::string& loadedPath);

class TAsiLibrary {
public:
    TAsiLibrary() = default;
    ~TAsiLibrary();
    TAsiLibrary(const TAsiLibrary&) = delete;
    TAsiLibrary& operator=(const TAsiLibrary&) = delete;

    // Loads the file and binds every entry point; raises ECameraError naming the
    // library when it cannot be loaded, and naming the library, its version text
    // and the missing names when a required entry point is missing (the library
    // is then released again).
    void Load(const std::string& fileName);

    bool Loaded() const { return handle_ != nullptr; }
    const TAsiEntryPoints& Entries() const { return entries_; }
    const std::string& FileName() const { return fileName_; }
    const std::string& VersionText() const { return version_; }
    // The names looked up, in binding order.
    static std::vector<std::string> BindingOrder();

private:
    void* handle_ = nullptr;
    TAsiEntryPoints entries_;
    std::string fileName_;
    std::string version_;
};

}  // namespace zarvik
