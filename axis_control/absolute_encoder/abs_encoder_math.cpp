#include "axis_control/absolute_encoder/abs_encoder_math.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "foundations/astro/angle_units.h"

namespace zarvik {

namespace {

void requireSteps(std::uint32_t steps, const char* what) {
    if (steps == 0) throw std::invalid_argument(std::string(what) + ": steps per turn must not be 0");
}

// The wraps keep their upper bound (360 stays 360, 2pi stays 2pi). A value many
// turns out (a reference count far off, few steps per turn) is first brought
// near by whole turns, where the loops would otherwise run for ever.
double nearTurn(double x, double period) {
    if (std::fabs(x) > 16.0 * period) x = std::fmod(x, period);
    return x;
}

double wrap2Pi(double x) {
    x = nearTurn(x, kTwoPi);
    while (x > kTwoPi) x -= kTwoPi;
    while (x < 0.0) x += kTwoPi;
    return x;
}

double wrapPi(double x) {
    x = nearTurn(x, kTwoPi);
    while (x > kPi) x -= kTwoPi;
    while (x < -kPi) x += kTwoPi;
    return x;
}

float wrap360(float x) {
    if (std::fabs(x) > 16.0f * 360.0f) x = std::fmod(x, 360.0f);
    while (x > 360.0f) x -= 360.0f;
    while (x < 0.0f) x += 360.0f;
    return x;
}

std::int64_t wrapCounts(std::int64_t n, std::int64_t steps) {
    // From above, the subtraction stops at a full turn, never at 0.
    if (n > 2 * steps) n = n % steps == 0 ? steps : n % steps;
    if (n < -steps) n %= steps;
    while (n < 0) n += steps;
    while (n > steps) n -= steps;
    return n;
}

// Exact for any int64 operands (64-bit mantissa), unlike double.
double countsToRad(long double counts, std::uint32_t steps) {
    return double(counts / (long double)steps * (long double)kTwoPi);
}

float axisPhase(float zeroPhase, std::int64_t zeroCount, std::int32_t count, std::uint32_t steps,
                std::uint16_t poles) {
    const std::int64_t remainder = std::int64_t(count) % std::int64_t(steps);
    const long double turns = ((long double)remainder - (long double)zeroCount) / (long double)steps;
    const float electrical = float(turns * 360.0L * (long double)poles);
    return wrap360(zeroPhase + electrical);
}

// Offsets are stored in 32 bits. Where the exact difference does not fit, any
// value differing by whole turns serves, as every use wraps the angle.
std::int32_t offsetCounts(std::int64_t k, std::int64_t zeroCount, std::uint32_t steps) {
    const long double exact = (long double)k - (long double)zeroCount;
    if (exact >= (long double)std::numeric_limits<std::int32_t>::min() &&
        exact <= (long double)std::numeric_limits<std::int32_t>::max())
        return std::int32_t(k - zeroCount);
    const std::int64_t n = std::int64_t(steps);
    std::int64_t r = (k % n - zeroCount % n) % n;
    if (r < 0) r += n;
    if (r > std::numeric_limits<std::int32_t>::max()) r -= n;
    return std::int32_t(r);
}

}  // namespace

void PhasesFromAbsEncoders(TMountType, std::uint16_t NbPoles1, std::uint16_t NbPoles2, float Phase_Axe1_deg_zero,
                           std::int64_t ZeroCount1, std::int32_t Count1, std::uint32_t NbStepsPerTour1,
                           float Phase_Axe2_deg_zero, std::int64_t ZeroCount2, std::int32_t Count2,
                           std::uint32_t NbStepsPerTour2, float& Phase1, float& Phase2) {
    requireSteps(NbStepsPerTour1, "PhasesFromAbsEncoders");
    requireSteps(NbStepsPerTour2, "PhasesFromAbsEncoders");
    Phase1 = axisPhase(Phase_Axe1_deg_zero, ZeroCount1, Count1, NbStepsPerTour1, NbPoles1);
    Phase2 = axisPhase(Phase_Axe2_deg_zero, ZeroCount2, Count2, NbStepsPerTour2, NbPoles2);
}

void AbsEncodersToAltAz(const TParamPosAbsoluteInit& Setup, std::int32_t Count1, std::uint32_t NbStepsPerTour1,
                        std::int32_t Count2, std::uint32_t NbStepsPerTour2, double& Azimuth, double& Elevation) {
    requireSteps(NbStepsPerTour1, "AbsEncodersToAltAz");
    requireSteps(NbStepsPerTour2, "AbsEncodersToAltAz");
    const double z1 = wrap2Pi(countsToRad(Setup.ZeroAngleCod1, NbStepsPerTour1));
    Azimuth = wrap2Pi(z1 - countsToRad(Count1, NbStepsPerTour1));
    const double z2 = wrap2Pi(countsToRad(Setup.ZeroAngleCod2, NbStepsPerTour2));
    Elevation = wrapPi(z2 + countsToRad(Count2, NbStepsPerTour2));
}

void AbsEncodersToHADec(const TParamPosAbsoluteInit& Setup, TMountType TypeMount, std::int32_t Count1,
                        std::uint32_t NbStepsPerTour1, std::int32_t Count2, std::uint32_t NbStepsPerTour2,
                        double Latitude, double& HourAngle, double& Declination, TGermanSide& Side) {
    requireSteps(NbStepsPerTour1, "AbsEncodersToHADec");
    requireSteps(NbStepsPerTour2, "AbsEncodersToHADec");
    Side = UnknowSideOfPier;
    const long double base1 = (long double)Setup.ZeroAngleCod1 + (long double)Setup.PasCodeursDC1;
    const long double base2 = (long double)Setup.ZeroAngleCod2 + (long double)Setup.PasCodeursDC2;
    const double theta1 = countsToRad((long double)Count1 - base1, NbStepsPerTour1);
    double h = wrapPi(kPi / 2.0 - theta1);
    double theta2 = wrap2Pi(countsToRad((long double)Count2 - base2, NbStepsPerTour2));
    // A full turn is the reference angle itself; left at 2pi it would match
    // neither half-turn and give a declination of 2pi with no side.
    if (theta2 >= kTwoPi) theta2 = 0.0;
    double d = theta2;

    if (TypeMount == Equatorial_GermanMount) {
        if (Latitude >= 0.0) {
            if (theta2 < kPi) {
                Side = EastSideOfPier;
                d = kPi / 2.0 - theta2;
            } else {
                Side = WestSideOfPier;
                d = theta2 - 3.0 * kPi / 2.0;
                h = wrapPi(h + kPi);
            }
        } else {
            h = -h;
            if (theta2 < kPi) {
                Side = WestSideOfPier;
                d = theta2 - kPi / 2.0;
            } else {
                Side = EastSideOfPier;
                d = 3.0 * kPi / 2.0 - theta2;
                h = wrapPi(h + kPi);
            }
        }
    } else if (TypeMount == Equatorial_ForkMount) {
        h = wrapPi(h - kPi / 2.0);
        // A fork never turns its tube over: the declination axis reads as a
        // German mount's unflipped side, mirrored at a southern site, so both
        // hemispheres of the sky come out.
        d = Latitude >= 0.0 ? wrapPi(kPi / 2.0 - theta2) : wrapPi(theta2 - kPi / 2.0);
    }
    HourAngle = h;
    Declination = d;
}

void HADecToAbsEncoderOffsets(TMountType TypeMount, std::int32_t Count1, std::int32_t Count2, double HourAngle,
                              double Declination, double Latitude, std::uint32_t NbStepsPerTour1,
                              std::uint32_t NbStepsPerTour2, TGermanSide Side, TParamPosAbsoluteInit& Setup) {
    requireSteps(NbStepsPerTour1, "HADecToAbsEncoderOffsets");
    requireSteps(NbStepsPerTour2, "HADecToAbsEncoderOffsets");
    double h = HourAngle;
    double d = Declination;
    TGermanSide s = Side;
    if (Latitude < 0.0) {
        h = -h;
        d = -d;
        if (TypeMount == Equatorial_GermanMount) s = s == WestSideOfPier ? EastSideOfPier : WestSideOfPier;
    }
    if (s == WestSideOfPier) {
        d += 3.0 * kPi / 2.0;
        h -= kPi;
    } else {
        d = kPi / 2.0 - d;
    }
    d = wrap2Pi(d);
    h = wrapPi(h);

    const std::int64_t n1 = NbStepsPerTour1, n2 = NbStepsPerTour2;
    // 64-bit: a count near the 32-bit limit plus most of a turn overflows 32 bits.
    std::int64_t k1 = std::int64_t(std::nearbyint((h - kPi / 2.0) / kTwoPi * double(n1))) + Count1;
    std::int64_t k2 = Count2 - std::int64_t(std::nearbyint(d / kTwoPi * double(n2)));
    k1 = wrapCounts(k1, n1);
    k2 = wrapCounts(k2, n2);
    Setup.PasCodeursDC1 = offsetCounts(k1, Setup.ZeroAngleCod1, NbStepsPerTour1);
    Setup.PasCodeursDC2 = offsetCounts(k2, Setup.ZeroAngleCod2, NbStepsPerTour2);
}

}  // namespace zarvik
