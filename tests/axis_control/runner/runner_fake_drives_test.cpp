// The command thread over two recording drives: start-up paths, the order
// loop, the order operations' filters, errors, live tuning and rate choice.
#include "tests/support/source_path.h"
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cmath>
#include <thread>

#include "../axis/fake_axis_drive.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/settings/hardware_settings.h"
#include "foundations/settings/stored_positions.h"
#include <filesystem>
#include "runner_fixture.h"

#include "foundations/records/minor_body_records.h"

namespace zarvik::test {
namespace {

// The fixture puts a FakeAxisDrive behind each axis of the runner. A test sets prepare to shape
// the drives, builds the runner with factory(), connects, then reads through d1 and d2 what the
// drives recorded. The order matters: prepare is read when a drive is created, so a change made
// after that reaches no drive already built.
class RunnerOnFakes : public RunnerHarness {
protected:
    void SetUp() override {
        RunnerHarness::SetUp();
        // Drives that stayed powered and phased: the resume start.
        prepare = [](FakeAxisDrive& d, int) {
            d.resetOccured = false;
            d.phased = true;
        };
    }
    // The returned function looks prepare up when it is called, not when factory() is called. It
    // captures the fixture itself, so it must not outlive it.
    TDriveFactory factory() {
        return [this](int n) {
            auto d = std::make_unique<FakeAxisDrive>();
            // The drive is shaped before its address is stored, so a test that sees a non-null d1
            // or d2 finds it already prepared.
            if (prepare) prepare(*d, n);
            (n == 1 ? d1 : d2).store(d.get());
            // Ownership leaves with the returned pointer; d1 and d2 only observe, and are good for
            // as long as the drive's new owner keeps it.
            return d;
        };
    }
    // A failed ASSERT leaves this helper only, not the calling test. The empty error text is
    // checked as well because connect() can be true for a start that fails, as the failing-axis
    // test shows.
    void connectResumed() {
        makeRunner(factory());
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
    }
    // True once the command thread has finished by itself, with no call to Disconnect().
    bool ended() {
        return serveUntil([&] { return runner->Finished(); });
    }
    static std::size_t countOf(const std::vector<std::string>& v, const std::string& what) {
        return static_cast<std::size_t>(std::count(v.begin(), v.end(), what));
    }

    // Called by the factory with the new drive and its axis number. A test that assigns it
    // replaces the resume set-up of SetUp() altogether, so it must set again the flags it still
    // needs.
    std::function<void(FakeAxisDrive&, int)> prepare;
    // Null until the factory has made that axis's drive, which lets a test prove that an axis was
    // never reached. Atomic because the drive may be created on another thread than the one
    // reading here.
    std::atomic<FakeAxisDrive*> d1{nullptr}, d2{nullptr};
};

TEST_F(RunnerOnFakes, ResumeStartReachesTheOrderLoopAndEndsCleanly) {
    {
        // The inner block gives the lock back before connecting, so the start-up can take it.
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.startupMount = Use_Absolute;  // without rings: resumes, and is stored as unpark
        PublishRecords();
    }
    connectResumed();
    // The whole list is compared, so an extra event, such as a model load error, fails the test as
    // a missing one would.
    EXPECT_EQ(eventListOnceItHas(3), (std::vector<std::string>{"OnConnect_Axis1", "OnConnect_Axis2", "OnReadyToSlew"}));
    // The start ends tracking, with nothing to tell the user.
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Tracking);
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Tracking);
    EXPECT_TRUE(shownErrorList().empty());
    // Stored just after the start-up has been signalled.
    EXPECT_TRUE(serveUntil([] {
        // The lock is taken afresh at each poll and released between polls; holding it over the
        // wait would keep out the thread that has to store the new value.
        std::lock_guard g(ProcessRecordsLock());
        return GeneralParameters.startupMount == Use_Unpark;
    }));
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    EXPECT_TRUE(astro.Calibrated);
    // The double records arguments as double, hence the cast of the enumerator; index 2 is the
    // third argument.
    EXPECT_EQ(d1.load()->last("InitializeION")->args[2], double(AutoReset));
    // The resume sets the position-error limit per the settings (off here).
    EXPECT_TRUE(d1.load()->last("Disable_PositionErrorLimit"));
    EXPECT_TRUE(d2.load()->last("Disable_PositionErrorLimit"));

    // Snapshots are refreshed by the status timer.
    ASSERT_TRUE(serveUntil([&] {
        // Declared inside the poll, so a date left by an earlier try cannot count: both axes must
        // show one in the same pass.
        TAxisInfosData a, b;
        runner->RetrieveInfosAXIS(a, b);
        return a.DateUTC > 0 && b.DateUTC > 0;
    }));

    // Disconnect() returns with the thread already ended: the checks that follow read the final
    // state at once, without polling.
    runner->Disconnect();
    EXPECT_TRUE(runner->Finished());
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_OFFLINE);
    EXPECT_EQ(eventList().back(), "OnDisConnect");
    EXPECT_EQ(countOf(eventList(), "OnDisConnectError"), 0u);
    // Timers are gone before the links close: nothing reaches a drive after its close.
    for (FakeAxisDrive* d : {d1.load(), d2.load()}) {
        const auto names = d->names();
        // Last place and a count of one together show that no command followed the close and that
        // the link was closed once.
        ASSERT_EQ(names.back(), "CloseAllComs");
        EXPECT_EQ(std::count(names.begin(), names.end(), "CloseAllComs"), 1);
    }
    // The drives' records are read before this line, since the drives were handed over to the
    // runner and may go with it.
    runner.reset();
    EXPECT_TRUE(die.IsSet());
}

// The resume takes the last known position as its reference, through the
// pointing model when one is in use.
TEST_F(RunnerOnFakes, ResumeTakesTheLastKnownPositionAsReference) {
    TAxisInfosData a1, a2;
    // The two counts differ in size and sign, so swapped axes or a lost sign would show in the
    // reference.
    a1.CodeurCount = 1234;
    a2.CodeurCount = -567;
    Tinfos_Astro_Positionner stored;
    // A quarter of a day, like 1.0 and 0.5 below, is held exactly by a double, so the values can
    // be compared with EXPECT_EQ after being stored and read back.
    stored.DateUTC = 46000.25;
    stored.Alpha_AppNFlip = 1.0;
    stored.Delta_AppNFlip = 0.5;
    stored.GermanSideCurrent = WestSideOfPier;

    // Two steps up from this source file: the first parent_path() gives the runner directory, the
    // second axis_control, under which pointing_model/fixtures lies.
    const std::string model =
        (zarvik_test::SourcePath(__FILE__).parent_path().parent_path() / "pointing_model" / "fixtures" /
         "eq_versioned_german_crlf.cor")
            .string();
    for (bool withModel : {false, true}) {
        SCOPED_TRACE(withModel ? "with the pointing model" : "without a model");
        // Stored again each time: a connected runner stores its position at every status read.
        SaveLastKnownInfos(a1, a2, stored);
        // The event list and the start signal belong to the fixture, not to the runner, so what
        // the first pass left there has to be cleared before the second.
        events.clear();
        allStarted.ResetEvent();
        TpointingModelSetup setup;
        setup.Enabled = withModel;
        setup.GermanMount = true;
        setup.FileParams = model;
        {
            std::lock_guard g(ProcessRecordsLock());
            PointingModelSettingsEQ = setup;
            PublishRecords();
        }
        makeRunner(factory());
        // The runner is given the same set-up as the published settings, and before connect(), so
        // the model is in place when the start works out the reference.
        runner->SetPointingModelSetupEQ(setup);
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        EXPECT_EQ(countOf(eventList(), "ONPOMLoadError"), 0u);
        const TReferenceAstro_Pos ref = runner->GetReferenceCal();
        EXPECT_EQ(ref.DateRef, 46000.25);
        EXPECT_EQ(ref.Axes1_Encoder, 1234);
        EXPECT_EQ(ref.Axes2_Encoder, -567);
        EXPECT_EQ(ref.PierSideRef, WestSideOfPier);
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        EXPECT_TRUE(astro.Calibrated);
        EXPECT_EQ(astro.GermanSideCurrent, WestSideOfPier);
        EXPECT_EQ(astro.PointingModelLoaded, withModel);
        // With no model the stored place must come through unchanged, so the comparison is exact;
        // with one, the expected place is computed apart from the runner.
        if (!withModel) {
            EXPECT_EQ(ref.Alpha_App, 1.0);
            EXPECT_EQ(ref.Delta_App, 0.5);
        } else {
            // The raw place the model says the mount points at for that observed place.
            TPointingModelRunner oracle(setup);
            // A separate model object reads the same file and inverts the correction for the
            // stored pier side and place (1.0, 0.5), which gives the expected reference without
            // going through the runner.
            oracle.LoadCorrectionList(model);
            double ra = 0, dec = 0, dra = 0, ddec = 0;
            oracle.PointingModel_CorrectionInverse(WestSideOfPier, 1.0, 0.5, ra, dec, dra, ddec);
            EXPECT_NEAR(ref.Alpha_App, ra, 1e-6);
            EXPECT_NEAR(ref.Delta_App, dec, 1e-6);
            // Guards the two checks above: if the model changed nothing, they would also pass on a
            // runner that ignored it.
            EXPECT_GT(std::fabs(ref.Alpha_App - 1.0) + std::fabs(ref.Delta_App - 0.5), 1e-7);
        }
        runner.reset();
    }
}

TEST_F(RunnerOnFakes, FailingFirstAxisEndsTheThreadWithTheDriveText) {
    // This replaces the resume set-up too: the second axis gets no preparation, and the first only
    // its failing command.
    prepare = [](FakeAxisDrive& d, int n) {
        if (n == 1) d.failOn = {"InitializeION"};
    };
    makeRunner(factory());
    std::atomic<bool> terminated{false};
    // Set before connect(), so the notice is in place even if the thread ends at once.
    runner->OnTerminate = [&](TAxisThreadRunner&) {
        EXPECT_TRUE(platform::dispatcher().onMainThread());
        terminated = true;
    };
    // True although the start fails: the outcome is read from Finished(), AxisConError, the status
    // and the error text, not from this result.
    ASSERT_TRUE(connect());
    ASSERT_TRUE(ended());
    // The window also learns of the end from the thread's own termination notice.
    EXPECT_TRUE(serveUntil([&] { return terminated.load(); }));
    EXPECT_EQ(runner->AxisConError.load(), 1);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_ConnexionErr);
    // The text carries both the failing drive command and the axis it was sent to.
    EXPECT_NE(runner->ErrorMessage().find("[InitializeION->Alpha]"), std::string::npos) << runner->ErrorMessage();
    EXPECT_EQ(eventList(), (std::vector<std::string>{"OnConnect_Error"}));
    // The start stops at the first axis, before a drive for the second is even asked for.
    EXPECT_EQ(d2.load(), nullptr);
}

TEST_F(RunnerOnFakes, LoopNotHoldingBrakesBothAxesAndEndsTheStart) {
    // Only the second axis reports the motion error, yet both must be braked below: one axis that
    // does not hold stops the whole mount.
    prepare = [](FakeAxisDrive& d, int n) {
        d.resetOccured = false;
        if (n == 2) d.events.MotionError = true;
    };
    makeRunner(factory());
    ASSERT_TRUE(connect());
    ASSERT_TRUE(ended());
    EXPECT_EQ(runner->ErrorMessage(),
              "!! ERREUR !! Contrôleur (Delta) : problème de dépassement de l'erreur de trajectoire admissible "
              "(choc ou butée ?) !");
    for (FakeAxisDrive* d : {d1.load(), d2.load()}) {
        ASSERT_TRUE(d->last("SetBrakeStatus"));
        EXPECT_EQ(d->last("SetBrakeStatus")->args[0], double(Break_enabled));
    }
    // Both axes did connect, so the start ends as a disconnection followed by its error notice,
    // and OnReadyToSlew never comes.
    EXPECT_EQ(eventList(), (std::vector<std::string>{"OnConnect_Axis1", "OnConnect_Axis2", "OnDisConnect",
                                                     "OnDisConnectError"}));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_OFFLINE);
}

TEST_F(RunnerOnFakes, StartsThatCannotRunAreRefusedWithTheirText) {
    // Each row gives the state of the drives at power-up and a part of the refusal expected; a new
    // case needs only a new row.
    const struct {
        const char* what;
        bool reset, phased;
        const char* text;
    } cases[] = {
        {"marker lost, no other means", false, false,
         "Erreur, ne peut démarrer, la configuration de démarrage est invalide !"},
    };
    for (const auto& c : cases) {
        events.clear();
        // Holds the current row by reference, which is sound because the runner is destroyed at
        // the end of the same pass.
        prepare = [&](FakeAxisDrive& d, int) {
            d.resetOccured = c.reset;
            d.phased = c.phased;
        };
        allStarted.ResetEvent();
        makeRunner(factory());
        ASSERT_TRUE(connect()) << c.what;
        ASSERT_TRUE(ended()) << c.what;
        // The text is searched for, not compared whole, as the message may carry more around it.
        EXPECT_NE(runner->ErrorMessage().find(c.text), std::string::npos) << c.what << ": " << runner->ErrorMessage();
        EXPECT_EQ(eventList().back(), "OnDisConnectError") << c.what;
        runner.reset();
    }
}

// The demo's box start-up kept after the mount was changed to alt-azimuth:
// refused, naming the setting to change, in the interface language too.
TEST_F(RunnerOnFakes, AStartUpTheMountCannotUseNamesTheSettingToChange) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Altaz_Mount;
        GeneralParameters.startupMount = Use_Acceleros;
        PublishRecords();
    }
    // The same mount and start-up are put in the shared records and in param, so the two sources
    // do not contradict each other.
    param.GenParam.MounType = Altaz_Mount;
    param.GenParam.startupMount = Use_Acceleros;
    makeRunner(factory());
    ASSERT_TRUE(connect());
    ASSERT_TRUE(ended());
    // Three parts are looked for in turn: the general refusal, the reason that applies to this
    // mount, and the menu entry where the user can change it.
    const std::string error = runner->ErrorMessage();
    EXPECT_NE(error.find("la configuration de démarrage est invalide"), std::string::npos) << error;
    EXPECT_NE(error.find("Une monture altazimutale ne peut démarrer avec le module de positionnement absolu"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("Configuration > « Mode de démarrage de la monture »"), std::string::npos) << error;
    EXPECT_EQ(eventList().back(), "OnDisConnectError");
}

TEST_F(RunnerOnFakes, OnlyTheLastUserOrderPostedBeforeTheLoopIsTaken) {
    makeRunner(factory());
    // Both orders are posted with no thread yet to take them, so the second finds the first still
    // waiting and replaces it.
    runner->MoveTo(1.0, 0.5);
    runner->ParkTo(0.25, 0.75);
    ASSERT_TRUE(connect());
    // Waiting for an empty queue as well as a taken order matters: had the slew been kept too, it
    // would show in the list compared next.
    ASSERT_TRUE(serveUntil([&] { return !takenOrders().empty() && runner->PendingOrders().empty(); }));
    EXPECT_EQ(takenOrders(), (std::vector<TOrderExec>{Order_Park}));
    {
        // The list of taken orders is shared with the command thread, so its arguments are read
        // under the lock.
        std::lock_guard g(lock);
        EXPECT_EQ(taken.back().Args.A, 0.25);
        EXPECT_EQ(taken.back().Args.B, 0.75);
    }
    // The park starts (these drives never report the end of a move).
    ASSERT_TRUE(serveUntil([&] { return countOf(eventList(), "OnStartPark") == 1u; }));
    EXPECT_FALSE(runner->Finished());
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_ParkingTo);
    EXPECT_EQ(countOf(eventList(), "OnStartSlew"), 0u);
    // The slew target stays what MoveTo stored.
    double ra, dec, az, elv;
    // MoveTo stores its target when called, apart from the queued order. Dropping the order leaves
    // (1.0, 0.5) in place, and the park's 0.25 and 0.75 do not overwrite it.
    runner->GetDestinations(ra, dec, az, elv);
    EXPECT_EQ(ra, 1.0);
    EXPECT_EQ(dec, 0.5);
}

TEST_F(RunnerOnFakes, OrderOperationsFilterOnTheMountState) {
    connectResumed();
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    // The status is written by hand to put the mount in the state wanted. Each operation checks it
    // when called, so an order that does not fit never enters the queue and the emptiness can be
    // checked at once.
    runner->GlobalStatus = Gstat_Stopped;
    runner->DO_UnPark();       // not parked
    runner->StopSideralMvt();  // not tracking
    EXPECT_TRUE(runner->PendingOrders().empty());
    runner->GlobalStatus = Gstat_Tracking;
    runner->ReturnSideralMvt();  // already tracking
    runner->DoStopSlewing();     // no slew to stop: nothing reaches the axes
    EXPECT_TRUE(runner->PendingOrders().empty());
    runner->GlobalStatus = Gstat_Stopped;
    runner->ReturnSideralMvt();
    runner->StopMountSafety();
    // Unlike a slew followed by a park, these two orders do not replace each other: both must be
    // taken.
    ASSERT_TRUE(serveUntil([&] { return takenOrders().size() == 2; }));
    auto t = takenOrders();
    // The sequence in which the loop takes them is not under test. Sorting follows the
    // enumerators' values, so the expected list has to be written in that order.
    std::sort(t.begin(), t.end());
    EXPECT_EQ(t, (std::vector<TOrderExec>{Order_SideralStrack, Order_StopLimits}));
}

// Every order reaches the loop; work of later stages is refused clearly and
// the connection goes on; tracking orders reach the axes.
TEST_F(RunnerOnFakes, EveryOrderIsTakenAndWorkNotYetOfferedIsRefusedClearly) {
    connectResumed();
    const struct {
        const char* what;
        std::function<void(TAxisThreadRunner&)> post;
        TOrderExec order;
        const char* refusal;  // nullptr: handled here
        // The status expected once the order is done. The default suits the rows that leave the
        // mount standing still; only the tracking row names another.
        TGlobalStatus after = Gstat_Stopped;
    } cases[] = {
        {"tracking", [](TAxisThreadRunner& r) { r.ReturnSideralMvt(); }, Order_SideralStrack, nullptr, Gstat_Tracking},
        {"limit", [](TAxisThreadRunner& r) { r.StopMountSafety(); }, Order_StopLimits, nullptr},
        // No pass under way: nothing to cancel or end, the mount stays as it is.
        {"pass wait abort", [](TAxisThreadRunner& r) { r.AbortPrepareForSatelliteTrack(); },
         Order_AbortSatellitesWait, nullptr},
        {"pass complete", [](TAxisThreadRunner& r) { r.CompletedSatelliteTrack(); }, Order_CompleteSatellitesTrack,
         nullptr},
        {"pass abort", [](TAxisThreadRunner& r) { r.AbortSatelliteTrack(); }, Order_AbortSatellitesSlew, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each order is posted from a mount standing still.
        runner->GlobalStatus = Gstat_Stopped;
        // The lists grow from row to row, so each row is measured against the counts noted just
        // before its order is posted.
        const std::size_t before = takenOrders().size();
        const std::size_t shownBefore = shownErrorList().size();
        c.post(*runner);
        ASSERT_TRUE(serveUntil([&] { return takenOrders().size() == before + 1 && runner->PendingOrders().empty(); }));
        EXPECT_EQ(takenOrders().back(), c.order);
        if (c.refusal) {
            ASSERT_TRUE(serveUntil([&] { return shownErrorList().size() == shownBefore + 1; }));
            EXPECT_NE(shownErrorList().back().find(c.refusal), std::string::npos) << shownErrorList().back();
        } else {
            // The condition is never true, so this simply serves for the full 20 ms and gives a
            // late error time to appear; the result is ignored on purpose.
            serveUntil([] { return false; }, std::chrono::milliseconds(20));
            EXPECT_EQ(shownErrorList().size(), shownBefore);
        }
        EXPECT_FALSE(runner->Finished());
        // The status is polled because it may change a little after the order has been taken from
        // the queue.
        EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == c.after; }));
    }
    EXPECT_EQ(countOf(eventList(), "OnDisConnectError"), 0u);
}

TEST_F(RunnerOnFakes, MovingOrdersAreDroppedOnceADisconnectionBegan) {
    connectResumed();
    // Set by hand so that the orders meet a disconnection under way while the thread is in fact
    // still running.
    runner->GlobalStatus = Gstat_DisConnecting;
    runner->MoveTo(1.0, 1.0);
    runner->ParkTo(1.0, 1.0);
    runner->PerformFindHome();
    EXPECT_TRUE(runner->PendingOrders().empty());
    runner->Disconnect();
    // Checked after the end as well: an order that had slipped through would have been taken by
    // the loop in the meantime.
    EXPECT_EQ(takenOrders(), std::vector<TOrderExec>{});
    runner->StopMountSafety();  // after the end: nothing is queued for a thread that is gone
    EXPECT_TRUE(runner->PendingOrders().empty());
}

TEST_F(RunnerOnFakes, FatalErrorOrderEndsTheThreadOnItsText) {
    connectResumed();
    // The text is stored first and the order posted after it, so the thread finds the cause
    // already there when it ends.
    runner->SetErrorMessage("OnTimerFastStatus-> Erreur fatale : essai");
    runner->DoDisconnectONError();
    ASSERT_TRUE(ended());
    EXPECT_EQ(runner->ErrorMessage(), "OnTimerFastStatus-> Erreur fatale : essai");
    const auto ev = eventList();
    // Must stop the test if it fails: sizes are unsigned, so with fewer than two events the index
    // below would wrap round to a huge value.
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(ev[ev.size() - 2], "OnDisConnect");
    EXPECT_EQ(ev.back(), "OnDisConnectError");
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_OFFLINE);
}

TEST_F(RunnerOnFakes, ErrorTextsKeepTheirFirstCause) {
    makeRunner(factory());
    // A text already held is not added again and a new one goes on its own line after the first:
    // three calls leave two lines.
    runner->SetErrorMessage("premiere");
    runner->SetErrorMessage("premiere");
    runner->SetErrorMessage("seconde");
    EXPECT_EQ(runner->ErrorMessage(), "premiere\nseconde");
}

TEST_F(RunnerOnFakes, AnErrorFromAWorkerThreadWaitsInPendingErrorTextTheLatestWins) {
    makeRunner(factory());
    std::thread worker([&] {
        runner->Global_ErrorDisp("un");
        runner->Global_ErrorDisp("deux");
        runner->Global_ErrorDisp("trois");
    });
    // Joining before the queue is served makes the result certain: the three texts have been set
    // and none has been shown yet.
    worker.join();
    EXPECT_TRUE(shownErrorList().empty());  // nothing before the main thread runs
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(PendingErrorText, "trois");
    }
    queue.runPending();
    // Three messages were posted; the first handler shows the text left last,
    // the others find it taken.
    EXPECT_EQ(shownErrorList(), (std::vector<std::string>{"trois"}));
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(PendingErrorText, "");
    }
    // On the main thread the box shows at once and nothing is posted.
    runner->Global_ErrorDisp("tout de suite");
    // From the main thread the text goes straight to the prompt, not through the window's list of
    // shown errors.
    EXPECT_EQ(prompt.messages(), (std::vector<std::string>{"tout de suite"}));
    EXPECT_EQ(queue.pendingCount(), 0u);
    // Without a window the texts still reach the user, one per message.
    runner->PostToMainForm = nullptr;
    // With no window to post to, the text still has to cross to the main thread, so it reaches the
    // prompt only when the queue is served.
    std::thread([&] { runner->Global_ErrorDisp("sans fenetre"); }).join();
    queue.runPending();
    EXPECT_EQ(prompt.messages().back(), "sans fenetre");
}

TEST_F(RunnerOnFakes, LiveTuningReachesTheNamedAxisOnly) {
    connectResumed();
    // The start-up has already sent commands; clearing them leaves in the lists only what the
    // tuning calls send.
    d1.load()->clear();
    d2.load()->clear();
    TPositionLoopPID pid = RunnerAxisSettings("x").PositionLoopPID;
    pid.Kp = 321;
    // 0 and 3 lie just outside the valid axis numbers 1 and 2. They are ignored without an
    // exception, and neither drive may receive a command.
    for (int bad : {0, 3}) {
        runner->UpdateLivePIDs_TrajLoop(bad, pid);
        runner->UpdateLivePhaseCommut(bad, 10.0);
        runner->OnOffAxisLoop(bad, true);
    }
    EXPECT_TRUE(d1.load()->commands().empty());
    EXPECT_TRUE(d2.load()->commands().empty());

    runner->UpdateLivePIDs_TrajLoop(2, pid);
    // One call sends two commands, in this order, and both go to the second drive.
    EXPECT_EQ(d2.load()->commands(), (std::vector<std::string>{"SetLoopPIDTraj", "SetLoopPTrajCurrSpeed"}));
    TCurrentLoopParam cur{11, 22, 33, FOC_Loop};
    runner->UpdateLivePIDs_CurrLoop(1, cur);
    runner->UpdateLiveBiquadFilter(1, _100_Hz);
    runner->UpdateLivePhaseCommut(1, 90.0);
    runner->OnOffAxisLoop(1, false);
    EXPECT_EQ(d1.load()->commands(), (std::vector<std::string>{"SetCurrentLoopPI", "SetLowPassFilter", "SetPhaseAngle",
                                                                "OpenLoopTraj"}));
    EXPECT_EQ(d1.load()->last("SetPhaseAngle")->args[0], 90.0);
    EXPECT_THROW(runner->UpdateLivePhaseCommut(1, NAN), std::invalid_argument);
    {
        std::lock_guard g(ProcessRecordsLock());
        // A live change also updates the shared record of that axis: 321 on the second axis, while
        // the first keeps its 250.
        EXPECT_EQ(HardwareParametersAxis2.PositionLoopPID.Kp, 321);
        EXPECT_EQ(HardwareParametersAxis1.CurrentLoopParam.Kp, 11);
        EXPECT_EQ(HardwareParametersAxis1.PositionLoopPID.Kp, 250);
    }
    // Drive errors reach the caller.
    d1.load()->failOn = {"OpenLoopTraj"};
    EXPECT_THROW(runner->OnOffAxisLoop(1, false), std::runtime_error);
    // Cleared so that later use of this drive no longer fails.
    d1.load()->failOn.clear();

    // Saving writes the settings store, no drive command.
    d2.load()->clear();
    pid.Kp = 99;
    // 99 differs from the 321 set live, so reading it back shows that the save itself reached the
    // store.
    runner->SavePIDs_Traj(2, pid);
    EXPECT_TRUE(d2.load()->commands().empty());
    THardware_Parameters stored;
    LoadHardwareParameters("Axis2", AxisHardwareDefaults(2), stored);
    EXPECT_EQ(stored.PositionLoopPID.Kp, 99);
}

// Counts its own living instances, which lets the test see when the runner creates and releases a
// computer.
class CountedAster final : public TAsterComputer {
public:
    explicit CountedAster(std::atomic<int>& alive) : alive_(alive) { ++alive_; }
    ~CountedAster() override { --alive_; }
    // This double takes an asteroid and refuses a comet.
    bool Init(double, double, double, const TObjectSysSolar& body) override { return body.IsAster; }
    TAsterPlaceRates Compute_Aster_Comet_Speed(TDateTime) override { return {}; }

private:
    // A reference to the test's counter, which must outlive each instance since the destructor
    // still writes to it.
    std::atomic<int>& alive_;
};

TEST_F(RunnerOnFakes, RateChoiceHoldsAtMostOneMinorBodyComputer) {
    makeRunner(factory());
    std::atomic<int> alive{0};
    runner->AsterComputerFactory = [&] { return std::make_unique<CountedAster>(alive); };
    // The starting values differ from those set later, so an output left unwritten would be
    // noticed.
    TSpeedvariable type = Moon_Speed;
    double ra = 1, dec = 1;
    EXPECT_FALSE(runner->GetSpeedType(type, ra, dec));  // before the rate objects exist
    ASSERT_TRUE(connect());

    runner->SetSpeedType(nullptr, Custom_speed, 1.5, -2.5);
    ASSERT_TRUE(runner->GetSpeedType(type, ra, dec));
    EXPECT_EQ(type, Custom_speed);
    EXPECT_EQ(ra, 1.5);
    EXPECT_EQ(dec, -2.5);

    TObjectSysSolar body;
    // The same choice is made twice: the second computer takes the place of the first, so the
    // count stays at one rather than two.
    runner->SetSpeedType(&body, AsterCom_Speed, 0, 0);
    runner->SetSpeedType(&body, AsterCom_Speed, 0, 0);
    EXPECT_EQ(alive.load(), 1);
    runner->GetSpeedType(type, ra, dec);
    EXPECT_EQ(type, AsterCom_Speed);

    // A user of the computer keeps it alive while the choice changes.
    std::shared_ptr<TAsterComputer> inUse = runner->AsterComputer();
    // The runner lets go of its computer here, but the shared pointer above still holds it: the
    // count stays at 1 until inUse is reset, then falls to 0.
    runner->SetSpeedType(nullptr, Sun_Speed, 0, 0);
    EXPECT_EQ(alive.load(), 1);
    inUse.reset();
    EXPECT_EQ(alive.load(), 0);

    body.IsAster = false;
    // The computer refuses this body in Init(), so the choice falls back to the sidereal rate and
    // the refused computer is destroyed rather than kept.
    runner->SetSpeedType(&body, AsterCom_Speed, 0, 0);
    runner->GetSpeedType(type, ra, dec);
    EXPECT_EQ(type, Sidereal_Speed);
    EXPECT_EQ(alive.load(), 0);
    EXPECT_EQ(runner->AsterComputer(), nullptr);
}

TEST_F(RunnerOnFakes, MissingCoefficientFileSwitchesTheModelOffAndTellsTheWindowOnce) {
    {
        std::lock_guard g(ProcessRecordsLock());
        PointingModelSettingsEQ.Enabled = true;
        PointingModelSettingsEQ.FileParams = "/nonexistent/zarvik/model.cor";
        PublishRecords();
    }
    makeRunner(factory());
    TpointingModelSetup setup;
    setup.Enabled = true;
    setup.GermanMount = true;
    setup.FileParams = "/nonexistent/zarvik/model.cor";
    runner->SetPointingModelSetupEQ(setup);
    ASSERT_TRUE(connect());
    // The load error comes once, after both axes have connected, and the start still goes on to
    // OnReadyToSlew: a missing file costs the model, not the connection.
    EXPECT_EQ(eventList(), (std::vector<std::string>{"OnConnect_Axis1", "OnConnect_Axis2", "ONPOMLoadError",
                                                     "OnReadyToSlew"}));
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    EXPECT_FALSE(astro.PointingModelLoaded);
    // Loaded, enabled for position and enabled for speed are separate flags; all must be off, or a
    // later slew or tracking could still call on a model that has no coefficients.
    EXPECT_FALSE(astro.PointingModelEnabled);
    EXPECT_FALSE(astro.PointingModelEnabledSpeed);
    EXPECT_FALSE(runner->MustUsePOM());
}

TEST_F(RunnerOnFakes, AnInactiveModelThatNamesNoFileIsNeitherLoadedNorReported) {
    {
        std::lock_guard g(ProcessRecordsLock());
        PointingModelSettingsEQ.Enabled = false;
        PublishRecords();
        PointingModelSettingsEQ.FileParams.clear();
    }
    makeRunner(factory());
    TpointingModelSetup setup;
    setup.GermanMount = true;
    runner->SetPointingModelSetupEQ(setup);
    ASSERT_TRUE(connect());
    // The panel's model switches asked for it all the same.
    runner->SetPOMposition(true);
    runner->SetPOMSpeed(true);
    const auto events = eventList();
    EXPECT_EQ(std::count(events.begin(), events.end(), "ONPOMLoadError"), 0);
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    EXPECT_FALSE(astro.PointingModelLoaded);
    EXPECT_FALSE(runner->MustUsePOM());
}

TEST_F(RunnerOnFakes, EmergencyBrakeReachesBothAxesEvenWhenTheFirstFails) {
    connectResumed();
    d1.load()->failOn = {"SetBrakeStatus"};
    // Cleared so that the brake command found below can only come from the emergency call.
    d2.load()->clear();
    // The first drive's error still reaches the caller, but only after the second axis has been
    // braked and the status set.
    EXPECT_THROW(runner->EmergencyErrorBreak(), std::runtime_error);
    ASSERT_TRUE(d2.load()->last("SetBrakeStatus"));
    EXPECT_EQ(d2.load()->last("SetBrakeStatus")->args[0], double(Break_enabled));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Break_Emergency);
    d1.load()->failOn.clear();
}

TEST_F(RunnerOnFakes, SpeedsAreClampedToTheAxisMaximum) {
    makeRunner(factory());
    // 5 degrees per second in arcseconds per second: 5 x 3600 = 18000. So 18000.5 comes back as
    // 18000, and -18100 as -18000, the limit keeping the sign of the request.
    const double max = 5.0 * 3600.0;
    EXPECT_EQ(runner->ClampToAxisSpeed(1, max + 0.5), max);
    EXPECT_EQ(runner->ClampToAxisSpeed(2, -max - 100.0), -max);
    EXPECT_EQ(runner->ClampToAxisSpeed(1, 15.04), 15.04);
    // NaN compares false with both limits, so a plain comparison would let it through to the axis;
    // it must become a standstill. An axis number outside 1 and 2 gives zero as well.
    EXPECT_EQ(runner->ClampToAxisSpeed(1, NAN), 0.0);
    EXPECT_EQ(runner->ClampToAxisSpeed(3, 10.0), 0.0);
    connectResumed();
    runner->Axis(1)->SetMaxSpeedDegSec(6.0);  // a raised maximum is taken at once
    // The new limit is 6 x 3600 = 21600, above the former 18000, which shows that the maximum is
    // read at each call.
    EXPECT_EQ(runner->ClampToAxisSpeed(1, 1e9), 6.0 * 3600.0);
}

TEST_F(RunnerOnFakes, DestinationsBeforeAnySlewAreZero) {
    makeRunner(factory());
    // Started at 9 so that the zeros below prove the outputs were written.
    double ra = 9, dec = 9, az = 9, elv = 9;
    runner->GetDestinations(ra, dec, az, elv);
    EXPECT_EQ(ra, 0.0);
    EXPECT_EQ(dec, 0.0);
    // The expected place is worked out for right ascension and declination zero at the present
    // moment. The sky turns between the two calls, so azimuth and elevation are compared with a
    // tolerance. The latitude and longitude must match the site used by the runner.
    const THorizontalPlace h = RADecToAzElv(0.0, 0.0, TLatitude{0.8}, TWestLongitude{-0.1}, NowUTC());
    EXPECT_NEAR(az, h.Azimuth, 1e-3);
    EXPECT_NEAR(elv, h.Elevation, 1e-3);
}

// A system order posted at the same moment as a user order is never lost.
TEST_F(RunnerOnFakes, SystemOrderPostedWithAUserOrderIsNeverLost) {
    connectResumed();
    constexpr int kRounds = 150;
    // Both threads wait here at each round and are let go together, so the two orders are posted
    // as close in time as possible; the many rounds vary how they interleave.
    std::barrier sync(2);
    std::atomic<bool> stop{false};
    std::thread user([&] {
        for (int i = 0; i < kRounds; ++i) {
            sync.arrive_and_wait();
            runner->MoveTo(0.1 * i, 0.2);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        sync.arrive_and_wait();
        runner->StopMountSafety();
        // The count must be exactly i + 1 before the next round starts: an order lost in the third
        // round would leave it at 2 where 3 is awaited.
        ASSERT_TRUE(serveUntil([&] {
            const auto t = takenOrders();
            return std::count(t.begin(), t.end(), Order_StopLimits) == i + 1;
        })) << "round " << i;
    }
    user.join();
    stop = true;
    const auto t = takenOrders();
    // Only the limit stops are counted. A slew may be replaced by the next one while it waits, so
    // the number of slews taken is not fixed.
    EXPECT_EQ(std::count(t.begin(), t.end(), Order_StopLimits), kRounds);
    EXPECT_FALSE(runner->Finished());
}

}  // namespace
}  // namespace zarvik::test
