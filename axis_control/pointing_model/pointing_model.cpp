/*
 * Applies a telescope pointing model to equatorial coordinates in both directions, for a given
 * pier side and time. LoadCorrectionList replaces the terms in FpointParams; the forward methods
 * pass through ForwardAt and the inverse ones through InverseAt, both of which turn the date into
 * local sidereal time first. FCriticalSection_POM guards FpointParams, because a load may run
 * while another thread corrects a position. When a correction has no solution, the methods return
 * the input coordinates instead of throwing. FindMinMaxSphere samples the sky through the forward
 * path to find the largest and smallest effects.
 */
#include "axis_control/pointing_model/pointing_model.h"

#include <cmath>
#include <random>

#include "axis_control/pointing_model/coefficient_files.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/logs/event_log.h"

namespace zarvik {

namespace {

// Ten minutes turn the sky by about 2.5 degrees (600 s x 15 arcsec/s), which gives the correction
// room to change measurably between the two evaluations.
constexpr double kRateSpan_s = 600.0;
// Closer to the pole the meridians converge and right-ascension shifts become very large for a
// small move on the sky, so such samples are skipped.
constexpr double kMaxStatsDeclination = 1.3962634066727500128;  // 80°
constexpr int kStatsSamples = 50000;

}  // namespace

// The German-mount flag comes from the setup and stays so: the mount type read from a model file
// is stored but does not decide the flip through the pole.
TPointingModelRunner::TPointingModelRunner(const TpointingModelSetup& PointingModelSetup)
    : FpointingModelSetup(PointingModelSetup), FIsGermanMount(PointingModelSetup.GermanMount) {
    FpointParams.Params.Latitude = FpointingModelSetup.Latitude;
    FpointParams.Params.Longitude = FpointingModelSetup.Longitude;
}

void TPointingModelRunner::DisableLog() { FEnableLog = false; }

void TPointingModelRunner::ModelLog(const std::string& Text) {
    if (FEnableLog) {
        AddLogLevel(Text, Level_3);
    }
}

// Returns a copy made under the lock, so the caller can read it without locking and does not see a
// later load.
TpointParams TPointingModelRunner::PointParams() const {
    std::lock_guard lock(FCriticalSection_POM);
    return FpointParams;
}

// True only for a German mount on the east side of the pier; a fork mount ignores the side.
bool TPointingModelRunner::FlipsThroughPole(TGermanSide Side) const {
    return FIsGermanMount && Side == EastSideOfPier;
}

void TPointingModelRunner::LoadCorrectionList(const std::string& FileName) {
    ModelLog("Load pointing model file : " + FileName);
    // Read into a record of its own: a file that fails half-way must not leave
    // a mixture of old and new terms behind.
    TEqCoefficientFile file = ReadEqCoefficientFile(FileName);
    for (const TEqTermSlot& slot : kEqFileTermOrder) {
        ModelLog(std::string(slot.Name) + " = " + ModelAngleText(file.Coefs.*slot.Field));
    }
    if (file.Versioned) {
        ModelLog(file.Type_Model == TModelMountType::EQ_GEM_Mount ? "German Mount -> All Sky Model" : "Fork Mount");
    }
    // The file record has no site. Without these two lines, replacing Params as a whole would
    // erase the latitude and longitude set by the constructor.
    file.Coefs.Latitude = FpointingModelSetup.Latitude;
    file.Coefs.Longitude = FpointingModelSetup.Longitude;
    // Taken only for the swap, so file reading and logging do not hold up corrections. Type and
    // terms change together under one lock.
    std::lock_guard lock(FCriticalSection_POM);
    FpointParams.Type_Model = file.Type_Model;
    FpointParams.Params = std::move(file.Coefs);
}

// Takes no lock itself: p refers to the shared terms, so the caller must hold FCriticalSection_POM
// during the call. On false the outputs are not to be used.
bool TPointingModelRunner::ForwardAt(const TParamBasePOM_EQ& p, TDateTime DateUTC, TGermanSide Side, double Alpha,
                                     double Delta, double& AlphaOut, double& DeltaOut) const {
    const double lst = LocalSiderealTime(DateUTC, TWestLongitude{p.Longitude});
    return CorrectForwardAtLst(p, FlipsThroughPole(Side), lst, Alpha, Delta, AlphaOut, DeltaOut);
}

void TPointingModelRunner::PointingModel_Correction_byDate(TDateTime DateUTC, TGermanSide SideOfPier,
                                                           double Alpha_App, double Delta_App, double& Alpha_result,
                                                           double& Delta_result) {
    std::lock_guard lock(FCriticalSection_POM);
    if (!ForwardAt(FpointParams.Params, DateUTC, SideOfPier, Alpha_App, Delta_App, Alpha_result, Delta_result)) {
        Alpha_result = Alpha_App;
        Delta_result = Delta_App;
    }
}

// Corrects the same place now and 600 s later and takes the difference as the drift rate. If
// either evaluation fails, only AlphaOut and DeltaOut are written; the shifts, distance and rates
// keep the caller's values, so callers set them to zero beforehand, as
// PointingModel_Correction_Quick does.
void TPointingModelRunner::PointingModel_Correction(TGermanSide SideOfPier, double RaIn, double DecIn,
                                                    double& AlphaOut, double& DeltaOut, double& DRA, double& DDEC,
                                                    double& Decalage_PointingModel, double& SpeedRA_asecs,
                                                    double& SpeedDEC_asecs) {
    double a1 = 0.0, d1 = 0.0, a2 = 0.0, d2 = 0.0;
    bool ok = false;
    {
        // One lock and one clock reading serve both evaluations. A load between them would make
        // the rate compare two different models.
        std::lock_guard lock(FCriticalSection_POM);
        const TDateTime t = NowUTC();
        ok = ForwardAt(FpointParams.Params, t, SideOfPier, RaIn, DecIn, a1, d1) &&
             ForwardAt(FpointParams.Params, t + kRateSpan_s / 86400.0, SideOfPier, RaIn, DecIn, a2, d2);
    }
    if (!ok) {
        AlphaOut = RaIn;
        DeltaOut = DecIn;
        return;
    }
    AlphaOut = a1;
    DeltaOut = d1;
    // Shifts and rates across 0h must not count a whole turn.
    DRA = RightAscensionShift(a1, RaIn);
    DDEC = d1 - DecIn;
    Decalage_PointingModel = AngularDistance(RaIn, DecIn, a1, d1);
    // A shift growing by 6 arcsec over the span gives 0.01 arcsec/s, logged below as 36.0 arcsec
    // per hour. The right-ascension rate is in coordinate angle, not yet scaled by cos(dec).
    SpeedRA_asecs = RadToArcsec(RightAscensionShift(a2, a1)) / kRateSpan_s;
    SpeedDEC_asecs = RadToArcsec(d2 - d1) / kRateSpan_s;
    if (FEnableLog) {
        ModelLog("Pointing Model Correction : " + RadToHMSTextInt(RaIn) + " " + RadToDMSTextInt(DecIn) +
                 " -> DRA= " + ModelAngleText(DRA) + " DDEC= " + ModelAngleText(DDEC) +
                 ", Speed RA = " + FixedText(SpeedRA_asecs * 3600.0, 1) +
                 " \"/h Speed DEC = " + FixedText(SpeedDEC_asecs * 3600.0, 1) + " \"/h ");
    }
}

// Does the same work as PointingModel_Correction, both evaluations and the log line included, and
// drops the shifts and rates.
void TPointingModelRunner::PointingModel_Correction_Quick(TGermanSide SideOfPier, double RaIn, double DecIn,
                                                          double& AlphaOut, double& DeltaOut) {
    double dra = 0.0, ddec = 0.0, dist = 0.0, sra = 0.0, sdec = 0.0;
    PointingModel_Correction(SideOfPier, RaIn, DecIn, AlphaOut, DeltaOut, dra, ddec, dist, sra, sdec);
}

// Evaluates the model once, for a pier side the mount may reach only later, so it gives no rates.
// On failure a and d become the inputs, which makes both shifts zero.
void TPointingModelRunner::PointingModel_CorrectionSide(TGermanSide AtEndSlew, double RaIn, double DecIn,
                                                        double& AlphaOut, double& DeltaOut, double& DRA,
                                                        double& DDEC) {
    double a = 0.0, d = 0.0;
    bool ok = false;
    {
        std::lock_guard lock(FCriticalSection_POM);
        ok = ForwardAt(FpointParams.Params, NowUTC(), AtEndSlew, RaIn, DecIn, a, d);
    }
    if (!ok) {
        a = RaIn;
        d = DecIn;
    }
    AlphaOut = a;
    DeltaOut = d;
    DRA = RightAscensionShift(a, RaIn);
    DDEC = d - DecIn;
}

// Holds the lock through the whole iteration, so each step uses the same terms. It does no
// logging: callers report from the returned copy once the lock is released.
TPointingModelRunner::TInverseOutcome TPointingModelRunner::InverseAt(TDateTime DateUTC, TGermanSide Side,
                                                                      double Alpha, double Delta) const {
    TInverseOutcome out;
    std::lock_guard lock(FCriticalSection_POM);
    const double lst = LocalSiderealTime(DateUTC, TWestLongitude{FpointParams.Params.Longitude});
    out.Ok = CorrectInverseAtLst(FpointParams.Params, FlipsThroughPole(Side), lst, Alpha, Delta, out.Alpha,
                                 out.Delta, out.Iterations);
    return out;
}

// Writes the failure twice on purpose: ModelLog is silent after DisableLog, but WriteErrorLog is
// called regardless.
void TPointingModelRunner::ReportInverseFailure(double Alpha, double Delta, int Iterations) {
    const std::string text = FillFormat(
        "Erreur lors du calcul du modèle de pointage inverse (Alpha=%s Delta=%s), le nombre d'itération est "
        "dépassé (%d/%d)!",
        {RadToHMSTextInt(Alpha), RadToDMSTextInt(Delta), std::to_string(Iterations),
         std::to_string(kInverseMaxIterationsEQ)});
    ModelLog(text);
    WriteErrorLog(text);
}

void TPointingModelRunner::PointingModel_CorrectionInverse_byDate(TDateTime DateUTC, TGermanSide SideOfPier,
                                                                  double Alpha_App, double Delta_App,
                                                                  double& Alpha_result, double& Delta_result) {
    const TInverseOutcome r = InverseAt(DateUTC, SideOfPier, Alpha_App, Delta_App);
    if (!r.Ok) {
        ReportInverseFailure(Alpha_App, Delta_App, r.Iterations);
        Alpha_result = Alpha_App;
        Delta_result = Delta_App;
        return;
    }
    Alpha_result = r.Alpha;
    Delta_result = r.Delta;
    if (FEnableLog) {
        ModelLog("Pointing Model Correction Inverse : " + RadToHMSTextInt(Alpha_App) + " " +
                 RadToDMSTextInt(Delta_App) + " -> DRA= " + ModelAngleText(RightAscensionShift(r.Alpha, Alpha_App)) +
                 " DDEC= " + ModelAngleText(r.Delta - Delta_App));
    }
}

// Needs no test for failure: the dated method then returns the inputs, so the differences taken
// here come out as zero.
void TPointingModelRunner::PointingModel_CorrectionInverse(TGermanSide SideOfPier, double RaIn, double DecIn,
                                                           double& AlphaOut, double& DeltaOut, double& DRA,
                                                           double& DDEC) {
    PointingModel_CorrectionInverse_byDate(NowUTC(), SideOfPier, RaIn, DecIn, AlphaOut, DeltaOut);
    DRA = RightAscensionShift(AlphaOut, RaIn);
    DDEC = DeltaOut - DecIn;
}

// Works like the inverse above for a given side, but sets the shifts itself in both branches. Its
// log line is therefore also written after a failure, showing zero shifts.
void TPointingModelRunner::CorrectionInverseSide(TGermanSide AtEndSlew, double RaIn, double DecIn, double& AlphaOut,
                                                 double& DeltaOut, double& DRA, double& DDEC) {
    const TInverseOutcome r = InverseAt(NowUTC(), AtEndSlew, RaIn, DecIn);
    if (r.Ok) {
        AlphaOut = r.Alpha;
        DeltaOut = r.Delta;
        DRA = RightAscensionShift(r.Alpha, RaIn);
        DDEC = r.Delta - DecIn;
    } else {
        ReportInverseFailure(RaIn, DecIn, r.Iterations);
        AlphaOut = RaIn;
        DeltaOut = DecIn;
        DRA = 0.0;
        DDEC = 0.0;
    }
    if (FEnableLog) {
        ModelLog("Pointing Model Correction Inverse by Side : " + RadToHMSTextInt(RaIn) + " " +
                 RadToDMSTextInt(DecIn) + " -> DRA= " + ModelAngleText(DRA) + " DDEC= " + ModelAngleText(DDEC));
    }
}

void TPointingModelRunner::FindMinMaxSphere(TGermanSide SideOfPier, TStatsPOM& StatsPOM) {
    std::random_device seed;
    FindMinMaxSphere(SideOfPier, StatsPOM, seed());
}

// A given seed repeats the same draws of azimuth and elevation, but the results can still differ
// slightly, since each sample is converted with the current time.
void TPointingModelRunner::FindMinMaxSphere(TGermanSide SideOfPier, TStatsPOM& StatsPOM, std::uint32_t Seed) {
    std::mt19937 random(Seed);
    std::uniform_int_distribution<int> draw(0, 99999);
    double lat = 0.0, lon = 0.0;
    {
        // The site is copied and the lock released before the loop, because
        // PointingModel_Correction takes the same lock for each sample.
        std::lock_guard lock(FCriticalSection_POM);
        lat = FpointParams.Params.Latitude;
        lon = FpointParams.Params.Longitude;
    }
    StatsPOM.DistMax = 0.0;
    // A full turn exceeds any angular distance, so the first sample kept replaces it.
    StatsPOM.DistMin = kTwoPi;
    StatsPOM.SpeedMax = 0.0;
    StatsPOM.SpeedMin = kTwoPi;
    for (int i = 0; i < kStatsSamples; ++i) {
        // Draws run from 0 to 99999, so the fraction stays below 1: 25000 gives an azimuth of 90
        // degrees, and 50000 below gives an elevation of 45. Samples lie above the horizon and,
        // being even in elevation, are denser on the sky near the zenith.
        const double az = draw(random) / 100000.0 * kTwoPi;
        const double elv = draw(random) / 100000.0 * (kPi / 2.0);
        const TDateTime now = NowUTC();
        const TEquatorialPlace place = AzElvToRADec(az, elv, TLatitude{lat}, TWestLongitude{lon}, now);
        const double ra = place.RA;
        const double dec = place.Dec;
        double h = LocalSiderealTime(now, TWestLongitude{lon}) - ra;
        // The side tests below need a signed angle. With sidereal time 1h and right ascension 23h
        // the difference is -22h, which becomes +2h, west of the meridian.
        NormalizeAnglePi(h);
        if (std::fabs(dec) >= kMaxStatsDeclination) continue;
        // A German mount is sampled on one half of the sky per side: hour angles up to 0 for the
        // west side, from 0 up for the east side. Other mounts use both halves.
        if (FIsGermanMount && SideOfPier == WestSideOfPier && h > 0.0) continue;
        if (FIsGermanMount && SideOfPier == EastSideOfPier && h < 0.0) continue;

        double a = 0.0, d = 0.0, dra = 0.0, ddec = 0.0, dist = 0.0, sra = 0.0, sdec = 0.0;
        PointingModel_Correction(SideOfPier, ra, dec, a, d, dra, ddec, dist, sra, sdec);
        if (dist > StatsPOM.DistMax) {
            StatsPOM.DistMax = dist;
            StatsPOM.AHmaxPos = HourAngleOfDate(TWestLongitude{lon}, ra, NowUTC());
            StatsPOM.DECmaxPos = dec;
        }
        if (dist < StatsPOM.DistMin) {
            StatsPOM.DistMin = dist;
            StatsPOM.AHMinPos = HourAngleOfDate(TWestLongitude{lon}, ra, NowUTC());
            StatsPOM.DECMinPos = dec;
        }
        // cos(dec) turns the right-ascension rate into motion on the sky: 0.02 arcsec/s at
        // declination 60 degrees counts as 0.01. Without it, samples at high declination would
        // dominate the maximum.
        const double speed = std::hypot(std::cos(dec) * sra, sdec);
        if (speed > StatsPOM.SpeedMax) {
            StatsPOM.SpeedMax = speed;
            StatsPOM.AHmaxSpd = HourAngleOfDate(TWestLongitude{lon}, ra, NowUTC());
            StatsPOM.DECmaxSpd = dec;
        }
    }
}

}  // namespace zarvik
