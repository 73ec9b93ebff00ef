#pragma once
// The network form of the server: the Telescope class over HTTP in the
// platform's Alpaca protocol ("/api/v1/telescope/0/<member>"), reaching the
// members through the type library's tables, with its management API, a
// setup page and the UDP discovery answer.
//
// Each client id has its own Telescope object (requests without one share
// one), released when the client sets Connected to False or, not connected,
// after six idle minutes; a connected one is never released, for idleness nor
// to make room for a newcomer. Calls to the device are served one at a time (DeviceGate); a
// waiting member opens the gate while it waits. Requests are bounded in size,
// in number (worker threads) and, but for the members' own waits, in time;
// slow and idle connections hold no worker (TAlpacaTransport).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <deque>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ascom_server/dispatch.h"
#include "platform/ranked_mutex.h"

namespace zarvik::ascom {
class TAlpacaTransport;
}
namespace platform {
class SettingsStore;
}
namespace httplib {
struct Request;
struct Response;
}

namespace zarvik::ascom {

struct AlpacaSettings {
    // 127.0.0.1 unless the LAN setting is on ("0.0.0.0").
    std::string Host = "127.0.0.1";
    int Port = 11111;           // 0: any free port
    int DiscoveryPort = 32227;  // 0: any free port; -1: no discovery
    std::chrono::seconds IdleRelease{360};
    // A client silent for this long has its manual motion (MoveAxis) ended.
    std::chrono::seconds MoveAxisSilence{30};
    std::size_t MaxRequestBytes = 64 * 1024;
    int WorkerThreads = 16;
    // Workers one client address may hold while others wait.
    int WorkersPerAddress = 12;
    // A request must arrive whole within this time of its first byte.
    std::chrono::milliseconds RequestTimeout{2000};
    // An idle keep-alive connection is closed after IdleTimeout, or after
    // IdleTimeoutBusy while more than BusyConnections are open.
    std::chrono::milliseconds IdleTimeout{5000};
    std::chrono::milliseconds IdleTimeoutBusy{500};
    std::size_t BusyConnections = 32;
    // Telescope objects alive at once. A new client beyond them takes the
    // place of the session quiet for longest, once quiet for QuietRelease and
    // not connected (Connected set to True); it is refused when none is.
    std::size_t MaxSessions = 64;
    std::chrono::seconds QuietRelease{2};
    // Calls that wait for the mount (a synchronous slew, a park, an unpark,
    // a find home, a connection) under way at once: one per client, and
    // together at most this many (0: the workers one address may hold, less
    // four, so that no waiting call holds another client's reads). Beyond,
    // the call is refused at once.
    int WaitingCalls = 0;
    // A call that cannot enter the device within this time is answered busy.
    std::chrono::milliseconds GateTimeout{30000};
    std::chrono::seconds ReadWriteTimeout{5};
};

// "\General\ASCOM": "AlpacaPort" (11111), "AlpacaLAN" (off), "AlpacaDiscoveryPort" (32227),
// "MoveAxisSilence" (30 s, from 1 s to an hour).
AlpacaSettings LoadAlpacaSettings();

class AlpacaServer {
public:
    using ObjectMaker = std::function<std::shared_ptr<DispatchObject>()>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `makeTelescope` makes one Telescope object per session; `profileStore`
    // is where discovery looks for the driver's profile row (the program's
    // store when null).
    AlpacaServer(AlpacaSettings settings, ObjectMaker makeTelescope,
                 std::shared_ptr<platform::SettingsStore> profileStore = nullptr);
    ~AlpacaServer();
    AlpacaServer(const AlpacaServer&) = delete;
    AlpacaServer& operator=(const AlpacaServer&) = delete;

    // Binds and starts serving; false with the cause when the HTTP port
    // cannot be bound. A discovery port in use leaves the server without
    // discovery (DiscoveryError says why).
    bool Start(std::string& error);
    const std::string& DiscoveryError() const { return discoveryError_; }
    void Stop();

    int Port() const { return port_; }
    int DiscoveryPort() const { return discoveryPort_; }

    std::size_t SessionCount() const;
    // Calls of that client under way (tests).
    int CallsRunning(std::uint32_t clientId) const;
    // Releases sessions idle for longer than the setting, and tells those
    // silent for MoveAxisSilence (the reaper calls it once a second; tests
    // call it with their own clock).
    void ReleaseIdleSessions();
    void SetClock(Clock clock);

private:
    struct Session {
        std::shared_ptr<DispatchObject> object;
        std::chrono::steady_clock::time_point lastUsed;
        // Its client's last word, for the MoveAxis silence bound: without a
        // ClientID every client shares the session, and once a MoveAxis came
        // only the calls on that MoveAxis's connection count.
        std::chrono::steady_clock::time_point lastHeard;
        std::uint64_t heardConnection = 0;
        int callsRunning = 0;  // a session is never idle during a call
        bool toldSilent = false;  // told of its silence since its last call
        // Without a ClientID: the connections on which a program set
        // Connected to True, with their client's address (programs are told
        // apart by the connection each keeps open, which is held open for
        // it), and the addresses of connected programs whose connection has
        // closed since (told apart from another only by their address).
        std::map<std::uint64_t, std::string> connectedBy;
        std::set<std::string> connectedFrom;
    };
    // The connections a session held open are let go (sessionsLock_ held).
    static void LetSessionConnectionsGo(const Session& session);
    // The client's call counts as its word for the silence bound.
    void Heard(std::uint32_t clientId, Session& session, std::chrono::steady_clock::time_point now);

    // The routes of the protocol, the management API and the setup page.
    void InstallRoutes();
    // POST of the setup page: the mount's setup dialog, its outcome as a page.
    void ServeSetupDialog(httplib::Response& res);
    // GET or PUT of a device member: its call through the type library.
    void ServeDeviceMember(const httplib::Request& req, httplib::Response& res);
    // The client's object, made on its first call, marked busy until CallDone;
    // `movesAxis` for a MoveAxis call.
    std::shared_ptr<DispatchObject> SessionObject(std::uint32_t clientId, bool movesAxis = false);
    void CallDone(std::uint32_t clientId, const std::shared_ptr<DispatchObject>& object);
    void DropSession(std::uint32_t clientId, const std::shared_ptr<DispatchObject>& object);
    void DiscoveryLoop(int fd);
    void ReaperLoop();

    AlpacaSettings settings_;
    ObjectMaker makeTelescope_;
    std::shared_ptr<platform::SettingsStore> profileStore_;
    Clock clock_;

    std::unique_ptr<TAlpacaTransport> http_;
    std::thread httpThread_;
    std::thread discoveryThread_;
    std::thread reaperThread_;
    int discoveryFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    int discoveryPort_ = 0;
    std::string discoveryError_;

    DeviceGate gate_;
    mutable platform::TRankedMutex sessionsLock_{platform::lock_rank::ServerSessions};
    std::map<std::uint32_t, Session> sessions_;
    // Clients whose session ended by their Connected=False: they read False
    // and get NotConnected until they connect again (the oldest forgotten
    // beyond a bound).
    std::set<std::uint32_t> released_;
    std::deque<std::uint32_t> releasedOrder_;
    bool Released(std::uint32_t clientId) const;
    void MarkReleased(std::uint32_t clientId, bool released);
    std::atomic<std::uint32_t> serverTransaction_{0};
    // Waiting calls under way, by client (those of them that connect) and in
    // all (under sessionsLock_).
    struct WaitingOfClient {
        int calls = 0;
        int connects = 0;
    };
    std::map<std::uint32_t, WaitingOfClient> waitingByClient_;
    int waitingCalls_ = 0;
    // Takes a place for a waiting call of that client (`connects` for a
    // Connected=True); the refusal's text when there is none. A client that
    // names itself has one waiting call at a time, but for Connected=True
    // beside its own Connected=True (which joins the connection under way);
    // calls without a ClientID share only the bound of all.
    std::string TakeWaitingPlace(std::uint32_t clientId, bool connects);
    void LeaveWaitingPlace(std::uint32_t clientId, bool connects);
    // Without a ClientID: the program on this connection has connected.
    void NoteSharedConnection();
    // Without a ClientID, whether this connection's Connected=False ends the
    // shared session's connection: not while another program, on a
    // connection still open or from another address, is connected on it.
    bool SharedSessionLeaves();
    // Whether the shared session (without a ClientID) is connected.
    bool SharedSessionConnected() const;

    platform::TRankedMutex stopLock_{platform::lock_rank::ServerStop};
    platform::TRankedCondition stopSignal_;
    bool stopping_ = false;
    bool started_ = false;
};

// Automation date (days since 1899-12-30, UTC) as ISO-8601 with "Z", and back.
std::string AutomationDateToIso(double days);
bool IsoToAutomationDate(const std::string& text, double& days);

}  // namespace zarvik::ascom
