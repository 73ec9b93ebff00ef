// The alt-azimuth mount's locked target: locked by a sync or a slew, released
// for a while after a hand-pad move or a guide pulse, moved at the tracked
// object's rate (the PID that keeps the mount on it is TAltazCorrection).
#include <algorithm>
#include <cmath>

#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_log.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/logs/event_log.h"

namespace zarvik {

void TAxisThreadRunner::SetLockedRA_DEC(double RA_app, double DEC_app) {
    {
        auto rd = FReadings.Hold();
        TResetPosAZ& T = rd->Astro.TargetCpt;
        T.TargetRA_app = RA_app;
        T.TargetDEC_app = DEC_app;
        T.ValueSec = -2.0;  // the correction waits 2 s of tracking
        T.TypeResetAZ = AZRes_SlewSync;
        T.ValidTarget = true;
    }
    // A new lock ends the remark of a target lost before.
    FAltazCorrection.SetTargetLostTold(false);
    FRates.SetNote(TTrackingNote::None);
    const std::string text = RunnerFmt("Coordonnée RA/DEC Altaz de Suivi (SetLockedRA_DEC) %s  %s",
                                       RadToHMSText(RA_app).c_str(), RadToDMSText(DEC_app).c_str());
    ConsoleTrace(text);
    AddLogMsg(text);
}

void TAxisThreadRunner::ReleaseAltazTarget(double TimeSec, TResetTypeAZ Why) {
    auto rd = FReadings.Hold();
    rd->Astro.TargetCpt.ValueSec = -TimeSec;
    rd->Astro.TargetCpt.TypeResetAZ = Why;
}

bool TAxisThreadRunner::GuideAltazTarget(double dRA, double dDec) {
    auto rd = FReadings.Hold();
    TResetPosAZ& T = rd->Astro.TargetCpt;
    // A target to be taken again after a hand-pad move is no place to move.
    if (!T.ValidTarget || T.TypeResetAZ == AZRes_HandPaddle || !std::isfinite(dRA) || !std::isfinite(dDec))
        return false;
    T.TargetRA_app = std::fmod(T.TargetRA_app + dRA + kTwoPi, kTwoPi);
    T.TargetDEC_app = std::clamp(T.TargetDEC_app + dDec, -kHalfPi, kHalfPi);
    // The correction waits for the pulse's end (the count runs only while the
    // mount tracks) and half a second more: the axes run the pulse's rates.
    T.ValueSec = std::min(T.ValueSec, -0.5);
    return true;
}

bool TAxisThreadRunner::AltazAxisRatesOfSkyRates(double RARate, double DecRate, double& AzRate,
                                                 double& ElvRate) const {
    Tinfos_Astro_Positionner astro;
    RetrieveInfos_ASTRO(astro);
    const TGeneral_Parameters& site = FSettings->GenParam;
    const TLatitude lat{site.Latitude_Rad};
    const TWestLongitude lon{site.Longitude_Rad};
    const TDateTime now = NowUTC();
    // The change of the horizontal place for a small step of each coordinate.
    const double step = ArcsecToRad(10.0);
    const double ra = astro.Alpha_Apparent, dec = std::clamp(astro.Delta_Apparent, -kHalfPi + step, kHalfPi - step);
    const THorizontalPlace p = RADecToAzElv(ra, dec, lat, lon, now);
    const THorizontalPlace east = RADecToAzElv(ra + step, dec, lat, lon, now);
    const THorizontalPlace north = RADecToAzElv(ra, dec + step, lat, lon, now);
    const double azPerRA = std::remainder(east.Azimuth - p.Azimuth, kTwoPi) / step;
    const double azPerDec = std::remainder(north.Azimuth - p.Azimuth, kTwoPi) / step;
    const double elvPerRA = (east.Elevation - p.Elevation) / step;
    const double elvPerDec = (north.Elevation - p.Elevation) / step;
    AzRate = azPerRA * RARate + azPerDec * DecRate;
    ElvRate = elvPerRA * RARate + elvPerDec * DecRate;
    // Past the zenith the elevation axis turns the other way.
    if (astro.PastTheZenith) ElvRate = -ElvRate;
    return std::isfinite(AzRate) && std::isfinite(ElvRate);
}

void TAxisThreadRunner::SetLockedRA_DEC2CurrentPos(double TimeSec) {
    ReleaseAltazTarget(TimeSec, AZRes_HandPaddle);
    const std::string text = RunnerFmt("SetLockedRA_DEC2CurrentPos -> %1.1f sec ", TimeSec);
    ConsoleTrace(text);
    AddLogMsg(text);
}

void TAxisThreadRunner::SetPidAltaz(bool Enable) {
    auto rd = FReadings.Hold();
    rd->Astro.TargetCpt.ValidTarget = Enable;
}

void TAxisThreadRunner::SetspeedAZ_ASTRO(const Tinfos_Astro_Positionner& I) {
    auto rd = FReadings.Hold();
    Tinfos_Astro_Positionner& A = rd->Astro;
    A.AZspeed_arcsec_sec = I.AZspeed_arcsec_sec;
    A.ELVspeed_arcsec_sec = I.ELVspeed_arcsec_sec;
    A.ErrAZarcsec = I.ErrAZarcsec;
    A.ErrELVarcsec = I.ErrELVarcsec;
    A.TargetCpt.AZContribs = I.TargetCpt.AZContribs;
    A.TargetCpt.ELVContribs = I.TargetCpt.ELVContribs;
}

// Under the readings' lock (the status read). A rate that cannot be computed, or
// that no tracking needs, leaves the target where it is.
void TAxisThreadRunner::ComputeSpecialCoorSpeedAZ(double& DatePreviousUTC, TDateTime DateUTC,
                                                  double& Alpha_Apparent_target, double& Delta_Apparent_target) {
    TSpeedvariable kind;
    double customRA = 0.0, customDEC = 0.0;
    std::shared_ptr<TAsterComputer> aster;
    const bool created = FRates.With([&](const TRatesInUse::TState& R) {
        if (!R.Rates) return false;
        kind = R.Rates->TypeSpeed;
        customRA = R.Rates->CustomAxe1_assec;
        customDEC = R.Rates->CustomAxe2_assec;
        aster = R.Aster;
        return true;
    });
    if (!created) return;
    if (DatePreviousUTC == -1.0) {
        DatePreviousUTC = DateUTC;
        return;
    }
    const TGeneral_Parameters& site = FSettings->GenParam;
    const TTrackedObjectRate rate = TrackedObjectRate(kind, DateUTC, site.Latitude_Rad, site.Longitude_Rad, customRA,
                                                      customDEC, aster.get(), kMaxTrackingRateArcsecPerSec);
    FRates.With([&](TRatesInUse::TState& R) {
        if (R.Rates) {
            if (rate.Valid) StoreObjectRate(*R.Rates, kind, rate);
            PublishSpeedVariable(*R.Rates, DateUTC, R.Shown);
        }
    });
    if (rate.Valid && kind != Sidereal_Speed) {
        ConsoleTrace(TrackedObjectRateText(kind, rate));
        const double dt = (DateUTC - DatePreviousUTC) * 86400.0;
        Alpha_Apparent_target += ArcsecToRad(rate.RA_speed) * dt;
        Delta_Apparent_target += ArcsecToRad(rate.DEC_speed) * dt;
        ConsoleTrace(RunnerFmt("Speed Target %s  %s", RadToHMSText(Alpha_Apparent_target).c_str(),
                               RadToDMSText(Delta_Apparent_target).c_str()));
    }
    DatePreviousUTC = DateUTC;
}

}  // namespace zarvik
