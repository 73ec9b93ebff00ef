/*
 * Turns typed drive commands into packets of 16-bit words and passes them through one shared send
 * step to the transport's function table. Each typed routine puts the command word first, adds its
 * arguments, and unpacks any reply words after the call. The send step refuses a handle without a
 * link and otherwise takes the link's turn for the call. The resource burst bypasses that step and
 * repeats the same check and turn itself. Message text is kept in a separate buffer with its own
 * lock.
 */
#include "motion_link/pmd_handle.h"

#include "motion_link/link_turn.h"
#include "motion_link/pmd_texts.h"


namespace zarvik {

void PMDMessageBuffer::clear() {
    std::lock_guard g(lock_);
    text_.clear();
}

// With 1022 ASCII letters, a two-byte character and one more letter (1025 bytes), the last letter
// is character 1024, so the cut falls at byte 1024 and the two-byte character stays whole.
void PMDMessageBuffer::set(const std::string& text) {
    // Cut at a character boundary: count the bytes that start a UTF-8 sequence.
    std::size_t chars = 0;
    std::size_t end = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Continuation bytes have the form 10xxxxxx and are not counted, so a cut can only land on
        // the first byte of a character.
        if ((c & 0xC0) != 0x80) {
            if (chars == MaxCharacters) {
                end = i;
                break;
            }
            ++chars;
        }
    }
    // The scan touches only the caller's text, so the lock is needed just for the store.
    std::lock_guard g(lock_);
    text_.assign(text, 0, end);
}

std::string PMDMessageBuffer::text() const {
    std::lock_guard g(lock_);
    return text_;
}

std::string PMDLastMessage(const PMDAxisHandle& handle) {
    return handle.GetLastMessage ? handle.GetLastMessage->text() : std::string{};
}

// Only this handle's shares are dropped; other copies keep the state alive. The function table
// stays filled, but later sends on this handle are refused because transport_data is null.
void PMDFreeAxisInterface(PMDAxisHandle& handle) {
    handle.GetLastMessage.reset();
    handle.transport_data.reset();
}


namespace {

std::uint16_t send(const PMDAxisHandle& h, std::uint8_t xCt, const std::uint16_t* xDat,
                   std::uint8_t rCt, std::uint16_t* rDat) {
    // A handle whose set-up failed or never ran has no link: say so instead of
    // calling through an empty table.
    if (h.transport.SendCommand == nullptr || !h.transport_data) {
        // Callers copy the reply words out whatever the code, so they get zeros here. With rCt 0
        // the loop never touches rDat, which may then be null.
        for (std::uint8_t i = 0; i < rCt; ++i) rDat[i] = 0;
        return PMD_ERR_InterfaceNotInitialized;
    }
    // The turn lasts until the function returns, so it covers the whole SendCommand call.
    const TLinkTurn turn(h.transport_data);
    return h.transport.SendCommand(h.transport_data.get(), xCt, xDat, rCt, rDat);
}

// The shift is done on the unsigned value: -2 is 0xFFFFFFFE, which gives 0xFFFF here and 0xFFFE
// from low().
constexpr std::uint16_t high(std::int32_t v) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16);
}
constexpr std::uint16_t low(std::int32_t v) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFFu);
}
// Reverses high() and low(): 0xFFFF and 0xFFFE give -2 again. Widening to 32 bits before the shift
// keeps the high half out of a signed int's sign bit.
constexpr std::int32_t joinLong(std::uint16_t hi, std::uint16_t lo) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(hi) << 16) | lo);
}

}  // namespace

std::uint16_t PMDCmd(const PMDAxisHandle& h, std::uint8_t opcode) {
    const std::uint16_t p[1] = {PMDCommandWord(opcode, h.axis)};
    return send(h, 1, p, 0, nullptr);
}

std::uint16_t PMDCmdWord(const PMDAxisHandle& h, std::uint8_t opcode, std::uint16_t w) {
    const std::uint16_t p[2] = {PMDCommandWord(opcode, h.axis), w};
    return send(h, 2, p, 0, nullptr);
}

std::uint16_t PMDCmdGetWord(const PMDAxisHandle& h, std::uint8_t opcode, std::uint16_t& w) {
    const std::uint16_t p[1] = {PMDCommandWord(opcode, h.axis)};
    // Zeroed first, so w has a defined value even if the transport fails without writing a reply.
    std::uint16_t r[1] = {0};
    const auto code = send(h, 1, p, 1, r);
    w = r[0];
    return code;
}

std::uint16_t PMDCmdGetTwoWords(const PMDAxisHandle& h, std::uint8_t opcode, std::uint16_t& a,
                                std::uint16_t& b) {
    const std::uint16_t p[1] = {PMDCommandWord(opcode, h.axis)};
    std::uint16_t r[2] = {0, 0};
    const auto code = send(h, 1, p, 2, r);
    a = r[0];
    b = r[1];
    return code;
}

std::uint16_t PMDCmdGetLong(const PMDAxisHandle& h, std::uint8_t opcode, std::int32_t& v) {
    const std::uint16_t p[1] = {PMDCommandWord(opcode, h.axis)};
    std::uint16_t r[2] = {0, 0};
    const auto code = send(h, 1, p, 2, r);
    // The first reply word is the high half; swapping the two would turn 1 into 65536.
    v = joinLong(r[0], r[1]);
    return code;
}

std::uint16_t PMDCmdLong(const PMDAxisHandle& h, std::uint8_t opcode, std::int32_t v) {
    // The count passed to send includes the command word, so a 32-bit argument makes three words.
    const std::uint16_t p[3] = {PMDCommandWord(opcode, h.axis), high(v), low(v)};
    return send(h, 3, p, 0, nullptr);
}

std::uint16_t PMDCmdTwoWords(const PMDAxisHandle& h, std::uint8_t opcode, std::uint16_t a,
                             std::uint16_t b) {
    const std::uint16_t p[3] = {PMDCommandWord(opcode, h.axis), a, b};
    return send(h, 3, p, 0, nullptr);
}

std::uint16_t PMDCmdWordLong(const PMDAxisHandle& h, std::uint8_t opcode, std::uint16_t w,
                             std::int32_t v) {
    const std::uint16_t p[4] = {PMDCommandWord(opcode, h.axis), w, high(v), low(v)};
    return send(h, 4, p, 0, nullptr);
}

std::uint16_t PMDCmdWordGetLong(const PMDAxisHandle& h, std::uint8_t opcode, std::uint16_t w,
                                std::int32_t& v) {
    const std::uint16_t p[2] = {PMDCommandWord(opcode, h.axis), w};
    std::uint16_t r[2] = {0, 0};
    const auto code = send(h, 2, p, 2, r);
    v = joinLong(r[0], r[1]);
    return code;
}

std::uint16_t PMDCmdThreeWords(const PMDAxisHandle& h, std::uint8_t opcode, std::uint16_t a,
                               std::uint16_t b, std::uint16_t c) {
    const std::uint16_t p[4] = {PMDCommandWord(opcode, h.axis), a, b, c};
    return send(h, 4, p, 0, nullptr);
}

namespace {

// Indexed by axis first (0 first, 1 second), then by message number.
constexpr std::uint8_t kPRPPayloads[2][4][PMDProdigyPRPPayloadSize] = {
    {
        {0x00, 0x04, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x00, 0x04, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4F, 0x00},
        {0x00, 0x02, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1A, 0x00},
        {0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00},
    },
    {
        {0x00, 0x24, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x00, 0x24, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4F, 0x00},
        {0x00, 0x22, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1A, 0x00},
        {0x00, 0x20, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00},
    },
};

}  // namespace

// The pointer refers to static storage of PMDProdigyPRPPayloadSize bytes, which the caller must
// not free.
const std::uint8_t* PMDProdigyPRPPayload(int message, bool secondAxis) {
    if (message < 0 || message > 3) return nullptr;
    return kPRPPayloads[secondAxis ? 1 : 0][message];
}

std::uint16_t PMDProdigyPRPBurst(const PMDAxisHandle& h) {
    if (h.transport.SendPRPCommand == nullptr || !h.transport_data) {
        return PMD_ERR_InterfaceNotInitialized;
    }
    // Only axis 1 selects the second set; any other number gets the first.
    const bool second = h.axis == 1;
    // One turn spans all four messages, unlike the typed commands, which take one each.
    const TLinkTurn turn(h.transport_data);
    std::uint16_t first_failure = PMD_NOERROR;
    for (int m = 0; m < 4; ++m) {
        std::uint8_t reply[4] = {0, 0, 0, 0};
        const auto code = h.transport.SendPRPCommand(h.transport_data.get(), 7, 2, 4, 0,
                                                     PMDProdigyPRPPayloadSize,
                                                     PMDProdigyPRPPayload(m, second), 4, reply);
        // A card left half set up must not be reported as ready: keep the
        // first failure even when a later message goes through.
        if (code != PMD_NOERROR && first_failure == PMD_NOERROR) first_failure = code;
    }
    return first_failure;
}

}  // namespace zarvik
