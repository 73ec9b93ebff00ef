#pragma once
// The simulated drive behind a pseudo-terminal, speaking the serial drive
// protocol: the transport under test opens the terminal's device path as if it
// were a serial port. One worker thread, started and joined by this object.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simulators/drive/drive_model.h"

namespace zarvik::sim {

enum class SerialSimFault {
    NoReply,      // the command is executed, nothing is answered
    BadChecksum,  // the reply's checksum byte is wrong
    StatusOnly,   // the drive answers its status and checksum only (2 bytes)
};

class SimulatedSerialDrive {
public:
    struct Options {
        SimDriveModel model = SimDriveModel::ION500;
        // The drive answers the synchronisation from this zero byte on (1: the first).
        int answerSyncFrom = 1;
        // Seconds of the drive's clock; a steady clock when empty.
        std::function<double()> clock;
    };

    explicit SimulatedSerialDrive(Options options);
    ~SimulatedSerialDrive();
    SimulatedSerialDrive(const SimulatedSerialDrive&) = delete;
    SimulatedSerialDrive& operator=(const SimulatedSerialDrive&) = delete;

    // Opens the pseudo-terminal and starts serving; throws std::runtime_error on failure.
    void start();
    void stop();
    // The device path the transport opens.
    std::string devicePath() const { return slavePath_; }

    void injectFault(SerialSimFault fault, int count = 1);
    // Status byte answered to the next `count` commands instead of executing them.
    void injectStatus(std::uint8_t status, int count = 1);
    void withCore(const std::function<void(SimDriveCore&)>& action);
    // Every byte received, in order (frames and synchronisation bytes).
    std::vector<std::uint8_t> received();
    int syncBytesSeen();

private:
    void run();
    double now() const;
    void handleInput(std::vector<std::uint8_t>& pending, bool quiet);
    void reply(const std::vector<std::uint8_t>& bytes);

    Options options_;
    int masterFd_ = -1;
    int slaveKeepFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::string slavePath_;
    std::thread worker_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

    std::mutex lock_;
    SimDriveCore core_;
    std::vector<SerialSimFault> faults_;
    std::vector<std::uint8_t> statuses_;
    std::vector<std::uint8_t> received_;
    int syncSeen_ = 0;
};

}  // namespace zarvik::sim
