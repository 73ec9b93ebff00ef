/*
 * Plays the accelerometer box on a loopback TCP port, with faults that can be ordered. The
 * constructor opens the listener and starts one thread, which accepts a client, reads its command
 * byte, builds a reply from the current state, sends it and records the exchange, one connection
 * at a time. Setters change that state under lock_, and the latest of the sky, motor, callback and
 * fixed-reading setters decides where the counts come from. Most faults are picked up once per
 * connection, while Refuse closes the listener itself.
 */
#include "simulators/accelerometer_box/accelerometer_box.h"

#include <algorithm>
#include <arpa/inet.h>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace zarvik::sim {

namespace {

// Copies the value's own bytes and reverses them on a big-endian host, so the 16-bit value 0x1234
// goes out as 34 12 everywhere. The width sent is that of T, so changing the type of a field
// passed here changes the reply's layout.
template <typename T>
void appendLittleEndian(std::vector<std::uint8_t>& out, T value) {
    std::array<std::uint8_t, sizeof(T)> raw{};
    std::memcpy(raw.data(), &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(raw.begin(), raw.end());
    out.insert(out.end(), raw.begin(), raw.end());
}

bool sendAll(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would by default end the process.
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // send may take only part of the data, so the loop goes on from the first byte not yet
        // accepted.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

AccelerometerBoxSimulator::AccelerometerBoxSimulator(std::uint16_t port) : port_(port) {
    // The listener comes before the thread: a bind failure then throws to the caller while there
    // is no running thread to join.
    openListener();
    thread_ = std::thread([this] { serve(); });
}

AccelerometerBoxSimulator::~AccelerometerBoxSimulator() {
    // The serving loops poll in steps of 20 ms and test stop_ between them, which lets join
    // return. The listener is closed only after that, when the thread no longer uses it.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    closeListener();
}

void AccelerometerBoxSimulator::openListener() {
    std::lock_guard g(lock_);
    // An open listener is kept, so this may be called for every fault that is not Refuse.
    if (listenFd_ >= 0) return;
    // Never blocking in accept: a listener closed by a refusal fault and
    // reopened under the same descriptor between the poll and the accept
    // would otherwise hold the serving thread (and the destructor) for good.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) throw std::runtime_error("accelerometer box: socket failed");
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port_);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
        // Saved first, because close() may change errno before the message is built.
        const int err = errno;
        ::close(fd);
        throw std::runtime_error("accelerometer box: cannot listen on 127.0.0.1:" + std::to_string(port_) + ": " +
                                 std::strerror(err));
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // With port 0 the system picks a free port. Storing it here makes a listener reopened after
    // Refuse come back on the same port, where clients expect it.
    port_ = ntohs(addr.sin_port);
    listenFd_ = fd;
}

void AccelerometerBoxSimulator::closeListener() {
    std::lock_guard g(lock_);
    if (listenFd_ >= 0) {
        // shutdown stops the listening at once, even while the serving thread
        // is still inside poll() on this socket (close alone would leave it
        // accepting until that poll returns).
        ::shutdown(listenFd_, SHUT_RDWR);
        ::close(listenFd_);
        listenFd_ = -1;
    }
}

void AccelerometerBoxSimulator::SetSky(double hourAngle_rad, double declination_rad, bool westSideOfPier,
                                       double latitude_rad) {
    // The sky position is converted once, at this call; what is stored is a fixed pair of motor
    // angles and latitude.
    SetMotorAngles(MotorAnglesFromSky(hourAngle_rad, declination_rad, westSideOfPier, latitude_rad), latitude_rad);
}

void AccelerometerBoxSimulator::SetMotorAngles(const BoxMotorAngles& motors, double latitude_rad) {
    std::lock_guard g(lock_);
    motors_ = motors;
    latitude_rad_ = latitude_rad;
    source_ = Source::Motors;
}

void AccelerometerBoxSimulator::SetMotorAngleSource(std::function<BoxMotorAngles()> source, double latitude_rad) {
    std::lock_guard g(lock_);
    motorSource_ = std::move(source);
    latitude_rad_ = latitude_rad;
    source_ = Source::Callback;
}

void AccelerometerBoxSimulator::SetReadings(const std::array<std::int16_t, 3>& sensor1,
                                            const std::array<std::int16_t, 3>& sensor2) {
    std::lock_guard g(lock_);
    reading1_ = sensor1;
    reading2_ = sensor2;
    source_ = Source::Readings;
}

void AccelerometerBoxSimulator::SetCountsPerG(double counts) {
    std::lock_guard g(lock_);
    countsPerG_ = counts;
}

void AccelerometerBoxSimulator::SetWeather(double temperature, float pressure, float tempBox,
                                           float relativeHumidity) {
    std::lock_guard g(lock_);
    temperature_ = temperature;
    pressure_ = pressure;
    tempBox_ = tempBox;
    humidity_ = relativeHumidity;
}

void AccelerometerBoxSimulator::SetFault(BoxFault fault, int connections) {
    {
        std::lock_guard g(lock_);
        fault_ = fault;
        faultConnections_ = connections;
    }
    // Outside the block above, since both functions take lock_ themselves. Setting None after
    // Refuse also passes through openListener, which makes the box reachable again.
    if (fault == BoxFault::Refuse) closeListener();
    else openListener();
}

void AccelerometerBoxSimulator::SetByteDelayMs(int ms) {
    std::lock_guard g(lock_);
    byteDelayMs_ = ms;
}

std::vector<BoxExchange> AccelerometerBoxSimulator::Exchanges() const {
    std::lock_guard g(lock_);
    return exchanges_;
}

void AccelerometerBoxSimulator::ClearExchanges() {
    std::lock_guard g(lock_);
    exchanges_.clear();
}

int AccelerometerBoxSimulator::Connections() const {
    std::lock_guard g(lock_);
    return connections_;
}

std::optional<std::array<std::uint8_t, 12>> AccelerometerBoxSimulator::LastNewIPSet() const {
    std::lock_guard g(lock_);
    return newIPSet_;
}

std::array<std::array<std::int16_t, 3>, 2> AccelerometerBoxSimulator::currentCounts() const {
    Source source;
    BoxMotorAngles motors;
    double latitude, scale;
    std::function<BoxMotorAngles()> callback;
    {
        std::lock_guard g(lock_);
        // Fixed readings go out as given: neither the gravity calculation nor countsPerG_ touches
        // them.
        if (source_ == Source::Readings) return {reading1_, reading2_};
        source = source_;
        motors = motors_;
        latitude = latitude_rad_;
        scale = countsPerG_;
        // Copied so that a setter may replace the function while this copy runs. If it is empty,
        // the stored motor angles are used instead.
        callback = motorSource_;
    }
    // The callback runs outside the lock: it may read a simulated mount that
    // takes locks of its own.
    if (source == Source::Callback && callback) motors = callback();
    const BoxGravity gravity = GravityFromMotorAngles(motors, latitude);
    return {ToCounts(gravity.Sensor1, scale), ToCounts(gravity.Sensor2, scale)};
}

// Both sensors are computed on each call and one is dropped. With a callback source, separate
// calls for the two sensors may therefore see different mount positions.
std::array<std::int16_t, 3> AccelerometerBoxSimulator::Sensor1Counts() const { return currentCounts()[0]; }
std::array<std::int16_t, 3> AccelerometerBoxSimulator::Sensor2Counts() const { return currentCounts()[1]; }

BoxFault AccelerometerBoxSimulator::takeFault() {
    std::lock_guard g(lock_);
    const BoxFault fault = fault_;
    // With a count of 2, two connections get the fault and the third gets None. A count of 0 or
    // less is not counted down, so the fault stays until SetFault changes it. Refuse is not
    // counted either.
    if (fault != BoxFault::None && fault != BoxFault::Refuse && faultConnections_ > 0 && --faultConnections_ == 0)
        fault_ = BoxFault::None;
    return fault;
}

// Waits in slices of 20 ms so that stop_ is noticed soon. A negative timeout has no deadline. True
// can also mean that the peer has closed, which the caller learns from recv returning 0.
bool AccelerometerBoxSimulator::waitReadable(int fd, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, 20);
        if (rc > 0) return true;
        if (rc < 0 && errno != EINTR) return false;
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
    }
    return false;
}

// An unknown command leaves the reply empty, and handle() then closes the connection without
// answering.
std::vector<std::uint8_t> AccelerometerBoxSimulator::replyFor(std::uint8_t command) {
    std::vector<std::uint8_t> reply;
    if (command == 0x31 || command == 0x32) {
        const auto counts = currentCounts()[command == 0x31 ? 0 : 1];
        // Three 16-bit counts make 6 bytes: 1, -2, 256 go out as 01 00 FE FF 00 01.
        for (const std::int16_t c : counts) appendLittleEndian(reply, c);
    } else if (command == 0x33) {
        std::lock_guard g(lock_);
        appendLittleEndian(reply, temperature_);
    } else if (command == 0x34) {
        std::lock_guard g(lock_);
        appendLittleEndian(reply, pressure_);
        appendLittleEndian(reply, tempBox_);
        appendLittleEndian(reply, humidity_);
    }
    return reply;
}

void AccelerometerBoxSimulator::serve() {
    while (!stop_) {
        int listener;
        {
            std::lock_guard g(lock_);
            listener = listenFd_;
        }
        // No listener while Refuse is in force: look again every 10 ms until openListener supplies
        // one.
        if (listener < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        // The listener may have been closed by SetFault(Refuse) meanwhile.
        {
            std::lock_guard g(lock_);
            if (listenFd_ != listener) continue;
        }
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Served on this thread, so during a stalled exchange later clients wait in the listen
        // queue.
        handle(fd);
        ::close(fd);
    }
}

void AccelerometerBoxSimulator::handle(int fd) {
    BoxExchange exchange;
    // Captures the exchange by reference: what is stored is its content at the moment of the call,
    // so each way out must call this after its last change.
    const auto record = [&] {
        std::lock_guard g(lock_);
        exchanges_.push_back(exchange);
    };
    {
        std::lock_guard g(lock_);
        ++connections_;
    }
    // Taken before the command is read, so a connection that sends nothing still uses up one of
    // the counted faults.
    const BoxFault fault = takeFault();

    std::uint8_t command = 0;
    if (!waitReadable(fd, 2000) || ::recv(fd, &command, 1, 0) != 1) {
        record();  // opened and closed without a command
        return;
    }
    exchange.Received.push_back(command);

    std::vector<std::uint8_t> reply;
    if (command == 0x49) {
        std::array<std::uint8_t, 12> set{};
        std::size_t got = 0;
        // The 12 bytes may arrive in pieces; each piece gets a new wait of up to a second.
        while (got < set.size() && waitReadable(fd, 1000)) {
            const ssize_t n = ::recv(fd, set.data() + got, set.size() - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        exchange.Received.insert(exchange.Received.end(), set.begin(), set.begin() + static_cast<long>(got));
        // An incomplete set is recorded as received but gets no acknowledgement, and newIPSet_
        // keeps its former value.
        if (got < set.size()) {
            record();
            return;
        }
        // The refused set is not stored, so LastNewIPSet still returns the one before it, if there
        // was one.
        if (fault == BoxFault::WrongAck) {
            reply = {'N', 'O', '\n'};
        } else {
            reply = {'O', 'K', '\n'};
            std::lock_guard g(lock_);
            newIPSet_ = set;
        }
    } else {
        reply = replyFor(command);
    }
    // For command 0x49, CloseEarly takes effect after the set was stored: the client sees no
    // acknowledgement although LastNewIPSet returns the new set.
    if (reply.empty() || fault == BoxFault::CloseEarly) {
        record();
        return;
    }
    if (fault == BoxFault::Stall) {
        // Hold the connection until the client gives up.
        while (waitReadable(fd, -1)) {
            std::uint8_t b;
            const ssize_t n = ::recv(fd, &b, 1, 0);
            if (n <= 0) break;
            exchange.Received.push_back(b);
        }
        record();
        return;
    }
    // The division rounds down: 6 bytes become 3, and the 3-byte acknowledgement becomes the
    // single byte O.
    if (fault == BoxFault::ShortReply) reply.resize(reply.size() / 2);

    if (fault == BoxFault::SingleBytes) {
        int delay;
        {
            std::lock_guard g(lock_);
            delay = byteDelayMs_;
        }
        for (const std::uint8_t b : reply) {
            if (!sendAll(fd, &b, 1)) break;
            // Recorded byte by byte, so Sent holds just what went out before a failed send; the
            // whole-reply branch below records all or nothing.
            exchange.Sent.push_back(b);
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
    } else if (sendAll(fd, reply.data(), reply.size())) {
        exchange.Sent = reply;
    }
    if (fault == BoxFault::ShortReply || command == 0x49) {
        record();
        return;
    }
    // The client answers with the first reply byte; keep whatever else arrives
    // until it closes.
    while (waitReadable(fd, 1000)) {
        std::uint8_t buf[16];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        exchange.Received.insert(exchange.Received.end(), buf, buf + n);
    }
    // Reached once the client has closed or stayed silent for a second, so Exchanges() does not
    // show a normal exchange as soon as its reply is sent.
    record();
}

}  // namespace zarvik::sim
