// Sends one read command to a drive over TCP through the drive command layer
// and prints the reply: a quick way to see a drive (or the simulated mount)
// answer without the control program.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "motion_link/pmd_texts.h"

using namespace zarvik;

namespace {

// The one %s is filled by Usage with the command names, so any literal percent sign added to this
// text has to be doubled.
constexpr char kUsage[] =
    "usage: zarvik_drive_probe [--axis 1-4] ADDRESS[:PORT] COMMAND\n"
    "  Connects to the drive at ADDRESS (port 40100 unless given), sends COMMAND to\n"
    "  the axis (default 1) and prints the reply. COMMAND, in any case, is one of:\n"
    "  %s\n"
    "  Exit status: 0 answered, 1 no connection or an error reply, 2 bad arguments.\n";

// Pairs a command word with a closure that sends the command, writes the reply as text and returns
// the result code, so main can handle commands with different reply types in one way.
struct Probe {
    const char* name;
    std::function<PMDuint16(const PMDAxisHandle&, std::string&)> send;
};

// Adapts a read function with a single output to the Probe form. T is deduced from the function
// pointer, so another one-value command needs just one more row in Probes. The text is built
// whatever the result code; main prints it only when the code is PMD_NOERROR.
template <typename T>
Probe ReadOne(const char* name, PMDuint16 (*read)(const PMDAxisHandle&, T&)) {
    return {name, [read](const PMDAxisHandle& h, std::string& out) {
                T v{};
                const PMDuint16 code = read(h, v);
                out = std::to_string(v);
                return code;
            }};
}

// Builds the table that serves both the command lookup and the usage text, in the order shown to
// the user. GetVersion has its own lambda because it returns several values, which ReadOne cannot
// carry.
std::vector<Probe> Probes() {
    return {
        {"GetVersion",
         [](const PMDAxisHandle& h, std::string& out) {
             PMDVersion v;
             const PMDuint16 code = PMDGetVersion(h, v.generation, v.motorType, v.numberAxes,
                                                  v.special_and_chip_count, v.custom, v.major, v.minor);
             out = "generation " + std::to_string(v.generation) + ", motor type " + std::to_string(v.motorType) +
                   ", axes " + std::to_string(v.numberAxes) + ", version " + std::to_string(v.major) + "." +
                   std::to_string(v.minor);
             return code;
         }},
        ReadOne("GetActualPosition", &PMDGetActualPosition),
        ReadOne("GetCommandedPosition", &PMDGetCommandedPosition),
        ReadOne("GetPositionError", &PMDGetPositionError),
        ReadOne("GetActualVelocity", &PMDGetActualVelocity),
        ReadOne("GetCommandedVelocity", &PMDGetCommandedVelocity),
        ReadOne("GetEventStatus", &PMDGetEventStatus),
        ReadOne("GetActivityStatus", &PMDGetActivityStatus),
        ReadOne("GetDriveStatus", &PMDGetDriveStatus),
        ReadOne("GetSignalStatus", &PMDGetSignalStatus),
        ReadOne("GetActiveOperatingMode", &PMDGetActiveOperatingMode),
        ReadOne("GetInstructionError", &PMDGetInstructionError),
        ReadOne("GetBusVoltage", &PMDGetBusVoltage),
        ReadOne("GetTemperature", &PMDGetTemperature),
    };
}

bool SameWordIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts to unsigned char matter: std::tolower is undefined for a negative char value other
    // than EOF.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Hands the status back so callers can print and exit in one return: help goes to standard output
// with 0, a refusal to standard error with 2.
int Usage(FILE* to, int status) {
    std::string names;
    for (const Probe& p : Probes()) names += (names.empty() ? "" : ", ") + std::string(p.name);
    std::fprintf(to, kUsage, names.c_str());
    return status;
}

int Refuse(const std::string& why) {
    std::fprintf(stderr, "zarvik_drive_probe: %s\n", why.c_str());
    return Usage(stderr, 2);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> words;
    unsigned axis = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") return Usage(stdout, 0);
        if (arg == "--axis") {
            // Checked before ++i below, which would otherwise step past the last argument.
            if (i + 1 >= argc) return Refuse("option --axis needs a value");
            const std::string_view v = argv[++i];
            // The whole word must be a number: "2x" parses as 2 but stops at the x and is refused.
            // "-1" fails because axis is unsigned, and 0 or 5 parse but fall outside the range.
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), axis);
            if (ec != std::errc() || end != v.data() + v.size() || axis < 1 || axis > 4)
                return Refuse("axis '" + std::string(v) + "' is not 1-4");
        } else if (arg.starts_with("-")) {
            return Refuse("unknown argument '" + std::string(arg) + "'");
        } else {
            words.push_back(arg);
        }
    }
    if (words.size() != 2) return Refuse("give an address and a command");
    // Must stay a named variable: probe points into this vector until the end of main, and a
    // temporary would leave it dangling.
    const std::vector<Probe> probes = Probes();
    const Probe* probe = nullptr;
    for (const Probe& p : probes)
        if (SameWordIgnoringCase(p.name, words[1])) probe = &p;
    if (!probe) return Refuse("unknown command '" + std::string(words[1]) + "'");

    PMDAxisHandle h;
    std::string message;
    const std::string address(words[0]);
    // Users count axes from 1 while the set-up call gets them from 0: --axis 2 passes 1 and the
    // name "AXE_2".
    if (const std::uint16_t code = PMDSetupAxisInterface_Ether(h, static_cast<std::uint16_t>(axis - 1), address,
                                                               message, "AXE_" + std::to_string(axis));
        code != 0) {
        // The message filled in by the set-up is preferred; the general text of the code stands in
        // when it is empty.
        std::fprintf(stderr, "zarvik_drive_probe: %s: %s\n", address.c_str(),
                     message.empty() ? PMDErrorText(code).c_str() : message.c_str());
        PMDFreeAxisInterface(h);
        return 1;
    }
    std::string reply;
    const PMDuint16 code = probe->send(h, reply);
    // Closing comes before the code is examined, so an error reply and a good one both leave
    // through the same close.
    PMDCloseAxisInterface_Ether(h);
    if (code != PMD_NOERROR) {
        std::fprintf(stderr, "zarvik_drive_probe: %s: %s (%u)\n", probe->name, PMDErrorText(code).c_str(),
                     static_cast<unsigned>(code));
        return 1;
    }
    std::printf("%s -> %s\n", probe->name, reply.c_str());
    return 0;
}
