// Calendar dates and Julian days, Universal and Terrestrial Time, mean
// sidereal time and the packed D.MMSS angle format.
#pragma once

#include "orbit_library/angle_functions.h"

namespace pendrax {

// Julian day of year a (astronomical numbering), month m, day j with its
// fraction; Julian calendar before 1582 October 15, Gregorian from it.
// Fractional months are accepted (below 2.5 counts as January or February).
Real AMJ_A_JJ(Real a, Real m, Real j);

struct CalendarDate {
    Real year;
    Real month;
    Real day;  // with the fraction of the day
};
CalendarDate JJ_A_AMJ(Real jj);

// TT of a UT Julian day from the table of TT − UT (leap seconds from 1972,
// the drift formulas of 1961-1968, samples back to 1710), a quadratic outside
// it; the newest value is kept for a century after the newest row.
Real TU_A_TT(Real t_u);
// One-step inverse: the ΔT of the TT date is taken as that of the UT date.
Real TT_A_TU(Real t_t);

// Greenwich mean sidereal time (radians, [0, 2π)) of a UT Julian day, with the
// fixed ratio 1 + 1/365.25 of sidereal to solar time over the day (within
// 5 ms of time of the IAU 1982 expression). Cached for one date.
Real TEMPS_SIDERAL(Real jd);

// Packed D.MMSS to decimal degrees and back; signed.
Real DMS(Real x);
Real INVDMS(Real x);

// Number of rows of the TT − UT table (for tests).
int TtUtTableRows();

}  // namespace pendrax
