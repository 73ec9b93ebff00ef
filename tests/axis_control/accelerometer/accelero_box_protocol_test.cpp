/*
 * Pins down the byte formats exchanged with the accelerometer box, from address text through
 * request bytes to decoded replies. The tests call conversion functions on literal arrays, so no
 * socket is opened and no state passes from one test to the next. Multi-byte numbers travel low
 * byte first and reply lengths are fixed per command, so a changed field order or width shows up
 * here as a wrong value.
 */
#include "axis_control/accelerometer/accelero_box_protocol.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zarvik {
namespace {

TEST(IPStrToU32, AcceptsDottedDecimal) {
    struct Case {
        const char* text;
        TIpAddress expected;
    };
    // Blanks around the address are tolerated, and 0 and 255 are both valid parts.
    for (const Case& c : {Case{"10.1.2.3", {10, 1, 2, 3}}, Case{"192.168.0.255", {192, 168, 0, 255}},
                          Case{"  172.16.5.9 ", {172, 16, 5, 9}}, Case{"0.0.0.0", {0, 0, 0, 0}}}) {
        const auto ip = IPStrToU32(c.text);
        // Stops the test when parsing fails, since dereferencing an empty optional below would be
        // undefined.
        ASSERT_TRUE(ip.has_value()) << c.text;
        EXPECT_EQ(*ip, c.expected) << c.text;
    }
}

// A mistyped address is refused rather than turned into loopback or cut to its
// low eight bits, which would quietly aim the client at another host.
TEST(IPStrToU32, RefusesMalformedText) {
    // Blanks are forgiven at the ends only: one inside the text, as in "1 .2.3.4", is refused.
    for (const char* text : {"10.1.2", "abc", "300.1.1.1", "1.2.3.4.5", "1..2.3", "", "1.2.3.-4", "1.2.3.4x",
                             "1.2.3.", ".1.2.3", "1.2.3.1000", "1 .2.3.4"}) {
        EXPECT_FALSE(IPStrToU32(text).has_value()) << '"' << text << '"';
    }
}

TEST(BoxReplies, DecodeLittleEndianLayouts) {
    const std::array<std::uint8_t, 6> accel{0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80};
    EXPECT_EQ(DecodeAcceleroReply(accel), (TAcceleroData{1, -1, -32768}));
    // 0xCC 0xED reads as 0xEDCC, which is 60876 - 65536 = -4660 = -0x1234 in two's complement.
    const std::array<std::uint8_t, 6> accel2{0x34, 0x12, 0xCC, 0xED, 0xFF, 0x7F};
    EXPECT_EQ(DecodeAcceleroReply(accel2), (TAcceleroData{0x1234, -0x1234, 32767}));

    // 21.5 as an IEEE double is 0x4035800000000000.
    const std::array<std::uint8_t, 8> temp{0, 0, 0, 0, 0, 0x80, 0x35, 0x40};
    EXPECT_EQ(DecodeTemperatureReply(temp), 21.5);

    // 1013.25f = 0x447D5000, -2.5f = 0xC0200000, 55.0f = 0x425C0000.
    const std::array<std::uint8_t, 12> bme{0x00, 0x50, 0x7D, 0x44, 0x00, 0x00, 0x20, 0xC0, 0x00, 0x00, 0x5C, 0x42};
    const TBME280Data d = DecodeBME280Reply(bme);
    EXPECT_EQ(d.Pressure, 1013.25f);
    EXPECT_EQ(d.TempBox, -2.5f);
    EXPECT_EQ(d.RH, 55.0f);
}

TEST(BoxCommands, BytesAndReplyLengths) {
    struct Case {
        TCommandSet command;
        std::optional<std::uint8_t> byte;
        std::size_t reply;
    };
    // The last two commands have no request byte, and their reply length of 0 goes with that.
    for (const Case& c : {Case{TCommandSet::Com_ReadAccelero1, 0x31, 6}, Case{TCommandSet::Com_ReadAccelero2, 0x32, 6},
                          Case{TCommandSet::Com_GetTemperature, 0x33, 8}, Case{TCommandSet::Com_GetBME280, 0x34, 12},
                          Case{TCommandSet::Com_ChangeIP, 0x49, 3},
                          Case{TCommandSet::Com_GetAxisTempStatus, std::nullopt, 0},
                          Case{TCommandSet::Com_NoCommand, std::nullopt, 0}}) {
        EXPECT_EQ(CommandByte(c.command), c.byte) << int(c.command);
        EXPECT_EQ(ReplyLength(c.command), c.reply) << int(c.command);
    }
}

TEST(BoxCommands, ChangeIPRequestAndAcknowledgement) {
    const TNewIPSet set{{192, 168, 1, 20}, {255, 255, 255, 0}, {192, 168, 1, 1}};
    // 'I' is the 0x49 of the command table; three addresses of four bytes follow, 1 + 3 * 4 = 13
    // bytes.
    const std::array<std::uint8_t, 13> expected{'I', 192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1};
    EXPECT_EQ(EncodeChangeIPRequest(set), expected);

    struct Case {
        std::array<std::uint8_t, 3> reply;
        bool ack;
    };
    // The first two bytes decide, in upper case and in this order; 0, newline and 'Z' are all
    // accepted as the third.
    for (const Case& c : {Case{{'O', 'K', 0}, true}, Case{{'O', 'K', '\n'}, true}, Case{{'O', 'K', 'Z'}, true},
                          Case{{'N', 'O', '\n'}, false}, Case{{'o', 'k', '\n'}, false}, Case{{'K', 'O', 0}, false}}) {
        EXPECT_EQ(IsChangeIPAcknowledged(c.reply), c.ack) << c.reply[0] << c.reply[1];
    }
}

}  // namespace
}  // namespace zarvik
