#pragma once
// A simulated drive (or two-axis card) speaking the Ethernet drive protocol
// on a loopback address. Tests start it in-process on an ephemeral port; the
// small program beside it serves a demo run. One worker thread serves every
// connection; it is started and joined by this object.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "simulators/drive/drive_model.h"

namespace zarvik::sim {

enum class SimFault {
    NoReply,          // the command is executed, its reply never sent
    LateReply,        // the reply is sent after delayMs
    ShortReply,       // only part of the reply is sent
    CloseConnection,  // the connection is closed instead of replying
    Silent,           // the command is neither executed nor answered (a drive that fell silent)
};

class SimulatedDrive {
public:
    struct Options {
        SimDriveModel model = SimDriveModel::ION500;
        std::string address = "127.0.0.1";
        std::uint16_t port = 0;  // 0: an ephemeral port
        // Seconds of the drive's clock; a steady clock when empty.
        std::function<double()> clock;
        // Run on the worker thread as it starts (a benchmark raises its
        // priority there: a real drive is not slowed by the computer's load).
        std::function<void()> onWorkerStart;
    };

    explicit SimulatedDrive(Options options);
    ~SimulatedDrive();
    SimulatedDrive(const SimulatedDrive&) = delete;
    SimulatedDrive& operator=(const SimulatedDrive&) = delete;

    // Binds and starts serving; throws std::runtime_error when it cannot bind.
    void start();
    void stop();

    std::uint16_t port() const { return port_; }
    // "address:port", the form the Ethernet link set-up accepts.
    std::string endpoint() const;

    // The next `count` commands (only those with `opcode`, when given) suffer `fault`.
    void injectFault(SimFault fault, int count = 1, std::optional<std::uint8_t> opcode = {},
                     int delayMs = 0);
    void clearFaults();

    // Work on the drive's state under its lock (to read back or to prepare).
    void withCore(const std::function<void(SimDriveCore&)>& action);
    SimAxisState axisState(int axis);
    std::vector<SimCommandRecord> history();
    void clearHistory();
    void powerCycle();

    // What arrived besides Magellan commands.
    int resourceMessages() const;
    int deviceResets() const;
    // Late replies (SimFault::LateReply) sent so far.
    int lateRepliesDone() const;
    std::optional<std::string> requestedAddress() const;
    int connectionsAccepted() const;

private:
    struct Client;
    struct PendingReply;
    struct FaultRule {
        SimFault fault;
        int count;
        std::optional<std::uint8_t> opcode;
        int delayMs;
    };

    void run();
    double now() const;
    // Consumes complete frames of the client's input; false when the client is to be closed.
    bool serve(Client& client, double wallNow);
    void sendTo(Client& client, const std::vector<std::uint8_t>& bytes);
    std::optional<FaultRule> takeFault(std::uint8_t opcode);

    Options options_;
    std::uint16_t port_ = 0;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::thread worker_;

    mutable std::mutex lock_;
    SimDriveCore core_;
    std::vector<FaultRule> faults_;
    int resourceMessages_ = 0;
    int deviceResets_ = 0;
    std::atomic<int> lateRepliesDone_{0};
    int connections_ = 0;
    std::optional<std::string> requestedAddress_;

    std::vector<std::unique_ptr<Client>> clients_;  // worker thread only
    std::vector<PendingReply> pending_;             // worker thread only
};

}  // namespace zarvik::sim
