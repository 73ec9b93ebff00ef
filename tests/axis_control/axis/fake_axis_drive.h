/*
 * Lets axis code run against a TAxisDrive with no link behind it. Device commands and measurements
 * pass through rec, which stores the call, runs the test's hook and then raises if asked to; only
 * after that does the method consume a queued reading or write its result. Conversions, settings
 * and the stored index captures are answered straight from members and leave no trace in the
 * record. The mutex covers the record alone, and just the two atomic fields may be changed while
 * another thread uses the drive, so the rest should be set up beforehand.
 */
#pragma once
// A drive that records every command it receives and answers readings from
// fields the test sets. Commands named in failOn raise as the drive object does.
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "axis_control/axis/axis_drive.h"

namespace zarvik::test {

// Arguments are kept as doubles whatever their type: flags become 0 or 1, enums their number, and
// 32-bit integers fit exactly. Their order is the one each method passes to rec, so contouring
// commands give acceleration then velocity, while GotoPosition gives destination, velocity,
// acceleration.
struct DriveCall {
    std::string name;
    std::vector<double> args;
};

class FakeAxisDrive : public TAxisDrive {
public:
    // ---- what the test sets ----
    double cycleSec = 102.4e-6;
    // Also holds the last value taken from positions, so the axis appears to stand still there
    // once the queue is empty.
    std::int32_t position = 0;
    std::deque<std::int32_t> positions;  // consumed first, one per position read
    TActivityStatus activity;
    TEventStatus events;
    TOperatingMode opMode;
    std::deque<std::int32_t> marks;  // values the next captures return
    std::uint32_t maxIndexMark = 0;
    std::int16_t sectorAnswer = 7;
    double amps = 0.0;
    // Consumed first, like positions, but without storing the value: after the queue {2.0, 3.0}
    // the next reading falls back to amps, not to 3.0.
    std::deque<double> ampsSeq;
    // Holds exact method names as given to rec. A method that does not call rec, such as
    // ComputeSpeedION, cannot be made to fail this way.
    std::set<std::string> failOn;
    // Called after each command is recorded, on the caller's thread (a test
    // lands something in the middle of an operation with it).
    std::function<void(const std::string& Command)> onCommand;
    TIntBool capture, capturePrev;
    bool resetOccured = true;  // what the connection found
    bool phased = true;        // the phasing-done marker
    std::atomic<std::int32_t> kp{250};  // position-loop gain the drive holds
    // The profile's velocity now, in counts per cycle (a drive still ramping
    // down after a fast command answers a large one).
    std::atomic<double> commandedVelocity{1.5};

    // ---- what the axis handed over ----
    TAxisNum axisNum = nAxis4;
    // Tells a real SetAxisNum call from the initial nAxis4, which could also be a number handed
    // over.
    bool axisNumSet = false;
    TCurrentLoopParam currentLoop;
    TCommutParameters commut;
    TParamsMiscION misc;
    std::string name;
    std::function<TLogLevel()> logLevel;
    bool absoluteEncoders = false;

    // Returns a copy made under the lock, so a test can walk it while another thread goes on
    // recording.
    std::vector<DriveCall> calls() const {
        std::lock_guard g(m_);
        return calls_;
    }
    // Goes through calls() without taking m_ itself; the mutex is not recursive, and locking it
    // here too would deadlock.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& c : calls()) out.push_back(c.name);
        return out;
    }
    // The calls that change something in the drive (readings left out).
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        // The filter is on the prefix "Get", case included: GotoPosition stays in, GetCaptureValue
        // drops out although it moves the captures on, and FindSector and ComputeAbsPosition count
        // as commands.
        for (const auto& c : calls())
            if (c.name.rfind("Get", 0) != 0 && c.name != "ComputeSpeedION") out.push_back(c.name);
        return out;
    }
    // Searches from the newest call backwards. The result is empty if the name was never recorded,
    // so a test that dereferences it directly relies on the command having been sent.
    std::optional<DriveCall> last(const std::string& n) const {
        std::lock_guard g(m_);
        for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
            if (it->name == n) return *it;
        return std::nullopt;
    }
    // Forgets the history only; queued readings, captures, failOn and the settings received stay
    // as they are.
    void clear() {
        std::lock_guard g(m_);
        calls_.clear();
    }

    // ---- TAxisDrive ----
    void SetAxisNum(TAxisNum n) override {
        axisNum = n;
        axisNumSet = true;
    }
    // The position-loop gains are not kept. A test sees gains only through the arguments of
    // SetLoopPIDTraj and SetLoopPTrajCurrSpeed.
    void SetAxisSettings(const TCurrentLoopParam& cl, const TPositionLoopPID&, const TCommutParameters& c,
                         const TParamsMiscION& p, const std::string& n) override {
        currentLoop = cl;
        commut = c;
        misc = p;
        name = n;
    }
    void SetMountSettings(std::function<TLogLevel()> level, bool absolute) override {
        logLevel = std::move(level);
        absoluteEncoders = absolute;
    }
    std::string AxisName() const override { return name; }
    TParamsMiscION ParamMiscION() const override { return misc; }
    TCommutParameters CommutParameters() const override { return commut; }
    TCurrentLoopParam CurrentLoopParam() const override { return currentLoop; }
    bool ResetOccured() const override { return resetOccured; }
    std::uint32_t MaxIndexMark() const override { return maxIndexMark; }
    TIntBool IndexCapture() const override { return capture; }
    TIntBool IndexCapturePrevious() const override { return capturePrev; }

    void InitializeION(TInterface_COM_PMD t, const std::string&, std::uint8_t port, const std::string&, TResetType r,
                       TDriveHandle) override {
        // The record holds numbers only, so the address and the other string are left out: args
        // are interface, port, reset type.
        rec("InitializeION", {double(t), double(port), double(r)});
    }
    void CloseAllComs() override { rec("CloseAllComs"); }
    // The object's own address serves as a handle that is not null; it is good only while this
    // drive lives.
    TDriveHandle GetAxisHandle() override { return this; }

    // Counts per second times the cycle time gives counts per cycle, and 65536 scales that to
    // 16.16 fixed point: 1000 counts/s gives 6710.8864. GetSlowestSpeed is the inverse for one raw
    // unit, about 0.149 counts/s.
    double ComputeSpeedION(double v) override { return cycleSec * v * 65536.0; }
    double GetSlowestSpeed() override { return 1.0 / cycleSec / 65536.0; }

    void Set_ModeCountouring_and_Velocity(double a, double v, double& cpc, TModeCheck) override {
        // Recording comes first, so a command made to fail leaves the caller's cpc untouched.
        rec("Set_ModeCountouring_and_Velocity", {a, v});
        cpc = ComputeSpeedION(v);
    }
    void Set_Contouring_Velocity(double a, double v, double& cpc) override {
        rec("Set_Contouring_Velocity", {a, v});
        cpc = ComputeSpeedION(v);
    }
    void SetVelocityDirect(std::int32_t raw) override { rec("SetVelocityDirect", {double(raw)}); }
    void GotoPosition(std::int32_t dest, double v, double a) override { rec("GotoPosition", {double(dest), v, a}); }
    void OpenLoopTraj() override { rec("OpenLoopTraj"); }
    void SetMotorOutPut(bool e) override { rec("SetMotorOutPut", {double(e)}); }

    std::int32_t GetActualPositionEncoders() override {
        rec("GetActualPositionEncoders");
        if (positions.empty()) return position;
        position = positions.front();
        positions.pop_front();
        return position;
    }
    // The comma records the call before yielding the answer. The fixed answers here and below
    // differ from one another, which shows up a reading stored in the wrong field.
    std::int32_t GetErrorPositionEncoders() override { return rec("GetErrorPositionEncoders"), 12; }
    std::int32_t GetCommandedPositionEncoders() override { return rec("GetCommandedPositionEncoders"), 34; }
    double GetCommandedVelocity() override { return rec("GetCommandedVelocity"), commandedVelocity.load(); }
    double GetCommandedAcc() override { return rec("GetCommandedAcc"), 0.25; }
    void GetActualVelocity(double& cyc, double& sec) override {
        rec("GetActualVelocity");
        // 2 counts per cycle at 102.4 µs is 19531.25 counts per second; the two outputs agree for
        // whatever cycleSec the test sets.
        cyc = 2.0;
        sec = 2.0 / cycleSec;
    }
    TOperatingMode GetActiveOperatingMode() override { return rec("GetActiveOperatingMode"), opMode; }
    double GetPhaseAngle() override { return rec("GetPhaseAngle"), 45.0; }
    bool GetPhaseOffset(double& o) override {
        rec("GetPhaseOffset");
        o = 3.0;
        return true;
    }
    TActivityStatus GetActivityStatus() override { return rec("GetActivityStatus"), activity; }
    void GetPID_Status(std::int32_t& i, double& c, std::int32_t& d) override {
        rec("GetPID_Status");
        i = 5, c = 6.5, d = 7;
    }
    double GetActiveMotorCommand() override { return rec("GetActiveMotorCommand"), 10.0; }
    TEventStatus GetStatusEvent() override { return rec("GetStatusEvent"), events; }
    TDriveStatus GetDriveStatus() override { return rec("GetDriveStatus"), TDriveStatus{}; }
    double GetTemperature() override { return rec("GetTemperature"), 31.0; }
    double GetBusvoltage() override { return rec("GetBusvoltage"), 48.0; }
    double GetCurrentCurrent_Amps() override {
        rec("GetCurrentCurrent_Amps");
        if (ampsSeq.empty()) return amps;
        const double a = ampsSeq.front();
        ampsSeq.pop_front();
        return a;
    }
    TPI_CurrentLoopParams GetCurrentLoopValue(const TCurrentLoopParam&) override {
        rec("GetCurrentLoopValue");
        TPI_CurrentLoopParams p;
        p.OutPutprct = 9.0;
        return p;
    }

    void ResetEventStatus(std::uint16_t mask) override { rec("ResetEventStatus", {double(mask)}); }
    void ClearDriveFaultStatus() override { rec("ClearDriveFaultStatus"); }
    void ClearErrorPosition() override { rec("ClearErrorPosition"); }
    std::uint16_t Enable_PositionErrorLimit(std::uint32_t m) override {
        rec("Enable_PositionErrorLimit", {double(m)});
        return 0;
    }
    void Disable_PositionErrorLimit() override { rec("Disable_PositionErrorLimit"); }
    void EnableController_Error_CaseOverMotion() override { rec("EnableController_Error_CaseOverMotion"); }
    void DisableController_Error_CaseOverMotion() override { rec("DisableController_Error_CaseOverMotion"); }

    void DoPhaseAlgoRythmic(const TPhasingALGOParameters&) override { rec("DoPhaseAlgoRythmic"); }
    // Phasing takes no time here: the status becomes Axis_Off at once, unless this call is made to
    // fail, in which case the caller's value stays.
    void OnPhasing_End(TAxisStatus& s) override {
        rec("OnPhasing_End");
        s = Axis_Off;
    }
    bool GetPhasing_as_Established() override { return rec("GetPhasing_as_Established"), phased; }
    // Answers from kp alone; the gain-setting commands are recorded but do not change it, so a
    // test that wants the new gain read back must store it itself.
    std::int32_t GetPositionLoopKp() override { return rec("GetPositionLoopKp"), kp.load(); }
    void InitCommutationModes() override { rec("InitCommutationModes"); }
    void InitPhaseFromValue(double a, std::int32_t p) override { rec("InitPhaseFromValue", {a, double(p)}); }
    void ExcerciseMotorOpenLoop(std::uint16_t p) override { rec("ExcerciseMotorOpenLoop", {double(p)}); }
    void SetPhaseAngle(double a) override { rec("SetPhaseAngle", {a}); }
    void SetBrakeStatus(TBreakStatus b) override { rec("SetBrakeStatus", {double(b)}); }

    void SetLoopPIDTraj(const TPositionLoopPID& p) override { rec("SetLoopPIDTraj", {double(p.Kp), double(p.Ki)}); }
    void SetLoopPTrajCurrSpeed(const TPositionLoopPID& p) override {
        rec("SetLoopPTrajCurrSpeed", {double(p.Kp), double(p.KpSlow)});
    }
    void SetCurrentLoopPI(const TCurrentLoopParam& p) override {
        rec("SetCurrentLoopPI", {double(p.Kp), double(p.Ki), double(p.IL)});
    }
    void SetLowPassFilter(TLowPassFilter f) override { rec("SetLowPassFilter", {double(f)}); }

    void ResetAbsCaptureIndex() override {
        // Drops both captures but not the queued marks, which later captures still deliver.
        rec("ResetAbsCaptureIndex");
        capture = capturePrev = {};
    }
    void GetCaptureValue() override {
        rec("GetCaptureValue");
        // With marks {100, 300} after a reset, the first call captures 100, the second moves 100
        // to capturePrev and captures 300, and a third changes nothing, like a drive that has met
        // no new index.
        if (marks.empty()) return;
        capturePrev = capture;
        capture = {true, marks.front()};
        marks.pop_front();
    }
    std::int16_t FindSector(std::int32_t d) override { return rec("FindSector", {double(d)}), sectorAnswer; }
    std::int32_t ComputeAbsPosition(std::uint32_t r, std::int32_t cur, std::int32_t prev, std::int32_t dir,
                                    std::int16_t s) override {
        // The answer does not depend on the arguments: 424242 shows that the caller used this
        // result, and the recorded values show what it passed in.
        rec("ComputeAbsPosition", {double(r), double(cur), double(prev), double(dir), double(s)});
        return 424242;
    }

private:
    void rec(const std::string& n, std::vector<double> args = {}) {
        {
            // The lock ends with this block, before the hook runs, so onCommand may call calls(),
            // last() or clear() without deadlock.
            std::lock_guard g(m_);
            calls_.push_back({n, std::move(args)});
        }
        if (onCommand) onCommand(n);
        // A failed command is already in the record by now, and the hook has seen it. The text
        // carries the axis name received in SetAxisSettings.
        if (failOn.count(n)) throw std::runtime_error("[" + n + "->" + name + "] : refusé par le test !");
    }
    mutable std::mutex m_;
    std::vector<DriveCall> calls_;
};

}  // namespace zarvik::test
