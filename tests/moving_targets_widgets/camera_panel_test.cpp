/*
 * Tests the camera side of satellite tracking from the pixel up to the dialog. The first tests
 * call the drawing and scale functions directly on frames made in memory. The later ones drive a
 * real panel against a simulated camera SDK, whose control object lets a test read back what
 * reached the camera. Frames come from a capture thread and are drawn by the main thread, so a
 * test that expects a picture must let the event loop run, as QTest::qWaitFor does. The last tests
 * put the panel inside the pass dialog and watch the shared tracking switch, which their fixture
 * saves and restores.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>
#include <cmath>
#include <thread>

#include "foundations/astro/astro_computations.h"
#include "moving_targets/qt/widgets/camera_panel.h"
#include "moving_targets/qt/widgets/dlg_form_wait_satellite.h"
#include "moving_targets/qt/widgets/frame_display.h"
#include "widgets_fixture.h"

namespace zarvik {
namespace {

using test::FakeControl;
using test::kFakeSdk;

// A frame of the given type whose samples come from f(x, y) (channel c).
template <class F>
TimageVideo MakeFrame(int type, int w, int h, F f) {
    TimageVideo v;
    v.Width = w;
    v.Height = h;
    v.ImgType = type;
    const int bpp = type == asi::ASI_IMG_RAW16 ? 2 : type == asi::ASI_IMG_RGB24 ? 3 : 1;
    v.Depth = bpp == 2 ? 2 : 1;
    v.Nchannels = bpp == 3 ? 3 : 1;
    v.MemoryStream.resize(static_cast<std::size_t>(w) * h * bpp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = v.MemoryStream.data() + (static_cast<std::size_t>(y) * w + x) * bpp;
            if (bpp == 2) {
                const int s = f(x, y, 0);
                // Low byte first: 18500 is stored as 68, then 72, since 72 x 256 + 68 = 18500.
                p[0] = static_cast<std::uint8_t>(s & 255);
                p[1] = static_cast<std::uint8_t>(s >> 8);
            } else {
                for (int c = 0; c < bpp; ++c) p[c] = static_cast<std::uint8_t>(f(x, y, c));
            }
        }
    v.SizeData = static_cast<std::int64_t>(v.MemoryStream.size());
    return v;
}

// The width and height are those of the display area, and the scroll offsets count display pixels,
// not frame pixels.
TFrameView View(double zoom, int w, int h, bool saturation = false, int sx = 0, int sy = 0) {
    TFrameView v;
    v.Zoom = zoom;
    v.Width = w;
    v.Height = h;
    v.ShowSaturation = saturation;
    v.ScrollX = sx;
    v.ScrollY = sy;
    return v;
}

TEST(FrameDisplay, SixteenBitFramesMapOntoGreyAndNeverShowRed) {
    // The values fit a straight line from 5000 to 32000: 18500 lies halfway, 13500 / 27000 x 255 =
    // 127.5, which rounds to 128. Samples outside the range are held at 0 or 255.
    EXPECT_EQ(Grey16(18500), 128);
    EXPECT_EQ(Grey16(5000), 0);
    EXPECT_EQ(Grey16(0), 0);
    EXPECT_EQ(Grey16(32000), 255);
    EXPECT_EQ(Grey16(65535), 255);
    const auto frame = MakeFrame(asi::ASI_IMG_RAW16, 4, 1, [](int x, int, int) {
        const int v[] = {18500, 4000, 40000, 32000};
        return v[x];
    });
    // Saturation display is switched on here on purpose, so the white result at the last pixel
    // shows that it has no effect on 16 bits.
    const QImage img = RenderFrame(frame, View(1.0, 4, 1, true));
    ASSERT_EQ(img.format(), QImage::Format_Indexed8);
    EXPECT_EQ(img.pixelIndex(0, 0), 128);
    EXPECT_EQ(img.pixelIndex(1, 0), 0);
    EXPECT_EQ(img.pixelIndex(2, 0), 255);
    EXPECT_EQ(img.pixel(3, 0), qRgb(255, 255, 255)) << "a 16-bit frame never shows red";
}

TEST(FrameDisplay, EightBitSaturationIsRedOnlyWhenAsked) {
    // 254 sits next to 255 to show that only the full value counts as saturated.
    const auto frame = MakeFrame(asi::ASI_IMG_RAW8, 2, 1, [](int x, int, int) { return x == 0 ? 255 : 254; });
    const QImage red = RenderFrame(frame, View(1.0, 2, 1, true));
    EXPECT_EQ(red.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(red.pixel(1, 0), qRgb(254, 254, 254));
    const QImage grey = RenderFrame(frame, View(1.0, 2, 1, false));
    EXPECT_EQ(grey.pixel(0, 0), qRgb(255, 255, 255));
    auto y8 = frame;
    // Y8 has the same single byte per pixel, so changing the type of the copy is enough to test
    // it.
    y8.ImgType = asi::ASI_IMG_Y8;
    EXPECT_EQ(RenderFrame(y8, View(1.0, 2, 1, true)).pixel(0, 0), qRgb(255, 0, 0));
}

TEST(FrameDisplay, ResamplesOnlyTheVisiblePartBilinearly) {
    // A horizontal ramp 0, 10, 20, ...: at zoom 2 display pixel i shows x = i / 2.
    const auto ramp = MakeFrame(asi::ASI_IMG_RAW8, 20, 10, [](int x, int y, int) { return x * 10 + y; });
    const QImage z2 = RenderFrame(ramp, View(2.0, 8, 4));
    EXPECT_EQ(z2.pixelIndex(0, 0), 0);
    EXPECT_EQ(z2.pixelIndex(1, 0), 5);   // halfway between 0 and 10
    EXPECT_EQ(z2.pixelIndex(2, 0), 10);
    EXPECT_EQ(z2.pixelIndex(3, 1), 16);  // (1.5, 0.5): 15.5, rounded
    // Scrolled by 10 display pixels: the first column shows frame column 5.
    const QImage scrolled = RenderFrame(ramp, View(2.0, 4, 2, false, 10, 4));
    // Scroll (10, 4) at zoom 2 starts at frame position (5, 2), and 5 x 10 + 2 = 52.
    EXPECT_EQ(scrolled.pixelIndex(0, 0), 52);
    // Past the last column the edge value is held.
    const QImage edge = RenderFrame(ramp, View(2.0, 4, 1, false, 38, 0));
    EXPECT_EQ(edge.pixelIndex(2, 0), 190);
    EXPECT_EQ(edge.pixelIndex(3, 0), 190);
    // Zoom 0.5: every other frame column.
    const QImage half = RenderFrame(ramp, View(0.5, 10, 5));
    // Display pixel (3, 2) shows frame position (6, 4): 6 x 10 + 4 = 64.
    EXPECT_EQ(half.pixelIndex(3, 2), 64);
}

TEST(FrameDisplay, ColourFramesInterpolateEachChannel) {
    // Stored blue, green, red.
    const auto frame = MakeFrame(asi::ASI_IMG_RGB24, 2, 1, [](int x, int, int c) {
        const int bgr[2][3] = {{0, 100, 200}, {100, 200, 0}};
        return bgr[x][c];
    });
    const QImage img = RenderFrame(frame, View(2.0, 3, 1, true));
    ASSERT_EQ(img.format(), QImage::Format_RGB32);
    EXPECT_EQ(img.pixel(0, 0), qRgb(200, 100, 0));
    // Halfway between the two pixels: blue (0 + 100) / 2 = 50, green (100 + 200) / 2 = 150, red
    // (200 + 0) / 2 = 100. qRgb takes red first, the reverse of the stored order.
    EXPECT_EQ(img.pixel(1, 0), qRgb(100, 150, 50));
    EXPECT_EQ(img.pixel(2, 0), qRgb(0, 200, 100));
}

TEST(FrameDisplay, ShortOrUnknownFramesGiveNoPicture) {
    auto frame = MakeFrame(asi::ASI_IMG_RAW8, 4, 4, [](int, int, int) { return 1; });
    // A 4 x 4 frame needs 16 bytes. With 10 the result must be a null image and not a read past
    // the end of the buffer.
    frame.MemoryStream.resize(10);
    EXPECT_TRUE(RenderFrame(frame, View(1.0, 4, 4)).isNull());
    frame = MakeFrame(asi::ASI_IMG_RAW8, 4, 4, [](int, int, int) { return 1; });
    // The buffer has its full size again, so the unknown type alone is the cause.
    frame.ImgType = 7;
    EXPECT_TRUE(RenderFrame(frame, View(1.0, 4, 4)).isNull());
}

TEST(CameraRows, ExposureAndLinearScales) {
    // The scale is logarithmic over 200 steps: position 0 gives 10 and position 200 about 5
    // million, so the middle is near 10^3.85, or 7080. Values are in microseconds, as 7.08 msec
    // shows.
    EXPECT_EQ(ExposureFromPosition(100, 32), 7080);
    EXPECT_EQ(ExposureText(7080), "7.08 msec");
    EXPECT_EQ(ExposureFromPosition(0, 32), 10);
    EXPECT_NEAR(ExposureFromPosition(200, 32), 5.0e6, 0.05e6);
    EXPECT_EQ(PositionFromExposure(7080, 32), 100);
    // The cases sit on both sides of the unit changes. The milliseconds keep three significant
    // digits, so the number of decimals shrinks from 1.00 to 12.3 to 123.
    struct Case {
        long v;
        const char* text;
    } texts[] = {{999, "999 µsec"},         {1000, "1.00 msec"},   {12345, "12.3 msec"},
                 {123456, "123 msec"},      {2500000, "2.5 sec"}};
    for (const Case& c : texts) EXPECT_EQ(ExposureText(c.v), c.text) << c.v;
    // The linear bar also has 200 steps: 100 / 200 x 600 = 300.
    EXPECT_EQ(LinearFromPosition(100, 0, 600), 300);
    EXPECT_EQ(LinearFromPosition(1, 0, 100), 1);  // 0.5 rounds up
    EXPECT_EQ(PositionFromLinear(300, 0, 600), 100);
}

TEST(CameraRows, AutoZoomFitsButNeverEnlarges) {
    // Entry 0 is the automatic zoom. The frame would fit at more than 1, since 1000 / 640 is about
    // 1.56, and the result is held at 1.
    EXPECT_DOUBLE_EQ(ZoomFactor(0, 1000, 800, 640, 480), 1.0);
    // The tighter side decides: 968 / 1936 = 0.5 in width against 1216 / 1216 = 1 in height.
    EXPECT_DOUBLE_EQ(ZoomFactor(0, 968, 1216, 1936, 1216), 0.5);
    EXPECT_DOUBLE_EQ(ZoomFactor(3, 10, 10, 640, 480), 0.5);
    EXPECT_DOUBLE_EQ(ZoomFactor(9, 10, 10, 640, 480), 8.0);
    // An entry outside the list falls back to 1 and not to the nearest zoom.
    EXPECT_DOUBLE_EQ(ZoomFactor(42, 10, 10, 640, 480), 1.0);
}

// Prepares the settings for a 20 ms exposure and a gain of 150, resets the simulated cameras and
// routes user messages into a scripted prompt. Tests that need other settings change them before
// building the panel or the dialog.
class CameraPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUserPrompt(&prompt);
        // The simulated SDK outlives a single test, so cameras, scene and control values set by an
        // earlier one are cleared first.
        FakeControl().Reset();
        settings.UseVideoTrack = true;
        settings.ExpTimeMs = 20;
        settings.Gain = 150;
        settings.Focale_mm = 1000;
        settings.Xref = 320;
        settings.Yref = 240;
        settings.DistMaxPix = 50;
    }
    // The prompt is a member of the fixture, so the global pointer is cleared before the member is
    // destroyed.
    void TearDown() override { platform::setUserPrompt(nullptr); }
    platform::ScriptedPrompt prompt;
    TSatellitesTrack settings;
};

TEST_F(CameraPanelTest, OneCameraKeepsTheListDisabled) {
    TCameraPanel panel(true, kFakeSdk, settings, nullptr);
    panel.ButtonScanCamsClick();
    ASSERT_EQ(panel.CameraList()->count(), 1);
    EXPECT_EQ(panel.CameraList()->itemText(0), "Zarvik test camera (ID_usb=3)");
    EXPECT_FALSE(panel.CameraList()->isEnabled());
    EXPECT_TRUE(panel.OpenButton()->isEnabled());
    EXPECT_FALSE(panel.CloseAllButton()->isEnabled());
}

// Follows one camera through its whole life in the order a user would. The panel is addressed by
// tab index 0, the simulated SDK by the camera's USB number 3; the two must not be mixed up.
TEST_F(CameraPanelTest, OpenStartDrawRestartOnBinningAndClose) {
    fake_asi::FakeScene scene;
    scene.path = {{400.0, 300.0, 200.0, 2.0}};
    FakeControl().SetScene(scene);
    TCameraPanel panel(true, kFakeSdk, settings, nullptr);
    panel.resize(1200, 800);
    panel.show();
    panel.ButtonScanCamsClick();
    panel.ButtonOpenCloseCameraClick();
    TCameraPanel::CameraTab* tab = panel.Tab(0);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(panel.OpenButton()->text(), "Close Camera");
    EXPECT_FALSE(panel.ScanButton()->isEnabled());
    EXPECT_EQ(panel.Pages()->count(), 1);
    EXPECT_EQ(tab->PixFormat->itemText(0), "8bits Mono");
    EXPECT_EQ(tab->PixFormat->itemText(1), "16bits Mono");
    EXPECT_EQ(tab->Bin->itemText(1), "2 x 2");
    EXPECT_EQ(tab->Zoom->currentText(), "Auto");
    EXPECT_TRUE(tab->Saturation->isChecked());
    // The control rows: exposure on its logarithmic bar.
    const TCameraPanel::CameraTab::Row* exposure = nullptr;
    for (const auto& r : tab->Rows)
        if (r.Control.CtrlType == asi::ASI_EXPOSURE) exposure = &r;
    ASSERT_NE(exposure, nullptr);
    ASSERT_NE(exposure->Tracker, nullptr);
    // Moving the bar writes to the camera at once and refreshes the text: position 100 stands for
    // 7080 microseconds.
    exposure->Tracker->setValue(100);
    EXPECT_EQ(FakeControl().ControlValue(3, asi::ASI_EXPOSURE), 7080);
    EXPECT_EQ(exposure->Value->text(), "7.08 msec");

    panel.StartModeFromInterface(0);
    EXPECT_TRUE(tab->Running);
    EXPECT_EQ(tab->StartStop->text(), "Stop Video Stream");
    // The start replaces the 7080 set by hand with the 20 ms of the settings.
    EXPECT_EQ(FakeControl().ControlValue(3, asi::ASI_EXPOSURE), 20000);
    EXPECT_EQ(FakeControl().ControlValue(3, asi::ASI_GAIN), 150);
    const double scale1 = panel.ScaleArcsec();
    // The angle of one pixel in arc seconds: 5.86 is the pixel size in micrometres, the first
    // division by 1000 makes it millimetres and the second divides by the focal length. The result
    // is about 1.21.
    EXPECT_NEAR(scale1, std::atan(5.86 / 1000 / 1000) * 180 / M_PI * 3600, 1e-6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Displayed(0).isNull(); }, 10000));
    // The zoom is on Auto, which shrinks a frame to fit but does not enlarge it.
    EXPECT_LE(panel.Zoom(0), 1.0);
    test::SaveReviewPicture(panel, "camera_panel_video");

    tab->Bin->setCurrentIndex(1);  // 2 x 2 while running: restart
    EXPECT_TRUE(tab->Running);
    // Binning 2 x 2 joins two pixels in each direction, so one covers twice the angle, about 2.42
    // arc seconds, and the frame is half as wide.
    EXPECT_NEAR(panel.ScaleArcsec(), 2 * scale1, 1e-6);
    EXPECT_EQ(tab->FrameW, 1936 / 2);

    panel.ButtonStartStopVideoClick(0);
    EXPECT_FALSE(tab->Running);
    EXPECT_EQ(tab->StartStop->text(), "Start Video Stream");
    panel.ButtonOpenCloseCameraClick();
    // The tab goes with the camera, so the pointer taken after the opening is not used from here
    // on.
    EXPECT_EQ(panel.Tab(0), nullptr);
    EXPECT_EQ(panel.Pages()->count(), 0);
    EXPECT_FALSE(FakeControl().IsOpen(3));
    EXPECT_EQ(panel.OpenButton()->text(), "Open Camera");
}

// After a start the exposure and gain rows show the values the video uses,
// and the frame rate counts from that start, not from the opening.
TEST_F(CameraPanelTest, RowsAndFrameRateShowWhatTheRestartedVideoUses) {
    settings.ExpTimeMs = 40;  // 25 frames a second
    TCameraPanel panel(true, kFakeSdk, settings, nullptr);
    panel.resize(1200, 800);
    panel.show();
    panel.ButtonScanCamsClick();
    panel.ButtonOpenCloseCameraClick();
    TCameraPanel::CameraTab* tab = panel.Tab(0);
    ASSERT_NE(tab, nullptr);
    // Returns a reference so that the checks read the live widgets after each start. An absent row
    // throws, which ends the test instead of reading an invalid row.
    auto row = [&](int type) -> TCameraPanel::CameraTab::Row& {
        for (auto& r : tab->Rows)
            if (r.Control.CtrlType == type) return r;
        throw std::runtime_error("no row");
    };
    // Before the first start the row shows the camera's own 10 ms and not the 40 ms of the
    // settings.
    EXPECT_EQ(row(asi::ASI_EXPOSURE).Value->text().toStdString(), ExposureText(10000));
    panel.StartModeFromInterface(0);
    EXPECT_EQ(row(asi::ASI_EXPOSURE).Value->text().toStdString(), ExposureText(40000));
    EXPECT_EQ(row(asi::ASI_GAIN).Value->text(), "150");
    EXPECT_EQ(row(asi::ASI_GAIN).Tracker->value(), PositionFromLinear(150, 0, 600));
    EXPECT_EQ(row(asi::ASI_EXPOSURE).Tracker->value(), PositionFromExposure(40000, 32));
    // Setting the rows wrote nothing back.
    EXPECT_EQ(FakeControl().ControlValue(3, asi::ASI_EXPOSURE), 40000);
    TCameraInterface_ZWO& cams = *panel.CameraInterface();
    // A busy computer slows the frames' pace (the bounds are for a camera
    // that stopped, not for the pace).
    ASSERT_TRUE(QTest::qWaitFor([&] { return cams.FrameCount(0) >= 25; }, 60000));
    panel.StopModeFromInterface(0);
    // The stop returns before the thread has ended, and a last frame may still be counted. Only
    // afterwards is the count final.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cams.CaptureThreadEnded(0); }, 10000));
    const int firstVideo = cams.FrameCount(0);
    // A pause without video: a rate counted from an earlier start would include this time and come
    // out too low.
    QTest::qWait(500);
    // The rate is judged on the test's own clock (the one the panel reads),
    // not against the camera's 25 frames a second, which a busy computer
    // slows: the count starts again at the restart (no more frames than the
    // exposure lets in since then) and the panel's figure lies between the
    // frames counted since the restart over the time since just before it
    // and the same over the time since just after it. Counted from the
    // opening or the first video, or with its frames, it falls outside.
    const TDateTime before = NowUTC();
    panel.StartModeFromInterface(0);
    const TDateTime after = NowUTC();
    // A TDateTime counts days, so a difference is multiplied by the 86400 seconds of a day.
    const auto secondsSince = [](TDateTime from, TDateTime to) { return (to - from) * 86400.0; };
    // One frame plus one per 40 ms since the restart: after 0.1 s at most 1 + 2 = 3.
    EXPECT_LE(cams.FrameCount(0), 1 + static_cast<int>(secondsSince(before, NowUTC()) / 0.040));
    // At least 25 old frames make sure that a count carried over from the first video would break
    // the bound above.
    ASSERT_GE(firstVideo, 25);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cams.FrameCount(0) >= 12; }, 60000));
    // The frame count is read before and after the rate, and so is the clock, because the capture
    // goes on between the calls. The fewest frames over the longest time give the lower bound, the
    // most frames over the shortest time the upper one. For example 12 frames in 0.50 s give 24,
    // and 13 in 0.48 s give about 27.1; the panel's figure has to lie between them.
    const int countedBefore = cams.FrameCount(0);
    const TDateTime readFrom = NowUTC();
    const double fps = panel.FramesPerSecond(0);
    const TDateTime readTo = NowUTC();
    const int countedAfter = cams.FrameCount(0);
    EXPECT_GE(fps, countedBefore / secondsSince(before, readTo));
    EXPECT_LE(fps, countedAfter / secondsSince(after, readFrom));
    // The camera's own pace is the upper bound whatever the load.
    EXPECT_LT(fps, 30.0);
    RecordProperty("frames_per_second", std::to_string(fps));
    panel.StopModeFromInterface(0);
}

// A camera pulled out during its video: the tab says it is lost, the video
// button is back to start, and the last frame is no longer shown.
TEST_F(CameraPanelTest, ACameraPulledOutIsShownLost) {
    TCameraPanel panel(true, kFakeSdk, settings, nullptr);
    panel.resize(1200, 800);
    panel.show();
    panel.ButtonScanCamsClick();
    panel.ButtonOpenCloseCameraClick();
    panel.StartModeFromInterface(0);
    TCameraPanel::CameraTab* tab = panel.Tab(0);
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Displayed(0).isNull(); }, 10000));
    // The loss is noticed while the video runs, so the panel needs the event loop of the wait
    // below to update the tab.
    FakeControl().Unplug(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->Lost; }, 10000));
    EXPECT_FALSE(tab->Running);
    EXPECT_EQ(tab->StartStop->text(), "Start Video Stream");
    EXPECT_TRUE(panel.LogBox()->toPlainText().contains("Camera lost (0)"));
    test::SaveReviewPicture(panel, "camera_panel_camera_lost");
    // A lost camera can still be closed through the same button, and its tab goes away as usual.
    panel.ButtonOpenCloseCameraClick();
    EXPECT_EQ(panel.Tab(0), nullptr);
}

// The stand-in reports 130 cameras: the list holds the 128 it has room for.
TEST_F(CameraPanelTest, ListStopsAt128Cameras) {
    FakeControl().SetCameras(std::vector<fake_asi::FakeCameraModel>(130));
    TCameraPanel panel(true, kFakeSdk, settings, nullptr);
    panel.ButtonScanCamsClick();
    ASSERT_EQ(panel.CameraList()->count(), MaxCameras);
    // Checks which cameras were kept: USB numbers start at 3, as in the test with one camera, so
    // the last entry, index 127, carries 3 + 127 = 130.
    EXPECT_EQ(panel.CameraList()->itemText(MaxCameras - 1), "Zarvik test camera (ID_usb=130)");
}

TEST_F(CameraPanelTest, AReadFailureShowsTheGreyRamp) {
    TCameraPanel panel(true, kFakeSdk, settings, nullptr);
    panel.resize(1200, 800);
    panel.show();
    panel.ButtonScanCamsClick();
    panel.ButtonOpenCloseCameraClick();
    // Called directly in place of a failing read, and no video has been started, so the picture
    // can only come from this call.
    panel.HandleDisplay_Error(0, -3);
    const QImage& ramp = panel.Displayed(0);
    ASSERT_FALSE(ramp.isNull());
    EXPECT_EQ(ramp.pixelIndex(0, 5), 0);
    EXPECT_EQ(ramp.pixelIndex(255, 5), 255);
    // The ramp starts again every 256 columns, so column 300 has the value 44. The width follows
    // the layout of the panel, hence the condition.
    if (ramp.width() > 300) {
        EXPECT_EQ(ramp.pixelIndex(300, 5), 300 - 256);
    }
    // The error path must leave no frame marked as waiting, or the next one would not be posted.
    EXPECT_EQ(panel.CameraInterface()->SemaphoreDisplay(0).load(), 0);
    test::SaveReviewPicture(panel, "camera_panel_read_failure");
}

TEST_F(CameraPanelTest, AtMostOneUndrawnFrameIsQueuedPerCamera) {
    TCameraPanel panel(true, kFakeSdk, settings, nullptr);
    panel.resize(1200, 800);
    panel.show();
    panel.ButtonScanCamsClick();
    panel.ButtonOpenCloseCameraClick();
    panel.StartModeFromInterface(0);
    TCameraInterface_ZWO& cams = *panel.CameraInterface();
    // The main thread does not serve its queue meanwhile: frames go on being
    // captured, but only the first is posted.
    const auto start = cams.FrameCount(0);
    // A plain sleep does not run the event loop, so nothing is drawn meanwhile. The limit of 300 x
    // 5 ms is 1.5 s, while four frames at 20 ms need about 80 ms.
    for (int k = 0; k < 300 && cams.FrameCount(0) < start + 4; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(cams.FrameCount(0), start + 4);
    // At least four frames were captured and one is waiting: the counter works as a gate that
    // stays shut until the main thread has drawn.
    EXPECT_EQ(cams.SemaphoreDisplay(0).load(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Displayed(0).isNull(); }, 10000));
    // The stop is asked, not waited for: a frame read before it may still be
    // posted as the capture thread ends. Once the thread has ended and the
    // main thread has served its queue, no frame waits to be drawn.
    panel.StopModeFromInterface(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cams.CaptureThreadEnded(0) && cams.SemaphoreDisplay(0).load() == 0; },
                                10000));
    EXPECT_EQ(cams.SemaphoreDisplay(0).load(), 0);
}

// Adds the process-wide parameters to the camera fixture, because the dialog reads and changes the
// tracking switch there. The old parameters are put back after each test.
class PassWaitWithVideo : public CameraPanelTest {
protected:
    void SetUp() override {
        // The base runs first, since it fills the settings that are copied below.
        CameraPanelTest::SetUp();
        // The records are shared with other threads, so they are changed and published under their
        // lock.
        std::lock_guard lock(ProcessRecordsLock());
        saved = GeneralParameters;
        GeneralParameters.SatellitesTrack = settings;
        GeneralParameters.SatellitesTrack.UseVideoTrack = false;  // what cancel must restore
        PublishRecords();
    }
    void TearDown() override {
        CameraPanelTest::TearDown();
        std::lock_guard lock(ProcessRecordsLock());
        GeneralParameters = saved;
        PublishRecords();
    }
    TGeneral_Parameters saved;
    // Belongs to the fixture because the dialog keeps its address; it therefore outlives the
    // dialog, which is local to the test.
    test::FakePassRunner runner;
};

TEST_F(PassWaitWithVideo, OpensTheCameraByIdAndCancelRestoresTheSwitch) {
    // The clock stands still, so the pass that begins 60 s later does not start while the test
    // runs.
    test::FixedClock clock(46000.5);
    settings.CameraID = "ID_usb=3";
    TDLGFormWaitSatellite d(nullptr, kFakeSdk);
    d.DateStart = 46000.5 + 60.0 / 86400;
    d.DateEnd = d.DateStart + 300.0 / 86400;
    d.NameSatellite = "NOAA 19";
    d.AxisThreadRunner = &runner;
    // Init gets settings with the video on while the shared record has it off, so the checks can
    // tell the dialog's switch from the value to restore.
    d.Init(settings);
    d.show();
    ASSERT_NE(d.CameraPanel(), nullptr);
    EXPECT_TRUE(d.CheckBoxCameraTrack()->isVisible());
    EXPECT_TRUE(d.CheckBoxCameraTrack()->isChecked());
    EXPECT_TRUE(VideoTrackEnabled());
    // No button was pressed: the dialog itself found the camera by its identifier, opened it and
    // started the video.
    ASSERT_NE(d.CameraPanel()->Tab(0), nullptr);
    EXPECT_TRUE(d.CameraPanel()->Tab(0)->Running);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.CameraPanel()->Displayed(0).isNull(); }, 10000));
    QTest::qWait(50);
    test::SaveReviewPicture(d, "pass_wait_with_video");

    d.CheckBoxCameraTrack()->click();
    EXPECT_FALSE(VideoTrackEnabled()) << "unticking switches the offsets off at once";
    d.CheckBoxCameraTrack()->click();
    EXPECT_TRUE(VideoTrackEnabled());
    // The switch is on at this moment, so the off state below comes from the cancel and not from
    // the last click.
    d.ButtonCancel()->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(VideoTrackEnabled()) << "back to its value when the dialog was shown";
    EXPECT_EQ(d.CameraPanel()->Tab(0), nullptr);
    EXPECT_FALSE(FakeControl().IsOpen(3)) << "every capture thread ended and every camera closed";
    // No message at all, since the identifier matched a listed camera.
    EXPECT_TRUE(prompt.messages().empty());
}

TEST_F(PassWaitWithVideo, AnUnknownCameraIdIsReportedAndTheDialogGoesOn) {
    test::FixedClock clock(46000.5);
    // An identifier that no camera has, and an empty one: both must lead to the same message.
    for (const char* id : {"ID_usb=99", ""}) {
        // The prompt keeps its messages over the loop, so each turn looks for exactly one more
        // than before.
        const std::size_t before = prompt.messages().size();
        settings.CameraID = id;
        TDLGFormWaitSatellite d(nullptr, kFakeSdk);
        d.DateStart = 46000.5 + 60.0 / 86400;
        d.DateEnd = d.DateStart + 300.0 / 86400;
        d.AxisThreadRunner = &runner;
        d.Init(settings);
        d.show();
        ASSERT_EQ(prompt.messages().size(), before + 1) << id;
        EXPECT_EQ(prompt.messages().back(), std::string("Ne peut selectionner la camera avec l'ID ") + id +
                                            " ! Vérifier la liste des caméras !");
        EXPECT_EQ(d.CameraPanel()->Pages()->count(), 0);
        // Tracking stays ticked although no camera was opened.
        EXPECT_TRUE(d.CheckBoxCameraTrack()->isChecked());
        // Closing the window restores the shared switch just as the cancel button does.
        d.close();
        EXPECT_FALSE(VideoTrackEnabled());
    }
}

}  // namespace
}  // namespace zarvik
