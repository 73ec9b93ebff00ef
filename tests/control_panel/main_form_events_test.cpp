// The main window against simulated drives: the controls each motion event
// leaves usable, and the drive-fault path with its restart budget.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ascom_server/telescope.h"
#include "control_panel/main_window/main_ascom_host.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "axis_control/timer/thread_priority.h"
#include "control_panel/shell/single_copy.h"
#include "foundations/logs/event_log.h"

#include "tests/control_panel/main_form_fixture.h"
#include "tests/support/sped_up_sleep.h"

namespace zarvik::testing {
namespace {

void Fire(TMainForm& w, TRunnerEvent TAxisThreadRunner::*Event) {
    TAxisThreadRunner& r = *w.AxisThreadRunner;
    (r.*Event)(r);
}

TEST_F(MainFormTest, MotionEventsSwitchTheirControls) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    Fire(w, &TAxisThreadRunner::OnStartSlew);
    EXPECT_FALSE(w.ButtonSlewto->isEnabled());
    EXPECT_FALSE(w.ButtonPark->isEnabled());
    EXPECT_FALSE(w.SpeedButtonNord->isEnabled());
    EXPECT_TRUE(w.BitBtnSTOP->isEnabled());
    EXPECT_FALSE(w.ButtonFlipImmediate->isEnabled());
    EXPECT_EQ(w.ButtonFlipImmediate->property("tag").toInt(), 1);

    Fire(w, &TAxisThreadRunner::OnEndSlew);
    EXPECT_TRUE(w.ButtonSlewto->isEnabled());
    EXPECT_TRUE(w.ButtonPark->isEnabled());
    EXPECT_TRUE(w.SpeedButtonNord->isEnabled());
    EXPECT_FALSE(w.BitBtnSTOP->isEnabled());
    // Ready set: calibration only with absolute encoders, satellites only for a developer.
    EXPECT_FALSE(w.ButtonCalibration->isEnabled());
    EXPECT_FALSE(w.ButtonArt_Satellite_tracking->isEnabled());
    EXPECT_EQ(w.ButtonFlipImmediate->property("tag").toInt(), 0);

    Fire(w, &TAxisThreadRunner::OnStopSideralTrack);
    EXPECT_TRUE(w.ButtonSlewto->isEnabled());
    EXPECT_FALSE(w.ButtonOffsetTo->isEnabled());
    EXPECT_TRUE(w.ButtonStopSideral->isEnabled());
    EXPECT_EQ(w.ButtonStopSideral->text(), QString::fromUtf8("Suivi sidéral"));

    Fire(w, &TAxisThreadRunner::OnStartSideralTrack);
    EXPECT_EQ(w.ButtonStopSideral->text(), QString::fromUtf8("Stop sidéral"));
    EXPECT_TRUE(w.ButtonOffsetTo->isEnabled());

    Fire(w, &TAxisThreadRunner::OnStartPark);
    Fire(w, &TAxisThreadRunner::OnEndPark);
    EXPECT_FALSE(w.ButtonSlewto->isEnabled());
    EXPECT_FALSE(w.BitBtnSTOP->isEnabled());
    EXPECT_TRUE(w.ButtonPark->isEnabled());
    EXPECT_EQ(w.ButtonPark->text(), QString::fromUtf8("Déparker monture"));

    Fire(w, &TAxisThreadRunner::OnUnPark);
    EXPECT_TRUE(w.ButtonSlewto->isEnabled());
    EXPECT_EQ(w.ButtonPark->text(), QString::fromUtf8("Parker monture"));

    Fire(w, &TAxisThreadRunner::OnStartSlew);
    Fire(w, &TAxisThreadRunner::OnStartSlewError);
    EXPECT_TRUE(w.ButtonSlewto->isEnabled());
    EXPECT_FALSE(w.BitBtnSTOP->isEnabled());
}

// A connection whose start-up leaves the mount tracking (a parked mount is
// unparked by it) gives the park button back its park caption, whatever the
// last connection left there: the button parks a tracking mount.
TEST_F(MainFormTest, AConnectionThatTracksShowsTheParkCaption) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    const QString parkCaption = w.ButtonPark->text();
    Fire(w, &TAxisThreadRunner::OnStartPark);
    Fire(w, &TAxisThreadRunner::OnEndPark);
    ASSERT_EQ(w.ButtonPark->text(), QString::fromUtf8("Déparker monture"));
    w.WaitDisconnect();
    connectReady(w);
    ASSERT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_EQ(w.ButtonPark->text(), parkCaption);
    EXPECT_TRUE(w.ButtonPark->isEnabled());
    w.WaitDisconnect();
}

// The tracking button follows the mount, not the last click: a connection
// that leaves the mount tracking after one that ended with the tracking
// stopped shows "Stop sidéral", and the button's click then stops it.
TEST_F(MainFormTest, AConnectionThatTracksShowsTheTrackingCaption) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    ASSERT_TRUE(w.DoStopSideral());
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_Stopped; }));
    ASSERT_TRUE(serveUntil([&] { return w.ButtonStopSideral->isEnabled(); }));
    ASSERT_EQ(w.ButtonStopSideral->text(), QString::fromUtf8("Suivi sidéral"));
    w.WaitDisconnect();
    connectReady(w);
    ASSERT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_EQ(w.ButtonStopSideral->text(), QString::fromUtf8("Stop sidéral"));
    // A change that comes with no event of its own is caught up by the
    // refresh: the caption says what the mount does.
    w.ButtonStopSideral->setText(QString::fromUtf8("Suivi sidéral"));
    w.ButtonPark->setText(QString::fromUtf8("Déparker monture"));
    w.TimerMainThreadTimer();
    EXPECT_EQ(w.ButtonStopSideral->text(), QString::fromUtf8("Stop sidéral"));
    EXPECT_EQ(w.ButtonPark->text(), QString::fromUtf8("Parker monture"));
    QTest::mouseClick(w.ButtonStopSideral, Qt::LeftButton);
    EXPECT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_Stopped; }));
    EXPECT_TRUE(serveUntil([&] { return w.ButtonStopSideral->text() == QString::fromUtf8("Suivi sidéral"); }));
    w.WaitDisconnect();
}

TEST_F(MainFormTest, FaultsAskARestartWithinTheBudgetThenEndTheConnection) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    SetRestartSettings();
    // "Non" each time: the mount stays stopped and connected, the refresh suspended.
    restartAnswer = false;
    TAxisInfosData calm, faulty;
    faulty.EventStatus.MotionError = true;
    for (int fault = 1; fault <= 3; ++fault) {
        SCOPED_TRACE(fault);
        w.CheckAxisFaults(calm, faulty);
        EXPECT_TRUE(w.FatalError_pending);
        QCoreApplication::processEvents();
        ASSERT_EQ(restartQuestions.size(), static_cast<size_t>(fault));
        EXPECT_NE(restartQuestions.back().find("Reprise automatique dans 10s"), std::string::npos);
        ASSERT_NE(w.AxisThreadRunner, nullptr);
        EXPECT_TRUE(w.FatalError_pending);
        EXPECT_TRUE(frontMessages.empty());
    }
    // The fourth, on both axes: axis 1 is reported and the connection ends.
    TAxisInfosData hot = faulty;
    hot.EventStatus.OvertemperatureFault = true;
    w.CheckAxisFaults(hot, faulty);
    QCoreApplication::processEvents();
    EXPECT_EQ(restartQuestions.size(), 3u);
    EXPECT_EQ(w.AxisThreadRunner, nullptr);
    ASSERT_EQ(frontMessages.size(), 2u);
    EXPECT_NE(frontMessages[0].find("Une erreur fatale est intervenue"), std::string::npos);
    EXPECT_NE(frontMessages[0].find("surtempérature"), std::string::npos);
    EXPECT_NE(frontMessages[1].find("auto-recovery"), std::string::npos);
    std::lock_guard g(ProcessRecordsLock());
    EXPECT_EQ(GeneralParameters.startupMount, Use_recoveryError);
}

TEST_F(MainFormTest, ARestartThatFailsTakesTheFatalPath) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    // A client connected to the mount: the fatal end ends its count too.
    const std::unique_ptr<ascom::ITelescopeHost> host = MakeMainFormTelescopeHost(w);
    ascom::TTelescope client(*host);
    client.Set_Connected(true);
    ASSERT_EQ(ascom::TTelescope::ConnectedClients(), 1);
    SetRestartSettings();
    {
        // The restart needs the accelerometer box, whose address is not one.
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.AbsAccelePosParams.IPStr = "pas d'adresse";
        PublishRecords();
    }
    restartAnswer = true;
    TAxisInfosData calm, faulty;
    faulty.EventStatus.CurrentFoldback = true;
    w.CheckAxisFaults(calm, faulty);
    QCoreApplication::processEvents();
    EXPECT_EQ(restartQuestions.size(), 1u);
    // The restart's error ends the connection.
    EXPECT_EQ(w.AxisThreadRunner, nullptr);
    ASSERT_GE(frontMessages.size(), 1u);
    EXPECT_NE(frontMessages[0].find("Une erreur fatale est intervenue"), std::string::npos);
    EXPECT_EQ(ascom::TTelescope::ConnectedClients(), 0);
    EXPECT_FALSE(client.ClientConnected());
    EXPECT_FALSE(client.Get_Connected());
}

// A drive exchange that fails on one of the command thread's own threads (a
// drive that lost its power, seen by the status tick) takes the same path as
// a decoded fault: the restart question within the budget, the axis named,
// and the connection kept while the operator decides.
TEST_F(MainFormTest, ADriveFaultOnTheCommandThreadAsksTheRestartNamingItsAxis) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    SetRestartSettings();
    restartAnswer = false;
    sim2->powerCycle();
    ASSERT_TRUE(serveUntil([&] { return restartQuestions.size() == 1u; }));
    EXPECT_NE(restartQuestions.back().find("Reprise automatique dans 10s"), std::string::npos);
    ASSERT_NE(w.AxisThreadRunner, nullptr);
    EXPECT_EQ(w.AxisThreadRunner->DriveFaultAxis(), 2);
    EXPECT_NE(w.FatalError_message.find("perte d'alimentation"), std::string::npos) << w.FatalError_message;
    EXPECT_NE(restartQuestions.back().find("perte d'alimentation"), std::string::npos) << restartQuestions.back();
    EXPECT_FALSE(w.AxisThreadRunner->Finished());
    EXPECT_TRUE(frontMessages.empty());
}

// Beyond the restart budget the same fault ends the connection, and the
// fatal box says what failed after "l'erreur est :".
TEST_F(MainFormTest, ADriveFaultBeyondTheBudgetShowsItsReasonInTheFatalBox) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.RestartAutoError = false;
        PublishRecords();
    }
    sim2->powerCycle();
    ASSERT_TRUE(serveUntil([&] { return !frontMessages.empty(); }));
    EXPECT_TRUE(restartQuestions.empty());
    const std::string& box = frontMessages[0];
    const std::size_t at = box.find("l'erreur est : ");
    ASSERT_NE(at, std::string::npos) << box;
    EXPECT_NE(box.find("perte d'alimentation", at), std::string::npos) << box;
}

// A drive that falls silent under a slew: its emergency brake waits a drive
// time-out per command. All the while the window's thread serves what is
// posted to it (the clients' calls, the panel's events) within 1 s.
TEST_F(MainFormTest, ADriveSilentUnderASlewIsBrakedWhileTheWindowServesOn) {
    TMainForm& w = makeWindow();
    ASSERT_NO_FATAL_FAILURE(slewUnderWayWithTheRestartToDecline(w, false));
    sim1->injectFault(sim::SimFault::Silent, 1000000);

    // The longest wait of a call posted to the window's thread, every 100 ms.
    std::atomic<bool> done{false};
    std::atomic<long long> longestMs{0};
    std::thread prober([&] {
        while (!done.load()) {
            auto served = std::make_shared<std::atomic<bool>>(false);
            const auto posted = std::chrono::steady_clock::now();
            platform::dispatcher().post([served] { *served = true; });
            while (!served->load() && !done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const long long ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - posted).count();
            if (served->load() && ms > longestMs.load()) longestMs = ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const bool asked = serveUntil([&] { return restartQuestions.size() == 1u; }, std::chrono::seconds(120));
    done = true;
    prober.join();
    ASSERT_TRUE(asked);
    ASSERT_NE(w.AxisThreadRunner, nullptr);
    // The restart declined: the braked mount is kept stopped.
    EXPECT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_Stopped);
    EXPECT_TRUE(w.AxisThreadRunner->FaultKept());
    EXPECT_LT(longestMs.load(), 1000);
    sim1->clearFaults();
}

// While the fault of a drive silent under a slew is handled, the panel goes
// on: its sidereal clock moves through the brake and after it (the restart
// declined), the state's place says the fault is being braked naming the
// axis, nothing that would move the mount is offered from the fault's event
// on (the hand pad, STOP, the tracking button, the slew, offset, park and
// flip buttons; the end of the stopped slew, told during the brake, offered
// the hand pad and the slew again, and the slew, park and flip stayed
// offered throughout), and the tracking button never reads "Stop sidéral"
// over a stopped or braked mount (every read-out stood still from the fault
// on, STOP greyed but the hand pad offered). A press made all the same is
// refused at once with the reason.
TEST_F(MainFormTest, WhileADriveFaultIsHandledThePanelGoesOnAndOffersOnlyWhatCanBeDone) {
    TMainForm& w = makeWindow();
    ASSERT_NO_FATAL_FAILURE(slewUnderWayWithTheRestartToDecline(w, false));
    sim1->injectFault(sim::SimFault::Silent, 1000000);

    // What the panel shows, looked at every 100 ms from the window's thread
    // (the brake's wait serves it); a press of the hand pad made once the
    // fault is shown.
    struct TLook {
        std::string status, clock;
        bool offered = false;  // a hand button, STOP or the tracking button enabled
    };
    std::vector<TLook> duringBrake;
    std::string enabledDuringBrake;
    long long pressMs = -1;
    std::atomic<bool> done{false};
    std::thread prober([&] {
        while (!done.load()) {
            platform::dispatcher().post([&] {
                if (done.load()) return;
                // Every command that would move the mount, from the fault's
                // event on (the end of the slew it stopped comes during the
                // brake).
                if (w.FatalError_pending)
                    for (QWidget* b : std::initializer_list<QWidget*>{
                             w.SpeedButtonNord, w.SpeedButtonSud, w.SpeedButtonEst, w.SpeedButtonOuest, w.BitBtnSTOP,
                             w.ButtonStopSideral, w.ButtonSlewto, w.ButtonOffsetTo, w.ButtonPark, w.ButtonFlipImmediate})
                        if (b->isEnabled() && enabledDuringBrake.find(b->objectName().toStdString()) == std::string::npos)
                            enabledDuringBrake += b->objectName().toStdString() + " ";
                const std::string status = w.LabelGlobalStatus->text().toStdString();
                if (status.find("Défaut de contrôleur") == std::string::npos) return;
                TLook l{status, w.StaticTextSidTime->text().toStdString()};
                duringBrake.push_back(l);
                if (pressMs < 0) {
                    const auto pressed = std::chrono::steady_clock::now();
                    w.ManualPress(w.SpeedButtonNord);
                    w.ManualRelease(w.SpeedButtonNord);
                    pressMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                    pressed)
                                  .count();
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const bool asked = serveUntil([&] { return restartQuestions.size() == 1u; }, std::chrono::seconds(60));
    ASSERT_NE(w.AxisThreadRunner, nullptr);
    // After the brake, the restart declined: the clock still goes on.
    const QString clockAfter = w.StaticTextSidTime->text();
    serveUntil([] { return false; }, std::chrono::milliseconds(1500));
    done = true;
    prober.join();
    // The looks still posted run (and do nothing) while the test's state lives.
    serveUntil([] { return false; }, std::chrono::milliseconds(200));
    ASSERT_TRUE(asked);
    ASSERT_FALSE(duringBrake.empty()) << "the panel never said a drive fault was being handled";
    EXPECT_NE(duringBrake.front().status.find("Alpha"), std::string::npos) << duringBrake.front().status;
    EXPECT_NE(duringBrake.front().clock, duringBrake.back().clock) << duringBrake.size() << " looks";
    EXPECT_EQ(enabledDuringBrake, "");
    EXPECT_GE(pressMs, 0);
    EXPECT_LT(pressMs, 1000);
    EXPECT_NE(w.StaticTextSidTime->text(), clockAfter);
    EXPECT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_Stopped);
    EXPECT_EQ(w.LabelGlobalStatus->text().toStdString(), "Stoppé : défaut de contrôleur (Axe Alpha)");
    EXPECT_NE(w.ButtonStopSideral->text().toStdString(), "Stop sidéral");
    for (QWidget* b : std::initializer_list<QWidget*>{w.SpeedButtonNord, w.BitBtnSTOP, w.ButtonStopSideral,
                                                      w.ButtonSlewto, w.ButtonPark, w.ButtonFlipImmediate})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    sim1->clearFaults();
}

// While the fault of a drive silent under a slew is handled, and after the
// restart is declined, the axis boxes say what the axes do: the silent axis
// shows its fault and no speed or power from the fault's report on, never
// the last ones read before the silence; the answering axis is read on its
// own and shows its rest and the brake's mode (not the slew it had).
TEST_F(MainFormTest, WhileADriveFaultIsHandledTheAxisBoxesShowTheAnsweringAxisAndNoStaleValuesOfTheSilentOne) {
    TMainForm& w = makeWindow();
    ASSERT_NO_FATAL_FAILURE(slewUnderWayWithTheRestartToDecline(w, true));
    // Both axes under way before the silence.
    ASSERT_TRUE(serveUntil([&] {
        return std::fabs(sim1->axisState(0).velocity) > 1000.0 && std::fabs(sim2->axisState(0).velocity) > 1000.0;
    }));
    sim2->injectFault(sim::SimFault::Silent, 1000000);

    // The boxes as shown from the fault's report on, every 100 ms.
    struct TLook {
        std::string speed2, state2, watt2;
    };
    std::vector<TLook> looks;
    const bool asked = lookUntilTheRestartQuestion(
        [&] {
            if (w.LabelGlobalStatus->text().toStdString().find("Défaut de contrôleur") == std::string::npos)
                return;
            looks.push_back({w.StaticTextAxe2Speed->text().toStdString(), w.LabelAxis2State->text().toStdString(),
                             w.StaticTextWatt2->text().toStdString()});
        },
        std::chrono::milliseconds(100));
    ASSERT_TRUE(asked);
    ASSERT_NE(w.AxisThreadRunner, nullptr);
    ASSERT_EQ(w.AxisThreadRunner->DriveFaultAxis(), 2);
    ASSERT_FALSE(looks.empty()) << "the panel never said a drive fault was being handled";

    // Through the brake the silent axis never showed a speed, a power or a
    // mode read before its silence.
    for (const TLook& l : looks) {
        EXPECT_EQ(l.speed2, "??");
        EXPECT_EQ(l.watt2, "??");
        EXPECT_EQ(l.state2, "Défaut contrôleur");
    }

    // The restart declined, the answering axis at rest: its box reads the
    // rest and the mode the brake left it in, once the status read is out of
    // its last exchange with the silent drive (one time-out, 2 s here).
    ASSERT_TRUE(serveUntil([&] { return sim1->axisState(0).velocity == 0.0; }, std::chrono::seconds(10)));
    const auto rests = [&] {
        const std::string speed1 = w.StaticTextAxe1Speed->text().toStdString();
        return (speed1 == "0.0'' /sec" || speed1 == "-0.0'' /sec") &&
               w.LabelAxis1State->text().toStdString() == "Axe mode \"bloqué\"";
    };
    EXPECT_TRUE(serveUntil(rests, std::chrono::seconds(3)))
        << w.StaticTextAxe1Speed->text().toStdString() << " " << w.LabelAxis1State->text().toStdString();
    EXPECT_EQ(w.StaticTextAxe2Speed->text().toStdString(), "??");
    EXPECT_EQ(w.LabelAxis2State->text().toStdString(), "Défaut contrôleur");
    EXPECT_EQ(w.StaticTextWatt2->text().toStdString(), "??");
    sim2->clearFaults();
}

// During the brake itself the answering axis's box follows that axis. The
// brake held once it has braked the answering axis: the box reads the
// brake's mode within a second, and the rest within a second of the drive's
// rest. It kept the slew's values for a time-out: the fault found by the
// end-of-move watcher, the status read went on to read the silent drive.
TEST_F(MainFormTest, WhileTheBrakeRunsTheAnsweringAxisBoxFollowsItsAxis) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    SetRestartSettings();
    restartAnswer = false;
    Tinfos_Astro_Positionner astro;
    w.AxisThreadRunner->RetrieveInfos_ASTRO(astro);
    w.AxisThreadRunner->MoveTo(astro.Alpha_Apparent + 1.0, astro.Delta_Apparent > 0.3 ? -0.3 : 0.8);
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_SlewingTo; }));
    ASSERT_TRUE(serveUntil([&] {
        return std::fabs(sim1->axisState(0).velocity) > 1000.0 && std::fabs(sim2->axisState(0).velocity) > 1000.0;
    }));
    using TClock = std::chrono::steady_clock;
    // The brake held at its state until the box has read the rest (or 10 s).
    std::atomic<TClock::rep> heldAt{0};
    std::atomic<bool> rests{false};
    TestHooks(*w.AxisThreadRunner).FaultStepHook = [&](TRunnerTestHooks::TFaultStep step) {
        if (step != TRunnerTestHooks::TFaultStep::Braked) return;
        heldAt = TClock::now().time_since_epoch().count();
        const auto until = TClock::now() + std::chrono::seconds(10);
        while (!rests.load() && TClock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    sim2->injectFault(sim::SimFault::Silent, 1000000);

    // Looked at every 50 ms from the window's thread while the brake is held.
    long long modeMs = -1, restMs = -1;
    std::optional<TClock::time_point> rested;
    std::string seen;
    const bool asked = lookUntilTheRestartQuestion(
        [&] {
            if (heldAt.load() == 0 || rests.load()) return;
            const auto now = TClock::now();
            const auto ms = [&](TClock::time_point since) {
                return std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
            };
            const std::string speed1 = w.StaticTextAxe1Speed->text().toStdString();
            const std::string state1 = w.LabelAxis1State->text().toStdString();
            seen = speed1 + " " + state1;
            if (modeMs < 0 && state1 == "Axe mode \"bloqué\"")
                modeMs = ms(TClock::time_point(TClock::duration(heldAt.load())));
            if (!rested && sim1->axisState(0).velocity == 0.0) rested = now;
            if (rested && modeMs >= 0 && (speed1 == "0.0'' /sec" || speed1 == "-0.0'' /sec")) {
                restMs = ms(*rested);
                rests = true;
            }
        },
        std::chrono::milliseconds(50));
    ASSERT_TRUE(asked);
    ASSERT_NE(w.AxisThreadRunner, nullptr);
    ASSERT_EQ(w.AxisThreadRunner->DriveFaultAxis(), 2);
    ASSERT_NE(heldAt.load(), 0) << "the brake never reached its state";
    EXPECT_GE(modeMs, 0) << "the box never read the brake's mode: " << seen;
    EXPECT_LT(modeMs, 1000) << seen;
    ASSERT_TRUE(rested.has_value()) << "the answering axis never came to rest under the held brake";
    EXPECT_GE(restMs, 0) << "the box never read the rest: " << seen;
    EXPECT_LT(restMs, 1000) << seen;
    sim2->clearFaults();
}

// The restart declined after a drive fell silent under a slew: the mount
// stays stopped until the next connection. The panel reads the stopped state
// with the axis at fault, offers nothing that would move the mount (the
// tracking button says what it would do), and a hand press made all the same
// is refused at once naming the axis; a client's every moving order is
// refused at once naming it too, its reads answer, and nothing sets out
// meanwhile, also once the drive answers again. A new connection gives the
// mount back.
TEST_F(MainFormTest, AfterADeclinedRestartTheMountStaysStoppedAndEveryMoveIsRefusedNamingTheAxis) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    SetRestartSettings();
    restartAnswer = false;
    const std::unique_ptr<ascom::ITelescopeHost> host = MakeMainFormTelescopeHost(w);
    ascom::TTelescope client(*host);
    client.Set_Connected(true);
    Tinfos_Astro_Positionner astro;
    w.AxisThreadRunner->RetrieveInfos_ASTRO(astro);
    w.AxisThreadRunner->MoveTo(astro.Alpha_Apparent + 1.0, 0.3);
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_SlewingTo; }));
    sim1->injectFault(sim::SimFault::Silent, 1000000);
    ASSERT_TRUE(serveUntil([&] { return restartQuestions.size() == 1u; }, std::chrono::seconds(60)));
    ASSERT_NE(w.AxisThreadRunner, nullptr);
    // A few refreshes of the panel after the answer.
    serveUntil([] { return false; }, std::chrono::milliseconds(700));

    EXPECT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_Stopped);
    const std::string status = w.LabelGlobalStatus->text().toStdString();
    EXPECT_NE(status.find("Stoppé"), std::string::npos) << status;
    EXPECT_NE(status.find("Alpha"), std::string::npos) << status;
    EXPECT_EQ(w.ButtonStopSideral->text().toStdString(), "Suivi sidéral");
    for (QWidget* b : std::initializer_list<QWidget*>{w.SpeedButtonNord, w.SpeedButtonEst, w.BitBtnSTOP,
                                                      w.ButtonStopSideral, w.ButtonSlewto, w.ButtonOffsetTo,
                                                      w.ButtonPark, w.ButtonFlipImmediate})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    // A call made on a thread of its own while this (the window's) thread
    // serves: how long it took and the error it gave ("" for none).
    const auto timed = [&](const std::function<void()>& call) {
        std::atomic<bool> done{false};
        std::string error = "";
        const auto start = std::chrono::steady_clock::now();
        std::thread caller([&] {
            try {
                call();
            } catch (const std::exception& e) {
                error = e.what();
                if (error.empty()) error = "?";
            }
            done = true;
        });
        serveUntil([&] { return done.load(); }, std::chrono::seconds(30));
        caller.join();
        return std::make_pair(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
            error);
    };
    const auto checkRefusals = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::size_t noticesBefore = prompt.messages().size();
        const auto pressed = std::chrono::steady_clock::now();
        w.ManualPress(w.SpeedButtonNord);
        w.ManualRelease(w.SpeedButtonNord);
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed)
                      .count(),
                  1000);
        const std::vector<std::string> notices = prompt.messages();
        ASSERT_GT(notices.size(), noticesBefore);
        EXPECT_NE(notices.back().find("Alpha"), std::string::npos) << notices.back();

        struct TOrder {
            const char* Name;
            std::function<void()> Call;
        };
        const double ra = std::fmod(astro.Alpha_Apparent * 12.0 / M_PI + 1.0, 24.0);
        const TOrder orders[] = {
            {"Tracking", [&] { client.Set_Tracking(true); }},
            {"SlewToCoordinatesAsync", [&] { client.SlewToCoordinatesAsync(ra, 20.0); }},
            {"Park", [&] { client.Park(); }},
            {"PulseGuide", [&] { client.PulseGuide(0, 200); }},
            {"MoveAxis", [&] { client.MoveAxis(0, 1.0); }},
            {"AbortSlew", [&] { client.AbortSlew(); }},
        };
        for (const TOrder& o : orders) {
            SCOPED_TRACE(o.Name);
            const auto [ms, error] = timed(o.Call);
            EXPECT_LT(ms, 1000);
            EXPECT_NE(error.find("Alpha"), std::string::npos) << error;
        }
        const auto [readMs, readError] = timed([&] { client.Get_RightAscension(); });
        EXPECT_LT(readMs, 200);
        EXPECT_EQ(readError, "");
        EXPECT_FALSE(client.Get_Slewing());
        EXPECT_FALSE(client.Get_Tracking());
        // Nothing set out meanwhile.
        serveUntil([] { return false; }, std::chrono::milliseconds(500));
        EXPECT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_Stopped);
    };
    checkRefusals("the drive silent");
    sim1->clearFaults();
    checkRefusals("the drive answering again");

    // A new connection: the mount tracks again and takes a client's slew.
    w.DisconnectMount();
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner == nullptr && !w.m_Connected(); }));
    connectReady(w);
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_Tracking; }));
    EXPECT_TRUE(w.ButtonStopSideral->isEnabled());
    EXPECT_EQ(w.ButtonStopSideral->text().toStdString(), "Stop sidéral");
    client.Set_Connected(true);
    EXPECT_EQ(timed([&] { client.MoveAxis(0, 1.0); }).second, "");
    EXPECT_EQ(timed([&] { client.MoveAxis(0, 0.0); }).second, "");
}

TEST(MainFormTexts, MountAndLatitudeInTheStatusBar) {
    struct Case {
        TMountType Mount;
        double LatitudeDeg;
        const char* Text;
    };
    const Case cases[] = {
        {Equatorial_GermanMount, 45.0, "Monture Allemande -> Lat + 45.0°"},
        {Equatorial_ForkMount, -33.86, "Monture à Fourche -> Lat  -33.9°"},
        {Altaz_Mount, 0.0, "Monture Altaz -> Lat  0.0°"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(MountAndLatitudeText(c.Mount, c.LatitudeDeg * M_PI / 180.0), c.Text);
    }
}

TEST_F(MainFormTest, ConnectEventsFollowTheMountType) {
    struct Case {
        TMountType Mount;
        const char* North;
        const char* South;
        const char* West;
        const char* East;
        bool Flip, AltazPid;
    };
    const Case cases[] = {
        {Equatorial_GermanMount, "N", "S", "O", "E", true, false},
        {Equatorial_ForkMount, "N", "S", "O", "E", false, false},
        {Altaz_Mount, "E+", "E-", "A+", "A-", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Mount));
        WriteRegisteryValue("\\General\\", "MountType", std::int32_t{c.Mount});
        TMainForm& w = makeWindow();
        w.show();
        startDrives();
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Latitude_Rad = 45.0 * M_PI / 180.0;
            PublishRecords();
        }
        connectReady(w);
        EXPECT_EQ(w.LabelStatusAxe1->text(), QString::fromUtf8("Connecté !"));
        EXPECT_EQ(w.LabelStatusAxe2->text(), QString::fromUtf8("Connecté !"));
        EXPECT_EQ(w.Connecter1->text(), QString::fromUtf8("Déconnecter"));
        EXPECT_TRUE(w.Menu_Pointagesalatoires->isEnabled());
        EXPECT_EQ(w.TimerMain->interval(), 250);
        EXPECT_TRUE(w.TimerMain->isActive());
        EXPECT_EQ(w.SpeedButtonNord->text(), QString::fromUtf8(c.North));
        EXPECT_EQ(w.SpeedButtonSud->text(), QString::fromUtf8(c.South));
        EXPECT_EQ(w.SpeedButtonOuest->text(), QString::fromUtf8(c.West));
        EXPECT_EQ(w.SpeedButtonEst->text(), QString::fromUtf8(c.East));
        EXPECT_EQ(w.ButtonFlipImmediate->isVisible(), c.Flip);
        EXPECT_EQ(w.ButtonPID_AltazSettings->isVisible(), c.AltazPid);
        EXPECT_TRUE(w.StatusPanel2->text().endsWith(QString::fromUtf8("-> Lat + 45.0°")));
        EXPECT_TRUE(CopyActivity().Connected);
        // Ready (its event may follow the end of the start-up): the
        // developer-only controls stay hidden outside developer mode.
        EXPECT_TRUE(serveUntil([&] { return w.ButtonSlewto->isEnabled(); }));
        EXPECT_FALSE(w.ButtonTESTPulseGuide->isVisible());

        w.WaitDisconnect();
        EXPECT_EQ(w.LabelStatusAxe1->text(), QString::fromUtf8("Déconnecté"));
        EXPECT_EQ(w.LabelAxis2State->text(), QStringLiteral("-"));
        EXPECT_EQ(w.Connecter1->text(), QString::fromUtf8("Connecter"));
        EXPECT_FALSE(w.ButtonSlewto->isEnabled());
        EXPECT_FALSE(w.Menu_Pointagesalatoires->isEnabled());
        EXPECT_FALSE(CopyActivity().Connected);
        window.reset();
        stopDrives();
    }
}

TEST_F(MainFormTest, ReadyEventCreatesTheHandPadWhenAJoystickIsPresent) {
    int pads = 0;
    TMainFormHooks hooks;
    hooks.DebuggerMode = [] { return false; };
    hooks.DeveloperUser = [] { return false; };
    hooks.AscomClientCount = [] { return std::uint16_t{0}; };
    hooks.MessageFront = [this](const std::string& text) { frontMessages.push_back(text); };
    hooks.RunnerSleep = zarvik::test::SpedUpSleep;
    hooks.JoystickPresent = [] { return true; };
    hooks.CreateJoystickPad = [&pads] { ++pads; };
    window = std::make_unique<TMainForm>(std::move(hooks));
    startDrives();
    connectReady(*window);
    EXPECT_TRUE(serveUntil([&] { return pads == 1; }));
    EXPECT_FALSE(window->MenuDetecterJoystick->isEnabled());
}

TEST_F(MainFormTest, TheLimitQuestionComesAfterTheEventHasReturned) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    prompt.scriptAnswers({false});
    Fire(w, &TAxisThreadRunner::OnStopOnlimits);
    // Tracking is stopped at once; the operator is asked only once the
    // command thread has been let go.
    EXPECT_TRUE(prompt.questions().empty());
    ASSERT_TRUE(serveUntil([&] { return !prompt.questions().empty(); }));
    EXPECT_NE(prompt.questions()[0].find("La hauteur du télescope est trop basse (-5.0 °)"), std::string::npos);
    ASSERT_TRUE(serveUntil([&] { return w.CurrentGlobalStatus() == Gstat_Stopped; }));
}

TEST_F(MainFormTest, AccelerometerQuestionIsAskedOnlyWhenNothingElseIs) {
    TMainForm& w = makeWindow();
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.AbsAccelePosParams.DisplayErrorMessage = true;
        PublishRecords();
    }
    // An open flip question: the accelerometer message is dropped.
    w.FAskingUserSomething = true;
    w.WMAcceleroDisagree(0, 7);
    EXPECT_TRUE(prompt.questions().empty());
    w.FAskingUserSomething = false;
    w.WMAcceleroDisagree(0, 7);
    ASSERT_EQ(prompt.questions().size(), 1u);
    EXPECT_NE(prompt.questions()[0].find("(Distance 4.0° > 4.0°)"), std::string::npos);
    EXPECT_FALSE(w.FAskingUserSomething);
    // With the setting off the message is dropped.
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.AbsAccelePosParams.DisplayErrorMessage = false;
        PublishRecords();
    }
    w.WMAcceleroDisagree(1, 0);
    EXPECT_EQ(prompt.questions().size(), 1u);
}

// On a pier-side disagreement the command thread measures no distance: the
// question names the side instead of a distance of 0.0°; a distance beyond
// the limit is still told as a distance.
TEST_F(MainFormTest, AccelerometerQuestionNamesItsRealCause) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.AbsAccelePosParams.DisplayErrorMessage = true;
        PublishRecords();
    }
    double distance = 0.0;
    ASSERT_FALSE(w.AxisThreadRunner->CheckAccelerometerConsistency(EastSideOfPier, WestSideOfPier, 1.0, 1.0, 0.2, 0.2,
                                                                   distance));
    w.WMAcceleroDisagree(0, 0);
    ASSERT_EQ(prompt.questions().size(), 1u);
    EXPECT_NE(prompt.questions()[0].find("côté du pied"), std::string::npos) << prompt.questions()[0];
    EXPECT_NE(prompt.questions()[0].find("côté Ouest"), std::string::npos) << prompt.questions()[0];
    EXPECT_EQ(prompt.questions()[0].find("Distance"), std::string::npos) << prompt.questions()[0];

    ASSERT_FALSE(w.AxisThreadRunner->CheckAccelerometerConsistency(EastSideOfPier, EastSideOfPier, 1.0, 1.0, 0.2, 0.4,
                                                                   distance));
    w.WMAcceleroDisagree(0, 20);
    ASSERT_EQ(prompt.questions().size(), 2u);
    EXPECT_NE(prompt.questions()[1].find("(Distance 11.5° > 4.0°)"), std::string::npos) << prompt.questions()[1];
}

TEST_F(MainFormTest, FlipQuestionRefusedStopsFurtherQuestions) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    prompt.scriptAnswers({false});
    w.WMAskFlip();
    ASSERT_EQ(prompt.questions().size(), 1u);
    EXPECT_NE(prompt.questions()[0].find("limite de retournement"), std::string::npos);
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_NE(prompt.messages()[0].find("Aucun retournement"), std::string::npos);
    EXPECT_FALSE(w.FAskingUserSomething);
    // A question already open: the flip question is not asked again.
    w.FAskingUserSomething = true;
    w.WMAskFlip();
    EXPECT_EQ(prompt.questions().size(), 1u);
    w.FAskingUserSomething = false;
}

TEST_F(MainFormTest, PointingModelLoadErrorNamesTheFile) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    {
        std::lock_guard g(ProcessRecordsLock());
        PointingModelSettingsEQ.FileParams = "/data/modele.cor";
        PublishRecords();
    }
    Fire(w, &TAxisThreadRunner::ONPOMLoadError);
    ASSERT_TRUE(serveUntil([&] { return !prompt.messages().empty(); }));
    EXPECT_EQ(prompt.messages().back(),
              "Erreur lors du chargement du fichier de modèle de pointage : /data/modele.cor");
}

// The developer's test pulse: ten seconds on axis 1; the button comes back
// only once no pulse runs.
TEST_F(MainFormTest, TestPulseButtonGuidesAxisOneAndWaitsForTheEnd) {
    TMainForm& w = makeWindow();
    startDrives();
    {
        // The test mount starts on the meridian: no pier watch to park it.
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.GermanSetup.Enable_Safety_TubeW = false;
        PublishRecords();
    }
    connectReady(w);
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_Tracking; }));
    // A pulse is taken once the tracking rates are known (the first update).
    ASSERT_TRUE(serveUntil([&] {
        w.ButtonTESTPulseGuide->setEnabled(true);
        w.ButtonTESTPulseGuide->click();
        EXPECT_FALSE(w.ButtonTESTPulseGuide->isEnabled());
        return w.AxisThreadRunner->IsPulseGuiding();
    }));
    w.TimerMainThreadTimer();
    EXPECT_FALSE(w.ButtonTESTPulseGuide->isEnabled());
}

// The timing threads refused a real-time priority (a user without the
// right): the log says so and the status bar shows it once connected.
TEST_F(MainFormTest, ARefusedRealTimePriorityIsLoggedAndShownInTheStatusBar) {
    struct TRefused {
        TRefused() { RefuseRealTimePriorityForTests(true); }
        ~TRefused() { RefuseRealTimePriorityForTests(false); }
    } refused;
    TMainForm& w = makeWindow();
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.DoLogFile = true;
        PublishRecords();
    }
    SetLogWindowExists(true);
    TakeQueuedLogLines();
    w.TimerMainThreadTimer();
    EXPECT_TRUE(w.StatusPriority->isHidden());
    startDrives();
    connectReady(w);
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_Tracking; }));
    w.TimerMainThreadTimer();
    EXPECT_FALSE(w.StatusPriority->isHidden());
    EXPECT_EQ(w.StatusPriority->text().toStdString(), "Priorité temps réel refusée : guidage et suivi moins précis");
    const auto lines = TakeQueuedLogLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const TMesslog& m) {
                                return m.message.find("Priorité temps réel refusée") != std::string::npos;
                            }),
              1);
}

// A move that ends elsewhere than asked says why in the log, not "Fin du
// mouvement !": here a slew stopped with the window's STOP button.
TEST_F(MainFormTest, AStoppedSlewLogsWhyItEnded) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    TAxisThreadRunner& r = *w.AxisThreadRunner;
    ASSERT_TRUE(serveUntil([&] { return r.GlobalStatus.load() == Gstat_Tracking; }));
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.DoLogFile = true;
        PublishRecords();
    }
    SetLogWindowExists(true);
    std::vector<std::string> lines;
    const auto logged = [&](const std::string& text) {
        for (const TMesslog& m : TakeQueuedLogLines()) lines.push_back(m.message);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    Tinfos_Astro_Positionner astro;
    r.RetrieveInfos_ASTRO(astro);
    const double dec = astro.Delta_Apparent > 0 ? astro.Delta_Apparent - 0.8 : astro.Delta_Apparent + 0.8;
    const std::uint64_t id = r.MoveTo(astro.Alpha_Apparent, dec);
    ASSERT_TRUE(serveUntil([&] { return r.GlobalStatus.load() == Gstat_SlewingTo; }));
    ASSERT_TRUE(serveUntil([&] { return w.BitBtnSTOP->isEnabled(); }));
    w.BitBtnSTOP->click();
    ASSERT_TRUE(serveUntil([&] { return r.MoveEndOf(id).Ended(); }));
    EXPECT_EQ(r.MoveEndOf(id).Reason, TMoveEndReason::Stopped);
    EXPECT_TRUE(serveUntil([&] { return logged("Mouvement arrêté : "); }));
    EXPECT_FALSE(logged("Fin du mouvement !"));
    SetLogWindowExists(false);
}

}  // namespace
}  // namespace zarvik::testing
