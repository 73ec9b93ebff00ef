/*
 * Plays a motion drive in memory: a table gives the word counts of the known commands, execute()
 * turns a command into register changes and reply words, and step() moves an axis by a small slice
 * of time. Nothing runs by itself. Time passes when a caller hands advanceTo() a later clock
 * value, which execute() and hostLost() do first, so a command meets the motion as it stands at
 * that moment. Profile commands fill a pending profile; Update copies it to the active one, which
 * is what step() follows. A refused command leaves a code in instructionError for 0xA5 to read.
 */
#include "simulators/drive/drive_model.h"

#include <algorithm>
#include <cmath>

#include "simulators/command_line.h"

namespace zarvik::sim {

namespace {

// One row of the command table. simCommandShape() compares the rows one after another, so their
// order does not matter.
struct ShapeEntry {
    std::uint8_t opcode;
    SimCommandShape shape;
};

// The commands this drive answers: data words after word 0, reply words.
constexpr ShapeEntry kShapes[] = {
    {0x02, {1, 0}}, {0x03, {0, 1}}, {0x06, {1, 0}}, {0x0C, {1, 0}}, {0x0E, {0, 1}},
    {0x0F, {1, 0}}, {0x10, {2, 0}}, {0x11, {2, 0}}, {0x13, {2, 0}}, {0x1A, {0, 0}},
    {0x1D, {0, 2}}, {0x1E, {0, 2}}, {0x21, {3, 0}}, {0x2C, {0, 1}}, {0x31, {0, 1}},
    {0x34, {1, 0}}, {0x36, {0, 2}}, {0x37, {0, 2}}, {0x39, {0, 0}}, {0x3A, {0, 1}},
    {0x3B, {2, 0}}, {0x40, {0, 1}}, {0x43, {1, 0}}, {0x45, {3, 0}}, {0x47, {0, 0}},
    {0x48, {2, 0}}, {0x4B, {0, 2}}, {0x4C, {0, 2}}, {0x4D, {2, 0}}, {0x53, {0, 1}},
    {0x55, {1, 2}}, {0x57, {0, 1}}, {0x5A, {1, 2}}, {0x5E, {2, 0}}, {0x62, {2, 0}},
    {0x65, {1, 0}}, {0x67, {3, 0}}, {0x68, {1, 2}}, {0x6A, {2, 0}}, {0x6C, {0, 0}},
    {0x71, {1, 2}}, {0x72, {1, 0}}, {0x73, {2, 0}}, {0x75, {1, 0}}, {0x77, {1, 0}},
    {0x7A, {0, 0}}, {0x7B, {0, 1}}, {0x84, {1, 0}}, {0x8F, {0, 2}}, {0x90, {2, 0}},
    {0x91, {2, 0}}, {0x92, {0, 2}}, {0x97, {2, 0}}, {0x99, {0, 2}}, {0xA0, {1, 0}},
    {0xA2, {1, 0}}, {0xA3, {0, 1}}, {0xA4, {0, 1}}, {0xA5, {0, 1}}, {0xA6, {0, 1}},
    {0xA7, {0, 2}}, {0xA8, {1, 0}}, {0xAA, {1, 0}}, {0xAD, {0, 2}}, {0xBC, {1, 0}},
    {0xBE, {1, 0}}, {0xC2, {3, 0}}, {0xC4, {3, 0}}, {0xC6, {3, 0}}, {0xC8, {3, 0}},
    {0xC9, {1, 2}}, {0xD8, {1, 0}}, {0xDA, {1, 0}}, {0xDE, {2, 0}}, {0xE0, {1, 0}},
    {0xE2, {1, 0}}, {0xE4, {1, 0}}, {0xE6, {1, 0}}, {0xE7, {0, 1}}, {0xE8, {1, 0}},
    {0xEB, {1, 0}}, {0xF6, {2, 0}},
};

// Codes for commands refused before the switch in execute() is reached; cases inside it set 4, 7
// or 8 themselves.
constexpr std::uint16_t kInvalidInstruction = 2;
constexpr std::uint16_t kInvalidAxis = 3;

// The high word comes first: 0x0001, 0x0002 gives 65538 and 0xFFFF, 0xFFFF gives -1. The vector
// must hold at least at + 2 words, which execute() ensures by refusing commands with too little
// data.
std::int32_t joinLong(const std::vector<std::uint16_t>& d, std::size_t at) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(d[at]) << 16) | d[at + 1]);
}

// Inverse of joinLong(): -2 goes out as 0xFFFF, 0xFFFE.
void pushLong(std::vector<std::uint16_t>& r, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    r.push_back(static_cast<std::uint16_t>(u >> 16));
    r.push_back(static_cast<std::uint16_t>(u & 0xFFFF));
}

// Rounds to the nearest integer, halves away from zero (-2.5 gives -3), and holds values beyond 32
// bits at the limits, because casting them would not give a dependable result. NaN and the
// infinities become 0.
std::int32_t toLong(double v) {
    if (!std::isfinite(v)) return 0;
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(std::llround(v));
}

// Bits of operatingMode. Command 0x65 keeps the bits in 0x37, so all four pass. A reset axis holds
// 0x0001: enabled, with the motor output and both loops off.
constexpr std::uint16_t kAxisEnabled = 0x01, kMotorOut = 0x02, kPositionLoop = 0x10,
                        kTrajectoryLoop = 0x20;

// Motion needs all four bits together: 0x33 passes, 0x13 does not, as the trajectory loop bit is
// missing.
bool loopsClosed(const SimAxisState& a) {
    const std::uint16_t need = kAxisEnabled | kMotorOut | kPositionLoop | kTrajectoryLoop;
    return (a.operatingMode & need) == need;
}

}  // namespace

std::optional<SimDriveModel> SimDriveModelFromName(std::string_view name) {
    if (SameWordIgnoringCase(name, "ion500")) return SimDriveModel::ION500;
    if (SameWordIgnoringCase(name, "ion3000")) return SimDriveModel::ION3000;
    if (SameWordIgnoringCase(name, "prodigy")) return SimDriveModel::PRODIGY;
    return std::nullopt;
}

std::optional<SimCommandShape> simCommandShape(std::uint8_t opcode) {
    for (const auto& e : kShapes) {
        if (e.opcode == opcode) return e.shape;
    }
    return std::nullopt;
}

// Starting through reset() leaves instructionErrorAfterReset waiting, so the first 0xA5 on a new
// drive normally answers 1, not 0.
SimDriveCore::SimDriveCore(SimDriveModel model)
    : model_(model), axes_(model == SimDriveModel::PRODIGY ? 2 : 1) {
    reset();
}

double SimDriveCore::cycleSeconds() const {
    return model_ == SimDriveModel::PRODIGY ? 256e-6 : 102.4e-6;
}

std::array<std::uint16_t, 2> SimDriveCore::versionWords() const {
    switch (model_) {
        case SimDriveModel::ION500: return {0x3111, 0x0021};
        case SimDriveModel::ION3000: return {0x3111, 0x0052};
        case SimDriveModel::PRODIGY: return {0x5121, 0x0034};
    }
    return {0, 0};
}

// Rebuilds each axis from its defaults and copies back only what a reset must not lose. The count
// falls to 0 unless absoluteCounts is set, while turnedCounts lives on, so the two may part here.
// The drive's clock and the command history are left alone.
void SimDriveCore::reset() {
    for (auto& a : axes_) {
        SimAxisState fresh;
        fresh.referenceMarks = a.referenceMarks;  // the ring does not forget its marks
        fresh.quirks = a.quirks;
        fresh.rotor = a.rotor;  // the motor does not turn when the power goes
        fresh.rotor.highCurrent = false;
        fresh.turnedCounts = a.turnedCounts;
        if (a.quirks.absoluteCounts) fresh.position = a.position;
        // Assigned in place, so the axis reference held by execute() stays valid while command
        // 0x39 runs.
        a = fresh;
    }
    instructionError = instructionErrorAfterReset;
}

// Moves the axes up to `now` before freezing them, so the motion made until the link closed still
// counts. Only the active profile is changed: the next Update brings back whatever the host last
// wrote to the pending one. The stop itself does not raise the motion-complete event.
void SimDriveCore::hostLost(double now) {
    advanceTo(now);
    for (auto& a : axes_) {
        a.active.velocity = 0;
        a.active.position = static_cast<std::int32_t>(std::lround(a.position));
        a.velocity = 0.0;
        a.acceleration = 0.0;
        a.inMotion = false;
    }
}

// The first call only notes the time, so the clock may start at any value without causing a jump.
// A time equal to or before the last one changes nothing.
void SimDriveCore::advanceTo(double now) {
    if (!started_) {
        started_ = true;
        now_ = now;
        return;
    }
    double dt = now - now_;
    if (dt <= 0) return;
    now_ = now;
    for (auto& a : axes_) {
        // Checked ahead of the inMotion test, because phasing must also finish on an axis that
        // stands still.
        if (a.phasingEndsAt && now >= *a.phasingEndsAt) {
            a.phasingEndsAt.reset();
            a.phaseInitialized = true;
        }
        if (!a.inMotion) continue;
        // Small steps keep the ramps honest; long idle gaps while moving
        // (a paused test clock) take coarser ones.
        const double h = dt > 60.0 ? dt / 60000.0 : 0.001;
        // A gap of 0.0025 s is walked in steps of 0.001, 0.001 and 0.0005 s. A gap of 120 s takes
        // steps of 0.002 s, which bounds the work to about 60000 steps.
        double left = dt;
        while (left > 0 && a.inMotion) {
            const double s = left < h ? left : h;
            step(a, s);
            left -= s;
            // What is left after the landing step was not used for motion, so now - left is the
            // moment of arrival, not that of the call. A stop away from the destination leaves
            // arrivedAt as it was.
            if (!a.inMotion && a.active.profileMode == 0 && a.position == a.active.position) a.arrivedAt = now - left;
        }
    }
}

// Latches a mark above the lower end of the move and up to its higher end. Leaving the lower end
// out keeps a mark from being caught again by an axis setting off upwards from it: with a mark at
// 100, moving from 99.5 to 100.5 captures it, from 100 to 101 does not. A held capture is kept
// until 0x36 reads it. The marks must be in increasing order for the search.
void SimDriveCore::checkMarks(SimAxisState& a, double from, double to) {
    if (a.captureHeld) return;
    if (a.referenceMarks.empty()) return;
    const double lo = from < to ? from : to;
    const double hi = from < to ? to : from;
    // A whole ring holds hundreds of marks and this runs at every step of
    // the motion: the first mark above the lower end is looked up.
    const auto it = std::upper_bound(a.referenceMarks.begin(), a.referenceMarks.end(), lo,
                                     [](double v, std::int32_t m) { return v < m; });
    if (it != a.referenceMarks.end() && *it <= hi) {
        a.captureValue = *it;
        a.captureHeld = true;
        // Reading the value with 0x36 releases the capture but not this event bit, which the host
        // clears with 0x34.
        a.eventStatus |= 0x0008;
    }
}

// Moves one axis by dt seconds under its active profile. Dividing by the cycle once turns a
// velocity word into counts per second, and twice an acceleration word into counts per second
// squared. With a loop open the axis stops at once, without a ramp and without the motion-complete
// event.
void SimDriveCore::step(SimAxisState& a, double dt) {
    const double c = cycleSeconds();
    const double accel = a.active.acceleration / 65536.0 / (c * c);
    const double decel = a.active.deceleration / 65536.0 / (c * c);
    const double before = a.position;
    if (!loopsClosed(a)) {
        a.velocity = 0;
        a.inMotion = false;
        return;
    }
    if (a.active.profileMode == 1) {
        const double target = a.active.velocity / 65536.0 / c;
        // The acceleration serves only a speed that grows without changing sign. From -10 towards
        // a target of 50 the product is negative, so the deceleration is used until the speed has
        // reached zero, and the acceleration after that.
        const bool speedingUp = std::fabs(target) > std::fabs(a.velocity) && target * a.velocity >= 0;
        const double rate = speedingUp ? accel : decel;
        const double dv = rate * dt;
        // Within one step's change the target is taken exactly, so the speed does not swing about
        // it and the comparison with 0.0 below can succeed. A rate of zero holds the present
        // speed.
        if (std::fabs(target - a.velocity) <= dv || rate <= 0) {
            a.velocity = rate <= 0 ? a.velocity : target;
        } else {
            a.velocity += target > a.velocity ? dv : -dv;
        }
        a.acceleration = speedingUp ? accel : -decel;
        a.position += a.velocity * dt;
        // A steady non-zero speed keeps the axis in motion; in this mode only a standstill that
        // was asked for completes it.
        if (target == 0.0 && a.velocity == 0.0) {
            a.inMotion = false;
            a.eventStatus |= 0x0001;
        }
    } else {
        const double dest = a.active.position;
        const double vmax = std::fabs(a.active.velocity / 65536.0 / c);
        const double dist = dest - a.position;
        const double dir = dist >= 0 ? 1.0 : -1.0;
        const double left = std::fabs(dist);
        // The trajectory generator's trapezoid: up at the acceleration, on
        // at the top speed, and down from the point where stopping at the
        // deceleration takes the distance left, landing on the target. Each
        // step moves by the mean of its speeds (exact on a steady ramp). Once
        // braking, it brakes just hard enough to stop on the target: the
        // deceleration itself, within a step's rounding. (Braking at the
        // deceleration step by step instead wavered about the braking curve
        // and arrived early, at speed: 0.1 s early on a 17 s slew.)
        const double u = a.velocity * dir;  // speed towards the target
        double v = a.velocity;
        double moved = 0.0;
        // Half a count or less to go counts as arrived, and the position is then set to the
        // destination.
        bool arrive = left <= 0.5;
        if (!arrive && u < 0) {
            // Moving away: slow down at the deceleration first.
            const double dv = decel * dt;
            // The speed is cut off at zero, not carried across it, so the next step begins the
            // approach from rest.
            v = std::fabs(v) <= dv ? 0.0 : v - (v > 0 ? dv : -dv);
            moved = (a.velocity + v) / 2.0 * dt;
        } else if (!arrive && decel > 0 && u * u >= 2.0 * decel * left * (1.0 - 1e-9)) {
            // The deceleration that stops exactly on the target: at 1000 counts/s with 500 counts
            // left it is 1000 counts/s². If the profile allows 1000, a needed 1400 is used as it
            // stands, while 4000 falls back to 1000.
            const double needed = u * u / (2.0 * left);
            // A target moved nearer than the deceleration can stop in is
            // passed at that deceleration (and landed on as it is passed).
            const double braking = needed <= 1.5 * decel ? needed : decel;
            const double next = u - braking * dt;
            if (next <= 0.0) {
                // Coming to rest here is an arrival only if the braking was aimed at the target.
                // Otherwise the axis stays in motion and approaches again from rest, unless this
                // step already reaches the target.
                arrive = braking == needed;
                v = 0.0;
                moved = dir * u / 2.0 * dt;
            } else {
                v = dir * next;
                moved = dir * (u + next) / 2.0 * dt;
            }
        } else if (!arrive) {
            // The cap gives the trapezoid its flat top: at 990 with a top speed of 1000 and a gain
            // of 20 per step, the next speed is 1000, not 1010.
            double next = u < vmax ? std::fmin(u + accel * dt, vmax) : u;
            // Never creep: a stopped axis short of its target keeps a minimal speed.
            if (next == 0.0) next = std::fmin(vmax, std::fmax(accel * dt, 1.0));
            v = dir * next;
            moved = dir * (u + next) / 2.0 * dt;
        }
        // A step that would reach or pass the destination lands on it. The position is set to the
        // exact value because advanceTo() compares the two for equality when it notes the arrival.
        if (arrive || (dest - (a.position + moved)) * dir <= 0) {
            a.position = dest;
            a.velocity = 0;
            a.inMotion = false;
            a.eventStatus |= 0x0001;
        } else {
            a.velocity = v;
            a.position += moved;
        }
    }
    // Taken after any landing, so the last jump onto the destination counts as shaft movement, and
    // a mark lying exactly there is captured when reached from below.
    a.turnedCounts += a.position - before;
    checkMarks(a, before, a.position);
}

// Judges the phase angle at a brake release and sets one of three outcomes: holding well, holding
// at a high current, or a jump that moves the count.
void SimDriveCore::releaseRotor(SimAxisState& a) {
    SimRotor& r = a.rotor;
    ++r.releases;
    double e = a.phaseAngle / r.phaseUnitsPerTurn - r.trueTurns;
    // With 4000 units per turn, an angle of 2600 and the rotor at 0, 0.65 turns become -0.35. That
    // is beyond a quarter turn, so the rotor jumps back by 0.35 x 1024000 = 358400 counts.
    e -= std::floor(e + 0.5);  // within half a turn either way
    r.highCurrent = false;
    if (std::fabs(e) <= r.goodWithinTurns) return;
    if (std::fabs(e) <= r.jumpBeyondTurns) {
        r.highCurrent = true;
        return;
    }
    // The rotor follows the field: it turns by the error, and the count with it.
    a.position += e * r.countsPerTurn;
    a.turnedCounts += e * r.countsPerTurn;
    // The rotor now agrees with the set angle, whole turns aside, so another release at the same
    // angle finds no error.
    r.trueTurns += e;
}

// Worked out from the axis at each read. After a reset it is 0x0080, not moving. A phased axis
// with operating mode 0x33, at top speed in a trapezoidal move, gives 0x0507. The profile mode
// shown is the active one, so a new mode appears after Update.
std::uint16_t SimDriveCore::activityStatus(const SimAxisState& a) const {
    std::uint16_t s = 0;
    if (a.phaseInitialized) s |= 0x0001;
    const double c = cycleSeconds();
    // Magnitudes are compared because a trapezoidal move takes its direction from the destination,
    // not from the sign of the velocity word.
    if (a.inMotion && std::fabs(std::fabs(a.velocity) - std::fabs(a.active.velocity / 65536.0 / c)) < 1e-6) {
        s |= 0x0002;
    }
    if (loopsClosed(a)) s |= 0x0004;
    s |= static_cast<std::uint16_t>((a.active.profileMode & 0x7) << 3);
    if (!a.inMotion) s |= 0x0080;
    if (a.operatingMode & kPositionLoop) s |= 0x0100;
    if (a.captureHeld) s |= 0x0200;
    if (a.inMotion) s |= 0x0400;
    return s;
}

std::uint16_t SimDriveCore::signalStatus(const SimAxisState& a) const {
    // AxisOut follows bit 13 of the selected register, inverted by the sense
    // mask: with nothing inverted the output (the brake) is active.
    const bool selected = (a.axisOutSelection & 0x2000) != 0;
    // With bit 13 selected, a sense of 0 gives 0x0400 and a sense of 0x2000 gives 0. Without it
    // the answer is 0 whatever the sense.
    const bool inverted = (a.axisOutSense & a.axisOutSelection & 0x2000) != 0;
    return (selected != inverted) ? 0x0400 : 0x0000;
}

// Records the command before checking it, so refused ones appear in the history too. An unknown
// opcode or too few data words answers nothing; a wrong axis answers zeros at the command's full
// reply length.
std::vector<std::uint16_t> SimDriveCore::execute(int axisNumber, std::uint8_t opcode,
                                                 const std::vector<std::uint16_t>& d, double now) {
    advanceTo(now);
    if (history.size() >= HistoryLimit) history.pop_front();
    history.push_back({axisNumber, opcode, d, std::chrono::system_clock::now(), std::chrono::steady_clock::now(), now});

    std::vector<std::uint16_t> r;
    const auto shape = simCommandShape(opcode);
    if (!shape || d.size() < shape->dataWords) {
        instructionError = kInvalidInstruction;
        return r;
    }
    if (axisNumber < 0 || axisNumber >= axisCount()) {
        instructionError = kInvalidAxis;
        r.assign(shape->replyWords, 0);
        return r;
    }
    auto& a = axes_[static_cast<std::size_t>(axisNumber)];
    const double c = cycleSeconds();
    // For opcodes without a case below, this is all that is kept. The words are stored before a
    // case examines them, so values it then refuses are here as well.
    if (shape->dataWords > 0) a.registers[opcode] = std::vector<std::uint16_t>(d.begin(), d.begin() + shape->dataWords);

    switch (opcode) {
        // Resets all axes of the drive, not just the addressed one.
        case 0x39: reset(); break;
        // Reading clears the code, so a second read answers 0 unless something failed in between.
        case 0xA5: r.push_back(instructionError); instructionError = 0; break;
        case 0x8F: { const auto v = versionWords(); r = {v[0], v[1]}; break; }
        // Both destinations move with the count, so an Update straight after it does not send a
        // resting axis back to an old target. turnedCounts stays, as the shaft has not turned.
        case 0x4D: a.position = joinLong(d, 0); a.active.position = a.pending.position = joinLong(d, 0); break;
        case 0x37: pushLong(r, toLong(a.position)); break;
        case 0x1D: pushLong(r, toLong(a.position)); break;
        case 0x99: pushLong(r, 0); break;
        case 0x10: a.pending.position = joinLong(d, 0); break;
        case 0x11: a.pending.velocity = joinLong(d, 0); break;
        case 0x90: a.pending.acceleration = static_cast<std::uint32_t>(joinLong(d, 0)); break;
        case 0x91: a.pending.deceleration = static_cast<std::uint32_t>(joinLong(d, 0)); break;
        case 0x13: a.pending.jerk = joinLong(d, 0); break;
        case 0xA0: a.pending.profileMode = d[0]; break;
        case 0x4B: pushLong(r, a.pending.velocity); break;
        case 0x4C: pushLong(r, static_cast<std::int32_t>(a.pending.acceleration)); break;
        case 0x92: pushLong(r, static_cast<std::int32_t>(a.pending.deceleration)); break;
        // Undoes the scaling of step(), from counts per second back to counts per cycle x 65536.
        case 0x1E: pushLong(r, toLong(a.velocity * c * 65536.0)); break;
        case 0xAD: pushLong(r, toLong(a.velocity * c * 65536.0)); break;
        case 0xA7: pushLong(r, toLong(a.acceleration * c * c * 65536.0)); break;
        case 0x1A:  // Update: the profile written so far takes effect now
            a.active = a.pending;
            if (loopsClosed(a)) {
                // In velocity mode there is work if a speed is asked for or still present,
                // otherwise if half a count or more remains or the axis still moves. With the
                // loops open the profile is taken over but nothing starts, and closing them later
                // needs another Update.
                const bool still = a.active.profileMode == 1
                                       ? (a.active.velocity == 0 && a.velocity == 0.0)
                                       : (std::fabs(a.active.position - a.position) < 0.5 && a.velocity == 0.0);
                if (!still) {
                    a.inMotion = true;
                    a.eventStatus &= static_cast<std::uint16_t>(~0x0001);
                }
            }
            break;
        case 0x47: break;  // position error is always 0 here
        case 0x67:
            if (d[0] < a.positionLoop.size()) a.positionLoop[d[0]] = joinLong(d, 1);
            else instructionError = 4;
            break;
        case 0x68:
            pushLong(r, d[0] < a.positionLoop.size() ? a.positionLoop[d[0]] : 0);
            if (d[0] >= a.positionLoop.size()) instructionError = 4;
            break;
        case 0x55: pushLong(r, 0); break;
        case 0x71:
        case 0x5A: pushLong(r, 1638); break;  // a tenth of full scale on every node
        case 0x65:
            a.operatingMode = d[0] & 0x37;
            if (!loopsClosed(a)) { a.inMotion = false; a.velocity = 0; }
            break;
        case 0x57: r.push_back(a.operatingMode); break;
        case 0xA6: r.push_back(activityStatus(a)); break;
        case 0x31: r.push_back(a.eventStatus); break;
        // Zeros clear and ones keep: 0xFFFE clears just the motion-complete event.
        case 0x34: a.eventStatus &= d[0]; break;
        case 0xA2: a.signalSense = d[0]; break;
        case 0xA3: r.push_back(a.signalSense); break;
        case 0xA4: r.push_back(signalStatus(a)); break;
        case 0x0E: r.push_back(a.driveStatus); break;
        case 0x6C: a.driveStatus = 0; break;
        case 0x02: break;
        case 0x03: {
            const auto it = a.registers.find(0x02);
            r.push_back(it != a.registers.end() ? it->second[0] : 0);
            break;
        }
        case 0x40:
            r.push_back(model_ == SimDriveModel::ION3000 ? 8974 : 35263);  // about 48 V
            break;
        case 0x53: r.push_back(35 * 256); break;
        case 0x77: a.motorCommand = static_cast<std::int16_t>(d[0]); break;
        case 0x3A:
            if (a.rotor.modelled)
                r.push_back(a.rotor.highCurrent ? 16384 : 0);
            else
                r.push_back(static_cast<std::uint16_t>(a.motorCommand));
            break;
        case 0x75: a.phaseCounts = d[0]; break;
        case 0xE6:
            if (!(a.quirks.keepsPrescale3 && d[0] == 4)) a.phasePrescale = d[0];
            break;
        case 0xE7: r.push_back(a.phasePrescale); break;
        case 0xE4: a.phaseInitMode = d[0]; break;
        case 0x72: a.phaseInitTime = d[0]; break;
        case 0x7A:
            if (!a.quirks.phasingNeverCompletes) {
                // In mode 0 the time is in cycles: 10000 of 102.4 microseconds end 1.024 s later.
                // In other modes the end is now, yet the bit rises only when advanceTo() is next
                // given a later time.
                a.phasingEndsAt = now + (a.phaseInitMode == 0 ? a.phaseInitTime * c : 0.0);
                a.phaseInitialized = false;
            }
            break;
        case 0x2C: r.push_back(a.phaseAngle); break;
        case 0x84: a.phaseAngle = d[0]; a.phaseInitialized = true; break;
        case 0x7B: r.push_back(a.phaseOffset); break;
        case 0x45:
            a.axisOutSelection = d[1];
            a.axisOutSense = d[2];
            // Each such command counts as a release, even if the output was inverted already.
            if (a.rotor.modelled && (a.axisOutSense & a.axisOutSelection & 0x2000)) releaseRotor(a);
            break;
        case 0x36:
            pushLong(r, a.captureValue);
            a.captureHeld = false;  // reading re-arms the capture
            break;
        case 0xC2: {
            auto& b = a.buffers[d[0]];
            const auto n = joinLong(d, 1);
            // Old contents are dropped in any case. A length outside 1 to 4096 leaves the buffer
            // empty and sets error 4.
            b.data.assign(n > 0 && n <= 4096 ? static_cast<std::size_t>(n) : 0, 0);
            b.readIndex = b.writeIndex = 0;
            if (n <= 0 || n > 4096) instructionError = 4;
            break;
        }
        case 0xC4:
        case 0xC6: {
            auto& b = a.buffers[d[0]];
            const auto i = joinLong(d, 1);
            // An empty buffer refuses every index, and the others stay below the size, so the data
            // commands can use them directly.
            if (i < 0 || static_cast<std::size_t>(i) >= b.data.size()) {
                instructionError = 7;
                break;
            }
            (opcode == 0xC4 ? b.writeIndex : b.readIndex) = static_cast<std::uint32_t>(i);
            break;
        }
        case 0xC8: {
            auto& b = a.buffers[d[0]];
            if (b.data.empty()) { instructionError = 8; break; }
            b.data[b.writeIndex] = joinLong(d, 1);
            // Wraps at the end: in a buffer of 4, a write at index 3 moves on to 0.
            b.writeIndex = (b.writeIndex + 1) % b.data.size();
            break;
        }
        case 0xC9: {
            auto& b = a.buffers[d[0]];
            if (b.data.empty()) { instructionError = 8; pushLong(r, 0); break; }
            pushLong(r, b.data[b.readIndex]);
            b.readIndex = (b.readIndex + 1) % b.data.size();
            break;
        }
        default: break;  // settings kept in `registers` only
    }
    // Pads with zeros where a case pushed nothing, so the reply has the length the host expects.
    r.resize(shape->replyWords, 0);
    return r;
}

}  // namespace zarvik::sim
