/*
 * Turns drive commands into the byte frames of the Ethernet link and socket failures into numbered
 * texts, without touching a socket itself. A command packet goes through the frame builder, which
 * looks its opcode up in a fixed reply table so the header announces how many words are to come
 * back. Builders that can refuse their input return 0 before writing a byte, so a caller has to
 * test the length before sending. Errors take a second path: an errno value is mapped to a Winsock
 * number, kept per thread, and turned into text on request.
 */
#include "motion_link/ether_frames.h"

#include <cerrno>
#include <cstdio>

#include "motion_link/pmd_texts.h"

namespace zarvik {

namespace {

// An opcode belongs in one list at most. The constructor below applies this list first, so a code
// also present in kTwoWords would end up with 2.
constexpr std::uint8_t kOneWord[] = {
    0x03, 0x07, 0x09, 0x0B, 0x0D, 0x0E, 0x15, 0x1C, 0x2C, 0x2D, 0x31, 0x33, 0x3A, 0x40,
    0x42, 0x44, 0x49, 0x53, 0x56, 0x57, 0x5F, 0x60, 0x66, 0x69, 0x6D, 0x6E, 0x74, 0x7B,
    0x7C, 0x7D, 0x83, 0x8C, 0x8E, 0xA1, 0xA3, 0xA4, 0xA5, 0xA6, 0xA9, 0xAB, 0xAF, 0xB1,
    0xB3, 0xB5, 0xB7, 0xB9, 0xBA, 0xBD, 0xBF, 0xCE, 0xD1, 0xD5, 0xD9, 0xDB, 0xE1, 0xE3,
    0xE5, 0xE7, 0xE9, 0xEA, 0xEC, 0xEF, 0xF3, 0xF7, 0xFA, 0xFC};
constexpr std::uint8_t kTwoWords[] = {
    0x1D, 0x1E, 0x36, 0x37, 0x3C, 0x3E, 0x4A, 0x4B, 0x4C, 0x55, 0x58, 0x59, 0x5A, 0x68, 0x6B, 0x71,
    0x8A, 0x8F, 0x92, 0x98, 0x99, 0xA7, 0xAD, 0xBB, 0xC1, 0xC3, 0xC5, 0xC7, 0xC9, 0xD7, 0xDF, 0xF8};

// Indexed directly by opcode. The array starts zeroed, so an unlisted opcode yields 0, and 256
// entries cover each value of a byte, which is why lookups need no range check.
struct ReplyTable {
    std::array<std::uint8_t, 256> count{};
    ReplyTable() {
        for (auto op : kOneWord) count[op] = 1;
        for (auto op : kTwoWords) count[op] = 2;
        // The one opcode answered by three words, hence a reply of 4 + 2 x 3 = 10 bytes. Three is
        // also the largest count the two header bits in PMDEther_BuildCommandFrame can carry.
        count[0x46] = 3;
    }
};

// Filled once during static initialisation and only read afterwards, so threads can share it
// without a lock.
const ReplyTable kReplyTable;

// One slot per thread, so a failure on one axis's thread cannot replace the number another thread
// is about to read. It starts at 0, the "Aucune erreur" value.
thread_local int tlsLastSocketError = 0;

}  // namespace

std::uint8_t PMDEther_ReplyWordCount(std::uint8_t opcode) { return kReplyTable.count[opcode]; }

// Word 0 holds the opcode in its low byte and the axis in its high byte. The packet {0x0111,
// 0x1234}, whose opcode has no reply words, becomes 62 40 11 01 34 12 and the result is 6.
std::size_t PMDEther_BuildCommandFrame(const std::uint16_t* packet, std::uint8_t xCt,
                                       std::uint8_t* out) {
    // An xCt of 0 is kept out of the subtraction, which would otherwise wrap. The longest packet
    // accepted has 49 words: 4 + 2 x 48 = 100 bytes.
    const std::size_t length = PMDEtherHeaderSize + 2u * (xCt > 0 ? xCt - 1u : 0u);
    if (xCt == 0 || packet == nullptr || length > PMDEtherFrameSize) return 0;
    const auto opcode = static_cast<std::uint8_t>(packet[0] & 0xFF);
    const auto axis = static_cast<std::uint8_t>(packet[0] >> 8);
    out[0] = 0x62;
    out[1] = 0x40;
    out[2] = opcode;
    // The reply count sits in the top two bits and the axis in the low six, so an axis of 64 or
    // more would corrupt the count. Opcode 0x4A on axis 1 gives 2 x 64 + 1 = 0x81.
    out[3] = static_cast<std::uint8_t>((PMDEther_ReplyWordCount(opcode) * 64) | axis);
    for (std::uint8_t i = 1; i < xCt; ++i) {
        out[PMDEtherHeaderSize + 2 * (i - 1)] = static_cast<std::uint8_t>(packet[i] & 0xFF);
        out[PMDEtherHeaderSize + 2 * (i - 1) + 1] = static_cast<std::uint8_t>(packet[i] >> 8);
    }
    return length;
}

// A null payload is accepted only with an xCt of 0, and at most 97 payload bytes fit behind the
// three header bytes.
std::size_t PMDEther_BuildPRPFrame(std::uint8_t Action, std::uint8_t SubAction,
                                   std::uint8_t Resource, std::uint8_t Address,
                                   const std::uint8_t* payload, std::uint8_t xCt,
                                   std::uint8_t* out) {
    const std::size_t length = 3u + xCt;
    if (length > PMDEtherFrameSize || (xCt > 0 && payload == nullptr)) return 0;
    out[0] = static_cast<std::uint8_t>(0x60 | Action);
    // Resource takes the top three bits and Address the low five. Resource 2 with Address 3 gives
    // 0x43, while a Resource of 8 would be cut to 0 and an Address above 31 would spill into the
    // Resource bits.
    out[1] = static_cast<std::uint8_t>((Resource * 32) | Address);
    out[2] = SubAction;
    for (std::uint8_t i = 0; i < xCt; ++i) out[3 + i] = payload[i];
    return length;
}

std::array<std::uint8_t, 12> PMDEther_BuildSetIPFrame(const std::array<std::uint8_t, 4>& octets) {
    // The octets go out in reverse, so {1, 2, 3, 4} ends the frame as 4, 3, 2, 1. The first three
    // bytes equal what PMDEther_BuildPRPFrame makes of Action 9, SubAction 2 and zero Resource and
    // Address.
    return {0x69, 0x00, 0x02, 0x00, 0x03, 0x03, 0x00, 0x00,
            octets[3], octets[2], octets[1], octets[0]};
}

// Word 0 is read whatever xCt says, so packet must hold at least one word. The reply pointer is
// not touched when rCt is 0.
std::string PMDEther_CommandSummary(const std::uint16_t* packet, std::uint8_t xCt,
                                    const std::uint16_t* reply, std::uint8_t rCt) {
    // Four hex digits and the terminator need five bytes, and a 16-bit word cannot print more.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(packet[0]));
    std::string s = "Commande: $";
    s += hex;
    s += " (" + PMDOpcodeText(static_cast<std::uint8_t>(packet[0] & 0xFF)) + ") ";
    if (xCt <= 1) {
        s += " NO TXDATA";
    } else {
        s += " TXDATA->";
        for (std::uint8_t i = 1; i < xCt; ++i) {
            std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(packet[i]));
            s += " $";
            s += hex;
        }
    }
    if (rCt > 0) {
        s += " RXData ->";
        for (std::uint8_t i = 0; i < rCt; ++i) {
            std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(reply[i]));
            s += " $";
            s += hex;
        }
    }
    return s;
}

// The result is a key for WinsockErrorTextFor: ECONNREFUSED becomes 10061, which reads as a
// rejected connection. A few results, such as 10004 or 10065, have no text there.
int WinsockErrorFromErrno(int err) {
    switch (err) {
        case 0: return 0;
        case EINTR: return 10004;
        case EBADF: return 10009;
        case EACCES: return 10013;
        case EFAULT: return 10014;
        case EINVAL: return 10022;
        case EMFILE:
        case ENFILE: return 10024;
        // On Linux EAGAIN has the same value, so it lands here too, and a separate case for it
        // would be a duplicate label.
        case EWOULDBLOCK: return 10035;
        case EINPROGRESS: return 10036;
        case EALREADY: return 10037;
        case ENOTSOCK: return 10038;
        case EDESTADDRREQ: return 10039;
        case EMSGSIZE: return 10040;
        case EPROTOTYPE: return 10041;
        case ENOPROTOOPT: return 10042;
        case EPROTONOSUPPORT: return 10043;
        case ESOCKTNOSUPPORT: return 10044;
        case EOPNOTSUPP: return 10045;
        case EPFNOSUPPORT: return 10046;
        case EAFNOSUPPORT: return 10047;
        case EADDRINUSE: return 10048;
        case EADDRNOTAVAIL: return 10049;
        case ENETDOWN: return 10050;
        case ENETUNREACH: return 10051;
        case ENETRESET: return 10052;
        case ECONNABORTED: return 10053;
        case ECONNRESET: return 10054;
        case ENOBUFS: return 10055;
        case EISCONN: return 10056;
        case ENOTCONN: return 10057;
        case EPIPE:
        case ESHUTDOWN: return 10058;
        case ETIMEDOUT: return 10060;
        case ECONNREFUSED: return 10061;
        case EHOSTDOWN: return 10064;
        case EHOSTUNREACH: return 10065;
        default: return 10050;  // anything else: the network subsystem failed
    }
}

std::string WinsockErrorTextFor(int winsockError) {
    switch (winsockError) {
        case 0: return "Aucune erreur";
        // WinsockErrorFromErrno does not produce this number; it is reached only when a caller
        // passes or stores it directly.
        case 10093: return "A successful AfxSocketInit must occur before using this API.";
        case 10050: return "The Windows Sockets implementation detected that the network subsystem failed.";
        case 10047: return "The specified address family is not supported.";
        case 10036: return "A blocking Windows Sockets operation is in progress.";
        case 10024: return "No more file descriptors are available.";
        case 10043: return "The specified port is not supported.";
        case 10041: return "The specified port is the wrong type for this socket.";
        case 10044: return "The specified socket type is not supported in this address family.";
        case 10048: return "The specified address is already in use.";
        case 10049: return "The specified address is not available from the local machine.";
        case 10061: return "The attempt to connect was rejected.";
        case 10039: return "A destination address is required.";
        case 10014: return "The nSockAddrLen argument is incorrect.";
        case 10022: return "Invalid host address.";
        case 10056: return "The socket is already connected.";
        case 10051: return "The network cannot be reached from this host at this time.";
        case 10055: return "No buffer space is available. The socket cannot be connected.";
        case 10038: return "The descriptor is not a socket.";
        case 10060: return "Attempt to connect timed out without establishing a connection.";
        case 10035: return "The socket is marked as nonblocking and the connection cannot be completed immediately.";
        case 10013: return "The requested address is a broadcast address, but the appropriate flag was not set.";
        case 10052: return "The connection must be reset because the Windows Sockets implementation dropped it.";
        case 10057: return "The socket is not connected.";
        case 10045: return "MSG_OOB was specified, but the socket is not of type SOCK_STREAM.";
        case 10058: return "The socket has been shut down; it is not possible to call Send on a socket after ShutDown has been invoked with nHow set to 1 or 2.";
        case 10040: return "The socket is of type SOCK_DGRAM, and the datagram is larger than the maximum supported by the Windows Sockets implementation.";
        case 10053: return "The virtual circuit was aborted due to timeout or other failure.";
        case 10054: return "The virtual circuit was reset by the remote side. ";
        default: return {};
    }
}

int WSAGetLastErrorEquivalent() { return tlsLastSocketError; }
// Expects a Winsock number, so an errno value has to go through WinsockErrorFromErrno first.
// Reading the number back does not clear it; a later success leaves it standing until 0 is stored.
void WSASetLastErrorEquivalent(int winsockError) { tlsLastSocketError = winsockError; }
std::string WinsockErrorText() { return WinsockErrorTextFor(tlsLastSocketError); }

}  // namespace zarvik
