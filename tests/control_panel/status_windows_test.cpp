// The status windows on fake mount data: find-home rows and copy, the
// accelerometer attitude and its re-reference, the pointing-model status on
// both mount kinds, the alt-az loop window's gains, read-outs and charts, and
// the style chooser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <sstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "control_panel/status_windows/accelero_status.h"
#include "control_panel/status_windows/altaz_pid.h"
#include "control_panel/status_windows/find_home_status.h"
#include "control_panel/status_windows/interface_style.h"
#include "control_panel/status_windows/pom_status.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/log_folder.h"
#include "foundations/records/mount_records.h"
#include "platform/scratch_settings_db.h"
#include "platform/user_prompt.h"

namespace zarvik::testing {
namespace {

// Each test gets a fresh fixture, edits the mount fields below, calls a window's timer handler by
// hand and reads the widgets back, so a result does not depend on real timer ticks. What a window
// sends to the mount lands in the recording vectors. The general and axis records belong to the
// process, so they are saved before each test and put back after it; otherwise one test's mount
// type or pole count would reach the next.
class StatusWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUserPrompt(&prompt);
        std::lock_guard g(ProcessRecordsLock());
        savedGeneral = GeneralParameters;
        savedAxis1 = HardwareParametersAxis1;
        savedAxis2 = HardwareParametersAxis2;
    }
    void TearDown() override {
        // The prompt is a member of the fixture and dies with it, so the global pointer is cleared
        // first and is not left dangling.
        platform::setUserPrompt(nullptr);
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters = savedGeneral;
        HardwareParametersAxis1 = savedAxis1;
        HardwareParametersAxis2 = savedAxis2;
        // Here, as wherever these tests write the records, the change is published while the lock
        // is still held, so the published copy matches the records just written.
        PublishRecords();
    }
    // Sets the mount type in the general records only. The pointing-model tests set
    // astro.TypeMount instead, which travels in the mount snapshot; the two are independent here.
    void setMount(TMountType t) {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = t;
        PublishRecords();
    }

    // A mount whose snapshots are the fields below.
    TMountAccess fakeMount() {
        // The lambdas capture the fixture, not its values: a field changed after the window got
        // its access shows at the next tick. For the same reason a window must not use this access
        // once the fixture is gone.
        TMountAccess a;
        a.Present = [this] { return present; };
        a.RetrieveInfos_ASTRO = [this](Tinfos_Astro_Positionner& i) { i = astro; };
        a.RetrieveInfosAXIS = [this](TAxisInfosData& a1, TAxisInfosData& a2) {
            a1 = axis1;
            a2 = axis2;
        };
        a.GetFindHomeInfos = [this](TAbsMark_FindHome& f) {
            // A mount that has gone is simulated by a throw, so clearing present in mid-test makes
            // the next read fail.
            if (!present) throw std::runtime_error("gone");
            f = findHome;
        };
        a.LastMoveEnd = [this] { return lastMove; };
        // Answers for one move only: an id other than the current lastMove gives a default
        // TMoveEnd.
        a.MoveEndOf = [this](std::uint64_t id) { return id == lastMove.MoveId ? lastMove : TMoveEnd{}; };
        // Three outcomes can be chosen: a throw, a normal return that leaves the caller's record
        // untouched (absPosData false), or a filled record.
        a.RetrieveInfosAbsPos = [this](TParamOutAcceleroAbsPos& o) {
            if (absPosThrows) throw std::runtime_error("boîte muette");
            if (absPosData) o = absPos;
        };
        a.SetReferenceAstro_Infos = [this](const TReferenceAstro_Pos& r, bool force) {
            references.push_back(r);
            forced.push_back(force);
        };
        a.SetPID_Altaz = [this](float a1, float a2, float a3, float e1, float e2, float e3) {
            // The throw comes before the assignment, so a failed call leaves gains as it was, and
            // a test can tell "refused" from "sent".
            if (!present) throw std::runtime_error("pas de thread");
            gains = {a1, a2, a3, e1, e2, e3};
        };
        a.GetPID_Altaz = [](float& a1, float& a2, float& a3, float& e1, float& e2, float& e3) {
            a1 = 1.5f, a2 = 0.25f, a3 = 0, e1 = 2, e2 = 0.5f, e3 = 0.125f;
        };
        a.SetPidAltaz = [this](bool e) { pidSwitches.push_back(e); };
        a.SetRefracSpeed = [this](bool e) { switches.push_back("refrac" + std::to_string(e)); };
        a.SetPOMSpeed = [this](bool e) { switches.push_back("speed" + std::to_string(e)); };
        a.SetPOMposition = [this](bool e) { switches.push_back("position" + std::to_string(e)); };
        return a;
    }

    scratch::SettingsDb db;
    platform::ScriptedPrompt prompt;
    bool present = true;
    Tinfos_Astro_Positionner astro;
    TAxisInfosData axis1, axis2;
    TAbsMark_FindHome findHome;
    // Move 7 is a homing whose reason None means it has not ended; tests end it by changing
    // Reason.
    TMoveEnd lastMove{7, Order_FindHome, TMoveEndReason::None, {}, false};
    TParamOutAcceleroAbsPos absPos;
    bool absPosData = true, absPosThrows = false;
    std::vector<TReferenceAstro_Pos> references;
    std::vector<bool> forced, pidSwitches;
    std::vector<float> gains;
    std::vector<std::string> switches;
    TGeneral_Parameters savedGeneral;
    THardware_Parameters savedAxis1, savedAxis2;
};

// ---- Find home ----

TIntBool V(std::int32_t v) { return {true, v}; }

TEST_F(StatusWindowsTest, FindHomeShowsQuestionMarksUntilBothSecondMarksThenTheResult) {
    TFormFindHome w;
    w.AxisThreadRunner = fakeMount();
    // Axis 1 gets both of its marks and axis 2 only the first. The rows from 5 on must therefore
    // stay at "?" for both axes, although abs1 and Dc1 already hold values.
    findHome.Axe1.FpoPos = V(1234567);
    findHome.Axe1.SecPos = V(2000000);
    findHome.Axe1.CurrentPos = -5000;
    findHome.Axe2.FpoPos = V(42);
    findHome.abs1 = 99;
    // Angles arrive in radians: 1.5 × π / 180 is about 0.02618, and it must come back as "1.500 °"
    // once the result is shown.
    findHome.Dc1 = 1.5 * kPi / 180;
    w.TimerUpdateTimer();
    EXPECT_EQ(w.Values1[0]->text(), QString::fromStdString(IntToStrGrouped(1234567)));
    EXPECT_EQ(w.Values2[1]->text(), QStringLiteral("?"));
    EXPECT_EQ(w.Values1[4]->text(), QString::fromStdString(IntToStrGrouped(-5000)));
    for (int r = 5; r < kFindHomeRows; ++r) {
        EXPECT_EQ(w.Values1[r]->text(), QStringLiteral("?")) << r;
        EXPECT_EQ(w.Values2[r]->text(), QStringLiteral("?")) << r;
    }
    EXPECT_NE(w.LabelTemp->text(), QStringLiteral("Terminé !"));
    // This is the last missing mark. With it both axes have their second mark, and the next tick
    // switches from progress to result.
    findHome.Axe2.SecPos = V(7);
    findHome.Tag = 3;
    w.TimerUpdateTimer();
    EXPECT_EQ(w.LabelTemp->text(), QStringLiteral("Terminé !"));
    EXPECT_TRUE(w.ProgressBar->isHidden());
    EXPECT_EQ(w.Values1[6]->text(), QStringLiteral("1.500 °"));
    EXPECT_EQ(w.Values2[11]->text(), QStringLiteral("3"));
}

TEST_F(StatusWindowsTest, FindHomeCopyGives27LinesWithoutAFinalLineEnd) {
    TFormFindHome w;
    w.AxisThreadRunner = fakeMount();
    findHome.Axe1.SecPos = V(1);
    findHome.Axe2.SecPos = V(2);
    findHome.Side = WestSideOfPier;
    findHome.Tag = 4;
    w.TimerUpdateTimer();
    w.ButtonCopy->click();
    const QString text = QGuiApplication::clipboard()->text();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 27);
    EXPECT_FALSE(text.endsWith(QStringLiteral("\n")));
    EXPECT_EQ(lines[1], w.Values1[1]->text());
    EXPECT_EQ(lines[11], w.Values1[11]->text());
    for (int i = 12; i < 15; ++i) EXPECT_TRUE(lines[i].isEmpty()) << i;
    EXPECT_EQ(lines[16], w.Values2[1]->text());
    EXPECT_EQ(lines[26], QStringLiteral("4"));
    // No stray carriage returns or line feeds inside the values.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 26);
}

TEST_F(StatusWindowsTest, FindHomeClosesWhenTheCommandThreadIsGoneAndMoreShowsTheRows) {
    // Allocated with new because the window deletes itself when it closes; on the stack it would
    // be destroyed twice.
    auto* w = new TFormFindHome;
    w->AxisThreadRunner = fakeMount();
    w->show();
    w->resize(w->width(), 53);
    w->ButtonMore->click();
    EXPECT_EQ(w->height(), 318);
    EXPECT_TRUE(w->ButtonMore->isHidden());
    // A QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching freed memory.
    QPointer<TFormFindHome> alive(w);
    present = false;
    w->TimerUpdate->start();
    w->TimerUpdateTimer();
    QTest::qWait(1);
    // A deferred delete runs only when its event is delivered. Sending it here makes the deletion
    // happen before the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// The window opens on its header alone, readable: the rows wait behind ">>".
TEST_F(StatusWindowsTest, FindHomeOpensOnItsHeaderAloneAndMoreShowsTheRowsWhole) {
    TFormFindHome w;
    w.AxisThreadRunner = fakeMount();
    w.show();
    w.resize(w.width(), 53);
    // The resize reaches the child widgets through the layout, so events are processed before any
    // geometry is read.
    QTest::qWait(1);
    EXPECT_TRUE(w.LabelTemp->isVisible());
    // A widget lower than its size hint would have its text cut, so being visible is not enough.
    EXPECT_GE(w.LabelTemp->height(), w.LabelTemp->sizeHint().height());
    EXPECT_GE(w.ButtonMore->height(), w.ButtonMore->sizeHint().height());
    EXPECT_LE(w.ButtonMore->geometry().bottom(), w.height());
    for (QLabel* v : w.Values1) EXPECT_FALSE(v->isVisible());
    EXPECT_FALSE(w.ButtonCopy->isVisible());
    w.ButtonMore->click();
    QTest::qWait(1);
    for (QLabel* v : w.Values2) {
        EXPECT_TRUE(v->isVisible());
        EXPECT_GE(v->height(), v->sizeHint().height());
    }
    EXPECT_TRUE(w.ButtonCopy->isVisible());
    // The button's own coordinates are relative to its parent, so its bottom edge is mapped into
    // the window before it is compared with the window's height.
    EXPECT_LE(w.ButtonCopy->mapTo(&w, QPoint(0, w.ButtonCopy->height())).y(), w.height());
}

// The window says how its homing ended, and stops its running bar then.
TEST_F(StatusWindowsTest, FindHomeSaysHowItsHomingEnded) {
    // The text depends on the reason and, for Stopped, also on the marks: without both second
    // marks the message adds that they were not found.
    const struct {
        TMoveEndReason reason;
        bool marksFound;
        const char* says;
    } cases[] = {
        {TMoveEndReason::Reached, true, "Terminé !"},
        {TMoveEndReason::Stopped, false, "Recherche arrêtée avant d'avoir trouvé les marques"},
        {TMoveEndReason::Stopped, true, "Recherche arrêtée"},
        {TMoveEndReason::TimedOut, false, "Recherche non terminée dans le temps prévu"},
        {TMoveEndReason::MountLost, false, "Recherche interrompue, monture perdue"},
        {TMoveEndReason::Refused, false, "Recherche refusée"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        TFormFindHome w;
        w.AxisThreadRunner = fakeMount();
        // The marks of the previous case are wiped, or a case with marksFound false would start
        // with both second marks present.
        findHome = {};
        lastMove.Reason = TMoveEndReason::None;
        w.TimerUpdate->start();
        // This tick has to come while move 7 is still the last move. After the swap below
        // LastMoveEnd reports move 8, so the window could no longer learn from it which move is
        // its own.
        w.TimerUpdateTimer();
        EXPECT_EQ(w.LabelTemp->text(), QStringLiteral("Mouvement en cours .... "));
        EXPECT_FALSE(w.ProgressBar->isHidden());
        if (c.marksFound) {
            findHome.Axe1.SecPos = V(1);
            findHome.Axe2.SecPos = V(2);
        }
        lastMove.Reason = c.reason;
        // A newer move begun since (a slew taken after the homing) does not
        // hide the homing's own end.
        const TMoveEnd homing = lastMove;
        lastMove = TMoveEnd{8, Order_Slew, TMoveEndReason::None, {}, false};
        auto access = fakeMount();
        // lastMove now describes move 8, and the standard fake would answer move 7 with an empty
        // end. This one holds a copy of the homing's end, so both moves stay known.
        access.MoveEndOf = [homing](std::uint64_t id) { return id == homing.MoveId ? homing : TMoveEnd{}; };
        w.AxisThreadRunner = access;
        w.TimerUpdateTimer();
        EXPECT_EQ(w.LabelTemp->text(), QString::fromUtf8(c.says));
        EXPECT_TRUE(w.ProgressBar->isHidden());
        EXPECT_FALSE(w.TimerUpdate->isActive());
        // The next case builds a new window, which must again find homing 7 as the last move and
        // still running.
        lastMove = TMoveEnd{7, Order_FindHome, TMoveEndReason::None, {}, false};
    }
}

// ---- Accelerometer attitude ----

TEST_F(StatusWindowsTest, AttitudeNotValidShowsXxAndTheReReferenceRefuses) {
    // Two roads to an invalid attitude: in the first pass the read succeeds but fills nothing in,
    // in the second a full record arrives marked valid but carrying an error code. Both must look
    // the same to the user.
    for (bool noData : {true, false}) {
        SCOPED_TRACE(noData);
        absPosData = !noData;
        absPos = {};
        absPos.ErrorCode = noData ? 0 : kAcceleroErrorZeroNorm;
        absPos.DataValid = !noData;  // with an error code the data do not count
        TFormDlgPosAbsGravity w;
        w.AxisThreadRunner = fakeMount();
        EXPECT_EQ(w.Field(QStringLiteral("AHHours")), QStringLiteral("??"));
        w.TimerTimer();
        for (const char* f : {"AHHours", "AHMinutes", "DecDegrees", "DecMinutes", "Phase1", "DrivePhase2"})
            EXPECT_EQ(w.Field(QString::fromLatin1(f)), QStringLiteral("xx")) << f;
        for (const char* f : {"Temperature", "Side", "OffsetTotal", "Axe1X", "Motor1", "Offset2"})
            EXPECT_EQ(w.Field(QString::fromLatin1(f)), QStringLiteral("xxx")) << f;
        EXPECT_EQ(w.Field(QStringLiteral("AHSign")), QString());
        w.ButtonCalibrate->click();
        ASSERT_FALSE(prompt.messages().empty());
        EXPECT_EQ(prompt.messages().back(), "Erreur : système pas prêt !");
        // references is not cleared between the two passes, so this also proves that neither of
        // them sent anything.
        EXPECT_TRUE(references.empty());
    }
}

TEST_F(StatusWindowsTest, HourAngleAndDeclinationTexts) {
    struct Case {
        double value;
        const char *sign, *whole, *sixtieths;
    };
    // The sign stands apart from the digits, so -0.5 keeps its "-" although the whole part is
    // "00". Zero is shown with "-". The sixtieths are cut, not rounded: 0.999 × 60 = 59.94 gives
    // "59", so "60" does not appear.
    for (const Case& c : {Case{-0.5, "-", "00", "30"}, Case{2.25, "+", "02", "15"}, Case{0, "-", "00", "00"},
                          Case{-11.999, "-", "11", "59"}, Case{45.5, "+", "45", "30"}}) {
        const TSignedSexagesimal s = SignedSexagesimal(c.value);
        EXPECT_EQ(s.Sign, c.sign) << c.value;
        EXPECT_EQ(s.Whole, c.whole) << c.value;
        EXPECT_EQ(s.Sixtieths, c.sixtieths) << c.value;
    }
}

TEST_F(StatusWindowsTest, ValidAttitudeIsShownAndReReferencesTheMount) {
    setMount(Equatorial_GermanMount);
    {
        std::lock_guard g(ProcessRecordsLock());
        // A pole count other than zero is needed for the phase fields; with 0 they show "?", as
        // the fork-mount test checks.
        HardwareParametersAxis1.CommutParameters.NbPoles = 8;
        HardwareParametersAxis2.CommutParameters.NbPoles = 8;
        PublishRecords();
    }
    absPos = {};
    absPos.DataValid = true;
    // An hour of hour angle is π / 12 radians, so this is half an hour before the meridian: "-",
    // "00", "30". The declination below is -10.25°, which reads "-", "10", "15".
    absPos.AHCalcul = static_cast<float>(-0.5 * kPi / 12);
    absPos.DecliCalcul = static_cast<float>(-(10 + 15.0 / 60) * kPi / 180);
    absPos.WestSideOfPier = true;
    absPos.TemperatureO = 12.34f;
    absPos.AH_Moteur = static_cast<float>(kPi / 2);
    axis1.CodeurCount = 1111;
    axis2.CodeurCount = 2222;
    axis1.DateUTC = 45000.25;
    axis1.PhaseAngle_deg = 100;
    // The mount is given the same position the accelerometer measured, so the total offset between
    // them must start with "0.0".
    astro.AngleHorBeforePOM = absPos.AHCalcul;
    astro.DEC_BeforePOM = absPos.DecliCalcul;
    TFormDlgPosAbsGravity w;
    w.AxisThreadRunner = fakeMount();
    w.TimerTimer();
    EXPECT_EQ(w.Field(QStringLiteral("AHSign")), QStringLiteral("-"));
    EXPECT_EQ(w.Field(QStringLiteral("AHHours")), QStringLiteral("00"));
    EXPECT_EQ(w.Field(QStringLiteral("AHMinutes")), QStringLiteral("30"));
    EXPECT_EQ(w.Field(QStringLiteral("DecSign")), QStringLiteral("-"));
    EXPECT_EQ(w.Field(QStringLiteral("DecDegrees")), QStringLiteral("10"));
    EXPECT_EQ(w.Field(QStringLiteral("DecMinutes")), QStringLiteral("15"));
    EXPECT_EQ(w.Field(QStringLiteral("Temperature")), QStringLiteral("12.3"));
    EXPECT_EQ(w.Field(QStringLiteral("Side")), QStringLiteral("Ouest"));
    EXPECT_EQ(w.Field(QStringLiteral("Motor1")), QStringLiteral("90.00"));
    EXPECT_EQ(w.Field(QStringLiteral("DrivePhase1")), QStringLiteral("100.0"));
    EXPECT_TRUE(w.Field(QStringLiteral("OffsetTotal")).startsWith(QStringLiteral("0.0")));
    w.ButtonCalibrate->click();
    ASSERT_EQ(references.size(), 1u);
    EXPECT_TRUE(forced[0]);
    // The reference joins two sources: the encoder counts and the date come from the axis
    // snapshots, the position and the pier side from the accelerometer.
    EXPECT_EQ(references[0].Axes1_Encoder, 1111);
    EXPECT_EQ(references[0].Axes2_Encoder, 2222);
    EXPECT_DOUBLE_EQ(references[0].DateRef, 45000.25);
    EXPECT_FLOAT_EQ(static_cast<float>(references[0].Delta_App), absPos.DecliCalcul);
    EXPECT_EQ(references[0].PierSideRef, WestSideOfPier);
    // The outcome is reported.
    EXPECT_EQ(prompt.messages().back(), "Position de la monture recalibrée.");
    EXPECT_EQ(prompt.messageKinds().back(), platform::MessageKind::Information);
}

TEST_F(StatusWindowsTest, ReReferenceReportsAFailureAndIsUndeterminedOffGermanMounts) {
    setMount(Equatorial_ForkMount);
    {
        std::lock_guard g(ProcessRecordsLock());
        HardwareParametersAxis1.CommutParameters.NbPoles = 0;  // not set: no phases, the rest shows
        PublishRecords();
    }
    absPos = {};
    absPos.DataValid = true;
    absPos.TemperatureO = 5;
    TFormDlgPosAbsGravity w;
    w.AxisThreadRunner = fakeMount();
    w.TimerTimer();
    EXPECT_TRUE(w.Timer->isActive());
    EXPECT_EQ(w.Field(QStringLiteral("Temperature")), QStringLiteral("5.0"));
    EXPECT_EQ(w.Field(QStringLiteral("Phase1")), QStringLiteral("?"));
    w.ButtonCalibrate->click();
    ASSERT_EQ(references.size(), 1u);
    // The same button works off a German mount, but the pier side is then sent as unknown.
    EXPECT_EQ(references[0].PierSideRef, UnknowSideOfPier);
    // Only the window's own copy of the access is changed. The second click must catch the
    // exception and carry its text into the message.
    w.AxisThreadRunner.SetReferenceAstro_Infos = [](const TReferenceAstro_Pos&, bool) {
        throw std::runtime_error("axes absents");
    };
    w.ButtonCalibrate->click();
    EXPECT_NE(prompt.messages().back().find("axes absents"), std::string::npos);
}

// Returns the whole current event log, or an empty text when the file cannot be opened, in which
// case the searches in the two tests below fail.
std::string EventLogText() {
    std::ifstream in(LogDirectory() + EventLogFileName());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(StatusWindowsTest, AnExceptionInTheAttitudeTimerStopsItAndIsNotRaisedAgain) {
    {
        std::lock_guard g(ProcessRecordsLock());
        // Logging is switched on and published before InitLogFolder, so that the exception has a
        // log to be written to.
        GeneralParameters.DoLogFile = true;
        PublishRecords();
    }
    InitLogFolder();
    absPosThrows = true;
    TFormDlgPosAbsGravity w;
    w.AxisThreadRunner = fakeMount();
    ASSERT_TRUE(w.Timer->isActive());
    // The handler runs as a Qt slot, and Qt does not support exceptions leaving one, so it must
    // deal with the error itself. Stopping the timer keeps the same failure from repeating at each
    // tick.
    EXPECT_NO_THROW(w.TimerTimer());
    EXPECT_FALSE(w.Timer->isActive());
    EXPECT_EQ(w.Field(QStringLiteral("Temperature")), QStringLiteral("???"));
    EXPECT_EQ(w.Field(QStringLiteral("AHHours")), QStringLiteral("??"));
    EXPECT_NE(EventLogText().find("TFormDlgPosAbsGravity.TimerTimer -> boîte muette"), std::string::npos);
}

TEST_F(StatusWindowsTest, AnExceptionInTheAltAzTimerStopsItAndIsLogged) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.DoLogFile = true;
        PublishRecords();
    }
    InitLogFolder();
    TFormAltazPIDsettings w;
    w.AxisThreadRunner = fakeMount();
    w.AxisThreadRunner.RetrieveInfos_ASTRO = [](Tinfos_Astro_Positionner&) { throw std::runtime_error("copie ratée"); };
    EXPECT_NO_THROW(w.TimerTimer());
    EXPECT_FALSE(w.Timer->isActive());
    EXPECT_NE(EventLogText().find("TFormAltazPIDsettings.TimerTimer -> copie ratée"), std::string::npos);
}

// ---- Pointing-model status ----

TEST_F(StatusWindowsTest, PointingModelStatusOnAnAltAzimuthMount) {
    // The mount kind has to be set before show(): the refraction group and the speed box are
    // checked right after it, before the first tick.
    astro.TypeMount = Altaz_Mount;
    astro.HauteurApp = 0.5;
    astro.DistPOM_AZ = 10.0 / 3600 * kPi / 180;
    TFormPOM_Status w;
    w.AxisThreadRunner = fakeMount();
    w.show();
    EXPECT_TRUE(w.GroupRefraction->isHidden());
    EXPECT_TRUE(w.CheckBoxPOMSpeed->isChecked());
    EXPECT_FALSE(w.CheckBoxPOMSpeed->isEnabled());
    w.TimerTimer();
    EXPECT_FALSE(w.CheckBoxPOMSpeed->isEnabled());
    EXPECT_TRUE(w.CheckBoxPOMPosition->isEnabled());
    EXPECT_EQ(w.LabelDistRA->text(), QStringLiteral("Distance AZ  :"));
    EXPECT_TRUE(w.LabelPoleAngle->text().startsWith(QStringLiteral("->*cos(ELV)=")));
}

TEST_F(StatusWindowsTest, PointingModelStatusOnAnEquatorialMount) {
    astro.TypeMount = Equatorial_GermanMount;
    astro.PointingModelLoaded = true;
    astro.SmallModelEQ.NameModel = "/home/obs/models/north.pom";
    // Model terms are held in radians and shown in arcseconds: 12.5 / 3600 × π / 180 is about
    // 6.06e-5 rad and reads "12.5 arcsec".
    astro.SmallModelEQ.IH = 12.5 / 3600 * kPi / 180;
    astro.SmallModelEQ.DCES = -3 / 3600.0 * kPi / 180;
    astro.HauteurApp = -0.1;
    astro.RefractionSpeedEnabled = true;
    TFormPOM_Status w;
    w.AxisThreadRunner = fakeMount();
    w.show();
    EXPECT_FALSE(w.GroupRefraction->isHidden());
    EXPECT_EQ(w.GroupParams->title(), QStringLiteral("Paramètres (résumé) -> north.pom"));
    EXPECT_EQ(w.GridParams->item(0, 0)->text(), QStringLiteral("IH"));
    EXPECT_EQ(w.GridParams->item(0, 1)->text(), QStringLiteral("12.5 arcsec"));
    EXPECT_EQ(w.GridParams->item(14, 0)->text(), QStringLiteral("DCES"));
    EXPECT_EQ(w.GridParams->item(14, 1)->text(), QStringLiteral("-3.0 arcsec"));
    w.TimerTimer();
    EXPECT_TRUE(w.CheckBoxRefrac->isChecked());
    EXPECT_TRUE(w.CheckBoxPOMSpeed->isEnabled());
    EXPECT_EQ(w.GroupModel->title(), QStringLiteral("Modèle de pointage : hauteur<0 !"));
    EXPECT_EQ(w.Field(QStringLiteral("AlphaBefore")), QStringLiteral("???"));
    w.CheckBoxPOMPosition->click();
    w.CheckBoxRefrac->click();
    // The tick had ticked the refraction box from the snapshot, so the click turns it off, while
    // the position box goes on. The exact list also shows that the tick's own update of the boxes
    // sent nothing to the mount.
    EXPECT_EQ(switches, (std::vector<std::string>{"position1", "refrac0"}));

    astro.PointingModelLoaded = false;
    TFormPOM_Status none;
    none.AxisThreadRunner = fakeMount();
    none.show();
    EXPECT_EQ(none.GroupParams->title(), QStringLiteral("Paramètres (résumé) -> Pas de modèle défini !"));
    EXPECT_TRUE(none.GridParams->isHidden());
}

TEST_F(StatusWindowsTest, PointingModelStatusClosesOnAFailureAndTellsItsOwner) {
    auto* w = new TFormPOM_Status;
    w->AxisThreadRunner = fakeMount();
    TFormPOM_Status* told = nullptr;
    w->ClosePOM = [&told](TFormPOM_Status* f) { told = f; };
    w->show();
    w->AxisThreadRunner.RetrieveInfos_ASTRO = [](Tinfos_Astro_Positionner&) { throw std::runtime_error("x"); };
    w->TimerTimer();
    // The owner is told during the handler itself. The pointers are compared before the deferred
    // delete is delivered, while the window still exists.
    EXPECT_EQ(told, w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- Alt-azimuth loop ----

TEST_F(StatusWindowsTest, AltAzTimeAxisTurnsManualAfterTheSpan) {
    struct Case {
        bool keep;
        int minutes;
        double t;
        bool manual;
    };
    // The limit is strict: with 5 minutes, 300 s is still automatic and 300.5 s is manual, running
    // from 300.5 - 300 = 0.5 to 1.1 × 300.5 = 330.55. With keep false the axis stays automatic
    // however long the run.
    for (const Case& c : {Case{true, 5, 0, false}, Case{true, 5, 299.9, false}, Case{true, 5, 300, false},
                          Case{true, 5, 300.5, true}, Case{true, 5, 1000, true}, Case{false, 5, 1000, false},
                          Case{true, 30, 1799, false}, Case{true, 2, 121, true}}) {
        const auto r = AltazTimeAxis(c.keep, c.minutes, c.t);
        EXPECT_EQ(r.has_value(), c.manual) << c.t;
        if (r && c.manual) {
            EXPECT_DOUBLE_EQ(r->first, c.t - 60.0 * c.minutes);
            EXPECT_DOUBLE_EQ(r->second, 1.1 * c.t);
        }
    }
}

TEST_F(StatusWindowsTest, AltAzWindowFollowsTheLoopAndItsCharts) {
    // The window's clock counts in days and is captured by reference, so adding n / 86400 moves it
    // on by n seconds without waiting.
    double now = 45000.0;
    TFormAltazPIDsettings w;
    w.AxisThreadRunner = fakeMount();
    w.Now = [&now] { return now; };
    w.show();
    EXPECT_EQ(w.EditGains[0]->text(), QStringLiteral("1.50"));
    EXPECT_EQ(w.EditGains[5]->text(), QStringLiteral("0.12"));  // 0.125, "%1.2f"
    EXPECT_EQ(w.ChartAZ->XRange(), std::make_optional(std::make_pair(0.0, 24.0)));
    // Inactive loop.
    w.TimerTimer();
    EXPECT_EQ(w.LabelPID->text(), QStringLiteral("Inactif"));
    EXPECT_EQ(w.LabelErrAZ->text(), QStringLiteral("????"));
    EXPECT_EQ(w.ChartAZ->Count(), 0u);
    // Active.
    astro.TargetCpt.ValidTarget = true;
    astro.TargetCpt.ValueSec = 1;
    astro.ErrAZarcsec = 2;
    astro.ErrELVarcsec = -1.255;
    astro.HauteurApp = kPi / 3;
    astro.AZspeed_arcsec_sec = 15.041;
    astro.TargetCpt.AZContribs.PropKP = 0.1234;
    // The cosine applies to the charted azimuth error only: the label still reads 2.00 while the
    // sample becomes 2 × cos 60° = 1.
    w.CheckBoxCosElv->setChecked(true);
    now += 10.0 / 86400;
    w.TimerTimer();
    EXPECT_EQ(w.LabelPID->text(), QStringLiteral("Actif"));
    EXPECT_EQ(w.LabelErrAZ->text(), QStringLiteral("2.00\""));
    EXPECT_EQ(w.LabelSpeedAZ->text(), QStringLiteral("15.04 \"/s"));
    EXPECT_EQ(w.LabelContribs[0]->text(), QStringLiteral("0.123\""));
    ASSERT_EQ(w.ChartAZ->Count(), 1u);
    // Near 45000 days a double resolves a little under a microsecond, so elapsed seconds are
    // compared with a tolerance.
    EXPECT_NEAR(w.ChartAZ->Samples().back().first, 10, 1e-3);
    EXPECT_NEAR(w.ChartAZ->Samples().back().second, 1.0, 1e-9);  // 2 × cos 60°
    EXPECT_DOUBLE_EQ(w.ChartELV->Samples().back().second, -1.255);
    EXPECT_FALSE(w.ChartAZ->XRange());  // automatic once the loop runs
    now += 400.0 / 86400;
    w.TimerTimer();
    ASSERT_TRUE(w.ChartAZ->XRange());
    // 410 s have now passed, more than the 300 s span, so both charts take a manual range from 110
    // to 451.
    EXPECT_NEAR(w.ChartAZ->XRange()->first, 410 - 300, 1e-3);
    EXPECT_NEAR(w.ChartELV->XRange()->second, 1.1 * 410, 1e-3);
    w.ButtonForce5->click();
    EXPECT_EQ(w.ChartELV->YRange(), std::make_optional(std::make_pair(-5.0, 5.0)));
    EXPECT_EQ(w.ChartAZ->YRange(), std::make_optional(std::make_pair(-5.0, 5.0)));
    w.ButtonClearAZ->click();
    EXPECT_EQ(w.ChartAZ->Count(), 0u);
    // Clearing is done per chart, whereas the ±5 button above acts on both.
    EXPECT_EQ(w.ChartELV->Count(), 2u);
    w.ChartELV->resize(400, 200);
    EXPECT_FALSE(w.ChartELV->Render().isNull());
}

TEST_F(StatusWindowsTest, AltAzApplySendsTheSixGainsOrReportsWhy) {
    TFormAltazPIDsettings w;
    w.AxisThreadRunner = fakeMount();
    w.show();
    const char* values[6] = {"1", "2", "3", "4.5", "5", "6"};
    for (int i = 0; i < 6; ++i) w.EditGains[i]->setText(QString::fromLatin1(values[i]));
    w.ButtonApplyELV->click();
    // Either apply button sends all six gains, the azimuth three first and then the elevation
    // three, even though only the elevation button was pressed.
    EXPECT_EQ(gains, (std::vector<float>{1, 2, 3, 4.5f, 5, 6}));
    gains.clear();
    // One unreadable field blocks the whole set, here an elevation gain while the azimuth button
    // is pressed, so a partial set is never sent.
    w.EditGains[4]->setText(QStringLiteral("x"));
    w.ButtonApplyAZ->click();
    EXPECT_TRUE(gains.empty());
    EXPECT_EQ(prompt.messages().back(), "Erreur dans l'entrée des parametres PID !");
    w.EditGains[4]->setText(QStringLiteral("5"));
    present = false;
    w.ButtonApplyAZ->click();
    // The window shows its own message here, not the text of the exception thrown by the fake.
    EXPECT_EQ(prompt.messages().back(), "L'application du PID n'est pas possible, axes de connecté ?");
    w.CheckBoxKeepLast->click();
    EXPECT_EQ(pidSwitches, (std::vector<bool>{true}));
}

TEST_F(StatusWindowsTest, TheChartKeepsTheWholeSpanOneSampleInK) {
    TPointChart chart(QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("y"));
    chart.resize(400, 200);
    // 30 minutes at 300 ms.
    for (int i = 0; i <= 6000; ++i) chart.AddPoint(i * 0.3, std::sin(i * 0.01));
    EXPECT_EQ(chart.Count(), 6001u);
    chart.Render();
    // Render() thins what is plotted, not what is stored, so PlottedPoints() is read after it. The
    // lower bound guards against thinning too much.
    EXPECT_LE(chart.PlottedPoints(), kGraphMaxPoints);
    EXPECT_GE(chart.PlottedPoints(), 1200);
    Tgraphex& g = chart.Graph();
    // Series points are numbered from 1, oldest first. Thinning must keep the newest sample
    // exactly, while the oldest plotted one may lie up to 1 s into the span.
    EXPECT_DOUBLE_EQ(g.GetValeurSerieX(g.NSerieAxeX()), 1800.0);  // the newest
    EXPECT_LE(g.GetValeurSerieX(1), 1.0);                           // and the oldest of the span
    // Older than 30 minutes: dropped.
    chart.AddPoint(1900, 0);
    // The new sample at 1900 s moves the start of the span to 1900 - 1800 = 100 s.
    EXPECT_GE(chart.Samples().front().first, 100.0);
}

// ---- Interface style ----

TEST_F(StatusWindowsTest, StyleChooserListsTheElevenStylesAndGivesTheChoice) {
    // The chooser blocks in its own modal event loop, so the code that drives it is queued
    // beforehand and runs once that loop starts.
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<TFormInterfaceStyle*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->RadioGroupStyles->Count(), 11);
        // The index passed by the caller is preselected. Indexes start at 0, so item 10 is the
        // last of the eleven.
        EXPECT_EQ(form->RadioGroupStyles->ItemIndex(), 3);
        EXPECT_EQ(form->RadioGroupStyles->Item(10)->text(), QStringLiteral("Smokey Quartz Kamri"));
        form->RadioGroupStyles->setItemIndex(7);
        form->ButtonOk->click();
    });
    EXPECT_EQ(ChooseInterfaceStyle(nullptr, 3), 7);
}

}  // namespace
}  // namespace zarvik::testing
