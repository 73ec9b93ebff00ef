/*
 * Checks how the hardware settings of the two axes travel between the settings store and the
 * process-wide records HardwareParametersAxis1 and HardwareParametersAxis2. Values are written to
 * the store or set in a record, passed through the load and save functions, then compared in the
 * record or in the raw store. The startup load fills both records, the preparation step then
 * derives further fields from what was loaded, and the save at exit writes the sections back. The
 * two current limits are shared by both sections, so there the order of loading matters. The last
 * test ties the save to the table that describes the layout.
 */
#include "foundations/astro/pap_math.h"
#include "foundations/settings/hardware_settings.h"
#include "foundations/settings/settings_registry.h"
#include "settings_test_support.h"

namespace zarvik {
namespace {

using platform::RegistryType;

class HardwareSettings : public testing::SettingsFixture {};

TEST_F(HardwareSettings, AnEmptyStoreGivesBothAxesTheirDefaults) {
    LoadAxisHardwareSettingsAtStartup();
    const THardware_Parameters& a1 = HardwareParametersAxis1;
    const THardware_Parameters& a2 = HardwareParametersAxis2;
    EXPECT_EQ(a1.IPStr, "192.168.2.60");
    EXPECT_EQ(a2.IPStr, "192.168.2.61");
    EXPECT_EQ(a1.COM_Number, 3);
    EXPECT_EQ(a2.COM_Number, 4);
    EXPECT_FALSE(a1.DirPositif);
    EXPECT_TRUE(a2.DirPositif);
    EXPECT_EQ(a1.Name, "1");
    EXPECT_EQ(a2.Name, "2");
    // From here on both axes share the same defaults; the address, port number, direction and name
    // checked above are the ones that differ.
    for (const THardware_Parameters* a : {&a1, &a2}) {
        EXPECT_EQ(a->TypeInterface, Interf_ETH_ION);
        EXPECT_EQ(a->MaxSpeedDegSec, 5.0);
        EXPECT_EQ(a->SpeedGuidage, 1.0);
        EXPECT_EQ(a->CurrentLoopParam.Kp, 3000);
        EXPECT_EQ(a->CurrentLoopParam.Ki, 500);
        EXPECT_EQ(a->CurrentLoopParam.IL, 32767);
        EXPECT_EQ(a->CurrentLoopParam.TypeCurrentLoop, Classic_loop);
        const TPositionLoopPID& p = a->PositionLoopPID;
        EXPECT_EQ(p.Kp, 800);
        EXPECT_EQ(p.Ki, 9);
        EXPECT_EQ(p.IL, 200000000);
        EXPECT_EQ(p.Kd, 2250);
        EXPECT_EQ(p.Dt, 1);
        EXPECT_EQ(p.KvF, 0);
        EXPECT_EQ(p.KaF, 0);
        EXPECT_EQ(p.Kout, 1.0f);
        EXPECT_EQ(p.Biquad1, 0);
        EXPECT_EQ(p.KBiq2, 0);
        EXPECT_FALSE(p.EnableLowS);
        EXPECT_EQ(p.KpSlow, 800);
        EXPECT_EQ(p.LowSpeed, 5000);
        const TParamsMiscION& m = a->ParamsMiscION;
        EXPECT_EQ(m.MaxCurrentAllowablePrct, 50);
        EXPECT_EQ(m.TrackingWindwindowCount, 15);
        EXPECT_EQ(m.SettleTimeSec, 3.0);
        EXPECT_EQ(m.SettleWindowCount, 6);
        EXPECT_TRUE(m.DoStopIfErrorLarge);
        EXPECT_EQ(m.MaxTrackingError, 10000u);
        EXPECT_EQ(m.NbStepsPerTour, 96000000u);
        EXPECT_EQ(m.MaxVoltsBusDC, 48);
        EXPECT_TRUE(m.TI4000);
        EXPECT_EQ(a->CommutParameters.NbPoles, 9);
        EXPECT_EQ(a->CommutParameters.ResistanceWind, 2.1);
        EXPECT_FALSE(a->CommutParameters.Inv_Sens_codeur);
        EXPECT_EQ(a->CommutParameters.PhasePowerSeuil, 5.0);
    }
    EXPECT_EQ(PaddleSpeed, 60);
    // Loading must not create the section: defaults go to the records alone, so an axis that was
    // never saved stays absent from the store.
    EXPECT_FALSE(SectionExists("\\Axis1"));
}

// Each section holds both limits, so the second load overwrites what the first one set. Axis1
// gives 30 and 31, then Axis2 gives 40 for the first limit and, having no MaxPowerPrct2, its
// default 50 for the second. The 31 from Axis1 does not survive.
TEST_F(HardwareSettings, TheCurrentLimitsInForceAreThoseOfTheLastSectionLoaded) {
    WriteRegisteryValue("\\Axis1\\", "MaxPowerPrct1", 30.0);
    WriteRegisteryValue("\\Axis1\\", "MaxPowerPrct2", 31.0);
    WriteRegisteryValue("\\Axis2\\", "MaxPowerPrct1", 40.0);
    LoadAxisHardwareSettingsAtStartup();
    EXPECT_EQ(HardwareParametersAxis1.ParamsMiscION.MaxCurrentAllowablePrct, 40);
    EXPECT_EQ(HardwareParametersAxis2.ParamsMiscION.MaxCurrentAllowablePrct, 50) << "the Axis2 section's default";

    // Saving either axis writes both process-wide limits into its section.
    HardwareParametersAxis1.ParamsMiscION.MaxCurrentAllowablePrct = 61;
    HardwareParametersAxis2.ParamsMiscION.MaxCurrentAllowablePrct = 62;
    // The records were edited in place, so they are published before the save at exit runs.
    PublishRecords();
    SaveAxisHardwareSettingsAtExit();
    for (const char* section : {"\\Axis1\\", "\\Axis2\\"}) {
        // Zero is both the starting value and the default, so a limit that is missing, or stored
        // as something other than a float, shows up as 0 instead of 61 or 62.
        double l1 = 0, l2 = 0;
        ReadRegistryFloat(section, "MaxPowerPrct1", l1, 0);
        ReadRegistryFloat(section, "MaxPowerPrct2", l2, 0);
        EXPECT_EQ(l1, 61) << section;
        EXPECT_EQ(l2, 62) << section;
    }
    // The startup load sets this name to "1"; after the save at exit it is empty.
    EXPECT_EQ(HardwareParametersAxis1.Name, "");
}

// Values are saved from a record based on axis 2 and loaded over the defaults of axis 1. A field
// the save forgot would come back as a default and differ from the value set here.
TEST_F(HardwareSettings, SaveThenLoadGivesBackEveryStoredField) {
    THardware_Parameters r = AxisHardwareDefaults(2);
    r.IPStr = "10.1.2.3";
    r.TypeInterface = Interf_Serie_ION;
    r.COM_Number = 17;
    r.DirPositif = false;
    r.MaxSpeedDegSec = 3.5;
    r.SpeedGuidage = 0.75;
    r.CurrentLoopParam = {-1200, 345, 20000, FOC_Loop};
    TPositionLoopPID& p = r.PositionLoopPID;
    std::int16_t next = -300;
    // Gives the nineteen 16-bit fields distinct values in steps of 37, from -263 for Kp to 403 for
    // KpSlow. None is zero and both signs occur, so two fields stored under each other's name, or
    // a lost sign, make the comparison fail.
    for (std::int16_t* f : {&p.Kp, &p.Ki, &p.Kd, &p.Dt, &p.KvF, &p.KaF, &p.A1_1, &p.A2_1, &p.B0_1, &p.B1_1, &p.B2_1,
                            &p.KBiq1, &p.A1_2, &p.A2_2, &p.B0_2, &p.B1_2, &p.B2_2, &p.KBiq2, &p.KpSlow})
        *f = next += 37;
    p.IL = -123456789;
    p.Kout = 0.8125f;
    p.Biquad1 = 1;
    p.Biquad2 = 255;
    p.EnableLowS = true;
    p.LowSpeed = 77777;
    // Above 2147483647, so the value fits 32 bits only without a sign. Read back as signed it
    // would be -294967296.
    r.ParamsMiscION.NbStepsPerTour = 4000000000u;
    r.ParamsMiscION.MaxTrackingError = 3000000000u;
    r.ParamsMiscION.DoStopIfErrorLarge = false;
    r.ParamsMiscION.TI4000 = false;
    // 65535 is the largest 16-bit pole count. The fourth member, given 0 here, is not among the
    // fields compared after the load.
    r.CommutParameters = {65535, 1.7, true, 0, 7.5};
    SaveHardwareParameters("Axis2", r);

    THardware_Parameters back;
    LoadHardwareParameters("Axis2", AxisHardwareDefaults(1), back);
    EXPECT_EQ(back.IPStr, r.IPStr);
    EXPECT_EQ(back.TypeInterface, r.TypeInterface);
    EXPECT_EQ(back.COM_Number, r.COM_Number);
    EXPECT_EQ(back.DirPositif, r.DirPositif);
    EXPECT_EQ(back.MaxSpeedDegSec, r.MaxSpeedDegSec);
    EXPECT_EQ(back.SpeedGuidage, r.SpeedGuidage);
    EXPECT_EQ(back.CurrentLoopParam.Kp, r.CurrentLoopParam.Kp);
    EXPECT_EQ(back.CurrentLoopParam.Ki, r.CurrentLoopParam.Ki);
    EXPECT_EQ(back.CurrentLoopParam.IL, r.CurrentLoopParam.IL);
    EXPECT_EQ(back.CurrentLoopParam.TypeCurrentLoop, FOC_Loop);
    // Flattens the position loop into 25 numbers so that one comparison covers them all. A double
    // holds every 32-bit integer and every float exactly, so the conversion hides no difference. A
    // new field must be added here to be checked.
    auto fields = [](const TPositionLoopPID& q) {
        std::vector<double> v;
        for (double x : {double(q.Kp), double(q.Ki), double(q.IL), double(q.Kd), double(q.Dt), double(q.KvF),
                         double(q.KaF), double(q.Kout), double(q.Biquad1), double(q.A1_1), double(q.A2_1),
                         double(q.B0_1), double(q.B1_1), double(q.B2_1), double(q.KBiq1), double(q.Biquad2),
                         double(q.A1_2), double(q.A2_2), double(q.B0_2), double(q.B1_2), double(q.B2_2),
                         double(q.KBiq2), double(q.EnableLowS), double(q.KpSlow), double(q.LowSpeed)})
            v.push_back(x);
        return v;
    };
    EXPECT_EQ(fields(back.PositionLoopPID), fields(r.PositionLoopPID));
    EXPECT_EQ(back.ParamsMiscION.NbStepsPerTour, 4000000000u);
    EXPECT_EQ(back.ParamsMiscION.MaxTrackingError, 3000000000u);
    EXPECT_FALSE(back.ParamsMiscION.DoStopIfErrorLarge);
    EXPECT_FALSE(back.ParamsMiscION.TI4000);
    EXPECT_EQ(back.CommutParameters.NbPoles, 65535);
    EXPECT_EQ(back.CommutParameters.ResistanceWind, 1.7);
    EXPECT_TRUE(back.CommutParameters.Inv_Sens_codeur);
    EXPECT_EQ(back.CommutParameters.PhasePowerSeuil, 7.5);
    // Never stored: they keep the defaults handed to the load.
    EXPECT_EQ(back.ParamsMiscION.SettleTimeSec, 3.0);
    EXPECT_EQ(back.Name, "");

    // The speeds live in their own subsection, the loops beside the rest.
    EXPECT_EQ(Raw("\\Axis2\\Speeds\\", "MaxSpeedDegSec").value.type, RegistryType::Binary);
    // The same name directly under the axis section must stay missing, or the speed would exist in
    // two places.
    EXPECT_EQ(Raw("\\Axis2\\", "MaxSpeedDegSec").status, platform::RegistryRead::Status::Missing);
    // The stored name is spelled EnbleLS although the field is EnableLowS. Changing the stored
    // spelling would make values already saved under it read as missing.
    EXPECT_EQ(Raw("\\Axis2\\", "PositionLoopPID.EnbleLS").value.type, RegistryType::DWord);
    // 25 values belong to the position loop, 4 to the current loop and 16 to the rest, 45 in all.
    // A value added to the save changes this count.
    EXPECT_EQ(testing::DumpStore(db_.file()).size(), 16u + 4u + 25u);
}

// Starting from an empty store, the two loop saves must leave 29 values and nothing else. The load
// then takes the loops from the store and the remaining fields from the defaults.
TEST_F(HardwareSettings, TuningSavesOnlyTheLoops) {
    TCurrentLoopParam c{1, 2, 3, NoCurrent_Loop};
    TPositionLoopPID p = AxisHardwareDefaults(1).PositionLoopPID;
    p.Kp = 1234;
    SaveCurrentLoopParameters("Axis1", c);
    SavePositionLoopParameters("Axis1", p);
    THardware_Parameters back;
    LoadHardwareParameters("Axis1", AxisHardwareDefaults(1), back);
    EXPECT_EQ(back.CurrentLoopParam.TypeCurrentLoop, NoCurrent_Loop);
    EXPECT_EQ(back.CurrentLoopParam.IL, 3);
    EXPECT_EQ(back.PositionLoopPID.Kp, 1234);
    EXPECT_EQ(testing::DumpStore(db_.file()).size(), 4u + 25u);
}

TEST_F(HardwareSettings, PreparingAnAxisForAConnection) {
    // The last four columns are the results. Arcseconds per count is 1296000 divided by the counts
    // per turn: 1296000 / 96000000 = 0.0135. Steps per pole is counts / poles / 512 when ti4000 is
    // true, or / 256 when false: 1000000 / 4 / 256 = 976.56, rounded to 977. The name follows from
    // mount and axis, and Interf_ETH_ABS_Prodigy is the one link in the table that turns the
    // default loop into FOC_Loop.
    struct Case {
        TMountType mount;
        int axis;
        TInterface_COM_PMD link;
        std::uint32_t counts;
        std::uint16_t poles;
        bool ti4000;
        const char* name;
        double arcsecPerCount;
        std::int16_t stepsPerPole;
        TLoopCurrentType loop;
    } cases[] = {
        {Equatorial_GermanMount, 1, Interf_ETH_ION, 96000000, 9, true, "Alpha", 0.0135, 20833, Classic_loop},
        {Equatorial_ForkMount, 2, Interf_ETH_ION, 1000000, 4, false, "Delta", 1.296, 977, Classic_loop},
        {Altaz_Mount, 1, Interf_ETH_ABS_Prodigy, 1296000, 1, true, "Azimut", 1.0, 2531, FOC_Loop},
        // 2 560 000 / 4 / 512 = 1250 exactly; 10 240 / 8 / 256 = 5; halves go to the even neighbour.
        {Altaz_Mount, 2, Interf_Serie_ION, 2560000, 4, true, "Elevation", 0.50625, 1250, Classic_loop},
        {Altaz_Mount, 3, Interf_ETH_ION, 2560, 4, false, "unchanged", 506.25, 2, Classic_loop},    // 2.5 -> 2
        {Equatorial_GermanMount, 2, Interf_ETH_ION, 3584, 4, false, "Delta", 361.60714285714283, 4, Classic_loop},  // 3.5 -> 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        THardware_Parameters r = AxisHardwareDefaults(1);
        // A marker for the row with axis 3: no name belongs to that number, so the preparation
        // must leave this one in place.
        r.Name = "unchanged";
        r.TypeInterface = c.link;
        r.ParamsMiscION.NbStepsPerTour = c.counts;
        r.CommutParameters.NbPoles = c.poles;
        r.ParamsMiscION.TI4000 = c.ti4000;
        TGeneral_Parameters g;
        g.MounType = c.mount;
        PrepareAxisHardwareParameters(g, c.axis, r);
        EXPECT_EQ(r.Name, c.name);
        EXPECT_DOUBLE_EQ(r.ParamsMiscION.ArcsecParPas, c.arcsecPerCount);
        EXPECT_EQ(r.CommutParameters.Steps_PerPole, c.stepsPerPole);
        EXPECT_EQ(r.CurrentLoopParam.TypeCurrentLoop, c.loop);
    }

    // A stored link of 2 switches the current loop whatever the stored loop kind says.
    WriteRegisteryValue("\\Axis1\\", "InterfaceType", std::uint8_t{2});
    WriteRegisteryValue("\\Axis1\\", "CurrentLoopParam.FOC", std::uint8_t{0});
    LoadAxisHardwareSettingsAtStartup();
    PrepareAxisHardwareParameters(TGeneral_Parameters{}, 1, HardwareParametersAxis1);
    EXPECT_EQ(HardwareParametersAxis1.CurrentLoopParam.TypeCurrentLoop, FOC_Loop);

    // Both the counts per turn and the pole count are divisors, so a zero in either must raise
    // EInvalidOp instead of giving an infinite or meaningless result.
    THardware_Parameters zero = AxisHardwareDefaults(1);
    zero.ParamsMiscION.NbStepsPerTour = 0;
    EXPECT_THROW(PrepareAxisHardwareParameters(TGeneral_Parameters{}, 1, zero), EInvalidOp);
    // Starts again from the defaults so that the pole count is the only zero and must cause the
    // exception by itself.
    zero = AxisHardwareDefaults(1);
    zero.CommutParameters.NbPoles = 0;
    EXPECT_THROW(PrepareAxisHardwareParameters(TGeneral_Parameters{}, 1, zero), EInvalidOp);
}

}  // namespace
}  // namespace zarvik

namespace zarvik {
namespace {

// The load and the saves of an axis section walk one table: each value is
// named once, and the whole save writes exactly the table.
TEST_F(HardwareSettings, EveryValueIsNamedOnceInTheTableTheSaveWrites) {
    const std::vector<SettingDescription> layout = HardwareSettingsLayout("Axis1");
    std::map<std::pair<std::string, std::string>, SettingDescription> byKey;
    for (const SettingDescription& d : layout) {
        EXPECT_EQ(d.use, SettingUse::LoadAndSave) << d.name;
        // The key is folded in both section and name, so two entries that differ only in letter
        // case count as the same value. emplace keeps the first entry and returns false for the
        // second.
        const bool fresh =
            byKey.emplace(std::pair{testing::FoldedSectionKey(d.section), platform::foldCase(d.name)}, d).second;
        EXPECT_TRUE(fresh) << d.section << " " << d.name << " appears twice";
    }
    SaveHardwareParameters("Axis1", AxisHardwareDefaults(1));
    const testing::StoreDump dump = testing::DumpStore(db_.file());
    // Equal sizes together with every table key found in the store mean that the two sets are the
    // same: the save neither skips an entry nor writes one outside the table.
    EXPECT_EQ(dump.size(), byKey.size());
    for (const auto& [key, d] : byKey) EXPECT_EQ(dump.count(key), 1u) << d.section << " " << d.name;
}

}  // namespace
}  // namespace zarvik
