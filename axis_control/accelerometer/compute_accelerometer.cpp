/*
 * Derives a mount's attitude from the gravity vectors of two accelerometers, and motor phases from
 * motor angles. Init must come first: it fixes the latitude, the model's axes and the reading for
 * one g. ComputeAllParams then normalises both readings, solves hour angle and declination as if
 * the tube were not turned over, predicts what the tube sensor would read in that case, and takes
 * a mismatch as a flipped tube. The working vectors are members, so one object cannot serve two
 * threads at once. ComputePhase is separate and uses only the latitude.
 */
#include "axis_control/accelerometer/compute_accelerometer.h"

#include <cmath>
#include <cstdio>

#include "axis_control/accelerometer/accelero_log.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/helpers/shared_helpers.h"

namespace zarvik {

namespace {

// Beyond this a motor angle is no angle the mount can have, and the stepping
// loops of ComputePhase would run for ever.
constexpr float kMaxMotorAngleDeg = 3600.0f;

void AccelLog(const std::string& text) { AcceleroDetailLogLine("-ComputeAccelerometer- " + text); }

constexpr TPrintfText& format = PrintfText;

// Rounding can push a sine or cosine slightly past 1, where arccos and arcsin give NaN. A NaN
// passes through unchanged, as both comparisons are false.
double clampUnit(double v) {
    if (v > 1.0) return 1.0;
    if (v < -1.0) return -1.0;
    return v;
}

// Compares components of unit vectors, so 0.1 is a tenth of full gravity, coarse enough to absorb
// sensor noise.
bool close(float a, float b) { return std::fabs(double(a) - double(b)) <= 0.1; }

double wrapPi(double x) {
    while (x > kPi) x -= kTwoPi;
    while (x < -kPi) x += kTwoPi;
    return x;
}

double wrap2Pi(double x) {
    while (x > kTwoPi) x -= kTwoPi;
    while (x < 0.0) x += kTwoPi;
    return x;
}

float wrap360(float x) {
    while (x > 360.0f) x -= 360.0f;
    while (x < 0.0f) x += 360.0f;
    return x;
}

// Corrects by one turn at most per call: 361 becomes 1, 721 becomes 361, and 360 stays.
float step360(float x) {
    if (x > 360.0f) return x - 360.0f;
    if (x < 0.0f) return x + 360.0f;
    return x;
}

// An infinite angle would never leave the loops of wrapPi and wrap2Pi, so H and the declination
// are checked before they get there.
void requireFinite(double v) {
    if (!std::isfinite(v)) throw EComputeAccelerometer("Invalid floating point operation");
}

// A pole count beyond 16 bits makes the period so small that subtracting it no
// longer changes a 32-bit angle; a zero phase that is not a plain angle never
// leaves the reduction to [0, 360]. Both would hang the caller.
constexpr std::int32_t kMaxPoles = 65535;

void checkPhaseArguments(float zero, std::int32_t poles, float angle) {
    if (poles <= 0 || poles > kMaxPoles)
        throw std::invalid_argument("ComputePhase: pole count must be positive, got " + std::to_string(poles));
    if (!std::isfinite(angle) || std::fabs(angle) > kMaxMotorAngleDeg)
        throw std::invalid_argument("ComputePhase: motor angle out of range: " + std::to_string(angle));
    if (!std::isfinite(zero) || std::fabs(zero) > kMaxMotorAngleDeg)
        throw std::invalid_argument("ComputePhase: zero phase out of range: " + std::to_string(zero));
}

}  // namespace

TGermanSide SideFromWestFlag(bool west) { return west ? WestSideOfPier : EastSideOfPier; }

void NormaliseVecteur(const TAcceleroData& raw, TVecteur& v, float& length) {
    // Summed in 64 bits: three components of -32768 give 3221225472, more than a signed 32-bit
    // integer holds.
    const std::int64_t d2 = std::int64_t(raw.x) * raw.x + std::int64_t(raw.y) * raw.y + std::int64_t(raw.z) * raw.z;
    const double len = std::sqrt(double(d2));
    if (!std::isfinite(len))
        throw EComputeAccelerometer(
            format("NormaliseVecteur Error : x=%d y=%d z=%d D2=%1.1f", raw.x, raw.y, raw.z, double(d2)));
    length = float(len);
    // A reading of (3, 4, 0) gives length 5 and (0.6, 0.8, 0). An all-zero reading leaves v at its
    // earlier contents with length 0, which ComputeAllParams reports as the zero-norm error.
    if (len != 0.0) v = TVecteur{float(raw.x / len), float(raw.y / len), float(raw.z / len)};
}

// Rotation matrix about an arbitrary axis, right-handed, theta in radians. The axis u must have
// unit length, or the result is scaled and skewed. Turning (1, 0, 0) by 90 degrees about (0, 0, 1)
// gives (0, 1, 0).
TVecteur RotateAboutAxis(const TVecteur& u, const TVecteur& v, double theta) {
    const double c = std::cos(theta), s = std::sin(theta), C = 1.0 - c;
    const double ux = u.x, uy = u.y, uz = u.z;
    const double vx = v.x, vy = v.y, vz = v.z;
    return TVecteur{float((c + ux * ux * C) * vx + (ux * uy * C - uz * s) * vy + (ux * uz * C + uy * s) * vz),
                    float((uy * ux * C + uz * s) * vx + (c + uy * uy * C) * vy + (uy * uz * C - ux * s) * vz),
                    float((uz * ux * C - uy * s) * vx + (uz * uy * C + ux * s) * vy + (c + uz * uz * C) * vz)};
}

// Latitude is in radians, positive north; the equator counts as northern. The geometry is built on
// the absolute latitude, and ComputeAllParams mirrors the result for a southern site. A OneG that
// is not positive and finite switches off the norm check there.
void TComputeAccelerometer::Init(float Latitude, float OneG) {
    FSouthernHem = Latitude < 0.0f;
    FLatitude = Latitude;
    AbsLatitude = std::fabs(Latitude);
    OneGCounts = OneG;
    AxeDec = TVecteur{0.0f, 1.0f, 0.0f};
    AxeAsc = TVecteur{float(-std::cos(double(AbsLatitude))), 0.0f, float(std::sin(double(AbsLatitude)))};
    AccelLog("initialisation sur Lat = " + RadToDMSText(AbsLatitude));
}

// Needs Axe_RA and Axe_DEC already in the model's axes. The polar-axis sensor alone gives the hour
// angle, which the declination then builds on, so the order is fixed.
void TComputeAccelerometer::CalculAHDECDeVerticaleMethode(float& H, float& Declination, float& AngleLimit) {
    try {
        const double phi = AbsLatitude;
        AccelLog(format("D.x=%1.3f D.y=%1.3f D.z=%1.3f", double(Axe_DEC.x), double(Axe_DEC.y), double(Axe_DEC.z)));
        Axe_DEC.y = float(clampUnit(Axe_DEC.y));
        AngleLimit = float(std::acos(double(Axe_DEC.y)));

        // In the model this sensor reads x = cos(phi)·cos(H) and y = cos(phi)·sin(H), so dividing
        // by cos(phi) leaves the cosine and sine of H. Close to a pole the divisor is tiny and
        // noise is greatly magnified.
        float rx = float(Axe_RA.x / std::cos(phi));
        float ry = float(Axe_RA.y / std::cos(phi));
        AccelLog(format("Rapportx=%1.3f Rapporty=%1.3f", double(rx), double(ry)));
        rx = float(clampUnit(rx));
        ry = float(clampUnit(ry));

        // The better conditioned of arccos and arcsin: the one whose argument
        // is the smaller ratio.
        double h;
        // The other ratio settles the quadrant: rx = -0.866 and ry = 0.5 take the arcsin branch
        // and give 180 - 30 = 150 degrees.
        if (std::fabs(ry) >= std::fabs(rx))
            h = ry > 0.0f ? std::acos(double(rx)) : -std::acos(double(rx));
        else
            h = rx > 0.0f ? std::asin(double(ry)) : kPi - std::asin(double(ry));
        // The arcsin branch can reach 270 degrees: rx = -0.866 and ry = -0.5 give 210, folded here
        // to -150.
        if (h > kPi) h -= kTwoPi;
        else if (h < -kPi) h += kTwoPi;
        H = float(h);

        const double cosH = std::cos(double(H));
        // den and num are proportional to the cosine and sine of the declination. At latitude 45
        // degrees and H = 0, Axe_DEC = (0.819, 0, 0.574) gives about 0.985 and 0.174, hence 10
        // degrees. The quotient is the same when both change sign, so a tube turned over yields
        // the same value; TestRetournement resolves that.
        const double den = std::cos(phi) * Axe_DEC.x * cosH + std::sin(phi) * Axe_DEC.z;
        const double num = std::sin(phi) * Axe_DEC.x - std::cos(phi) * Axe_DEC.z * cosH;
        if (den != 0.0) Declination = float(std::atan(num / den));
        else Declination = num > 0.0 ? float(kPi / 2.0) : -float(kPi / 2.0);
        requireFinite(H);
        requireFinite(Declination);
        AccelLog("AngleLim=" + RadToDMSTextInt(AngleLimit) + " AHComputed=" + HourAngleHMText(H) +
                 "  DecliCalc=" + RadToDMSTextInt(Declination));
    } catch (const std::exception& e) {
        throw EComputeAccelerometer(std::string("TComputeAccelerometer.CalculAHDECDeVerticaleMethode ") + e.what());
    }
}

// Predicts the tube sensor's gravity vector for an unflipped tube. The declination turn must come
// first, because AxeDec is the axis's direction before the polar axis moves. The third components
// of the turned axes are the vertical as the sensor sees it: latitude 45, delta 10 and theta 0
// give a turn of -55 degrees and (0.819, 0, 0.574).
void TComputeAccelerometer::CalculCoordVerticaleTubeSansRetournement(float delta, float theta) {
    const double decTurn = double(AbsLatitude) - double(delta) - kPi / 2.0;
    AxeX = TVecteur{1.0f, 0.0f, 0.0f};
    AxeY = TVecteur{0.0f, 1.0f, 0.0f};
    AxeZ = TVecteur{0.0f, 0.0f, 1.0f};
    for (TVecteur* axis : {&AxeX, &AxeY, &AxeZ}) {
        *axis = RotateAboutAxis(AxeDec, *axis, decTurn);
        *axis = RotateAboutAxis(AxeAsc, *axis, theta);
    }
    VerticaleTubeTest = TVecteur{AxeX.z, AxeY.z, AxeZ.z};
}

void TComputeAccelerometer::CalculCoordVerticaleAxeSansRetournement(float theta) {
    try {
        const double phi = AbsLatitude;
        // The frame starts tilted by the latitude, so at theta 0 the vertical reads (cos(phi), 0,
        // sin(phi)), the same model that CalculAHDECDeVerticaleMethode inverts.
        AxeX = TVecteur{float(std::sin(phi)), 0.0f, float(std::cos(phi))};
        AxeY = TVecteur{0.0f, 1.0f, 0.0f};
        AxeZ = TVecteur{float(-std::cos(phi)), 0.0f, float(std::sin(phi))};
        for (TVecteur* axis : {&AxeX, &AxeY, &AxeZ}) *axis = RotateAboutAxis(AxeAsc, *axis, theta);
        VerticaleAxeTest = TVecteur{AxeX.z, AxeY.z, AxeZ.z};
    } catch (const std::exception& e) {
        throw EComputeAccelerometer(std::string("TComputeAccelerometer.CalculCoordVerticaleAxeSansRetournement ") +
                                    e.what());
    }
}

bool TComputeAccelerometer::TestRetournement() {
    // Only the tube decides: the polar-axis frame looks the same whichever way
    // the tube is turned.
    const bool flipped = !(close(VerticaleTubeTest.x, Axe_DEC.x) && close(VerticaleTubeTest.y, Axe_DEC.y) &&
                           close(VerticaleTubeTest.z, Axe_DEC.z));
    AccelLog(flipped ? "TestRetournement-> True" : "TestRetournement-> False");
    return flipped;
}

void TComputeAccelerometer::ComputeAllParams(const TAcceleroData& Axe1, const TAcceleroData& Axe2,
                                             TParamOutAcceleroAbsPos& Result) {
    Result.ErrorStr.clear();
    Result.ErrorCode = kAcceleroErrorNone;
    // Stays false through the early returns and exceptions, and turns true only as the last step.
    // Rejected readings return with an ErrorCode; failures in the computation throw.
    Result.DataValid = false;
    try {
        NormaliseVecteur(Axe1, Axe_RA, Result.NormeRA);
        NormaliseVecteur(Axe2, Axe_DEC, Result.NormeDEC);
        // Copied before the change of axes below, so the result keeps the sensors' own frames.
        Result.Axe1_Raw = Axe_RA;
        Result.Axe2_Raw = Axe_DEC;

        // The sensors' own frames into the model's axes.
        Axe_RA = TVecteur{-Axe_RA.x, Axe_RA.y, -Axe_RA.z};
        // Both mappings are pure rotations by quarter or half turns: they keep unit length and
        // handedness, which the rotation formulas rely on.
        Axe_DEC = TVecteur{-Axe_DEC.y, -Axe_DEC.z, Axe_DEC.x};

        if (Result.NormeRA == 0.0f || Result.NormeDEC == 0.0f) {
            Result.ErrorStr = "La Norme est nulle !";
            Result.ErrorCode = kAcceleroErrorZeroNorm;
            return;
        }
        // A sensor at rest reads one g; anything far from it (a knock, a
        // moving mount, a failing sensor) gives angles that must not reach the
        // motors' phases.
        const auto strays = [&](float norm) {
            // Written as "not within" so that a NaN also counts as straying. A norm of 900 against
            // 1000 for one g deviates by 0.1.
            return !(std::fabs(double(norm) / double(OneGCounts) - 1.0) <= double(kAcceleroNormTolerance));
        };
        const bool scaleKnown = OneGCounts > 0.0f && std::isfinite(OneGCounts);
        if (scaleKnown && (strays(Result.NormeRA) || strays(Result.NormeDEC))) {
            Result.ErrorStr = format("La Norme est hors tolérance ! Axe1=%1.0f Axe2=%1.0f (1 g = %1.0f)",
                                     double(Result.NormeRA), double(Result.NormeDEC), double(OneGCounts));
            Result.ErrorCode = kAcceleroErrorNormOutOfRange;
            AccelLog(Result.ErrorStr);
            return;
        }

        float H = 0.0f, delta = 0.0f;
        CalculAHDECDeVerticaleMethode(H, delta, Result.AngleLim);
        Result.AHCalcul = H;
        Result.DecliCalcul = delta;
        // The motor angles start from the unflipped solution. The branches below may add a
        // half-turn to the declination motor, while the hour-angle motor keeps H.
        Result.AH_Moteur = H;
        Result.Decli_Moteur = delta;

        // H grows against the right-handed sense of AxeAsc, hence the minus sign in both
        // predictions.
        CalculCoordVerticaleTubeSansRetournement(delta, -H);
        CalculCoordVerticaleAxeSansRetournement(-H);

        bool west = TestRetournement();
        // The absolute latitude made the model a mirror image for southern sites, which swaps the
        // sides.
        if (FSouthernHem) west = !west;
        Result.WestSideOfPier = west;

        // A flipped tube is now west in the north and east in the south, and those two branches
        // add pi to Decli_Moteur. Northern example: H = 30 and delta = 20 become hour angle -150
        // and declination -20. East in the north needs no change.
        if (west && !FSouthernHem) {
            Result.AHCalcul = float(wrapPi(double(H) + kPi));
            Result.DecliCalcul = -delta;
            Result.Decli_Moteur = float(double(delta) + kPi);
        } else if (west && FSouthernHem) {
            Result.AHCalcul = float(wrapPi(-double(H)));
            Result.DecliCalcul = -delta;
        } else if (!west && FSouthernHem) {
            // The declination keeps its sign here, because the mirroring and the flip each negate
            // it.
            Result.AHCalcul = float(wrapPi(-double(H) - kPi));
            Result.Decli_Moteur = float(double(delta) + kPi);
        }
        Result.AH_Moteur = float(wrap2Pi(kPi / 2.0 - double(Result.AH_Moteur)));
        // Motor angles count backwards from a quarter turn. In the northern example, the
        // hour-angle motor gets 90 - 30 = 60 degrees, and the declination motor 90 - 200 = -110,
        // wrapped to 250.
        Result.Decli_Moteur = float(wrap2Pi(kPi / 2.0 - double(Result.Decli_Moteur)));

        std::string side;
        GermanSideText(SideFromWestFlag(west), side);
        AccelLog(format("Angle Moteur Axe1=%1.1f° Axe2=%1.1f° Angle Hor=%s DEC=%s Side=%s",
                        double(Result.AH_Moteur) * kRadToDeg, double(Result.Decli_Moteur) * kRadToDeg,
                        HourAngleHMText(Result.AHCalcul).c_str(), RadToDMSTextInt(Result.DecliCalcul).c_str(),
                        side.c_str()));
        Result.DataValid = true;
    } catch (const std::exception& e) {
        Result.DataValid = false;
        Result.ErrorStr = std::string("failure in TComputeAccelerometer.ComputeAllParams : ") + e.what();
        AccelLog(Result.ErrorStr);
        throw EComputeAccelerometer(Result.ErrorStr);
    }
}

void TComputeAccelerometer::ComputePhase(float Phase_Axe1_deg_zero, std::int32_t NbPoles1, float AngleMotAxe_1_deg,
                                         float Phase_Axe2_deg_zero, std::int32_t NbPoles2, float AngleMotAxe_2_deg,
                                         TMountType TypeMount, float& Phase1_deg, float& Phase2_deg) const {
    // Both axes are checked before either output is written, so a rejected argument leaves both
    // phases untouched.
    checkPhaseArguments(Phase_Axe1_deg_zero, NbPoles1, AngleMotAxe_1_deg);
    checkPhaseArguments(Phase_Axe2_deg_zero, NbPoles2, AngleMotAxe_2_deg);

    if (TypeMount == Equatorial_GermanMount) {
        const auto phase = [](float zero, std::int32_t poles, float angle) {
            // Mechanical degrees per electrical turn. With 4 poles it is 90, so a motor angle of
            // 100 leaves 10, which is 40 electrical degrees added to the zero phase.
            const float period = float(360.0 / poles);
            float a = angle;
            while (a > period) a = float(double(a) - double(period));
            return wrap360(float(double(a) / double(period) * 360.0 + double(zero)));
        };
        Phase1_deg = phase(Phase_Axe1_deg_zero, NbPoles1, AngleMotAxe_1_deg);
        Phase2_deg = phase(Phase_Axe2_deg_zero, NbPoles2, AngleMotAxe_2_deg);
        return;
    }

    const double latDeg = double(FLatitude) * kRadToDeg;
    AccelLog(format("zero_Phi1=%1.1f° Nbpoles1=%d mot_angle1=%1.1f° Lat=%1.1f°", double(Phase_Axe1_deg_zero), NbPoles1,
                    double(AngleMotAxe_1_deg), latDeg));
    AccelLog(format("zero_Phi2=%1.1f° Nbpoles2=%d mot_angle2=%1.1f° Lat=%1.1f°", double(Phase_Axe2_deg_zero), NbPoles2,
                    double(AngleMotAxe_2_deg), latDeg));
    // The drives were calibrated against this very stepping (one 0.01 degree of
    // mechanical angle at a time, accumulated in single precision), so the
    // phases follow it rather than the closed form.
    const auto stepped = [](float zero, std::int32_t poles, float angle, double sign) {
        float phase = zero;
        double t = 0.0;
        // A partial step counts as a whole one: 0.045 degrees with 4 poles takes five steps and
        // moves the phase by 0.2. An angle of zero or below takes none and returns the zero phase
        // as given.
        while (double(angle) > t) {
            phase = float(double(phase) + sign * double(poles) * 0.01);
            t += 0.01;
            phase = step360(phase);
        }
        return phase;
    };
    Phase1_deg = stepped(Phase_Axe1_deg_zero, NbPoles1, AngleMotAxe_1_deg, 1.0);
    // Axis 2 runs backwards at northern sites, so this needs the signed latitude; the equator goes
    // with the south here.
    Phase2_deg = stepped(Phase_Axe2_deg_zero, NbPoles2, AngleMotAxe_2_deg, FLatitude > 0.0f ? -1.0 : 1.0);
    AccelLog(format("mot1=%1.1f° Phi1=%1.1f° mot2=%1.1f° Phi2=%1.1f°", double(AngleMotAxe_1_deg), double(Phase1_deg),
                    double(AngleMotAxe_2_deg), double(Phase2_deg)));
}

}  // namespace zarvik
