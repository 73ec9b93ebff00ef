// Decoding of the Minor Planet Center's lines and the catalogue index and search.
#include "moving_targets/minor_bodies/minor_body_catalogues.h"
#include "moving_targets/minor_bodies/mpc_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "mpc_fixture.h"
#include "platform/paths.h"
#include "platform/user_prompt.h"

namespace zarvik {
namespace {

using minor_test::AsterFields;
using minor_test::AsterRecord;
using minor_test::CometFields;
using minor_test::CometLine;

// A packed date is a century letter, two year digits, then one character each for month and day,
// where letters carry on after 9: J96AV is 19, 96, A = 10 for October and V = 31. In the same way
// Z is day 35 and U day 30, which the calendar refuses in May and February.
TEST(MpcDecoding, PackedEpochs) {
    const struct {
        const char* packed;
        std::optional<double> jd;
    } cases[] = {
        {"K2352", 2460066.5},        // 2023 May 2
        {"J96AV", 2450387.5},        // 1996 October 31
        {"I8011", 2407715.5},        // 1880 January 1
        {"K23525", 2460067.0},       // a fraction of a day after the fifth character
        {"K2352 ", 2460066.5},
        {"K23X2", 2459946.5},        // an unknown month letter is January
        {"K23", std::nullopt},       // too short
        {"KX352", std::nullopt},     // year not digits
        {"K235Z", std::nullopt},     // day 35
        {"K232U", std::nullopt},     // February 30
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packed);
        const auto jd = DecodePackedEpoch(c.packed);
        // Compared first, and fatally, so that the values are read only where both sides have one.
        ASSERT_EQ(jd.has_value(), c.jd.has_value());
        if (jd) {
            EXPECT_NEAR(*jd, *c.jd, 1e-9);
        }
    }
}

TEST(MpcDecoding, AsteroidRecordFieldsAndTheirDefaults) {
    TAster_orbit_Data a;
    ASSERT_TRUE(DecodeAsterRecord(AsterRecord({}), a));
    EXPECT_EQ(a.Name, "CERES");
    EXPECT_EQ(a.Number, "1");
    EXPECT_NEAR(a.Elem_Epoch, 2460066.5, 1e-9);
    EXPECT_DOUBLE_EQ(a.Mean_Anomally_M, 60.07966);
    EXPECT_DOUBLE_EQ(a.Perihelie_Arg_w_, 73.42937);
    EXPECT_DOUBLE_EQ(a.Ascending_node_Wo, 80.25475);
    EXPECT_DOUBLE_EQ(a.Inclinaison_i, 10.58790);
    EXPECT_DOUBLE_EQ(a.Eccentricity_e, 0.0791182);
    EXPECT_DOUBLE_EQ(a.N_Param, 0.21429254);
    EXPECT_DOUBLE_EQ(a.Semi_Major_axis_a, 2.7660512);
    EXPECT_FLOAT_EQ(a.Mag_aster, 3.34f);
    EXPECT_FLOAT_EQ(a.Gslope, 0.15f);
    EXPECT_EQ(a.NbreObs, 7330);
    EXPECT_EQ(a.NbreOpp, 125);
    EXPECT_EQ(a.DatesOps, "1801-2024");
    EXPECT_FLOAT_EQ(a.ErreurRMS, 0.80f);

    struct Case {
        const char* what;
        AsterFields f;
        float g, h, rms;
        short obs;
        unsigned char u, flags;
    };
    // Applies one change to a fresh default record, so a failing case points at a single field.
    auto with = [](auto change) {
        AsterFields f;
        change(f);
        return f;
    };
    // After the fields come the expected G, H, rms, observation count, U and flags. A blank G, H,
    // rms or observation count falls back to 0.15, 20, -1 and 1; an unreadable H also gives 20,
    // and a letter in U gives 0. The flags are read as hexadecimal and their low byte is kept:
    // 280A gives 0x0A.
    const Case cases[] = {
        {"G 0.25", with([](AsterFields& f) { f.g = "0.25"; }), 0.25f, 3.34f, 0.80f, 7330, 0, 0},
        {"G blank", with([](AsterFields& f) { f.g = ""; }), 0.15f, 3.34f, 0.80f, 7330, 0, 0},
        // The published field is columns 15-19: a minus sign sits in column 15.
        {"G negative", with([](AsterFields& f) { f.g = "-0.12"; }), -0.12f, 3.34f, 0.80f, 7330, 0, 0},
        {"G -1.50", with([](AsterFields& f) { f.g = "-1.50"; }), -1.5f, 3.34f, 0.80f, 7330, 0, 0},
        {"H blank", with([](AsterFields& f) { f.h = ""; }), 0.15f, 20.0f, 0.80f, 7330, 0, 0},
        {"H not a number", with([](AsterFields& f) { f.h = "1.2x"; }), 0.15f, 20.0f, 0.80f, 7330, 0, 0},
        {"rms blank", with([](AsterFields& f) { f.rms = ""; }), 0.15f, 3.34f, -1.0f, 7330, 0, 0},
        {"observations blank", with([](AsterFields& f) { f.obs = ""; }), 0.15f, 3.34f, 0.80f, 1, 0, 0},
        {"U digit", with([](AsterFields& f) { f.u = "7"; }), 0.15f, 3.34f, 0.80f, 7330, 7, 0},
        {"U letter", with([](AsterFields& f) { f.u = "E"; }), 0.15f, 3.34f, 0.80f, 7330, 0, 0},
        {"hexadecimal flags", with([](AsterFields& f) { f.flags = "280A"; }), 0.15f, 3.34f, 0.80f, 7330, 0, 0x0A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAster_orbit_Data d;
        ASSERT_TRUE(DecodeAsterRecord(AsterRecord(c.f), d));
        EXPECT_FLOAT_EQ(d.Gslope, c.g);
        EXPECT_FLOAT_EQ(d.Mag_aster, c.h);
        EXPECT_FLOAT_EQ(d.ErreurRMS, c.rms);
        EXPECT_EQ(d.NbreObs, c.obs);
        EXPECT_EQ(d.U_Param, c.u);
        // The same low byte is expected in both members.
        EXPECT_EQ(d.TypeAster, c.flags);
        EXPECT_EQ(d.Status, c.flags);
    }
    // Required fields.
    for (auto change : {+[](AsterFields& f) { f.a = ""; }, +[](AsterFields& f) { f.e = "0.07x"; },
                        +[](AsterFields& f) { f.epoch = "K23AZ"; }, +[](AsterFields& f) { f.flags = "XYZW"; },
                        +[](AsterFields& f) { f.opp = ""; }, +[](AsterFields& f) { f.n = ""; }}) {
        // The unary + above turns each lambda into a plain function pointer, which gives the
        // braced list one element type. Unlike the optional fields, a bad value in these refuses
        // the whole record: K23AZ is October 35, and XYZW is not hexadecimal.
        AsterFields f;
        change(f);
        TAster_orbit_Data d;
        EXPECT_FALSE(DecodeAsterRecord(AsterRecord(f), d));
    }
    // An unnumbered body keeps its packed designation as its number.
    AsterFields provisional;
    provisional.number = "K12D12V";
    provisional.readable = "";
    provisional.name = "2012 DV12";
    TAster_orbit_Data p;
    ASSERT_TRUE(DecodeAsterRecord(AsterRecord(provisional), p));
    EXPECT_EQ(p.Number, "K12D12V");
    EXPECT_EQ(p.Name, "2012 DV12");
}

// The download's content check sees the body in whatever pieces the
// transfer gives: the verdict does not depend on where they are cut.
TEST(MpcDecoding, TheContentCheckGivesOneVerdictWhateverThePieces) {
    // The heading lines and the blank line added below are not counted, so this body holds three
    // records.
    std::string asters = "MINOR PLANET CENTER ORBIT DATABASE (MPCORB)\n------\n";
    for (const char* n : {"00001", "00002", "00003"}) {
        AsterFields f;
        f.number = n;
        asters += AsterRecord(f) + "\n";
    }
    asters += "\n";  // the blank line between sections of the published file
    std::string comets = CometLine({}) + "\n" + CometLine({}) + "\n";
    // Three records meet a minimum of 3 and miss one of 4. Dropping 30 characters cuts into the
    // last record, which is refused although the two whole ones meet the minimum of 1. A blank
    // line passes in the asteroid file but is an error in the comet file, and an empty body is
    // refused even with a minimum of 0.
    struct Case {
        CatalogueContentCheck::Kind kind;
        std::string body;
        std::size_t minimum;
        const char* verdict;  // empty: accepted
    } cases[] = {
        {CatalogueContentCheck::Kind::Asteroids, asters, 3, ""},
        {CatalogueContentCheck::Kind::Asteroids, asters, 4, "3 enregistrements seulement"},
        {CatalogueContentCheck::Kind::Asteroids, asters.substr(0, asters.size() - 30), 1, "coupée"},
        {CatalogueContentCheck::Kind::Comets, comets, 2, ""},
        {CatalogueContentCheck::Kind::Comets, comets + "\n", 2, "ligne 3 n'est pas une orbite de comète"},
        {CatalogueContentCheck::Kind::Comets, "", 0, "fichier vide"},
    };
    for (const Case& c : cases) {
        // The last size exceeds the body, which then goes in with a single Feed. The + 1 also
        // keeps the step above zero for the empty body, which gets no Feed at all and goes
        // straight to Finish.
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{203}, c.body.size() + 1}) {
            SCOPED_TRACE(std::string(c.verdict) + " / pieces of " + std::to_string(piece));
            // A check accumulates what it is fed, so each way of cutting the body needs a new one.
            CatalogueContentCheck check(c.kind, c.minimum);
            for (std::size_t at = 0; at < c.body.size(); at += piece)
                check.Feed(std::string_view(c.body).substr(at, piece));
            const std::string why = check.Finish().French;
            if (*c.verdict == '\0') {
                EXPECT_EQ(why, "");
            } else {
                EXPECT_NE(why.find(c.verdict), std::string::npos) << why;
            }
        }
    }
}

// Elements outside their domain are refused however finite, naming the body
// and the field; the edges of the domains are let through.
TEST(MpcDecoding, ElementsOutsideTheirDomainAreRefusedNamingTheField) {
    // The inclination may reach 180 but not fall below 0; the eccentricity may be 0 but not 1. The
    // mean motion may stray a little from the value Kepler's law gives: 0.2144 is off by about
    // 0.0007 of it and passes, 0.31429254 is off by nearly half and fails.
    const struct {
        const char* field;
        const char* value;
        const char* named;  // empty: accepted
    } asteroids[] = {{"i", "1e308", "inclinaison"}, {"i", "-0.5", "inclinaison"}, {"i", "180", ""},
                     {"e", "1.0", "excentricité"},  {"e", "0", ""},               {"e", "-0.1", "excentricité"},
                     {"a", "0", "demi-grand axe"},  {"a", "1e300", "demi-grand axe"}, {"node", "360.5", "nœud ascendant"},
                     {"peri", "-1", "argument du périhélie"}, {"m", "1e308", "anomalie moyenne"},
                     // The mean daily motion against Kepler's third law from a
                     // (0.21424651°/d): a wrong digit, a swapped field, none.
                     {"n", "0.31429254", "moyen mouvement"}, {"n", "2.7660512", "moyen mouvement"},
                     {"n", "0", "moyen mouvement"}, {"n", "0.21424651", ""}, {"n", "0.2144", ""}};
    for (const auto& c : asteroids) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        AsterFields f;
        // Picks the field by its name; going through std::string compares the text, not the
        // pointers. A name without a branch falls through to the mean anomaly, so a row for
        // another field needs its own branch here.
        std::string AsterFields::*member = c.field == std::string("i")      ? &AsterFields::incl
                                           : c.field == std::string("e")    ? &AsterFields::e
                                           : c.field == std::string("a")    ? &AsterFields::a
                                           : c.field == std::string("node") ? &AsterFields::node
                                           : c.field == std::string("peri") ? &AsterFields::peri
                                           : c.field == std::string("n")    ? &AsterFields::n
                                                                            : &AsterFields::m;
        f.*member = c.value;
        TAster_orbit_Data a;
        std::string error;
        const bool decoded = DecodeAsterRecord(AsterRecord(f), a, error);
        if (*c.named == '\0') {
            EXPECT_TRUE(decoded) << error;
            continue;
        }
        EXPECT_FALSE(decoded);
        // The overload without an error text must reach the same verdict.
        EXPECT_FALSE(DecodeAsterRecord(AsterRecord(f), a));
        // rfind limited to position 0 tests for a prefix: the message opens with the body's number
        // and upper-case name.
        EXPECT_EQ(error.rfind("(1) CERES : ", 0), 0u) << error;
        EXPECT_NE(error.find(std::string(c.named) + " = "), std::string::npos) << error;
    }
    // Comets differ from asteroids in eccentricity: 1.06, a hyperbola, is accepted, while 1e308 is
    // still refused. A perihelion distance of 0 is refused just as a negative one is.
    const struct {
        std::string CometFields::*member;
        const char* value;
        const char* named;
    } comets[] = {{&CometFields::e, "1e308", "excentricité"},      {&CometFields::e, "1.06", ""},
                  {&CometFields::q, "0", "distance au périhélie"}, {&CometFields::q, "-1", "distance au périhélie"},
                  {&CometFields::incl, "1e308", "inclinaison"},    {&CometFields::node, "-3", "nœud ascendant"},
                  {&CometFields::peri, "720", "argument du périhélie"}};
    for (const auto& c : comets) {
        SCOPED_TRACE(c.value);
        CometFields f;
        f.*c.member = c.value;
        TComet_orbit comet;
        std::string error;
        const bool decoded = DecodeCometLine(CometLine(f), comet, error);
        if (*c.named == '\0') {
            EXPECT_TRUE(decoded) << error;
            continue;
        }
        EXPECT_FALSE(decoded);
        EXPECT_EQ(error.rfind("C/2005L1(Sondage) : ", 0), 0u) << error;
        EXPECT_NE(error.find(std::string(c.named) + " = "), std::string::npos) << error;
    }
}

// A distant body's mean daily motion is a few millionths of a degree, and the
// catalogue prints it with eight decimals: the print's rounding alone strays
// from Kepler's third law by more than a thousandth beyond about 3 700 AU.
// Every such print is accepted; a wrong digit still is not.
TEST(MpcDecoding, TheMeanMotionIsJudgedWithinItsPrintedPrecision) {
    // Gauss's constant turned into degrees per day, so that n = k / a^1.5 with a in astronomical
    // units: a = 2.7660512 gives about 0.21425.
    const double gaussDegPerDay = 0.01720209895 * 57.29577951308232;
    for (const double a : {2.7660512, 40.0, 3700.0, 4000.0, 8000.0, 9999.0, 10000.0}) {
        char axis[32], printed[32], wrong[32];
        // a fills its eleven columns: seven decimals below 1 000 AU, fewer beyond.
        std::snprintf(axis, sizeof axis, "%.*f", a < 1000.0 ? 7 : a < 10000.0 ? 6 : 5, a);
        const double kepler = gaussDegPerDay / (a * std::sqrt(a));
        // At 3700 AU n is about 0.00000438, where half a unit of the eighth decimal is already
        // 0.0011 of the value. At 10000 AU 0.0000009856 prints as 0.00000099, off by about 0.0045,
        // so a fixed relative tolerance of a thousandth would refuse a correct record.
        std::snprintf(printed, sizeof printed, "%.8f", kepler);
        // Half as much again, plus two units of the last printed decimal, so that the error
        // survives rounding even for the smallest motions: at 10000 AU this prints 0.00000150
        // against the correct 0.00000099.
        std::snprintf(wrong, sizeof wrong, "%.8f", kepler * 1.5 + 2e-8);
        SCOPED_TRACE(std::string("a = ") + axis + ", n = " + printed);
        AsterFields f;
        f.a = axis;
        f.n = printed;
        TAster_orbit_Data decoded;
        std::string error;
        EXPECT_TRUE(DecodeAsterRecord(AsterRecord(f), decoded, error)) << error;
        f.n = wrong;
        EXPECT_FALSE(DecodeAsterRecord(AsterRecord(f), decoded, error)) << wrong;
        EXPECT_NE(error.find("moyen mouvement = "), std::string::npos) << error;
    }
}

TEST(MpcDecoding, CometLines) {
    TComet_orbit c;
    std::string error;
    ASSERT_TRUE(DecodeCometLine(CometLine({}), c, error)) << error;
    EXPECT_EQ(c.Name, "C/2005L1(Sondage)");
    EXPECT_NEAR(c.Perihelion_date, 2453566.5 + 0.1234, 1e-9);  // 2005 July 15.1234
    // The epoch of the elements follows the perihelion passage. The osculation epoch is separate
    // and comes from the line's own epoch field, as the blank one further down shows.
    EXPECT_DOUBLE_EQ(c.Epoque_Elem, c.Perihelion_date);
    EXPECT_NEAR(c.Osculation_Epoch, 2453566.5, 1e-9);
    EXPECT_DOUBLE_EQ(c.Perihelion_dist, 0.190615);
    EXPECT_DOUBLE_EQ(c.Eccentricity_e, 1.000019);
    EXPECT_DOUBLE_EQ(c.Perihelie_Arg_w_, 155.9756);
    EXPECT_DOUBLE_EQ(c.Ascending_node_Wo, 283.1908);
    EXPECT_DOUBLE_EQ(c.Inclinaison_i, 143.6528);
    EXPECT_DOUBLE_EQ(c.AbsoluteMag, 8.0);
    EXPECT_DOUBLE_EQ(c.Activity_Parameter, 4.0);
    EXPECT_FALSE(c.UnknownMag);

    CometFields unknown;
    // A question mark is an accepted way to say that the magnitude is unknown, and gives 0 with
    // the flag set. A blank field, tried at the end of this test, refuses the line instead.
    unknown.h = "?";
    unknown.k = "";
    ASSERT_TRUE(DecodeCometLine(CometLine(unknown), c, error));
    EXPECT_TRUE(c.UnknownMag);
    EXPECT_EQ(c.AbsoluteMag, 0.0);
    EXPECT_EQ(c.Activity_Parameter, 0.0);

    // A date that does not decode keeps the previous line's; no epoch: 0.
    CometFields badDate;
    badDate.month = "13";
    badDate.epoch = "";
    // The record passed in doubles as the previous line's result: month 13 does not decode, so the
    // date already in this copy stays. A caller relying on this has to pass the same record from
    // line to line.
    TComet_orbit kept = c;
    ASSERT_TRUE(DecodeCometLine(CometLine(badDate), kept, error));
    EXPECT_DOUBLE_EQ(kept.Perihelion_date, c.Perihelion_date);
    EXPECT_EQ(kept.Osculation_Epoch, 0.0);

    CometFields badQ;
    badQ.q = "0.19x";
    EXPECT_FALSE(DecodeCometLine(CometLine(badQ), c, error));
    // The message quotes the text that could not be read.
    EXPECT_NE(error.find("0.19x"), std::string::npos);
    CometFields blankH;
    blankH.h = "";
    EXPECT_FALSE(DecodeCometLine(CometLine(blankH), c, error));
}

// A catalogue folder with both files, and a scripted user.
class CatalogueSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs apart; the removal below clears what
        // an interrupted run may have left under the same name.
        folder_ = platform::documentsDir() / ("minor_search_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // Questions and messages raised by the catalogue now land in prompt_, where a test scripts
        // the answers beforehand and reads the texts back afterwards.
        platform::setUserPrompt(&prompt_);
    }
    void TearDown() override {
        // Detached here because prompt_ is destroyed with the fixture, and the platform layer must
        // not keep a pointer to it.
        platform::setUserPrompt(nullptr);
        std::filesystem::remove_all(folder_);
    }
    void Write(const char* name, const std::string& text) {
        // Replaces the file's former content, which lets a test rewrite a catalogue and index it
        // again. Binary mode keeps the line feeds exactly as given, and the counts depend on them.
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
    static std::string Header() {
        // Four lines, one of them blank, that must not count as records: a file made of these
        // alone indexes as 0 asteroids.
        return "MINOR PLANET CENTER ORBIT DATABASE (MPCORB)\n\nDes'n     H     G   Epoch     M        Peri.\n"
               "----------------------------------------------------------------------------------------\n";
    }
    static AsterFields Aster(const std::string& number, const std::string& readable, const std::string& name) {
        AsterFields f;
        f.number = number;
        f.readable = readable;
        f.name = name;
        return f;
    }
    // Ceres, Pallas, a body named "1", one named "11", number 10, and a
    // stray line feed before the last record.
    void WriteStandardFiles() {
        std::string mpc = Header();
        mpc += AsterRecord(Aster("00001", "(1)", "Ceres")) + "\n";
        mpc += AsterRecord(Aster("00002", "(2)", "Pallas")) + "\n";
        mpc += AsterRecord(Aster("00010", "(10)", "Hygiea")) + "\n";
        mpc += AsterRecord(Aster("12345", "(12345)", "1")) + "\n";
        mpc += AsterRecord(Aster("12346", "(12346)", "11")) + "\n";
        mpc += "\n" + AsterRecord(Aster("K12D12V", "", "Vesperine")) + "\n";
        Write(kAsteroidCatalogueFile, mpc);
        CometFields other;
        // This comet comes first in the file, so a search for 2005 L1 has to pass over a line that
        // does not match.
        other.name = "2P/Sondage";
        Write(kCometCatalogueFile, CometLine(other) + "\n" + CometLine({}) + "\n");
    }
    // The function passed in tells whether the orbit library is available. It says yes here; the
    // test for a missing library builds its own object with one that says no.
    MinorBodyCatalogues Catalogues() { return MinorBodyCatalogues(folder_.string(), [] { return true; }); }

    std::filesystem::path folder_;
    platform::ScriptedPrompt prompt_;
};

TEST_F(CatalogueSearch, IndexingCountsRecordsAndLines) {
    WriteStandardFiles();
    MinorBodyCatalogues cat = Catalogues();
    ASSERT_TRUE(cat.IndexCatalogues());
    // Six records: the stray line feed before the last one is not counted.
    EXPECT_EQ(cat.nbAster(), 6u);
    EXPECT_EQ(cat.nbComet(), 3u);  // line feeds + 1
    EXPECT_TRUE(cat.CanSearch());
    EXPECT_TRUE(prompt_.messages().empty());

    // The file's last record counts, with or without its line feed.
    for (const std::string& end : {std::string("\n"), std::string()}) {
        Write(kAsteroidCatalogueFile, Header() + AsterRecord(Aster("00001", "(1)", "Ceres")) + end);
        // Indexing again replaces the former count instead of adding to it.
        ASSERT_TRUE(cat.IndexCatalogues());
        EXPECT_EQ(cat.nbAster(), 1u);
    }
    Write(kAsteroidCatalogueFile, Header());
    ASSERT_TRUE(cat.IndexCatalogues());
    EXPECT_EQ(cat.nbAster(), 0u);
}

TEST_F(CatalogueSearch, NothingWithoutTheOrbitLibraryAndAMessageForAMissingFile) {
    WriteStandardFiles();
    MinorBodyCatalogues without(folder_.string(), [] { return false; });
    // Both files are present here, so the refusal comes from the library check alone, and it is
    // silent.
    EXPECT_FALSE(without.IndexCatalogues());
    EXPECT_EQ(without.nbAster(), 0u);
    EXPECT_TRUE(prompt_.messages().empty());

    std::filesystem::remove(folder_ / kCometCatalogueFile);
    MinorBodyCatalogues cat = Catalogues();
    EXPECT_FALSE(cat.IndexCatalogues());
    ASSERT_EQ(prompt_.messages().size(), 1u);
    EXPECT_EQ(prompt_.messages()[0], "Fichier non trouvé : " + (folder_ / kCometCatalogueFile).string() + " !");
    // The asteroids are counted even though the missing comet file makes the whole call fail, so a
    // false result does not mean that the counts are zero.
    EXPECT_EQ(cat.nbAster(), 6u);
}

TEST_F(CatalogueSearch, CeresIsFoundAfterTheCometsWithAQuestion) {
    WriteStandardFiles();
    MinorBodyCatalogues cat = Catalogues();
    ASSERT_TRUE(cat.IndexCatalogues());
    // The question is whether to go on searching: false accepts the body just found, true declines
    // it and the search continues.
    prompt_.scriptAnswers({false});
    // Spaces and letter case are ignored, so this asks for CERES, which is also how the question
    // shows it.
    const TMinorBodySearchResult r = cat.Search(" cEr es ");
    ASSERT_TRUE(r.Found);
    EXPECT_TRUE(r.Body.IsAster);
    EXPECT_EQ(r.Body.Aster_orbit_Data.Name, "CERES");
    EXPECT_EQ(r.Status, "Trouvé : CERES");
    EXPECT_EQ(r.Line, AsterRecord(Aster("00001", "(1)", "Ceres")));
    EXPECT_EQ(prompt_.questions(),
              std::vector<std::string>{"Objet demandé CERES , a été trouvé CERES, continuer la recherche ?"});
    // Yes goes on; nothing else matches.
    prompt_.scriptAnswers({true});
    const TMinorBodySearchResult more = cat.Search("ceres");
    EXPECT_FALSE(more.Found);
    EXPECT_EQ(more.Status, "Non trouvé !");
    // The line of the declined body is not handed back.
    EXPECT_TRUE(more.Line.empty());
}

TEST_F(CatalogueSearch, OneMatchesTheNumberAndTheNameOneButNotElevenOrTen) {
    WriteStandardFiles();
    // Comet names holding a 1 would match first.
    CometFields comet;
    // This name holds no 1, unlike the default comet's 2005L1. A comet match would end the search
    // before the asteroids are reached.
    comet.name = "C/2008 Q3 (Sondage)";
    Write(kCometCatalogueFile, CometLine(comet) + "\n");
    MinorBodyCatalogues cat = Catalogues();
    ASSERT_TRUE(cat.IndexCatalogues());
    // Answers are used in order, one for each match. Declining both runs the search to the end of
    // the file without a result.
    prompt_.scriptAnswers({true, true});
    EXPECT_FALSE(cat.Search("1").Found);
    // Number 1 (Ceres) and the body named 1; "11" does not lie within "1".
    EXPECT_EQ(prompt_.questions(), (std::vector<std::string>{
                                       "Objet demandé 1 , a été trouvé CERES, continuer la recherche ?",
                                       "Objet demandé 1 , a été trouvé 1, continuer la recherche ?"}));
    // Declining Ceres and accepting the second match gives number 12345, the body whose name is 1.
    prompt_.scriptAnswers({true, false});
    const TMinorBodySearchResult r = cat.Search("1");
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Body.Aster_orbit_Data.Number, "12345");
}

TEST_F(CatalogueSearch, ACometIsFoundByItsDesignationWithoutAQuestion) {
    WriteStandardFiles();
    MinorBodyCatalogues cat = Catalogues();
    ASSERT_TRUE(cat.IndexCatalogues());
    // A comet matches on part of its name, spaces aside: 2005L1 lies within C/2005L1(Sondage). The
    // first such match ends the search, so the status keeps the text it had while searching.
    const TMinorBodySearchResult r = cat.Search("2005 L1");
    ASSERT_TRUE(r.Found);
    EXPECT_FALSE(r.Body.IsAster);
    EXPECT_EQ(r.Body.Comet_orbit_Data.Name, "C/2005L1(Sondage)");
    EXPECT_EQ(r.Status, "Recherche....");
    EXPECT_TRUE(prompt_.questions().empty());
}

TEST_F(CatalogueSearch, TheRecordAfterAStrayLineFeedIsReadWhole) {
    WriteStandardFiles();
    MinorBodyCatalogues cat = Catalogues();
    ASSERT_TRUE(cat.IndexCatalogues());
    prompt_.scriptAnswers({false});
    const TMinorBodySearchResult r = cat.Search("vesperine");
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Body.Aster_orbit_Data.Number, "K12D12V");
    // The fields sit at fixed columns, so a record read from one character too early or too late
    // would not give this value.
    EXPECT_DOUBLE_EQ(r.Body.Aster_orbit_Data.Semi_Major_axis_a, 2.7660512);
}

TEST_F(CatalogueSearch, UndecodableLinesEndTheSearchWithAMessage) {
    std::string mpc = Header();
    AsterFields broken = Aster("00001", "(1)", "Ceres");
    broken.a = "2.76x";
    mpc += AsterRecord(broken) + "\n";
    Write(kAsteroidCatalogueFile, mpc);
    CometFields badComet;
    badComet.q = "abc";
    Write(kCometCatalogueFile, CometLine({}) + "\n" + CometLine(badComet) + "\n");
    MinorBodyCatalogues cat = Catalogues();
    // Indexing succeeds because it counts the lines without decoding them; the broken fields come
    // to light only in Search.
    ASSERT_TRUE(cat.IndexCatalogues());

    // The first comet line is fine; the second is not: the search ends there.
    TMinorBodySearchResult r = cat.Search("ceres");
    EXPECT_FALSE(r.Found);
    // The number in brackets is the comet's line in its file, counted from 1.
    EXPECT_EQ(r.Error.rfind("Comet search error (2) ", 0), 0u) << r.Error;
    EXPECT_TRUE(prompt_.questions().empty());

    Write(kCometCatalogueFile, CometLine({}));  // its one line without a line feed is read too
    ASSERT_TRUE(cat.IndexCatalogues());
    EXPECT_TRUE(cat.Search("2005L1").Found);
    r = cat.Search("ceres");
    EXPECT_FALSE(r.Found);
    EXPECT_EQ(r.Error, "Erreur dans le décodage de la ligne du fichier MPC : " + AsterRecord(broken) + " , ligne 1");
    // The error goes to the user as a message as well as into the result.
    EXPECT_EQ(prompt_.messages().back(), r.Error);
}

TEST_F(CatalogueSearch, ProgressEveryHundredRecordsAndCancel) {
    std::string mpc = Header();
    for (int i = 1; i <= 450; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%05d", i);
        mpc += AsterRecord(Aster(number, "(" + std::to_string(i) + ")", "Body" + std::to_string(i))) + "\n";
    }
    Write(kAsteroidCatalogueFile, mpc);
    Write(kCometCatalogueFile, CometLine({}) + "\n");
    MinorBodyCatalogues cat = Catalogues();
    ASSERT_TRUE(cat.IndexCatalogues());
    EXPECT_EQ(cat.nbAster(), 450u);
    std::vector<int> seen;
    EXPECT_FALSE(cat.Search("nothing", [&](int p) { seen.push_back(p); }).Found);
    // One call per hundred records, as a rounded percentage of 450: 100 gives 22.2 -> 22, 200
    // gives 44.4 -> 44, 300 gives 66.7 -> 67 and 400 gives 88.9 -> 89. A final 0 closes the
    // sequence.
    EXPECT_EQ(seen, (std::vector<int>{22, 44, 67, 89, 0}));

    std::atomic<bool> cancel{false};
    // The callback raises the flag at 44, that is after 200 records, so the search stops well
    // before record 450 and asks nothing.
    const TMinorBodySearchResult r = cat.Search("450", [&](int p) { cancel = p >= 44; }, &cancel);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_FALSE(r.Found);
    EXPECT_TRUE(prompt_.questions().empty());
    // The last record of the file is reached.
    prompt_.scriptAnswers({false});
    EXPECT_TRUE(cat.Search("450").Found);
}

}  // namespace
}  // namespace zarvik
