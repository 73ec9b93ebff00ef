#include "axis_control/runner/sky_geometry.h"

#include <algorithm>
#include <cmath>

#include "foundations/astro/angle_units.h"

namespace zarvik {

namespace {

TGermanSide OppositeSide(TGermanSide s) {
    if (s == EastSideOfPier) return WestSideOfPier;
    if (s == WestSideOfPier) return EastSideOfPier;
    return s;
}

// Folds a declination beyond a pole back over the pole it crossed.
double FoldOverPole(double delta) { return delta > 0.0 ? kPi - delta : -kPi - delta; }

}  // namespace

std::int32_t CountsSince(std::int32_t Count, std::int32_t RefCount) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Count) - static_cast<std::uint32_t>(RefCount));
}

TEquatorialReading EquatorialFromCounts(const TMountGeometry& G, const TReferenceAstro_Pos& Ref,
                                        TGermanSide CurrentSide, std::int32_t Count1, std::int32_t Count2,
                                        TDateTime Date1) {
    TEquatorialReading r;
    r.Side = CurrentSide;
    const bool german = G.Mount == Equatorial_GermanMount;
    const double dC1 = CountsSince(Count1, Ref.Axes1_Encoder);
    const double dC2 = CountsSince(Count2, Ref.Axes2_Encoder);
    const double s1h = G.HemSud ? -G.Axis1.Sign : G.Axis1.Sign;

    // The hour angle moved by the counts; the sky moved by the Earth's turn.
    double alpha = Ref.Alpha_App - s1h * dC1 * G.Axis1.RadPerCount + DaysToSiderealRadians(Date1 - Ref.DateRef);
    r.AlphaNFlip = alpha;
    const bool otherSide = german && Ref.PierSideRef != CurrentSide;
    if (otherSide) alpha += kPi;
    NormalizeAngle2Pi(alpha);

    const double sign = (german && Ref.PierSideRef != G.SideDefineEncDir) ? -1.0 : 1.0;
    double delta = sign * G.Axis2.Sign * dC2 * G.Axis2.RadPerCount + Ref.Delta_App;
    r.DeltaNFlip = delta;
    if (german && (Ref.PierSideRef == EastSideOfPier || Ref.PierSideRef == WestSideOfPier)) {
        // The counts say on which side the tube stands, whichever way and
        // however many times the axis went over a pole since the reference:
        // within a quarter turn of the equator of the reference's side, on
        // that side; beyond, on the other, pointing back over the pole.
        const double d = std::remainder(delta, kTwoPi);
        const bool beyond = d > kPi / 2.0 || d < -kPi / 2.0;
        r.Side = beyond ? OppositeSide(Ref.PierSideRef) : Ref.PierSideRef;
        r.PoleCrossed = r.Side != CurrentSide;
        alpha = r.AlphaNFlip + (beyond ? kPi : 0.0);
        NormalizeAngle2Pi(alpha);
        r.Alpha = alpha;
        r.Delta = beyond ? FoldOverPole(d) : d;
        return r;
    }
    if (otherSide) delta = (G.HemSud ? -kPi : kPi) - delta;

    if (delta > kPi / 2.0 || delta < -kPi / 2.0) {
        r.PoleCrossed = true;
        delta = FoldOverPole(delta);
        alpha += kPi;
        NormalizeAngle2Pi(alpha);
        if (german) r.Side = OppositeSide(CurrentSide);
    }
    r.Alpha = alpha;
    r.Delta = delta;
    return r;
}

THomeFound FindHomeHourAngleAndDeclination(const TMountGeometry& G, double AHRef, double DecRef, TGermanSide SideRef,
                                           double Dc1, double Dc2) {
    // As the status read turns counts into the sky (EquatorialFromCounts),
    // the calibration standing for the reference: the hour angle follows the
    // hour axis's direction and the hemisphere, the declination the
    // declination axis's direction and, on a German mount, whether the
    // calibration's side is the one that defines that direction.
    THomeFound f;
    const double s1h = G.HemSud ? -G.Axis1.Sign : G.Axis1.Sign;
    f.HourAngle = AHRef + s1h * Dc1;
    const bool otherSide = G.Mount == Equatorial_GermanMount && SideRef != G.SideDefineEncDir;
    f.Declination = DecRef + (otherSide ? -1.0 : 1.0) * G.Axis2.Sign * Dc2;
    return f;
}

TAltazReading AltazFromCounts(const TMountGeometry& G, const TReferenceAstro_Pos& Ref, std::int32_t Count1,
                              std::int32_t Count2) {
    const double dC1 = CountsSince(Count1, Ref.Axes1_Encoder);
    TAltazReading r;
    r.Azimuth = Ref.AZ_App + G.Axis1.Sign * dC1 * G.Axis1.RadPerCount;
    r.Elevation = UnfoldedElevation(Ref, G.Axis2.Sign * G.Axis2.RadPerCount, Count2);
    if (r.Elevation > kPi / 2.0) {
        r.Elevation = kPi - r.Elevation;
        r.Azimuth += kPi;
        r.PastTheZenith = true;
    }
    NormalizeAngle2Pi(r.Azimuth);
    return r;
}

double UnfoldedElevation(const TReferenceAstro_Pos& Ref, double SignedRadPerCount2, std::int32_t Count2) {
    return Ref.ELV_App + SignedRadPerCount2 * CountsSince(Count2, Ref.Axes2_Encoder);
}

bool AltazPastTheZenith(const TReferenceAstro_Pos& Ref, double SignedRadPerCount2, std::int32_t Count2) {
    return UnfoldedElevation(Ref, SignedRadPerCount2, Count2) > kPi / 2.0;
}

void AltazRatesOfPlace(double HA, double Dec, double Latitude, double& AzRate_asec, double& ElvRate_asec) {
    const double sinPhi = std::sin(Latitude), cosPhi = std::cos(Latitude);
    const double sinD = std::sin(Dec), cosD = std::cos(Dec);
    const double sinH = std::sin(HA), cosH = std::cos(HA);
    const double sinh = std::clamp(sinPhi * sinD + cosPhi * cosD * cosH, -1.0, 1.0);
    const double cos2h = 1.0 - sinh * sinh;
    if (!std::isfinite(sinh) || !std::isfinite(cos2h)) {
        AzRate_asec = ElvRate_asec = std::nan("");
        return;
    }
    if (cos2h < 1e-18) {
        // At the zenith no direction of motion is defined.
        AzRate_asec = ElvRate_asec = 0.0;
        return;
    }
    const double cosh = std::sqrt(cos2h);
    const double K = kEarthRotationRadPerSec;
    ElvRate_asec = RadToArcsec(-(sinH * cosPhi * cosD) / cosh * K);
    AzRate_asec = RadToArcsec(K * cosD * (cosD * sinPhi - sinD * cosPhi * cosH) / cos2h);
}

}  // namespace zarvik
