#pragma once
// The drive operations one axis needs, and nothing more.
//
// The program implements it over its drive object T_IONModule (each method here
// has the name and the meaning of the drive object's own, so the adapter only
// forwards); unit tests implement it with a recording fake. Units are those of
// the drive object: counts, counts per second, counts per second squared, and
// drive velocity words (counts per servo cycle x 65536). Every operation that
// talks to the drive raises a plain exception naming the operation and the axis
// when the drive refuses, as the drive object does.
#include <cstdint>
#include <functional>
#include <string>

#include "foundations/records/drive_records.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

// The drive link's axis handle, opaque at this level: the first axis of a shared
// link hands it to the second one.
using TDriveHandle = void*;

class TAxisDrive {
public:
    virtual ~TAxisDrive() = default;

    // Set-up before connection (no command is sent).
    virtual void SetAxisNum(TAxisNum AxisEnmum) = 0;
    virtual void SetAxisSettings(const TCurrentLoopParam& CurrentLoopParam, const TPositionLoopPID& PositionLoopPID,
                                 const TCommutParameters& CommutParameters, const TParamsMiscION& ParamMiscION,
                                 const std::string& AxisName) = 0;
    // The mount's settings the drive object reads: the log level in force
    // (asked at each detail line) and whether the mount runs on absolute encoders.
    virtual void SetMountSettings(std::function<TLogLevel()> LogLevel, bool AbsoluteEncoders) = 0;

    // Fields of the drive object read by the axis.
    virtual std::string AxisName() const = 0;
    virtual TParamsMiscION ParamMiscION() const = 0;
    virtual TCommutParameters CommutParameters() const = 0;
    virtual TCurrentLoopParam CurrentLoopParam() const = 0;
    virtual bool ResetOccured() const = 0;
    virtual std::uint32_t MaxIndexMark() const = 0;
    virtual TIntBool IndexCapture() const = 0;
    virtual TIntBool IndexCapturePrevious() const = 0;

    // Link.
    virtual void InitializeION(TInterface_COM_PMD TypeInterface, const std::string& IPStr, std::uint8_t NumComPort,
                               const std::string& NameAxis, TResetType DOReset, TDriveHandle Data_1st_Axis) = 0;
    virtual void CloseAllComs() = 0;
    virtual TDriveHandle GetAxisHandle() = 0;

    // Units.
    virtual double ComputeSpeedION(double Cts_per_sec) = 0;
    virtual double GetSlowestSpeed() = 0;

    // Moves.
    virtual void Set_ModeCountouring_and_Velocity(double Cts_per_secsquare, double Cts_per_sec,
                                                  double& Count_per_Cyc, TModeCheck Check) = 0;
    virtual void Set_Contouring_Velocity(double Cts_per_secsquare, double Cts_per_sec, double& Count_per_Cyc) = 0;
    virtual void SetVelocityDirect(std::int32_t Cts_per_cyc_scaled) = 0;
    // Acceleration and deceleration of the velocity changes that follow
    // (tracking updates after a slew's own); a drive object without profile
    // registers of its own ignores it.
    virtual void SetProfileAcceleration(double /*Cts_per_secsquare*/) {}
    virtual void GotoPosition(std::int32_t DestinationPosition, double Cts_per_sec, double Cts_per_secs2) = 0;
    virtual void OpenLoopTraj() = 0;
    virtual void SetMotorOutPut(bool Enable) = 0;

    // Readings.
    virtual std::int32_t GetActualPositionEncoders() = 0;
    virtual std::int32_t GetErrorPositionEncoders() = 0;
    virtual std::int32_t GetCommandedPositionEncoders() = 0;
    virtual double GetCommandedVelocity() = 0;
    virtual double GetCommandedAcc() = 0;
    virtual void GetActualVelocity(double& Cts_per_cyc, double& Cts_per_sec) = 0;
    virtual TOperatingMode GetActiveOperatingMode() = 0;
    virtual double GetPhaseAngle() = 0;
    virtual bool GetPhaseOffset(double& OffsetValue) = 0;
    virtual TActivityStatus GetActivityStatus() = 0;
    virtual void GetPID_Status(std::int32_t& Integrator_Sum, double& Integral_Contri,
                               std::int32_t& Derivative_PID) = 0;
    virtual double GetActiveMotorCommand() = 0;
    virtual TEventStatus GetStatusEvent() = 0;
    virtual TDriveStatus GetDriveStatus() = 0;
    virtual double GetTemperature() = 0;
    virtual double GetBusvoltage() = 0;
    virtual double GetCurrentCurrent_Amps() = 0;
    virtual TPI_CurrentLoopParams GetCurrentLoopValue(const TCurrentLoopParam& CurrentLoopParam) = 0;

    // Events, errors and the error limit.
    virtual void ResetEventStatus(std::uint16_t Mask) = 0;
    virtual void ClearDriveFaultStatus() = 0;
    virtual void ClearErrorPosition() = 0;
    virtual std::uint16_t Enable_PositionErrorLimit(std::uint32_t MaxTrackingError) = 0;
    virtual void Disable_PositionErrorLimit() = 0;
    virtual void EnableController_Error_CaseOverMotion() = 0;
    virtual void DisableController_Error_CaseOverMotion() = 0;

    // Phasing and brake.
    virtual void DoPhaseAlgoRythmic(const TPhasingALGOParameters& PhasingParameters) = 0;
    virtual void OnPhasing_End(TAxisStatus& AxisStatus) = 0;
    virtual bool GetPhasing_as_Established() = 0;
    // Proportional gain of the position loop as the drive holds it now (0 after
    // a reset or a power loss).
    virtual std::int32_t GetPositionLoopKp() = 0;
    virtual void InitCommutationModes() = 0;
    virtual void InitPhaseFromValue(double Angle_deg, std::int32_t EncoderPos) = 0;
    virtual void ExcerciseMotorOpenLoop(std::uint16_t PowerPPcent) = 0;
    virtual void SetPhaseAngle(double Angle_deg) = 0;
    virtual void SetBrakeStatus(TBreakStatus Bk) = 0;

    // Loops and filters written in service (the tuning dialogs through the runner).
    virtual void SetLoopPIDTraj(const TPositionLoopPID& P) = 0;
    virtual void SetLoopPTrajCurrSpeed(const TPositionLoopPID& P) = 0;
    virtual void SetCurrentLoopPI(const TCurrentLoopParam& P) = 0;
    virtual void SetLowPassFilter(TLowPassFilter LowPassFilter) = 0;

    // Reference marks of an absolute ring.
    virtual void ResetAbsCaptureIndex() = 0;
    virtual void GetCaptureValue() = 0;
    virtual std::int16_t FindSector(std::int32_t Delta) = 0;
    virtual std::int32_t ComputeAbsPosition(std::uint32_t ResolMax, std::int32_t CurrentRel_Pos,
                                            std::int32_t Previous_RefPos, std::int32_t Direction,
                                            std::int16_t Sector) = 0;
};

}  // namespace zarvik
