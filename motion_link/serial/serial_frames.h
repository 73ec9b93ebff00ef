#pragma once
// Frames of the drive's serial protocol: an address byte, a checksum byte that
// makes the frame's byte sum 0 modulo 256, then 16-bit words high byte first.
#include <cstdint>
#include <string>
#include <vector>

namespace zarvik {

// Command frame: address (low 5 bits), checksum, then the packet's words
// (word 0 = axis in the high byte, opcode in the low byte).
std::vector<std::uint8_t> BuildSerialCommandFrame(std::uint16_t multiDropAddress, const std::uint16_t* words,
                                                  std::uint8_t count);

// Reply length for rCt reply words: status, checksum, 2 bytes a word.
inline std::size_t SerialReplyLength(std::uint8_t rCt) { return 2u + 2u * rCt; }

// True when the bytes sum to 0 modulo 256.
bool SerialChecksumOk(const std::uint8_t* bytes, std::size_t count);

// Reply word i of a reply frame.
inline std::uint16_t SerialReplyWord(const std::uint8_t* reply, std::size_t i) {
    return static_cast<std::uint16_t>(256u * reply[2 + 2 * i] + reply[3 + 2 * i]);
}

// "%d octets -> " followed by "$%X " for each byte.
std::string SerialByteDump(const std::uint8_t* bytes, std::size_t count);

}  // namespace zarvik
