#pragma once
// Arithmetic of absolute encoders: from the two axis counts to the motors'
// commutation phases, to azimuth and elevation, or to hour angle, declination
// and pier side; and back from a known hour angle and declination to the
// calibration offsets that make the counts agree with it.
//
// Counts are widened to 64 bits before any sum: a count plus a reference count
// can leave the 32-bit range. Steps per turn must not be 0
// (std::invalid_argument).
#include <cstdint>

#include "foundations/records/mount_records.h"

namespace zarvik {

// Commutation phase of each motor, degrees in [0, 360]: the zero phase plus the
// electrical turns between the zero count and the current count's position
// within the turn. The mount type does not enter the computation.
void PhasesFromAbsEncoders(TMountType TypeMount, std::uint16_t NbPoles1, std::uint16_t NbPoles2,
                           float Phase_Axe1_deg_zero, std::int64_t ZeroCount1, std::int32_t Count1,
                           std::uint32_t NbStepsPerTour1, float Phase_Axe2_deg_zero, std::int64_t ZeroCount2,
                           std::int32_t Count2, std::uint32_t NbStepsPerTour2, float& Phase1, float& Phase2);

// Azimuth in [0, 2pi] (growing as axis 1's count falls) and elevation in
// [-pi, pi], radians, from the reference counts of the record (its offsets
// are not used).
void AbsEncodersToAltAz(const TParamPosAbsoluteInit& Setup, std::int32_t Count1, std::uint32_t NbStepsPerTour1,
                        std::int32_t Count2, std::uint32_t NbStepsPerTour2, double& Azimuth, double& Elevation);

// Hour angle in [-pi, pi] and declination, radians, and the pier side of a
// German mount (UnknowSideOfPier for other mounts), from the counts, the
// record's reference counts plus offsets, and the site latitude (radians,
// positive north).
void AbsEncodersToHADec(const TParamPosAbsoluteInit& Setup, TMountType TypeMount, std::int32_t Count1,
                        std::uint32_t NbStepsPerTour1, std::int32_t Count2, std::uint32_t NbStepsPerTour2,
                        double Latitude, double& HourAngle, double& Declination, TGermanSide& Side);

// The offsets PasCodeursDC1 and PasCodeursDC2 that make AbsEncodersToHADec
// give this hour angle, declination and side at these counts (within one
// count), written into Setup. Meant for German mounts.
void HADecToAbsEncoderOffsets(TMountType TypeMount, std::int32_t Count1, std::int32_t Count2, double HourAngle,
                              double Declination, double Latitude, std::uint32_t NbStepsPerTour1,
                              std::uint32_t NbStepsPerTour2, TGermanSide Side, TParamPosAbsoluteInit& Setup);

}  // namespace zarvik
