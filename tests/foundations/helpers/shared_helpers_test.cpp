/*
 * Pins the exact results of small helpers for names, fields, mount sides, numbers, accounts and
 * program arguments, mostly against literal values. Several cases work through shared state: they
 * set the general parameters, a registry setting, the program arguments or the clock source, then
 * call the helper that depends on it. The account test needs the default account list in place
 * when it starts.
 */
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/command_line.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/settings/developer_accounts.h"
#include "foundations/settings/settings_registry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "platform/clock.h"
#include "platform/process_info.h"

using namespace zarvik;

// Letters are upper-cased, accented ones too, and each forbidden character gives its own
// underscore: the seven between z and w stay seven.
TEST(SharedHelpers, SanitizeFileName) {
    EXPECT_EQ(SanitizeFileName("a/b:c"), "A_B_C");
    EXPECT_EQ(SanitizeFileName(""), "No_Name");
    EXPECT_EQ(SanitizeFileName("x\\y*z?\"<>|=;w"), "X_Y_Z_______W");
    EXPECT_EQ(SanitizeFileName("iss (zarya)"), "ISS (ZARYA)");
    EXPECT_EQ(SanitizeFileName("comète é"), "COMÈTE É");
    EXPECT_EQ(SanitizeFileName("../../etc"), ".._.._ETC");  // no path can escape the folder
    // Dots survive inside a longer name, but a name that is only the parent folder falls back to
    // the same text as an empty one.
    EXPECT_EQ(SanitizeFileName(".."), "No_Name");
    // The overlong pair gives the single underscore and the two controls leave nothing. The
    // literal is split because b is a hex digit and would otherwise extend the \x01 escape.
    EXPECT_EQ(SanitizeFileName("a\xC0\x8A\x01" "b\xC2\x85"), "A_B");  // overlong line feed, C0 and C1 controls
}

// A malformed sequence in a field is one "?", never the control character
// a lax decoder would make of an overlong form.
TEST(SharedHelpers, ExtractFieldReadsOverlongFormsAsUnknown) {
    // C0 BB is the overlong form of 3B, the semicolon itself: a decoder accepting it would end the
    // field after a.
    EXPECT_EQ(ExtractField("a\xC0\xBB" "b;c", 1, ';'), "a?b");
}

// Each malformed sequence, whatever the bytes it spans, is one "_" in a file
// name and one "?" in a field.
TEST(SharedHelpers, AMalformedSequenceIsOneCharacterInNamesAndFields) {
    struct Case {
        const char* name;
        std::string bad;
        std::string after;  // what follows the sequence
    };
    // ED A0 80 would encode U+D800 and F4 90 80 80 would encode U+110000. In the fourth row the
    // parenthesis is not a continuation byte, so it must survive as a character of its own.
    const Case cases[] = {
        {"overlong", "\xC0\x8A", "b"},
        {"surrogate", "\xED\xA0\x80", "b"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "b"},
        {"cut short by a plain byte", "\xE2\x82", "(b"},
        {"stray continuation byte", "\x80", "b"},
        {"lead byte past F7", "\xF8", "b"},
        {"cut short at the end", "\xF0\x9F\x98", ""},
    };
    for (const Case& c : cases) {
        std::string upper = c.after;
        // The cast matters because toupper is undefined for negative char values other than EOF.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(SanitizeFileName("a" + c.bad + c.after), "A_" + upper) << c.name;
        EXPECT_EQ(ExtractField("x;a" + c.bad + c.after, 2, ';'), "a?" + c.after) << c.name;
    }
}

// Fields count from 1 and runs of separators count as one, so the leading semicolons do not make
// 12 the third field. Blanks around a field are dropped, an index out of range gives an empty
// text, and a field stops at 255 characters.
TEST(SharedHelpers, ExtractField) {
    const std::string text = ";;12;;  ab ;x";
    EXPECT_EQ(ExtractField(text, 1, ';'), "12");
    EXPECT_EQ(ExtractField(text, 2, ';'), "ab");
    EXPECT_EQ(ExtractField(text, 3, ';'), "x");
    EXPECT_EQ(ExtractField(text, 4, ';'), "");
    EXPECT_EQ(ExtractField(text, 0, ';'), "");
    EXPECT_EQ(ExtractField("IH = 1.5e-4\r", 2, '='), "1.5e-4");  // CR of a CRLF file is a control character
    EXPECT_EQ(ExtractField("a=\t b \t", 2, '='), "b");
    EXPECT_EQ(ExtractField("", 1, '='), "");
    EXPECT_EQ(ExtractField(std::string(300, 'z'), 1, ';').size(), 255u);
    EXPECT_EQ(ExtractField("a;€ ✓", 2, ';'), "€ ?");  // outside the Western code page
}

TEST(SharedHelpers, AxisAndSideTexts) {
    EXPECT_EQ(AxisCoordinateName(1, Equatorial_GermanMount), "Alpha");
    EXPECT_EQ(AxisCoordinateName(2, Equatorial_ForkMount), "Delta");
    EXPECT_EQ(AxisCoordinateName(1, Altaz_Mount), "Azimut");
    EXPECT_EQ(AxisCoordinateName(2, Altaz_Mount), "Elevation");
    EXPECT_EQ(AxisCoordinateName(3, Altaz_Mount), "?");
    EXPECT_EQ(AxisCoordinateName(1, static_cast<TMountType>(7)), "?");

    // An axis without a name leaves the caller's string untouched, so the text is seeded first to
    // make that visible.
    std::string t = "unchanged";
    AxisNameText(4, Altaz_Mount, t);
    EXPECT_EQ(t, "unchanged");
    AxisNameText(1, Altaz_Mount, t);
    EXPECT_EQ(t, "Axe Azimutal");
    AxisNameText(2, Equatorial_GermanMount, t);
    EXPECT_EQ(t, "Axe Delta");
    AxisNameText(3, Equatorial_GermanMount, t);
    EXPECT_EQ(t, "Axe Derotateur");

    std::string s = "kept";
    // Both sides together have no text and keep the old string, whereas the unknown side does
    // overwrite it.
    GermanSideText(BothSideofPier, s);
    EXPECT_EQ(s, "kept");
    GermanSideText(EastSideOfPier, s);
    EXPECT_EQ(s, "coté Est");
    GermanSideText(WestSideOfPier, s);
    EXPECT_EQ(s, "coté Ouest");
    GermanSideText(UnknowSideOfPier, s);
    EXPECT_EQ(s, "Inconnue");

    EXPECT_EQ(OppositeGermanSide(EastSideOfPier), WestSideOfPier);
    EXPECT_EQ(OppositeGermanSide(WestSideOfPier), EastSideOfPier);
    EXPECT_EQ(OppositeGermanSide(BothSideofPier), UnknowSideOfPier);
    EXPECT_EQ(BoolToOuiNon(true), "OUI");
    EXPECT_EQ(BoolToOuiNon(false), "NON");
}

TEST(SharedHelpers, GermanSideForHourAngle) {
    // Five minutes of solar time as an hour angle: 1.25° times the sidereal rate, about 0.02188
    // rad. The limits passed below are in minutes, so 0 and 10 leave a zone between them where
    // both sides are possible.
    const double fiveMin = 5.0 / 60 * 15 * 1.00273790935079367 * M_PI / 180;
    EXPECT_EQ(GermanSideForHourAngle(-0.1, 0, 10), WestSideOfPier);
    EXPECT_EQ(GermanSideForHourAngle(0.0, 0, 10), WestSideOfPier);
    EXPECT_EQ(GermanSideForHourAngle(fiveMin, 0, 10), BothSideofPier);
    EXPECT_EQ(GermanSideForHourAngle(2 * fiveMin, 0, 10), EastSideOfPier);
    EXPECT_EQ(GermanSideForHourAngle(std::nan(""), 0, 10), EastSideOfPier);
    // Overlapping limits: the west test wins.
    EXPECT_EQ(GermanSideForHourAngle(2 * fiveMin, 30, 10), EastSideOfPier);
    // Five minutes is below both limits, so only West remains; with limits 0 and 10 the same angle
    // gave both sides.
    EXPECT_EQ(GermanSideForHourAngle(fiveMin, 30, 10), WestSideOfPier);

    {
        // The lock covers the change and its publication and is released before the call below,
        // which takes its limits from these parameters instead of arguments.
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.GermanSetup.Degt_Est_Min = 0;
        GeneralParameters.GermanSetup.Degt_West_Min = 10;
        PublishRecords();
    }
    EXPECT_EQ(GermanSideForHourAngle(fiveMin), BothSideofPier);
}

TEST(SharedHelpers, NumberTexts) {
    struct Case { std::int32_t n; const char* text; };
    for (const Case c : {Case{1234567, "1 234 567"}, {-1000, "-1 000"}, {1234567890, "1234 567 890"}, {999, "999"},
                         {-999999, "-999 999"}, {0, "0"}, {std::numeric_limits<std::int32_t>::min(), "-2147 483 648"}})
        EXPECT_EQ(IntToStrGrouped(c.n), c.text);
    EXPECT_EQ(PowerText(0.25), "250 mW");
    EXPECT_EQ(PowerText(12.34), "12.3 W");
    EXPECT_EQ(PowerText(1.0), "1.0 W");
    EXPECT_EQ(PowerText(std::nan("")), "nan W");
    EXPECT_NEAR(RadToArcmin(M_PI / 180.0), 60.0, 1e-12);
}

TEST(SharedHelpers, PhaseDegreesReduction) {
    struct Case { double in, out; };
    // Positive whole turns end at 360 and negative ones at 0. The helpers qualifier matters: the
    // other NormalizeDegrees turns 360 into 0.
    for (const Case c : {Case{720, 360}, {360, 360}, {361, 1}, {-10, 350}, {-720, 0}, {0, 0}}) {
        double d = c.in;
        helpers::NormalizeDegrees(d);
        EXPECT_DOUBLE_EQ(d, c.out) << c.in;
    }
    // Damaged values end at once instead of looping for ever.
    for (double huge : {1e20, -3.5e300, std::numeric_limits<double>::infinity()}) {
        double d = huge;
        helpers::NormalizeDegrees(d);
        // NaN is accepted because an infinite angle has no remainder.
        EXPECT_TRUE(std::isnan(d) || (d >= 0.0 && d <= 360.0)) << huge;
    }
}

TEST(SharedHelpers, SecondsOfDayFromTheClock) {
    using namespace std::chrono;
    const platform::UtcTimePoint t{sys_days{year{2021} / 3 / 4}.time_since_epoch() + hours(21) + minutes(5) +
                                   seconds(9) + milliseconds(250)};
    // The lambda refers to t, which is declared first and so outlives the replaced source. The
    // expected text is 21 × 3600 + 5 × 60 + 9.25 = 75909.25.
    platform::ScopedUtcSource s([&] { return t; });
    EXPECT_EQ(UTCSecondsOfDayText(), "75909.25");
}

TEST(SharedHelpers, DeveloperAccessComesFromTheAccountSetting) {
    if (platform::isTracerAttached()) GTEST_SKIP() << "under a debugger everyone is a developer";
    EXPECT_EQ(DeveloperAccountNames(), (std::vector<std::string>{"quimbert", "TLWXER"}));
    WriteRegisteryValue("\\General\\", "DeveloperAccounts", "someone_else");
    EXPECT_FALSE(IsDeveloperUser());
    // The blanks around the user name check that list entries are trimmed before they are
    // compared.
    WriteRegisteryValue("\\General\\", "DeveloperAccounts", "someone_else; " + platform::userName() + " ");
    EXPECT_TRUE(IsDeveloperUser());
    WriteRegisteryValue("\\General\\", "DeveloperAccounts", ";;");
    EXPECT_TRUE(DeveloperAccountNames().empty());
    EXPECT_FALSE(IsDeveloperUser());
    // Puts the default list back so that later tests do not inherit the empty one.
    WriteRegisteryValue("\\General\\", "DeveloperAccounts", kDefaultDeveloperAccounts);
    EXPECT_FALSE(IsDebuggerMode());
}

TEST(SharedHelpers, CommandLine) {
    // The program name is parameter 0 and is not counted, so three entries give a count of 2.
    SetProgramArguments({"prog", "/userstd", "x"});
    EXPECT_EQ(ParamStr(0), "prog");
    EXPECT_EQ(ParamStr(1), "/userstd");
    EXPECT_EQ(ParamStr(5), "");
    EXPECT_EQ(ParamCount(), 2);
    SetProgramArguments(std::vector<std::string>{});
    // With not even a program name the count stays at 0 instead of dropping to -1.
    EXPECT_EQ(ParamCount(), 0);
}

TEST(SharedHelpers, TimestampsAndVersions) {
    EXPECT_THROW(GetLinkTimestamp("/nonexistent/file"), std::system_error);
    // On Linux this path is the running test binary, so both the link time and the version text
    // below are its own.
    const TDateTime t = GetLinkTimestamp("/proc/self/exe");
    EXPECT_GT(t, 44000.0);  // after 2020
    EXPECT_EQ(GetVersionText("/proc/self/exe"), "Version  1.0.0 build 1");
    // A file without the version text gives an empty string, unlike the missing file above, which
    // throws.
    EXPECT_EQ(GetVersionText("/bin/sh"), "");
    EXPECT_EQ(GetBuildDateText().size(), 10u);
    EXPECT_EQ(StyleTextColor(), 0x000000u);  // skin 0
}
