/*
 * Serves one simulated drive over TCP from a single worker thread. run() polls a wake pipe, the
 * listening socket and the clients; serve() cuts whole messages out of the bytes received, runs
 * them on the core and sends or queues the replies. While the worker runs it alone touches
 * clients_ and pending_, which therefore need no lock, whereas the core, the fault rules and the
 * counters guarded by lock_ are shared with calling threads. The listening port is known once
 * start() has returned, and stop() joins the worker before it takes anything down.
 */
#include "simulators/drive/drive_server.h"

#include <algorithm>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace zarvik::sim {

namespace {

using WallClock = std::chrono::steady_clock;

// Reply delays are measured on this clock even when options_.clock drives the axes, since poll()
// waits in real time.
double steadySeconds() {
    return std::chrono::duration<double>(WallClock::now().time_since_epoch()).count();
}

// Full lengths of two fixed-size messages, kind byte included; serve() waits until that many bytes
// are in.
constexpr std::size_t kPRPSetupFrame = 14;
constexpr std::size_t kSetIPFrame = 12;

}  // namespace

// Pending replies name a client by id, not by fd, because the system may give a closed fd's number
// to the next connection. `closed` is only a mark: run() closes and removes the client at the end
// of its pass, so positions in clients_ keep matching the poll entries.
struct SimulatedDrive::Client {
    int fd = -1;
    std::uint64_t id = 0;
    std::vector<std::uint8_t> input;
    bool closed = false;
};

struct SimulatedDrive::PendingReply {
    std::uint64_t clientId;
    double due;  // steady seconds
    std::vector<std::uint8_t> bytes;
    bool late;  // held back by a fault (else only behind one that was)
};

// The model is read from the member because the parameter has been moved from, so options_ must be
// declared ahead of core_.
SimulatedDrive::SimulatedDrive(Options options) : options_(std::move(options)), core_(options_.model) {}

SimulatedDrive::~SimulatedDrive() { stop(); }

double SimulatedDrive::now() const { return options_.clock ? options_.clock() : steadySeconds(); }

std::string SimulatedDrive::endpoint() const { return options_.address + ":" + std::to_string(port_); }

// Does nothing while the worker is running. Each checked step that fails closes the listening
// socket and sets it back to -1 before throwing, so a later call can start afresh.
void SimulatedDrive::start() {
    if (worker_.joinable()) return;
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options_.port);
    if (::inet_pton(AF_INET, options_.address.c_str(), &addr.sin_addr) != 1) {
        ::close(listenFd_);
        listenFd_ = -1;
        throw std::runtime_error("bad address " + options_.address);
    }
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 8) != 0) {
        // Copied first, because close() may change errno.
        const std::string why = std::strerror(errno);
        ::close(listenFd_);
        listenFd_ = -1;
        throw std::runtime_error("cannot listen on " + options_.address + ":" +
                                 std::to_string(options_.port) + ": " + why);
    }
    // With port 0 the system picks a free one, so the number in use is read back from the socket.
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The worker may sit in poll() without a time limit; a byte from stop() in this pipe wakes it.
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        throw std::runtime_error("pipe failed");
    }
    worker_ = std::thread([this] {
        if (options_.onWorkerStart) options_.onWorkerStart();
        run();
    });
}

// The worker uses the sockets and lists without the lock, so it must have ended before they are
// closed and cleared. It cannot join itself, so this must not be called from the worker thread. A
// second call finds nothing left to do.
void SimulatedDrive::stop() {
    if (worker_.joinable()) {
        const char c = 'q';
        [[maybe_unused]] auto r = ::write(wakeFds_[1], &c, 1);
        worker_.join();
    }
    for (auto& c : clients_) {
        if (c->fd >= 0) ::close(c->fd);
    }
    clients_.clear();
    pending_.clear();
    for (int& fd : wakeFds_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

void SimulatedDrive::injectFault(SimFault fault, int count, std::optional<std::uint8_t> opcode,
                                 int delayMs) {
    std::lock_guard<std::mutex> g(lock_);
    faults_.push_back({fault, count, opcode, delayMs});
}

void SimulatedDrive::clearFaults() {
    std::lock_guard<std::mutex> g(lock_);
    faults_.clear();
}

// The action runs with lock_ held, and the mutex is not recursive: calling axisState() or another
// locking method from inside it would deadlock. The worker's commands wait until it returns.
void SimulatedDrive::withCore(const std::function<void(SimDriveCore&)>& action) {
    std::lock_guard<std::mutex> g(lock_);
    core_.advanceTo(now());
    action(core_);
}

// Returns a copy, which the caller can read while the worker goes on. A bad axis number throws
// std::out_of_range.
SimAxisState SimulatedDrive::axisState(int axis) {
    std::lock_guard<std::mutex> g(lock_);
    core_.advanceTo(now());
    return core_.axis(axis);
}

std::vector<SimCommandRecord> SimulatedDrive::history() {
    std::lock_guard<std::mutex> g(lock_);
    return {core_.history.begin(), core_.history.end()};
}

void SimulatedDrive::clearHistory() {
    std::lock_guard<std::mutex> g(lock_);
    core_.history.clear();
}

void SimulatedDrive::powerCycle() {
    std::lock_guard<std::mutex> g(lock_);
    core_.powerCycle();
}

int SimulatedDrive::resourceMessages() const {
    std::lock_guard<std::mutex> g(lock_);
    return resourceMessages_;
}

int SimulatedDrive::lateRepliesDone() const { return lateRepliesDone_.load(); }

int SimulatedDrive::deviceResets() const {
    std::lock_guard<std::mutex> g(lock_);
    return deviceResets_;
}

std::optional<std::string> SimulatedDrive::requestedAddress() const {
    std::lock_guard<std::mutex> g(lock_);
    return requestedAddress_;
}

int SimulatedDrive::connectionsAccepted() const {
    std::lock_guard<std::mutex> g(lock_);
    return connections_;
}

// The first rule that fits wins. One without an opcode fits every command, so it is used up before
// a more specific rule added after it. The rule is copied before its entry may be erased. The
// caller must hold lock_.
std::optional<SimulatedDrive::FaultRule> SimulatedDrive::takeFault(std::uint8_t opcode) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->opcode && *it->opcode != opcode) continue;
        FaultRule rule = *it;
        if (--it->count <= 0) faults_.erase(it);
        return rule;
    }
    return std::nullopt;
}

// send() may accept only part of the bytes, hence the loop. MSG_NOSIGNAL makes a vanished peer an
// error return instead of a signal that would end the process. A failure only marks the client,
// and run() removes it.
void SimulatedDrive::sendTo(Client& client, const std::vector<std::uint8_t>& bytes) {
    if (client.closed || bytes.empty()) return;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const auto r = ::send(client.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            client.closed = true;
            return;
        }
        sent += static_cast<std::size_t>(r);
    }
}

// Handles as many whole messages as the input holds. True with bytes left over means the message
// is incomplete and stays for the next call; false tells run() to drop the client.
bool SimulatedDrive::serve(Client& client, double wallNow) {
    auto& in = client.input;
    while (!in.empty()) {
        const std::uint8_t kind = in[0];
        if (kind == 0x62) {
            if (in.size() < 4) return true;
            const std::uint8_t opcode = in[2];
            // The low six bits carry the axis; the reply puts its word count in the two bits
            // above.
            const int axis = in[3] & 0x3F;
            const auto shape = simCommandShape(opcode);
            // An opcode this drive does not know: take what came with it.
            const std::size_t words = shape ? shape->dataWords : (in.size() - 4) / 2;
            // Two data words make a message of 8 bytes.
            const std::size_t length = 4 + 2 * words;
            if (in.size() < length) return true;
            std::vector<std::uint16_t> data(words);
            for (std::size_t i = 0; i < words; ++i) {
                // Words travel low byte first: 0x34, 0x12 is 0x1234.
                data[i] = static_cast<std::uint16_t>(in[4 + 2 * i] | (in[5 + 2 * i] << 8));
            }
            in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(length));

            std::vector<std::uint16_t> reply;
            std::optional<FaultRule> fault;
            {
                std::lock_guard<std::mutex> g(lock_);
                fault = takeFault(opcode);
                // Silent drops the command before the core sees it, so it changes nothing and is
                // not in the history. The other faults let it run and affect only the reply or the
                // connection.
                if (fault && fault->fault == SimFault::Silent) continue;
                reply = core_.execute(axis, opcode, data, now());
            }
            std::vector<std::uint8_t> bytes = {0x62, 0x40, opcode,
                                               static_cast<std::uint8_t>((reply.size() << 6) | axis)};
            for (auto w : reply) {
                bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>(w >> 8));
            }
            // Replies leave in the order their commands came: behind one
            // held back, the next ones wait too.
            const auto heldBack = std::find_if(pending_.rbegin(), pending_.rend(),
                                               [&](const PendingReply& p) { return p.clientId == client.id; });
            // The search ran from the back, so heldBack is this client's latest queued reply.
            // Taking over its due time, at a later place in the queue, keeps the order.
            if (!fault) {
                if (heldBack != pending_.rend())
                    pending_.push_back({client.id, heldBack->due, bytes, false});
                else
                    sendTo(client, bytes);
                continue;
            }
            switch (fault->fault) {
                case SimFault::NoReply: break;
                case SimFault::LateReply:
                    // A delay of 50 ms behind a reply due in 200 ms also becomes 200 ms, so a late
                    // reply cannot overtake an earlier one.
                    pending_.push_back({client.id,
                                        std::max(wallNow + fault->delayMs / 1000.0,
                                                 heldBack != pending_.rend() ? heldBack->due : 0.0),
                                        bytes, true});
                    break;
                case SimFault::ShortReply:
                    // Cuts off the last two bytes but leaves the header as it was: a reply with
                    // one word goes out as 4 bytes instead of 6, still announcing the word.
                    bytes.resize(bytes.size() > 2 ? bytes.size() - 2 : 1);
                    sendTo(client, bytes);
                    break;
                case SimFault::CloseConnection: return false;
                case SimFault::Silent: break;
            }
        } else if (kind == 0x67) {
            if (in.size() < kPRPSetupFrame) return true;
            in.erase(in.begin(), in.begin() + kPRPSetupFrame);
            {
                std::lock_guard<std::mutex> g(lock_);
                ++resourceMessages_;
            }
            sendTo(client, {0x67, 0x80, 0x02, 0x00});
        } else if (kind == 0x69) {
            if (in.size() < kSetIPFrame) return true;
            // The address arrives last part first: bytes 2, 0, 0, 127 read as 127.0.0.2. It is
            // only recorded; the server goes on listening where it was.
            const std::string address = std::to_string(in[11]) + "." + std::to_string(in[10]) + "." +
                                        std::to_string(in[9]) + "." + std::to_string(in[8]);
            in.erase(in.begin(), in.begin() + kSetIPFrame);
            {
                std::lock_guard<std::mutex> g(lock_);
                requestedAddress_ = address;
            }
            sendTo(client, {0x69, 0x00, 0x00, 0x40});
        } else if (kind == 0xA1) {
            if (in.size() < 2) return true;
            in.erase(in.begin(), in.begin() + 2);
            // No reply is sent. The reset shows in the instruction error the host reads next.
            std::lock_guard<std::mutex> g(lock_);
            ++deviceResets_;
            core_.reset();
        } else {
            // Without a known length the start of the next message cannot be found, so the whole
            // input goes.
            in.clear();  // nothing this drive understands
        }
        if (client.closed) return false;
    }
    return !client.closed;
}

// Each pass polls, accepts, reads, sends the replies that are due and then removes closed clients.
// Entry 0 is the wake pipe, entry 1 the listening socket and entry i + 2 client i, so clients_
// must not lose or reorder elements before the reads are done.
void SimulatedDrive::run() {
    std::uint64_t nextId = 1;
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({wakeFds_[0], POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});
        for (auto& c : clients_) fds.push_back({c->fd, POLLIN, 0});
        int timeoutMs = -1;
        const double wall = steadySeconds();
        for (const auto& p : pending_) {
            // Adding 1 rounds up, so poll() does not wake just before the reply is due: 2.4 ms
            // becomes 3. With nothing pending the timeout stays -1, which waits without limit.
            const int ms = p.due <= wall ? 0 : static_cast<int>((p.due - wall) * 1000.0) + 1;
            if (timeoutMs < 0 || ms < timeoutMs) timeoutMs = ms;
        }
        const int n = ::poll(fds.data(), fds.size(), timeoutMs);
        if (n < 0 && errno != EINTR) return;
        if (fds[0].revents & POLLIN) return;
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // Without TCP_NODELAY the system could hold small replies back to join them with
                // later ones, which would distort the timing.
                int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                auto c = std::make_unique<Client>();
                c->fd = fd;
                c->id = nextId++;
                clients_.push_back(std::move(c));
                std::lock_guard<std::mutex> g(lock_);
                ++connections_;
            }
        }
        const double wallNow = steadySeconds();
        // Clients accepted just now come last and have no poll entry yet.
        for (std::size_t i = 0; i + 2 < fds.size(); ++i) {
            auto& c = *clients_[i];
            if (!(fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            std::uint8_t buf[512];
            const auto r = ::recv(c.fd, buf, sizeof buf, 0);
            if (r <= 0) {
                if (r < 0 && errno == EINTR) continue;
                c.closed = true;
                continue;
            }
            // A read may bring part of a message or several at once, so the bytes gather here and
            // serve() finds the boundaries.
            c.input.insert(c.input.end(), buf, buf + r);
            if (!serve(c, wallNow)) c.closed = true;
        }
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->due > steadySeconds()) {
                ++it;
                continue;
            }
            for (auto& c : clients_) {
                if (c->id == it->clientId) sendTo(*c, it->bytes);
            }
            if (it->late) lateRepliesDone_.fetch_add(1);
            it = pending_.erase(it);
        }
        for (auto it = clients_.begin(); it != clients_.end();) {
            if ((*it)->closed) {
                const auto id = (*it)->id;
                ::close((*it)->fd);
                // Its queued replies go too, since they would otherwise wake poll() for a client
                // that no longer exists.
                std::erase_if(pending_, [id](const PendingReply& p) { return p.clientId == id; });
                it = clients_.erase(it);
                // The last host gone: the drive ends its own motion.
                if (clients_.empty()) {
                    std::lock_guard<std::mutex> g(lock_);
                    core_.hostLost(now());
                }
            } else {
                ++it;
            }
        }
    }
}

}  // namespace zarvik::sim
