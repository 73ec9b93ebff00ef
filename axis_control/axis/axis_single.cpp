/*
 * Puts one telescope axis's angles, speeds and accelerations into the encoder counts of its
 * TAxisDrive and sends them on, checked against limits first. Speed commands funnel into
 * SetAxisSpeedAcc, which applies the direction sign, checks the maximum, picks an acceleration and
 * times the drive exchange. InitAXIS must succeed before drive commands have any effect: until
 * FConnected is set they return at once with a neutral value. The status, the last snapshot, the
 * reference marks and the pulse queue each have their own lock, because several threads use the
 * object. Guide pulses run one after another on a dedicated thread, which ends before the drive is
 * released.
 */
#include "axis_control/axis/axis_single.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "axis_control/axis/ion_module_drive.h"
#include "axis_control/axis/speed_variable.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/count_arithmetic.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "motion_link/pmd_ether.h"
#include "motion_link/link_turn.h"

namespace zarvik {

namespace {

// 360 degrees of 3600 arcseconds each.
constexpr double kArcsecPerTurn = 1296000.0;

void Log(const std::string& text) { AddLog(text, NormalMessageLog, NoLevel); }
void LogWarning(const std::string& text) { AddLog(text, WarningMessageLog, NoLevel); }
void LogError(const std::string& text) { AddLog(text, ErrorMessageLog, NoLevel); }
void LogDetail(const std::string& text) { AddLog(text, NormalMessageLog, Level_4); }

// Nearest integer, halves to even; raises when it does not fit 32 bits.
std::int32_t RoundToInt32(double x, const char* what) {
    const double r = std::nearbyint(x);
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. Both 32-bit limits are exact in a double, so the comparison itself loses
    // nothing.
    if (!(r >= double(std::numeric_limits<std::int32_t>::min()) && r <= double(std::numeric_limits<std::int32_t>::max())))
        throw std::range_error(std::string(what) + " hors limites");
    return static_cast<std::int32_t>(r);
}

// Turns the 1-based axis number into the drive's 0-based one: 1 gives 0 and 4 gives 3. For 0 or
// for 5 and above it returns nAxis1 merely as a filler, so the caller has to look at known before
// using the result; the constructor then sets no axis number.
TAxisNum DriveAxisNumber(std::uint8_t n, bool& known) {
    known = n >= 1 && n <= 4;
    return known ? static_cast<TAxisNum>(n - 1) : nAxis1;
}

}  // namespace

// Read from the settings at each call, so a changed maximum applies to the next command without
// reconnecting.
double CurrentMaxAcceleration() { return CurrentSettings()->GenParam.MaxAcc_deg_sec2; }

TAxisSingle::TAxisSingle(const THardware_Parameters& Params, std::uint8_t AxisNumber,
                         std::unique_ptr<TAxisDrive> Drive)
    : Sleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      FParamInit(Params),
      IONModule(std::move(Drive)),
      FAxisEnmum(AxisNumber),
      FdateStart(AxisNowUTC()),
      FMaxSpeedDegSec(Params.MaxSpeedDegSec),
      FDirPositif(Params.DirPositif) {
    // Tested before the first use of the drive below; the methods of the class rely on IONModule
    // being non-null and do not test it again.
    if (!IONModule) throw std::invalid_argument("TAxisSingle : aucun module de commande d'axe");
    bool known = false;
    const TAxisNum num = DriveAxisNumber(AxisNumber, known);
    if (known) IONModule->SetAxisNum(num);
    IONModule->SetAxisSettings(FParamInit.CurrentLoopParam, FParamInit.PositionLoopPID, FParamInit.CommutParameters,
                               FParamInit.ParamsMiscION, FParamInit.Name);
}

// The pulse thread goes first: pulses still queued are run to their end, and they send velocities
// through IONModule. Destruction can therefore last as long as those pulses do.
TAxisSingle::~TAxisSingle() {
    StopPulseThread();
    IONModule.reset();
}

// ---------------------------------------------------------------- connection

void TAxisSingle::InitAXIS(TResetType DoResetAxis, TDriveHandle Data_1st_Axis) {
    FAxisStatus = Axis_initializing;
    // Settings that would turn every conversion into a division by zero, or let
    // any speed through, are refused before the drive is opened.
    const double maxAcc = CurrentMaxAcceleration();
    std::string bad;
    if (StepsPerTurn() == 0)
        bad = "nombre de pas codeur par tour nul";
    else if (!(std::isfinite(maxAcc) && maxAcc > 0.0))
        bad = PrintfText("accélération maximale non valide (%g °/s²)", maxAcc);
    else if (!(std::isfinite(MaxSpeedDegSec()) && MaxSpeedDegSec() > 0.0))
        bad = PrintfText("vitesse maximale non valide (%g °/s)", MaxSpeedDegSec());
    // One exit for the three checks: the same text goes to the log and into the exception, and the
    // drive has not been touched yet.
    if (!bad.empty()) {
        const std::string text = "[InitAXIS->" + Name() + "] : " + bad + ", connexion refusée !";
        LogError(text);
        throw std::invalid_argument(text);
    }
    // The log level follows the settings while connected (the log window changes it).
    IONModule->SetMountSettings([] { return CurrentSettings()->GenParam.LevelLog; },
                                CurrentSettings()->GenParam.IsAbsoluteEnc);
    IONModule->InitializeION(FParamInit.TypeInterface, FParamInit.IPStr, FParamInit.COM_Number, FParamInit.Name,
                             DoResetAxis, Data_1st_Axis);
    // Set only once InitializeION has returned. If it throws, this line is not reached and a first
    // connection leaves the axis ignoring drive commands.
    FConnected = true;
    FAxisStatus = Axis_Off;
}

// The link is closed before the flag drops, so an exception from CloseAllComs leaves FConnected as
// it was.
void TAxisSingle::EndAxis() {
    IONModule->CloseAllComs();
    FConnected = false;
}

TDriveHandle TAxisSingle::GetHandlerAxis() { return IONModule->GetAxisHandle(); }

// ---------------------------------------------------------------- units

double TAxisSingle::DegreesPerCount() const { return 360.0 / double(StepsPerTurn()); }

// With 12,960,000 steps per turn, 3,240,000 counts give 0.25 x 360 = 90 degrees. The sign of the
// count is kept.
double TAxisSingle::CountsToDegrees(std::int32_t Counts) const { return double(Counts) / double(StepsPerTurn()) * 360.0; }

// With 12,960,000 steps per turn one arcsecond is 10 counts, so 15 arcsec/s becomes 150 counts/s.
// The same formula serves speeds and accelerations, since only the angle unit changes.
double TAxisSingle::ArcsecToCounts(double Arcsec) const { return double(StepsPerTurn()) / kArcsecPerTurn * Arcsec; }

double TAxisSingle::GetResolution() const { return DegreesPerCount(); }

// Dividing by the arcseconds in one count gives counts per second, which the drive object turns
// into its velocity word. The axis direction sign is not applied here, unlike in
// SignedCountsPerSec.
double TAxisSingle::ConvertToRawSpeed(double ArcSec_PerSec) {
    if (!FConnected) return 0.0;
    return IONModule->ComputeSpeedION(ArcSec_PerSec / (DegreesPerCount() * 3600.0));
}

// The opposite path of ConvertToRawSpeed: the drive's slowest speed, taken as counts per second,
// is multiplied by the arcseconds in one count.
double TAxisSingle::GetSlowestSpeed() {
    if (!FConnected) return 0.0;
    return IONModule->GetSlowestSpeed() * DegreesPerCount() * 3600.0;
}

// Reads the live limit, not the one given at construction. A limit of 4 degrees/s with 12,960,000
// steps per turn is 144,000 counts/s.
double TAxisSingle::MaxCountsPerSec() const { return FMaxSpeedDegSec.load() / DegreesPerCount(); }

void TAxisSingle::SetMaxSpeedDegSec(double MaxSpeedDegSec) {
    // A value that is not a positive number would let any speed through, or none.
    if (!(std::isfinite(MaxSpeedDegSec) && MaxSpeedDegSec > 0.0))
        Refuse("[SetMaxSpeedDegSec->" + Name() + "] : ", QT_TRANSLATE_NOOP("zarvik::TAxisSingle", "vitesse maximale non valide (%1 °/s) !"),
               {PrintfText("%g", MaxSpeedDegSec)});
    FMaxSpeedDegSec = MaxSpeedDegSec;
}

void TAxisSingle::SetDirPositif(bool DirPositif) { FDirPositif = DirPositif; }

// The construction settings with the two values that can change afterwards, maximum speed and
// direction, replaced by those in force.
THardware_Parameters TAxisSingle::Settings() const {
    THardware_Parameters p = FParamInit;
    p.MaxSpeedDegSec = FMaxSpeedDegSec.load();
    p.DirPositif = FDirPositif.load();
    return p;
}

// Single way out for a refused command: the French text is logged, and the exception carries both
// that text and the one to show the user. It always throws, and callers count on that: they have
// no return after it, so the value just refused would otherwise go on to the drive.
void TAxisSingle::Refuse(const std::string& Lead, const char* FrenchTemplate,
                         std::initializer_list<std::string> Args) const {
    const platform::TToldText told = platform::toldFormat(kAxisTexts, FrenchTemplate, Args);
    LogError(Lead + told.French);
    throw EAxisCommandRefused({Lead + told.French, Lead + told.Shown});
}

// Checks the settings again although InitAXIS already did, because the maximum acceleration is
// read afresh and may have changed since the connection.
double TAxisSingle::MaxAccCountsPerSec2() const {
    const double maxAcc = CurrentMaxAcceleration();
    if (StepsPerTurn() == 0 || !(std::isfinite(maxAcc) && maxAcc > 0.0))
        Refuse("[" + Name() + "] : ",
               QT_TRANSLATE_NOOP("zarvik::TAxisSingle", "accélération maximale non valide (%1 °/s²) ou nombre de pas par tour nul !"),
               {PrintfText("%g", maxAcc)});
    return maxAcc / DegreesPerCount();
}

void TAxisSingle::CheckSpeed(const char* Operation, double Cts_per_sec) const {
    // A hair of tolerance so that a speed converted back and forth from the
    // maximum itself still passes.
    const double limit = MaxCountsPerSec() * (1.0 + 1e-9);
    // NaN needs its own test: comparing it with the limit is false, so it would pass as an
    // acceptable speed.
    if (!std::isfinite(Cts_per_sec) || std::fabs(Cts_per_sec) > limit)
        Refuse(std::string("[") + Operation + "->" + Name() + "] : ",
               QT_TRANSLATE_NOOP("zarvik::TAxisSingle", "vitesse refusée (%1 pas/s, maximum %2 pas/s) !"),
               {PrintfText("%g", Cts_per_sec), PrintfText("%g", MaxCountsPerSec())});
}

void TAxisSingle::CheckAngle(const char* Operation, double Angle_deg) const {
    if (!std::isfinite(Angle_deg))
        Refuse(std::string("[") + Operation + "->" + Name() + "] : ", QT_TRANSLATE_NOOP("zarvik::TAxisSingle", "angle de phase non valide (%1°) !"),
               {PrintfText("%g", Angle_deg)});
}

// Picks a ramp time by speed band and returns the acceleration that reaches the speed in that
// time, capped by the maximum. With 10 counts per arcsecond, 15 arcsec/s is 150 counts/s, below
// the first bound of 600, so 150 / 0.1 = 1500 counts/s². The result does not rise steadily with
// speed: before the cap, 3599 arcsec/s gives 35,990 / 0.2 = 179,950, but 3600 gives 36,000 / 0.5 =
// 72,000.
double TAxisSingle::AccelerationForSpeed(double Cts_per_sec) const {
    const double v = std::fabs(Cts_per_sec);
    // Zero and NaN both end here with no acceleration. AccelerationForChange covers a stop, whose
    // target speed is zero.
    if (!(v > 0.0)) return 0.0;
    double ramp;
    if (v < ArcsecToCounts(60.0))
        ramp = 0.1;
    else if (v < ArcsecToCounts(3600.0))
        ramp = 0.2;
    else if (v < ArcsecToCounts(7200.0))
        ramp = 0.5;
    else if (v < ArcsecToCounts(18000.0))
        ramp = 1.5;
    else
        ramp = 3.0;
    // When the cap applies, the real ramp lasts longer than the time chosen above.
    return std::min(v / ramp, MaxAccCountsPerSec2());
}

// Returns the angle covered while ramping from rest to the given speed, and the acceleration used,
// both with the sign of the speed. With 10 counts per arcsecond, 15 arcsec/s gives v = 150, a =
// 1500 and t = 0.1 s, hence 7.5 counts or 0.75 arcsec.
double TAxisSingle::ComputeArcsecForAcceleration(double ArcSec_PerSec, double& Acceler_arcsec) const {
    const double v = ArcsecToCounts(ArcSec_PerSec);
    const double a = std::copysign(AccelerationForSpeed(v), v);
    const double arcsecPerCount = kArcsecPerTurn / double(StepsPerTurn());
    Acceler_arcsec = a * arcsecPerCount;
    // Zero speed has zero acceleration, and the division below would be 0 / 0.
    if (a == 0.0) return 0.0;
    const double t = v / a;
    return a * t * t / 2.0 * arcsecPerCount;
}

// Sizes the acceleration on the jump between two speeds and not on the target alone, so that
// slowing from a slew to a slow speed or to zero is not left with the small or zero value the
// target would give. Going from 36,000 to 150 counts/s, the target alone gives 1500 counts/s²; the
// change asks for 358,500, which a maximum of 36,000 cuts to 36,000.
double TAxisSingle::AccelerationForChange(double FromCts, double ToCts) const {
    const double own = AccelerationForSpeed(ToCts);
    const double change = std::fabs(ToCts - FromCts);
    // An unusable starting speed falls back to the acceleration for the target alone.
    if (!std::isfinite(change)) return own;
    // The shortest band's ramp (0.1 s), as a speed from rest would take it.
    return std::max(own, std::min(change / 0.1, MaxAccCountsPerSec2()));
}

// No direction sign is needed: it would flip both speeds together, and only their difference and
// magnitudes count.
double TAxisSingle::ArcsecAccelerationForChange(double FromArcSec_PerSec, double ToArcSec_PerSec) const {
    return AccelerationForChange(ArcsecToCounts(FromArcSec_PerSec), ArcsecToCounts(ToArcSec_PerSec)) *
           (kArcsecPerTurn / double(StepsPerTurn()));
}

// ---------------------------------------------------------------- moves

double TAxisSingle::SignedCountsPerSec(double ArcSec_PerSec) const {
    // The axis direction enters speed commands here. SetAxisSpeedDirect takes a word that already
    // carries its sign, so applying the sign there as well would reverse the axis.
    return DirectionSign() * ArcsecToCounts(ArcSec_PerSec);
}

// The public speed methods down to the two SetAxisSpeedAccFast differ in what they ask of
// SetAxisSpeedAcc: whether the mode is set along with the speed, whether the command is logged,
// and which computed values come back.
void TAxisSingle::SetAxisSpeed_and_Mode(double ArcSec_PerSec, double& Count_per_cyc) {
    double v = 0.0, a = 0.0;
    SetAxisSpeedAcc("SetAxisSpeed_and_Mode", true, false, ArcSec_PerSec, nullptr, Count_per_cyc, v, a);
}

void TAxisSingle::SetAxisSpeedFast(double ArcSec_PerSec, double& Count_per_cyc) {
    double v = 0.0, a = 0.0;
    SetAxisSpeedAcc("SetAxisSpeedFast", false, true, ArcSec_PerSec, nullptr, Count_per_cyc, v, a);
}

void TAxisSingle::SetAxisSpeedAcc_and_Mode(double ArcSec_PerSec, double& VCounts_perSec, double& VCounts_perSec2,
                                           TModeCheck Check) {
    double countPerCyc = 0.0;
    SetAxisSpeedAcc("SetAxisSpeedAcc_and_Mode", true, false, ArcSec_PerSec, nullptr, countPerCyc, VCounts_perSec,
                    VCounts_perSec2, Check);
}

void TAxisSingle::SetAxisSpeedAccFast(double ArcSec_PerSec, double& VCounts_perSec, double& VCounts_perSec2) {
    double countPerCyc = 0.0;
    SetAxisSpeedAcc("SetAxisSpeedAccFast", false, false, ArcSec_PerSec, nullptr, countPerCyc, VCounts_perSec,
                    VCounts_perSec2);
}

// Gives the speed the axis is coming from, so the acceleration follows the size of the change and
// not the target speed alone.
void TAxisSingle::SetAxisSpeedAccFast(double ArcSec_PerSec, double FromArcSec_PerSec, double& VCounts_perSec,
                                      double& VCounts_perSec2) {
    double countPerCyc = 0.0;
    SetAxisSpeedAcc("SetAxisSpeedAccFast", false, false, ArcSec_PerSec, &FromArcSec_PerSec, countPerCyc,
                    VCounts_perSec, VCounts_perSec2);
}

void TAxisSingle::SetAxisSpeedAcc(const char* Caller, bool SetMode, bool LogSpeed, double ArcSec_PerSec,
                                  const double* FromArcSec_PerSec, double& Count_per_cyc, double& VCounts_perSec,
                                  double& VCounts_perSec2, TModeCheck Check) {
    // The outputs are cleared before any exit, so a disconnected axis or a refused speed leaves
    // zeros and not the caller's old values. The speed and acceleration are filled in only after
    // the drive has accepted the command.
    Count_per_cyc = VCounts_perSec = VCounts_perSec2 = 0.0;
    if (!FConnected) return;
    const double v = SignedCountsPerSec(ArcSec_PerSec);
    // Checked with the sign already applied and ahead of the log line and the drive call, so a
    // refused speed reaches neither.
    CheckSpeed(Caller, v);
    if (LogSpeed) Log(PrintfText("%s (%s) %1.2f\"/sec %1.1f cts/sec", Caller, Name().c_str(), ArcSec_PerSec, v));
    // Both speeds go through SignedCountsPerSec so that their difference is taken in the same
    // direction convention.
    const double a = FromArcSec_PerSec ? AccelerationForChange(SignedCountsPerSec(*FromArcSec_PerSec), v)
                                       : AccelerationForSpeed(v);
    // Taken just before the drive call so that the measured time covers that call and not the
    // conversions or the log. A call that throws is not recorded.
    const auto called = std::chrono::steady_clock::now();
    if (SetMode)
        IONModule->Set_ModeCountouring_and_Velocity(a, v, Count_per_cyc, Check);
    else
        IONModule->Set_Contouring_Velocity(a, v, Count_per_cyc);
    NoteSpeedCommand(called);
    VCounts_perSec = v;
    VCounts_perSec2 = a;
}

// Keeps the duration of the latest speed commands in a small ring. The atomic counter hands out
// successive slots, so threads commanding at the same time do not need a lock. The steady clock
// keeps a change of the system time out of the measurement.
void TAxisSingle::NoteSpeedCommand(std::chrono::steady_clock::time_point Called) {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - Called).count();
    constexpr std::uint32_t kept = sizeof FSpeedCommandSec / sizeof FSpeedCommandSec[0];
    FSpeedCommandSec[FSpeedCommandNext.fetch_add(1) % kept].store(s);
}

// The longest of the kept durations, not their average: one slow exchange counts until newer
// commands have overwritten its slot.
double TAxisSingle::SpeedCommandSeconds() const {
    double s = 0.0;
    for (const auto& c : FSpeedCommandSec) s = std::max(s, c.load());
    return s;
}

// Waits while DoWhileStatus runs its commands, so once this returns, commands tied to the former
// status can no longer start.
void TAxisSingle::SetAxisStatus(TAxisStatus s) {
    std::lock_guard g(FStatusLock);
    FAxisStatus.store(s);
}

// For a caller that cannot wait for commands running under the lock. False means the status was
// not written and the caller has to try again or give up.
bool TAxisSingle::TrySetAxisStatus(TAxisStatus s) {
    std::unique_lock g(FStatusLock, std::try_to_lock);
    if (!g.owns_lock()) return false;
    FAxisStatus.store(s);
    return true;
}

// Changes the status only if it is still the expected one. The test and the write share the lock
// with DoWhileStatus, which a bare atomic exchange would not wait for.
bool TAxisSingle::ExchangeAxisStatus(TAxisStatus Expected, TAxisStatus New) {
    std::lock_guard g(FStatusLock);
    if (FAxisStatus.load() != Expected) return false;
    FAxisStatus.store(New);
    return true;
}

// Runs the commands with the status lock held, so SetAxisStatus in another thread cannot come
// between the test and the last command. Long commands hold those callers up for as long. False
// means nothing was run.
bool TAxisSingle::DoWhileStatus(TAxisStatus Expected, const std::function<void()>& Commands) {
    std::lock_guard g(FStatusLock);
    if (FAxisStatus.load() != Expected) return false;
    Commands();
    return true;
}

bool TAxisSingle::DoWhileStatus(TAxisStatus Expected, const std::function<void()>& Commands, TAxisStatus After) {
    std::lock_guard g(FStatusLock);
    if (FAxisStatus.load() != Expected) return false;
    Commands();
    // Reached only if the commands returned; when they throw, the status stays at Expected.
    FAxisStatus.store(After);
    return true;
}

// Takes the drive's own velocity word, with its sign, and sends it without choosing an
// acceleration. The limit is the maximum speed converted to the same word, so both sides compare
// in one unit.
void TAxisSingle::SetAxisSpeedDirect(std::int32_t RawSpeed) {
    if (!FConnected) return;
    // One raw unit of slack for the rounding of a velocity right at the maximum.
    const double limit = std::fabs(IONModule->ComputeSpeedION(MaxCountsPerSec())) + 1.0;
    if (!(std::fabs(double(RawSpeed)) <= limit))
        Refuse("[SetAxisSpeedDirect->" + Name() + "] : ", QT_TRANSLATE_NOOP("zarvik::TAxisSingle", "vitesse refusée (%1, maximum %2) !"),
               {std::to_string(RawSpeed), PrintfText("%1.0f", limit)});
    IONModule->SetVelocityDirect(RawSpeed);
}

// The sign is dropped, and a value above the maximum is lowered to it. Zero or a non-finite value
// is refused, unlike in AccelerationForSpeed, which returns zero for zero speed.
void TAxisSingle::SetProfileAccelerationArcsec(double Arcsec_PerSec2) {
    if (!FConnected) return;
    const double a = ArcsecToCounts(std::fabs(Arcsec_PerSec2));
    if (!(std::isfinite(a) && a > 0.0))
        Refuse("[SetProfileAcceleration->" + Name() + "] : ", QT_TRANSLATE_NOOP("zarvik::TAxisSingle", "accélération refusée !"));
    IONModule->SetProfileAcceleration(std::min(a, MaxAccCountsPerSec2()));
}

double TAxisSingle::ProfileSpeedArcsec() {
    if (!FConnected) return 0.0;
    // Counts per cycle, and the raw word of one count per second.
    const double perCycle = IONModule->GetCommandedVelocity();
    const double rawOfOne = IONModule->ComputeSpeedION(1.0);
    if (!(rawOfOne > 0.0)) return 0.0;
    // Counts per cycle x 65536 is the drive word; dividing by the word of one count per second
    // gives counts per second, then the counts in an arcsecond give arcsec/s. If one count/s is
    // the word 8 and an arcsecond is 10 counts, 0.25 count per cycle gives 16,384 / 8 = 2048
    // counts/s, or 204.8 arcsec/s. The result is a magnitude, without direction.
    return std::fabs(perCycle * 65536.0 / rawOfOne) / ArcsecToCounts(1.0);
}

// Keeps the sign, unlike ProfileSpeedArcsec, and is in the unit that VelocityWordToArcsec takes.
double TAxisSingle::ProfileVelocityWord() {
    if (!FConnected) return 0.0;
    return IONModule->GetCommandedVelocity() * 65536.0;
}

double TAxisSingle::VelocityWordToArcsec(double Word) {
    if (!FConnected) return 0.0;
    const double rawOfOne = IONModule->ComputeSpeedION(1.0);
    // Avoids a division by zero when the drive object gives no usable word for one count per
    // second.
    if (!(rawOfOne > 0.0)) return 0.0;
    return std::fabs(Word / rawOfOne) / ArcsecToCounts(1.0);
}

void TAxisSingle::GoToPosition(std::int32_t PositionRequested, double Degre_per_sec) {
    if (!FConnected) return;
    const double v = Degre_per_sec / DegreesPerCount();
    CheckSpeed("GoToPosition", v);
    // A position move needs a positive speed: zero would never arrive.
    if (!(v > 0.0))
        Refuse("[GoToPosition->" + Name() + "] : ", QT_TRANSLATE_NOOP("zarvik::TAxisSingle", "vitesse de déplacement non valide (%1 °/s) !"),
               {PrintfText("%g", Degre_per_sec)});
    // The direction comes from the destination, so the speed carries no sign. The move uses the
    // full allowed acceleration and not the ramp bands of AccelerationForSpeed.
    IONModule->GotoPosition(PositionRequested, v, MaxAccCountsPerSec2());
}

// Duration of a move that starts and ends at rest, with the maximum acceleration at both ends.
// With 36,000 counts/s² (1 degree/s²) and 2 degrees/s (72,000 counts/s), the ramps take f = 2 s
// each and cover h = 144,000 counts together. A move of 360,000 counts takes 4 + 216,000 / 72,000
// = 7 s.
double TAxisSingle::ReturnTimeMove(double Degre_per_sec, double AmountOfSteps) const {
    const double c = MaxAccCountsPerSec2();
    const double v = Degre_per_sec / DegreesPerCount();
    if (!(std::isfinite(v) && v > 0.0) || !std::isfinite(AmountOfSteps))
        throw std::invalid_argument(PrintfText("ReturnTimeMove : vitesse (%g °/s) ou distance (%g) non valide", Degre_per_sec,
                                        AmountOfSteps));
    const double f = Degre_per_sec / CurrentMaxAcceleration();
    const double h = f * f * c;
    const double s = std::fabs(AmountOfSteps);
    // The move is too short to reach full speed: it accelerates over half the distance and brakes
    // over the other half. At 36,000 counts/s², 36,000 counts take 2 s. A distance of zero also
    // ends here and gives 0.
    if (h >= s) return 2.0 * std::sqrt(s / c);
    return 2.0 * f + (s - h) / v;
}

// Finds how many counts the sky turns during the move itself. Each round times the move, turns
// that time into counts of sidereal rotation and shortens the distance by them, until the time
// settles. For 360,000 counts at 2 degrees/s, 1 degree/s² and 12,960,000 steps per turn, the first
// round gives 7 s and about 1053 counts; the second gives 6.985 s, a change below 0.05 s, and the
// result is 1051.
std::int32_t TAxisSingle::RAStepsMore(double Degre_per_sec, double AmountOfSteps) const {
    try {
        const double c = MaxAccCountsPerSec2();
        const double v = Degre_per_sec / DegreesPerCount();
        const double f = Degre_per_sec / CurrentMaxAcceleration();
        const double h = f * f * c;
        LogDetail(PrintfText("AmountOfSteps=%1.2f", AmountOfSteps));
        LogDetail(PrintfText("Cts_per_secs2=%1.2f Cts_per_sec=%1.2f TpAccSec=%1.3f NbrePasAcc=%1.2f", c, v, f, h));
        double prev = 0.0;
        // Large enough that the first round, whose change is the whole move time, is not taken for
        // a divergence.
        double prevChange = 1e15;
        double s = AmountOfSteps;
        double leadCounts = 0.0;
        // The iteration either converges or is stopped as diverging within a few
        // rounds; the bound only guards against a pathological input.
        for (int iter = 1; iter <= 100; ++iter) {
            const double t = ReturnTimeMove(Degre_per_sec, s);
            const double leadDeg = t / kSiderealDaySeconds * 360.0;
            leadCounts = leadDeg / DegreesPerCount();
            s = AmountOfSteps - leadCounts;
            const double change = t - prev;
            LogDetail(PrintfText("iter=%d prev=%1.4f sec next=%1.4f sec steps=%1.1f steps_more=%1.1f DeltaT=%1.4f sec", iter,
                          prev, t, s, leadCounts, change));
            // Stops when the time moved by less than 0.05 s or by more than in the round before.
            // Either way the lead computed in this round is the one returned.
            if (std::fabs(change) < 0.05 || std::fabs(change) > std::fabs(prevChange)) break;
            prevChange = change;
            prev = t;
        }
        return RoundToInt32(leadCounts, "RAStepsMore");
    } catch (const std::exception& e) {
        // Whatever failed, a refused setting, a bad speed or a result beyond 32 bits, leaves as
        // one runtime_error with the original text appended.
        throw std::runtime_error(std::string("RAStepsMore error :") + e.what());
    }
}

// ---------------------------------------------------------------- status

bool TAxisSingle::RestsAt(std::int32_t Counts) {
    if (!FConnected) return false;
    if (IONModule->GetCommandedVelocity() != 0.0) return false;
    // Subtracted in 64 bits, since two positions near opposite ends of the 32-bit range would
    // overflow. One count of tolerance allows for an encoder flickering between neighbours.
    return std::llabs(std::int64_t{IONModule->GetActualPositionEncoders()} - std::int64_t{Counts}) <= 1;
}

// Asks the drive now, whereas AxisInfosData gives the event status of the last snapshot.
TEventStatus TAxisSingle::MotionStatus() {
    if (!FConnected) return {};
    return IONModule->GetStatusEvent();
}

bool TAxisSingle::ResetOccured() {
    if (!FConnected) return false;
    return IONModule->ResetOccured();
}

// Fills the snapshot one drive reading after another and does not let a standard exception out: it
// is logged and FLastReadUnanswered is set. The fields after the failed reading then keep what the
// caller passed in, which is why RetrieveInfoAxis starts from the previous snapshot.
void TAxisSingle::GetAxisInfos(TAxisInfosData& Infos) {
    if (!FConnected) return;
    try {
        Infos.AxisStatus = FAxisStatus;
        // The drive samples its position between the question and the
        // answer: the middle of the exchange dates it (the answer's own time
        // comes late by however long this thread waited to be woken by it,
        // and a fast axis would then read behind where it was).
        {
            // The link kept across the clock's reads and the exchange: a
            // speed change of another thread goes before or after them, never
            // between the question's time and the question.
            std::optional<TLinkTurn> turn;
            // Only the real drive has a link whose turn can be held; with another implementation,
            // such as a test's, turn stays empty and the readings go on without it.
            if (auto* drive = dynamic_cast<TIONModuleDrive*>(IONModule.get()))
                turn.emplace(drive->Module().GetAxisHandle()->transport_data);
            const TDateTime asked = AxisNowUTC();
            Infos.CodeurCount = IONModule->GetActualPositionEncoders();
            const TDateTime answered = AxisNowUTC();
            Infos.DateUTC = asked + (answered - asked) / 2.0;
            // Half the exchange time, the largest error the midpoint date can have. Dates are in
            // days, hence the 86400: an exchange of 10 ms gives 0.005 s.
            Infos.DateSpreadSec = (answered - asked) / 2.0 * 86400.0;
        }
        Infos.ErrorTracking = IONModule->GetErrorPositionEncoders();
        Infos.CommandedPosition = IONModule->GetCommandedPositionEncoders();
        Infos.CommandedVelocity = IONModule->GetCommandedVelocity();
        Infos.CommandedAcc = IONModule->GetCommandedAcc();
        IONModule->GetActualVelocity(Infos.SpeedCyc, Infos.SpeedSec);
        Infos.OperatingMode = IONModule->GetActiveOperatingMode();
        Infos.PhaseAngle_deg = IONModule->GetPhaseAngle();
        double offset = 0.0;
        IONModule->GetPhaseOffset(offset);
        Infos.PhaseOffset = offset;
        Infos.ActivityStatus = IONModule->GetActivityStatus();
        IONModule->GetPID_Status(Infos.Integrator_Sum, Infos.Integral_Contri, Infos.Derivative_PID);

        const TAxisStatus state = FAxisStatus;
        // During homing and calibration the capture is left alone here, because CheckAbsPos
        // fetches it itself when it sees PositionCapture.
        if (Infos.ActivityStatus.PositionCapture && state != Axis_Homing && state != Axis_Calibrating) {
            IONModule->GetCaptureValue();
            const TIntBool last = IONModule->IndexCapture();
            const TIntBool prev = IONModule->IndexCapturePrevious();
            const std::int32_t diff = CountDifference(last.Value, prev.Value);
            LogWarning(PrintfText("%s ref index seen %d (diff=%d) %1.1f° ", Name().c_str(), last.Value, diff,
                           CountsToDegrees(diff)));
        }
        Infos.IndexCountRefPrev = IONModule->IndexCapturePrevious();
        Infos.IndexCountRef = IONModule->IndexCapture();

        {
            std::lock_guard g(FMarksLock);
            // Once the sector is known, the absolute position is computed from the marks that
            // identified it. Those marks also replace the latest captures in Infos, so that
            // position, marks and sector belong together. The lock keeps ResetCalibAbs and
            // CheckAbsPos from changing them halfway.
            if (FSectorABS.Valid) {
                FCodeurCountABS = {true, IONModule->ComputeAbsPosition(
                                             StepsPerTurn(), Infos.CodeurCount, FIndexCountRef.Value,
                                             FDeltaRefPrev.Value, static_cast<std::int16_t>(FSectorABS.Value))};
                Infos.IndexCountRef = FIndexCountRef;
                Infos.IndexCountRefPrev = FIndexCountRefPrev;
                Infos.DeltaRefPrev = FDeltaRefPrev;
                Infos.Sector = FSectorABS;
                Infos.CodeurCountABS = FCodeurCountABS;
            } else {
                FCodeurCountABS.Valid = false;
                Infos.CodeurCountABS.Valid = false;
                // With no sector established yet, the last two captures give a provisional one. It
                // goes into Infos for display and does not set FSectorABS.
                if (Infos.IndexCountRef.Valid && Infos.IndexCountRefPrev.Valid) {
                    const std::int32_t delta = CountDifference(Infos.IndexCountRef.Value, Infos.IndexCountRefPrev.Value);
                    Infos.DeltaRefPrev = {true, delta};
                    // The drive answers -1 for a distance that matches no sector.
                    const std::int16_t sector = IONModule->FindSector(delta);
                    Infos.Sector = {sector >= 0, sector};
                } else {
                    Infos.DeltaRefPrev.Valid = false;
                    Infos.Sector.Valid = false;
                }
            }
        }

        Infos.MotorCommand = IONModule->GetActiveMotorCommand();
        Infos.EventStatus = IONModule->GetStatusEvent();
        Infos.DriveStatus = IONModule->GetDriveStatus();
        Infos.Temperature = IONModule->GetTemperature();
        Infos.BusVoltage = IONModule->GetBusvoltage();
        if (Infos.OperatingMode.CurrentControlEnabled) {
            Infos.AMPS = IONModule->GetCurrentCurrent_Amps();
            // Heat in the winding, current squared times resistance: 2 A through 1.5 ohm is 6 W.
            Infos.WATTS = Infos.AMPS * Infos.AMPS * IONModule->CommutParameters().ResistanceWind;
        } else {
            Infos.AMPS = 0.0;
            Infos.WATTS = 0.0;
        }
        Infos.CurrentLoop = IONModule->GetCurrentLoopValue(IONModule->CurrentLoopParam());
        if (Infos.EventStatus.MotionError)
            Log(PrintfText("%s -> Motion Error -> %d / %u", Name().c_str(), Infos.ErrorTracking,
                    IONModule->ParamMiscION().MaxTrackingError));
        // Cleared only after the last reading, so a read that stopped halfway does not count as
        // answered.
        FLastReadUnanswered = false;
    } catch (const std::exception& e) {
        FLastReadUnanswered = true;
        Log(PrintfText("TAxisSingle.GetAxisInfos (%s) erreur : %s", Name().c_str(), e.what()));
    }
}

void TAxisSingle::RetrieveInfoAxis() {
    if (!FConnected) return;
    // Starting from the previous snapshot keeps the fields a failed read did not reach.
    TAxisInfosData infos = AxisInfosData();
    GetAxisInfos(infos);
    // The drive was read without this lock; it is held just for the copy, so callers of
    // AxisInfosData do not wait for the link.
    std::lock_guard g(FAxisInfosLock);
    FAxisInfosData = infos;
}

TAxisInfosData TAxisSingle::AxisInfosData() const {
    std::lock_guard g(FAxisInfosLock);
    return FAxisInfosData;
}

// ---------------------------------------------------------------- events and error limit

void TAxisSingle::ResetEventMotionCompleted() {
    if (!FConnected) return;
    // In the PMD mask a zero bit clears its event and a one bit leaves it, so 0xFFFE clears bit 0,
    // motion complete, and keeps the other events.
    IONModule->ResetEventStatus(0xFFFE);
}

void TAxisSingle::ResetErrorFlags() {
    if (!FConnected) return;
    // With no bit set the mask clears the whole event register; the drive fault status is separate
    // and needs its own call.
    IONModule->ResetEventStatus(0);
    IONModule->ClearDriveFaultStatus();
}

void TAxisSingle::ZeroErrPosition() {
    if (!FConnected) return;
    IONModule->ClearErrorPosition();
}

void TAxisSingle::SetMaxErrorMotion_If_Set() {
    if (!FConnected) return;
    const TParamsMiscION misc = IONModule->ParamMiscION();
    if (misc.DoStopIfErrorLarge) {
        // The limit has a floor of 10,000 counts: a setting of 2000 becomes 10,000, while 50,000
        // is kept. The limit and the drive's reaction to it are switched together, here and in the
        // other branch.
        IONModule->Enable_PositionErrorLimit(std::max<std::uint32_t>(misc.MaxTrackingError, 10000));
        IONModule->EnableController_Error_CaseOverMotion();
    } else {
        IONModule->Disable_PositionErrorLimit();
        IONModule->DisableController_Error_CaseOverMotion();
    }
}

// ---------------------------------------------------------------- phasing, motor and brake

void TAxisSingle::InitPhaseAlgoRythm(const TPhasingALGOParameters& Params) {
    if (!FConnected) return;
    // The status goes first so that other threads already see a phasing axis while the drive
    // starts it. CheckForEndPhasing later asks the drive object for the status that follows.
    FAxisStatus = Axis_Phasing;
    IONModule->DoPhaseAlgoRythmic(Params);
}

void TAxisSingle::CheckForEndPhasing() {
    if (!FConnected) return;
    // OnPhasing_End changes a plain TAxisStatus through a reference, so it works on a copy of the
    // atomic status, which is then written back.
    TAxisStatus state = FAxisStatus;
    IONModule->OnPhasing_End(state);
    FAxisStatus = state;
}

bool TAxisSingle::hasPhasing_be_Established() {
    if (!FConnected) return false;
    return IONModule->GetPhasing_as_Established();
}

// Sets the commutation from a known phase angle, closes the loop at zero speed and only then opens
// the brakes, so the motor already holds the axis when they let go. It blocks the caller for at
// least the two waits of one second.
void TAxisSingle::InitPhaseFromValue_open_brakes_closeloop(double AnglePhase_deg, std::int32_t CodeurPos) {
    if (!FConnected) return;
    CheckAngle("InitPhaseFromValue", AnglePhase_deg);
    LogWarning(PrintfText("(%s) Début InitPhaseFromValue : %1.1f°", Name().c_str(), AnglePhase_deg));
    IONModule->InitCommutationModes();
    IONModule->InitPhaseFromValue(AnglePhase_deg, CodeurPos);
    // Switched off while the axis is handed from the brakes to the motor, since a small jerk could
    // exceed the limit. SetMaxErrorMotion_If_Set applies the configured choice again at the end.
    IONModule->Disable_PositionErrorLimit();
    double countPerCyc = 0.0;
    SetAxisSpeed_and_Mode(0.0, countPerCyc);
    Sleep(1000);
    // Cleared on both sides of opening the brakes on purpose: the release
    // itself may pull the axis off its commanded position.
    IONModule->ClearErrorPosition();
    IONModule->SetBrakeStatus(Break_Disabled);
    IONModule->ClearErrorPosition();
    Sleep(1000);
    LogWarning(PrintfText("(%s) Freins ouverts !", Name().c_str()));
    SetMaxErrorMotion_If_Set();
    FAxisStatus = Axis_Off;
    LogWarning(PrintfText("(%s) Fin InitPhaseFromValue", Name().c_str()));
}

// Tests one candidate phase angle by letting the motor hold the axis with the brakes open. True
// leaves the loop closed, the brakes open and the position error limit disabled; both failures
// open the loop and close the brakes. AngleSaut_deg is non-zero only after a jump, where it gives
// the electrical angle moved. The call blocks for about ten seconds on success and waits five more
// after a failure.
bool TAxisSingle::TryPhaseFromValue_open_brakes_closeloop(double AnglePhase_deg, double& AngleSaut_deg) {
    AngleSaut_deg = 0.0;
    if (!FConnected) return false;
    CheckAngle("TryPhaseFromValue", AnglePhase_deg);
    LogWarning(PrintfText("Phasing, %s, essaie  : %1.0f°", Name().c_str(), AnglePhase_deg));
    IONModule->InitCommutationModes();
    IONModule->InitPhaseFromValue(AnglePhase_deg, 0);
    IONModule->Disable_PositionErrorLimit();
    double countPerCyc = 0.0;
    SetAxisSpeed_and_Mode(0.0, countPerCyc);
    // Read while the brakes still hold, as the reference for the jump measured after they open.
    const std::int32_t p0 = IONModule->GetActualPositionEncoders();
    IONModule->SetBrakeStatus(Break_Disabled);
    Sleep(300);
    const std::int64_t jump = CountDifference(IONModule->GetActualPositionEncoders(), p0);
    Log(PrintfText("Phasing, %s, écart codeurs : %lld", Name().c_str(), static_cast<long long>(jump)));

    const TCommutParameters commut = IONModule->CommutParameters();
    if (jump <= 5000) {
        for (int i = 1; i <= 10; ++i) {
            const double amps = IONModule->GetCurrentCurrent_Amps();
            const double power = amps * amps * commut.ResistanceWind;
            LogWarning(PrintfText("Phasing, %s (%1.0f°) Power =%1.3f W", Name().c_str(), AnglePhase_deg, power));
            // A poor phase angle needs much more current for the same torque, so heat in the
            // winding betrays it even when the axis stays put. With a resistance of 1.5 ohm, 3 A
            // is 13.5 W, a failure if the threshold is 10 W. The reading is repeated ten times, a
            // second apart, and one excess is enough.
            if (power > commut.PhasePowerSeuil) {
                // The loop is opened before the brakes close, so the motor does not push against
                // them.
                IONModule->OpenLoopTraj();
                IONModule->SetBrakeStatus(Break_enabled);
                LogError(PrintfText("Phasing, %s, échec (%1.0f°) !", Name().c_str(), AnglePhase_deg));
                Sleep(5000);
                return false;
            }
            Sleep(1000);
        }
        LogWarning(PrintfText("Phasing, %s reussite !", Name().c_str()));
        return true;
    }

    IONModule->OpenLoopTraj();
    IONModule->SetBrakeStatus(Break_enabled);
    // Measured again from p0 with the brakes applied, so it includes what the axis travelled until
    // they held.
    const std::int64_t moved = CountDifference(IONModule->GetActualPositionEncoders(), p0);
    // Counts in one electrical period. With Steps_PerPole = 100 and the factor 256 it is 25,600,
    // so a jump of 32,000 counts is 450 degrees, reduced to 90.
    const double countsPerPeriod = double(commut.Steps_PerPole) * (FParamInit.ParamsMiscION.TI4000 ? 512.0 : 256.0);
    // Without a pole count there is no phase to derive: the next trial must not
    // inherit a division by zero. The trial's own reduction keeps 360 (a jump of
    // whole periods reads 360, not 0).
    AngleSaut_deg = 0.0;
    if (countsPerPeriod != 0.0) {
        AngleSaut_deg = double(moved) / countsPerPeriod * 360.0;
        helpers::NormalizeDegrees(AngleSaut_deg);
    }
    Log(PrintfText("L'axe %s a sauté de %lld pas, nbre pas par poles : %d, angle phase de saut : %1.1f°", Name().c_str(),
            static_cast<long long>(moved), int(commut.Steps_PerPole), AngleSaut_deg));
    LogError(PrintfText("Phasing, %s, échec (%1.0f°) !", Name().c_str(), AnglePhase_deg));
    Sleep(5000);
    return false;
}

void TAxisSingle::ExerciseMotor(std::uint16_t PowerPPcent) {
    if (!FConnected) return;
    // Zero power is passed on without touching the status.
    if (PowerPPcent == 0) {
        IONModule->ExcerciseMotorOpenLoop(0);
        return;
    }
    // Shown for the duration of the drive call only; the status returns to Axis_Off when the call
    // does.
    FAxisStatus = Axis_MoveOpenLoop;
    IONModule->ExcerciseMotorOpenLoop(PowerPPcent);
    FAxisStatus = Axis_Off;
}

void TAxisSingle::SetPhaseAngle(double Angle_deg) {
    if (!FConnected) return;
    CheckAngle("SetPhaseAngle", Angle_deg);
    IONModule->SetPhaseAngle(Angle_deg);
}

void TAxisSingle::SetMotorOutPut(bool Enable) {
    if (!FConnected) return;
    IONModule->SetMotorOutPut(Enable);
}

// Closes the brake and nothing else: the loop and the commanded speed stay as they are, whereas
// Stop_and_BreakEmergency opens the loop first.
void TAxisSingle::EnableBrake() {
    if (!FConnected) return;
    IONModule->SetBrakeStatus(Break_enabled);
}

// Number of exchanges in a row the link left without an answer. A drive that is not the real
// module, or has no handle, gives 0, so its failures count as refusals and not as silence.
unsigned TAxisSingle::LinkUnansweredInARow() const {
    auto* drive = dynamic_cast<TIONModuleDrive*>(IONModule.get());
    const PMDAxisHandle* handle = drive ? drive->Module().GetAxisHandle() : nullptr;
    return handle ? PMDEther_LinkSilence(*handle).UnansweredInARow : 0u;
}

void TAxisSingle::Stop_and_BreakEmergency() {
    if (!FConnected) return;
    Log(PrintfText("Entrée dans la procedure de freinage d'urgence (%s)", Name().c_str()));
    // In an emergency a failing step must not keep the brake open: every step is
    // tried, and the first failure is reported once the brake had its chance.
    // A drive that left a step unanswered gets none of the next ones: each
    // would wait out its own exchange time-out on the same silence.
    std::exception_ptr firstError;
    bool unanswered = false;
    auto step = [&](auto&& action) {
        if (unanswered) return;
        try {
            action();
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
            // Looked at only after a failure. A drive that refused a step but still answers gets
            // the remaining ones; a silent one gets no more.
            unanswered = LinkUnansweredInARow() > 0;
        }
    };
    // Taken from the last snapshot and not from the drive, which saves an exchange here; it is as
    // old as the last RetrieveInfoAxis.
    const TEventStatus ev = AxisInfosData().EventStatus;
    // With one of these faults recorded, the zero-speed command is left out and the sequence goes
    // straight on to opening the loop and braking.
    if (!(ev.MotionError || ev.OvertemperatureFault || ev.CurrentFoldback || ev.BusVoltageFault ||
          ev.CommutationError)) {
        Log(PrintfText("Arrêt d'urgence de l'axe : %s", Name().c_str()));
        step([&] {
            double countPerCyc = 0.0;
            SetAxisSpeed_and_Mode(0.0, countPerCyc);
        });
    }
    step([&] { IONModule->Disable_PositionErrorLimit(); });
    step([&] { IONModule->ClearErrorPosition(); });
    step([&] { IONModule->ResetEventStatus(0xFFEF); });
    // Comes before the brake so that the motor no longer drives when it closes.
    step([&] { IONModule->OpenLoopTraj(); });
    Log(PrintfText("Boucle ouverte, axe libre (%s)", Name().c_str()));
    step([&] { IONModule->SetBrakeStatus(Break_enabled); });
    Log(PrintfText("Freins fermé d'urgence, OK (%s)", Name().c_str()));
    // Faults and events are cleared after the brake, so a failure in clearing them cannot delay
    // it.
    step([&] { IONModule->ClearDriveFaultStatus(); });
    step([&] { IONModule->ResetEventStatus(0); });
    if (firstError) std::rethrow_exception(firstError);
}

// ---------------------------------------------------------------- reference marks

void TAxisSingle::ResetCalibAbs() {
    // Starts a new search for the reference marks: the marks, the sector and the absolute position
    // become invalid, and the present position becomes the origin of the travel that CheckAbsPos
    // limits.
    if (!FConnected) return;
    // Read before the lock is taken, so the marks are not held during this exchange.
    const std::int32_t start = IONModule->GetActualPositionEncoders();
    {
        std::lock_guard g(FMarksLock);
        FStartPosition_CalibHome = start;
        FMarksSearchGivenUp = false;
        FCodeurCountABS.Valid = false;
        FSectorABS.Valid = false;
        FIndexCountRefPrev.Valid = false;
        FIndexCountRef.Valid = false;
        FDeltaRefPrev.Valid = false;
    }
    FAxeAbsInfos.FpoPos.Valid = false;
    FAxeAbsInfos.SecPos.Valid = false;
    FAxeAbsInfos.Delta.Valid = false;
    FAxeAbsInfos.Sector.Valid = false;
    FAxeAbsInfos.CurrentPos = 0;
    FAxeAbsInfos.DeltaPos = 0;
    IONModule->ResetAbsCaptureIndex();
}

// The drive answers -1 when the distance fits no sector. The 0 given when disconnected looks like
// a sector number, so CheckAbsPos tests the connection before it calls this.
std::int16_t TAxisSingle::ReturnSectorAbsolute(std::int32_t Delta) {
    if (!FConnected) return 0;
    return IONModule->FindSector(Delta);
}

// One round of the mark search, to be repeated while the axis moves: it takes in a new capture,
// tries to name the sector from the last two marks and checks the distance travelled. It stops the
// axis when the sector is found or the travel is too long. Later calls return true at once until
// ResetCalibAbs.
bool TAxisSingle::CheckAbsPos(TAbsMark_FindHomeAxis& Infos) {
    if (!FConnected) return false;
    // Held across the drive readings below, so GetAxisInfos and ResetCalibAbs do not meet marks
    // that are only partly updated.
    std::unique_lock marks(FMarksLock);
    if (FSectorABS.Valid) return true;

    const TActivityStatus activity = IONModule->GetActivityStatus();
    Log(PrintfText("[%s] positionCapture=%s", Name().c_str(), BoolToOuiNon(activity.PositionCapture).c_str()));
    if (activity.PositionCapture) {
        IONModule->GetCaptureValue();
        FIndexCountRef = IONModule->IndexCapture();
        FIndexCountRefPrev = IONModule->IndexCapturePrevious();
        const std::int32_t last = FIndexCountRef.Value;
        // The first mark seen stays in FpoPos; each later one overwrites SecPos, and Delta is
        // measured from the first. The sector search below uses the drive's last two captures
        // instead, so after a third mark the two distances differ.
        if (Infos.FpoPos.Valid) {
            Infos.SecPos = {true, last};
            Infos.Delta = {true, CountDifference(last, Infos.FpoPos.Value)};
        } else {
            Infos.FpoPos = {true, last};
        }
        if (FIndexCountRefPrev.Valid)
            AddLog(PrintfText("[%s] Index de référence vu : %d (prec=%d)", Name().c_str(), last, FIndexCountRefPrev.Value),
                   ColorMessageLog, NoLevel);
        else
            AddLog(PrintfText("[%s] Index de référence vu : %d (prec=?)", Name().c_str(), last), ColorMessageLog, NoLevel);
    }

    // Kept in 64 bits so that the comparison with three times this value cannot overflow.
    const std::int64_t maxMark = IONModule->MaxIndexMark();
    if (FIndexCountRef.Valid && FIndexCountRefPrev.Valid) {
        const std::int32_t distance = CountDifference(FIndexCountRef.Value, FIndexCountRefPrev.Value);
        FDeltaRefPrev = {true, distance};
        Log(PrintfText("[%s] index = %d / index_prec = %d ECART=%d", Name().c_str(), FIndexCountRef.Value,
                FIndexCountRefPrev.Value, distance));
        // Widened before taking the magnitude, because the lowest 32-bit value has no positive
        // counterpart.
        const std::int64_t d = std::llabs(std::int64_t(distance));
        // A distance that matches no sector of the ring (-1) identifies nothing:
        // the move goes on to the next mark instead of ending on a false sector.
        const std::int16_t sector = (d > 5 && d < maxMark) ? ReturnSectorAbsolute(distance) : std::int16_t(-1);
        if (sector >= 0) {
            FSectorABS = {true, sector};
            Infos.Sector = FSectorABS;
            Log(PrintfText("[%s] @Secteur = %d", Name().c_str(), int(sector)));
        } else {
            LogWarning(PrintfText("%s décalage non valide : %d", Name().c_str(), distance));
        }
    }

    Infos.CurrentPos = IONModule->GetActualPositionEncoders();
    // Start minus current, so the sign is opposite to the travel; the limit below uses the
    // magnitude.
    const std::int64_t deltaPos = CountDifference(FStartPosition_CalibHome, Infos.CurrentPos);
    Infos.DeltaPos = static_cast<std::int32_t>(deltaPos);
    const std::int64_t d = std::llabs(deltaPos);
    Log(PrintfText("%s mouvement : %1.1f°", Name().c_str(), double(d) * DegreesPerCount()));

    // Copied while the lock is held, so the decision and the return value stay the same even if
    // ResetCalibAbs runs after the unlock.
    const bool sectorKnown = FSectorABS.Valid;
    marks.unlock();
    // The travel limit ends a search that finds no usable pair of marks: with a maximum mark of
    // 100,000 it stops beyond 300,000 counts from the start.
    if (sectorKnown || d > 3 * maxMark) {
        if (d <= 3 * maxMark)
            LogWarning(PrintfText("[%s] Calibration terminée (Axis stop)", Name().c_str()));
        else
            LogError(PrintfText("%s Mouvement trop important : %1.1f°", Name().c_str(), double(d) * DegreesPerCount()));
        double countPerCyc = 0.0;
        SetAxisSpeedFast(0.0, countPerCyc);
        FAxisStatus = Axis_FixedPoint;
        // False is returned both while the search goes on and once it has failed; this flag tells
        // the two apart.
        if (!sectorKnown) FMarksSearchGivenUp = true;
    }
    return sectorKnown;
}

// ---------------------------------------------------------------- guide pulses

void TAxisSingle::SetCurrentSpeedRaw(std::int32_t RawSpeed) {
    // Stores the base velocity, in drive words, to which guide pulses refer. PulseGuide refuses
    // while none is valid.
    std::lock_guard g(SecCurrentSpeed);
    FCurrentSpeed_ctCyc = {true, RawSpeed};
}

// Installs the procedure that carries out pulses and starts the thread on the first call. A later
// call replaces the procedure for the pulses that follow, not for the one running. After
// StopPulseThread no thread is started.
void TAxisSingle::SetPulseGuideThreadBody(std::function<void(TPulseGuide)> Body) {
    std::lock_guard g(FPulseLock);
    FPulseBody = std::move(Body);
    if (!FPulseStop && !FPulseThread.joinable()) FPulseThread = std::thread([this] { PulseThreadBody(); });
}

void TAxisSingle::PulseThreadBody() {
    std::unique_lock g(FPulseLock);
    for (;;) {
        FPulseWake.wait(g, [this] { return !FPulseQueue.empty() || FPulseStop; });
        // Tested on the queue and not on FPulseStop, so pulses accepted before the stop are still
        // carried out.
        if (FPulseQueue.empty()) return;  // stopped, nothing left
        TPulseGuide pulse = std::move(FPulseQueue.front());
        FPulseQueue.pop_front();
        FPulseRunning = 1;
        // Copied under the lock, so SetPulseGuideThreadBody can replace the procedure while this
        // one runs unlocked. Running it unlocked also lets PulseGuide queue further pulses in the
        // meantime.
        const auto body = FPulseBody;
        g.unlock();
        try {
            body(std::move(pulse));
        } catch (...) {
            // The pulse reports its own failures; nothing may escape a thread.
        }
        g.lock();
        FPulseRunning = 0;
    }
}

// Refuses new pulses, lets the thread finish those already queued and waits for it. A second call
// finds nothing to join and returns.
void TAxisSingle::StopPulseThread() {
    {
        std::lock_guard g(FPulseLock);
        // Changed under the lock, so the thread cannot miss the wake-up between testing its
        // condition and going to sleep.
        FPulseStop = true;
    }
    FPulseWake.notify_all();
    // Once stopped, nothing but this call looks at the thread object (the
    // others test FPulseStop first).
    if (FPulseThread.joinable()) FPulseThread.join();
}

// Checks a guide pulse and hands it to the pulse thread. True means queued, not done; refusals are
// reported by false, most of them with a log line, instead of the exception the speed commands
// raise.
bool TAxisSingle::PulseGuide(double DiffSpeed_Asec_sec, std::int32_t Timems,
                             std::atomic<std::int32_t>& SpinLockTimerPeriodic) {
    // A pulse asked while another one runs on this axis queues behind it, in
    // the order asked (its thread waits for its turn); it is not dropped.
    const TAxisStatus status = FAxisStatus;
    if (!FConnected || (status != Axis_Tracking && status != Axis_PulseGuidePending)) return false;
    TIntBool current;
    {
        std::lock_guard g(SecCurrentSpeed);
        current = FCurrentSpeed_ctCyc;
    }
    if (!current.Valid) return false;

    const double diff = ConvertToRawSpeed(DiffSpeed_Asec_sec);
    const double limit = std::fabs(IONModule->ComputeSpeedION(MaxCountsPerSec()));
    // The two magnitudes are added whatever their signs, so the bound holds for either direction:
    // with a limit of 1000, a base of 800 and a change of -300 are refused. A non-finite change
    // has to stop here because converting it to an integer below would be undefined.
    if (!std::isfinite(diff) || std::fabs(double(current.Value)) + std::fabs(std::nearbyint(diff)) > limit) {
        LogError(PrintfText("PulseGuide (%s) refusé : vitesse de guidage non valide (%g\"/sec)", Name().c_str(),
                     DiffSpeed_Asec_sec));
        return false;
    }

    TPulseGuide pulse;
    // The base velocity at the time of the request; a pulse that waits in the queue keeps it.
    pulse.SpeedNormCyc = current.Value;
    pulse.diff_SpeedCyc = static_cast<std::int32_t>(std::nearbyint(diff));
    pulse.TimeMs = Timems;
    // The pulse's velocities go out only while the axis is still the pulse's.
    pulse.ProcDo = [this](std::int32_t raw) {
        // The status lock is held while the velocity goes out, so a thread that takes the axis
        // over with SetAxisStatus gets no pulse velocity after its own commands. False tells the
        // pulse that it has lost the axis.
        return DoWhileStatus(Axis_PulseGuidePending, [&] { SetAxisSpeedDirect(raw); });
    };
    pulse.Cpt = &FCptPulseGuide;
    pulse.CriticalSec = &SecPulsG;
    pulse.AxisName = IONModule->AxisName();
    // Fixed to tracking and not read from the axis: a pulse queued behind another sees
    // Axis_PulseGuidePending, which is not a state to return to.
    pulse.PreviousStatus = Axis_Tracking;
    pulse.PAxisStatus = &FAxisStatus;
    // Only the address travels with the pulse, which outlives this call, so the caller's counter
    // has to exist until the pulse is done.
    pulse.PSpinLockTimer = &SpinLockTimerPeriodic;
    // Said once the pulse thread has it: a log file on a busy disk would
    // hold the pulse's start on the caller's thread, at the caller's priority.
    const std::string asked = PrintfText("Requis PulseGuide (%s) vitesse courante=%d vitesse desirée=%d",
                                         pulse.AxisName.c_str(), pulse.SpeedNormCyc, pulse.diff_SpeedCyc);

    std::unique_lock g(FPulseLock);
    // The running pulse has already left the queue and is added back: two waiting and one running
    // make three held.
    const auto held = static_cast<int>(FPulseQueue.size()) + FPulseRunning;
    if (held >= kMaxPulsesPerAxis) {
        Log(asked);
        LogError(PrintfText("PulseGuide (%s) refusé : %d impulsions déjà en attente", pulse.AxisName.c_str(),
                            kMaxPulsesPerAxis));
        return false;
    }
    // Tested under the same lock as the insertion, so StopPulseThread cannot end the thread in
    // between and leave a pulse that nobody runs.
    if (FPulseStop || !FPulseBody || !FPulseThread.joinable()) {
        Log(asked);
        LogError(PrintfText("PulseGuide (%s) : aucune procédure d'impulsion installée", pulse.AxisName.c_str()));
        return false;
    }
    // First come, first served: the pulse thread takes them in this order.
    FPulseQueue.push_back(std::move(pulse));
    // Released before the notification, so the woken thread can take the lock without waiting for
    // the caller.
    g.unlock();
    FPulseWake.notify_one();
    Log(asked);
    return true;
}

}  // namespace zarvik
