// The satellite pass loop against a host of its own, without a runner: at
// each tick the pass starts only through the host's compare-and-set, from the
// wait, while its move is still wanted and nothing holds it; whichever way the
// pass ends (the mount taken away, a drive fault, an abort, a breach), the
// loop hands over one end only, and never changes the mount's state itself.
#include "axis_control/runner/satellite_pass_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "axis_control/runner/satellite_pass_math.h"
#include "axis_control/timer/hires_timer.h"
#include "foundations/astro/astro_computations.h"

namespace zarvik {
namespace {

namespace fs = std::filesystem;

constexpr double kSecPerDay = 86400.0;

class TFakePassHost final : public TSatellitePassLoopHost {
public:
    std::atomic<TGlobalStatus> State{Gstat_WaitForSatellite};
    std::vector<std::pair<TGlobalStatus, TGlobalStatus>> Changes;
    std::atomic<bool> FaultPending{false};
    // A stop or another move's start holds the start's lock: the try fails.
    bool StartLockBusy = false;
    int StartsBegun = 0;
    int FaultsTaken = 0;
    int EndsPosted = 0;
    // Each tick's look at the pass waited for.
    std::function<void(bool Begins)> Looked;
    fs::path Folder;
    TMoveStartGate StartGate;
    TMoveEnds Ends;

    TAxisSingle* Axis(int) const override { return nullptr; }
    TGlobalStatus MountState() const override { return State.load(); }
    bool ChangeState(TGlobalStatus From, TGlobalStatus To) override {
        TGlobalStatus expected = From;
        if (!State.compare_exchange_strong(expected, To)) return false;
        Changes.emplace_back(From, To);
        return true;
    }
    void RetrieveInfos_ASTRO(Tinfos_Astro_Positionner& Infos) const override {
        Infos = {};
        Infos.HauteurApp = 0.8;
    }
    void StartPass(const std::function<void()>& Await, const std::function<bool()>& SetOut) override {
        ++StartsBegun;
        Await();
        if (StartLockBusy) return;
        StartGate.Run(SetOut);
    }
    void PassLooked(bool Begins) override {
        if (Looked) Looked(Begins);
    }
    bool DriveFaultPending() const override { return FaultPending.load(); }
    platform::TToldText DriveFaultTold() const override { return {"contrôleur muet", "drive silent"}; }
    void PassDriveFailed(int, const std::exception&) override { ++FaultsTaken; }
    void CompletedSatelliteTrack() override { ++EndsPosted; }
    void PassNotice(const platform::TToldText&) override {}
    std::string SatellitePassesFolder() const override { return Folder.string() + "/"; }
};

class SatellitePassLoop : public ::testing::Test {
protected:
    void SetUp() override {
        host.Folder = fs::temp_directory_path() /
                      ("zarvik_pass_loop_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(host.Folder);
        std::lock_guard g(ProcessRecordsLock());
        savedCheck = GeneralParameters.Enable_ElvChk;
        savedLimit = GeneralParameters.ELEV_Min_rad;
        savedMax = SatelliteCorrMaxArcmin;
        GeneralParameters.Enable_ElvChk = false;
        SatelliteCorrMaxArcmin = 120.0;
        PublishRecords();
        timer.SetInterval(10);
    }
    void TearDown() override {
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Enable_ElvChk = savedCheck;
            GeneralParameters.ELEV_Min_rad = savedLimit;
            SatelliteCorrMaxArcmin = savedMax;
            PublishRecords();
        }
        std::error_code ec;
        fs::remove_all(host.Folder, ec);
    }

    // A pass of Samples samples SpacingSec apart at 46° elevation, its first
    // one due FirstInSec from now (by default now), handed over and begun as
    // its own move (the wait).
    std::uint64_t beginPass(int Samples = 40, double SpacingSec = 0.25, double FirstInSec = -0.01) {
        TASatelliteTrackingStruc pass(static_cast<std::size_t>(Samples));
        const TDateTime now = NowUTC();
        for (int k = 0; k < Samples; ++k) {
            TSatelliteTrackingStruc& s = pass[static_cast<std::size_t>(k)];
            s.DateUTC = now + (k * SpacingSec + FirstInSec) / kSecPerDay;
            s.Azimuth = 1.0 + k * 1e-4;
            s.Elevation = 0.8;
        }
        loop.SetTrajectory("LOOPSAT", pass, false, UnknowSideOfPier, TSatelliteAxesReach{1e6, 1e6, 1e6});
        loop.Prepare();
        const std::uint64_t id = host.Ends.Begin(Order_CompleteSatellitesTrack);
        loop.Begin(id);
        return id;
    }

    TFakePassHost host;
    // An alt-azimuth mount north of the equator.
    TSatellitePassLoop loop{host, host.StartGate, host.Ends, {true, false, false, UnknowSideOfPier}};
    THiResTimer timer{"pass loop test"};
    bool savedCheck = false;
    double savedLimit = 0.0, savedMax = 0.0;
};

// What stands between the wait and the pass's start at its first due sample.
struct TStartCase {
    const char* Name;
    // Done after the pass's move began, before the tick.
    void (*Before)(TSatellitePassLoop& Loop, TFakePassHost& Host, std::uint64_t Pass);
    bool Starts;
    // The start's lock is held by a stop or another move's start meanwhile.
    bool StartLockHeld = false;
};

const TStartCase kStartCases[] = {
    {"nothing", [](TSatellitePassLoop&, TFakePassHost&, std::uint64_t) {}, true},
    {"a stop holds the pass", [](TSatellitePassLoop& L, TFakePassHost&, std::uint64_t) { L.Hold(); }, false},
    {"a brake ended its move",
     [](TSatellitePassLoop& L, TFakePassHost& H, std::uint64_t Pass) {
         H.Ends.End(Pass, TMoveEndReason::Stopped, "freinage d'urgence");
         EXPECT_TRUE(L.EndLive());
     },
     false},
    {"the command thread cancelled the wait", [](TSatellitePassLoop& L, TFakePassHost&, std::uint64_t) { L.Left(); },
     false},
    {"the start's lock is held", [](TSatellitePassLoop&, TFakePassHost&, std::uint64_t) {}, false, true},
};

TEST_F(SatellitePassLoop, StartsOnlyFromTheWaitWhileItsMoveIsStillWanted) {
    for (const TStartCase& c : kStartCases) {
        SCOPED_TRACE(c.Name);
        host.State = Gstat_WaitForSatellite;
        host.Changes.clear();
        const std::uint64_t pass = beginPass();
        // The last pass's log is kept until the next pass starts.
        const std::size_t logBefore = loop.Log().size();
        c.Before(loop, host, pass);
        host.StartLockBusy = c.StartLockHeld;
        loop.OnTimer(timer);
        host.StartLockBusy = false;
        if (c.Starts) {
            ASSERT_EQ(host.Changes.size(), 1u);
            EXPECT_EQ(host.Changes[0].first, Gstat_WaitForSatellite);
            EXPECT_EQ(host.Changes[0].second, Gstat_TrackSatellite);
            EXPECT_EQ(loop.Log().size(), 1u);  // its first sample applied in the same step
            EXPECT_FALSE(host.Ends.HasEnded(pass));
        } else {
            EXPECT_TRUE(host.Changes.empty());
            EXPECT_EQ(host.State.load(), Gstat_WaitForSatellite);
            EXPECT_EQ(loop.Log().size(), logBefore);
        }
        EXPECT_EQ(host.EndsPosted, 0);
        if (c.StartLockHeld) {
            // Looked at again at the next tick, which starts it.
            loop.OnTimer(timer);
            EXPECT_EQ(host.State.load(), Gstat_TrackSatellite);
            EXPECT_EQ(loop.Log().size(), 1u);
        }
        // The next pass's wait begins from a mount back at rest.
        loop.TakeEnd();
        loop.Left();
    }
}

// A look made before the first sample's date and held past it (a busy
// computer between the look and its step): that tick sends nothing, and the
// next one begins the pass through the one start, whose steps a stop, the
// brake or an order may come between (the held tick began it on its own).
TEST_F(SatellitePassLoop, BeginsOnlyThroughItsStartWhenALookIsHeldPastTheFirstSample) {
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    const std::uint64_t pass = beginPass(40, 0.25, 0.5);
    std::vector<bool> looks;
    host.Looked = [&](bool Begins) {
        looks.push_back(Begins);
        if (looks.size() == 1) std::this_thread::sleep_until(due + std::chrono::milliseconds(100));
    };
    loop.OnTimer(timer);
    ASSERT_EQ(looks, std::vector<bool>{false});
    EXPECT_EQ(host.StartsBegun, 0);
    EXPECT_EQ(host.State.load(), Gstat_WaitForSatellite);
    EXPECT_TRUE(loop.Log().empty());
    loop.OnTimer(timer);
    EXPECT_EQ(looks, (std::vector<bool>{false, true}));
    EXPECT_EQ(host.StartsBegun, 1);
    EXPECT_EQ(host.State.load(), Gstat_TrackSatellite);
    EXPECT_EQ(loop.Log().size(), 1u);
    EXPECT_FALSE(host.Ends.HasEnded(pass));
    loop.TakeEnd();
    loop.Left();
}

TEST_F(SatellitePassLoop, HandsOverOneEndWhicheverWayThePassEndsAndStopsItsTimer) {
    struct TEndCase {
        const char* Name;
        void (*End)(TSatellitePassLoop& Loop, TFakePassHost& Host);
        // The mount's state the loop leaves (it never changes it on its way out).
        TGlobalStatus StateAfter;
        // The pass's move as the loop leaves it (None: not ended, left to the
        // command thread, which takes the end posted).
        TMoveEndReason MoveEnd;
        bool Posted;
        // Why the loop ended it, and the abort, as the command thread takes them.
        TMoveEndReason LoopEnd;
        bool Aborted;
    };
    const TEndCase cases[] = {
        {"another order took the mount", [](TSatellitePassLoop&, TFakePassHost& H) { H.State = Gstat_Stopped; },
         Gstat_Stopped, TMoveEndReason::Stopped, false, TMoveEndReason::None, false},
        {"a drive fault", [](TSatellitePassLoop&, TFakePassHost& H) { H.FaultPending = true; }, Gstat_TrackSatellite,
         TMoveEndReason::MountLost, true, TMoveEndReason::MountLost, false},
        {"an abort", [](TSatellitePassLoop& L, TFakePassHost&) { L.Abort(); }, Gstat_TrackSatellite,
         TMoveEndReason::None, true, TMoveEndReason::None, true},
        {"the elevation limit at the next sample",
         [](TSatellitePassLoop&, TFakePassHost&) {
             std::lock_guard g(ProcessRecordsLock());
             GeneralParameters.Enable_ElvChk = true;
             GeneralParameters.ELEV_Min_rad = 1.0;
             PublishRecords();
         },
         Gstat_TrackSatellite, TMoveEndReason::None, true, TMoveEndReason::Stopped, false},
    };
    for (const TEndCase& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Enable_ElvChk = false;
            PublishRecords();
        }
        host.State = Gstat_WaitForSatellite;
        host.FaultPending = false;
        host.EndsPosted = 0;
        const std::uint64_t pass = beginPass();
        timer.SetEnabled(true);  // no handler: the test ticks the loop itself
        loop.OnTimer(timer);
        ASSERT_EQ(host.State.load(), Gstat_TrackSatellite);
        ASSERT_EQ(loop.Log().size(), 1u);
        host.Changes.clear();
        // The start's steps (the tests' hook) are taken at the pass's start only.
        const int startsBegun = host.StartsBegun;
        c.End(loop, host);
        // Ticks as the timer gives them, until the loop stops it (a sample
        // falls due every 0.25 s), within a bound.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (timer.Enabled() && std::chrono::steady_clock::now() < giveUp) {
            loop.OnTimer(timer);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(timer.Enabled());
        timer.SetEnabled(false);

        EXPECT_TRUE(host.Changes.empty());
        EXPECT_EQ(host.StartsBegun, startsBegun);
        EXPECT_EQ(host.State.load(), c.StateAfter);
        EXPECT_FALSE(loop.Live());
        EXPECT_EQ(host.EndsPosted, c.Posted ? 1 : 0);
        const std::optional<TMoveEnd> end = host.Ends.Find(pass);
        ASSERT_TRUE(end);
        if (c.MoveEnd == TMoveEndReason::None) {
            EXPECT_FALSE(end->Ended());
        } else {
            EXPECT_EQ(end->Reason, c.MoveEnd);
        }
        EXPECT_EQ(loop.EndShown().empty(), c.LoopEnd == TMoveEndReason::None);
        if (c.LoopEnd == TMoveEndReason::MountLost) {
            EXPECT_EQ(loop.EndShown(), "drive silent");
        }
        const TSatellitePassEnd taken = loop.TakeEnd();
        EXPECT_EQ(taken.Reason, c.LoopEnd);
        EXPECT_EQ(taken.Aborted, c.Aborted);
        // Both CSV logs were written as the pass ended.
        int logs = 0;
        for (const auto& f : fs::directory_iterator(host.Folder))
            if (f.path().filename().string().find("LOOPSAT") != std::string::npos) ++logs;
        EXPECT_EQ(logs, 2);
        fs::remove_all(host.Folder);
        fs::create_directories(host.Folder);
    }
}

// A status read falling due shortly before a sample steps aside for it and
// goes on as soon as the loop tells it there is nothing more to wait for:
// the sample's speeds have gone out, or the pass will send none (held by a
// stop, aborted, left, braked, the mount taken by another order). Samples
// 3 s apart, the read asked 1.2 s before the next one: told 0.1 s in, it goes
// on then, not at the sample's date; told nothing, it waits half the
// spacing past that date and no longer.
TEST_F(SatellitePassLoop, AStatusReadSteppingAsideGoesOnAsSoonAsTheLoopTellsIt) {
    using namespace std::chrono;
    constexpr double kSpacingSec = 3.0, kAheadSec = 1.2;
    struct TReleaseCase {
        const char* Name;
        // Done on another thread (none: nothing happens), at the sample's date
        // when AtTheDate, else 0.1 s after the read began to step aside.
        void (*Release)(TSatellitePassLoop& Loop, TFakePassHost& Host, THiResTimer& Timer);
        bool AtTheDate = false;
    };
    const TReleaseCase cases[] = {
        {"the sample's speeds go out",
         [](TSatellitePassLoop& L, TFakePassHost&, THiResTimer& T) { L.OnTimer(T); }, true},
        {"a stop holds the pass", [](TSatellitePassLoop& L, TFakePassHost&, THiResTimer&) { L.Hold(); }},
        {"the pass is aborted", [](TSatellitePassLoop& L, TFakePassHost&, THiResTimer&) { L.Abort(); }},
        {"the command thread left the pass", [](TSatellitePassLoop& L, TFakePassHost&, THiResTimer&) { L.Left(); }},
        {"a brake ended its live span",
         [](TSatellitePassLoop& L, TFakePassHost&, THiResTimer&) { EXPECT_TRUE(L.EndLive()); }},
        {"another order took the mount",
         [](TSatellitePassLoop& L, TFakePassHost& H, THiResTimer&) {
             H.State = Gstat_SlewingTo;
             L.MountStateChanged();
         }},
        {"nothing comes", nullptr},
    };
    {
        // A sample more than half the spacing ahead leaves the read alone.
        beginPass(5, kSpacingSec, 2.8 - kSpacingSec);
        loop.OnTimer(timer);
        ASSERT_EQ(host.State.load(), Gstat_TrackSatellite);
        const auto asked = steady_clock::now();
        loop.StepAsideForSample();
        EXPECT_LT(duration<double>(steady_clock::now() - asked).count(), 0.5);
        loop.TakeEnd();
        loop.Left();
    }
    for (const TReleaseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        host.State = Gstat_WaitForSatellite;
        // Sample 0 is due already: the first tick starts the pass and sends
        // it; sample 1 falls due kAheadSec from now.
        beginPass(5, kSpacingSec, kAheadSec - kSpacingSec);
        timer.SetEnabled(true);
        loop.OnTimer(timer);
        ASSERT_EQ(host.State.load(), Gstat_TrackSatellite);
        ASSERT_EQ(loop.Log().size(), 1u);
        const TDateTime due = loop.Trajectory()[1].DateUTC;

        const auto asked = steady_clock::now();
        const auto dueAt =
            asked + duration_cast<steady_clock::duration>(duration<double>((due - NowUTC()) * kSecPerDay));
        std::atomic<steady_clock::time_point> releasedAt{steady_clock::time_point{}};
        std::thread releaser;
        if (c.Release)
            releaser = std::thread([&] {
                std::this_thread::sleep_until(c.AtTheDate ? dueAt - milliseconds(5) : asked + milliseconds(100));
                releasedAt = steady_clock::now();
                c.Release(loop, host, timer);
            });
        loop.StepAsideForSample();
        const auto back = steady_clock::now();
        if (releaser.joinable()) releaser.join();

        const auto sec = [](steady_clock::duration d) { return duration<double>(d).count(); };
        if (c.Release) {
            ASSERT_NE(releasedAt.load(), steady_clock::time_point{});
            // It stepped aside until told...
            EXPECT_GE(back, releasedAt.load()) << "went on " << sec(releasedAt.load() - back) << " s before";
            // ...and went on when told, not at the sample's date or after.
            EXPECT_LT(sec(back - releasedAt.load()), 0.5)
                << "went on " << sec(back - dueAt) << " s from the sample's date";
        } else {
            // Half the spacing past the sample's date, as before.
            EXPECT_GE(sec(back - dueAt), kSpacingSec / 2.0 - 0.02);
            EXPECT_LT(sec(back - dueAt), kSpacingSec / 2.0 + 1.5);
        }
        if (c.AtTheDate) {
            EXPECT_EQ(loop.Log().size(), 2u);  // the sample it stepped aside for
        }
        timer.SetEnabled(false);
        loop.TakeEnd();
        loop.Left();
    }
}

}  // namespace
}  // namespace zarvik
