#pragma once
// The axis handle: an axis number, the transport's function table and the
// transport's state. The typed drive commands build packets of 16-bit words
// through the send routines below and hand them to the table's SendCommand.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ranked_mutex.h"

namespace zarvik {

enum class PMDInterfaceType : std::uint8_t {
    InterfaceParallel = 0,
    InterfaceISA = 1,
    InterfacePCI = 2,
    InterfaceSerial = 3,
    InterfaceCAN = 4,
    InterfaceTCP = 5,
};

// Base of every transport's state record, so one handle can carry any of them.
struct PMDTransportState {
    virtual ~PMDTransportState() = default;
};

// The link's last message: emptied at the start of every command, then the
// failure text or the command's summary. Readers on other threads (the drive
// object building an error text) get a copy under the buffer's own lock.
class PMDMessageBuffer {
public:
    static constexpr std::size_t MaxCharacters = 1023;

    void clear();
    // Stores the text cut to MaxCharacters characters (UTF-8 aware).
    void set(const std::string& text);
    std::string text() const;

private:
    mutable platform::TRankedMutex lock_{platform::lock_rank::DriveMessage};
    std::string text_;
};

using TFunction_SendCommand = std::uint16_t (*)(PMDTransportState* InterfaceP, std::uint8_t xCt,
                                                const std::uint16_t* xDat, std::uint8_t rCt,
                                                std::uint16_t* rDat);
using TFunction_PRPCommand = std::uint16_t (*)(PMDTransportState* InterfaceP, std::uint8_t Action,
                                               std::uint8_t SubAction, std::uint8_t Resource,
                                               std::uint8_t Address, std::uint8_t xCt,
                                               const std::uint8_t* xbDat, std::uint8_t rCt,
                                               std::uint8_t* rDat);
using TProcPointer = void (*)(PMDTransportState* InterfaceP);
using TFunction_RPMDuint16 = std::uint16_t (*)(PMDTransportState* InterfaceP);
using TFunction_DPRAM = std::uint16_t (*)(PMDTransportState* InterfaceP, std::uint32_t* data,
                                          std::uint32_t offset_in_dwords,
                                          std::uint32_t dwords_to_write);

// Function table filled by a transport's set-up; only SendCommand,
// SendPRPCommand and Close are ever called.
struct PMDIOTransport {
    TFunction_SendCommand SendCommand = nullptr;
    TFunction_PRPCommand SendPRPCommand = nullptr;
    TProcPointer Close = nullptr;
    TFunction_RPMDuint16 GetStatus = nullptr;
    TFunction_RPMDuint16 IsReady = nullptr;
    TFunction_RPMDuint16 HasInterrupt = nullptr;
    TFunction_RPMDuint16 HasError = nullptr;
    TFunction_RPMDuint16 HardReset = nullptr;
    bool bHasDPRAM = false;
    TFunction_DPRAM ReadDPRAM = nullptr;
    TFunction_DPRAM WriteDPRAM = nullptr;
};

// Copies of a handle share the transport state and its lock: the second axis
// of a two-axis card holds a copy of the first axis's handle with axis = 1.
// The state lives as long as any copy does, so a link is never used after
// its last owner let it go.
struct PMDAxisHandle {
    std::uint16_t axis = 0;
    PMDIOTransport transport{};
    std::shared_ptr<PMDTransportState> transport_data;
    std::uint16_t result = 0;
    PMDInterfaceType InterfaceType = PMDInterfaceType::InterfaceParallel;
    std::shared_ptr<PMDMessageBuffer> GetLastMessage;
};

// The link's last message, or the empty text when the handle has no link.
std::string PMDLastMessage(const PMDAxisHandle& handle);

// Drops the handle's transport state and message buffer after a failed
// set-up, without calling the transport's Close.
void PMDFreeAxisInterface(PMDAxisHandle& handle);

// Word 0 of a packet: the opcode in the low byte, the axis in the high byte.
constexpr std::uint16_t PMDCommandWord(std::uint8_t opcode, std::uint16_t axis) {
    return static_cast<std::uint16_t>(opcode + 256u * axis);
}

// Send routines. Each builds the packet for the handle's axis, calls the
// table's SendCommand and returns its code unchanged; returned values are
// written whatever the code and are meaningful only with code 0. A 32-bit
// value travels high half first.
std::uint16_t PMDCmd(const PMDAxisHandle& h, std::uint8_t opcode);
std::uint16_t PMDCmdWord(const PMDAxisHandle& h, std::uint8_t opcode, std::uint16_t w);
std::uint16_t PMDCmdGetWord(const PMDAxisHandle& h, std::uint8_t opcode, std::uint16_t& w);
std::uint16_t PMDCmdGetTwoWords(const PMDAxisHandle& h, std::uint8_t opcode, std::uint16_t& a,
                                std::uint16_t& b);
std::uint16_t PMDCmdGetLong(const PMDAxisHandle& h, std::uint8_t opcode, std::int32_t& v);
std::uint16_t PMDCmdLong(const PMDAxisHandle& h, std::uint8_t opcode, std::int32_t v);
std::uint16_t PMDCmdTwoWords(const PMDAxisHandle& h, std::uint8_t opcode, std::uint16_t a,
                             std::uint16_t b);
std::uint16_t PMDCmdWordLong(const PMDAxisHandle& h, std::uint8_t opcode, std::uint16_t w,
                             std::int32_t v);
std::uint16_t PMDCmdWordGetLong(const PMDAxisHandle& h, std::uint8_t opcode, std::uint16_t w,
                                std::int32_t& v);
std::uint16_t PMDCmdThreeWords(const PMDAxisHandle& h, std::uint8_t opcode, std::uint16_t a,
                               std::uint16_t b, std::uint16_t c);

// The four resource messages that set up one axis of a two-axis card (axis 1
// takes the second-axis payloads). All four are always sent; the result is
// the first failing message's code, or 0.
std::uint16_t PMDProdigyPRPBurst(const PMDAxisHandle& h);

// The burst's payloads, by message (0 to 3), for the first or the second axis.
inline constexpr std::size_t PMDProdigyPRPPayloadSize = 11;
const std::uint8_t* PMDProdigyPRPPayload(int message, bool secondAxis);

}  // namespace zarvik
