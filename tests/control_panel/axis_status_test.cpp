// The axis status window and the commutation dialog: the texts and colours of
// a refresh, the running statistics against a two-pass reference, the loop
// edits' refusals, the "ACE1054" file both ways, the presets, the graphs'
// retention, and both windows against simulated drives on loopback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTranslator>

#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "control_panel/axis_status/axis_status_model.h"
#include "control_panel/main_window/axis_status_windows.h"
#include "control_panel/graph/graphex.h"
#include "control_panel/graph/graphex_form.h"
#include "control_panel/shell/single_copy.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/settings/hardware_settings.h"
#include "main_form_fixture.h"
#include "tests/control_panel_screens/clipped_texts.h"

namespace zarvik::testing {
namespace {

// The axis the expected texts are worked out for. Its two scale figures agree with each other:
// 12,960,000 steps of 0.1" make 1,296,000", one full turn. Change one and the other must follow,
// along with the arcsecond and degree figures in the tests.
THardware_Parameters FixtureAxis() {
    THardware_Parameters hw;
    hw.Name = "Axe Alpha";
    hw.ParamsMiscION.ArcsecParPas = 0.1;
    hw.ParamsMiscION.NbStepsPerTour = 12960000;
    return hw;
}

// One valid reading whose values are picked to show rounding and layout: 87.6 is expected as "88",
// 35.26 as "35.3", 48.04 as "48.0". Several tests start from it and change a few fields, so a new
// value here moves expected texts in the model tests, the window tests and the graph tests.
TAxisInfosData FixtureSnapshot() {
    TAxisInfosData d;
    // A date in days, which is why the tests add seconds as a fraction of 86400. A date of -1
    // marks a snapshot that holds no reading.
    d.DateUTC = 1000.0;
    d.CodeurCount = 1234567;
    d.ErrorTracking = -25;
    d.CommandedPosition = 1234500;
    d.CommandedVelocity = 0.5;
    d.CommandedAcc = 0.001;
    d.SpeedCyc = 1.234;
    // The five flags come out in this order as the lamps, so the single false one in fourth place
    // shows that no lamp is shifted or swapped with it.
    d.OperatingMode = {true, true, true, false, true};
    d.PhaseAngle_deg = 87.6;
    d.ActivityStatus.Phaseinitialized = true;
    d.Integrator_Sum = 1500;
    d.Integral_Contri = 12.4;
    d.Derivative_PID = 42;
    // Reference and previous reference are both valid, so their difference can be shown: 5000 -
    // 2000 = 3000 steps, or 300" at 0.1" a step, which is 0.083° and prints as "0.1°".
    d.IndexCountRef = {true, 5000};
    d.IndexCountRefPrev = {true, 2000};
    d.Sector = {true, 3};
    d.MotorCommand = 12.3456789;
    d.Temperature = 35.26;
    d.BusVoltage = 48.04;
    d.AMPS = 1.5;
    d.WATTS = 72.25;
    d.CurrentLoop.ErrorPrct = 1.26;
    d.CurrentLoop.IntegralContribprct = 2.04;
    d.CurrentLoop.OutPutprct = 3.456;
    return d;
}

std::string Text(QLabel* l) { return l->text().toStdString(); }
std::string Text(QLineEdit* e) { return e->text().toStdString(); }

// Reads in binary mode so that the carriage returns of the exported file reach the comparison as
// they were written.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// ---------------------------------------------------------------- refresh texts

TEST(AxisStatusModel, RefreshTextsOfAFixtureSnapshot) {
    const THardware_Parameters hw = FixtureAxis();
    TAxisInfosData none;
    none.DateUTC = -1;
    TRunningStats stats;
    TAxisInfosData d = FixtureSnapshot();
    stats.Add(d.ErrorTracking);
    TAxisStatusView v = ComputeAxisStatus(d, none, hw, stats);
    EXPECT_EQ(v.Encoder, "1 234 567");
    // The error appears in steps and then in arcseconds: -25 x 0.1 = -2.50.
    EXPECT_EQ(v.ErrorPos, "-25 (-2.50\")");
    EXPECT_EQ(v.Stats, "??");
    EXPECT_EQ(v.Commanded, "1 234 500");
    EXPECT_EQ(v.CommandedSpeed, "0.500000 pas/cyc");
    EXPECT_EQ(v.CommandedAcc, "0.00100000 pas/cyc²");
    EXPECT_EQ(v.SpeedCyc, "1.23");
    EXPECT_EQ(v.SpeedSec, "??");
    EXPECT_FALSE(v.MeasuredSpeed);
    EXPECT_EQ(v.Lamps, (std::array<bool, 5>{true, true, true, false, true}));
    EXPECT_EQ(v.PhaseAngle, "88 °");
    EXPECT_EQ(v.Phasing, "Effectué !");
    EXPECT_EQ(v.PidIntegral, "I contrib: 1500 (12%)");
    EXPECT_EQ(v.PidDerivative, "derivatif: 42");
    EXPECT_EQ(v.Reference, "5 000");
    EXPECT_EQ(v.DiffReference, "3 000  (0.1°) 3");
    EXPECT_EQ(v.Absolute, "?");
    EXPECT_EQ(v.MotorCommand, "12.3457 %");
    EXPECT_EQ(v.Temperature, "35.3 °C");
    EXPECT_EQ(v.BusVoltage, "48.0 V");
    EXPECT_EQ(v.Current, "1.500 A (72.250 W)");
    EXPECT_EQ(v.CurrErr, "1.3 %");
    EXPECT_EQ(v.CurrIcn, "2.0 %");
    EXPECT_EQ(v.CurrOut, "3.46 %");

    // A quarter of a second later, 2500 counts further: 10000 counts/s, 1000"/s.
    TAxisInfosData next = d;
    // The step is taken from d's own date because the speed is the count difference over the date
    // difference. Near 1000 days a double resolves about 1e-8 s, so the quarter second is not
    // exact and the speed is compared within 0.01.
    next.DateUTC = d.DateUTC + 0.25 / 86400.0;
    next.CodeurCount = d.CodeurCount + 2500;
    next.OperatingMode.CurrentControlEnabled = false;
    next.ActivityStatus.Phaseinitialized = false;
    next.ActivityStatus.PhasingPending = true;
    // With the reference invalid, the difference can no longer be computed from the two
    // references. The text then comes from DeltaRefPrev, 4321, with the new sector 7 behind it and
    // no degree figure.
    next.IndexCountRef = {};
    next.CodeurCountABS = {true, 987654};
    next.DeltaRefPrev = {true, 4321};
    next.Sector = {true, 7};
    v = ComputeAxisStatus(next, d, hw, stats);
    ASSERT_TRUE(v.MeasuredSpeed);
    EXPECT_NEAR(*v.MeasuredSpeed, 10000.0, 0.01);
    // 10000 counts/s x 0.1" = 1000"/s, and 1000 / 60 = 16.7 arcminutes per second, the unit chosen
    // for a speed of this size.
    EXPECT_EQ(v.SpeedSec, "10000.0 (16.7' /sec)");
    EXPECT_EQ(v.Current, "Pas de bcle courant");
    EXPECT_EQ(v.Phasing, "En cours !");
    EXPECT_EQ(v.Reference, "?");
    EXPECT_EQ(v.DiffReference, "4 321      (7)");
    EXPECT_EQ(v.Absolute, "987 654");
    // Phasing has three texts: initialized gives "Effectué !", pending gives "En cours !", and
    // with both flags down it is "Non Effectué !".
    next.ActivityStatus.PhasingPending = false;
    EXPECT_EQ(ComputeAxisStatus(next, d, hw, stats).Phasing, "Non Effectué !");
    // A snapshot no newer than the previous one gives no speed.
    EXPECT_EQ(ComputeAxisStatus(d, next, hw, stats).SpeedSec, "??");
}

// Covers the four pairs of previous and present value, so a flag's colour tells a change from a
// steady state. The window test further down follows one flag through the same four states.
TEST(AxisStatusModel, FlagColoursFollowTheChanges) {
    const struct {
        bool before, now;
        TFlagColour colour;
        std::uint32_t rgb;
    } cases[] = {{false, true, TFlagColour::JustSet, 0xFF0000},
                 {true, true, TFlagColour::StillSet, 0x0000FF},
                 {true, false, TFlagColour::JustCleared, 0x007700},
                 {false, false, TFlagColour::StillClear, 0x000000}};
    for (const auto& c : cases) {
        EXPECT_EQ(FlagColour(c.before, c.now), c.colour);
        EXPECT_EQ(FlagColourRgb(c.colour), c.rgb);
    }
    // Each of the 29 flags reaches its own place, and only it.
    TAxisInfosData d;
    // Six flags are raised across the three status records, so a list that is shifted, or joined
    // in another order, puts a true value at an index the loop below does not expect.
    d.EventStatus.Motion_Complete = true;
    d.EventStatus.Breakpoint2 = true;
    d.DriveStatus.InFoldback = true;
    d.DriveStatus.Undervoltage = true;
    d.ActivityStatus.InTrackingWindow = true;
    d.ActivityStatus.NegativeLimit = true;
    d.ActivityStatus.PhasingPending = true;  // not one of the shown flags
    const auto flags = AxisFlags(d);
    // Checks every index, not just the six expected ones: a flag that also lit a second place, or
    // PhasingPending leaking into the list, would fail here with the index printed.
    for (int i = 0; i < kAxisFlags; ++i)
        EXPECT_EQ(flags[i], i == 0 || i == 13 || i == 14 || i == 18 || i == 19 || i == 28) << i;
    // The captions are a separate table read with the same index as the flags. These three tie
    // positions 13, 18 and 28 to the second breakpoint, the undervoltage and the negative limit,
    // so inserting a flag means inserting its caption at the same place.
    EXPECT_STREQ(kAxisFlagCaptions[13], " Point d'arrêt 2");
    EXPECT_STREQ(kAxisFlagCaptions[18], " En sous voltage");
    EXPECT_STREQ(kAxisFlagCaptions[28], " Limite négative");
}

// Checks the one-pass statistics on numbers that punish a careless formula. The samples sit near
// 1e6 with a deviation of about 26, so their squares sum to about 5e15, where neighbouring doubles
// are 1 apart; a variance taken from that sum would miss the 1e-7 tolerance.
TEST(AxisStatusModel, RunningStatisticsMatchATwoPassComputation) {
    TRunningStats s;
    std::vector<double> samples;
    for (int i = 0; i < 5000; ++i) {
        const double x = 1e6 + 37.0 * std::sin(i * 0.37) + (i % 7);
        samples.push_back(x);
        s.Add(x);
    }
    // The reference goes over the samples twice, first for the mean and then for the squared
    // distances from it, so the large common offset is gone before anything is squared.
    double mean = 0;
    for (double x : samples) mean += x;
    mean /= samples.size();
    double sq = 0;
    for (double x : samples) sq += (x - mean) * (x - mean);
    EXPECT_EQ(s.Count(), samples.size());
    EXPECT_NEAR(s.Mean(), mean, 1e-6);
    // The divisor is the number of samples, not one less, so StdDev is the deviation of the whole
    // set.
    EXPECT_NEAR(s.StdDev(), std::sqrt(sq / samples.size()), 1e-7);
    s.Reset();
    EXPECT_EQ(s.Count(), 0u);
    // With no sample left the deviation is 0, not the result of a division by zero.
    EXPECT_EQ(s.StdDev(), 0.0);
}

// The text must be one whole number within its bounds, with spaces around it allowed. Each limit
// is tried from both sides: 32767 passes and 32768 does not, 2147483647 passes for kGainIL and
// 2147483648 does not. The twenty nines would overflow a long long, so overflow has to count as a
// refusal too.
TEST(AxisStatusModel, GainsAreWholeNumbersWithinTheirBounds) {
    const struct {
        const char* text;
        TGainBounds bounds;
        std::optional<long long> value;
    } cases[] = {{"0", kGain16, 0},           {"32767", kGain16, 32767},  {" 12 ", kGain16, 12},
                 {"32768", kGain16, {}},       {"40000", kGain16, {}},     {"-1", kGain16, {}},
                 {"", kGain16, {}},            {"1.5", kGain16, {}},       {"12a", kGain16, {}},
                 {"2147483647", kGainIL, 2147483647LL}, {"2147483648", kGainIL, {}},
                 {"99999999999999999999", kGainIL, {}}};
    for (const auto& c : cases) EXPECT_EQ(ParseGain(c.text, c.bounds), c.value) << c.text;
    // Kout takes decimals from 0 to 100, the upper bound included. "nan" and "inf" must be refused
    // by name, since number parsers commonly accept them, and a decimal comma is refused as well.
    EXPECT_EQ(ParseKout("48.5"), 48.5);
    EXPECT_EQ(ParseKout("100"), 100.0);
    for (const char* bad : {"100.01", "-0.5", "nan", "inf", "4,5", "", "1e"}) EXPECT_FALSE(ParseKout(bad)) << bad;
    // The presets' Kout: 48e6 / N x 1.8.
    EXPECT_DOUBLE_EQ(PresetKout(12960000), 48000000.0 / 12960000.0 * 1.8);
    // An axis with no step count gives 0 and not a division by zero.
    EXPECT_EQ(PresetKout(0), 0.0);
}

// ---------------------------------------------------------------- the file

const char kFixtureFile[] =
    "ACE1054\r\nAXIS_1\r\n\r\n[Current Loop]\r\nType = 1\r\nKp   = 120\r\nKi   = 30\r\nIL   = 500\r\n\r\n"
    "[Position Loop]\r\nKp   = 550\r\nKi   = 7\r\nIL   = 100000\r\nKd   = 1250\r\nDt   = 1\r\nKvF  = 0\r\n"
    "Kaf  = 3\r\nKOut = 66.70\r\n\r\n[Position Loop Slow speed]\r\nEnabled   = 1\r\nKp        = 300\r\n"
    "Threshold = 2000\r\n";

// In field order Kp, Ki, IL and loop type. FOC_Loop is what the fixture file writes as "Type = 1".
TCurrentLoopParam FixtureCurrent() { return {120, 30, 500, FOC_Loop}; }

// Holds the gains of the fixture file plus filter coefficients the file has no row for. The
// filters are there to show what an export leaves out and what an import has to preserve.
TPositionLoopPID FixturePosition() {
    TPositionLoopPID p;
    p.Kp = 550, p.Ki = 7, p.IL = 100000, p.Kd = 1250, p.Dt = 1, p.KvF = 0, p.KaF = 3, p.Kout = 66.7f;
    p.EnableLowS = true, p.KpSlow = 300, p.LowSpeed = 2000;
    p.Biquad1 = 1, p.A1_1 = 11, p.B2_1 = -5, p.KBiq1 = 99, p.Biquad2 = 1, p.B0_2 = 17, p.KBiq2 = 3;
    return p;
}

// Compares the written file byte for byte first, then reads the same text back. An error made
// alike by the writer and the reader would survive a round trip alone; the literal text catches
// it.
TEST(AxisStatusModel, LoopFileReadsBackWhatItWrites) {
    EXPECT_EQ(ExportLoopFile(1, FixtureCurrent(), FixturePosition()), kFixtureFile);
    TLoopFile f;
    std::string error;
    ASSERT_EQ(ParseLoopFile(kFixtureFile, f, error), TLoopFileRead::Ok) << error;
    EXPECT_EQ(f.AxisTag, "AXIS_1");
    EXPECT_EQ(f.Current.TypeCurrentLoop, FOC_Loop);
    EXPECT_EQ(f.Current.Kp, 120);
    EXPECT_EQ(f.Current.IL, 500);
    EXPECT_EQ(f.Position.IL, 100000);
    EXPECT_EQ(f.Position.KaF, 3);
    EXPECT_FLOAT_EQ(f.Position.Kout, 66.7f);
    EXPECT_TRUE(f.Position.EnableLowS);
    EXPECT_EQ(f.Position.LowSpeed, 2000);
    // The exported record had its filters on, yet they read back as zero because the file does not
    // carry them. Whoever stores a parsed file must therefore take the filters from the axis's
    // present record.
    EXPECT_EQ(f.Position.Biquad1, 0);
    EXPECT_EQ(f.Position.KBiq1, 0);
    // "Aucune" still writes the gains and reads back.
    TCurrentLoopParam none = FixtureCurrent();
    none.TypeCurrentLoop = NoCurrent_Loop;
    // The same f is filled again, so AXIS_2 and the new loop type also show that a second read
    // replaces what the first one left.
    ASSERT_EQ(ParseLoopFile(ExportLoopFile(2, none, FixturePosition()), f, error), TLoopFileRead::Ok);
    EXPECT_EQ(f.AxisTag, "AXIS_2");
    EXPECT_EQ(f.Current.TypeCurrentLoop, NoCurrent_Loop);
    EXPECT_EQ(f.Current.Ki, 30);
}

TEST(AxisStatusModel, LoopFileRefusesWhatItCannotUse) {
    // Returns the fixture file with one row replaced, rows counted from 1 as in the file: row 5 is
    // the loop type, row 11 the position Kp, row 23 the threshold. Adding a row to the fixture
    // shifts these numbers in the cases below.
    auto withLine = [](int lineNo, const std::string& text) {
        std::string s = kFixtureFile;
        std::vector<std::string> lines;
        std::size_t at = 0;
        // Relies on every row of the fixture ending in CRLF, the last one included. Without that
        // final pair, find would give npos, end + 2 would wrap round to 1 and the loop would not
        // finish.
        while (at < s.size()) {
            const std::size_t end = s.find("\r\n", at);
            lines.push_back(s.substr(at, end - at));
            at = end + 2;
        }
        lines[lineNo - 1] = text;
        std::string out;
        for (const std::string& l : lines) out += l + "\r\n";
        return out;
    };
    // Three outcomes are told apart: a wrong first row means it is no loop file, a bad value in a
    // file with the right first row is Invalid, and repeated separators or LF ends still read. The
    // cut at 120 bytes stops at the end of row 12, so the rows from the position loop's IL onwards
    // are absent.
    const struct {
        std::string content;
        TLoopFileRead result;
    } cases[] = {
        {"", TLoopFileRead::NotLoopFile},
        {"ACE1055\r\nAXIS_1\r\n", TLoopFileRead::NotLoopFile},
        {std::string("x") + kFixtureFile, TLoopFileRead::NotLoopFile},
        {withLine(5, "Type = 3"), TLoopFileRead::Invalid},
        {withLine(6, "Kp   = 40000"), TLoopFileRead::Invalid},
        {withLine(11, "Kp   = abc"), TLoopFileRead::Invalid},
        {withLine(13, "IL   = -4"), TLoopFileRead::Invalid},
        {withLine(18, "KOut = 101"), TLoopFileRead::Invalid},
        {withLine(21, "Enabled   = 2"), TLoopFileRead::Invalid},
        {withLine(23, "Threshold ="), TLoopFileRead::Invalid},
        {std::string(kFixtureFile).substr(0, 120), TLoopFileRead::Invalid},
        // Lines read by position, separators repeated: still the second field.
        {withLine(11, "Kp == 551"), TLoopFileRead::Ok},
        // LF-only line ends are accepted.
        {"ACE1054\nAXIS_1\n\n[Current Loop]\nType = 0\nKp = 1\nKi = 2\nIL = 3\n\n\nKp = 4\nKi = 5\nIL = 6\nKd = 7\n"
         "Dt = 8\nKvF = 9\nKaf = 10\nKOut = 11\n\n\nEnabled = 0\nKp = 12\nThreshold = 13\n",
         TLoopFileRead::Ok},
    };
    for (const auto& c : cases) {
        TLoopFile f;
        // A value no accepted file could hold, so it is still there afterwards only if the parser
        // did not touch the gains.
        f.Current.Kp = -7;
        std::string error;
        EXPECT_EQ(ParseLoopFile(c.content, f, error), c.result) << c.content;
        if (c.result == TLoopFileRead::Invalid) {
            EXPECT_FALSE(error.empty());
            // A file with one bad value must leave all gains as they were, not half of them
            // replaced. The axis tag is filled even so, since it is read from row 2 before the
            // values.
            EXPECT_EQ(f.Current.Kp, -7);
            EXPECT_EQ(f.AxisTag, "AXIS_1");
        }
    }
}

// ---------------------------------------------------------------- graphs

TEST(AxisStatusModel, RetainedPointsAppendThenSlide) {
    // Points and series are numbered from 1 in the getters used here, so after 301 additions point
    // 1 is the oldest kept and point 241 the newest.
    Tgraphex g;
    g.SetEx_AxeY(1, true);
    // One minute of retention at four points a second: 241 points kept (0 s to 60 s), then a slide.
    for (int k = 0; k <= 300; ++k) AddRetainedPoint(g, k * 0.25, k, 60.0);
    EXPECT_EQ(g.NSerieAxeX(), 241);
    EXPECT_DOUBLE_EQ(g.GetValeurSerieX(241), 75.0);
    EXPECT_DOUBLE_EQ(g.GetValeurSerieY(1, 241), 300.0);
    // The newest point is at 300 x 0.25 = 75 s, and 60 s of retention puts the oldest at 15 s,
    // which was k = 60. Its Y value shows that both series slid together.
    EXPECT_DOUBLE_EQ(g.GetValeurSerieX(1), 15.0);
    EXPECT_DOUBLE_EQ(g.GetValeurSerieY(1, 1), 60.0);
    // A slide that left a stale or doubled point would break the strictly rising times.
    for (int p = 2; p <= 241; ++p) EXPECT_LT(g.GetValeurSerieX(p - 1), g.GetValeurSerieX(p));
}

// ---------------------------------------------------------------- the window

class AxisStatusTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        // The process id and the test's name keep two test processes running at the same time out
        // of each other's files.
        folder = std::filesystem::temp_directory_path() /
                 ("axis_status_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        TCopyActivity none;
        // The activity record outlives a test, and the commutation tests raise Commissioning in
        // it. It is cleared here so that a test which stopped half way does not leave the next one
        // a busy program.
        SetCopyActivity(none);
        MainFormTest::TearDown();
    }

    // Replaces the window's questions, warnings, file dialogs and clock with members of the
    // fixture, so nothing blocks waiting for a person. The lambdas hold this, so the windows must
    // not outlive the fixture.
    TAxisStatusHooks statusHooks() {
        TAxisStatusHooks h;
        h.AskYesNo = [this](const std::string& q) {
            questions.push_back(q);
            // A question nobody planned for is answered No and is still recorded, so it neither
            // hangs the test nor goes unnoticed.
            if (answers.empty()) return false;
            const bool a = answers.front();
            answers.pop_front();
            return a;
        };
        h.MessageFront = [this](const std::string& t) { warnings.push_back(t); };
        h.ChooseSaveFile = [this]() -> std::optional<std::string> { return fileName; };
        h.ChooseOpenFile = [this]() -> std::optional<std::string> { return fileName; };
        // Time moves only when a test changes clock, which makes the graphs' X values exact.
        h.NowSeconds = [this] { return clock; };
        return h;
    }

    // Goes through the main window's own button, so the registration and the button's wiring are
    // tested along with the window. The registration has to come first, as it supplies what the
    // button opens.
    TTStatusAxisForm& openStatus(TMainForm& w, int axis) {
        RegisterAxisStatusWindows(w, statusHooks(), commutationHooks());
        (axis == 1 ? w.ButtonRA_ALTZ_Status : w.ButtonDEC_ELV_Status)->click();
        TTStatusAxisForm* f = AxisStatusWindow(w, axis);
        EXPECT_NE(f, nullptr);
        return *f;
    }

    TCommutationHooks commutationHooks() {
        TCommutationHooks h;
        h.Message = [this](const std::string& t) { dialogMessages.push_back(t); };
        h.NowSeconds = [this] { return clock; };
        return h;
    }

    std::filesystem::path folder;
    // Both the save and the open hook return this, so a test sets it before the click; an empty
    // optional stands for no file chosen.
    std::optional<std::string> fileName;
    std::vector<std::string> questions, warnings, dialogMessages;
    // Consumed from the front, one answer for each question, so a test fills it again before each
    // action that asks.
    std::deque<bool> answers;
    double clock = 1000.0;
};

TEST_F(AxisStatusTest, RefreshShowsTheTextsFlagColoursAndStatisticsInTheWindow) {
    {
        std::lock_guard g(ProcessRecordsLock());
        HardwareParametersAxis1 = FixtureAxis();
        PublishRecords();
    }
    TMainForm& w = makeWindow();
    TTStatusAxisForm& f = openStatus(w, 1);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Etat de l'axe-> Axe Alpha"));
    EXPECT_EQ(f.NameAxe, "Axe Alpha");
    // Opening again raises the same window.
    w.ButtonRA_ALTZ_Status->click();
    EXPECT_EQ(AxisStatusWindow(w, 1), &f);

    const THardware_Parameters hw = FixtureAxis();
    TAxisInfosData invalid = FixtureSnapshot();
    // A refresh without a valid date must change nothing: the labels stay empty and the statistics
    // count no sample. Otherwise the first real refresh below would be compared with a reading
    // that never was.
    invalid.DateUTC = -1;
    f.UpdateWithDataAxis(invalid, hw);
    EXPECT_EQ(Text(f.StaticCodeur), "");
    EXPECT_EQ(f.Stats().Count(), 0u);

    // MotionError over five refreshes: clear, set, set, clear, clear.
    const bool motionError[] = {false, true, true, false, false};
    const char* texts[] = {"Non", "Oui", "Oui", "Non", "Non"};
    const TFlagColour colours[] = {TFlagColour::StillClear, TFlagColour::JustSet, TFlagColour::StillSet,
                                   TFlagColour::JustCleared, TFlagColour::StillClear};
    const char* sheets[] = {"#000000", "#ff0000", "#0000ff", "#007700", "#000000"};
    TAxisInfosData d = FixtureSnapshot();
    std::vector<double> samples;
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        d.DateUTC = 1000.0 + k * 0.25 / 86400.0;
        d.ErrorTracking = k * 3 - 5;
        samples.push_back(d.ErrorTracking);
        d.EventStatus.MotionError = motionError[k];
        f.UpdateWithDataAxis(d, hw);
        // Index 4 is the place of MotionError in the flag list.
        QLabel* flag = f.Flags[4];
        EXPECT_EQ(Text(flag), texts[k]);
        EXPECT_EQ(flag->property("colour").toInt(), static_cast<int>(colours[k]));
        EXPECT_NE(flag->styleSheet().indexOf(QLatin1String(sheets[k])), -1) << flag->styleSheet().toStdString();
        EXPECT_TRUE(flag->font().bold());
        EXPECT_EQ(Text(f.StaticSpeedSec), k == 0 ? "??" : "0.0 (0.0'' /sec)");
    }
    EXPECT_EQ(Text(f.StaticCodeur), "1 234 567");
    EXPECT_EQ(Text(f.StaticMotorCommand), "12.3457 %");
    EXPECT_EQ(Text(f.StaticPhasing), "Effectué !");
    EXPECT_TRUE(f.Lamps[0]->property("lit").toBool());
    EXPECT_FALSE(f.Lamps[3]->property("lit").toBool());
    EXPECT_EQ(Text(f.StaticTemperature), "35.3 °C");

    // "??" up to ten samples, figures from the eleventh.
    for (int k = 5; k < 11; ++k) {
        d.DateUTC = 1000.0 + k * 0.25 / 86400.0;
        d.ErrorTracking = (k * 7) % 5;
        samples.push_back(d.ErrorTracking);
        f.UpdateWithDataAxis(d, hw);
        if (k < 10) {
            EXPECT_EQ(Text(f.StaticStats), "??") << k;
        }
    }
    // The same two-pass reference on the eleven errors. They sum to 15 and their squares to 125,
    // so the variance is 125/11 - (15/11)² = 9.504 and the deviation 3.08 steps, or 0.31" at 0.1"
    // a step.
    double mean = 0, sq = 0;
    for (double x : samples) mean += x;
    mean /= samples.size();
    for (double x : samples) sq += (x - mean) * (x - mean);
    const double s = std::sqrt(sq / samples.size());
    EXPECT_EQ(Text(f.StaticStats), PrintfText("%1.2f  (%1.2f\")  11", s, s * 0.1));
    f.ButtonResetStats->click();
    // Moves the date on by 0.864 s, so the snapshot after the reset is a new reading.
    d.DateUTC += 1e-5;
    f.UpdateWithDataAxis(d, hw);
    EXPECT_EQ(Text(f.StaticStats), "??");
    EXPECT_EQ(f.Stats().Count(), 1u);

    // Closing stores the window's position under its number (2 for the first axis).
    f.move(40, 50);
    f.ButtonClose->click();
    // Closing takes the window out of the lookup, so f is not used from here on.
    EXPECT_EQ(AxisStatusWindow(w, 1), nullptr);
    // The same -1 serves as start value and as default of the read, so it stays -1 if no position
    // was stored.
    std::int32_t x = -1;
    ReadRegistryInteger("\\AdvWindows\\2\\", "Xpos", x, -1);
    EXPECT_NE(x, -1);
}

// Follows the graphs through opening, sliding, closing one of them and reopening it. The clock
// hook gives the X values while the snapshot dates give the speed, so both have to advance by the
// same quarter second.
TEST_F(AxisStatusTest, GraphWindowsTakeOnePointPerRefreshAndReopenEmpty) {
    TMainForm& w = makeWindow();
    TTStatusAxisForm& f = openStatus(w, 2);
    {
        std::lock_guard g(ProcessRecordsLock());
        // A quarter of a minute is 15 s, short enough for 80 refreshes to go past it and make the
        // points slide.
        GeneralParameters.PlotsRetention_min = 0.25;
        PublishRecords();
    }
    f.ButtonGraphs->click();
    for (int i = 0; i < TTStatusAxisForm::kGraphs; ++i) ASSERT_NE(f.Graph(i), nullptr);
    EXPECT_EQ(f.Graph(0)->Graph().Titre, "Erreur de position : " + f.NameAxe);
    EXPECT_EQ(f.Graph(0)->Graph().AxeXlabel, "Temps (sec)");
    EXPECT_TRUE(f.Graph(0)->Graph().ForceIntegerY);
    EXPECT_FALSE(f.Graph(1)->Graph().ForceIntegerY);
    EXPECT_EQ(f.Graph(1)->Graph().Pt_SerieY[1], 3);
    const THardware_Parameters hw = FixtureAxis();
    TAxisInfosData d = FixtureSnapshot();
    for (int k = 0; k < 80; ++k) {
        clock = 1000.0 + k * 0.25;
        d.DateUTC = 1000.0 + k * 0.25 / 86400.0;
        d.CodeurCount += 100;
        f.UpdateWithDataAxis(d, hw);
        if (k == 0) {
            // The speed is unknown at the first refresh, but a point is still added with the value
            // 0. Leaving it out would give this graph one point fewer than the others.
            EXPECT_DOUBLE_EQ(f.Graph(2)->Graph().GetValeurSerieY(1, 1), 0.0);  // no speed at the first refresh
            EXPECT_DOUBLE_EQ(f.Graph(0)->Graph().GetValeurSerieX(1), 0.0);
        }
    }
    // 0 s to 15 s kept, then a slide.
    EXPECT_EQ(f.Graph(0)->Graph().NSerieAxeX(), 61);
    EXPECT_DOUBLE_EQ(f.Graph(0)->Graph().GetValeurSerieX(1), 4.75);
    EXPECT_DOUBLE_EQ(f.Graph(0)->Graph().GetValeurSerieY(1, 61), -25.0);
    // 100 counts in a quarter of a second make 400 counts/s.
    EXPECT_NEAR(f.Graph(2)->Graph().GetValeurSerieY(1, 61), 400.0, 0.01);
    EXPECT_DOUBLE_EQ(f.Graph(4)->Graph().GetValeurSerieY(1, 61), d.CodeurCount);
    // One window closed and reopened: empty with a new origin; the others keep theirs.
    f.Graph(3)->close();
    QApplication::processEvents();
    EXPECT_EQ(f.Graph(3), nullptr);
    TGraphexForm* kept = f.Graph(0);
    // Pressing the button with some graphs still open creates the closed one again and leaves the
    // rest alone, which the unchanged pointer of graph 0 shows.
    f.ButtonGraphs->click();
    ASSERT_NE(f.Graph(3), nullptr);
    EXPECT_EQ(f.Graph(0), kept);
    EXPECT_EQ(f.Graph(3)->Graph().NSerieAxeX(), 0);
    clock += 0.25;
    d.DateUTC += 0.25 / 86400.0;
    f.UpdateWithDataAxis(d, hw);
    // Each graph counts time from its own opening. The clock now reads 1020.0: graph 3 was
    // reopened at 1019.75 and gets 0.25, while graph 0 was opened at 1000.0 and gets 20.0.
    EXPECT_DOUBLE_EQ(f.Graph(3)->Graph().GetValeurSerieX(1), 0.25);
    EXPECT_DOUBLE_EQ(f.Graph(0)->Graph().GetValeurSerieX(61), 20.0);
    for (int i = 0; i < TTStatusAxisForm::kGraphs; ++i) f.Graph(i)->close();
    QApplication::processEvents();
}

// The step count is set on the first axis while the window belongs to the second, because the
// preset's Kout is expected to come from the first axis whichever window asks.
TEST_F(AxisStatusTest, PresetsAskAndFillOnlyTheEdits) {
    {
        std::lock_guard g(ProcessRecordsLock());
        HardwareParametersAxis1.ParamsMiscION.NbStepsPerTour = 4000000;
        PublishRecords();
    }
    TMainForm& w = makeWindow();
    TTStatusAxisForm& f = openStatus(w, 2);
    const std::string before = Text(f.EditPosKp);
    // Answering No first shows that the question comes before any edit is filled.
    answers = {false};
    f.ApplyPreset(2);
    EXPECT_EQ(Text(f.EditPosKp), before);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("Voulez vous continuer ?"), std::string::npos);
    const struct {
        int index;
        const char* p, *i, *d, *dt;
    } cases[] = {{0, "150", "6", "2250", "1"}, {1, "550", "7", "1250", "1"}, {2, "800", "9", "175", "50"}};
    for (const auto& c : cases) {
        answers = {true};
        // Triggered through the menu, so the order of its entries is checked against the preset
        // numbers as well.
        f.MenuPresets->actions()[c.index]->trigger();
        EXPECT_EQ(Text(f.EditPosKp), c.p);
        EXPECT_EQ(Text(f.EditPosKi), c.i);
        EXPECT_EQ(Text(f.EditPosKd), c.d);
        EXPECT_EQ(Text(f.EditPosDt), c.dt);
        EXPECT_EQ(Text(f.EditPosKout), "21.6");  // 48e6 / 4e6 x 1.8, from the first axis
    }
    EXPECT_TRUE(warnings.empty());
}

// A full round trip through the window. The record is exported, the edits are overwritten, then
// the file is imported and looked for in three places: the edits, the record in memory and the
// stored settings.
TEST_F(AxisStatusTest, ExportMatchesByteForByteAndImportsBackKeepingTheFilters) {
    TMainForm& w = makeWindow();
    {
        std::lock_guard g(ProcessRecordsLock());
        HardwareParametersAxis1.CurrentLoopParam = FixtureCurrent();
        HardwareParametersAxis1.PositionLoopPID = FixturePosition();
        PublishRecords();
    }
    TTStatusAxisForm& f = openStatus(w, 1);
    // Given without an extension; the export adds ".txt", which is why the name is extended by
    // hand before the import.
    fileName = (folder / "loops").string();
    f.ButtonExport->click();
    EXPECT_EQ(ReadFile(fileName.value() + ".txt"), kFixtureFile);

    // Other values in the window and the settings, then the file back.
    TPositionLoopPID other;
    other.Kp = 1, other.Biquad1 = 1, other.A1_1 = 11, other.B2_1 = -5, other.KBiq1 = 99, other.Biquad2 = 1,
    other.B0_2 = 17, other.KBiq2 = 3;
    // Puts other gains in the edits, so the values checked after the import can only have come
    // from the file.
    f.PlaceEditPID_TRAJ(other);
    f.PlaceEditPID_Current({9, 9, 9, Classic_loop});
    fileName = fileName.value() + ".txt";
    // The No concerns the drive alone. The imported values are still expected in the edits, in the
    // record and in the store.
    answers = {false};  // not sent to the drive
    f.ButtonImport->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Voulez vous appliquer ces parametres sur le contrôleur ?");
    EXPECT_EQ(Text(f.EditPosKp), "550");
    EXPECT_EQ(Text(f.EditCurKp), "120");
    EXPECT_TRUE(f.RadioCurrentType[1]->isChecked());
    EXPECT_TRUE(f.CheckBoxLowSpeed->isChecked());
    TPositionLoopPID stored;
    TCurrentLoopParam storedCurrent;
    {
        std::lock_guard g(ProcessRecordsLock());
        stored = HardwareParametersAxis1.PositionLoopPID;
        storedCurrent = HardwareParametersAxis1.CurrentLoopParam;
    }
    EXPECT_EQ(stored.Kp, 550);
    EXPECT_EQ(stored.IL, 100000);
    EXPECT_EQ(storedCurrent.TypeCurrentLoop, FOC_Loop);
    // The filters the axis had are kept.
    EXPECT_EQ(stored.Biquad1, 1);
    EXPECT_EQ(stored.A1_1, 11);
    EXPECT_EQ(stored.B2_1, -5);
    EXPECT_EQ(stored.KBiq1, 99);
    EXPECT_EQ(stored.B0_2, 17);
    // And the store holds them too.
    THardware_Parameters reloaded;
    {
        std::lock_guard g(ProcessRecordsLock());
        // Wipes the record in memory, so the reload below shows what the store holds and not what
        // was left over here.
        HardwareParametersAxis1.PositionLoopPID = {};
        PublishRecords();
    }
    LoadHardwareParameters("Axis1", AxisHardwareDefaults(1), reloaded);
    EXPECT_EQ(reloaded.PositionLoopPID.Kp, 550);
    EXPECT_EQ(reloaded.PositionLoopPID.KBiq1, 99);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(AxisStatusTest, ImportsThatMustChangeNothing) {
    TMainForm& w = makeWindow();
    {
        std::lock_guard g(ProcessRecordsLock());
        HardwareParametersAxis1.CurrentLoopParam = {5, 6, 7, Classic_loop};
        HardwareParametersAxis1.PositionLoopPID.Kp = 77;
        PublishRecords();
    }
    TTStatusAxisForm& f = openStatus(w, 1);
    // Looks at the edits and at the record, since an import that went wrong could change one and
    // not the other. Kp 77 and 5 were set before the window opened and occur in none of the files.
    auto unchanged = [&] {
        EXPECT_EQ(Text(f.EditPosKp), "77");
        EXPECT_EQ(Text(f.EditCurKp), "5");
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(HardwareParametersAxis1.PositionLoopPID.Kp, 77);
        EXPECT_EQ(HardwareParametersAxis1.CurrentLoopParam.Kp, 5);
    };
    // Also makes the new file the one the next import will open.
    auto write = [&](const std::string& name, const std::string& content) {
        fileName = (folder / name).string();
        std::ofstream(*fileName, std::ios::binary) << content;
    };
    // Tagged for the other axis, answered No.
    std::string other = kFixtureFile;
    // Changes only the tag, so the question is caused by the axis and not by a bad value.
    other.replace(other.find("AXIS_1"), 6, "AXIS_2");
    write("axis2.txt", other);
    answers = {false};
    f.ButtonImport->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Ce fichier ne correspond pas à l'axe RA ou AZ, continuer ?");
    unchanged();
    // Not a loop file: ignored without a word.
    questions.clear();
    write("other.txt", "ACE1053\r\nAXIS_1\r\n");
    f.ButtonImport->click();
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(warnings.empty());
    unchanged();
    // One value out of range: reported, nothing stored.
    std::string bad = kFixtureFile;
    // Replaces the row's 16 characters with a threshold above 32767. All rows before it are good,
    // which makes this a test that nothing is stored before the whole file has been checked.
    bad.replace(bad.find("Threshold = 2000"), 16, "Threshold = 99999");
    write("bad.txt", bad);
    f.ButtonImport->click();
    EXPECT_TRUE(questions.empty());
    ASSERT_EQ(warnings.size(), 1u);
    // The warning names the offending row, counted from 1, so the operator can find it in the
    // file.
    EXPECT_NE(warnings[0].find("ligne 23"), std::string::npos) << warnings[0];
    unchanged();
    // The window of the second axis asks its own question.
    TTStatusAxisForm& f2 = openStatus(w, 2);
    fileName = (folder / "axis2.txt").string();
    std::string first = kFixtureFile;
    write("axis1.txt", first);
    answers = {false};
    f2.ButtonImport->click();
    ASSERT_FALSE(questions.empty());
    // The question's wording depends on the window's axis and not on the file's tag. The last
    // question is read because the list may hold earlier ones.
    EXPECT_EQ(questions.back(), "Ce fichier ne correspond pas à l'axe DEC ou ELV, continuer ?");
}

// Compares two kinds of button: the store buttons write to the lasting settings and to memory,
// while the speed button changes the records in memory.
TEST_F(AxisStatusTest, StoreAndSpeedButtonsWriteTheSettings) {
    TMainForm& w = makeWindow();
    TTStatusAxisForm& f = openStatus(w, 2);
    f.EditCurKp->setText(QStringLiteral("321"));
    // Choosing no current loop hides the PI group, but the gains in it are still stored, so the
    // 321 typed just before must come back from the store.
    f.RadioCurrentType[2]->click();
    EXPECT_TRUE(f.GroupCurrentPI->isHidden());
    f.ButtonStoreCurrent->click();
    f.EditPosKd->setText(QStringLiteral("444"));
    f.EditPosKout->setText(QStringLiteral("12.5"));
    f.ButtonStoreLowSpeed->click();  // the same store as the position loop's
    EXPECT_TRUE(warnings.empty());
    THardware_Parameters reloaded;
    LoadHardwareParameters("Axis2", AxisHardwareDefaults(2), reloaded);
    EXPECT_EQ(reloaded.CurrentLoopParam.Kp, 321);
    EXPECT_EQ(reloaded.CurrentLoopParam.TypeCurrentLoop, NoCurrent_Loop);
    EXPECT_EQ(reloaded.PositionLoopPID.Kd, 444);
    EXPECT_FLOAT_EQ(reloaded.PositionLoopPID.Kout, 12.5f);
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(HardwareParametersAxis2.PositionLoopPID.Kd, 444);
    }
    // Speed and acceleration: both axes and the general record, in memory.
    f.NumberEditMaxSpeed->setText(QStringLiteral("3.5"));
    f.NumberEditMaxAcc->setText(QStringLiteral("0.8"));
    f.ButtonApplySpeed->click();
    {
        std::lock_guard g(ProcessRecordsLock());
        // Pressed in the second axis's window, yet the first axis takes the speed too.
        EXPECT_EQ(HardwareParametersAxis1.MaxSpeedDegSec, 3.5);
        EXPECT_EQ(HardwareParametersAxis2.MaxSpeedDegSec, 3.5);
        EXPECT_EQ(GeneralParameters.MaxAcc_deg_sec2, 0.8);
    }
    // Out of range: it costs one warning and the earlier 3.5 stays in force. The edits still show
    // 25 until the recover button fills them from the records again.
    f.NumberEditMaxSpeed->setText(QStringLiteral("25"));
    f.ButtonApplySpeed->click();
    EXPECT_EQ(warnings.size(), 1u);
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(HardwareParametersAxis1.MaxSpeedDegSec, 3.5);
    }
    f.ButtonRecoverSpeed->click();
    EXPECT_EQ(f.NumberEditMaxSpeed->text(), QStringLiteral("3.5"));
    EXPECT_EQ(f.NumberEditMaxAcc->text(), QStringLiteral("0.8"));
}

// Follows a refused value all the way: one warning, the old text back in the edit, and no loop
// command in the simulated drive's history. Valid values and a missing connection come after it
// for contrast.
TEST_F(AxisStatusTest, RefusedGainsKeepTheOldValueAndReachNoDrive) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    TTStatusAxisForm& f = openStatus(w, 1);
    // The main tick feeds the window.
    w.TimerMainThreadTimer();
    EXPECT_FALSE(f.StaticCodeur->text().isEmpty());

    // Counts the position loop writes the drive received. The history also holds the command
    // thread's own traffic, so the opcode has to be filtered.
    auto loopCommands = [&] {
        int n = 0;
        for (const auto& c : sim1->history())
            if (c.opcode == 0x67) ++n;
        return n;
    };
    const std::string oldKp = Text(f.EditPosKp);
    // One case for each way to fail: too large for 16 bits, negative, one past the limit, over 100
    // percent, and not a number. The slow-speed Kp is refused by the same button as the position
    // gains.
    const struct {
        QLineEdit* edit;
        const char* text;
    } refused[] = {{f.EditPosKp, "40000"}, {f.EditPosKd, "-3"}, {f.EditKpSlow, "32768"}, {f.EditPosKout, "150"},
                   {f.EditPosKout, "abc"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        // Saved before the bad text goes in, because the refusal is expected to put exactly this
        // text back.
        const QString old = r.edit->text();
        sim1->clearHistory();
        warnings.clear();
        r.edit->setText(QString::fromLatin1(r.text));
        f.ButtonApplyPosition->click();
        EXPECT_EQ(r.edit->text(), old);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("Valeur refusée"), std::string::npos);
        EXPECT_EQ(loopCommands(), 0);
    }
    // The current loop's edits likewise.
    sim1->clearHistory();
    f.EditCurKi->setText(QStringLiteral("99999"));
    f.ButtonApplyCurrent->click();
    for (const auto& c : sim1->history()) EXPECT_NE(c.opcode, 0x73);  // no current-loop write
    EXPECT_EQ(Text(f.EditPosKp), oldKp);

    // The phase goes to the drive.
    sim1->clearHistory();
    f.EditPhaseAngle->setText(QStringLiteral("90"));
    f.ButtonApplyPhase->click();
    bool phaseSent = false;
    for (const auto& c : sim1->history()) phaseSent = phaseSent || c.opcode == 0x84;
    EXPECT_TRUE(phaseSent);
    // A valid gain goes to the drive and into the settings in memory.
    sim1->clearHistory();
    warnings.clear();
    f.EditPosKp->setText(QStringLiteral("1234"));
    f.ButtonApplyPosition->click();
    EXPECT_TRUE(warnings.empty());
    // More than zero rather than a fixed number, as one apply may take several writes.
    EXPECT_GT(loopCommands(), 0);
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(HardwareParametersAxis1.PositionLoopPID.Kp, 1234);
    }
    // Without the command thread: the warning naming the axis.
    w.WaitDisconnect();
    f.ButtonApplyPosition->click();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "L'axe " + f.NameAxe + " n'a pas été connecté ou a été déconnecté récemment !");
}

// The first half shows that a Yes sends both loops to the drive; the second shows that a failure
// while sending reaches the operator as a single warning that names the axis.
TEST_F(AxisStatusTest, ImportAppliedToTheDriveAndADriveThatRefusesIsReported) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    TTStatusAxisForm& f = openStatus(w, 1);
    fileName = (folder / "loops.txt").string();
    std::ofstream(*fileName, std::ios::binary) << kFixtureFile;
    auto sent = [&](std::uint8_t opcode) {
        for (const auto& c : sim1->history())
            if (c.opcode == opcode) return true;
        return false;
    };
    // Connecting may itself have written loops to the drive, so the history is emptied before the
    // import is judged by it.
    sim1->clearHistory();
    answers = {true};
    f.ButtonImport->click();
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(sent(0xF6));  // current loop (field-oriented)
    EXPECT_TRUE(sent(0x67));  // position loop
    // The drive drops the link on the current loop's write: the operator is told.
    sim1->injectFault(sim::SimFault::CloseConnection, 1, std::uint8_t{0xF6});
    // The first import used up the earlier answer, and an empty list would mean No, in which case
    // nothing would be sent.
    answers = {true};
    f.ButtonImport->click();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(f.NameAxe), std::string::npos);
}

// ---------------------------------------------------------------- commutation

TEST_F(AxisStatusTest, CommutationPhasingExerciseAndClosing) {
    TMainForm& w = makeWindow();
    startDrives();
    TDlgCommutation dlg(&w, commutationHooks());
    EXPECT_FALSE(dlg.ButtonPhasing->isEnabled());
    dlg.ButtonConnect->click();
    ASSERT_TRUE(dlg.FConnected) << (dialogMessages.empty() ? "" : dialogMessages.back());
    ASSERT_NE(dlg.AxisSingle(), nullptr);
    EXPECT_EQ(dlg.ButtonConnect->text(), QString::fromUtf8("Déconnecter"));
    EXPECT_FALSE(dlg.RadioAxe1->isEnabled());
    EXPECT_TRUE(CopyActivity().Commissioning);
    EXPECT_TRUE(CopyActivity().Busy());  // another copy of the program leaves this one running
    EXPECT_TRUE(dlg.TimerData->isActive());
    // From here the read-out moves only when the test calls TimerDataTimer, which makes the sample
    // count of 12 further down exact.
    dlg.TimerData->stop();

    // The panel will not connect the mount meanwhile.
    EXPECT_EQ(w.DoConnect(false), "");
    // The refusal works both ways: the dialog holds the drive's link, so the panel must not start
    // its command thread on top of it.
    EXPECT_EQ(w.AxisThreadRunner, nullptr);
    ASSERT_FALSE(frontMessages.empty());
    EXPECT_NE(frontMessages.back().find("commutation"), std::string::npos);

    // Phasing: 13 s shown first, 0 s last, then the brake and the message on the fourteenth tick.
    dlg.SpinPhasingPower->setValue(20);
    dlg.ButtonPhasing->click();
    dlg.TimerPhasing->stop();  // the test ticks it
    EXPECT_EQ(dlg.FStatePanel, TengPhasing);
    // Phasing cannot be interrupted by a disconnect, unlike the exercise below, during which this
    // button stays enabled.
    EXPECT_FALSE(dlg.ButtonConnect->isEnabled());
    EXPECT_EQ(sim1->axisState(0).axisOutSense & 0x2000, 0x2000);  // brake released
    EXPECT_FALSE(dlg.close());
    ASSERT_EQ(dialogMessages.size(), 1u);
    EXPECT_EQ(dialogMessages[0], "Opération en cours, fermeture impossible !");
    // Tick 1 shows 14 - 1 = 13 sec and tick 13 shows 1 sec. The fourteenth tick, outside the loop,
    // clears the label.
    for (int tick = 1; tick <= 13; ++tick) {
        dlg.TimerPhasingTimer();
        EXPECT_EQ(dlg.LabelCountdown->text(), QStringLiteral("%1 sec").arg(14 - tick));
        EXPECT_EQ(dialogMessages.size(), 1u);
    }
    // Checked once more before the last tick: the brake must stay released for as long as the
    // motor is being driven.
    EXPECT_EQ(sim1->axisState(0).axisOutSense & 0x2000, 0x2000);
    dlg.TimerPhasingTimer();
    EXPECT_TRUE(dlg.LabelCountdown->text().isEmpty());
    ASSERT_EQ(dialogMessages.size(), 2u);
    EXPECT_EQ(dialogMessages[1], "Phasing terminé !!");
    EXPECT_EQ(sim1->axisState(0).axisOutSense & 0x2000, 0);  // brake engaged
    EXPECT_EQ(dlg.FStatePanel, TengIdle);
    EXPECT_TRUE(dlg.ButtonConnect->isEnabled());

    // Exercise, then "Arrêter": 0 % reaches the drive.
    dlg.SpinExercisePower->setValue(30);
    dlg.ButtonExercise->click();
    EXPECT_EQ(dlg.ButtonExercise->text(), QString::fromUtf8("Arrêter"));
    EXPECT_NE(sim1->axisState(0).motorCommand, 0);
    // Stays enabled because disconnecting is an allowed way to end an exercise; the next test
    // takes it.
    EXPECT_TRUE(dlg.ButtonConnect->isEnabled());
    EXPECT_FALSE(dlg.ButtonPhasing->isEnabled());
    EXPECT_FALSE(dlg.close());
    dlg.ButtonExercise->click();
    EXPECT_EQ(sim1->axisState(0).motorCommand, 0);
    EXPECT_EQ(dlg.ButtonExercise->text(), QString::fromUtf8("Démarrer"));
    EXPECT_TRUE(dlg.ButtonPhasing->isEnabled());

    // The read-out and the encoder plot, which starts at 0.
    dlg.ButtonPlots[0]->click();
    ASSERT_NE(dlg.Plot(0), nullptr);
    for (int k = 0; k < 12; ++k) {
        clock += 0.25;
        dlg.TimerDataTimer();
        if (k < 10) {
            EXPECT_EQ(dlg.LabelSpread->text(), QStringLiteral("??"));
        }
    }
    // The encoder is plotted relative to its value at the first point.
    EXPECT_DOUBLE_EQ(dlg.Plot(0)->Graph().GetValeurSerieY(1, 1), 0.0);
    EXPECT_EQ(dlg.LabelSpread->text(), QStringLiteral("0.00 (12)"));
    EXPECT_EQ(dlg.LabelMotorCommand->text(), QStringLiteral("0.0 %"));
    EXPECT_FALSE(dlg.LabelCodeur->text().isEmpty());
    dlg.Plot(0)->close();
    QApplication::processEvents();
    EXPECT_EQ(dlg.Plot(0), nullptr);

    // Phase forced: motor output on, the angle sent.
    sim1->clearHistory();
    dlg.ButtonApplyPhase->click();
    bool phaseSent = false;
    for (const auto& c : sim1->history()) phaseSent = phaseSent || c.opcode == 0x84;
    EXPECT_TRUE(phaseSent);

    // Closing when idle disconnects.
    EXPECT_TRUE(dlg.close());
    EXPECT_FALSE(dlg.FConnected);
    EXPECT_FALSE(CopyActivity().Commissioning);
}

// Disconnecting in mid-exercise has to set the motor to 0 and engage the brake before the link
// goes, as no command can reach the drive afterwards. The simulated drive keeps its last state, so
// both are read from it once the dialog is disconnected.
TEST_F(AxisStatusTest, CommutationDisconnectDuringAnExerciseStopsAndBrakes) {
    TMainForm& w = makeWindow();
    startDrives();
    TDlgCommutation dlg(&w, commutationHooks());
    // Chosen before connecting, since the axis choice is locked while connected; from here on it
    // is the second drive that must react.
    dlg.RadioAxe2->setChecked(true);
    dlg.ButtonConnect->click();
    ASSERT_TRUE(dlg.FConnected);
    dlg.ButtonExercise->click();
    ASSERT_NE(sim2->axisState(0).motorCommand, 0);
    EXPECT_EQ(sim2->axisState(0).axisOutSense & 0x2000, 0x2000);
    dlg.ButtonConnect->click();  // "Déconnecter"
    EXPECT_FALSE(dlg.FConnected);
    EXPECT_EQ(sim2->axisState(0).motorCommand, 0);
    EXPECT_EQ(sim2->axisState(0).axisOutSense & 0x2000, 0);
    EXPECT_EQ(dlg.FStatePanel, TengIdle);
    EXPECT_EQ(dlg.ButtonExercise->text(), QString::fromUtf8("Démarrer"));
    EXPECT_FALSE(CopyActivity().Commissioning);
    EXPECT_TRUE(dlg.close());
}

// Two failures that must leave the dialog unconnected: a mount already in use, refused before a
// link is tried, and a drive that does not answer.
TEST_F(AxisStatusTest, CommutationRefusesWhileTheMountIsConnectedAndReportsFailures) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    const int before = sim1->connectionsAccepted();
    {
        TDlgCommutation dlg(&w, commutationHooks());
        dlg.ButtonConnect->click();
        EXPECT_FALSE(dlg.FConnected);
        EXPECT_EQ(dlg.ButtonConnect->text(), QStringLiteral("Connecter"));
        ASSERT_EQ(dialogMessages.size(), 1u);
        EXPECT_NE(dialogMessages[0].find("monture est connectée"), std::string::npos);
        // An unchanged count shows that the dialog did not open a second connection to a drive
        // that is at work.
        EXPECT_EQ(sim1->connectionsAccepted(), before);
    }
    w.WaitDisconnect();
    // A drive that does not answer: the error box, still unconnected.
    sim1->stop();
    dialogMessages.clear();
    TDlgCommutation dlg(&w, commutationHooks());
    dlg.ButtonConnect->click();
    EXPECT_FALSE(dlg.FConnected);
    EXPECT_EQ(dlg.AxisSingle(), nullptr);
    ASSERT_EQ(dialogMessages.size(), 1u);
    // Tests the start of the message; what follows it is the reason and may differ between
    // systems.
    EXPECT_EQ(dialogMessages[0].rfind("Connectio has failed : ", 0), 0u) << dialogMessages[0];
    EXPECT_EQ(dlg.ButtonConnect->text(), QStringLiteral("Connecter"));
    EXPECT_FALSE(CopyActivity().Commissioning);
}


// The status window and the commutation dialog at their own size, filled,
// show their captions and values whole, in French and in English.
TEST_F(AxisStatusTest, WindowsShowTheirTextsWholeInBothLanguages) {
    {
        std::lock_guard g(ProcessRecordsLock());
        HardwareParametersAxis1 = FixtureAxis();
        HardwareParametersAxis1.CurrentLoopParam = FixtureCurrent();
        HardwareParametersAxis1.PositionLoopPID = FixturePosition();
        PublishRecords();
    }
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(ZARVIK_ENGLISH_MODULE), QString(), QString(), QStringLiteral("")));
    for (const bool inEnglish : {false, true}) {
        SCOPED_TRACE(inEnglish ? "English" : "French");
        // Installed before the windows are built, so that they take their captions in this
        // language from the start.
        if (inEnglish) QCoreApplication::installTranslator(&english);
        TMainForm& w = makeWindow();
        TTStatusAxisForm& f = openStatus(w, 1);
        f.UpdateWithDataAxis(FixtureSnapshot(), FixtureAxis());
        std::vector<std::string> none;
        // Compared with an empty list rather than by its size, so a failure prints the texts that
        // were cut off.
        EXPECT_EQ(ClippedTexts(&f), none);
        {
            // The dialog is given the main window, so its scope ends before window.reset()
            // destroys that window.
            TDlgCommutation dlg(&w, commutationHooks());
            dlg.show();
            EXPECT_EQ(ClippedTexts(&dlg), none);
        }
        f.close();
        window.reset();
        // In the French round nothing was installed and the call does nothing; after the English
        // one it keeps the translation out of the tests that follow.
        QCoreApplication::removeTranslator(&english);
    }
}

// ---------------------------------------------------------------- screens

// The windows drawn for a person to look at: saved as PNG files when
// ZARVIK_AXIS_SCREENS names a folder (scripts/screenshots.sh).
class AxisStatusScreens : public AxisStatusTest {
protected:
    // The window is drawn and the picture checked in every run; only the saving depends on the
    // variable, so the drawing code is exercised even when no folder is named.
    void keep(QWidget& w, const char* name) {
        const QImage image = w.grab().toImage();
        EXPECT_FALSE(image.isNull());
        const char* out = std::getenv("ZARVIK_AXIS_SCREENS");
        if (!out || !*out) return;
        QDir().mkpath(out);
        const QString file = QDir(out).filePath(QString(name) + ".png");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }
};

TEST_F(AxisStatusScreens, StatusWindowGraphAndCommutationDialog) {
    {
        std::lock_guard g(ProcessRecordsLock());
        HardwareParametersAxis1 = FixtureAxis();
        HardwareParametersAxis1.CurrentLoopParam = FixtureCurrent();
        HardwareParametersAxis1.PositionLoopPID = FixturePosition();
        HardwareParametersAxis1.MaxSpeedDegSec = 4;
        GeneralParameters.MaxAcc_deg_sec2 = 1;
        GeneralParameters.PlotsRetention_min = 1;
        PublishRecords();
    }
    // In French, then in English with the module installed.
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(ZARVIK_ENGLISH_MODULE), QString(), QString(), QStringLiteral("")));
    // The suffix serves as the language switch and as the end of the file name, so the two rounds
    // do not overwrite each other's pictures.
    for (const std::string suffix : {"", "_en"}) {
        if (!suffix.empty()) QCoreApplication::installTranslator(&english);
        TMainForm& w = makeWindow();
        TTStatusAxisForm& f = openStatus(w, 1);
        f.ButtonGraphs->click();
        const THardware_Parameters hw = FixtureAxis();
        TAxisInfosData d = FixtureSnapshot();
        // 120 refreshes span 29.75 s, within the one minute of retention, so the curves are drawn
        // whole without a slide.
        for (int k = 0; k < 120; ++k) {
            clock = 1000.0 + k * 0.25;
            d.DateUTC = 1000.0 + k * 0.25 / 86400.0;
            d.CodeurCount += 400 + (k % 5) * 10;
            d.ErrorTracking = static_cast<std::int32_t>(12 * std::sin(k * 0.3)) + (k % 3);
            d.MotorCommand = 8 + 3 * std::sin(k * 0.2);
            d.Derivative_PID = (k * 17) % 40 - 20;
            d.EventStatus.Motion_Complete = k % 4 < 2;
            // Raised at the last refresh alone, so the picture catches this flag in its just-set
            // colour, while InMotion, set throughout, shows the colour of a steady flag.
            d.EventStatus.MotionError = k == 119;
            d.ActivityStatus.InMotion = true;
            d.DriveStatus.InHolding = k > 100;
            f.UpdateWithDataAxis(d, hw);
        }
        keep(f, ("axis_status_window" + suffix).c_str());
        keep(*f.Graph(0), ("axis_status_graph_position_error" + suffix).c_str());
        keep(*f.Graph(1), ("axis_status_graph_power" + suffix).c_str());
        // The graphs are closed before the main window is reset, so none of them is left over for
        // the next language.
        for (int i = 0; i < TTStatusAxisForm::kGraphs; ++i) f.Graph(i)->close();
        {
            TDlgCommutation dlg(&w, commutationHooks());
            keep(dlg, ("commutation_dialog" + suffix).c_str());
        }
        QApplication::processEvents();
        f.close();
        window.reset();
    }
    QCoreApplication::removeTranslator(&english);
}

}  // namespace
}  // namespace zarvik::testing
