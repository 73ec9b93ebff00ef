#pragma once
// Enumerations and plain records describing the mount, its settings and its
// live astronomical state, and the process-wide records that hold the settings
// while the program runs. The records carry no behaviour.
//
// Enumerations keep their stored ordinal values (the settings store writes
// them as integers): never reorder them.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundations/records/drive_records.h"
#include "platform/ranked_mutex.h"

namespace zarvik {

enum TGlobalStatus : std::uint8_t {
    Gstat_OFFLINE,
    Gstat_Connecting,
    Gstat_DisConnecting,
    Gstat_Tracking,
    Gstat_PulseGuide,
    Gstat_Stopped,
    Gstat_ParkingTo,
    Gstat_Parked,
    Gstat_Break_Emergency,
    Gstat_SlewingTo,
    Gstat_AboutSlewingTo,
    Gstat_AbsCalib,
    Gstat_SlewCompleted,
    Gstat_ConnexionErr,
    Gstat_FindHome,
    Gstat_CalibrateHOME,
    Gstat_Homed,
    Gstat_Homing,
    Gstat_LimitReached,
    Gstat_LowElevationSidTrack,
    Gstat_PaddleActive,
    Gstat_SlewToSatellite,
    Gstat_WaitForSatellite,
    Gstat_TrackSatellite,
    Gstat_Unknown,
};

// The two values below Altaz_Mount are the equatorial mounts.
enum TMountType : std::uint8_t { Equatorial_ForkMount, Equatorial_GermanMount, Altaz_Mount };
inline bool IsEquatorialMount(TMountType t) { return t < Altaz_Mount; }

enum TFlipFashion : std::uint8_t { NoFlip, FlipWest_2_East, FlipEast_2_West };

enum TActionPillarHit : std::uint8_t {
    DoParkTelescope_onHitPillar,
    DoSimpleStopSidereal_onHitPillar,
    DoFlipMountNoAsk_onHitPillar,
    DoFlipMountAsk_onHitPillar,
};

enum TstartupMountScheme : std::uint8_t {
    Unknow_startup,
    Do_Perform_Phasing,
    Use_Unpark,
    Use_Marks,
    Use_recoveryError,
    Use_Acceleros,
    Use_Absolute,
};

enum TResetTypeAZ : std::uint8_t { AZRes_None, AZRes_SlewSync, AZRes_HandPaddle, AZRes_PulseGuide };

enum TModeLog : std::uint8_t {
    NormalMessageLog,
    ErrorMessageLog,
    WarningMessageLog,
    ASCOMpureMessageLog,
    ColorMessageLog,
};

// NoLevel lines are always written when logging is on.
enum TLogLevel : std::uint8_t { NoLevel, Level_1, Level_2, Level_3, Level_4 };

// Pier side of a German mount (BothSideofPier: either side is allowed).
enum TGermanSide : std::uint8_t { EastSideOfPier, WestSideOfPier, UnknowSideOfPier, BothSideofPier };

struct TWeatherCond {
    bool IsVariable = false;  // not stored
    double Temperature_C = 0.0;
    double Pressure_mb = 0.0;
    double Relative_RH = 0.0;
};

struct TGermanInfoSetup {
    TGermanSide GermanSideDefineEncDir = EastSideOfPier;
    std::int32_t Degt_Est_Min = 0;   // minutes of time
    std::int32_t Degt_West_Min = 0;  // minutes of time
    bool Enable_Safety_TubeW = false;
    std::int32_t Min_AfterTubeWest = 0;
    TActionPillarHit Action_OnPillarHit = DoParkTelescope_onHitPillar;
};

struct TParkInfos {
    double AHPark = 0.0, DecPark = 0.0;
    double AZPark = 0.0, ELVPark = 0.0;
    bool WasParked = false;
    TDateTime DatePark = 0.0;
    double AnglePhase1_deg = 0.0, AnglePhase2_deg = 0.0;
    std::int32_t EncoderValue1 = 0, EncoderValue2 = 0;
    TGermanSide GermanSidePark = EastSideOfPier;
    // Where the axes came to rest, read from their counts at the end of the
    // park: the park place turned by the sky during the park's slew. The
    // unpark starts from it; a record written before it was kept has none.
    bool RestKnown = false;
    double AHRest = 0.0, DecRest = 0.0;
    double AZRest = 0.0, ELVRest = 0.0;
};

struct TInitmarkSetup {
    double Phase_Axe1_deg = 0.0, Phase_Axe2_deg = 0.0;
    double AH = 0.0, DEC = 0.0, AZ = 0.0, ELV = 0.0;
    std::int32_t Encoder1 = 0, Encoder2 = 0;
    TGermanSide GermanSideMarks = EastSideOfPier;
};

struct TParamPosAbsoluteInit {
    double Phase_Axe1_deg = 0.0, Phase_Axe2_deg = 0.0;
    std::int64_t ZeroAngleCod1 = 0, ZeroAngleCod2 = 0;
    std::int32_t PasCodeursDC1 = 0, PasCodeursDC2 = 0;
};

struct TAcceleroABSParams {
    bool Enabled = false;
    std::string IPStr;
    std::uint16_t PoolTimeMs = 0;
    bool DisplayErrorMessage = false;
    // The box's count for one g; 0 when unknown (no length check of its readings).
    double OneGCounts = 0.0;
};

struct TSatellitesTrack {
    double HauteurMinDeg = 0.0;
    double SunMaxElvDeg = 0.0, SunMinElvDeg = 0.0;
    std::uint16_t IndexHourForward = 0;
    bool EnablePOM = false;
    bool UseVideoTrack = false;
    std::string CameraID;
    std::int32_t Xref = 0, Yref = 0;
    std::uint16_t Gain = 0;
    double ExpTimeMs = 0.0;
    double Focale_mm = 0.0;
    std::int32_t DistMaxPix = 0;
};

struct TPIDStd {
    double P_val = 0.0, I_val = 0.0, D_val = 0.0;
};

struct TAltazTrackSetup {
    TPIDStd AZ_PID, ELV_PID;
};

// The general settings.
struct TGeneral_Parameters {
    double Longitude_Rad = 0.0;  // positive towards the west
    double Latitude_Rad = 0.0;
    double Altitude_m = 0.0;
    std::string Pays;
    std::string Lieu;
    TWeatherCond WeatherCond;
    bool DoLogFile = false;
    TLogLevel LevelLog = NoLevel;
    TMountType MounType = Equatorial_ForkMount;
    bool Enable_ElvChk = false;
    double ELEV_Min_rad = 0.0;
    std::int32_t Xpos = 0, Ypos = 0;
    double MaxAcc_deg_sec2 = 0.0;
    TGermanInfoSetup GermanSetup;
    // How far a fork's hour-angle axis may turn past ±12 h (below the pole)
    // before its cables stop it, minutes of hour angle; 0 keeps it within ±12 h.
    std::int32_t ForkAHBeyond12h_Min = 0;
    TParkInfos ParkInfos;
    TInitmarkSetup InitmarkSetup;
    TstartupMountScheme startupMount = Unknow_startup;
    bool IsAbsoluteEnc = false;  // derived when loaded
    TParamPosAbsoluteInit InitSetupAbsPurPos;
    bool RestartAutoError = false;
    std::uint8_t NbreAttemptErrorMx = 0;
    bool AutoDisableMessage = false;
    bool SeparatePhas = false;
    double RASpeed = 0.0, DESpeed = 0.0;  // arcseconds per hour relative to sidereal
    double PlotsRetention_min = 0.0;
    double Diameter = 0.0;
    double Focal_length = 0.0;
    TAcceleroABSParams AbsAccelePosParams;
    TSatellitesTrack SatellitesTrack;
    TAltazTrackSetup AltazTrackSetup;
    bool EnablePassWord = false;
    std::string Password;
    bool NoUnParkOnConnect = false;
};

// One axis's drive settings.
struct THardware_Parameters {
    std::string IPStr;
    TInterface_COM_PMD TypeInterface = Interf_ETH_ION;
    std::uint8_t COM_Number = 0;
    std::string Name;  // "1"/"2" when loaded, the coordinate name once prepared for a connection
    bool DirPositif = false;
    double MaxSpeedDegSec = 0.0;
    double SpeedGuidage = 0.0;
    TCurrentLoopParam CurrentLoopParam;
    TPositionLoopPID PositionLoopPID;
    TParamsMiscION ParamsMiscION;
    TCommutParameters CommutParameters;
};

// A calibration reference: where the mount pointed and what the drives read.
struct TReferenceAstro_Pos {
    TDateTime DateRef = 0.0;
    double Alpha_App = 0.0, Delta_App = 0.0;
    double AZ_App = 0.0, ELV_App = 0.0;
    std::int32_t Axes1_Encoder = 0, Axes2_Encoder = 0;
    double AHBeforePOM = 0.0;
    double PhaseAxis1_deg = 0.0, PhaseAxis2_deg = 0.0;
    TGermanSide PierSideRef = EastSideOfPier;
};

// Home position of absolute encoders.
struct TAbsRecordInfos {
    TGermanSide SideofPier = EastSideOfPier, SideofPierRef = EastSideOfPier;
    double RA = 0.0, AH = 0.0, Delta = 0.0;
    TIntBool Sector_Axe1, CodeurCountABS_Axe1, Sector_Axe2, CodeurCountABS_Axe2;
};

// Coefficients of the equatorial pointing model (radians).
struct TParamBasePOM_EQ {
    double Latitude = 0.0, Longitude = 0.0;
    double IH = 0.0, ID = 0.0, NP = 0.0, CH = 0.0, ME = 0.0, MA = 0.0, FO = 0.0, DAF = 0.0, TF = 0.0, DAB = 0.0,
           DNP = 0.0, HCEC = 0.0, HCES = 0.0, DCEC = 0.0, DCES = 0.0;
    std::string NameModel;  // at most 39 characters
};

struct TContribsPID {
    double PropKP = 0.0, PropKI = 0.0, PropKD = 0.0;
};

// Alt-azimuth tracking target and loop state.
struct TResetPosAZ {
    double TargetRA_app = 0.0, TargetDEC_app = 0.0;
    bool ValidTarget = false;
    double ValueSec = 0.0;
    TResetTypeAZ TypeResetAZ = AZRes_None;
    TContribsPID AZContribs, ELVContribs;
};

// The mount's astronomical snapshot, filled by the status timer.
struct Tinfos_Astro_Positionner {
    TMountType TypeMount = Equatorial_ForkMount;
    TDateTime DateUTC = 0.0;
    double Alpha_Apparent = 0.0, Alpha2000 = 0.0;
    double Err_Alpha_Apparent = 0.0;
    double Alpha_AppNFlip = 0.0;
    double Delta_Apparent = 0.0, Delta2000 = 0.0, Err_Delta_Apparent = 0.0, Delta_AppNFlip = 0.0;
    double TSL = 0.0;
    double AngleHor = 0.0;
    double AngleHorBeforePOM = 0.0;
    double AzimuthApp = 0.0, Err_AzimuthApp = 0.0, HauteurApp = 0.0, Err_HauteurApp = 0.0;
    double ParalacticApp = 0.0;
    TGermanSide GermanSideCurrent = EastSideOfPier;
    bool AllowFlipImmediate = false;
    bool PointingModelLoaded = false, RefractionSpeedEnabled = false, PointingModelEnabled = false,
         PointingModelEnabledSpeed = false;
    TParamBasePOM_EQ SmallModelEQ;
    double RA_BeforePOM = 0.0, DEC_BeforePOM = 0.0;
    double DistPOM_RA = 0.0, DistPOM_DEC = 0.0, DistPOM = 0.0;
    double Speed_POM_RA = 0.0, Speed_POM_DEC = 0.0;
    double SpeedRefracRA = 0.0, SpeedRefracDEC = 0.0;
    double VitesseApp_RA_app = 0.0, VitesseApp_DEC_app = 0.0, VitesseApp_AZ_app = 0.0, VitesseApp_ELV_app = 0.0;
    bool SpeedValid = false, InfoValid = false, Calibrated = false;
    double Sat_RAErr_Pos = 0.0, Sat_DECerr_Pos = 0.0, Sat_RAErrCor_Pos = 0.0, Sat_AZErr_Pos = 0.0,
           Sat_ELVerr_Pos = 0.0, Sat_AZErrCor_Pos = 0.0, Sat_err_Pos = 0.0;
    // How far the dates of the axes' readings the errors were measured at
    // may be off, seconds (half their exchanges with the drives).
    double Sat_DateSpread1_Sec = 0.0, Sat_DateSpread2_Sec = 0.0;
    bool UsePOM = false;
    double AZspeed_arcsec_sec = 0.0, ELVspeed_arcsec_sec = 0.0;
    double ErrAZarcsec = 0.0, ErrELVarcsec = 0.0;
    TResetPosAZ TargetCpt;
    double DatePrevVarSpeed = 0.0;
    double AzimuthAppBeforePOM = 0.0, HauteurAppBeforePOM = 0.0;
    // An alt-azimuth mount whose elevation axis stands past the zenith: the
    // place reads folded back below it (azimuth turned half round), the axis
    // stands at π minus the elevation read.
    bool PastTheZenith = false;
    double DistPOM_AZ = 0.0, DistPOM_ELV = 0.0;
};

// One guide pulse, filled by the axis and consumed by the pulse thread. The
// pointers refer to fields of the axis and the runner, which outlive the pulse.
struct TPulseGuide {
    std::int32_t SpeedNormCyc = 0;   // raw velocity to return to
    std::int32_t diff_SpeedCyc = 0;  // raw velocity offset of the pulse
    std::int32_t TimeMs = 0;         // pulse length, the sign giving the direction
    // Sends a raw velocity while the axis is still in the pulse; false when a
    // stop, a slew or a limit took the axis over first (nothing sent).
    std::function<bool(std::int32_t)> ProcDo;
    std::atomic<std::int32_t>* Cpt = nullptr;  // the axis's FCptPulseGuide
    platform::TRankedMutex* CriticalSec = nullptr;  // the axis's SecPulsG
    std::string AxisName;
    std::atomic<TAxisStatus>* PAxisStatus = nullptr;
    TAxisStatus PreviousStatus = Axis_initializing;
    const std::atomic<std::int32_t>* PSpinLockTimer = nullptr;
};

// The marks one axis saw during a homing or calibration move.
struct TAbsMark_FindHomeAxis {
    TIntBool FpoPos, SecPos, Delta, Sector;
    std::int32_t CurrentPos = 0, DeltaPos = 0;
};

struct TAbsMark_FindHome {
    TAbsMark_FindHomeAxis Axe1, Axe2;
    double Dc1 = 0.0, Dc2 = 0.0;
    std::int32_t Ref1 = 0, abs1 = 0;
    double AHref = 0.0;
    std::int32_t Ref2 = 0, abs2 = 0;
    double Decref = 0.0;
    std::int32_t Tag = 0;
    double RAo = 0.0, Deco = 0.0, RA = 0.0, DEC = 0.0;
    TGermanSide Side = EastSideOfPier;
};

// One sample of a satellite pass trajectory, one every 0.25 s of the pass.
struct TSatelliteTrackingStruc {
    double DateJDD = 0.0;
    TDateTime DateUTC = 0.0;
    double SecFrom0 = 0.0;
    double SecFrom0Applied = -1.0;
    double Azimuth = 0.0, Elevation = 0.0;
    double RA_App = 0.0, AH = 0.0, DEC_App = 0.0;
    double RA_App_POM_inv = 0.0, DEC_App_POM_inv = 0.0;
    bool POMEnable = false;
    double SpeedTot = 0.0, SpeedRA = 0.0, SpeedDEC = 0.0, SpeedAZ = 0.0, SpeedELV = 0.0;  // radians per second
    bool Eclipsed = false;
    bool Valid = false;
    TGermanSide SidePier = UnknowSideOfPier;
};
using TASatelliteTrackingStruc = std::vector<TSatelliteTrackingStruc>;

// Camera guiding offsets handed to the command thread; guarded by its own lock.
struct TTrackSatCamera {
    bool Valid = false;
    // UTC of the frame the offsets were measured on.
    TDateTime FrameDateUTC = 0.0;
    double DX_asArcsec = 0.0, DY_asArcsec = 0.0;
    double Dist_asArcsec = 0.0;
    double DistMxArcsec = 0.0;
    platform::TRankedMutex CriticalSec{platform::lock_rank::RunnerSatCamera};
};

// Start parameters handed to the command thread when it is created.
struct TParamInitRunner {
    THardware_Parameters HWParam_Axe1, HWParam_Axe2;
    TGeneral_Parameters GenParam;
    std::uintptr_t MainformHandle = 0;
};

// Settings of the equatorial pointing model.
struct TpointingModelSetup {
    double Latitude = 0.0;
    double Longitude = 0.0;  // positive west
    bool Enabled = false;
    bool GermanMount = false;
    std::string FileParams;
    bool DisableSpeedModel = false;
};

// Settings of the alt-azimuth pointing model.
struct TpointingModelSetupAltaz {
    double Latitude = 0.0;
    double Longitude = 0.0;  // positive west
    std::string FileCor;
    bool Enabled = false;
    bool DisableSpeeds = false;
};

// ---- Process-wide records -------------------------------------------------
// The edit buffer of the settings, written under ProcessRecordsLock() by:
//   - the main thread: the dialogs and the main window, and the runner's
//     setters they call (the drives' loop tunings, the alt-azimuth and the
//     satellite pass gains);
//   - the command thread, for the mount's own state only: ParkInfos (where
//     and how the mount was parked, at a park's end; WasParked, cleared by an
//     unpark and a start-up that unparks) and startupMount (at a park's end
//     and at the start-up's end).
// Whoever rewrites a setting publishes the records once done (PublishRecords),
// and a thread other than the main one reads the settings from the published
// snapshot (CurrentSettings), never from these. The records not in the snapshot (the hand pad's speeds, read on the
// main thread only, and PendingErrorText) are still copied under
// ProcessRecordsLock().
platform::TRankedHandOverRecursiveMutex& ProcessRecordsLock();

extern TGeneral_Parameters GeneralParameters;
extern THardware_Parameters HardwareParametersAxis1;
extern THardware_Parameters HardwareParametersAxis2;
extern THardware_Parameters HardwareDefaults;
extern TpointingModelSetup PointingModelSettingsEQ;
extern TpointingModelSetupAltaz PointingModelSettingsAltaz;
extern std::array<double, 4> JoystickSpeeds;
extern std::int32_t PaddleSpeedMax;
extern double PaddleSpeed;
extern bool AllowFindHome;
extern bool AllowMoveIFNTrack;
extern std::uint8_t ActionSideralTrack;
extern std::uint8_t InterfaceSkinStyle;
extern std::string PendingErrorText;
extern TPIDStd SatellitePID;
// The satellite loop corrects an axis only when its error (arcminutes) lies
// between these two; the pass statistics windows open at the end of a pass
// when SatelliteStatsAtEnd is set.
extern double SatelliteCorrMinArcmin;
extern double SatelliteCorrMaxArcmin;
extern bool SatelliteStatsAtEnd;

// Copies taken under ProcessRecordsLock(), for threads other than the main one.
TGeneral_Parameters SnapshotGeneralParameters();
THardware_Parameters SnapshotHardwareParameters(int axis);

// ---- The published settings ------------------------------------------------
// The general settings and both axes' drive settings as one immutable whole,
// as they stood when last published. A thread other than the main one reads
// its settings from a snapshot: it takes CurrentSettings() once for a use and
// reads that snapshot to the end of it (the command thread keeps the one it
// connected with until the next connection, so no setting changes under a
// running move). Whoever rewrites the records publishes them whole once done,
// so a reader sees every change of a publish or none of it.
struct TSettingsSnapshot {
    TGeneral_Parameters GenParam;
    THardware_Parameters HWParam_Axe1, HWParam_Axe2;
    TpointingModelSetup PointingModelEQ{};
    TpointingModelSetupAltaz PointingModelAltaz{};
    // The astronomy programs' permissions and the action on a disconnection.
    bool AllowFindHome = false;
    bool AllowMoveIFNTrack = false;
    std::uint8_t ActionSideralTrack = 0;
    // The satellite loop's gains and the bounds of the errors it corrects (arcminutes).
    TPIDStd SatellitePID{};
    double SatelliteCorrMinArcmin = 0.0, SatelliteCorrMaxArcmin = 0.0;
};
using TSettings = std::shared_ptr<const TSettingsSnapshot>;

// The snapshot last published (the records' defaults before any publish).
TSettings CurrentSettings();
// Makes Snapshot the one every later CurrentSettings() returns, and returns
// it; the readers of the former one keep it while they use it.
TSettings PublishSettings(TSettingsSnapshot Snapshot);
// Publishes the records as they stand (taken under ProcessRecordsLock()).
TSettings PublishRecords();

}  // namespace zarvik
