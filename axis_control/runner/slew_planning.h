#pragma once
// The arithmetic of slews, parks, homing and manual motion, apart from the
// drives and the command thread: which side of the pier a German mount ends
// on, which way round each axis travels, how far the declination axis goes
// over the pole, the lead of an alt-azimuth slew, the fold of a found home
// position, the ramp offset of a satellite pre-positioning, and which manual
// motions the mount accepts.
//
// Angles in radians, speeds in arcseconds per second, counts as doubles until
// the caller rounds them. Pure functions: no clock, no lock, no I/O.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "foundations/astro/angle_units.h"
#include "foundations/records/mount_records.h"
#include "platform/ui_text.h"

namespace zarvik {

// Speed of a homing or calibration move, arcseconds per second (0.5° per second).
inline constexpr double kHomingSpeedArcsecPerSec = 1800.0;

// The three ways from a current angle to a target: [b − a, b + 2π − a, b − 2π − a].
std::array<double, 3> AngleCandidates(double Target, double Current);
// Sorts the triple in place by increasing magnitude (a swap only when the later
// value is strictly smaller, so ties keep their order) and returns the first;
// the second entry is then the way round the other side.
double SortByMagnitude(std::array<double, 3>& Candidates);

// The refusal of a target below the elevation limit, or nothing. A target
// exactly at the limit passes; a comparison that fails (a value that is not a
// number) refuses.
std::optional<platform::TToldText> ElevationRefusal(bool CheckEnabled, double DestinationElevation, double ElevationLimit);

struct TPierDecision {
    TFlipFashion Flip = NoFlip;
    TGermanSide Side = UnknowSideOfPier;  // the side after the slew
};

// Pier side of a German mount after a slew to a place at hour angle H (in
// [−π, π], or not a number) with the east and west clearances in signed
// minutes of time. Nothing when the mount stays where it is (a current side
// that is neither east nor west included).
std::optional<TPierDecision> DestinationPierSideFor(TGermanSide Current, double HourAngle, std::int32_t EastMinutes,
                                                    std::int32_t WestMinutes);

// A flip away from the current side, and the side it ends on.
TPierDecision FlipAwayFrom(TGermanSide Current);

// The whole flip decision of a German slew: an imposed starting side first,
// then a forced flip to the other side, then the clearances. Without a flip
// the side stays the current one.
TPierDecision DecideGermanFlip(TGermanSide Current, bool ImposeSide, TGermanSide Imposed, bool FlipToOtherSide,
                               double HourAngle, std::int32_t EastMinutes, std::int32_t WestMinutes);

struct TEquatorialTravelInput {
    TMountType Mount = Equatorial_GermanMount;
    TFlipFashion Flip = NoFlip;
    bool SouthernSite = false;
    bool Axis2DirPositif = true;
    double TargetRA = 0.0, TargetDec = 0.0;    // working place (after the model)
    double CurrentRA = 0.0, CurrentDec = 0.0;  // where the mount points now
    double DestinationHourAngle = 0.0;         // of the working place, [−π, π]
    double CurrentHourAngle = 0.0;             // of the current place, [−π, π]
    // A fork's hour-angle axis: where it stands, counted from the meridian
    // above the pole without folding at ±12 h (not a number: the current
    // hour angle), how far past ±12 h its cables let it turn, and how far
    // the move that follows the arrival (a pass) takes it below and above
    // the arrival's hour angle.
    double AxisHourAngle = std::numeric_limits<double>::quiet_NaN();
    double HourAngleBeyond12h = 0.0;
    double SpanAfterLow = 0.0, SpanAfterHigh = 0.0;
};

struct TEquatorialTravel {
    double dRA = 0.0;   // right-ascension travel, radians
    double dDec = 0.0;  // declination travel, radians (over the pole for a flip)
};

// Travel of both axes of an equatorial mount: the short way, except that a
// fork mount keeps its hour-angle axis within ±12 h and what its cables
// allow beyond (the arrival and the move after it; the other way round when
// the short way leaves that range, and the way that leaves it least when
// neither keeps within it), a flip turns the
// right ascension half a turn (and, with both places on one side of the
// meridian, keeps the sense set by axis 2's direction), and the declination of
// a flip passes over the pole.
TEquatorialTravel EquatorialTravel(const TEquatorialTravelInput& In);

// Azimuth travel of an alt-azimuth mount: the short way unless it carries the
// azimuth through north (0), in which case the long way.
double AzimuthTravel(double TargetAzimuth, double CurrentAzimuth);

struct THorizontalShift {
    double Azimuth = 0.0, Elevation = 0.0;
};

struct TAltazLead {
    double AzimuthCounts = 0.0, ElevationCounts = 0.0;
    int Iterations = 0;
    bool Converged = false;
};

// The counts an alt-azimuth slew adds for the sky's motion during the move.
// MoveTime gives the seconds of the leading axis's move for a number of
// counts; PlaceAfter gives the target's horizontal place that many seconds
// from now. Each round adds the change of place since the previous round
// (azimuth change taken the short way) until two move times agree within
// 1 ms, or MaxIterations rounds have passed (Converged false).
TAltazLead AltazLeadIteration(double AzimuthCounts, double ElevationCounts, bool AzimuthLeads,
                              const std::function<double(double Counts)>& MoveTime,
                              const std::function<THorizontalShift(double Seconds)>& PlaceAfter,
                              THorizontalShift Start, double AzimuthDegPerCount, double ElevationDegPerCount,
                              int MaxIterations = 50);

// Offset of an axis found by a find-home run: (a − r)·k with k = 2π/N, or the
// same a turn lower or higher, whichever is smallest (the first on a tie).
double FindHomeAxisOffset(std::int32_t Found, std::int32_t Reference, std::uint32_t CountsPerTurn);

struct TFoldedHome {
    double RA = 0.0, Dec = 0.0;
    TGermanSide Side = UnknowSideOfPier;
    bool Flip = false;
    int Tag = 0;
};

// Brings a found declination G back into [−π/2, π/2], turning the right
// ascension half a turn and the pier side over where the fold passes a pole.
TFoldedHome FoldFindHomeDeclination(double RA, double G, TGermanSide Side);

// The other side of the pier (an unknown side stays unknown).
TGermanSide OppositeSide(TGermanSide Side);

struct TRampOffset {
    double Speed = 0.0;         // pass speed, arcsec/s
    double Acceleration = 0.0;  // arcsec/s²
    double RampDistance = 0.0;  // arcsec
    double RampTime = 0.0;      // s
    double Offset = 0.0;        // arcsec, how far ahead of the first sample the axis starts
};

// Start offset of an axis that must reach the pass speed when the satellite
// arrives: o = v·t − a·t²/2 with t = v/a. An axis at rest (speed or
// acceleration 0, or not a finite number) starts on the first sample.
TRampOffset PrePositionRampOffset(double SpeedArcsec, double AccelerationArcsec, double RampDistanceArcsec);

// The lowest elevation an equatorial travel takes the tube to: from hour
// angle HourAngle and declination Dec by dHourAngle and dDec (a declination
// travel over the pole counts on past ±90°, as the axis turns), both axes
// setting out together, each at its own speed (radians per second) until it
// arrives. The sky's own turn during the travel is left out. Not a number
// when an input is not one.
double LowestElevationOnTravel(double Latitude, double HourAngle, double Dec, double dHourAngle, double dDec,
                               double Speed1, double Speed2);

// Why a hand-pad press is refused, or nothing: the mount must be tracking,
// stopped or already moved by hand, and the offset finite and within the
// axis's maximum speed.
std::optional<std::string> ManualMotionRefusal(TGlobalStatus Status, double SpeedArcsec, double MaxSpeedArcsec);

}  // namespace zarvik
