/*
 * Serves a simulated drive on the master side of a pseudo-terminal. A worker thread gathers the
 * incoming bytes, cuts them into synchronisation bytes and command frames, runs the frames on the
 * drive core and writes the replies back. Frame ends come from the length each opcode implies,
 * with a pause on the line clearing out incomplete input. The core, the queued faults and statuses
 * and the record of received bytes are shared with the calling threads under one mutex, while the
 * unprocessed input belongs to the worker alone.
 */
#include "simulators/drive_serial/serial_drive.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace zarvik::sim {
namespace {

constexpr std::uint8_t kResetOpcode = 0x39;
constexpr std::uint8_t kGetInstructionError = 0xA5;
constexpr std::uint8_t kInvalidInstructionStatus = 2;
// Bytes that arrive together belong to one frame; a pause this long ends it.
constexpr int kFrameGapMs = 15;

// Gives the byte that brings the sum to a multiple of 256: for {2, 0} the sum is 2 and the result
// 254. The last mask turns 256 into 0 when the sum already fits. The checksum's own place must
// still hold 0.
std::uint8_t checksumFor(const std::vector<std::uint8_t>& bytes) {
    unsigned sum = 0;
    for (auto b : bytes) sum += b;
    return static_cast<std::uint8_t>((256u - (sum & 0xFF)) & 0xFF);
}

}  // namespace

// core_ reads the model from options_, not from the parameter that was moved from; this relies on
// options_ being declared before core_ in the class.
SimulatedSerialDrive::SimulatedSerialDrive(Options options) : options_(std::move(options)), core_(options_.model) {}

SimulatedSerialDrive::~SimulatedSerialDrive() { stop(); }

// Called with lock_ held, so a clock supplied in the options must not call back into a member that
// locks. The default clock counts from construction, not from start().
double SimulatedSerialDrive::now() const {
    if (options_.clock) return options_.clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// A throw part way leaves the descriptors opened so far in their members, where stop() or the
// destructor closes them. The worker starts last, when both the terminal and the wake pipe are
// ready.
void SimulatedSerialDrive::start() {
    masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (masterFd_ < 0 || ::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0)
        throw std::runtime_error("simulated serial drive: no pseudo-terminal");
    char name[128];
    if (::ptsname_r(masterFd_, name, sizeof name) != 0) throw std::runtime_error("simulated serial drive: ptsname");
    slavePath_ = name;
    // Held open so the line stays raw and up between the transport's openings.
    slaveKeepFd_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slaveKeepFd_ < 0 || ::tcgetattr(slaveKeepFd_, &tio) != 0)
        throw std::runtime_error("simulated serial drive: cannot open its own line");
    ::cfmakeraw(&tio);
    ::tcsetattr(slaveKeepFd_, TCSANOW, &tio);
    ::fcntl(masterFd_, F_SETFL, O_NONBLOCK);
    if (::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("simulated serial drive: pipe");
    worker_ = std::thread([this] { run(); });
}

// Can be called repeatedly, also after a failed start(): the join is skipped without a worker, and
// closed descriptors are set to -1. It must not run on the worker itself, which cannot join
// itself.
void SimulatedSerialDrive::stop() {
    if (worker_.joinable()) {
        const char c = 'x';
        (void)!::write(wakeFds_[1], &c, 1);
        worker_.join();
    }
    // Closing has to wait for the join, since the worker polls and reads these descriptors until
    // it returns.
    for (int* fd : {&masterFd_, &slaveKeepFd_, &wakeFds_[0], &wakeFds_[1]})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

// Each entry is used up by one well-formed command, oldest first. Faults and statuses are separate
// queues, so a single command can take one from both.
void SimulatedSerialDrive::injectFault(SerialSimFault fault, int count) {
    std::lock_guard g(lock_);
    for (int i = 0; i < count; ++i) faults_.push_back(fault);
}

void SimulatedSerialDrive::injectStatus(std::uint8_t status, int count) {
    std::lock_guard g(lock_);
    for (int i = 0; i < count; ++i) statuses_.push_back(status);
}

// The action runs with lock_ held and must not call other locking members such as received(), or
// it would deadlock. The core is first brought up to the present time.
void SimulatedSerialDrive::withCore(const std::function<void(SimDriveCore&)>& action) {
    std::lock_guard g(lock_);
    core_.advanceTo(now());
    action(core_);
}

std::vector<std::uint8_t> SimulatedSerialDrive::received() {
    std::lock_guard g(lock_);
    return received_;
}

int SimulatedSerialDrive::syncBytesSeen() {
    std::lock_guard g(lock_);
    return syncSeen_;
}

void SimulatedSerialDrive::reply(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(masterFd_, bytes.data() + done, bytes.size() - done);
        // The master is non-blocking, so a write may take only part of the bytes. A full buffer
        // leads to a wait of up to 50 ms and another try; other errors drop the rest of the reply.
        if (n > 0) done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        else {
            pollfd p{masterFd_, POLLOUT, 0};
            ::poll(&p, 1, 50);
        }
    }
}

void SimulatedSerialDrive::run() {
    std::vector<std::uint8_t> pending;
    for (;;) {
        pollfd fds[2] = {{masterFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        // A timeout with bytes pending means the frame gap has passed; with none pending it means
        // nothing and the wait starts again.
        const int r = ::poll(fds, 2, pending.empty() ? 200 : kFrameGapMs);
        if (r > 0 && (fds[1].revents & POLLIN)) return;
        if (r > 0 && (fds[0].revents & POLLIN)) {
            std::uint8_t buf[256];
            const ssize_t n = ::read(masterFd_, buf, sizeof buf);
            if (n > 0) {
                pending.insert(pending.end(), buf, buf + n);
                // Held just for the copy into received_; it must be released before handleInput,
                // which takes the same mutex.
                std::lock_guard g(lock_);
                received_.insert(received_.end(), buf, buf + n);
            }
            handleInput(pending, false);
        } else if (r == 0 && !pending.empty()) {
            handleInput(pending, true);
        }
    }
}

// Takes synchronisation bytes and whole frames off the front of pending until too little is left.
// Without quiet the rest is kept for the next read; with quiet it is settled or dropped, so
// pending ends empty.
void SimulatedSerialDrive::handleInput(std::vector<std::uint8_t>& pending, bool quiet) {
    for (;;) {
        // Until the drive has answered a synchronisation it takes every zero
        // byte for one, however the bytes were grouped on their way.
        bool synchronised;
        {
            std::lock_guard g(lock_);
            synchronised = syncSeen_ >= options_.answerSyncFrom;
        }
        while (!synchronised && !pending.empty() && pending.front() == 0) {
            pending.erase(pending.begin());
            std::lock_guard g(lock_);
            // With answerSyncFrom at 3, two zero bytes are counted silently and the third is
            // answered. The loop then ends, and a later zero at the front may begin a frame.
            synchronised = ++syncSeen_ >= options_.answerSyncFrom;
            if (synchronised) reply({0x00});
        }
        if (pending.empty()) return;
        if (pending.size() < 4) {
            // A lone zero byte followed by silence is the transport's synchronisation.
            if (!quiet) return;
            for (std::uint8_t b : pending) {
                if (b != 0) continue;
                bool answer;
                {
                    std::lock_guard g(lock_);
                    answer = ++syncSeen_ >= options_.answerSyncFrom;
                }
                if (answer) reply({0x00});
            }
            pending.clear();
            return;
        }
        const int axis = pending[2];
        const std::uint8_t opcode = pending[3];
        const auto shape = simCommandShape(opcode);
        // Two data words make a frame of 8 bytes. An unknown opcode counts as a bare 4-byte
        // header, and is answered with an error status below.
        const std::size_t length = 4 + 2u * (shape ? shape->dataWords : 0);
        if (pending.size() < length) {
            if (!quiet) return;
            pending.clear();  // a frame cut short is dropped, as the drive does
            return;
        }
        std::vector<std::uint8_t> frame(pending.begin(), pending.begin() + static_cast<long>(length));
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(length));
        unsigned sum = 0;
        for (auto b : frame) sum += b;
        // The sum includes the frame's own checksum byte. Skipping here, before the queues are
        // read, means a garbled frame uses up no injected fault or status.
        if ((sum & 0xFF) != 0) continue;  // garbled: no answer

        std::vector<std::uint8_t> out;
        std::uint8_t status = 0;
        std::vector<std::uint16_t> words;
        bool silent = false, badChecksum = false, statusOnly = false;
        {
            std::lock_guard g(lock_);
            core_.advanceTo(now());
            if (!faults_.empty()) {
                const SerialSimFault f = faults_.front();
                faults_.erase(faults_.begin());
                silent = f == SerialSimFault::NoReply;
                badChecksum = f == SerialSimFault::BadChecksum;
                statusOnly = f == SerialSimFault::StatusOnly;
            }
            if (!statuses_.empty()) {
                status = statuses_.front();
                statuses_.erase(statuses_.begin());
            } else if (!shape) {
                status = kInvalidInstructionStatus;
            } else {
                std::vector<std::uint16_t> data;
                for (std::size_t i = 4; i + 1 < frame.size(); i += 2)
                    data.push_back(static_cast<std::uint16_t>(frame[i] * 256u + frame[i + 1]));
                const std::uint16_t before = core_.instructionError;
                // Cleared so that an error found after execute belongs to this command. The
                // command that reads the error must find it untouched.
                if (opcode != kGetInstructionError) core_.instructionError = 0;
                words = core_.execute(axis, opcode, data, now());
                const std::uint16_t raised = core_.instructionError;
                if (opcode == kResetOpcode) {
                    status = 0;
                } else if (opcode != kGetInstructionError) {
                    status = static_cast<std::uint8_t>(raised);
                    // A command without error puts the earlier, unread one back: with 5 stored,
                    // the reply has status 0 and 5 remains to be read. A new error replaces it.
                    if (raised == 0) core_.instructionError = before;
                }
            }
        }
        if (silent) continue;
        out.push_back(status);
        out.push_back(0);
        if (status == 0 && !statusOnly)
            for (auto w : words) {
                out.push_back(static_cast<std::uint8_t>(w >> 8));
                out.push_back(static_cast<std::uint8_t>(w & 0xFF));
            }
        out[1] = checksumFor(out);
        // One more than the right value makes the reply's sum 1 instead of 0 modulo 256, so the
        // receiver's check fails.
        if (badChecksum) out[1] = static_cast<std::uint8_t>(out[1] + 1);
        reply(out);
    }
}

}  // namespace zarvik::sim
