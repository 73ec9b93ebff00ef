/*
 * Works out signed axis travels, pier-side decisions and order refusals from angles, counts and
 * speeds passed in by the caller; nothing is kept between calls. The equatorial and azimuth
 * travels share one method: list the target a turn apart three times, sort by magnitude, then
 * leave the shortest way only where a cable range, a flip or north forbids it. EquatorialTravel
 * takes the flip as an input, so the pier side has to be decided before the travel is computed.
 * The remaining functions stand alone: an iterated lead, folds of a found home, a ramp offset and
 * a sampled lowest elevation.
 */
#include "axis_control/runner/slew_planning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "axis_control/runner/order_rules.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/printf_text.h"

namespace zarvik {

// With both angles in [0, 2π) the smallest of the three is at most half a turn. From 350° to 10°
// they are −340°, 20° and −700°.
std::array<double, 3> AngleCandidates(double Target, double Current) {
    return {Target - Current, Target + kTwoPi - Current, Target - kTwoPi - Current};
}

double SortByMagnitude(std::array<double, 3>& c) {
    for (std::size_t i = 0; i < c.size(); ++i)
        for (std::size_t j = 0; j + 1 < c.size() - i; ++j)
            if (std::fabs(c[j + 1]) < std::fabs(c[j])) std::swap(c[j], c[j + 1]);
    return c[0];
}

std::optional<platform::TToldText> ElevationRefusal(bool CheckEnabled, double DestinationElevation,
                                                    double ElevationLimit) {
    if (!CheckEnabled) return std::nullopt;
    if (DestinationElevation >= ElevationLimit) return std::nullopt;
    // Both angles are shown to a tenth of a degree, while the test above uses the full values:
    // 9.96° against a limit of 10° is refused and reads 10.0°<10.0°.
    return platform::toldFormat(
        "zarvik::TAxisThreadRunner",
        QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                          "La coordonnée de pointage sollicité est en dessous de la hauteur limite (%1°<%2°) !"),
        {PrintfText("%1.1f", DestinationElevation * kRadToDeg), PrintfText("%1.1f", ElevationLimit * kRadToDeg)});
}

std::optional<TPierDecision> DestinationPierSideFor(TGermanSide Current, double HourAngle, std::int32_t EastMinutes,
                                                    std::int32_t WestMinutes) {
    const double east = MinutesToHourAngle(EastMinutes);
    const double west = MinutesToHourAngle(WestMinutes);
    const bool unknownH = std::isnan(HourAngle);
    // An hour angle that is not a number flips the mount from either side. The limits differ on
    // equality: exactly at the west limit it flips, exactly at the east limit it stays.
    if (Current == WestSideOfPier && (unknownH || HourAngle >= west)) return TPierDecision{FlipWest_2_East, EastSideOfPier};
    if (Current == EastSideOfPier && (unknownH || HourAngle < east)) return TPierDecision{FlipEast_2_West, WestSideOfPier};
    return std::nullopt;
}

// Any side other than east, an unknown one included, is treated as west.
TPierDecision FlipAwayFrom(TGermanSide Current) {
    if (Current == EastSideOfPier) return {FlipEast_2_West, WestSideOfPier};
    return {FlipWest_2_East, EastSideOfPier};
}

TPierDecision DecideGermanFlip(TGermanSide Current, bool ImposeSide, TGermanSide Imposed, bool FlipToOtherSide,
                               double HourAngle, std::int32_t EastMinutes, std::int32_t WestMinutes) {
    // An imposed side ends the decision even when it equals the current one, so neither the forced
    // flip nor the clearances can then move the tube.
    if (ImposeSide) return Current != Imposed ? FlipAwayFrom(Current) : TPierDecision{NoFlip, Current};
    if (FlipToOtherSide) return FlipAwayFrom(Current);
    if (auto d = DestinationPierSideFor(Current, HourAngle, EastMinutes, WestMinutes)) return *d;
    return {NoFlip, Current};
}

TEquatorialTravel EquatorialTravel(const TEquatorialTravelInput& In) {
    TEquatorialTravel out;
    auto c = AngleCandidates(In.TargetRA, In.CurrentRA);
    out.dRA = SortByMagnitude(c);
    const double h0 = In.CurrentHourAngle;
    if (In.Mount == Equatorial_ForkMount) {
        // The hour angle falls as the right ascension grows.
        const double axis = std::isfinite(In.AxisHourAngle) ? In.AxisHourAngle : h0;
        const double range = kPi + std::max(0.0, In.HourAngleBeyond12h);
        // Clamping to zero keeps the arrival itself inside the span that is checked, even if the
        // move after it lies wholly on one side.
        const double low = std::min(0.0, In.SpanAfterLow), high = std::max(0.0, In.SpanAfterHigh);
        // Sums how far the span overshoots the range at both ends. Axis at 170°, d = −30°: the end
        // is 200°, 20° too far with a range of 180°; d = +330° ends at −160° and fits, so the long
        // way is taken.
        const auto beyond = [&](double d) {
            const double end = axis - d;
            return std::max(0.0, -range - (end + low)) + std::max(0.0, end + high - range);
        };
        if (beyond(c[0]) > 0.0 && beyond(c[1]) < beyond(c[0])) out.dRA = c[1];
    }
    out.dDec = In.TargetDec - In.CurrentDec;

    if (In.Flip != NoFlip) {
        const double s = DirectionSign(In.Axis2DirPositif);
        // Either sign names the same right ascension once normalised; the sense of travel is
        // settled further down.
        double flipped = In.Flip == FlipWest_2_East ? In.TargetRA + s * kPi : In.TargetRA - s * kPi;
        NormalizeAngle2Pi(flipped);
        auto f = AngleCandidates(flipped, In.CurrentRA);
        out.dRA = SortByMagnitude(f);
        const double hd = std::fabs(In.DestinationHourAngle), hc = std::fabs(h0);
        // Applies when both places are within 6 h of the meridian for west to east, or both
        // farther than 6 h for east to west. The short way is then replaced if its sign disagrees
        // with axis 2's direction: −170° becomes +190°.
        const bool force = In.Flip == FlipWest_2_East ? (hd < kPi / 2 && hc < kPi / 2) : (hd > kPi / 2 && hc > kPi / 2);
        if (force) {
            if (out.dRA < 0.0 && In.Axis2DirPositif)
                out.dRA += kTwoPi;
            else if (out.dRA > 0.0 && !In.Axis2DirPositif)
                out.dRA -= kTwoPi;
        }
        // Makes the northern total π − target − current: from 50° to 60° it is 10° + 60° = 70°,
        // that is 40° up to the pole and 30° down beyond it. The southern branch mirrors this over
        // −90°.
        if (!In.SouthernSite)
            out.dDec += 2.0 * (kPi / 2 - In.TargetDec);
        else
            out.dDec -= 2.0 * (In.TargetDec + kPi / 2);
    }
    return out;
}

double AzimuthTravel(double TargetAzimuth, double CurrentAzimuth) {
    auto c = AngleCandidates(TargetAzimuth, CurrentAzimuth);
    const double d = SortByMagnitude(c);
    const double end = CurrentAzimuth + d;
    // Needs both azimuths in [0, 2π]. From 350° to 10° the short +20° would end at 370°, so the
    // second candidate, −340°, is used.
    if (end < 0.0 || end > kTwoPi) return c[1];
    return d;
}

TAltazLead AltazLeadIteration(double AzimuthCounts, double ElevationCounts, bool AzimuthLeads,
                              const std::function<double(double Counts)>& MoveTime,
                              const std::function<THorizontalShift(double Seconds)>& PlaceAfter,
                              THorizontalShift Start, double AzimuthDegPerCount, double ElevationDegPerCount,
                              int MaxIterations) {
    TAltazLead out;
    out.AzimuthCounts = AzimuthCounts;
    out.ElevationCounts = ElevationCounts;
    double prevT = 0.0;
    THorizontalShift prev = Start;
    for (int i = 0; i < MaxIterations; ++i) {
        // The time is taken again from the lengthened move, since the added counts themselves make
        // the leading axis run longer.
        const double t = MoveTime(AzimuthLeads ? out.AzimuthCounts : out.ElevationCounts);
        const THorizontalShift now = PlaceAfter(t);
        const double dAz = AngleDiffPi(now.Azimuth, prev.Azimuth) * kRadToDeg;
        const double dElv = (now.Elevation - prev.Elevation) * kRadToDeg;
        // Only the shift since the previous round is added, so the rounds sum to the whole shift
        // without counting any of it twice. Rounding keeps whole counts whole.
        out.AzimuthCounts += std::nearbyint(dAz / AzimuthDegPerCount);
        out.ElevationCounts += std::nearbyint(dElv / ElevationDegPerCount);
        prev = now;
        ++out.Iterations;
        // Tested after the correction is added, so the last round's shift is included. A first
        // move under 1 ms converges at once, because prevT starts at 0.
        if (std::fabs(t - prevT) < 0.001) {
            out.Converged = true;
            break;
        }
        prevT = t;
    }
    return out;
}

double FindHomeAxisOffset(std::int32_t Found, std::int32_t Reference, std::uint32_t CountsPerTurn) {
    const double k = kTwoPi / double(CountsPerTurn);
    // Widened to 64 bits so that the difference of two extreme 32-bit counts cannot overflow. With
    // 1000 counts per turn, 900 found against 0 gives −100 counts, about −0.63 rad.
    const std::int64_t d = std::int64_t(Found) - std::int64_t(Reference);
    const std::int64_t n = std::int64_t(CountsPerTurn);
    const double c[3] = {double(d) * k, double(d - n) * k, double(d + n) * k};
    double best = c[0];
    for (double v : c)
        if (std::fabs(v) < std::fabs(best)) best = v;
    return best;
}

TGermanSide OppositeSide(TGermanSide Side) {
    if (Side == EastSideOfPier) return WestSideOfPier;
    if (Side == WestSideOfPier) return EastSideOfPier;
    return Side;
}

TFoldedHome FoldFindHomeDeclination(double RA, double G, TGermanSide Side) {
    TFoldedHome f{RA, G, Side, false, 0};
    // Past a pole the same point of the sky has the mirrored declination and the opposite right
    // ascension: 100° becomes 80° with RA + 180°.
    auto turnOver = [&](double dec, int tag) {
        f.Dec = dec;
        f.RA = RA + kPi;
        NormalizeAngle2Pi(f.RA);
        f.Side = OppositeSide(Side);
        f.Flip = true;
        f.Tag = tag;
    };
    // Whole-turn cases change neither side nor right ascension. Exactly ±π/2 already counts as
    // turned over, and G must lie within ±2.5π for the result to land in range. Tag records the
    // branch taken, 0 meaning unchanged.
    if (G <= -1.5 * kPi) {
        f.Dec = G + kTwoPi;
        f.Tag = 1;
    } else if (G <= -kPi / 2) {
        turnOver(-kPi - G, 2);
    } else if (G >= kPi / 2 && G < 1.5 * kPi) {
        turnOver(kPi - G, 3);
    } else if (G >= 1.5 * kPi) {
        f.Dec = G - kTwoPi;
        f.Tag = 4;
    }
    return f;
}

TRampOffset PrePositionRampOffset(double SpeedArcsec, double AccelerationArcsec, double RampDistanceArcsec) {
    TRampOffset r;
    r.Speed = SpeedArcsec;
    r.Acceleration = AccelerationArcsec;
    r.RampDistance = RampDistanceArcsec;
    if (!(std::isfinite(SpeedArcsec) && std::isfinite(AccelerationArcsec)) || SpeedArcsec == 0.0 ||
        !(std::fabs(AccelerationArcsec) > 0.0))
        return r;
    r.RampTime = SpeedArcsec / AccelerationArcsec;
    // Equals v²/2a: 100 arcsec/s at 50 arcsec/s² takes 2 s and gives 200 − 100 = 100 arcsec.
    r.Offset = SpeedArcsec * r.RampTime - AccelerationArcsec * r.RampTime * r.RampTime / 2.0;
    if (!std::isfinite(r.Offset)) r.RampTime = r.Offset = 0.0;
    return r;
}

double LowestElevationOnTravel(double Latitude, double HourAngle, double Dec, double dHourAngle, double dDec,
                               double Speed1, double Speed2) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double v : {Latitude, HourAngle, Dec, dHourAngle, dDec, Speed1, Speed2})
        if (!std::isfinite(v)) return nan;
    // The place of axis angles (H, δ) with δ past ±90° is (H + 12 h, ±180° − δ):
    // the same elevation, so the angles are taken as they are.
    const auto elevation = [&](double h, double d) {
        const double s = std::sin(Latitude) * std::sin(d) + std::cos(Latitude) * std::cos(d) * std::cos(h);
        return std::asin(std::clamp(s, -1.0, 1.0));
    };
    // An axis with no positive speed gets time 0, and is then taken as already arrived while the
    // other one moves.
    const double t1 = Speed1 > 0.0 ? std::fabs(dHourAngle) / Speed1 : 0.0;
    const double t2 = Speed2 > 0.0 ? std::fabs(dDec) / Speed2 : 0.0;
    const double total = std::max(t1, t2);
    // A step of at most a tenth of a degree on either axis.
    const double longest = std::max(std::fabs(dHourAngle), std::fabs(dDec));
    const int steps = std::clamp(static_cast<int>(std::ceil(longest / (0.1 * kDegToRad))), 1, 100000);
    double lowest = elevation(HourAngle, Dec);
    for (int k = 1; k <= steps; ++k) {
        const double f = double(k) / steps;
        double p1 = f, p2 = f;
        if (total > 0.0) {
            const double t = f * total;
            // The cap holds an axis at its end once it arrives. With t1 = 10 s and t2 = 20 s,
            // halfway through p1 is 1 and p2 is 0.5.
            p1 = t1 > 0.0 ? std::min(1.0, t / t1) : 1.0;
            p2 = t2 > 0.0 ? std::min(1.0, t / t2) : 1.0;
        }
        lowest = std::min(lowest, elevation(HourAngle + p1 * dHourAngle, Dec + p2 * dDec));
    }
    return lowest;
}

std::optional<std::string> ManualMotionRefusal(TGlobalStatus Status, double SpeedArcsec, double MaxSpeedArcsec) {
    if (auto refusal = OrderRefusal(Status, Order_Raquette)) return refusal;
    // The negated comparison also refuses when the maximum is not a number; a speed exactly at the
    // maximum passes.
    if (!std::isfinite(SpeedArcsec) || !(std::fabs(SpeedArcsec) <= MaxSpeedArcsec)) {
        char buf[200];
        std::snprintf(buf, sizeof buf, "Mouvement manuel refusé : vitesse non valide (%g\"/sec, maximum %g\"/sec) !",
                      SpeedArcsec, MaxSpeedArcsec);
        return std::string(buf);
    }
    return std::nullopt;
}

}  // namespace zarvik
