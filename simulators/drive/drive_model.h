#pragma once
// The simulated drive's behaviour, without any socket: per axis, what the
// control program reads back (registers written, positions, velocities,
// profile with updates applied at Update, status bits, version words) and
// the axis motion on a clock. Not thread-safe: the server guards it.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace zarvik::sim {

enum class SimDriveModel { ION500, ION3000, PRODIGY };

// "ion500", "ion3000" or "prodigy", in any case.
std::optional<SimDriveModel> SimDriveModelFromName(std::string_view name);

// Words of one Magellan command the simulated drive knows.
struct SimCommandShape {
    std::uint8_t dataWords;
    std::uint8_t replyWords;
};
// Shape of an opcode, or nothing for an opcode the simulated drive does not know.
std::optional<SimCommandShape> simCommandShape(std::uint8_t opcode);

// One command as the drive received it (for tests of command sequences).
struct SimCommandRecord {
    int axis;
    std::uint8_t opcode;
    std::vector<std::uint16_t> data;
    // When the drive took the command, on the system (UTC) clock: what the
    // timing benchmarks measure commands against.
    std::chrono::system_clock::time_point received{};
    // The same instant on the steady clock, which a step of the system clock
    // (a time server's correction) leaves alone: what tests measure the
    // time between two events against.
    std::chrono::steady_clock::time_point receivedSteady{};
    double time = 0.0;  // the drive's clock when the command was executed, seconds
};

// Ways a simulated drive can differ from a well-behaved one.
struct SimAxisQuirks {
    bool keepsPrescale3 = false;        // ignores a request for phase prescale 4
    bool phasingNeverCompletes = false;  // the phase-initialised bit never rises
    bool absoluteCounts = false;         // an absolute ring: the count survives a reset
};

// The motor's rotor, for drives whose commutation phase is to be found by
// trials. When the brake opens with the loops at rest, the phase angle set in
// the drive is compared with the rotor's true electrical angle: close enough,
// the motor holds still at a low current; further off, it holds at a high
// current; more than a quarter turn off, it jumps towards the field and the
// count moves by the jump.
struct SimRotor {
    bool modelled = false;
    double trueTurns = 0.0;                 // rotor's electrical angle, turns
    double phaseUnitsPerTurn = 4000.0;      // phase-angle words per electrical turn
    double countsPerTurn = 4000.0 * 256.0;  // encoder counts per electrical turn
    double goodWithinTurns = 15.0 / 360.0;
    double jumpBeyondTurns = 90.0 / 360.0;
    bool highCurrent = false;               // the last release found a wrong phase
    int releases = 0;                       // brake releases seen
};

struct SimAxisState {
    // Profile registers as written, and as taken over at the last Update.
    struct Profile {
        std::int32_t velocity = 0;   // counts/cycle x 65536
        std::uint32_t acceleration = 0;
        std::uint32_t deceleration = 0;
        std::int32_t position = 0;  // destination, counts
        std::int32_t jerk = 0;
        std::uint16_t profileMode = 0;  // 0 trapezoidal, 1 velocity contouring
    };
    Profile pending;
    Profile active;

    double position = 0.0;  // counts (actual = commanded in this model)
    // Counts the shaft has really turned since the drive was made: its moves
    // and a rotor's jumps, but neither a count set by a command nor a reset,
    // which change what the drive reads, not where the axis points.
    double turnedCounts = 0.0;
    double velocity = 0.0;  // counts per second
    double acceleration = 0.0;
    bool inMotion = false;
    // When the last move to a destination landed on it (drive clock
    // seconds, negative before any): how long an axis stood at its target
    // before the host gave it its next velocity is read against it.
    double arrivedAt = -1.0;

    std::array<std::int32_t, 22> positionLoop{};
    std::uint16_t operatingMode = 0x0001;
    std::uint16_t eventStatus = 0;
    std::uint16_t signalSense = 0;
    std::uint16_t driveStatus = 0;
    std::uint16_t axisOutSelection = 0x2000;
    std::uint16_t axisOutSense = 0;
    std::int16_t motorCommand = 0;

    bool phaseInitialized = false;
    std::optional<double> phasingEndsAt;  // clock seconds
    std::uint16_t phaseAngle = 0;
    std::uint16_t phaseCounts = 0;
    std::uint16_t phasePrescale = 0;
    std::uint16_t phaseInitMode = 0;
    std::uint16_t phaseInitTime = 0;
    std::uint16_t phaseOffset = 0xFFFF;

    std::vector<std::int32_t> referenceMarks;  // counts where index pulses sit, in increasing order
    std::int32_t captureValue = 0;
    bool captureHeld = false;

    struct Buffer {
        std::vector<std::int32_t> data;
        std::uint32_t readIndex = 0;
        std::uint32_t writeIndex = 0;
    };
    std::map<std::uint16_t, Buffer> buffers;

    // Last data words of every setting command (opcode -> words).
    std::map<std::uint8_t, std::vector<std::uint16_t>> registers;
    SimAxisQuirks quirks;
    SimRotor rotor;
};

class SimDriveCore {
public:
    explicit SimDriveCore(SimDriveModel model);

    SimDriveModel model() const { return model_; }
    int axisCount() const { return static_cast<int>(axes_.size()); }
    double cycleSeconds() const;
    std::array<std::uint16_t, 2> versionWords() const;

    // Moves the axes up to `now` (seconds of the drive's clock).
    void advanceTo(double now);

    // Executes one command received at `now`; returns the reply words (as
    // many as the command's shape says). An unknown opcode or axis sets the
    // instruction error and answers no word.
    std::vector<std::uint16_t> execute(int axis, std::uint8_t opcode,
                                       const std::vector<std::uint16_t>& data, double now);

    // The controller reset (Reset command, device reset message): every
    // parameter, the buffer memory and the phase are lost.
    void reset();
    // Power lost and back: as a reset; the drive reports it like one.
    void powerCycle() { reset(); }
    // The host's link closed: as a servo drive whose host falls silent, every
    // axis in motion stops where it is at `now` (the loops stay as they are).
    void hostLost(double now);

    SimAxisState& axis(int i) { return axes_.at(static_cast<std::size_t>(i)); }
    const SimAxisState& axis(int i) const { return axes_.at(static_cast<std::size_t>(i)); }

    std::uint16_t instructionError = 0;
    // Instruction error reported after a reset (1, "processor reset", normally).
    std::uint16_t instructionErrorAfterReset = 1;
    std::deque<SimCommandRecord> history;  // the latest commands, oldest first
    static constexpr std::size_t HistoryLimit = 20000;

private:
    void step(SimAxisState& a, double dt);
    void checkMarks(SimAxisState& a, double from, double to);
    void releaseRotor(SimAxisState& a);
    std::uint16_t activityStatus(const SimAxisState& a) const;
    std::uint16_t signalStatus(const SimAxisState& a) const;

    SimDriveModel model_;
    std::vector<SimAxisState> axes_;
    double now_ = 0.0;
    bool started_ = false;
};

}  // namespace zarvik::sim
