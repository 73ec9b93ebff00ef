#include "ascom_server/alpaca_transport.h"

#include "ascom_server/request_framing.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>

namespace platform::lock_rank {
extern const TLockRank ServerOpenConnections;  // its row: platform/lock_ranks.cpp
}  // namespace platform::lock_rank

namespace zarvik::ascom {
namespace {

using Clock = std::chrono::steady_clock;

// The library hands each accepted socket to its task queue: this one runs the
// hand-over at once on the accepting thread (it only queues the socket).
class InlineQueue final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

int MillisUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

bool PollFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, ms);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && (p.revents & (events | POLLHUP | POLLERR));
    }
}

const char* ReasonPhrase(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
    }
}

// A refused connection lingers this long, discarding at most this much, so
// that its peer can read the answer before the connection is reset.
constexpr std::chrono::milliseconds kRefusalLinger{500};
constexpr std::size_t kRefusalDiscardBytes = 64 * 1024;

// How long a worker that answered waits for the same client's next request
// before handing its connection back to the gathering thread (at most half
// the workers wait so at once). A client reading in a loop sends it within
// this even on a busy machine, and is served without a round through the
// gathering thread.
constexpr std::chrono::milliseconds kNextRequestGrace{10};

char Lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// One of the comma-separated tokens of a header value, in any case.
bool HasToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        if (SameNoCase(Trim(value.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

// The form's media type, whatever its case and parameters.
bool IsFormType(std::string_view contentType) {
    return SameNoCase(Trim(contentType.substr(0, contentType.find(';'))), "application/x-www-form-urlencoded");
}

RequestBounds BoundsOf(const AlpacaTransportLimits& limits) {
    return {limits.MaxRequestLineBytes, limits.MaxHeadBytes, limits.MaxBodyBytes, limits.MaxHeaderLineBytes};
}

// What the answer a worker is writing says of its connection: set on the
// worker's thread as the library prepares the answer.
struct AnswerOfThisThread {
    bool prepared = false;
    bool closes = false;
};
thread_local AnswerOfThisThread tAnswer;

// The connection whose request a worker is answering.
thread_local int tConnectionFd = -1;
thread_local std::uint64_t tConnectionNumber = 0;
thread_local const std::string* tConnectionAddress = nullptr;
std::atomic<std::uint64_t> connectionsAccepted{0};
// The numbers of the connections open, and of those held open.
platform::TRankedMutex openConnectionsLock{platform::lock_rank::ServerOpenConnections};
std::set<std::uint64_t> openConnections;
std::set<std::uint64_t> heldConnections;

void ForgetConnection(std::uint64_t number) {
    std::lock_guard g(openConnectionsLock);
    openConnections.erase(number);
    heldConnections.erase(number);
}

}  // namespace

TAlpacaTransport::Connection::~Connection() { ForgetConnection(number); }

bool TAlpacaTransport::ConnectionOpen(std::uint64_t number) {
    std::lock_guard g(openConnectionsLock);
    return openConnections.contains(number);
}

bool TAlpacaTransport::HoldConnection(std::uint64_t number) {
    std::lock_guard g(openConnectionsLock);
    if (!openConnections.contains(number)) return false;
    if (heldConnections.contains(number)) return true;
    if (heldConnections.size() >= kMaxHeldConnections) return false;
    heldConnections.insert(number);
    return true;
}

void TAlpacaTransport::LetConnectionGo(std::uint64_t number) {
    std::lock_guard g(openConnectionsLock);
    heldConnections.erase(number);
}

bool TAlpacaTransport::ConnectionHeld(std::uint64_t number) {
    std::lock_guard g(openConnectionsLock);
    return heldConnections.contains(number);
}

std::string TAlpacaTransport::CurrentAddress() { return tConnectionAddress ? *tConnectionAddress : std::string(); }

std::string RefusalText(int status) {
    switch (status) {
    case 413: return "Request too large (413): the body exceeds the server's limit";
    case 414: return "URI too long (414): the request line exceeds the server's limit";
    case 431: return "Request header fields too large (431): the head exceeds the server's limit";
    case 400: return "Bad request (400)";
    default: return "HTTP error " + std::to_string(status);
    }
}

// What a worker gives the library to read and write a request: the gathered
// bytes only. The gathering thread hands over a whole request, so a read
// beyond them is a request the library parses otherwise than we do: it ends
// there rather than waiting on the network.
class TAlpacaTransport::BufferedStream final : public httplib::Stream {
public:
    BufferedStream(Connection& c, std::chrono::milliseconds writeTimeout) : c_(c), writeTimeout_(writeTimeout) {}

    bool is_readable() const override { return !c_.buffer.empty(); }
    bool is_writable() const override { return PollFor(c_.fd, POLLOUT, static_cast<int>(writeTimeout_.count())); }

    ssize_t read(char* ptr, size_t size) override {
        if (!c_.buffer.empty()) {
            const std::size_t n = std::min(size, c_.buffer.size());
            std::memcpy(ptr, c_.buffer.data(), n);
            c_.buffer.erase(0, n);
            return static_cast<ssize_t>(n);
        }
        return 0;
    }

    ssize_t write(const char* ptr, size_t size) override {
        std::size_t done = 0;
        while (done < size) {
            if (!PollFor(c_.fd, POLLOUT, static_cast<int>(writeTimeout_.count()))) return -1;
            const ssize_t n = ::send(c_.fd, ptr + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
                return -1;
            }
            done += static_cast<std::size_t>(n);
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.ip;
        port = c_.port;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        ip.clear();
        port = 0;
        if (::getsockname(c_.fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.ss_family != AF_INET) return;
        const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(in->sin_port);
    }
    socket_t socket() const override { return c_.fd; }

private:
    Connection& c_;
    std::chrono::milliseconds writeTimeout_;
};

TAlpacaTransport::TAlpacaTransport(AlpacaTransportLimits limits) : limits_(limits) {
    if (limits_.Workers < 1) limits_.Workers = 1;
    if (limits_.PerAddressShare < 1) limits_.PerAddressShare = 1;
    limits_.MaxHeadBytes = std::max(limits_.MaxHeadBytes, limits_.MaxRequestLineBytes);
    new_task_queue = [] { return new InlineQueue; };
    set_keep_alive_max_count(limits_.KeepAliveMaxCount);
    set_keep_alive_timeout(std::max<time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(limits_.IdleTimeout).count()));
    // A refusal of the library's own (a request it could not read whole, with
    // no body of a handler's): what follows on the connection is no request.
    set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (res.status == 404) {
            res.set_content("Not found", "text/plain");
            return;
        }
        res.set_content(RefusalText(res.status), "text/plain");
        if (res.status == 400 || res.status == 413 || res.status == 414 || res.status == 431)
            res.set_header("Connection", "close");
    });
    // The answer's word on its connection, which the worker then keeps: closed
    // when the client, the library or a refusal says so, or for an HTTP/1.0
    // client that did not ask to keep it; kept otherwise, and said so to an
    // HTTP/1.0 client.
    set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        const std::string asked = req.get_header_value("Connection");
        const bool http10 = req.version == "HTTP/1.0";
        bool closes = HasToken(asked, "close") || (http10 && !HasToken(asked, "keep-alive"));
        for (auto [it, end] = res.headers.equal_range("Connection"); it != end; ++it)
            closes = closes || HasToken(it->second, "close");
        res.headers.erase("Connection");
        if (closes) {
            res.headers.erase("Keep-Alive");
            res.set_header("Connection", "close");
        } else if (http10) {
            res.set_header("Connection", "keep-alive");
        }
        tAnswer.prepared = true;
        tAnswer.closes = closes;
    });
    set_socket_options([this](socket_t sock) {
        httplib::default_socket_options(sock);
        listenSocket_ = sock;
    });
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe_[0] = wakePipe_[1] = -1;
    gatherThread_ = std::thread([this] { GatherLoop(); });
    for (int i = 0; i < limits_.Workers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

TAlpacaTransport::~TAlpacaTransport() { Stop(); }

void TAlpacaTransport::Stop() {
    stop();
    {
        std::lock_guard g(lock_);
        if (stopping_ && !gatherThread_.joinable()) return;
        stopping_ = true;
    }
    Wake();
    readyChanged_.notify_all();
    if (gatherThread_.joinable()) gatherThread_.join();
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
    std::lock_guard g(lock_);
    for (auto* list : {&gathering_, &incoming_, &lingering_})
        for (auto& c : *list) Close(*c);
    for (auto& c : ready_) Close(*c);
    gathering_.clear();
    incoming_.clear();
    lingering_.clear();
    ready_.clear();
    for (int& fd : wakePipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void TAlpacaTransport::WidenListenQueue() {
    if (listenSocket_ >= 0)
        ::listen(listenSocket_, static_cast<int>(std::min<std::size_t>(limits_.MaxConnections, 4096)));
}

std::size_t TAlpacaTransport::GatheredConnections() const {
    std::lock_guard g(lock_);
    return gatheredCount_ + incoming_.size();
}

std::uint64_t TAlpacaTransport::CurrentConnection() { return tConnectionNumber; }

bool TAlpacaTransport::CurrentConnectionClosed() {
    if (tConnectionFd < 0) return false;
    // A request the client sent behind is no close: only its end of the
    // connection (or a reset) is.
    pollfd p{tConnectionFd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void TAlpacaTransport::Close(Connection& c) {
    ForgetConnection(c.number);
    if (c.fd >= 0) {
        ::shutdown(c.fd, SHUT_RDWR);
        ::close(c.fd);
    }
    c.fd = -1;
}

void TAlpacaTransport::Wake() {
    if (wakePipe_[1] >= 0) {
        const char b = 1;
        (void)!::write(wakePipe_[1], &b, 1);
    }
}

bool TAlpacaTransport::process_and_close_socket(socket_t sock) {
    auto c = std::make_unique<Connection>();
    c->fd = sock;
    c->number = ++connectionsAccepted;
    {
        std::lock_guard g(openConnectionsLock);
        openConnections.insert(c->number);
    }
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0 && addr.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        c->ip = text;
        c->port = ntohs(in->sin_port);
    }
    const int one = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    c->idleSince = Clock::now();
    // A request sent with the connection goes to a worker at once rather
    // than through the gathering thread, whole, or yet to come (the worker
    // waits a moment for it); a part of one goes to the gathering thread.
    char first[4096];
    const ssize_t got = ::recv(sock, first, sizeof first, MSG_DONTWAIT);
    bool toWorker = false;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        c->awaitingRequest = true;
        toWorker = true;
    } else if (got > 0) {
        c->buffer.assign(first, static_cast<std::size_t>(got));
        c->receiving = true;
        c->firstByte = c->idleSince;
        const RequestFraming a = FrameRequest(c->buffer, BoundsOf(limits_));
        toWorker = a.kind == RequestFraming::Whole;
        if (toWorker && a.expectBytes > 0) c->buffer.erase(a.expectAt, a.expectBytes);
    }
    {
        std::lock_guard g(lock_);
        if (stopping_ || gatheredCount_ + incoming_.size() + ready_.size() >= limits_.MaxConnections) {
            Close(*c);
            return true;
        }
        // A connection with nothing to serve yet waits for no worker.
        if (c->awaitingRequest && !ready_.empty()) {
            c->awaitingRequest = false;
            toWorker = false;
        }
        if (toWorker)
            ready_.push_back(std::move(c));
        else
            incoming_.push_back(std::move(c));
    }
    if (toWorker)
        readyChanged_.notify_one();
    else
        Wake();
    return true;
}

void TAlpacaTransport::Refuse(std::unique_ptr<Connection> c, int status) {
    const std::string text = RefusalText(status);
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) +
                               "\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: " +
                               std::to_string(text.size()) + "\r\n\r\n" + text;
    (void)!::send(c->fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(c->fd, SHUT_WR);
    std::string().swap(c->buffer);
    c->lingerUntil = Clock::now() + kRefusalLinger;
    lingering_.push_back(std::move(c));
}

void TAlpacaTransport::GatherLoop() {
    std::vector<pollfd> fds;
    std::vector<char> chunk(16 * 1024);
    for (;;) {
        {
            std::lock_guard g(lock_);
            if (stopping_) return;
            for (auto& c : incoming_) gathering_.push_back(std::move(c));
            incoming_.clear();
            gatheredCount_ = gathering_.size();
        }
        // Deadlines: a request under way must arrive whole; an idle
        // connection gives way after its time, sooner when many are open.
        const auto now = Clock::now();
        const bool busy = gathering_.size() > limits_.BusyConnections;
        Clock::time_point next = now + std::chrono::seconds(1);
        std::vector<std::unique_ptr<Connection>> complete;
        for (auto it = gathering_.begin(); it != gathering_.end();) {
            Connection& c = **it;
            if (c.receiving || !c.buffer.empty()) {
                const RequestFraming a = FrameRequest(c.buffer, BoundsOf(limits_));
                if (a.expectBytes > 0) {
                    // Invited once: the line goes, so that the library does
                    // not invite the body again once it has come.
                    c.buffer.erase(a.expectAt, a.expectBytes);
                    if (a.kind == RequestFraming::Incomplete) {
                        static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                        (void)!::send(c.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    }
                }
                if (a.kind != RequestFraming::Incomplete) {
                    if (a.kind == RequestFraming::Whole)
                        complete.push_back(std::move(*it));
                    else
                        Refuse(std::move(*it), a.status);
                    it = gathering_.erase(it);
                    continue;
                }
                const auto deadline = c.firstByte + limits_.RequestTimeout;
                if (now >= deadline) {
                    Close(c);
                    it = gathering_.erase(it);
                    continue;
                }
                next = std::min(next, deadline);
            } else if (!ConnectionHeld(c.number)) {
                const auto deadline = c.idleSince + (busy ? limits_.IdleTimeoutBusy : limits_.IdleTimeout);
                if (now >= deadline) {
                    Close(c);
                    it = gathering_.erase(it);
                    continue;
                }
                next = std::min(next, deadline);
            }
            ++it;
        }
        for (auto it = lingering_.begin(); it != lingering_.end();) {
            if (now >= (*it)->lingerUntil) {
                Close(**it);
                it = lingering_.erase(it);
                continue;
            }
            next = std::min(next, (*it)->lingerUntil);
            ++it;
        }
        if (!complete.empty()) {
            const std::size_t count = complete.size();
            {
                std::lock_guard g(lock_);
                for (auto& c : complete) ready_.push_back(std::move(c));
            }
            // One worker for each request; a worker that finds none it may
            // take waits again, and one that ends an answer looks for the
            // next itself.
            for (std::size_t i = 0; i < count; ++i) readyChanged_.notify_one();
        }

        fds.clear();
        fds.push_back({wakePipe_[0], POLLIN, 0});
        for (auto& c : gathering_) fds.push_back({c->fd, POLLIN, 0});
        for (auto& c : lingering_) fds.push_back({c->fd, POLLIN, 0});
        const int n = ::poll(fds.data(), fds.size(), MillisUntil(next) + 1);
        if (n < 0 && errno != EINTR) return;
        if (n <= 0) continue;
        if (fds[0].revents) {
            char drain[64];
            while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
        }
        for (std::size_t i = 1 + gathering_.size(); i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            Connection& c = *lingering_[i - 1 - gathering_.size()];
            const ssize_t got = ::recv(c.fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
            if (got > 0) c.discarded += static_cast<std::size_t>(got);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
                c.discarded > kRefusalDiscardBytes)
                Close(c);
        }
        lingering_.erase(std::remove_if(lingering_.begin(), lingering_.end(),
                                        [](const std::unique_ptr<Connection>& c) { return c->fd < 0; }),
                         lingering_.end());
        for (std::size_t i = 1; i <= gathering_.size(); ++i) {
            if (!fds[i].revents) continue;
            Connection& c = *gathering_[i - 1];
            const ssize_t got = ::recv(c.fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
            if (got > 0) {
                if (!c.receiving && c.buffer.empty()) {
                    c.receiving = true;
                    c.firstByte = Clock::now();
                }
                c.buffer.append(chunk.data(), static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                Close(c);
            }
        }
        gathering_.erase(std::remove_if(gathering_.begin(), gathering_.end(),
                                        [](const std::unique_ptr<Connection>& c) { return c->fd < 0; }),
                         gathering_.end());
        std::lock_guard g(lock_);
        gatheredCount_ = gathering_.size();
    }
}

void TAlpacaTransport::WorkerLoop() {
    for (;;) {
        std::unique_ptr<Connection> c;
        {
            std::unique_lock g(lock_);
            readyChanged_.wait(g, [&] {
                if (stopping_) return true;
                // The first request whose address is within its share.
                for (auto it = ready_.begin(); it != ready_.end(); ++it) {
                    const auto busy = busyByAddress_.find((*it)->ip);
                    if (busy == busyByAddress_.end() || busy->second < limits_.PerAddressShare) {
                        c = std::move(*it);
                        ready_.erase(it);
                        return true;
                    }
                }
                return false;
            });
            if (!c) return;
            ++busyByAddress_[c->ip];
        }
        bool keep = true;
        bool whole = !c->awaitingRequest;
        c->awaitingRequest = false;
        for (;;) {
            if (whole) {
                // The library reads this request's bytes and no more, as they
                // were framed: a body it leaves unread (a GET's) goes with its
                // request, and a head with neither a length nor chunks has no
                // body, never the request behind it.
                std::string behind;
                const RequestFraming framed = FrameRequest(c->buffer, BoundsOf(limits_));
                if (framed.kind == RequestFraming::Whole && framed.bytes < c->buffer.size()) {
                    behind = c->buffer.substr(framed.bytes);
                    c->buffer.resize(framed.bytes);
                }
                BufferedStream stream(*c, limits_.WriteTimeout);
                bool closed = false;
                ++c->served;
                const bool last = c->served >= limits_.KeepAliveMaxCount && !ConnectionHeld(c->number);
                tAnswer = {};
                tConnectionFd = c->fd;
                tConnectionNumber = c->number;
                tConnectionAddress = &c->ip;
                const bool ok = process_request(stream, last, closed, nullptr);
                tConnectionFd = -1;
                tConnectionNumber = 0;
                tConnectionAddress = nullptr;
                keep = ok && !last && (tAnswer.prepared ? !tAnswer.closes : !closed);
                c->buffer = std::move(behind);
            }
            whole = false;
            if (!keep || !c->buffer.empty()) break;
            // A client that sends its request as soon as it has connected or
            // has the answer to the one before: that request, if it comes
            // whole within a moment and no other waits for a worker, is
            // served here, without a round through the gathering thread.
            // Anything else goes there.
            {
                std::lock_guard g(lock_);
                if (stopping_ || !ready_.empty() || 2 * (waitingForNext_ + 1) > limits_.Workers) break;
                ++waitingForNext_;
            }
            const bool came = PollFor(c->fd, POLLIN, static_cast<int>(kNextRequestGrace.count()));
            {
                std::lock_guard g(lock_);
                --waitingForNext_;
            }
            if (!came) break;
            char chunk[4096];
            const ssize_t got = ::recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got <= 0) {
                if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) keep = false;
                break;
            }
            c->buffer.assign(chunk, static_cast<std::size_t>(got));
            const RequestFraming a = FrameRequest(c->buffer, BoundsOf(limits_));
            if (a.kind != RequestFraming::Whole) break;
            if (a.expectBytes > 0) c->buffer.erase(a.expectAt, a.expectBytes);
            whole = true;
        }
        {
            std::lock_guard g(lock_);
            if (--busyByAddress_[c->ip] <= 0) busyByAddress_.erase(c->ip);
            if (keep && !stopping_) {
                if (c->buffer.empty() && c->buffer.capacity() > limits_.MaxHeadBytes) std::string().swap(c->buffer);
                c->receiving = !c->buffer.empty();
                c->firstByte = c->idleSince = Clock::now();
                incoming_.push_back(std::move(c));
            }
        }
        if (c) Close(*c);
        Wake();
        // A request of this address held back by its share is now this
        // worker's to take, at the top of the loop.
    }
}

httplib::Server::HandlerWithContentReader TAlpacaTransport::WithFormBody(Handler handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& content) {
        httplib::Request withForm = req;
        bool read = false;
        if (req.is_multipart_form_data()) {
            // Read to its end (no parameters of ours come that way).
            read = content([](const httplib::MultipartFormData&) { return true; },
                           [](const char*, std::size_t) { return true; });
        } else {
            read = content([&](const char* data, std::size_t size) {
                withForm.body.append(data, size);
                return true;
            });
        }
        if (!read) {
            // The library set its refusal (413 beyond the bound); else the
            // body did not arrive as its head said.
            if (res.status < 400) res.status = 400;
            return;
        }
        if (IsFormType(req.get_header_value("Content-Type")))
            httplib::detail::parse_query_text(withForm.body, withForm.params);
        handler(withForm, res);
    };
}

}  // namespace zarvik::ascom
