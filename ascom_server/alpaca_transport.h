#pragma once
// The HTTP server under the network form, made so that slow or idle clients
// cannot starve the others.
//
// The library's own server gives each connection a worker from accept to
// close: a client that sends its headers a line at a time, or keeps an idle
// connection open, holds a worker all that while. Here one gathering thread
// waits on every connection at once and reads what arrives; a connection gets
// a worker only once a whole request has arrived (its head and, by its
// Content-Length or its chunks, its body), and goes back to the gathering
// thread after the answer. A worker reads only what was gathered: it never
// waits on the network for a request. So:
//   - a request must arrive whole within RequestTimeout of its first byte,
//     or its connection is closed, whatever rate its bytes come at;
//   - a request line, a head, one of its lines or a body (in any encoding)
//     beyond its bound is answered 414, 431 or 413 as soon as the bound is
//     passed, a line of the head not ended by CR LF 400, and its connection
//     closed without reading the rest (a short linger on the gathering thread
//     lets the peer read the answer); a request the library refuses to read
//     is likewise its connection's last;
//   - a head that asks for it ("Expect: 100-continue") is invited to send its
//     body as soon as it is whole and its body within the bound;
//   - an answer says whether its connection stays open ("Connection: close",
//     or "keep-alive" to an HTTP/1.0 client that asked for it), and the
//     connection does as it says;
//   - an idle keep-alive connection holds no worker (but for a moment after
//     its accept or an answer, on at most half the workers and while no
//     other request waits, in case the request follows at once; any part
//     of one goes to the gathering thread), and is closed after
//     IdleTimeout, or after IdleTimeoutBusy while many connections are open;
//   - but a connection held for a program's identity (HoldConnection) is
//     closed neither for its idleness nor for its count of requests;
//   - one client address holds at most PerAddressShare of the workers while
//     requests of other addresses wait; a whole request wakes one worker;
//   - connections beyond MaxConnections are closed at once.
// Parsing, routing and answering remain the library's.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "platform/ranked_mutex.h"

namespace zarvik::ascom {

struct AlpacaTransportLimits {
    int Workers = 16;
    int PerAddressShare = 12;
    std::size_t MaxConnections = 512;
    // More open connections than this: idle ones give way sooner.
    std::size_t BusyConnections = 32;
    std::chrono::milliseconds RequestTimeout{2000};
    std::chrono::milliseconds IdleTimeout{5000};
    std::chrono::milliseconds IdleTimeoutBusy{500};
    std::chrono::milliseconds WriteTimeout{5000};
    std::size_t MaxRequestLineBytes = 8 * 1024;
    // The request line and the headers with their blank line.
    std::size_t MaxHeadBytes = 16 * 1024;
    // One header line with its CR LF: the longest the library reads.
    std::size_t MaxHeaderLineBytes = 8 * 1024;
    // The body once decoded; a chunked body's framing may add as much again.
    std::size_t MaxBodyBytes = 64 * 1024;
    std::size_t KeepAliveMaxCount = 100;
};

// The text of a refusal the transport or the library answers with.
std::string RefusalText(int status);

class TAlpacaTransport final : public httplib::Server {
public:
    explicit TAlpacaTransport(AlpacaTransportLimits limits);
    ~TAlpacaTransport() override;

    // Binding as the library's; Run serves until Stop (from another thread).
    bool Run();
    void Stop();

    // After the bind: a listen queue deep enough that clients reconnecting
    // in a burst do not push a new client's connection into the kernel's
    // one-second retry (the library listens with a queue of 5).
    void WidenListenQueue();

    // Connections the gathering thread holds (tests).
    std::size_t GatheredConnections() const;

    // On a worker answering a request: the number of its connection (each
    // accepted connection has its own, never 0), and whether the client has
    // closed it meanwhile. 0 and false on any other thread.
    static std::uint64_t CurrentConnection();
    static bool CurrentConnectionClosed();
    // Whether the connection of that number is still open on this side (a
    // client's close is seen once the connection is next looked at).
    static bool ConnectionOpen(std::uint64_t number);
    // On a worker answering a request: the client's address ("" on any other
    // thread).
    static std::string CurrentAddress();
    // A connection that carries a program's identity (a program without a
    // ClientID is told apart by it) is held open: neither its idleness nor
    // its count of requests closes it; its client's close or the server's
    // stop does. At most kMaxHeldConnections at once: false when the
    // connection could not be held (or is no longer open).
    static constexpr std::size_t kMaxHeldConnections = 16;
    static bool HoldConnection(std::uint64_t number);
    static void LetConnectionGo(std::uint64_t number);
    static bool ConnectionHeld(std::uint64_t number);

    // A handler for requests whose parameters may come as a form: the body
    // read whole (within the body bound) and, when its media type is the
    // form's (in any case, whatever its parameters), its fields added to the
    // request's parameters before the handler runs.
    static HandlerWithContentReader WithFormBody(Handler handler);

private:
    struct Connection {
        int fd = -1;
        std::uint64_t number = 0;
        std::string ip;
        int port = 0;
        std::string buffer;
        std::chrono::steady_clock::time_point idleSince;
        std::chrono::steady_clock::time_point firstByte;
        bool receiving = false;
        std::size_t served = 0;
        // Just accepted, its request not yet come: a worker waits a moment for it.
        bool awaitingRequest = false;
        // Refused: its answer sent, what still comes is discarded until then.
        std::chrono::steady_clock::time_point lingerUntil;
        std::size_t discarded = 0;
        ~Connection();
    };
    class BufferedStream;

    bool process_and_close_socket(socket_t sock) override;
    void GatherLoop();
    void WorkerLoop();
    // Answers status at once and lets the connection linger until it closes.
    void Refuse(std::unique_ptr<Connection> c, int status);
    void Wake();
    void Close(Connection& c);

    AlpacaTransportLimits limits_;
    int wakePipe_[2] = {-1, -1};
    int listenSocket_ = -1;

    mutable platform::TRankedMutex lock_{platform::lock_rank::ServerTransport};
    platform::TRankedCondition readyChanged_;
    std::vector<std::unique_ptr<Connection>> gathering_;  // waited on by the gathering thread (its own)
    // How many it held when it last looked (under lock_: the other threads'
    // view of gathering_).
    std::size_t gatheredCount_ = 0;
    std::vector<std::unique_ptr<Connection>> incoming_;   // accepted or back from a worker
    std::vector<std::unique_ptr<Connection>> lingering_;  // refused (gathering thread only)
    std::deque<std::unique_ptr<Connection>> ready_;       // a whole request, waiting for a worker
    std::map<std::string, int> busyByAddress_;
    int waitingForNext_ = 0;  // workers waiting for their client's next request
    bool stopping_ = false;

    std::thread gatherThread_;
    std::vector<std::thread> workers_;
};

}  // namespace zarvik::ascom
