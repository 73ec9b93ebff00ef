/*
 * Builds command frames, checks the byte sum of replies and formats bytes for the trace. The
 * functions keep no state, and the builder and the checker rely on the same modulo 256 rule.
 */
#include "motion_link/serial/serial_frames.h"

#include <cstdio>

namespace zarvik {

std::vector<std::uint8_t> BuildSerialCommandFrame(std::uint16_t multiDropAddress, const std::uint16_t* words,
                                                  std::uint8_t count) {
    std::vector<std::uint8_t> frame;
    frame.reserve(2u + 2u * count);
    frame.push_back(static_cast<std::uint8_t>(multiDropAddress & 0x1F));
    // Holds the checksum's place as zero, so that it adds nothing to the sum below.
    frame.push_back(0);
    for (std::uint8_t i = 0; i < count; ++i) {
        frame.push_back(static_cast<std::uint8_t>(words[i] >> 8));
        frame.push_back(static_cast<std::uint8_t>(words[i] & 0xFF));
    }
    unsigned sum = 0;
    for (std::uint8_t b : frame) sum += b;
    // Address 0 with the word 0x0039 sums to 57, so the checksum is 199. The final mask turns 256
    // into 0 when the sum is already a multiple of 256.
    frame[1] = static_cast<std::uint8_t>((256u - (sum & 0xFF)) & 0xFF);
    return frame;
}

bool SerialChecksumOk(const std::uint8_t* bytes, std::size_t count) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
    return (sum & 0xFF) == 0;
}

std::string SerialByteDump(const std::uint8_t* bytes, std::size_t count) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d octets -> ", static_cast<int>(count));
    std::string out = buf;
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, "$%X ", bytes[i]);
        out += buf;
    }
    return out;
}

}  // namespace zarvik
