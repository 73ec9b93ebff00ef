// TLE decoding against python3-sgp4's twoline2rv over the verification file,
// the number-field rules, and the stored record's byte layout.
#include "tests/support/source_path.h"
#include "moving_targets/satellites/tle_elements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarvik {
namespace {

namespace fs = std::filesystem;

// Found from this source file's own path, so the tests do not depend on the working directory.
fs::path Fixture(const char* name) { return zarvik_test::SourcePath(__FILE__).parent_path() / "fixtures" / name; }

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A plain split without quoting. An empty last cell is lost, because getline finds nothing after
// the final comma, and the caller's cell count check would then fail.
std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) cells.push_back(cell);
    return cells;
}

// The tolerance scales with the reference, which suits values from about 1e-12 up to millions. A
// reference of 0 leaves no tolerance, so the value must then be exactly 0.
void ExpectRelative(double value, double reference, const std::string& what) {
    EXPECT_NEAR(value, reference, 1e-12 * std::fabs(reference)) << what;
}

// Every entry of the verification file decodes as python3-sgp4 decodes it,
// including the deep-space choice (its `method`).
TEST(TleElements, VerificationFileDecodesAsTheReference) {
    const auto csv = ReadLines(Fixture("sgp4_ver_decoded.csv"));
    ASSERT_GT(csv.size(), 1u);
    const auto header = SplitCsv(csv[0]);
    std::map<std::string, std::map<std::string, std::string>> reference;  // by lines 1 and 2
    for (std::size_t i = 1; i < csv.size(); ++i) {
        const auto cells = SplitCsv(csv[i]);
        // Must hold before the loop below, which indexes the header by cell number.
        ASSERT_EQ(cells.size(), header.size());
        // The two element lines joined make the key, since a satellite number alone is not unique
        // in the file. A repeated entry just writes the same key again.
        for (std::size_t c = 0; c < cells.size(); ++c) reference[cells[0] + cells[1]][header[c]] = cells[c];
    }

    const auto tle = ReadLines(Fixture("SGP4-VER.TLE"));
    int decoded = 0, deep = 0;
    for (std::size_t i = 1; i + 1 < tle.size(); ++i) {
        if (tle[i].rfind("1 ", 0) != 0 || tle[i + 1].rfind("2 ", 0) != 0) continue;
        const Three_line lines{Line_data_Sat(tle[i - 1]), Line_data_Sat(tle[i]), Line_data_Sat(tle[i + 1])};
        TElemSat e;
        ConvertTLEToElemSat(lines, e, 45000.25);
        const auto it = reference.find(lines[1].str() + lines[2].str());
        // An ASSERT, because the lookups below go through this iterator. A missing column would
        // make at() throw instead of passing as an empty cell.
        ASSERT_NE(it, reference.end()) << lines[1].str();
        auto ref = [&](const char* field) { return std::stod(it->second.at(field)); };
        const std::string id = "entry " + e.catnr.str();
        EXPECT_EQ(std::stoi(e.catnr.str()), std::stoi(it->second.at("satnum"))) << id;
        // The record has room for three digits only, so the reference is compared without its
        // thousands: 1234 would have to be stored as 234.
        EXPECT_EQ(std::stoi(e.elset.str()), std::stoi(it->second.at("elnum")) % 1000) << id;
        EXPECT_EQ(e.elset.view().size(), 3u) << id;
        ExpectRelative(e.epoch, ref("epoch"), id + " epoch");
        ExpectRelative(e.julian_epoch, ref("julian_epoch"), id + " julian_epoch");
        ExpectRelative(e.xndt2o, ref("xndt2o"), id + " xndt2o");
        ExpectRelative(e.xndd6o, ref("xndd6o"), id + " xndd6o");
        ExpectRelative(e.bstar, ref("bstar"), id + " bstar");
        ExpectRelative(e.f_xincl, ref("f_xincl"), id + " f_xincl");
        ExpectRelative(e.xnodeo, ref("xnodeo"), id + " xnodeo");
        ExpectRelative(e.eo, ref("eo"), id + " eo");
        ExpectRelative(e.omegao, ref("omegao"), id + " omegao");
        ExpectRelative(e.xmo, ref("xmo"), id + " xmo");
        ExpectRelative(e.xno, ref("xno"), id + " xno");
        EXPECT_EQ(e.ideep, std::stoi(it->second.at("deep_space"))) << id;
        EXPECT_EQ(e.iflag, 1);
        // The time given to the decoder is stored as it is.
        EXPECT_EQ(e.DateTLE, 45000.25);
        EXPECT_EQ(e.RawTLE, lines);
        ++decoded;
        // The flag is 0 or 1, so the sum counts the deep-space entries. The last two checks then
        // require that the file exercised both outcomes.
        deep += e.ideep;
    }
    EXPECT_EQ(decoded, static_cast<int>(csv.size() - 1));  // one entry appears twice in the file
    EXPECT_GT(deep, 0);
    EXPECT_LT(deep, decoded);
}

// A valid entry whose columns the cases below overwrite.
const std::string kName = "ISS (ZARYA)";
const std::string kLine1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
const std::string kLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";

// Overwrites text from a column counted from 1. A line too short for it is first filled with
// blanks, because replace throws when it starts past the end; otherwise the length and the other
// columns stay as they are.
std::string WithColumns(std::string line, int first, const std::string& text) {
    if (line.size() < first - 1 + text.size()) line.resize(first - 1 + text.size(), ' ');
    line.replace(static_cast<std::size_t>(first - 1), text.size(), text);
    return line;
}

TElemSat Decode(const std::string& name, const std::string& line1, const std::string& line2) {
    TElemSat e;
    ConvertTLEToElemSat(Three_line{Line_data_Sat(name), Line_data_Sat(line1), Line_data_Sat(line2)}, e, 0.0);
    return e;
}

constexpr double kDeg = std::numbers::pi / 180.0;
// Turns per day to radians per minute: 15.72125391 turns a day become about 0.0686. The first
// derivative is divided by 1440 once more and the second by 1440 twice, one for each further "per
// day".
constexpr double kRevPerDay = 2.0 * std::numbers::pi / 1440.0;

// Each row changes at most one thing in a valid entry and names the field to read by a member
// pointer, so one loop serves all the number fields.
TEST(TleElements, DecodingRules) {
    struct Case {
        const char* what;
        std::string name, line1, line2;
        double TElemSat::* field;
        double expected;
    };
    // The drag term and second derivative hold five digits after an implied point, then a signed
    // exponent: " 12345+1" is 0.12345 · 10 = 1.2345. The mean anomaly starts in column 44, so a
    // line cut after column 48 still gives it 325.0, while the mean motion in column 53 is past
    // the end of a 50-character line and reads as 0.
    const Case cases[] = {
        {"eccentricity has an implied leading point", kName, kLine1, WithColumns(kLine2, 27, "0001234"),
         &TElemSat::eo, 0.0001234},
        {"drag term with a blank sign", kName, WithColumns(kLine1, 54, " 11606-4"), kLine2, &TElemSat::bstar,
         0.11606e-4},
        {"drag term with a minus sign", kName, WithColumns(kLine1, 54, "-11606-4"), kLine2, &TElemSat::bstar,
         -0.11606e-4},
        {"drag exponent with a plus sign", kName, WithColumns(kLine1, 54, " 12345+1"), kLine2, &TElemSat::bstar,
         1.2345},
        {"drag exponent left blank", kName, WithColumns(kLine1, 54, " 12345  "), kLine2, &TElemSat::bstar,
         0.12345},
        {"second derivative", kName, WithColumns(kLine1, 45, "-12345-3"), kLine2, &TElemSat::xndd6o,
         -0.12345e-3 * kRevPerDay / (1440.0 * 1440.0)},
        {"first derivative", kName, kLine1, kLine2, &TElemSat::xndt2o, -0.00002182 * kRevPerDay / 1440.0},
        {"year 57 is 1957", kName, WithColumns(kLine1, 19, "57001.50000000"), kLine2, &TElemSat::julian_epoch,
         2435840.0},
        {"year 56 is 2056", kName, WithColumns(kLine1, 19, "56001.50000000"), kLine2, &TElemSat::julian_epoch,
         2471999.0},
        {"epoch kept as read", kName, kLine1, kLine2, &TElemSat::epoch, 8264.51782528},
        {"blanks inside a field are zeros", kName, kLine1, WithColumns(kLine2, 9, " 51.64 6"), &TElemSat::f_xincl,
         51.6406 * kDeg},
        {"an unreadable field is 0", kName, kLine1, WithColumns(kLine2, 18, "247x4627"), &TElemSat::xnodeo, 0.0},
        {"two points are unreadable", kName, kLine1, WithColumns(kLine2, 35, "130.5.60"), &TElemSat::omegao, 0.0},
        {"a field past the end of a short line is 0", kName, kLine1, kLine2.substr(0, 50), &TElemSat::xno, 0.0},
        {"a field cut by the end of the line keeps its start", kName, kLine1, kLine2.substr(0, 48),
         &TElemSat::xmo, 325.0 * kDeg},
        {"mean motion", kName, kLine1, kLine2, &TElemSat::xno, 15.72125391 * kRevPerDay},
    };
    for (const Case& c : cases) {
        const TElemSat e = Decode(c.name, c.line1, c.line2);
        // Where 0 is expected the tolerance is 0 too, so an unreadable field must give exactly 0
        // and not part of its digits.
        EXPECT_NEAR(e.*c.field, c.expected, 1e-12 * std::fabs(c.expected)) << c.what;
    }
}

TEST(TleElements, TextFields) {
    struct Case {
        const char* what;
        std::string name, line1;
        const char* nameSat;
        const char* catnr;
        const char* elset;
    };
    // A name is limited to 20 bytes, not 20 letters. Nineteen ASCII letters and É need 21 bytes,
    // so the É goes as a whole; eighteen and É need exactly 20 and fit. The cut comes before the
    // trim: the Hubble row keeps 17 letters and 3 blanks, then loses the blanks. An absent
    // catalogue number stays empty, but an absent element set becomes 000.
    const Case cases[] = {
        {"trimmed name", "  ISS (ZARYA)      ", kLine1, "ISS (ZARYA)", "25544", "292"},
        {"long name cut to 20, then trimmed", "HUBBLE SPACE TELE   SCOPE", kLine1, "HUBBLE SPACE TELE", "25544", "292"},
        {"element set padded to three digits", kName, WithColumns(kLine1, 65, "   7"), "ISS (ZARYA)", "25544", "007"},
        {"blank element set", kName, WithColumns(kLine1, 65, "    "), "ISS (ZARYA)", "25544", "000"},
        {"catalogue number kept as text", kName, WithColumns(kLine1, 3, "00005"), "ISS (ZARYA)", "00005", "292"},
        {"empty lines", "", "", "", "", "000"},
        // 20 bytes would split the eleventh É: the name stops before it.
        {"UTF-8 name cut at a character boundary", "ÉÉÉÉÉÉÉÉÉÉÉÉ", kLine1, "ÉÉÉÉÉÉÉÉÉÉ", "25544", "292"},
        {"UTF-8 name cut before a split letter", "ABCDEFGHIJKLMNOPQRSÉ", kLine1, "ABCDEFGHIJKLMNOPQRS", "25544", "292"},
        {"three-byte letter across byte 20", "ABCDEFGHIJKLMNOPQR€", kLine1, "ABCDEFGHIJKLMNOPQR", "25544", "292"},
        {"UTF-8 name that fits whole", "ABCDEFGHIJKLMNOPQRÉ", kLine1, "ABCDEFGHIJKLMNOPQRÉ", "25544", "292"},
    };
    for (const Case& c : cases) {
        const TElemSat e = Decode(c.name, c.line1, kLine2);
        EXPECT_EQ(e.NameSat.view(), c.nameSat) << c.what;
        EXPECT_EQ(e.catnr.view(), c.catnr) << c.what;
        EXPECT_EQ(e.elset.view(), c.elset) << c.what;
    }
}

// 1440 / 6.4 = 225 minutes exactly: the corrected mean motion decides, and
// the inclination moves it to either side of the threshold.
TEST(TleElements, DeepSpaceFollowsTheCorrectedMeanMotion) {
    const std::string slow = WithColumns(kLine2, 53, " 6.40000000");
    const TElemSat equatorial = Decode(kName, kLine1, WithColumns(slow, 9, "  0.0000"));
    const TElemSat polar = Decode(kName, kLine1, WithColumns(slow, 9, " 90.0000"));
    // The stored mean motion is the one read from the line, without the correction; a decision
    // taken from this field alone would give both orbits the same answer.
    EXPECT_NEAR(2.0 * std::numbers::pi / equatorial.xno, 225.0, 1e-9);
    EXPECT_EQ(equatorial.ideep, 1);
    EXPECT_EQ(polar.ideep, 0);
    EXPECT_EQ(Decode(kName, kLine1, kLine2).ideep, 0);
    // 1.0027 turns a day is a period of about 1436 minutes, far on the deep-space side, while the
    // entry above takes about 92.
    EXPECT_EQ(Decode(kName, kLine1, WithColumns(kLine2, 53, " 1.00270000")).ideep, 1);
}

// An orbit the deep-space decision cannot be made for decodes all the same,
// so the range check names the field at fault.
TEST(TleElements, ImpossibleOrbitsDecodeForTheRangeCheckToName) {
    const struct {
        const char* what;
        int column;
        const char* text;
        const char* problem;
    } cases[] = {{"negative mean motion", 53, "-1.00000000", "mouvement moyen hors de ]0, 20] tours par jour"},
                 {"eccentricity 1", 27, "00001e7", "excentricité hors de [0, 1)"},
                 {"eccentricity 1.2", 27, "00012e6", "excentricité hors de [0, 1)"}};
    for (const auto& c : cases) {
        TElemSat e;
        // Should the decoding throw, the check is recorded and the loop goes on with a default
        // record, so the next line may then fail as well.
        EXPECT_NO_THROW(e = Decode(kName, kLine1, WithColumns(kLine2, c.column, c.text))) << c.what;
        // The decoder keeps the impossible value and the range check turns it into a message. This
        // order matters: an exception from the decoder would hide which field was wrong.
        EXPECT_EQ(ElementsOutOfRange(e), c.problem) << c.what;
    }
}

// Fields that cannot be read give 0 and never throw. That covers a point in an integer, a number
// too large for an int, two signs, the word nan, and 1e999, which must not become infinity.
// Columns count from 1.
TEST(TleElements, NumberFieldsOnTheirOwn) {
    EXPECT_EQ(TleIntegerField("  -12", 3, 5), -12);
    EXPECT_EQ(TleIntegerField("+3", 1, 2), 3);
    EXPECT_EQ(TleIntegerField("  ", 1, 2), 0);
    EXPECT_EQ(TleIntegerField("", 1, 2), 0);
    EXPECT_EQ(TleIntegerField("1.5", 1, 3), 0);
    EXPECT_EQ(TleIntegerField("99999999999", 1, 11), 0);
    EXPECT_EQ(TleDecimalField("  nan", 1, 5), 0.0);
    EXPECT_EQ(TleDecimalField("1e999", 1, 5), 0.0);
    EXPECT_EQ(TleDecimalField("+-1", 1, 3), 0.0);
    EXPECT_EQ(TleDecimalField("-.5", 1, 3), -0.5);
    // A blank at the very start would be skipped or a sign accepted, but not this mix: the text no
    // longer forms a number, so the result is 0 where "-.5" alone gives -0.5.
    EXPECT_EQ(TleDecimalField(" -.5", 1, 4), 0.0);  // the blank before the sign becomes a digit
}

// A record laid out by hand, byte by byte, decodes to its fields and encodes
// back to the same bytes.
TEST(TleElements, HandBuiltRecordRoundTrips) {
    // Starts as zeros throughout, which the last comparison relies on: the encoder must leave the
    // gaps and the unused end of each text at 0. The offsets are the stored format, so a change in
    // them would make existing records unreadable.
    ElemSatRecordBytes bytes{};
    // Copied with memcpy, so the eight bytes are in the order of the machine that runs the test.
    auto putDouble = [&](std::size_t at, double v) { std::memcpy(bytes.data() + at, &v, 8); };
    // A text is one length byte followed by its characters, with no terminator. Nothing here
    // limits the length, so the text must fit its slot.
    auto putText = [&](std::size_t at, const std::string& s) {
        bytes[at] = static_cast<std::uint8_t>(s.size());
        std::memcpy(bytes.data() + at + 1, s.data(), s.size());
    };
    putDouble(0, 46000.5);
    putText(8, "ISS (ZARYA)");
    // The three lines lie 70 bytes apart, one length byte and 69 characters each: 29, 99 and 169.
    // They end at 239, where the catalogue number starts.
    putText(29, kName);
    putText(29 + 70, kLine1);
    putText(29 + 140, kLine2);
    putText(239, "25544");
    putText(245, "292");
    bytes[252] = 1;                  // iflag, little-endian
    bytes[256] = 1;                  // ideep
    // All eleven values differ, so a field read from its neighbour's place shows up. The checks
    // below pick the first as xmo, the fourth as eo, the eighth as xndd6o and the last two as
    // julian_epoch and epoch.
    const double doubles[] = {1.0, 2.0, 3.0, 0.5, 0.9, 0.06, 1e-12, -2e-18, 3e-5, 2454733.0, 8264.51782528};
    for (std::size_t i = 0; i < 11; ++i) putDouble(264 + 8 * i, doubles[i]);

    const TElemSat e = DecodeElemSat(bytes);
    EXPECT_EQ(e.DateTLE, 46000.5);
    EXPECT_EQ(e.NameSat.view(), "ISS (ZARYA)");
    EXPECT_EQ(e.RawTLE[1].view(), kLine1);
    EXPECT_EQ(e.RawTLE[2].view(), kLine2);
    EXPECT_EQ(e.catnr.view(), "25544");
    EXPECT_EQ(e.elset.view(), "292");
    EXPECT_EQ(e.iflag, 1);
    EXPECT_EQ(e.ideep, 1);
    EXPECT_EQ(e.xmo, 1.0);
    EXPECT_EQ(e.eo, 0.5);
    EXPECT_EQ(e.xndd6o, -2e-18);
    EXPECT_EQ(e.julian_epoch, 2454733.0);
    EXPECT_EQ(e.epoch, 8264.51782528);
    // Covers the fields not checked one by one, and the zeros between them.
    EXPECT_EQ(EncodeElemSat(e), bytes);
}

// A decoded entry encodes with zero padding and survives the trip.
TEST(TleElements, DecodedEntryRoundTrips) {
    const TElemSat e = Decode(kName, kLine1, kLine2);
    const ElemSatRecordBytes bytes = EncodeElemSat(e);
    // The gaps between fields: three bytes after the element set, which ends at 249, bring iflag
    // to 252, and four after ideep bring the doubles to 264, a multiple of 8. Left unset, they
    // could make two equal records differ in their bytes.
    for (std::size_t at : {249u, 250u, 251u, 260u, 261u, 262u, 263u}) EXPECT_EQ(bytes[at], 0) << at;
    EXPECT_EQ(bytes[8], kName.size());
    // The name fills bytes 9 to 19, so byte 20 is the first unused one of its slot.
    EXPECT_EQ(bytes[8 + 1 + kName.size()], 0);
    EXPECT_EQ(EncodeElemSat(DecodeElemSat(bytes)), bytes);
}

// The length byte may claim up to 255, but a name has room for 20 characters and a catalogue
// number for 5. Taken at its word, a length of 200 would run on from byte 9 far into the stored
// lines.
TEST(TleElements, OversizedLengthBytesAreCutToTheirRoom) {
    ElemSatRecordBytes bytes{};
    bytes[8] = 200;
    bytes[239] = 255;
    std::memset(bytes.data() + 9, 'A', 20);
    const TElemSat e = DecodeElemSat(bytes);
    EXPECT_EQ(e.NameSat.view(), std::string(20, 'A'));
    // Only the size is compared, since the five bytes themselves were left at 0.
    EXPECT_EQ(e.catnr.view().size(), 5u);
}

}  // namespace
}  // namespace zarvik
