// Creation, connection and the refusal of settings that cannot work.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "axis_control/axis/speed_variable.h"
#include "axis_fixture.h"

namespace zarvik::test {
namespace {

using AxisConnection = AxisTest;

TEST_F(AxisConnection, CreationHandsTheDriveItsNumberAndSettings) {
    EXPECT_TRUE(drive->axisNumSet);
    EXPECT_EQ(drive->axisNum, nAxis1);
    EXPECT_EQ(drive->name, "Alpha");
    EXPECT_EQ(drive->misc.NbStepsPerTour, 96'000'000u);
    EXPECT_EQ(drive->commut.Steps_PerPole, 100);
    make(TestAxisSettings(), 4);
    EXPECT_EQ(drive->axisNum, nAxis4);
    make(TestAxisSettings(), 9);  // outside 1..4: the drive keeps its own default
    EXPECT_FALSE(drive->axisNumSet);
    EXPECT_FALSE(axis->Connected());
    EXPECT_EQ(axis->AxisStatus(), Axis_initializing);
}

TEST_F(AxisConnection, ConnectsWithTheSettingsLink) {
    auto p = TestAxisSettings();
    p.TypeInterface = Interf_Serie_ION;
    p.COM_Number = 5;
    make(p);
    axis->InitAXIS(AutoReset);
    ASSERT_TRUE(drive->last("InitializeION"));
    EXPECT_EQ(drive->last("InitializeION")->args, (std::vector<double>{Interf_Serie_ION, 5, AutoReset}));
    EXPECT_TRUE(axis->Connected());
    EXPECT_EQ(axis->AxisStatus(), Axis_Off);
    axis->EndAxis();
    EXPECT_FALSE(axis->Connected());
    EXPECT_EQ(drive->names().back(), "CloseAllComs");
}

// The drive object reads nothing of the process-wide record: the connection
// hands it the encoders' kind as they are then, and the log level as it will
// be at each of its lines.
TEST_F(AxisConnection, ConnectionHandsTheDriveTheMountsSettings) {
    TGeneral_Parameters saved;
    {
        std::lock_guard g(ProcessRecordsLock());
        saved = GeneralParameters;
    }
    for (const bool absolute : {true, false}) {
        SCOPED_TRACE(absolute);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.IsAbsoluteEnc = absolute;
            GeneralParameters.LevelLog = Level_2;
            PublishRecords();
        }
        make(TestAxisSettings());
        EXPECT_FALSE(drive->logLevel) << "nothing before the connection";
        axis->InitAXIS(NoReset);
        EXPECT_EQ(drive->absoluteEncoders, absolute);
        ASSERT_TRUE(drive->logLevel);
        EXPECT_EQ(drive->logLevel(), Level_2);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.LevelLog = Level_4;
            PublishRecords();
        }
        EXPECT_EQ(drive->logLevel(), Level_4);
        axis->EndAxis();
    }
    std::lock_guard g(ProcessRecordsLock());
    GeneralParameters = saved;
    PublishRecords();
}

TEST_F(AxisConnection, SettingsThatWouldDivideByZeroAreRefusedAtConnection) {
    const struct {
        const char* what;
        std::function<void(THardware_Parameters&)> spoil;
        double maxAcc;
    } cases[] = {
        {"counts per turn 0", [](THardware_Parameters& p) { p.ParamsMiscION.NbStepsPerTour = 0; }, 1.0},
        {"max acceleration 0", [](THardware_Parameters&) {}, 0.0},
        {"max acceleration < 0", [](THardware_Parameters&) {}, -2.0},
        {"max acceleration NaN", [](THardware_Parameters&) {}, std::nan("")},
        {"max speed 0", [](THardware_Parameters& p) { p.MaxSpeedDegSec = 0.0; }, 1.0},
        {"max speed inf", [](THardware_Parameters& p) { p.MaxSpeedDegSec = INFINITY; }, 1.0},
    };
    for (const auto& c : cases) {
        auto p = TestAxisSettings();
        c.spoil(p);
        make(p);
        maxAcc.set(c.maxAcc);
        EXPECT_THROW(axis->InitAXIS(NoReset), std::invalid_argument) << c.what;
        EXPECT_FALSE(axis->Connected()) << c.what;
        EXPECT_TRUE(drive->calls().empty()) << c.what << ": the drive was opened";
    }
}

TEST_F(AxisConnection, FailedOpenLeavesTheAxisInitialising) {
    drive->failOn = {"InitializeION"};
    EXPECT_THROW(axis->InitAXIS(NoReset), std::runtime_error);
    EXPECT_FALSE(axis->Connected());
    EXPECT_EQ(axis->AxisStatus(), Axis_initializing);
}

// The drive samples its position between the question and its answer: the
// reading is dated in the middle of that exchange, not when the answer was
// taken (a thread woken late by the answer would date it late, and a fast
// axis's place would then read behind where it was).
//
// Judged on the times the exchange really had in this run (a busy computer
// stretches it): the question leaves between the call and the drive's
// taking it, the answer comes between the drive's end and its next command,
// so the middle lies between the middles of those bounds.
TEST_F(AxisConnection, APositionReadIsDatedInTheMiddleOfItsExchange) {
    connect();
    static constexpr double kExchangeMs = 60.0;
    TDateTime taken = 0.0, answered = 0.0, next = 0.0;
    drive->onCommand = [&](const std::string& Command) {
        if (Command == "GetActualPositionEncoders") {
            taken = AxisNowUTC();
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(kExchangeMs));
            answered = AxisNowUTC();
        } else if (answered != 0.0 && next == 0.0) {
            next = AxisNowUTC();
        }
    };
    TAxisInfosData infos;
    const TDateTime before = AxisNowUTC();
    axis->GetAxisInfos(infos);
    drive->onCommand = nullptr;
    ASSERT_NE(next, 0.0) << "no command after the position read";
    const double slack = 0.1e-3 / 86400.0;
    EXPECT_GE(infos.DateUTC, (before + answered) / 2.0 - slack);
    EXPECT_LE(infos.DateUTC, (taken + next) / 2.0 + slack);
    // Dated by the answer, the reading would lie at least kExchangeMs after
    // the question: past the upper bound unless the thread waited as long
    // again after the answer.
    RecordProperty("exchange_ms", std::to_string((answered - taken) * 86400e3));
}

TEST_F(AxisConnection, NothingReachesTheDriveWhileNotConnected) {
    double a = 1, b = 1;
    std::atomic<std::int32_t> spin{0};
    TAxisInfosData infos;
    infos.CodeurCount = 77;
    TAbsMark_FindHomeAxis marks;
    axis->SetAxisStatus(Axis_Tracking);
    axis->SetCurrentSpeedRaw(100);

    axis->SetAxisSpeed_and_Mode(10.0, a);
    EXPECT_EQ(a, 0.0);
    axis->SetAxisSpeedFast(10.0, a);
    axis->SetAxisSpeedAcc_and_Mode(10.0, a, b);
    axis->SetAxisSpeedAccFast(10.0, a, b);
    EXPECT_EQ(a + b, 0.0);
    axis->SetAxisSpeedDirect(5);
    axis->GoToPosition(1000, 1.0);
    axis->GetAxisInfos(infos);
    EXPECT_EQ(infos.CodeurCount, 77);
    axis->RetrieveInfoAxis();
    axis->ResetEventMotionCompleted();
    axis->ResetErrorFlags();
    axis->ZeroErrPosition();
    axis->SetMaxErrorMotion_If_Set();
    axis->InitPhaseFromValue_open_brakes_closeloop(10.0, 0);
    EXPECT_FALSE(axis->TryPhaseFromValue_open_brakes_closeloop(10.0, a));
    axis->ExerciseMotor(20);
    axis->EnableBrake();
    axis->Stop_and_BreakEmergency();
    axis->ResetCalibAbs();
    EXPECT_FALSE(axis->CheckAbsPos(marks));
    EXPECT_FALSE(axis->hasPhasing_be_Established());
    EXPECT_FALSE(axis->ResetOccured());
    axis->PulseGuide(5.0, 100, spin);
    EXPECT_FALSE(axis->IsPulseGuide());
    EXPECT_TRUE(drive->calls().empty());
}

}  // namespace
}  // namespace zarvik::test
