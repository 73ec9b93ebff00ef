#pragma once
// Network facts the controller set-up needs: the PC's active adapters, a
// controller's MAC address from the ARP table, ping statistics, and the checks
// that a controller address belongs to the PC's subnet.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarvik {

// An IPv4 address as four bytes, first octet first.
using Tip_32 = std::array<std::uint8_t, 4>;

// Parses a dotted IPv4 address (four decimal fields 0..255, nothing else).
std::optional<Tip_32> ParseIPv4(const std::string& text);
std::string IPv4Text(const Tip_32& ip);

struct TInfoNetWork {
    std::string Name;
    std::string Description;
    std::vector<std::string> AddrIPs;
    std::vector<std::string> SubNets;
    std::vector<std::string> DefaultIPGateways;
    std::string SubnetMask;  // not filled
    std::string MACAddress;
    bool DHCPEnabled = false;
};
using TInfoNetWorkA = std::vector<TInfoNetWork>;

// The choice for one axis controller.
struct TIPAddress_X {
    bool ChangeAxis = false;
    std::string IPBefore;
    std::string IpAfter;
    Tip_32 IPBefore32{};
    Tip_32 IpAfter32{};
};

struct TChangerIPAddress {
    std::string IP_PC;
    Tip_32 IP_PC32{};
    std::string Mask_PC;
    Tip_32 Mask_PC32{};
    bool Valid = false;
    TIPAddress_X Axis1;
    TIPAddress_X Axis2;
};

struct TPingResult {
    std::int32_t PacketsReceived = 0;
    std::int32_t Minimum = 0;
    std::int32_t Maximum = 0;
    std::int32_t Average = 0;
    std::int32_t Lost = 0;
    std::string Errormessage;
};

// The active IPv4 adapters of the PC (up, not loopback), appended to `adapters`.
void GetNetworkAdapters(TInfoNetWorkA& adapters);

// Whether two addresses lie in the subnet given by `mask`.
bool SameSubnet(const Tip_32& a, const Tip_32& b, const Tip_32& mask);

// An axis not to change passes; otherwise the controller's present address
// must be in the PC's subnet, else the user is told and the check fails.
bool CheckSameSubnet(const Tip_32& pc, const Tip_32& mask, const TIPAddress_X& axis);

// Why `axis`'s new address cannot be given (not an address, the network or
// broadcast address of the PC's subnet, the PC's own address or the other
// controller's address); empty when it can. An address on another network is
// accepted: the controller is being moved to the mount's network.
std::string NewControllerAddressProblem(const TChangerIPAddress& choice, const TIPAddress_X& axis,
                                        const TIPAddress_X& other);

// Fills Valid from the choices (the dialog's OK button): both present
// addresses in the PC's subnet and both new addresses acceptable.
void ValidateChangerIPAddress(TChangerIPAddress& choice);

// The new address lies in the PC's subnet.
bool IsPCOnControllerSubnet(const TChangerIPAddress& choice, const TIPAddress_X& axis);

// "XX:XX:XX:XX:XX:XX" of an address the system's ARP table knows, else "".
std::string GetMACAddress(const std::string& ipv4);
// Same lookup in the text of an ARP table (the format of /proc/net/arp).
std::string MACAddressFromArpTable(const std::string& arpTable, const std::string& ipv4);

std::string IcmpStatusText(std::uint32_t code);

// Outcome of one ping: the response time in milliseconds, or the ICMP status
// code of the failure.
struct PingReply {
    bool answered = false;
    std::int32_t timeMs = 0;
    std::uint32_t statusCode = 0;
};
using PingOnce = std::function<PingReply(const std::string& address, std::uint16_t bufferSize)>;

// Sends `count` pings and gathers their statistics. The address must be a
// dotted IPv4 address; anything else fails without running anything.
void PingHost(const std::string& address, std::uint16_t count, std::uint16_t bufferSize, TPingResult& result,
              const PingOnce& pingOnce = {});

// One ping through the system's ping program (argument vector, no shell).
PingReply SystemPingOnce(const std::string& address, std::uint16_t bufferSize);
// Reads the reply of the system's ping program (its standard output).
PingReply ParsePingOutput(const std::string& output, int exitStatus);

}  // namespace zarvik
