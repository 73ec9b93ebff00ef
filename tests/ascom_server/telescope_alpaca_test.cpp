// The Telescope on two simulated drives as a client reaches it: over loopback
// HTTP through the network form, several clients at once. Values no client
// could rely on before: rates the axes cannot follow, a pulse the command
// thread refused, rates read per client, the rate collections.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <future>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "ascom_server/alpaca_server.h"
#include "ascom_server/telescope.h"
#include "motion_link/pmd_commands.h"
#include "tests/ascom_server/alpaca_client.h"
#include "platform/user_prompt.h"
#include "tests/ascom_server/telescope_hosts.h"
#include "tests/support/loopback.h"
#include "tests/support/synthetic_satellite_pass.h"
#include "axis_control/runner/runner_test_hooks.h"

namespace zarvik::ascom {
namespace {

using json = nlohmann::json;
using testing::MainThreadStandIn;
using testing::SimulatedMount;
using zarvik::testing::OpenLoopbackConnection;
using zarvik::testing::WaitFor;

class TelescopeOverAlpaca : public ::testing::Test {
protected:
    void SetUp() override { SetUpWith({}); }
    // The same, each command thread given BeforeStart before it starts.
    void SetUpWith(std::function<void(TAxisThreadRunner&)> BeforeStart) {
        AscomSlewing = false;
        mount = std::make_unique<SimulatedMount>();
        mount->beforeStart = std::move(BeforeStart);
        server = testing::StartTelescopeServer(*mount);
        ASSERT_TRUE(server);
        client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
        client->set_read_timeout(60, 0);
        ASSERT_EQ(Put(1, "connected", "Connected=True")["ErrorNumber"], 0);
        ASSERT_TRUE(WaitFor([&] { return Get(1, "tracking")["Value"] == true; }));
    }
    void TearDown() override {
        client.reset();
        server.reset();
        mainThread.run([&] { mount.reset(); });
        AscomSlewing = false;
    }
    // A mount of that kind made, its server started and a client connected.
    void MakeMountOfKind(TMountType Type) {
        testing::SimulatedMountSettings settings;
        settings.MountType = Type;
        mount = std::make_unique<SimulatedMount>(settings);
        server = testing::StartTelescopeServer(*mount);
        ASSERT_TRUE(server);
        client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
        client->set_read_timeout(60, 0);
        ASSERT_EQ(Put(1, "connected", "Connected=True")["ErrorNumber"], 0);
    }
    // The mount made again with alt-azimuth settings, connected and tracking.
    void RestartOnAnAltazimuthMount() {
        client.reset();
        server.reset();
        mainThread.run([&] { mount.reset(); });
        MakeMountOfKind(Altaz_Mount);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitFor([&] { return Get(1, "tracking")["Value"] == true; }));
    }
    json Get(int clientId, const std::string& member, const std::string& query = {}) {
        return testing::AlpacaGet(*client, clientId, member, query);
    }
    json Put(int clientId, const std::string& member, const std::string& form) {
        return testing::AlpacaPut(*client, clientId, member, form);
    }
    // The silent drive answers again; the stops that went on by themselves
    // have commanded both axes out of the slew before the mount goes.
    void SpeakAgainAndLetTheStopsEnd() {
        mount->Drive(1).clearFaults();
        mount->Drive(2).clearFaults();
        TAxisThreadRunner* runner = mount->runner;
        ASSERT_NE(runner, nullptr);
        EXPECT_TRUE(WaitFor(
            [&] {
                for (int n : {1, 2})
                    if (TAxisSingle* axis = runner->Axis(n); axis && axis->AxisStatus() == Axis_Slewing) return false;
                return !runner->MountMovingForClients();
            },
            std::chrono::seconds(60)));
    }
    // A second server on the mount whose MoveAxis silence bound is 2 s.
    std::unique_ptr<AlpacaServer> QuickSilenceServer() {
        AlpacaSettings settings;
        settings.Port = 0;
        settings.DiscoveryPort = -1;
        settings.MoveAxisSilence = std::chrono::seconds(2);
        auto quick = std::make_unique<AlpacaServer>(settings, [this] { return std::make_shared<TTelescope>(*mount); });
        std::string error;
        if (!quick->Start(error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        return quick;
    }
    // Client 1's synchronous slew to an hour east of the meridian at that
    // declination: answered as arrived, and read within 2" of its target
    // once the sky's own motion over the times the hour-angle axis was seen
    // lagging is taken out. The travel runs from the counts of the last
    // position read before the go-to, the axis tracking on meanwhile; landed,
    // the axis stands at its target until the end-of-move watcher's next look
    // gives it the sidereal rate again. On a busy computer both times grow
    // (tenths of a second: the arrival then read up to 3.1" behind); the
    // right ascension is behind by the sky's motion over them, as the
    // program plans it, whatever the machine.
    void SlewArrivesWithin2Arcsec(double dec) {
        const double lst = Get(1, "siderealtime")["Value"].get<double>();
        const double ra = std::fmod(lst + 1.0 + 24.0, 24.0);
        const json answer =
            Put(1, "slewtocoordinates", "RightAscension=" + std::to_string(ra) + "&Declination=" + std::to_string(dec));
        ASSERT_EQ(answer["ErrorNumber"], 0) << answer.dump();
        const double raNow = Get(1, "rightascension")["Value"].get<double>();
        const double decNow = Get(1, "declination")["Value"].get<double>();
        const double dRA = std::remainder(raNow - ra, 24.0) * 15.0 * 3600.0 * std::cos(dec * kDegToRad);
        const double dDec = (decNow - dec) * 3600.0;
        const TLagSeen lag = LagOfTheHourAngleAxis(mount->Drive(1));
        const double behind = kSiderealRateArcsecPerSec * std::cos(dec * kDegToRad) * (lag.readToGoTo + lag.standing);
        EXPECT_LT(std::hypot(dRA - behind, dDec), 2.0)
            << "right ascension " << dRA << "\", declination " << dDec << "\"; the hour-angle axis read "
            << lag.readToGoTo << " s before its go-to and standing " << lag.standing << " s at its target ("
            << behind << "\" of the sky)";
    }
    // The times the hour-angle axis lagged the sky in its last move, on its
    // drive's records (seconds).
    struct TLagSeen {
        double readToGoTo = 0.0;  // the last position read before the go-to, to the go-to's update
        double standing = 0.0;    // landed, to its next velocity
    };
    static TLagSeen LagOfTheHourAngleAxis(sim::SimulatedDrive& drive) {
        TLagSeen lag;
        std::optional<std::chrono::steady_clock::time_point> read;
        const double landed = drive.axisState(0).arrivedAt;
        bool resumed = landed < 0.0;
        bool goTo = false;
        for (const sim::SimCommandRecord& r : drive.history()) {
            if (r.opcode == PMDOpcode::GetActualPosition && !goTo) read = r.receivedSteady;
            if (r.opcode == PMDOpcode::SetPosition) goTo = true;
            if (r.opcode == PMDOpcode::Update && goTo) {
                // The go-to's registers are taken at its update.
                if (read) lag.readToGoTo = std::chrono::duration<double>(r.receivedSteady - *read).count();
                goTo = false;
            }
            if (!resumed && r.time >= landed && r.opcode == PMDOpcode::SetVelocity) {
                lag.standing = r.time - landed;
                resumed = true;
            }
        }
        return lag;
    }
    // Client 1's long asynchronous slew under way, and the first axis's drive
    // fallen silent under it.
    void SilenceAxis1UnderASlew() { SilenceUnderASlew(1); }
    // The same with the drive of axis `silent` (none when 0).
    void SilenceUnderASlew(int silent) {
        const double lst = Get(1, "siderealtime")["Value"].get<double>();
        const double ra = std::fmod(lst + 4.0 + 24.0, 24.0);
        ASSERT_EQ(Put(1, "slewtocoordinatesasync", "RightAscension=" + std::to_string(ra) + "&Declination=-10")
                      ["ErrorNumber"],
                  0);
        ASSERT_TRUE(WaitFor([&] { return mount->runner.load()->GlobalStatus.load() == Gstat_SlewingTo; }));
        if (silent != 0) mount->Drive(silent).injectFault(sim::SimFault::Silent, 1000000);
    }

    MainThreadStandIn mainThread;
    std::unique_ptr<SimulatedMount> mount;
    std::unique_ptr<AlpacaServer> server;
    std::unique_ptr<httplib::Client> client;
};

// The sidereal time a client reads is the clock's, whatever the mount's
// readings do: with the status read held (as while it waits out a silent
// drive) it still runs with the clock.
TEST_F(TelescopeOverAlpaca, TheSiderealTimeRunsWithTheClockWhileTheReadingsAreHeld) {
    std::atomic<bool> hold{false};
    std::atomic<int> held{0};
    TearDown();
    ASSERT_NO_FATAL_FAILURE(SetUpWith([&](TAxisThreadRunner& r) {
        TestHooks(r).StatusTickHook = [&] {
            if (!hold.load()) return;
            held.fetch_add(1);
            while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
    }));
    const double longitude = [] {
        std::lock_guard g(ProcessRecordsLock());
        return GeneralParameters.Longitude_Rad;
    }();
    const auto clockHours = [&] {
        double tsl = LocalSiderealTime(NowUTC(), TWestLongitude{longitude});
        NormalizeAngle2Pi(tsl);
        return RadToHours(tsl);
    };
    hold = true;
    ASSERT_TRUE(WaitFor([&] { return held.load() > 0; }));
    const auto sidereal = [&] { return Get(1, "siderealtime"); };
    const double before = sidereal()["Value"].get<double>();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const json after = sidereal();
    ASSERT_EQ(after["ErrorNumber"], 0) << after.dump();
    const double ran = std::remainder(after["Value"].get<double>() - before, 24.0) * 3600.0;
    EXPECT_GT(ran, 1.3) << "the sidereal time stood still while the readings were held";
    EXPECT_NEAR(std::remainder(after["Value"].get<double>() - clockHours(), 24.0) * 3600.0, 0.0, 0.2);
    hold = false;
}

TEST_F(TelescopeOverAlpaca, RatesTheAxesCannotFollowAndBadDirectionsAreInvalidValues) {
    const struct {
        const char* member;
        const char* form;
    } invalid[] = {
        {"guideraterightascension", "GuideRateRightAscension=1000000"},
        {"guideratedeclination", "GuideRateDeclination=1000000"},
        {"guideratedeclination", "GuideRateDeclination=25"},  // beyond the axes' 20 °/s
        {"rightascensionrate", "RightAscensionRate=1e300"},
        {"declinationrate", "DeclinationRate=-1e9"},
        {"declinationrate", "DeclinationRate=72001"},
        {"declinationrate", "DeclinationRate=601"},         // beyond what tracking follows
        {"rightascensionrate", "RightAscensionRate=590"},  // with the sidereal rate on top
        {"pulseguide", "Direction=4&Duration=100"},
        {"pulseguide", "Direction=-1&Duration=100"},
        {"trackingrate", "TrackingRate=3"},
    };
    for (const auto& c : invalid) {
        const json a = Put(1, c.member, c.form);
        EXPECT_EQ(a["ErrorNumber"], 0x401) << c.member << " " << c.form << " " << a.dump();
    }
    // Nothing of them was taken.
    EXPECT_EQ(Get(1, "rightascensionrate")["Value"], 0.0);
    EXPECT_EQ(Get(1, "declinationrate")["Value"], 0.0);
    EXPECT_EQ(Get(1, "trackingrate")["Value"], 0);
    EXPECT_NE(Get(1, "guideraterightascension")["Value"], 1000000.0);
    EXPECT_FALSE(Get(1, "slewing")["Value"].get<bool>());
    // Rates an axis can follow are taken.
    EXPECT_EQ(Put(1, "guideraterightascension", "GuideRateRightAscension=0.004")["ErrorNumber"], 0);
    EXPECT_EQ(Put(1, "declinationrate", "DeclinationRate=-2.5")["ErrorNumber"], 0);
    EXPECT_EQ(Put(1, "rightascensionrate", "RightAscensionRate=500")["ErrorNumber"], 0);
    EXPECT_EQ(Put(1, "rightascensionrate", "RightAscensionRate=0")["ErrorNumber"], 0);
    EXPECT_EQ(Put(1, "declinationrate", "DeclinationRate=0")["ErrorNumber"], 0);
}

TEST_F(TelescopeOverAlpaca, APulseTheCommandThreadRefusesIsAnErrorForTheClient) {
    ASSERT_EQ(Put(1, "guideraterightascension", "GuideRateRightAscension=0.004")["ErrorNumber"], 0);
    // Accepted once the axes track at a rate the command thread has set (its
    // first rate update); refused before, and the client is told so.
    ASSERT_TRUE(WaitFor([&] { return Put(1, "pulseguide", "Direction=2&Duration=200")["ErrorNumber"] == 0; }));
    ASSERT_TRUE(WaitFor([&] { return Get(1, "ispulseguiding")["Value"] == false; }));
    // A stopped mount guides nothing: the command thread refuses the pulse.
    ASSERT_EQ(Put(1, "tracking", "Tracking=False")["ErrorNumber"], 0);
    const json refused = Put(1, "pulseguide", "Direction=3&Duration=200");
    EXPECT_EQ(refused["ErrorNumber"], 0x40B) << refused.dump();
    EXPECT_FALSE(Get(1, "ispulseguiding")["Value"].get<bool>());
}

// A guide pulse answered success moves the mount by its rate and length,
// however soon it comes after the tracking starts: sent at once after a
// connection, after a start of tracking, an unpark or a slew (an autoguider
// calibrates so), and again as soon as the first has ended. Measured on the
// declination drive's counts: North raises the declination, South lowers it.
TEST_F(TelescopeOverAlpaca, AGuidePulseRightAfterTheTrackingStartsMovesByItsRateAndLength) {
    client->set_read_timeout(60, 0);
    constexpr double kRate = 1.0;  // "/s
    constexpr int kMs = 3000;
    mount->beforeStart = [](TAxisThreadRunner& r) { r.SetGuiderate_Axis2(kRate); };
    const double arcsecPerCount = 1296000.0 / 96'000'000;
    // The declination the drive's counts moved by during one pulse (its
    // sign by the side of the pier the tube is on).
    const auto pulseMoves = [&](int direction) {
        const double sign = Get(1, "sideofpier")["Value"] == 1 ? -1.0 : 1.0;
        const double before = mount->Drive(2).axisState(0).position;
        const json answer = Put(1, "pulseguide", "Direction=" + std::to_string(direction) + "&Duration=" +
                                                     std::to_string(kMs));
        EXPECT_EQ(answer["ErrorNumber"], 0) << answer.dump();
        EXPECT_TRUE(WaitFor([&] { return Get(1, "ispulseguiding")["Value"] == false; }, std::chrono::seconds(10)));
        // The drive has slowed back to the tracking rate.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return sign * (mount->Drive(2).axisState(0).position - before) * arcsecPerCount;
    };
    const auto northThenSouth = [&] {
        EXPECT_NEAR(pulseMoves(0), kRate * kMs / 1000.0, 0.25) << "North";
        EXPECT_NEAR(pulseMoves(1), -kRate * kMs / 1000.0, 0.25) << "South, as soon as the North pulse ended";
    };
    {
        SCOPED_TRACE("at once after Connected=True");
        ASSERT_EQ(Put(1, "connected", "Connected=False")["ErrorNumber"], 0);
        ASSERT_EQ(Put(1, "connected", "Connected=True")["ErrorNumber"], 0);
        northThenSouth();
    }
    {
        SCOPED_TRACE("at once after Tracking=True");
        ASSERT_EQ(Put(1, "tracking", "Tracking=False")["ErrorNumber"], 0);
        ASSERT_EQ(Put(1, "tracking", "Tracking=True")["ErrorNumber"], 0);
        northThenSouth();
    }
    {
        SCOPED_TRACE("at once after an unpark");
        ASSERT_EQ(Put(1, "park", "")["ErrorNumber"], 0);
        ASSERT_EQ(Put(1, "unpark", "")["ErrorNumber"], 0);
        northThenSouth();
    }
    {
        SCOPED_TRACE("at once after a slew");
        const double lst = Get(1, "siderealtime")["Value"].get<double>();
        ASSERT_EQ(Put(1, "slewtocoordinates",
                      "RightAscension=" + std::to_string(std::fmod(lst + 1.0, 24.0)) + "&Declination=20")["ErrorNumber"],
                  0);
        northThenSouth();
    }
}

// A pulse asked while the hand (a client's MoveAxis) turns the other axis
// would not run: the mount does not track then. It is an error for the
// client, never a success dropped afterwards; once the motion has ended the
// same pulse is taken.
TEST_F(TelescopeOverAlpaca, APulseDuringAMoveAxisOfTheOtherAxisIsAnError) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    ASSERT_EQ(Put(1, "guideraterightascension", "GuideRateRightAscension=0.004")["ErrorNumber"], 0);
    ASSERT_TRUE(WaitFor([&] { return Put(1, "pulseguide", "Direction=2&Duration=100")["ErrorNumber"] == 0; }));
    ASSERT_TRUE(WaitFor([&] { return Get(1, "ispulseguiding")["Value"] == false; }));
    ASSERT_EQ(Put(1, "moveaxis", "Axis=1&Rate=0.5")["ErrorNumber"], 0);
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
    const json refused = Put(2, "pulseguide", "Direction=2&Duration=300");
    EXPECT_EQ(refused["ErrorNumber"], 0x40B) << refused.dump();
    EXPECT_FALSE(Get(2, "ispulseguiding")["Value"].get<bool>());
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Tracking);
    ASSERT_EQ(Put(1, "moveaxis", "Axis=1&Rate=0")["ErrorNumber"], 0);
    ASSERT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }, std::chrono::seconds(5)));
    EXPECT_EQ(Put(2, "pulseguide", "Direction=2&Duration=300")["ErrorNumber"], 0);
}

// Guiding is tracking with a correction: Tracking reads True while pulses
// run, an axis takes a bounded number of pulses (one more is an error), and
// Tracking=False stops tracking and ends the pulses at once.
TEST_F(TelescopeOverAlpaca, WhileGuidingTrackingReadsTrueAPulseBeyondTheBoundIsRefusedAndAStopEndsThePulses) {
    ASSERT_EQ(Put(1, "guideratedeclination", "GuideRateDeclination=0.004")["ErrorNumber"], 0);
    ASSERT_TRUE(WaitFor([&] { return Put(1, "pulseguide", "Direction=0&Duration=1500")["ErrorNumber"] == 0; }));
    for (int i = 1; i < TAxisSingle::kMaxPulsesPerAxis; ++i)
        ASSERT_EQ(Put(1, "pulseguide", "Direction=1&Duration=1500")["ErrorNumber"], 0) << i;
    const json beyond = Put(2, "pulseguide", "Direction=0&Duration=1500");
    EXPECT_EQ(beyond["ErrorNumber"], 0x40B) << beyond.dump();
    EXPECT_TRUE(Get(1, "ispulseguiding")["Value"].get<bool>());
    EXPECT_TRUE(Get(2, "tracking")["Value"].get<bool>());
    const json stop = Put(1, "tracking", "Tracking=False");
    EXPECT_EQ(stop["ErrorNumber"], 0) << stop.dump();
    // Far sooner than the 12 s of pulses queued.
    EXPECT_TRUE(WaitFor([&] { return Get(1, "ispulseguiding")["Value"] == false; }, std::chrono::seconds(5)));
    EXPECT_FALSE(Get(1, "tracking")["Value"].get<bool>());
}

// A client's MoveAxis ends when that client disconnects (the mount goes on
// tracking for the others), and a MoveAxis the command thread refuses (here
// during a slew) is an error for the client, not a success.
TEST_F(TelescopeOverAlpaca, AClientsMoveAxisEndsWithItsConnectionAndARefusedOneIsAnError) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    ASSERT_EQ(Put(2, "connected", "Connected=True")["ErrorNumber"], 0);
    ASSERT_EQ(Put(2, "moveaxis", "Axis=1&Rate=-2")["ErrorNumber"], 0);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Racketing);
    ASSERT_EQ(Put(2, "connected", "Connected=False")["ErrorNumber"], 0);
    EXPECT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }, std::chrono::seconds(5)));
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Tracking);
    EXPECT_EQ(Get(1, "tracking")["Value"], true);

    const double lst = Get(1, "siderealtime")["Value"].get<double>();
    const double ra = std::fmod(lst + 2.0 + 24.0, 24.0);
    ASSERT_EQ(Put(1, "slewtocoordinatesasync", "RightAscension=" + std::to_string(ra) + "&Declination=20")
                  ["ErrorNumber"],
              0);
    ASSERT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_SlewingTo; }));
    const json refused = Put(1, "moveaxis", "Axis=0&Rate=1");
    EXPECT_EQ(refused["ErrorNumber"], 0x40B) << refused.dump();
    EXPECT_NE(runner->Axis(1)->AxisStatus(), Axis_Racketing);
    EXPECT_EQ(Put(1, "abortslew", "")["ErrorNumber"], 0);
}

// Clients gone without setting Connected to False leave no axis turning by
// a MoveAxis one of them started: one that never connected has its session
// released once idle, a connected one keeps its session and its place in the
// count, its MoveAxis ended by its silence.
TEST_F(TelescopeOverAlpaca, AMoveAxisEndsWhenItsClientIsGoneWithoutDisconnecting) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    ASSERT_EQ(Put(2, "connected", "Connected=True")["ErrorNumber"], 0);
    ASSERT_EQ(Put(2, "moveaxis", "Axis=1&Rate=-2")["ErrorNumber"], 0);
    ASSERT_EQ(Put(3, "moveaxis", "Axis=0&Rate=1")["ErrorNumber"], 0);
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
    const auto later = std::chrono::steady_clock::now() + std::chrono::minutes(7);
    server->SetClock([later] { return later; });
    ASSERT_TRUE(WaitFor([&] { return server->SessionCount() == 2; }, std::chrono::seconds(10)));
    EXPECT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }, std::chrono::seconds(5)));
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Tracking);
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Tracking);
    EXPECT_EQ(TTelescope::ConnectedClients(), 2);
}

// AbortSlew stops what the mount does on its own: during a find-home the
// homing ends, stopped with the abort's reason, and once the axes have
// slowed down the client reads the mount neither slewing nor tracking.
TEST_F(TelescopeOverAlpaca, AnAbortSlewDuringAFindHomeStopsIt) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    const std::uint64_t home = runner->PerformFindHome();
    ASSERT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_FindHome; }));
    EXPECT_TRUE(Get(1, "slewing")["Value"].get<bool>());
    const json abort = Put(1, "abortslew", "");
    EXPECT_EQ(abort["ErrorNumber"], 0) << abort.dump();
    EXPECT_EQ(runner->MoveEndOf(home).Reason, TMoveEndReason::Stopped);
    EXPECT_EQ(runner->MoveEndOf(home).Text, "arrêt demandé");
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Stopped);
    EXPECT_TRUE(WaitFor([&] { return !Get(1, "slewing")["Value"].get<bool>(); }));
    EXPECT_FALSE(Get(1, "tracking")["Value"].get<bool>());
}

TEST_F(TelescopeOverAlpaca, EveryClientReadsTheOffsetAndTrackingRatesInForce) {
    ASSERT_EQ(Put(1, "rightascensionrate", "RightAscensionRate=2")["ErrorNumber"], 0);
    EXPECT_EQ(Get(2, "rightascensionrate")["Value"], 2.0);
    // Another client's declination rate leaves the first one's right ascension rate in force.
    ASSERT_EQ(Put(2, "declinationrate", "DeclinationRate=1.5")["ErrorNumber"], 0);
    EXPECT_EQ(Get(1, "rightascensionrate")["Value"], 2.0);
    EXPECT_EQ(Get(1, "declinationrate")["Value"], 1.5);
    EXPECT_EQ(Get(3, "declinationrate")["Value"], 1.5);
    ASSERT_EQ(Put(3, "rightascensionrate", "RightAscensionRate=0")["ErrorNumber"], 0);
    ASSERT_EQ(Put(3, "declinationrate", "DeclinationRate=0")["ErrorNumber"], 0);
    EXPECT_EQ(Get(1, "rightascensionrate")["Value"], 0.0);
    ASSERT_EQ(Put(2, "trackingrate", "TrackingRate=2")["ErrorNumber"], 0);
    EXPECT_EQ(Get(1, "trackingrate")["Value"], 2);
    ASSERT_EQ(Put(2, "trackingrate", "TrackingRate=0")["ErrorNumber"], 0);
}

TEST_F(TelescopeOverAlpaca, RateCollectionsListEachRateOnceAndOnlyForAxesThatMove) {
    EXPECT_EQ(Get(1, "trackingrates")["Value"], (json{0, 1, 2}));
    const json axes[] = {Get(1, "axisrates", "Axis=0"), Get(1, "axisrates", "Axis=1"), Get(1, "axisrates", "Axis=2")};
    EXPECT_EQ(axes[0]["Value"].size(), 3u);
    EXPECT_EQ(axes[1]["Value"].size(), 3u);
    EXPECT_EQ(Get(1, "canmoveaxis", "Axis=2")["Value"], false);
    EXPECT_EQ(axes[2]["Value"], json::array());
    for (const char* bad : {"Axis=3", "Axis=-1"}) EXPECT_EQ(Get(1, "axisrates", bad)["ErrorNumber"], 0x401) << bad;
}

TEST_F(TelescopeOverAlpaca, AClientThatDisconnectsReadsFalseAndIsRefusedWhileTheMountStays) {
    ASSERT_EQ(Put(2, "connected", "Connected=True")["ErrorNumber"], 0);
    ASSERT_EQ(Put(2, "connected", "Connected=False")["ErrorNumber"], 0);
    EXPECT_EQ(Get(2, "connected")["Value"], false);
    for (const char* member : {"rightascension", "tracking", "atpark", "slewing"})
        EXPECT_EQ(Get(2, member)["ErrorNumber"], 0x407) << member;
    EXPECT_EQ(Put(2, "abortslew", "")["ErrorNumber"], 0x407);
    EXPECT_EQ(Get(2, "name")["Value"], "Zarvik_ASTRO");
    EXPECT_EQ(Put(2, "connected", "Connected=False")["ErrorNumber"], 0);  // again: nothing more
    // The other client and the mount go on.
    EXPECT_EQ(Get(1, "connected")["Value"], true);
    EXPECT_EQ(Get(1, "tracking")["Value"], true);
    // Connecting again serves it again.
    ASSERT_EQ(Put(2, "connected", "Connected=True")["ErrorNumber"], 0);
    EXPECT_EQ(Get(2, "connected")["Value"], true);
    EXPECT_EQ(Get(2, "tracking")["ErrorNumber"], 0);
    ASSERT_EQ(Put(2, "connected", "Connected=False")["ErrorNumber"], 0);

    // The last client leaving during a slew does not interrupt it.
    const double lst = Get(1, "siderealtime")["Value"].get<double>();
    const double ra = std::fmod(lst + 2.0 + 24.0, 24.0);
    ASSERT_EQ(Put(1, "slewtocoordinatesasync", "RightAscension=" + std::to_string(ra) + "&Declination=20")
                  ["ErrorNumber"],
              0);
    ASSERT_EQ(Put(1, "connected", "Connected=False")["ErrorNumber"], 0);
    EXPECT_EQ(Get(1, "connected")["Value"], false);
    EXPECT_EQ(Get(1, "slewing")["ErrorNumber"], 0x407);
    EXPECT_EQ(mount->count("DoDisConnect_ASCOM_Client"), 0);
    ASSERT_TRUE(WaitFor([&] { return Get(3, "slewing")["Value"] == false; }, std::chrono::seconds(60)));
    EXPECT_EQ(Get(3, "connected")["Value"], true);
    EXPECT_NEAR(Get(3, "declination")["Value"].get<double>(), 20.0, 0.01);
}

// An abort at any moment of an asynchronous slew, from as its order is posted
// to under way at speed: Slewing reads False within the deceleration time,
// and only once both axes are at rest or back at tracking speed; a park
// asked afterwards parks.
TEST_F(TelescopeOverAlpaca, AnAbortAtAnyMomentOfASlewEndsItsSlewingOnceTheAxesAreBackToTracking) {
    // Arcseconds per second of a drive's velocity.
    const auto arcsecPerSec = [&](int axis) {
        return std::fabs(mount->Drive(axis).axisState(0).velocity) / mount->CountsPerRadian() * 206264.806;
    };
    int side = 1;
    for (int delayMs : {0, 1, 2, 5, 10, 20, 50, 300}) {
        SCOPED_TRACE("abort " + std::to_string(delayMs) + " ms after the slew");
        const double lst = Get(1, "siderealtime")["Value"].get<double>();
        side = -side;
        const double ra = std::fmod(lst + side * 3.0 + 24.0, 24.0);
        ASSERT_EQ(Put(1, "slewtocoordinatesasync", "RightAscension=" + std::to_string(ra) + "&Declination=30")
                      ["ErrorNumber"],
                  0);
        if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ASSERT_EQ(Put(2, "abortslew", "")["ErrorNumber"], 0);
        double speed1 = 0.0, speed2 = 0.0;
        // 20°/s at 20°/s² stops within a second; the bound leaves room for a loaded machine.
        ASSERT_TRUE(WaitFor(
            [&] {
                if (Get(1, "slewing")["Value"] != false) return false;
                speed1 = arcsecPerSec(1);
                speed2 = arcsecPerSec(2);
                return true;
            },
            std::chrono::seconds(10)));
        // Within 15"/s of rest or of the sidereal rate tracking commands (a
        // slew runs at 72000"/s here): a frame started now is not trailed.
        const double tracking = 15.0411 + 15.0 + 0.5;
        EXPECT_LE(speed1, tracking);
        EXPECT_LE(speed2, tracking);
        EXPECT_TRUE(WaitFor([&] { return Get(1, "tracking")["Value"] == true; }, std::chrono::seconds(5)));
    }
    ASSERT_EQ(Put(1, "park", "")["ErrorNumber"], 0);
    EXPECT_EQ(Get(1, "atpark")["Value"], true);
    EXPECT_EQ(Get(1, "slewing")["Value"], false);
}

// A sync ties the mount's reference to where it points now: refused while
// the mount moves (a slew, or its slowing down after an abort, when the axes
// already read tracking), taken once Slewing reads False.
TEST_F(TelescopeOverAlpaca, ASyncWhileTheMountMovesIsRefusedAndTakenOnceItHasStopped) {
    const double lst = Get(1, "siderealtime")["Value"].get<double>();
    const double ra = std::fmod(lst + 3.0 + 24.0, 24.0);
    const std::string sync = "RightAscension=" + std::to_string(ra) + "&Declination=20";
    ASSERT_EQ(Put(1, "slewtocoordinatesasync", "RightAscension=" + std::to_string(ra) + "&Declination=30")
                  ["ErrorNumber"],
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const json during = Put(2, "synctocoordinates", sync);
    EXPECT_EQ(during["ErrorNumber"], 0x40B) << during.dump();
    ASSERT_EQ(Put(2, "abortslew", "")["ErrorNumber"], 0);
    ASSERT_TRUE(Get(1, "slewing")["Value"].get<bool>());
    const json slowing = Put(2, "synctocoordinates", sync);
    EXPECT_EQ(slowing["ErrorNumber"], 0x40B) << slowing.dump();
    EXPECT_TRUE(WaitFor([&] { return Get(1, "slewing")["Value"] == false; }, std::chrono::seconds(10)));
    const json after = Put(2, "synctocoordinates", sync);
    EXPECT_EQ(after["ErrorNumber"], 0) << after.dump();
    EXPECT_NEAR(Get(1, "declination")["Value"].get<double>(), 20.0, 0.01);
}

TEST_F(TelescopeOverAlpaca, AnAbortGetsThroughWithin1sWhile64SlowOrIdleConnectionsAreOpen) {
    // A long synchronous slew waits on a worker, as a client's would.
    const double lst = Get(1, "siderealtime")["Value"].get<double>();
    const double ra = std::fmod(lst + 4.0 + 24.0, 24.0);
    auto slew = testing::SlewOverAlpaca(server->Port(), ra, -10);
    ASSERT_TRUE(WaitFor([&] { return Get(2, "slewing")["Value"] == true; }));

    // 32 clients sending their headers a line at a time, 32 that send nothing;
    // each loop ends by itself.
    std::atomic<bool> stop{false};
    std::vector<int> idle;
    for (int i = 0; i < 32; ++i) idle.push_back(OpenLoopbackConnection(server->Port()));
    std::vector<std::thread> slow;
    for (int i = 0; i < 32; ++i)
        slow.emplace_back([&, i] {
            for (int round = 0; round < 10 && !stop; ++round) {
                const int fd = OpenLoopbackConnection(server->Port());
                if (fd < 0) continue;
                const std::string lines[] = {"GET /api/v1/telescope/0/name?ClientID=" + std::to_string(100 + i) +
                                                 " HTTP/1.1\r\n",
                                             "Host: x\r\n", "X-A: 1\r\n", "X-B: 2\r\n", "X-C: 3\r\n"};
                for (const std::string& line : lines) {
                    if (stop || ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) < 0) break;
                    for (int t = 0; t < 10 && !stop; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                ::close(fd);
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let them take their places

    // Reads and an abort from another client come back within a second each.
    httplib::Client other("127.0.0.1", server->Port());
    other.set_read_timeout(10, 0);
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto r = other.Get("/api/v1/telescope/0/slewing?ClientID=2");
        ASSERT_TRUE(r);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "read " << i;
    }
    const auto start = std::chrono::steady_clock::now();
    auto abort = other.Put("/api/v1/telescope/0/abortslew", "ClientID=2", "application/x-www-form-urlencoded");
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(abort);
    EXPECT_EQ(json::parse(abort->body)["ErrorNumber"], 0);
    EXPECT_LT(took, std::chrono::seconds(1));
    ASSERT_EQ(slew.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_NE(slew.get()["ErrorNumber"], 0);  // stopped off target

    stop = true;
    for (std::thread& t : slow) t.join();
    for (int fd : idle)
        if (fd >= 0) ::close(fd);
}


// A client's PUT on a connection of its own (long calls run beside the
// test's other clients): the answer's body, null when none came.
std::future<json> PutApart(int port, int clientId, const std::string& member, const std::string& form = {}) {
    return std::async(std::launch::async, [=] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(120, 0);
        auto r = c.Put("/api/v1/telescope/0/" + member,
                       "ClientID=" + std::to_string(clientId) + (form.empty() ? "" : "&" + form),
                       "application/x-www-form-urlencoded");
        return r ? json::parse(r->body) : json();
    });
}

// A synchronous slew answers its own move's end: an order of someone else
// that the command thread refuses meanwhile is not its refusal.
TEST_F(TelescopeOverAlpaca, ASynchronousSlewAnswersItsOwnEndNotAnotherOrdersRefusal) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = true;
        GeneralParameters.ELEV_Min_rad = 10.0 * kDegToRad;
        PublishRecords();
    }
    const double lst = Get(1, "siderealtime")["Value"].get<double>();
    const double ra = std::fmod(lst + 4.0 + 24.0, 24.0);
    auto slew = testing::SlewOverAlpaca(server->Port(), ra, 40);
    ASSERT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_SlewingTo; }));
    const std::uint64_t refused = runner->MoveTo(1.0, -1.4);  // the panel's, never above 10°
    ASSERT_TRUE(WaitFor([&] { return runner->MoveEndOf(refused).Ended(); }));
    EXPECT_EQ(runner->MoveEndOf(refused).Reason, TMoveEndReason::Refused);
    ASSERT_EQ(slew.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const json answer = slew.get();
    EXPECT_EQ(answer["ErrorNumber"], 0) << answer.dump();
    EXPECT_NEAR(Get(1, "declination")["Value"].get<double>(), 40.0, 0.01);
}

// A declination drive that stops half a degree short of where the slew sent
// it (its count read 1800" off once it has come to rest): the synchronous
// slew is answered as an error naming how far from its target the mount
// stopped, not as arrived; the asynchronous one is not checked.
TEST_F(TelescopeOverAlpaca, ASynchronousSlewThatEndsOffItsTargetIsAnError) {
    constexpr double shortArcsec = 1800.0;
    // Shared with the command thread's hook, which outlives this function.
    const auto stopShort = std::make_shared<std::atomic<bool>>(false);
    SimulatedMount* const m = mount.get();
    mount->beforeStart = [stopShort, m](TAxisThreadRunner& r) {
        TestHooks(r).EndOfMoveAxisReadHook = [stopShort, m](int axis, bool done) {
            if (axis != 2 || !done || !stopShort->load()) return;
            m->Drive(2).withCore([&](sim::SimDriveCore& c) {
                if (c.axis(0).inMotion) return;
                c.axis(0).position -= shortArcsec / 3600.0 * kDegToRad * m->CountsPerRadian();
                *stopShort = false;
            });
        };
    };
    ASSERT_EQ(Put(1, "connected", "Connected=False")["ErrorNumber"], 0);
    ASSERT_EQ(Put(1, "connected", "Connected=True")["ErrorNumber"], 0);
    ASSERT_TRUE(WaitFor([&] { return Get(1, "tracking")["Value"] == true; }));
    double dec = 20.0;
    for (const char* member : {"slewtocoordinates", "slewtocoordinatesasync"}) {
        SCOPED_TRACE(member);
        dec += 10.0;
        const double lst = Get(1, "siderealtime")["Value"].get<double>();
        const double ra = std::fmod(lst + 1.0 + 24.0, 24.0);
        *stopShort = true;
        const json answer = Put(1, member, "RightAscension=" + std::to_string(ra) + "&Declination=" + std::to_string(dec));
        ASSERT_TRUE(WaitFor([&] { return !stopShort->load() && Get(1, "slewing")["Value"] == false; }));
        const double decNow = Get(1, "declination")["Value"].get<double>();
        EXPECT_NEAR(std::fabs(decNow - dec) * 3600.0, shortArcsec, 60.0);
        if (std::string(member) == "slewtocoordinatesasync") {
            EXPECT_EQ(answer["ErrorNumber"], 0) << answer.dump();
            continue;
        }
        EXPECT_EQ(answer["ErrorNumber"], 0x4FF) << answer.dump();
        const std::string text = answer["ErrorMessage"].get<std::string>();
        double distance = 0.0;
        const std::size_t at = text.find("SlewToCoordinates : la monture s'est arrêtée à ");
        ASSERT_NE(at, std::string::npos) << text;
        ASSERT_EQ(std::sscanf(text.c_str() + at, "SlewToCoordinates : la monture s'est arrêtée à %lf\"", &distance), 1)
            << text;
        EXPECT_NEAR(distance, shortArcsec, 60.0) << text;
    }
}

// A FindHome waits for its homing's end: another client's AbortSlew that
// stopped nothing does not answer it.
TEST_F(TelescopeOverAlpaca, AFindHomeIsNotAnsweredByAnotherClientsAbortThatStoppedNothing) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    {
        std::lock_guard g(ProcessRecordsLock());
        AllowFindHome = true;
        PublishRecords();
    }
    auto home = PutApart(server->Port(), 1, "findhome");
    ASSERT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_FindHome; }));
    const std::uint64_t homing = runner->LastMoveEnd().MoveId;
    const json abort = Put(2, "abortslew", "");
    if (abort["ErrorNumber"] != 0) {
        // The homing goes on, and so does the wait of its caller.
        EXPECT_NE(home.wait_for(std::chrono::seconds(3)), std::future_status::ready);
        EXPECT_FALSE(runner->MoveEndOf(homing).Ended());
    } else {
        // The abort stopped the homing: its end is the command thread's to
        // write once the stop has gone out (on a busy computer after the
        // abort's answer), and it answers the caller. A disconnection before
        // the caller's thread has seen that end would answer it as lost, so
        // the answer is awaited first.
        ASSERT_TRUE(WaitFor([&] { return runner->MoveEndOf(homing).Ended(); }));
        ASSERT_EQ(home.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
    // The homing's own end answers: here the stop's, or the connection's.
    mainThread.run([&] { mount->Disconnect(); });
    ASSERT_EQ(home.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const json answer = home.get();
    EXPECT_EQ(answer["ErrorNumber"], abort["ErrorNumber"] != 0 ? 0x407 : 0x4FF) << answer.dump();
}

// An AbortSlew that comes while a park goes through the window, before the
// command thread has the order, stops that park too: the client asking for
// the abort was told it succeeded.
TEST_F(TelescopeOverAlpaca, AnAbortThatMeetsAParkNotYetOrderedStopsIt) {
    json abort;
    mount->beforeParkOrder = [&] { abort = PutApart(server->Port(), 2, "abortslew").get(); };
    const json park = Put(1, "park", "");
    mount->beforeParkOrder = nullptr;
    EXPECT_EQ(abort["ErrorNumber"], 0) << abort.dump();
    EXPECT_NE(park["ErrorNumber"], 0) << park.dump();
    EXPECT_NE(park["ErrorMessage"].get<std::string>().find("interrompu"), std::string::npos) << park.dump();
    ASSERT_TRUE(WaitFor([&] { return Get(1, "slewing")["Value"] == false; }, std::chrono::seconds(30)));
    EXPECT_EQ(Get(1, "atpark")["Value"], false);
    EXPECT_TRUE(WaitFor([&] { return Get(1, "tracking")["Value"] == true; }));
    // Without an abort the park parks.
    const json again = Put(1, "park", "");
    EXPECT_EQ(again["ErrorNumber"], 0) << again.dump();
    EXPECT_EQ(Get(1, "atpark")["Value"], true);
}

// A client's park or slew ends its own MoveAxis first, as its AbortSlew
// would; a park replaces another client's hand motion at once.
TEST_F(TelescopeOverAlpaca, AParkOrASlewEndsTheClientsOwnMoveAxisFirst) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    const auto timed = [&](const std::function<json()>& call, std::chrono::seconds bound) {
        const auto start = std::chrono::steady_clock::now();
        const json answer = call();
        EXPECT_LT(std::chrono::steady_clock::now() - start, bound) << answer.dump();
        return answer;
    };
    client->set_read_timeout(40, 0);
    ASSERT_EQ(Put(1, "moveaxis", "Axis=0&Rate=2")["ErrorNumber"], 0);
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
    EXPECT_EQ(timed([&] { return Put(1, "park", ""); }, std::chrono::seconds(30))["ErrorNumber"], 0);
    EXPECT_EQ(Get(1, "atpark")["Value"], true);
    ASSERT_EQ(Put(1, "unpark", "")["ErrorNumber"], 0);
    ASSERT_TRUE(WaitFor([&] { return Get(1, "tracking")["Value"] == true; }));

    ASSERT_EQ(Put(1, "moveaxis", "Axis=1&Rate=-2")["ErrorNumber"], 0);
    const double lst = Get(1, "siderealtime")["Value"].get<double>();
    const double ra = std::fmod(lst + 2.0 + 24.0, 24.0);
    const json slew = timed(
        [&] { return Put(1, "slewtocoordinates", "RightAscension=" + std::to_string(ra) + "&Declination=30"); },
        std::chrono::seconds(30));
    EXPECT_EQ(slew["ErrorNumber"], 0) << slew.dump();
    EXPECT_NEAR(Get(1, "declination")["Value"].get<double>(), 30.0, 0.01);

    ASSERT_EQ(Put(2, "connected", "Connected=True")["ErrorNumber"], 0);
    ASSERT_EQ(Put(2, "moveaxis", "Axis=0&Rate=1")["ErrorNumber"], 0);
    EXPECT_EQ(timed([&] { return Put(1, "park", ""); }, std::chrono::seconds(30))["ErrorNumber"], 0);
    EXPECT_EQ(Get(1, "atpark")["Value"], true);
}

// A client's slew over another client's MoveAxis of the right-ascension
// axis ends it and lets the axes slow down before planning, as over its own:
// it arrives within 2" of its target, in either direction of the hand.
TEST_F(TelescopeOverAlpaca, ASlewOverAnotherClientsMoveAxisArrivesOnItsTarget) {
    ASSERT_EQ(Put(2, "connected", "Connected=True")["ErrorNumber"], 0);
    client->set_read_timeout(40, 0);
    // Axes that take a second to slow down from the hand's 2°/s.
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MaxAcc_deg_sec2 = 2.0;
        PublishRecords();
    }
    double dec = 20.0;
    for (const char* rate : {"2", "-2"}) {
        SCOPED_TRACE(rate);
        dec += 5.0;
        ASSERT_EQ(Put(2, "moveaxis", std::string("Axis=0&Rate=") + rate)["ErrorNumber"], 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        SlewArrivesWithin2Arcsec(dec);
    }
}

// A client's MoveAxis winds the declination axis over the north pole and
// down the far side to -84° (the elevation check off); the next slew either
// arrives within 60" of its place, by the client's reading and by the
// declination axis's own angle, or is answered as an error: never a success
// half a sky away.
TEST_F(TelescopeOverAlpaca, ASlewAfterAMoveAxisWoundTheTubeOverThePoleArrivesOrIsAnError) {
    client->set_read_timeout(60, 0);
    sim::SimulatedDrive& dec2 = mount->Drive(2);
    const double countsPerRadian = 96'000'000 / kTwoPi;
    const auto slew = [&](double hours, double dec) {
        const double lst = Get(1, "siderealtime")["Value"].get<double>();
        const double ra = std::fmod(lst + hours + 24.0, 24.0);
        return std::pair{ra, Put(1, "slewtocoordinates",
                                 "RightAscension=" + std::to_string(ra) + "&Declination=" + std::to_string(dec))};
    };
    // Two hours east of the meridian the tube is west, off the side the
    // declination axis's direction is defined on (the axis runs the other
    // way). The hand winds the axis 247° from 17°: over the north pole down
    // to -84°, or over the south pole and up to 50°.
    const struct {
        double startHours;
        double towards;  // +1 north, -1 south
    } cases[] = {{2.0, 1.0}, {2.0, -1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << c.startHours << " h towards " << c.towards);
        ASSERT_EQ(slew(c.startHours, 17.0).second["ErrorNumber"], 0);
        const bool west = Get(1, "sideofpier")["Value"] == 1;
        ASSERT_TRUE(west);
        const double sign = west ? -1.0 : 1.0;
        const double c2ref = dec2.axisState(0).position;
        const double dec0 = Get(1, "declination")["Value"].get<double>() * kDegToRad;
        // The declination axis's angle from the equator through the north
        // pole on the side it started on, and the declination the tube
        // points at for it.
        const auto axisAngle = [&] { return dec0 + sign * (dec2.axisState(0).position - c2ref) / countsPerRadian; };
        const auto pointedDec = [&] {
            const double a = std::remainder(axisAngle(), kTwoPi);
            return a > kHalfPi ? kPi - a : a < -kHalfPi ? -kPi - a : a;
        };
        const double rate = sign * c.towards * 2.0;
        const json pressed = Put(1, "moveaxis", "Axis=1&Rate=" + std::to_string(rate));
        ASSERT_EQ(pressed["ErrorNumber"], 0) << pressed.dump();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_GT(c.towards * (axisAngle() - dec0), 0.0) << "the hand turns the axis the other way";
        // Most of the way at once (the hand would take two minutes).
        dec2.withCore(
            [&](sim::SimDriveCore& core) { core.axis(0).position += sign * c.towards * 235.0 * kDegToRad * countsPerRadian; });
        ASSERT_TRUE(WaitFor([&] { return c.towards * (axisAngle() - dec0) > 245.5 * kDegToRad; },
                            std::chrono::seconds(20)))
            << axisAngle() * kRadToDeg;
        ASSERT_EQ(Put(1, "moveaxis", "Axis=1&Rate=0")["ErrorNumber"], 0);
        ASSERT_TRUE(WaitFor([&] { return Get(1, "slewing")["Value"] == false; }));
        ASSERT_NEAR(pointedDec(), (c.towards > 0 ? -84.0 : 50.0) * kDegToRad, 2.0 * kDegToRad);
        // The place a client reads is the status tick's latest reading, up to
        // a status period old (more on a busy computer): one taken since the
        // axes came to rest.
        const double restedAt = NowUTC();
        ASSERT_TRUE(WaitFor([&] {
            Tinfos_Astro_Positionner astro;
            mount->runner.load()->RetrieveInfos_ASTRO(astro);
            return astro.DateUTC > restedAt;
        }));
        EXPECT_NEAR(Get(1, "declination")["Value"].get<double>(), pointedDec() * kRadToDeg, 0.05);

        const auto [ra, answer] = slew(1.0, 30.0);
        if (answer["ErrorNumber"] != 0) {
            EXPECT_FALSE(answer["ErrorMessage"].get<std::string>().empty());
            continue;
        }
        const double raNow = Get(1, "rightascension")["Value"].get<double>();
        const double decNow = Get(1, "declination")["Value"].get<double>();
        const double dRA = std::remainder(raNow - ra, 24.0) * 15.0 * 3600.0 * std::cos(30.0 * kDegToRad);
        EXPECT_LT(std::hypot(dRA, (decNow - 30.0) * 3600.0), 60.0) << answer.dump();
        EXPECT_NEAR(pointedDec() * kRadToDeg, 30.0, 60.0 / 3600.0) << answer.dump();
    }
}

// A client's slew replaces at once what the mount does by another client's
// hand, on its own (a homing) or for a pass, as a park does, and reaches its
// place; behind another client's slew it is refused at once, naming the move
// under way, and that slew goes on to its own place.
TEST_F(TelescopeOverAlpaca, AClientsSlewReplacesAHandMotionAHomingOrAPassAndIsRefusedBehindASlew) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    {
        std::lock_guard g(ProcessRecordsLock());
        AllowFindHome = true;
        PublishRecords();
    }
    ASSERT_EQ(Put(2, "connected", "Connected=True")["ErrorNumber"], 0);
    double dec = 20.0;
    const auto slew = [&](const char* during) {
        SCOPED_TRACE(during);
        dec += 5.0;
        const double lst = Get(1, "siderealtime")["Value"].get<double>();
        const double ra = std::fmod(lst + 1.0 + 24.0, 24.0);
        const auto start = std::chrono::steady_clock::now();
        const json answer =
            Put(1, "slewtocoordinates", "RightAscension=" + std::to_string(ra) + "&Declination=" + std::to_string(dec));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
        EXPECT_EQ(answer["ErrorNumber"], 0) << answer.dump();
        EXPECT_NEAR(Get(1, "declination")["Value"].get<double>(), dec, 0.01);
    };

    ASSERT_EQ(Put(2, "moveaxis", "Axis=0&Rate=1")["ErrorNumber"], 0);
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
    slew("another client's MoveAxis");

    const std::uint64_t home = runner->PerformFindHome();
    ASSERT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_FindHome; }));
    slew("a find-home");
    EXPECT_EQ(runner->MoveEndOf(home).Reason, TMoveEndReason::Stopped);

    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    zarvik::testing::TSyntheticPass p;
    p.Azimuth0 = astro.AzimuthApp + 2.0 * kDegToRad;
    p.Elevation0 = astro.HauteurApp + 1.0 * kDegToRad;
    p.Start = NowUTC() + 12.0 / 86400.0;
    p.Samples = 200;
    {
        std::lock_guard g(ProcessRecordsLock());
        p.Latitude = GeneralParameters.Latitude_Rad;
        p.WestLongitude = GeneralParameters.Longitude_Rad;
    }
    runner->SetTrackingSatelliteData("SLEW SAT", zarvik::testing::MakeSyntheticPass(p),
                                     runner->IsGermanMount(), astro.GermanSideCurrent);
    runner->PrepareForSatelliteTrack();
    ASSERT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_TrackSatellite; }, std::chrono::seconds(40)));
    slew("a satellite pass");
    EXPECT_TRUE(runner->MoveEndOf(runner->SatellitePassMoveId()).Ended());

    const double lst = Get(2, "siderealtime")["Value"].get<double>();
    ASSERT_EQ(Put(2, "slewtocoordinatesasync",
                  "RightAscension=" + std::to_string(std::fmod(lst + 3.0, 24.0)) + "&Declination=-5")["ErrorNumber"],
              0);
    ASSERT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_SlewingTo; }));
    for (const char* member : {"slewtocoordinates", "slewtocoordinatesasync"}) {
        SCOPED_TRACE(member);
        const auto start = std::chrono::steady_clock::now();
        const json behind = Put(1, member, "RightAscension=" + std::to_string(std::fmod(lst + 1.0, 24.0)) +
                                               "&Declination=50");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(behind["ErrorNumber"], 0x40B) << behind.dump();
        EXPECT_EQ(behind["ErrorMessage"], "Pointage refusé : un déplacement est en cours (pointage d'un client)")
            << behind.dump();
    }
    ASSERT_TRUE(WaitFor([&] { return Get(2, "slewing")["Value"] == false; }, std::chrono::seconds(40)));
    EXPECT_NEAR(Get(2, "declination")["Value"].get<double>(), -5.0, 0.01);
}

// One client's AbortSlew waits on a drive fallen silent under a slew; the
// other clients' reads are answered meanwhile.
TEST_F(TelescopeOverAlpaca, ReadsAreAnsweredWithinASecondWhileAbortsWaitOnASilentDrive) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    ASSERT_NO_FATAL_FAILURE(SilenceAxis1UnderASlew());
    auto abort2 = PutApart(server->Port(), 2, "abortslew");
    auto abort3 = PutApart(server->Port(), 3, "abortslew");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    httplib::Client reader("127.0.0.1", server->Port());
    reader.set_read_timeout(30, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    int reads = 0;
    while (std::chrono::steady_clock::now() < until) {
        for (const char* member : {"slewing", "rightascension", "connected"}) {
            const auto start = std::chrono::steady_clock::now();
            auto r = reader.Get(std::string("/api/v1/telescope/0/") + member + "?ClientID=4");
            const auto took = std::chrono::steady_clock::now() - start;
            ASSERT_TRUE(r) << member;
            EXPECT_LT(took, std::chrono::seconds(1))
                << member << " " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
            ++reads;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_GT(reads, 30);
    EXPECT_EQ(abort2.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    EXPECT_EQ(abort3.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    ASSERT_NO_FATAL_FAILURE(SpeakAgainAndLetTheStopsEnd());
}

// An AbortSlew while a drive has fallen silent under a slew is answered
// within a second, an error naming the axis the stop could not command.
TEST_F(TelescopeOverAlpaca, AnAbortSlewDuringAFrozenDriveIsAnsweredWithinASecondNamingTheAxis) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    ASSERT_NO_FATAL_FAILURE(SilenceAxis1UnderASlew());
    const auto start = std::chrono::steady_clock::now();
    const json abort = Put(2, "abortslew", "");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(abort["ErrorNumber"], 0x4FF) << abort.dump();
    EXPECT_NE(abort["ErrorMessage"].get<std::string>().find("Alpha"), std::string::npos) << abort.dump();
    ASSERT_NO_FATAL_FAILURE(SpeakAgainAndLetTheStopsEnd());
}

// An asynchronous slew whose drive froze before it set out is answered an
// error, never success: the start's exchange ends by its time-outs and the
// move ends lost, within the slew's bound and its drive's exchange.
TEST_F(TelescopeOverAlpaca, AnAsynchronousSlewWhoseDriveFrozeBeforeItSetOutIsAnsweredAnError) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    const double lst = Get(1, "siderealtime")["Value"].get<double>();
    const double ra = std::fmod(lst + 4.0 + 24.0, 24.0);
    mount->Drive(1).injectFault(sim::SimFault::Silent, 1000000);
    const auto start = std::chrono::steady_clock::now();
    const json slew =
        Put(1, "slewtocoordinatesasync", "RightAscension=" + std::to_string(ra) + "&Declination=-10");
    const auto took = std::chrono::steady_clock::now() - start;
    const TTelescope::TWaitLimits limits;
    EXPECT_NE(slew["ErrorNumber"], 0) << slew.dump();
    EXPECT_LT(took, limits.SlewTaken + limits.SlewTakenDrive + std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    ASSERT_NO_FATAL_FAILURE(SpeakAgainAndLetTheStopsEnd());
}

// AbortSlew's error names the axes whose drive did not answer its stop,
// never one that took the stop and only slows down: with both drives
// answering it is answered success while the axes still slow from the slew.
TEST_F(TelescopeOverAlpaca, AnAbortSlewNamesOnlyTheAxisWhoseDriveDoesNotAnswer) {
    const struct {
        int silent;
        const char* named;
        const char* notNamed;
    } cases[] = {{0, nullptr, nullptr}, {1, "Alpha", "Delta"}, {2, "Delta", "Alpha"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("silent drive " + std::to_string(c.silent));
        TAxisThreadRunner* runner = mount->runner;
        ASSERT_NE(runner, nullptr);
        ASSERT_NO_FATAL_FAILURE(SilenceUnderASlew(c.silent));
        const auto start = std::chrono::steady_clock::now();
        const json abort = Put(2, "abortslew", "");
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(1))
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        if (c.silent == 0) {
            EXPECT_EQ(abort["ErrorNumber"], 0) << abort.dump();
            // The stop was answered while the slew's axes still slow down.
            EXPECT_TRUE(runner->MountMovingForClients());
        } else {
            EXPECT_EQ(abort["ErrorNumber"], 0x4FF) << abort.dump();
            const std::string text = abort["ErrorMessage"].get<std::string>();
            EXPECT_NE(text.find(c.named), std::string::npos) << text;
            EXPECT_EQ(text.find(c.notNamed), std::string::npos) << text;
        }
        ASSERT_NO_FATAL_FAILURE(SpeakAgainAndLetTheStopsEnd());
        if (c.silent != 0) {
            // The fault leaves the mount stopped: a new connection for the next case.
            TearDown();
            ASSERT_NO_FATAL_FAILURE(SetUp());
        }
    }
}

// Drives that answer, only slowly (every reply 100 ms late), are not silent:
// an AbortSlew mid-slew is answered success within a second, and the axes
// leave the slew and come to rest.
TEST_F(TelescopeOverAlpaca, AnAbortSlewOverASlowLinkIsAnsweredSuccessAndTheAxesRest) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    ASSERT_NO_FATAL_FAILURE(SilenceUnderASlew(0));
    for (int n : {1, 2}) mount->Drive(n).injectFault(sim::SimFault::LateReply, 1'000'000, std::nullopt, 100);
    // The slew goes on over the slow link before the stop comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_SlewingTo);
    const auto start = std::chrono::steady_clock::now();
    const json abort = Put(2, "abortslew", "");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(abort["ErrorNumber"], 0) << abort.dump();
    EXPECT_TRUE(WaitFor(
        [&] {
            for (int n : {1, 2})
                if (runner->Axis(n)->AxisStatus() == Axis_Slewing) return false;
            return !runner->MountMovingForClients();
        },
        std::chrono::seconds(30)));
    // A German mount's declination axis rests; its hour-angle axis tracks.
    EXPECT_EQ(mount->Drive(2).axisState(0).velocity, 0.0);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Tracking);
    EXPECT_NE(mount->Drive(1).axisState(0).velocity, 0.0);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    for (int n : {1, 2}) mount->Drive(n).clearFaults();
}

// A drive fallen silent under a slew keeps no other axis from its stop: the
// second axis leaves the slew and slows down at once.
TEST_F(TelescopeOverAlpaca, AnAbortSlewStopsTheOtherAxisWhenOneDriveIsSilent) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    ASSERT_NO_FATAL_FAILURE(SilenceAxis1UnderASlew());
    ASSERT_EQ(runner->Axis(2)->AxisStatus(), Axis_Slewing) << "the slew's second axis must still be under way";
    Put(2, "abortslew", "");
    EXPECT_TRUE(WaitFor([&] { return runner->Axis(2)->AxisStatus() != Axis_Slewing; }, std::chrono::seconds(5)));
    // A German mount's second axis tracks at rest.
    EXPECT_TRUE(WaitFor([&] { return mount->Drive(2).axisState(0).velocity == 0.0; }, std::chrono::seconds(10)))
        << mount->Drive(2).axisState(0).velocity << " counts/s";
    ASSERT_NO_FATAL_FAILURE(SpeakAgainAndLetTheStopsEnd());
}

// A drive falls silent mid-slew, and the fault path and the brake run as the
// window runs them (the brake beside the main thread). At each step of both,
// held there, another client's MoveAxis and AbortSlew are answered within a
// second, errors naming the silent axis, and a read within 0.2 s; AbortSlews
// repeated through the brake and after it, until the drive answers again,
// each name it too (once the fault held the mount they were answered
// success, the stop having nothing left to stop).
TEST_F(TelescopeOverAlpaca, WhileADriveIsSilentMoveAxisAndAbortSlewAreAnsweredAtOnceNamingItsAxis) {
    using TStep = TRunnerTestHooks::TFaultStep;
    for (const int silent : {1, 2}) {
        SCOPED_TRACE("drive " + std::to_string(silent) + " silent");
        const std::string name = silent == 1 ? "Alpha" : "Delta";
        std::mutex seenLock;
        std::vector<std::string> breaches;
        std::vector<TStep> steps;
        std::atomic<bool> braked{false};
        std::jthread brake;
        // Set once the server is up, read on the fault path's threads.
        std::atomic<int> port{0};
        // A call from a client of its own, its answer and how long it took.
        const auto call = [&port](const std::string& method, const std::string& member, const std::string& form,
                                 double& ms) {
            httplib::Client c("127.0.0.1", port.load());
            c.set_read_timeout(30, 0);
            const auto t0 = std::chrono::steady_clock::now();
            json answer = method == "GET" ? testing::AlpacaGet(c, 5, member, form) : testing::AlpacaPut(c, 5, member, form);
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            return answer;
        };
        const auto look = [&](const std::string& where) {
            std::vector<std::string> seen;
            double ms = 0.0;
            for (const char* axis : {"Axis=0&Rate=1.0", "Axis=1&Rate=1.0"}) {
                const json moved = call("PUT", "moveaxis", axis, ms);
                if (ms > 1000.0 || moved["ErrorNumber"] == 0 ||
                    moved["ErrorMessage"].get<std::string>().find(name) == std::string::npos)
                    seen.push_back(where + ": MoveAxis(" + axis + ") " + moved.dump() + " in " + std::to_string(ms) +
                                   " ms");
            }
            const json aborted = call("PUT", "abortslew", "", ms);
            if (ms > 1000.0 || aborted["ErrorNumber"] == 0 ||
                aborted["ErrorMessage"].get<std::string>().find(name) == std::string::npos)
                seen.push_back(where + ": AbortSlew " + aborted.dump() + " in " + std::to_string(ms) + " ms");
            const json slewing = call("GET", "slewing", "", ms);
            if (ms > 200.0 || slewing["ErrorNumber"] != 0)
                seen.push_back(where + ": Slewing " + slewing.dump() + " in " + std::to_string(ms) + " ms");
            std::lock_guard g(seenLock);
            breaches.insert(breaches.end(), seen.begin(), seen.end());
        };
        const char* const stepNames[] = {"fault found", "fault's stops made", "brake begun", "brake's state set"};
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUpWith([&](TAxisThreadRunner& r) {
            r.OnDriveFault = [&](TAxisThreadRunner& faulted) {
                std::lock_guard g(seenLock);
                brake = std::jthread([&, runner = &faulted] {
                    try {
                        runner->EmergencyErrorBreak();
                    } catch (const std::exception&) {
                        // The silent drive's failure.
                    }
                    // Told once the thread is in `brake`.
                    std::lock_guard told(seenLock);
                    braked = true;
                });
            };
            TestHooks(r).FaultStepHook = [&](TStep step) {
                {
                    std::lock_guard g(seenLock);
                    steps.push_back(step);
                }
                std::jthread([&] { look(stepNames[int(step)]); }).join();
            };
        }));
        port = server->Port();
        ASSERT_EQ(Put(5, "connected", "Connected=True")["ErrorNumber"], 0);
        ASSERT_NO_FATAL_FAILURE(SilenceUnderASlew(silent));
        ASSERT_TRUE(WaitFor([&] { return braked.load(); }, std::chrono::seconds(30)));
        brake = {};
        EXPECT_EQ(mount->runner.load()->GlobalStatus.load(), Gstat_Break_Emergency);
        // Repeated after the brake, the drive still silent.
        for (int n = 0; n < 3; ++n) look("after the brake, abort " + std::to_string(n + 1));
        {
            std::lock_guard g(seenLock);
            EXPECT_EQ(steps.size(), 4u);
            EXPECT_TRUE(breaches.empty()) << ::testing::PrintToString(breaches);
        }
        mount->Drive(silent).clearFaults();
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
    }
}

// AbortSlew whenever it comes after a drive fell silent mid-slew (before
// the fault is found, while it is handled, after the brake) is answered
// within a second, an error naming the silent axis, never success (1.3 s
// after it named no axis, its stop waiting behind the status read's
// exchange; after the fault it was success).
TEST_F(TelescopeOverAlpaca, AnAbortSlewAtAnyTimeAfterADriveFellSilentNamesItsAxis) {
    for (const int silent : {1, 2}) {
        SCOPED_TRACE("drive " + std::to_string(silent) + " silent");
        const std::string name = silent == 1 ? "Alpha" : "Delta";
        std::mutex braking;
        std::jthread brake;
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUpWith([&](TAxisThreadRunner& r) {
            r.OnDriveFault = [&](TAxisThreadRunner& faulted) {
                std::lock_guard g(braking);
                brake = std::jthread([runner = &faulted] {
                    try {
                        runner->EmergencyErrorBreak();
                    } catch (const std::exception&) {
                        // The silent drive's failure.
                    }
                });
            };
        }));
        const double lst = Get(1, "siderealtime")["Value"].get<double>();
        const double ra = std::fmod(lst + 4.0 + 24.0, 24.0);
        ASSERT_EQ(Put(1, "slewtocoordinatesasync", "RightAscension=" + std::to_string(ra) + "&Declination=-10")
                      ["ErrorNumber"],
                  0);
        ASSERT_TRUE(WaitFor([&] { return mount->runner.load()->GlobalStatus.load() == Gstat_SlewingTo; }));
        mount->Drive(silent).injectFault(sim::SimFault::Silent, 1000000);
        const auto silence = std::chrono::steady_clock::now();
        for (const double after : {0.3, 1.3, 2.5, 6.0, 10.0}) {
            std::this_thread::sleep_until(silence + std::chrono::duration<double>(after));
            const auto start = std::chrono::steady_clock::now();
            const json abort = Put(2, "abortslew", "");
            const auto took =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            SCOPED_TRACE("AbortSlew " + std::to_string(after) + " s after the silence");
            EXPECT_LT(took.count(), 1000);
            EXPECT_EQ(abort["ErrorNumber"], 0x4FF) << abort.dump();
            EXPECT_NE(abort["ErrorMessage"].get<std::string>().find(name), std::string::npos) << abort.dump();
        }
        {
            std::lock_guard g(braking);
            brake = {};
        }
        mount->Drive(silent).clearFaults();
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
    }
}

// An operator who is not there: questions wait (a minute at most, or until
// released), messages and notices are taken down.
class OperatorAway final : public platform::UserPrompt {
public:
    bool askYesNo(const std::string& text) override {
        std::unique_lock l(lock_);
        questions_.push_back(text);
        back_.wait_for(l, std::chrono::seconds(60), [this] { return released_; });
        return false;
    }
    using platform::UserPrompt::showMessage;
    void showMessage(const std::string& text, platform::MessageKind) override {
        std::lock_guard l(lock_);
        shown_.push_back(text);
    }
    void release() {
        {
            std::lock_guard l(lock_);
            released_ = true;
        }
        back_.notify_all();
    }
    std::vector<std::string> questions() {
        std::lock_guard l(lock_);
        return questions_;
    }
    std::vector<std::string> shown() {
        std::lock_guard l(lock_);
        return shown_;
    }

private:
    std::mutex lock_;
    std::condition_variable back_;
    bool released_ = false;
    std::vector<std::string> questions_, shown_;
};

// The command thread shows its refusals to the operator without waiting for
// them: a client's call goes on while the notice stays open, and a client's
// own refused order is that client's error.
TEST_F(TelescopeOverAlpaca, ARefusalShownToTheOperatorHoldsNoClientAndAClientsRefusalIsItsError) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    OperatorAway away;
    platform::setUserPrompt(&away);
    struct Back {
        OperatorAway& away;
        ~Back() {
            away.release();
            platform::setUserPrompt(nullptr);
        }
    } back{away};
    client->set_read_timeout(20, 0);
    ASSERT_EQ(Put(1, "park", "")["ErrorNumber"], 0);
    const std::uint64_t refused = runner->ParkTo(0.0, 1.2);  // the panel's park of a parked mount
    ASSERT_TRUE(WaitFor([&] { return runner->MoveEndOf(refused).Ended(); }));
    const auto start = std::chrono::steady_clock::now();
    const json unpark = Put(1, "unpark", "");
    EXPECT_EQ(unpark["ErrorNumber"], 0) << unpark.dump();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(WaitFor([&] {
        const auto shown = away.shown();
        return std::find(shown.begin(), shown.end(), "Monture parquée : seul le déparking est permis !") != shown.end();
    }));
    EXPECT_TRUE(away.questions().empty());

    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = true;
        GeneralParameters.ELEV_Min_rad = 10.0 * kDegToRad;
        PublishRecords();
    }
    ASSERT_TRUE(WaitFor([&] { return Get(1, "tracking")["Value"] == true; }));
    const json low = Put(1, "slewtocoordinates", "RightAscension=1&Declination=-80");
    EXPECT_EQ(low["ErrorNumber"], 0x4FF) << low.dump();
    EXPECT_EQ(low["ErrorMessage"].get<std::string>().rfind(
                  "Le déplacement a été refusé : La coordonnée de pointage sollicité est en dessous de la hauteur "
                  "limite (",
                  0),
              0u)
        << low.dump();
    EXPECT_TRUE(away.questions().empty());
}


// A client that falls silent leaves no axis turning by its MoveAxis once the
// server's bound has passed; a client that keeps asking keeps its own.
TEST_F(TelescopeOverAlpaca, AMoveAxisEndsWhenItsClientFallsSilentButNotWhileItAsks) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    auto server2 = QuickSilenceServer();
    ASSERT_TRUE(server2);
    AlpacaServer& quick = *server2;
    httplib::Client c("127.0.0.1", quick.Port());
    c.set_read_timeout(30, 0);
    ASSERT_EQ(testing::AlpacaPut(c, 5, "connected", "Connected=True")["ErrorNumber"], 0);
    ASSERT_EQ(testing::AlpacaPut(c, 6, "connected", "Connected=True")["ErrorNumber"], 0);
    ASSERT_EQ(testing::AlpacaPut(c, 5, "moveaxis", "Axis=0&Rate=0.5")["ErrorNumber"], 0);
    ASSERT_EQ(testing::AlpacaPut(c, 6, "moveaxis", "Axis=1&Rate=-0.5")["ErrorNumber"], 0);
    // Client 5 polls twice a second, client 6 says nothing more.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        testing::AlpacaGet(c, 5, "slewing");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Tracking);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Racketing);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
    EXPECT_EQ(TTelescope::ConnectedClients(), 3);  // the silent client stays connected
    ASSERT_EQ(testing::AlpacaPut(c, 5, "moveaxis", "Axis=0&Rate=0")["ErrorNumber"], 0);
    EXPECT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }, std::chrono::seconds(5)));
    quick.Stop();
}

// Declination reads within ±90° however far the declination (or elevation)
// axis has turned, past a pole or whole turns away, for every mount type;
// the right ascension reads within [0, 24) h.
TEST_F(TelescopeOverAlpaca, DeclinationReadsWithinItsRangeHoweverFarTheAxisTurnedForEveryMountType) {
    client.reset();
    server.reset();
    mainThread.run([&] { mount.reset(); });
    for (TMountType type : {Equatorial_GermanMount, Equatorial_ForkMount, Altaz_Mount}) {
        SCOPED_TRACE("mount type " + std::to_string(int(type)));
        MakeMountOfKind(type);
        if (HasFatalFailure()) return;
        TAxisThreadRunner* runner = mount->runner;
        ASSERT_NE(runner, nullptr);
        const double countsPerDegree = mount->CountsPerRadian() * kDegToRad;
        // Steps of the second axis, one after the other: past the pole, a
        // whole turn away, back past the other pole.
        for (double step : {70.0, 100.0, 120.0, 190.0, -520.0, -541.0}) {
            Tinfos_Astro_Positionner before;
            runner->RetrieveInfos_ASTRO(before);
            mount->Drive(2).withCore([&](sim::SimDriveCore& c) { c.axis(0).position += step * countsPerDegree; });
            ASSERT_TRUE(WaitFor([&] {
                Tinfos_Astro_Positionner now;
                runner->RetrieveInfos_ASTRO(now);
                return now.DateUTC > before.DateUTC + 0.5 / 86400.0;
            }));
            const json dec = Get(1, "declination");
            const json ra = Get(1, "rightascension");
            ASSERT_EQ(dec["ErrorNumber"], 0) << dec.dump();
            ASSERT_EQ(ra["ErrorNumber"], 0) << ra.dump();
            EXPECT_LE(std::fabs(dec["Value"].get<double>()), 90.0) << "step " << step;
            EXPECT_GE(ra["Value"].get<double>(), 0.0) << "step " << step;
            EXPECT_LT(ra["Value"].get<double>(), 24.0) << "step " << step;
        }
        client.reset();
        server.reset();
        mainThread.run([&] { mount.reset(); });
    }
}

// A refused pulse names the one reason that applied; a pulse beyond 30 s is
// an invalid value.
TEST_F(TelescopeOverAlpaca, APulseRefusalNamesItsOneReasonAndAPulseBeyond30sIsInvalid) {
    ASSERT_EQ(Put(1, "guideratedeclination", "GuideRateDeclination=0.004")["ErrorNumber"], 0);
    for (const char* duration : {"30001", "2147483647"}) {
        const json a = Put(1, "pulseguide", std::string("Direction=0&Duration=") + duration);
        EXPECT_EQ(a["ErrorNumber"], 0x401) << a.dump();
    }
    EXPECT_FALSE(Get(1, "ispulseguiding")["Value"].get<bool>());
    ASSERT_TRUE(WaitFor([&] { return Put(1, "pulseguide", "Direction=0&Duration=30000")["ErrorNumber"] == 0; }));
    for (int i = 1; i < TAxisSingle::kMaxPulsesPerAxis; ++i)
        ASSERT_EQ(Put(1, "pulseguide", "Direction=1&Duration=1500")["ErrorNumber"], 0) << i;
    const json full = Put(1, "pulseguide", "Direction=0&Duration=1500");
    EXPECT_EQ(full["ErrorNumber"], 0x40B) << full.dump();
    EXPECT_EQ(full["ErrorMessage"],
              "L'impulsion de guidage a été refusée : l'axe a déjà " +
                  std::to_string(TAxisSingle::kMaxPulsesPerAxis) + " impulsions en attente");
    ASSERT_EQ(Put(1, "tracking", "Tracking=False")["ErrorNumber"], 0);
    ASSERT_TRUE(WaitFor([&] { return Get(1, "ispulseguiding")["Value"] == false; }, std::chrono::seconds(5)));
    const json stopped = Put(1, "pulseguide", "Direction=2&Duration=200");
    EXPECT_EQ(stopped["ErrorNumber"], 0x40B) << stopped.dump();
    EXPECT_EQ(stopped["ErrorMessage"], "L'impulsion de guidage a été refusée : la monture ne suit pas");
}

// An asynchronous slew the command thread refuses (here below the elevation
// limit) is its caller's error, as a synchronous one's is, never a success
// with Slewing reading False at once; one it takes is answered at once.
TEST_F(TelescopeOverAlpaca, AnAsynchronousSlewTheCommandThreadRefusesIsItsError) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = true;
        GeneralParameters.ELEV_Min_rad = 10.0 * kDegToRad;
        PublishRecords();
    }
    ASSERT_EQ(Put(1, "targetrightascension", "TargetRightAscension=1")["ErrorNumber"], 0);
    ASSERT_EQ(Put(1, "targetdeclination", "TargetDeclination=-80")["ErrorNumber"], 0);
    for (const auto& [member, form] : {std::pair<const char*, const char*>{"slewtocoordinatesasync",
                                                                           "RightAscension=1&Declination=-80"},
                                       {"slewtotargetasync", ""}}) {
        SCOPED_TRACE(member);
        const auto start = std::chrono::steady_clock::now();
        const json low = Put(1, member, form);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_EQ(low["ErrorNumber"], 0x4FF) << low.dump();
        EXPECT_EQ(low["ErrorMessage"].get<std::string>().rfind(
                      "Le déplacement a été refusé : La coordonnée de pointage sollicité est en dessous de la "
                      "hauteur limite (",
                      0),
                  0u)
            << low.dump();
        EXPECT_FALSE(Get(1, "slewing")["Value"].get<bool>());
    }
    const double lst = Get(1, "siderealtime")["Value"].get<double>();
    const auto start = std::chrono::steady_clock::now();
    const json taken = Put(1, "slewtocoordinatesasync",
                           "RightAscension=" + std::to_string(std::fmod(lst + 2.0, 24.0)) + "&Declination=30");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(taken["ErrorNumber"], 0) << taken.dump();
    EXPECT_TRUE(Get(1, "slewing")["Value"].get<bool>());
    ASSERT_TRUE(WaitFor([&] { return Get(1, "slewing")["Value"] == false; }, std::chrono::seconds(40)));
    EXPECT_NEAR(Get(1, "declination")["Value"].get<double>(), 30.0, 0.01);
}

// A park waiting behind another client's slew never sets off once a stop has
// come or its client has gone: the panel's STOP, its client's Connected=False
// and the close of its connection each end it, answered as stopped where an
// answer can go, and the mount is never parked by it.
TEST_F(TelescopeOverAlpaca, AParkWaitingBehindASlewEndsOnAStopOrWhenItsClientHasGone) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    ASSERT_EQ(Put(2, "connected", "Connected=True")["ErrorNumber"], 0);
    const int port = server->Port();
    const struct {
        const char* what;
        std::uint32_t parker;
        bool answered;  // the park's caller reads an answer
        std::function<void(int fd)> end;
    } cases[] = {
        {"the panel's STOP", 10, true, [&](int) { runner->DoStopSlewing(); }},
        {"its client's Connected=False", 11, true,
         [&](int) { EXPECT_EQ(Put(11, "connected", "Connected=False")["ErrorNumber"], 0); }},
        {"the close of its connection", 12, false, [&](int fd) { ::close(fd); }},
    };
    int side = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WaitFor([&] { return Get(2, "slewing")["Value"] == false; }, std::chrono::seconds(40)));
        ASSERT_EQ(Put(c.parker, "connected", "Connected=True")["ErrorNumber"], 0);
        const double lst = Get(2, "siderealtime")["Value"].get<double>();
        side = -side;
        ASSERT_EQ(Put(2, "slewtocoordinatesasync",
                      "RightAscension=" + std::to_string(std::fmod(lst + side * 4.0 + 24.0, 24.0)) +
                          "&Declination=-10")["ErrorNumber"],
                  0);
        const int parks = mount->count("ASCOM_PrfPark");
        const std::string form = "ClientID=" + std::to_string(c.parker);
        const int fd = OpenLoopbackConnection(
            port, nullptr,
            "PUT /api/v1/telescope/0/park HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WaitFor([&] { return server->CallsRunning(c.parker) > 0; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // into its wait
        ASSERT_TRUE(Get(2, "slewing")["Value"].get<bool>()) << "the slew ended too soon for the case";
        c.end(fd);
        EXPECT_TRUE(WaitFor([&] { return server->CallsRunning(c.parker) == 0; }, std::chrono::seconds(3)));
        if (c.answered) {
            std::string answer;
            char buf[2048];
            pollfd p{fd, POLLIN, 0};
            while (answer.find("}") == std::string::npos && ::poll(&p, 1, 3000) == 1) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                answer.append(buf, static_cast<std::size_t>(n));
            }
            ::close(fd);
            EXPECT_NE(answer.find("\"ErrorNumber\":1279"), std::string::npos) << answer;
            EXPECT_NE(answer.find("interrompu"), std::string::npos) << answer;
        }
        ASSERT_TRUE(WaitFor([&] { return Get(2, "slewing")["Value"] == false; }, std::chrono::seconds(40)));
        EXPECT_EQ(mount->count("ASCOM_PrfPark"), parks);
        EXPECT_EQ(Get(2, "atpark")["Value"], false);
        Put(c.parker, "connected", "Connected=False");
    }
}

// A session whose client is connected is never released to make room: 70
// newcomers beside two connected clients find the table full and are
// refused, and the connected clients keep their session, their MoveAxis and
// their place in the count.
TEST_F(TelescopeOverAlpaca, NewcomersNeverTakeTheSessionOfAConnectedClient) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    ASSERT_EQ(Put(2, "connected", "Connected=True")["ErrorNumber"], 0);
    ASSERT_EQ(Put(2, "moveaxis", "Axis=1&Rate=0.5")["ErrorNumber"], 0);
    ASSERT_EQ(TTelescope::ConnectedClients(), 2);
    // Both connected clients quiet for 5 s, within every other bound.
    std::atomic<int> seconds{5};
    server->SetClock([&] { return std::chrono::steady_clock::now() + std::chrono::seconds(seconds.load()); });
    int answered = 0, refused = 0;
    for (int i = 0; i < 70; ++i) {
        const json a = Get(100 + i, "name");
        if (a["ErrorNumber"] == 0)
            ++answered;
        else if (a["ErrorMessage"].get<std::string>().find("Trop de clients") != std::string::npos)
            ++refused;
    }
    EXPECT_EQ(answered, 62);
    EXPECT_EQ(refused, 8);
    EXPECT_EQ(server->SessionCount(), 64u);
    EXPECT_EQ(TTelescope::ConnectedClients(), 2);
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Racketing);
    for (int id : {1, 2}) {
        const json read = Get(id, "tracking");
        EXPECT_EQ(read["ErrorNumber"], 0) << read.dump();
    }
    ASSERT_EQ(Put(2, "moveaxis", "Axis=1&Rate=0")["ErrorNumber"], 0);
}

// A client that never connected and says Connected=False (as many do when
// they finish) leaves the operator's mount as it is: connected and tracking.
TEST_F(TelescopeOverAlpaca, AClientThatNeverConnectedChangesNothingByConnectedFalse) {
    // The last client leaves: the mount goes; the operator connects it again.
    ASSERT_EQ(Put(1, "connected", "Connected=False")["ErrorNumber"], 0);
    ASSERT_EQ(mount->count("DoDisConnect_ASCOM_Client"), 1);
    ASSERT_TRUE(mount->DoConnect(true).empty());
    ASSERT_TRUE(WaitFor([&] { return Get(3, "tracking")["Value"] == true; }));
    ASSERT_EQ(TTelescope::ConnectedClients(), 0);
    const json bye = Put(4, "connected", "Connected=False");
    EXPECT_EQ(bye["ErrorNumber"], 0) << bye.dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(mount->count("DoDisConnect_ASCOM_Client"), 1);
    EXPECT_EQ(mount->count("DoStopSideral"), 0);
    EXPECT_EQ(Get(3, "connected")["Value"], true);
    EXPECT_EQ(Get(3, "tracking")["Value"], true);
}

// Clients without a ClientID share one session: the reads of one on its own
// connection do not keep another's MoveAxis going past the silence bound; the
// MoveAxis's own connection does.
TEST_F(TelescopeOverAlpaca, WithoutAClientIdOnlyTheMoveAxissOwnConnectionKeepsItGoing) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    auto server2 = QuickSilenceServer();
    ASSERT_TRUE(server2);
    AlpacaServer& quick = *server2;
    httplib::Client mover("127.0.0.1", quick.Port()), reader("127.0.0.1", quick.Port());
    for (httplib::Client* c : {&mover, &reader}) {
        c->set_keep_alive(true);
        c->set_read_timeout(30, 0);
    }
    const auto moveAxis = [&](const char* rate) {
        auto r = mover.Put("/api/v1/telescope/0/moveaxis", std::string("Axis=1&Rate=") + rate,
                           "application/x-www-form-urlencoded");
        return r && r->status == 200 ? json::parse(r->body)["ErrorNumber"].get<int>() : -1;
    };
    const auto pollFor = [&](httplib::Client& c, std::chrono::seconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until) {
            EXPECT_TRUE(c.Get("/api/v1/telescope/0/slewing"));
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
    };
    ASSERT_EQ(moveAxis("0.5"), 0);
    ASSERT_EQ(runner->Axis(2)->AxisStatus(), Axis_Racketing);
    pollFor(reader, std::chrono::seconds(5));
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Tracking) << "another client's reads kept the MoveAxis going";
    ASSERT_EQ(moveAxis("0.5"), 0);
    pollFor(mover, std::chrono::seconds(4));
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Racketing);
    ASSERT_EQ(moveAxis("0"), 0);
    quick.Stop();
}

// A client has one call waiting for the mount at a time, and waiting calls
// never hold the other clients' reads: a client's park while its own slew
// waits, and parks of many clients behind a slew beyond what leaves the reads
// their workers, are refused at once; reads are answered meanwhile.
TEST_F(TelescopeOverAlpaca, WaitingCallsAreOneAClientAndNeverHoldTheOtherClientsReads) {
    const double lst = Get(1, "siderealtime")["Value"].get<double>();
    auto slew = testing::SlewOverAlpaca(server->Port(), std::fmod(lst + 4.0, 24.0), -10);
    ASSERT_TRUE(WaitFor([&] { return server->CallsRunning(1) > 0 && Get(3, "slewing")["Value"] == true; }));
    auto start = std::chrono::steady_clock::now();
    const json second = Put(1, "park", "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(second["ErrorNumber"], 0x40B) << second.dump();
    EXPECT_EQ(second["ErrorMessage"], "Un appel de ce client attend déjà la monture") << second.dump();

    std::vector<std::future<json>> parks;
    for (int id = 10; id < 26; ++id) parks.push_back(PutApart(server->Port(), id, "park"));
    // Seven parks wait beside the slew (twelve workers for one address, four
    // left to the reads); the others have their answer.
    ASSERT_TRUE(WaitFor([&] {
        int waiting = 0, answered = 0;
        for (int id = 10; id < 26; ++id) waiting += server->CallsRunning(id) > 0;
        for (auto& park : parks) answered += park.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        return waiting == 7 && answered == 9;
    }));
    httplib::Client reader("127.0.0.1", server->Port());
    reader.set_read_timeout(30, 0);
    for (int i = 0; i < 5; ++i) {
        start = std::chrono::steady_clock::now();
        ASSERT_TRUE(reader.Get("/api/v1/telescope/0/slewing?ClientID=3"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "read " << i;
    }
    EXPECT_EQ(Put(3, "abortslew", "")["ErrorNumber"], 0);
    int refused = 0;
    for (auto& park : parks) {
        ASSERT_EQ(park.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        const json answer = park.get();
        EXPECT_NE(answer["ErrorNumber"], 0) << answer.dump();
        refused += answer["ErrorMessage"].get<std::string>().rfind("Trop d'appels attendent la monture", 0) == 0;
    }
    EXPECT_EQ(refused, 16 - (12 - 4 - 1));
    ASSERT_EQ(slew.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

// A connected client is never released for idleness: quiet longer than the
// idle release while another client polls and then leaves, it keeps its
// session, its place in the count and the mount's tracking; a session that
// never connected is released.
TEST_F(TelescopeOverAlpaca, AConnectedClientQuietPastTheIdleReleaseKeepsItsSessionAndTheMountTracks) {
    // The fixture's client leaves: the two clients below are the mount's own.
    ASSERT_EQ(Put(1, "connected", "Connected=False")["ErrorNumber"], 0);
    AlpacaSettings settings;
    settings.Port = 0;
    settings.DiscoveryPort = -1;
    settings.IdleRelease = std::chrono::seconds(2);
    AlpacaServer quick(settings, [this] { return std::make_shared<TTelescope>(*mount); });
    std::string error;
    ASSERT_TRUE(quick.Start(error)) << error;
    httplib::Client c("127.0.0.1", quick.Port());
    c.set_read_timeout(60, 0);
    ASSERT_EQ(testing::AlpacaPut(c, 31, "connected", "Connected=True")["ErrorNumber"], 0);
    ASSERT_EQ(testing::AlpacaPut(c, 32, "connected", "Connected=True")["ErrorNumber"], 0);
    ASSERT_TRUE(WaitFor([&] { return testing::AlpacaGet(c, 32, "tracking")["Value"] == true; }));
    ASSERT_EQ(testing::AlpacaGet(c, 33, "name")["ErrorNumber"], 0);
    const int disconnections = mount->count("DoDisConnect_ASCOM_Client");
    // Client 31 quiet for twice the idle release while client 32 polls.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        EXPECT_EQ(testing::AlpacaGet(c, 32, "tracking")["Value"], true);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_EQ(quick.SessionCount(), 2u) << "the session that never connected stays, or a connected one went";
    EXPECT_EQ(TTelescope::ConnectedClients(), 2);
    ASSERT_EQ(testing::AlpacaPut(c, 32, "connected", "Connected=False")["ErrorNumber"], 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(mount->count("DoDisConnect_ASCOM_Client"), disconnections);
    EXPECT_EQ(mount->count("DoStopSideral"), 0);
    EXPECT_EQ(testing::AlpacaGet(c, 31, "connected")["Value"], true);
    const json tracking = testing::AlpacaGet(c, 31, "tracking");
    EXPECT_EQ(tracking["ErrorNumber"], 0) << tracking.dump();
    EXPECT_EQ(tracking["Value"], true);
    EXPECT_EQ(TTelescope::ConnectedClients(), 1);
    quick.Stop();
}

// A park sent while another client's park waits or runs joins it: parks of
// eight clients behind a slew are all answered as the one park the mount
// makes, success once parked; stopped, they are all answered by its stop.
TEST_F(TelescopeOverAlpaca, ParksWaitingTogetherAreAnsweredByTheOneParkTheMountMakes) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    const int port = server->Port();
    const auto slewAway = [&] {
        const double lst = Get(2, "siderealtime")["Value"].get<double>();
        ASSERT_EQ(Put(2, "slewtocoordinatesasync",
                      "RightAscension=" + std::to_string(std::fmod(lst + 4.0, 24.0)) + "&Declination=-10")
                      ["ErrorNumber"],
                  0);
    };
    const auto parksOf = [&](int first, int count) {
        std::vector<std::future<json>> parks;
        for (int id = first; id < first + count; ++id) parks.push_back(PutApart(port, id, "park"));
        EXPECT_TRUE(WaitFor([&] {
            int waiting = 0;
            for (int id = first; id < first + count; ++id) waiting += server->CallsRunning(id) > 0;
            return waiting == count;
        }));
        return parks;
    };
    const int orders = mount->count("ASCOM_PrfPark");
    slewAway();
    std::vector<std::future<json>> parks = parksOf(10, 8);
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_SlewingTo) << "the slew ended too soon for the case";
    for (auto& park : parks) {
        ASSERT_EQ(park.wait_for(std::chrono::seconds(120)), std::future_status::ready);
        const json answer = park.get();
        EXPECT_EQ(answer["ErrorNumber"], 0) << answer.dump();
    }
    EXPECT_EQ(Get(2, "atpark")["Value"], true);
    EXPECT_EQ(mount->count("ASCOM_PrfPark"), orders + 1);

    // A park under way, two more join it and an abort stops it.
    ASSERT_EQ(Put(2, "unpark", "")["ErrorNumber"], 0);
    ASSERT_TRUE(WaitFor([&] { return Get(2, "tracking")["Value"] == true; }));
    slewAway();
    parks = parksOf(20, 3);
    ASSERT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_ParkingTo; }, std::chrono::seconds(60)));
    std::vector<std::future<json>> late = parksOf(23, 2);
    for (auto& park : late) parks.push_back(std::move(park));
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_ParkingTo) << "the park ended too soon for the case";
    EXPECT_EQ(Put(3, "abortslew", "")["ErrorNumber"], 0);
    for (auto& park : parks) {
        ASSERT_EQ(park.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const json answer = park.get();
        EXPECT_EQ(answer["ErrorNumber"], 0x4FF) << answer.dump();
        EXPECT_NE(answer["ErrorMessage"].get<std::string>().find("interrompu"), std::string::npos) << answer.dump();
    }
    EXPECT_EQ(mount->count("ASCOM_PrfPark"), orders + 2);
    ASSERT_TRUE(WaitFor([&] { return !runner->MountMovingForClients(); }, std::chrono::seconds(40)));
    EXPECT_EQ(Get(2, "atpark")["Value"], false);
}

// A call's values are checked before it acts: a slew or its asynchronous
// form refused for its coordinates is answered at once and leaves another
// client's MoveAxis turning; behind a slew the slew's refusal comes first.
TEST_F(TelescopeOverAlpaca, ASlewRefusedForItsValuesLeavesAnotherClientsMoveAxisAndIsAnsweredAtOnce) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    ASSERT_EQ(Put(21, "connected", "Connected=True")["ErrorNumber"], 0);
    ASSERT_EQ(Put(21, "moveaxis", "Axis=0&Rate=1")["ErrorNumber"], 0);
    const struct {
        const char* member;
        const char* form;
    } cases[] = {
        {"slewtocoordinates", "RightAscension=5&Declination=95"},
        {"slewtocoordinatesasync", "RightAscension=5&Declination=95"},
        {"slewtocoordinates", "RightAscension=25&Declination=10"},
        {"slewtocoordinatesasync", "RightAscension=-1&Declination=10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.form);
        const auto start = std::chrono::steady_clock::now();
        const json answer = Put(22, c.member, c.form);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        EXPECT_EQ(answer["ErrorNumber"], 0x401) << answer.dump();
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
        EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Racketing);
    }
    ASSERT_EQ(Put(21, "moveaxis", "Axis=0&Rate=0")["ErrorNumber"], 0);
    ASSERT_TRUE(WaitFor([&] { return Get(21, "tracking")["Value"] == true; }));
    const double lst = Get(21, "siderealtime")["Value"].get<double>();
    ASSERT_EQ(Put(21, "slewtocoordinatesasync",
                  "RightAscension=" + std::to_string(std::fmod(lst + 4.0, 24.0)) + "&Declination=-10")["ErrorNumber"],
              0);
    const json behind = Put(22, "slewtocoordinates", "RightAscension=5&Declination=95");
    EXPECT_EQ(behind["ErrorNumber"], 0x40B) << behind.dump();
    EXPECT_EQ(Put(21, "abortslew", "")["ErrorNumber"], 0);
}

// Every refusal of a slew is made before it clears the way: one below the
// elevation limit, or one while the mount, moved by another client's hand,
// goes back to rest rather than to tracking, is answered at once and that
// client's MoveAxis goes on.
TEST_F(TelescopeOverAlpaca, ASlewRefusedBelowTheLimitOrWithoutTrackingLeavesAnotherClientsMoveAxis) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = true;
        GeneralParameters.ELEV_Min_rad = 10.0 * kDegToRad;
        PublishRecords();
    }
    ASSERT_EQ(Put(21, "connected", "Connected=True")["ErrorNumber"], 0);
    const auto refusedAtOnce = [&](const char* member, const std::string& form, int axis, int number,
                                   const std::string& text) {
        SCOPED_TRACE(std::string(member) + " " + form);
        const auto start = std::chrono::steady_clock::now();
        const json answer = Put(22, member, form);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
        EXPECT_EQ(answer["ErrorNumber"], number) << answer.dump();
        EXPECT_EQ(answer["ErrorMessage"].get<std::string>().rfind(text, 0), 0u) << answer.dump();
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
        EXPECT_EQ(runner->Axis(axis)->AxisStatus(), Axis_Racketing);
    };
    const auto rightAscension = [&](double hourAngle) {
        const double lst = Get(22, "siderealtime")["Value"].get<double>();
        return std::to_string(std::fmod(lst - hourAngle + 24.0, 24.0));
    };
    const auto place = [&](double hourAngle, double dec) {
        return "RightAscension=" + rightAscension(hourAngle) + "&Declination=" + std::to_string(dec);
    };
    // The mount starts on the equator at a right ascension of 0, below the
    // elevation limit whenever the test runs by day or by night at the
    // observatory (its hour angle the sidereal time): client 21's hand moves
    // it up, the way a hand may take there. Up is towards the meridian: the
    // hour angle falls on the western side of the lower meridian (0-12 h) and
    // rises on the eastern side. Six hours west at -60°: below the horizon.
    const double hourAngle = std::fmod(Get(21, "siderealtime")["Value"].get<double>() -
                                           Get(21, "rightascension")["Value"].get<double>() + 48.0,
                                       24.0);
    const std::string up = hourAngle < 12.0 ? "-1" : "1";
    ASSERT_EQ(Put(21, "moveaxis", "Axis=0&Rate=" + up)["ErrorNumber"], 0) << "hour angle " << hourAngle << " h";
    const std::string low = "Le déplacement a été refusé : La coordonnée de pointage sollicité est en dessous de la "
                            "hauteur limite (";
    refusedAtOnce("slewtocoordinates", place(6.0, -60.0), 1, 0x4FF, low);
    refusedAtOnce("slewtocoordinatesasync", place(6.0, -60.0), 1, 0x4FF, low);
    ASSERT_EQ(Put(22, "targetrightascension", "TargetRightAscension=" + rightAscension(6.0))["ErrorNumber"], 0);
    ASSERT_EQ(Put(22, "targetdeclination", "TargetDeclination=-60")["ErrorNumber"], 0);
    refusedAtOnce("slewtotarget", "", 1, 0x4FF, low);
    // The elevation check off before the hand lets go: where the mount
    // stands below the limit (at some sidereal times) the tracking the
    // hand's end gives back would be stopped by it a tick later, and a
    // Tracking=False then refused in the limit's state.
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = false;
        PublishRecords();
    }
    ASSERT_EQ(Put(21, "moveaxis", "Axis=0&Rate=0")["ErrorNumber"], 0);
    ASSERT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));

    // The mount at rest, moved by client 21's hand: the slews wait for no
    // axis and are refused for the tracking.
    ASSERT_EQ(Put(21, "tracking", "Tracking=False")["ErrorNumber"], 0);
    ASSERT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
    const std::string untracked = "Pointage refusé : le télescope n'est pas en mode de suivi sidéral";
    for (const int axis : {0, 1}) {
        ASSERT_EQ(Put(21, "moveaxis", "Axis=" + std::to_string(axis) + "&Rate=" + (axis == 0 ? up : "1"))["ErrorNumber"], 0);
        refusedAtOnce("slewtocoordinatesasync", place(-1.0, 20.0), axis + 1, 0x40B, untracked);
        refusedAtOnce("slewtocoordinates", place(-1.0, 20.0), axis + 1, 0x40B, untracked);
        ASSERT_EQ(Put(21, "moveaxis", "Axis=" + std::to_string(axis) + "&Rate=0")["ErrorNumber"], 0);
        ASSERT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
    }
}

// A slew after a stop is taken while the axes still slow down from the
// stopped slew, whoever stopped it, and is planned once they have: it
// reaches its target.
TEST_F(TelescopeOverAlpaca, ASlewAfterAStopIsTakenWhileTheAxesSlowDownAndReachesItsTarget) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    ASSERT_EQ(Put(2, "connected", "Connected=True")["ErrorNumber"], 0);
    client->set_read_timeout(60, 0);
    // Axes that take seconds to slow down from a slew.
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MaxAcc_deg_sec2 = 5.0;
        PublishRecords();
    }
    const struct {
        const char* what;
        std::function<void()> stop;
    } cases[] = {
        {"its own AbortSlew", [&] { EXPECT_EQ(Put(1, "abortslew", "")["ErrorNumber"], 0); }},
        {"another client's AbortSlew", [&] { EXPECT_EQ(Put(2, "abortslew", "")["ErrorNumber"], 0); }},
        {"the panel's STOP", [&] { runner->DoStopSlewing(); }},
    };
    double dec = 20.0, side = 1.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WaitFor([&] { return !runner->MountMovingForClients(); }, std::chrono::seconds(60)));
        side = -side;
        const double lst = Get(1, "siderealtime")["Value"].get<double>();
        ASSERT_EQ(Put(1, "slewtocoordinatesasync",
                      "RightAscension=" + std::to_string(std::fmod(lst + side * 4.0 + 24.0, 24.0)) +
                          "&Declination=-10")["ErrorNumber"],
                  0);
        ASSERT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_SlewingTo; }));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        c.stop();
        ASSERT_TRUE(runner->MountMovingForClients()) << "the axes slowed down too soon for the case";
        dec += 5.0;
        SlewArrivesWithin2Arcsec(dec);
    }
}

// A Connected=True sent while a connection is under way joins it, whoever
// sends it, and is answered when it ends: the client that sent the first
// (which gave up waiting) and another are both connected by the one
// connection.
TEST_F(TelescopeOverAlpaca, AConnectedTrueDuringAConnectionJoinsItAndIsAnsweredWhenItEnds) {
    ASSERT_EQ(Put(1, "connected", "Connected=False")["ErrorNumber"], 0);
    ASSERT_EQ(mount->count("DoDisConnect_ASCOM_Client"), 1);
    const int port = server->Port(), connects = mount->count("DoConnect(wait)");
    std::promise<void> startUp;
    std::shared_future<void> started = startUp.get_future().share();
    mount->beforeConnect = [started] { started.wait_for(std::chrono::seconds(30)); };
    auto first = PutApart(port, 1, "connected", "Connected=True");
    ASSERT_TRUE(WaitFor([&] { return mount->count("DoConnect(wait)") == connects + 1; }));
    auto again = PutApart(port, 1, "connected", "Connected=True");
    auto other = PutApart(port, 2, "connected", "Connected=True");
    EXPECT_NE(again.wait_for(std::chrono::milliseconds(500)), std::future_status::ready);
    EXPECT_NE(other.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
    startUp.set_value();
    for (auto* answer : {&first, &again, &other}) {
        ASSERT_EQ(answer->wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const json a = answer->get();
        EXPECT_EQ(a["ErrorNumber"], 0) << a.dump();
    }
    // The hook stays (the start-up it waits for has come): the connecting
    // worker's last look at it is not ordered before this test's thread.
    EXPECT_EQ(mount->count("DoConnect(wait)"), connects + 1);
    EXPECT_EQ(TTelescope::ConnectedClients(), 2);
    for (int id : {1, 2}) EXPECT_EQ(Get(id, "connected")["Value"], true);
    EXPECT_TRUE(WaitFor([&] { return Get(2, "tracking")["Value"] == true; }));
}

// Programs that send no ClientID share one session, but are told apart by
// the connection each keeps open: one that never connected says
// Connected=False and the other, connected, keeps its session and the
// mount; one's synchronous slew waiting leaves the other's calls free.
TEST_F(TelescopeOverAlpaca, ProgramsWithoutAClientIdAreToldApartByTheConnectionEachKeeps) {
    ASSERT_EQ(Put(1, "connected", "Connected=False")["ErrorNumber"], 0);
    const int port = server->Port();
    httplib::Client a("127.0.0.1", port), b("127.0.0.1", port), slewer("127.0.0.1", port);
    for (httplib::Client* c : {&a, &b, &slewer}) {
        c->set_keep_alive(true);
        c->set_read_timeout(60, 0);
    }
    const auto put = [](httplib::Client& c, const std::string& member, const std::string& form) {
        auto r = c.Put("/api/v1/telescope/0/" + member, form, "application/x-www-form-urlencoded");
        return r && r->status == 200 ? json::parse(r->body) : json();
    };
    const auto get = [](httplib::Client& c, const std::string& member) {
        auto r = c.Get("/api/v1/telescope/0/" + member);
        return r && r->status == 200 ? json::parse(r->body) : json();
    };
    ASSERT_EQ(put(a, "connected", "Connected=True")["ErrorNumber"], 0);
    ASSERT_TRUE(WaitFor([&] { return get(a, "tracking")["Value"] == true; }));
    const int disconnections = mount->count("DoDisConnect_ASCOM_Client");
    const json bye = put(b, "connected", "Connected=False");
    EXPECT_EQ(bye["ErrorNumber"], 0) << bye.dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(mount->count("DoDisConnect_ASCOM_Client"), disconnections);
    const json tracking = get(a, "tracking");
    EXPECT_EQ(tracking["ErrorNumber"], 0) << tracking.dump();
    EXPECT_EQ(tracking["Value"], true);
    EXPECT_EQ(get(a, "connected")["Value"], true);

    const double lst = get(a, "siderealtime")["Value"].get<double>();
    auto slew = std::async(std::launch::async, [&] {
        return put(slewer, "slewtocoordinates",
                   "RightAscension=" + std::to_string(std::fmod(lst + 4.0, 24.0)) + "&Declination=-10");
    });
    ASSERT_TRUE(WaitFor([&] { return server->CallsRunning(0) > 0 && get(a, "slewing")["Value"] == true; }));
    const auto start = std::chrono::steady_clock::now();
    const json connect = put(b, "connected", "Connected=True");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(connect["ErrorNumber"], 0) << connect.dump();
    EXPECT_EQ(put(a, "abortslew", "")["ErrorNumber"], 0);
    ASSERT_EQ(slew.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

// A program without a ClientID on a kept connection keeps its session,
// whatever the server does with connections: quiet past the close of idle
// connections, or past the count of requests one connection is given, beside
// another that connects and leaves, it stays connected and tracking; its
// MoveAxis, kept going by its calls, goes on past the silence bound.
TEST_F(TelescopeOverAlpaca, AProgramWithoutAClientIdKeepsItsSessionWhateverTheServerDoesWithConnections) {
    ASSERT_EQ(Put(1, "connected", "Connected=False")["ErrorNumber"], 0);
    AlpacaSettings settings;
    settings.Port = 0;
    settings.DiscoveryPort = -1;
    settings.IdleTimeout = std::chrono::milliseconds(1000);
    settings.MoveAxisSilence = std::chrono::seconds(2);
    AlpacaServer quick(settings, [this] { return std::make_shared<TTelescope>(*mount); });
    std::string error;
    ASSERT_TRUE(quick.Start(error)) << error;
    httplib::Client x("127.0.0.1", quick.Port()), y("127.0.0.1", quick.Port());
    for (httplib::Client* c : {&x, &y}) {
        c->set_keep_alive(true);
        c->set_read_timeout(60, 0);
    }
    const auto put = [](httplib::Client& c, const std::string& member, const std::string& form) {
        auto r = c.Put("/api/v1/telescope/0/" + member, form, "application/x-www-form-urlencoded");
        return r && r->status == 200 ? json::parse(r->body) : json();
    };
    const auto get = [](httplib::Client& c, const std::string& member) {
        auto r = c.Get("/api/v1/telescope/0/" + member);
        return r && r->status == 200 ? json::parse(r->body) : json();
    };
    ASSERT_EQ(put(x, "connected", "Connected=True")["ErrorNumber"], 0);
    ASSERT_TRUE(WaitFor([&] { return get(x, "tracking")["Value"] == true; }));
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    const int disconnections = mount->count("DoDisConnect_ASCOM_Client");
    const auto anotherComesAndLeaves = [&] {
        EXPECT_EQ(put(y, "connected", "Connected=True")["ErrorNumber"], 0);
        EXPECT_EQ(put(y, "connected", "Connected=False")["ErrorNumber"], 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(mount->count("DoDisConnect_ASCOM_Client"), disconnections);
        EXPECT_EQ(mount->count("DoStopSideral"), 0);
        EXPECT_EQ(get(x, "connected")["Value"], true);
        const json tracking = get(x, "tracking");
        EXPECT_EQ(tracking["ErrorNumber"], 0) << tracking.dump();
        EXPECT_EQ(tracking["Value"], true);
    };
    {
        SCOPED_TRACE("quiet past the idle close");
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        anotherComesAndLeaves();
    }
    {
        SCOPED_TRACE("asking past the count of requests of one connection, a MoveAxis running");
        ASSERT_EQ(mount->runner.load(), runner) << "the mount was disconnected";
        ASSERT_EQ(put(x, "moveaxis", "Axis=1&Rate=0.5")["ErrorNumber"], 0);
        ASSERT_EQ(runner->Axis(2)->AxisStatus(), Axis_Racketing);
        int asked = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            EXPECT_EQ(get(x, "slewing")["ErrorNumber"], 0);
            ++asked;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_GT(asked, 100 + 2000 / 20 / 2) << "too few requests for the case";
        EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Racketing) << "the MoveAxis ended for silence";
        EXPECT_EQ(put(x, "moveaxis", "Axis=1&Rate=0")["ErrorNumber"], 0);
        ASSERT_TRUE(WaitFor([&] { return get(x, "tracking")["Value"] == true; }));
        anotherComesAndLeaves();
    }
    quick.Stop();
}

// One call on a connection of its own, without a ClientID, from the source
// address given (waiting up to a minute): the answer's body, null when none
// came.
json CallFrom(int port, const char* source, const std::string& method, const std::string& member,
              const std::string& form = {}) {
    std::string request = method + " /api/v1/telescope/0/" + member + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (method == "PUT")
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(form.size()) +
                   "\r\n\r\n" + form;
    else
        request += "\r\n";
    const int fd = OpenLoopbackConnection(port, source, request);
    if (fd < 0) return json();
    std::string answer;
    char chunk[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 60'000) <= 0) break;
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        answer.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    const std::size_t body = answer.find("\r\n\r\n");
    if (body == std::string::npos) return json();
    return json::parse(answer.substr(body + 4), nullptr, false);
}

// Programs without a ClientID that open a connection per request are told
// apart by their address: one that never connected says Connected=False from
// another address and the connected one keeps its session and its tracking;
// from the same address the two cannot be told apart, and the session leaves.
TEST_F(TelescopeOverAlpaca, ProgramsWithoutAClientIdOnAConnectionPerRequestAreToldApartByTheirAddress) {
    ASSERT_EQ(Put(1, "connected", "Connected=False")["ErrorNumber"], 0);
    const int port = server->Port();
    ASSERT_EQ(CallFrom(port, "127.0.0.2", "PUT", "connected", "Connected=True")["ErrorNumber"], 0);
    ASSERT_TRUE(WaitFor([&] { return CallFrom(port, "127.0.0.2", "GET", "tracking")["Value"] == true; }));
    const int disconnections = mount->count("DoDisConnect_ASCOM_Client");
    const json bye = CallFrom(port, "127.0.0.1", "PUT", "connected", "Connected=False");
    EXPECT_EQ(bye["ErrorNumber"], 0) << bye.dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(mount->count("DoDisConnect_ASCOM_Client"), disconnections);
    EXPECT_EQ(mount->count("DoStopSideral"), 0);
    EXPECT_EQ(CallFrom(port, "127.0.0.2", "GET", "connected")["Value"], true);
    EXPECT_EQ(CallFrom(port, "127.0.0.2", "GET", "tracking")["Value"], true);

    const json leaves = CallFrom(port, "127.0.0.2", "PUT", "connected", "Connected=False");
    EXPECT_EQ(leaves["ErrorNumber"], 0) << leaves.dump();
    EXPECT_EQ(CallFrom(port, "127.0.0.2", "GET", "connected")["Value"], false);
}

// A Connected=True while the mount is connected waits for nothing: with
// every waiting place taken it is answered at once, and a new client joins.
TEST_F(TelescopeOverAlpaca, AConnectedTrueToAConnectedMountIsNoWaitingCall) {
    const double lst = Get(1, "siderealtime")["Value"].get<double>();
    auto slew = testing::SlewOverAlpaca(server->Port(), std::fmod(lst + 4.0, 24.0), -10);
    ASSERT_TRUE(WaitFor([&] { return server->CallsRunning(1) > 0 && Get(3, "slewing")["Value"] == true; }));
    std::vector<std::future<json>> parks;
    for (int id = 10; id < 17; ++id) parks.push_back(PutApart(server->Port(), id, "park"));
    ASSERT_TRUE(WaitFor([&] {
        int waiting = 0;
        for (int id = 10; id < 17; ++id) waiting += server->CallsRunning(id) > 0;
        return waiting == 7;
    }));
    ASSERT_EQ(Put(3, "park", "")["ErrorMessage"].get<std::string>().rfind("Trop d'appels attendent la monture", 0), 0u)
        << "the waiting places are not all taken";
    const auto start = std::chrono::steady_clock::now();
    const json joined = Put(40, "connected", "Connected=True");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(joined["ErrorNumber"], 0) << joined.dump();
    EXPECT_EQ(Get(40, "connected")["Value"], true);
    EXPECT_EQ(TTelescope::ConnectedClients(), 2);
    EXPECT_EQ(Put(3, "abortslew", "")["ErrorNumber"], 0);
    for (auto& park : parks) ASSERT_EQ(park.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ASSERT_EQ(slew.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

// A park that would join another client's park to another place is not
// answered for that place: it is refused at once, saying why, and the park
// under way goes on to its own place.
TEST_F(TelescopeOverAlpaca, AParkToAnotherPlaceThanTheParkUnderWayIsRefusedAtOnce) {
    TAxisThreadRunner* runner = mount->runner;
    ASSERT_NE(runner, nullptr);
    const int port = server->Port();
    // Client 11's park place: an hour east of the meridian at 20°.
    const double lst = Get(11, "siderealtime")["Value"].get<double>();
    ASSERT_EQ(Put(11, "slewtocoordinates",
                  "RightAscension=" + std::to_string(std::fmod(lst + 1.0, 24.0)) + "&Declination=20")["ErrorNumber"],
              0);
    ASSERT_EQ(Put(11, "setpark", "")["ErrorNumber"], 0);
    // Client 10 parks to the general place.
    auto park = PutApart(port, 10, "park");
    ASSERT_TRUE(WaitFor([&] { return runner->GlobalStatus.load() == Gstat_ParkingTo; }));
    const auto start = std::chrono::steady_clock::now();
    const json other = Put(11, "park", "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(other["ErrorNumber"], 0x40B) << other.dump();
    EXPECT_NE(other["ErrorMessage"].get<std::string>().find("un parking vers une autre position"), std::string::npos)
        << other.dump();
    ASSERT_EQ(park.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    const json parked = park.get();
    EXPECT_EQ(parked["ErrorNumber"], 0) << parked.dump();
    EXPECT_EQ(Get(11, "atpark")["Value"], true);
}

// An alt-azimuth slew's lead puts both axes where the place will be when the
// later one lands. Here the azimuth travels far and the elevation little: the
// elevation lands seconds before the azimuth and must wait there for the
// place, not track from its landing (it ran ahead of the place by its rate
// for the whole wait: 81" on the long way round from the north horizon). A
// client told the slew arrived reads the target.
TEST_F(TelescopeOverAlpaca, OnAnAltazimuthMountASlewWhoseAxesLandApartEndsOnItsTarget) {
    RestartOnAnAltazimuthMount();
    if (HasFatalFailure()) return;
    // Axes at 10°/s: the azimuth's travel takes some eight seconds, the
    // elevation's under one.
    mount->runner.load()->ForceSpeedTo(10.0);
    // Six hours east at 10°: low in the east, rising.
    const double lst = Get(1, "siderealtime")["Value"].get<double>();
    const double ra = std::fmod(lst + 6.0, 24.0), dec = 10.0;
    const json slew =
        Put(1, "slewtocoordinates", "RightAscension=" + std::to_string(ra) + "&Declination=" + std::to_string(dec));
    ASSERT_EQ(slew["ErrorNumber"], 0) << slew.dump();
    const double readRa = Get(1, "rightascension")["Value"].get<double>();
    const double readDec = Get(1, "declination")["Value"].get<double>();
    const double off = RadToArcsec(AngularDistance(HoursToRad(ra), DegToRad(dec), HoursToRad(readRa), DegToRad(readDec)));
    EXPECT_LT(off, 5.0) << "read " << off << "\" from the target as the slew was answered";
}

// On an alt-azimuth mount a guide pulse moves the place on the sky in its
// coordinate, as on an equatorial mount: North raises the declination, East
// the right ascension, by the guide rate for the pulse's length, and the
// other coordinate stays (read from the drives' counts once settled).
TEST_F(TelescopeOverAlpaca, OnAnAltazimuthMountAGuidePulseMovesThePlaceOnTheSkyInItsCoordinate) {
    RestartOnAnAltazimuthMount();
    if (HasFatalFailure()) return;
    // An hour east of the meridian at 40°: some 60° high, the parallactic
    // angle some 30°.
    const double lst = Get(1, "siderealtime")["Value"].get<double>();
    const json slew = Put(1, "slewtocoordinates",
                          "RightAscension=" + std::to_string(std::fmod(lst + 1.0, 24.0)) + "&Declination=40");
    ASSERT_EQ(slew["ErrorNumber"], 0) << slew.dump();
    constexpr double kRate = 5.0;  // "/s
    constexpr int kMs = 4000;
    ASSERT_EQ(Put(1, "guideraterightascension", "GuideRateRightAscension=" + std::to_string(kRate / 3600.0))
                  ["ErrorNumber"],
              0);
    ASSERT_EQ(Put(1, "guideratedeclination", "GuideRateDeclination=" + std::to_string(kRate / 3600.0))["ErrorNumber"],
              0);
    // The place read once the correction has settled: right ascension in
    // arcseconds of its own, declination in arcseconds.
    const auto settledPlace = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        return std::pair{Get(1, "rightascension")["Value"].get<double>() * 15.0 * 3600.0,
                         Get(1, "declination")["Value"].get<double>() * 3600.0};
    };
    const double moved = kRate * kMs / 1000.0;
    const struct {
        const char* name;
        int direction;
        double ra, dec;
    } cases[] = {{"North", 0, 0.0, moved}, {"South", 1, 0.0, -moved}, {"East", 2, moved, 0.0}, {"West", 3, -moved, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [ra0, dec0] = settledPlace();
        const json pulse = Put(1, "pulseguide", "Direction=" + std::to_string(c.direction) + "&Duration=" +
                                                    std::to_string(kMs));
        ASSERT_EQ(pulse["ErrorNumber"], 0) << pulse.dump();
        ASSERT_TRUE(WaitFor([&] { return Get(1, "ispulseguiding")["Value"] == false; }, std::chrono::seconds(15)));
        const auto [ra1, dec1] = settledPlace();
        EXPECT_NEAR(std::remainder(ra1 - ra0, 24.0 * 15.0 * 3600.0), c.ra, 1.5);
        EXPECT_NEAR(dec1 - dec0, c.dec, 1.5);
    }
}

// A pulse sent as soon as a slew is answered, on an alt-azimuth mount: the
// axes have just come back to tracking, and the pulse's rates go on top of
// the tracking rates of the place reached, not of a mount standing still (it
// would fall behind the sky by the sidereal rate for the whole pulse). The
// place read at the pulse's start and once settled after it differs by the
// pulse alone.
TEST_F(TelescopeOverAlpaca, OnAnAltazimuthMountAPulseAtOnceAfterASlewMovesOnlyByThePulse) {
    RestartOnAnAltazimuthMount();
    if (HasFatalFailure()) return;
    constexpr double kRate = 5.0;  // "/s
    constexpr int kMs = 4000;
    ASSERT_EQ(Put(1, "guideraterightascension", "GuideRateRightAscension=" + std::to_string(kRate / 3600.0))
                  ["ErrorNumber"],
              0);
    ASSERT_EQ(Put(1, "guideratedeclination", "GuideRateDeclination=" + std::to_string(kRate / 3600.0))["ErrorNumber"],
              0);
    const double moved = kRate * kMs / 1000.0;
    const struct {
        const char* name;
        int direction;
        double ra, dec;
    } cases[] = {{"North", 0, 0.0, moved}, {"East", 2, moved, 0.0}};
    int side = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An hour east of the meridian, some 60° high; each slew a degree
        // from the last.
        side = -side;
        const double lst = Get(1, "siderealtime")["Value"].get<double>();
        const json slew =
            Put(1, "slewtocoordinates",
                "RightAscension=" + std::to_string(std::fmod(lst + 1.0 + side * 0.05, 24.0)) + "&Declination=40");
        ASSERT_EQ(slew["ErrorNumber"], 0) << slew.dump();
        const json pulse = Put(1, "pulseguide", "Direction=" + std::to_string(c.direction) + "&Duration=" +
                                                    std::to_string(kMs));
        ASSERT_EQ(pulse["ErrorNumber"], 0) << pulse.dump();
        // Read at once: the pulse has moved the place by a few hundredths
        // of an arcsecond.
        const double ra0 = Get(1, "rightascension")["Value"].get<double>() * 15.0 * 3600.0;
        const double dec0 = Get(1, "declination")["Value"].get<double>() * 3600.0;
        ASSERT_TRUE(WaitFor([&] { return Get(1, "ispulseguiding")["Value"] == false; }, std::chrono::seconds(15)));
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        const double ra1 = Get(1, "rightascension")["Value"].get<double>() * 15.0 * 3600.0;
        const double dec1 = Get(1, "declination")["Value"].get<double>() * 3600.0;
        EXPECT_NEAR(std::remainder(ra1 - ra0, 24.0 * 15.0 * 3600.0), c.ra, 1.5);
        EXPECT_NEAR(dec1 - dec0, c.dec, 1.5);
    }
}

}  // namespace
}  // namespace zarvik::ascom
