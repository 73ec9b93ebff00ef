// The random-pointing test: the targets of each strategy from a seeded source
// (their azimuth and elevation against ERFA), the window's settings and
// rules, and runs against simulated drives that end idle with the user's
// acceleration and slew speeds back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <erfa.h>

#include <atomic>
#include <chrono>
#include <cmath>

#include "control_panel/dialogs/random_pointing.h"
#include "control_panel/dialogs/random_pointing_worker.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/settings/general_settings.h"
#include "tests/control_panel/main_form_fixture.h"

namespace zarvik::testing {
namespace {

// The targets are tested in three stages. Chooser calls ChooseTestTarget directly with a fixed
// seed and date, and ERFA recomputes the azimuth and elevation, so the geometry needs neither
// window nor drives. The worker then runs alone without a command thread. Last, RandomPointingTest
// works the real window: StatusTest goes from Test_Idle to test_Running, then through Test_Abort
// back to Test_Idle, by which time the borrowed acceleration and slew speeds must have been given
// back. Records and stored limits hold radians while the window's fields show degrees, hence kDeg
// throughout.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
// 13 December 2026, 21:00 UTC.
constexpr TDateTime kDate = 46369.875;

// The limits most tests rely on: at least 10° of elevation, at most 75° of declination, and at
// most 75° of elevation for an altazimuth mount. Changing them here changes the numbers expected
// below.
TRunnerTestParams Params(double latitudeDeg, TflipStrat flip, TAxisTest axes = Both_axis, bool altaz = false) {
    TRunnerTestParams p;
    p.HauteurMin = 10 * kDeg;
    p.Declimax = 75 * kDeg;
    p.ELV_Max = 75 * kDeg;
    p.Flip = flip;
    p.AxisTest = axes;
    p.Latitude = latitudeDeg * kDeg;
    p.Longitude = -6.1 * kDeg;  // 6.1° east
    p.AltazMount = altaz;
    return p;
}

// ERFA's azimuth and elevation of a place (Greenwich mean sidereal time of
// 1982, the date taken as UT1, as the mount's own clock does).
void ErfaAzEl(const TRunnerTestParams& p, double ra, double dec, double& az, double& el) {
    // 2415018.5 is the Julian date of TDateTime's day 0, so the two parts add up to 2461388.375
    // for kDate. Longitude counts positive to the west: subtracting −6.1° puts local sidereal time
    // ahead of Greenwich, as it must be in the east.
    const double lst = eraGmst82(2415018.5, kDate) - p.Longitude;
    // ERFA takes the hour angle, which is sidereal time minus right ascension, and counts azimuth
    // from north through east.
    eraHd2ae(lst - ra, dec, p.Latitude, &az, &el);
}

// Brings a difference of angles into −π to π, so that two azimuths on either side of north compare
// as close: 359° against 1° gives −2°, not 358°.
double Wrap(double a) { return std::remainder(a, 2 * kPi); }

// Holds what one series of targets shares. The draw source keeps its state from one next() to the
// following one, so the targets differ within a series but repeat from run to run. p must stay the
// first member, because the tests initialise it alone with braces and leave the rest to their
// defaults.
struct Chooser {
    TRunnerTestParams p;
    TTestPlace start{};
    TDrawSource draw = SeededDrawSource(12345);
    int draws = 0;
    std::vector<std::string> log{};
    std::optional<TTestPlace> next(int pointings) {
        return ChooseTestTarget(p, start, pointings, kDate, draw, draws, [] { return false; },
                                [this](const std::string& l) { log.push_back(l); });
    }
};

TEST(RandomPointingTargets, PoleTargetsAlternateEitherSideAtTheHemispheresPole) {
    for (const double latitude : {45.0, -33.0}) {
        Chooser c{Params(latitude, Flip_pole)};
        for (int n = 0; n < 4; ++n) {
            // n stands for the pointings already made, and its parity picks the side: n = 0 gives
            // −7.5°, n = 1 gives +7.5°. At 15° to the hour, 7.5° is the half hour.
            const auto t = c.next(n);
            ASSERT_TRUE(t);
            // First target (no pointing yet) at −0 h 30 m, then +0 h 30 m, ...
            EXPECT_NEAR(t->HA, (n % 2 ? 7.5 : -7.5) * kDeg, 1e-9) << latitude << " " << n;
            // Half a degree short of the pole, with the sign of the latitude: +89.5° at 45°,
            // −89.5° at −33°.
            EXPECT_NEAR(t->Dec, (latitude > 0 ? 89.5 : -89.5) * kDeg, 1e-12);
            double az = 0, el = 0;
            ErfaAzEl(c.p, t->RA, t->Dec, az, el);
            // 2e-6 rad is about 0.4 arcsecond.
            EXPECT_NEAR(Wrap(t->Az - az), 0.0, 2e-6);
            EXPECT_NEAR(t->Elv, el, 2e-6);
        }
        // These targets are fixed by the strategy, so the random source is not touched.
        EXPECT_EQ(c.draws, 0);
    }
}

TEST(RandomPointingTargets, MeridianExtremesAlternateAzimuthsAtTheMinimumElevation) {
    struct Case {
        double latitude;
        double evenAz, oddAz;
    };
    // The pairs lie 10° either side of the meridian, towards the equator: around south (180°) in
    // the northern hemisphere and around north (0°) in the southern one.
    for (const Case k : {Case{45.0, 170.0, 190.0}, Case{-33.0, 350.0, 10.0}}) {
        Chooser c{Params(k.latitude, Flip_Extrem)};
        for (int n = 0; n < 4; ++n) {
            const auto t = c.next(n);
            ASSERT_TRUE(t);
            EXPECT_NEAR(t->Az, (n % 2 ? k.oddAz : k.evenAz) * kDeg, 1e-12);
            // The elevation is exactly HauteurMin from Params, not a value drawn above it.
            EXPECT_NEAR(t->Elv, 10 * kDeg, 1e-12);
            // The right ascension and declination aimed at see that azimuth
            // and elevation (ERFA).
            double az = 0, el = 0;
            ErfaAzEl(c.p, t->RA, t->Dec, az, el);
            // Here azimuth and elevation are chosen first and right ascension and declination
            // follow from them, so ERFA checks the conversion back. Wrap is needed for the
            // southern case, which lies on both sides of 0°.
            EXPECT_NEAR(Wrap(az - t->Az), 0.0, 2e-6) << k.latitude << " " << n;
            EXPECT_NEAR(el, t->Elv, 2e-6);
        }
    }
}

TEST(RandomPointingTargets, SeededDrawsFollowEachStrategy) {
    struct Case {
        TflipStrat flip;
        double startHA;
        int sign;  // required sign of target HA × start HA; 0: any
    };
    for (const Case k : {Case{Flip_Allowed, 0.3, 0}, Case{Flip_Banned, 0.3, 1}, Case{Flip_Banned, -0.3, 1},
                         Case{Flip_Forced, 0.3, -1}, Case{Flip_Forced, -0.3, -1}}) {
        // A new Chooser for each case restarts the same seed, so the cases do not depend on their
        // order.
        Chooser c{Params(45, k.flip)};
        c.start.HA = k.startHA;
        for (int n = 0; n < 20; ++n) {
            const auto t = c.next(n);
            ASSERT_TRUE(t);
            EXPECT_LT(std::fabs(t->Dec), 75 * kDeg);
            EXPECT_GT(t->Elv, 10 * kDeg);
            if (k.sign) {
                // The product is positive only on the required side. Flip_Banned from −0.3 has
                // sign 1, so the target's hour angle must be negative too; Flip_Forced from 0.3
                // has sign −1, so it must be negative as well, across the meridian from the start.
                EXPECT_GT(k.sign * t->HA * k.startHA, 0.0) << int(k.flip) << " " << n;
            }
            double az = 0, el = 0;
            ErfaAzEl(c.p, t->RA, t->Dec, az, el);
            EXPECT_NEAR(Wrap(t->Az - az), 0.0, 2e-6);
            EXPECT_NEAR(t->Elv, el, 2e-6);
            // A target that was found stays within the limit; a search that gives up ends one
            // above it, as the test of impossible limits shows.
            EXPECT_LE(c.draws, kMaxTestDraws);
        }
        // The side checks say what they found.
        if (k.sign) EXPECT_FALSE(c.log.empty());
        else EXPECT_TRUE(c.log.empty());
    }
}

TEST(RandomPointingTargets, OneAxisRunsKeepTheOtherAxisOfTheStart) {
    // On an equatorial mount the first axis moves in hour angle and keeps the declination, while
    // the second keeps the right ascension. On an altazimuth mount the first keeps the elevation
    // and the second the azimuth. The declination and elevation given as starts lie inside the
    // limits of Params.
    Chooser alpha{Params(45, Flip_Banned, _1st_axis)};
    alpha.start.Dec = 20 * kDeg;
    alpha.start.HA = 0.5;
    Chooser delta{Params(45, Flip_Allowed, _2nd_axis)};
    delta.start.RA = 1.234;
    delta.start.HA = 0.5;
    Chooser azimuth{Params(45, Flip_Allowed, _1st_axis, true)};
    azimuth.start.Elv = 30 * kDeg;
    Chooser elevation{Params(45, Flip_Allowed, _2nd_axis, true)};
    elevation.start.Az = 2.0;
    for (int n = 0; n < 10; ++n) {
        // Each Chooser owns its draw source, so the four series do not take numbers from one
        // another.
        const auto a = alpha.next(n), d = delta.next(n), z = azimuth.next(n), e = elevation.next(n);
        ASSERT_TRUE(a && d && z && e);
        EXPECT_DOUBLE_EQ(a->Dec, 20 * kDeg);
        EXPECT_DOUBLE_EQ(d->RA, 1.234);
        EXPECT_DOUBLE_EQ(z->Elv, 30 * kDeg);
        EXPECT_DOUBLE_EQ(e->Az, 2.0);
        // The elevation run is bounded by HauteurMin and ELV_Max, 10° and 75°; no declination is
        // checked here.
        EXPECT_GT(e->Elv, 10 * kDeg);
        EXPECT_LT(e->Elv, 75 * kDeg);
    }
}

TEST(RandomPointingTargets, ImpossibleLimitsGiveUpAfterTheDrawLimitOfOneTarget) {
    Chooser c{Params(45, Flip_Allowed)};
    c.p.HauteurMin = 80 * kDeg;
    // A star at +1° of declination culminates at 90 − (45 − 1) = 46°, far below the 80° asked for,
    // so every draw must be rejected.
    c.p.Declimax = 1 * kDeg;  // at 45° of latitude nothing above 80° is that near the equator
    EXPECT_FALSE(c.next(0));
    // The draw that goes past the limit is counted before the search gives up, hence the one
    // extra.
    EXPECT_EQ(c.draws, kMaxTestDraws + 1);
    // The limit counts for each target: the next search starts from 0 again.
    c.p = Params(45, Flip_Allowed);
    EXPECT_TRUE(c.next(1));
    EXPECT_LT(c.draws, 100);
}

TEST(RandomPointingTargets, DrawsAreSeededAndWithinRange) {
    TDrawSource a = SeededDrawSource(99), b = SeededDrawSource(99);
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t x = a();
        // Called once per turn on each source, so both stay in step and a single differing number
        // would show.
        EXPECT_EQ(x, b());
        EXPECT_LE(x, 99999u);
    }
}

TEST(RandomPointingWorker, WithoutACommandThreadTheRunEndsNotConnected) {
    std::atomic<bool> ended{false};
    TThreadRunnerTestHooks hooks;
    hooks.Ended = [&] { ended = true; };
    // The null pointer takes the place of the command thread, so the run has to end by itself with
    // an error instead of using it.
    TThreadRunnerTest worker(Params(45, Flip_Allowed), nullptr, hooks);
    worker.Start();
    // The message is read only after the thread has ended, so nothing can still be writing it.
    worker.Join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(worker.ErrorMessage(), "STOP: erreur axes non connectés !");
}

// ---------------------------------------------------------------------------
// The window, on the main window's fixture.

class RandomPointingTest : public MainFormTest {
protected:
    TFormPointagesAleatoires* openTest(TMainForm& w) {
        // Opens the window through the main window's own table of commands. findChild can return
        // it only as a child of the main window and gives null otherwise.
        w.WindowOpeners["RandomPointing"]();
        return w.findChild<TFormPointagesAleatoires*>();
    }
    static QString logText(TFormPointagesAleatoires* f) { return f->RichEditLog->toPlainText(); }
};

TEST_F(RandomPointingTest, WindowFillsFromTheStoredSettingsWithTheirDefaults) {
    TMainForm& w = makeWindow();
    TFormPointagesAleatoires* f = openTest(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Pointages aléatoires (tests)"));
    EXPECT_EQ(f->NumberEditHauteurMin->text(), "10.0");
    EXPECT_EQ(f->NumberEditDecMax->text(), "75.0");
    EXPECT_EQ(f->NumberEditDelay->text(), "10.0");
    EXPECT_EQ(f->NumberEditSpeed->text(), "5.0");
    EXPECT_EQ(f->NumberEditAccel->text(), "2.0");
    EXPECT_EQ(f->StatusTest, Test_Idle);
    // German mount: the flip group shows; "Autorisé" leaves the axes on both.
    EXPECT_TRUE(f->RadioGroupFlip->isVisibleTo(f));
    // isVisibleTo, just above, asks whether the group would show with its window, so that check
    // does not depend on the window being on screen.
    EXPECT_FALSE(f->RadioGroupAxes->isEnabled());
    EXPECT_EQ(f->RadioGroupAxes->ItemIndex(), 0);
    // The axis choice is open only with "Interdit".
    f->RadioGroupFlip->Item(1)->click();
    EXPECT_TRUE(f->RadioGroupAxes->isEnabled());
    // Picks a single axis first, so that the index 0 found after "Autorisé" or "Forcé" shows a
    // reset and not merely the initial state.
    f->RadioGroupAxes->Item(1)->click();
    f->RadioGroupFlip->Item(2)->click();
    EXPECT_FALSE(f->RadioGroupAxes->isEnabled());
    EXPECT_EQ(f->RadioGroupAxes->ItemIndex(), 0);
    // One window: the command shows the same one again.
    w.WindowOpeners["RandomPointing"]();
    EXPECT_EQ(w.findChildren<TFormPointagesAleatoires*>().size(), 1);
}

TEST_F(RandomPointingTest, AltazWindowRelabelsAndReadsItsOwnElevationLimit) {
    // The settings are stored before makeWindow, so they are in place when the windows are built
    // and filled.
    WriteRegisteryValue("\\General\\", "MountType", std::int32_t{Altaz_Mount});
    WriteRegisteryValue("\\TestMotion", "ELVMax", 70 * kDeg);
    WriteRegisteryValue("\\TestMotion", "DecMax", 65 * kDeg);
    TMainForm& w = makeWindow();
    TFormPointagesAleatoires* f = openTest(w);
    ASSERT_NE(f, nullptr);
    // The two stored limits differ on purpose: 70.0 can only come from ELVMax, while 65.0 would
    // mean that the field still reads DecMax.
    EXPECT_EQ(f->NumberEditDecMax->text(), "70.0");
    EXPECT_FALSE(f->RadioGroupFlip->isVisibleTo(f));
    EXPECT_TRUE(f->RadioGroupAxes->isEnabled());
    EXPECT_EQ(f->RadioGroupAxes->Item(1)->text(), "Azimut    seul");
    EXPECT_EQ(f->RadioGroupAxes->Item(2)->text(), "Elevation seul");
}

TEST_F(RandomPointingTest, WithoutAConnectionTheTestRefusesToStartAndStopExternalOnlyLogs) {
    TMainForm& w = makeWindow();
    TFormPointagesAleatoires* f = openTest(w);
    double accel = 0;
    {
        std::lock_guard g(ProcessRecordsLock());
        // Remembered before the click, to show that a refused start leaves the user's acceleration
        // alone.
        accel = GeneralParameters.MaxAcc_deg_sec2;
    }
    f->ButtonStart->click();
    EXPECT_EQ(f->StatusTest, Test_Idle);
    EXPECT_EQ(f->Worker(), nullptr);
    ASSERT_FALSE(prompt.messages().empty());
    EXPECT_EQ(prompt.messages().back(), "STOP: erreur axes non connectés !");
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(GeneralParameters.MaxAcc_deg_sec2, accel);
    }
    for (const auto& hook : w.MotionErrorHooks) hook();
    // The whole log is compared, so this also shows that the refused start wrote nothing to it.
    EXPECT_EQ(logText(f), QString::fromUtf8("Arrêt forcé à cause d'une erreur !"));
    EXPECT_EQ(f->StatusTest, Test_Idle);
}

double FastClock() {
    using namespace std::chrono;
    // Makes time run ten times faster for the simulated drives: one real second counts as ten. The
    // steady clock cannot go backwards, which keeps the simulated motion going forwards.
    return duration<double>(steady_clock::now().time_since_epoch()).count() * 10.0;
}

TEST_F(RandomPointingTest, FiveRandomSlewsOnSimulatedDrivesEndIdleWithTheSettingsBack) {
    WriteRegisteryValue("\\General\\", "MountType", std::int32_t{Equatorial_ForkMount});
    // Set before startDrives, so that the drives run on the fast clock from the beginning.
    driveClock = FastClock;
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    TAxisThreadRunner* runner = w.AxisThreadRunner.get();
    TFormPointagesAleatoires* f = openTest(w);
    ASSERT_NE(f, nullptr);
    f->NumberEditHauteurMin->setText("20.0");
    // No pause between targets, so the time of the test goes into the slews.
    f->NumberEditDelay->setText("0.0");
    f->NumberEditSpeed->setText("20.0");
    f->NumberEditAccel->setText("5.0");
    // The hooks are filled in before the click that starts the worker. The fixed seed repeats the
    // same draws, and the short polls suit drives that move ten times faster.
    f->WorkerHooks.Draw = SeededDrawSource(2026);
    f->WorkerHooks.PollStartMs = 5;
    f->WorkerHooks.PollSlewMs = 20;
    f->ButtonStart->click();
    ASSERT_EQ(f->StatusTest, test_Running);
    EXPECT_EQ(f->ButtonStart->text(), "Stopper");
    EXPECT_FALSE(f->NumberEditDelay->isEnabled());
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(GeneralParameters.MaxAcc_deg_sec2, 5.0);
    }
    EXPECT_EQ(runner->ForcedSpeeds().first, 20.0);
    // Closing is refused while the test runs.
    EXPECT_FALSE(f->close());
    // The log is the measure of progress: five finished slews are awaited while the loop is
    // served, and the log is printed if they do not come in time.
    ASSERT_TRUE(serveUntil([&] { return logText(f).count(QString::fromUtf8("Pointage terminé")) >= 5; },
                           std::chrono::seconds(90)))
        << logText(f).toStdString();
    // A save of the settings during the run (a park, a settings dialog's OK)
    // stores the test's acceleration.
    SaveGeneralParameters();
    double savedDuringRun = 0;
    ReadRegistryFloat("\\General\\", "Max_Accel", savedDuringRun, 0);
    EXPECT_EQ(savedDuringRun, 5.0);
    // The same button stops the test. Test_Abort is set within the click, but Test_Idle comes
    // later, while the main thread is being served.
    f->ButtonStart->click();
    EXPECT_EQ(f->StatusTest, Test_Abort);
    ASSERT_TRUE(serveUntil([&] { return f->StatusTest == Test_Idle; }, std::chrono::seconds(30)));
    EXPECT_EQ(f->ButtonStart->text(), QString::fromUtf8("Démarrer"));
    EXPECT_TRUE(f->ButtonStart->isEnabled());
    EXPECT_TRUE(f->NumberEditDelay->isEnabled());
    // A slew ordered just before the stop still ends by itself where it was
    // sent. It may be planned after the user's speeds are back, so a long one
    // takes up to a minute (27-42 s seen).
    const std::uint64_t lastSlew = runner->LastMoveEnd().MoveId;
    ASSERT_NE(lastSlew, 0u);
    EXPECT_TRUE(serveUntil([&] { return runner->MoveEndOf(lastSlew).Ended(); }, std::chrono::seconds(120)));
    EXPECT_EQ(runner->MoveEndOf(lastSlew).Reason, TMoveEndReason::Reached) << runner->MoveEndOf(lastSlew).Text;
    EXPECT_NE(runner->GlobalStatus.load(), Gstat_SlewingTo);
    EXPECT_TRUE(logText(f).contains(QString::fromUtf8("pointage(s) effectué(s)")));
    EXPECT_TRUE(logText(f).contains("Angle horaire de départ : "));
    // The user's acceleration and slew speeds are back.
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(GeneralParameters.MaxAcc_deg_sec2, 1.0);
    }
    EXPECT_EQ(runner->ForcedSpeeds(), std::make_pair(0.0, 0.0));
    // The save made during the run left 5.0 in the store, so giving back the value in memory is
    // not enough: 1.0 has to be written again.
    double storedAccel = 0;
    ReadRegistryFloat("\\General\\", "Max_Accel", storedAccel, 0);
    EXPECT_EQ(storedAccel, 1.0);
    // The run's values are kept for the next one.
    double delay = -1;
    // The default of −1 tells a stored 0.0 from a value that was never written.
    ReadRegistryFloat("\\TestMotion", "DelaySec", delay, -1);
    EXPECT_EQ(delay, 0.0);
    // The window refused to close during the run; idle again, it accepts.
    EXPECT_TRUE(f->close());
}

TEST_F(RandomPointingTest, DisconnectingEndsTheRunAndGivesTheSettingsBack) {
    WriteRegisteryValue("\\General\\", "MountType", std::int32_t{Equatorial_ForkMount});
    driveClock = FastClock;
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    TFormPointagesAleatoires* f = openTest(w);
    f->NumberEditHauteurMin->setText("20.0");
    // A pause of 120 s is far longer than the 20 s allowed for the disconnection below, so the run
    // cannot pass by simply waiting its delay out.
    f->NumberEditDelay->setText("120.0");
    f->WorkerHooks.Draw = SeededDrawSource(7);
    f->WorkerHooks.PollStartMs = 5;
    f->WorkerHooks.PollSlewMs = 20;
    f->ButtonStart->click();
    ASSERT_EQ(f->StatusTest, test_Running);
    // At least one pointing has been counted, so the stop meets a run that is truly under way.
    ASSERT_TRUE(serveUntil([&] { return f->Worker() && f->Worker()->Pointings() >= 1; }));
    // A motion error stops the run as "Stopper" does.
    for (const auto& hook : w.MotionErrorHooks) hook();
    EXPECT_EQ(f->StatusTest, Test_Abort);
    // The button stays disabled during the abort, so a click cannot start a second run before the
    // first has ended.
    EXPECT_FALSE(f->ButtonStart->isEnabled());
    EXPECT_TRUE(logText(f).contains(QString::fromUtf8("Arrêt forcé à cause d'une erreur !")));
    const auto started = std::chrono::steady_clock::now();
    // Called straight after the abort, without serving the loop in between: by the time it
    // returns, the worker must be gone, the status idle and the acceleration given back.
    w.WaitDisconnect();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(f->Worker(), nullptr);
    EXPECT_EQ(f->StatusTest, Test_Idle);
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(GeneralParameters.MaxAcc_deg_sec2, 1.0);
    }
    EXPECT_TRUE(f->close());
}

}  // namespace
}  // namespace zarvik::testing
