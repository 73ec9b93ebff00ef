#pragma once
// Only one copy of the control program runs per user. The running copy holds
// an exclusive lock on its record file (in a folder only its user can reach)
// for its whole life and listens on a local socket beside it. A new copy:
//  - finds the lock free (no copy, or one that crashed): takes the record over;
//  - finds a copy that is connecting, connected, commissioning or serving
//    clients: asks it to come to the front and ends (exit code 0); such a copy
//    is never closed or killed;
//  - finds an idle copy: asks it to close and takes over once its lock is
//    free; a copy still holding it after 5 s (hung, or kept open) is killed,
//    but only when its process really runs this program and it is still idle.
//
// The record keeps its historical 2057-byte layout: process id (standing for
// the window handle) at 0, the busy byte at 4, the count of registered copies
// (signed 32 bits) at 5, 2048 reserved bytes.
#include <QObject>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class QLocalServer;

namespace zarvik {

inline constexpr char kInstanceName[] = "ZarvikASCOM_75565_";
inline constexpr std::size_t kInstanceRecordSize = 2057;

// What a running copy is doing, as far as another copy must respect it. The
// main window fills it in as its state changes.
struct TCopyActivity {
    bool Connecting = false;
    bool Connected = false;
    bool Commissioning = false;
    std::uint16_t AscomClients = 0;
    bool Busy() const { return Connecting || Connected || Commissioning || AscomClients > 0; }
};
void SetCopyActivity(const TCopyActivity& activity);
TCopyActivity CopyActivity();

struct TInstanceRecord {
    std::int32_t WindowPid = 0;
    std::uint8_t Connected = 0;
    std::int32_t Count = 0;
};
std::array<std::uint8_t, kInstanceRecordSize> EncodeInstanceRecord(const TInstanceRecord& record);
TInstanceRecord DecodeInstanceRecord(const std::uint8_t* bytes);

// $XDG_RUNTIME_DIR when it is a folder of this user's own that nobody else
// can reach, else "zarvik-<uid>" under the temporary folder (made with mode
// 0700). Raises std::system_error when that one is not a folder, not the
// user's own or open to others (another user made it first).
std::filesystem::path SingleCopyFolder();

// The record as stored in a folder; a missing or short file gives zeros.
TInstanceRecord ReadInstanceRecord(const std::filesystem::path& folder);

// Whether process `pid` runs the same program file as this process.
bool RunsThisProgram(int pid);
bool IsPrivateFolder(const std::filesystem::path& folder);

enum class TStartDecision {
    Run,            // this copy registered itself and runs
    OtherCopyKept,  // a busy copy was brought to the front: end now, exit code 0
    Refused,        // the lock is held by a process that cannot be displaced safely
};

struct TSingleCopyTimings {
    std::chrono::milliseconds closeWait{5000};   // an idle copy's time to close
    std::chrono::milliseconds answerWait{1500};  // a running copy's time to answer
};

class TSingleCopy : public QObject {
    Q_OBJECT
public:
    explicit TSingleCopy(std::filesystem::path folder, TSingleCopyTimings timings = {});
    ~TSingleCopy() override;

    // Registers this copy or decides that it must end. Raises std::system_error
    // when the record cannot be created.
    TStartDecision CheckSingleInstance();

    // What the running copy does when another copy asks it to come to the
    // front, or to close (only asked while idle).
    void setActivateHandler(std::function<void()> handler) { activate_ = std::move(handler); }
    void setCloseHandler(std::function<void()> handler) { close_ = std::move(handler); }

    // The busy byte of the record follows the copy's activity.
    void PublishActivity(const TCopyActivity& activity);

    // End of the run: the count goes down by one and the lock is given up.
    // Failures are ignored.
    void Release();
    bool Registered() const { return registered_; }

    // What the new copy sent and received, for the event log.
    const std::string& Story() const { return story_; }

private:
    void TakeOver();
    std::string Ask(const std::string& command);
    bool WaitForLock(std::chrono::milliseconds wait);
    void Serve();

    std::filesystem::path folder_;
    TSingleCopyTimings timings_;
    int fd_ = -1;
    bool registered_ = false;
    QLocalServer* server_ = nullptr;
    std::function<void()> activate_;
    std::function<void()> close_;
    std::string story_;
};

}  // namespace zarvik
