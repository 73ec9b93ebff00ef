/*
 * Turns the trajectory rates, axis errors and error history of one sample into two bounded axis
 * speeds, and supplies the arithmetic around that step. The functions keep nothing between calls:
 * the caller carries the past errors and passes them back in. An index from SatelliteBracketIndex
 * selects the pair of samples that SatelliteTargetAt interpolates, and a lead from
 * SatelliteRateLead is added to the base rate inside ComputeSatelliteSample. Separately,
 * SatellitePassReach weighs the rates of a whole pass against the axis limits, and
 * SatellitePassReachText words its result from the same pass. SatelliteTimerCsvLine formats the
 * figures of one loop step as text.
 */
#include "axis_control/runner/satellite_pass_math.h"

#include <algorithm>
#include <cmath>

#include "axis_control/runner/runner_log.h"
#include "foundations/astro/angle_units.h"

namespace zarvik {

namespace {

// Has the type of vector::size() because std::min needs both arguments to be of one type.
constexpr std::size_t kIntegralDepth = 11;

// With 3 errors all 3 are averaged; with 20, those at indexes 9 to 19. The early return avoids
// dividing 0 by 0.
double MeanOfLatest(const std::vector<double>& Errors) {
    if (Errors.empty()) return 0.0;
    const std::size_t count = std::min(kIntegralDepth, Errors.size());
    double sum = 0.0;
    for (std::size_t k = Errors.size() - count; k < Errors.size(); ++k) sum += Errors[k];
    return sum / double(count);
}

// Within the axis's maximum, sign kept; not finite gives the fallback.
// Clamp receives what the maximum took off.
double SafeSpeed(double Speed, double Fallback, double Max, double& Clamp) {
    // Replaced before the clamp because std::clamp lets a NaN through.
    if (!std::isfinite(Speed)) Speed = std::isfinite(Fallback) ? Fallback : 0.0;
    // A maximum that is not a positive finite number stops the axis instead of leaving its speed
    // unbounded.
    const double safe = std::isfinite(Max) && Max > 0.0 ? std::clamp(Speed, -Max, Max) : 0.0;
    // Measured from the speed after any fallback: 20000 asked with a maximum of 18000 gives -2000,
    // and -20000 gives +2000.
    Clamp = safe - Speed;
    return safe;
}

// Errors of SeuilArcMax and more are corrected too: left alone (the
// trajectory alone driving the axis), an error the loop did not make (a step
// of the program's clock) stayed as it was to the end of the pass. Past
// twice that bound the pass ends.
bool Correctable(double ErrorArcsec, const TSatelliteLoopGains& G) {
    // With the default threshold of 0.1 arcmin, an error of 6" is left alone and one of 6.5" is
    // corrected. A NaN error compares false, so the axis follows its trajectory.
    const double arcmin = std::fabs(ErrorArcsec) / 60.0;
    return arcmin > G.CorrMinArcmin;
}

// What an error proves once its doubt is taken off, towards zero.
double Believed(double Error, double Doubt) {
    // A doubt that is NaN, infinite, zero or negative takes nothing off the error.
    if (!std::isfinite(Doubt) || !(Doubt > 0.0)) return Error;
    // An error of -30 with a doubt of 10 gives -20; an error of 5 with the same doubt gives 0. A
    // NaN error stays NaN through std::max because it is the first argument, so the caller can
    // still detect it.
    const double certain = std::max(std::fabs(Error) - Doubt, 0.0);
    return std::copysign(certain, Error);
}

}  // namespace

// Works in order: believed errors, PID terms, lead, correction, mount signs, then limits. Prev1
// and Prev2 must hold radians, as Believed1 and Believed2 do, since the integral and derivative
// convert them here.
TSatelliteSampleSpeeds ComputeSatelliteSample(const TSatelliteSampleInput& In, const std::vector<double>& Prev1,
                                              const std::vector<double>& Prev2, const TSatelliteLoopGains& Gains) {
    TSatelliteSampleSpeeds out;
    TLogTracSatellite& L = out.Log;
    // The log keeps the errors read; the terms use what they prove.
    L.Axe1_Error_arcsec = RadToArcsec(In.E1);
    L.Axe2_Error_arcsec = RadToArcsec(In.E2);
    // An azimuth error shrinks on the sky with elevation: 100" at 60° counts as 50". This value is
    // only logged; no term uses it.
    L.Axe1_ErrorCor_arcsec = std::cos(In.ElevationRad) * L.Axe1_Error_arcsec;
    L.Axe1_Doubt_arcsec = std::isfinite(In.Doubt1) ? RadToArcsec(std::fabs(In.Doubt1)) : 0.0;
    L.Axe2_Doubt_arcsec = std::isfinite(In.Doubt2) ? RadToArcsec(std::fabs(In.Doubt2)) : 0.0;
    out.Believed1 = Believed(In.E1, In.Doubt1);
    out.Believed2 = Believed(In.E2, In.Doubt2);
    const double e1 = RadToArcsec(out.Believed1), e2 = RadToArcsec(out.Believed2);

    // A first sample's dt is the few microseconds since the sequence began:
    // dividing by it would ask for any speed at all.
    const bool computable = !In.FirstSample && std::isfinite(In.Dt) && In.Dt > 0.0 && std::isfinite(e1) &&
                            std::isfinite(e2);
    if (computable) {
        // The speed that would cancel the whole error within Dt: 12" over 0.5 s gives 24"/s.
        const double p1 = e1 / In.Dt, p2 = e2 / In.Dt;
        // The mean covers earlier samples only; the current error is not part of it.
        const double i1 = RadToArcsec(MeanOfLatest(Prev1)) / In.Dt;
        const double i2 = RadToArcsec(MeanOfLatest(Prev2)) / In.Dt;
        // Without a previous error the derivative is 0, otherwise the whole first error would
        // count as a sudden jump. An error of 10" after one of 12", 0.5 s apart, gives -4"/s.
        const double d1 = Prev1.empty() ? 0.0 : (e1 - RadToArcsec(Prev1.back())) / In.Dt;
        const double d2 = Prev2.empty() ? 0.0 : (e2 - RadToArcsec(Prev2.back())) / In.Dt;
        out.RawP1 = p1;
        out.RawI1 = i1;
        out.RawD1 = d1;
        out.RawP2 = p2;
        out.RawI2 = i2;
        out.RawD2 = d2;
        L.PropErrorAxe_1_Acss = Gains.PID.P_val * p1;
        L.PropErrorAxe_2_Acss = Gains.PID.P_val * p2;
        L.InteErrorAxe_1_Acss = Gains.PID.I_val * i1;
        L.InteErrorAxe_2_Acss = Gains.PID.I_val * i2;
        L.DerivErrorAxe_1_Acss = Gains.PID.D_val * d1;
        L.DerivErrorAxe_2_Acss = Gains.PID.D_val * d2;
    }
    L.Correct_Axe1_Asec_Speed = L.PropErrorAxe_1_Acss + L.InteErrorAxe_1_Acss + L.DerivErrorAxe_1_Acss;
    L.Correct_Axe2_Asec_Speed = L.PropErrorAxe_2_Acss + L.InteErrorAxe_2_Acss + L.DerivErrorAxe_2_Acss;

    // The lead is part of the base, so it is kept when no correction applies and when SafeSpeed
    // falls back.
    double base1 = In.Base1 + SatelliteLeadApplied(In.Lead1);
    double base2 = In.Base2 + SatelliteLeadApplied(In.Lead2);
    double s1 = base1, s2 = base2;
    // The threshold is applied to the believed error: 30" read with a doubt of 28" leaves 2",
    // which the default threshold ignores. The logged correction is then zeroed so that the log
    // shows what was applied.
    if (Correctable(e1, Gains))
        s1 = base1 - L.Correct_Axe1_Asec_Speed;
    else
        L.Correct_Axe1_Asec_Speed = 0.0;
    if (Correctable(e2, Gains))
        s2 = base2 + L.Correct_Axe2_Asec_Speed;
    else
        L.Correct_Axe2_Asec_Speed = 0.0;
    // Signs change after the correction, so rate and correction turn together. The base turns too,
    // because as a fallback with the old sign it would drive the axis the wrong way.
    if (In.NegateAxis2) {
        s2 = -s2;
        base2 = -base2;
    }
    if (In.NegateAxis1) {
        s1 = -s1;
        base1 = -base1;
    }
    // Limiting comes last, so each clamp carries the sign of the speed actually returned.
    out.Speed1 = SafeSpeed(s1, base1, In.Max1, out.Clamp1);
    out.Speed2 = SafeSpeed(s2, base2, In.Max2, out.Clamp2);
    return out;
}

double SatelliteLeadApplied(double Lead) { return std::isfinite(Lead) ? Lead : 0.0; }

double SatelliteRateLead(double Base, double PrevBase, double SpacingSec, double LagSec) {
    if (!std::isfinite(Base) || !std::isfinite(PrevBase) || !std::isfinite(LagSec) || !std::isfinite(SpacingSec) ||
        !(SpacingSec > 0.0))
        return 0.0;
    // A rate going from 100 to 110"/s over 1 s with a lag of 0.05 s leads by 0.5"/s; a lag of 3 s
    // counts as 0.2 s and gives 2"/s. A negative lag gives no lead.
    return (Base - PrevBase) / SpacingSec * std::clamp(LagSec, 0.0, SpacingSec / 5.0);
}

// Samples must be in ascending order of DateUTC, as the binary search requires.
int SatelliteBracketIndex(const TASatelliteTrackingStruc& Samples, double Date) {
    const int n = static_cast<int>(Samples.size());
    if (n < 2 || !std::isfinite(Date)) return -1;
    // Written as a negation so that a last date that is NaN also gives -1.
    if (!(Date < Samples.back().DateUTC)) return -1;
    // First sample strictly after Date; the bracket starts one before it.
    const auto after = std::upper_bound(Samples.begin(), Samples.end(), Date,
                                        [](double d, const TSatelliteTrackingStruc& s) { return d < s.DateUTC; });
    // For dates 10, 20, 30: 20 gives 1, and 5 gives -1, raised to 0 by the clamp. The upper bound
    // keeps sample i + 1 in range.
    const int i = static_cast<int>(after - Samples.begin()) - 1;
    return std::clamp(i, 0, n - 2);
}

// The caller must rule out an index of -1 first: cast to size_t it becomes a huge subscript, and
// operator[] does not check it.
TSatelliteTarget SatelliteTargetAt(const TASatelliteTrackingStruc& Samples, int Index1, double Date1, int Index2,
                                   double Date2, bool AltAz) {
    const auto& a0 = Samples[static_cast<std::size_t>(Index1)];
    const auto& a1 = Samples[static_cast<std::size_t>(Index1) + 1];
    const auto& b0 = Samples[static_cast<std::size_t>(Index2)];
    const auto& b1 = Samples[static_cast<std::size_t>(Index2) + 1];
    TSatelliteTarget t;
    t.Index1 = Index1;
    t.Index2 = Index2;
    t.From1 = a0;
    t.From2Date = b0.DateUTC;
    t.Span1 = a1.DateUTC - a0.DateUTC;
    t.Span2 = b1.DateUTC - b0.DateUTC;
    const double from1 = AltAz ? a0.Azimuth : a0.RA_App, to1 = AltAz ? a1.Azimuth : a1.RA_App;
    const double from2 = AltAz ? b0.Elevation : b0.DEC_App, to2 = AltAz ? b1.Elevation : b1.DEC_App;
    // The ratio of two differences in days has no unit. A Date1 before sample Index1 makes it
    // negative, which extends the line backwards.
    t.Axis1 = from1 + AngleDiffPi(to1, from1) * (Date1 - a0.DateUTC) / t.Span1;
    NormalizeAngle2Pi(t.Axis1);
    // Elevation and declination do not wrap round, so a plain difference is enough here.
    t.Axis2 = from2 + (to2 - from2) * (Date2 - b0.DateUTC) / t.Span2;
    t.POMEnable = a1.POMEnable;
    return t;
}

TSatelliteAxisRates SatelliteAxisRates(const TSatelliteTrackingStruc& Sample, bool AltAz) {
    if (AltAz) return {RadToArcsec(Sample.SpeedAZ), RadToArcsec(Sample.SpeedELV)};
    // A target whose right ascension is fixed still asks axis 1 for the full sidereal rate.
    return {kSiderealRateArcsecPerSec - RadToArcsec(Sample.SpeedRA), RadToArcsec(Sample.SpeedDEC)};
}

TSatellitePassReach SatellitePassReach(const TASatelliteTrackingStruc& Pass, bool AltAz,
                                       const TSatelliteAxesReach& Reach) {
    // Guards the division by the limit further down as well as skipping unset limits.
    const auto weighed = [](double limit) { return std::isfinite(limit) && limit > 0.0; };
    TSatellitePassReach out;
    double worstRatio = 0.0;
    // A need beyond its limit at sample k (a need that is not a number is
    // beyond every limit).
    const auto weigh = [&](int k, int axis, TSatelliteReachLimit kind, double needed, double allowed) {
        if (!weighed(allowed)) return;
        needed = std::fabs(needed);
        // The sign is dropped before this test, and a need exactly equal to its limit is within
        // reach.
        if (std::isfinite(needed) && needed <= allowed) return;
        // First and Last enclose every sample beyond reach, but samples between them may be within
        // it.
        if (out.First < 0) out.First = k;
        out.Last = k;
        // Dividing by the limit lets speeds and accelerations be compared: 20000 against 18000 is
        // 1.11, 3000 against 2000 is 1.5, so the acceleration is reported. On a tie the earlier
        // finding stays.
        const double ratio = std::isfinite(needed) ? needed / allowed : HUGE_VAL;
        if (ratio > worstRatio || out.Limit == TSatelliteReachLimit::None) {
            worstRatio = ratio;
            out.Axis = axis;
            out.Limit = kind;
            out.Needed = needed;
            out.Allowed = allowed;
        }
    };
    const TSatelliteTrackingStruc* previous = nullptr;
    for (std::size_t k = 0; k < Pass.size(); ++k) {
        const TSatelliteTrackingStruc& s = Pass[k];
        // Leaves previous untouched, so the next acceleration is taken across the gap from the
        // last valid sample.
        if (!s.Valid) continue;
        const int i = static_cast<int>(k);
        const TSatelliteAxisRates r = SatelliteAxisRates(s, AltAz);
        weigh(i, 1, TSatelliteReachLimit::Speed, r.Axis1, Reach.MaxSpeed1);
        weigh(i, 2, TSatelliteReachLimit::Speed, r.Axis2, Reach.MaxSpeed2);
        if (previous) {
            const double dt = (s.DateUTC - previous->DateUTC) * 86400.0;
            const TSatelliteAxisRates p = SatelliteAxisRates(*previous, AltAz);
            // Two samples with the same date, or out of order, give no acceleration, which avoids
            // a division by zero. An excess is charged to the later sample of the pair.
            if (dt > 0.0) {
                weigh(i, 1, TSatelliteReachLimit::Acceleration, (r.Axis1 - p.Axis1) / dt, Reach.MaxAcceleration);
                weigh(i, 2, TSatelliteReachLimit::Acceleration, (r.Axis2 - p.Axis2) / dt, Reach.MaxAcceleration);
            }
        }
        previous = &s;
    }
    return out;
}

namespace {

// Must equal the context written in the QT_TRANSLATE_NOOP calls below, which need string literals;
// translations are looked up by context and text.
const char* const kReachContext = "zarvik::TAxisThreadRunner";

// "hh:mm:ss" of a UTC date-time.
std::string TimeOfDayText(TDateTime Date) {
    if (!std::isfinite(Date)) return "?";
    // The final modulo handles rounding up to midnight: 23:59:59.7 rounds to 86400 s and shows as
    // 00:00:00.
    const long long seconds = std::llround((Date - std::floor(Date)) * 86400.0) % 86400;
    return RunnerFmt("%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

}  // namespace

platform::TToldText SatellitePassReachText(const TASatelliteTrackingStruc& Pass, const TSatellitePassReach& Reach) {
    // Also empty when Last lies outside Pass. Testing Last is enough for both subscripts, since
    // SatellitePassReach sets First no later than Last.
    if (Reach.Within() || Reach.Last >= static_cast<int>(Pass.size())) return {};
    const TSatelliteTrackingStruc& first = Pass[static_cast<std::size_t>(Reach.First)];
    const TSatelliteTrackingStruc& last = Pass[static_cast<std::size_t>(Reach.Last)];
    const bool speed = Reach.Limit == TSatelliteReachLimit::Speed;
    const char* why =
        speed ? QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                  "vitesse de l'axe %1 jusqu'à %2\"/s, au-delà de sa vitesse maximale de %3\"/s")
              : QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                  "accélération de l'axe %1 jusqu'à %2\"/s², au-delà de l'accélération maximale de "
                                  "%3\"/s²");
    // The named list keeps its strings alive until the return, where both languages use them.
    const std::initializer_list<std::string> whyArgs = {std::to_string(Reach.Axis), RunnerFmt("%1.0f", Reach.Needed),
                                                        RunnerFmt("%1.0f", Reach.Allowed)};
    const char* part = QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                         "hors d'atteinte des axes de %1 à %2 TU (hauteur %3° à %4°) : %5");
    const std::string from = TimeOfDayText(first.DateUTC), to = TimeOfDayText(last.DateUTC);
    const std::string elv1 = RunnerFmt("%1.1f", first.Elevation * kRadToDeg);
    const std::string elv2 = RunnerFmt("%1.1f", last.Elevation * kRadToDeg);
    // The reason is formatted once per language and then inserted as %5, so that each sentence
    // stays in a single language.
    return {platform::frenchFormat(part, {from, to, elv1, elv2, platform::frenchFormat(why, whyArgs)}),
            platform::uiFormat(kReachContext, part, {from, to, elv1, elv2, platform::uiFormat(kReachContext, why, whyArgs)})};
}

std::string SatelliteTimerCsvLine(const TSatelliteTimerLine& L) {
    std::string mount;
    // The alt-azimuth block ends with an empty field, making nine fields against eight on an
    // equatorial mount, so the lead columns start one field later there.
    if (L.AltAz)
        mount = RunnerFmt("%s,%1.3f,%s,%1.3f,%s,%1.3f,%s,%1.3f,%s,", "Dist AZ (')", RadToArcmin(L.ErrAZ), "Dist ELV(')",
                          RadToArcmin(L.ErrELV), "Dist TOT(')", RadToArcmin(L.ErrTot), "Dist AZCOR(')",
                          RadToArcmin(L.ErrAZCor), "");
    else
        mount = RunnerFmt("%s,%1.2f,%s,%1.2f,%s,%1.2f,%s,%1.2f,", "Dist RA (')", RadToArcmin(L.ErrRA), "Dist DEC(')",
                          RadToArcmin(L.ErrDEC), "Dist TOT(')", RadToArcmin(L.ErrTot), "Dist RACOR(')",
                          RadToArcmin(L.ErrRACor));
    const TLogTracSatellite& g = L.Log;
    // The two lead columns, then the two clamp columns, come after every
    // column the log has always had, so a reader that takes the fields by
    // position finds each where it was.
    const std::string lead =
        RunnerFmt("%s,%1.2f,%s,%1.2f,%s,%1.2f,%s,%1.2f,", "Lead_Axe1 (\"/s)", L.Lead1, "Lead_Axe2 (\"/s)", L.Lead2,
                  "Clamp_Axe1 (\"/s)", L.Clamp1, "Clamp_Axe2 (\"/s)", L.Clamp2);
    // Labels and values alternate as separate fields, and each format specifier must match its
    // argument in order and type. The last two specifiers have no comma between them because the
    // mount block already ends with one.
    return RunnerFmt(
        "%s,%d,%s,%1.12f,%s,%1.12f,%s,%1.3f,%s,%1.3f,%s,%1.2f,%s,%1.2f,%s,%1.2f,%s,%1.2f,%s,%1.2f,%s,%1.2f,%s,%1.2f,"
        "%s,%1.2f,%s,%1.1f,%s,%1.1f,%s,%1.1f,%s,%1.1f,%s,%1.1f,%s,%1.1f,%s%s",
        "Index=", L.Index, "Date=", L.Now, "DateUTC=", L.SampleDate, "Sec Applied=", L.SecApplied, "Delta (sec)=",
        L.Delay, "Raw_Axe1_Spd (\"/s)", L.Base1, "Raw_Axe2_Spd (\"/s)", L.Base2, "SpeedCor_Axe1 (\"/s)",
        g.Correct_Axe1_Asec_Speed, "SpeedCor_Axe2 (\"/s)", g.Correct_Axe2_Asec_Speed, "Axe1_Speed (\"/s)=", L.Speed1,
        "Axe2_Speed (\"/s)=", L.Speed2, "Axe1_Error PID (\")=", g.Axe1_Error_arcsec, "Axe2_Error PID (\")=",
        g.Axe2_Error_arcsec, "PropErrorAxe_1 (\"/s)=", g.PropErrorAxe_1_Acss, "PropErrorAxe_2 (\"/s)=",
        g.PropErrorAxe_2_Acss, "InteErrorAxe_1 (\"/s)=", g.InteErrorAxe_1_Acss, "InteErrorAxe_2 (\"/s)=",
        g.InteErrorAxe_2_Acss, "DerivErrorAxe_1 (\"/s)=", g.DerivErrorAxe_1_Acss, "DerivErrorAxe_2 (\"/s)=",
        g.DerivErrorAxe_2_Acss, mount.c_str(), lead.c_str());
}

}  // namespace zarvik
