/*
 * Tests the measurement that finds a bright spot in a video frame and turns its distance from a
 * reference point into guiding offsets. One group feeds hand-made frames straight into the
 * measurement; the other runs a fake camera, its capture thread and the measurement callback
 * together. Two results are watched: the reduction record, which keeps the last good position
 * through a refused frame, and the shared track record, whose Valid flag says whether the offsets
 * may be used and is read under its own lock.
 */
#include "moving_targets/camera/camera_guiding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "foundations/astro/astro_computations.h"
#include "moving_targets/camera/camera_interface.h"
#include "platform/clock.h"
#include "tests/moving_targets/camera/fake_sdk.h"

namespace zarvik {
namespace {

using namespace std::chrono_literals;

// A flat 8-bit frame of the given level.
TimageVideo Frame(int width, int height, std::uint8_t level = 20) {
    // The size field and the buffer agree here; a test that needs a broken frame changes one of
    // them afterwards.
    TimageVideo f;
    f.Width = width;
    f.Height = height;
    f.ImgType = asi::ASI_IMG_RAW8;
    f.SizeData = static_cast<std::int64_t>(width) * height;
    f.MemoryStream.assign(static_cast<std::size_t>(f.SizeData), level);
    return f;
}

// pixel(row, column), both from 1.
std::uint8_t& Pixel(TimageVideo& f, int row, int col) {
    // Rows lie one after the other: in a frame 200 wide, row 40, column 60 is index 39 * 200 + 59
    // = 7859. The index is not checked, so both numbers must lie inside the frame.
    return f.MemoryStream[static_cast<std::size_t>(row - 1) * f.Width + (col - 1)];
}

// A 3 x 3 blob: centre value, its 8 neighbours another.
void Blob(TimageVideo& f, int row, int col, std::uint8_t centre, std::uint8_t ring) {
    for (int r = row - 1; r <= row + 1; ++r)
        for (int c = col - 1; c <= col + 1; ++c) Pixel(f, r, c) = ring;
    // Written last, because the loops above also put the ring value on the centre.
    Pixel(f, row, col) = centre;
}

// Measures frames as a capture thread does, with the sensor's hot-pixel map
// kept out of the way unless a test asks for it.
class Guiding : public ::testing::Test {
protected:
    Guiding() : guiding(&track) {
        // Map rows are counted from the bottom of the sensor, so this height sends them to rows
        // near a million, far outside the test frames. A height of 0 would not do: the map is
        // still applied then.
        guiding.SetSensorHeight(0, 1000000);
        TCameraGuidingSetup setup;
        setup.Xref = 320;
        setup.Yref = 240;
        setup.DistMaxPix = 50;
        setup.ScalePixArcsec = 2.0;
        guiding.SetSetup(setup);
    }
    // Repeats one step of the capture thread: prepare the record, measure, copy the result. The
    // record is not cleared between calls, so a frame is judged against the one before; a test
    // that wants independent frames assigns reduc = {} first.
    TReduc Measure(const TimageVideo& frame) {
        {
            // The lock is released at the end of this block, because the measurement is handed the
            // same mutex.
            std::lock_guard l(lock);
            PrepareReducForMeasurement(reduc, NowUTC());
        }
        guiding.ComputeOnFly_RMS_Mean(0, frame, lock, reduc);
        std::lock_guard l(lock);
        return reduc;
    }
    bool Valid() {
        std::lock_guard l(track.CriticalSec);
        return track.Valid;
    }

    // Declared before guiding, which is given its address, so that it is built first and destroyed
    // last.
    TTrackSatCamera track;
    TCameraGuiding guiding;
    // The camera's measurement lock, as the video stream hands it.
    platform::TRankedMutex lock{platform::lock_rank::CameraReduction};
    TReduc reduc;
};

TEST_F(Guiding, LoneSpikeIsNoPeakButABlobAtMost50AboveItsNeighboursIs) {
    struct Case {
        int spikeExcess;
        double expectedX;
    };
    // The spike (brighter than the blob) is taken only when it stands at most 50
    // above its neighbours.
    for (const Case c : {Case{60, 150.0}, Case{51, 150.0}, Case{50, 60.0}}) {
        TimageVideo f = Frame(200, 120);
        // With an excess of 60 or 51 the spike reaches 80 or 71 and outshines the blob's 70, so
        // finding column 150 proves that it was rejected. At 50 both peaks are 70, and the spike
        // in the earlier row is taken.
        Pixel(f, 40, 60) = static_cast<std::uint8_t>(20 + c.spikeExcess);
        Blob(f, 70, 150, 70, 20);  // 50 above each neighbour
        // A fresh record, so that the position found in the case before plays no part.
        reduc = {};
        const TReduc r = Measure(f);
        EXPECT_EQ(r.FailCode, 0) << c.spikeExcess;
        EXPECT_DOUBLE_EQ(r.PosX, c.expectedX) << c.spikeExcess;
    }
}

TEST_F(Guiding, PeakWithin25PixelsOfAnEdgeIsRefused) {
    // A position passes when it is above 25 and below the size minus 25. With 52 pixels that
    // leaves 26 alone, since 27 is not below 27; with a width of 100, column 74 is the last one
    // accepted.
    struct Case {
        int row, col;
        int fail;
        int width = 52;
    };
    // The last two cases sit at the end of a longer row, where a spot at the
    // edge must still be seen (and refused for the edge, not missed).
    const Case cases[] = {{26, 25, 3}, {26, 26, 0}, {26, 27, 3}, {25, 26, 3}, {27, 26, 3}, {26, 99, 3, 100},
                          {26, 74, 0, 100}};
    for (const Case& c : cases) {
        TimageVideo f = Frame(c.width, 52);
        // 50 above the background is the most a lone pixel may have and still count as a peak.
        Pixel(f, c.row, c.col) = 70;
        reduc = {};
        const TReduc r = Measure(f);
        EXPECT_EQ(r.FailCode, c.fail) << c.row << "," << c.col;
        if (c.fail == 0) {
            EXPECT_DOUBLE_EQ(r.PosX, c.col);
            EXPECT_DOUBLE_EQ(r.PosY, c.row);
        }
    }
}

TEST_F(Guiding, PeakMustStandAboveMeanPlus20Rms) {
    // The limit is 20 + 20 * 2 = 60, and the peak has to be above it: 60 fails with code 2 and 61
    // passes.
    for (const auto& [peak, fail] : {std::pair{60, 2}, std::pair{61, 0}}) {
        TimageVideo f = Frame(200, 120);
        // A checkerboard of 18 and 22: mean 20 and noise 2 in the strip.
        for (int r = 1; r <= 120; ++r)
            for (int c = 1; c <= 200; ++c) Pixel(f, r, c) = (r + c) % 2 ? 18 : 22;
        Pixel(f, 60, 150) = static_cast<std::uint8_t>(peak);
        reduc = {};
        const TReduc r = Measure(f);
        // The exact values show that the peak in column 150 lies outside the strip from which mean
        // and noise are taken.
        EXPECT_DOUBLE_EQ(r.Mean, 20.0);
        EXPECT_DOUBLE_EQ(r.Rms, 2.0);
        EXPECT_EQ(r.FailCode, fail) << peak;
    }
}

TEST_F(Guiding, SpotJumping600PixelsIsRefusedFor3SecondsAfterTheLastGoodFrame) {
    const TDateTime start = 46000.5;
    TDateTime now = start;
    // Replaces the clock for this scope. The lambda reads now by reference, so assigning it moves
    // the time without any sleep. 25569 is 1 January 1970 counted in TDateTime days, and 86400
    // turns days into seconds.
    platform::ScopedUtcSource clock([&] {
        return platform::UtcTimePoint(std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>((now - 25569.0) * 86400.0)));
    });
    // Checks the conversion both ways before the steps rely on it; 1e-9 day is about 0.09 ms.
    ASSERT_NEAR(NowUTC(), start, 1e-9);
    TimageVideo near = Frame(800, 200), far = Frame(800, 200);
    Blob(near, 100, 130, 90, 60);
    Blob(far, 100, 730, 90, 60);
    struct Step {
        double seconds;
        const TimageVideo* frame;
        int fail;
    };
    // The frame accepted at 4.1 s makes column 730 the good position, so going back to column 130
    // at 5.0 s is itself a jump of 600 pixels and is refused.
    const Step steps[] = {
        {0.0, &near, 0},
        {1.0, &far, 4},  // 600 px, 1 s later
        {2.0, &far, 4},
        {3.9, &far, 4},  // 2.9 s after the time noted with the first failure
        {4.1, &far, 0},  // 3.1 s: the old position no longer counts
        {5.0, &near, 4},
    };
    for (const Step& s : steps) {
        now = start + s.seconds / 86400.0;
        // The record is deliberately carried from step to step here, as the jump is measured from
        // the position in it.
        const TReduc r = Measure(*s.frame);
        EXPECT_EQ(r.FailCode, s.fail) << s.seconds;
        EXPECT_EQ(Valid(), s.fail == 0) << s.seconds;
        if (s.fail == 4) {
            EXPECT_EQ(r.DX, 0.0);
            EXPECT_EQ(r.DY, 0.0);
        }
    }
    EXPECT_DOUBLE_EQ(reduc.PosX, 730.0);  // the last good position stays
}

TEST_F(Guiding, ReferenceExampleGivesArcsecondOffsets) {
    TimageVideo f = Frame(640, 480);
    Blob(f, 235, 330, 120, 80);
    const TReduc r = Measure(f);
    ASSERT_EQ(r.FailCode, 0);
    EXPECT_DOUBLE_EQ(r.PosX, 330.0);
    EXPECT_DOUBLE_EQ(r.PosY, 235.0);
    // Offsets are reference minus position: 320 - 330 = -10 and 240 - 235 = 5. A spot to the right
    // of the reference thus gives a negative DX.
    EXPECT_DOUBLE_EQ(r.DX, -10.0);
    EXPECT_DOUBLE_EQ(r.DY, 5.0);
    EXPECT_NEAR(r.Dist, std::sqrt(125.0), 1e-12);
    std::lock_guard l(track.CriticalSec);
    EXPECT_TRUE(track.Valid);
    // The track record holds the same offsets times the scale of 2 arcseconds per pixel, so -10
    // becomes -20 and the distance 11.18 becomes 22.36. The limit of 50 pixels becomes 100 in the
    // same way.
    EXPECT_DOUBLE_EQ(track.DX_asArcsec, -20.0);
    EXPECT_DOUBLE_EQ(track.DY_asArcsec, 10.0);
    EXPECT_NEAR(track.Dist_asArcsec, 22.36, 0.005);
    EXPECT_DOUBLE_EQ(track.DistMxArcsec, 100.0);
}

TEST_F(Guiding, FramesNotMeasuredWithdrawTheOffsetsAndKeepTheResult) {
    // ASI_IMG_Y8 is refused along with the wider formats.
    for (int type : {asi::ASI_IMG_RGB24, asi::ASI_IMG_RAW16, asi::ASI_IMG_Y8}) {
        TimageVideo good = Frame(640, 480);
        Blob(good, 235, 330, 120, 80);
        reduc = {};
        ASSERT_EQ(Measure(good).FailCode, 0);
        ASSERT_TRUE(Valid());
        TimageVideo other = good;
        other.ImgType = type;
        // A second blob elsewhere, so that a frame measured by mistake could give another position
        // than 330.
        Blob(other, 100, 100, 120, 80);
        const TReduc r = Measure(other);
        EXPECT_FALSE(Valid()) << type;
        // The code stays 0 from the good frame and cannot tell that this one was skipped; the
        // withdrawn Valid flag does.
        EXPECT_EQ(r.FailCode, 0) << type;
        EXPECT_DOUBLE_EQ(r.PosX, 330.0) << type;
    }
}

TEST_F(Guiding, ErrorWhileMeasuringSetsCode1AndWithdrawsTheOffsets) {
    TimageVideo good = Frame(640, 480);
    Blob(good, 235, 330, 120, 80);
    ASSERT_EQ(Measure(good).FailCode, 0);
    ASSERT_TRUE(Valid());
    const TReduc before = reduc;
    TimageVideo truncated = good;
    truncated.MemoryStream.resize(1000);  // fewer bytes than the frame claims
    // Two pixels a side leave no room for a pixel with eight neighbours.
    TimageVideo tiny = Frame(2, 2);
    for (const TimageVideo* f : {&truncated, &tiny}) {
        const TReduc r = Measure(*f);
        EXPECT_EQ(r.FailCode, 1);
        EXPECT_FALSE(Valid());
        EXPECT_DOUBLE_EQ(r.Mean, before.Mean);
        EXPECT_DOUBLE_EQ(r.PosX, before.PosX);
        // Makes the offsets valid again, so that the second broken frame also has something to
        // withdraw.
        ASSERT_EQ(Measure(good).FailCode, 0);
    }
}

TEST_F(Guiding, FlatBackgroundHasZeroNoise) {
    const TReduc r = Measure(Frame(300, 200, 37));
    EXPECT_EQ(r.Rms, 0.0);
    EXPECT_EQ(r.Mean, 37.0);
    // With zero noise the limit equals the mean, and no pixel of a flat frame is above it.
    EXPECT_EQ(r.FailCode, 2);
}

TEST(HotPixels, MapFollowsTheFrameRegionAndBinning) {
    TimageVideo full = Frame(1936, 1216);
    TThotPixelList list;
    RetrieveHotPixels(full, 1216, list);
    ASSERT_EQ(list.size(), 70u);
    EXPECT_EQ(list[0].Xpos, 813);
    EXPECT_EQ(list[0].Ypos, 1206);  // 1216 - 11 + 1
    EXPECT_EQ(list[68].Ypos, 1);    // (1270, 1216): the top row

    TThotPixelList unknownSensor;
    RetrieveHotPixels(full, 0, unknownSensor);
    EXPECT_EQ(unknownSensor.size(), 70u);

    // Region from (1000, 400), 2 x 2 binning, 200 x 150 binned pixels: sensor
    // columns 1001 to 1400 and rows 401 to 700 (from the top).
    TimageVideo region = Frame(200, 150);
    region.OffsX = 1000;
    region.OffsY = 400;
    region.Bin = 2;
    // The list still holds the 70 entries of the full frame, so the call has to replace them and
    // not append.
    RetrieveHotPixels(region, 1216, list);
    std::vector<std::pair<int, int>> got;
    for (const auto& p : list) got.emplace_back(p.Xpos, p.Ypos);
    std::vector<std::pair<int, int>> expected;
    for (const auto& [x, y] : SensorHotPixelMap()) {
        // Map rows count from the bottom and frame rows from the top, hence the flip before the
        // region test. Binning then folds sensor columns in pairs: 1001 and 1002 give column 1,
        // 1003 gives 2 and 1400 gives 200.
        const int row = 1216 - y + 1;
        if (x > 1000 && x <= 1400 && row > 400 && row <= 700)
            expected.emplace_back((x - 1001) / 2 + 1, (row - 401) / 2 + 1);
    }
    // If no map pixel fell in the region, two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(got, expected);
}

TEST(PixelScale, ArcsecondsPerBinnedPixel) {
    // 5.86 um at 1000 mm: 1.2087 arcseconds per pixel.
    EXPECT_NEAR(PixelScaleArcsec(1, 5.86, 1000.0), 1.20871, 1e-5);
    // Two sensor pixels per binned pixel double the angle: 206265 * 2 * 0.00586 / 1000 = 2.4174.
    EXPECT_NEAR(PixelScaleArcsec(2, 5.86, 1000.0), 2.41742, 1e-5);
    // A focal length of 0 gives a scale of 0 instead of a division by zero.
    EXPECT_EQ(PixelScaleArcsec(1, 5.86, 0.0), 0.0);
}

// The whole chain: the stand-in's frames, a capture thread, the measurement.
class GuidingOnVideo : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake's control object is shared between tests, so scenes and cameras left by an
        // earlier one are cleared first.
        fake.Reset();
        cams.LoadCameraLibrary(test::kFakeSdk);
        ASSERT_TRUE(cams.OpenCameraByIndex(0, nullptr));
        cams.WriteCameraControl(0, asi::ASI_EXPOSURE, 5000);
        // The camera's own height puts the hot-pixel map to work here, unlike in the fixture with
        // hand-made frames.
        guiding.SetSensorHeight(0, cams.MaxHeight(0));
        cams.SetComputeOnImageOnFly(0, guiding.Callback());
        cams.SetFramesLost(0, guiding.LostCallback());
    }
    // Runs video until a few frames were measured; returns the last result.
    TReduc RunVideo(int bin, const TROI_Infos& region) {
        int w = 0, h = 0;
        cams.SetVideo(0, asi::ASI_IMG_RAW8, bin, region, w, h);
        // Frames are counted from here because a test may run several videos on the same camera.
        const int before = cams.FrameCount(0);
        cams.StartVideo(0);
        const bool measured = test::WaitUntil([&] { return cams.FrameCount(0) >= before + 3; }, 60s);
        {
            // Taken before the stop, since stopping the video withdraws the offsets.
            std::lock_guard l(track.CriticalSec);
            validBeforeStop = track.Valid;
        }
        cams.StopVideo(0);
        EXPECT_TRUE(measured);
        // The result of the last frame measured, once no measurement runs.
        EXPECT_TRUE(test::WaitUntil([&] { return cams.CaptureThreadEnded(0); }));
        TReduc r;
        cams.GetReduc(0, r);
        return r;
    }
    // Flips the map row to a frame row, so the simulated hot pixel sits where the measurement
    // expects it. 255 is the highest 8-bit level.
    fake_asi::FakeHotPixel HotPixelAt(int x, int y) { return {x, cams.MaxHeight(0) - y + 1, 255}; }
    bool Valid() {
        std::lock_guard l(track.CriticalSec);
        return track.Valid;
    }
    // A spot in a small region, measured at every frame.
    void MeasuredSpot(int exposureUs = 5000) {
        fake_asi::FakeScene scene;
        scene.path = {{970.0, 610.0, 200.0, 2.5}};
        fake.SetScene(scene);
        int w = 0, h = 0;
        // In this region the spot falls at column 970 - 648 = 322 and row 610 - 368 = 242, well
        // away from the edges.
        cams.SetVideo(0, asi::ASI_IMG_RAW8, 1, {648, 368, 640, 480}, w, h);
        cams.WriteCameraControl(0, asi::ASI_EXPOSURE, exposureUs);
    }

    fake_asi::Control& fake = test::FakeControl();
    bool validBeforeStop = false;
    TTrackSatCamera track;
    TCameraGuiding guiding{&track};
    // Declared last and so destroyed first, while guiding and track, which its callbacks reach,
    // still exist.
    TCameraInterface_ZWO cams;
};

TEST_F(GuidingOnVideo, SubPixelSpotIsFoundWithinFiveHundredthsOfAPixel) {
    fake_asi::FakeScene scene;
    scene.seed = 7;
    scene.path = {{970.3, 610.7, 200.0, 2.5}};
    for (const auto& [x, y] : SensorHotPixelMap()) scene.hotPixels.push_back(HotPixelAt(x, y));
    fake.SetScene(scene);
    // The region starts at 0, 0 without binning, so scene coordinates and measured positions can
    // be compared directly.
    const TReduc r = RunVideo(1, {0, 0, 1936, 1216});
    ASSERT_EQ(r.FailCode, 0);
    EXPECT_NEAR(r.PosX, 970.3, 0.05);
    EXPECT_NEAR(r.PosY, 610.7, 0.05);
    EXPECT_NEAR(r.Mean, 20.0, 0.1);
    EXPECT_NEAR(r.Rms, 2.0, 0.1);
    EXPECT_GT(r.TimeMs, 0.0);
    EXPECT_TRUE(validBeforeStop);
}

// The offsets follow the frames: a stopped video, a closed camera, a read
// that times out and an unplugged camera each leave them invalid, and a frame
// still in its exposure when the video stops is not measured.
TEST_F(GuidingOnVideo, OffsetsAreWithdrawnWhenFramesStop) {
    MeasuredSpot();
    struct Step {
        const char* name;
        std::function<void()> stopFrames;
    };
    const Step steps[] = {
        {"video stopped", [&] { cams.StopVideo(0); }},
        {"camera closed", [&] { cams.CloseCamera(0); }},
        {"frames time out",
         [&] {
             fake_asi::FakeScene stalled;
             stalled.stalled = true;
             fake.SetScene(stalled);
         }},
        {"camera unplugged", [&] { fake.Unplug(3); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // A step may leave the camera closed. The reset then clears the fake's scene too, which is
        // why the spot is set again.
        if (cams.GetStatus(0) == Cam_Closed) {
            fake.Reset();
            ASSERT_TRUE(cams.OpenCameraByIndex(0, nullptr));
            MeasuredSpot();
        }
        cams.StartVideo(0);
        ASSERT_TRUE(test::WaitUntil([&] { return Valid(); }));
        s.stopFrames();
        ASSERT_TRUE(test::WaitUntil([&] { return !Valid(); }, 5s));
        // And they stay withdrawn.
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(Valid());
        if (cams.GetStatus(0) != Cam_Closed) cams.StopVideo(0);
        // The stalled scene would stay in force, and the next step would wait in vain for a valid
        // offset.
        if (std::string(s.name) == "frames time out") MeasuredSpot();
        if (std::string(s.name) == "camera unplugged") cams.CloseCamera(0);
    }
    // A frame whose exposure ends after the stop is neither shown nor measured.
    fake.Reset();
    ASSERT_TRUE(cams.OpenCameraByIndex(0, nullptr));
    MeasuredSpot(300000);  // a frame every 0.3 s
    cams.StartVideo(0);
    ASSERT_TRUE(test::WaitUntil([&] { return Valid(); }));
    // Waits until the capture thread is inside a read, so that the stop falls in the middle of an
    // exposure.
    ASSERT_TRUE(test::WaitUntil([&] { return fake.ReadsWaiting(3) > 0; }));
    const int delivered = fake.FramesDelivered(3);
    cams.StopVideo(0);
    // No waiting here: the offsets must be withdrawn by the time StopVideo returns.
    EXPECT_FALSE(Valid());
    ASSERT_TRUE(test::WaitUntil([&] { return cams.CaptureThreadEnded(0); }));
    EXPECT_FALSE(Valid());
    // The read in progress may still complete and deliver one more frame, but not a second.
    EXPECT_LE(fake.FramesDelivered(3), delivered + 1);
}

TEST_F(GuidingOnVideo, HotPixelsAreRemovedInABinnedOffsetRegion) {
    fake_asi::FakeScene scene;
    scene.sigma = 0.0;  // any hot pixel left would show as noise
    for (const auto& [x, y] : SensorHotPixelMap()) scene.hotPixels.push_back(HotPixelAt(x, y));
    fake.SetScene(scene);
    // The cases cover the full sensor and offset regions at several binnings, so an error in the
    // shift or in the folding leaves a bright pixel behind.
    for (const auto& [bin, region] : {std::pair{1, TROI_Infos{0, 0, 1936, 1216}},
                                      std::pair{2, TROI_Infos{16, 8, 1280, 1024}},
                                      std::pair{3, TROI_Infos{0, 0, 1936, 1216}},
                                      std::pair{3, TROI_Infos{484, 304, 968, 608}}}) {
        const TReduc r = RunVideo(bin, region);
        EXPECT_EQ(r.Rms, 0.0) << "bin " << bin;
        EXPECT_EQ(r.Mean, 20.0) << "bin " << bin;
        // Code 2 is the expected outcome: the scene has no spot, and once the hot pixels are gone
        // the frame is flat.
        EXPECT_EQ(r.FailCode, 2) << "bin " << bin;
    }
}

TEST_F(GuidingOnVideo, TwoCamerasMeasureAtOnce) {
    fake_asi::FakeCameraModel a, b;
    fake.SetCameras({a, b});
    fake_asi::FakeScene scene;
    scene.path = {{600.0, 400.0, 150.0, 2.0}};
    fake.SetScene(scene);
    // Both cameras report to the fixture's one guiding object, which tells them apart by index.
    TCameraInterface_ZWO two;
    two.LoadCameraLibrary(test::kFakeSdk);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(two.OpenCameraByIndex(i, nullptr));
        int w, h;
        two.SetVideo(i, 0, 1, {400, 200, 640, 480}, w, h);
        two.WriteCameraControl(i, asi::ASI_EXPOSURE, 3000);
        guiding.SetSensorHeight(i, 1216);
        two.SetComputeOnImageOnFly(i, guiding.Callback());
        two.StartVideo(i);
    }
    TReduc r0, r1;
    ASSERT_TRUE(test::WaitUntil([&] {
        two.GetReduc(0, r0);
        two.GetReduc(1, r1);
        TimageVideo image;
        // The picture is not checked; fetching it adds a reader while the two capture threads run.
        two.GetImageVideo(1, image);
        // The frame count alone does not prove that a spot was measured, so a position above 0 is
        // required from both cameras.
        return two.FrameCount(0) >= 4 && two.FrameCount(1) >= 4 && r0.PosX > 0 && r1.PosX > 0;
    }));
    two.StopVideo(0);
    two.StopVideo(1);
    EXPECT_NEAR(r0.PosX, 200.0, 0.2);  // 600 - 400 in the region
    // Row 400 of the scene, less the region's offset of 200.
    EXPECT_NEAR(r1.PosY, 200.0, 0.2);
}

}  // namespace
}  // namespace zarvik
