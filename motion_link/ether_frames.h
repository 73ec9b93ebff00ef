#pragma once
// The bytes of the Ethernet drive protocol, kept apart from the sockets so
// they can be checked without a peer. Words travel low byte first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zarvik {

inline constexpr std::uint16_t PMDEtherPort = 40100;
inline constexpr std::size_t PMDEtherFrameSize = 100;
// Header bytes in front of the words of a command or a reply.
inline constexpr std::size_t PMDEtherHeaderSize = 4;

// Number of words the drive answers to an opcode (0 for every opcode not in
// the drive's table). The reply frame is 4 + 2 x this many bytes.
std::uint8_t PMDEther_ReplyWordCount(std::uint8_t opcode);

// Writes the command frame of a packet (word 0 then xCt - 1 data words) into
// out, which holds PMDEtherFrameSize bytes; returns its length, or 0 when the
// packet is empty or does not fit.
std::size_t PMDEther_BuildCommandFrame(const std::uint16_t* packet, std::uint8_t xCt,
                                       std::uint8_t* out);

// Resource (PRP) frame: 3 header bytes then the payload; 0 when it does not fit.
std::size_t PMDEther_BuildPRPFrame(std::uint8_t Action, std::uint8_t SubAction,
                                   std::uint8_t Resource, std::uint8_t Address,
                                   const std::uint8_t* payload, std::uint8_t xCt,
                                   std::uint8_t* out);

inline constexpr std::array<std::uint8_t, 2> PMDEtherResetDeviceFrame = {0xA1, 0x00};

// Re-addressing frame for the address a.b.c.d (octets in text order).
std::array<std::uint8_t, 12> PMDEther_BuildSetIPFrame(const std::array<std::uint8_t, 4>& octets);

// The message left in the link's buffer after a successful command.
std::string PMDEther_CommandSummary(const std::uint16_t* packet, std::uint8_t xCt,
                                    const std::uint16_t* reply, std::uint8_t rCt);

// Socket errors are reported under the numbers the link's texts are keyed by.
int WinsockErrorFromErrno(int err);
// Text of a socket error number: "Aucune erreur" for 0, the empty text for a
// number without a text.
std::string WinsockErrorTextFor(int winsockError);

// The calling thread's last socket error (set by the Ethernet transport).
int WSAGetLastErrorEquivalent();
void WSASetLastErrorEquivalent(int winsockError);
// Text of the calling thread's last socket error.
std::string WinsockErrorText();

}  // namespace zarvik
