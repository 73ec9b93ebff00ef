// The XML reader of programming-period files: paths, last HEADER and DATA,
// last DATES and TLE of a period, date errors, parser errors, and no
// document type or outside entity ever loaded.
#include "moving_targets/qt/programming_periods_xml.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "foundations/astro/astro_computations.h"

namespace zarvik {
namespace {

namespace fs = std::filesystem;

// Both lines belong to satellite 25544, the number the reader is expected to return as catnr.
constexpr char kLine1[] = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
constexpr char kLine2[] = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";

// Builds one period with its dates and the fixed element lines. The extra text goes after the
// first DATES, so a second DATES passed there is the last one of the period.
std::string Period(const std::string& start, const std::string& end, const std::string& extra = "") {
    return "<PERIOD><DATES><START>" + start + "</START><END>" + end + "</END></DATES>" + extra + "<TLE><LINE1>" +
           kLine1 + "</LINE1><LINE2>" + kLine2 + "</LINE2></TLE></PERIOD>";
}

// Writes a file in a folder of this process and returns its full path. The temporary stream closes
// at the end of its statement, so the text is on disk before a reader opens it. A name used again
// is overwritten, which LoadError relies on with bad.xml.
std::string WriteXml(const std::string& name, const std::string& text) {
    const fs::path dir = fs::temp_directory_path() / ("zarvik_xml_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Turns the outcome of a load into a string to compare. A load that succeeds gives "no error",
// which matches none of the expected messages. Exceptions of another kind are not caught and fail
// the test.
std::string LoadError(const std::string& text) {
    try {
        ReadProgrammingPeriods(WriteXml("bad.xml", text));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TDateTime Date(int y, int mo, int d, int h = 0) {
    // TSystemTime is filled by position and the 0 after the month is the day of the week, so the
    // day of the month comes fourth.
    return SystemTimeToDateTimeUTC(TSystemTime{static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(mo), 0,
                                               static_cast<std::uint16_t>(d), static_cast<std::uint16_t>(h), 0, 0, 0});
}

TEST(ProgrammingPeriodsXml, LastHeaderAndLastDataCount) {
    // The first HEADER and the first DATA hold values that would show up if they counted: another
    // name, and a period in January.
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<QXW_PROGRAMMING_PERIODS>"
        "<HEADER><SATELLITE>FIRST</SATELLITE></HEADER>"
        "<HEADER><SATELLITE> ISS </SATELLITE></HEADER>"
        "<DATA>" + Period("2024-01-01T00:00:00.000", "2024-01-02T00:00:00.000") + "</DATA>"
        "<DATA>" + Period("2024-05-01T00:00:00.000", "2024-05-02T00:00:00.000") +
        Period("2024-05-04T00:00:00.000", "2024-05-05T06:00:00.500",
               "<DATES><START>2024-05-03T00:00:00.000</START><END>2024-05-03T12:00:00.000</END></DATES>") +
        "</DATA></QXW_PROGRAMMING_PERIODS>";
    const auto periods = ReadProgrammingPeriods(WriteXml("periods.xml", xml));
    // The blanks around the name in the file are gone.
    EXPECT_EQ(periods.SatelliteName, "ISS");
    ASSERT_EQ(periods.Periods.size(), 2u);
    EXPECT_DOUBLE_EQ(periods.Periods[0].DateStart, Date(2024, 5, 1));
    // One day in minutes: 24 x 60.
    EXPECT_DOUBLE_EQ(periods.Periods[0].DeltaDateMin, 1440.0);
    // Of two DATES the last counts.
    EXPECT_DOUBLE_EQ(periods.Periods[1].DateStart, Date(2024, 5, 3));
    EXPECT_DOUBLE_EQ(periods.Periods[1].DateEnd, Date(2024, 5, 3, 12));
    // The elements are dated at the middle of the period: from 3 May 00:00 to 12:00 gives 06:00.
    EXPECT_DOUBLE_EQ(periods.Periods[1].ElemSat.DateTLE, Date(2024, 5, 3, 6));
    EXPECT_EQ(periods.Periods[1].OrbElemStr[0].str(), "ISS");
    EXPECT_EQ(periods.Periods[1].OrbElemStr[1].str(), kLine1);
    EXPECT_EQ(periods.Periods[1].ElemSat.catnr.str(), "25544");
}

TEST(ProgrammingPeriodsXml, Errors) {
    const std::string head = "<QXW_PROGRAMMING_PERIODS><HEADER><SATELLITE>ISS</SATELLITE></HEADER><DATA>";
    const std::string tail = "</DATA></QXW_PROGRAMMING_PERIODS>";
    // The date lacks its milliseconds. The message repeats the text as it stood in the file.
    EXPECT_EQ(LoadError(head + Period("2024-05-01T00:00:00", "2024-05-02T00:00:00.000") + tail),
              "XML decoding date error : 2024-05-01T00:00:00");
    // Well-formed XML without an END element, so the message speaks of an element and not of the
    // parser.
    EXPECT_EQ(LoadError(head + "<PERIOD><DATES><START>2024-05-01T00:00:00.000</START></DATES></PERIOD>" + tail)
                  .rfind("élément ", 0),
              0u);
    // The inputs here are an unclosed PERIOD, an empty file and a foreign root element; all three
    // carry the prefix of a load error.
    EXPECT_EQ(LoadError(head + "<PERIOD>" + tail).rfind("XML Load error:", 0), 0u);
    EXPECT_EQ(LoadError("").rfind("XML Load error:", 0), 0u);
    EXPECT_EQ(LoadError("<OTHER/>").rfind("XML Load error:", 0), 0u);
    // No document type, so no entity from outside the file.
    const fs::path secret = fs::path(WriteXml("secret.txt", "SECRET"));
    EXPECT_EQ(LoadError("<?xml version=\"1.0\"?><!DOCTYPE QXW_PROGRAMMING_PERIODS [<!ENTITY x SYSTEM \"file://" +
                        secret.string() + "\">]><QXW_PROGRAMMING_PERIODS><HEADER><SATELLITE>&x;</SATELLITE>"
                        "</HEADER></QXW_PROGRAMMING_PERIODS>")
                  .rfind("XML Load error:", 0),
              0u);
    // The same reference without any declaration: an unknown entity has to stop the load and not
    // turn into an empty name.
    EXPECT_EQ(LoadError("<QXW_PROGRAMMING_PERIODS><HEADER><SATELLITE>&x;</SATELLITE></HEADER>"
                        "</QXW_PROGRAMMING_PERIODS>")
                  .rfind("XML Load error:", 0),
              0u);
    try {
        // The suffix makes a path where no file was written. FAIL ends the test if the call
        // returns without throwing.
        ReadProgrammingPeriods(WriteXml("none.xml", "") + ".missing");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("XML Load error:", 0), 0u);
    }
}

// A file without DATA is no error for the reader, which returns the name and an empty list. The
// custom element loader, tested below, treats the same content as not loaded.
TEST(ProgrammingPeriodsXml, NoDataKeepsNoPeriods) {
    const auto periods = ReadProgrammingPeriods(
        WriteXml("empty.xml", "<QXW_PROGRAMMING_PERIODS><HEADER><SATELLITE>ISS</SATELLITE></HEADER>"
                              "</QXW_PROGRAMMING_PERIODS>"));
    EXPECT_EQ(periods.SatelliteName, "ISS");
    EXPECT_TRUE(periods.Periods.empty());
}

}  // namespace
}  // namespace zarvik

namespace zarvik {
namespace {

TEST(CustomElementFile, ByExtensionWithItsTexts) {
    const std::string xml =
        "<QXW_PROGRAMMING_PERIODS><HEADER><SATELLITE>ISS</SATELLITE></HEADER><DATA>" +
        Period("2024-05-01T00:00:00.000", "2024-05-02T00:00:00.000") +
        Period("2024-05-04T00:00:00.000", "2024-05-05T00:00:00.000") + "</DATA></QXW_PROGRAMMING_PERIODS>";
    // The same content under two spellings of the extension, because the choice of reader must not
    // depend on upper or lower case.
    const std::string lower = WriteXml("periods.xml", xml), upper = WriteXml("PERIODS.XmL", xml);
    for (const auto& path : {lower, upper}) {
        // The moment lies inside the second period, 4 May to 5 May, whose middle is 4 May 12:00,
        // the date shown in the text.
        const auto loaded = LoadCustomElementFile(path, Date(2024, 5, 4, 12));
        ASSERT_TRUE(loaded.Loaded) << loaded.ErrorText;
        EXPECT_EQ(loaded.OutNameSat, "ISS");
        EXPECT_EQ(loaded.SelectedText, "ISS  Date TLE ->04/05/2024 12:00:00");
        EXPECT_EQ(loaded.InfoText, "");
        EXPECT_EQ(loaded.FileLabel, "Fichier : " + std::filesystem::path(path).filename().string());
    }
    // On 1 June every period is over. The load still selects the last one and adds a warning,
    // whose date is the end of that period, 5 May 00:00, and not its middle.
    const auto expired = LoadCustomElementFile(lower, Date(2024, 6, 1));
    EXPECT_EQ(expired.InfoText,
              "Le fichier " + lower + " a expiré, la date du dernier TLE est 05/05/2024 00:00:00");
    EXPECT_EQ(expired.SelectedText, "ISS  Date TLE ->04/05/2024 12:00:00");

    // Any other extension: TLE text, dated now.
    const std::string text = WriteXml("iss.xml.txt", std::string("ISS (ZARYA)\n") + kLine1 + "\n" + kLine2 + "\n");
    const auto tle = LoadCustomElementFile(text, Date(2026, 12, 13));
    ASSERT_TRUE(tle.Loaded);
    EXPECT_EQ(tle.OutNameSat, "ISS (ZARYA)");
    EXPECT_EQ(tle.SelectedText, "ISS (ZARYA)");
    // The date is the moment passed by the caller and not the epoch written in the first element
    // line.
    EXPECT_DOUBLE_EQ(tle.Elements.DateTLE, Date(2026, 12, 13));

    // Errors: the box text names the file without its folder.
    const auto bad = LoadCustomElementFile(WriteXml("bad.XML", "<QXW_PROGRAMMING_PERIODS>"), 0.0);
    EXPECT_FALSE(bad.Loaded);
    EXPECT_EQ(bad.ErrorText.rfind("Erreur lors de la lecture du fichier bad.XML, erreur : XML Load error:", 0), 0u);
    const auto empty = LoadCustomElementFile(
        WriteXml("none.xml", "<QXW_PROGRAMMING_PERIODS><HEADER><SATELLITE>X</SATELLITE></HEADER>"
                             "</QXW_PROGRAMMING_PERIODS>"),
        0.0);
    EXPECT_FALSE(empty.Loaded);
    // Not loaded and yet no text: a caller has to look at Loaded, since an empty ErrorText does
    // not mean success.
    EXPECT_EQ(empty.ErrorText, "");
}

}  // namespace
}  // namespace zarvik
