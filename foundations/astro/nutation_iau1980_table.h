#pragma once
// Terms 2..106 of the IAU 1980 nutation series (the 18.6-year term is computed
// apart because its constant does not fit 16 bits).
#include <array>
#include <cstdint>

namespace zarvik {

struct TNutationTerm {
    std::int16_t l;        // multiplier of the Moon's mean anomaly
    std::int16_t lp;       // multiplier of the Sun's mean anomaly
    std::int16_t F;        // multiplier of L - Omega
    std::int16_t D;        // multiplier of the mean elongation
    std::int16_t Om;       // multiplier of the Moon's node
    std::int16_t dpsi;     // sine coefficient of the longitude, 0.0001"
    std::int16_t dpsi_T;   // its rate, 0.00001" per Julian century
    std::int16_t deps;     // cosine coefficient of the obliquity, 0.0001"
    std::int16_t deps_T;   // its rate, 0.00001" per Julian century
};

inline constexpr std::size_t kNutationTableRows = 105;

extern const std::array<TNutationTerm, kNutationTableRows> kNutationTable;

}  // namespace zarvik
