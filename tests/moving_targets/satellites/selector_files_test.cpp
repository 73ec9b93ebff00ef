// Files and stored values of the satellite selector: programming-period
// dates and choice, TLE text files, the prediction file, the horizon profile
// and the satellite loop settings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/astro/astro_computations.h"
#include "foundations/records/mount_records.h"
#include "foundations/settings/settings_registry.h"
#include "moving_targets/satellites/pass_details.h"
#include "moving_targets/satellites/pass_trajectory.h"
#include "moving_targets/satellites/satellite_folders.h"
#include "moving_targets/satellites/selector_files.h"
#include "pass_test_support.h"
#include "platform/clock.h"
#include "tests/platform/scratch_settings_db.h"

namespace zarvik {
namespace {

namespace fs = std::filesystem;
using namespace pass_test;

// Tests of the satellite selector's reading, writing and naming functions, run against real files
// in scratch folders and a settings store. The helpers build dates, fake the clock and read files
// back as raw bytes, so that line endings and leftovers count in a comparison. Most tests walk a
// table of inputs and expected results, and a refused input must give a runtime_error, in several
// cases with its exact text. The two TLE lines declared here are the valid base, which other tests
// use whole or spoil in one field.
constexpr char kLine1[] = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
constexpr char kLine2[] = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";

// Builds the expected dates from calendar fields, so a test does not depend on the text parser it
// checks. Omitted time fields are zero, which makes a date alone mean midnight.
TDateTime Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    TSystemTime st{};
    st.wYear = static_cast<std::uint16_t>(y), st.wMonth = static_cast<std::uint16_t>(mo);
    st.wDay = static_cast<std::uint16_t>(d), st.wHour = static_cast<std::uint16_t>(h);
    st.wMinute = static_cast<std::uint16_t>(mi), st.wSecond = static_cast<std::uint16_t>(s);
    st.wMilliseconds = static_cast<std::uint16_t>(ms);
    return SystemTimeToDateTimeUTC(st);
}

platform::UtcTimePoint TimePointOf(TDateTime t) {
    // 1899-12-30 is 25569 days before 1970-01-01.
    const auto ns = static_cast<long long>(std::llround((t - 25569.0) * 86400.0 * 1e9));
    return platform::UtcTimePoint(std::chrono::nanoseconds(ns));
}

// Gives an empty folder under a path that holds the process id, so test processes running side by
// side do not share files. Any earlier folder of that name is deleted first: two calls with the
// same name in one process wipe the first one's files.
fs::path ScratchFolder(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("zarvik_selector_" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Binary mode keeps "\r\n" as two bytes on every platform. A file that cannot be opened reads as
// an empty string, not as an error.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces any existing content. The stream closes on return, so the text is in the file before
// the code under test opens it.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The parser goes by character positions: outer blanks are dropped, any separator will do, and a
// "Z" after the milliseconds is ignored. The milliseconds themselves are required.
TEST(SelectorFiles, XmlDates) {
    EXPECT_DOUBLE_EQ(ParseXmlDate("2024-05-01T12:34:56.789"), Date(2024, 5, 1, 12, 34, 56, 789));
    EXPECT_DOUBLE_EQ(ParseXmlDate("  2024-05-01T00:00:00.000 \n"), Date(2024, 5, 1));
    EXPECT_DOUBLE_EQ(ParseXmlDate("2024/05/01 12:34:56,789Z"), Date(2024, 5, 1, 12, 34, 56, 789));  // separators unchecked
    // Each entry breaks one rule, such as absent milliseconds, 30 February, hour 24, minute 60,
    // month 13 or a letter in place of a digit.
    for (const std::string bad : {"2024-05-01T12:34:56", "2024-02-30T00:00:00.000", "2024-05-01T24:00:00.000",
                                  "2024-05-01T12:60:00.000", "2024-13-01T00:00:00.000", "2024-05-0xT00:00:00.000",
                                  "", "0000-01-01T00:00:00.000"}) {
        try {
            ParseXmlDate(bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            // The message must end with the input exactly as it was passed in.
            EXPECT_EQ(std::string(e.what()), "XML decoding date error : " + bad);
        }
    }
}

TEST(SelectorFiles, PeriodInForce) {
    // Two one-day periods with a gap from 2 May to 4 May, so the table below can probe inside a
    // period, on each boundary, in the gap and outside both.
    const TATLE_t periods = {MakeProgrammingPeriod("ISS", Date(2024, 5, 1), Date(2024, 5, 2), kLine1, kLine2),
                             MakeProgrammingPeriod("ISS", Date(2024, 5, 4), Date(2024, 5, 5), kLine1, kLine2)};
    // The period length is in minutes, one day being 1440. DateTLE is the middle of the period, so
    // 4 May to 5 May gives 4 May at 12:00.
    EXPECT_DOUBLE_EQ(periods[0].DeltaDateMin, 1440.0);
    EXPECT_DOUBLE_EQ(periods[1].ElemSat.DateTLE, Date(2024, 5, 4, 12));
    EXPECT_EQ(periods[0].OrbElemStr[0].str(), "ISS");
    struct Case {
        TDateTime now;
        std::size_t index;
        TPeriodNotice notice;
    };
    // A period excludes its start and includes its end. At 4 May 00:00:00 the first period still
    // holds, and one second later the second takes over. Notices concern only the whole range:
    // before the first start is TooEarly, after the last end is Expired, and both exact limits
    // stay silent.
    const std::vector<Case> cases = {
        {Date(2024, 5, 1, 6), 0, TPeriodNotice::None},
        {Date(2024, 5, 3), 0, TPeriodNotice::None},         // in the gap: the first
        {Date(2024, 5, 2), 0, TPeriodNotice::None},         // at an end: that period
        {Date(2024, 5, 4), 0, TPeriodNotice::None},         // at a start: not that period
        {Date(2024, 5, 4, 0, 0, 1), 1, TPeriodNotice::None},
        {Date(2024, 5, 5), 1, TPeriodNotice::None},
        {Date(2024, 5, 1), 0, TPeriodNotice::None},         // the very start of the first: no message
        {Date(2024, 5, 5, 0, 0, 1), 1, TPeriodNotice::Expired},
        {Date(2024, 4, 30), 0, TPeriodNotice::TooEarly},
    };
    for (const auto& c : cases) {
        const auto choice = ChooseProgrammingPeriod(periods, c.now, "/data/iss.xml");
        EXPECT_EQ(choice.Index, c.index) << c.now;
        EXPECT_EQ(choice.Notice, c.notice) << c.now;
    }
    // The date shown is the end of the last period, 5 May, and not its DateTLE of 4 May at noon.
    // The early message below uses the start of the first period in the same way.
    EXPECT_EQ(ChooseProgrammingPeriod(periods, Date(2024, 6, 1), "/data/iss.xml").Text,
              "Le fichier /data/iss.xml a expiré, la date du dernier TLE est 05/05/2024 00:00:00");
    EXPECT_EQ(ChooseProgrammingPeriod(periods, Date(2024, 4, 1), "/data/iss.xml").Text,
              "Le fichier /data/iss.xml est trop en avance, la date du premier TLE est 01/05/2024 00:00:00");
}

TEST(SelectorFiles, TleTextFileTakesTheCurrentTimeAsItsDate) {
    const fs::path dir = ScratchFolder("tle");
    const TDateTime now = Date(2026, 12, 13, 10, 20, 30);
    // The lambda holds a reference to now, so now must be declared before the clock and outlive
    // it.
    platform::ScopedUtcSource clock([&] { return TimePointOf(now); });
    // The file mixes two things the reader must cope with: "\r\n" line ends, and text past column
    // 69 of the first element line.
    WriteText(dir / "iss.txt", std::string("ISS (ZARYA)\r\n") + kLine1 + "EXTRA BEYOND 69\r\n" + kLine2 + "\r\n");
    const TElemSat elem = ReadTleTextFile((dir / "iss.txt").string(), NowUTC());
    // The date comes from the argument, not from the epoch in the element line, which is day 264
    // of 2008. The tolerance of 1e-9 day is about 86 microseconds and covers the rounding in
    // TimePointOf.
    EXPECT_NEAR(elem.DateTLE, now, 1e-9);
    EXPECT_EQ(elem.NameSat.str(), "ISS (ZARYA)");
    // Only the first 69 characters are kept, so the extra text must be gone.
    EXPECT_EQ(elem.RawTLE[1].str(), kLine1);
    EXPECT_EQ(elem.catnr.str(), "25544");
    // The pass details show that date after the TLE lines.
    TPassageSat pass;
    pass.DateUp = DateTimeOfJulianDate(kStartJulianDate);
    pass.DateDown = pass.DateUp + 2.0 / 86400;
    pass.GoesDown = true;
    EXPECT_EQ(ComputePassDetails(elem, Site(), pass).Lines.back(), "TLE DATE considered (UTC) : 13/12/2026 10:20:30");

    // A name and one element line only: without the second element line the file is refused, as is
    // a path that does not exist.
    WriteText(dir / "short.txt", std::string("ISS\n") + kLine1 + "\n");
    EXPECT_THROW(ReadTleTextFile((dir / "short.txt").string(), now), std::runtime_error);
    EXPECT_THROW(ReadTleTextFile((dir / "missing.txt").string(), now), std::runtime_error);
}

// The other ways an element set is read (a custom TLE file, a period of a
// programming file) refuse a malformed epoch and elements out of range too.
TEST(SelectorFiles, EntriesOutOfRangeAreRefusedWhereverTheyAreRead) {
    const fs::path dir = ScratchFolder("tle_range");
    std::string noPoint = kLine1;
    // Overwrites columns 19 to 32, the epoch, with text of equal length, so only the point in
    // column 24 changes and the later columns stay in place.
    noPoint.replace(18, 14, "08264 51782528");
    std::string badNode = kLine2;
    // Columns 18 to 25 hold the ascending node. The digit that ends the line is left as it was,
    // and the expected message is still the one about the range.
    badNode.replace(17, 8, "361.0000");
    const std::string epoch = "époque illisible (point décimal absent en colonne 24)";
    const std::string node = "ascension droite du nœud hors de 0-360°";
    const std::pair<std::string, std::string> cases[] = {{noPoint + "\n" + kLine2, epoch},
                                                         {std::string(kLine1) + "\n" + badNode, node}};
    for (const auto& [lines, why] : cases) {
        WriteText(dir / "bad.txt", "ISS\n" + lines + "\n");
        try {
            ReadTleTextFile((dir / "bad.txt").string(), 46000.0);
            ADD_FAILURE() << why;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), why);
        }
        // The first line is 69 characters and the line feed sits at index 69, so the second line
        // starts at index 70.
        const std::string line1 = lines.substr(0, 69), line2 = lines.substr(70);
        try {
            MakeProgrammingPeriod("ISS", Date(2024, 5, 1), Date(2024, 5, 2), line1, line2);
            ADD_FAILURE() << why;
        } catch (const std::runtime_error& e) {
            // Same reason as from the text file, but with the satellite's name in front, since a
            // programming file can hold several periods.
            EXPECT_EQ(std::string(e.what()), "TLE « ISS » : " + why);
        }
    }
}

TEST(SelectorFiles, PredictionFileNames) {
    const TDateTime t = Date(2008, 9, 20, 7, 54, 3);
    // Letters become capitals, "/" and ":" become underscores, and control characters and DEL are
    // dropped. With the slashes replaced, "../../etc" stays one file name and cannot lead to
    // another folder. The name with a NUL inside needs its explicit length of 8, or the string
    // would stop after "n".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ISS (ZARYA) [25544]", "ISS (ZARYA) [25544]____UTC_2008-09-20-07H54M03S__PREDICTION.TXT"},
        {"a/b:c", "A_B_C____UTC_2008-09-20-07H54M03S__PREDICTION.TXT"},
        {"../../etc", ".._.._ETC____UTC_2008-09-20-07H54M03S__PREDICTION.TXT"},
        {std::string("n\0a\tm\x1f" "e\x7f", 8), "NAME____UTC_2008-09-20-07H54M03S__PREDICTION.TXT"},
        {"", "____UTC_2008-09-20-07H54M03S__PREDICTION.TXT"},
    };
    for (const auto& [satellite, name] : cases) EXPECT_EQ(PredictionFileName(satellite, t), name);
}

// True when text is well-formed UTF-8 (no overlong form, no surrogate,
// nothing past U+10FFFF) without a C0 or C1 control character or DEL.
bool CleanUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Number of continuation bytes announced by the lead byte, for example 1 for C3 and 2 for
        // E0. A stray continuation byte or anything from F8 up gives −1.
        const int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        // Also refuses a sequence cut off by the end of the text, which keeps the reads below
        // within bounds.
        if (n < 0 || i + static_cast<std::size_t>(n) >= text.size()) return false;
        // The mask keeps the payload bits of the lead byte: 1F, 0F and 07 for one, two and three
        // continuation bytes. An ASCII byte is taken whole.
        char32_t cp = n == 0 ? b : b & (0x3F >> n);
        for (int k = 1; k <= n; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Smallest code point that needs each length. C0 8A decodes to 0A, which is below 80, so
        // it is refused as overlong.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        // Tested on the decoded value, because a C1 control such as U+0085 arrives as two bytes,
        // C2 85.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
        i += static_cast<std::size_t>(n) + 1;
    }
    return true;
}

// Names with control bytes or malformed UTF-8 (an overlong line feed or NUL
// decodes to the control character itself in a lax decoder) give clean file
// names: no control character, valid UTF-8, the name's readable part kept.
TEST(SelectorFiles, PredictionFileNamesOfBadNamesAreClean) {
    const TDateTime t = Date(2008, 9, 20, 7, 54, 3);
    const std::string stamp = "____UTC_2008-09-20-07H54M03S__PREDICTION.TXT";
    struct Case {
        const char* what;
        std::string satellite;
        std::string expected;  // before the stamp
    };
    // Two different treatments: a well-formed control character vanishes, while a malformed
    // sequence leaves a single underscore however many bytes it has. So C2 85 gives "ISSX", but E0
    // 80 8A gives "ISS_X". Accented letters are capitalised too.
    const Case cases[] = {
        {"line feed", "ISS\nX", "ISSX"},
        {"NUL inside", std::string("ISS\0 (ZARYA)", 12), "ISS (ZARYA)"},
        {"overlong line feed", "ISS\xC0\x8AX", "ISS_X"},
        {"overlong NUL", "ISS\xC0\x80 (ZARYA)", "ISS_ (ZARYA)"},
        {"three-byte overlong line feed", "ISS\xE0\x80\x8AX", "ISS_X"},
        {"C1 next-line", "ISS\xC2\x85X", "ISSX"},
        {"stray continuation byte", "ISS\x8AX", "ISS_X"},
        {"byte FF", "ISS\xFFX", "ISS_X"},
        {"surrogate", "ISS\xED\xA0\x80X", "ISS_X"},
        {"beyond U+10FFFF", "ISS\xF4\x90\x80\x80X", "ISS_X"},
        {"cut at the end", "ISS \xC3", "ISS _"},
        {"letters kept", "comète é", "COMÈTE É"},
    };
    for (const Case& c : cases) {
        const std::string name = PredictionFileName(c.satellite, t);
        EXPECT_EQ(name, c.expected + stamp) << c.what;
        // Checks the rule itself, apart from the expected text, so a mistake in the table above
        // cannot let a malformed name through.
        EXPECT_TRUE(CleanUtf8(name)) << c.what;
    }
}

// A prediction file of a real trajectory build reads back byte for byte.
TEST(SelectorFiles, PredictionFileReadsBackByteForByte) {
    const fs::path dir = ScratchFolder("predictions");
    const TElemSat iss = FixtureElements("ISS (ZARYA)");
    TPassageSat pass;
    pass.DateUp = DateTimeOfJulianDate(2454730.3290);
    pass.DateDown = pass.DateUp + 5.0 / 86400;
    pass.GoesDown = true;
    const auto details = ComputePassDetails(iss, Site(), pass);
    TASatelliteTrackingStruc samples;
    // Stops the test unless the build succeeded, because samples[0] is read next to date the file
    // name.
    ASSERT_EQ(BuildTrajectory(iss, Site(), &pass, {}, 0.0, samples), TTrajectoryOutcome::Built);
    const std::string name = PredictionFileName("ISS (ZARYA)", samples[0].DateUTC);
    for (const bool pom : {false, true}) {
        const auto lines = PredictionFileLines(details.Legend, details.Lines, pom);
        // Old content under the same name must be replaced, not appended to or left in part.
        WriteText(dir / name, "an older, longer file that must go away entirely");
        const std::string path = WritePredictionFile(dir.string(), name, lines);
        EXPECT_EQ(path, (dir / name).string());
        // The expected bytes are the legend, the detail lines and, when pom is set, one closing
        // line, each ended by "\r\n".
        std::string expected = details.Legend + "\r\n";
        for (const auto& l : details.Lines) expected += l + "\r\n";
        if (pom) expected += "- Pointing model corrections enabled -\r\n";
        EXPECT_EQ(Bytes(path), expected);
        ASSERT_EQ(lines.size(), details.Lines.size() + (pom ? 2u : 1u));
    }
    // Both rounds wrote to the same name, so one entry remains and no temporary file is left
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A folder that does not exist: the error box text, nothing written.
    try {
        WritePredictionFile((dir / "missing").string(), name, {"x"});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        // The reason given by the system may vary, so only the fixed start and the closing " !"
        // are compared. A result of 0 from rfind with position 0 means the text starts with that
        // prefix.
        EXPECT_EQ(text.rfind("Erreur lors de l'écriture de \"" + (dir / "missing" / name).string() + "\", erreur : ", 0),
                  0u);
        EXPECT_EQ(text.substr(text.size() - 2), " !");
    }
}

TEST(SelectorFiles, HorizonProfiles) {
    const fs::path dir = ScratchFolder("profiles");
    auto lines = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += std::to_string(i * 30) + "  " + std::to_string(i % 7) + ".5\n";
        return s;
    };
    struct Case {
        std::string content;
        int points;  // −1: refused
    };
    // Ten readable points is the least accepted, so 9 and 10 lines sit on either side of the
    // limit. Unreadable lines are skipped without refusing the file and do not count towards the
    // ten.
    const std::vector<Case> cases = {
        {lines(9), -1},
        {lines(10), 10},
        {lines(5) + "abc 12\n" + lines(5) + "12 x\n" + "  \n", 10},           // 12 lines, 2 unreadable
        {lines(9) + "10 20 trailing text 30 40\n", 10},                      // the rest of a line ignored
        {"\t355.5\n   2.25\n" + lines(9), 10},                               // the second number on the next line
        {"", -1},
    };
    for (const auto& c : cases) {
        WriteText(dir / "p.txt", c.content);
        if (c.points < 0) {
            try {
                LoadHorizonProfile((dir / "p.txt").string());
                ADD_FAILURE() << c.content;
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Error Message");
            }
            continue;
        }
        const auto profile = LoadHorizonProfile((dir / "p.txt").string());
        EXPECT_EQ(static_cast<int>(profile.size()), c.points) << c.content;
    }
    WriteText(dir / "p.txt", "\t355.5\n   2.25\n" + lines(9));
    const auto profile = LoadHorizonProfile((dir / "p.txt").string());
    // Points keep the order of the file: 355.5 stays first although smaller azimuths follow. Index
    // 9 is thus the last of the nine generated lines, 240 and 1.5.
    EXPECT_EQ(profile[0].Az, 355.5);
    EXPECT_EQ(profile[0].El, 2.25);
    EXPECT_EQ(profile[9].Az, 240.0);
    EXPECT_EQ(profile[9].El, 1.5);
    EXPECT_THROW(LoadHorizonProfile((dir / "none.txt").string()), std::runtime_error);
}

TEST(SelectorFiles, LoopSettingsDefaultsAndRoundTrip) {
    // Defaults are those of an empty store, whatever earlier tests stored.
    scratch::SettingsDb db;
    const auto defaults = LoadSatelliteLoopSettings();
    EXPECT_EQ(defaults.PID.P_val, 0.1);
    EXPECT_EQ(defaults.PID.I_val, 0.0);
    EXPECT_EQ(defaults.PID.D_val, 0.0);
    EXPECT_EQ(defaults.CorrMinArcmin, 0.1);
    EXPECT_EQ(defaults.CorrMaxArcmin, 120.0);
    EXPECT_FALSE(defaults.StatsAtEnd);
    // Loading also fills the shared SatellitePID record, not just the returned value.
    EXPECT_EQ(SatellitePID.P_val, 0.1);

    // Each value differs from its default, so a setting that was not stored would show up below.
    TSatelliteLoopSettings s;
    s.PID = {1.25, 2.5, 3.75};
    s.CorrMinArcmin = 0.5;
    s.CorrMaxArcmin = 200.0;
    s.StatsAtEnd = true;
    StoreSatelliteLoopSettings(s);
    {
        // The shared records are read under their lock, which the block releases before the later
        // calls.
        std::lock_guard lock(ProcessRecordsLock());
        EXPECT_EQ(SatellitePID.I_val, 2.5);
        EXPECT_EQ(SatelliteCorrMinArcmin, 0.5);
        EXPECT_EQ(SatelliteCorrMaxArcmin, 200.0);
        EXPECT_TRUE(SatelliteStatsAtEnd);
    }
    // The pass loop, on the command thread, reads them from the published settings.
    EXPECT_EQ(CurrentSettings()->SatellitePID.I_val, 2.5);
    EXPECT_EQ(CurrentSettings()->SatelliteCorrMinArcmin, 0.5);
    EXPECT_EQ(CurrentSettings()->SatelliteCorrMaxArcmin, 200.0);
    double stored = 0;
    // Reads the value by its stored name with a fallback of 0.0, so a missing entry could not pass
    // for 200.
    ReadRegistryFloat("\\SatelliteTrack", "SeuilArcMax", stored, 0.0);
    EXPECT_EQ(stored, 200.0);
    // Clears the record in memory, so the 3.75 loaded next has to come from the store.
    SatellitePID = {};
    const auto loaded = LoadSatelliteLoopSettings();
    EXPECT_EQ(loaded.PID.D_val, 3.75);
    EXPECT_TRUE(loaded.StatsAtEnd);
    EXPECT_EQ(SnapshotSatelliteLoopSettings().PID.P_val, 1.25);

    // The argument is only the fallback: it is returned while no folder is stored and gives way
    // once one is.
    EXPECT_EQ(LoadCustomElementFolder("/opt/zarvik"), "/opt/zarvik");
    StoreCustomElementFolder("/data/tle");
    EXPECT_EQ(LoadCustomElementFolder("/opt/zarvik"), "/data/tle");
    StoreDisplayProfile(true);
    StoreProfilePath("/data/horizon.txt");
    const auto files = LoadSelectorStoredFiles();
    EXPECT_TRUE(files.DisplayProfile);
    EXPECT_EQ(files.ProfilePath, "/data/horizon.txt");
}

}  // namespace
}  // namespace zarvik
