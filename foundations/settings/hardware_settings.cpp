/*
 * Moves an axis's drive settings between a THardware_Parameters record and the settings store
 * through one table of rows bound to the record's fields, so load, save and fill-in of missing
 * values share names and order. A load fills a private copy, then replaces the live record under
 * ProcessRecordsLock; a save copies the record under that lock and writes the store after
 * releasing it. The current limits travel beside the record as two numbers, because they belong to
 * the two process-wide axis records. PrepareAxisHardwareParameters needs a loaded record, since it
 * derives its values from the counts and poles.
 */
#include "foundations/settings/hardware_settings.h"

#include "foundations/astro/pap_math.h"
#include "foundations/settings/settings_registry.h"
#include "foundations/settings/settings_table.h"
#include "platform/settings_store.h"

#include <cmath>
#include <mutex>

namespace zarvik {
namespace {

std::string AxisKey(const std::string& axisSection) { return "\\" + axisSection + "\\"; }
std::string SpeedsKey(const std::string& axisSection) { return "\\" + axisSection + "\\Speeds\\"; }

// The current loop's values, in load order; `def` gives the defaults.
void AddCurrentLoopRows(std::vector<SettingRow>& rows, const std::string& key, TCurrentLoopParam& c,
                        const TCurrentLoopParam& def) {
    using R = SettingRow;
    rows.insert(rows.end(), {
        R(key, "CurrentLoopParam.Kp", c.Kp, def.Kp),
        R(key, "CurrentLoopParam.Ki", c.Ki, def.Ki),
        R(key, "CurrentLoopParam.IL", c.IL, def.IL),
        R::Enumeration(key, "CurrentLoopParam.FOC", c.TypeCurrentLoop, def.TypeCurrentLoop, NoCurrent_Loop,
                       EnumOutOfRange::Cast),
    });
}

// Appends to the caller's list, so the full axis table and SavePositionLoopParameters use the same
// rows. Stored names are lookup keys and some differ from their fields ("EnbleLS" holds
// EnableLowS, "SpeedTh" holds LowSpeed): respelling one makes existing stores read as missing and
// fall back to the default.
void AddPositionLoopRows(std::vector<SettingRow>& rows, const std::string& key, TPositionLoopPID& p,
                         const TPositionLoopPID& def) {
    using R = SettingRow;
    rows.insert(rows.end(), {
        R(key, "PositionLoopPID.Kp", p.Kp, def.Kp),
        R(key, "PositionLoopPID.Ki", p.Ki, def.Ki),
        R(key, "PositionLoopPID.IL", p.IL, def.IL),
        R(key, "PositionLoopPID.Kd", p.Kd, def.Kd),
        R(key, "PositionLoopPID.Dt", p.Dt, def.Dt),
        R(key, "PositionLoopPID.KvF", p.KvF, def.KvF),
        R(key, "PositionLoopPID.KaF", p.KaF, def.KaF),
        R(key, "PositionLoopPID.Kout", p.Kout, def.Kout),
        R(key, "PositionLoopPID.Biquad1", p.Biquad1, def.Biquad1),
        R(key, "PositionLoopPID.A1_1", p.A1_1, def.A1_1),
        R(key, "PositionLoopPID.A2_1", p.A2_1, def.A2_1),
        R(key, "PositionLoopPID.B0_1", p.B0_1, def.B0_1),
        R(key, "PositionLoopPID.B1_1", p.B1_1, def.B1_1),
        R(key, "PositionLoopPID.B2_1", p.B2_1, def.B2_1),
        R(key, "PositionLoopPID.KBiq1", p.KBiq1, def.KBiq1),
        R(key, "PositionLoopPID.Biquad2", p.Biquad2, def.Biquad2),
        R(key, "PositionLoopPID.A1_2", p.A1_2, def.A1_2),
        R(key, "PositionLoopPID.A2_2", p.A2_2, def.A2_2),
        R(key, "PositionLoopPID.B0_2", p.B0_2, def.B0_2),
        R(key, "PositionLoopPID.B1_2", p.B1_2, def.B1_2),
        R(key, "PositionLoopPID.B2_2", p.B2_2, def.B2_2),
        R(key, "PositionLoopPID.KBiq2", p.KBiq2, def.KBiq2),
        R(key, "PositionLoopPID.EnbleLS", p.EnableLowS, def.EnableLowS),
        R(key, "PositionLoopPID.KpSlow", p.KpSlow, def.KpSlow),
        R(key, "PositionLoopPID.SpeedTh", p.LowSpeed, def.LowSpeed),
    });
}

// Every stored value of an axis section, in load order. Both axes' current
// limits live in every axis section: `limit1` and `limit2` stand for them.
std::vector<SettingRow> HardwareSettingsTable(const std::string& axisSection, THardware_Parameters& r,
                                              const THardware_Parameters& def, double& limit1, double& limit2) {
    using R = SettingRow;
    const std::string key = AxisKey(axisSection);
    const std::string speeds = SpeedsKey(axisSection);
    // Fields without a row here, such as SettleTimeSec, MaxVoltsBusDC, Name and ArcsecParPas, are
    // not stored: after a load they hold what the defaults gave. The limit rows bind to limit1 and
    // limit2 instead of r's own field, and both share one default.
    std::vector<SettingRow> rows{
        R(key, "COM", r.COM_Number, def.COM_Number),
        R(key, "IP", r.IPStr, def.IPStr),
        R::Enumeration(key, "InterfaceType", r.TypeInterface, def.TypeInterface, Interf_ETH_ABS_Prodigy,
                       EnumOutOfRange::Cast),
        R(key, "DirPositif", r.DirPositif, def.DirPositif),
        R(speeds, "MaxSpeedDegSec", r.MaxSpeedDegSec, def.MaxSpeedDegSec),
        R(speeds, "SpeedGuidage", r.SpeedGuidage, def.SpeedGuidage),
        R(key, "NbpoleMoteur", r.CommutParameters.NbPoles, def.CommutParameters.NbPoles),
        R(key, "PhasePowerSeuil", r.CommutParameters.PhasePowerSeuil, def.CommutParameters.PhasePowerSeuil),
        R(key, "NbStepsPerTour", r.ParamsMiscION.NbStepsPerTour, def.ParamsMiscION.NbStepsPerTour),
        R(key, "ResistanceW", r.CommutParameters.ResistanceWind, def.CommutParameters.ResistanceWind),
        R(key, "InvCodeurs", r.CommutParameters.Inv_Sens_codeur, def.CommutParameters.Inv_Sens_codeur),
        R(key, "TI4000", r.ParamsMiscION.TI4000, def.ParamsMiscION.TI4000),
        R(key, "MaxPowerPrct1", limit1, def.ParamsMiscION.MaxCurrentAllowablePrct),
        R(key, "MaxPowerPrct2", limit2, def.ParamsMiscION.MaxCurrentAllowablePrct),
        R(key, "MaxTrackError", r.ParamsMiscION.MaxTrackingError, def.ParamsMiscION.MaxTrackingError),
        R(key, "DoStopIfErrorLarge", r.ParamsMiscION.DoStopIfErrorLarge, def.ParamsMiscION.DoStopIfErrorLarge),
    };
    AddCurrentLoopRows(rows, key, r.CurrentLoopParam, def.CurrentLoopParam);
    AddPositionLoopRows(rows, key, r.PositionLoopPID, def.PositionLoopPID);
    return rows;
}

}  // namespace

THardware_Parameters AxisHardwareDefaults(int axis) {
    THardware_Parameters d;
    const bool second = axis == 2;
    d.IPStr = second ? "192.168.2.61" : "192.168.2.60";
    d.COM_Number = second ? 4 : 3;
    d.DirPositif = second;
    d.TypeInterface = Interf_ETH_ION;
    d.Name.clear();
    d.MaxSpeedDegSec = 5.0;
    d.SpeedGuidage = 1.0;
    // Filled by position, as CommutParameters is further down, so a change of member order in the
    // type would shift the values without any field name to show it.
    d.CurrentLoopParam = {3000, 500, 32767, Classic_loop};

    TPositionLoopPID& p = d.PositionLoopPID;
    p = TPositionLoopPID{};
    p.Kp = 800;
    p.Ki = 9;
    p.IL = 200000000;
    p.Kd = 2250;
    p.Dt = 1;
    p.Kout = 1.0f;
    p.EnableLowS = false;
    p.KpSlow = p.Kp;
    p.LowSpeed = 5000;

    TParamsMiscION& m = d.ParamsMiscION;
    m.MaxCurrentAllowablePrct = 50;
    m.TrackingWindwindowCount = 15;
    m.SettleTimeSec = 3.0;
    m.SettleWindowCount = 6;
    m.ArcsecParPas = 0;
    m.DoStopIfErrorLarge = true;
    m.MaxTrackingError = 10000;
    m.NbStepsPerTour = 96000000;
    m.MaxVoltsBusDC = 48;
    m.MinVoltsBusDC = 0;
    m.Encoder_A_dir = false;
    m.Encoder_B_dir = false;
    m.TI4000 = true;

    d.CommutParameters = {9, 2.1, false, 0, 5.0};
    return d;
}

void LoadHardwareParameters(const std::string& AxisSection, const THardware_Parameters& Defaults,
                            THardware_Parameters& Record) {
    const THardware_Parameters def = Defaults;  // Defaults may be Record itself
    // Starting from the defaults gives a value to the fields that no row covers. The store is read
    // before the lock is taken, so Record stays untouched until everything has been read.
    THardware_Parameters r = def;
    double limit1 = 0, limit2 = 0;
    LoadSettingRows(HardwareSettingsTable(AxisSection, r, def, limit1, limit2));

    std::lock_guard lock(ProcessRecordsLock());
    // Record first: when it is one of the process-wide records, the limits
    // read from this section are what it keeps.
    Record = r;
    // Both records change whichever axis was loaded, so the last section loaded decides: with
    // "MaxPowerPrct1" at 40 under Axis1 and 60 under Axis2, loading Axis1 then Axis2 leaves axis 1
    // at 60.
    HardwareParametersAxis1.ParamsMiscION.MaxCurrentAllowablePrct = limit1;
    HardwareParametersAxis2.ParamsMiscION.MaxCurrentAllowablePrct = limit2;
    PublishRecords();
}

void SaveHardwareParameters(const std::string& AxisSection, const THardware_Parameters& Record) {
    THardware_Parameters r;
    double limit1 = 0, limit2 = 0;
    {
        std::lock_guard lock(ProcessRecordsLock());
        r = Record;
        // The limits come from the process-wide records, not from Record: if Record holds 70 while
        // HardwareParametersAxis1 holds 50, "MaxPowerPrct1" is written as 50.
        limit1 = HardwareParametersAxis1.ParamsMiscION.MaxCurrentAllowablePrct;
        limit2 = HardwareParametersAxis2.ParamsMiscION.MaxCurrentAllowablePrct;
    }
    SettingsTransaction transaction;
    SaveSettingRows(HardwareSettingsTable(AxisSection, r, r, limit1, limit2));
    transaction.Commit();
    // What was changed before the save reaches the other threads whole.
    PublishRecords();
}

// The rows bind to writable fields, so the const Loop is copied first; the copy also fills the
// defaults' place. The rest of the section stays as stored.
void SaveCurrentLoopParameters(const std::string& AxisSection, const TCurrentLoopParam& Loop) {
    TCurrentLoopParam loop = Loop;
    std::vector<SettingRow> rows;
    AddCurrentLoopRows(rows, AxisKey(AxisSection), loop, loop);
    SettingsTransaction transaction;
    SaveSettingRows(rows);
    transaction.Commit();
}

void SavePositionLoopParameters(const std::string& AxisSection, const TPositionLoopPID& Loop) {
    TPositionLoopPID loop = Loop;
    std::vector<SettingRow> rows;
    AddPositionLoopRows(rows, AxisKey(AxisSection), loop, loop);
    SettingsTransaction transaction;
    SaveSettingRows(rows);
    transaction.Commit();
}

// Writes the rows the store reports missing, with the values Record holds now. A stored value of
// the wrong type or size still counts as present and is left alone, although a load would have
// used the default for it.
void SaveMissingHardwareParameters(const std::string& AxisSection, const THardware_Parameters& Record) {
    THardware_Parameters r;
    double limit1 = 0, limit2 = 0;
    {
        std::lock_guard lock(ProcessRecordsLock());
        r = Record;
        limit1 = HardwareParametersAxis1.ParamsMiscION.MaxCurrentAllowablePrct;
        limit2 = HardwareParametersAxis2.ParamsMiscION.MaxCurrentAllowablePrct;
    }
    // The store is asked directly because the ReadRegistry functions turn both a missing value and
    // a failed read into the default, hiding the difference needed here.
    std::shared_ptr<platform::SettingsStore> store = platform::settingsStore();
    std::vector<SettingRow> missing;
    for (SettingRow& row : HardwareSettingsTable(AxisSection, r, r, limit1, limit2)) {
        // A value that could not be read is not known to be missing: left alone.
        if (store->read(SettingsKeyPath(row.Section()), row.Name()).status == platform::RegistryRead::Status::Missing)
            missing.push_back(std::move(row));
    }
    if (missing.empty()) return;
    SettingsTransaction transaction;
    SaveSettingRows(missing);
    transaction.Commit();
}

// The table needs fields to bind to, so a local record stands in and the process-wide ones are not
// consulted.
std::vector<SettingDescription> HardwareSettingsLayout(const std::string& AxisSection) {
    THardware_Parameters r;
    double limit1 = 0, limit2 = 0;
    return DescribeSettingRows(HardwareSettingsTable(AxisSection, r, r, limit1, limit2));
}

// The name depends on the order of the mount enumeration: values above Altaz_Mount, or an Axis
// other than 1 or 2, leave Name unchanged. A refusal for zero counts or poles comes after the name
// is set but before any derived number is written.
void PrepareAxisHardwareParameters(TGeneral_Parameters General, int Axis, THardware_Parameters& Record) {
    if (General.MounType < Altaz_Mount) {
        if (Axis == 1) Record.Name = "Alpha";
        if (Axis == 2) Record.Name = "Delta";
    } else if (General.MounType == Altaz_Mount) {
        if (Axis == 1) Record.Name = "Azimut";
        if (Axis == 2) Record.Name = "Elevation";
    }
    const std::uint32_t counts = Record.ParamsMiscION.NbStepsPerTour;
    const std::uint16_t poles = Record.CommutParameters.NbPoles;
    // An infinite scale or pole count would reach the drive: refuse it instead.
    if (counts == 0 || poles == 0) throw EInvalidOp("Floating point division by zero");
    // Arcseconds in a full turn over counts per turn: 1296000 / 96000000 = 0.0135 with the
    // default.
    Record.ParamsMiscION.ArcsecParPas = (360.0 * 3600.0) / counts;
    // Overrides the loaded loop type in the record itself, so a later save of this record stores
    // FOC_Loop too.
    if (Record.TypeInterface == Interf_ETH_ABS_Prodigy) Record.CurrentLoopParam.TypeCurrentLoop = FOC_Loop;
    // The cast keeps the fraction that integer division would lose. With 96000000 counts and 9
    // poles, TI4000 gives 20833.33, rounded to 20833; without it 41666.67 rounds to 41667, above
    // the signed 16-bit range, and its low 16 bits are held as -23869. The int64 step matters
    // because converting an out-of-range double straight to 16 bits is undefined.
    const double perPole = static_cast<double>(counts) / poles / (Record.ParamsMiscION.TI4000 ? 512.0 : 256.0);
    // Nearest, halves to even (the default rounding mode); the drive takes the low 16 bits.
    Record.CommutParameters.Steps_PerPole =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(std::nearbyint(perPole))));
}

// HardwareDefaults is a single shared record, refilled before each load, and ends up with the
// defaults of axis 2. Each locked block closes before the load, which takes the same lock itself.
void LoadAxisHardwareSettingsAtStartup() {
    {
        std::lock_guard lock(ProcessRecordsLock());
        HardwareDefaults = AxisHardwareDefaults(1);
    }
    LoadHardwareParameters("Axis1", HardwareDefaults, HardwareParametersAxis1);
    {
        std::lock_guard lock(ProcessRecordsLock());
        HardwareDefaults = AxisHardwareDefaults(2);
    }
    LoadHardwareParameters("Axis2", HardwareDefaults, HardwareParametersAxis2);
    std::lock_guard lock(ProcessRecordsLock());
    PaddleSpeedMax = 0;
    PaddleSpeed = 60;
    // Set after the loads: each load replaces the whole record, Name included, with the empty name
    // of the defaults.
    HardwareParametersAxis1.Name = "1";
    HardwareParametersAxis2.Name = "2";
    AllowFindHome = false;
    AllowMoveIFNTrack = false;
    ActionSideralTrack = 0;
    PublishRecords();
}

void SaveAxisHardwareSettingsAtExit() {
    try {
        SaveHardwareParameters("Axis1", HardwareParametersAxis1);
        SaveHardwareParameters("Axis2", HardwareParametersAxis2);
    } catch (...) {
        // The program is ending: there is no one left to tell.
    }
    // Name has no row in the table, so clearing it loses no setting; this runs whether or not the
    // saves succeeded.
    std::lock_guard lock(ProcessRecordsLock());
    HardwareParametersAxis1.Name.clear();
    HardwareParametersAxis2.Name.clear();
}

// The first failure skips the rest: an exception for axis 1 leaves axis 2's missing values
// unwritten, but both names are still cleared.
void SaveMissingAxisHardwareSettingsAtExit() {
    try {
        SaveMissingHardwareParameters("Axis1", HardwareParametersAxis1);
        SaveMissingHardwareParameters("Axis2", HardwareParametersAxis2);
    } catch (...) {
        // The program is ending: there is no one left to tell.
    }
    std::lock_guard lock(ProcessRecordsLock());
    HardwareParametersAxis1.Name.clear();
    HardwareParametersAxis2.Name.clear();
}

}  // namespace zarvik
