#pragma once
// A stand-in for the accelerometer box on 127.0.0.1: one one-byte command per
// connection, replies little-endian, the client's echo of the first reply byte
// awaited before the box closes. The gravity vectors come from an attitude
// (sky position and pier side, motor angles, or a callback reading a simulated
// mount's axes) or from readings set directly; the weather values are set.
// Fault knobs let tests break any step of an exchange, and every exchange is
// recorded byte for byte.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "simulators/accelerometer_box/box_geometry.h"

namespace zarvik::sim {

enum class BoxFault : std::uint8_t {
    None,
    Refuse,        // the port is closed: connections are refused
    CloseEarly,    // the command is read, the connection closed without a reply
    Stall,         // the command is read, no reply ever comes
    ShortReply,    // half the reply, then the connection is closed
    WrongAck,      // an address change is answered "NO" instead of "OK"
    SingleBytes,   // the reply goes out one byte at a time
};

struct BoxExchange {
    std::vector<std::uint8_t> Received;  // every byte the client sent
    std::vector<std::uint8_t> Sent;      // every byte the box sent
};

// Counts of one g in the box's accelerometer units.
inline constexpr double kBoxCountsPerG = 16384.0;

class AccelerometerBoxSimulator {
public:
    // Listens on 127.0.0.1 at the given port (0: an ephemeral one).
    explicit AccelerometerBoxSimulator(std::uint16_t port = 0);
    ~AccelerometerBoxSimulator();
    AccelerometerBoxSimulator(const AccelerometerBoxSimulator&) = delete;
    AccelerometerBoxSimulator& operator=(const AccelerometerBoxSimulator&) = delete;

    std::uint16_t Port() const { return port_; }

    // Attitude sources; the last one set wins.
    void SetSky(double hourAngle_rad, double declination_rad, bool westSideOfPier, double latitude_rad);
    void SetMotorAngles(const BoxMotorAngles& motors, double latitude_rad);
    // Called at every accelerometer command, e.g. to follow a simulated mount.
    void SetMotorAngleSource(std::function<BoxMotorAngles()> source, double latitude_rad);
    void SetReadings(const std::array<std::int16_t, 3>& sensor1, const std::array<std::int16_t, 3>& sensor2);
    void SetCountsPerG(double counts);

    void SetWeather(double temperature, float pressure, float tempBox, float relativeHumidity);

    // The fault applies to the next `connections` connections (-1: until
    // changed). Refuse ignores the count and lasts until another fault is set.
    void SetFault(BoxFault fault, int connections = -1);
    // Delay between bytes of SingleBytes replies.
    void SetByteDelayMs(int ms);

    std::vector<BoxExchange> Exchanges() const;
    void ClearExchanges();
    int Connections() const;
    // The twelve address bytes of the last accepted address change.
    std::optional<std::array<std::uint8_t, 12>> LastNewIPSet() const;

    // The readings the box would send now.
    std::array<std::int16_t, 3> Sensor1Counts() const;
    std::array<std::int16_t, 3> Sensor2Counts() const;

private:
    void openListener();
    void closeListener();
    void serve();
    void handle(int fd);
    BoxFault takeFault();
    bool waitReadable(int fd, int timeoutMs) const;
    std::vector<std::uint8_t> replyFor(std::uint8_t command);
    std::array<std::array<std::int16_t, 3>, 2> currentCounts() const;

    std::uint16_t port_ = 0;
    mutable std::mutex lock_;
    int listenFd_ = -1;
    std::atomic<bool> stop_{false};

    enum class Source { Readings, Motors, Callback } source_ = Source::Motors;
    BoxMotorAngles motors_{};
    double latitude_rad_ = 0.0;
    std::function<BoxMotorAngles()> motorSource_;
    std::array<std::int16_t, 3> reading1_{};
    std::array<std::int16_t, 3> reading2_{};
    double countsPerG_ = kBoxCountsPerG;

    double temperature_ = 12.5;
    float pressure_ = 1013.25f;
    float tempBox_ = 18.0f;
    float humidity_ = 55.0f;

    BoxFault fault_ = BoxFault::None;
    int faultConnections_ = -1;
    int byteDelayMs_ = 2;

    std::vector<BoxExchange> exchanges_;
    int connections_ = 0;
    std::optional<std::array<std::uint8_t, 12>> newIPSet_;

    std::thread thread_;
};

}  // namespace zarvik::sim
