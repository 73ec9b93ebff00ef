#include "axis_control/accelerometer/tcp_talker_accelero.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <numbers>
#include <thread>

#include "platform/dispatcher.h"
#include "simulators/accelerometer_box/accelerometer_box.h"

namespace zarvik {
namespace {

using namespace std::chrono_literals;
using sim::AccelerometerBoxSimulator;
using sim::BoxFault;

constexpr TIpAddress kLoopback{127, 0, 0, 1};
const std::string kImmediateError = "Erreur : ne peut obtenir les données des accéléromètres, vérifiez la connection !";

template <typename T>
std::vector<std::uint8_t> le(T v) {
    std::vector<std::uint8_t> out(sizeof v);
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}

std::vector<std::uint8_t> countsBytes(const std::array<std::int16_t, 3>& c) {
    std::vector<std::uint8_t> out;
    for (auto v : c) {
        const auto b = le(v);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return pred();
}

class TalkerTest : public ::testing::Test {
protected:
    TalkerTest() {
        box.SetSky(0.7, 0.3, false, 45.0 * std::numbers::pi / 180.0);
        box.SetWeather(-3.25, 987.5f, 21.0f, 63.5f);
        settings.Port = box.Port();
        settings.ConnectTimeoutMs = 500;
        settings.ReadTimeoutMs = 300;
        settings.CommandTimeoutMs = 5000;
        settings.MinPollIntervalMs = 40;
    }

    std::unique_ptr<TTalkerTCPAccelero> makeTalker() { return std::make_unique<TTalkerTCPAccelero>(kLoopback, settings); }

    AccelerometerBoxSimulator box;
    TAcceleroLinkSettings settings;
};

// Every exchange of a full reading, byte for byte, including the echo of the
// first reply byte; the same whether the box sends its reply at once or byte
// by byte.
TEST_F(TalkerTest, FullReadingIsByteExactAndFillsTheSnapshot) {
    for (const BoxFault fault : {BoxFault::None, BoxFault::SingleBytes}) {
        SCOPED_TRACE(int(fault));
        box.ClearExchanges();
        box.SetFault(fault);
        auto talker = makeTalker();
        talker->GetImmediateDatas();

        const auto s1 = box.Sensor1Counts(), s2 = box.Sensor2Counts();
        std::vector<std::uint8_t> bme = le(987.5f);
        for (float f : {21.0f, 63.5f}) {
            const auto b = le(f);
            bme.insert(bme.end(), b.begin(), b.end());
        }
        const std::vector<std::vector<std::uint8_t>> replies{countsBytes(s1), countsBytes(s2), le(-3.25), bme};
        const std::vector<std::uint8_t> commands{0x31, 0x32, 0x33, 0x34};

        // The box files an exchange once the client has closed.
        ASSERT_TRUE(eventually([&] { return box.Exchanges().size() == 4; }));
        const auto exchanges = box.Exchanges();
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(exchanges[i].Sent, replies[i]) << i;
            EXPECT_EQ(exchanges[i].Received, (std::vector<std::uint8_t>{commands[i], replies[i][0]})) << i;
        }

        TDataSetPeriodicAbsPos snap;
        EXPECT_TRUE(talker->GetAllData(snap));
        EXPECT_TRUE(snap.ValidData);
        EXPECT_EQ(snap.AcceleroDatas.Axe1, (TAcceleroData{s1[0], s1[1], s1[2]}));
        EXPECT_EQ(snap.AcceleroDatas.Axe2, (TAcceleroData{s2[0], s2[1], s2[2]}));
        EXPECT_EQ(snap.Temperature, -3.25);
        EXPECT_EQ(snap.Pressure, 987.5);
        EXPECT_EQ(snap.RH, 63.5f);
    }
}

// Weather outside its physical range (a pressure in pascals, a sensor's error
// value, not a number) never reaches the snapshot: the last good value stays.
TEST_F(TalkerTest, WeatherOutsidePhysicalRangesKeepsTheLastGoodValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        double temperature;
        float pressure, humidity;
        double wantTemperature, wantPressure;
        float wantHumidity;
    } readings[] = {
        {-200.0, 101325.0f, nan, 10.0, 1020.0, 70.0f},  // nothing good yet: the defaults
        {12.5, 1013.25f, 55.0f, 12.5, 1013.25, 55.0f},
        {-200.0, 101325.0f, nan, 12.5, 1013.25, 55.0f},
        {std::numeric_limits<double>::infinity(), 0.0f, 100.5f, 12.5, 1013.25, 55.0f},
        {-89.0, 301.0f, 0.0f, -89.0, 301.0, 0.0f},  // the far ends of the ranges are good
        {20.0, 1100.5f, -1.0f, 20.0, 301.0, 0.0f},
        {59.5, 1099.0f, 100.0f, 59.5, 1099.0, 100.0f},
    };
    auto talker = makeTalker();
    for (const auto& r : readings) {
        box.SetWeather(r.temperature, r.pressure, 21.0f, r.humidity);
        talker->GetImmediateDatas();
        TDataSetPeriodicAbsPos snap;
        ASSERT_TRUE(talker->GetAllData(snap));
        EXPECT_TRUE(snap.ValidData);
        EXPECT_EQ(snap.Temperature, r.wantTemperature) << r.temperature;
        EXPECT_EQ(snap.Pressure, r.wantPressure) << r.pressure;
        EXPECT_EQ(snap.RH, r.wantHumidity) << r.humidity;
    }
}

TEST_F(TalkerTest, ReadingsWithoutWorkerSendNothing) {
    auto talker = makeTalker();
    EXPECT_EQ(talker->Temperature(), 0.0);
    EXPECT_EQ(talker->AcceleroDatas(), TAcceleroDatas{});
    EXPECT_EQ(box.Connections(), 0);
}

TEST_F(TalkerTest, ChangeIPSendsTheThreeAddressesWithoutEcho) {
    auto talker = makeTalker();
    talker->ChangeIP({192, 168, 1, 20}, {255, 255, 255, 0}, {192, 168, 1, 1});
    ASSERT_TRUE(eventually([&] { return box.Exchanges().size() == 1; }));
    const auto exchanges = box.Exchanges();
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].Received,
              (std::vector<std::uint8_t>{'I', 192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1}));
    EXPECT_EQ(exchanges[0].Sent, (std::vector<std::uint8_t>{'O', 'K', '\n'}));
    EXPECT_TRUE(box.LastNewIPSet().has_value());
    EXPECT_EQ(talker->MessageError(), "");
}

// Before five good connections any failure ends the worker for good: the
// message stays, every later call reports it and nothing more is sent.
TEST_F(TalkerTest, FailureBeforeFiveConnectionsEndsTheWorker) {
    struct Case {
        BoxFault fault;
        const char* messageStart;
    };
    for (const Case& c : {Case{BoxFault::Refuse, "Connect error : "}, Case{BoxFault::CloseEarly, "Connection Closed"},
                          Case{BoxFault::ShortReply, "Connection Closed"}, Case{BoxFault::Stall, "Read timed out"}}) {
        SCOPED_TRACE(c.messageStart);
        box.SetFault(c.fault);
        auto talker = makeTalker();
        try {
            talker->GetImmediateDatas();
            ADD_FAILURE() << "no exception";
        } catch (const EAcceleroBox& e) {
            EXPECT_EQ(e.what(), kImmediateError);
        }
        EXPECT_EQ(talker->MessageError().rfind(c.messageStart, 0), 0u) << talker->MessageError();

        box.SetFault(BoxFault::None);
        const int connections = box.Connections();
        TDataSetPeriodicAbsPos snap;
        snap.ValidData = true;
        EXPECT_FALSE(talker->GetAllData(snap));
        EXPECT_FALSE(snap.ValidData);
        try {
            talker->Temperature();
            ADD_FAILURE() << "no exception";
        } catch (const EAcceleroBox& e) {
            EXPECT_EQ(e.what(), talker->MessageError());
        }
        EXPECT_THROW(talker->GetImmediateDatas(), EAcceleroBox);
        EXPECT_EQ(box.Connections(), connections);
    }
}

TEST_F(TalkerTest, WrongAcknowledgementEndsTheWorkerEarlyAndIsToleratedLater) {
    box.SetFault(BoxFault::WrongAck);
    {
        auto talker = makeTalker();
        EXPECT_THROW(talker->ChangeIP({10, 0, 0, 2}, {255, 0, 0, 0}, {10, 0, 0, 1}), EAcceleroBox);
        EXPECT_EQ(talker->MessageError(), "Invalid ACK!");
    }
    {
        auto talker = makeTalker();
        talker->GetImmediateDatas();  // four good connections; the fifth is the address change
        try {
            talker->ChangeIP({10, 0, 0, 2}, {255, 0, 0, 0}, {10, 0, 0, 1});
            ADD_FAILURE() << "a refused address change must not pass for done";
        } catch (const EAcceleroBox& e) {
            EXPECT_STREQ(e.what(), "Invalid ACK!");
        }
        EXPECT_EQ(talker->MessageError(), "");
        EXPECT_NO_THROW(talker->GetImmediateDatas());
    }
    EXPECT_FALSE(box.LastNewIPSet().has_value());
}

// After five good connections a failed exchange is tolerated: the worker goes
// on with a fresh connection, but the reading it spoilt is not stored as valid.
TEST_F(TalkerTest, ToleratedFaultMarksThatReadingInvalidOnly) {
    for (const BoxFault fault : {BoxFault::CloseEarly, BoxFault::ShortReply, BoxFault::Refuse}) {
        SCOPED_TRACE(int(fault));
        box.SetFault(BoxFault::None);
        auto talker = makeTalker();
        talker->GetImmediateDatas();
        talker->GetImmediateDatas();

        box.SetFault(fault, 1);
        EXPECT_THROW(talker->GetImmediateDatas(), EAcceleroBox);
        box.SetFault(BoxFault::None);
        TDataSetPeriodicAbsPos snap;
        EXPECT_TRUE(talker->GetAllData(snap));
        EXPECT_FALSE(snap.ValidData);
        EXPECT_EQ(talker->MessageError(), "");

        talker->GetImmediateDatas();
        EXPECT_TRUE(talker->GetAllData(snap));
        EXPECT_TRUE(snap.ValidData);
    }
}

// A command the caller stops waiting for leaves earlier data in the worker; a
// snapshot made of it is invalid. The worker recovers once the stalled
// exchange has timed out.
TEST_F(TalkerTest, CommandTimeOutMarksSnapshotInvalid) {
    // Long enough that the healthy exchanges never time out on a loaded machine.
    settings.CommandTimeoutMs = 300;
    settings.ReadTimeoutMs = 1500;
    auto talker = makeTalker();
    talker->GetImmediateDatas();
    talker->GetImmediateDatas();
    box.SetFault(BoxFault::Stall, 1);
    EXPECT_THROW(talker->GetImmediateDatas(), EAcceleroBox);
    TDataSetPeriodicAbsPos snap;
    EXPECT_TRUE(talker->GetAllData(snap));
    EXPECT_FALSE(snap.ValidData);

    EXPECT_TRUE(eventually([&] {
        try {
            talker->GetImmediateDatas();
            return true;
        } catch (const EAcceleroBox&) {
            return false;
        }
    }));
    EXPECT_TRUE(talker->GetAllData(snap));
    EXPECT_TRUE(snap.ValidData);
    EXPECT_EQ(talker->MessageError(), "");
}

TEST_F(TalkerTest, PollingPeriodIsNeverBelowOneSecond) {
    settings.MinPollIntervalMs = 1000;
    struct Case {
        std::uint16_t asked;
        int period;
    };
    for (const Case& c : {Case{0, 1000}, Case{250, 1000}, Case{1000, 1000}, Case{1001, 1001}, Case{2000, 2000}}) {
        auto talker = makeTalker();
        ASSERT_TRUE(talker->StartPooling(c.asked));
        EXPECT_EQ(talker->PollIntervalMs(), c.period) << c.asked;
        const auto t0 = std::chrono::steady_clock::now();
        talker->StopPooling();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 200ms);
        EXPECT_EQ(talker->PollIntervalMs(), 0);
    }
    // Polling again while the timer runs keeps it and takes the new period.
    auto talker = makeTalker();
    ASSERT_TRUE(talker->StartPooling(2000));
    ASSERT_TRUE(talker->StartPooling(3000));
    EXPECT_EQ(talker->PollIntervalMs(), 3000);
    talker->StopPooling();
    EXPECT_EQ(box.Connections(), 0);
}

TEST_F(TalkerTest, ImmediateReadingWhilePollingSendsNothing) {
    settings.MinPollIntervalMs = 1000;
    auto talker = makeTalker();
    ASSERT_TRUE(talker->StartPooling(60000));
    EXPECT_NO_THROW(talker->GetImmediateDatas());
    EXPECT_EQ(box.Connections(), 0);
    TDataSetPeriodicAbsPos snap;
    EXPECT_TRUE(talker->GetAllData(snap));
    EXPECT_FALSE(snap.ValidData);
}

TEST_F(TalkerTest, PollingStoresSnapshotsAndSurvivesToleratedFault) {
    // The invalid snapshot lives one period: long enough to be seen on a busy machine.
    settings.MinPollIntervalMs = 200;
    auto talker = makeTalker();
    talker->GetImmediateDatas();
    talker->GetImmediateDatas();
    box.SetSky(-1.2, -0.4, true, 0.8);
    const auto s1 = box.Sensor1Counts();
    ASSERT_TRUE(talker->StartPooling(0));

    TDataSetPeriodicAbsPos snap;
    ASSERT_TRUE(eventually([&] { return talker->GetAllData(snap) && snap.AcceleroDatas.Axe1.x == s1[0]; }));
    EXPECT_TRUE(snap.ValidData);

    box.SetFault(BoxFault::CloseEarly, 1);
    EXPECT_TRUE(eventually([&] { return talker->GetAllData(snap) && !snap.ValidData; }));
    EXPECT_TRUE(eventually([&] { return talker->GetAllData(snap) && snap.ValidData; }));
    EXPECT_EQ(talker->MessageError(), "");
    EXPECT_NE(talker->PollIntervalMs(), 0);
    talker->StopPooling();
}

TEST_F(TalkerTest, PollingStopsWhenTheBoxIsAbsent) {
    box.SetFault(BoxFault::Refuse);
    auto talker = makeTalker();
    ASSERT_TRUE(talker->StartPooling(0));
    ASSERT_TRUE(eventually([&] { return !talker->MessageError().empty(); }));
    TDataSetPeriodicAbsPos snap;
    EXPECT_FALSE(talker->GetAllData(snap));
    EXPECT_FALSE(snap.ValidData);
    EXPECT_EQ(talker->MessageError().rfind("Connect error : ", 0), 0u);
}

// A caller on the user interface's thread keeps its queue served while it
// waits for the box.
TEST_F(TalkerTest, MainThreadCallerKeepsServingItsQueue) {
    platform::QueueDispatcher ui;
    platform::setDispatcher(&ui);
    box.SetFault(BoxFault::SingleBytes);
    box.SetByteDelayMs(4);
    // The box posts to the queue when the request reaches it, so the talker
    // is waiting for the reply when the task arrives, however slow the machine.
    std::atomic<bool> posted{false}, served{false};
    box.SetMotorAngleSource(
        [&] {
            if (!posted.exchange(true)) ui.post([&] { served = true; });
            return sim::BoxMotorAngles{};
        },
        0.7);
    auto talker = makeTalker();
    talker->GetImmediateDatas();
    platform::setDispatcher(nullptr);
    EXPECT_TRUE(posted.load());
    EXPECT_TRUE(served.load());
}

}  // namespace
}  // namespace zarvik
