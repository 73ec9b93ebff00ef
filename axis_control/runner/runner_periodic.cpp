// The tracking-and-safety update: while the mount tracks, the drives' speeds
// are kept right (an equatorial mount's rates every few seconds, spread over
// ten whole drive velocities; an alt-azimuth mount's speeds at every tick,
// with the PID correction towards its locked target), and right after each
// equatorial rate update the elevation, pier and accelerometer limits are
// checked.
//
// A rate that cannot be computed (a place that is not a number, an ephemeris
// that fails) keeps the rates already in use: no axis is stopped for a tick
// and no value that is not a number reaches a drive. A limit stops the axes
// here first, then takes the configured action: a refused or declined action
// leaves the mount stopped, never tracking on into the pier.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/order_rules.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/sky_geometry.h"
#include "axis_control/runner/slew_planning.h"
#include "axis_control/runner/tracked_object_rate.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/logs/event_log.h"

namespace zarvik {

namespace {

// The end of an update wakes the pulses that wait for it.
struct TSpinGuard {
    std::atomic<std::int32_t>& c;
    TPulseGuiding& pulses;
    ~TSpinGuard() {
        c.fetch_sub(1);
        pulses.TrackingUpdateEnded();
    }
};

}  // namespace

void TAxisThreadRunner::OnTimerPeriodic(THiResTimer& Sender) {
    // Guiding is tracking with a correction: a pulse holds its own axis (the
    // update leaves it alone), the other axis, the rates and the limits go on.
    // Moved by hand, the mount gets no tracking update, but the limits are
    // looked at each tick: the hand moves it degrees per second.
    const THandWatchPeriods periods{TimerPeriodic ? TimerPeriodic->Interval() : FTimerGetStatus_Interval};
    FHandLimits.NoteTick(periods);
    // While a fault is handled the status tick may still wait out the silent
    // drive's time-out (its check met the silence just before another
    // thread took the fault path): the answering axis is read from here too,
    // so that its box follows it through the brake.
    if (FDriveFaultPending.load()) {
        FStatusRead.ReadAnsweringAxisDuringFault();
        return;
    }
    const TGlobalStatus status = GlobalStatus.load();
    const bool byHand = status == Gstat_PaddleActive;
    if (!TrackingOrGuided(status) && !byHand) {
        FAltazCorrection.ZeroSums();
        return;
    }
    if (FSpinLockTimerPeriodic.load() > 0 || FDriveFaultPending.load()) return;
    FSpinLockTimerPeriodic.fetch_add(1);
    TSpinGuard guard{FSpinLockTimerPeriodic, FPulseGuiding};
    // A move's start is waiting for the timer to be idle: this tick leaves
    // its update to the next one (taken first, then looked at: either the
    // start sees this tick under way or this tick sees the start waiting).
    if (FTrackingUpdatesHeld.load() > 0) return;
    try {
        if (byHand) {
            FAltazCorrection.ZeroSums();
            FHandLimits.Look(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - Sender.ScheduledTime()).count(),
                periods);
            return;
        }
        const TDateTime now = NowUTC();
        TDateTime last = 0.0;
        const bool created = FRates.With([&](const TRatesInUse::TState& R) {
            if (!R.Rates) return false;
            last = R.Rates->LastDate;
            return true;
        });
        if (!created) return;
        const double elapsed = (now - last) * 86400.0;
        if (IsAltAzMount()) {
            if (elapsed > 0.5) {
                PeriodicAltaz();
                // An object setting below the limit is not followed down.
                Tinfos_Astro_Positionner copy;
                RetrieveInfos_ASTRO(copy);
                SafetyChecks(copy);
            }
            return;
        }
        if (elapsed > RateUpdatePeriodSec.load()) {
            Tinfos_Astro_Positionner copy;
            FEquatorialRates.PeriodicEquatorial(now, copy);
            SafetyChecks(copy);
        }
    } catch (const std::exception& e) {
        const platform::TToldText text =
            ToldWithError(QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Erreur fatale : %1"), e);
        RunnerLogError("[TP] " + text.French);
        TakeDriveFaultPath(0, text);
    }
}

// ---------------------------------------------------------------- alt-azimuth

void TAxisThreadRunner::PeriodicAltaz() {
    Tinfos_Astro_Positionner copy;
    RetrieveInfos_ASTRO(copy);
    double az = 0.0, elv = 0.0;
    // The rates of the place as it will stand halfway to the next update,
    // the reading's age included: by the zenith the azimuth's rate changes
    // by a hundred arcseconds a second each second.
    const double lead = std::clamp((NowUTC() - copy.DateUTC) * 86400.0, 0.0, 1.0) + 0.25;
    const double leadRA = copy.Alpha_Apparent - lead * kEarthRotationRadPerSec;
    ComputeAltazTrackingSpeeds(leadRA, copy.Delta_Apparent, az, elv, copy.PastTheZenith);
    AddLogLevel(RunnerFmt("[TP] Mise à jour vitesse tracking Altaz AZ=%1.2f \"/sec ELV=%1.2f \"/sec", az, elv),
                Level_4);
    // Beyond an axis's top speed the place is out of reach: the operator is
    // told while the mount is behind it.
    const bool outOfReach = !(std::fabs(az) <= ClampToAxisSpeed(1, 1e12) && std::fabs(elv) <= ClampToAxisSpeed(2, 1e12));
    if (outOfReach && !FAltazCorrection.SetBehind(true)) {
        FRates.SetNote(TTrackingNote::OutOfReach);
        RunnerLogWarning(RunnerFmt("[TP] Près du zénith : vitesse azimutale de %1.0f\"/s hors d'atteinte des axes, la "
                                   "monture suit en retard",
                                   az));
    }
    TResetPosAZ& T = copy.TargetCpt;
    if (T.ValidTarget && T.ValueSec > 0.0) {
        if (!FAltazCorrection.CorrectTracking(copy.DateUTC, copy.Alpha_Apparent, copy.Delta_Apparent,
                                              T.TargetRA_app, T.TargetDEC_app, copy.ErrAZarcsec, copy.ErrELVarcsec,
                                              az, elv, T.AZContribs, T.ELVContribs, copy.PastTheZenith)) {
            // The target is lost: it is locked again where the mount stands,
            // which the operator is told (the errors then read 0 again).
            const bool told = FAltazCorrection.TargetLostTold();
            SetLockedRA_DEC(copy.Alpha_Apparent, copy.Delta_Apparent);
            FAltazCorrection.SetTargetLostTold(true);
            FRates.SetNote(TTrackingNote::TargetLost);
            if (!told)
                RunnerLogError(RunnerFmt("[TP] Cible perdue (écart azimut %1.1f\", hauteur %1.1f\") : cible "
                                         "reverrouillée sur la position de la monture",
                                         copy.ErrAZarcsec, copy.ErrELVarcsec));
            ComputeAltazTrackingSpeeds(leadRA, copy.Delta_Apparent, az, elv, copy.PastTheZenith);
        } else {
            FAltazCorrection.SetTargetLostTold(false);
            if (!outOfReach && std::hypot(copy.ErrAZarcsec * std::cos(copy.HauteurApp), copy.ErrELVarcsec) < 600.0 &&
                FAltazCorrection.SetBehind(false)) {
                FRates.ClearNote(TTrackingNote::OutOfReach);
                RunnerLog("[TP] Cible de nouveau suivie");
            }
        }
    } else {
        FAltazCorrection.ZeroSums();
        if (!outOfReach && FAltazCorrection.SetBehind(false)) FRates.ClearNote(TTrackingNote::OutOfReach);
    }
    // Speeds that cannot be computed keep the axes at their last speeds.
    if (!std::isfinite(az) || !std::isfinite(elv)) {
        RunnerLogError("[TP] Vitesses altazimutales non calculables : vitesses précédentes conservées");
        return;
    }
    az = ClampToTrackingRate(1, az);
    elv = ClampToTrackingRate(2, elv);
    copy.AZspeed_arcsec_sec = az;
    copy.ELVspeed_arcsec_sec = elv;
    TAxisSingle* a1 = Faxis_1.load();
    TAxisSingle* a2 = Faxis_2.load();
    double raw1 = 0.0, raw2 = 0.0;
    // An axis no longer tracking (a stop of tracking whose status is not yet
    // out, a slew, a hand-pad move) is not given the tracking rate again.
    {
        std::unique_lock p1(a1->SecPulsG, std::try_to_lock);
        // The axis applies its own direction, once.
        if (p1.owns_lock() &&
            a1->DoWhileStatus(Axis_Tracking, [&] { a1->SetAxisSpeed_and_Mode(az, raw1); }))
            a1->SetCurrentSpeedRaw(static_cast<std::int32_t>(std::nearbyint(raw1)));
    }
    {
        std::unique_lock p2(a2->SecPulsG, std::try_to_lock);
        if (p2.owns_lock() &&
            a2->DoWhileStatus(Axis_Tracking, [&] { a2->SetAxisSpeed_and_Mode(elv, raw2); }))
            a2->SetCurrentSpeedRaw(static_cast<std::int32_t>(std::nearbyint(raw2)));
    }
    FRates.With([&](TRatesInUse::TState& R) {
        R.Rates->BaseSpeedAxe1_raw = raw1;
        R.Rates->BaseSpeedAxe2_raw = raw2;
    });
    SetspeedAZ_ASTRO(copy);
}

// ---------------------------------------------------------------- safety checks

void TAxisThreadRunner::SafetyChecks(const Tinfos_Astro_Positionner& Copy) {
    if (!Copy.InfoValid) return;
    if (GlobalStatus.load() == Gstat_LimitReached) return;
    const TSettings live = CurrentSettings();
    const TGeneral_Parameters& general = live->GenParam;

    // A limit stops tracking only (guided or not): a move that took the mount
    // since the check began keeps its status (it waits for this tick before
    // its drive commands, so the stop below cannot land on them). The pulses
    // see the mount leave tracking and end without giving their velocity back.
    const auto leaveTracking = [&](TGlobalStatus To) {
        return ChangeStateFromCurrent(To, StateBits({Gstat_Tracking, Gstat_PulseGuide}));
    };
    if (general.Enable_ElvChk && Copy.HauteurApp < general.ELEV_Min_rad &&
        StopAtLimit([&] { return leaveTracking(Gstat_LowElevationSidTrack); },
                    [&] {
                        RunnerLogError("[TP] Surveillance active : le suivi sidéral est stoppé, télescope trop bas");
                        StopSiderealTracking();
                        StopMountSafety();
                    }))
        return;

    const TGermanInfoSetup& G = general.GermanSetup;
    if (IsGermanMount() && G.Enable_Safety_TubeW && TrackingOrGuided(GlobalStatus.load()) &&
        FSafetyFlipMountEnabled.load()) {
        const double west = HoursToRad((G.Degt_West_Min + G.Min_AfterTubeWest) / 60.0);
        const double east = HoursToRad(G.Degt_Est_Min / 60.0);
        const double ah = Copy.AngleHorBeforePOM;
        const bool hit = (ah > west && Copy.GermanSideCurrent == WestSideOfPier) ||
                         (ah < east && Copy.GermanSideCurrent == EastSideOfPier);
        if (hit && StopAtLimit([&] { return leaveTracking(Gstat_LimitReached); },
                               [&] { PierLimitStop(Copy, west, east); })) {
            PierLimitAction(general, Copy);
            return;
        }
    }

    if (AccelerometerBoxUsed(general) && TrackingOrGuided(GlobalStatus.load())) {
        try {
            TParamOutAcceleroAbsPos acc;
            RetrieveInfosAbsPos(acc);
            if (acc.DataValid) {
                double distance = 0.0;
                const TGermanSide accSide = acc.WestSideOfPier ? WestSideOfPier : EastSideOfPier;
                const double accRA = HourAngleNow2Pi(TWestLongitude{FSettings->GenParam.Longitude_Rad}, acc.AHCalcul);
                if (CheckAccelerometerConsistency(Copy.GermanSideCurrent, accSide, Copy.RA_BeforePOM, accRA,
                                                  Copy.DEC_BeforePOM, acc.DecliCalcul, distance)) {
                    FValidDiscrepency = 0;
                    FAskForDiscrepency = 0;
                } else {
                    ++FValidDiscrepency;
                    if (FValidDiscrepency > 2 && FAskForDiscrepency < 3) {
                        const double whole = std::trunc(distance);
                        PostMainFormMessage(WM_ACCELERO_DISAGREE, static_cast<std::uintptr_t>(whole),
                                            static_cast<std::intptr_t>(std::nearbyint((distance - whole) * 100.0)));
                        ++FAskForDiscrepency;
                    }
                }
            }
        } catch (const std::exception& e) {
            RunnerLogError(std::string("[TP] Erreur lors du calcul des paramètres de l'acceleromètre : ") + e.what());
        }
    }
}

// A limit's change of state and its stop commands make one step against a
// press, a stop or a start of tracking, which hold the move-start lock from
// their own change of state to their drive commands: once the mount has left
// the limit's state (the operator stopped it, then pressed back out), no stop
// of the limit still under way on this thread lands on the press. The lock is
// only tried, as the watcher tries it (its holder may be waiting for this
// tick to end); held elsewhere, the limit stops the mount at once all the
// same. Change sets the limit's state; Stop runs only if it did.
bool TAxisThreadRunner::StopAtLimit(const std::function<bool()>& Change, const std::function<void()>& Stop) {
    return FMoveStart.RunTriedOrNot([&] {
        if (!Change()) return false;
        if (FTestHooks->LimitStopHook) FTestHooks->LimitStopHook();
        Stop();
        return true;
    });
}

bool TAxisThreadRunner::StopHandAtLimit(TGlobalStatus To, const std::function<void()>& Stop) {
    return StopAtLimit([&] { return ChangeState(Gstat_PaddleActive, To); }, Stop);
}

// The pier limit's first step, whatever its action: the tube goes no further.
void TAxisThreadRunner::PierLimitStop(const Tinfos_Astro_Positionner& Copy, double West, double East) {
    AddLogLevel(RunnerFmt("AH TW = %s AH TE =%s current AH = %s", HourAngleHMText(West).c_str(),
                          HourAngleHMText(East).c_str(), HourAngleHMText(Copy.AngleHorBeforePOM).c_str()),
                Level_4);
    RunnerLogError("[TP] Surveillance active : telescope stoppé car peut heurter le pied");
    {
        std::lock_guard g(FDestLock);
        FRAFlipApp = Copy.Alpha_Apparent;
        FDecFlipApp = Copy.Delta_Apparent;
    }
    StopSiderealTracking();
}

// Once the pier limit has stopped the mount (PierLimitStop), its action.
void TAxisThreadRunner::PierLimitAction(const TGeneral_Parameters& General, const Tinfos_Astro_Positionner& Copy) {
    // The moves posted here are the limit's own: their planning keeps the
    // tube above the elevation limit.
    struct TPosting {
        std::atomic<std::thread::id>& Poster;
        explicit TPosting(std::atomic<std::thread::id>& P) : Poster(P) { Poster = std::this_thread::get_id(); }
        ~TPosting() { Poster = std::thread::id{}; }
    } posting{FLimitActionPoster};
    switch (General.GermanSetup.Action_OnPillarHit) {
        case DoParkTelescope_onHitPillar:
            RunnerLogError("[TP] Dépassement du pied -> Parking");
            ParkTo(General.ParkInfos.AHPark, General.ParkInfos.DecPark);
            break;
        case DoSimpleStopSidereal_onHitPillar:
            RunnerLogError("[TP] Dépassement du pied -> Stop sidéral");
            StopSideralMvt();
            break;
        case DoFlipMountNoAsk_onHitPillar:
            RunnerLogError("[TP] Dépassement du pied -> Effectue un retournement");
            MoveTo(Copy.Alpha_Apparent, Copy.Delta_Apparent);
            break;
        case DoFlipMountAsk_onHitPillar:
            if (FAskUserToFlip_Enabled.load()) {
                RunnerLogError("[TP] Dépassement du pied -> Demande à l'utilisateur");
                StopSideralMvt();
                PostMainFormMessage(WM_ASK_FLIP, 0, 0);
            } else {
                // Declined before: tracking just stops.
                StopSideralMvt();
            }
            break;
    }
}

void TAxisThreadRunner::RetrieveInfosAbsPos(TParamOutAcceleroAbsPos& OutAcceleroAbsPos) {
    std::lock_guard g(FAccelLock);
    if (!FAbsolutePosAccel || !ComputeAbsPos) return;
    TDataSetPeriodicAbsPos raw;
    if (!FAbsolutePosAccel->GetAllData(raw)) return;
    FRawAbsPosAcce = raw;
    ComputeAbsPos->ComputeAllParams(raw.AcceleroDatas.Axe1, raw.AcceleroDatas.Axe2, FComputedAcceAbs);
    FComputedAcceAbs.TemperatureO = static_cast<float>(raw.Temperature);
    FComputedAcceAbs.PressionO = static_cast<float>(raw.Pressure);
    FComputedAcceAbs.RelHumidityO = raw.RH;
    FComputedAcceAbs.DataValid = raw.ValidData && FComputedAcceAbs.DataValid;
    OutAcceleroAbsPos = FComputedAcceAbs;
}

}  // namespace zarvik
