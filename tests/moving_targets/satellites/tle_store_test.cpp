// The compiled element store: write and read back, the folders, and the
// checks of a damaged file.
#include "moving_targets/satellites/satellite_folders.h"
#include "moving_targets/satellites/tle_store.h"

#include "platform/dispatcher.h"
#include "platform/paths.h"
#include "platform/user_prompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace zarvik {
namespace {

namespace fs = std::filesystem;

// A missing file gives an empty string, which no valid store equals, since even an empty store has
// an 8-byte header.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Builds the 8-byte store header by hand, low byte first, so the expected bytes depend neither on
// the code under test nor on the host. The magic 0x87AFE160 becomes 60 E1 AF 87; a count of -1
// goes through an unsigned cast and becomes four FF bytes.
std::string Header(std::uint32_t magic, std::int32_t count) {
    std::string h(8, '\0');
    for (int i = 0; i < 4; ++i) h[i] = static_cast<char>(magic >> (8 * i));
    for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>(static_cast<std::uint32_t>(count) >> (8 * i));
    return h;
}

// A real element set gives every field a plausible value. xno is replaced after the conversion, so
// records made from the same lines can be told apart and their mean motion is known exactly.
TElemSat Sample(const char* name, double xno) {
    TElemSat e;
    ConvertTLEToElemSat({Line_data_Sat(name),
                         Line_data_Sat("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927"),
                         Line_data_Sat("2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537")},
                        e, 46000.0);
    e.xno = xno;
    return e;
}

// No store is written in SetUp, so a test must write, damage or remove the file itself before it
// relies on its state.
class TleStore : public ::testing::Test {
protected:
    void SetUp() override {
        InitSatelliteFolders();
        platform::setUserPrompt(&prompt_);
    }
    // The prompt is registered through a plain pointer and dies with the fixture, so the
    // registration is cleared first.
    void TearDown() override { platform::setUserPrompt(nullptr); }
    platform::ScriptedPrompt prompt_;
};

TEST_F(TleStore, FoldersLieUnderTheDocumentsFolder) {
    const std::string docs = platform::documentsDir().string();
    EXPECT_EQ(SatellitesFolder(), docs + "/Zarvik_ASCOM/satellites/");
    EXPECT_EQ(SatellitePassesFolder(), docs + "/Zarvik_ASCOM/satellites_passes/");
    EXPECT_TRUE(fs::is_directory(SatellitesFolder()));
    EXPECT_TRUE(fs::is_directory(SatellitePassesFolder()));
    // The folder already ends with a slash, so a file name is appended without another one.
    EXPECT_EQ(CompiledStorePath(), SatellitesFolder() + "Satellites.telccc");
}

TEST_F(TleStore, WrittenStoreLoadsBackInOrder) {
    const TElemSatA records = {Sample("FIRST", 0.06), Sample("SECOND", 0.07)};
    WriteCompiledStore(CompiledStorePath(), records);
    const std::string bytes = Bytes(CompiledStorePath());
    // The header takes 8 bytes and each record 352, so two records make 712 bytes and the second
    // starts at 360.
    ASSERT_EQ(bytes.size(), 8u + 2 * 352);
    EXPECT_EQ(bytes.substr(0, 8), Header(0x87AFE160u, 2));
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x60);
    const ElemSatRecordBytes second = EncodeElemSat(records[1]);
    EXPECT_EQ(bytes.substr(8 + 352), std::string(second.begin(), second.end()));

    TElemSatA loaded;
    ASSERT_TRUE(LoadCompiledSatellites(loaded));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].NameSat.view(), "FIRST");
    EXPECT_EQ(loaded[1].NameSat.view(), "SECOND");
    // Exact equality is meant: the double must come back with the same bits, without a detour
    // through text or a narrower type.
    EXPECT_EQ(loaded[1].xno, 0.07);
    EXPECT_TRUE(prompt_.messages().empty());
    // Nothing but the store is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(SatellitesFolder()), fs::directory_iterator()), 1);
}

TEST_F(TleStore, EmptyStoreLoadsEmpty) {
    WriteCompiledStore(CompiledStorePath(), {});
    EXPECT_EQ(Bytes(CompiledStorePath()), Header(0x87AFE160u, 0));
    // The list starts with an old record to show that loading replaces its content instead of
    // adding to it.
    TElemSatA loaded{Sample("OLD", 0.06)};
    EXPECT_TRUE(LoadCompiledSatellites(loaded));
    EXPECT_TRUE(loaded.empty());
}

// Each refusal must return false and give one message, made of the reason and the path. The size
// must equal 8 + count * 352 exactly, so spare bytes are refused as well as missing ones.
TEST_F(TleStore, DamagedStoresAreRefusedWithTheirReason) {
    const std::string record(352, '\0');
    struct Case {
        const char* what;
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {"wrong magic", Header(0x87AFE161u, 0), "Erreur sur le fichier, n'est pas au bon format"},
        {"short file", std::string("\x60\xE1", 2), "Erreur de lecture de flux"},
        {"header cut", Header(0x87AFE160u, 0).substr(0, 6), "Erreur de lecture de flux"},
        {"count above the records", Header(0x87AFE160u, 2) + record,
         "Erreur sur le fichier, le nombre d'enregistrements (2) ne correspond pas à sa taille (360 octets)"},
        {"count below the records", Header(0x87AFE160u, 0) + record,
         "Erreur sur le fichier, le nombre d'enregistrements (0) ne correspond pas à sa taille (360 octets)"},
        {"huge count", Header(0x87AFE160u, 0x7FFFFFFF),
         "Erreur sur le fichier, le nombre d'enregistrements (2147483647) ne correspond pas à sa taille (8 octets)"},
        {"negative count", Header(0x87AFE160u, -1),
         "Erreur sur le fichier, le nombre d'enregistrements (-1) ne correspond pas à sa taille (8 octets)"},
    };
    for (const Case& c : cases) {
        WriteBytes(CompiledStorePath(), c.bytes);
        // A fresh prompt for each case, so that the count of one message below covers this load
        // alone.
        platform::ScriptedPrompt prompt;
        platform::setUserPrompt(&prompt);
        TElemSatA loaded;
        EXPECT_FALSE(LoadCompiledSatellites(loaded)) << c.what;
        ASSERT_EQ(prompt.messages().size(), 1u) << c.what;
        EXPECT_EQ(prompt.messages()[0], c.reason + " -> " + SatellitesFolder() + "Satellites.telccc") << c.what;
    }
}

// A record whose epoch or elements were damaged on disk is refused with the
// record named; none reaches a conversion to int or the propagator.
TEST_F(TleStore, RecordsOutOfRangeAreRefusedWithTheirName) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        // A pointer to member lets the table name the field to damage, and one loop serves all
        // cases.
        double TElemSat::* field;
        double value;
        std::string reason;
    };
    const std::string epoch = "époque hors limites (année 00-99, jour 1 à 366,99)";
    const Case cases[] = {
        {"epoch NaN", &TElemSat::epoch, nan, epoch},
        {"epoch huge", &TElemSat::epoch, 6.176e12, epoch},
        {"epoch negative", &TElemSat::epoch, -1.0, epoch},
        {"Julian epoch NaN", &TElemSat::julian_epoch, nan, epoch},
        {"Julian epoch huge", &TElemSat::julian_epoch, 1e300, epoch},
        {"eccentricity 1.5", &TElemSat::eo, 1.5, "excentricité hors de [0, 1)"},
        {"mean motion infinite", &TElemSat::xno, std::numeric_limits<double>::infinity(),
         "mouvement moyen hors de ]0, 20] tours par jour"},
        {"drag NaN", &TElemSat::bstar, nan, "dérivées du mouvement moyen ou terme de freinage illisibles"},
        {"inclination NaN", &TElemSat::f_xincl, nan, "inclinaison hors de 0-180°"},
    };
    for (const Case& c : cases) {
        TElemSat damaged = Sample("DAMAGED", 0.0686);
        damaged.*c.field = c.value;
        // The writer stores out-of-range values as they are; the check belongs to loading. The
        // good record goes first to show that the message counts from 1 and names the damaged
        // record, not the first one.
        WriteCompiledStore(CompiledStorePath(), {Sample("GOOD", 0.0686), damaged});
        platform::ScriptedPrompt prompt;
        platform::setUserPrompt(&prompt);
        TElemSatA loaded;
        EXPECT_FALSE(LoadCompiledSatellites(loaded)) << c.what;
        ASSERT_EQ(prompt.messages().size(), 1u) << c.what;
        EXPECT_EQ(prompt.messages()[0], "Erreur sur le fichier, enregistrement 2 « DAMAGED » : " + c.reason + " -> " +
                                            SatellitesFolder() + "Satellites.telccc")
            << c.what;
    }
}

TEST_F(TleStore, MissingStoreIsReported) {
    // Another test may have left a store behind. Removing a file that is not there is no error, so
    // the test works in either case.
    fs::remove(CompiledStorePath());
    TElemSatA loaded;
    EXPECT_FALSE(LoadCompiledSatellites(loaded));
    ASSERT_EQ(prompt_.messages().size(), 1u);
    EXPECT_EQ(prompt_.messages()[0],
              "Impossible d'ouvrir le fichier : No such file or directory -> " + CompiledStorePath());
}

TEST_F(TleStore, FailedWriteKeepsTheOldStore) {
    WriteCompiledStore(CompiledStorePath(), {Sample("OLD", 0.06)});
    const std::string before = Bytes(CompiledStorePath());
    // A store path in a folder that does not exist cannot be written.
    EXPECT_THROW(WriteCompiledStore(SatellitesFolder() + "missing/Satellites.telccc", {}), std::runtime_error);
    EXPECT_EQ(Bytes(CompiledStorePath()), before);
    // Still one entry: the failed write has neither created the missing folder nor left a partial
    // file beside the store.
    EXPECT_EQ(std::distance(fs::directory_iterator(SatellitesFolder()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace zarvik
