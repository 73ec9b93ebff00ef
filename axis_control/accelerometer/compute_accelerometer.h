#pragma once
// Attitude of an equatorial mount from the accelerometer box: sensor 1 turns
// with the polar axis, sensor 2 with the declination axis, each reads the
// direction of "up" in its own frame. From both and the site latitude come the
// hour angle, the declination, the pier side, the two motor angles and the
// motors' commutation phases.
//
// Every stored value is a 32-bit float (as the drives and the rest of the
// start-up expect); intermediate products are formed in double.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "axis_control/accelerometer/accelero_box_protocol.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

struct TVecteur {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// One attitude computed from the box.
struct TParamOutAcceleroAbsPos {
    TVecteur Axe1_Raw;  // the readings normalised, in the sensors' own frames
    TVecteur Axe2_Raw;
    float NormeRA = 0.0f;   // length of sensor 1's raw reading, counts
    float NormeDEC = 0.0f;  // length of sensor 2's raw reading, counts
    float AH_Moteur = 0.0f;     // motor angle of axis 1, radians in [0, 2pi]
    float Decli_Moteur = 0.0f;  // motor angle of axis 2, radians in [0, 2pi]
    float AHCalcul = 0.0f;      // hour angle, radians in [-pi, pi]
    float AngleLim = 0.0f;      // sensor 2's axis from the vertical, radians in [0, pi]
    float DecliCalcul = 0.0f;   // declination, radians
    bool WestSideOfPier = false;
    // Weather of the box, filled by the caller from the box's reading.
    float TemperatureO = 0.0f;
    float PressionO = 0.0f;
    float RelHumidityO = 0.0f;
    std::string ErrorStr;
    std::uint8_t ErrorCode = 0;
    bool DataValid = false;
};

inline constexpr std::uint8_t kAcceleroErrorNone = 0;
inline constexpr std::uint8_t kAcceleroErrorZeroNorm = 2;
// A reading whose length is too far from one g: a sensor that is moving, being
// knocked, or broken. Its angles would be wrong, so none are given.
inline constexpr std::uint8_t kAcceleroErrorNormOutOfRange = 3;

// How far (relative) a reading may stray from one g, when the box's count for
// one g is known (a setting of the accelerometer section; 0 when unset, and
// then only a reading of length 0 is refused).
inline constexpr float kAcceleroNormTolerance = 0.2f;

class EComputeAccelerometer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// WestSideOfPier for true, EastSideOfPier for false.
TGermanSide SideFromWestFlag(bool west);

// length := |raw| (computed wide: three squared int16 overflow 32 bits); v :=
// raw / length unless the length is 0, which leaves v as it was.
void NormaliseVecteur(const TAcceleroData& raw, TVecteur& v, float& length);

// v turned by theta (radians) about the unit axis u, right hand.
TVecteur RotateAboutAxis(const TVecteur& u, const TVecteur& v, double theta);

class TComputeAccelerometer {
public:
    // Latitude in radians, positive north. OneGCounts is the box's count for
    // one g, against which every reading's length is checked; 0 (or any value
    // that is not a positive number) leaves the length unchecked.
    void Init(float Latitude, float OneGCounts = 0.0f);

    // Hour angle, declination, side and motor angles from one pair of readings.
    // A reading of length 0, or far from one g when the scale is known: ErrorCode set, DataValid false,
    // no angles and no exception. An arithmetic failure raises
    // EComputeAccelerometer ("failure in TComputeAccelerometer.ComputeAllParams : ...").
    void ComputeAllParams(const TAcceleroData& Axe1, const TAcceleroData& Axe2, TParamOutAcceleroAbsPos& Result);

    // Commutation phases (degrees, [0, 360]) of both motors from their
    // mechanical angles in degrees. Pole counts must be positive and the
    // angles finite within ten turns (std::invalid_argument otherwise).
    void ComputePhase(float Phase_Axe1_deg_zero, std::int32_t NbPoles1, float AngleMotAxe_1_deg,
                      float Phase_Axe2_deg_zero, std::int32_t NbPoles2, float AngleMotAxe_2_deg, TMountType TypeMount,
                      float& Phase1_deg, float& Phase2_deg) const;

    // The steps of ComputeAllParams, on the work vectors below.
    // From Axe_RA and Axe_DEC (model frame): hour angle H, declination and the
    // angle of sensor 2's axis from the vertical, before any pier-side correction.
    void CalculAHDECDeVerticaleMethode(float& H, float& Declination, float& AngleLimit);
    // "Up" seen by sensor 2 for an unflipped tube at declination delta and a
    // turn theta of the polar axis, into VerticaleTubeTest.
    void CalculCoordVerticaleTubeSansRetournement(float delta, float theta);
    // "Up" seen in the polar axis's frame turned by theta, into VerticaleAxeTest.
    void CalculCoordVerticaleAxeSansRetournement(float theta);
    // True (flipped) unless VerticaleTubeTest and Axe_DEC agree within 0.1 in
    // every component.
    bool TestRetournement();

    float AbsLatitude = 0.0f;
    float FLatitude = 0.0f;
    bool FSouthernHem = false;
    TVecteur AxeDec{0.0f, 1.0f, 0.0f};
    TVecteur AxeAsc;
    TVecteur AxeX, AxeY, AxeZ;
    TVecteur Axe_RA, Axe_DEC;
    TVecteur VerticaleTubeTest;
    TVecteur VerticaleAxeTest;
    float OneGCounts = 0.0f;
};

}  // namespace zarvik
