#pragma once
// Differences of drive counts. The drives' position and capture registers are
// 32-bit counters that wrap from 2147483647 to -2147483648; a plain signed
// subtraction of two readings either side of the wrap overflows. The
// difference is taken modulo 2^32 instead, which gives the short way between
// the two readings (the only meaningful one, as no move between two readings
// spans half the counter).
#include <cstdint>

namespace zarvik {

constexpr std::int32_t CountDifference(std::int32_t later, std::int32_t earlier) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(later) - static_cast<std::uint32_t>(earlier));
}

}  // namespace zarvik
