// Base tracking speeds (start, stop, resume per axis after a move), the rates
// an alt-azimuth mount follows the sky with (the PID correction that keeps it
// on its locked target is TAltazCorrection's), the correction switches and
// small accessors.
//
// No speed that is not a finite number ever reaches a drive: each is brought
// within the axis's maximum first (ClampToAxisSpeed gives 0 for such a value).
#include <cmath>

#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/sky_geometry.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/logs/event_log.h"

namespace zarvik {

// ---------------------------------------------------------------- base speeds

void TAxisThreadRunner::StartSiderealTracking() {
    TAxisSingle* a1 = Faxis_1.load();
    TAxisSingle* a2 = Faxis_2.load();
    double raw1 = 0.0, raw2 = 0.0;
    if (IsAltAzMount()) {
        TReferenceAstro_Pos ref = GetReferenceCal();
        double az = 0.0, elv = 0.0;
        Tinfos_Astro_Positionner astro;
        RetrieveInfos_ASTRO(astro);
        ComputeAltazTrackingSpeeds(ref.Alpha_App, ref.Delta_App, az, elv, astro.PastTheZenith);
        // The direction of each axis is applied once, by the axis.
        a1->SetAxisSpeed_and_Mode(ClampToTrackingRate(1, az), raw1);
        a1->SetAxisStatus(Axis_Tracking);
        a2->SetAxisSpeed_and_Mode(ClampToTrackingRate(2, elv), raw2);
        a2->SetAxisStatus(Axis_Tracking);
    } else {
        a1->SetAxisSpeed_and_Mode(NegateIf(FHemSud, kSiderealRateArcsecPerSec), raw1);
        a1->SetAxisStatus(Axis_Tracking);
        a2->SetAxisSpeed_and_Mode(0.0, raw2);
        a2->SetAxisStatus(Axis_Tracking);
        RunnerLog("Tracking sidéral actif");
    }
    // A guide pulse asked before the first rate update starts from these.
    a1->SetCurrentSpeedRaw(static_cast<std::int32_t>(std::nearbyint(raw1)));
    a2->SetCurrentSpeedRaw(static_cast<std::int32_t>(std::nearbyint(raw2)));
    FRates.With([&](TRatesInUse::TState& R) {
        if (R.Rates) {
            R.Rates->BaseSpeedAxe1_raw = raw1;
            R.Rates->BaseSpeedAxe2_raw = raw2;
            R.Rates->IndexSpeedAxe1 = 1;
            R.Rates->IndexSpeedAxe2 = 1;
            // The first rate update comes at the next tick.
            R.Rates->LastDate = 0.0;
        }
        R.HasGoodRates = false;
        R.Shown.Note = TTrackingNote::None;
    });
}

// No tracking step sets the axes out again (they look at the status), and
// from here the end-of-move watcher takes only rest for where they settle,
// never the rates they are about to leave: a slowing down noted after this
// is not forgotten before the stop's commands have gone out.
void TAxisThreadRunner::TakeAxesOffTracking() {
    Faxis_1.load()->SetAxisStatus(Axis_FixedPoint);
    Faxis_2.load()->SetAxisStatus(Axis_FixedPoint);
    FRates.With([](TRatesInUse::TState& R) {
        if (R.Rates) R.Rates->BaseSpeedAxe1_raw = R.Rates->BaseSpeedAxe2_raw = 0.0;
    });
}

void TAxisThreadRunner::StopSiderealTracking() {
    TAxisSingle* a1 = Faxis_1.load();
    TAxisSingle* a2 = Faxis_2.load();
    double raw1 = 0.0, raw2 = 0.0;
    // Both axes are stopped whatever happens on the first one.
    std::exception_ptr first;
    TakeAxesOffTracking();
    try {
        a1->SetAxisSpeed_and_Mode(0.0, raw1);
    } catch (...) {
        first = std::current_exception();
    }
    try {
        a2->SetAxisSpeed_and_Mode(0.0, raw2);
    } catch (...) {
        if (!first) first = std::current_exception();
    }
    // Again once sent: a rate update that sent its rate just before the
    // status changed writes it as the base after it.
    FRates.With([&](TRatesInUse::TState& R) {
        if (R.Rates) {
            R.Rates->BaseSpeedAxe1_raw = raw1;
            R.Rates->BaseSpeedAxe2_raw = raw2;
        }
    });
    if (first) std::rethrow_exception(first);
}

// Called with the links lock already held by a direct caller (it is not
// re-entrant): these take no runner lock around their drive command.
void TAxisThreadRunner::ResumeTrackingAxis1At(bool AtSlewTarget) {
    TAxisSingle* a1 = Faxis_1.load();
    if (!a1) return;
    double raw = 0.0;
    if (IsAltAzMount()) {
        a1->SetAxisSpeed_and_Mode(AltazResumeRate(1, AtSlewTarget), raw);
    } else {
        a1->SetAxisSpeed_and_Mode(NegateIf(FHemSud, kSiderealRateArcsecPerSec), raw);
        RunnerLog("Axe RA -> fin de pointage");
    }
    NoteTrackingResumed(1, raw);
    a1->SetAxisStatus(Axis_Tracking);
}

void TAxisThreadRunner::ResumeTrackingAxis2At(bool AtSlewTarget) {
    TAxisSingle* a2 = Faxis_2.load();
    if (!a2) return;
    double raw = 0.0;
    a2->SetAxisSpeed_and_Mode(IsAltAzMount() ? AltazResumeRate(2, AtSlewTarget) : 0.0, raw);
    if (!IsAltAzMount()) RunnerLog("Axe Dec -> fin de pointage");
    NoteTrackingResumed(2, raw);
    a2->SetAxisStatus(Axis_Tracking);
}

// An alt-azimuth axis back from a move goes on at the tracking rate of the
// place it holds until the next tracking update (up to half a second later):
// standing still, it fell behind the sky meanwhile, and a guide pulse taken
// in that time ran on top of a mount at rest for its whole length (a pulse's
// base is the axis's velocity when it is asked). A slew's end holds its
// target; a stop, the place last read.
double TAxisThreadRunner::AltazResumeRate(int AxisNumber, bool AtSlewTarget) const {
    Tinfos_Astro_Positionner astro;
    RetrieveInfos_ASTRO(astro);
    const TResetPosAZ& T = astro.TargetCpt;
    const bool target = AtSlewTarget && T.ValidTarget && T.TypeResetAZ == AZRes_SlewSync &&
                        std::isfinite(T.TargetRA_app) && std::isfinite(T.TargetDEC_app);
    double az = 0.0, elv = 0.0;
    ComputeAltazTrackingSpeeds(target ? T.TargetRA_app : astro.Alpha_Apparent,
                               target ? T.TargetDEC_app : astro.Delta_Apparent, az, elv, astro.PastTheZenith);
    // Not a number (no place read yet) gives 0, as before.
    return ClampToAxisSpeed(AxisNumber, AxisNumber == 1 ? az : elv);
}

void TAxisThreadRunner::NoteTrackingResumed(int AxisNumber, double Raw) {
    TAxisSingle* a = Axis(AxisNumber);
    FRates.With([&](TRatesInUse::TState& R) {
        if (R.Rates) (AxisNumber == 1 ? R.Rates->BaseSpeedAxe1_raw : R.Rates->BaseSpeedAxe2_raw) = Raw;
        if (AxisNumber == 1) {
            // The rates kept were those of the place left: the axes go on at
            // the sidereal rate until an update for the new place succeeds.
            R.HasGoodRates = false;
            R.Shown.Note = TTrackingNote::None;
        }
    });
    // A guide pulse asked before the next rate update starts from it.
    if (a) a->SetCurrentSpeedRaw(static_cast<std::int32_t>(std::nearbyint(Raw)));
}

// ---------------------------------------------------------------- alt-azimuth rates

// Alt-azimuth tracking runs up to the axis's top speed: by the zenith the
// azimuth of a place turns far faster than any sidereal multiple (some
// 6000"/s a tenth of a degree from it), and an axis held below what it can
// reach left the place behind for good. Beyond its top speed the axis runs at
// it, behind the place, and catches up once the rate is within reach again.
double TAxisThreadRunner::ClampToTrackingRate(int AxisNumber, double ArcsecPerSec) {
    const double bound = ClampToAxisSpeed(AxisNumber, 1e12);
    const bool held = std::isfinite(ArcsecPerSec) && std::fabs(ArcsecPerSec) > bound;
    if (AxisNumber == 1 && FAltazCorrection.SetAzimuthRateHeld(held)) {
        if (held)
            RunnerLogWarning(RunnerFmt("Près du zénith : vitesse azimutale de %1.0f\"/s limitée à %1.0f\"/s", ArcsecPerSec,
                                       bound));
        else
            RunnerLog("Vitesse azimutale de nouveau suivie");
    }
    return ClampToAxisSpeed(AxisNumber, ArcsecPerSec);
}

void TAxisThreadRunner::ComputeAltazTrackingSpeeds(double RA, double Dec, double& AZspeed, double& ELVspeed,
                                                   bool PastTheZenith) const {
    const TGeneral_Parameters& site = FSettings->GenParam;
    const double ha = HourAngleNow(TWestLongitude{site.Longitude_Rad}, RA);
    AltazRatesOfPlace(ha, Dec, site.Latitude_Rad, AZspeed, ELVspeed);
    if (PastTheZenith) ELVspeed = -ELVspeed;
}

void TAxisThreadRunner::ReturnDate_ALTZPosit(TDateTime DateUTC, double Ra_app, double Dec_app, double& AZ,
                                             double& ELV) const {
    const TGeneral_Parameters& site = FSettings->GenParam;
    const THorizontalPlace h =
        RADecToAzElv(Ra_app, Dec_app, TLatitude{site.Latitude_Rad}, TWestLongitude{site.Longitude_Rad}, DateUTC);
    AZ = h.Azimuth;
    ELV = h.Elevation;
}

void TAxisThreadRunner::ReturnDate_RADECPosit(TDateTime DateUTC, double AZ, double ELV, double& Ra_app,
                                              double& Dec_app) const {
    const TGeneral_Parameters& site = FSettings->GenParam;
    const TEquatorialPlace p =
        AzElvToRADec(AZ, ELV, TLatitude{site.Latitude_Rad}, TWestLongitude{site.Longitude_Rad}, DateUTC);
    Ra_app = p.RA;
    Dec_app = p.Dec;
}

// ---------------------------------------------------------------- switches, accessors

void TAxisThreadRunner::SetRefracSpeed(bool Enable) {
    auto rd = FReadings.Hold();
    rd->Astro.RefractionSpeedEnabled = Enable;
}

void TAxisThreadRunner::SetPOMSpeed(bool Enable) {
    bool load;
    {
        auto rd = FReadings.Hold();
        rd->Astro.PointingModelEnabledSpeed = Enable;
        load = Enable && !(IsAltAzMount() ? FModelAltazExists.load() : FModelEQExists.load());
    }
    if (load) LoadPointingModelNow();
}

void TAxisThreadRunner::LoadPointingModelNow() {
    // The model's file is read without holding up the status read.
    if (IsAltAzMount()) {
        LoadPointingModelAltaz();
    } else {
        Tinfos_Astro_Positionner astro;
        RetrieveInfos_ASTRO(astro);
        LoadPointingModelEQ(astro.GermanSideCurrent);
    }
}

void TAxisThreadRunner::SetPOMposition(bool Enable) {
    bool load;
    {
        auto rd = FReadings.Hold();
        rd->Astro.PointingModelEnabled = Enable;
        load = Enable && !(IsAltAzMount() ? FModelAltazExists.load() : FModelEQExists.load());
    }
    if (load) LoadPointingModelNow();
}

double TAxisThreadRunner::IsRevsMount() const {
    if (!IsGermanMount()) return 1.0;
    Tinfos_Astro_Positionner astro;
    RetrieveInfos_ASTRO(astro);
    return DeclinationAxisSense(true, astro.GermanSideCurrent,
                                CurrentSettings()->GenParam.GermanSetup.GermanSideDefineEncDir);
}

void TAxisThreadRunner::GetRADECAppFlip(double& RAFlipApp, double& DECFlipApp) {
    std::lock_guard g(FDestLock);
    RAFlipApp = FRAFlipApp;
    DECFlipApp = FDecFlipApp;
    FAHFlip = HourAngleNow(TWestLongitude{FSettings->GenParam.Longitude_Rad}, FRAFlipApp);
}

}  // namespace zarvik
