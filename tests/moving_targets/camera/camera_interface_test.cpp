/*
 * Tests TCameraInterface_ZWO against a fake camera SDK library that the test can steer and
 * question. The fixture resets the fake, loads it and hands the interface a recording sink; a test
 * then opens a camera by index, sets its video region and starts the video, in that order. Frames,
 * read failures and a lost camera come back from capture threads through the sink, so tests poll
 * with WaitUntil instead of expecting results at once. The fake's call log shows which SDK calls
 * were made, in what order and with which arguments. The interface counts cameras from 0 while the
 * fake's SDK ids start at 3, so index 0 appears as 3 in the log.
 */
#include "moving_targets/camera/camera_interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "foundations/settings/settings_registry.h"
#include "moving_targets/camera/region_presets.h"
#include "tests/moving_targets/camera/fake_sdk.h"

namespace zarvik {
namespace {

using fake_asi::FakeCameraModel;
using fake_asi::FakeScene;
using test::FakeControl;
using test::kFakeSdk;
using test::WaitUntil;
using namespace std::chrono_literals;

// Records what the capture threads report.
class RecordingSink final : public TCameraNotificationSink {
public:
    void FrameReady(int index) override {
        std::lock_guard lock(m);
        ready.push_back(index);
    }
    void FrameReadFailed(int index, int code) override {
        std::lock_guard lock(m);
        failed.emplace_back(index, code);
    }
    void CameraLost(int index) override {
        std::lock_guard lock(m);
        lost.push_back(index);
    }
    // Returns a copy, made while the lock is still held, so a test can examine it while a capture
    // thread goes on appending.
    std::vector<int> Lost() {
        std::lock_guard lock(m);
        return lost;
    }
    std::size_t ReadyCount() {
        std::lock_guard lock(m);
        return ready.size();
    }
    std::vector<std::pair<int, int>> Failed() {
        std::lock_guard lock(m);
        return failed;
    }
    // Guards the three lists below: capture threads append to them while the test thread polls.
    std::mutex m;
    std::vector<int> ready;
    std::vector<std::pair<int, int>> failed;
    std::vector<int> lost;
};

class CameraInterface : public ::testing::Test {
protected:
    // The fake's state outlives a single test, so it is reset before the library is loaded;
    // otherwise faults, cameras and log entries from an earlier test would leak in. Opening does
    // not need a scan first, as several tests show.
    void SetUp() override {
        fake.Reset();
        cams.LoadCameraLibrary(kFakeSdk);
    }
    // Opens camera 0 and sets a small 8-bit video region at binning 1.
    void OpenWithSmallVideo(int exposureUs = 5000) {
        TAConnectedCam list;
        cams.ScanConnectedCameras(list);
        ASSERT_TRUE(cams.OpenCameraByIndex(0, &sink));
        int w = 0, h = 0;
        cams.SetVideo(0, asi::ASI_IMG_RAW8, 1, {648, 368, 640, 480}, w, h);
        cams.WriteCameraControl(0, asi::ASI_EXPOSURE, exposureUs);
    }
    // Matches a whole log entry, so the text must hold the exact call name and all its arguments,
    // starting with the SDK id and not the index.
    bool Logged(const std::string& line) {
        const auto log = fake.CallLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    fake_asi::Control& fake = FakeControl();
    // Must stay declared before cams. Members are destroyed in reverse order, so cams ends its
    // capture threads while the sink they report to still exists.
    RecordingSink sink;
    TCameraInterface_ZWO cams;
};

TEST_F(CameraInterface, ScanMarksTheCameraOpenElsewhereAndKeepsItsImageTypes) {
    FakeCameraModel first, second;
    first.name = "First";
    second.name = "Second";
    second.openElsewhere = true;
    second.formats = {0, 1, 2, 3, 0, 1, 2, 3};  // a full list has no end marker
    fake.SetCameras({first, second});
    TAConnectedCam list;
    cams.ScanConnectedCameras(list);
    EXPECT_EQ(list.Count, 2);
    EXPECT_TRUE(list.Cams[0].Avail);
    EXPECT_FALSE(list.Cams[0].Opened);
    EXPECT_EQ(list.Cams[0].Name, "First");
    EXPECT_EQ(list.Cams[0].Usb_ID, 3);
    // The first camera keeps the fake's default image types, whose list stops at the end marker;
    // the second fills all eight places, so reading must also stop at the array's size.
    EXPECT_EQ(list.Cams[0].AvailMode, (std::vector<int>{0, 2}));
    EXPECT_TRUE(list.Cams[1].Opened);
    EXPECT_EQ(list.Cams[1].Usb_ID, 4);
    EXPECT_EQ(list.Cams[1].AvailMode.size(), 8u);
    // Slots past the last camera found stay in the list, marked by Avail false and Usb_ID -1, so
    // the list keeps its full length and Count tells how many are real.
    EXPECT_FALSE(list.Cams[2].Avail);
    EXPECT_EQ(list.Cams[2].Usb_ID, -1);
    EXPECT_EQ(list.Cams.size(), static_cast<std::size_t>(TCameraInterface_ZWO::GetMaxCameraCount()));
    EXPECT_EQ(cams.ConnectedCameras().Count, 2);
}

TEST_F(CameraInterface, OpenLearnsTheCameraAndOffersSevenControls) {
    FakeCameraModel model;
    model.name = std::string(64, 'N');  // fills the name field, no zero after it
    model.formats = {0, 1, 2, 3, 3, 2, 1, 0};
    fake.SetCameras({model});
    std::vector<std::string> lines;
    cams.LogProc = [&](const std::string& line) { lines.push_back(line); };
    EXPECT_EQ(cams.GetStatus(0), Cam_Closed);
    ASSERT_TRUE(cams.OpenCameraByIndex(0, &sink));
    EXPECT_TRUE(fake.IsOpen(3));
    EXPECT_EQ(cams.GetStatus(0), Cam_IdleReady);
    // With 64 characters and no terminating zero, the name comes out right only if the copy is
    // bounded by the field's size.
    EXPECT_EQ(cams.GetCameraName(0), model.name);
    EXPECT_EQ(cams.ModesPix(0).size(), 8u);
    EXPECT_EQ(cams.SupBins(0), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(cams.MaxWidth(0), 1936);
    EXPECT_EQ(cams.MaxHeight(0), 1216);
    EXPECT_DOUBLE_EQ(cams.Pixelz(0), 5.86);
    const auto presets = BuildRegionPresets(1936, 1216);
    ASSERT_EQ(cams.ROIs(0).size(), presets.size());
    EXPECT_EQ(cams.ROIs(0)[5].Lx, 1200u);

    // Every control the SDK reports is logged, one line each, while only the seven expected below
    // are offered to the caller.
    ASSERT_EQ(lines.size(), fake_asi::DefaultFakeControls().size());
    EXPECT_EQ(lines[0], model.name + " : Gain (Sensor gain)  0 to 600 (200) ASI_Command=0 IsAutoSupported=1 IsWritable=1");

    struct Expected {
        int type;
        TTypeCtrlCam kind;
        bool readOnly;
    };
    // Both the order and the kind matter here, since the loop compares by position: entry 3 is the
    // control of type 8, read-only, whose range and default are checked after the loop.
    const Expected expected[] = {{0, Cs_Integer, false}, {1, Cs_Float, false},  {5, Cs_Integer, false},
                                 {8, Cs_Float, true},    {15, Cs_Float, true},  {16, Cs_Float, false},
                                 {17, Cs_Bool, false}};
    const auto& controls = cams.ControlCamObj(0);
    ASSERT_EQ(controls.size(), 7u);
    EXPECT_EQ(cams.NbreCtrls(), 7);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(controls[i].CtrlType, expected[i].type);
        EXPECT_EQ(controls[i].CrType, expected[i].kind) << expected[i].type;
        EXPECT_EQ(controls[i].ReadOnly, expected[i].readOnly) << expected[i].type;
    }
    EXPECT_DOUBLE_EQ(controls[3].ValMin, -500);
    EXPECT_DOUBLE_EQ(controls[3].ValMax, 1000);
    EXPECT_DOUBLE_EQ(controls[3].ValDefault, 200);
    // The descriptors carry the interface's own accessors.
    controls[0].WriteValueproc(0, asi::ASI_GAIN, 321);
    EXPECT_EQ(fake.ControlValue(3, asi::ASI_GAIN), 321);
    EXPECT_EQ(controls[0].ReadValueFunc(0, asi::ASI_GAIN), 321);
}

TEST_F(CameraInterface, SetVideoBinsAlignsAndRaisesTheBandwidth) {
    TAConnectedCam list;
    cams.ScanConnectedCameras(list);
    ASSERT_TRUE(cams.OpenCameraByIndex(0, &sink));
    // Drops what the scan and the opening logged, so the entries found below can only come from
    // SetVideo.
    fake.ClearCallLog();
    int w = 0, h = 0;
    // The region is given in unbinned sensor pixels and divided by the binning: 1200 / 3 = 400 and
    // 768 / 3 = 256. The start position is rounded down, 368 / 3 to 122 and 224 / 3 to 74. The
    // size really used comes back in w and h.
    cams.SetVideo(0, asi::ASI_IMG_RAW8, 3, {368, 224, 1200, 768}, w, h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 256);
    EXPECT_TRUE(Logged("ASISetROIFormat(3,400,256,3,0)"));
    EXPECT_TRUE(Logged("ASISetStartPos(3,122,74)"));
    EXPECT_TRUE(Logged("ASISetControlValue(3,6,90,0)"));
    EXPECT_EQ(fake.ControlValue(3, asi::ASI_BANDWIDTHOVERLOAD), 90);

    cams.SetVideo(0, asi::ASI_IMG_RAW16, 1, {648, 368, 640, 480}, w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST_F(CameraInterface, EveryRefusalOfTheSdkRaisesItsText) {
    // One SDK call to make fail, the exact exception text expected, and the interface call that
    // leads to it.
    struct Case {
        const char* entry;
        const char* text;
        std::function<void(TCameraInterface_ZWO&)> act;
    };
    const Case cases[] = {
        {"ASIOpenCamera", "reopen or open fail", [](auto& c) { c.OpenCameraByIndex(0, nullptr); }},
        {"ASISetControlValue", "SetParameter error", [](auto& c) { c.WriteCameraControl(0, asi::ASI_GAIN, 5); }},
        {"ASIGetControlValue", "GetParameter error !", [](auto& c) { c.ReadCameraControl(0, asi::ASI_GAIN); }},
        {"ASISetROIFormat", "ASISetROIFormat error Lx=1200 Ly=768 Bin=3 ModePixel=0",
         [](auto& c) {
             int w, h;
             c.SetVideo(0, 0, 3, {368, 224, 1200, 768}, w, h);
         }},
        {"ASISetStartPos", "ASISetStartPos error",
         [](auto& c) {
             int w, h;
             c.SetVideo(0, 0, 3, {368, 224, 1200, 768}, w, h);
         }},
        {"ASIStartVideoCapture", "ASIStartVideoCapture error", [](auto& c) { c.StartVideo(0); }},
    };
    for (const Case& c : cases) {
        fake.Reset();
        TCameraInterface_ZWO fresh;
        fresh.LoadCameraLibrary(kFakeSdk);
        // The opening case must start from a closed camera; the others need an open one. The fault
        // is set only afterwards, so it hits the call under test and not the preparation.
        if (std::string(c.entry) != "ASIOpenCamera") fresh.OpenCameraByIndex(0, nullptr);
        const TStatusCamera before = fresh.GetStatus(0);
        fake.SetFault(c.entry, asi::ASI_ERROR_GENERAL_ERROR);
        try {
            c.act(fresh);
            ADD_FAILURE() << c.entry << " did not raise";
        } catch (const ECameraError& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        // A refused call must leave the status as it was: closed for the failed opening, idle for
        // the rest.
        EXPECT_EQ(fresh.GetStatus(0), before) << c.entry;
    }
}

// The fake has one camera here, so index 1 is within the interface's range but unknown to the SDK,
// while 128 and -1 lie outside 0 to 127. GetStatus answers closed for the first kind and throws
// for the second.
TEST_F(CameraInterface, OpeningAnIndexTheSdkDoesNotKnowFailsWithoutOpeningAnother) {
    EXPECT_THROW(cams.OpenCameraByIndex(1, &sink), ECameraError);
    EXPECT_FALSE(Logged("ASIOpenCamera(3)"));
    EXPECT_EQ(cams.GetStatus(1), Cam_Closed);
    EXPECT_THROW(cams.OpenCameraByIndex(128, &sink), ECameraError);
    EXPECT_THROW(cams.GetStatus(-1), ECameraError);
}

TEST_F(CameraInterface, BinningBelowOneIsRefusedBeforeTheSdk) {
    ASSERT_TRUE(cams.OpenCameraByIndex(0, &sink));
    int w = 0, h = 0;
    EXPECT_THROW(cams.SetVideo(0, 0, 0, {0, 0, 640, 480}, w, h), ECameraError);
    EXPECT_FALSE(Logged("ASISetROIFormat(3,0,0,0,0)"));
}

TEST_F(CameraInterface, LibraryWithoutVideoOpensCamerasButCannotStartVideo) {
    // This library has its own control object, which the fixture's SetUp does not reset.
    fake_asi::Control& noVideo = FakeControl(test::kFakeSdkNoVideo);
    noVideo.Reset();
    TCameraInterface_ZWO other;
    other.LoadCameraLibrary(test::kFakeSdkNoVideo);
    ASSERT_TRUE(other.OpenCameraByIndex(0, nullptr));
    int w = 0, h = 0;
    other.SetVideo(0, 0, 1, {0, 0, 640, 480}, w, h);
    try {
        other.StartVideo(0);
        ADD_FAILURE();
    } catch (const ECameraError& e) {
        // A missing entry point raises the same text as an SDK refusal, so callers have one error
        // to handle.
        EXPECT_STREQ(e.what(), "ASIStartVideoCapture error");
    }
    EXPECT_EQ(other.GetStatus(0), Cam_IdleReady);
    other.StopVideo(0);  // nothing to stop, nothing to call
    other.CloseCamera(0);
}

TEST_F(CameraInterface, LibraryFileNameComesFromTheSettings) {
    // LoadCameraLibrary without an argument takes the file name from this setting.
    WriteRegisteryValue("\\SatelliteTrack", "CameraLibrary", kFakeSdk);
    TCameraInterface_ZWO fromSettings;
    fromSettings.LoadCameraLibrary();
    EXPECT_EQ(fromSettings.Library().FileName(), kFakeSdk);
}

TEST_F(CameraInterface, VideoPublishesFramesAndAnnouncesThem) {
    OpenWithSmallVideo();
    cams.StartVideo(0);
    EXPECT_EQ(cams.GetStatus(0), Cam_VideoStream_Pending);
    ASSERT_TRUE(WaitUntil([&] { return sink.ReadyCount() >= 3; }));
    TimageVideo image;
    cams.GetImageVideo(0, image);
    EXPECT_EQ(image.Width, 640);
    EXPECT_EQ(image.Height, 480);
    EXPECT_EQ(image.OffsX, 648);
    EXPECT_EQ(image.OffsY, 368);
    EXPECT_EQ(image.Bin, 1);
    EXPECT_EQ(image.ImgType, 0);
    // RAW8 stores one byte per pixel, so a frame is 640 * 480 = 307200 bytes.
    EXPECT_EQ(image.SizeData, 640 * 480);
    ASSERT_EQ(image.MemoryStream.size(), 640u * 480u);
    // The 5000 microseconds that were set are reported in milliseconds.
    EXPECT_DOUBLE_EQ(image.LastExposureMs, 5.0);
    cams.StopVideo(0);
    EXPECT_EQ(cams.GetStatus(0), Cam_IdleReady);
    EXPECT_GE(cams.FrameCount(0), 3);
    EXPECT_TRUE(WaitUntil([&] { return Logged("ASIStopVideoCapture(3)"); }));
    // The list is read here without its mutex. That relies on the capture thread having finished
    // announcing, which is why the SDK stop is awaited just above.
    for (int index : sink.ready) EXPECT_EQ(index, 0);

    // Started again: the frames count from the new start.
    ASSERT_TRUE(WaitUntil([&] { return cams.CaptureThreadEnded(0); }));
    const int before = cams.FrameCount(0);
    cams.StartVideo(0);
    ASSERT_TRUE(WaitUntil([&] { return cams.FrameCount(0) >= 1; }));
    // A count that carried on from the first run would be above before, which is at least 3; one
    // that restarted is seen at 1 or shortly after.
    EXPECT_LT(cams.FrameCount(0), before);
    cams.StopVideo(0);
}

TEST_F(CameraInterface, BusyDisplayHearsOfNoFrame) {
    OpenWithSmallVideo();
    // A non-zero value means the display is still busy: frames go on being read and counted but
    // are not announced. Setting it back to 0 lets the next ones through, without restarting the
    // video.
    cams.SemaphoreDisplay(0) = 1;
    cams.StartVideo(0);
    ASSERT_TRUE(WaitUntil([&] { return cams.FrameCount(0) >= 3; }));
    EXPECT_EQ(sink.ReadyCount(), 0u);
    cams.SemaphoreDisplay(0) = 0;
    ASSERT_TRUE(WaitUntil([&] { return sink.ReadyCount() >= 1; }));
    cams.StopVideo(0);
}

TEST_F(CameraInterface, FailedReadIsReportedWithTheSdkCode) {
    OpenWithSmallVideo();
    // Set before the start so that already the first read fails; no frame can then be announced,
    // which the last check needs.
    fake.SetFault("ASIGetVideoData", asi::ASI_ERROR_BUFFER_TOO_SMALL);
    cams.StartVideo(0);
    ASSERT_TRUE(WaitUntil([&] { return !sink.Failed().empty(); }));
    cams.StopVideo(0);
    EXPECT_EQ(sink.Failed().front(), std::make_pair(0, asi::ASI_ERROR_BUFFER_TOO_SMALL));
    EXPECT_EQ(sink.ReadyCount(), 0u);
}

// Stopping the video does not wait for the exposure in progress: with a 10 s
// exposure it returns at once; the capture thread ends once its read is over,
// then stops the SDK's capture (never under the waiting read), and the frame
// that came meanwhile is not announced.
TEST_F(CameraInterface, StopVideoReturnsBeforeTheExposureEnds) {
    OpenWithSmallVideo(10000000);
    cams.StartVideo(0);
    // Stopping before a read is waiting would return quickly in any case and prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return fake.ReadsWaiting(3) > 0; }));
    const auto started = std::chrono::steady_clock::now();
    cams.StopVideo(0);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, 500ms);
    EXPECT_EQ(cams.GetStatus(0), Cam_IdleReady);
    // The status is idle already although the thread still sits in its read, so idle alone does
    // not mean that the thread has ended.
    EXPECT_FALSE(cams.CaptureThreadEnded(0));
    // The limit has to exceed the 10 s exposure that the read must sit out.
    ASSERT_TRUE(WaitUntil([&] { return cams.CaptureThreadEnded(0); }, 30s));
    EXPECT_EQ(fake.StopsDuringRead(), 0) << "the SDK's capture was stopped under a waiting read";
    EXPECT_TRUE(Logged("ASIStopVideoCapture(3)"));
    EXPECT_EQ(sink.ReadyCount(), 0u);
    EXPECT_EQ(cams.GetStatus(0), Cam_IdleReady);
}

// A camera pulled out during the video: the capture thread asks the SDK a
// bounded number of times a second, gives the camera up within a few
// seconds, and the sink hears it is lost; nothing is asked afterwards.
TEST_F(CameraInterface, UnpluggedCameraIsPolledBoundedAndReportedLost) {
    OpenWithSmallVideo();
    cams.StartVideo(0);
    ASSERT_TRUE(WaitUntil([&] { return sink.ReadyCount() >= 2; }));
    auto calls = [&] { return fake.CallCount("ASIGetControlValue") + fake.CallCount("ASIGetVideoData"); };
    // Taken before the unplugging, so calls from the cycle under way are counted too; the extra 4
    // in the bound allows for them. After 3 s, for example, at most 8 * 3 + 4 = 28 calls may have
    // been made.
    const long before = calls();
    const auto unplugged = std::chrono::steady_clock::now();
    fake.Unplug(3);
    ASSERT_TRUE(WaitUntil([&] { return !sink.Lost().empty(); }, 10s));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - unplugged).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(sink.Lost(), std::vector<int>{0});
    const long asked = calls() - before;
    // Four exposure reads and four frame reads a second at most, plus the
    // cycle under way.
    EXPECT_LE(asked, static_cast<long>(8.0 * seconds) + 4) << asked << " calls in " << seconds << " s";
    // Checked without waiting: by the time the sink hears of the loss, the thread must count as
    // ended and the camera as closed.
    EXPECT_TRUE(cams.CaptureThreadEnded(0));
    EXPECT_EQ(cams.GetStatus(0), Cam_Closed);
    const long after = calls();
    // Polling at up to eight calls a second would show up as about two more calls in this pause.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(calls(), after);
    // The frame reads that failed (if the unplugging came during one) say why.
    for (const auto& [index, code] : sink.Failed()) EXPECT_EQ(code, asi::ASI_ERROR_CAMERA_REMOVED);
    // Closing a camera that was already given up must not throw.
    cams.CloseCamera(0);
}

// More cameras than the list holds: the first 128 are listed, none beyond.
TEST_F(CameraInterface, ScanListsAtMost128Cameras) {
    fake.SetCameras(std::vector<FakeCameraModel>(130));
    TAConnectedCam list;
    cams.ScanConnectedCameras(list);
    EXPECT_EQ(list.Count, MaxCameras);
    ASSERT_EQ(list.Cams.size(), static_cast<std::size_t>(MaxCameras));
    EXPECT_TRUE(list.Cams.back().Avail);
    // Ids start at 3, so the last listed index, 127, has id 130.
    EXPECT_EQ(list.Cams.back().Usb_ID, MaxCameras - 1 + 3);
    EXPECT_FALSE(Logged("ASIGetCameraProperty(128)"));
}

TEST_F(CameraInterface, ClosingACapturingCameraEndsItsThreadFirst) {
    OpenWithSmallVideo();
    cams.StartVideo(0);
    ASSERT_TRUE(WaitUntil([&] { return cams.FrameCount(0) >= 1; }));
    cams.CloseCamera(0);
    EXPECT_EQ(cams.GetStatus(0), Cam_Closed);
    EXPECT_FALSE(fake.IsOpen(3));
    EXPECT_EQ(fake.StopsDuringRead(), 0);
    const auto log = fake.CallLog();
    const auto stop = std::find(log.begin(), log.end(), "ASIStopVideoCapture(3)");
    const auto close = std::find(log.begin(), log.end(), "ASICloseCamera(3)");
    ASSERT_NE(stop, log.end());
    // The capture must be stopped before the camera is closed, so the stop has to come earlier in
    // the log.
    EXPECT_LT(stop, close);
    const int frames = cams.FrameCount(0);
    // Long enough for about six exposures of 5 ms, so a thread still running would raise the
    // count.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(cams.FrameCount(0), frames);
    EXPECT_THROW(cams.ReadCameraControl(0, asi::ASI_GAIN), ECameraError);
}

TEST_F(CameraInterface, DestroyingTheInterfaceEndsEveryCaptureThread) {
    FakeCameraModel a, b;
    fake.SetCameras({a, b});
    {
        TCameraInterface_ZWO local;
        local.LoadCameraLibrary(kFakeSdk);
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(local.OpenCameraByIndex(i, &sink));
            int w, h;
            local.SetVideo(i, 0, 2, {0, 0, 640, 480}, w, h);
            local.WriteCameraControl(i, asi::ASI_EXPOSURE, 2000);
            local.StartVideo(i);
        }
        ASSERT_TRUE(WaitUntil([&] { return local.FrameCount(0) >= 2 && local.FrameCount(1) >= 2; }));
    }
    EXPECT_TRUE(Logged("ASIStopVideoCapture(3)"));
    EXPECT_TRUE(Logged("ASIStopVideoCapture(4)"));
    EXPECT_EQ(fake.StopsDuringRead(), 0);
    // The interface is gone by now, so the fake's own count is used; 30 ms would fit about fifteen
    // exposures of 2 ms.
    const int frames = fake.FramesDelivered(3);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(fake.FramesDelivered(3), frames);
}

TEST_F(CameraInterface, ReopeningOrSettingUpACapturingCameraIsRefused) {
    OpenWithSmallVideo();
    cams.StartVideo(0);
    cams.StartVideo(0);  // a second start leaves the one thread running
    EXPECT_THROW(cams.OpenCameraByIndex(0, &sink), ECameraError);
    int w, h;
    EXPECT_THROW(cams.SetVideo(0, 0, 1, {0, 0, 320, 240}, w, h), ECameraError);
    // The refused calls must not disturb the running video, which can still be stopped normally.
    EXPECT_EQ(cams.GetStatus(0), Cam_VideoStream_Pending);
    cams.StopVideo(0);
    EXPECT_EQ(cams.GetStatus(0), Cam_IdleReady);
}

}  // namespace
}  // namespace zarvik
