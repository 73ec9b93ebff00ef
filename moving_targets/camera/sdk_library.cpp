/*
 * Loads the camera SDK's shared object, looks up its functions by name and derives a version text
 * from the name of the file that was really opened. Load fills a local table and stores it in the
 * object once the required names are found, so a failed load leaves the object unloaded. Bindings
 * is the one list behind both Load and BindingOrder.
 */
#include "moving_targets/camera/sdk_library.h"

#include <dlfcn.h>
#include <link.h>

#include <cctype>
#include <filesystem>

#include "foundations/settings/general_settings.h"
#include "foundations/settings/settings_registry.h"
#include "moving_targets/camera/camera_records.h"

namespace zarvik {
namespace {

struct Binding {
    const char* name;
    void** slot;
    bool required;
};

template <class F>
void** SlotOf(F& f) {
    // dlsym hands back a void*, so the typed function pointer is written through a void** view of
    // its own storage. This relies on both kinds of pointer having the same size and form, as
    // POSIX systems provide.
    return reinterpret_cast<void**>(&f);
}

// The slots point into e, so e must outlive the returned list. Each name has to stand beside the
// member of the matching function type, since the cast in SlotOf hides a mismatch from the
// compiler.
std::vector<Binding> Bindings(TAsiEntryPoints& e) {
    // 26 names, the video ones last.
    return {
        {"ASICloseCamera", SlotOf(e.ASICloseCamera), true},
        {"ASIOpenCamera", SlotOf(e.ASIOpenCamera), true},
        {"ASIStopExposure", SlotOf(e.ASIStopExposure), true},
        {"ASIGetCameraProperty", SlotOf(e.ASIGetCameraProperty), true},
        {"ASIGetControlCaps", SlotOf(e.ASIGetControlCaps), true},
        {"ASIGetControlValue", SlotOf(e.ASIGetControlValue), true},
        {"ASIGetDataAfterExp", SlotOf(e.ASIGetDataAfterExp), true},
        {"ASIGetExpStatus", SlotOf(e.ASIGetExpStatus), true},
        {"ASIGetGainOffset", SlotOf(e.ASIGetGainOffset), true},
        {"ASIGetID", SlotOf(e.ASIGetID), true},
        {"ASIGetNumOfConnectedCameras", SlotOf(e.ASIGetNumOfConnectedCameras), true},
        {"ASIGetNumOfControls", SlotOf(e.ASIGetNumOfControls), true},
        {"ASIGetROIFormat", SlotOf(e.ASIGetROIFormat), true},
        {"ASIGetStartPos", SlotOf(e.ASIGetStartPos), true},
        {"ASIPulseGuideOff", SlotOf(e.ASIPulseGuideOff), true},
        {"ASIPulseGuideOn", SlotOf(e.ASIPulseGuideOn), true},
        {"ASISetControlValue", SlotOf(e.ASISetControlValue), true},
        {"ASISetID", SlotOf(e.ASISetID), true},
        {"ASISetROIFormat", SlotOf(e.ASISetROIFormat), true},
        {"ASISetStartPos", SlotOf(e.ASISetStartPos), true},
        {"ASIStartExposure", SlotOf(e.ASIStartExposure), true},
        {"ASIInitCamera", SlotOf(e.ASIInitCamera), true},
        {"ASIStartVideoCapture", SlotOf(e.ASIStartVideoCapture), false},
        {"ASIStopVideoCapture", SlotOf(e.ASIStopVideoCapture), false},
        {"ASIGetDroppedFrames", SlotOf(e.ASIGetDroppedFrames), false},
        {"ASIGetVideoData", SlotOf(e.ASIGetVideoData), false},
    };
}

// The path the dynamic loader actually opened for a handle.
std::string LoadedPath(void* handle, const std::string& fallback) {
    // A bare file name says nothing about the directory the search ended in; the link map does,
    // and SharedObjectVersionText needs that path to follow symbolic links.
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr && *map->l_name)
        return map->l_name;
    return fallback;
}

}  // namespace

std::string CameraLibraryFileName() {
    std::string name;
    ReadRegistryString(kSatelliteTrackSection, "CameraLibrary", name, DefaultCameraLibraryName);
    return name.empty() ? std::string(DefaultCameraLibraryName) : name;
}

std::string SharedObjectVersionText(const std::string& loadedPath) {
    std::error_code ec;
    std::filesystem::path p(loadedPath);
    // A link named libx.so usually points at the file carrying the numbers. If it cannot be
    // resolved, the path is used as given.
    const auto resolved = std::filesystem::canonical(p, ec);
    const std::string name = (ec ? p : resolved).filename().string();
    const auto at = name.rfind(".so.");
    if (at == std::string::npos) return {};
    // For libx.so.1.2.3, skipping the four characters of ".so." leaves "1.2.3", which splits into
    // 1, 2 and 3.
    std::string rest = name.substr(at + 4);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The test includes the end position so that a trailing dot, as in "1.", yields an empty part
    // and is rejected.
    while (start <= rest.size()) {
        const auto dot = rest.find('.', start);
        const std::string part = rest.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Five digits at most keep stoul from overflowing; the check below then accepts 65535 and
        // refuses 65536.
        if (part.empty() || part.size() > 5) return {};
        for (char c : part)
            if (!std::isdigit(static_cast<unsigned char>(c))) return {};
        if (std::stoul(part) > 0xFFFF) return {};
        parts.push_back(part);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts.empty() || parts.size() > 4) return {};
    std::string text = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) text += "." + parts[i];
    return text;
}

TAsiLibrary::~TAsiLibrary() {
    if (handle_) dlclose(handle_);
}

// The old library is closed first, so function pointers taken from it are dead even when the new
// load fails. No TThreadVideoStream using this table may still be running. After a failure
// FileName() still gives the name that was tried.
void TAsiLibrary::Load(const std::string& fileName) {
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
    }
    entries_ = {};
    version_.clear();
    fileName_ = fileName;
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the library's symbols out of later lookups by others.
    void* h = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        throw ECameraError("Cannot load the camera library " + fileName + (why ? std::string(" (") + why + ")" : ""));
    }
    TAsiEntryPoints bound;
    std::string missing;
    for (const Binding& b : Bindings(bound)) {
        *b.slot = dlsym(h, b.name);
        if (!*b.slot && b.required) missing += (missing.empty() ? "" : ", ") + std::string(b.name);
    }
    // Read while the handle is still open, because the link map goes away with dlclose and the
    // error text below needs the version.
    const std::string version = SharedObjectVersionText(LoadedPath(h, fileName));
    if (!missing.empty()) {
        dlclose(h);
        throw ECameraError("The camera library " + fileName + " (version \"" + version +
                           "\") lacks the entry points " + missing);
    }
    handle_ = h;
    entries_ = bound;
    version_ = version;
}

std::vector<std::string> TAsiLibrary::BindingOrder() {
    TAsiEntryPoints scratch;
    std::vector<std::string> names;
    for (const Binding& b : Bindings(scratch)) names.emplace_back(b.name);
    return names;
}

}  // namespace zarvik
