// An equatorial mount's rate update (equatorial_rate_update.h).
#include "axis_control/runner/equatorial_rate_update.h"

#include <cmath>
#include <mutex>
#include <utility>

#include "axis_control/axis/axis_single.h"
#include "axis_control/runner/aster_computer.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/tracking_bounds.h"
#include "foundations/astro/angle_units.h"
#include "foundations/logs/event_log.h"

namespace zarvik {

// ---------------------------------------------------------------- equatorial rates

// One rate update of an equatorial mount: both axes' drive velocities and the
// rate terms (arcseconds per second) they were made of.
struct TEquatorialRateUpdate::TEquatorialRates {
    TSpeedvariable Kind = Sidereal_Speed;
    TTrackedObjectRate Object;
    double Base1 = 0.0, Base2 = 0.0;      // the sidereal base, drive units
    double Speed1 = 0.0, Speed2 = 0.0;    // drive units
    double Vect1 = 0.0, Vect2 = 0.0;      // arcseconds per second
    T10Integers Seq1{}, Seq2{};
    bool Failed = false;
    std::string Failure;
    void Fail(std::string Why) {
        if (Failed) return;
        Failed = true;
        Failure = std::move(Why);
    }
};

void TEquatorialRateUpdate::PeriodicEquatorial(TDateTime Now, Tinfos_Astro_Positionner& Copy) {
    FRunner.RetrieveInfos_ASTRO(Copy);
    TEquatorialRates rates = ComposeEquatorialRates(Now, Copy);
    CheckEquatorialRates(rates);
    if (StoreEquatorialRates(Now, rates)) {
        SendTrackingStep(1);
        SendTrackingStep(2);
    }
    PublishEquatorialRates();
}

// The sidereal base, the refraction's and the pointing model's rates and the
// tracked object's, as drive velocities the way the axes run.
TEquatorialRateUpdate::TEquatorialRates TEquatorialRateUpdate::ComposeEquatorialRates(
    TDateTime Now, const Tinfos_Astro_Positionner& Copy) {
    TEquatorialRates r;
    double customRA, customDEC;
    std::shared_ptr<TAsterComputer> aster;
    FRates.With([&](const TRatesInUse::TState& R) {
        const TSpeed_Variable& V = *R.Rates;
        r.Kind = V.TypeSpeed;
        customRA = V.CustomAxe1_assec;
        customDEC = V.CustomAxe2_assec;
        r.Base1 = V.BaseSpeedAxe1_raw;
        r.Base2 = V.BaseSpeedAxe2_raw;
        aster = R.Aster;
    });
    TAxisSingle* a1 = FRunner.Axis(1);
    TAxisSingle* a2 = FRunner.Axis(2);
    const TGermanSide definer = CurrentSettings()->GenParam.GermanSetup.GermanSideDefineEncDir;
    const double revs = (FGerman && Copy.GermanSideCurrent != definer) ? -1.0 : 1.0;
    // Rate terms in arcseconds per second become drive velocities the way the
    // axes run. Axis 1 turns in hour angle: a place moving east (its right
    // ascension growing) is followed slower than the sidereal base, and the
    // counts run with the axis's direction, against it in the south. Axis 2
    // follows the declination with its direction, mirrored on the other pier side.
    const double sign1 = NegateIf(FHemSud, -DirectionSign(a1->DirPositif()));
    const double sign2 = revs * DirectionSign(a2->DirPositif());
    auto raw1 = [&](double asec) { return sign1 * a1->ConvertToRawSpeed(asec); };
    auto raw2 = [&](double asec) { return sign2 * a2->ConvertToRawSpeed(asec); };

    r.Speed1 = r.Base1;
    r.Speed2 = r.Base2;
    if (Copy.RefractionSpeedEnabled) {
        r.Speed1 -= raw1(Copy.SpeedRefracRA);
        r.Speed2 += raw2(Copy.SpeedRefracDEC);
        r.Vect1 += Copy.SpeedRefracRA;
        r.Vect2 += Copy.SpeedRefracDEC;
        AddLogLevel(RunnerFmt("[TP] vitesse de réfraction -> %1.5f\"/s,%1.5f\"/s", -NegateIf(FHemSud, Copy.SpeedRefracRA),
                              revs * Copy.SpeedRefracDEC),
                    Level_4);
    }
    if (Copy.PointingModelEnabledSpeed) {
        r.Speed1 -= raw1(Copy.Speed_POM_RA);
        r.Speed2 -= raw2(Copy.Speed_POM_DEC);
        r.Vect1 += Copy.Speed_POM_RA;
        r.Vect2 += Copy.Speed_POM_DEC;
        AddLogLevel(RunnerFmt("[TP] vitesse de modèle de pointage -> %1.5f\"/s,%1.5f\"/s",
                              -NegateIf(FHemSud, Copy.Speed_POM_RA), -revs * Copy.Speed_POM_DEC),
                    Level_4);
    }
    const TGeneral_Parameters& site = FSettings->GenParam;
    r.Object = TrackedObjectRate(r.Kind, Now, site.Latitude_Rad, site.Longitude_Rad, customRA, customDEC, aster.get(),
                                 kMaxTrackingRateArcsecPerSec);
    if (!r.Object.Valid) {
        r.Fail(r.Object.Failure);
    } else if (r.Kind != Sidereal_Speed) {
        r.Speed1 += raw1(r.Object.RA_speed);
        r.Speed2 += raw2(r.Object.DEC_speed);
        r.Vect1 += r.Object.RA_speed;
        r.Vect2 += r.Object.DEC_speed;
        AddLogLevel("[TP] " + TrackedObjectRateText(r.Kind, r.Object), Level_4);
    }
    return r;
}

// The sum of the terms, and the ten-step sequences it becomes.
void TEquatorialRateUpdate::CheckEquatorialRates(TEquatorialRates& Rates) {
    TAxisSingle* a1 = FRunner.Axis(1);
    TAxisSingle* a2 = FRunner.Axis(2);
    if (!(std::isfinite(Rates.Speed1) && std::isfinite(Rates.Speed2))) Rates.Fail("vitesse non finie");
    // A rate no tracking needs (a client's absurd rate, a term gone wrong)
    // would run the mount away at slew speed under a tracking status: it is
    // a failed computation, not a rate held at the axis's maximum.
    if (!Rates.Failed) {
        const double bound1 = std::fabs(a1->ConvertToRawSpeed(kMaxTrackingRateArcsecPerSec));
        const double bound2 = std::fabs(a2->ConvertToRawSpeed(kMaxTrackingRateArcsecPerSec));
        if (!(std::fabs(Rates.Speed1) <= bound1 && std::fabs(Rates.Speed2) <= bound2))
            Rates.Fail(RunnerFmt("vitesse de suivi au-delà de %1.0f\"/s", kMaxTrackingRateArcsecPerSec));
    }
    AddLog(RunnerFmt("[TP] Diff. vitesse brute -> (%1.2f)  %1.2f   %1.2f | %1.4f\"/s   %1.4f\"/s", Rates.Speed1,
                     Rates.Speed1 - Rates.Base1, Rates.Speed2 - Rates.Base2, Rates.Vect1, Rates.Vect2),
           ColorMessageLog, Level_4);
    if (Rates.Failed) return;
    try {
        TSpeed_Variable::CreatePWMSequence(Rates.Speed1, Rates.Seq1);
        TSpeed_Variable::CreatePWMSequence(Rates.Speed2, Rates.Seq2);
    } catch (const std::exception& e) {
        Rates.Fail(e.what());
    }
}

// Whether the axes have good rates to step through, these or earlier ones.
bool TEquatorialRateUpdate::StoreEquatorialRates(TDateTime Now, const TEquatorialRates& Rates) {
    const bool haveRates = FRates.With([&](TRatesInUse::TState& R) {
        TSpeed_Variable& V = *R.Rates;
        V.LastDate = Now;
        // A failed update keeps the sequences in use: the axes go on at their last rates.
        if (!Rates.Failed) {
            V.SpeedAxe1_raw = Rates.Speed1;
            V.SpeedAxe2_raw = Rates.Speed2;
            V.SpeedPWM_Axis1 = Rates.Seq1;
            V.SpeedPWM_Axis2 = Rates.Seq2;
            V.VectAxe1_Arcsec_sec = Rates.Vect1;
            V.VectAxe2_Arcsec_sec = Rates.Vect2;
            StoreObjectRate(V, Rates.Kind, Rates.Object);
            R.HasGoodRates = true;
        }
        if (!Rates.Failed || !R.HasGoodRates)
            R.Shown.Note = TTrackingNote::None;
        else
            R.Shown.Note = TTrackingNote::KeptRates;
        return R.HasGoodRates;
    });
    if (Rates.Failed)
        RunnerLogError("[TP] Calcul des vitesses de suivi impossible (" + Rates.Failure +
                       (haveRates ? ") : vitesses précédentes conservées" : ") : vitesse sidérale seule"));
    return haveRates;
}

// The velocities a guide pulse starts from are in place before the update is
// published: a pulse asked on seeing it finds them.
void TEquatorialRateUpdate::PublishEquatorialRates() {
    std::int32_t last1 = 0, last2 = 0;
    FRates.With([&](const TRatesInUse::TState& R) {
        last1 = R.Rates->lastRawSpeed_Axis1;
        last2 = R.Rates->lastRawSpeed_Axis2;
    });
    FRunner.Axis(1)->SetCurrentSpeedRaw(last1);
    FRunner.Axis(2)->SetCurrentSpeedRaw(last2);
    FRates.With([](TRatesInUse::TState& R) { PublishSpeedVariable(*R.Rates, R.Rates->LastDate, R.Shown); });
}

void StoreObjectRate(TSpeed_Variable& V, TSpeedvariable Kind, const TTrackedObjectRate& Rate) {
    V.EnableCoord = Rate.HasPlace;
    if (Rate.HasPlace) {
        V.RA2000 = Rate.RA2000;
        V.DEC2000 = Rate.DEC2000;
    }
    if (Kind != Sidereal_Speed) {
        V.RA_speed = Rate.RA_speed;
        V.DEC_speed = Rate.DEC_speed;
    }
    if (Kind == AsterCom_Speed) V.ObjectName = Rate.Name;
}

void PublishSpeedVariable(const TSpeed_Variable& V, TDateTime When, TSpeedVariableInfos& Shown) {
    Shown.TypeSpeed = V.TypeSpeed;
    Shown.HasCoord = V.EnableCoord;
    Shown.LastDate = When;
    Shown.ObjectName = V.ObjectName;
    Shown.RA2000 = V.RA2000;
    Shown.DEC2000 = V.DEC2000;
    Shown.RA_speed = V.RA_speed;
    Shown.DEC_speed = V.DEC_speed;
    Shown.VectAxe1_Arcsec_sec = V.VectAxe1_Arcsec_sec;
    Shown.VectAxe2_Arcsec_sec = V.VectAxe2_Arcsec_sec;
}

// One step of an axis's ten-step sequence, unless a guide pulse holds the axis.
void TEquatorialRateUpdate::SendTrackingStep(int AxisNumber) {
    TAxisSingle* a = FRunner.Axis(AxisNumber);
    if (!a || FRunner.DriveFaultPending()) return;
    if (a->AxisStatus() != Axis_Tracking) {
        FRates.With([&](TRatesInUse::TState& R) {
            (AxisNumber == 1 ? R.Rates->IndexSpeedAxe1 : R.Rates->IndexSpeedAxe2) = 1;
        });
        return;
    }
    std::unique_lock pulse(a->SecPulsG, std::try_to_lock);
    if (!pulse.owns_lock()) return;
    std::int32_t speed = 0;
    std::uint16_t index = 0;
    FRates.With([&](TRatesInUse::TState& R) {
        TSpeed_Variable& V = *R.Rates;
        std::uint16_t& idx = AxisNumber == 1 ? V.IndexSpeedAxe1 : V.IndexSpeedAxe2;
        if (idx < 1 || idx > 10) idx = 1;
        index = idx;
        speed = (AxisNumber == 1 ? V.SpeedPWM_Axis1 : V.SpeedPWM_Axis2)[idx - 1u];
        (AxisNumber == 1 ? V.lastRawSpeed_Axis1 : V.lastRawSpeed_Axis2) = speed;
        idx = static_cast<std::uint16_t>(idx % 10 + 1);
    });
    // Not once a stop has taken the axis (its status goes first, then its
    // velocity): the step would start the axis again after the stop.
    // The velocity changes at the tracking's own pace, not at the last slew's;
    // but an axis still slowing down from a move (an abort, a stop) keeps
    // that move's deceleration until it runs at tracking speeds.
    if (!a->DoWhileStatus(Axis_Tracking, [&] {
            if (AtTrackingSpeed(a->ProfileSpeedArcsec()))
                a->SetProfileAccelerationArcsec(kTrackingAccelArcsecPerSec2);
            a->SetAxisSpeedDirect(speed);
        }))
        return;
    AddLogLevel(RunnerFmt("[TP] %s: vitesse directe : %d (%d)", FRunner.AxisRecordName(AxisNumber).c_str(), speed, index),
                Level_4);
}

}  // namespace zarvik
