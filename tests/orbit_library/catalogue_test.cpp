// The element catalogue: 79-byte little-endian records decoded field by field,
// block reads, and records the file cannot supply.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "orbit_library/coordinates.h"
#include "orbit_library/elements.h"
#include "orbit_library/time_scales.h"

namespace pendrax {
namespace {

namespace fs = std::filesystem;
// Records are built byte by byte with Encode, written to a temporary file and read back, either
// raw through ACCES_FICHE or decoded through CHARGE_ELEMENTS followed by LIT_ELEMENTS. Record
// numbers start at 1, so record n is element n - 1 of the vector written. The open catalogue and
// the loaded record belong to the library and outlive a test, which is why the fixture resets
// both.
constexpr double kDeg = std::numbers::pi / 180.0;

// Values are the stored integers, before scaling. Angles count 1e-6 degree and ecc 1e-8; h, g and
// nuclear are hundredths, a1 and a2 thousandths. The perihelion is a date with five decimals of a
// day: 2012101525000 is 2012-10-15.25.
struct Fields {
    std::int32_t flags;
    std::int64_t perihelion;
    std::int32_t incl, peri, node, ecc, q;
    std::int16_t h, g, nuclear, a1, a2, cc;
    std::string name;
};

// Shifting out the lowest byte first gives little-endian records on hosts of either byte order.
// Negative values are cast to the unsigned type of their own width: -200 becomes 0xFF38 and is
// stored as 38 FF.
Record Encode(const Fields& f) {
    Record r{};
    auto put = [&r](int offset, std::uint64_t v, int size) {
        for (int i = 0; i < size; ++i) r[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, static_cast<std::uint32_t>(f.flags), 4);
    put(4, static_cast<std::uint64_t>(f.perihelion), 8);
    put(12, static_cast<std::uint32_t>(f.incl), 4);
    put(16, static_cast<std::uint32_t>(f.peri), 4);
    put(20, static_cast<std::uint32_t>(f.node), 4);
    put(24, static_cast<std::uint32_t>(f.ecc), 4);
    put(28, static_cast<std::uint32_t>(f.q), 4);
    put(32, static_cast<std::uint16_t>(f.h), 2);
    put(34, static_cast<std::uint16_t>(f.g), 2);
    put(36, static_cast<std::uint16_t>(f.nuclear), 2);
    put(38, static_cast<std::uint16_t>(f.a1), 2);
    put(40, static_cast<std::uint16_t>(f.a2), 2);
    put(42, static_cast<std::uint16_t>(f.cc), 2);
    std::string name = f.name;
    // The name is padded or cut to exactly 35 bytes, which the copy below relies on; 44 + 35 fills
    // the 79-byte record.
    name.resize(35, ' ');
    std::memcpy(&r[44], name.data(), 35);
    return r;
}

// The epoch date sits above the low six bits of flags, hence the factor 64, and bit 0 marks angles
// referred to J2000.
const Fields kJ2000{64 * 20120930 + 1, 2012101525000LL, 5500000, 100123456, 200500000, 12345678, 138629436,
                    1234, 15, 1150, 1500, -200, 7, "J2000 body"};
// Just bit 0 and the name change, so a difference in the decoded angles comes from precession.
Fields B1950() {
    Fields f = kJ2000;
    f.flags = 64 * 20120930;
    f.name = "B1950 body";
    return f;
}
// Shifting flags right by six leaves a zero date, and a stored q of 0 decodes to exp(0) - 1 = 0.
Fields NoEpoch() {
    Fields f = kJ2000;
    f.flags = 1;
    f.q = 0;
    f.name = "no epoch";
    return f;
}

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/pendrax_cat_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The file is closed before its folder goes. Loading record 0, which no file holds, keeps
        // this test's elements from reaching the next one.
        FERME_CATALOGUE();
        CHARGE_ELEMENTS(0);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The stream is destroyed on return, which flushes the file before the caller opens it. A
    // second call in the same test overwrites the first file.
    std::string Write(const std::vector<Record>& records, int extra_bytes = 0) {
        const std::string path = (dir_ / "orb_omg.cat").string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const Record& r : records) out.write(reinterpret_cast<const char*>(r.data()), r.size());
        out << std::string(static_cast<std::size_t>(extra_bytes), 'x');
        return path;
    }
    fs::path dir_;
};

TEST_F(Catalogue, ThreeRecordsDecodeFieldByField) {
    ASSERT_TRUE(OUVRE_CATALOGUE(Write({Encode(kJ2000), Encode(B1950()), Encode(NoEpoch())})));
    EXPECT_EQ(CatalogueRecordCount(), 3);

    CHARGE_ELEMENTS(1);
    EXPECT_EQ(LoadedRecordIndex(), 1);
    EXPECT_TRUE(TEST_FICHE(0));
    EXPECT_FALSE(TEST_FICHE(1));
    const Elements j = LIT_ELEMENTS();
    EXPECT_EQ(static_cast<double>(j.epo), 2456200.5);
    EXPECT_NEAR(static_cast<double>(j.c_t), static_cast<double>(AMJ_A_JJ(2012, 10, 15.25L)), 1e-9);
    EXPECT_NEAR(static_cast<double>(j.c_i), 5.5 * kDeg, 1e-15);
    EXPECT_NEAR(static_cast<double>(j.c_w), 100.123456 * kDeg, 1e-15);
    EXPECT_NEAR(static_cast<double>(j.c_o), 200.5 * kDeg, 1e-15);
    EXPECT_NEAR(static_cast<double>(j.c_e), 0.12345678, 1e-16);
    // 138629436 is ln 2 / 5e-9 cut to an integer: q falls 1.2e-9 short of 1 AU.
    EXPECT_NEAR(static_cast<double>(j.c_q), static_cast<double>(std::expm1(138629436 * 5e-9L)), 1e-15);
    EXPECT_NEAR(static_cast<double>(j.c_q), 1.0, 1.3e-9);
    EXPECT_NEAR(static_cast<double>(j.m_h), 12.34, 1e-12);
    EXPECT_NEAR(static_cast<double>(j.m_g), 0.15, 1e-12);
    EXPECT_NEAR(static_cast<double>(j.m_n), 11.5, 1e-12);
    EXPECT_NEAR(static_cast<double>(j.a_1), 1.5, 1e-12);
    EXPECT_NEAR(static_cast<double>(j.a_2), -0.2, 1e-12);
    EXPECT_EQ(static_cast<double>(j.c_c), 7.0);
    EXPECT_TRUE(INTEGRABLE());

    // Bit 0 clear: the same angles referred to B1950.0, precessed to J2000.0.
    CHARGE_ELEMENTS(2);
    EXPECT_FALSE(TEST_FICHE(0));
    const Elements b = LIT_ELEMENTS();
    Real i = 5.5L * kDegree, w = 100.123456L * kDegree, o = 200.5L * kDegree;
    PRECESSION_ELEMENTS(i, w, o, 2433282.42352L, 2451545.0L);
    EXPECT_NEAR(static_cast<double>(b.c_i), static_cast<double>(i), 1e-15);
    EXPECT_NEAR(static_cast<double>(b.c_w), static_cast<double>(w), 1e-15);
    EXPECT_NEAR(static_cast<double>(b.c_o), static_cast<double>(o), 1e-15);
    // Precession moves the node by about 50 arcseconds a year, some 0.7 degree in 50 years. The
    // bound shows that the conversion really took place.
    EXPECT_GT(std::fabs(static_cast<double>(b.c_o - j.c_o)), 0.6 * kDeg) << "50 years of precession";
    EXPECT_EQ(b.epo, j.epo);

    CHARGE_ELEMENTS(3);
    const Elements n = LIT_ELEMENTS();
    EXPECT_EQ(n.epo, 0.0L);
    EXPECT_EQ(n.c_q, 0.0L);
    EXPECT_FALSE(INTEGRABLE());
}

TEST_F(Catalogue, RecordsOutsideTheFileAreTheDefaultRecord) {
    ASSERT_TRUE(OUVRE_CATALOGUE(Write({Encode(kJ2000), Encode(B1950()), Encode(NoEpoch())}, 50)));
    EXPECT_EQ(CatalogueRecordCount(), 3) << "a trailing part of a record is no record";
    // Zero and -1 lie before the first record, 4 is where the 50 stray bytes begin, and 1000 is
    // far past the end.
    for (int n : {0, -1, 4, 1000}) EXPECT_EQ(ACCES_FICHE(n), DefaultRecord()) << n;
    EXPECT_EQ(ACCES_FICHE(2), Encode(B1950()));
}

TEST_F(Catalogue, AShortBlockNeverShowsAnEarlierBlocksBytes) {
    std::vector<Record> records;
    for (int k = 1; k <= 1030; ++k) {
        Fields f = kJ2000;
        // A different inclination in each record makes their bytes differ, so a record returned
        // from the wrong place shows up.
        f.incl = k;
        records.push_back(Encode(f));
    }
    const std::string path = Write(records);
    ASSERT_TRUE(OUVRE_CATALOGUE(path));
    EXPECT_EQ(CatalogueRecordCount(), 1030);
    EXPECT_EQ(ACCES_FICHE(5), records[4]);
    EXPECT_EQ(ACCES_FICHE(1024), records[1023]);
    // The file shrinks behind the library's back: its count still says 1030.
    ASSERT_EQ(::truncate(path.c_str(), 1026 * kRecordSize), 0);
    EXPECT_EQ(ACCES_FICHE(1026), records[1025]);
    // Record 1029 takes the same place in a block of 1024 as record 5, which was read earlier. The
    // shortened file ends at record 1026, so stale bytes must not stand in for it.
    EXPECT_EQ(ACCES_FICHE(1029), DefaultRecord()) << "not record 5's bytes left in the buffer";
    EXPECT_EQ(ACCES_FICHE(3), records[2]);
}

TEST_F(Catalogue, TheDefaultRecordDecodesAsPublished) {
    const Elements d = DecodeRecord(DefaultRecord());
    EXPECT_EQ(d.epo, 0.0L);
    EXPECT_EQ(static_cast<double>(d.c_t), 2455927.5);
    EXPECT_NEAR(static_cast<double>(d.c_i), 30 * kDeg, 1e-15);
    EXPECT_NEAR(static_cast<double>(d.c_w), 220 * kDeg, 1e-15);
    EXPECT_NEAR(static_cast<double>(d.c_o), 320 * kDeg, 1e-15);
    EXPECT_NEAR(static_cast<double>(d.c_e), 0.2, 1e-16);
    // This is exp(1.775) - 1, a stored value of 355000000 steps of 5e-9.
    EXPECT_NEAR(static_cast<double>(d.c_q), 4.900281136319017, 1e-14);
    EXPECT_EQ(static_cast<double>(d.m_g), 10.0);
    EXPECT_EQ(static_cast<double>(d.m_h), 10.0);
    const Record& r = DefaultRecord();
    for (int k = 44; k < 49; ++k) EXPECT_EQ(r[k], 0) << k;
    for (int k = 49; k < kRecordSize; ++k) EXPECT_EQ(r[k], ' ') << k;
}

TEST_F(Catalogue, AnUnreadableOrMissingFileGivesNoRecords) {
    EXPECT_FALSE(OUVRE_CATALOGUE((dir_ / "missing.cat").string()));
    EXPECT_EQ(CatalogueRecordCount(), 0);
    // On Linux a folder can be opened for reading although reads from it fail, so this case
    // differs from a missing path.
    EXPECT_FALSE(OUVRE_CATALOGUE(dir_.string())) << "a folder";
    EXPECT_EQ(ACCES_FICHE(1), DefaultRecord());
}

}  // namespace
}  // namespace pendrax
