// Parking (equatorial and alt-azimuth), the end of a park with its record in
// the settings, the unpark, and the pre-positioning ahead of a satellite pass.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/slew_planning.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/settings_registry.h"
#include "platform/ui_text.h"

namespace zarvik {

namespace {

// A park position must be a place on the sky, whoever asks for it: a
// declination (or elevation) beyond the pole would wind the axis through it,
// and an hour angle beyond half a turn names a place the other way round.
void RefuseParkUnlessPlace(double A, double AMax, double B, double BMax) {
    if (std::isfinite(A) && std::isfinite(B) && std::fabs(A) <= AMax && std::fabs(B) <= BMax) return;
    const std::string text =
        QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Position de parking non valide : parking refusé !");
    RunnerLogError(text);
    throw ExceptionASTRO(text);
}
}  // namespace

bool TAxisThreadRunner::ParkEquatorial(double AH, double Dec) {
    RefuseParkUnlessPlace(AH, kPi, Dec, kHalfPi);
    const double ra = HourAngleNow2Pi(TWestLongitude{FSettings->GenParam.Longitude_Rad}, AH);
    RunnerLog("Parking sur RA_app= " + RadToHMSText(ra) + " DEC_app=" + RadToDMSText(Dec));
    const auto plan = [&] {
        TPlannedMove p{ra, Dec, 0, 0};
        MoveToAxes(true, false, ra, Dec, false, UnknowSideOfPier, p.Destination1, p.Destination2);
        return p;
    };
    if (!StartMove(Gstat_ParkingTo, plan)) return false;
    RunnerLogWarning("Ordre de parking commencé !");
    return true;
}

bool TAxisThreadRunner::ParkAltaz(double AZ, double ELV) {
    RefuseParkUnlessPlace(AZ, std::numeric_limits<double>::max(), ELV, kHalfPi);
    RunnerLog(RunnerFmt("Parking ALTAZ, AZ=%1.1f° ELV=%1.1f°", AZ * kRadToDeg, ELV * kRadToDeg));
    const TWestLongitude lon{FSettings->GenParam.Longitude_Rad};
    const TEquatorialPlace p = AzElvToRADec(AZ, ELV, TLatitude{FSettings->GenParam.Latitude_Rad}, lon, NowUTC());
    return ParkEquatorial(HourAngleNow(lon, p.RA), p.Dec);
}

void TAxisThreadRunner::EndParkActions() {
    TAxisSingle* axes[2] = {Faxis_1.load(), Faxis_2.load()};
    for (int n = 0; n < 2; ++n) {
        axes[n]->DriveObject().Disable_PositionErrorLimit();
        axes[n]->EnableBrake();
        RunnerLogWarning(n == 0 ? "Frein Axe1 fermé !" : "Frein Axe2 fermé !");
    }
    Sleep(500);
    GetinfosAxesFromNow(true);
    TAxisInfosData i1, i2;
    RetrieveInfosAXIS(i1, i2);
    Tinfos_Astro_Positionner astro;
    RetrieveInfos_ASTRO(astro);

    TParkInfos park;
    {
        std::lock_guard g(ProcessRecordsLock());
        TParkInfos& p = GeneralParameters.ParkInfos;
        // The place the axes went to: a park elsewhere than the settings'
        // place (a client's SetPark or the park fields changed meanwhile)
        // would otherwise unpark from a place the mount is not at.
        if (FParkPlace) {
            (FParkPlace->AltAz ? p.AZPark : p.AHPark) = FParkPlace->A;
            (FParkPlace->AltAz ? p.ELVPark : p.DecPark) = FParkPlace->B;
            FParkPlace.reset();
        }
        p.WasParked = true;
        p.DatePark = NowUTC();
        p.AnglePhase1_deg = i1.PhaseAngle_deg;
        p.AnglePhase2_deg = i2.PhaseAngle_deg;
        p.EncoderValue1 = i1.CodeurCount;
        p.EncoderValue2 = i2.CodeurCount;
        p.GermanSidePark = astro.GermanSideCurrent;
        // The axes went to the park place as the sky stood when the park was
        // ordered, and the sky turned on over the slew: what the counts read
        // is where the tube rests, and where the unpark starts from.
        // Kept as the sky place shown, as the park place is: the unpark's
        // reference takes the pointing model off it again.
        p.RestKnown = astro.InfoValid;
        if (p.RestKnown) {
            p.AHRest = astro.AngleHor;
            p.DecRest = astro.Delta_Apparent;
            p.AZRest = astro.AzimuthApp;
            p.ELVRest = astro.HauteurApp;
        }
        GeneralParameters.startupMount = Use_Unpark;
        park = p;
    }
    PublishRecords();
    std::string sideText;
    GermanSideText(park.GermanSidePark, sideText);
    // What the axes went to, in the frame the mount parks in.
    if (IsAltAzMount())
        RunnerLog(RunnerFmt("Park :  AZpark=%f° ELVpark=%f°", park.AZPark * kRadToDeg, park.ELVPark * kRadToDeg));
    else
        RunnerLog(RunnerFmt("Park :  AHpark=%fh DecPark=%f°", park.AHPark, park.DecPark));
    RunnerLog(RunnerFmt("Park Angle -> Axe1:%f° | Axe2:%f°", park.AnglePhase1_deg, park.AnglePhase2_deg));
    RunnerLog(RunnerFmt("Park Enc.  -> Axe1:%d | Axe2:%d", park.EncoderValue1, park.EncoderValue2));
    RunnerLog("Park -> " + sideText);

    // The park record and the next start-up scheme land together or not at
    // all: a half-written record would unpark from a wrong position.
    std::exception_ptr saveFailure;
    try {
        SettingsTransaction t;
        SaveParkRecord(park);
        SaveGeneralParameters();
        t.Commit();
    } catch (...) {
        saveFailure = std::current_exception();
    }
    FParkInfos = park;

    // The axes rest on their brakes, whatever happened to the record.
    for (TAxisSingle* a : axes) a->DriveObject().OpenLoopTraj();
    RunnerLog("Actions de parking terminées");
    if (saveFailure) std::rethrow_exception(saveFailure);
}

void TAxisThreadRunner::ComputeUnparkPosition(TReferenceAstro_Pos& Ref) {
    TAxisInfosData i1, i2;
    RetrieveInfosAXIS(i1, i2);
    Ref = TReferenceAstro_Pos{};
    Ref.DateRef = i1.DateUTC;
    Ref.Axes1_Encoder = i1.CodeurCount;
    Ref.Axes2_Encoder = i2.CodeurCount;
    // Where the axes rest when the park's end read it, else (a record kept
    // without it) the park place.
    const TParkInfos& k = FParkInfos;
    const bool rest = k.RestKnown && std::isfinite(k.AHRest) && std::isfinite(k.DecRest) &&
                      std::isfinite(k.AZRest) && std::isfinite(k.ELVRest);
    const double az = rest ? k.AZRest : k.AZPark, elv = rest ? k.ELVRest : k.ELVPark;
    const double ah = rest ? k.AHRest : k.AHPark, dec = rest ? k.DecRest : k.DecPark;
    Ref.AZ_App = az;
    Ref.ELV_App = elv;
    Ref.AHBeforePOM = ah;
    const TWestLongitude lon{FSettings->GenParam.Longitude_Rad};
    if (IsAltAzMount()) {
        Ref.PierSideRef = UnknowSideOfPier;
        RunnerLog("Déparke de : AZ=" + AzimuthText(az) + " ELV=" + ElevationText(elv));
        const TEquatorialPlace p = AzElvToRADec(az, elv, TLatitude{FSettings->GenParam.Latitude_Rad}, lon, NowUTC());
        Ref.Alpha_App = p.RA;
        Ref.Delta_App = p.Dec;
    } else {
        Ref.PierSideRef = k.GermanSidePark;
        Ref.Alpha_App = HourAngleNow2Pi(lon, ah);
        Ref.Delta_App = dec;
        RunnerLog("Déparke de AH=" + HourAngleHMText(ah) + " Dec=" + RadToDMSTextInt(dec));
    }
    std::string sideText;
    GermanSideText(Ref.PierSideRef, sideText);
    RunnerLog(RunnerFmt("\"Unpark\" depuis position codeurs %d;%d (%s) RA_app=", Ref.Axes1_Encoder, Ref.Axes2_Encoder,
                        sideText.c_str()) +
              RadToHMSText(Ref.Alpha_App) + " DEC_app=" + RadToDMSText(Ref.Delta_App));
}

bool TAxisThreadRunner::UnparkActions() {
    RunnerLogWarning("Début d'action de déparking");
    TAxisSingle* a1 = Faxis_1.load();
    TAxisSingle* a2 = Faxis_2.load();
    // The unpark waits two seconds per axis: a brake that comes meanwhile
    // stops it after the wait it landed in (the axes pause as the runner
    // does, tests shorten both); no brake is released after it.
    const std::uint64_t brakes = BrakesSoFar();
    a1->Sleep = WatchfulSleep(Gstat_Parked, brakes);
    a2->Sleep = a1->Sleep;
    struct TPausesBack {
        TAxisSingle *a1, *a2;
        std::function<void(int)> pause;
        ~TPausesBack() { a1->Sleep = a2->Sleep = pause; }
    } back{a1, a2, Sleep};
    try {
        a1->InitPhaseFromValue_open_brakes_closeloop(FParkInfos.AnglePhase1_deg, FParkInfos.EncoderValue1);
        if (ActionInterrupted(Gstat_Parked, brakes)) throw TActionInterrupted{};
        a2->InitPhaseFromValue_open_brakes_closeloop(FParkInfos.AnglePhase2_deg, FParkInfos.EncoderValue2);
    } catch (const TActionInterrupted&) {
        RunnerLogError("Déparking interrompu : la monture a été freinée");
        return false;
    }
    GetinfosAxesFromNow(false);
    TReferenceAstro_Pos ref;
    ComputeUnparkPosition(ref);
    SetReferenceAstro_Infos(ref, true);
    // The mount tracks only when no brake came: its state first, then the
    // rates, in the start's locked step.
    TMoveStart unpark;
    unpark.SetOut = [&](auto&) {
        if (ActionInterrupted(Gstat_Parked, brakes) || CurrentMoveEnded() ||
            !ChangeState(Gstat_Parked, Gstat_Tracking)) {
            RunnerLogError("Déparking interrompu : la monture a été freinée");
            return TSetOut::NotStarted;
        }
        if (a1->AxisStatus() == Axis_Off && a2->AxisStatus() == Axis_Off) StartSiderealTracking();
        return TSetOut::Started;
    };
    unpark.Replaces = false;  // the park it follows has ended
    if (StartOneMove(unpark) != TSetOut::Started) return false;
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.ParkInfos.WasParked = false;
    }
    PublishRecords();
    FParkInfos.WasParked = false;
    SaveWasParked(false);
    RunnerLogWarning("Fin des actions de déparking");
    return true;
}

bool TAxisThreadRunner::SlewToSatelliteStart() {
    const std::optional<TSatelliteTrackingStruc> first = FSatellitePass.FirstSample();
    if (!first)
        throw ExceptionASTRO(QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                               "Préparation au pointage du satellite : aucune trajectoire n'a "
                                               "été transmise !"));
    const TSatelliteTrackingStruc s0 = *first;
    TAxisSingle* axes[2] = {Faxis_1.load(), Faxis_2.load()};
    const double speeds[2] = {RadToArcsec(s0.SpeedRA), RadToArcsec(s0.SpeedDEC)};
    TRampOffset ramp[2];
    for (int n = 0; n < 2; ++n) {
        double acc = 0.0;
        const double d = axes[n]->ComputeArcsecForAcceleration(speeds[n], acc);
        ramp[n] = PrePositionRampOffset(speeds[n], acc, d);
    }
    const TLatitude lat{FSettings->GenParam.Latitude_Rad};
    const TWestLongitude lon{FSettings->GenParam.Longitude_Rad};
    double az = s0.Azimuth, elv = s0.Elevation;
    TEquatorialPlace start;
    if (IsAltAzMount()) {
        az -= ArcsecToRad(ramp[0].Offset);
        elv += ArcsecToRad(ramp[1].Offset);
        start = AzElvToRADec(az, elv, lat, lon, NowUTC());
    } else {
        start = AzElvToRADec(az, elv, lat, lon, NowUTC());
        start.RA += ArcsecToRad(ramp[0].Offset);
        start.Dec += ArcsecToRad(ramp[1].Offset);
        NormalizeAngle2Pi(start.RA);
    }
    for (int n = 0; n < 2; ++n)
        RunnerLog(std::string(n == 0 ? "AXE1 -> " : "AXE2 -> ") +
                  RunnerFmt("Vitesse=%1.1f arcsec/sec, Acceleration=%1.1f arcsec/sec², Decalage acc=%1.1f arcsec, "
                            "temps=%1.1f sec, Decalage total=%1.1f arcsec",
                            ramp[n].Speed, ramp[n].Acceleration, ramp[n].RampDistance, ramp[n].RampTime,
                            ramp[n].Offset));
    RunnerLog(RunnerFmt("Préparation au pointage du satellite (ALPHA=%s,DELTA=%s) AZ=%1.3f° ELV=%1.3f°",
                        RadToHMSText(start.RA).c_str(), RadToDMSText(start.Dec).c_str(), az * kRadToDeg,
                        elv * kRadToDeg));
    // A fork's pass goes on from where the pre-positioning leaves the hour
    // angle: the pre-positioning takes the way round that keeps the pass
    // within the cables too.
    double span[2] = {0.0, 0.0};
    if (FSettings->GenParam.MounType == Equatorial_ForkMount) {
        const TASatelliteTrackingStruc samples = FSatellitePass.Trajectory();
        double previous = std::numeric_limits<double>::quiet_NaN(), along = 0.0;
        for (const TSatelliteTrackingStruc& s : samples) {
            const double ha = HourAngle(s.DateUTC, lon, s.RA_App);
            if (!std::isfinite(ha)) continue;
            if (std::isfinite(previous)) along += AngleDiffPi(ha, previous);
            previous = ha;
            span[0] = std::min(span[0], along);
            span[1] = std::max(span[1], along);
        }
    }
    const auto plan = [&] {
        TPlannedMove p{start.RA, start.Dec, 0, 0};
        FForkSpanAfterArrival[0] = span[0];
        FForkSpanAfterArrival[1] = span[1];
        struct TSpanEnds {
            double* Span;
            ~TSpanEnds() { Span[0] = Span[1] = 0.0; }
        } spanEnds{FForkSpanAfterArrival};
        MoveToAxes(false, false, start.RA, start.Dec, FSatellitePass.ForceStartSide(), FSatellitePass.StartSide(),
                   p.Destination1, p.Destination2);
        return p;
    };
    if (!StartMove(Gstat_SlewToSatellite, plan)) return false;
    RunnerLogWarning("Ordre de positionnement de la monture pour suivi de satellite en cours...");
    return true;
}

}  // namespace zarvik
