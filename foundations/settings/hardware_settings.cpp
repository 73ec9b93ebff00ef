#include "foundations/settings/hardware_settings.h"

#include "foundations/helpers/pap_math.h"
#include "foundations/settings/settings_registry.h"

#include <cmath>
#include <mutex>

namespace zarvik {
namespace {

std::string AxisKey(const std::string& axisSection) { return "\\" + axisSection + "\\"; }
std::string SpeedsKey(const std::string& axisSection) { return "\\" + axisSection + "\\Speeds\\"; }

void WriteCurrentLoop(const std::string& key, const TCurrentLoopParam& loop) {
    WriteRegisteryValue(key, "CurrentLoopParam.Kp", loop.Kp);
    WriteRegisteryValue(key, "CurrentLoopParam.Ki", loop.Ki);
    WriteRegisteryValue(key, "CurrentLoopParam.IL", loop.IL);
    WriteRegisteryValue(key, "CurrentLoopParam.FOC", static_cast<std::uint8_t>(loop.TypeCurrentLoop));
}

void WritePositionLoop(const std::string& key, const TPositionLoopPID& pid) {
    WriteRegisteryValue(key, "PositionLoopPID.Kp", pid.Kp);
    WriteRegisteryValue(key, "PositionLoopPID.Ki", pid.Ki);
    WriteRegisteryValue(key, "PositionLoopPID.IL", pid.IL);
    WriteRegisteryValue(key, "PositionLoopPID.Kd", pid.Kd);
    WriteRegisteryValue(key, "PositionLoopPID.Dt", pid.Dt);
    WriteRegisteryValue(key, "PositionLoopPID.KvF", pid.KvF);
    WriteRegisteryValue(key, "PositionLoopPID.KaF", pid.KaF);
    WriteRegisteryValue(key, "PositionLoopPID.Kout", pid.Kout);
    WriteRegisteryValue(key, "PositionLoopPID.Biquad1", pid.Biquad1);
    WriteRegisteryValue(key, "PositionLoopPID.A1_1", pid.A1_1);
    WriteRegisteryValue(key, "PositionLoopPID.A2_1", pid.A2_1);
    WriteRegisteryValue(key, "PositionLoopPID.B0_1", pid.B0_1);
    WriteRegisteryValue(key, "PositionLoopPID.B1_1", pid.B1_1);
    WriteRegisteryValue(key, "PositionLoopPID.B2_1", pid.B2_1);
    WriteRegisteryValue(key, "PositionLoopPID.KBiq1", pid.KBiq1);
    WriteRegisteryValue(key, "PositionLoopPID.Biquad2", pid.Biquad2);
    WriteRegisteryValue(key, "PositionLoopPID.A1_2", pid.A1_2);
    WriteRegisteryValue(key, "PositionLoopPID.A2_2", pid.A2_2);
    WriteRegisteryValue(key, "PositionLoopPID.B0_2", pid.B0_2);
    WriteRegisteryValue(key, "PositionLoopPID.B1_2", pid.B1_2);
    WriteRegisteryValue(key, "PositionLoopPID.B2_2", pid.B2_2);
    WriteRegisteryValue(key, "PositionLoopPID.KBiq2", pid.KBiq2);
    WriteRegisteryValue(key, "PositionLoopPID.EnbleLS", pid.EnableLowS);
    WriteRegisteryValue(key, "PositionLoopPID.KpSlow", pid.KpSlow);
    WriteRegisteryValue(key, "PositionLoopPID.SpeedTh", pid.LowSpeed);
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
    THardware_Parameters r = def;
    const std::string key = AxisKey(AxisSection);
    const std::string speeds = SpeedsKey(AxisSection);

    ReadRegistryByte(key, "COM", r.COM_Number, def.COM_Number);
    ReadRegistryString(key, "IP", r.IPStr, def.IPStr);
    std::uint8_t interfaceType = 0;
    ReadRegistryByte(key, "InterfaceType", interfaceType, def.TypeInterface);
    r.TypeInterface = static_cast<TInterface_COM_PMD>(interfaceType);
    ReadRegistryBool(key, "DirPositif", r.DirPositif, def.DirPositif);
    ReadRegistryFloat(speeds, "MaxSpeedDegSec", r.MaxSpeedDegSec, def.MaxSpeedDegSec);
    ReadRegistryFloat(speeds, "SpeedGuidage", r.SpeedGuidage, def.SpeedGuidage);
    ReadRegistryWord(key, "NbpoleMoteur", r.CommutParameters.NbPoles, def.CommutParameters.NbPoles);
    ReadRegistryFloat(key, "PhasePowerSeuil", r.CommutParameters.PhasePowerSeuil, def.CommutParameters.PhasePowerSeuil);
    ReadRegistryCardinal(key, "NbStepsPerTour", r.ParamsMiscION.NbStepsPerTour, def.ParamsMiscION.NbStepsPerTour);
    ReadRegistryFloat(key, "ResistanceW", r.CommutParameters.ResistanceWind, def.CommutParameters.ResistanceWind);
    ReadRegistryBool(key, "InvCodeurs", r.CommutParameters.Inv_Sens_codeur, def.CommutParameters.Inv_Sens_codeur);
    ReadRegistryBool(key, "TI4000", r.ParamsMiscION.TI4000, def.ParamsMiscION.TI4000);
    double limit1 = 0, limit2 = 0;
    ReadRegistryFloat(key, "MaxPowerPrct1", limit1, def.ParamsMiscION.MaxCurrentAllowablePrct);
    ReadRegistryFloat(key, "MaxPowerPrct2", limit2, def.ParamsMiscION.MaxCurrentAllowablePrct);
    ReadRegistryCardinal(key, "MaxTrackError", r.ParamsMiscION.MaxTrackingError, def.ParamsMiscION.MaxTrackingError);
    ReadRegistryBool(key, "DoStopIfErrorLarge", r.ParamsMiscION.DoStopIfErrorLarge,
                     def.ParamsMiscION.DoStopIfErrorLarge);

    const TCurrentLoopParam& dc = def.CurrentLoopParam;
    TCurrentLoopParam& c = r.CurrentLoopParam;
    ReadRegistrySmallInt(key, "CurrentLoopParam.Kp", c.Kp, dc.Kp);
    ReadRegistrySmallInt(key, "CurrentLoopParam.Ki", c.Ki, dc.Ki);
    ReadRegistrySmallInt(key, "CurrentLoopParam.IL", c.IL, dc.IL);
    std::uint8_t loopKind = 0;
    ReadRegistryByte(key, "CurrentLoopParam.FOC", loopKind, dc.TypeCurrentLoop);
    c.TypeCurrentLoop = static_cast<TLoopCurrentType>(loopKind);

    const TPositionLoopPID& dp = def.PositionLoopPID;
    TPositionLoopPID& p = r.PositionLoopPID;
    ReadRegistrySmallInt(key, "PositionLoopPID.Kp", p.Kp, dp.Kp);
    ReadRegistrySmallInt(key, "PositionLoopPID.Ki", p.Ki, dp.Ki);
    ReadRegistryInteger(key, "PositionLoopPID.IL", p.IL, dp.IL);
    ReadRegistrySmallInt(key, "PositionLoopPID.Kd", p.Kd, dp.Kd);
    ReadRegistrySmallInt(key, "PositionLoopPID.Dt", p.Dt, dp.Dt);
    ReadRegistrySmallInt(key, "PositionLoopPID.KvF", p.KvF, dp.KvF);
    ReadRegistrySmallInt(key, "PositionLoopPID.KaF", p.KaF, dp.KaF);
    ReadRegistrySingle(key, "PositionLoopPID.Kout", p.Kout, dp.Kout);
    ReadRegistryByte(key, "PositionLoopPID.Biquad1", p.Biquad1, dp.Biquad1);
    ReadRegistrySmallInt(key, "PositionLoopPID.A1_1", p.A1_1, dp.A1_1);
    ReadRegistrySmallInt(key, "PositionLoopPID.A2_1", p.A2_1, dp.A2_1);
    ReadRegistrySmallInt(key, "PositionLoopPID.B0_1", p.B0_1, dp.B0_1);
    ReadRegistrySmallInt(key, "PositionLoopPID.B1_1", p.B1_1, dp.B1_1);
    ReadRegistrySmallInt(key, "PositionLoopPID.B2_1", p.B2_1, dp.B2_1);
    ReadRegistrySmallInt(key, "PositionLoopPID.KBiq1", p.KBiq1, dp.KBiq1);
    ReadRegistryByte(key, "PositionLoopPID.Biquad2", p.Biquad2, dp.Biquad2);
    ReadRegistrySmallInt(key, "PositionLoopPID.A1_2", p.A1_2, dp.A1_2);
    ReadRegistrySmallInt(key, "PositionLoopPID.A2_2", p.A2_2, dp.A2_2);
    ReadRegistrySmallInt(key, "PositionLoopPID.B0_2", p.B0_2, dp.B0_2);
    ReadRegistrySmallInt(key, "PositionLoopPID.B1_2", p.B1_2, dp.B1_2);
    ReadRegistrySmallInt(key, "PositionLoopPID.B2_2", p.B2_2, dp.B2_2);
    ReadRegistrySmallInt(key, "PositionLoopPID.KBiq2", p.KBiq2, dp.KBiq2);
    ReadRegistryBool(key, "PositionLoopPID.EnbleLS", p.EnableLowS, dp.EnableLowS);
    ReadRegistrySmallInt(key, "PositionLoopPID.KpSlow", p.KpSlow, dp.KpSlow);
    ReadRegistryInteger(key, "PositionLoopPID.SpeedTh", p.LowSpeed, dp.LowSpeed);

    std::lock_guard lock(ProcessRecordsLock());
    // Record first: when it is one of the process-wide records, the limits
    // read from this section are what it keeps.
    Record = r;
    HardwareParametersAxis1.ParamsMiscION.MaxCurrentAllowablePrct = limit1;
    HardwareParametersAxis2.ParamsMiscION.MaxCurrentAllowablePrct = limit2;
}

void SaveHardwareParameters(const std::string& AxisSection, const THardware_Parameters& Record) {
    THardware_Parameters r;
    double limit1 = 0, limit2 = 0;
    {
        std::lock_guard lock(ProcessRecordsLock());
        r = Record;
        limit1 = HardwareParametersAxis1.ParamsMiscION.MaxCurrentAllowablePrct;
        limit2 = HardwareParametersAxis2.ParamsMiscION.MaxCurrentAllowablePrct;
    }
    const std::string key = AxisKey(AxisSection);
    const std::string speeds = SpeedsKey(AxisSection);
    SettingsTransaction transaction;
    WriteRegisteryValue(key, "COM", r.COM_Number);
    WriteRegisteryValue(key, "IP", r.IPStr);
    WriteRegisteryValue(key, "InterfaceType", static_cast<std::uint8_t>(r.TypeInterface));
    WriteRegisteryValue(key, "DirPositif", r.DirPositif);
    WriteRegisteryValue(speeds, "MaxSpeedDegSec", r.MaxSpeedDegSec);
    WriteRegisteryValue(speeds, "SpeedGuidage", r.SpeedGuidage);
    WriteRegisteryValue(key, "NbpoleMoteur", r.CommutParameters.NbPoles);
    WriteRegisteryValue(key, "PhasePowerSeuil", r.CommutParameters.PhasePowerSeuil);
    WriteRegisteryValue(key, "ResistanceW", r.CommutParameters.ResistanceWind);
    WriteRegisteryValue(key, "InvCodeurs", r.CommutParameters.Inv_Sens_codeur);
    WriteRegisteryValue(key, "TI4000", r.ParamsMiscION.TI4000);
    WriteRegisteryValue(key, "NbStepsPerTour", r.ParamsMiscION.NbStepsPerTour);
    WriteRegisteryValue(key, "MaxTrackError", r.ParamsMiscION.MaxTrackingError);
    WriteRegisteryValue(key, "DoStopIfErrorLarge", r.ParamsMiscION.DoStopIfErrorLarge);
    WriteRegisteryValue(key, "MaxPowerPrct1", limit1);
    WriteRegisteryValue(key, "MaxPowerPrct2", limit2);
    WriteCurrentLoop(key, r.CurrentLoopParam);
    WritePositionLoop(key, r.PositionLoopPID);
    transaction.Commit();
}

void SaveCurrentLoopParameters(const std::string& AxisSection, const TCurrentLoopParam& Loop) {
    SettingsTransaction transaction;
    WriteCurrentLoop(AxisKey(AxisSection), Loop);
    transaction.Commit();
}

void SavePositionLoopParameters(const std::string& AxisSection, const TPositionLoopPID& Loop) {
    SettingsTransaction transaction;
    WritePositionLoop(AxisKey(AxisSection), Loop);
    transaction.Commit();
}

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
    Record.ParamsMiscION.ArcsecParPas = (360.0 * 3600.0) / counts;
    if (Record.TypeInterface == Interf_ETH_ABS_Prodigy) Record.CurrentLoopParam.TypeCurrentLoop = FOC_Loop;
    const double perPole = static_cast<double>(counts) / poles / (Record.ParamsMiscION.TI4000 ? 512.0 : 256.0);
    // Nearest, halves to even (the default rounding mode); the drive takes the low 16 bits.
    Record.CommutParameters.Steps_PerPole =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(std::nearbyint(perPole))));
}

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
    HardwareParametersAxis1.Name = "1";
    HardwareParametersAxis2.Name = "2";
    AllowFindHome = false;
    AllowMoveIFNTrack = false;
    ActionSideralTrack = 0;
}

void SaveAxisHardwareSettingsAtExit() {
    try {
        SaveHardwareParameters("Axis1", HardwareParametersAxis1);
        SaveHardwareParameters("Axis2", HardwareParametersAxis2);
    } catch (...) {
        // The program is ending: there is no one left to tell.
    }
    std::lock_guard lock(ProcessRecordsLock());
    HardwareParametersAxis1.Name.clear();
    HardwareParametersAxis2.Name.clear();
}

}  // namespace zarvik
