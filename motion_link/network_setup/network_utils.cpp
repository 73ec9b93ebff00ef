/*
 * Gathers the PC's network facts from getifaddrs, /proc and /sys, checks the addresses chosen for
 * the controllers, and measures whether a host answers. Addresses travel as text for display and
 * commands and as four bytes for comparison; ParseIPv4 and IPv4Text convert between them, and
 * subnet arithmetic goes through toHost. ValidateChangerIPAddress chains the address checks and
 * stops at the first refusal. PingHost repeats a single-ping function, by default SystemPingOnce,
 * whose program output ParsePingOutput turns into a time or a status code. No state is kept
 * between calls.
 */
#include "motion_link/network_setup/network_utils.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "foundations/helpers/printf_text.h"
#include "platform/child_process.h"
#include "platform/ui_text.h"
#include "platform/user_prompt.h"

namespace zarvik {
namespace {

// A file that cannot be opened gives an empty string, so callers see a missing /proc or /sys entry
// as empty text. It reads to the end of the stream because these files do not report a useful
// size.
std::string readFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

// ASCII letters only, whatever the locale: the lower-case letters lie 32 above the capitals.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// s_addr is in network byte order, so its first byte in memory is the first octet on any host.
Tip_32 fromInAddr(const in_addr& a) {
    Tip_32 ip{};
    const auto* b = reinterpret_cast<const std::uint8_t*>(&a.s_addr);
    for (int i = 0; i < 4; ++i) ip[static_cast<std::size_t>(i)] = b[i];
    return ip;
}

std::uint32_t toHost(const Tip_32& ip) {
    return (std::uint32_t(ip[0]) << 24) | (std::uint32_t(ip[1]) << 16) | (std::uint32_t(ip[2]) << 8) | ip[3];
}

// Default gateways per interface from the kernel's routing table.
std::vector<std::string> defaultGateways(const std::string& ifname) {
    std::vector<std::string> out;
    std::istringstream in(readFile("/proc/net/route"));
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, dest, gateway;
        fields >> iface >> dest >> gateway;
        // A destination of all zeros marks a default route; one interface can have several.
        if (iface != ifname || dest != "00000000") continue;
        unsigned long g = std::strtoul(gateway.c_str(), nullptr, 16);
        in_addr a{};
        // The kernel prints the address word as the machine holds it, so the parsed number goes
        // back into s_addr without a byte swap. On a little-endian PC "0101A8C0" is stored as C0
        // A8 01 01, which is 192.168.1.1.
        a.s_addr = static_cast<in_addr_t>(g);
        out.push_back(IPv4Text(fromInAddr(a)));
    }
    return out;
}

}  // namespace

// Requires a digit at the start of each field, so signs, spaces and empty fields are refused.
// Leading zeros are read as decimal: "010" is 10.
std::optional<Tip_32> ParseIPv4(const std::string& text) {
    Tip_32 ip{};
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return std::nullopt;
        unsigned v = 0;
        int digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            v = v * 10 + static_cast<unsigned>(text[pos] - '0');
            // Tested at each digit, which stops "256" at its third digit and "0001" at its fourth,
            // and keeps v far from overflowing.
            if (++digits > 3 || v > 255) return std::nullopt;
            ++pos;
        }
        ip[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
        if (i < 3) {
            if (pos >= text.size() || text[pos] != '.') return std::nullopt;
            ++pos;
        }
    }
    // Anything after the fourth field, even a space, makes the address invalid.
    if (pos != text.size()) return std::nullopt;
    return ip;
}

std::string IPv4Text(const Tip_32& ip) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
    return buf;
}

// The system lists one entry per address, so an interface with two addresses comes up twice and is
// merged by name into one adapter. The list is not cleared first: a second call with the same list
// adds the addresses again. If the system call fails, the list stays as it was.
void GetNetworkAdapters(TInfoNetWorkA& adapters) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
        if (!(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK)) continue;
        const std::string name = it->ifa_name ? it->ifa_name : "";
        TInfoNetWork* entry = nullptr;
        // Searched anew for each address, since a push_back may move the adapters and leave an
        // earlier pointer dangling.
        for (auto& a : adapters)
            if (a.Name == name) entry = &a;
        if (!entry) {
            adapters.push_back({});
            entry = &adapters.back();
            entry->Name = name;
            entry->Description = name;
            // The file ends with a newline and has lower-case digits; this gives the same form as
            // MACAddressFromArpTable.
            entry->MACAddress = upper(trim(readFile("/sys/class/net/" + name + "/address")));
            entry->DefaultIPGateways = defaultGateways(name);
        }
        entry->AddrIPs.push_back(IPv4Text(fromInAddr(reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr)));
        if (it->ifa_netmask)
            entry->SubNets.push_back(IPv4Text(fromInAddr(reinterpret_cast<sockaddr_in*>(it->ifa_netmask)->sin_addr)));
    }
    freeifaddrs(list);
}

bool SameSubnet(const Tip_32& a, const Tip_32& b, const Tip_32& mask) {
    const std::uint32_t m = toHost(mask);
    return (toHost(a) & m) == (toHost(b) & m);
}

// The adapter's own mask decides, not the first three octets: on a network
// other than a /24 the octet rule accepts unreachable controllers or refuses
// reachable ones.
bool CheckSameSubnet(const Tip_32& pc, const Tip_32& mask, const TIPAddress_X& axis) {
    if (!axis.ChangeAxis) return true;
    if (SameSubnet(pc, axis.IPBefore32, mask)) return true;
    const std::string format = platform::uiText(
        "zarvik::TFormIPchanger",
        QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "L'adresse du PC (%d.%d.%d.%d) n'est pas sur le même sous réseau que %s !"));
    platform::showMessageOnMainThread(PrintfText(format.c_str(), pc[0], pc[1], pc[2], pc[3], axis.IPBefore.c_str()));
    return false;
}

namespace {

// One of the refusals of a new address, in the interface language.
std::string AddressRefusal(const char* french, const std::string& address) {
    return PrintfText(platform::uiText("zarvik::TFormIPchanger", french).c_str(), address.c_str());
}

}  // namespace

// The order of the tests decides which reason the user sees when several apply.
std::string NewControllerAddressProblem(const TChangerIPAddress& choice, const TIPAddress_X& axis,
                                        const TIPAddress_X& other) {
    if (!axis.ChangeAxis) return {};
    const auto parsed = ParseIPv4(axis.IpAfter);
    // Text and bytes must agree, since the bytes are sent to the controller while the text is
    // pinged and displayed.
    if (!parsed || *parsed != axis.IpAfter32) return AddressRefusal(QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "L'adresse %s n'est pas une adresse IP valide !"), axis.IpAfter);
    // A controller may be given an address on another network than the PC's
    // (the mount's own network): the verification then asks the user to move
    // the PC. The network and broadcast addresses are known only on the PC's
    // own subnet.
    const std::uint32_t m = toHost(choice.Mask_PC32);
    const std::uint32_t ip = toHost(axis.IpAfter32);
    // Never a controller's address on any network: "this" network, loopback,
    // multicast and the reserved block with the limited broadcast.
    const std::uint8_t first = axis.IpAfter32[0];
    if (first == 0 || first == 127 || first >= 224)
        return AddressRefusal(QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "L'adresse %s ne peut pas être celle d'un contrôleur !"), axis.IpAfter);
    if (m != 0 && (ip & m) == (toHost(choice.IP_PC32) & m) && ((ip & ~m) == 0 || (ip & ~m) == (~m)))
        return AddressRefusal(QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "L'adresse %s est l'adresse du réseau ou de diffusion !"), axis.IpAfter);
    if (axis.IpAfter32 == choice.IP_PC32)
        return AddressRefusal(QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "L'adresse %s est celle du PC !"), axis.IpAfter);
    // If the other axis moves too, its new address counts; if it stays, its present one does. An
    // axis may thus take the address the other is leaving.
    if (other.ChangeAxis ? other.IpAfter32 == axis.IpAfter32 : other.IPBefore32 == axis.IpAfter32)
        return AddressRefusal(QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "L'adresse %s est déjà celle de l'autre axe !"), axis.IpAfter);
    return {};
}

// The user sees at most one refusal, as each check runs only if those before it passed. With no
// axis to change the choice is still valid, and a notice says that nothing will be done.
void ValidateChangerIPAddress(TChangerIPAddress& choice) {
    choice.Valid = false;
    bool valid = CheckSameSubnet(choice.IP_PC32, choice.Mask_PC32, choice.Axis1) &&
                 CheckSameSubnet(choice.IP_PC32, choice.Mask_PC32, choice.Axis2);
    // Each axis is checked against the other, so a duplicate new address is already caught on the
    // first pass.
    for (const auto& [axis, other] : {std::pair{&choice.Axis1, &choice.Axis2}, std::pair{&choice.Axis2, &choice.Axis1}}) {
        if (!valid) break;
        const std::string problem = NewControllerAddressProblem(choice, *axis, *other);
        if (!problem.empty()) {
            platform::showMessageOnMainThread(problem);
            valid = false;
        }
    }
    choice.Valid = valid;
    if (!choice.Axis1.ChangeAxis && !choice.Axis2.ChangeAxis)
        platform::showMessageOnMainThread(platform::uiText(
            "zarvik::TFormIPchanger", QT_TRANSLATE_NOOP("zarvik::TFormIPchanger", "Attention ! Aucun changement d'addresses ne sera effectué !")));
}

bool IsPCOnControllerSubnet(const TChangerIPAddress& choice, const TIPAddress_X& axis) {
    return SameSubnet(axis.IpAfter32, choice.IP_PC32, choice.Mask_PC32);
}

// The first line with this address decides; an incomplete entry, an unreadable MAC or no match
// gives an empty string.
std::string MACAddressFromArpTable(const std::string& arpTable, const std::string& ipv4) {
    std::istringstream in(arpTable);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string ip, hwType, flags, mac;
        fields >> ip >> hwType >> flags >> mac;
        if (ip != ipv4) continue;
        // 0x2: a complete entry; incomplete ones carry a zero address.
        if (!(std::strtoul(flags.c_str(), nullptr, 16) & 0x2)) return {};
        unsigned b[6];
        if (std::sscanf(mac.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) return {};
        char buf[32];
        std::snprintf(buf, sizeof buf, "%2.2X:%2.2X:%2.2X:%2.2X:%2.2X:%2.2X", b[0], b[1], b[2], b[3], b[4], b[5]);
        return buf;
    }
    return {};
}

// Only reads the table and sends nothing, so an address the PC has not recently talked to may be
// absent.
std::string GetMACAddress(const std::string& ipv4) {
    if (!ParseIPv4(ipv4)) return {};
    return MACAddressFromArpTable(readFile("/proc/net/arp"), ipv4);
}

// The system ping yields only 11002, 11003, 11010 and 11050; the other codes can come only from a
// caller's own PingOnce.
std::string IcmpStatusText(std::uint32_t code) {
    switch (code) {
        case 0: return "Success";
        case 11001: return "Buffer Too Small";
        case 11002: return "Destination Net Unreachable";
        case 11003: return "Destination Host Unreachable";
        case 11004: return "Destination Protocol Unreachable";
        case 11005: return "Destination Port Unreachable";
        case 11006: return "No Resources";
        case 11007: return "Bad Option";
        case 11008: return "Hardware Error";
        case 11009: return "Packet Too Big";
        case 11010: return "Request Timed Out";
        case 11011: return "Bad Request";
        case 11012: return "Bad Route";
        case 11013: return "TimeToLive Expired Transit";
        case 11014: return "TimeToLive Expired Reassembly";
        case 11015: return "Parameter Problem";
        case 11016: return "Source Quench";
        case 11017: return "Option Too Big";
        case 11018: return "Bad Destination";
        case 11032: return "Negotiating IPSEC";
        case 11050: return "General Failure";
        default: return "Unknown";
    }
}

// A time counts only with exit status 0. Otherwise the text is searched for the precise cause
// before the exit status is used, because an unreachable host would else be reported as a mere
// time-out.
PingReply ParsePingOutput(const std::string& output, int exitStatus) {
    PingReply r;
    const auto t = output.find("time=");
    if (exitStatus == 0 && t != std::string::npos) {
        // Read whatever the locale; a time that is not a number, negative or
        // beyond the field ("time=1e41", "time=nan") is no usable answer.
        const char* first = output.c_str() + t + 5;
        double ms = -1.0;
        const auto parsed = std::from_chars(first, output.c_str() + output.size(), ms);
        if (parsed.ec == std::errc() && ms >= 0.0 && ms <= 2147483647.0) {
            r.answered = true;
            // Rounded to whole milliseconds: 0.6 gives 1 and 0.3 gives 0, so an answered ping may
            // have a time of 0.
            r.timeMs = static_cast<std::int32_t>(std::nearbyint(ms));
            return r;
        }
        r.statusCode = 11050;
        return r;
    }
    if (output.find("Destination Host Unreachable") != std::string::npos) r.statusCode = 11003;
    else if (output.find("Destination Net Unreachable") != std::string::npos) r.statusCode = 11002;
    else if (exitStatus == 1) r.statusCode = 11010;  // sent, no answer in time
    else r.statusCode = 11050;
    return r;
}

PingReply SystemPingOnce(const std::string& address, std::uint16_t bufferSize) {
    PingReply failed;
    failed.statusCode = 11050;
    // Only a strict dotted address reaches the command line, so the text cannot be taken for an
    // option or a host name.
    if (!ParseIPv4(address)) return failed;
    // ping gives up after 2 s itself; the limit only guards against a hung one.
    platform::ChildOptions options;
    options.captureOutput = true;
    options.timeout = std::chrono::seconds(10);
    const platform::ChildRun run =
        platform::runChild({"ping", "-n", "-c", "1", "-W", "2", "-s", std::to_string(bufferSize), address}, options);
    // Without a normal exit there is no exit code to interpret, so the run counts as a general
    // failure.
    if (run.outcome != platform::ChildRun::Outcome::Exited) return failed;
    return ParsePingOutput(run.output, run.exitCode);
}

// Each ping ends up as received or lost. Errormessage keeps the last failure even if other pings
// were answered, so success is to be judged by PacketsReceived.
void PingHost(const std::string& address, std::uint16_t count, std::uint16_t bufferSize, TPingResult& result,
              const PingOnce& pingOnce) {
    result = TPingResult{};
    if (!ParseIPv4(address)) {
        result.Errormessage = "Bad Destination";
        result.Lost = count;
        return;
    }
    // The conditional yields a temporary, which this reference keeps alive until the function
    // returns.
    const PingOnce& ping = pingOnce ? pingOnce : PingOnce(SystemPingOnce);
    // Held in 64 bits because the sum of many 32-bit times can exceed 32 bits.
    std::int64_t sum = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        const PingReply r = ping(address, bufferSize);
        if (!r.answered) {
            result.Errormessage = IcmpStatusText(r.statusCode);
            continue;
        }
        ++result.PacketsReceived;
        const std::int32_t t = r.timeMs;
        if (t > result.Maximum) result.Maximum = t;
        if (result.Minimum == 0) result.Minimum = result.Maximum;
        if (t < result.Minimum) result.Minimum = t;
        sum += t;
    }
    result.Lost = count - result.PacketsReceived;
    // The test avoids a division by zero and leaves the average at 0 without answers. Replies of 3
    // and 4 ms give 3.5, rounded to 4.
    if (result.PacketsReceived > 0)
        result.Average = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(sum) / result.PacketsReceived));
}

}  // namespace zarvik
