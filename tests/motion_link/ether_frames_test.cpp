/*
 * Checks the bytes and texts of the drive link without opening a connection. Packets go in as
 * 16-bit words and the finished frames are compared byte for byte, including the reply length that
 * the opcode table puts in the header. The last tests cover the command summary and the mapping
 * from errno to Winsock codes and their messages.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "motion_link/ether_frames.h"

using namespace zarvik;

namespace {

// The first word holds the axis in its high byte and the opcode in its low byte; data words follow
// and go out low byte first. Only the n bytes written are returned, so a refused packet gives an
// empty vector.
std::vector<std::uint8_t> commandFrame(std::vector<std::uint16_t> packet) {
    std::uint8_t buf[PMDEtherFrameSize];
    const auto n = PMDEther_BuildCommandFrame(packet.data(), static_cast<std::uint8_t>(packet.size()), buf);
    return {buf, buf + n};
}

}  // namespace

TEST(EtherFrames, CommandFramesByteForByte) {
    // SetVelocity(100000) on axis 0: no reply word.
    EXPECT_EQ(commandFrame({0x0011, 0x0001, 0x86A0}),
              (std::vector<std::uint8_t>{0x62, 0x40, 0x11, 0x00, 0x01, 0x00, 0xA0, 0x86}));
    // GetActualPosition on axis 1: two reply words in the top bits of byte 3.
    EXPECT_EQ(commandFrame({0x0137}), (std::vector<std::uint8_t>{0x62, 0x40, 0x37, 0x81}));
    // GetAxisOutMask answers three words.
    EXPECT_EQ(commandFrame({0x0046}), (std::vector<std::uint8_t>{0x62, 0x40, 0x46, 0xC0}));
    // One reply word on axis 1: 1 shifted left by 6 is 0x40, plus axis 1 makes 0x41.
    EXPECT_EQ(commandFrame({0x01A5}), (std::vector<std::uint8_t>{0x62, 0x40, 0xA5, 0x41}));
}

TEST(EtherFrames, PacketsThatCannotBeFramedAreRefused) {
    std::uint8_t buf[PMDEtherFrameSize];
    std::vector<std::uint16_t> big(49, 0x0011);  // 4 + 2 x 48 = 100 bytes fits, 49 data words not
    EXPECT_EQ(PMDEther_BuildCommandFrame(big.data(), 49, buf), 100u);
    big.push_back(0);
    // 50 words would need 4 + 2 x 49 = 102 bytes. Refusal is a length of 0, also for a packet
    // without a command word.
    EXPECT_EQ(PMDEther_BuildCommandFrame(big.data(), 50, buf), 0u);
    EXPECT_EQ(PMDEther_BuildCommandFrame(big.data(), 0, buf), 0u);
}

TEST(EtherFrames, ReplyTableCounts) {
    int counts[4] = {0, 0, 0, 0};
    for (int op = 0; op < 256; ++op) {
        const auto n = PMDEther_ReplyWordCount(static_cast<std::uint8_t>(op));
        // Must stop the test here, since a count above 3 would index past the array.
        ASSERT_LE(n, 3);
        ++counts[n];
    }
    // With 66, 32 and 1 opcodes that answer, the other 157 of the 256 answer no word.
    EXPECT_EQ(counts[1], 66);
    EXPECT_EQ(counts[2], 32);
    EXPECT_EQ(counts[3], 1);
    EXPECT_EQ(PMDEther_ReplyWordCount(0x46), 3);
    EXPECT_EQ(PMDEther_ReplyWordCount(0x8F), 2);
    EXPECT_EQ(PMDEther_ReplyWordCount(0xFC), 1);
    EXPECT_EQ(PMDEther_ReplyWordCount(0x39), 0);
}

TEST(EtherFrames, ResourceResetAndAddressFrames) {
    const std::uint8_t payload[3] = {0xAA, 0xBB, 0xCC};
    std::uint8_t buf[PMDEtherFrameSize];
    // The second byte packs the third argument above the low five bits and the fourth into them: 4
    // and 0 give 0x80, and 1 and 3 give 0x23 below.
    const auto n = PMDEther_BuildPRPFrame(7, 2, 4, 0, payload, 3, buf);
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + n),
              (std::vector<std::uint8_t>{0x67, 0x80, 0x02, 0xAA, 0xBB, 0xCC}));
    // A null payload is allowed with length 0 and leaves just the three header bytes.
    const auto n2 = PMDEther_BuildPRPFrame(1, 9, 1, 3, nullptr, 0, buf);
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + n2), (std::vector<std::uint8_t>{0x61, 0x23, 0x09}));

    EXPECT_EQ(PMDEtherResetDeviceFrame, (std::array<std::uint8_t, 2>{0xA1, 0x00}));
    EXPECT_EQ(PMDEther_BuildSetIPFrame({10, 1, 2, 3}),
              (std::array<std::uint8_t, 12>{0x69, 0x00, 0x02, 0x00, 0x03, 0x03, 0x00, 0x00, 0x03,
                                            0x02, 0x01, 0x0A}));
}

TEST(EtherFrames, CommandSummary) {
    const std::uint16_t setVel[] = {0x0011, 0x0001, 0x86A0};
    EXPECT_EQ(PMDEther_CommandSummary(setVel, 3, nullptr, 0),
              "Commande: $0011 (SetVelocity)  TXDATA-> $0001 $86A0");
    const std::uint16_t getPos[] = {0x0137};
    const std::uint16_t reply[] = {0x1234, 0xABCD};
    EXPECT_EQ(PMDEther_CommandSummary(getPos, 1, reply, 2),
              "Commande: $0137 (GetActualPosition)  NO TXDATA RXData -> $1234 $ABCD");
}

TEST(SocketErrorText, KnownUnknownAndMapped) {
    EXPECT_EQ(WinsockErrorTextFor(0), "Aucune erreur");
    // A code without a text gives an empty string, not a generic message.
    EXPECT_EQ(WinsockErrorTextFor(10046), "");
    EXPECT_EQ(WinsockErrorTextFor(10054), "The virtual circuit was reset by the remote side. ");
    EXPECT_EQ(WinsockErrorTextFor(10058),
              "The socket has been shut down; it is not possible to call Send on a socket after "
              "ShutDown has been invoked with nHow set to 1 or 2.");
    const std::pair<int, int> mapped[] = {{ECONNREFUSED, 10061}, {ETIMEDOUT, 10060},
                                          {ECONNRESET, 10054},   {EPIPE, 10058},
                                          {ENETUNREACH, 10051},  {EINVAL, 10022},
                                          {EADDRNOTAVAIL, 10049}, {0, 0}};
    for (const auto& [err, wsa] : mapped) EXPECT_EQ(WinsockErrorFromErrno(err), wsa) << err;
    WSASetLastErrorEquivalent(10061);
    EXPECT_EQ(WinsockErrorText(), "The attempt to connect was rejected.");
    // Clears the stored code so that it does not carry over into a later test.
    WSASetLastErrorEquivalent(0);
}
