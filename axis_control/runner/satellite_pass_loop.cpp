// The satellite pass loop (satellite_pass_loop.h): every 10 ms it looks at
// the clock (and waits there for a 0.25 s sample of the pass trajectory that
// falls due before its next look); at each sample it sets both axes' speeds
// to the sample's rates plus a PID correction on the error the status read
// measured, keeps one pass-log entry per sample and one line of its CSV log,
// and at the last sample (or on an abort) hands the mount back to the command
// thread.
//
// The pass's two CSV logs are created, taken over and freed under the loop's
// FLock, under which the status read appends to its log: the status read
// never appends to a log already closed. They are written to disk outside
// every lock.
#include "axis_control/runner/satellite_pass_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "axis_control/axis/axis_single.h"
#include "axis_control/runner/order_rules.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/satellite_pass_math.h"
#include "axis_control/timer/hires_timer.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/logs/event_log.h"
#include "foundations/logs/log_folder.h"

namespace zarvik {

namespace {

constexpr double kSecPerDay = 86400.0;

// The texts a person reads are marked in the command thread's context.
const char* const kPassTexts = "zarvik::TAxisThreadRunner";

// A drive of the pass did not answer (Cause: its error); the other axis is
// stopped already.
class ESatelliteAxisSilent : public std::runtime_error {
public:
    ESatelliteAxisSilent(int Axis, const std::exception& E, std::exception_ptr Failure)
        : std::runtime_error(E.what()), AxisNumber(Axis), Cause(std::move(Failure)) {}
    int AxisNumber;
    std::exception_ptr Cause;
};

// Sleeps until the UTC clock reads Date, when that comes within WithinMs;
// otherwise returns at once. The clock itself is looked at again after each
// sleep (it is the one the samples are dated on, and may be a test's).
void WaitForUtc(TDateTime Date, int WithinMs) {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    const auto within = milliseconds(std::max(WithinMs, 0));
    // Beyond the first look, a wake a little before the date only finishes
    // its wait; a clock that does not move gives up.
    const auto giveUp = start + within + milliseconds(2);
    for (bool first = true;; first = false) {
        const duration<double> left((Date - NowUTC()) * kSecPerDay);
        if (left <= duration<double>::zero()) return;
        const auto at = steady_clock::now();
        if (at + left > (first ? start + within : giveUp)) return;
        std::this_thread::sleep_for(left);
    }
}

}  // namespace

void TSatellitePassLoop::OnTimer(THiResTimer& Sender) {
    if (FSpinlockSatosTimer.load() > 0) {
        ++FCollideTimerSatos;
        if (FSatelliteTrackAborted.load()) {
            EndSequence(Sender);
            FSpinlockSatosTimer = 0;
        }
        return;
    }
    FSpinlockSatosTimer.fetch_add(1);
    struct Release {
        std::atomic<std::int32_t>& c;
        ~Release() {
            if (c.fetch_sub(1) <= 0) c = 0;
        }
    } release{FSpinlockSatosTimer};
    // A fault met on another thread ends the pass too: nothing is sent to the
    // drives until a restart.
    if (FRunner.DriveFaultPending()) {
        EndOnFault(Sender);
        return;
    }
    try {
        Tick(Sender);
    } catch (const ESatelliteAxisSilent& e) {
        AddLogMsg(std::string("Exception inside fast satellite timer -> ") + e.what());
        try {
            std::rethrow_exception(e.Cause);
        } catch (const std::exception& cause) {
            FRunner.PassDriveFailed(e.AxisNumber, cause);
        }
        EndOnFault(Sender);
    } catch (const std::exception& e) {
        AddLogMsg(std::string("Exception inside fast satellite timer -> ") + e.what());
        FRunner.PassDriveFailed(0, e);
        EndOnFault(Sender);
    }
}

void TSatellitePassLoop::EndOnFault(THiResTimer& Sender) {
    Sender.SetEnabled(false);
    const bool wasLive = FSatPassLive.exchange(false);
    WakeStatusRead();
    if (!wasLive) {
        WriteLogs();
        return;  // ended already
    }
    {
        std::lock_guard g(FEndLock);
        FSatEndReason = TMoveEndReason::MountLost;
        const platform::TToldText fault = FRunner.DriveFaultTold();
        FSatEndText = fault.French;
        FSatEndShown = fault.Shown;
    }
    FEnds.End(FSatelliteMoveId.load(), TMoveEndReason::MountLost, FRunner.DriveFaultTold().French);
    AddLogMode("[Satellites timer] Passage interrompu : défaut de contrôleur", ErrorMessageLog);
    FRunner.CompletedSatelliteTrack();
    WriteLogs();
}

void TSatellitePassLoop::Tick(THiResTimer& Sender) {
    FLoopPriority = Sender.TimerTHPriority.load();
    // A sample falling due before the next look is waited for in this one:
    // its speeds then leave at its date instead of up to a period late.
    TDateTime next = 0.0;
    bool waiting = false;
    {
        std::lock_guard g(FLock);
        const auto& samples = FSatelliteTrackingData;
        const int count = static_cast<int>(samples.size());
        const TGlobalStatus status = FRunner.MountState();
        const int i = FindexSpeedTableSat.load();
        if (status == Gstat_TrackSatellite && i >= 0 && i + 1 < count) {
            next = samples[static_cast<std::size_t>(i) + 1].DateUTC;
        } else if (status == Gstat_WaitForSatellite && count > 0) {
            next = samples.front().DateUTC;
            waiting = true;
        }
    }
    // The first sample's second axis is sent from a thread of its own, made
    // at the wait's first look rather than at that sample's date (a new
    // thread's first steps are slow), and before this look decides.
    if (waiting) FSideSender.Ready(FLoopPriority);
    // The pass begins in this tick when its first sample falls due before
    // the next look: its start's steps are the decision (nothing sent yet)
    // and the end of the wait for that sample's date. Only that start begins
    // it: a tick that found the date further off, and was then kept from
    // the processor past it, leaves it to the next tick (at once, its timer
    // being behind), not to a step without the start's.
    const bool begins = waiting && (next - NowUTC()) * kSecPerDay * 1000.0 <= Sender.Interval();
    if (waiting) FRunner.PassLooked(begins);
    const auto await = [&] {
        if (next != 0.0) WaitForUtc(next, Sender.Interval());
    };
    // The pass's state and the speeds of its samples go out in a step of the
    // move-start gate, never waited for here (a move starting or a brake
    // holding it has this tick looked at again next time): the pass's start
    // through the runner's one start, which has set out once the first
    // sample's speeds have gone out. A sample's traces and log line follow
    // the step: a console may be slow, and they hold neither a stop nor the
    // next sample.
    std::optional<TSampleSent> sent;
    bool logStart = false;
    const auto step = [&] { return Step(Sender, sent, logStart, begins); };
    if (begins) {
        FRunner.StartPass(await, step);
    } else {
        await();
        FMoveStart.TryRun(step);
    }
    if (sent) LogSample(*sent);
    // The first sample's speeds go out before the start is logged.
    if (logStart) AddLogMode("[Satellites timer] Démarrage séquence", WarningMessageLog);
}

bool TSatellitePassLoop::Step(THiResTimer& Sender, std::optional<TSampleSent>& Sent, bool& LogStart, bool MayBegin) {
    const TDateTime now = NowUTC();
    const auto steadyNow = std::chrono::steady_clock::now();
    // The program's clock moved by more than the time elapsed since the
    // last look (a second or more apart: a late look differs by nothing).
    double clockStep = 0.0;
    if (FLastLookSteady != std::chrono::steady_clock::time_point{})
        clockStep = (now - FLastLookUtc) * kSecPerDay -
                    std::chrono::duration<double>(steadyNow - FLastLookSteady).count();
    FLastLookUtc = now;
    FLastLookSteady = steadyNow;
    constexpr double kClockStepSec = 1.0;
    bool toldStep = false;
    int n = 0;
    bool started = false;
    bool leftThePass = false;
    {
        std::lock_guard g(FLock);
        const auto& samples = FSatelliteTrackingData;
        n = static_cast<int>(samples.size());
        const TGlobalStatus status = FRunner.MountState();
        // A stop is on its way to the command thread: nothing more is sent.
        if ((status == Gstat_TrackSatellite || status == Gstat_WaitForSatellite) && FSatPassHeld.load()) return false;
        if (status == Gstat_TrackSatellite) {
            if (std::fabs(clockStep) >= kClockStepSec) {
                FClockStepped = true;
                toldStep = true;
            }
            int i = FindexSpeedTableSat.load();
            // At most one sample per tick; after a step of the clock forward,
            // the latest sample due (the satellite is there now).
            if (i >= 0 && i + 1 < n && !(now < samples[static_cast<std::size_t>(i) + 1].DateUTC)) {
                ++i;
                if (FClockStepped)
                    while (i + 1 < n && !(now < samples[static_cast<std::size_t>(i) + 1].DateUTC)) ++i;
                FindexSpeedTableSat = i;
            }
        } else if (status == Gstat_WaitForSatellite && n > 0 && !(samples.front().DateUTC > now) && MayBegin) {
            // The start of the pass, one step with its first sample's speeds:
            // its move still wanted (a cancel, a brake or a fault may have
            // ended it while the mount still reads waiting), then its state.
            if (!FSatPassLive.load() || FEnds.HasEnded(FSatelliteMoveId.load())) return false;
            if (!FRunner.ChangeState(Gstat_WaitForSatellite, Gstat_TrackSatellite)) return false;
            StartSequence();
            started = true;
        } else if (!SatellitePassState(status) && FSatPassLive.load()) {
            leftThePass = true;  // parked, stopped or moved away meanwhile
        } else {
            return false;  // the pass has not begun
        }
    }
    if (leftThePass) {
        EndLeft(Sender);
        return false;
    }
    if (toldStep) {
        const platform::TToldText text = platform::toldFormat(
            kPassTexts,
            QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                              "L'horloge du programme a sauté de %1 s pendant le passage du satellite"),
            {RunnerFmt("%+1.1f", clockStep)});
        AddLogMode("[Satellites timer] " + text.French, WarningMessageLog);
        FRunner.PassNotice(text);
    }
    // The first sample's speeds go out before the start is logged.
    const auto logStart = [started] {
        if (started) AddLogMode("[Satellites timer] Démarrage séquence", WarningMessageLog);
    };
    // An abort ends the pass at the next tick.
    if (FSatelliteTrackAborted.load()) {
        logStart();
        EndSequence(Sender);
        return false;
    }
    const int i = FindexSpeedTableSat.load();
    if (i == FindexSpeedTableSatPrev.load()) return false;  // between two samples (never at the start)
    if (i >= 0 && i < n - 1) {
        platform::TToldText breach;
        try {
            breach = ProcessSample(i, Sent);
        } catch (...) {
            logStart();
            throw;
        }
        if (!breach.French.empty()) {
            logStart();
            EndEarly(Sender, TMoveEndReason::Stopped, breach);
            return false;
        }
        LogStart = started;
        return started;
    }
    logStart();
    // A pass ends as complete only where it follows the satellite.
    if (const platform::TToldText off = OffAtTheEnd(); !off.French.empty()) {
        EndEarly(Sender, TMoveEndReason::Stopped, off);
        return false;
    }
    EndSequence(Sender);
    return false;
}

void TSatellitePassLoop::StepAsideForSample() const {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    const auto passGoesOn = [this] {
        return FSatPassLive.load() && !FSatPassHeld.load() && !FSatelliteTrackAborted.load();
    };
    const auto after = [](steady_clock::time_point From, double Sec) {
        return From + duration_cast<steady_clock::duration>(duration<double>(Sec));
    };
    while (passGoesOn()) {
        TDateTime due = 0.0, spacing = 0.0;
        std::int32_t sent = -1;
        {
            std::lock_guard g(FLock);
            if (!SatellitePassState(FRunner.MountState())) break;
            const auto& samples = FSatelliteTrackingData;
            // The last sample sends nothing: the pass ends there.
            sent = FSampleSent.load();
            const std::size_t next = static_cast<std::size_t>(sent + 1);
            if (samples.size() < 2 || next + 1 >= samples.size()) break;
            due = samples[next].DateUTC;
            spacing = next > 0 ? due - samples[next - 1].DateUTC : samples[1].DateUTC - due;
        }
        const double half = std::fabs(spacing) * kSecPerDay / 2.0;
        const double ahead = (due - NowUTC()) * kSecPerDay;
        // Far enough ahead for a whole read, or so late that the loop is not
        // sending it: a stalled loop (or a clock that does not move) never
        // holds the reads for more than a sample's time.
        const auto bound = after(start, 2.0 * half);
        const auto now = steady_clock::now();
        if (ahead > half || ahead < -half || now > bound) break;
        // Woken as the sample's speeds go out, the pass ends, is held or
        // aborted, or the mount's state changes; at the latest half the
        // spacing past the sample's date, then looked at again.
        std::unique_lock l(FSentLock);
        FSentChanged.wait_until(l, std::min(bound, after(now, ahead + half)), [&] {
            return FSampleSent.load() != sent || !passGoesOn() || !SatellitePassState(FRunner.MountState());
        });
    }
}

void TSatellitePassLoop::WakeStatusRead() {
    // Taken and given back between the change and the notification: a read
    // about to wait has either seen the change or waits when it is notified.
    { std::lock_guard g(FSentLock); }
    FSentChanged.notify_all();
}

platform::TToldText TSatellitePassLoop::OffAtTheEnd() const {
    Tinfos_Astro_Positionner copy;
    FRunner.RetrieveInfos_ASTRO(copy);
    const double bound = ArcsecToRad(CurrentSettings()->SatelliteCorrMaxArcmin * 60.0);
    const double err = copy.Sat_err_Pos;
    if (std::isfinite(err) && err <= bound) return {};
    return platform::toldFormat(
        kPassTexts,
        QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "écart au satellite de %1' en fin de passage, au-delà de %2'"),
        {RunnerFmt("%1.1f", RadToArcsec(err) / 60.0), RunnerFmt("%1.1f", RadToArcsec(bound) / 60.0)});
}

// Runs under FLock (its log line is written by the caller, outside).
void TSatellitePassLoop::StartSequence() {
    FindexSpeedTableSatPrev = -1;
    FindexSpeedTableSat = 0;
    {
        std::lock_guard g(FLogLock);
        FLogTracSatellite.clear();
    }
    FindexPidSat = -1;
    FDateFirstSpeed = NowUTC();
    FPreviousDate_UTC = FDateFirstSpeed;
    FPreviousSampleSteady = std::chrono::steady_clock::now();
    FClockStepped = false;
    FIntegralAxeSat_1 = FIntegralAxeSat_2 = 0.0;
    FDerivativeAxeSat_1 = FDerivativeAxeSat_2 = 0.0;
    FiDx1 = FiDx2 = 0;
    FErr_Axe1_prevs.clear();
    FErr_Axe2_prevs.clear();
    FSatPrevBase[0] = FSatPrevBase[1] = 0.0;
    FSatPrevSpeed[0] = FSatPrevSpeed[1] = 0.0;
    FSatAxisLagSec[0] = FSatAxisLagSec[1] = 0.0;
    const std::string folder = PassesFolder();
    FLogsat_GetStatus = std::make_unique<TLogRealTime>("OnTimer_GetStatus_" + FSatelliteName, "", folder);
    FLogsat_TimerExec = std::make_unique<TLogRealTime>("OnTimer_Satellites_" + FSatelliteName, "", folder);
    FSatelliteTrackAborted = false;
}

platform::TToldText TSatellitePassLoop::ProcessSample(int Index, std::optional<TSampleSent>& Sent) {
    const TDateTime now = NowUTC();
    ++FindexPidSat;
    FindexSpeedTableSatPrev = Index;

    TSatelliteTrackingStruc sample;
    TDateTime previousSampleDate = 0.0;
    {
        std::lock_guard g(FLock);
        if (Index >= static_cast<int>(FSatelliteTrackingData.size())) return {};
        sample = FSatelliteTrackingData[static_cast<std::size_t>(Index)];
        if (Index > 0) previousSampleDate = FSatelliteTrackingData[static_cast<std::size_t>(Index) - 1].DateUTC;
    }
    const bool altaz = FMount.AltAz;
    Tinfos_Astro_Positionner copy;
    FRunner.RetrieveInfos_ASTRO(copy);

    TSatelliteLoopGains gains;
    {
        const TSettings live = CurrentSettings();
        gains.PID = live->SatellitePID;
        gains.CorrMinArcmin = live->SatelliteCorrMinArcmin;
        gains.CorrMaxArcmin = live->SatelliteCorrMaxArcmin;
    }
    if (platform::TToldText breach = Breach(copy, Index, gains.CorrMaxArcmin); !breach.French.empty()) {
        --FindexPidSat;  // nothing of this sample was applied
        return breach;
    }
    TAxisSingle* const axes[2] = {FRunner.Axis(1), FRunner.Axis(2)};

    TSatelliteSampleInput in;
    const TSatelliteAxisRates rates = SatelliteAxisRates(sample, altaz);
    in.Base1 = rates.Axis1;
    in.Base2 = rates.Axis2;
    // Each axis takes its rate late (as late as at the previous sample, plus
    // half its ramp to the new rate): the rate leads by the trajectory's
    // change over that time, so the interval's travel is the trajectory's.
    const auto lead = [&](int k, double rate) {
        double lag = FSatAxisLagSec[k];
        const double acc = axes[k] ? axes[k]->ArcsecAccelerationForChange(FSatPrevBase[k], rate) : 0.0;
        if (acc != 0.0) lag += std::fabs(rate - FSatPrevBase[k]) / std::fabs(acc) / 2.0;
        return SatelliteRateLead(rate, FSatPrevBase[k], (sample.DateUTC - previousSampleDate) * kSecPerDay, lag);
    };
    if (Index > 0 && FindexPidSat > 0) {
        in.Lead1 = lead(0, in.Base1);
        in.Lead2 = lead(1, in.Base2);
    }
    FSatPrevBase[0] = in.Base1;
    FSatPrevBase[1] = in.Base2;
    in.E1 = altaz ? -copy.Sat_AZErr_Pos : copy.Sat_RAErr_Pos;
    in.E2 = altaz ? copy.Sat_ELVerr_Pos : copy.Sat_DECerr_Pos;
    // A reading dated up to its spread off the instant the drive took it
    // reads the axis off by as much as its rate covers meanwhile.
    in.Doubt1 = ArcsecToRad(std::fabs(in.Base1) * copy.Sat_DateSpread1_Sec);
    in.Doubt2 = ArcsecToRad(std::fabs(in.Base2) * copy.Sat_DateSpread2_Sec);
    const auto steadyNow = std::chrono::steady_clock::now();
    in.Dt = (now - FPreviousDate_UTC) * kSecPerDay;
    // Across a step of the program's clock, the time that really elapsed.
    if (FClockStepped) in.Dt = std::chrono::duration<double>(steadyNow - FPreviousSampleSteady).count();
    FClockStepped = false;
    in.FirstSample = Index == 0 || FindexPidSat == 0;
    in.ElevationRad = copy.HauteurApp;
    // The declination axis runs backwards on the side other than the one its
    // encoder direction was defined on, as for tracking, slews and the status
    // read (the side itself, east or west, says nothing).
    in.NegateAxis2 = FMount.German && copy.GermanSideCurrent != FMount.EncoderSideDefined;
    in.NegateAxis1 = !altaz && FMount.Southern;
    in.Max1 = axes[0] ? axes[0]->MaxSpeedArcsecPerSec() : 0.0;
    in.Max2 = axes[1] ? axes[1]->MaxSpeedArcsecPerSec() : 0.0;
    const TSatelliteSampleSpeeds out = ComputeSatelliteSample(in, FErr_Axe1_prevs, FErr_Axe2_prevs, gains);

    const TLogTracSatellite L = RecordSample(in, out, now);
    ApplySpeeds(Index, axes, out, sample.DateUTC);
    FSampleSent = Index;
    WakeStatusRead();
    Sent = TSampleSent{Index, now, steadyNow, sample, copy, in, out, L, gains.PID, altaz};
    return {};
}

void TSatellitePassLoop::LogSample(const TSampleSent& S) {
    const TLogTracSatellite& L = S.Log;
    ConsoleTrace(RunnerFmt("GetError -> Axe1 = %1.0f\" Axe2 = %1.0f\" Dist = %1.0f  Delta= %1.3f sec",
                           L.Axe1_Error_arcsec, L.Axe2_Error_arcsec, RadToArcsec(S.Copy.Sat_err_Pos), S.In.Dt));
    ConsoleTrace(
        RunnerFmt("Axe 1 contrib \"/sec -> P= %1.2f I= %1.2f D= %1.2f", S.Out.RawP1, S.Out.RawI1, S.Out.RawD1));
    ConsoleTrace(
        RunnerFmt("Axe 2 contrib \"/sec -> P= %1.2f I= %1.2f D= %1.2f", S.Out.RawP2, S.Out.RawI2, S.Out.RawD2));
    ConsoleTrace(RunnerFmt("Coefs P= %1.3f I= %1.3f D= %1.3f", S.PID.P_val, S.PID.I_val, S.PID.D_val));
    WriteTimerLine(S.Index, S.Now, S.Sample, S.Copy, S.In, S.Out, L, S.AltAz);
    FPreviousDate_UTC = S.Now;
    FPreviousSampleSteady = S.Steady;
}

// The sample's pass-log entry and the loop's memory of it (integral and
// derivative terms, error histories).
TLogTracSatellite TSatellitePassLoop::RecordSample(const TSatelliteSampleInput& In, const TSatelliteSampleSpeeds& Out,
                                                   TDateTime Now) {
    TLogTracSatellite L = Out.Log;
    L.Seconds = (Now - FDateFirstSpeed) * kSecPerDay;
    L.DeltaTs = In.Dt;
    FIntegralAxeSat_1 = Out.RawI1;
    FIntegralAxeSat_2 = Out.RawI2;
    FDerivativeAxeSat_1 = Out.RawD1;
    FDerivativeAxeSat_2 = Out.RawD2;
    {
        std::lock_guard g(FLogLock);
        FLogTracSatellite.resize(static_cast<std::size_t>(FindexPidSat) + 1);
        FLogTracSatellite[static_cast<std::size_t>(FindexPidSat)] = L;
    }
    FErr_Axe1_prevs.push_back(Out.Believed1);
    ++FiDx1;
    FErr_Axe2_prevs.push_back(Out.Believed2);
    ++FiDx2;
    return L;
}

// Both axes, the first sample switching them to velocity contouring (the
// status reads have just read their drives: an axis found with its loops
// closed, at rest after its move to the pass's start or still contouring, is
// not asked again). Each
// axis's change goes out on its own drive's link, the second's from the side
// sender while this thread sends the first's: neither waits behind the
// other's exchanges.
void TSatellitePassLoop::ApplySpeeds(int Index, TAxisSingle* const (&Axes)[2], const TSatelliteSampleSpeeds& Out,
                                     TDateTime SampleDate) {
    const double speeds[2] = {Out.Speed1, Out.Speed2};
    std::exception_ptr failed[2];
    TDateTime doneAt[2] = {0.0, 0.0};
    const auto change = [&](int k) {
        TAxisSingle* a = Axes[k];
        if (!a) return;
        double v = 0.0, acc = 0.0;
        try {
            if (Index == 0)
                a->SetAxisSpeedAcc_and_Mode(speeds[k], v, acc, ModeRecentReading);
            else
                a->SetAxisSpeedAccFast(speeds[k], FSatPrevSpeed[k], v, acc);
            doneAt[k] = NowUTC();
        } catch (...) {
            failed[k] = std::current_exception();
        }
    };
    if (Axes[0] && Axes[1]) {
        FSideSender.Start([&] { change(1); }, FLoopPriority);
        change(0);
        FSideSender.Wait();
    } else {
        change(0);
        change(1);
    }
    for (int k = 0; k < 2; ++k) {
        if (!failed[k]) continue;
        try {
            std::rethrow_exception(failed[k]);
        } catch (const std::exception& e) {
            // The other axis must not run on at its last pass speed while the
            // fault path waits for this one: it is stopped now.
            if (TAxisSingle* other = Axes[1 - k]) {
                other->SetAxisStatus(Axis_FixedPoint);
                try {
                    double v = 0.0, acc = 0.0;
                    other->SetAxisSpeedAcc_and_Mode(0.0, v, acc);
                } catch (const std::exception& e2) {
                    AddLogMsg(std::string("Arrêt d'un axe en fin de passage impossible -> ") + e2.what());
                }
            }
            throw ESatelliteAxisSilent(k + 1, e, failed[k]);
        }
    }
    for (int k = 0; k < 2; ++k) {
        TAxisSingle* a = Axes[k];
        if (!a) continue;
        FSatPrevSpeed[k] = speeds[k];
        a->SetAxisStatus(Axis_TrackingSat);
        // How late this axis took its rate, smoothed over the samples (one
        // slow answer is not the lag of the next).
        const double late = (doneAt[k] - SampleDate) * kSecPerDay;
        if (std::isfinite(late)) FSatAxisLagSec[k] = Index == 0 ? late : (FSatAxisLagSec[k] + late) / 2.0;
    }
}

// The sample's line of the pass's CSV log, with the time from the first
// applied sample kept in the trajectory.
void TSatellitePassLoop::WriteTimerLine(int Index, TDateTime Now, const TSatelliteTrackingStruc& Sample,
                                        const Tinfos_Astro_Positionner& Copy, const TSatelliteSampleInput& In,
                                        const TSatelliteSampleSpeeds& Out, const TLogTracSatellite& L, bool AltAz) {
    TSatelliteTimerLine line;
    line.AltAz = AltAz;
    line.Index = Index;
    line.Now = Now;
    line.SampleDate = Sample.DateUTC;
    line.Delay = (Now - Sample.DateUTC) * kSecPerDay;
    line.Base1 = In.Base1;
    line.Base2 = In.Base2;
    line.Speed1 = Out.Speed1;
    line.Speed2 = Out.Speed2;
    line.Lead1 = SatelliteLeadApplied(In.Lead1);
    line.Lead2 = SatelliteLeadApplied(In.Lead2);
    line.Clamp1 = Out.Clamp1;
    line.Clamp2 = Out.Clamp2;
    line.Log = L;
    line.ErrAZ = Copy.Sat_AZErr_Pos;
    line.ErrELV = Copy.Sat_ELVerr_Pos;
    line.ErrAZCor = Copy.Sat_AZErrCor_Pos;
    line.ErrRA = Copy.Sat_RAErr_Pos;
    line.ErrDEC = Copy.Sat_DECerr_Pos;
    line.ErrRACor = Copy.Sat_RAErrCor_Pos;
    line.ErrTot = Copy.Sat_err_Pos;
    std::lock_guard g(FLock);
    if (Index < static_cast<int>(FSatelliteTrackingData.size())) {
        TSatelliteTrackingStruc& s = FSatelliteTrackingData[static_cast<std::size_t>(Index)];
        if (FindexPidSat == 0) {
            FDateStartSat = Now;
            s.SecFrom0Applied = 0.0;
        } else {
            s.SecFrom0Applied = (Now - FDateStartSat) * kSecPerDay;
        }
        line.SecApplied = s.SecFrom0Applied;
    }
    if (FLogsat_TimerExec) {
        std::string text = SatelliteTimerCsvLine(line);
        if (text.empty()) text = "Formatting error (see source code) -> empty line !";
        FLogsat_TimerExec->AddLogStr(text);
    }
}

platform::TToldText TSatellitePassLoop::Breach(const Tinfos_Astro_Positionner& Copy, int Index, double CorrMaxArcmin) {
    // The axes would fall behind from this sample on: the pass ends while
    // they still follow it, not once they have lost it.
    {
        std::lock_guard g(FLock);
        if (FSatReachFirst >= 0 && Index >= FSatReachFirst) return FSatReachText;
    }
    const TSettings live = CurrentSettings();
    const bool checkElevation = live->GenParam.Enable_ElvChk;
    double limit = live->GenParam.ELEV_Min_rad;
    // Without the elevation check the horizon is the limit: no pass is
    // followed into the ground, whatever its trajectory says.
    if (!checkElevation) limit = 0.0;
    // The trajectory one second ahead is looked at too: a pass going down is
    // stopped while the axes can still come to rest above the limit.
    constexpr int kLookAhead = 4;
    double ahead = Copy.HauteurApp;
    {
        std::lock_guard g(FLock);
        const auto& samples = FSatelliteTrackingData;
        const int last = static_cast<int>(samples.size()) - 1;
        for (int k = Index + 1; k <= std::min(last, Index + kLookAhead); ++k)
            ahead = std::min(ahead, samples[static_cast<std::size_t>(k)].Elevation);
    }
    if (Copy.HauteurApp < limit || ahead < limit)
        return platform::toldFormat(
            kPassTexts,
            QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "hauteur limite atteinte (monture %1°, limite %2°)"),
            {RunnerFmt("%1.1f", Copy.HauteurApp * kRadToDeg), RunnerFmt("%1.1f", limit * kRadToDeg)});
    // Beyond SeuilArcMax the loop no longer corrects and nothing brings the
    // mount back: the error may reach twice that, or twice the error the pass
    // started with when the mount was still catching up at its first sample,
    // and no more.
    const double err = Copy.Sat_err_Pos;
    if (FindexPidSat == 0) FSatStartError = std::isfinite(err) ? err : 0.0;
    const double bound = 2.0 * std::max(ArcsecToRad(CorrMaxArcmin * 60.0), FSatStartError);
    if (!std::isfinite(err) || err > bound)
        return platform::toldFormat(
            kPassTexts,
            QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "écart au satellite de %1' au-delà de la borne de %2'"),
            {RunnerFmt("%1.1f", RadToArcsec(err) / 60.0), RunnerFmt("%1.1f", RadToArcsec(bound) / 60.0)});
    return {};
}

void TSatellitePassLoop::EndEarly(THiResTimer& Sender, TMoveEndReason Reason, const platform::TToldText& Text) {
    Sender.SetEnabled(false);
    NotLive();
    // Both axes stopped at once, whatever happens on the other.
    for (TAxisSingle* a : {FRunner.Axis(1), FRunner.Axis(2)}) {
        if (!a) continue;
        a->SetAxisStatus(Axis_FixedPoint);
        try {
            double v = 0.0, acc = 0.0;
            a->SetAxisSpeedAcc_and_Mode(0.0, v, acc);
        } catch (const std::exception& e) {
            AddLogMsg(std::string("Arrêt d'un axe en fin de passage impossible -> ") + e.what());
        }
    }
    {
        std::lock_guard g(FEndLock);
        FSatEndReason = Reason;
        FSatEndText = Text.French;
        FSatEndShown = Text.Shown;
    }
    AddLogMode("[Satellites timer] Passage interrompu : " + Text.French, ErrorMessageLog);
    FRunner.CompletedSatelliteTrack();
    WriteLogs();
}

// The mount was taken from the pass by another order (a park, a stop, a
// slew): the pass ends as abandoned, with its logs, and nothing is sent to
// the axes the other order now drives.
void TSatellitePassLoop::EndLeft(THiResTimer& Sender) {
    Sender.SetEnabled(false);
    const bool wasLive = FSatPassLive.exchange(false);
    WakeStatusRead();
    if (!wasLive) return;
    FEnds.End(FSatelliteMoveId.load(), TMoveEndReason::Stopped, "passage abandonné");
    AddLogMode("[Satellites timer] Passage abandonné : la monture a quitté le suivi du satellite", WarningMessageLog);
    WriteLogs();
}

std::string TSatellitePassLoop::EndShown() const {
    std::lock_guard g(FEndLock);
    return FSatEndReason == TMoveEndReason::None ? std::string() : FSatEndShown;
}

void TSatellitePassLoop::EndSequence(THiResTimer& Sender) {
    // From inside its own handler: the timer does not wait for itself.
    Sender.SetEnabled(false);
    NotLive();
    FRunner.CompletedSatelliteTrack();
    AddLogMsg(RunnerFmt("Satellite sequence completed, with %u timer rentry", FCollideTimerSatos));
    WriteLogs();
}

void TSatellitePassLoop::WriteLogs() {
    std::unique_ptr<TLogRealTime> status, timer;
    {
        std::lock_guard g(FLock);
        status = std::move(FLogsat_GetStatus);
        timer = std::move(FLogsat_TimerExec);
    }
    if (!status && !timer) return;
    std::error_code ec;
    std::filesystem::create_directories(PassesFolder(), ec);
    for (const auto* log : {status.get(), timer.get()})
        if (log) log->DumpToFile();
}

// ---------------------------------------------------------------- the trajectory

void TSatellitePassLoop::SetTrajectory(const std::string& SatelliteName, const TASatelliteTrackingStruc& Data,
                                       bool ForceSidePierDepart, TGermanSide SidePierStartForce,
                                       const TSatelliteAxesReach& Limits) {
    // A copy of every sample: the caller's array may change or go afterwards.
    TASatelliteTrackingStruc copy(Data.begin(), Data.end());
    const TSatellitePassReach reach = SatellitePassReach(copy, FMount.AltAz, Limits);
    platform::TToldText reachText = SatellitePassReachText(copy, reach);
    if (!reach.Within()) RunnerLogWarning("[Satellites] Passage " + SatelliteName + " " + reachText.French);
    // The status read interpolates the trajectory under the loop's lock.
    std::lock_guard g(FLock);
    FSatelliteName = SatelliteName;
    FSatelliteTrackingData = std::move(copy);
    FForceSidePierDepart = ForceSidePierDepart;
    FSidePierStartForce = SidePierStartForce;
    FSatReachFirst = reach.First;
    FSatReachText = std::move(reachText);
}

TASatelliteTrackingStruc TSatellitePassLoop::Trajectory() const {
    std::lock_guard g(FLock);
    return FSatelliteTrackingData;
}

std::optional<TSatelliteTrackingStruc> TSatellitePassLoop::FirstSample() const {
    std::lock_guard g(FLock);
    if (FSatelliteTrackingData.empty()) return std::nullopt;
    return FSatelliteTrackingData.front();
}

std::optional<TSatelliteTarget> TSatellitePassLoop::Target(TDateTime Date1, TDateTime Date2, bool AltAz) const {
    std::lock_guard g(FLock);
    const auto& samples = FSatelliteTrackingData;
    const int n = static_cast<int>(samples.size());
    if (n < 2) return std::nullopt;
    // From the last sample on (the loop at it, or a date past it) the mount
    // is measured against the trajectory's end, the satellite going on at
    // its last rates: the pass's last figure, until the mount leaves the
    // pass.
    const auto past = [&](TDateTime Date) { return std::isfinite(Date) && !(Date < samples.back().DateUTC); };
    int i1 = std::min(FindexSpeedTableSat.load(), n - 2), i2 = i1;
    if (AltAz) {
        i1 = past(Date1) ? n - 2 : SatelliteBracketIndex(samples, Date1);
        i2 = past(Date2) ? n - 2 : SatelliteBracketIndex(samples, Date2);
    }
    if (i1 < 0 || i2 < 0) return std::nullopt;
    return SatelliteTargetAt(samples, i1, Date1, i2, Date2, AltAz);
}

TDateTime TSatellitePassLoop::FirstSpeedDate() const {
    std::lock_guard g(FLock);
    return FDateFirstSpeed;
}

bool TSatellitePassLoop::StatusLogOpen() const {
    std::lock_guard g(FLock);
    return FLogsat_GetStatus != nullptr;
}

void TSatellitePassLoop::AppendStatusLine(const std::string& Line) {
    std::lock_guard g(FLock);
    if (FLogsat_GetStatus) FLogsat_GetStatus->AddLogStr(Line);
}

TALogTracSatellite TSatellitePassLoop::Log() const {
    std::lock_guard g(FLogLock);
    return FLogTracSatellite;
}

// ---------------------------------------------------------------- the command thread's orders

void TSatellitePassLoop::Prepare() {
    FSatelliteMoveId = 0;
    FSatPassHeld = false;
    {
        std::lock_guard g(FEndLock);
        FSatEndReason = TMoveEndReason::None;
        FSatEndText.clear();
        FSatEndShown.clear();
    }
    // The timer is off until the pass's wait begins.
    FCollideTimerSatos = 0;
    ResetIndexes();
}

void TSatellitePassLoop::Begin(std::uint64_t Pass) {
    FSampleSent = -1;
    FSatelliteMoveId = Pass;
    FSatPassLive = true;
    FSatelliteTrackAborted = false;
}

void TSatellitePassLoop::Left() {
    NotLive();
    WriteLogs();
}

void TSatellitePassLoop::Abort() {
    FSatelliteTrackAborted = true;
    WakeStatusRead();
}

TSatellitePassEnd TSatellitePassLoop::TakeEnd() {
    TSatellitePassEnd end;
    {
        std::lock_guard g(FEndLock);
        end.Reason = FSatEndReason;
        end.Text = FSatEndText;
        end.Shown = FSatEndShown;
    }
    end.Aborted = FSatelliteTrackAborted.load();
    FSatelliteTrackAborted = false;
    return end;
}

void TSatellitePassLoop::ResetIndexes() {
    FindexSpeedTableSat = 0;
    FindexSpeedTableSatPrev = 0;
}

}  // namespace zarvik
