#pragma once
// Texts for the drive link's numbers: result codes and Magellan opcodes.
// Both are pure lookups, callable from any thread.
#include <cstdint>
#include <string>

namespace zarvik {

// Result codes shared by the command layer and its transports.
// 1 to 17 come from the drive itself, 32720 and above from the link.
inline constexpr std::uint16_t PMD_NOERROR = 0;
inline constexpr std::uint16_t PMD_ERR_ProcessorReset = 1;
inline constexpr std::uint16_t PMD_ERR_NotConnected = 32721;
inline constexpr std::uint16_t PMD_ERR_NotResponding = 32722;
inline constexpr std::uint16_t PMD_ERR_CommPortRead = 32723;
inline constexpr std::uint16_t PMD_ERR_CommPortWrite = 32724;
inline constexpr std::uint16_t PMD_ERR_InvalidSerialPort = 32731;
inline constexpr std::uint16_t PMD_ERR_InterfaceNotInitialized = 32735;
inline constexpr std::uint16_t PMD_ERR_CommTimeoutError = 32765;
inline constexpr std::uint16_t PMD_ERR_ChecksumError = 32766;
inline constexpr std::uint16_t PMD_ERR_CommandError = 32767;
inline constexpr std::uint16_t PMD_ERR_WinsockStartup = 32768;
inline constexpr std::uint16_t PMD_ERR_WinsockConnect = 32769;
inline constexpr std::uint16_t PMD_ERR_SerialNoAnswer = 5494;

// Text of a result code; "Undefined error occurred" for a code without one.
std::string PMDErrorText(std::uint16_t code);

// Name of a Magellan opcode: the name, the empty text for the reserved
// buffer ranges, or "Inconnue (XXh)" for an opcode the system does not know.
std::string PMDOpcodeText(std::uint8_t opcode);

}  // namespace zarvik
