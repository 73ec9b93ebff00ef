// The command thread's own rules at the seams between its threads, on two
// simulated drives whose clock runs 50 times faster than the wall clock: one
// fault path for a failed drive exchange, aborts that stop, moves that end,
// and the end reason of every move.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/settings/stored_positions.h"
#include "motion_link/pmd_commands.h"
#include "simulated_drives_fixture.h"

namespace zarvik::test {
namespace {

using namespace std::chrono_literals;

double FastClock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count() * 50.0;
}

sim::SimulatedDrive::Options FastDrive() {
    sim::SimulatedDrive::Options o;
    o.clock = FastClock;
    return o;
}

class CommandThreadRules : public SimulatedDrivesHarness {
protected:
    CommandThreadRules() : SimulatedDrivesHarness(FastDrive(), FastDrive()) {}

    void SetUp() override {
        SimulatedDrivesHarness::SetUp();
        Tinfos_Astro_Positionner last;
        last.DateUTC = NowUTC();
        last.GermanSideCurrent = EastSideOfPier;
        SaveLastKnownInfos(TAxisInfosData{}, TAxisInfosData{}, last);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.GermanSetup.Degt_Est_Min = 0;
            GeneralParameters.GermanSetup.Degt_West_Min = 0;
            GeneralParameters.ParkInfos.AHPark = 0.0;
            GeneralParameters.ParkInfos.DecPark = 1.2;
            GeneralParameters.ParkInfos.WasParked = false;
            GeneralParameters.Enable_ElvChk = false;
            param.GenParam = GeneralParameters;
        }
        param.GenParam.GermanSetup.GermanSideDefineEncDir = EastSideOfPier;
        markPoweredAndPhased();
    }
    void TearDown() override {
        sim1.clearFaults();
        sim2.clearFaults();
        SimulatedDrivesHarness::TearDown();
    }

    // Connects; with a fault handler the window's part is played by the test.
    void start(bool faultHandler = false) {
        allStarted.ResetEvent();
        makeRunner();
        runner->TimerPeriodOverrideMs = 50;
        runner->RateUpdatePeriodSec = 0.1;
        if (faultHandler)
            runner->OnDriveFault = [this](TAxisThreadRunner& r) {
                std::lock_guard g(lock);
                events.push_back("OnDriveFault");
                faultAxes.push_back(r.DriveFaultAxis());
            };
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    }
    std::size_t count(const std::string& event) {
        const auto ev = eventList();
        return static_cast<std::size_t>(std::count(ev.begin(), ev.end(), event));
    }
    bool bothAtRest() { return sim1.axisState(0).velocity == 0.0 && sim2.axisState(0).velocity == 0.0; }
    bool zeroVelocitySent(sim::SimulatedDrive& s) {
        for (const auto& r : s.history())
            if (r.opcode == PMDOpcode::SetVelocity && r.data.size() == 2 && r.data[0] == 0 && r.data[1] == 0)
                return true;
        return false;
    }
    // A place some hours east of the meridian: a German mount on the east
    // side flips west to reach it.
    void eastTarget(double& ra, double& dec, double hours = 2.0) {
        ra = LocalSiderealTime(NowUTC(), TWestLongitude{param.GenParam.Longitude_Rad}) + HoursToRad(hours);
        NormalizeAngle2Pi(ra);
        dec = 0.3;
    }
    TMoveEndReason waitEnd(std::uint64_t id, std::chrono::milliseconds timeout = 20s) {
        TMoveEndReason r = TMoveEndReason::None;
        serveUntil([&] { return (r = runner->MoveEndOf(id).Reason) != TMoveEndReason::None; }, timeout);
        return r;
    }

    std::vector<int> faultAxes;
};

// ---------------------------------------------------------------- one fault path

// A failed drive exchange on any thread stops what still answers and hands
// the fault, naming its axis, to the window's restart budget; the connection
// stays for the restart to use.
TEST_F(CommandThreadRules, AFailedDriveExchangeTakesTheFaultPathNamingItsAxis) {
    struct Case {
        const char* name;
        bool midSlew;  // else: a power loss while tracking
    };
    const Case cases[] = {
        {"drive falls silent mid-slew (end-of-move watcher)", true},
        {"drive loses its power while tracking (status tick)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(true);
        std::uint64_t id = 0;
        if (c.midSlew) {
            double ra, dec;
            eastTarget(ra, dec);
            id = runner->MoveTo(ra, dec);
            ASSERT_TRUE(serveUntil([&] {
                return runner->GlobalStatus.load() == Gstat_SlewingTo && sim1.axisState(0).velocity != 0.0 &&
                       sim2.axisState(0).velocity != 0.0;
            }));
        } else {
            ASSERT_TRUE(serveUntil([&] { return sim1.axisState(0).velocity > 0.0; }));
        }
        sim1.clearHistory();
        if (c.midSlew)
            sim2.injectFault(sim::SimFault::Silent, 1'000'000);
        else
            sim2.powerCycle();
        ASSERT_TRUE(serveUntil([&] { return count("OnDriveFault") == 1; }, 30s));
        {
            std::lock_guard g(lock);
            EXPECT_EQ(faultAxes, std::vector<int>{2});
        }
        EXPECT_TRUE(runner->DriveFaultPending());
        EXPECT_NE(runner->DriveFaultText(), "");
        // The axis that still answers was stopped, and nothing ended the connection.
        EXPECT_TRUE(zeroVelocitySent(sim1));
        EXPECT_TRUE(serveUntil([&] { return sim1.axisState(0).velocity == 0.0; }));
        EXPECT_FALSE(runner->Finished());
        EXPECT_EQ(count("OnDisConnectError"), 0u);
        if (id != 0) {
            EXPECT_EQ(runner->MoveEndOf(id).Reason, TMoveEndReason::MountLost);
        }
        // Reported once: the next ticks do not report it again.
        serveUntil([] { return false; }, 300ms);
        EXPECT_EQ(count("OnDriveFault"), 1u);

        sim2.clearFaults();
        runner.reset();
        {
            std::lock_guard g(lock);
            events.clear();
            faultAxes.clear();
        }
        markPoweredAndPhased();
    }
}

}  // namespace
}  // namespace zarvik::test
