#pragma once
// The camera SDK stand-in's set-up side. A test loads the stand-in's shared
// object, looks up its one extra entry (FakeAsiControlEntryName) and steers it
// through the returned object: cameras, faults, the scene its frames show, and
// the log of the calls it received.
#include <string>
#include <vector>

namespace zarvik::fake_asi {

inline constexpr const char* FakeAsiControlEntryName = "ZarvikFakeAsiControl";

struct FakeControlSpec {
    int type = 0;
    std::string name;
    std::string description;
    long minValue = 0, maxValue = 0, defaultValue = 0;
    bool autoSupported = false;
    bool writable = true;
};

// The controls of the stand-in's default camera: the seven the program offers,
// the bandwidth it sets, and three it leaves alone.
inline std::vector<FakeControlSpec> DefaultFakeControls() {
    return {
        {0, "Gain", "Sensor gain", 0, 600, 200, true, true},
        {1, "Exposure", "Exposure time, microseconds", 32, 2000000000, 10000, true, true},
        {2, "Gamma", "Tone curve", 1, 100, 50, false, true},
        {5, "Offset", "Black level", 0, 100, 8, false, true},
        {6, "Bandwidth", "Share of the bus, per cent", 40, 100, 50, true, true},
        {8, "Temperature", "Sensor temperature, tenths of a degree", -500, 1000, 200, false, false},
        {9, "Flip", "Image flip", 0, 3, 0, false, true},
        {14, "FastReadout", "Fast readout", 0, 1, 0, false, true},
        {15, "CoolerPower", "Cooler power, per cent", 0, 100, 0, false, false},
        {16, "TargetTemperature", "Target temperature, degrees", -40, 30, 0, false, true},
        {17, "CoolerOn", "Cooler switched on", 0, 1, 0, false, true},
    };
}

struct FakeCameraModel {
    std::string name = "Zarvik test camera";
    int id = -1;  // the SDK identifier; -1: the enumeration index + 3
    int width = 1936, height = 1216;
    std::vector<int> bins = {1, 2, 3, 4};
    // Image types in the SDK's order; fewer than 8 are ended by -1, 8 have no end.
    std::vector<int> formats = {0, 2};
    double pixelSize = 5.86;  // micrometres
    bool openElsewhere = false;  // held open by another program
    std::vector<FakeControlSpec> controls = DefaultFakeControls();
};

// A spot of the scene, in unbinned sensor pixels: column and row from 1 at the
// top left, fractional allowed.
struct FakeSpot {
    double x = 0.0, y = 0.0;
    double amplitude = 200.0;  // above the background
    double sigma = 2.0;        // pixels
};

// A hot sensor pixel (column and row from 1 at the top left).
struct FakeHotPixel {
    int x = 0, y = 0;
    int value = 255;
};

struct FakeScene {
    unsigned seed = 1;
    double mean = 20.0, sigma = 2.0;  // background level and noise
    // Frame n (from 0 after each video start) shows path[n], the last entry
    // once the path is over; an empty path shows no spot.
    std::vector<FakeSpot> path;
    std::vector<FakeHotPixel> hotPixels;
    // No frame ever comes: every read waits its whole wait, then times out.
    bool stalled = false;
};

class Control {
public:
    // One default camera, no faults, the default scene, an empty call log.
    virtual void Reset() = 0;
    virtual void SetCameras(const std::vector<FakeCameraModel>& cameras) = 0;
    // Every call of the named entry returns code (0 clears the fault).
    virtual void SetFault(const std::string& entry, int code) = 0;
    virtual void SetScene(const FakeScene& scene) = 0;
    // One line per call: the entry's name and its arguments, as "Name(a,b)".
    virtual std::vector<std::string> CallLog() const = 0;
    virtual void ClearCallLog() = 0;
    virtual long ControlValue(int cameraId, int controlType) const = 0;
    virtual bool IsOpen(int cameraId) const = 0;
    virtual int FramesDelivered(int cameraId) const = 0;
    // Frame reads of the camera waiting inside the stand-in right now.
    virtual int ReadsWaiting(int cameraId) const = 0;
    // Video stops that came while a frame read of the same camera was waiting.
    virtual int StopsDuringRead() const = 0;
    // The camera is pulled out: it leaves the enumeration and every call
    // naming it, a waiting frame read included, fails with the removed code.
    virtual void Unplug(int cameraId) = 0;
    // Calls of the named entry since the last Reset, the unlogged ones
    // (control value, frame and dropped-frame reads) included.
    virtual long CallCount(const std::string& entry) const = 0;

protected:
    ~Control() = default;
};

}  // namespace zarvik::fake_asi
