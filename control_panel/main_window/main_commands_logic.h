#pragma once
// The checks and conversions behind the main window's mount commands, kept
// free of widgets so they can be tested as tables: the manual speed bar, the
// offsets, the user rate, the park fields' display and the trimming of a
// satellite pass for a German mount with its two refusals.
#include <string>

#include "axis_control/runner/satellite_pass_math.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

// ---- Manual speed bar (positions 1 to 1000, 1000 the slowest) ----
// 10^((1001 - position) / 223.36): about 1.0104 at 1000, about 29997 at 1.
double SpeedBarFactor(int Position);
// Arcseconds per second: factor / 30000 of the slower axis's maximum speed.
double PaddleSpeedForBar(int Position, double MaxSpeedDegSec1, double MaxSpeedDegSec2);
// The speed bar's caption unit: 0 arcseconds, 1 arcminutes, 2 degrees (per
// second), with the value to show in it.
struct TSpeedCaption {
    int Unit;
    double Value;
};
TSpeedCaption SpeedCaptionOf(double PaddleSpeed_assec);

// ---- Offsets ----
// Units of the two unit groups: 0 arcseconds, 1 arcminutes, 2 degrees.
double OffsetToRadians(double Value, int Unit);
enum class TOffsetAction { Nothing, Move, TooFar };
struct TOffsetDecision {
    TOffsetAction Action = TOffsetAction::Nothing;
    double RA = 0.0, Dec = 0.0;  // radians, added to the apparent place as they are
};
// Both 0: nothing; both below 5 degrees in absolute value: move; otherwise (a
// value that is not a number included) refused.
TOffsetDecision DecideOffset(double RAValue, int RAUnit, double DecValue, int DecUnit);

// ---- User rate ----
// Format 0 "RA/DEC": the fields are arcseconds per hour. Format 1 "Speed/P.A":
// the first field a speed in arcseconds per minute, the second a position
// angle in degrees; the right-ascension rate is divided by cos(declination),
// and is 0 exactly at a pole. Rates in arcseconds per second.
struct TRatePair {
    double RA = 0.0, Dec = 0.0;
};
TRatePair CustomRates(int Format, double FirstField, double SecondField, double DeltaApparent);

// ---- Park fields ----
// A value shown as sign, whole part and minutes: "+" only above 0, the
// minutes rounded to the nearest whole number, 60 carried into the whole part.
struct TParkFieldParts {
    bool Plus = false;
    long long Whole = 0;
    long long Minutes = 0;
};
TParkFieldParts ParkFieldPartsOf(double Value);

// ---- Satellite pass on a German mount ----
struct TSatelliteTrim {
    bool ForceSidePierDepart = false;
    TGermanSide SidePierStartForce = UnknowSideOfPier;
};
// The pass cut to what a German mount can follow from its start side: empty
// when it starts beyond 10.5 h of hour angle; every sample's side set from its
// hour angle; cut at the meridian limit of the start side, beyond 10.5 h or
// 80 degrees of declination, and where the side changes. A start that both
// sides allow, with more than 8 samples, forces the side the pass goes on to.
// Limits in minutes of time (east, west).
TSatelliteTrim TrimGermanSatellitePass(TASatelliteTrackingStruc& Pass, std::int32_t EastLimitMin,
                                       std::int32_t WestLimitMin);
// True when one side is east and the other west.
bool OppositePierSides(TGermanSide Side, TGermanSide FirstSide);

enum class TSatellitePassRefusal { None, TooShort, TooSoon, BeyondReach };
// Too short: empty or lasting 5 s or less. Too soon: the selector's first
// sample (FirstStartUTC) begins 20 s from Now or earlier.
TSatellitePassRefusal CheckSatellitePass(const TASatelliteTrackingStruc& Pass, TDateTime FirstStartUTC,
                                         TDateTime Now);
constexpr int kSatelliteStartMarginSec = 20;

// The two checks above, then the axes' reach (SatellitePassReach): a pass
// whose samples ask more than the axes can do is followed up to its first
// such sample and ends there, so it is refused as beyond reach (BeyondReach)
// only when what comes before that sample lasts 5 s or less. Reach tells
// where the pass goes beyond reach, for the operator to choose.
struct TSatellitePassCheck {
    TSatellitePassRefusal Refusal = TSatellitePassRefusal::None;
    TSatellitePassReach Reach;
};
TSatellitePassCheck CheckSatellitePass(const TASatelliteTrackingStruc& Pass, TDateTime FirstStartUTC, TDateTime Now,
                                       bool AltAz, const TSatelliteAxesReach& Axes);

}  // namespace zarvik
