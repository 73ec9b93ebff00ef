/*
 * Tests how the general settings travel between the global records and the settings store. Most
 * tests write values or fill the records, call LoadGeneralParameters or SaveGeneralParameters,
 * then compare the records or a raw dump of the store. Between them they cover defaults, the round
 * trip, the stored format, out-of-range values, window placement, a damaged store and a save that
 * fails part way. Records are process-wide: after editing them directly a test calls
 * PublishRecords before loading or saving, and ResetRecords clears them when a load must prove it
 * restored something.
 */
#include "foundations/settings/general_settings.h"
#include "foundations/settings/hardware_settings.h"
#include "foundations/settings/settings_registry.h"
#include "settings_test_support.h"

#include <cmath>

namespace zarvik {
namespace {

using platform::RegistryType;
using platform::RegistryValue;

class GeneralSettings : public testing::SettingsFixture {
protected:
    void TearDown() override {
        // The monitor source is global and would outlast the test that set it, so it is emptied
        // before the base class takes down the rest.
        SetMonitorSizesSource({});
        SettingsFixture::TearDown();
    }
};

// One field of any numeric kind and the value it should hold.
struct FieldCase {
    // Both sides are cast to double so that booleans, enumerations, integers and floats fit in one
    // table. Integers are exact up to 2^53, far above the largest here, 36182000. The field name
    // is kept as a bare pointer, so it has to be a literal or something else that outlives the
    // case.
    template <typename A, typename B>
    FieldCase(const char* f, A a, B e) : field(f), actual(static_cast<double>(a)), expected(static_cast<double>(e)) {}
    const char* field;
    double actual, expected;
};

TEST_F(GeneralSettings, AnEmptyStoreGivesEveryDefault) {
    // The window position has no fixed default: with nothing stored, the load keeps what the
    // record holds. These odd numbers show that, since a load that put zeros there would fail the
    // Xpos and Ypos rows.
    GeneralParameters.Xpos = 123;
    GeneralParameters.Ypos = 456;
    PublishRecords();
    LoadGeneralParameters(0, 800, 600);
    const TGeneral_Parameters& g = GeneralParameters;

    // The expected minimum elevation has to stay the written number. It is close to -5 degrees,
    // but -5 * pi / 180 is -0.0872664626, which differs in the ninth decimal and would fail the
    // 1e-15 tolerance.
    const FieldCase cases[] = {
        {"Longitude_Rad", g.Longitude_Rad, 0},
        {"Latitude_Rad", g.Latitude_Rad, 45.5 * M_PI / 180},
        {"Altitude_m", g.Altitude_m, 0},
        {"Temperature_C", g.WeatherCond.Temperature_C, 10},
        {"Pressure_mb", g.WeatherCond.Pressure_mb, 1020},
        {"Relative_RH", g.WeatherCond.Relative_RH, 70},
        {"DoLogFile", g.DoLogFile, 1},
        {"LevelLog", g.LevelLog, Level_2},
        {"MounType", g.MounType, Equatorial_GermanMount},
        {"Enable_ElvChk", g.Enable_ElvChk, 0},
        {"ELEV_Min_rad", g.ELEV_Min_rad, -0.0872664600610733},
        {"Xpos", g.Xpos, 123},
        {"Ypos", g.Ypos, 456},
        {"PlotsRetention_min", g.PlotsRetention_min, 3},
        {"Diameter", g.Diameter, 0.25},
        {"Focal_length", g.Focal_length, 1.5},
        {"EnablePassWord", g.EnablePassWord, 0},
        {"NoUnParkOnConnect", g.NoUnParkOnConnect, 0},
        {"AHPark", g.ParkInfos.AHPark, 0},
        {"DecPark", g.ParkInfos.DecPark, 0},
        {"AZPark", g.ParkInfos.AZPark, M_PI},
        {"ELVPark", g.ParkInfos.ELVPark, 0},
        {"DatePark", g.ParkInfos.DatePark, 0},
        {"WasParked", g.ParkInfos.WasParked, 0},
        {"AnglePhase1_deg", g.ParkInfos.AnglePhase1_deg, 0},
        {"AnglePhase2_deg", g.ParkInfos.AnglePhase2_deg, 0},
        {"EncoderValue1", g.ParkInfos.EncoderValue1, 0},
        {"EncoderValue2", g.ParkInfos.EncoderValue2, 0},
        {"GermanSidePark", g.ParkInfos.GermanSidePark, UnknowSideOfPier},
        {"GermanSideDefineEncDir", g.GermanSetup.GermanSideDefineEncDir, EastSideOfPier},
        {"Degt_Est_Min", g.GermanSetup.Degt_Est_Min, 0},
        {"Degt_West_Min", g.GermanSetup.Degt_West_Min, 10},
        {"Enable_Safety_TubeW", g.GermanSetup.Enable_Safety_TubeW, 1},
        {"Min_AfterTubeWest", g.GermanSetup.Min_AfterTubeWest, 5},
        {"Action_OnPillarHit", g.GermanSetup.Action_OnPillarHit, DoParkTelescope_onHitPillar},
        {"POM EQ Enabled", PointingModelSettingsEQ.Enabled, 0},
        {"POM EQ DisableSpeedModel", PointingModelSettingsEQ.DisableSpeedModel, 0},
        {"POM Altaz Enabled", PointingModelSettingsAltaz.Enabled, 0},
        {"Phase_Axe1_deg", g.InitmarkSetup.Phase_Axe1_deg, 325},
        {"Phase_Axe2_deg", g.InitmarkSetup.Phase_Axe2_deg, 325},
        {"marks AH", g.InitmarkSetup.AH, 0},
        {"marks DEC", g.InitmarkSetup.DEC, 0},
        {"marks AZ", g.InitmarkSetup.AZ, 0},
        {"marks ELV", g.InitmarkSetup.ELV, 0},
        {"marks Encoder1", g.InitmarkSetup.Encoder1, 0},
        {"marks Encoder2", g.InitmarkSetup.Encoder2, 0},
        {"GermanSideMarks", g.InitmarkSetup.GermanSideMarks, EastSideOfPier},
        {"MaxAcc_deg_sec2", g.MaxAcc_deg_sec2, 1},
        {"SeparatePhas", g.SeparatePhas, 0},
        {"RASpeed", g.RASpeed, 10},
        {"DESpeed", g.DESpeed, 10},
        {"AllowFindHome", AllowFindHome, 0},
        {"AllowMoveIFNTrack", AllowMoveIFNTrack, 0},
        {"ActionSideralTrack", ActionSideralTrack, 0},
        {"box Enabled", g.AbsAccelePosParams.Enabled, 1},
        {"RestartAutoError", g.RestartAutoError, 0},
        {"NbreAttemptErrorMx", g.NbreAttemptErrorMx, 3},
        {"AutoDisableMessage", g.AutoDisableMessage, 0},
        {"PoolTimeMs", g.AbsAccelePosParams.PoolTimeMs, 2000},
        {"DisplayErrorMessage", g.AbsAccelePosParams.DisplayErrorMessage, 1},
        {"OneGCounts", g.AbsAccelePosParams.OneGCounts, 0},
        {"HauteurMinDeg", g.SatellitesTrack.HauteurMinDeg, 15},
        {"SunMaxElvDeg", g.SatellitesTrack.SunMaxElvDeg, 90},
        {"SunMinElvDeg", g.SatellitesTrack.SunMinElvDeg, -90},
        {"IndexHourForward", g.SatellitesTrack.IndexHourForward, 0},
        {"EnablePOM", g.SatellitesTrack.EnablePOM, 1},
        {"UseVideoTrack", g.SatellitesTrack.UseVideoTrack, 0},
        {"Xref", g.SatellitesTrack.Xref, 100},
        {"Yref", g.SatellitesTrack.Yref, 100},
        {"Gain", g.SatellitesTrack.Gain, 50},
        {"ExpTimeMs", g.SatellitesTrack.ExpTimeMs, 40},
        {"Focale_mm", g.SatellitesTrack.Focale_mm, 2000},
        {"DistMaxPix", g.SatellitesTrack.DistMaxPix, 500},
        {"IsAbsoluteEnc", g.IsAbsoluteEnc, 0},
        {"startupMount", g.startupMount, Use_Acceleros},
        {"abs Phase_Axe1_deg", g.InitSetupAbsPurPos.Phase_Axe1_deg, 330},
        {"abs Phase_Axe2_deg", g.InitSetupAbsPurPos.Phase_Axe2_deg, 330},
        {"ZeroAngleCod1", static_cast<double>(g.InitSetupAbsPurPos.ZeroAngleCod1), 36182000},
        {"ZeroAngleCod2", static_cast<double>(g.InitSetupAbsPurPos.ZeroAngleCod2), 36182000},
        {"PasCodeursDC1", g.InitSetupAbsPurPos.PasCodeursDC1, 0},
        {"PasCodeursDC2", g.InitSetupAbsPurPos.PasCodeursDC2, 0},
        {"AZ_PID.P_val", g.AltazTrackSetup.AZ_PID.P_val, 0.75},
        {"AZ_PID.I_val", g.AltazTrackSetup.AZ_PID.I_val, 0.05},
        {"AZ_PID.D_val", g.AltazTrackSetup.AZ_PID.D_val, 2},
        {"ELV_PID.P_val", g.AltazTrackSetup.ELV_PID.P_val, 0.75},
        {"ELV_PID.I_val", g.AltazTrackSetup.ELV_PID.I_val, 0.05},
        {"ELV_PID.D_val", g.AltazTrackSetup.ELV_PID.D_val, 2},
    };
    // The tolerance only forgives last-digit rounding in small values such as the latitude, 0.794
    // rad. From 8 upwards neighbouring doubles lie more than 1e-15 apart, so those rows must match
    // exactly.
    for (const FieldCase& c : cases) EXPECT_NEAR(c.actual, c.expected, 1e-15) << c.field;
    EXPECT_EQ(g.Lieu, "Aucun");
    EXPECT_EQ(g.Pays, "Aucun");
    EXPECT_EQ(g.Password, "");
    EXPECT_EQ(g.AbsAccelePosParams.IPStr, "192.168.2.62");
    EXPECT_EQ(g.SatellitesTrack.CameraID, "");
    EXPECT_EQ(PointingModelSettingsEQ.FileParams, "");
    EXPECT_EQ(PointingModelSettingsAltaz.FileCor, "");
    // Loading has to stay read-only: defaults go to the records and are not stored as if the user
    // had chosen them.
    EXPECT_FALSE(SectionExists("\\General")) << "loading wrote something";
}

// Every field away from its default, so a value that is not stored, not
// loaded or loaded into the wrong field shows up.
void FillEveryField() {
    TGeneral_Parameters& g = GeneralParameters;
    g.Longitude_Rad = -0.1;
    g.Latitude_Rad = 0.8;
    g.Altitude_m = 1234.5;
    g.Lieu = "Saint-Véran";
    g.Pays = "France";
    // Here and in the other brace lists below, values go to members in declaration order.
    // Reordering the members of one of these structures would quietly give them different values,
    // or fail to compile where the types no longer fit.
    g.WeatherCond = {false, -3.5, 987.25, 41};
    g.DoLogFile = false;
    g.LevelLog = Level_4;
    g.MounType = Altaz_Mount;
    g.Enable_ElvChk = true;
    g.ELEV_Min_rad = 0.05;
    g.Xpos = -20;
    g.Ypos = 33;
    g.PlotsRetention_min = 7.5;
    g.Diameter = 0.6;
    g.Focal_length = 4.2;
    g.EnablePassWord = true;
    g.Password = "s3cret";
    g.NoUnParkOnConnect = true;
    g.ParkInfos.AHPark = 1.1;
    g.ParkInfos.DecPark = -0.4;
    g.ParkInfos.AZPark = 2.2;
    g.ParkInfos.ELVPark = 0.3;
    g.GermanSetup = {WestSideOfPier, -15, 25, false, 12, DoFlipMountAsk_onHitPillar};
    g.IsAbsoluteEnc = true;
    g.InitmarkSetup = {300.5, 301.5, 0.11, 0.22, 0.33, 0.44, -1000, 2000, UnknowSideOfPier};
    g.MaxAcc_deg_sec2 = 2.5;
    g.SeparatePhas = true;
    g.RASpeed = -1.5;
    g.DESpeed = 2.5;
    g.startupMount = Use_recoveryError;
    g.AbsAccelePosParams = {false, "10.0.0.9", 1500, false, 16384.0};
    g.RestartAutoError = true;
    g.NbreAttemptErrorMx = 7;
    g.AutoDisableMessage = true;
    g.SatellitesTrack = {20, 10, -12, 3, false, true, "cam-2", 320, 240, 77, 12.5, 1800, 250};
    // The negative encoder and step figures check that the sign survives storage in a four-byte
    // integer.
    g.InitSetupAbsPurPos = {331.5, 332.5, 12345678, -2345678, 4567, -5678};
    g.AltazTrackSetup = {{0.5, 0.01, 1.5}, {0.6, 0.02, 2.5}};
    PointingModelSettingsEQ.Enabled = true;
    PointingModelSettingsEQ.FileParams = "/data/modele_eq.cor";
    PointingModelSettingsEQ.DisableSpeedModel = true;
    PointingModelSettingsAltaz.Enabled = true;
    PointingModelSettingsAltaz.FileCor = "/data/modele_altaz.cor";
    AllowFindHome = true;
    AllowMoveIFNTrack = true;
    ActionSideralTrack = 1;
    HardwareParametersAxis1.TypeInterface = Interf_ETH_ABS_Prodigy;  // keeps IsAbsoluteEnc true on loading
    PublishRecords();
}

TEST_F(GeneralSettings, SaveThenLoadGivesBackEverySavedValue) {
    FillEveryField();
    SaveGeneralParameters();
    const testing::StoreDump first = testing::DumpStore(db_.file());

    // Without the reset the filled records would still be in memory, and a load that skipped a
    // field would go unnoticed.
    ResetRecords();
    // The reset also cleared the interface type, and the load derives IsAbsoluteEnc from it. Left
    // out, the flag would come back false and the second dump would differ from the first.
    HardwareParametersAxis1.TypeInterface = Interf_ETH_ABS_Prodigy;
    PublishRecords();
    LoadGeneralParameters(0, 0, 0);
    EXPECT_EQ(GeneralParameters.Lieu, "Saint-Véran");
    EXPECT_EQ(GeneralParameters.InitSetupAbsPurPos.ZeroAngleCod2, -2345678);
    EXPECT_EQ(GeneralParameters.MounType, Altaz_Mount);
    EXPECT_TRUE(PointingModelSettingsEQ.Enabled);
    EXPECT_EQ(ActionSideralTrack, 1);

    // From here the settings calls work on a new, empty store. Saving the loaded records there and
    // comparing whole dumps covers each saved value at once; the single checks above only make a
    // failure easier to read.
    scratch::SettingsDb second;
    SaveGeneralParameters();
    EXPECT_EQ(testing::DumpStore(second.file()), first);
}

// The values dialogs write on their own land where the whole save puts them:
// the load reads them back, and a whole save over them stores the same.
TEST_F(GeneralSettings, SingleValuesWrittenAloneAreTheTablesOwn) {
    // Each of these calls writes its value straight to the store, without a whole save. The dump
    // taken next therefore holds just what they wrote, under the names and kinds they chose.
    SavePassword("pbkdf2$stored");
    SaveGermanSideAtStartup(WestSideOfPier);
    SaveMaxAcceleration(2.5);
    const testing::StoreDump alone = testing::DumpStore(db_.file());
    LoadGeneralParameters(0, 0, 0);
    EXPECT_EQ(GeneralParameters.Password, "pbkdf2$stored");
    EXPECT_EQ(GeneralParameters.GermanSetup.GermanSideDefineEncDir, WestSideOfPier);
    EXPECT_EQ(GeneralParameters.MaxAcc_deg_sec2, 2.5);

    scratch::SettingsDb second;
    SaveGeneralParameters();
    const testing::StoreDump whole = testing::DumpStore(second.file());
    // Only the keys written alone are looked up, since the whole save stores many more. Kind and
    // bytes must both agree, so a value written alone as another type fails even if it reads back
    // the same.
    for (const auto& [key, value] : alone) {
        SCOPED_TRACE(key.first + key.second);
        ASSERT_EQ(whole.count(key), 1u);
        EXPECT_EQ(whole.at(key), value);
    }
}

TEST_F(GeneralSettings, TheStoredNamesAndKindsAreTheFormatOthersRead) {
    FillEveryField();
    SaveGeneralParameters();
    const testing::StoreDump dump = testing::DumpStore(db_.file());
    constexpr int I = static_cast<int>(RegistryType::DWord), F = static_cast<int>(RegistryType::Binary),
                  T = static_cast<int>(RegistryType::String);
    // The names are spelled as they are stored, including "Weast_dgt" and "SideOfPierStarup".
    // Correcting one here and in the table would cut existing stores off from their values. A
    // value is identified by section and name together, so SideOfPierStarup under german_mount and
    // under pom are two separate values.
    struct Section {
        const char* key;
        std::vector<std::pair<const char*, int>> values;
    } expected[] = {
        {"site", {{"Longitude_rad", F}, {"Latitude_rad", F}, {"Altitude_m", F}, {"Location", T}, {"Country", T},
                  {"TempC", F}, {"Pressure", F}, {"RH", F}}},
        {"general", {{"LogFile", I}, {"LogLevel", I}, {"MountType", I}, {"CheckElv", I}, {"ElevMinRad", F},
                     {"XPos", I}, {"Ypos", I}, {"PlotRetTime", F}, {"Diameter_m", F}, {"Focal_m", F},
                     {"EnablePassword", I}, {"Password", T}, {"NoUnparkOnConnect", I}, {"ForkAHBeyond12h_min", I},
                     {"IsAbsoluteEnc", I},
                     {"Max_Accel", F}, {"Phasing_split", I}, {"RA_Speed", F}, {"DEC_Speed", F}, {"StartupType", I}}},
        {"park", {{"AHpark", F}, {"DECpark", F}, {"AZpark", F}, {"ELVpark", F}}},
        {"german_mount", {{"SideOfPierStarup", I}, {"East_dgt", I}, {"Weast_dgt", I}, {"Tube_Wsafety", I},
                          {"MinAfterMerWest", I}, {"Action_OnHit", I}}},
        {"pom", {{"SideOfPierStarup", I}, {"UniqueFile", T}, {"DisableSpeeds", I}}},
        {"pom_altaz", {{"Enabled", I}, {"FileCoef", T}}},
        {"initphasedirect", {{"Phase1", F}, {"Phase2", F}, {"AH", F}, {"DEC", F}, {"AZ", F}, {"ELV", F},
                             {"Encoder1", I}, {"Encoder2", I}, {"SideMnt", I}}},
        {"general\\ascom", {{"AllowFindHome", I}, {"AllowMoveIFNTrack", I}, {"ActionSideralTrack", I}}},
        {"abspositionner", {{"IPaddress", T}, {"Enabled", I}, {"RestartAutoError", I}, {"NbreAttemptError", I},
                            {"AutoDisableMessage", I}, {"PoolTimeMs", I}, {"DisplayErrorMessage", I},
                            {"OneGCounts", F}}},
        {"satellitetrack", {{"HauteurMin_deg", F}, {"SunMaxElvDeg", F}, {"SunMinElvDeg", F}, {"IndexHourForward", I},
                            {"EnablePOM", I}, {"UseVideoTrack", I}, {"CameraID", T}, {"Xref", I}, {"Yref", I},
                            {"Gain", I}, {"ExpTime", F}, {"Focale", F}, {"DistMaxPix", I}}},
        {"absolutering", {{"PhaseAxeDeg1", F}, {"PhaseAxeDeg1_friendly", T}, {"PosEncoder1_ref", I},
                          {"PosEncoder1_ref_friendly", T}, {"PasCodeursDC1", I}, {"PasCodeursDC1_friendly", T},
                          {"PhaseAxeDeg2", F}, {"PhaseAxeDeg2_friendly", T}, {"PosEncoder2_ref", I},
                          {"PosEncoder2_ref_friendly", T}, {"PasCodeursDC2", I}, {"PasCodeursDC2_friendly", T}}},
        {"altaz_conf", {{"AZ_PID.P_val", F}, {"AZ_PID.I_val", F}, {"AZ_PID.D_val", F}, {"ELV_PID.P_val", F},
                        {"ELV_PID.I_val", F}, {"ELV_PID.D_val", F}}},
    };
    std::size_t count = 0;
    for (const Section& s : expected) {
        for (const auto& [name, kind] : s.values) {
            ++count;
            // Dump keys hold the full section path in lower case and the folded name, so the
            // readable spelling in the table is folded before the lookup.
            auto it = dump.find({"software\\zarvik_astro\\" + std::string(s.key), platform::foldCase(name)});
            if (it == dump.end()) {
                ADD_FAILURE() << s.key << " " << name << " not stored";
                continue;
            }
            EXPECT_EQ(it->second.first, kind) << s.key << " " << name;
            // Floating-point values are stored as the eight bytes of a double and integers as four
            // bytes. A change of width would break other readers even if this program still loaded
            // its own values.
            if (kind == F) { EXPECT_EQ(it->second.second.size(), 8u) << s.key << " " << name; }
            if (kind == I) { EXPECT_EQ(it->second.second.size(), 4u) << s.key << " " << name; }
        }
    }
    // The count includes missing names, which have already been reported above. When each listed
    // name was found, equal sizes mean that nothing else was stored.
    EXPECT_EQ(dump.size(), count) << "values stored beyond the format";

    // Stored text carries one closing byte after its characters, which is dropped here. The value
    // must therefore hold at least one byte, and at() throws if the name is absent.
    auto text = [&](const char* key, const char* name) {
        const auto& bytes = dump.at({key, platform::foldCase(name)}).second;
        return std::string(bytes.begin(), bytes.end() - 1);
    };
    // The "_friendly" texts repeat a number in readable form: the phase 331.5 gains a degree sign,
    // while encoder positions and steps are plain signed integers.
    EXPECT_EQ(text("software\\zarvik_astro\\absolutering", "PhaseAxeDeg1_friendly"), "331.5 °");
    EXPECT_EQ(text("software\\zarvik_astro\\absolutering", "PosEncoder2_ref_friendly"), "-2345678");
    EXPECT_EQ(text("software\\zarvik_astro\\absolutering", "PasCodeursDC2_friendly"), "-5678");
}

TEST_F(GeneralSettings, TheStartupSchemeDefaultFollowsTheEncodersAndTheBox) {
    // No StartupType is stored, so the load has to pick one. A stored IsAbsoluteEnc gives
    // Use_Absolute whatever the box says; otherwise an enabled box gives Use_Acceleros and a
    // disabled one Use_Marks. The flag itself then follows the interface of axis 1. Row one shows
    // the order: the scheme is chosen from the stored true, although the flag ends up false for
    // Interf_ETH_ION.
    struct Case {
        bool storedAbsolute;
        bool boxEnabled;
        TInterface_COM_PMD axis1;
        TstartupMountScheme scheme;
        bool absoluteAfterLoad;
    } cases[] = {
        {true, true, Interf_ETH_ION, Use_Absolute, false},
        {true, false, Interf_ETH_ABS_Prodigy, Use_Absolute, true},
        {false, true, Interf_ETH_ABS_Prodigy, Use_Acceleros, true},
        {false, false, Interf_Serie_ION, Use_Marks, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(static_cast<int>(c.scheme)));
        // A new store for each case keeps the flags written for one row from reaching the next.
        scratch::SettingsDb fresh;
        ResetRecords();
        // Sections are given here both with and without a closing backslash, and the load has to
        // find the values either way.
        WriteRegisteryValue("\\General\\", "IsAbsoluteEnc", c.storedAbsolute);
        WriteRegisteryValue("\\AbsPositionner", "Enabled", c.boxEnabled);
        HardwareParametersAxis1.TypeInterface = c.axis1;
        PublishRecords();
        LoadGeneralParameters(0, 0, 0);
        EXPECT_EQ(GeneralParameters.startupMount, c.scheme);
        EXPECT_EQ(GeneralParameters.IsAbsoluteEnc, c.absoluteAfterLoad);
    }
}

TEST_F(GeneralSettings, StoredEnumerationsOutOfRange) {
    // These start values differ from the defaults (EastSideOfPier twice, and 0), so a rejected
    // value that leaves the record alone can be told from one replaced by its default.
    GeneralParameters.InitmarkSetup.GermanSideMarks = WestSideOfPier;
    GeneralParameters.GermanSetup.GermanSideDefineEncDir = UnknowSideOfPier;
    ActionSideralTrack = 1;
    PublishRecords();
    WriteRegisteryValue("\\InitPhaseDirect\\", "SideMnt", std::uint8_t{3});
    WriteRegisteryValue("\\German_Mount\\", "SideOfPierStarup", std::uint8_t{9});
    WriteRegisteryValue("\\General\\ASCOM", "ActionSideralTrack", std::uint8_t{2});
    // 3 is refused for SideMnt above but is valid here, where it means BothSideofPier. The limits
    // belong to each setting and not to the enumeration they share.
    WriteRegisteryValue("\\Park\\", "GermanSide", std::int32_t{3});
    WriteRegisteryValue("\\General\\", "MountType", std::int32_t{7});
    // 0x104 is 260, beyond the levels, but only its low byte counts, so it loads as Level_4
    // instead of falling back to the default.
    WriteRegisteryValue("\\General\\", "LogLevel", std::int32_t{0x104});  // low byte 4
    WriteRegisteryValue("\\General\\", "StartupType", std::int32_t{200});
    LoadGeneralParameters(0, 0, 0);

    // Range-tested values keep what the record held.
    EXPECT_EQ(GeneralParameters.InitmarkSetup.GermanSideMarks, WestSideOfPier);
    EXPECT_EQ(GeneralParameters.GermanSetup.GermanSideDefineEncDir, UnknowSideOfPier);
    EXPECT_EQ(ActionSideralTrack, 1);
    EXPECT_EQ(GeneralParameters.ParkInfos.GermanSidePark, BothSideofPier);
    EXPECT_EQ(GeneralParameters.LevelLog, Level_4);
    // Beyond the enumeration: the default, and a line saying so.
    EXPECT_EQ(GeneralParameters.MounType, Equatorial_GermanMount);
    EXPECT_EQ(GeneralParameters.startupMount, Use_Acceleros);
    const std::string log = ErrorLogText();
    // The line in the log names the setting and the refused number, so a user can find the value
    // to correct.
    EXPECT_NE(log.find("MountType = 7"), std::string::npos) << log;
    EXPECT_NE(log.find("StartupType = 200"), std::string::npos) << log;
}

// Weather outside its physical range is not used for refraction: a pressure
// written in pascals, a temperature of -200 °C or a humidity that is not a
// number gives the setting's default and a line saying so.
TEST_F(GeneralSettings, StoredWeatherOutsidePhysicalRanges) {
    // The last two rows sit on the limits and must be accepted: -90 to 60 °C, 300 to 1100 mb and 0
    // to 100 % are inclusive, while 100.01 % is already out. The NaN row matters because a NaN
    // compares false with both limits: a test written as "below the minimum or above the maximum"
    // would let it through.
    const struct {
        double temperature, pressure, humidity;
        double wantTemperature, wantPressure, wantHumidity;
        bool reported;
    } cases[] = {
        {-3.5, 987.25, 41, -3.5, 987.25, 41, false},
        {-200, 101325, std::nan(""), 10, 1020, 70, true},
        {1e300, -5, 100.01, 10, 1020, 70, true},
        {-90, 300, 0, -90, 300, 0, false},
        {60, 1100, 100, 60, 1100, 100, false},
    };
    for (const auto& c : cases) {
        WriteRegisteryValue("\\Site\\", "TempC", c.temperature);
        WriteRegisteryValue("\\Site\\", "Pressure", c.pressure);
        WriteRegisteryValue("\\Site\\", "RH", c.humidity);
        // The error log keeps growing from case to case. Remembering its length lets the checks
        // below look only at what this load added, so a report from an earlier row cannot satisfy
        // a later one.
        const std::size_t logBefore = ErrorLogText().size();
        LoadGeneralParameters(0, 0, 0);
        const TWeatherCond& w = GeneralParameters.WeatherCond;
        EXPECT_EQ(w.Temperature_C, c.wantTemperature) << c.temperature;
        EXPECT_EQ(w.Pressure_mb, c.wantPressure) << c.pressure;
        EXPECT_EQ(w.Relative_RH, c.wantHumidity) << c.humidity;
        const std::string added = ErrorLogText().substr(logBefore);
        // The log is written in French, "hors limites" meaning out of range. Rewording the message
        // means changing this text too.
        EXPECT_EQ(added.find("hors limites") != std::string::npos, c.reported) << added;
        if (c.reported) {
            EXPECT_NE(added.find("pression"), std::string::npos) << added;
        }
    }
}

TEST_F(GeneralSettings, TheWindowIsBroughtBackInsideItsMonitor) {
    // Each axis is judged alone. A coordinate greater than the monitor's size is replaced by the
    // one that centres the window, (monitor - window) / 2: for x = 5000, (1920 - 700) / 2 = 610,
    // while y = 100 is kept. A window wider than its monitor gets a negative result, (1920 - 2500)
    // / 2 = -290. An index without a monitor leaves the position as stored.
    struct Case {
        int monitor;
        std::int32_t x, y, width, height;
        std::int32_t expectX, expectY;
    } cases[] = {
        {0, 5000, 100, 700, 500, 610, 100},   // beyond the width only
        {0, 100, 1500, 700, 501, 100, 289},   // beyond the height: (1080 - 501) / 2 truncated
        {1, 4000, 3000, 700, 500, 1430, 950},  // the second monitor's size decides
        {0, 1920, 1080, 700, 500, 1920, 1080}, // on the edge is inside
        {0, 2000, 10, 2500, 500, -290, 10},   // window wider than the monitor
        {2, 5000, 5000, 700, 500, 5000, 5000}, // no such monitor
        {-1, 5000, 5000, 700, 500, 5000, 5000},
    };
    // The sizes come from this function instead of the real screens, so the results do not depend
    // on the machine running the test.
    SetMonitorSizesSource([] { return std::vector<TMonitorSize>{{1920, 1080}, {3560, 2400}}; });
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.monitor) + " " + ::testing::PrintToString(c.x));
        WriteRegisteryValue("\\General\\", "XPos", c.x);
        WriteRegisteryValue("\\General\\", "Ypos", c.y);
        LoadGeneralParameters(c.monitor, c.width, c.height);
        EXPECT_EQ(GeneralParameters.Xpos, c.expectX);
        EXPECT_EQ(GeneralParameters.Ypos, c.expectY);
    }
    GeneralParameters.Xpos = 11;
    GeneralParameters.Ypos = -12;
    PublishRecords();
    SaveMainWindowPosition();
    std::int32_t x = 0, y = 0;
    // The names are read back in another case than they were written, and still have to match. The
    // fallback 0 differs from both expected values, so a position that was not saved shows up.
    ReadRegistryInteger("\\general", "xpos", x, 0);
    ReadRegistryInteger("\\general", "ypos", y, 0);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, -12);
}

TEST_F(GeneralSettings, AnUnreadableStoreGivesDefaultsAndKeepsTheUsersSiteAndPark) {
    // A store holding the user's site and park, then damaged on disk.
    FillEveryField();
    SaveGeneralParameters();
    ResetRecords();
    {
        // While this object exists the settings calls use its store; when the block ends they go
        // back to db_.
        scratch::SettingsDb elsewhere;
        platform::settingsStore();  // closes the store on db_, so the damage is seen on reopening
    }
    // The first 100 bytes, the length of the SQLite file header, are kept and the rest is replaced
    // by filler. The file still starts like a database, but its contents cannot be read.
    db_.overwrite(db_.bytes().substr(0, 100) + std::string(5000, '\x5A'));
    const std::string damaged = db_.bytes();

    LoadAxisHardwareSettingsAtStartup();
    LoadGeneralParameters(0, 0, 0);
    // This is the default of 45.5 degrees in radians, not the 0.8 that was saved. In the same way
    // the park azimuth is back at pi instead of 2.2.
    EXPECT_NEAR(GeneralParameters.Latitude_Rad, 0.7941248096574199, 1e-16);
    EXPECT_EQ(GeneralParameters.ParkInfos.AZPark, M_PI);
    EXPECT_EQ(HardwareParametersAxis2.IPStr, "192.168.2.61");

    // Once the store could not be read, the records hold defaults, and saving them would destroy
    // what might still be recovered. Each of the three saves must therefore leave the file alone,
    // and do so without throwing, since an exception here would fail the test.
    SaveGeneralParameters();
    SaveHardwareParameters("Axis1", HardwareParametersAxis1);
    GeneralParameters.Xpos = 1;
    PublishRecords();
    SaveMainWindowPosition();
    // Whole files are compared byte by byte. EXPECT_TRUE keeps a failure from printing thousands
    // of unreadable bytes.
    EXPECT_TRUE(db_.bytes() == damaged) << "defaults were written over the user's store";
    const std::string log = ErrorLogText();
    // The log must name the damaged file and say that the settings were not saved, "non
    // enregistrés" in French.
    EXPECT_NE(log.find(db_.file().string()), std::string::npos) << log;
    EXPECT_NE(log.find("non enregistrés"), std::string::npos) << log;
}

}  // namespace
}  // namespace zarvik

namespace zarvik {
namespace {

TEST_F(GeneralSettings, ASaveThatFailsPartWayLeavesTheStoreAsItWas) {
    FillEveryField();
    // This first save has to succeed, because the trigger below fires on updates only: the rows
    // must exist for the second save to update them.
    SaveGeneralParameters();
    const testing::StoreDump before = testing::DumpStore(db_.file());
    {
        // Another program's rule refuses the very last value of the save.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_.file().c_str(), &db), SQLITE_OK);
        // RAISE(ABORT) undoes the refused statement but not earlier ones in the same transaction.
        // Values written before ELV_PID.D_val would stay unless the save itself rolls everything
        // back, and that is what this test checks.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse BEFORE UPDATE ON registry_values WHEN NEW.name = 'ELV_PID.D_val' "
                               "BEGIN SELECT RAISE(ABORT, 'disk says no'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // The second save now carries other values than the first, so any part of it that landed would
    // change the dump.
    ResetRecords();
    EXPECT_THROW(SaveGeneralParameters(), ESettingsWrite);
    EXPECT_EQ(testing::DumpStore(db_.file()), before) << "part of a failed save landed";
}

}  // namespace
}  // namespace zarvik

namespace zarvik {
namespace {

// The load and the save walk one table: a value named twice, or saved under a
// name the table does not hold, shows here.
TEST_F(GeneralSettings, EveryValueIsNamedOnceInTheTableTheSaveWrites) {
    // The layout is the table as data, which lets the test go through its entries without
    // repeating names here.
    const std::vector<SettingDescription> layout = GeneralSettingsLayout();
    std::map<std::pair<std::string, std::string>, SettingDescription> byKey;
    for (const SettingDescription& d : layout) {
        // Section and name are folded first, so two entries that differ only in case count as the
        // same value; emplace reports such a repeat by returning false.
        const bool fresh =
            byKey.emplace(std::pair{testing::FoldedSectionKey(d.section), platform::foldCase(d.name)}, d).second;
        EXPECT_TRUE(fresh) << d.section << " " << d.name << " appears twice";
    }

    FillEveryField();
    SaveGeneralParameters();
    const testing::StoreDump dump = testing::DumpStore(db_.file());
    std::size_t saved = 0;
    for (const auto& [key, d] : byKey) {
        const auto it = dump.find(key);
        // A load-only entry is read here but stored by other code, so in a store that has seen
        // just this one save it must be absent.
        if (d.use == SettingUse::LoadOnly) {
            EXPECT_EQ(it, dump.end()) << d.section << " " << d.name << " is written elsewhere";
            continue;
        }
        ++saved;
        // ASSERT rather than EXPECT, because the lines below use the iterator and must not run
        // when the value is missing.
        ASSERT_NE(it, dump.end()) << d.section << " " << d.name << " not saved";
        const int expected = d.kind == SettingKind::Text    ? static_cast<int>(RegistryType::String)
                             : d.kind == SettingKind::Float ? static_cast<int>(RegistryType::Binary)
                                                            : static_cast<int>(RegistryType::DWord);
        EXPECT_EQ(it->second.first, expected) << d.section << " " << d.name;
    }
    // Keys in the map are unique and each saved one was found, so an equal size proves that the
    // store holds nothing outside the table.
    EXPECT_EQ(dump.size(), saved) << "the save wrote values the table does not name";
}

}  // namespace
}  // namespace zarvik
