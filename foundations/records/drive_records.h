#pragma once
// Records of the drive layer: one axis's state, the drive settings each axis
// keeps in its hardware settings, the decoded status words of a drive and the
// snapshot of one axis that the command thread refreshes.
#include <cstdint>
#include <string>

namespace zarvik {

// Days since 1899-12-30 00:00 UTC, the fraction being the time of day.
using TDateTime = double;
// Date-time of 1970-01-01 00:00 UTC, the start of the Unix clock.
inline constexpr double kUnixEpochDateTime = 25569.0;

enum TAxisStatus : std::uint8_t {
    Axis_initializing,
    Axis_Off,
    Axis_Phasing,
    Axis_Tracking,
    Axis_Slewing,
    Axis_Parking,
    Axis_Parked,
    Axis_TrackingSpecial,
    Axis_Racketing,
    Axis_FixedPoint,
    Axis_Homing,
    Axis_Calibrating,
    Axis_PulseGuidePending,
    Axis_MoveOpenLoop,
    Axis_EndPosSat,
    Axis_TrackingSat,
};

enum TInterface_COM_PMD : std::uint8_t { Interf_Serie_ION, Interf_ETH_ION, Interf_ETH_ABS_Prodigy };
enum TLoopCurrentType : std::uint8_t { Classic_loop, FOC_Loop, NoCurrent_Loop };
enum TResetType : std::uint8_t { ForceReset, AutoReset, NoReset };
enum TLowPassFilter : std::uint8_t { No_Filter, _50_Hz, _100_Hz, _1000_Hz };
enum TAxisNum : std::uint8_t { nAxis1, nAxis2, nAxis3, nAxis4 };
enum PMDPhaseCommand : std::uint8_t { PMDPhaseA, PMDPhaseB, PMDPhaseC };
enum PMDSerialProtocol : std::uint8_t {
    PMDSerialProtocolPoint2Point,
    PMDSerialProtocolMultiDropUsingIdleLineDetection,
    PMDSerialProtocolMultiDropUsingAddressBit,
    PMDSerialProtocolMultiDropUsingIdleLineDetectionOld,
};
enum TBreakStatus : std::uint8_t { Break_Disabled, Break_enabled };
// How a change to velocity contouring learns the drive's operating mode and
// its profile's speed: it asks the drive, or it may take readings of the last
// second (the status read's) when nothing but speed changes went to the drive
// since velocity contouring was last set on it, or since the move to a
// position they found over.
enum TModeCheck : std::uint8_t { ModeAsked, ModeRecentReading };

struct TCurrentLoopParam {
    std::int16_t Kp = 0, Ki = 0, IL = 0;
    TLoopCurrentType TypeCurrentLoop = Classic_loop;
};

// The drive's position loop, in the drive maker's units.
struct TPositionLoopPID {
    std::int16_t Kp = 0, Ki = 0;
    std::int32_t IL = 0;
    std::int16_t Kd = 0, Dt = 0;
    std::int16_t KvF = 0, KaF = 0;
    float Kout = 0.0f;
    std::uint8_t Biquad1 = 0;
    std::int16_t A1_1 = 0, A2_1 = 0, B0_1 = 0, B1_1 = 0, B2_1 = 0, KBiq1 = 0;
    std::uint8_t Biquad2 = 0;
    std::int16_t A1_2 = 0, A2_2 = 0, B0_2 = 0, B1_2 = 0, B2_2 = 0, KBiq2 = 0;
    bool EnableLowS = false;
    std::int16_t KpSlow = 0;
    std::int32_t LowSpeed = 0;
};

struct TParamsMiscION {
    double MaxCurrentAllowablePrct = 0.0;
    std::uint16_t TrackingWindwindowCount = 0;
    double SettleTimeSec = 0.0;
    std::uint16_t SettleWindowCount = 0;
    double ArcsecParPas = 0.0;  // derived from NbStepsPerTour when loaded
    bool DoStopIfErrorLarge = false;
    std::uint32_t MaxTrackingError = 0;
    std::uint32_t NbStepsPerTour = 0;
    double MaxVoltsBusDC = 0.0, MinVoltsBusDC = 0.0;
    bool Encoder_A_dir = false, Encoder_B_dir = false;
    bool TI4000 = false;
};

struct TCommutParameters {
    std::uint16_t NbPoles = 0;
    double ResistanceWind = 0.0;
    bool Inv_Sens_codeur = false;
    std::int16_t Steps_PerPole = 0;  // derived when loaded
    double PhasePowerSeuil = 0.0;
};

struct TPhasingALGOParameters {
    bool ChangeKP = false;
    std::int32_t KpCurrent = 0;
    std::uint16_t PhaseInitSec = 0;
    std::uint16_t PuissancePhasingPrct = 0;
};

struct TOperatingMode {
    bool AxisEnabled = false, MotorOutEnabled = false, CurrentControlEnabled = false, PositionLoopEnabled = false,
         TrajectoryLoopEnabled = false;
};

struct TActivityStatus {
    bool PhasingPending = false, Phaseinitialized = false, AtMaxVelocity = false, InTrackingWindow = false,
         ProfileTrapezo = false, ProfileVelocity = false, ProfileScurve = false, ProfileElecGear = false,
         AxisSettled = false, PositionLoopEnabled = false, PositionCapture = false, InMotion = false,
         PositiveLimit = false, NegativeLimit = false;
};

struct TEventStatus {
    bool Motion_Complete = false, Wrap_Around = false, Breakpoint1 = false, Capturereceived = false,
         MotionError = false, PositiveLimit = false, NegativeLimit = false, InstructionError = false, Disable = false,
         OvertemperatureFault = false, BusVoltageFault = false, CommutationError = false, CurrentFoldback = false,
         Breakpoint2 = false;
};

struct TDriveStatus {
    bool InFoldback = false, Overtemperature = false, InHolding = false, Overvoltage = false, Undervoltage = false;
};

// Current-loop readings, percentages.
struct TPI_CurrentLoopParams {
    double ReferncePrct = 0.0, ActualCurrentprct = 0.0, ErrorPrct = 0.0, IntegratorSumprc = 0.0,
           IntegralContribprct = 0.0, OutPutprct = 0.0;
};

// A reading that may be absent: Value means nothing when Valid is false.
struct TIntBool {
    bool Valid = false;
    std::int32_t Value = 0;
    friend bool operator==(const TIntBool&, const TIntBool&) = default;
};

// Snapshot of one axis, refreshed by the status timer.
struct TAxisInfosData {
    TAxisStatus AxisStatus = Axis_initializing;
    TDateTime DateUTC = 0.0;
    // Half the exchange the position was read in, seconds: how far the
    // instant the drive took CodeurCount may lie from DateUTC.
    double DateSpreadSec = 0.0;
    std::int32_t CodeurCount = 0;
    std::int32_t ErrorTracking = 0;
    std::int32_t CommandedPosition = 0;
    double CommandedVelocity = 0.0, CommandedAcc = 0.0;
    double SpeedCyc = 0.0, SpeedSec = 0.0;
    TOperatingMode OperatingMode;
    double PhaseAngle_deg = 0.0;
    double PhaseOffset = 0.0;
    TActivityStatus ActivityStatus;
    double MotorCommand = 0.0;
    TEventStatus EventStatus;
    TDriveStatus DriveStatus;
    double Temperature = 0.0;
    double BusVoltage = 0.0;
    double AMPS = 0.0, WATTS = 0.0;
    TIntBool IndexCountRef, IndexCountRefPrev, DeltaRefPrev;
    TIntBool Sector;
    TIntBool CodeurCountABS;
    std::int32_t Integrator_Sum = 0;
    double Integral_Contri = 0.0;
    std::int32_t Derivative_PID = 0;
    TPI_CurrentLoopParams CurrentLoop;
};

// The previous reading, from which speeds are derived.
struct TAxisInfosPrvData {
    TDateTime Date_prv = 0.0;
    std::int32_t CodeurCount_prv = 0;
};

// 16 characters '0' or '1', bit 0 first (leftmost).
std::string WordToBitString(std::uint16_t word);

}  // namespace zarvik
