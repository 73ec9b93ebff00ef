/*
 * Checks the texts of the pass wait dialog and its course from countdown through tracking to the
 * end of a pass. Time comes from a fixed clock and mount data from a fake runner, and the tests
 * call TimerTick by hand, so what is shown depends on the values set just before the tick. The
 * fixture saves the shared records, sets known ones under their lock and puts them back
 * afterwards. A test sets the clock, fills the dialog's fields, calls Init and show, then ticks.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <stdexcept>

#include "entry_controls/number_edit.h"
#include "moving_targets/qt/widgets/camera_panel.h"
#include "moving_targets/qt/widgets/dlg_form_wait_satellite.h"
#include "moving_targets/qt/widgets/pass_wait_texts.h"
#include "widgets_fixture.h"

namespace zarvik {
namespace {

using test::FakePassRunner;
using test::FixedClock;

// One arcsecond in radians, the unit of the errors the runner reports; 3600 of them make a degree.
constexpr double kArcsec = M_PI / 180.0 / 3600.0;
constexpr TDateTime kStart = 46000.5;  // a UTC date-time in 2025

TEST(PassWaitTexts, SmallAnglesTakeTheUnitTheirSizeCallsFor) {
    struct Case {
        double rad;
        const char* text;
    } cases[] = {
        {0.5 * kArcsec, "500 mas"},     {90 * kArcsec, "1.5 arcmin"},  {2 * M_PI / 180, "2.0 °"},
        {-2 * M_PI / 180, "-2.0 °"},    {-0.5 * kArcsec, "-500 mas"},  {12.34 * kArcsec, "12.3 arcsec"},
        {60 * kArcsec, "1.0 arcmin"},   {3600 * kArcsec, "1.0 °"},      {0.0, "0 mas"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatSmallAngle(c.rad), c.text) << c.rad;
}

TEST(PassWaitTexts, CountdownAndProgress) {
    EXPECT_EQ(CountdownText(90.0 / 86400), "00:01:30");
    // Fractions of a second are dropped, not rounded: 89.667 s left is 89 whole seconds, so 1 min
    // 29 s.
    EXPECT_EQ(CountdownText(89.667 / 86400), "00:01:29");
    EXPECT_EQ(CountdownText((3 * 3600 + 62.0) / 86400), "03:01:02");
    // A start already behind the clock gives zero, not a negative count.
    EXPECT_EQ(CountdownText(-1.0), "00:00:00");
    const TDateTime end = kStart + 600.0 / 86400;
    EXPECT_EQ(PassProgressPercent(kStart, kStart, end), 0);
    EXPECT_EQ(PassProgressPercent(kStart + 300.0 / 86400, kStart, end), 50);
    EXPECT_EQ(PassProgressPercent(kStart + 597.5 / 86400, kStart, end), 100);  // 99.6 rounds up
    // With start and end equal, elapsed time over length would be 0 / 0, so this case needs an
    // answer of its own.
    EXPECT_EQ(PassProgressPercent(kStart, kStart, kStart), 100);               // an empty pass is over
}

// Gives each test a scripted prompt, a fake runner and known shared records. The runner belongs to
// the fixture, so it outlives the dialogs that the tests create as local variables and that point
// to it.
class PassWaitDialog : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUserPrompt(&prompt);
        // Held to the end of SetUp, so saving, changing and publishing the records happen as one
        // step.
        std::lock_guard lock(ProcessRecordsLock());
        savedGeneral = GeneralParameters;
        savedPID = SatellitePID;
        // In the order P, I, D. The values differ, so a gain shown in the wrong field is noticed.
        SatellitePID = {1.5, 0.25, 0.125};
        GeneralParameters.MounType = Equatorial_ForkMount;
        GeneralParameters.SatellitesTrack.UseVideoTrack = false;
        PublishRecords();
    }
    void TearDown() override {
        // Taken out before the fixture is destroyed, since the prompt is one of its members and
        // the platform would be left with a dangling pointer.
        platform::setUserPrompt(nullptr);
        std::lock_guard lock(ProcessRecordsLock());
        GeneralParameters = savedGeneral;
        SatellitePID = savedPID;
        PublishRecords();
    }
    // A dialog for a pass of 600.4 s starting at kStart.
    void Fill(TDLGFormWaitSatellite& d, TMountType mount = Equatorial_ForkMount) {
        // Hour angles are given in radians and shown in hours, 15 degrees to the hour: -45 degrees
        // reads "-3.0" and the 30 degrees of the end "2.0".
        d.AHStart = -M_PI / 4;
        d.AHEnd = M_PI / 6;
        d.SideOfPierStart = EastSideOfPier;
        d.DateStart = kStart;
        d.DateEnd = kStart + 600.4 / 86400;
        d.NameSatellite = "ISS (ZARYA)";
        // Sets the dialog's own field only; a test that needs another mount in the shared records
        // changes GeneralParameters itself before Init.
        d.TypeMount = mount;
        d.AxisThreadRunner = &runner;
    }
    QString Text(TDLGFormWaitSatellite& d, const char* name) { return d.Value(name)->text(); }

    platform::ScriptedPrompt prompt;
    FakePassRunner runner;
    TGeneral_Parameters savedGeneral;
    TPIDStd savedPID;
};

TEST_F(PassWaitDialog, CountsDownThenFollowsThePassAndCompletes) {
    FixedClock clock(kStart - 90.0 / 86400);
    TDLGFormWaitSatellite d;
    Fill(d);
    TSatellitesTrack settings;
    d.Init(settings);
    d.show();
    EXPECT_TRUE(d.Timer()->isActive());
    // In milliseconds, so about three ticks a second and no second of the countdown is skipped.
    EXPECT_EQ(d.Timer()->interval(), 333);
    EXPECT_FALSE(d.ProgressBar()->isVisible());
    EXPECT_EQ(d.LabelStatus()->text(), "Debut de la séquence de suivi de ISS (ZARYA) dans");
    EXPECT_EQ(Text(d, "StaticTextTpPass"), "600.4");
    EXPECT_EQ(Text(d, "StaticTextAHdep"), "-3.0");
    EXPECT_EQ(Text(d, "StaticTextAHfin"), "2.0");
    EXPECT_EQ(Text(d, "StaticTextSidePier"), "coté Est");
    EXPECT_EQ(Text(d, "StaticTextPval"), "1.500");
    // The entry fields start from the gains in the records, so an update without typing sends the
    // same gains again.
    EXPECT_EQ(d.NumberEditD()->text(), "0.125");

    d.TimerTick();
    EXPECT_EQ(d.LabelDate()->text(), "00:01:30");
    // 90 - 0.333 leaves 89.667 s, so one timer interval is enough to move the count to the next
    // lower second.
    clock.AdvanceSeconds(0.333);
    d.TimerTick();
    EXPECT_EQ(d.LabelDate()->text(), "00:01:29");
    EXPECT_EQ(runner.snapshots, 0) << "the wait reads nothing of the mount";
    test::SaveReviewPicture(d, "pass_wait_countdown");

    // Three sizes and both signs, so that each error is seen in its own unit and field: 90 arcsec
    // is 1.5 arcmin, -0.5 arcsec is -500 mas.
    runner.snapshot.Sat_RAErr_Pos = 90 * kArcsec;
    runner.snapshot.Sat_DECerr_Pos = -0.5 * kArcsec;
    runner.snapshot.Sat_err_Pos = 2 * M_PI / 180;
    runner.snapshot.UsePOM = true;
    // The start date itself belongs to the pass: this tick swaps the countdown for the progress
    // bar at 0.
    clock.Set(kStart);
    d.TimerTick();
    EXPECT_FALSE(d.LabelDate()->isVisible());
    EXPECT_EQ(d.LabelDate()->text(), "00:00:00");
    EXPECT_TRUE(d.ProgressBar()->isVisible());
    EXPECT_EQ(d.ProgressBar()->value(), 0);
    EXPECT_EQ(d.LabelStatus()->text(), "Suivi de satellite (ISS (ZARYA)) en cours...");
    EXPECT_EQ(Text(d, "StaticTextAxe1_err"), "1.5 arcmin");
    EXPECT_EQ(Text(d, "StaticTextAxe2_err"), "-500 mas");
    EXPECT_EQ(Text(d, "StaticTextDist"), "2.0 °");
    // The label names the side on which the telescope stands: a positive right ascension error
    // reads as west, a negative declination error as north.
    EXPECT_EQ(d.LabelErrRA()->text(), "Télescope à l'Ouest");
    EXPECT_EQ(d.LabelErrDEC()->text(), "Télescope au Nord");
    EXPECT_EQ(d.LabelPOMe()->text(), "Modèle actif");

    // 300.2 s of 600.4 s is exactly half the pass.
    clock.AdvanceSeconds(300.2);
    d.TimerTick();
    EXPECT_EQ(d.ProgressBar()->value(), 50);
    EXPECT_TRUE(d.Timer()->isActive());
    EXPECT_EQ(d.ButtonCancel()->text(), "ANNULER");
    test::SaveReviewPicture(d, "pass_wait_tracking");

    // Well past the 600.4 s of the pass, so progress must stop at 100. This test leaves runner.end
    // as it is, and the end date alone completes the pass.
    clock.Set(kStart + 700.0 / 86400);
    d.TimerTick();
    EXPECT_EQ(d.ProgressBar()->value(), 100);
    EXPECT_FALSE(d.Timer()->isActive());
    EXPECT_EQ(d.ButtonCancel()->text(), "OK");
    EXPECT_EQ(d.LabelStatus()->text(), "Séquence de suivi du satellite (ISS (ZARYA)) terminée !");
    EXPECT_TRUE(d.isVisible()) << "the dialog does not close by itself";
    test::SaveReviewPicture(d, "pass_wait_completed");
    d.ButtonCancel()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// A command thread that tells how the pass stands: the dialog follows the
// pass past its end date until the loop ends it, and tells how it ended. Only
// the completed pass answers "OK" as completed; a park during the wait is
// never shown as a pass under way.
TEST_F(PassWaitDialog, TellsHowTheLoopEndedThePass) {
    // One row for each way a pass can end: when the runner reports it, the status it must give and
    // the result of the button afterwards. A negative time puts the end in the wait, so -30 lies
    // halfway between opening at -60 s and the start.
    const struct {
        const char* what;
        TDateTime at;  // seconds after kStart
        TPassEnd end;
        const char* status;
        int result;
    } cases[] = {
        {"completed", 601.0, {TPassEnd::Completed, {}}, "Séquence de suivi du satellite (ISS (ZARYA)) terminée !",
         QDialog::Accepted},
        {"interrupted", 126.0, {TPassEnd::Interrupted, "écart au satellite de 706.9' au-delà de la borne de 240.0'"},
         "Suivi du satellite (ISS (ZARYA)) interrompu : écart au satellite de 706.9' au-delà de la borne de 240.0'",
         QDialog::Rejected},
        {"parked during the pass", 27.0, {TPassEnd::Abandoned, {}},
         "Suivi du satellite (ISS (ZARYA)) abandonné : la monture a été parquée, arrêtée ou déplacée",
         QDialog::Rejected},
        {"parked during the wait", -30.0, {TPassEnd::Abandoned, {}},
         "Suivi du satellite (ISS (ZARYA)) abandonné : la monture a été parquée, arrêtée ou déplacée",
         QDialog::Rejected},
        // What took the mount, when the command thread tells it.
        {"a client's park", 27.0, {TPassEnd::Abandoned, {}, TPassEnd::TakenByPark},
         "Suivi du satellite (ISS (ZARYA)) abandonné : la monture a été parquée", QDialog::Rejected},
        {"an AbortSlew", 27.0, {TPassEnd::Abandoned, {}, TPassEnd::TakenByStop},
         "Suivi du satellite (ISS (ZARYA)) abandonné : la monture a été arrêtée par un client (AbortSlew)",
         QDialog::Rejected},
        {"a client's slew", -30.0, {TPassEnd::Abandoned, {}, TPassEnd::TakenBySlew},
         "Suivi du satellite (ISS (ZARYA)) abandonné : la monture a été envoyée vers une autre cible",
         QDialog::Rejected},
        // A drive fault's reason is long: it wraps, whole.
        {"a drive fault", 126.0,
         {TPassEnd::Interrupted,
          "Erreur de communication avec le contrôleur de l'axe 1 [GetCommandedVelocity->Alpha] : ne répond plus "
          "après trois essais, la liaison est coupée et les axes sont freinés"},
         "Suivi du satellite (ISS (ZARYA)) interrompu : Erreur de communication avec le contrôleur de l'axe 1 "
         "[GetCommandedVelocity->Alpha] : ne répond plus après trois essais, la liaison est coupée et les axes sont "
         "freinés",
         QDialog::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixedClock clock(kStart - 60.0 / 86400);
        TDLGFormWaitSatellite d;
        Fill(d);
        d.Init(TSatellitesTrack{});
        d.show();
        // Set before the first tick, so the dialog knows from the outset that the runner will
        // report the end.
        runner.end = {TPassEnd::Running, {}};
        d.TimerTick();
        // Rows that end during the wait skip this step, because once the pass has been shown as
        // under way they would no longer test the wait.
        if (c.at >= 0) {
            // Past its end date the pass runs until the loop ends it.
            clock.Set(kStart + 700.0 / 86400);
            d.TimerTick();
            EXPECT_TRUE(d.Timer()->isActive());
            EXPECT_EQ(d.LabelStatus()->text(), "Suivi de satellite (ISS (ZARYA)) en cours...");
        }
        // For the interrupted and abandoned rows this turns the clock back, from 700 s to 126 s
        // for example, so the reported end is what stops the dialog and not the date.
        clock.Set(kStart + c.at / 86400);
        runner.end = c.end;
        d.TimerTick();
        EXPECT_FALSE(d.Timer()->isActive());
        EXPECT_EQ(d.LabelStatus()->text(), c.status);
        if (c.end.Kind != TPassEnd::Completed) {
            QLabel* status = d.LabelStatus();
            EXPECT_TRUE(status->wordWrap());
            // The height the wrapped text needs at the label's present width must fit in the
            // label; the drive fault row is the longest.
            EXPECT_LE(status->heightForWidth(status->width()), status->height()) << "the reason is cut";
        }
        EXPECT_EQ(d.ButtonCancel()->text(), "OK");
        // A bar left standing part way would suggest that the pass goes on.
        if (c.end.Kind != TPassEnd::Completed) {
            EXPECT_FALSE(d.ProgressBar()->isVisible());
        }
        if (c.at < 0) {
            EXPECT_FALSE(d.LabelDate()->isVisible());
            test::SaveReviewPicture(d, "pass_wait_abandoned");
        }
        // The button reads "OK" after every ending, so only the result tells the caller whether
        // the pass was completed.
        d.ButtonCancel()->click();
        EXPECT_EQ(d.result(), c.result);
    }
}

// Ten seconds into the pass, the button and the window's close must both give Rejected and stop
// the timer, so that no tick follows on a closed dialog.
TEST_F(PassWaitDialog, CancelOrCloseBeforeTheEndReturnsCancel) {
    FixedClock clock(kStart + 10.0 / 86400);
    for (bool viaButton : {true, false}) {
        TDLGFormWaitSatellite d;
        Fill(d);
        d.Init(TSatellitesTrack{});
        d.show();
        d.TimerTick();
        if (viaButton)
            d.ButtonCancel()->click();
        else
            d.close();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(d.Timer()->isActive());
    }
}

TEST_F(PassWaitDialog, AltAzMountRelabelsTheErrorsAndHidesThePierSide) {
    FixedClock clock(kStart + 1.0 / 86400);
    TDLGFormWaitSatellite d;
    Fill(d, Altaz_Mount);
    d.Init(TSatellitesTrack{});
    d.show();
    EXPECT_EQ(d.Caption("CaptionAxe1_err")->text(), " Erreur AZ");
    EXPECT_EQ(d.Caption("CaptionAxe2_err")->text(), " Erreur ELV");
    EXPECT_FALSE(d.Caption("CaptionSidePier")->isVisible());
    EXPECT_FALSE(d.Value("StaticTextSidePier")->isVisible());
    runner.snapshot.Sat_AZErr_Pos = 2 * M_PI / 180;
    runner.snapshot.Sat_ELVerr_Pos = 0.5 * kArcsec;
    // Equatorial errors that differ in size and direction from the horizontal ones, so a label or
    // value taken from the wrong pair shows up.
    runner.snapshot.Sat_RAErr_Pos = -1 * kArcsec;  // east
    runner.snapshot.Sat_DECerr_Pos = 1 * kArcsec;  // south
    d.TimerTick();
    EXPECT_EQ(Text(d, "StaticTextAxe1_err"), "2.0 °");
    EXPECT_EQ(Text(d, "StaticTextAxe2_err"), "500 mas");
    // The labels say which way the tube stands in its own axes, whatever
    // the equatorial errors say.
    EXPECT_EQ(d.LabelErrRA()->text(), "Télescope en deçà en azimut");
    EXPECT_EQ(d.LabelErrDEC()->text(), "Télescope trop bas");
    EXPECT_EQ(d.LabelPOMe()->text(), "Modèle inactif");
    test::SaveReviewPicture(d, "pass_wait_altaz");
    // Both signs are turned round, and the next tick must replace both labels with their
    // opposites.
    runner.snapshot.Sat_AZErr_Pos = -3 * kArcsec;
    runner.snapshot.Sat_ELVerr_Pos = -0.5 * kArcsec;
    d.TimerTick();
    EXPECT_EQ(d.LabelErrRA()->text(), "Télescope au-delà en azimut");
    EXPECT_EQ(d.LabelErrDEC()->text(), "Télescope trop haut");
}

TEST_F(PassWaitDialog, WithoutVideoTheWindowIsTheStatusAndTheBottomBar) {
    FixedClock clock(kStart - 1.0);
    {
        std::lock_guard lock(ProcessRecordsLock());
        // Only the shared records say German here; Fill keeps the fork mount in TypeMount.
        // TearDown puts the records back.
        GeneralParameters.MounType = Equatorial_GermanMount;
        PublishRecords();
    }
    TDLGFormWaitSatellite d;
    Fill(d);
    d.Init(TSatellitesTrack{});
    d.show();
    EXPECT_EQ(d.size(), QSize(1290, 282));
    EXPECT_FALSE(d.CheckBoxCameraTrack()->isVisible());
    // Without video the panel is absent altogether, not just hidden, so callers must check for
    // null.
    EXPECT_EQ(d.CameraPanel(), nullptr);
    EXPECT_TRUE(d.LabelGEMCaption()->isVisible());
    EXPECT_TRUE(d.MemoInfoGEM()->toPlainText().startsWith("Dans le cas de ce type de "));
    const QPushButton* b = d.ButtonCancel();
    // Halving whole pixels can lose one, hence the tolerance of 1.
    EXPECT_NEAR(b->x() + b->width() / 2, d.PanelBtnCancel()->width() / 2, 1);
    test::SaveReviewPicture(d, "pass_wait_german_no_video");
    // A day before the pass: the count shows hours.
    d.TimerTick();
    // 1.0 is one day, and the hours run on to 24 instead of starting again at 00.
    EXPECT_EQ(d.LabelDate()->text(), "24:00:00");
}

// The three gains are sent together when the button is pressed, and the shown values follow only
// when they were accepted.
TEST_F(PassWaitDialog, GainsGoToTheRunnerAndBadEntriesChangeNothing) {
    FixedClock clock(kStart - 1.0 / 86400);
    TDLGFormWaitSatellite d;
    Fill(d);
    d.Init(TSatellitesTrack{});
    d.show();
    d.NumberEditP()->setText("2.5");
    d.NumberEditI()->setText("0.75");
    d.NumberEditD()->setText("0");
    d.ButtonMAJ()->click();
    // ASSERT, because the lines below read the first element.
    ASSERT_EQ(runner.gains.size(), 1u);
    EXPECT_DOUBLE_EQ(runner.gains[0].P_val, 2.5);
    EXPECT_DOUBLE_EQ(runner.gains[0].I_val, 0.75);
    EXPECT_EQ(Text(d, "StaticTextPval"), "2.500");
    EXPECT_EQ(Text(d, "StaticTextIval"), "0.750");
    EXPECT_EQ(Text(d, "StaticTextDval"), "0.000");

    // The decimal sign is a point, so a comma makes the entry invalid. Called directly, the
    // handler throws; P and D are still valid, yet nothing may be sent.
    d.NumberEditI()->setText("1,5");
    EXPECT_THROW(d.ButtonActualiserClick(), std::invalid_argument);
    d.ButtonMAJ()->click();  // through the button the error is shown
    EXPECT_EQ(runner.gains.size(), 1u);
    EXPECT_FALSE(prompt.messages().empty());
    EXPECT_EQ(Text(d, "StaticTextIval"), "0.750");

    // Without a runner the handler returns quietly, and the valid entry 9 must not reach the shown
    // gains.
    d.AxisThreadRunner = nullptr;
    d.NumberEditI()->setText("9");
    d.ButtonActualiserClick();
    EXPECT_EQ(Text(d, "StaticTextIval"), "0.750");
    const QString before = d.LabelDate()->text();
    d.TimerTick();
    EXPECT_EQ(d.LabelDate()->text(), before) << "no command thread, nothing shown";
}

// Fails on the read that a tick makes during the pass, as a lost connection to the mount data
// would.
class ThrowingRunner : public FakePassRunner {
public:
    void RetrieveInfos_ASTRO(Tinfos_Astro_Positionner&) const override { throw std::runtime_error("snapshot lost"); }
};

TEST_F(PassWaitDialog, AnErrorInTheTimerIsLoggedNotThrown) {
    // The clock must stand inside the pass, since the countdown does not read the snapshot and
    // would never meet the error.
    FixedClock clock(kStart + 5.0 / 86400);
    ThrowingRunner bad;
    TDLGFormWaitSatellite d;
    Fill(d);
    // Replaces the runner that Fill has just set, so it has to come after Fill.
    d.AxisThreadRunner = &bad;
    d.Init(TSatellitesTrack{});
    d.show();
    // Qt does not support exceptions leaving a slot, so the tick has to keep the error to itself.
    // The timer stays active and the next tick can try again.
    EXPECT_NO_THROW(d.TimerTick());
    EXPECT_TRUE(d.Timer()->isActive());
}

}  // namespace
}  // namespace zarvik
