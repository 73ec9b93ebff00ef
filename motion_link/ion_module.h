#pragma once
// One motion-control drive, that is one axis of the mount: an ION 500 or
// ION 3000 drive on its own link, or one axis of a two-axis PRODIGY card. It
// opens and closes the axis's link, initialises the drive, converts the
// mount's units (counts, counts per second, degrees, percent, volts) into the
// drive's fixed-point units and turns every failed command into an exception
// naming the operation and the axis.
//
// Each command is serialised by its link's lock. The velocity and loop-gain
// sequences (and the gain and speed they remember) are also held together by
// the object's own lock, so two threads setting speeds on one axis cannot
// leave the drive with the gain of one speed and the velocity of the other;
// other sequences are not atomic against another thread's commands.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/records/drive_records.h"
#include "foundations/records/mount_records.h"
#include "motion_link/pmd_handle.h"
#include "platform/ui_text.h"

namespace zarvik {

enum TION_Type : std::uint8_t { ION500, ION3000, PRODIGY };
enum TEncoderAnneauType : std::uint8_t { RESD_NONE, RESD_150, RESD_209 };
enum TInterpolatorType : std::uint8_t { REN_2000, REN_4000 };

// Every failure of the drive object: the message is the system's own text.
// A drive's error: what() is the French of the logs; a told one is shown to
// the operator in the interface language, any other as it stands.
class EIONError : public platform::ETold {
public:
    explicit EIONError(const std::string& French) : platform::ETold({French, French}) {}
    explicit EIONError(const platform::TToldText& Text) : platform::ETold(Text) {}
};

// The context the drive's shown texts are marked in.
inline constexpr const char* kDriveTexts = "zarvik::T_IONModule";

// A drive text marked in kDriveTexts after a lead of the system's own (the
// command's and the axis's names), told both ways.
platform::TToldText DriveText(const std::string& lead, const char* text);

// nearest(x): to the nearest integer, ties to the even one.
double NearestEven(double x);

// An axis's name as the settings give it, in the interface's language for the
// text a person reads (the names the settings give each mount kind's axes;
// any other name as it is).
std::string ShownAxisName(const std::string& SettingsName);

// Sets (b true) or clears bit n - 1 of word (n counts from 1).
void SetBit16(std::uint16_t& word, int n, bool b);

// Current UTC time as a date-time (days since 1899-12-30).
TDateTime GetUTCDateTime();

// Second-order Butterworth low-pass (bilinear transform) for cut-off fc and
// sample rate fs (Hz). A1 and A2 are the negated denominator coefficients.
void ComputeBiquadLowPass(double fc, double fs, double& b0, double& b1, double& b2, double& A1,
                          double& A2);

// Fixed-point form of one biquad for the drive: coefficient x KBiq / 2^27 is
// the real coefficient. Every value fits its 16-bit word and the sum of the
// b coefficients is chosen so the filter's gain at rest is exactly one.
struct BiquadWords {
    std::int16_t B0, B1, B2, A1, A2, K;
};
BiquadWords QuantizeBiquad(double b0, double b1, double b2, double A1, double A2);

// Start-up sequence of one PRODIGY axis (no result is checked).
void InitProdigyAxis(const PMDAxisHandle& handle);

// The phasing-done marker kept in the drive's buffer 1.
inline constexpr std::int32_t PhasingMarkerValue = 0x5A50C0DE;
inline constexpr std::uint16_t PhasingMarkerBuffer = 1;

class PMDEtherSeries;  // motion_link/pmd_ether.h

class T_IONModule {
public:
    T_IONModule() = default;
    ~T_IONModule();
    T_IONModule(const T_IONModule&) = delete;
    T_IONModule& operator=(const T_IONModule&) = delete;

    // What the drive object needs of the mount's settings, handed in by the
    // axis that owns it: the log level in force (read at each detail line, so
    // a level changed while connected holds at once; none given: no detail
    // lines) and whether the mount runs on absolute encoders (the phasing
    // prescale, and whether a phasing sets the counts).
    using TLogLevelSource = std::function<TLogLevel()>;
    void SetLogLevelSource(TLogLevelSource Source);
    void SetAbsoluteEncoders(bool Absolute) { FAbsoluteEncoders = Absolute; }
    bool AbsoluteEncoders() const { return FAbsoluteEncoders.load(); }

    // Connection and initialisation.
    void SetAxisNum(TAxisNum AxisEnmum);
    void InitializeION(TInterface_COM_PMD TypeInterface, const std::string& IPStr,
                       std::uint8_t NumComPort, const std::string& NameAxis, TResetType DOReset,
                       const PMDAxisHandle* Data_1st_Axis);
    void CloseAllComs();
    const PMDAxisHandle* GetAxisHandle() const { return &hAxis; }
    void UpdateION();
    // A detail line of this drive (logged at the most detailed level only).
    // Lines a thread logs while it builds a series of commands wait until the
    // series has gone out and its locks are let go (TLinesAfterSeries).
    void LogAxis(const std::string& S) const;
    // Whether LogAxis logs now: a caller with a line to format asks first.
    bool LogsDetail() const;
    // "[InitModule->" + AxisName + "] : " + text
    std::string FormatInitError(const std::string& text) const;
    // The same for a template marked in kDriveTexts, told both ways.
    platform::TToldText InitError(const char* frenchTemplate, std::initializer_list<std::string> args) const;

    // Servo loops, filters and commutation.
    void SetCurrentLoopPI(const TCurrentLoopParam& P);
    void SetCurrentLoopPI_For_Phasing(std::uint16_t KpPhasing);
    void SetLoopPIDTraj(const TPositionLoopPID& P);
    void SetLoopPTrajSpeed(const TPositionLoopPID& P, double SpeedToSet);
    void SetLoopPTrajCurrSpeed(const TPositionLoopPID& P);
    void SetLowPassFilter(TLowPassFilter LowPassFilter);
    void InitCommutationModes();
    TPI_CurrentLoopParams GetCurrentLoopValue(const TCurrentLoopParam& P);
    void GetPID_Status(std::int32_t& Integrator_Sum, double& Integral_Contri,
                       std::int32_t& Derivative_PID);
    void SetJerk(double Cts_per_secCube);

    // Motion and status.
    double ComputeSpeedION(double Cts_per_sec) const;
    void SetVelocity(double Cts_per_sec, double& Cts_per_cyc_scaled);
    void SetVelocityDirect(std::int32_t Cts_per_cyc_scaled);
    void GetVelocity(double& Cts_per_sec);
    void SetStartVelocity(double Cts_per_sec);
    void SetAcceleration(double Cts_per_secsquare);
    void SetDeceleration(double Cts_per_secsquare);
    void GetAcceleration(double& Cts_per_secsquare);
    void GetDeceleration(double& Cts_per_secsquare);
    void Set_Contouring_Velocity(double Cts_per_secsquare, double Cts_per_sec, double& Count_per_Cyc);
    void Set_ModeCountouring_and_Velocity(double Cts_per_secsquare, double Cts_per_sec,
                                          double& Count_per_Cyc, TModeCheck Check = ModeAsked);
    void GotoPosition(std::int32_t DestinationPosition, double Cts_per_sec, double Cts_per_secs2);
    void SetDestPosition(std::int32_t Counts);
    void SetMotionCompleteMode_to_Commanded();
    double GetSlowestSpeed() const;
    double GetQuantumStepSec() const;

    void SetActiveOperatingMode(const TOperatingMode& OpMode);
    TOperatingMode GetActiveOperatingMode();
    void SetFreeAxis();
    void OpenLoopTraj();
    void SetMotorOutPut(bool Enable);
    // The mode with every loop closed (current control as the loop kind says).
    TOperatingMode ClosedLoopMode() const;

    std::int32_t GetActualPositionEncoders();
    std::int32_t GetErrorPositionEncoders();
    std::int32_t GetCommandedPositionEncoders();
    void SetEncodeurCounts(std::int32_t Counts);
    void GetActualVelocity(double& Cts_per_cyc, double& Cts_per_sec);
    double GetCommandedVelocity();
    double GetCommandedAcc();
    TActivityStatus GetActivityStatus();
    bool IsPhased();
    TEventStatus GetStatusEvent();
    void ResetEventStatus(std::uint16_t Mask);
    TDriveStatus GetDriveStatus();
    double GetBusvoltage();
    double GetTemperature();
    double GetActiveMotorCommand();
    double GetCurrentCurrent_Amps();
    double GetPhaseCommand(PMDPhaseCommand Phase) const;

    void ClearErrorPosition();
    void ClearDriveFaultStatus();
    std::uint16_t Enable_PositionErrorLimit(std::uint32_t MaxTrackingError);
    void Disable_PositionErrorLimit();
    void EnableController_Error_CaseOverMotion();
    void DisableController_Error_CaseOverMotion();

    // Phasing, brake and absolute ring.
    void SetPhasing_as_Established();
    bool GetPhasing_as_Established();
    // Position-loop proportional gain held by the drive (0 once it lost its settings).
    std::int32_t GetPositionLoopKp();
    void DoPhaseAlgoRythmic(const TPhasingALGOParameters& PhasingParameters);
    void OnPhasing_End(TAxisStatus& AxisStatus);
    void InitPhaseFromValue(double Angle_deg, std::int32_t EncoderPos);
    void ExcerciseMotorOpenLoop(std::uint16_t PowerPPcent);
    double GetPhaseAngle();
    void SetPhaseAngle(double Angle_deg);
    bool GetPhaseOffset(double& OffsetValue);
    void SetBrakeStatus(TBreakStatus Bk);
    TBreakStatus GetBrakeStatus();
    void GetCaptureValue();
    void ResetCaptureValue();
    void ResetAbsCaptureIndex();
    void BuildReferenceMarkTable(TEncoderAnneauType kind);
    std::int16_t FindSector(std::int32_t Delta) const;
    std::int32_t ComputeAbsPosition(std::uint32_t ResolMax, std::int32_t CurrentRel_Pos,
                                    std::int32_t Previous_RefPos, std::int32_t Direction,
                                    std::int16_t Sector) const;

    // Pauses of the drive's own timing (the brake's, the phasing's), in
    // milliseconds; tests shorten them.
    struct Pauses {
        int brakeReleaseMs = 2000;
        int brakeEngageMs = 1000;
        int prodigySetupMs = 100;
        int prodigyOutputModeMs = 100;
    };
    static void SetPauses(const Pauses& pauses);
    static Pauses GetPauses();

    // State (public as in the system's record of the drive).
    TInterface_COM_PMD FTypeInterface = Interf_ETH_ION;
    TAxisNum FAxisEnmum = nAxis1;
    PMDAxisHandle hAxis;
    double FreqCyc_us = 0.0;
    std::uint16_t generation = 0, motorType = 0, numberAxes = 0, special_and_chip_count = 0,
                  custom = 0, major = 0, minor = 0;
    TION_Type FION_Type = ION500;
    std::uint16_t SenseSignals = 0;
    TDateTime FdateDebutPhasing = 0.0;
    std::vector<std::uint32_t> FIndexesRef;
    std::uint16_t FNbSectors_Absol = 0;
    TEncoderAnneauType FAnneau_Type = RESD_NONE;
    TInterpolatorType FInterpolatorType = REN_2000;
    std::int16_t FCurrent_P = 0;
    double FCurrent_Speed = 0.0;
    std::string AxisName;
    TCurrentLoopParam CurrentLoopParam;
    TPositionLoopPID PositionLoopPID;
    TCommutParameters CommutParameters;
    TParamsMiscION ParamMiscION;
    bool ResetOccured = false;
    TIntBool IndexCapture, IndexCapturePrevious;
    // Copies of the two captures taken under the drive object's lock, for
    // threads other than the one reading the capture register.
    TIntBool IndexCaptureCopy() const;
    TIntBool IndexCapturePreviousCopy() const;
    std::uint32_t MaxIndexMark = 0;

private:
    // Holds the detail lines this thread logs from its making to its end
    // (the outermost one, when nested), then logs them in their order: a
    // series' lines never keep its commands from the drive, nor its link
    // and lock from other threads, however slow the log is.
    class TLinesAfterSeries {
    public:
        TLinesAfterSeries();
        ~TLinesAfterSeries();
        TLinesAfterSeries(const TLinesAfterSeries&) = delete;
        TLinesAfterSeries& operator=(const TLinesAfterSeries&) = delete;

    private:
        std::vector<std::string> FLines;
        bool FOwner = false;
    };
    double cycleSeconds() const { return FreqCyc_us * 1e-6; }
    // AxisName in the interface's language, for the text a person reads.
    std::string shownAxisName() const;
    // head + AxisName + tail + text, told both ways (text marked in kDriveTexts).
    platform::TToldText axisText(const std::string& head, const std::string& tail, const char* text) const;
    // text: marked in kDriveTexts, it goes after "[bracket->AxisName] : ".
    [[noreturn]] void fail(const std::string& bracket, const char* text) const;
    void check(std::uint16_t code, const std::string& bracket, const char* text) const;
    // Sends what waits in the series; a failure is told as the failing
    // command's own (the bracket's text for one without its own).
    void sendSeries(PMDEtherSeries& Series, const char* Bracket);
    // text: marked in kDriveTexts, it goes after "[InitModule->AxisName] : ".
    void initCheck(std::uint16_t code, const char* text) const;
    void initializeSteps(TResetType DOReset);
    void writeBaseParameters();
    void closeLink();
    std::uint16_t motorCommandWord(double percent) const;
    bool sharesCardLink() const;

    // What a velocity change knows of the profile's speed without asking the
    // drive, from the changes before it: after a speed-up to the word w the
    // profile runs at most |w|, after a slow-down to w (of the profile's
    // sign) at least |w|; each of the drive's profiles moves only towards its
    // word, at the ramps in force, so once the time its ramp takes from a
    // known speed has passed it runs at w. Any other command that moves,
    // stops or sets up the axis forgets it (FProfileEpoch moves on), and the
    // drive is asked again.
    struct TProfileBound {
        std::uint64_t Epoch = 0;
        bool Known = false;
        bool SpeedingUp = false;
        double Word = 0.0;  // counts per second, as the drive holds it
        // The ramps in force (counts/s², the same both ways), 0 when unknown.
        double Ramp = 0.0;
        // From when on the profile surely runs at Word (none when unknown).
        std::optional<std::chrono::steady_clock::time_point> AtWordFrom;
    };
    void forgetProfile() { FProfileEpoch.fetch_add(1); }
    // What the last reading of the operating mode (every loop closed) or of
    // the activity (a move to a position over, at rest) found, whoever made
    // it: the epoch it was asked in and when its answer came. A command that
    // sets up or moves the axis moves the epoch on under the link's turn,
    // before its own exchanges: a reading of the new epoch comes after them.
    struct TSeen {
        bool Found = false;
        std::uint64_t Epoch = 0;
        std::chrono::steady_clock::time_point At{};
    };
    void noteSeen(TSeen& Seen, std::uint64_t Epoch, bool Found);
    bool seenLately(const TSeen& Seen, std::uint64_t Epoch) const;  // under FSeenLock
    TSeen FLoopsClosedSeen, FAtRestSeen;  // under FSeenLock
    mutable platform::TRankedMutex FSeenLock{platform::lock_rank::DriveSeen};
    // The epoch velocity contouring was last set in (under FMotionLock).
    std::optional<std::uint64_t> FContouringEpoch;
    TProfileBound FProfileBound;  // under FMotionLock
    std::atomic<std::uint64_t> FProfileEpoch{0};
    std::uint16_t FPhaseInitSec = 0;  // of the phasing under way
    std::atomic<bool> FAbsoluteEncoders{false};
    mutable platform::TRankedMutex FLogLevelLock{platform::lock_rank::DriveLogLevel};
    TLogLevelSource FLogLevelSource;
    // Taken before the link's lock, never after it.
    mutable platform::TRankedRecursiveMutex FMotionLock{platform::lock_rank::DriveMotion};
};

}  // namespace zarvik
