// The camera SDK's stand-in: a few simulated cameras behind the SDK's entry
// points, steered by tests through the Control object of its set-up entry.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "moving_targets/camera/asi_sdk.h"
#include "simulators/camera/fake_asi_control.h"

using namespace zarvik::asi;
using zarvik::fake_asi::FakeCameraModel;
using zarvik::fake_asi::FakeScene;
using Clock = std::chrono::steady_clock;

namespace {

// Must stay a power of two: RenderFrame wraps its index with kNoiseTableSize - 1 as a bit mask.
constexpr std::size_t kNoiseTableSize = 1 << 16;
// Once the log holds this many lines further calls are still counted, but no longer written down.
constexpr std::size_t kMaxLogLines = 100000;

// State of one simulated camera. The region's size and start are in binned pixels, while the
// model's width and height are in sensor pixels, so comparisons between them multiply by roiBin.
struct Camera {
    FakeCameraModel model;
    int id = 0;
    bool open = false;
    // Current value by control type, seeded from the model's defaults.
    std::map<int, long> values;
    int roiWidth = 0, roiHeight = 0, roiBin = 1, roiType = ASI_IMG_RAW8;
    int startX = 0, startY = 0;  // binned pixels
    bool video = false;
    // Starts again at 0 with each video start and selects the scene's path point and noise shift;
    // delivered keeps counting across starts.
    int frameIndex = 0;
    int delivered = 0;
    // Reads now sleeping in ASIGetVideoData with the lock released.
    int readsWaiting = 0;
    bool removed = false;
    // The next frame is due one exposure after this time.
    Clock::time_point lastFrame;
};

// Holds the state shared by the test's Control calls and the SDK entry points, all guarded by m.
// The Control methods take the lock themselves; Enter, ById, Plugged and the Locked helpers expect
// it to be held already, since std::mutex cannot be locked twice by one thread.
class Fake final : public zarvik::fake_asi::Control {
public:
    Fake() { Reset(); }

    // Goes back to one default camera and the default scene, with no faults, log lines or counts.
    // Replacing the cameras invalidates every Camera pointer, which is why ASIGetVideoData looks
    // its camera up again after sleeping.
    void Reset() override {
        std::lock_guard lock(m);
        cameras.clear();
        AddCamerasLocked({FakeCameraModel{}});
        faults.clear();
        log.clear();
        SetSceneLocked(FakeScene{});
        stopsDuringRead = 0;
        counts.clear();
    }
    void SetCameras(const std::vector<FakeCameraModel>& models) override {
        std::lock_guard lock(m);
        cameras.clear();
        AddCamerasLocked(models);
    }
    // A fault stays in force for every later call of that entry until code 0 removes it or Reset
    // clears them all.
    void SetFault(const std::string& entry, int code) override {
        std::lock_guard lock(m);
        if (code == 0)
            faults.erase(entry);
        else
            faults[entry] = code;
    }
    void SetScene(const FakeScene& s) override {
        std::lock_guard lock(m);
        SetSceneLocked(s);
    }
    std::vector<std::string> CallLog() const override {
        std::lock_guard lock(m);
        return log;
    }
    void ClearCallLog() override {
        std::lock_guard lock(m);
        log.clear();
    }
    // An unknown camera or control also reads as 0, so a test cannot tell it from a control whose
    // value is 0.
    long ControlValue(int cameraId, int controlType) const override {
        std::lock_guard lock(m);
        for (const Camera& c : cameras)
            if (c.id == cameraId) {
                auto it = c.values.find(controlType);
                return it == c.values.end() ? 0 : it->second;
            }
        return 0;
    }
    bool IsOpen(int cameraId) const override {
        std::lock_guard lock(m);
        for (const Camera& c : cameras)
            if (c.id == cameraId) return c.open;
        return false;
    }
    int FramesDelivered(int cameraId) const override {
        std::lock_guard lock(m);
        for (const Camera& c : cameras)
            if (c.id == cameraId) return c.delivered;
        return 0;
    }
    int ReadsWaiting(int cameraId) const override {
        std::lock_guard lock(m);
        for (const Camera& c : cameras)
            if (c.id == cameraId) return c.readsWaiting;
        return 0;
    }
    int StopsDuringRead() const override {
        std::lock_guard lock(m);
        return stopsDuringRead;
    }
    // The camera stays in the list with a flag: calls by its id can then answer "removed" rather
    // than "invalid id", while Plugged leaves it out of the enumeration.
    void Unplug(int cameraId) override {
        std::lock_guard lock(m);
        for (Camera& c : cameras)
            if (c.id == cameraId) c.removed = true;
    }
    long CallCount(const std::string& entry) const override {
        std::lock_guard lock(m);
        auto it = counts.find(entry);
        return it == counts.end() ? 0 : it->second;
    }

    // ---- used by the entry points; all under m ----
    mutable std::mutex m;
    std::vector<Camera> cameras;
    std::map<std::string, int> faults;
    std::vector<std::string> log;
    FakeScene scene;
    std::vector<float> noise;
    int stopsDuringRead = 0;
    std::map<std::string, long> counts;

    // Logs the call and returns its scripted fault code (0 when none).
    int Enter(const char* entry, const std::string& args) {
        // Counted before the log's limit is looked at, so CallCount stays exact when the log is
        // full.
        ++counts[entry];
        if (log.size() < kMaxLogLines) log.push_back(std::string(entry) + "(" + args + ")");
        auto it = faults.find(entry);
        return it == faults.end() ? 0 : it->second;
    }
    // The pointer is good only while m is held; SetCameras and Reset rebuild the vector it points
    // into.
    Camera* ById(int id) {
        for (Camera& c : cameras)
            if (c.id == id) return &c;
        return nullptr;
    }
    // The cameras still plugged in, in enumeration order.
    std::vector<Camera*> Plugged() {
        std::vector<Camera*> out;
        for (Camera& c : cameras)
            if (!c.removed) out.push_back(&c);
        return out;
    }

private:
    void AddCamerasLocked(const std::vector<FakeCameraModel>& models) {
        for (std::size_t i = 0; i < models.size(); ++i) {
            Camera c;
            c.model = models[i];
            // A negative model id asks for an automatic one, the position plus 3: the first camera
            // gets 3, the second 4. Ids therefore differ from enumeration indexes, and a caller
            // that mixes them up gets noticed.
            c.id = models[i].id >= 0 ? models[i].id : static_cast<int>(i) + 3;
            for (const auto& ctl : c.model.controls) c.values[ctl.type] = ctl.defaultValue;
            // Rounded down to the multiples of 8 and 2 that ASISetROIFormat demands: a 1283 x 965
            // sensor starts with a 1280 x 964 region.
            c.roiWidth = c.model.width - c.model.width % 8;
            c.roiHeight = c.model.height - c.model.height % 2;
            c.roiType = c.model.formats.empty() ? ASI_IMG_RAW8 : c.model.formats[0];
            cameras.push_back(std::move(c));
        }
    }
    void SetSceneLocked(const FakeScene& s) {
        scene = s;
        noise.resize(kNoiseTableSize);
        // The table is drawn once per scene from the scene's seed, so the same seed and sigma
        // repeat the same noise within a build. A sigma of 0 or less fills it with zeros.
        std::mt19937 gen(s.seed);
        std::normal_distribution<float> dist(0.0f, static_cast<float>(s.sigma));
        for (float& n : noise) n = s.sigma > 0 ? dist(gen) : 0.0f;
    }
};

// Built on first use, whichever entry point or Control call comes first; C++ makes that
// initialisation happen once even with several threads.
Fake& TheFake() {
    static Fake fake;
    return fake;
}

// Joins the values for a log line: {3, 0} becomes "3,0".
std::string Args(std::initializer_list<long> values) {
    std::ostringstream out;
    bool first = true;
    for (long v : values) {
        if (!first) out << ",";
        out << v;
        first = false;
    }
    return out.str();
}

// Renders one frame of the scene for a camera's region into out (8-bit values
// per pixel, before the image type's packing).
[[maybe_unused]] void RenderFrame(const FakeScene& scene, const std::vector<float>& noise, const Camera& cam, int frameIndex,
                 std::vector<float>& out) {
    const int w = cam.roiWidth, h = cam.roiHeight, b = cam.roiBin;
    // Region start in sensor pixels: a start of 100 at bin 2 is sensor column 200.
    const int offX = cam.startX * b, offY = cam.startY * b;
    out.assign(static_cast<std::size_t>(w) * h, static_cast<float>(scene.mean));
    // Each frame begins 7919 entries further into the table, so the noise changes from frame to
    // frame without new draws. Pixel 0 takes entry 7919 in frame 1, and in frame 9 entry 5735,
    // which is 71271 wrapped at 65536.
    const std::size_t shift = static_cast<std::size_t>(frameIndex) * 7919u;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] += noise[(i + shift) & (kNoiseTableSize - 1)];
    const double area = static_cast<double>(b) * b;
    if (!scene.path.empty()) {
        // One path point per frame; after the last one the spot stays there. With three points,
        // frame 5 still uses the third.
        const auto& s = scene.path[std::min<std::size_t>(static_cast<std::size_t>(frameIndex), scene.path.size() - 1)];
        // Six sigma out the spot has fallen to about 1.5e-8 of its amplitude, so pixels beyond are
        // skipped. A sigma of 2 gives a reach of 13 sensor pixels.
        const double reach = 6.0 * s.sigma + 1.0;
        // Frame pixels whose sensor pixels come within reach of the spot.
        const int c0 = std::max(0, static_cast<int>(std::floor((s.x - reach - 1 - offX) / b)));
        // Scene positions count from 1, hence the -1. At bin 2 with no offset, a spot at x = 101
        // with reach 13 covers columns 43 to 57. A spot wholly outside the region leaves an empty
        // range and the loops do nothing.
        const int c1 = std::min(w - 1, static_cast<int>(std::ceil((s.x + reach - 1 - offX) / b)));
        const int r0 = std::max(0, static_cast<int>(std::floor((s.y - reach - 1 - offY) / b)));
        const int r1 = std::min(h - 1, static_cast<int>(std::ceil((s.y + reach - 1 - offY) / b)));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                double sum = 0.0;
                for (int sr = 0; sr < b; ++sr)
                    for (int sc = 0; sc < b; ++sc) {
                        // The spot is sampled at each sensor pixel of the b x b block, in the
                        // scene's coordinates that count from 1.
                        const double x = offX + c * b + sc + 1, y = offY + r * b + sr + 1;
                        const double d2 = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
                        sum += s.amplitude * std::exp(-d2 / (2.0 * s.sigma * s.sigma));
                    }
                // Dividing by the area averages the block instead of summing it, so binning does
                // not brighten the spot.
                out[static_cast<std::size_t>(r) * w + c] += static_cast<float>(sum / area);
            }
    }
    for (const auto& hp : scene.hotPixels) {
        const int c = (hp.x - 1 - offX), r = (hp.y - 1 - offY);
        // The signs are tested before dividing because integer division rounds toward zero: -1 / 2
        // is 0 and would put a hot pixel left of the region into column 0.
        if (c < 0 || r < 0 || c / b >= w || r / b >= h) continue;
        // Adds the excess over the background, so at bin 1 the background there rises to the hot
        // value. At bin 2 the excess is spread over the block: value 220 on a mean of 20 adds 50.
        out[static_cast<std::size_t>(r / b) * w + c / b] += static_cast<float>((hp.value - scene.mean) / area);
    }
}

// ASIGetVideoData is the caller of this and of RenderFrame; a build without video leaves both
// uncalled, hence maybe_unused.
[[maybe_unused]] int BytesPerPixel(int type) { return type == ASI_IMG_RAW16 ? 2 : (type == ASI_IMG_RGB24 ? 3 : 1); }

}  // namespace

extern "C" {

// C linkage and default visibility keep this name findable in the built library, even when other
// symbols are hidden. The object is a static that the caller must not delete.
__attribute__((visibility("default"))) zarvik::fake_asi::Control* ZarvikFakeAsiControl() { return &TheFake(); }

int ASIGetNumOfConnectedCameras() {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    f.Enter("ASIGetNumOfConnectedCameras", "");
    return static_cast<int>(f.Plugged().size());
}

int ASIGetCameraProperty(ASI_CAMERA_INFO* info, int index) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    if (int fault = f.Enter("ASIGetCameraProperty", Args({index}))) return fault;
    // The index counts the cameras still plugged in, so it shifts when one goes: with ids 3, 4 and
    // 5, unplugging 3 makes index 0 answer with id 4.
    const std::vector<Camera*> plugged = f.Plugged();
    if (index < 0 || index >= static_cast<int>(plugged.size())) return ASI_ERROR_INVALID_INDEX;
    const Camera& c = *plugged[static_cast<std::size_t>(index)];
    // Clearing first gives a shorter name its terminating zero, as the copy below brings none.
    std::memset(info, 0, sizeof *info);
    // A 64-character name fills the field with no zero after it.
    std::memcpy(info->Name, c.model.name.data(), std::min(c.model.name.size(), sizeof info->Name));
    info->CameraID = c.id;
    info->MaxWidth = c.model.width;
    info->MaxHeight = c.model.height;
    // Unused places are filled with an end mark, 0 for bins and ASI_IMG_END for formats. A full
    // list has no end mark, and entries beyond 16 bins or 8 formats are not reported.
    for (std::size_t i = 0; i < 16; ++i) info->SupportedBins[i] = i < c.model.bins.size() ? c.model.bins[i] : 0;
    for (std::size_t i = 0; i < 8; ++i)
        info->SupportedVideoFormat[i] = i < c.model.formats.size() ? c.model.formats[i] : ASI_IMG_END;
    info->PixelSize = c.model.pixelSize;
    info->BitDepth = 12;
    info->IsUSB3Camera = ASI_TRUE;
    return ASI_SUCCESS;
}

int ASIOpenCamera(int id) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    if (int fault = f.Enter("ASIOpenCamera", Args({id}))) return fault;
    Camera* c = f.ById(id);
    if (!c) return ASI_ERROR_INVALID_ID;
    if (c->removed) return ASI_ERROR_CAMERA_REMOVED;
    // A camera marked as open elsewhere is still enumerated but cannot be opened. Opening one that
    // is already open here succeeds again.
    if (c->model.openElsewhere) return ASI_ERROR_GENERAL_ERROR;
    c->open = true;
    return ASI_SUCCESS;
}

namespace {
// The common start of the entries that need an open camera.
int OpenCameraCall(Fake& f, const char* entry, int id, const std::string& args, Camera*& cam) {
    // The scripted fault comes before any check, so it is returned even for an unknown id, and cam
    // is then left as the caller set it. After it, unknown, removed and closed are told apart in
    // that order.
    if (int fault = f.Enter(entry, args)) return fault;
    cam = f.ById(id);
    if (!cam) return ASI_ERROR_INVALID_ID;
    if (cam->removed) return ASI_ERROR_CAMERA_REMOVED;
    if (!cam->open) return ASI_ERROR_CAMERA_CLOSED;
    return ASI_SUCCESS;
}
}  // namespace

int ASIInitCamera(int id) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    Camera* c = nullptr;
    // Makes the common checks and changes nothing else on the camera.
    return OpenCameraCall(f, "ASIInitCamera", id, Args({id}), c);
}

int ASICloseCamera(int id) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    if (int fault = f.Enter("ASICloseCamera", Args({id}))) return fault;
    Camera* c = f.ById(id);
    if (!c) return ASI_ERROR_INVALID_ID;
    if (c->removed) return ASI_ERROR_CAMERA_REMOVED;
    // Closing a camera that is not open also succeeds. The region and control values survive, so
    // reopening finds them as they were.
    c->open = false;
    c->video = false;
    return ASI_SUCCESS;
}

int ASIGetNumOfControls(int id, int* count) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    if (int fault = f.Enter("ASIGetNumOfControls", Args({id}))) return fault;
    Camera* c = f.ById(id);
    if (!c) return ASI_ERROR_INVALID_ID;
    if (c->removed) return ASI_ERROR_CAMERA_REMOVED;
    // Does not use OpenCameraCall because of this exception: a camera open elsewhere reports its
    // number of controls although it is not open here.
    if (!c->open && !c->model.openElsewhere) return ASI_ERROR_CAMERA_CLOSED;
    *count = static_cast<int>(c->model.controls.size());
    return ASI_SUCCESS;
}

int ASIGetControlCaps(int id, int index, ASI_CONTROL_CAPS* caps) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    Camera* c = nullptr;
    if (int code = OpenCameraCall(f, "ASIGetControlCaps", id, Args({id, index}), c)) return code;
    if (index < 0 || index >= static_cast<int>(c->model.controls.size())) return ASI_ERROR_INVALID_CONTROL_TYPE;
    const auto& s = c->model.controls[static_cast<std::size_t>(index)];
    std::memset(caps, 0, sizeof *caps);
    // The field was zeroed and its last byte is never written, so a name or description that is
    // too long is cut but still terminated.
    std::strncpy(caps->Name, s.name.c_str(), sizeof caps->Name - 1);
    std::strncpy(caps->Description, s.description.c_str(), sizeof caps->Description - 1);
    caps->MaxValue = s.maxValue;
    caps->MinValue = s.minValue;
    caps->DefaultValue = s.defaultValue;
    caps->IsAutoSupported = s.autoSupported ? ASI_TRUE : ASI_FALSE;
    caps->IsWritable = s.writable ? ASI_TRUE : ASI_FALSE;
    caps->ControlType = s.type;
    return ASI_SUCCESS;
}

int ASIGetControlValue(int id, int type, long* value, int* isAuto) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    Camera* c = nullptr;
    // Read by every capture cycle: not logged, or the log would fill with it.
    ++f.counts["ASIGetControlValue"];
    // The steps of OpenCameraCall are repeated by hand here, since calling it would go through
    // Enter and write a log line.
    if (auto it = f.faults.find("ASIGetControlValue"); it != f.faults.end()) return it->second;
    c = f.ById(id);
    if (!c) return ASI_ERROR_INVALID_ID;
    if (c->removed) return ASI_ERROR_CAMERA_REMOVED;
    if (!c->open) return ASI_ERROR_CAMERA_CLOSED;
    auto v = c->values.find(type);
    if (v == c->values.end()) return ASI_ERROR_INVALID_CONTROL_TYPE;
    *value = v->second;
    *isAuto = ASI_FALSE;
    return ASI_SUCCESS;
}

int ASISetControlValue(int id, int type, long value, int isAuto) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    Camera* c = nullptr;
    if (int code = OpenCameraCall(f, "ASISetControlValue", id, Args({id, type, value, isAuto}), c)) return code;
    for (const auto& s : c->model.controls)
        if (s.type == type) {
            if (!s.writable) return ASI_ERROR_INVALID_CONTROL_TYPE;
            // A value out of range is clamped and still reported as a success: with a range of 0
            // to 400, setting 500 stores 400. The auto flag reaches the log but not the camera.
            c->values[type] = std::clamp(value, s.minValue, s.maxValue);
            return ASI_SUCCESS;
        }
    return ASI_ERROR_INVALID_CONTROL_TYPE;
}

int ASISetROIFormat(int id, int width, int height, int bin, int imgType) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    Camera* c = nullptr;
    if (int code = OpenCameraCall(f, "ASISetROIFormat", id, Args({id, width, height, bin, imgType}), c)) return code;
    const auto& bins = c->model.bins;
    if (std::find(bins.begin(), bins.end(), bin) == bins.end()) return ASI_ERROR_INVALID_SIZE;
    const auto& formats = c->model.formats;
    // Searches just the first eight formats, those ASIGetCameraProperty has room to report; a
    // ninth in the model is refused.
    const auto listed = formats.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(formats.size(), 8));
    if (std::find(formats.begin(), listed, imgType) == listed) return ASI_ERROR_INVALID_IMGTYPE;
    // Width and height are in binned pixels: a sensor 1920 wide takes at most 960 at bin 2.
    if (width <= 0 || height <= 0 || width % 8 != 0 || height % 2 != 0 || width * bin > c->model.width ||
        height * bin > c->model.height)
        return ASI_ERROR_INVALID_SIZE;
    c->roiWidth = width;
    c->roiHeight = height;
    c->roiBin = bin;
    c->roiType = imgType;
    // A new format moves the region back to the corner, as the old start might push the new size
    // over the edge. Callers must set the start position after the format.
    c->startX = c->startY = 0;
    return ASI_SUCCESS;
}

int ASIGetROIFormat(int id, int* width, int* height, int* bin, int* imgType) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    Camera* c = nullptr;
    if (int code = OpenCameraCall(f, "ASIGetROIFormat", id, Args({id}), c)) return code;
    *width = c->roiWidth, *height = c->roiHeight, *bin = c->roiBin, *imgType = c->roiType;
    return ASI_SUCCESS;
}

int ASISetStartPos(int id, int x, int y) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    Camera* c = nullptr;
    if (int code = OpenCameraCall(f, "ASISetStartPos", id, Args({id, x, y}), c)) return code;
    // The start is in binned pixels of the current format. On a sensor 1920 wide, a 640-wide
    // region at bin 2 can start at x = 320 at most, where (320 + 640) * 2 is exactly 1920.
    if (x < 0 || y < 0 || (x + c->roiWidth) * c->roiBin > c->model.width ||
        (y + c->roiHeight) * c->roiBin > c->model.height)
        return ASI_ERROR_OUTOF_BOUNDARY;
    c->startX = x;
    c->startY = y;
    return ASI_SUCCESS;
}

int ASIGetStartPos(int id, int* x, int* y) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    Camera* c = nullptr;
    if (int code = OpenCameraCall(f, "ASIGetStartPos", id, Args({id}), c)) return code;
    *x = c->startX, *y = c->startY;
    return ASI_SUCCESS;
}

#ifndef ZARVIK_FAKE_ASI_WITHOUT_VIDEO
int ASIStartVideoCapture(int id) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    Camera* c = nullptr;
    if (int code = OpenCameraCall(f, "ASIStartVideoCapture", id, Args({id}), c)) return code;
    c->video = true;
    // Each start replays the scene from its first path point, and the first frame is due one
    // exposure from now.
    c->frameIndex = 0;
    c->lastFrame = Clock::now();
    return ASI_SUCCESS;
}

int ASIStopVideoCapture(int id) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    Camera* c = nullptr;
    if (int code = OpenCameraCall(f, "ASIStopVideoCapture", id, Args({id}), c)) return code;
    // Lets tests see a stop that came while another thread was inside a read. The sleeping read is
    // not woken; it sleeps out its time and then finds video off.
    if (c->readsWaiting > 0) ++f.stopsDuringRead;
    c->video = false;
    return ASI_SUCCESS;
}

int ASIGetDroppedFrames(int id, int* dropped) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    ++f.counts["ASIGetDroppedFrames"];
    Camera* c = f.ById(id);
    if (!c) return ASI_ERROR_INVALID_ID;
    if (c->removed) return ASI_ERROR_CAMERA_REMOVED;
    *dropped = 0;
    return ASI_SUCCESS;
}

// Waits for the camera's next frame (one per exposure), at most waitMs, then
// renders the scene into the buffer.
int ASIGetVideoData(int id, unsigned char* buffer, long size, int waitMs) {
    Fake& f = TheFake();
    // A unique_lock, because the lock is given up for the sleep and again for the rendering.
    std::unique_lock lock(f.m);
    ++f.counts["ASIGetVideoData"];
    if (auto it = f.faults.find("ASIGetVideoData"); it != f.faults.end()) return it->second;
    Camera* c = f.ById(id);
    if (!c) return ASI_ERROR_INVALID_ID;
    if (c->removed) return ASI_ERROR_CAMERA_REMOVED;
    if (!c->open) return ASI_ERROR_CAMERA_CLOSED;
    if (!c->video) return ASI_ERROR_INVALID_SEQUENCE;
    // Bytes for the whole region: 640 x 480 in RAW16 needs 614400. A larger buffer is accepted and
    // its tail left untouched.
    const long needed = static_cast<long>(c->roiWidth) * c->roiHeight * BytesPerPixel(c->roiType);
    if (size < needed) return ASI_ERROR_BUFFER_TOO_SMALL;
    // The floor of 1 ms keeps frames apart in time even when the exposure is 0 or the model has no
    // exposure control.
    const long exposureUs = std::max(1000L, c->values[ASI_EXPOSURE]);
    const auto now = Clock::now();
    const auto due = c->lastFrame + std::chrono::microseconds(exposureUs);
    const auto deadline = now + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
    // Decided before sleeping, so a scene or exposure changed meanwhile does not affect this read.
    // With a 10 ms exposure and the last frame 4 ms ago, the frame is due in 6 ms: a wait of 20
    // returns it then, a wait of 5 times out after 5 ms.
    const bool comes = !f.scene.stalled && due <= deadline;
    ++c->readsWaiting;
    // Sleeping without the lock lets other threads stop the video, unplug the camera or change the
    // scene meanwhile; everything read before must be checked again afterwards.
    lock.unlock();
    std::this_thread::sleep_until(comes ? due : deadline);
    lock.lock();
    c = f.ById(id);  // the cameras may have been replaced meanwhile
    if (!c) return ASI_ERROR_INVALID_ID;
    --c->readsWaiting;
    if (c->removed) return ASI_ERROR_CAMERA_REMOVED;
    if (!comes) return ASI_ERROR_TIMEOUT;
    // Video was stopped, or the camera closed, during the sleep.
    if (!c->video) return ASI_ERROR_INVALID_SEQUENCE;
    // Copies let the slow rendering run without the lock while tests change the originals.
    const FakeScene scene = f.scene;
    const std::vector<float> noise = f.noise;
    const Camera cam = *c;
    // Counting from the due time keeps the frame rate from drifting with each wake-up delay. A
    // late reader does not get a backlog: at 10 ms exposure and 100 ms late, the time becomes 10
    // ms ago, so one more frame is due at once and then the normal pace resumes.
    c->lastFrame = std::max(due, Clock::now() - std::chrono::microseconds(exposureUs));
    // Raised after cam was copied, so the first frame after a start is rendered with index 0.
    ++c->frameIndex;
    ++c->delivered;
    lock.unlock();

    // Kept per thread to reuse its memory from frame to frame; RenderFrame overwrites all of its
    // contents.
    thread_local std::vector<float> frame;
    RenderFrame(scene, noise, cam, cam.frameIndex, frame);
    const int bpp = BytesPerPixel(cam.roiType);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const float v = std::clamp(std::round(frame[i]), 0.0f, 255.0f);
        if (cam.roiType == ASI_IMG_RAW16) {
            // The 8-bit value goes into the high byte, stored low byte first: 200 becomes 51200,
            // written as 0 and then 200.
            const unsigned v16 = static_cast<unsigned>(v) << 8;
            buffer[2 * i] = static_cast<unsigned char>(v16 & 0xFF);
            buffer[2 * i + 1] = static_cast<unsigned char>(v16 >> 8);
        } else {
            // RGB24 gets the same value in all three bytes, a grey pixel; one-byte formats get it
            // once.
            for (int k = 0; k < bpp; ++k) buffer[bpp * i + static_cast<std::size_t>(k)] = static_cast<unsigned char>(v);
        }
    }
    return ASI_SUCCESS;
}
#endif

// Present because the program insists on them; it never calls them.
int ASIStopExposure(int id) {
    // This and the entries below for exposures, pulse guiding and ids log the call and return the
    // scripted fault or 0. They do not look the camera up, so an unknown or closed id is no error
    // here.
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    return f.Enter("ASIStopExposure", Args({id}));
}
int ASIStartExposure(int id, int isDark) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    return f.Enter("ASIStartExposure", Args({id, isDark}));
}
int ASIGetExpStatus(int id, int* status) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    *status = 0;
    return f.Enter("ASIGetExpStatus", Args({id}));
}
int ASIGetDataAfterExp(int id, unsigned char*, long size) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    // The buffer is left untouched, even when the call reports success.
    return f.Enter("ASIGetDataAfterExp", Args({id, size}));
}
int ASIPulseGuideOn(int id, int direction) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    return f.Enter("ASIPulseGuideOn", Args({id, direction}));
}
int ASIPulseGuideOff(int id, int direction) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    return f.Enter("ASIPulseGuideOff", Args({id, direction}));
}
int ASIGetID(int id, ASI_ID* out) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    // Cleared before the fault is looked up, so the caller gets a zeroed id on failure too.
    std::memset(out, 0, sizeof *out);
    return f.Enter("ASIGetID", Args({id}));
}
int ASISetID(int id, ASI_ID) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    return f.Enter("ASISetID", Args({id}));
}
#ifndef ZARVIK_FAKE_ASI_WITHOUT_GAIN_OFFSET
int ASIGetGainOffset(int id, int* offsetHighestDR, int* offsetUnityGain, int* gainLowestRN, int* offsetLowestRN) {
    Fake& f = TheFake();
    std::lock_guard lock(f.m);
    *offsetHighestDR = 10, *offsetUnityGain = 20, *gainLowestRN = 100, *offsetLowestRN = 15;
    // The four figures are fixed, the same for every camera, and are filled in even when a fault
    // is returned.
    return f.Enter("ASIGetGainOffset", Args({id}));
}
#endif

}  // extern "C"
