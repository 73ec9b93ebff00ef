// The telescope position view: its projection and inverse, the pointer
// read-out, the right-button slew question, the trail, and what it draws.
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "control_panel/position_view/display_pos_tel.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/records/mount_records.h"
#include "platform/scratch_settings_db.h"
#include "platform/user_prompt.h"

namespace zarvik::testing {
namespace {

// Degrees to radians by multiplying, back by dividing: the projection functions and the view's
// latitude and longitude take radians.
constexpr double kDeg = kPi / 180;

// The sweep starts at 3° of elevation so that its points stay inside the rim, where the inverse
// still gives an elevation: 378·cos 3° is about 377.5 pixels from the centre, against a radius of
// 378.
TEST(PositionViewProjection, RoundTripsWithinOnePixel) {
    const int Mx = 420, My = 420, R = 378;
    for (double az = 0; az < 360; az += 7.5)
        for (double e = 3; e < 90; e += 4.5) {
            const QPoint p = AzElvToPixel(az * kDeg, e * kDeg, Mx, My, R);
            const TPixelSky s = PixelToAzElv(p.x(), p.y(), Mx, My, R);
            ASSERT_TRUE(s.Elv) << az << " " << e;
            // Back to a pixel again: the same place within a pixel.
            const QPoint q = AzElvToPixel(s.Az, *s.Elv, Mx, My, R);
            // A pixel of slack on each axis, as both directions of the trip may round.
            EXPECT_LE(std::abs(q.x() - p.x()), 1) << az << " " << e;
            EXPECT_LE(std::abs(q.y() - p.y()), 1) << az << " " << e;
            // And the sky place within what one pixel spans there.
            const double pixelRad = 1.5 / (R * std::max(0.05, std::sin(e * kDeg)));
            // The distance from the centre goes as R·cos(elevation), so one pixel spans
            // 1/(R·sin(elevation)) radians. The tolerance is one and a half such pixels: about
            // 4.3° at an elevation of 3°, but only some 0.23° near the zenith.
            EXPECT_NEAR(*s.Elv, e * kDeg, pixelRad) << az << " " << e;
        }
}

// Pins the orientation and the scale by fixed points, which the round trip alone can't do: a
// projection mirrored in both directions would still pass there.
TEST(PositionViewProjection, RimAzimuthsHalfRadiusAndCentre) {
    const int Mx = 420, My = 420, R = 378;
    struct Case {
        int x, y;
        double az;
    };
    // Just inside the horizon: north at the top, east on the left.
    for (const Case& c : {Case{Mx, My - R + 1, 0}, Case{Mx - R + 1, My, 90}, Case{Mx, My + R - 1, 180},
                          Case{Mx + R - 1, My, 270}}) {
        const TPixelSky s = PixelToAzElv(c.x, c.y, Mx, My, R);
        EXPECT_NEAR(s.Az / kDeg, c.az, 1e-9);
        ASSERT_TRUE(s.Elv);
        // One pixel inside the rim is already about 4.2° up, acos(377/378), because the projection
        // squeezes low elevations together.
        EXPECT_LT(*s.Elv / kDeg, 5.0);
        // The division gives -1, 0 or 1 and so moves the case's point one pixel outwards, onto the
        // rim itself. For the north case (My - 378 + 1 - My) / 377 is -1, which gives y = My -
        // 378.
        EXPECT_EQ(AzElvToPixel(c.az * kDeg, 0, Mx, My, R), QPoint(c.x + (c.x - Mx) / (R - 1), c.y + (c.y - My) / (R - 1)));
    }
    // Half the radius is 60° and not 45°, since cos 60° = 0.5.
    const TPixelSky half = PixelToAzElv(Mx + R / 2, My, Mx, My, R);
    EXPECT_NEAR(*half.Elv / kDeg, 60.0, 0.1);
    // The centre pixel: azimuth 0, elevation 90°, no NaN.
    const TPixelSky centre = PixelToAzElv(Mx, My, Mx, My, R);
    EXPECT_EQ(centre.Az, 0.0);
    EXPECT_NEAR(*centre.Elv / kDeg, 90.0, 1e-12);
    // On or beyond the rim: no elevation.
    EXPECT_FALSE(PixelToAzElv(Mx + R, My, Mx, My, R).Elv);
    // A negative elevation lands where its magnitude would.
    EXPECT_EQ(AzElvToPixel(1, -0.3, Mx, My, R), AzElvToPixel(1, 0.3, Mx, My, R));
}

TEST(PositionViewProjection, SkyGreyFollowsItsCurve) {
    struct Case {
        double x;
        int low, high;
    };
    // Both bounds are included, so 0.8 accepts a grey of 17, 18 or 19. The samples crowd towards 1
    // because the curve climbs there: about 18 at 0.8, 67 at 0.9 and 133 at 0.95.
    for (const Case& c : {Case{0, 0, 0}, Case{0.5, 0, 6}, Case{0.707, 0, 6}, Case{0.8, 17, 19}, Case{0.85, 33, 35},
                          Case{0.9, 66, 68}, Case{0.95, 132, 134}, Case{1.0, 254, 255}}) {
        EXPECT_GE(SkyGrey(c.x), c.low) << c.x;
        EXPECT_LE(SkyGrey(c.x), c.high) << c.x;
    }
}

// Gives each test a scripted prompt and a mount made of plain fields. A test changes the fields,
// calls RefreshView or a mouse handler itself, then reads the picture, the title, the questions
// asked or the slews recorded.
class PositionViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUserPrompt(&prompt);
        std::lock_guard g(ProcessRecordsLock());
        // The mount records are global, so they are copied before the first change and TearDown
        // puts them back; without that, one test's mount kind or encoder setting would reach the
        // next test.
        saved = GeneralParameters;
        savedAxis1 = HardwareParametersAxis1;
        savedAxis2 = HardwareParametersAxis2;
        GeneralParameters.MounType = Equatorial_GermanMount;
        GeneralParameters.IsAbsoluteEnc = false;
        PublishRecords();
    }
    void TearDown() override {
        // The prompt is a member of the fixture, so its pointer is withdrawn before the fixture is
        // destroyed.
        platform::setUserPrompt(nullptr);
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters = saved;
        HardwareParametersAxis1 = savedAxis1;
        HardwareParametersAxis2 = savedAxis2;
        PublishRecords();
    }
    // The callbacks hold the fixture and read its fields at each call, so a test may change astro,
    // status or present after the view is made. The view must not outlive the fixture; here each
    // view is a local of its test.
    TMountAccess fakeMount() {
        TMountAccess a;
        a.Present = [this] { return present; };
        a.RetrieveInfos_ASTRO = [this](Tinfos_Astro_Positionner& i) { i = astro; };
        a.RetrieveInfosAXIS = [this](TAxisInfosData& a1, TAxisInfosData& a2) {
            a1 = axis1;
            a2 = axis2;
        };
        a.GlobalStatus = [this] { return status; };
        a.GetDestinations = [this](double& ra, double& dec, double& az, double& elv) {
            // Only the horizontal pair carries the destination, so the mark expected at destAz and
            // destElv can't come from the right ascension and declination.
            ra = dec = 0;
            az = destAz;
            elv = destElv;
        };
        a.MoveTo = [this](double ra, double dec) { slews.emplace_back(ra, dec); };
        return a;
    }
    void makeView(TFormDisplayPosTel& v) {
        v.Latitude = 45 * kDeg;
        // Longitudes count positive to the west, so this site lies 2° east.
        v.Longitude = -2 * kDeg;
        v.AxisThreadRunner = fakeMount();
        // With the timer stopped, refreshes come only from the test's own steps, which keeps the
        // counts of trail points and sky drawings exact.
        v.Timer->stop();
        v.resize(840, 840);
        v.InitParamImage();
    }
    QRgb pixel(const TFormDisplayPosTel& v, QPoint p) { return v.Picture().pixel(p); }

    scratch::SettingsDb db;
    platform::ScriptedPrompt prompt;
    TGeneral_Parameters saved;
    THardware_Parameters savedAxis1, savedAxis2;
    bool present = true;
    Tinfos_Astro_Positionner astro;
    TAxisInfosData axis1, axis2;
    TGlobalStatus status = Gstat_Tracking;
    double destAz = 0, destElv = 0;
    std::vector<std::pair<double, double>> slews;
};

TEST_F(PositionViewTest, PointerReadoutAndRightButtonSlewGoToThePointReleased) {
    TFormDisplayPosTel v;
    makeView(v);
    v.RefreshView();
    const QPoint moved(v.FMx, v.FMy - v.Frayon / 2);     // az 0, 60°
    // A different azimuth from the point hovered, so a slew computed from the last mouse move
    // would fail the checks below.
    const QPoint released(v.FMx + v.Frayon / 2, v.FMy);  // az 270, 60°
    v.ImagePosMouseMove(moved.x(), moved.y());
    EXPECT_TRUE(v.windowTitle().startsWith(QStringLiteral("Position de télescope : Az = 0.0°  Elv = 60.0° | AH = ")))
        << v.windowTitle().toStdString();
    prompt.scriptAnswers({true});
    v.ImagePosMouseUp(Qt::RightButton, released.x(), released.y());
    ASSERT_EQ(prompt.questions().size(), 1u);
    EXPECT_NE(prompt.questions()[0].find("AZ = 270.0 °  Elevation = 60.0 °"), std::string::npos)
        << prompt.questions()[0];
    ASSERT_EQ(slews.size(), 1u);
    // The slew's place is the released point's, for the site now.
    const THorizontalPlace h =
        RADecToAzElv(slews[0].first, slews[0].second, TLatitude{v.Latitude}, TWestLongitude{v.Longitude}, NowUTC());
    // The sky turns between the slew and this conversion, by at most 15 arcseconds a second here,
    // so 0.2° leaves many seconds of margin.
    EXPECT_NEAR(h.Azimuth / kDeg, 270, 0.2);
    EXPECT_NEAR(h.Elevation / kDeg, 60, 0.2);
    EXPECT_EQ(v.FXmouse, released.x());

    // "No" sends nothing; the left button does nothing at all.
    prompt.scriptAnswers({false});
    v.ImagePosMouseUp(Qt::RightButton, released.x(), released.y());
    v.ImagePosMouseUp(Qt::LeftButton, released.x(), released.y());
    EXPECT_EQ(slews.size(), 1u);
    // The refused slew accounts for the second question; the left button asked none.
    EXPECT_EQ(prompt.questions().size(), 2u);
    // Outside the horizon.
    v.ImagePosMouseUp(Qt::RightButton, v.FMx + v.Frayon + 3, v.FMy);
    EXPECT_EQ(prompt.messages(), (std::vector<std::string>{"Outside Frame"}));
    // Inside it without a mount: nothing.
    present = false;
    v.ImagePosMouseUp(Qt::RightButton, released.x(), released.y());
    EXPECT_EQ(prompt.questions().size(), 2u);
    // The centre pixel reads azimuth 0.
    v.ImagePosMouseMove(v.FMx, v.FMy);
    EXPECT_TRUE(v.windowTitle().contains(QStringLiteral("Az = 0.0°  Elv = 90.0°"))) << v.windowTitle().toStdString();
}

TEST_F(PositionViewTest, TrailGrowsOnMovesOnlyDropsTheOldestAndClearsOnResize) {
    TFormDisplayPosTel v;
    makeView(v);
    astro.AzimuthApp = 1.0;
    astro.HauteurApp = 0.6;
    v.RefreshView();
    v.RefreshView();
    // Two refreshes at the same place store a single point.
    EXPECT_EQ(v.IndexTrail, 1);
    // Below the horizon: no marker, but the trail takes it.
    astro.AzimuthApp = 2.0;
    astro.HauteurApp = -0.6;
    v.RefreshView();
    EXPECT_EQ(v.IndexTrail, 2);
    const QPoint below = AzElvToPixel(2.0, 0.6, v.FMx, v.FMy, v.Frayon);
    EXPECT_EQ(v.XposM[1], below.x());
    EXPECT_EQ(v.YposM[1], below.y());
    EXPECT_NE(pixel(v, below), qRgb(255, 0, 0));  // no marker
    // Both angles change at every step, so each refresh counts as a move.
    for (int i = 0; i < 600; ++i) {
        astro.AzimuthApp = i * 0.01;
        astro.HauteurApp = 0.2 + (i % 50) * 0.02;
        v.RefreshView();
    }
    EXPECT_EQ(v.IndexTrail, kTrailLength);
    const QPoint last = AzElvToPixel(599 * 0.01, 0.2 + (599 % 50) * 0.02, v.FMx, v.FMy, v.Frayon);
    EXPECT_EQ(v.XposM.back(), last.x());
    EXPECT_EQ(v.YposM.back(), last.y());
    // The two earlier points and these 600 make 602. With the point of i = 100 now in front, 102
    // have been dropped and 500 remain, those of i = 100 to 599.
    const QPoint oldest = AzElvToPixel(100 * 0.01, 0.2 + (100 % 50) * 0.02, v.FMx, v.FMy, v.Frayon);
    EXPECT_EQ(v.XposM.front(), oldest.x());
    v.resize(900, 880);
    QResizeEvent e(QSize(900, 880), QSize(840, 840));
    // Qt holds back the resize event of a widget that isn't shown, so the test sends it itself.
    QCoreApplication::sendEvent(&v, &e);
    EXPECT_EQ(v.IndexTrail, 1);  // cleared, then the refresh of the resize
    EXPECT_EQ(v.Flx, 900);
    // The radius follows the shorter side: 0.45 × 880 = 396, where the width would give 405.
    EXPECT_EQ(v.Frayon, 396);
    // An empty slot of the trail holds -100, and a single slot has been filled since the clearing.
    EXPECT_EQ(std::count(v.XposM.begin(), v.XposM.end(), -100), kTrailLength - 1);
}

TEST_F(PositionViewTest, MarkerColourPierTextPoleAndDestination) {
    struct Case {
        TMountType mount;
        TGermanSide side;
        QRgb colour;
    };
    // The side of the pier colours the marker on a German mount only: the fork on the east side
    // stays red.
    for (const Case& c : {Case{Equatorial_GermanMount, EastSideOfPier, qRgb(255, 255, 0)},
                          Case{Equatorial_GermanMount, WestSideOfPier, qRgb(255, 0, 0)},
                          Case{Equatorial_ForkMount, EastSideOfPier, qRgb(255, 0, 0)}}) {
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MounType = c.mount;
            PublishRecords();
        }
        TFormDisplayPosTel v;
        makeView(v);
        astro.AzimuthApp = 3.0;
        astro.HauteurApp = 0.7;
        astro.GermanSideCurrent = c.side;
        status = Gstat_SlewingTo;
        destAz = 1.0;
        destElv = 0.9;
        v.RefreshView();
        const QPoint P = AzElvToPixel(3.0, 0.7, v.FMx, v.FMy, v.Frayon);
        EXPECT_EQ(pixel(v, P), c.colour);
        const QPoint d = AzElvToPixel(1.0, 0.9, v.FMx, v.FMy, v.Frayon);
        EXPECT_EQ(pixel(v, d), qRgb(0, 255, 0));
        // The northern pole, white.
        EXPECT_EQ(pixel(v, AzElvToPixel(0, 45 * kDeg, v.FMx, v.FMy, v.Frayon)), qRgb(255, 255, 255));
    }
}

TEST_F(PositionViewTest, TheSkyIsDrawnOncePerSizeAndWithoutAMountOnlyTheSkyShows) {
    TFormDisplayPosTel v;
    makeView(v);
    present = false;
    v.RefreshView();
    v.RefreshView();
    v.RefreshView();
    EXPECT_EQ(v.SkyDrawings(), 1);
    EXPECT_EQ(v.IndexTrail, 0);
    // Inside 45° the sky is black; just inside the rim it is light.
    EXPECT_EQ(qGray(pixel(v, QPoint(v.FMx + 10, v.FMy + 30))), 0);
    // This point is about 375 pixels from the centre, some 0.99 of the 378-pixel radius.
    EXPECT_GT(qGray(pixel(v, QPoint(v.FMx + 40, v.FMy + v.Frayon - 5))), 150);
    // A southern site: pole "SP" south of the zenith.
    v.Latitude = -30 * kDeg;
    v.RefreshView();
    // The kept sky depends on the latitude as well as on the size, because the pole is drawn in
    // it.
    EXPECT_EQ(v.SkyDrawings(), 2);
    EXPECT_EQ(pixel(v, AzElvToPixel(kPi, 30 * kDeg, v.FMx, v.FMy, v.Frayon)), qRgb(255, 255, 255));
}

TEST_F(PositionViewTest, EncoderDialsOnAbsoluteEncoders) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.IsAbsoluteEnc = true;
        GeneralParameters.InitSetupAbsPurPos.ZeroAngleCod1 = 1000000;
        HardwareParametersAxis1.ParamsMiscION.NbStepsPerTour = 4000000;
        HardwareParametersAxis2.ParamsMiscION.NbStepsPerTour = 4000000;
        PublishRecords();
    }
    TFormDisplayPosTel v;
    makeView(v);
    astro.HauteurApp = 0.5;
    axis1.CodeurCount = 1000000;  // at its zero: the hands overlap at 90°
    v.RefreshView();
    // The dial fills a square a quarter of the view wide, in the bottom left corner one pixel from
    // the edges: s = 210, centre (106, 734), radius 86.
    const int s = 840 / 4;
    const int cx = 1 + s / 2, cy = 840 - s - 1 + s / 2;
    // Pixel rows count downwards, so 90° lies above the centre; the sample is at row 734 - 86 + 4
    // = 652, four pixels inside the circle.
    const int r = static_cast<int>(std::lround(s / 2.0 * 0.82));
    // The yellow hand (drawn last) at 90°, near the top of the outer circle.
    EXPECT_EQ(pixel(v, QPoint(cx, cy - r + 4)), qRgb(255, 255, 0));
}

}  // namespace
}  // namespace zarvik::testing
