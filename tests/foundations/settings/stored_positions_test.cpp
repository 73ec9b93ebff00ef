/*
 * Checks that positions, hand-pad settings and window places survive a trip through the settings
 * store. Most tests save through the public functions, load again and compare, then read single
 * values by name to pin the stored names and the readable texts beside the numbers. Others write
 * raw values first, to see how loading treats angles out of range or not finite. The last group
 * looks at the store as a whole: concurrent savers must not lose values, and a refused save must
 * leave no trace.
 */
#include "foundations/settings/general_settings.h"
#include "foundations/settings/settings_registry.h"
#include "foundations/settings/stored_positions.h"
#include "platform/clock.h"
#include "settings_test_support.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace zarvik {
namespace {

using platform::RegistryRead;

class StoredPositions : public testing::SettingsFixture {
protected:
    // The default "<absent>" sets a missing value apart from one stored as an empty string.
    std::string Text(const std::string& section, const std::string& name) {
        std::string s;
        ReadRegistryString(section, name, s, "<absent>");
        return s;
    }
};

// Days since 1899-12-30 of a UTC calendar time, computed apart from the code under test.
double DateTimeOf(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    using namespace std::chrono;
    // 2021-03-04 21:05:09 gives 44259 whole days plus 75909 / 86400, about 44259.8786.
    const auto days = sys_days(year{y} / m / d) - sys_days(year{1899} / 12 / 30);
    return days.count() + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

// Turns hours, minutes and seconds into radians, 12 h being pi. For a negative angle negate the
// result, as in -Hms(3, 15, 12.34), since a minus on the hours alone would leave minutes and
// seconds positive.
double Hms(double h, double m, double s) { return (h + m / 60 + s / 3600) * M_PI / 12; }

// The doubles are compared with EXPECT_EQ, so the store has to return them exactly and not through
// a rounded text. Encoder counts of both signs are used.
TEST_F(StoredPositions, TheLastKnownPositionComesBackAsTheReference) {
    TAxisInfosData a1, a2;
    a1.CodeurCount = -123456;
    a2.CodeurCount = 7654321;
    a1.PhaseAngle_deg = 12.5;
    a2.PhaseAngle_deg = 345.25;
    Tinfos_Astro_Positionner astro;
    astro.DateUTC = DateTimeOf(2021, 3, 4, 21, 5, 9);
    astro.AngleHorBeforePOM = -Hms(3, 15, 12.34);
    astro.Alpha_AppNFlip = Hms(1, 2, 3.456);
    // Minus half a degree has zero whole degrees, so the sign in "-00°30'00.00''" has to come from
    // the angle itself and not from its degree part.
    astro.Delta_AppNFlip = -0.5 * M_PI / 180;
    astro.GermanSideCurrent = WestSideOfPier;
    astro.AzimuthAppBeforePOM = 2.5;
    astro.HauteurAppBeforePOM = 0.6;
    // Values the snapshot holds but the store does not take.
    astro.Alpha_Apparent = 9;
    astro.AzimuthApp = 9;
    SaveLastKnownInfos(a1, a2, astro);

    TReferenceAstro_Pos r;
    LoadLastKnownInfos(false, r);
    EXPECT_EQ(r.DateRef, astro.DateUTC);
    EXPECT_EQ(r.Axes1_Encoder, -123456);
    EXPECT_EQ(r.Axes2_Encoder, 7654321);
    EXPECT_EQ(r.PhaseAxis1_deg, 12.5);
    EXPECT_EQ(r.PhaseAxis2_deg, 345.25);
    EXPECT_EQ(r.AHBeforePOM, astro.AngleHorBeforePOM);
    EXPECT_EQ(r.Alpha_App, astro.Alpha_AppNFlip);
    EXPECT_EQ(r.Delta_App, astro.Delta_AppNFlip);
    EXPECT_EQ(r.PierSideRef, WestSideOfPier);
    EXPECT_EQ(r.AZ_App, 2.5);
    EXPECT_EQ(r.ELV_App, 0.6);

    EXPECT_EQ(Text("\\lastknownInfos\\", "Alpha_App_friendly"), "01h02m03.456s");
    EXPECT_EQ(Text("\\lastknownInfos\\", "Delta_App_friendly"), "-00°30'00.00''");
    EXPECT_EQ(Text("\\lastknownInfos\\", "AngleHorBeforePOM_friendly"), "-03h15m12.340s");
    // Counting the rows catches a value added to or dropped from the save that none of the reads
    // above looks at.
    EXPECT_EQ(testing::DumpStore(db_.file()).size(), 16u);
}

TEST_F(StoredPositions, ADeclinationBeyondAPoleIsFoldedBack) {
    struct Case {
        double delta;
        // The expected values do not depend on this flag: 1.7 with 0.5 gives the same result in
        // its north and south rows.
        bool southern;
        double alpha;
        double expectDelta, expectAlpha;
    } cases[] = {
        {1.7, false, 0.5, M_PI - 1.7, 0.5 + M_PI},
        {-1.7, true, 4.0, -M_PI + 1.7, 4.0 - M_PI},
        {M_PI / 2, false, 1.0, M_PI / 2, 1.0},   // exactly at the pole: as read
        {-M_PI / 2, true, 1.0, -M_PI / 2, 1.0},
        {0.3, true, 6.0, 0.3, 6.0},
        // Crossing the other hemisphere's pole still gives a declination that exists.
        {1.7, true, 0.5, M_PI - 1.7, 0.5 + M_PI},
        {-1.7, false, 0.5, -M_PI + 1.7, 0.5 + M_PI},
        // More than half a turn: the same meridian circle, still ending between the poles.
        {10.0, false, 0.5, 3 * M_PI - 10.0, 0.5 + M_PI},
        {-10.0, true, 4.0, 10.0 - 3 * M_PI, 4.0 - M_PI},
        {2 * M_PI + 0.3, false, 1.0, 0.3, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.delta) + (c.southern ? " south" : " north"));
        // Written directly so that the test controls the raw angle. Each round overwrites the two
        // values of the round before.
        WriteRegisteryValue("\\lastknownInfos\\", "Delta_App", c.delta);
        WriteRegisteryValue("\\lastknownInfos\\", "Alpha_App", c.alpha);
        TReferenceAstro_Pos r;
        LoadLastKnownInfos(c.southern, r);
        // Folding adds multiples of pi in floating point, so the result is compared within a
        // tolerance and not exactly.
        EXPECT_NEAR(r.Delta_App, c.expectDelta, 1e-14);
        EXPECT_NEAR(r.Alpha_App, c.expectAlpha, 1e-14);
    }

    // NaN compares false with every limit, so range checks alone would let it through. The load
    // has to replace it with 0 and name the value in the error log.
    WriteRegisteryValue("\\lastknownInfos\\", "Delta_App", std::nan(""));
    TReferenceAstro_Pos r;
    LoadLastKnownInfos(false, r);
    EXPECT_EQ(r.Delta_App, 0) << "a stored NaN is not a position";
    EXPECT_NE(ErrorLogText().find("Delta_App"), std::string::npos);
}

TEST_F(StoredPositions, WithNothingStoredTheLastPositionIsNowAtTheZenith) {
    // Replaces the UTC source while this object lives, so the "now" used as the default date is a
    // known instant.
    platform::ScopedUtcSource clock([] {
        using namespace std::chrono;
        return platform::UtcTimePoint(sys_days(year{2026} / 12 / 13).time_since_epoch() + hours(7) + minutes(30));
    });
    TReferenceAstro_Pos r;
    // Set beforehand to show that a load with nothing stored overwrites the field with 0 instead
    // of leaving it.
    r.Axes1_Encoder = 99;
    LoadLastKnownInfos(false, r);
    // The tolerance is in days: 1e-9 day is about 0.09 ms.
    EXPECT_NEAR(r.DateRef, DateTimeOf(2026, 12, 13, 7, 30, 0), 1e-9);
    EXPECT_EQ(r.AZ_App, M_PI);
    EXPECT_EQ(r.ELV_App, M_PI / 2);
    EXPECT_EQ(r.Axes1_Encoder, 0);
    EXPECT_EQ(r.Alpha_App, 0);
    EXPECT_EQ(r.Delta_App, 0);
    EXPECT_EQ(r.PierSideRef, EastSideOfPier);
    // Loading defaults must not write them back, so the section still does not exist.
    EXPECT_FALSE(SectionExists("\\lastknownInfos"));
}

// The same reference is saved twice, first for an equatorial mount and then for an altazimuth one.
// The row count goes from 9 to 13, so the second save adds four names and rewrites the others in
// place.
TEST_F(StoredPositions, TheReferenceKeepsAzimuthAndElevationForAnAltazimuthMountOnly) {
    TReferenceAstro_Pos ref;
    ref.DateRef = DateTimeOf(2021, 3, 4, 21, 5, 9);
    // At three decimals 59.9996 s becomes 60.000, which carries through minutes and hours to 24 h
    // and is shown as 00h00m00.000s.
    ref.Alpha_App = Hms(23, 59, 59.9996);  // rounds up to the next day
    // At two decimals 59.999'' becomes 60.00'', which carries through 59' and turns 5 degrees into
    // 6.
    ref.Delta_App = (5 + 59.0 / 60 + 59.999 / 3600) * M_PI / 180;
    ref.AZ_App = 1.0;
    ref.ELV_App = 0.5;
    ref.Axes1_Encoder = 42;
    ref.PierSideRef = UnknowSideOfPier;

    SavePositionReference(ref, Equatorial_GermanMount);
    EXPECT_EQ(testing::DumpStore(db_.file()).size(), 9u);
    // Raw tells a missing value from a stored one, which a read with a default could not.
    EXPECT_EQ(Raw("\\Pos_Ref\\", "Azimuth").status, RegistryRead::Status::Missing);
    EXPECT_EQ(Text("\\Pos_Ref\\", "Date_ref_friendly"), "04/03/2021 21:05:09");
    EXPECT_EQ(Text("\\Pos_Ref\\", "Alpha_app_friendly"), "00h00m00.000s");
    EXPECT_EQ(Text("\\Pos_Ref\\", "Delta_app_friendly"), "+06°00'00.00''");

    SavePositionReference(ref, Altaz_Mount);
    EXPECT_EQ(testing::DumpStore(db_.file()).size(), 13u);
    double az = 0;
    ReadRegistryFloat("\\Pos_Ref\\", "Azimuth", az, 0);
    EXPECT_EQ(az, 1.0);
    // 0.5 rad is 28.64789 degrees: 0.64789 x 60 = 38.873 minutes, and 0.873 of a minute is 52.40
    // seconds.
    EXPECT_EQ(Text("\\Pos_Ref\\", "Elevation_friendly"), "+28°38'52.40''");
    std::uint8_t side = 0;
    ReadRegistryByte("\\Pos_Ref\\", "PierSide", side, 0);
    EXPECT_EQ(side, UnknowSideOfPier);
}

// Each axis reading is a validity flag with a number. Saving an invalid reading stores the flag
// but leaves the number already in the store.
TEST_F(StoredPositions, TheHomePositionKeepsOnlyValidReadings) {
    TAbsRecordInfos empty;
    // A valid-looking reading put in beforehand, which the load must replace with "not valid, -1".
    empty.Sector_Axe1 = {true, 5};
    LoadHomePosition(empty);
    EXPECT_EQ(empty.SideofPier, UnknowSideOfPier);
    EXPECT_EQ(empty.SideofPierRef, UnknowSideOfPier);
    EXPECT_EQ(empty.Sector_Axe1, (TIntBool{false, -1}));
    EXPECT_EQ(empty.Sector_Axe2, (TIntBool{false, -1}));
    EXPECT_EQ(empty.CodeurCountABS_Axe1, (TIntBool{false, 0}));
    EXPECT_EQ(empty.CodeurCountABS_Axe2, (TIntBool{false, 0}));
    EXPECT_EQ(empty.AH, 0);

    TAxisInfosData a1, a2;
    a1.Sector = {true, 3};
    a2.Sector = {true, 7};
    a1.CodeurCountABS = {true, -1000};
    a2.CodeurCountABS = {true, 2000};
    Tinfos_Astro_Positionner astro;
    astro.GermanSideCurrent = WestSideOfPier;
    astro.AngleHor = -0.25;
    astro.Alpha_Apparent = 1.5;
    astro.Delta_Apparent = 0.75;
    // The side in astro comes back as SideofPier and the last argument as SideofPierRef; they
    // differ here so that a swap would show.
    SaveHomePosition(a1, a2, astro, EastSideOfPier);

    // A later calibration whose axis-2 readings are missing keeps their old values.
    a2.Sector = {false, 99};
    a2.CodeurCountABS = {false, 99};
    // Only this axis-1 value changes, so reading 4 later proves the second save landed.
    a1.Sector = {true, 4};
    SaveHomePosition(a1, a2, astro, EastSideOfPier);

    TAbsRecordInfos home;
    LoadHomePosition(home);
    EXPECT_EQ(home.SideofPier, WestSideOfPier);
    EXPECT_EQ(home.SideofPierRef, EastSideOfPier);
    EXPECT_EQ(home.AH, -0.25);
    EXPECT_EQ(home.RA, 1.5);
    EXPECT_EQ(home.Delta, 0.75);
    EXPECT_EQ(home.Sector_Axe1, (TIntBool{true, 4}));
    EXPECT_EQ(home.CodeurCountABS_Axe1, (TIntBool{true, -1000}));
    // The flag is from the second save and the number from the first: 7 stays and 99 is not
    // stored.
    EXPECT_EQ(home.Sector_Axe2, (TIntBool{false, 7}));
    EXPECT_EQ(home.CodeurCountABS_Axe2, (TIntBool{false, 2000}));
}

// With nothing stored the four speeds are 3, 60, 600 and 10800.
TEST_F(StoredPositions, HandPadSpeedsAndStatusWindows) {
    std::array<double, 4> speeds{};
    LoadJoystickSpeeds(speeds);
    EXPECT_EQ(speeds, (std::array<double, 4>{3, 60, 600, 10800}));
    SaveJoystickSpeeds({1, 2, 3, 4.5});
    LoadJoystickSpeeds(speeds);
    EXPECT_EQ(speeds, (std::array<double, 4>{1, 2, 3, 4.5}));
    double third = 0;
    // The speed sections are numbered from 1, so Speed3 holds the array's element 2.
    ReadRegistryFloat("\\Joystick\\Speed3", "Speed", third, 0);
    EXPECT_EQ(third, 3);

    // The window number becomes a section name in decimal, and a negative coordinate must keep its
    // sign.
    SaveAdvWindowPosition(12, -5, 640);
    std::int32_t x = 0, y = 0;
    ReadRegistryInteger("\\AdvWindows\\12\\", "Xpos", x, 0);
    ReadRegistryInteger("\\AdvWindows\\12\\", "Ypos", y, 0);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 640);
}

// Without stored values the style is 1 and both hand-pad modes are on. Each mode is saved on its
// own, so changing one must leave the other alone.
TEST_F(StoredPositions, InterfaceStyleAndHandPadModes) {
    EXPECT_EQ(LoadSkinStyle(), 1);
    // Both start as false, so the true values below can only come from the load.
    bool ns = false, eo = false;
    LoadHandPadModes(ns, eo);
    EXPECT_TRUE(ns);
    EXPECT_TRUE(eo);

    SaveSkinStyle(3);
    SaveHandPadNSMode(false);
    LoadHandPadModes(ns, eo);
    EXPECT_FALSE(ns);
    EXPECT_TRUE(eo);
    SaveHandPadEOMode(false);
    SaveHandPadNSMode(true);
    LoadHandPadModes(ns, eo);
    EXPECT_TRUE(ns);
    EXPECT_FALSE(eo);
    EXPECT_EQ(LoadSkinStyle(), 3);
    // The names and kinds others read.
    std::int32_t style = 0;
    ReadRegistryInteger("\\Interface\\", "SkinStyle", style, 0);
    EXPECT_EQ(style, 3);
    // The variable and the default are both true, so false can only come from the store.
    bool stored = true;
    ReadRegistryBool("\\Joystick\\", "EO_mode", stored, true);
    EXPECT_FALSE(stored);
}

// One thread stores positions, one loads settings and four save window places, all on the same
// store. Afterwards every window place must be present, the two encoders must agree and the error
// log must be empty.
TEST_F(StoredPositions, SeveralThreadsSavingAndLoadingAtOnceLoseNothing) {
    constexpr int kWriters = 4, kEach = 12;
    std::atomic<bool> stop{false};
    // The status timer stores the last position while the window loads settings.
    std::thread statusTimer([&] {
        TAxisInfosData a1, a2;
        Tinfos_Astro_Positionner astro;
        TReferenceAstro_Pos ref;
        while (!stop) {
            // Both counts are made equal before the save, so a stored pair that differs would mix
            // two ticks.
            ++a1.CodeurCount;
            a2.CodeurCount = a1.CodeurCount;
            // The transaction spans both saves of a tick and is committed once, after the second.
            SettingsTransaction tick;
            SaveLastKnownInfos(a1, a2, astro);
            SavePositionReference(ref, Equatorial_GermanMount);
            tick.Commit();
        }
    });
    std::thread window([&] {
        while (!stop) LoadGeneralParameters(0, 0, 0);
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t)
        writers.emplace_back([t] {
            // Window numbers run from t * 100 to t * 100 + 11, so no two writers share a section
            // and a wrong value means a lost or misplaced save.
            for (int i = 0; i < kEach; ++i) SaveAdvWindowPosition(static_cast<std::uint16_t>(t * 100 + i), t, i);
        });
    // The writers are joined before stop is set, which keeps the other two threads looping until
    // the last writer is done.
    for (auto& w : writers) w.join();
    stop = true;
    statusTimer.join();
    window.join();

    for (int t = 0; t < kWriters; ++t)
        for (int i = 0; i < kEach; ++i) {
            // No writer stores -1, so a lost value shows as -1 and cannot pass for an expected
            // one.
            std::int32_t x = -1, y = -1;
            const std::string key = "\\AdvWindows\\" + std::to_string(t * 100 + i) + "\\";
            ReadRegistryInteger(key, "Xpos", x, -1);
            ReadRegistryInteger(key, "Ypos", y, -1);
            EXPECT_EQ(x, t) << key;
            EXPECT_EQ(y, i) << key;
        }
    // Both encoders of the last tick were stored together.
    TReferenceAstro_Pos last;
    LoadLastKnownInfos(false, last);
    // A count above zero shows that at least one tick was committed; without it two defaults of 0
    // would also be equal.
    EXPECT_GT(last.Axes1_Encoder, 0);
    EXPECT_EQ(last.Axes1_Encoder, last.Axes2_Encoder);
    EXPECT_EQ(ErrorLogText(), "");
}

// An angle stored as no number gives its default, and the error log names it.
TEST_F(StoredPositions, AStoredAngleThatIsNotANumberGivesItsDefault) {
    const double nan = std::nan("");
    // Member pointers tie each stored name to the field it is saved from and the field it is
    // loaded into, whose names differ, as AzimuthAppBeforePOM and AZ_App do.
    struct Case {
        const char* name;
        double Tinfos_Astro_Positionner::*stored;
        double TReferenceAstro_Pos::*loaded;
        double def;
    } cases[] = {
        {"AngleHorBeforePOM", &Tinfos_Astro_Positionner::AngleHorBeforePOM, &TReferenceAstro_Pos::AHBeforePOM, 0.0},
        {"Alpha_App", &Tinfos_Astro_Positionner::Alpha_AppNFlip, &TReferenceAstro_Pos::Alpha_App, 0.0},
        {"Delta_App", &Tinfos_Astro_Positionner::Delta_AppNFlip, &TReferenceAstro_Pos::Delta_App, 0.0},
        {"AZ_App", &Tinfos_Astro_Positionner::AzimuthAppBeforePOM, &TReferenceAstro_Pos::AZ_App, M_PI},
        {"ELV_App", &Tinfos_Astro_Positionner::HauteurAppBeforePOM, &TReferenceAstro_Pos::ELV_App, M_PI / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tinfos_Astro_Positionner astro;
        astro.Alpha_AppNFlip = 1;
        astro.Delta_AppNFlip = 0.5;
        astro.AzimuthAppBeforePOM = 2;
        astro.HauteurAppBeforePOM = 0.25;
        astro.AngleHorBeforePOM = -1;
        // All five angles have finite values above; only the one under test is overwritten with
        // NaN.
        astro.*c.stored = nan;
        SaveLastKnownInfos({}, {}, astro);
        TReferenceAstro_Pos r;
        LoadLastKnownInfos(false, r);
        EXPECT_EQ(r.*c.loaded, c.def);
        // The neighbours must keep their stored 1.0 and 0.25: one bad angle does not send the
        // whole position back to defaults.
        EXPECT_EQ(r.Alpha_App, c.loaded == &TReferenceAstro_Pos::Alpha_App ? 0.0 : 1.0);
        EXPECT_EQ(r.ELV_App, c.loaded == &TReferenceAstro_Pos::ELV_App ? M_PI / 2 : 0.25);
        // The log grows from case to case, but each case looks for its own value name, so an
        // earlier entry cannot satisfy it.
        EXPECT_NE(ErrorLogText().find(std::string(c.name) + " (valeur non finie)"), std::string::npos) << ErrorLogText();
    }
}

// Each save lands whole or not at all: another program's rule refuses the
// last value a save writes, and the store stays as the save before it left it.
TEST_F(StoredPositions, ASaveThatFailsPartWayLeavesTheStoreAsItWas) {
    TAxisInfosData a1, a2;
    a1.CodeurCount = 11;
    a2.CodeurCount = 22;
    a1.Sector = {true, 3};
    a2.Sector = {true, 7};
    a1.CodeurCountABS = {true, -1000};
    a2.CodeurCountABS = {true, 2000};
    Tinfos_Astro_Positionner astro;
    astro.DateUTC = DateTimeOf(2021, 3, 4, 21, 5, 9);
    astro.Alpha_AppNFlip = astro.Alpha_Apparent = 1.5;
    astro.Delta_AppNFlip = astro.Delta_Apparent = 0.25;
    TReferenceAstro_Pos ref;
    ref.Axes1_Encoder = 5;
    ref.Alpha_App = 1.25;
    ref.AZ_App = 2;
    ref.ELV_App = 0.5;
    // Every save once, then a second save of other values that is refused.
    const auto saveAll = [&](double shift) {
        TReferenceAstro_Pos r = ref;
        r.Alpha_App += shift;
        r.ELV_App += shift;
        SavePositionReference(r, Altaz_Mount);
        Tinfos_Astro_Positionner s = astro;
        s.Delta_AppNFlip += shift;
        s.Delta_Apparent += shift;
        s.AngleHor += shift;
        SaveLastKnownInfos(a1, a2, s);
        SaveHomePosition(a1, a2, s, EastSideOfPier);
        SaveJoystickSpeeds({1 + shift, 2, 3, 4});
        SaveAdvWindowPosition(12, static_cast<std::int32_t>(shift * 10), 640);
    };
    // The trigger used below fires on updates only, so every value needs a row before the refused
    // saves run.
    saveAll(0);

    struct Case {
        const char* what;
        const char* refused;  // the condition on the value the store refuses to take
        std::function<void()> save;
    };
    // Each save uses values other than those stored, some by swapping the axes, so any part that
    // landed would show in the dump.
    const Case cases[] = {
        {"reference", "NEW.name = 'Delta_app_friendly'", [&] {
             TReferenceAstro_Pos r = ref;
             r.Alpha_App = 2.5;
             r.ELV_App = 0.75;
             SavePositionReference(r, Altaz_Mount);
         }},
        {"last known position", "NEW.name = 'Delta_App_friendly'", [&] {
             Tinfos_Astro_Positionner s = astro;
             s.Delta_AppNFlip = -0.5;
             SaveLastKnownInfos(a2, a1, s);
         }},
        {"home position", "NEW.name = 'CodeurCountABSValue_Axe2'", [&] {
             Tinfos_Astro_Positionner s = astro;
             s.AngleHor = 1;
             SaveHomePosition(a2, a1, s, WestSideOfPier);
         }},
        {"hand-pad speeds", "NEW.key_folded LIKE '%speed4'", [&] { SaveJoystickSpeeds({5, 6, 7, 8}); }},
        {"status window", "NEW.name = 'Ypos'", [&] { SaveAdvWindowPosition(12, 99, 99); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken afresh for each case, before the rule is added.
        const testing::StoreDump before = testing::DumpStore(db_.file());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_.file().c_str(), &db), SQLITE_OK);
        // A trigger belongs to the database file, so one created on this connection also binds the
        // store's own. RAISE(ABORT) undoes only the statement that failed, not earlier ones in the
        // same transaction; those the save has to roll back itself.
        const std::string refuse = std::string("CREATE TRIGGER refuse_update BEFORE UPDATE ON registry_values WHEN ") +
                                   c.refused + " BEGIN SELECT RAISE(ABORT, 'disk says no'); END;";
        ASSERT_EQ(sqlite3_exec(db, refuse.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_THROW(c.save(), ESettingsWrite);
        // Comparing the whole dump also catches a change to a value the save was not meant to
        // touch.
        EXPECT_TRUE(testing::DumpStore(db_.file()) == before) << "part of a failed save landed";
        // The rule must go before the next round, which creates a trigger of the same name and
        // needs its other updates accepted.
        ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER refuse_update", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // With the rule gone the same saves land.
    saveAll(1);
    TReferenceAstro_Pos back;
    LoadLastKnownInfos(false, back);
    // 0.25 + 1 is exact in binary and below pi/2, so it comes back equal and is not folded.
    EXPECT_EQ(back.Delta_App, 1.25);
}

}  // namespace
}  // namespace zarvik
