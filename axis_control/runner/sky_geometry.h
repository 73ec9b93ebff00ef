#pragma once
// The mount's geometry: encoder counts to the sky through the synchronisation
// reference, and the rates an alt-azimuth mount follows the sky with. Pure
// functions (no clock, no lock), shared by the status read and the tracking
// update, and checked on their own.
#include <cstdint>

#include "foundations/astro/angle_units.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

// One axis as the geometry sees it: radians per encoder count and the
// direction sign (+1 when DirPositif is set).
struct TAxisGeometry {
    double RadPerCount = 0.0;
    double Sign = 1.0;
};

struct TMountGeometry {
    TMountType Mount = Equatorial_ForkMount;
    bool HemSud = false;
    TGermanSide SideDefineEncDir = EastSideOfPier;
    TAxisGeometry Axis1, Axis2;
};

// +1, or -1 where the declination axis runs the other way: a German mount on
// the pier side Current other than the side Definer its encoder's direction
// was defined on.
inline double DeclinationAxisSense(bool German, TGermanSide Current, TGermanSide Definer) {
    if (!German) return 1.0;
    return Current != Definer ? -1.0 : 1.0;
}

// Counts moved since the reference, as a 32-bit signed difference (wraps as
// the drive's position register does).
std::int32_t CountsSince(std::int32_t Count, std::int32_t RefCount);

struct TEquatorialReading {
    double Alpha = 0.0, Delta = 0.0;            // after the pier-side fold, Alpha in [0, 2π)
    double AlphaNFlip = 0.0, DeltaNFlip = 0.0;  // before it
    TGermanSide Side = UnknowSideOfPier;        // the side the place is on
    bool PoleCrossed = false;  // folded back over the pole (German: the counts put the tube on another side)
};

// Right ascension and declination the axes point at, from the reference and
// both counts; Date1 is the date of axis 1's count. The hour-angle axis keeps
// its hour angle while it stands still, so the right ascension grows with the
// Earth's rotation since the reference; the direction signs and the southern
// hemisphere turn the counts the way the axes run.
TEquatorialReading EquatorialFromCounts(const TMountGeometry& G, const TReferenceAstro_Pos& Ref,
                                        TGermanSide CurrentSide, std::int32_t Count1, std::int32_t Count2,
                                        TDateTime Date1);

// The hour angle and the declination (unfolded: past ±π/2 beyond a pole) a
// find home gives an equatorial mount: the calibration's, at the side SideRef,
// moved by each axis's offset from the calibration's counts (Dc1, Dc2,
// radians of the axis).
struct THomeFound {
    double HourAngle = 0.0, Declination = 0.0;
};
THomeFound FindHomeHourAngleAndDeclination(const TMountGeometry& G, double AHRef, double DecRef, TGermanSide SideRef,
                                           double Dc1, double Dc2);

struct TAltazReading {
    double Azimuth = 0.0;    // [0, 2π)
    double Elevation = 0.0;  // folded back below the zenith
    bool PastTheZenith = false;  // the elevation axis stands at π − Elevation
};
TAltazReading AltazFromCounts(const TMountGeometry& G, const TReferenceAstro_Pos& Ref, std::int32_t Count1,
                              std::int32_t Count2);
// The elevation axis's angle at Count2, counted on from the reference
// without folding (past π/2 beyond the zenith); SignedRadPerCount2 is the
// axis's radians per count with its direction's sign.
double UnfoldedElevation(const TReferenceAstro_Pos& Ref, double SignedRadPerCount2, std::int32_t Count2);
// True when the elevation axis stands past the zenith at Count2 (its place
// then reads folded back over it); SignedRadPerCount2 is the axis's radians
// per count with its direction's sign.
bool AltazPastTheZenith(const TReferenceAstro_Pos& Ref, double SignedRadPerCount2, std::int32_t Count2);

// Azimuth and elevation rates (arcseconds per second) of a fixed place at hour
// angle HA and declination Dec for the latitude, as the Earth turns: the
// azimuth rate from K·cosδ·(cosδ·sinφ − sinδ·cosφ·cosH)/cos²h, which has no
// singularity on the meridian. Both are 0 at the zenith (undefined there).
// Not finite inputs give not finite outputs.
void AltazRatesOfPlace(double HA, double Dec, double Latitude, double& AzRate_asec, double& ElvRate_asec);

// Earth rotation rate used by the alt-azimuth rates, radians per second.
inline constexpr double kEarthRotationRadPerSec = 7.292115223186793e-05;

}  // namespace zarvik
