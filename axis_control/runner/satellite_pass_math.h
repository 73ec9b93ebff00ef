#pragma once
// The arithmetic of the satellite pass loop, apart from the threads and the
// drives: the PID correction of one trajectory sample with its thresholds and
// sign rules, the samples that bracket a date, and the loop's CSV line.
#include <string>
#include <vector>

#include "foundations/records/mount_records.h"
#include "foundations/records/satellite_pass_log.h"
#include "platform/ui_text.h"

namespace zarvik {

// The loop's settings as one copy, read once per sample.
struct TSatelliteLoopGains {
    TPIDStd PID;
    double CorrMinArcmin = 0.1;   // an error at most this large is left alone
    double CorrMaxArcmin = 120.0;  // an error this large or more is not trusted
};

// Speeds of one sample for both axes, arcseconds per second.
struct TSatelliteSampleSpeeds {
    TLogTracSatellite Log;  // errors, P, I, D terms and corrections (Seconds, DeltaTs left to the caller)
    double Speed1 = 0.0, Speed2 = 0.0;
    // What the axis's top speed took off each speed (sent = computed + clamp), arcsec/s.
    double Clamp1 = 0.0, Clamp2 = 0.0;
    // Terms before the gains, arcsec/s (0 when none is computed).
    double RawP1 = 0.0, RawI1 = 0.0, RawD1 = 0.0, RawP2 = 0.0, RawI2 = 0.0, RawD2 = 0.0;
    // The errors the terms were computed from, radians: each error less
    // its doubt (none where the doubt covers it all).
    double Believed1 = 0.0, Believed2 = 0.0;
};

struct TSatelliteSampleInput {
    double Base1 = 0.0, Base2 = 0.0;  // trajectory rates of the axes, arcsec/s
    double Lead1 = 0.0, Lead2 = 0.0;  // added to them for the axes' lag (SatelliteRateLead), arcsec/s
    double E1 = 0.0, E2 = 0.0;        // errors of the axes, radians
    // How far each error may be off, radians: the axis's rate times how far
    // its reading's date may lie from the instant the drive took it.
    double Doubt1 = 0.0, Doubt2 = 0.0;
    double Dt = 0.0;                  // seconds since the previous processed sample
    bool FirstSample = false;
    double ElevationRad = 0.0;        // elevation of the mount (for the corrected axis-1 error)
    bool NegateAxis2 = false;         // German mount on the side other than the one its encoder directions were defined on
    bool NegateAxis1 = false;         // equatorial mount on a southern site
    double Max1 = 0.0, Max2 = 0.0;    // largest speed each axis takes, arcsec/s
};

// The PID correction of one sample. Its terms are computed from each error
// less its doubt: a reading whose date may be off (an exchange answered
// late) shows an error the axis may never have had, and the loop takes no
// more of it than the date leaves certain. Prev1 and Prev2 are the errors
// believed (radians) of the samples processed before, oldest first. The integral is the mean of
// the latest eleven errors, the derivative the change since the latest one,
// both per second of Dt. At the first sample, or when Dt is not a positive
// number of seconds, no term is computed and the trajectory alone drives the
// axes. An axis is corrected only when its error lies above CorrMinArcmin and
// below CorrMaxArcmin: axis 1 by subtracting its correction, axis 2 by adding
// it; axis 2 is then negated on a German mount whose tube is on the side
// other than the one the encoder directions were defined on, and axis 1
// on an equatorial mount of the southern hemisphere (as every axis-1 speed
// there, the sidereal rate included). Every speed
// returned is finite and within its axis's maximum: a corrected speed that is
// not finite falls back to the trajectory rate, which falls back to 0.
TSatelliteSampleSpeeds ComputeSatelliteSample(const TSatelliteSampleInput& In, const std::vector<double>& Prev1,
                                              const std::vector<double>& Prev2, const TSatelliteLoopGains& Gains);

// The rates a sample asks of the two axes, arcsec/s, before any sign of the
// mount's side or hemisphere: the azimuth and elevation rates on an
// alt-azimuth mount; on an equatorial mount the hour-angle rate (the sidereal
// rate less the right-ascension rate) and the declination rate.
struct TSatelliteAxisRates {
    double Axis1 = 0.0, Axis2 = 0.0;
};
TSatelliteAxisRates SatelliteAxisRates(const TSatelliteTrackingStruc& Sample, bool AltAz);

// What the axes can do: each axis's top speed (arcsec/s) and the acceleration
// the axes are given (arcsec/s^2), both from the mount's settings. A limit
// that is not a positive number is not weighed.
struct TSatelliteAxesReach {
    double MaxSpeed1 = 0.0, MaxSpeed2 = 0.0;
    double MaxAcceleration = 0.0;
};
enum class TSatelliteReachLimit { None, Speed, Acceleration };
// Where a pass asks more than the axes can do. A sample is beyond reach when
// the rate it asks of an axis is above that axis's top speed, or when the
// change from the previous sample's rate, over the time between them, is above
// the acceleration (the axis would still be catching up at the next sample).
// Samples not computed (Valid false) are not weighed.
struct TSatellitePassReach {
    int First = -1, Last = -1;  // first and last samples beyond reach; -1: the whole pass is within reach
    int Axis = 0;               // 1 or 2: the axis asked the most, against its limit, in that part
    TSatelliteReachLimit Limit = TSatelliteReachLimit::None;
    double Needed = 0.0;   // the most asked of that axis: arcsec/s or arcsec/s^2
    double Allowed = 0.0;  // its limit, in the same unit
    bool Within() const { return First < 0; }
};
TSatellitePassReach SatellitePassReach(const TASatelliteTrackingStruc& Pass, bool AltAz,
                                       const TSatelliteAxesReach& Reach);
// What is told of a pass beyond reach, for the log (French) and the
// interface: the part (UTC times and elevations of its first and last
// samples) and why ("hors d'atteinte des axes de 21:03:05 à 21:03:40 TU
// (hauteur 86.2° à 88.9°) : vitesse de l'axe 1 jusqu'à 206147\"/s, au-delà
// de sa vitesse maximale de 18000\"/s"). Empty when the pass is within reach.
platform::TToldText SatellitePassReachText(const TASatelliteTrackingStruc& Pass, const TSatellitePassReach& Reach);

// What an axis's rate Base gains so that the axis covers the sample's
// interval as the trajectory does although it takes the rate LagSec after
// the sample's date: a rate changing by (Base - PrevBase) each interval of
// SpacingSec leaves an axis that late short by that change times LagSec, and
// the rate leads by as much. A lag is counted up to a fifth of the interval
// (a stall of the computer is not a lag to come); without a previous rate, a
// spacing or a lag that is a number, there is no lead (0).
double SatelliteRateLead(double Base, double PrevBase, double SpacingSec, double LagSec);
// The lead a rate takes: Lead, or 0 when it is not a number.
double SatelliteLeadApplied(double Lead);

// The index i of the samples that bracket Date (Samples[i].DateUTC <= Date <
// Samples[i + 1].DateUTC); 0 before the first sample; -1 at or after the last
// sample, or with fewer than two samples.
int SatelliteBracketIndex(const TASatelliteTrackingStruc& Samples, double Date);

// Where the trajectory puts the satellite at the dates its two axes were read
// at: axis 1 between samples Index1 and Index1 + 1 at Date1, axis 2 between
// samples Index2 and Index2 + 1 at Date2, each along a straight line over its
// own pair's span. The coordinates are the mount's: right ascension and
// declination on an equatorial mount, azimuth and elevation on an
// alt-azimuth one; axis 1 goes the short way round (a pass through 0 h goes
// from 359.9° to 0.1°) and is reduced to [0, 2π). Both indexes must have a
// next sample; a span of 0 gives a place that is not a number.
struct TSatelliteTarget {
    int Index1 = -1, Index2 = -1;
    TSatelliteTrackingStruc From1;  // sample Index1
    double From2Date = 0.0;         // the date of sample Index2
    double Span1 = 0.0, Span2 = 0.0;  // days between each pair's samples
    double Axis1 = 0.0, Axis2 = 0.0;  // radians
    bool POMEnable = false;           // of sample Index1 + 1
};
TSatelliteTarget SatelliteTargetAt(const TASatelliteTrackingStruc& Samples, int Index1, double Date1, int Index2,
                                   double Date2, bool AltAz);

// What one line of the loop's CSV log shows.
struct TSatelliteTimerLine {
    bool AltAz = false;
    int Index = 0;
    double Now = 0.0, SampleDate = 0.0, SecApplied = 0.0, Delay = 0.0;
    double Base1 = 0.0, Base2 = 0.0, Speed1 = 0.0, Speed2 = 0.0;
    // The lead each rate took for its axis's lag: a speed sent is its rate,
    // plus its lead, with its correction (then its axis's sign).
    double Lead1 = 0.0, Lead2 = 0.0;
    // What the axis's top speed took off each speed sent, after its sign.
    double Clamp1 = 0.0, Clamp2 = 0.0;
    TLogTracSatellite Log;
    // The mount's errors to the trajectory, from the sky snapshot (radians).
    double ErrAZ = 0.0, ErrELV = 0.0, ErrAZCor = 0.0, ErrRA = 0.0, ErrDEC = 0.0, ErrRACor = 0.0, ErrTot = 0.0;
};
std::string SatelliteTimerCsvLine(const TSatelliteTimerLine& L);

}  // namespace zarvik
