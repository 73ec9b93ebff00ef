/*
 * Checks the network helpers behind controller readdressing: IPv4 parsing, subnet comparison,
 * validation of the chosen addresses, ARP table lookup and ping statistics. Most tests feed fixed
 * text or scripted replies, so their results don't depend on the machine; the last one uses the
 * real ping and adapters. Validation reports in two ways, through the Valid flag of the structure
 * it is given and through message boxes, which the fixture's prompt captures.
 */
#include "motion_link/network_setup/network_utils.h"

#include <gtest/gtest.h>

#include "platform/user_prompt.h"

using namespace zarvik;

namespace {

// Records the message boxes of one test.
class ControllerAddressChoice : public ::testing::Test {
protected:
    void SetUp() override { platform::setUserPrompt(&prompt); }
    void TearDown() override { platform::setUserPrompt(nullptr); }
    platform::ScriptedPrompt prompt;
};

// For literals known to be valid only: the parse result is dereferenced without a check.
Tip_32 ip(const char* text) { return *ParseIPv4(text); }

TIPAddress_X axisChoice(bool change, const char* before, const char* after) {
    TIPAddress_X a;
    a.ChangeAxis = change;
    a.IPBefore = before;
    a.IpAfter = after;
    a.IPBefore32 = ip(before);
    a.IpAfter32 = ip(after);
    return a;
}

// Fills each address both as text and as bytes, and the two must agree: the bytes serve for subnet
// arithmetic, the text for messages. Valid is left alone for ValidateChangerIPAddress to set.
TChangerIPAddress choice(const char* pc, const char* mask, TIPAddress_X a1, TIPAddress_X a2) {
    TChangerIPAddress c;
    c.IP_PC = pc;
    c.IP_PC32 = ip(pc);
    c.Mask_PC = mask;
    c.Mask_PC32 = ip(mask);
    c.Axis1 = a1;
    c.Axis2 = a2;
    return c;
}

}  // namespace

TEST(NetworkUtils, ParseIPv4) {
    EXPECT_EQ(ParseIPv4("192.168.0.7"), (Tip_32{192, 168, 0, 7}));
    // Parsing is strict: four parts, each 0 to 255 and without surplus digits, and nothing before
    // or after, not even a space.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 ", " 1.2.3.4", "a.b.c.d", "1..2.3", "1.2.3.0004",
                            "1.2.3.4; rm -rf /", "-1.2.3.4"})
        EXPECT_FALSE(ParseIPv4(bad)) << bad;
    EXPECT_EQ(IPv4Text(Tip_32{10, 0, 0, 255}), "10.0.0.255");
}

TEST(NetworkUtils, SubnetHonoursTheMask) {
    EXPECT_TRUE(SameSubnet(ip("192.168.1.10"), ip("192.168.1.200"), ip("255.255.255.0")));
    EXPECT_FALSE(SameSubnet(ip("192.168.1.10"), ip("192.168.2.10"), ip("255.255.255.0")));
    EXPECT_TRUE(SameSubnet(ip("192.168.1.10"), ip("192.168.2.10"), ip("255.255.0.0")));
    // Mask 128 splits the last byte in two halves: 10 & 128 is 0 but 200 & 128 is 128, so the
    // hosts are on different subnets.
    EXPECT_FALSE(SameSubnet(ip("192.168.1.10"), ip("192.168.1.200"), ip("255.255.255.128")));
}

TEST_F(ControllerAddressChoice, SecondAxisOnAnotherSubnetIsRefusedAndNamed) {
    auto c = choice("192.168.1.5", "255.255.255.0", axisChoice(false, "192.168.1.20", "192.168.1.30"),
                    axisChoice(true, "10.0.0.21", "192.168.1.31"));
    ValidateChangerIPAddress(c);
    EXPECT_FALSE(c.Valid);
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0], "L'adresse du PC (192.168.1.5) n'est pas sur le même sous réseau que 10.0.0.21 !");
}

TEST_F(ControllerAddressChoice, NothingToChangeIsValidWithAWarning) {
    // The addresses are off the PC's subnet and identical for both axes, yet this passes: with
    // neither axis changing, they don't make the choice invalid.
    auto c = choice("192.168.1.5", "255.255.255.0", axisChoice(false, "1.1.1.1", "1.1.1.2"),
                    axisChoice(false, "1.1.1.1", "1.1.1.2"));
    ValidateChangerIPAddress(c);
    EXPECT_TRUE(c.Valid);
    EXPECT_EQ(prompt.messages(), std::vector<std::string>{"Attention ! Aucun changement d'addresses ne sera effectué !"});
}

TEST_F(ControllerAddressChoice, NewAddressesMustBeUsableHosts) {
    struct Case { const char* after; bool ok; };
    for (const Case k : {Case{"192.168.1.40", true}, {"192.168.1.0", false}, {"192.168.1.255", false},
                         {"192.168.1.5", false} /* the PC */, {"192.168.1.21", false} /* axis 2's address */,
                         // Moved to the mount's own network: the PC follows after the power cycle.
                         {"192.168.2.40", true}, {"10.0.0.255", true},
                         // Never a host's address anywhere.
                         {"0.1.2.3", false}, {"127.0.0.2", false}, {"224.0.0.1", false},
                         {"255.255.255.255", false}}) {
        auto c = choice("192.168.1.5", "255.255.255.0", axisChoice(true, "192.168.1.20", k.after),
                        axisChoice(false, "192.168.1.21", "192.168.1.21"));
        ValidateChangerIPAddress(c);
        EXPECT_EQ(c.Valid, k.ok) << k.after;
    }
    // Both controllers moved onto one address.
    auto c = choice("192.168.1.5", "255.255.255.0", axisChoice(true, "192.168.1.20", "192.168.1.50"),
                    axisChoice(true, "192.168.1.21", "192.168.1.50"));
    ValidateChangerIPAddress(c);
    EXPECT_FALSE(c.Valid);
}

TEST(NetworkUtils, MacAddressFromTheArpTable) {
    const std::string table =
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "192.168.1.20     0x1         0x2         00:1a:2b:3c:4d:5e     *        eth0\n"
        "192.168.1.21     0x1         0x0         00:00:00:00:00:00     *        eth0\n";
    EXPECT_EQ(MACAddressFromArpTable(table, "192.168.1.20"), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(MACAddressFromArpTable(table, "192.168.1.21"), "");  // incomplete entry
    // This address is a prefix of both rows' addresses, so the lookup has to compare the whole
    // field rather than the start of the line.
    EXPECT_EQ(MACAddressFromArpTable(table, "192.168.1.2"), "");
    EXPECT_EQ(GetMACAddress("not an address"), "");
}

TEST(NetworkUtils, PingStatistics) {
    // Hands out the replies in order. at() throws if PingHost asks for more pings than were
    // scripted, so surplus calls can't go unnoticed.
    auto scripted = [](std::vector<PingReply> replies) {
        return [replies, i = std::size_t{0}](const std::string&, std::uint16_t) mutable { return replies.at(i++); };
    };
    TPingResult r;
    // Minimum, maximum and average cover answered pings only: the average is 3 / 1 = 3, and the
    // lost ping's 0 ms must not pull it down.
    PingHost("192.168.1.20", 2, 54, r, scripted({{true, 3, 0}, {false, 0, 11010}}));
    EXPECT_EQ(r.PacketsReceived, 1);
    EXPECT_EQ(r.Lost, 1);
    EXPECT_EQ(r.Minimum, 3);
    EXPECT_EQ(r.Maximum, 3);
    EXPECT_EQ(r.Average, 3);
    EXPECT_EQ(r.Errormessage, "Request Timed Out");

    // r still holds the previous run's figures and error text, so this also proves that PingHost
    // starts from a clean result.
    PingHost("192.168.1.20", 2, 54, r, scripted({{true, 4, 0}, {true, 7, 0}}));
    EXPECT_EQ(r.Minimum, 4);
    EXPECT_EQ(r.Maximum, 7);
    EXPECT_EQ(r.Average, 6);  // 5.5 to even
    EXPECT_EQ(r.Errormessage, "");

    bool ran = false;
    // A host that is not a plain address never reaches the ping function, and both requested pings
    // count as lost.
    PingHost("1.2.3.4 -f", 2, 54, r, [&](const std::string&, std::uint16_t) { ran = true; return PingReply{}; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(r.PacketsReceived, 0);
    EXPECT_EQ(r.Lost, 2);
}

TEST(NetworkUtils, PingOutputAndStatusTexts) {
    const auto ok = ParsePingOutput("64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.045 ms\n", 0);
    EXPECT_TRUE(ok.answered);
    // 0.045 ms rounds to 0, so a time of 0 is a valid reply; answered is what tells success from
    // failure.
    EXPECT_EQ(ok.timeMs, 0);
    EXPECT_EQ(ParsePingOutput("64 bytes from 10.0.0.1: icmp_seq=1 ttl=64 time=12.6 ms\n", 0).timeMs, 13);
    EXPECT_EQ(ParsePingOutput("1 packets transmitted, 0 received, 100% packet loss\n", 1).statusCode, 11010u);
    // The second argument is 1 here and in the line above, so the output text alone separates
    // unreachable (11003) from timed out (11010).
    EXPECT_EQ(ParsePingOutput("From 10.0.0.2 icmp_seq=1 Destination Host Unreachable\n", 1).statusCode, 11003u);
    // A time that is not a usable number is no answer, never a wrapped count.
    const struct {
        const char* time;
        bool answered;
        std::int32_t ms;
    } times[] = {
        {"1e41", false, 0}, {"nan", false, 0},  {"inf", false, 0},          {"-3", false, 0},
        {"x", false, 0},    {"", false, 0},     {"2147483648", false, 0},   {"2147483647", true, 2147483647},
        {"0.5", true, 0},   {"1.5", true, 2},   {"250", true, 250},
    };
    // Halves round to even: 0.5 gives 0 and 1.5 gives 2. 2147483647 is the largest value timeMs
    // can hold, so one more is refused.
    for (const auto& c : times) {
        const PingReply r =
            ParsePingOutput(std::string("64 bytes from 10.0.0.1: icmp_seq=1 ttl=64 time=") + c.time + " ms\n", 0);
        EXPECT_EQ(r.answered, c.answered) << c.time;
        EXPECT_EQ(r.timeMs, c.ms) << c.time;
        if (!c.answered) {
            EXPECT_EQ(r.statusCode, 11050u) << c.time;
        }
    }
    EXPECT_EQ(IcmpStatusText(11013), "TimeToLive Expired Transit");
    EXPECT_EQ(IcmpStatusText(11032), "Negotiating IPSEC");
    EXPECT_EQ(IcmpStatusText(12345), "Unknown");
}

TEST(NetworkUtils, RealPingOfLoopbackAndAdapterList) {
    TPingResult r;
    PingHost("127.0.0.1", 1, 54, r);
    // Some machines forbid or lack ping, so no reply skips the test, including the adapter checks
    // below.
    if (r.PacketsReceived == 0) GTEST_SKIP() << "no usable ping here: " << r.Errormessage;
    EXPECT_EQ(r.Lost, 0);
    TInfoNetWorkA adapters;
    GetNetworkAdapters(adapters);
    // An empty adapter list passes. For each adapter listed, AddrIPs and SubNets run in parallel,
    // one mask per address.
    for (const auto& a : adapters) {
        EXPECT_FALSE(a.AddrIPs.empty());
        EXPECT_EQ(a.AddrIPs.size(), a.SubNets.size());
        for (const auto& addr : a.AddrIPs) EXPECT_TRUE(ParseIPv4(addr)) << addr;
    }
}
