// The park record keeps the names and kinds a park has always stored under:
// a store written by an earlier park must still load, and a park written now
// must read the same to anything that reads the store by name.
#include "foundations/astro/angle_units.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/settings_registry.h"
#include "settings_test_support.h"

namespace zarvik {
namespace {

class ParkRecord : public testing::SettingsFixture {};

TParkInfos SamplePark() {
    TParkInfos p;
    p.AHPark = -0.39;
    p.DecPark = 0.52;
    p.AZPark = 2.5;
    p.ELVPark = 0.7;
    p.DatePark = 46369.5;
    p.WasParked = true;
    p.AnglePhase1_deg = 123.4;
    p.AnglePhase2_deg = 210.5;
    p.EncoderValue1 = -42;
    p.EncoderValue2 = 1234567;
    p.GermanSidePark = WestSideOfPier;
    p.RestKnown = true;
    p.AHRest = -0.38;
    p.DecRest = 0.5201;
    p.AZRest = 2.51;
    p.ELVRest = 0.69;
    return p;
}

// The place the axes rest at, kept beside the park place.
void WriteRestPlace(const TParkInfos& park) {
    const char* s = "\\Park\\";
    WriteRegisteryValue(s, "RestKnown", park.RestKnown);
    WriteRegisteryValue(s, "AHrest", park.AHRest);
    WriteRegisteryValue(s, "DECrest", park.DecRest);
    WriteRegisteryValue(s, "AZrest", park.AZRest);
    WriteRegisteryValue(s, "ELVrest", park.ELVRest);
}

// The park as it was stored value by value, names written out.
void WriteAsStoredBefore(const TParkInfos& park) {
    const char* s = "\\Park\\";
    WriteRegisteryValue(s, "AHpark", park.AHPark);
    WriteRegisteryValue(s, "DECpark", park.DecPark);
    WriteRegisteryValue(s, "AZpark", park.AZPark);
    WriteRegisteryValue(s, "ELVpark", park.ELVPark);
    WriteRegisteryValue(s, "TimePark", SettingsVariant::DateTime(park.DatePark));
    WriteRegisteryValue(s, "WasParked", park.WasParked);
    WriteRegisteryValue(s, "Encoder1", park.EncoderValue1);
    WriteRegisteryValue(s, "Encoder2", park.EncoderValue2);
    WriteRegisteryValue(s, "AnglePhase1", park.AnglePhase1_deg);
    WriteRegisteryValue(s, "AnglePhase2", park.AnglePhase2_deg);
    WriteRegisteryValue(s, "GermanSide", static_cast<std::int32_t>(park.GermanSidePark));
}

TEST_F(ParkRecord, SavesTheNamesAndKindsAParkAlwaysStored) {
    const TParkInfos park = SamplePark();
    SaveParkRecord(park);
    const testing::StoreDump saved = testing::DumpStore(db_.file());
    EXPECT_EQ(saved.size(), 16u);
    // Writing the same park the old way over it, and its resting place,
    // changes nothing: no name, kind or byte differs.
    WriteAsStoredBefore(park);
    WriteRestPlace(park);
    EXPECT_EQ(testing::DumpStore(db_.file()), saved);
    const TParkInfos back = LoadParkRecord();
    EXPECT_TRUE(back.RestKnown);
    EXPECT_EQ(back.AHRest, park.AHRest);
    EXPECT_EQ(back.DecRest, park.DecRest);
    EXPECT_EQ(back.AZRest, park.AZRest);
    EXPECT_EQ(back.ELVRest, park.ELVRest);

    SaveWasParked(false);
    WriteRegisteryValue("\\Park\\", "WasParked", false);
    const testing::StoreDump cleared = testing::DumpStore(db_.file());
    EXPECT_EQ(cleared.size(), 16u);
    EXPECT_NE(cleared, saved);
    SaveWasParked(false);
    EXPECT_EQ(testing::DumpStore(db_.file()), cleared);
}

TEST_F(ParkRecord, LoadsAStoreWrittenBefore) {
    const TParkInfos written = SamplePark();
    WriteAsStoredBefore(written);
    const TParkInfos p = LoadParkRecord();
    EXPECT_EQ(p.AHPark, written.AHPark);
    EXPECT_EQ(p.DecPark, written.DecPark);
    EXPECT_EQ(p.AZPark, written.AZPark);
    EXPECT_EQ(p.ELVPark, written.ELVPark);
    EXPECT_EQ(p.DatePark, written.DatePark);
    EXPECT_TRUE(p.WasParked);
    EXPECT_EQ(p.AnglePhase1_deg, written.AnglePhase1_deg);
    EXPECT_EQ(p.AnglePhase2_deg, written.AnglePhase2_deg);
    EXPECT_EQ(p.EncoderValue1, -42);
    EXPECT_EQ(p.EncoderValue2, 1234567);
    EXPECT_EQ(p.GermanSidePark, WestSideOfPier);
    // Without its resting place the unpark starts from the park place.
    EXPECT_FALSE(p.RestKnown);
    // The general load reads the same record.
    LoadGeneralParameters(-1, 800, 600);
    EXPECT_EQ(GeneralParameters.ParkInfos.EncoderValue2, 1234567);
    EXPECT_EQ(GeneralParameters.ParkInfos.DatePark, written.DatePark);
}

TEST_F(ParkRecord, AnEmptyStoreGivesTheParkDefaults) {
    const TParkInfos p = LoadParkRecord();
    EXPECT_EQ(p.AHPark, 0.0);
    EXPECT_EQ(p.AZPark, kPi);  // due south
    EXPECT_EQ(p.DatePark, 0.0);
    EXPECT_FALSE(p.WasParked);
    EXPECT_EQ(p.GermanSidePark, UnknowSideOfPier);
}

}  // namespace
}  // namespace zarvik
