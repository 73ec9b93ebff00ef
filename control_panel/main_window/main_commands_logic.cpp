/*
 * Turns operator input into speeds, angles and rates, and decides whether an offset or a satellite
 * pass can be carried out. The functions keep no state and return values or small decision
 * structs, leaving messages to the caller. Only the German mount trimming alters an argument: it
 * shortens the pass in place and labels its samples with a pier side.
 */
#include "control_panel/main_window/main_commands_logic.h"

#include <algorithm>
#include <cmath>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"

namespace zarvik {
namespace {
// 5 degrees, as the window has always compared it.
constexpr double kMaxOffsetRad = 0.08726646;
constexpr double kMaxSatHourAngleH = 10.5;
constexpr double kMaxSatDecDeg = 80.0;
}  // namespace

// Each 223.36 positions down multiply the factor by ten; position 554 gives about 100. The
// position is not clamped here.
double SpeedBarFactor(int Position) { return std::pow(10.0, (1001.0 - Position) / 223.36); }

// With maxima of 5 and 4 degrees per second, position 1 gives about 14398.5 arcseconds per second,
// just under the slower axis's 14400.
double PaddleSpeedForBar(int Position, double MaxSpeedDegSec1, double MaxSpeedDegSec2) {
    return SpeedBarFactor(Position) / 30000.0 * (std::min(MaxSpeedDegSec1, MaxSpeedDegSec2) * 3600.0);
}

// A boundary value belongs to the larger unit: 60 shows as 1 arcminute, 90 as 1.5 and 7200 as 2
// degrees.
TSpeedCaption SpeedCaptionOf(double PaddleSpeed_assec) {
    if (PaddleSpeed_assec < 60) return {0, PaddleSpeed_assec};
    if (PaddleSpeed_assec < 3600) return {1, PaddleSpeed_assec / 60.0};
    return {2, PaddleSpeed_assec / 3600.0};
}

// A unit other than 0 or 1 is taken as degrees.
double OffsetToRadians(double Value, int Unit) {
    double deg = Value;
    if (Unit == 0) deg = Value / 3600.0;
    else if (Unit == 1) deg = Value / 60.0;
    return deg * kDegToRad;
}

// One axis out of range refuses the whole offset. Exactly 5 degrees is refused too: it converts to
// 0.0872664626, just above the limit constant.
TOffsetDecision DecideOffset(double RAValue, int RAUnit, double DecValue, int DecUnit) {
    TOffsetDecision d;
    d.RA = OffsetToRadians(RAValue, RAUnit);
    d.Dec = OffsetToRadians(DecValue, DecUnit);
    if (d.RA == 0.0 && d.Dec == 0.0) {
        d.Action = TOffsetAction::Nothing;
    } else if (std::fabs(d.RA) < kMaxOffsetRad && std::fabs(d.Dec) < kMaxOffsetRad) {
        d.Action = TOffsetAction::Move;
    } else {
        // NaN fails the comparison above and lands here too.
        d.Action = TOffsetAction::TooFar;
    }
    return d;
}

TRatePair CustomRates(int Format, double FirstField, double SecondField, double DeltaApparent) {
    TRatePair r;
    if (Format == 0) {
        r.RA = FirstField / 3600.0;
        r.Dec = SecondField / 3600.0;
        return r;
    }
    // For 60 arcseconds per minute at an angle of 90 degrees and declination 60 degrees, Dec is
    // practically 0 and RA is 60 / 60 / 0.5 = 2 arcseconds per second.
    const double angle = SecondField * kDegToRad;
    r.Dec = FirstField * std::cos(angle) / 60.0;
    // In floating point the cosine of pi/2 is tiny but not zero, so without this test the division
    // would give a huge rate at the pole.
    if (std::fabs(DeltaApparent) == kPi / 2.0)
        r.RA = 0.0;
    else
        r.RA = FirstField * std::sin(angle) / 60.0 / std::cos(DeltaApparent);
    return r;
}

TParkFieldParts ParkFieldPartsOf(double Value) {
    TParkFieldParts p;
    p.Plus = Value > 0;
    const double a = std::fabs(Value);
    double whole = std::trunc(a);
    // For 10.9999 the fraction rounds to 60 minutes, which the carry below turns into 11 and 0.
    // The parts come from the absolute value, so -10.5 gives 10 and 30 without the plus.
    long long minutes = std::llround((a - whole) * 60.0);
    if (minutes >= 60) {
        whole += 1.0;
        minutes -= 60;
    }
    p.Whole = static_cast<long long>(whole);
    p.Minutes = minutes;
    return p;
}

bool OppositePierSides(TGermanSide Side, TGermanSide FirstSide) {
    return (Side == EastSideOfPier && FirstSide == WestSideOfPier) ||
           (Side == WestSideOfPier && FirstSide == EastSideOfPier);
}

TSatelliteTrim TrimGermanSatellitePass(TASatelliteTrackingStruc& Pass, std::int32_t EastLimitMin,
                                       std::int32_t WestLimitMin) {
    TSatelliteTrim t;
    if (Pass.empty()) return t;
    auto hours = [](const TSatelliteTrackingStruc& s) { return RadToHours(s.AH); };
    // Keeps samples 0 to i - 1; a cut at 0 leaves the pass empty.
    auto cutBefore = [&Pass](std::size_t i) { Pass.resize(i); };
    if (std::fabs(hours(Pass[0])) > kMaxSatHourAngleH) {
        Pass.clear();
        return t;
    }
    const TGermanSide startSide = GermanSideForHourAngle(Pass[0].AH, EastLimitMin, WestLimitMin);
    // The size test protects the read of sample 8. An hour angle that falls or stays equal over
    // those samples forces west, a rising one east. This is decided before the cuts and is kept
    // whatever they remove.
    if (startSide == BothSideofPier && Pass.size() > 8) {
        t.ForceSidePierDepart = true;
        t.SidePierStartForce = Pass[0].AH >= Pass[8].AH ? WestSideOfPier : EastSideOfPier;
    }
    for (TSatelliteTrackingStruc& s : Pass) s.SidePier = GermanSideForHourAngle(s.AH, EastLimitMin, WestLimitMin);
    if (Pass[0].SidePier == EastSideOfPier) {
        // Limits are signed and compared in hours: with an east limit of -30 the pass ends before
        // the first sample under -0.5 h.
        for (std::size_t i = 0; i < Pass.size(); ++i)
            if (hours(Pass[i]) < EastLimitMin / 60.0) {
                cutBefore(i);
                break;
            }
    } else if (Pass[0].SidePier == WestSideOfPier) {
        for (std::size_t i = 0; i < Pass.size(); ++i)
            if (hours(Pass[i]) > WestLimitMin / 60.0) {
                cutBefore(i);
                break;
            }
    }
    // The first sample out of range ends the pass, even if later ones come back within range.
    for (std::size_t i = 0; i < Pass.size(); ++i)
        if (std::fabs(hours(Pass[i])) > kMaxSatHourAngleH || std::fabs(Pass[i].DEC_App * kRadToDeg) > kMaxSatDecDeg) {
            cutBefore(i);
            break;
        }
    // The cuts above may have removed every sample, so Pass[0] is read only after this test.
    if (!Pass.empty()) {
        const TGermanSide first = Pass[0].SidePier;
        for (std::size_t i = 0; i < Pass.size(); ++i)
            if (OppositePierSides(Pass[i].SidePier, first)) {
                cutBefore(i);
                break;
            }
    }
    return t;
}

TSatellitePassRefusal CheckSatellitePass(const TASatelliteTrackingStruc& Pass, TDateTime FirstStartUTC,
                                         TDateTime Now) {
    if (Pass.empty() || DaysToSeconds(Pass.back().DateUTC - Pass.front().DateUTC) <= 5.0)
        return TSatellitePassRefusal::TooShort;
    // Compared in whole milliseconds: date-times in days carry rounding noise.
    const long long leadMs = std::llround(DaysToSeconds(FirstStartUTC - Now) * 1000.0);
    // A lead of 20.0004 s rounds to 20000 ms and is refused, while 20.001 s passes.
    if (leadMs <= kSatelliteStartMarginSec * 1000LL) return TSatellitePassRefusal::TooSoon;
    return TSatellitePassRefusal::None;
}

TSatellitePassCheck CheckSatellitePass(const TASatelliteTrackingStruc& Pass, TDateTime FirstStartUTC, TDateTime Now,
                                       bool AltAz, const TSatelliteAxesReach& Axes) {
    TSatellitePassCheck c;
    c.Refusal = CheckSatellitePass(Pass, FirstStartUTC, Now);
    // Returning here leaves Reach at its default and guarantees a non-empty pass for the reads
    // below.
    if (c.Refusal != TSatellitePassRefusal::None) return c;
    c.Reach = SatellitePassReach(Pass, AltAz, Axes);
    if (!c.Reach.Within()) {
        const TDateTime end = Pass[static_cast<std::size_t>(c.Reach.First)].DateUTC;
        // If the first sample beyond reach comes 4 s into the pass, it is refused; at 8 s it is
        // accepted and Reach still reports the limit.
        if (DaysToSeconds(end - Pass.front().DateUTC) <= 5.0) c.Refusal = TSatellitePassRefusal::BeyondReach;
    }
    return c;
}

}  // namespace zarvik
