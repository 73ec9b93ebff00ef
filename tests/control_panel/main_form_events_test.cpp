// The main window against simulated drives: the controls each motion event
// leaves usable, and the drive-fault path with its restart budget.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/control_panel/main_form_fixture.h"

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
    EXPECT_EQ(w.ButtonPark->text(), QString::fromUtf8("Parker la monture"));

    Fire(w, &TAxisThreadRunner::OnStartSlew);
    Fire(w, &TAxisThreadRunner::OnStartSlewError);
    EXPECT_TRUE(w.ButtonSlewto->isEnabled());
    EXPECT_FALSE(w.BitBtnSTOP->isEnabled());
}

void SetRestartSettings() {
    std::lock_guard g(ProcessRecordsLock());
    GeneralParameters.AbsAccelePosParams.Enabled = true;
    GeneralParameters.RestartAutoError = true;
    GeneralParameters.NbreAttemptErrorMx = 2;
    GeneralParameters.AutoDisableMessage = true;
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
    SetRestartSettings();
    {
        // The restart needs the accelerometer box, whose address is not one.
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.AbsAccelePosParams.IPStr = "pas d'adresse";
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
}

}  // namespace
}  // namespace zarvik::testing
