// Slews: planning of both axes' destinations (elevation limit, inverse
// pointing model, pier side, way round, lead), their start, the side of the
// pier a destination gives and the slew speed.
#include <cmath>
#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>

#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/order_rules.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/sky_geometry.h"
#include "axis_control/runner/slew_planning.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "motion_link/ion_module.h"
#include "platform/ui_text.h"

namespace zarvik {

namespace {

// A destination count that can go to a drive, or a refusal: nothing that is
// not a finite 32-bit count is ever commanded.
std::int32_t DestinationCount(double Counts, const char* AxisText) {
    const double r = std::nearbyint(Counts);
    if (!std::isfinite(r) || r < double(std::numeric_limits<std::int32_t>::min()) ||
        r > double(std::numeric_limits<std::int32_t>::max()))
        throw ExceptionASTRO(platform::toldFormat(
            TAxisThreadRunner::kRunnerTexts,
            QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Destination codeur %1 non valide (%2) : pointage refusé !"),
            {AxisText, RunnerFmt("%g", Counts)}));
    return static_cast<std::int32_t>(r);
}

}  // namespace

double TAxisThreadRunner::RadiansPerCount(int AxisNumber) const {
    const THardware_Parameters& p = AxisNumber == 1 ? FSettings->HWParam_Axe1 : FSettings->HWParam_Axe2;
    return kTwoPi / double(p.ParamsMiscION.NbStepsPerTour);
}

double TAxisThreadRunner::SlewSpeedDegSec(int AxisNumber) const {
    const double forced = AxisNumber == 1 ? FForcedSpeedDegSec1.load() : FForcedSpeedDegSec2.load();
    if (forced > 0.0) return forced;
    return AxisNumber == 1 ? FSettings->HWParam_Axe1.MaxSpeedDegSec : FSettings->HWParam_Axe2.MaxSpeedDegSec;
}

void TAxisThreadRunner::ForceSpeedTo(double MaxSpeedDegSec) {
    if (!(std::isfinite(MaxSpeedDegSec) && MaxSpeedDegSec > 0.0)) {
        RunnerLogError(RunnerFmt("Vitesse de pointage non valide ignorée : %g°/sec", MaxSpeedDegSec));
        return;
    }
    FForcedSpeedDegSec1 = MaxSpeedDegSec;
    FForcedSpeedDegSec2 = MaxSpeedDegSec;
    // The axes check every speed against their own maximum: it follows.
    for (TAxisSingle* a : {Faxis_1.load(), Faxis_2.load()})
        if (a) a->SetMaxSpeedDegSec(MaxSpeedDegSec);
    RunnerLog(RunnerFmt("Vitesse de pointage forcée à %1.2f°/sec", MaxSpeedDegSec));
}

std::pair<double, double> TAxisThreadRunner::ForcedSpeeds() const {
    return {FForcedSpeedDegSec1.load(), FForcedSpeedDegSec2.load()};
}

void TAxisThreadRunner::RestoreForcedSpeeds(const std::pair<double, double>& Speeds) {
    const auto valid = [](double v) { return std::isfinite(v) && v > 0.0; };
    FForcedSpeedDegSec1 = valid(Speeds.first) ? Speeds.first : 0.0;
    FForcedSpeedDegSec2 = valid(Speeds.second) ? Speeds.second : 0.0;
    for (int n : {1, 2})
        if (TAxisSingle* a = (n == 1 ? Faxis_1 : Faxis_2).load(); a && valid(SlewSpeedDegSec(n)))
            a->SetMaxSpeedDegSec(SlewSpeedDegSec(n));
}

void TAxisThreadRunner::DestinationPierSide(const Tinfos_Astro_Positionner& Astro, double RA, TFlipFashion& Flip,
                                            TGermanSide& Side) const {
    if (!IsGermanMount()) return;
    const double h = HourAngle(NowUTC(), TWestLongitude{FSettings->GenParam.Longitude_Rad}, RA);
    // The clearances as last published: a change made while connected holds at the next slew.
    const TSettings live = CurrentSettings();
    const std::int32_t east = live->GenParam.GermanSetup.Degt_Est_Min;
    const std::int32_t west = live->GenParam.GermanSetup.Degt_West_Min;
    RunnerLog(RunnerFmt("Destination \"sideOfPier\" -> AH destination : %1.2fh  (%1.2fm)  (RA_app = %s)", RadToHours(h),
                        RadToHours(h) * 60.0, RadToHMSTextInt(RA).c_str()));
    RunnerLog(RunnerFmt("Destination \"sideOfPier\" -> Degagement Est de %d minutes, Degagement Ouest de %d minutes",
                        east, west));
    const auto d = DestinationPierSideFor(Astro.GermanSideCurrent, h, east, west);
    if (!d) {
        RunnerLogWarning("Destination \"sideOfPier\" -> Pas de retournement de monture Allemande !");
        return;
    }
    Flip = d->Flip;
    Side = d->Side;
    RunnerLogWarning(d->Flip == FlipWest_2_East ? "Destination \"sideOfPier\" -> Retournement de l'Ouest du pied vers l'Est"
                                                : "Destination \"sideOfPier\" -> Retournement de l'Est du pied vers l'Ouest");
}

TGermanSide TAxisThreadRunner::DestinationSideOfPier(double RA_app, double) const {
    if (!IsGermanMount()) return UnknowSideOfPier;
    Tinfos_Astro_Positionner astro;
    RetrieveInfos_ASTRO(astro);
    TFlipFashion flip = NoFlip;
    TGermanSide side = astro.GermanSideCurrent;
    DestinationPierSide(astro, RA_app, flip, side);
    return side;
}

// Where an equatorial mount is to point: the place through the inverse
// pointing model, and the side of the pier it ends on.
struct TAxisThreadRunner::TEquatorialSlewTarget {
    bool UseModel = false;
    double RA = 0.0, Dec = 0.0;
    TPierDecision Decision;
};

void TAxisThreadRunner::MoveToAxes(bool SkipModel, bool FlipOtherSide, double RA, double Dec, bool ImposeSide,
                                   TGermanSide Side, std::int32_t& Destination1, std::int32_t& Destination2) {
    const TDateTime now = CheckSlewDestination(RA, Dec);
    if (!Faxis_1.load() || !Faxis_2.load())
        throw std::runtime_error(QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "MoveToAxes : axes non connectés"));
    bool modelEnabled = false;
    TGermanSide current = UnknowSideOfPier;
    {
        auto rd = FReadings.Hold();
        modelEnabled = rd->Astro.PointingModelEnabled;
        current = rd->Astro.GermanSideCurrent;
    }
    if (IsAltAzMount()) {
        PlanAltazSlew(RA, Dec, now, modelEnabled, Destination1, Destination2);
        return;
    }
    // The side is decided on one reading and the travel counted from a later
    // one: a move under way (the one this replaces) may have turned the tube
    // over the pier between them. The travel then starts from the other side
    // than the one decided on, and the axes would end elsewhere than the
    // place; the side is decided again from the reading the travel starts from.
    constexpr int kPlannings = 3;
    for (int planning = 1;; ++planning) {
        const TEquatorialSlewTarget target =
            EquatorialSlewTarget(RA, Dec, now, modelEnabled && !SkipModel, current, ImposeSide, Side, FlipOtherSide);
        if (FTestHooks->PierSideDecidedHook) FTestHooks->PierSideDecidedHook();
        const TGermanSide read = PlanEquatorialSlew(target, now, current, Destination1, Destination2);
        if (!IsGermanMount() || read == current || planning == kPlannings) return;
        RunnerLogWarning("Côté du pied changé pendant la préparation du mouvement : nouveau calcul");
        current = read;
    }
}

std::optional<platform::TToldText> TAxisThreadRunner::SlewDestinationRefusal(double RA, double Dec) const {
    if (!std::isfinite(RA) || !std::isfinite(Dec))
        return platform::toldText(kRunnerTexts, QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                                                  "Coordonnées de pointage non valides : pointage refusé !"));
    const TLatitude lat{FSettings->GenParam.Latitude_Rad};
    const TWestLongitude lon{FSettings->GenParam.Longitude_Rad};
    const THorizontalPlace h = RADecToAzElv(RA, Dec, lat, lon, NowUTC());
    const TSettings live = CurrentSettings();
    return ElevationRefusal(live->GenParam.Enable_ElvChk, h.Elevation, live->GenParam.ELEV_Min_rad);
}

// A place that can be pointed at: finite, and above the elevation limit now.
// Its horizontal place is kept for the move; the date it was judged at is returned.
TDateTime TAxisThreadRunner::CheckSlewDestination(double RA, double Dec) {
    const TLatitude lat{FSettings->GenParam.Latitude_Rad};
    const TWestLongitude lon{FSettings->GenParam.Longitude_Rad};
    if (!std::isfinite(RA) || !std::isfinite(Dec)) {
        const std::string text =
            QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Coordonnées de pointage non valides : pointage refusé !");
        RunnerLogError(text);
        throw ExceptionASTRO(text);
    }
    RunnerLog(RunnerFmt("MoveToAxes  RA=%s DEC=%s LAT=%1.4f LONG=%1.4f", RadToHMSText(RA).c_str(),
                        RadToDMSText(Dec).c_str(), lat.Rad * kRadToDeg, lon.Rad * kRadToDeg));
    const TDateTime now = NowUTC();
    const THorizontalPlace h = RADecToAzElv(RA, Dec, lat, lon, now);
    FDestination_AZ = h.Azimuth;
    FDestination_ELV = h.Elevation;

    // The live limit, as tracking reads it: a limit changed while connected holds at once.
    const TSettings live = CurrentSettings();
    if (const auto refusal =
            ElevationRefusal(live->GenParam.Enable_ElvChk, FDestination_ELV, live->GenParam.ELEV_Min_rad)) {
        RunnerLogError(refusal->French);
        throw ExceptionASTRO(*refusal);
    }
    return now;
}

void TAxisThreadRunner::KeepLimitActionAboveElevationLimit(double HourAngle, double Dec, double dRA, double dDec) {
    const TSettings live = CurrentSettings();
    const double limit = live->GenParam.ELEV_Min_rad;
    if (!live->GenParam.Enable_ElvChk) return;
    const double lowest = LowestElevationOnTravel(FSettings->GenParam.Latitude_Rad, HourAngle, Dec, -dRA, dDec,
                                                  SlewSpeedDegSec(1) * kDegToRad, SlewSpeedDegSec(2) * kDegToRad);
    if (lowest >= limit) return;
    const platform::TToldText text = platform::toldFormat(
        "zarvik::TAxisThreadRunner",
        QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                          "Action de la limite annulée : son trajet passerait sous la hauteur limite (%1°<%2°), le "
                          "télescope reste arrêté !"),
        {RunnerFmt("%1.1f", lowest * kRadToDeg), RunnerFmt("%1.1f", limit * kRadToDeg)});
    RunnerLogError("[TP] " + text.French);
    FDoFlipMount = NoFlip;
    // The limit's state ends as a stop of tracking's would.
    StopSideralMvt();
    throw ExceptionASTRO(text);
}

// An alt-azimuth mount: the horizontal travel, led by where the place will be
// when the slower axis arrives.
void TAxisThreadRunner::PlanAltazSlew(double RA, double Dec, TDateTime Now, bool ModelEnabled,
                                      std::int32_t& Destination1, std::int32_t& Destination2) {
    const TLatitude lat{FSettings->GenParam.Latitude_Rad};
    const TWestLongitude lon{FSettings->GenParam.Longitude_Rad};
    TAxisSingle* a1 = Faxis_1.load();
    TAxisSingle* a2 = Faxis_2.load();
    const double rpc1 = RadiansPerCount(1), rpc2 = RadiansPerCount(2);
    const double sign1 = DirectionSign(a1->DirPositif()), sign2 = DirectionSign(a2->DirPositif());
    const double speed1 = SlewSpeedDegSec(1), speed2 = SlewSpeedDegSec(2);

    const bool useModel = ModelEnabled && FModelAltazExists.load() && PointingModelRunnerALTAZ;
    FDestination_RA = RA;
    FDestination_DEC = Dec;
    double wRA = RA, wDec = Dec;
    FDoFlipMount = NoFlip;
    if (useModel) {
        double az = 0.0, elv = 0.0;
        PointingModelRunnerALTAZ->PointingModel_Correction_AltazInverse(FDestination_AZ, FDestination_ELV, az, elv);
        FDestination_AZ = az;
        FDestination_ELV = elv;
        PointingModelRunnerALTAZ->PointingModel_Correction_RADECInverse(RA, Dec, wRA, wDec);
    }
    GetinfosAxesFromNow(false);
    double dAZ = 0.0, dELV = 0.0;
    std::int32_t c1 = 0, c2 = 0;
    {
        auto rd = FReadings.Hold();
        double curAz = useModel ? rd->Astro.AzimuthAppBeforePOM : rd->Astro.AzimuthApp;
        double curElv = useModel ? rd->Astro.HauteurAppBeforePOM : rd->Astro.HauteurApp;
        c1 = rd->Axis1.CodeurCount;
        c2 = rd->Axis2.CodeurCount;
        // Past the zenith (the hand pad may take the elevation axis there)
        // the place reads folded back over it, azimuth turned half round:
        // the travel runs from where the axes stand.
        if (AltazPastTheZenith(rd->Reference, sign2 * rpc2, c2)) {
            curElv = kPi - curElv;
            curAz -= kPi;
            NormalizeAngle2Pi(curAz);
        }
        dAZ = AzimuthTravel(FDestination_AZ, curAz);
        dELV = FDestination_ELV - curElv;
    }
    FMoveFrom[0] = c1;
    FMoveFrom[1] = c2;
    const double azCounts = dAZ / rpc1, elvCounts = dELV / rpc2;
    const double t1 = a1->ReturnTimeMove(speed1, azCounts);
    const double t2 = a2->ReturnTimeMove(speed2, elvCounts);
    const bool azimuthLeads = !(t2 >= t1);
    const TAltazLead lead = AltazLeadIteration(
        azCounts, elvCounts, azimuthLeads,
        [&](double counts) {
            return azimuthLeads ? a1->ReturnTimeMove(speed1, counts) : a2->ReturnTimeMove(speed2, counts);
        },
        [&](double seconds) {
            const THorizontalPlace p = RADecToAzElv(wRA, wDec, lat, lon, Now + SecondsToDays(seconds));
            return THorizontalShift{p.Azimuth, p.Elevation};
        },
        THorizontalShift{FDestination_AZ, FDestination_ELV}, a1->GetResolution(), a2->GetResolution());
    if (!lead.Converged)
        RunnerLogWarning(RunnerFmt("Avance de pointage non convergée aprés %d itérations", lead.Iterations));
    // The azimuth axis runs the way its direction says: with DirPositif
    // cleared the counts fall as the azimuth grows.
    Destination1 = DestinationCount(double(c1) + sign1 * lead.AzimuthCounts, "AZ");
    Destination2 = DestinationCount(sign2 * lead.ElevationCounts + double(c2), "ELV");
    RunnerLogWarning(RunnerFmt("(iter=%d) Diff. AZ= %s pas, Diff. ELV= %s pas", lead.Iterations,
                               IntToStrGrouped(DestinationCount(lead.AzimuthCounts, "AZ")).c_str(),
                               IntToStrGrouped(DestinationCount(lead.ElevationCounts, "ELV")).c_str()));
}

TAxisThreadRunner::TEquatorialSlewTarget TAxisThreadRunner::EquatorialSlewTarget(double RA, double Dec, TDateTime Now,
                                                                                 bool ModelWanted, TGermanSide Current,
                                                                                 bool ImposeSide, TGermanSide Side,
                                                                                 bool FlipOtherSide) {
    const TWestLongitude lon{FSettings->GenParam.Longitude_Rad};
    TEquatorialSlewTarget t;
    t.UseModel = ModelWanted && FModelEQExists.load() && PointingModelRunnerEQ;
    t.RA = RA;
    t.Dec = Dec;
    if (t.UseModel) {
        double dra = 0.0, ddec = 0.0;
        PointingModelRunnerEQ->PointingModel_CorrectionInverse(Current, RA, Dec, t.RA, t.Dec, dra, ddec);
        RunnerLog(RunnerFmt("Position requise apres modèle de pointage : %s %s", RadToHMSText(t.RA).c_str(),
                            RadToDMSText(t.Dec).c_str()));
    }
    FDestination_RA = t.RA;
    FDestination_DEC = t.Dec;
    FDestination_AH = HourAngle(Now, lon, t.RA);
    FDoFlipMount = NoFlip;
    RunnerLog(RunnerFmt("RA=%1.3f \"/pas, DEC=%1.3f \"/pas", RadToArcsec(RadiansPerCount(1)),
                        RadToArcsec(RadiansPerCount(2))));

    t.Decision = TPierDecision{NoFlip, Current};
    if (IsGermanMount()) {
        if (ImposeSide || FlipOtherSide) {
            t.Decision = DecideGermanFlip(Current, ImposeSide, Side, FlipOtherSide, 0.0, 0, 0);
        } else {
            Tinfos_Astro_Positionner astro;
            RetrieveInfos_ASTRO(astro);
            DestinationPierSide(astro, t.RA, t.Decision.Flip, t.Decision.Side);
        }
    }
    FDoFlipMount = t.Decision.Flip;
    if (t.Decision.Flip != NoFlip && t.UseModel) {
        double dra = 0.0, ddec = 0.0;
        PointingModelRunnerEQ->CorrectionInverseSide(t.Decision.Side, RA, Dec, t.RA, t.Dec, dra, ddec);
        FDestination_RA = t.RA;
        FDestination_DEC = t.Dec;
        RunnerLog(RunnerFmt("Retournement de monture, décalage modèle de pointage -> DAH=%1.1f arcmin DDEC=%1.1f arcmin",
                            RadToArcsec(dra) / 60.0, RadToArcsec(ddec) / 60.0));
    }
    return t;
}

// The equatorial travel from where the mount points now, led by the sky's
// turn during the slew, as both axes' destination counts.
TGermanSide TAxisThreadRunner::PlanEquatorialSlew(const TEquatorialSlewTarget& Target, TDateTime Now,
                                                  TGermanSide Current, std::int32_t& Destination1,
                                                  std::int32_t& Destination2) {
    const TWestLongitude lon{FSettings->GenParam.Longitude_Rad};
    TAxisSingle* a1 = Faxis_1.load();
    TAxisSingle* a2 = Faxis_2.load();
    const double rpc1 = RadiansPerCount(1), rpc2 = RadiansPerCount(2);
    const double sign1 = DirectionSign(a1->DirPositif()), sign2 = DirectionSign(a2->DirPositif());
    GetinfosAxesFromNow(false);
    double curRA = 0.0, curDec = 0.0;
    std::int32_t c1 = 0, c2 = 0;
    TGermanSide read = Current;
    double axisHA = std::numeric_limits<double>::quiet_NaN();
    {
        auto rd = FReadings.Hold();
        curRA = Target.UseModel ? rd->Astro.RA_BeforePOM : rd->Astro.Alpha_Apparent;
        curDec = Target.UseModel ? rd->Astro.DEC_BeforePOM : rd->Astro.Delta_Apparent;
        // A fork whose declination axis stands past the pole (a homing's
        // search or the hand took it there) points at the place read folded
        // back over the pole; its travel is counted from where the axes
        // stand, or the declination would move the wrong way by twice the
        // distance past the pole. The travel brings the axis back this side.
        if (!IsGermanMount() && std::fabs(rd->Astro.Delta_AppNFlip) > kPi / 2.0) {
            curRA = rd->Astro.Alpha_AppNFlip;
            NormalizeAngle2Pi(curRA);
            curDec = rd->Astro.Delta_AppNFlip;
            RunnerLogWarning("Axe Delta au-delà du pôle : trajet compté depuis la position des axes");
        }
        c1 = rd->Axis1.CodeurCount;
        c2 = rd->Axis2.CodeurCount;
        read = rd->Astro.GermanSideCurrent;
        if (FSettings->GenParam.MounType == Equatorial_ForkMount) axisHA = ForkAxisHourAngle(rd->Reference, c1);
    }
    FMoveFrom[0] = c1;
    FMoveFrom[1] = c2;
    RunnerLog(RunnerFmt("Position courante (avant modèle de pointage) : %s %s", RadToHMSText(curRA).c_str(),
                        RadToDMSText(curDec).c_str()));
    RunnerLog(RunnerFmt("Position à pointer: %s %s", RadToHMSText(Target.RA).c_str(), RadToDMSText(Target.Dec).c_str()));

    TEquatorialTravelInput in;
    in.Mount = FSettings->GenParam.MounType;
    in.Flip = Target.Decision.Flip;
    in.SouthernSite = FHemSud;
    in.Axis2DirPositif = a2->DirPositif();
    in.TargetRA = Target.RA;
    in.TargetDec = Target.Dec;
    in.CurrentRA = curRA;
    in.CurrentDec = curDec;
    in.DestinationHourAngle = FDestination_AH;
    in.CurrentHourAngle = HourAngle(Now, lon, curRA);
    if (std::isfinite(axisHA)) {
        // The place read and the axis differ by whole turns (and by the
        // moment of the reading): the axis's turns on the hour angle now.
        in.AxisHourAngle = in.CurrentHourAngle + kTwoPi * std::nearbyint((axisHA - in.CurrentHourAngle) / kTwoPi);
        in.HourAngleBeyond12h = HoursToRad(std::max(0, CurrentSettings()->GenParam.ForkAHBeyond12h_Min) / 60.0);
        in.SpanAfterLow = FForkSpanAfterArrival[0];
        in.SpanAfterHigh = FForkSpanAfterArrival[1];
    }
    const TEquatorialTravel travel = EquatorialTravel(in);
    if (std::isfinite(axisHA)) {
        const double end = in.AxisHourAngle - travel.dRA;
        RunnerLog(RunnerFmt("Monture à fourche : axe AH de %1.3fh à %1.3fh (au-delà de 12h permis : %d min)",
                            in.AxisHourAngle * 12.0 / kPi, end * 12.0 / kPi,
                            CurrentSettings()->GenParam.ForkAHBeyond12h_Min));
    }
    if (const std::uint64_t limitMove = FLimitActionMove.load(); limitMove != 0 && limitMove == FCurrentMoveId.load())
        KeepLimitActionAboveElevationLimit(in.CurrentHourAngle, curDec, travel.dRA, travel.dDec);

    double counts1 = NegateIf(FHemSud, travel.dRA / rpc1);
    const std::int32_t lead = a1->RAStepsMore(SlewSpeedDegSec(1), counts1);
    counts1 -= NegateIf(FHemSud, double(lead));
    const double counts2 = travel.dDec / rpc2;
    // The hour-angle axis runs the way its direction says: with DirPositif
    // set the counts grow with the hour angle, so a growing right ascension
    // takes falling counts (with it cleared, the counts follow the right
    // ascension). Tracking and the status read use the same sense.
    Destination1 = DestinationCount(double(c1) - sign1 * counts1, "RA");
    Destination2 = DestinationCount(sign2 * counts2 + double(c2), "DEC");
    if (IsGermanMount() && Current != FSettings->GenParam.GermanSetup.GermanSideDefineEncDir) {
        Destination2 = DestinationCount(double(c2) - sign2 * counts2, "DEC");
        RunnerLog("Retournement effectué : inversion de sens de déplacement en Delta");
    }
    RunnerLogWarning(RunnerFmt("Diff. RA= %s pas, Diff. DEC= %s pas", IntToStrGrouped(DestinationCount(counts1, "RA")).c_str(),
                               IntToStrGrouped(DestinationCount(counts2, "DEC")).c_str()));
    AddLogLevel(RunnerFmt("Decalages RA= %1.1f °, DEC= %1.1f °",
                          counts1 / double(FSettings->HWParam_Axe1.ParamsMiscION.NbStepsPerTour) * 360.0,
                          counts2 / double(FSettings->HWParam_Axe2.ParamsMiscION.NbStepsPerTour) * 360.0),
                Level_4);
    RunnerLog(RunnerFmt("Destination codeur RA= %s (nbre de pas du au temps de pointage= %s)",
                        IntToStrGrouped(Destination1).c_str(), IntToStrGrouped(lead).c_str()));
    RunnerLog(RunnerFmt("Destination codeur DEC= %s", IntToStrGrouped(Destination2).c_str()));
    return read;
}

void TAxisThreadRunner::SetMoveBound(double Seconds) {
    const double margin = std::max(0.0, MoveEndMarginSec.load());
    const double bound = (std::isfinite(Seconds) ? kMoveTimeFactor * Seconds : 0.0) + margin;
    FMoveBoundSec = bound;
    FMoveDeadlineNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          (std::chrono::steady_clock::now() + std::chrono::duration<double>(bound)).time_since_epoch())
                          .count();
}

bool TAxisThreadRunner::StartBothAxesTo(TGlobalStatus Moving, std::int32_t Destination1, std::int32_t Destination2) {
    TAxisSingle* a1 = Faxis_1.load();
    TAxisSingle* a2 = Faxis_2.load();
    // A guide pulse holds its axis's pulse lock until it has given the axis
    // back (the moving status set before this cuts it short): none sends its
    // tracking velocity back over the slew's drive commands.
    std::scoped_lock pulses(a1->SecPulsG, a2->SecPulsG);
    // An axis already where it is sent reports no end of move: it has ended.
    const std::int32_t destinations[2] = {Destination1, Destination2};
    TAxisSingle* axes[2] = {a1, a2};
    // The time the longer travel takes at the speeds and acceleration in
    // force now.
    const double travel[2] = {std::fabs(double(Destination1) - double(FMoveFrom[0])),
                              std::fabs(double(Destination2) - double(FMoveFrom[1]))};
    const auto longestTravel = [&] {
        double longest = 0.0;
        for (int n = 0; n < 2; ++n) {
            try {
                longest = std::max(longest, axes[n]->ReturnTimeMove(SlewSpeedDegSec(n + 1), travel[n]));
            } catch (const std::invalid_argument&) {
                // No speed to reckon with: the margin alone bounds the move.
            }
        }
        return longest;
    };
    for (int n = 0; n < 2; ++n) FNothingToTravel[n] = travel[n] <= 1.0;
    const double longest = longestTravel();
    SetMoveBound(longest);
    // The axes show the move before the mount does: the end-of-move watcher,
    // which reads the mount's state first, never finds a moving mount with
    // its axes still tracking (it would take that for the end of the move).
    FMoveAxesStarted = false;
    a1->ResetEventMotionCompleted();
    a1->SetAxisStatus(Axis_Slewing);
    a2->ResetEventMotionCompleted();
    a2->SetAxisStatus(Axis_Slewing);
    // Nor does one that the move it replaces has brought to rest at this
    // move's place since it was planned (read after the events were
    // cleared: an axis still moving then gives its end once there).
    for (int n = 0; n < 2; ++n)
        if (!FNothingToTravel[n].load() && axes[n]->RestsAt(destinations[n])) FNothingToTravel[n] = true;
    // A brake or a fault that landed since the move was taken stands.
    if (!ChangeState(Gstat_AboutSlewingTo, Moving)) return false;
    if (FTestHooks->MoveSettingOutHook) FTestHooks->MoveSettingOutHook();
    a1->GoToPosition(Destination1, SlewSpeedDegSec(1));
    a2->GoToPosition(Destination2, SlewSpeedDegSec(2));
    // The drives took the speeds and acceleration in force as each command
    // went out: changed since the bound was set (a window putting the user's
    // own back), the bound is the longer of the two reckonings, so it is
    // never shorter than the profile the drives run.
    if (const double now = longestTravel(); now > longest) SetMoveBound(now);
    FAxesMoveId = FCurrentMoveId.load();
    FMoveAxesStarted = true;
    return true;
}

bool TAxisThreadRunner::CurrentMoveEnded() const {
    const std::uint64_t id = FCurrentMoveId.load();
    return id != 0 && FMoveEnds.HasEnded(id);
}

void TAxisThreadRunner::EndCurrentMove(TMoveEndReason Reason, const std::string& Text) {
    FMoveEnds.End(FCurrentMoveId.load(), Reason, Text);
}

void TAxisThreadRunner::RefuseOnParkedMount() const {
    // A park that reached its place after this order was taken has the
    // mount: the order is refused as any order to a parked mount is, and the
    // park keeps its own end (reached, with the park's end event).
    if (GlobalStatus.load() != Gstat_Parked) return;
    RunnerLogWarning("Parking arrivé avant le départ du mouvement qui le remplaçait");
    throw ExceptionASTRO(OrderRefusal(Gstat_Parked, Order_Slew).value_or(""));
}

void TAxisThreadRunner::EndReplacedMove() {
    const std::uint64_t replaced = FReplacedMoveId.exchange(0);
    if (replaced == 0) return;
    const TMoveEnd m = FMoveEnds.Find(replaced).value_or(TMoveEnd{});
    // A park that has arrived was not replaced (the move that was to replace
    // it stopped before it set out): its end is the watcher's, reached.
    if (!m.Ended() && (m.Order == Order_Park || m.Order == Order_ParkAZ) && GlobalStatus.load() == Gstat_Parked) {
        return;
    }
    if (!m.Ended()) {
        FMoveEnds.End(replaced, TMoveEndReason::Stopped, "remplacé par un ordre plus récent");
        RunnerLogWarning("Mouvement en cours remplacé par un ordre plus récent");
        if (FMoveEnds.TakeEndEvent(replaced)) DoOnEndSlew();
        return;
    }
    // Ended meanwhile (a slew or a park stopped under way whose end the
    // watcher has not handed over yet, a homing, a pre-positioning or a pass
    // a stop or a brake ended before this move set out): its own end event,
    // here unless it went out already, before the new move's start.
    RaiseEndOfEndedMove({m.Order, {}, replaced});
}

std::uint64_t TAxisThreadRunner::EndedMoveId(const TPostedOrder& End) const {
    return End.MoveId != 0 ? End.MoveId : FCurrentMoveId.load();
}

TAxisThreadRunner::TSetOut TAxisThreadRunner::StartOneMove(const TMoveStart& Move) {
    const auto step = [this](TRunnerTestHooks::TStartStep Step) {
        if (FTestHooks->StartStepHook) FTestHooks->StartStepHook(Step);
    };
    step(TRunnerTestHooks::TStartStep::Planned);
    if (Move.Await)
        Move.Await();
    else
        WaitPeriodicTimerIdle();
    step(TRunnerTestHooks::TStartStep::TickIdle);
    TSetOut out = TSetOut::NotStarted;
    {
        // One step against a stop, the brake and the watcher: the move still
        // wanted, then its state and its drive commands. A stop before it has
        // met the replaced move and put the axes where that stop puts them
        // (this start leaves them there); one after it meets this move under way.
        const auto locked = [&](TMoveStartGate::THeld& starting) {
            if (Move.EndedBefore && CurrentMoveEnded()) {
                RunnerLogWarning(Move.EndedBefore);
                return;
            }
            out = Move.SetOut(starting);
        };
        if (!Move.TryLock)
            FMoveStart.Run(locked);
        else if (!FMoveStart.TryRun(locked))
            return TSetOut::NotStarted;
    }
    if (out != TSetOut::Started) return out;
    step(TRunnerTestHooks::TStartStep::SetOut);
    // The move under way ends once this one has set out (its end event
    // first, then this one's start).
    if (Move.Replaces) EndReplacedMove();
    return out;
}

bool TAxisThreadRunner::StartHoming(const char* EndedBefore, const std::function<bool()>& SetOut) {
    TMoveStart homing;
    homing.EndedBefore = EndedBefore;
    homing.SetOut = [&](auto&) {
        RefuseOnParkedMount();
        if (!ChangeState(GlobalStatus.load(), Gstat_Homing)) {
            RefuseOnParkedMount();
            return TSetOut::NotStarted;
        }
        return SetOut() ? TSetOut::Started : TSetOut::NotStarted;
    };
    return StartOneMove(homing) == TSetOut::Started;
}

void TAxisThreadRunner::TakeAxesForCurrentMove(double Seconds) {
    SetMoveBound(Seconds);
    FAxesMoveId = FCurrentMoveId.load();
}

bool TAxisThreadRunner::StartMove(TGlobalStatus Moving, const std::function<TPlannedMove()>& Plan) {
    constexpr int kPlannings = 3;
    for (int planning = 1;; ++planning) {
        const std::uint64_t reference = FReferenceChanges.load();
        const TPlannedMove planned = Plan();
        TMoveStart move;
        move.EndedBefore = "Mouvement arrêté avant son départ";
        move.SetOut = [&](auto&) { return SetOutMove(Moving, planned, reference); };
        const TSetOut out = StartOneMove(move);
        if (out == TSetOut::Replan) {
            if (planning < kPlannings) {
                RunnerLogWarning("Référence de la monture changée depuis la préparation du mouvement : nouveau calcul");
                continue;
            }
            EndCurrentMove(TMoveEndReason::Stopped, "référence de la monture changée avant le départ");
            return false;
        }
        return out == TSetOut::Started;
    }
}

TAxisThreadRunner::TSetOut TAxisThreadRunner::SetOutMove(TGlobalStatus Moving, const TPlannedMove& Planned,
                                                         std::uint64_t Reference) {
    // Planned on the reference in force, then its state and its drive commands.
    if (FReferenceChanges.load() != Reference) return TSetOut::Replan;
    RefuseOnParkedMount();
    const TGlobalStatus from = GlobalStatus.load();
    if (!ChangeState(from, Gstat_AboutSlewingTo)) {
        RefuseOnParkedMount();
        EndCurrentMove(TMoveEndReason::Stopped, "état de la monture changé avant le départ");
        return TSetOut::NotStarted;
    }
    // The watcher must not hold the new move to the bound of an earlier one.
    FMoveDeadlineNs = 0;
    FNothingToTravel[0] = FNothingToTravel[1] = false;
    SetLockedRA_DEC(Planned.RA, Planned.Dec);
    if (!StartBothAxesTo(Moving, Planned.Destination1, Planned.Destination2)) {
        EndCurrentMove(TMoveEndReason::Stopped, "état de la monture changé avant le départ");
        return TSetOut::NotStarted;
    }
    if (CurrentMoveEnded()) {
        RunnerLogWarning("Mouvement arrêté à son départ");
        ResumeTrackingAxis1();
        ResumeTrackingAxis2();
    }
    return TSetOut::Started;
}

bool TAxisThreadRunner::MoveToExe(bool FlipOtherSide, double RA, double Dec) {
    RunnerLogWarning("Ordre de pointage pris en compte !");
    try {
        const auto plan = [&] {
            TPlannedMove p{RA, Dec, 0, 0};
            MoveToAxes(false, FlipOtherSide, RA, Dec, false, UnknowSideOfPier, p.Destination1, p.Destination2);
            return p;
        };
        if (!StartMove(Gstat_SlewingTo, plan)) return false;
        RunnerLogWarning("Ordre de pointage commencé !");
        return true;
    } catch (const ExceptionASTRO&) {
        throw;
    } catch (const EIONError& e) {
        throw EIONError(std::string("MoveToExe error : ") + e.what());
    } catch (const std::exception& e) {
        const char* text = QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "MoveToExe error : %1");
        throw platform::ETold(
            {platform::frenchFormat(text, {e.what()}), platform::uiFormat(kRunnerTexts, text, {ShownError(e)})});
    }
}

void TAxisThreadRunner::WaitPeriodicTimerIdle() {
    // Ticks may run back to back (an alt-azimuth mount changes its rates at
    // every tick, and a slow link or a place by the zenith makes a tick last
    // longer than its period): the ticks that begin while this waits leave
    // their update out, so the timer is seen idle within one tick.
    FTrackingUpdatesHeld.fetch_add(1);
    struct TRelease {
        std::atomic<std::int32_t>& Held;
        ~TRelease() { Held.fetch_sub(1); }
    } release{FTrackingUpdatesHeld};
    do {
        Sleep(25);
    } while (FSpinLockTimerPeriodic.load() != 0);
}

}  // namespace zarvik
