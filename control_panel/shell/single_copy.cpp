/*
 * Decides at start-up whether this process becomes the user's one running copy, and lets that copy
 * answer later starts. CheckSingleInstance tries an flock on the record file: when free, TakeOver
 * writes the record and opens the local socket; when held, the newcomer sends a word through Ask,
 * which Serve answers in the other process. SetCopyActivity keeps the activity under activityLock,
 * where Serve reads it, and mirrors it into the record's busy byte, so a newcomer learns it even
 * without an answer. Release undoes all this and gives the lock up last.
 */
#include "control_panel/shell/single_copy.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank PanelCopyActivity;
}  // namespace platform::lock_rank

namespace zarvik {
namespace {

// Guards the two variables below. Release clears the pointer under this lock before closing the
// file, so SetCopyActivity cannot write through a copy that is being released.
platform::TRankedMutex activityLock{platform::lock_rank::PanelCopyActivity};
TCopyActivity currentActivity;
// Not owned: set by TakeOver, null before it and after Release.
TSingleCopy* registeredCopy = nullptr;

// Words sent over the socket, one per line: the first two are requests, the last two are answers.
constexpr char kActivate[] = "activate";
constexpr char kClose[] = "close";
constexpr char kBusy[] = "busy";
constexpr char kClosing[] = "closing";

std::filesystem::path RecordPath(const std::filesystem::path& folder) { return folder / kInstanceName; }
// A file apart from the record: the record's lock is held for the whole run, so starting copies
// need another one to queue on.
std::filesystem::path StartLockPath(const std::filesystem::path& folder) {
    return folder / (std::string(kInstanceName) + ".start");
}
std::filesystem::path SocketPath(const std::filesystem::path& folder) {
    return folder / (std::string(kInstanceName) + ".sock");
}

[[noreturn]] void RaiseErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// No O_TRUNC, since the record may belong to a running copy. O_CLOEXEC keeps the descriptor, and
// the flock that goes with it, out of programs started later by exec; O_NOFOLLOW refuses a
// symbolic link in the file's place.
int OpenPrivateFile(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

void CheckPrivateFolder(const std::filesystem::path& folder) {
    struct stat st {};
    // lstat, not stat: a symbolic link is judged as itself and fails the folder test, wherever it
    // points.
    if (::lstat(folder.c_str(), &st) != 0) RaiseErrno("dossier " + folder.string());
    // Mode 0700 passes; 0750 fails, because 0750 & 077 leaves 050.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        throw std::system_error(EPERM, std::generic_category(),
                                "le dossier " + folder.string() + " n'est pas privé à l'utilisateur");
}

// The flock belongs to the open file description, so closing the descriptor gives it up and the
// kernel drops it when the process dies. That is how a crashed copy leaves the lock free.
bool TryLock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// Tries at least once, even with a wait of zero, then every 20 ms until the deadline.
bool WaitForFileLock(int fd, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (TryLock(fd)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Holds the lock that makes two copies starting together decide one after the other.
class StartLock {
public:
    explicit StartLock(const std::filesystem::path& folder) : fd_(OpenPrivateFile(StartLockPath(folder))) {
        // The result is not used: after 20 s the start goes on, and the record's own lock still
        // lets one copy through.
        if (fd_ >= 0) WaitForFileLock(fd_, std::chrono::seconds(20));
    }
    ~StartLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    int fd_;
};

}  // namespace

void SetCopyActivity(const TCopyActivity& activity) {
    std::lock_guard g(activityLock);
    currentActivity = activity;
    if (registeredCopy) registeredCopy->PublishActivity(activity);
}

TCopyActivity CopyActivity() {
    std::lock_guard g(activityLock);
    return currentActivity;
}

// Count begins at the odd offset 5, hence memcpy. In the machine's byte order: on a little-endian
// one, {4660, 0, 1} starts 34 12 00 00 00 01 00 00 00 in hexadecimal, and the rest stays zero.
std::array<std::uint8_t, kInstanceRecordSize> EncodeInstanceRecord(const TInstanceRecord& record) {
    std::array<std::uint8_t, kInstanceRecordSize> bytes{};
    std::memcpy(bytes.data(), &record.WindowPid, 4);
    bytes[4] = record.Connected;
    std::memcpy(bytes.data() + 5, &record.Count, 4);
    return bytes;
}

TInstanceRecord DecodeInstanceRecord(const std::uint8_t* bytes) {
    TInstanceRecord r;
    std::memcpy(&r.WindowPid, bytes, 4);
    r.Connected = bytes[4];
    std::memcpy(&r.Count, bytes + 5, 4);
    return r;
}

bool IsPrivateFolder(const std::filesystem::path& folder) {
    try {
        CheckPrivateFolder(folder);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::filesystem::path SingleCopyFolder() {
    // A runtime folder others can reach would let them fake or block the
    // running copy: the private folder under the temporary folder serves then.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && IsPrivateFolder(runtime))
        return runtime;
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    const auto folder = tmp / ("zarvik-" + std::to_string(::getuid()));
    // The folder outlives a run, so EEXIST is normal; the check that follows decides whether the
    // existing one may be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) RaiseErrno("dossier " + folder.string());
    CheckPrivateFolder(folder);
    return folder;
}

TInstanceRecord ReadInstanceRecord(const std::filesystem::path& folder) {
    std::array<std::uint8_t, kInstanceRecordSize> bytes{};
    // Needs no lock, as flock does not stop readers. Zeros from an unreadable record mean idle
    // with process id 0, which RunsThisProgram rejects, so they never lead to a kill.
    const int fd = ::open(RecordPath(folder).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        if (::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) bytes.fill(0);
        ::close(fd);
    }
    return DecodeInstanceRecord(bytes.data());
}

bool RunsThisProgram(int pid) {
    // Zero and negative ids name process groups for kill(), so they must not get through.
    if (pid <= 0) return false;
    struct stat mine {}, theirs {};
    if (::stat("/proc/self/exe", &mine) != 0) return false;
    if (::stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &theirs) != 0) return false;
    // Device and inode identify the file whatever its path. A program file replaced on disk while
    // the other copy runs has a new inode and does not match.
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

TSingleCopy::TSingleCopy(std::filesystem::path folder, TSingleCopyTimings timings)
    : folder_(std::move(folder)), timings_(timings) {}

TSingleCopy::~TSingleCopy() { Release(); }

bool TSingleCopy::WaitForLock(std::chrono::milliseconds wait) { return WaitForFileLock(fd_, wait); }

// Uses blocking waits, so no event loop is needed yet. Each stage has its own answerWait, and any
// failure gives an empty string.
std::string TSingleCopy::Ask(const std::string& command) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(SocketPath(folder_).string()));
    const int wait = static_cast<int>(timings_.answerWait.count());
    if (!socket.waitForConnected(wait)) return {};
    socket.write((command + "\n").c_str());
    if (!socket.waitForBytesWritten(wait)) return {};
    std::string answer;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(wait)) return {};
    }
    answer = socket.readLine().trimmed().toStdString();
    socket.disconnectFromServer();
    return answer;
}

TStartDecision TSingleCopy::CheckSingleInstance() {
    // Lives until the return, so the request, the wait, a kill and the takeover all happen before
    // the next starting copy decides.
    StartLock serialised(folder_);
    fd_ = OpenPrivateFile(RecordPath(folder_));
    if (fd_ < 0) RaiseErrno("fichier " + RecordPath(folder_).string());

    if (TryLock(fd_)) {
        story_ = "aucune autre copie en marche";
        TakeOver();
        return TStartDecision::Run;
    }

    TInstanceRecord record = ReadInstanceRecord(folder_);
    if (record.Connected) {
        // A busy copy stays as it is, even when it does not answer.
        Ask(kActivate);
        story_ = "une copie occupée (connectée) est au premier plan";
        ::close(fd_);
        fd_ = -1;
        return TStartDecision::OtherCopyKept;
    }

    // Time spent asking counts towards closeWait: 5000 ms less 1200 ms for the answer leaves 3800
    // ms for the lock.
    const auto asked = std::chrono::steady_clock::now();
    const std::string answer = Ask(kClose);
    // It became busy after its record was read. Serve already brings it to the front in this case,
    // so no kActivate is sent.
    if (answer == kBusy) {
        story_ = "une copie occupée est au premier plan";
        ::close(fd_);
        fd_ = -1;
        return TStartDecision::OtherCopyKept;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    if (WaitForLock(timings_.closeWait > waited ? timings_.closeWait - waited : std::chrono::milliseconds(0))) {
        story_ = answer == kClosing ? "la copie inactive s'est fermée" : "la copie précédente s'est terminée";
        TakeOver();
        return TStartDecision::Run;
    }

    // Still there after the wait: hung, or held open by its close handling.
    record = ReadInstanceRecord(folder_);
    if (record.Connected) {
        Ask(kActivate);
        story_ = "la copie est devenue occupée : elle est gardée";
        ::close(fd_);
        fd_ = -1;
        return TStartDecision::OtherCopyKept;
    }
    // A stale record could hold this process's own id, which would pass RunsThisProgram, hence the
    // first test.
    if (record.WindowPid != ::getpid() && RunsThisProgram(record.WindowPid)) {
        ::kill(record.WindowPid, SIGKILL);
        if (WaitForLock(std::chrono::seconds(5))) {
            story_ = "la copie inactive ne répondait pas : processus " + std::to_string(record.WindowPid) + " tué";
            TakeOver();
            return TStartDecision::Run;
        }
    }
    story_ = "le verrou est tenu par un processus qui n'est pas ce programme";
    ::close(fd_);
    fd_ = -1;
    return TStartDecision::Refused;
}

// Needs the lock on fd_. When writing fails, registered_ stays false and Release merely closes the
// file.
void TSingleCopy::TakeOver() {
    const auto bytes = EncodeInstanceRecord({static_cast<std::int32_t>(::getpid()), 0, 1});
    if (::ftruncate(fd_, static_cast<off_t>(bytes.size())) != 0 ||
        ::pwrite(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        RaiseErrno("fichier " + RecordPath(folder_).string());
    registered_ = true;

    const QString socketPath = QString::fromStdString(SocketPath(folder_).string());
    // A crashed copy leaves its socket file behind, which would make listen fail. If listen fails
    // all the same, this copy still runs and newcomers go by the lock and the record.
    QLocalServer::removeServer(socketPath);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (server_->listen(socketPath)) connect(server_, &QLocalServer::newConnection, this, &TSingleCopy::Serve);

    std::lock_guard g(activityLock);
    registeredCopy = this;
    // The record was just written as idle; this catches up with an activity set before
    // registration.
    if (currentActivity.Busy()) {
        const std::uint8_t busy = 1;
        (void)::pwrite(fd_, &busy, 1, 4);
    }
}

void TSingleCopy::Serve() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Runs on readyRead and once from the timer: canReadLine makes the call without a full
        // line do nothing, and QPointer covers a socket deleted in between.
        auto answer = [this, socket = QPointer<QLocalSocket>(socket)] {
            if (!socket || !socket->canReadLine()) return;
            const std::string command = socket->readLine().trimmed().toStdString();
            const bool busy = CopyActivity().Busy();
            if (command == kActivate || (command == kClose && busy)) {
                socket->write(std::string(kBusy).append("\n").c_str());
                socket->flush();
                if (activate_) activate_();
            } else if (command == kClose) {
                socket->write(std::string(kClosing).append("\n").c_str());
                socket->flush();
                // Closed from the event loop, after the answer has left.
                if (close_) QTimer::singleShot(0, this, [this] { if (close_) close_(); });
            }
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, answer);
        // A request that arrived with the connection is answered too.
        QTimer::singleShot(0, this, answer);
    }
}

void TSingleCopy::PublishActivity(const TCopyActivity& activity) {
    if (fd_ < 0 || !registered_) return;
    const std::uint8_t busy = activity.Busy() ? 1 : 0;
    (void)::pwrite(fd_, &busy, 1, 4);
}

// May be called again, as the destructor does. The record is updated before the close, because a
// waiting copy can own the file straight after it.
void TSingleCopy::Release() {
    {
        std::lock_guard g(activityLock);
        if (registeredCopy == this) registeredCopy = nullptr;
    }
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    if (fd_ < 0) return;
    if (registered_) {
        std::array<std::uint8_t, kInstanceRecordSize> bytes{};
        if (::pread(fd_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) {
            TInstanceRecord r = DecodeInstanceRecord(bytes.data());
            r.Count -= 1;
            (void)::pwrite(fd_, &r.Count, 4, 5);
        }
        registered_ = false;
    }
    ::close(fd_);
    fd_ = -1;
}

}  // namespace zarvik
