// Catalogue rows, the line reader and the compile of downloaded text.
#include "moving_targets/satellites/tle_catalogue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace zarvik {
namespace {

// Two whole entries, one near-earth at 15.7 turns a day and one deep-space at 1.16. The byte
// offsets expected in the error tests follow from these lengths: 11 and 9 characters for the
// names, 69 for each element line.
const std::string kIssName = "ISS (ZARYA)";
const std::string kIss1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
const std::string kIss2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
const std::string kSmsName = "SMS 1 AKM";
const std::string kSms1 = "1 09998U 74033F   05148.79417928 -.00000112  00000-0  00000+0 0  4480";
const std::string kSms2 = "2 09998   9.4958 313.1750 0270971 327.5225  30.8097  1.16186785 45878";

// The last line has its end too. With a bare line feed the two entries take 12 + 70 + 70 = 152 and
// 10 + 70 + 70 = 150 bytes.
std::string Entries(const std::string& eol) {
    return kIssName + eol + kIss1 + eol + kIss2 + eol + kSmsName + eol + kSms1 + eol + kSms2 + eol;
}

// The clock is a counter that gives 46000, 46001 and so on, starting afresh at each call, so a
// record's stamp shows which reading it took.
TElemSatA Compile(const std::string& text) {
    int stamp = 0;
    return CompileTleText(text, [&] { return 46000.0 + stamp++; });
}

// Returns the message, or "no error" so that a table can list accepted text beside refused text.
// Only runtime_error is turned into a message; another exception type fails the test.
std::string CompileError(const std::string& text) {
    try {
        Compile(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(TleCatalogue, FortyRowsInOrderWithTheDebrisUnticked) {
    const TALECompileData& rows = TLECatalogueRows();
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(rows[0].Name.view(), "Amateur Radio");
    EXPECT_EQ(rows[0].RemoteFileName.view(), "amateur.txt");
    EXPECT_EQ(rows[29].RemoteFileName.view(), "stations.txt");
    EXPECT_EQ(rows[34].RemoteFileName.view(), "starlink.txt");
    EXPECT_EQ(rows[39].Name.view(), "BREEZE-M R/B Breakup 2012-044C");
    EXPECT_EQ(rows[39].RemoteFileName.view(), "2012-044.txt");
    int ticked = 0;
    // Rows 0 to 35 are ticked and 36 to 39 are not. Inserting a row shifts this boundary as well
    // as the positions checked above.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ticked += rows[i].DefaultEnable;
        EXPECT_EQ(rows[i].DefaultEnable, i < 36) << i;
    }
    EXPECT_EQ(ticked, 36);
}

// A successful read moves the position past the line end, while a refused one leaves it where it
// was, so a caller can still report where the bad line starts.
TEST(TleCatalogue, LineReader) {
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        std::string line;
        std::size_t position;
    };
    const std::string long70(70, 'x');
    // The longest line is 69 characters plus a two-byte end, 71 bytes in all. The lower-case HTML
    // row begins with a line feed, yet it is refused at once instead of giving an empty line
    // first.
    const Case cases[] = {
        {"carriage return and line feed", "ab\r\ncd", true, "ab", 4},
        {"bare line feed", "ab\ncd", true, "ab", 3},
        {"empty line", "\r\nx", true, "", 2},
        {"69 characters", kIss1 + "\r\n", true, kIss1, 71},
        {"last line without its end", "abc", true, "abc", 3},
        {"70 characters", long70 + "\r\n", false, "", 0},
        {"no line end within 71 bytes", std::string(200, 'y'), false, "", 0},
        {"HTML page", "<!DOCTYPE html>\r\n<html>", false, "", 0},
        {"HTML page in lower case", "\n<!doctype html>", false, "", 0},
        {"end of the text", "", false, "", 0},
    };
    for (const Case& c : cases) {
        TleTextStream stream{c.text, 0};
        // Filled beforehand so that the empty-line row fails if the reader returns true without
        // clearing the old text.
        Line_data_Sat line("unchanged");
        EXPECT_EQ(ReadTleTextLine(stream, line), c.ok) << c.what;
        // After a refusal the content of the line is not part of the contract checked here; the
        // position is.
        if (c.ok) {
            EXPECT_EQ(line.view(), c.line) << c.what;
        }
        EXPECT_EQ(stream.Position, c.position) << c.what;
    }
}

TEST(TleCatalogue, EntriesCompileInOrder) {
    for (const std::string eol : {"\r\n", "\n"}) {
        const TElemSatA records = Compile(Entries(eol));
        ASSERT_EQ(records.size(), 2u) << "line end of " << eol.size();
        EXPECT_EQ(records[0].NameSat.view(), kIssName);
        EXPECT_EQ(records[0].RawTLE[2].view(), kIss2);
        // The leading zero stays because the catalogue number is text, not an integer.
        EXPECT_EQ(records[1].catnr.view(), "09998");
        EXPECT_EQ(records[1].ideep, 1);
        EXPECT_EQ(records[0].DateTLE, 46000.0);  // the clock is read at each entry
        EXPECT_EQ(records[1].DateTLE, 46001.0);
    }
}

// Blank lines and stray spaces may stand before, between and after entries. None of them may be
// taken for the name line of a further entry, which would end in an error about incomplete data.
TEST(TleCatalogue, BlankBytesAroundEntriesAreIgnored) {
    EXPECT_EQ(Compile(Entries("\r\n") + "\r\n").size(), 2u);
    EXPECT_EQ(Compile(Entries("\r\n") + " ").size(), 2u);
    EXPECT_EQ(Compile(Entries("\r\n") + "  \r\n\r\n   \n").size(), 2u);
    // Two entries with bare line feeds, then two with carriage returns, in one text: the line end
    // is found line by line, not once for the whole text.
    EXPECT_EQ(Compile("\r\n" + Entries("\n") + "\n" + Entries("\r\n")).size(), 4u);
    EXPECT_EQ(Compile(kIssName + "\r\n" + kIss1 + "\r\n" + kIss2).size(), 1u);  // no final line end
    // Text without any entry gives an empty list, not an error.
    EXPECT_TRUE(Compile("").empty());
    EXPECT_TRUE(Compile("\r\n\r\n").empty());
}

TEST(TleCatalogue, UnreadableTextIsAnError) {
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    // The offset points at the line itself when that line cannot be read (13 is the name's 11
    // characters and its line end) but at the start of the entry when its lines are wrong or
    // lacking. The second HTML row starts after one full entry: 13 + 71 + 71 = 155.
    const Case cases[] = {
        {"HTML page", "<!DOCTYPE html>\r\n<html><body>Not found</body></html>\r\n",
         "page HTML reçue à la place d'un catalogue TLE (octet 0)"},
        {"HTML page after an entry", kIssName + "\r\n" + kIss1 + "\r\n" + kIss2 + "\r\n<!DOCTYPE html>\r\n",
         "page HTML reçue à la place d'un catalogue TLE (octet 155)"},
        {"HTML without a doctype", "<html>\r\n<body>\r\n</body>\r\n</html>\r\n",
         "lignes 1 et 2 attendues après le nom (octet 0)"},
        {"entry cut after line 1", kIssName + "\r\n" + kIss1 + "\r\n", "entrée TLE incomplète à la fin des données (octet 0)"},
        {"line too long", kIssName + "\r\n" + kIss1 + "xx\r\n" + kIss2 + "\r\n", "ligne TLE illisible (octet 13)"},
        {"lines out of step", kIss1 + "\r\n" + kIss2 + "\r\n" + kSmsName + "\r\n",
         "lignes 1 et 2 attendues après le nom (octet 0)"},
    };
    for (const Case& c : cases) EXPECT_EQ(CompileError(c.text), c.error) << c.what;
}

// An epoch or an element no element set can hold is refused at the compile,
// naming the entry, before it can reach the propagator.
TEST(TleCatalogue, EntriesWithFieldsOutOfRangeAreRefused) {
    // Columns count from 1, as in the error messages. The text replaces as many characters as it
    // has, so the fields after it stay in their columns.
    const auto with = [](std::string line, int column, const std::string& text) {
        return line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    };
    struct Case {
        const char* what;
        std::string line1, line2;
        std::string error;
    };
    const std::string prefix = "entrée TLE « ISS (ZARYA) » (octet 0) : ";
    // Each row spoils one field of a valid entry, so the message must name that field. The epoch
    // starts in column 19, which puts its point in column 24 and the stray x in column 29. Seven
    // plain digits after an implied point cannot reach 1, so the eccentricity rows use an
    // exponent.
    const Case cases[] = {
        // Read without its point this epoch is 6.2e12: a year far beyond any int.
        {"epoch without its point", with(kIss1, 19, "06176 02341244"), kIss2,
         prefix + "époque illisible (point décimal absent en colonne 24)"},
        {"epoch with a letter", with(kIss1, 19, "08264.5178x528"), kIss2, prefix + "époque illisible (colonne 29)"},
        {"day 0", with(kIss1, 19, "08000.51782528"), kIss2, prefix + "époque hors limites (année 00-99, jour 1 à 366,99)"},
        {"day 367", with(kIss1, 19, "08367.00000000"), kIss2,
         prefix + "époque hors limites (année 00-99, jour 1 à 366,99)"},
        {"inclination without its point", kIss1, with(kIss2, 9, " 516416 "), prefix + "inclinaison hors de 0-180°"},
        {"node above 360°", kIss1, with(kIss2, 18, "360.0001"), prefix + "ascension droite du nœud hors de 0-360°"},
        {"perigee argument above 360°", kIss1, with(kIss2, 35, "400.0000"),
         prefix + "argument du périgée hors de 0-360°"},
        {"mean anomaly negative", kIss1, with(kIss2, 44, "-25.0288"), prefix + "anomalie moyenne hors de 0-360°"},
        {"mean motion without its point", kIss1, with(kIss2, 53, "15 72125391"),
         prefix + "mouvement moyen hors de ]0, 20] tours par jour"},
        {"mean motion zero", kIss1, with(kIss2, 53, " 0.00000000"),
         prefix + "mouvement moyen hors de ]0, 20] tours par jour"},
        // Refused by name, not by the bare error of the deep-space decision.
        {"mean motion negative", kIss1, with(kIss2, 53, "-1.00000000"),
         prefix + "mouvement moyen hors de ]0, 20] tours par jour"},
        {"eccentricity 1", kIss1, with(kIss2, 27, "00001e7"), prefix + "excentricité hors de [0, 1)"},
        {"eccentricity above 1", kIss1, with(kIss2, 27, "00012e6"), prefix + "excentricité hors de [0, 1)"},
        {"day 366.99 is a day", with(kIss1, 19, "08366.99000000"), kIss2, "no error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompileError(kIssName + "\r\n" + c.line1 + "\r\n" + c.line2 + "\r\n"), c.error) << c.what;
        // The entry is named wherever it lies.
        if (c.error != "no error") {
            const std::string error = CompileError(Entries("\n") + kIssName + "\n" + c.line1 + "\n" + c.line2 + "\n");
            // Two whole entries come first, 152 + 150 = 302 bytes, and the offset must count them.
            // The rfind from position 0 is a test that the message starts with this text.
            EXPECT_EQ(error.rfind("entrée TLE « ISS (ZARYA) » (octet 302) : ", 0), 0u) << c.what << ": " << error;
        }
    }
}

}  // namespace
}  // namespace zarvik
