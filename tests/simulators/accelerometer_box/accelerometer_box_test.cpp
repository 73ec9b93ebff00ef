/*
 * Checks the box's gravity arithmetic on its own, then a running simulator over loopback TCP. The
 * geometry tests compare sensor vectors across motor angles and latitudes. The box tests go
 * through exchange(), which opens a fresh connection per request, and decode() turns a six-byte
 * reply into three counts. Expected attitude counts come from the same GravityFromMotorAngles and
 * ToCounts functions, so those checks cover the serving path, while the geometry tests vouch for
 * the formula.
 */
#include "simulators/accelerometer_box/accelerometer_box.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

namespace zarvik::sim {
namespace {

constexpr double kPi = std::numbers::pi;

double norm(const BoxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Physical facts the box must respect whatever the attitude: each sensor reads
// one g; sensor 1 does not see the declination axis move; the component of
// "up" along a rotation axis does not change as that axis turns.
TEST(BoxGeometry, GravityRespectsTheMountsAxes) {
    for (double lat : {0.7, -0.7, 0.1}) {
        for (double m1 : {0.0, 1.0, 2.5, 4.0}) {
            const BoxGravity ref = GravityFromMotorAngles({m1, 0.3}, lat);
            // The first angle equals the reference's 0.3; the other three show what turning Motor2
            // alone changes.
            for (double m2 : {0.3, 1.7, 3.3, 5.9}) {
                const BoxGravity g = GravityFromMotorAngles({m1, m2}, lat);
                EXPECT_NEAR(norm(g.Sensor1), 1.0, 1e-12);
                EXPECT_NEAR(norm(g.Sensor2), 1.0, 1e-12);
                EXPECT_NEAR(g.Sensor1.x, ref.Sensor1.x, 1e-12);
                EXPECT_NEAR(g.Sensor1.y, ref.Sensor1.y, 1e-12);
                EXPECT_NEAR(g.Sensor1.z, ref.Sensor1.z, 1e-12);
                // Sensor 1 sits on the polar axis (its z), sensor 2 on the
                // declination axis (its z as well).
                EXPECT_NEAR(g.Sensor1.z, -std::sin(std::fabs(lat)), 1e-12);
                // Motor1 does move this component, so the reference is taken anew for each m1.
                EXPECT_NEAR(g.Sensor2.z, ref.Sensor2.z, 1e-12);
            }
        }
    }
    // Hour angle 0: the polar sensor's x axis lies in the meridian.
    const BoxGravity g = GravityFromMotorAngles({kPi / 2, 1.0}, 0.7);
    // With sensor 1's z at -sin(0.7), about -0.644, an x of -cos(0.7), about -0.765, already makes
    // up one g, which leaves nothing for y.
    EXPECT_NEAR(g.Sensor1.x, -std::cos(0.7), 1e-12);
    EXPECT_NEAR(g.Sensor1.y, 0.0, 1e-12);
}

TEST(BoxGeometry, PierSidesGiveDifferentTubeReadings) {
    for (double lat : {0.8, -0.8}) {
        const auto east = MotorAnglesFromSky(0.5, 0.2, false, lat);
        const auto west = MotorAnglesFromSky(0.5, 0.2, true, lat);
        // The remainder folds whole turns away, so a half turn either way, or 3 pi, comes out as
        // pi once the sign is dropped.
        EXPECT_NEAR(std::fabs(std::remainder(east.Motor1_rad - west.Motor1_rad, 2 * kPi)), kPi, 1e-12);
        const BoxGravity ge = GravityFromMotorAngles(east, lat), gw = GravityFromMotorAngles(west, lat);
        EXPECT_GT(std::fabs(ge.Sensor2.x - gw.Sensor2.x) + std::fabs(ge.Sensor2.y - gw.Sensor2.y), 0.2);
    }
}

// A bare client: connect, send, read what comes until the box closes.
std::optional<std::vector<std::uint8_t>> exchange(std::uint16_t port, const std::vector<std::uint8_t>& out,
                                                  std::size_t replyLength) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connection gives nullopt, while a connection closed without a reply gives an empty
    // vector; the fault test tells Refuse from CloseEarly by this.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    std::vector<std::uint8_t> in;
    // TCP may deliver a reply in pieces, so reading goes on until the length is reached. Two
    // silent seconds, a close or an error end it early, and the caller sees the shortfall in the
    // size.
    while (in.size() < replyLength) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) break;
        std::uint8_t buf[32];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.insert(in.end(), buf, buf + n);
    }
    // The first byte received goes back before the close; with nothing received there is no byte
    // to send.
    if (!in.empty()) ::send(fd, in.data(), 1, MSG_NOSIGNAL);
    ::close(fd);
    return in;
}

// Needs at least six bytes, as memcpy checks no length, and reads them in the host's byte order.
std::array<std::int16_t, 3> decode(const std::vector<std::uint8_t>& b) {
    std::array<std::int16_t, 3> v{};
    std::memcpy(v.data(), b.data(), 6);
    return v;
}

TEST(AccelerometerBox, RepliesFollowTheAttitudeSourceAndWeather) {
    AccelerometerBoxSimulator box;
    // The box replies while this thread blocks in exchange(), so its work runs on another thread
    // and the shared angle is atomic.
    std::atomic<double> axis1{0.4};
    box.SetMotorAngleSource([&] { return BoxMotorAngles{axis1.load(), 2.0}; }, 0.9);
    auto r1 = exchange(box.Port(), {0x31}, 6);
    ASSERT_TRUE(r1 && r1->size() == 6);
    EXPECT_EQ(decode(*r1), ToCounts(GravityFromMotorAngles({0.4, 2.0}, 0.9).Sensor1, kBoxCountsPerG));
    // Only the variable changes, not the source, so the next reply shows that the angles are asked
    // for again.
    axis1 = 1.4;
    r1 = exchange(box.Port(), {0x31}, 6);
    EXPECT_EQ(decode(*r1), ToCounts(GravityFromMotorAngles({1.4, 2.0}, 0.9).Sensor1, kBoxCountsPerG));

    // Fixed readings take over from the angle source; the int16 limits must arrive unclamped.
    box.SetReadings({1, -2, 3}, {-32768, 32767, 0});
    auto r2 = exchange(box.Port(), {0x32}, 6);
    EXPECT_EQ(decode(*r2), (std::array<std::int16_t, 3>{-32768, 32767, 0}));

    box.SetWeather(-7.5, 990.0f, 4.0f, 81.0f);
    auto t = exchange(box.Port(), {0x33}, 8);
    ASSERT_TRUE(t && t->size() == 8);
    double temperature;
    std::memcpy(&temperature, t->data(), 8);
    EXPECT_EQ(temperature, -7.5);
    auto w = exchange(box.Port(), {0x34}, 12);
    ASSERT_TRUE(w && w->size() == 12);
    float f[3];
    std::memcpy(f, w->data(), 12);
    EXPECT_EQ(f[0], 990.0f);
    EXPECT_EQ(f[1], 4.0f);
    EXPECT_EQ(f[2], 81.0f);
}

TEST(AccelerometerBox, FaultKnobs) {
    AccelerometerBoxSimulator box;
    // The second argument is how many replies the fault spoils.
    box.SetFault(BoxFault::ShortReply, 1);
    EXPECT_EQ(exchange(box.Port(), {0x33}, 8)->size(), 4u);
    EXPECT_EQ(exchange(box.Port(), {0x33}, 8)->size(), 8u);  // the count ran out

    box.SetFault(BoxFault::CloseEarly, 1);
    EXPECT_TRUE(exchange(box.Port(), {0x31}, 6)->empty());

    // Without a count the fault lasts until it is set to None.
    box.SetFault(BoxFault::WrongAck);
    std::vector<std::uint8_t> change{'I', 10, 0, 0, 5, 255, 0, 0, 0, 10, 0, 0, 1};
    EXPECT_EQ(*exchange(box.Port(), change, 3), (std::vector<std::uint8_t>{'N', 'O', '\n'}));
    // A change answered with NO must not be recorded.
    EXPECT_FALSE(box.LastNewIPSet().has_value());
    box.SetFault(BoxFault::None);
    EXPECT_EQ(*exchange(box.Port(), change, 3), (std::vector<std::uint8_t>{'O', 'K', '\n'}));
    ASSERT_TRUE(box.LastNewIPSet().has_value());
    EXPECT_EQ((*box.LastNewIPSet())[3], 5);

    // Kept from before the refusal, to show that the box comes back on the same port.
    const std::uint16_t port = box.Port();
    box.SetFault(BoxFault::Refuse);
    EXPECT_FALSE(exchange(port, {0x31}, 6).has_value());
    box.SetFault(BoxFault::None);
    EXPECT_EQ(box.Port(), port);
    EXPECT_EQ(exchange(port, {0x31}, 6)->size(), 6u);
}

}  // namespace
}  // namespace zarvik::sim
