/*
 * Adapts one T_IONModule to the TAxisDrive interface, so code holding a TAxisDrive can run an axis
 * without knowing the module's type. Settings are kept in the module's own fields, and the getters
 * copy them back out; motion, status and phasing calls go straight to the module, which holds all
 * the state. For two axes, the handle from GetAxisHandle on one drive is passed to InitializeION
 * on the other, so the first drive must exist before the second is initialized.
 */
#pragma once
// The axis's drive in the program: the drive object T_IONModule behind the
// axis's drive interface. Every call is forwarded unchanged.
#include <memory>

#include "axis_control/axis/axis_drive.h"
#include "motion_link/ion_module.h"

namespace zarvik {

// Each drive owns one module, created in the constructor and not replaced afterwards, which is why
// no method tests module_ for null. The unique_ptr also makes a drive impossible to copy, so two
// drives cannot share a module by accident.
class TIONModuleDrive final : public TAxisDrive {
public:
    TIONModuleDrive() : module_(std::make_unique<T_IONModule>()) {}

    // Gives access to the module past the interface. The reference is borrowed and ends with this
    // drive.
    T_IONModule& Module() { return *module_; }

    void SetAxisNum(TAxisNum AxisEnmum) override { module_->SetAxisNum(AxisEnmum); }
    void SetAxisSettings(const TCurrentLoopParam& CurrentLoopParam, const TPositionLoopPID& PositionLoopPID,
                         const TCommutParameters& CommutParameters, const TParamsMiscION& ParamMiscION,
                         const std::string& AxisName) override;

    // The log level comes as a callable, not a value, so the module can ask for the current level
    // later. Whatever the callable captures must therefore outlive the module's use of it.
    void SetMountSettings(std::function<TLogLevel()> LogLevel, bool AbsoluteEncoders) override {
        module_->SetLogLevelSource(std::move(LogLevel));
        module_->SetAbsoluteEncoders(AbsoluteEncoders);
    }

    // These getters return copies of module fields: changing a returned record does not change the
    // module. SetAxisSettings is the way to write the settings back.
    std::string AxisName() const override { return module_->AxisName; }
    TParamsMiscION ParamMiscION() const override { return module_->ParamMiscION; }
    TCommutParameters CommutParameters() const override { return module_->CommutParameters; }
    TCurrentLoopParam CurrentLoopParam() const override { return module_->CurrentLoopParam; }
    bool ResetOccured() const override { return module_->ResetOccured; }
    std::uint32_t MaxIndexMark() const override { return module_->MaxIndexMark; }
    TIntBool IndexCapture() const override { return module_->IndexCaptureCopy(); }
    TIntBool IndexCapturePrevious() const override { return module_->IndexCapturePreviousCopy(); }

    void InitializeION(TInterface_COM_PMD TypeInterface, const std::string& IPStr, std::uint8_t NumComPort,
                       const std::string& NameAxis, TResetType DOReset, TDriveHandle Data_1st_Axis) override {
        // The cast back from TDriveHandle is not checked at run time, so the handle must really
        // point to a PMDAxisHandle, as one from GetAxisHandle does. A null handle stays null.
        module_->InitializeION(TypeInterface, IPStr, NumComPort, NameAxis, DOReset,
                               static_cast<const PMDAxisHandle*>(Data_1st_Axis));
    }
    // Destroying the drive does not call this by itself; an owner that wants this call made must
    // make it first.
    void CloseAllComs() override { module_->CloseAllComs(); }
    // The handle is only read by the second axis's drive object.
    TDriveHandle GetAxisHandle() override { return const_cast<PMDAxisHandle*>(module_->GetAxisHandle()); }

    double ComputeSpeedION(double Cts_per_sec) override { return module_->ComputeSpeedION(Cts_per_sec); }
    double GetSlowestSpeed() override { return module_->GetSlowestSpeed(); }

    // Acceleration comes before velocity here and in Set_Contouring_Velocity, while GotoPosition
    // takes velocity first. All are doubles, so the compiler does not notice a swap. Count_per_Cyc
    // is a reference through which the module can return a value.
    void Set_ModeCountouring_and_Velocity(double a, double v, double& Count_per_Cyc, TModeCheck Check) override {
        module_->Set_ModeCountouring_and_Velocity(a, v, Count_per_Cyc, Check);
    }
    void Set_Contouring_Velocity(double a, double v, double& Count_per_Cyc) override {
        module_->Set_Contouring_Velocity(a, v, Count_per_Cyc);
    }
    void SetVelocityDirect(std::int32_t raw) override { module_->SetVelocityDirect(raw); }
    // One value sets both ramps: with a = 5.0 the module gets acceleration 5.0, then deceleration
    // 5.0. The interface offers no separate deceleration, so dropping the second call would leave
    // the old braking ramp in force.
    void SetProfileAcceleration(double a) override {
        module_->SetAcceleration(a);
        module_->SetDeceleration(a);
    }
    void GotoPosition(std::int32_t dest, double v, double a) override { module_->GotoPosition(dest, v, a); }
    void OpenLoopTraj() override { module_->OpenLoopTraj(); }
    void SetMotorOutPut(bool Enable) override { module_->SetMotorOutPut(Enable); }

    std::int32_t GetActualPositionEncoders() override { return module_->GetActualPositionEncoders(); }
    std::int32_t GetErrorPositionEncoders() override { return module_->GetErrorPositionEncoders(); }
    std::int32_t GetCommandedPositionEncoders() override { return module_->GetCommandedPositionEncoders(); }
    double GetCommandedVelocity() override { return module_->GetCommandedVelocity(); }
    double GetCommandedAcc() override { return module_->GetCommandedAcc(); }
    void GetActualVelocity(double& perCyc, double& perSec) override { module_->GetActualVelocity(perCyc, perSec); }
    TOperatingMode GetActiveOperatingMode() override { return module_->GetActiveOperatingMode(); }
    double GetPhaseAngle() override { return module_->GetPhaseAngle(); }
    bool GetPhaseOffset(double& OffsetValue) override { return module_->GetPhaseOffset(OffsetValue); }
    TActivityStatus GetActivityStatus() override { return module_->GetActivityStatus(); }
    // The first and last outputs are both 32-bit integers, so their order must match the module's
    // or they would be exchanged without a compile error.
    void GetPID_Status(std::int32_t& s, double& c, std::int32_t& d) override { module_->GetPID_Status(s, c, d); }
    double GetActiveMotorCommand() override { return module_->GetActiveMotorCommand(); }
    TEventStatus GetStatusEvent() override { return module_->GetStatusEvent(); }
    TDriveStatus GetDriveStatus() override { return module_->GetDriveStatus(); }
    double GetTemperature() override { return module_->GetTemperature(); }
    double GetBusvoltage() override { return module_->GetBusvoltage(); }
    double GetCurrentCurrent_Amps() override { return module_->GetCurrentCurrent_Amps(); }
    TPI_CurrentLoopParams GetCurrentLoopValue(const TCurrentLoopParam& P) override {
        return module_->GetCurrentLoopValue(P);
    }

    void ResetEventStatus(std::uint16_t Mask) override { module_->ResetEventStatus(Mask); }
    void ClearDriveFaultStatus() override { module_->ClearDriveFaultStatus(); }
    void ClearErrorPosition() override { module_->ClearErrorPosition(); }
    std::uint16_t Enable_PositionErrorLimit(std::uint32_t m) override { return module_->Enable_PositionErrorLimit(m); }
    void Disable_PositionErrorLimit() override { module_->Disable_PositionErrorLimit(); }
    void EnableController_Error_CaseOverMotion() override { module_->EnableController_Error_CaseOverMotion(); }
    void DisableController_Error_CaseOverMotion() override { module_->DisableController_Error_CaseOverMotion(); }

    void DoPhaseAlgoRythmic(const TPhasingALGOParameters& P) override { module_->DoPhaseAlgoRythmic(P); }
    void OnPhasing_End(TAxisStatus& AxisStatus) override { module_->OnPhasing_End(AxisStatus); }
    bool GetPhasing_as_Established() override { return module_->GetPhasing_as_Established(); }
    std::int32_t GetPositionLoopKp() override { return module_->GetPositionLoopKp(); }
    void InitCommutationModes() override { module_->InitCommutationModes(); }
    void InitPhaseFromValue(double Angle_deg, std::int32_t EncoderPos) override {
        module_->InitPhaseFromValue(Angle_deg, EncoderPos);
    }
    void ExcerciseMotorOpenLoop(std::uint16_t p) override { module_->ExcerciseMotorOpenLoop(p); }
    void SetPhaseAngle(double Angle_deg) override { module_->SetPhaseAngle(Angle_deg); }
    void SetBrakeStatus(TBreakStatus Bk) override { module_->SetBrakeStatus(Bk); }

    void SetLoopPIDTraj(const TPositionLoopPID& P) override { module_->SetLoopPIDTraj(P); }
    void SetLoopPTrajCurrSpeed(const TPositionLoopPID& P) override { module_->SetLoopPTrajCurrSpeed(P); }
    void SetCurrentLoopPI(const TCurrentLoopParam& P) override { module_->SetCurrentLoopPI(P); }
    void SetLowPassFilter(TLowPassFilter F) override { module_->SetLowPassFilter(F); }

    void ResetAbsCaptureIndex() override { module_->ResetAbsCaptureIndex(); }
    // Returns nothing, so any result stays inside the module.
    void GetCaptureValue() override { module_->GetCaptureValue(); }
    std::int16_t FindSector(std::int32_t Delta) override { return module_->FindSector(Delta); }
    // The current position precedes the previous one, and the direction follows; all three have
    // the same type, so only their order tells them apart.
    std::int32_t ComputeAbsPosition(std::uint32_t R, std::int32_t cur, std::int32_t prev, std::int32_t dir,
                                    std::int16_t s) override {
        return module_->ComputeAbsPosition(R, cur, prev, dir, s);
    }

private:
    // Sole owner of the module: references from Module() must not be used after the drive is
    // destroyed.
    std::unique_ptr<T_IONModule> module_;
};

}  // namespace zarvik
