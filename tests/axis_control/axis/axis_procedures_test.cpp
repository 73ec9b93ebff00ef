// Emergency brake, phase restore and trial, mark capture, status read and
// guide-pulse launch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "axis_fixture.h"

namespace zarvik::test {
namespace {

using Names = std::vector<std::string>;

using AxisEmergency = AxisTest;

// With no fault latched, the first command is a velocity of zero, so the closed loop slows the
// motor before the loop is opened. The brake goes on only after OpenLoopTraj, and the fault and
// event flags are cleared at the very end.
TEST_F(AxisEmergency, BrakesTheLoopFirstWhenNoFaultIsLatched) {
    connect();
    axis->Stop_and_BreakEmergency();
    EXPECT_EQ(drive->commands(), (Names{"Set_ModeCountouring_and_Velocity", "Disable_PositionErrorLimit",
                                        "ClearErrorPosition", "ResetEventStatus", "OpenLoopTraj", "SetBrakeStatus",
                                        "ClearDriveFaultStatus", "ResetEventStatus"}));
    EXPECT_EQ(drive->calls().front().args[1], 0.0);
    EXPECT_EQ(drive->last("SetBrakeStatus")->args[0], Break_enabled);
    const auto calls = drive->calls();
    // ResetEventStatus is sent twice, so the first one is taken by its index; last() would return
    // the second. 0xFFEF has only bit 4 at zero.
    EXPECT_EQ(calls[3].args[0], 0xFFEF);
}

// Each of these five faults alone must make the sequence start at Disable_PositionErrorLimit, with
// no velocity command before it, and still end with the brake on.
TEST_F(AxisEmergency, LatchedFaultSkipsTheSpeedCommand) {
    const std::function<void(TEventStatus&)> faults[] = {
        [](TEventStatus& e) { e.MotionError = true; },      [](TEventStatus& e) { e.OvertemperatureFault = true; },
        [](TEventStatus& e) { e.CurrentFoldback = true; },  [](TEventStatus& e) { e.BusVoltageFault = true; },
        [](TEventStatus& e) { e.CommutationError = true; },
    };
    int i = 0;
    for (const auto& latch : faults) {
        // A fresh fake per fault, so that a fault latched in an earlier round cannot be the one
        // that skips the speed command.
        make();
        connect();
        latch(drive->events);
        axis->RetrieveInfoAxis();  // the snapshot is what the brake looks at
        // Drops the calls made by the status read, leaving only the brake sequence in the record.
        drive->clear();
        axis->Stop_and_BreakEmergency();
        EXPECT_EQ(drive->commands().front(), "Disable_PositionErrorLimit") << "fault " << i;
        EXPECT_EQ(drive->last("SetBrakeStatus")->args[0], Break_enabled) << "fault " << i;
        ++i;
    }
}

// An error in one step is held back until the remaining steps have run: the caller still gets the
// exception, but by then the brake is on and the closing ResetEventStatus has been sent.
TEST_F(AxisEmergency, FailingStepsDoNotKeepTheBrakeOpen) {
    connect();
    drive->failOn = {"Set_ModeCountouring_and_Velocity", "OpenLoopTraj"};
    EXPECT_THROW(axis->Stop_and_BreakEmergency(), std::runtime_error);
    ASSERT_TRUE(drive->last("SetBrakeStatus"));
    EXPECT_EQ(drive->last("SetBrakeStatus")->args[0], Break_enabled);
    EXPECT_EQ(drive->commands().back(), "ResetEventStatus");
}

using AxisPhasing = AxisTest;

// The order matters: phase first, then the loop closed in velocity mode, and only then the brake
// released, so the motor is already held when the brake lets go. The position error is cleared on
// both sides of the release, and the error limit is off before the loop closes.
TEST_F(AxisPhasing, RestoreSetsThePhaseReleasesTheBrakeAndClosesTheLoop) {
    connect();
    axis->SetAxisStatus(Axis_Parked);
    axis->InitPhaseFromValue_open_brakes_closeloop(123.5, 4567);
    EXPECT_EQ(drive->commands(),
              (Names{"InitCommutationModes", "InitPhaseFromValue", "Disable_PositionErrorLimit",
                     "Set_ModeCountouring_and_Velocity", "ClearErrorPosition", "SetBrakeStatus", "ClearErrorPosition",
                     "Disable_PositionErrorLimit", "DisableController_Error_CaseOverMotion"}));
    EXPECT_EQ(drive->last("InitPhaseFromValue")->args, (std::vector<double>{123.5, 4567}));
    EXPECT_EQ(drive->last("SetBrakeStatus")->args[0], Break_Disabled);
    // The two one-second waits are recorded by the fixture's Sleep hook, so the test does not
    // spend that time.
    EXPECT_EQ(sleeps, (std::vector<int>{1000, 1000}));
    // Restoring the phase takes the axis out of Axis_Parked.
    EXPECT_EQ(axis->AxisStatus(), Axis_Off);
}

// A trial fails if the encoder jumps forward by more than 5000 counts, or if any of up to ten
// power checks exceeds the threshold. A jump ends it before the first power check and returns an
// angle; excess power returns angle 0, so the two failures can be told apart. A backward jump,
// even of 200000 counts, does not fail the trial.
TEST_F(AxisPhasing, TrialOutcomeFollowsTheEncoderJumpAndThePower) {
    const struct {
        const char* what;
        std::int32_t jump;
        std::vector<double> amps;  // 2 ohms, threshold 5 W: 1.6 A passes, 1.6 A^2*2 = 5.12 W fails
        bool ok;
        int powerChecks;
        // The jump as a fraction of the phase period, 100 x 256 = 25600 counts, in degrees. 5001
        // counts give 70.33°; 32000 leave 6400 after one whole period, hence 90°. Whole multiples
        // give 360 rather than 0, which keeps them distinct from the 0 of a power failure.
        double jumpAngle;
    } cases[] = {
        {"still", 0, {}, true, 10, 0.0},
        {"jump of exactly 5000", 5000, {}, true, 10, 0.0},
        {"large backward jump", -200000, {}, true, 10, 0.0},
        {"too much power at check 3", 10, {1.0, 1.5, 1.6}, false, 3, 0.0},
        {"jump of 5001", 5001, {}, false, 0, 5001.0 / (100 * 256) * 360.0},
        {"jump of a full period and more", 25600 + 6400, {}, false, 0, 90.0},
        // Whole periods keep the upper bound of the trial's reduction.
        {"jump of exactly one period", 25600, {}, false, 0, 360.0},
        {"jump of exactly two periods", 2 * 25600, {}, false, 0, 360.0},
    };
    for (const auto& c : cases) {
        make();
        connect();
        // make() replaces the axis and the fake but not the fixture's list of waits, so it has to
        // be emptied for each case.
        sleeps.clear();
        drive->amps = 1.0;
        // Currents for successive checks: 1.0 A gives 2 W and 1.5 A gives 4.5 W, both under 5 W,
        // then 1.6 A gives 5.12 W and ends the trial at check 3.
        drive->ampsSeq = {c.amps.begin(), c.amps.end()};
        // Successive position readings: 1000 is the reference and the following ones show the
        // jump.
        drive->positions = {1000, 1000 + c.jump, 1000 + c.jump};
        // Starts at a value no case expects, so a trial that left the angle unwritten would be
        // noticed, even on success.
        double angle = -1.0;
        const bool ok = axis->TryPhaseFromValue_open_brakes_closeloop(30.0, angle);
        EXPECT_EQ(ok, c.ok) << c.what;
        int checks = 0;
        for (const auto& n : drive->names()) checks += n == "GetCurrentCurrent_Amps";
        EXPECT_EQ(checks, c.powerChecks) << c.what;
        EXPECT_NEAR(angle, c.jumpAngle, 1e-9) << c.what;
        EXPECT_EQ(drive->last("InitPhaseFromValue")->args, (std::vector<double>{30.0, 0})) << c.what;
        if (c.ok) {
            EXPECT_EQ(drive->last("SetBrakeStatus")->args[0], Break_Disabled) << c.what;
            // A successful trial makes ten power checks and eleven waits in all.
            EXPECT_EQ(sleeps.size(), 11u) << c.what;
        } else {
            // Either kind of failure must leave the motor harmless: loop open, brake on, and a
            // wait of 5 s as the last one.
            EXPECT_EQ(drive->last("SetBrakeStatus")->args[0], Break_enabled) << c.what;
            EXPECT_TRUE(drive->last("OpenLoopTraj")) << c.what;
            EXPECT_EQ(sleeps.back(), 5000) << c.what;
        }
    }
}

// With TI4000 the period is 100 x 512 = 51200 counts, so a jump of 12800 is 90°. With the normal
// period of 25600 the same jump would come out as 180°.
TEST_F(AxisPhasing, TI4000EncoderDoublesThePhasePeriod) {
    auto p = TestAxisSettings();
    p.ParamsMiscION.TI4000 = true;
    make(p);
    connect();
    drive->positions = {0, 12800, 12800};
    double angle = 0;
    EXPECT_FALSE(axis->TryPhaseFromValue_open_brakes_closeloop(0.0, angle));
    EXPECT_NEAR(angle, 90.0, 1e-9);
}

// The angle is checked before the first command goes out, so a refusal leaves brake, loop and
// phase as they were. Infinity is refused as well as NaN.
TEST_F(AxisPhasing, RefusesAnAngleThatIsNotANumber) {
    connect();
    double angle = 0;
    EXPECT_THROW(axis->TryPhaseFromValue_open_brakes_closeloop(std::nan(""), angle), EAxisCommandRefused);
    EXPECT_THROW(axis->InitPhaseFromValue_open_brakes_closeloop(INFINITY, 0), EAxisCommandRefused);
    EXPECT_THROW(axis->SetPhaseAngle(std::nan("")), EAxisCommandRefused);
    EXPECT_TRUE(drive->commands().empty());
}

// Follows the axis status through both ways of moving without the normal loop. With non-zero
// power, ExerciseMotor sets Axis_MoveOpenLoop before it calls the drive and returns to Axis_Off
// only on success, so a failed call leaves the axis marked as moving.
TEST_F(AxisPhasing, OpenLoopExerciseAndAlgorithmicPhasingStates) {
    connect();
    axis->ExerciseMotor(30);
    EXPECT_EQ(axis->AxisStatus(), Axis_Off);
    axis->SetAxisStatus(Axis_Tracking);
    axis->ExerciseMotor(0);
    EXPECT_EQ(axis->AxisStatus(), Axis_Tracking) << "zero power only talks to the drive";
    drive->failOn = {"ExcerciseMotorOpenLoop"};
    EXPECT_THROW(axis->ExerciseMotor(30), std::runtime_error);
    EXPECT_EQ(axis->AxisStatus(), Axis_MoveOpenLoop);
    axis->InitPhaseAlgoRythm({});
    EXPECT_EQ(axis->AxisStatus(), Axis_Phasing);
    // Phasing by algorithm stays in Axis_Phasing until this poll finds that the drive has
    // finished; nothing else here ends it.
    axis->CheckForEndPhasing();
    EXPECT_EQ(axis->AxisStatus(), Axis_Off);  // the drive ended it
}

// ---- marks of an absolute ring ----

class AxisMarks : public AxisTest {
protected:
    // Prepares a search for marks. The position must be set before ResetCalibAbs, which takes it
    // as the start of the search, and PositionCapture makes every step find a captured mark. Tests
    // also call this inside their loops to get a new axis and fake for each case.
    void SetUp() override {
        AxisTest::SetUp();
        connect();
        drive->maxIndexMark = 1000;
        drive->position = 0;
        axis->ResetCalibAbs();
        axis->SetAxisStatus(Axis_Calibrating);
        drive->activity.PositionCapture = true;
    }
    // Passes the axis's own record, so results build up between calls: the first step stores the
    // first mark, the second adds the second mark and their distance.
    bool step() { return axis->CheckAbsPos(axis->FAxeAbsInfos); }
};

// A distance is looked up only if its size is above 5 and below maxIndexMark, here 1000: 6 and 999
// pass, 5 and 1000 do not, in either direction. Even then the drive may answer -1 for no sector. A
// rejected pair still fills SecPos and Delta, but Sector stays invalid and the axis keeps
// calibrating.
TEST_F(AxisMarks, SectorIsIdentifiedOnlyFromAPlausibleDistance) {
    const struct {
        std::int32_t distance;
        std::int16_t sectorAnswer;
        bool identified;
    } cases[] = {
        {5, 3, false}, {6, 3, true}, {-6, 3, true}, {999, 3, true}, {1000, 3, false}, {-1000, 3, false},
        {400, -1, false},  // matches no sector of the ring
    };
    for (const auto& c : cases) {
        SetUp();
        drive->sectorAnswer = c.sectorAnswer;
        drive->marks = {10000, 10000 + c.distance};
        EXPECT_FALSE(step()) << c.distance;
        EXPECT_EQ(axis->FAxeAbsInfos.FpoPos, (TIntBool{true, 10000}));
        EXPECT_FALSE(axis->FAxeAbsInfos.SecPos.Valid);
        EXPECT_EQ(step(), c.identified) << c.distance;
        EXPECT_EQ(axis->FAxeAbsInfos.SecPos, (TIntBool{true, 10000 + c.distance}));
        EXPECT_EQ(axis->FAxeAbsInfos.Delta, (TIntBool{true, c.distance}));
        EXPECT_EQ(axis->FAxeAbsInfos.Sector.Valid, c.identified) << c.distance;
        if (c.identified) {
            EXPECT_EQ(axis->FAxeAbsInfos.Sector.Value, c.sectorAnswer);
            EXPECT_EQ(axis->AxisStatus(), Axis_FixedPoint) << "the axis must stop once the sector is known";
            EXPECT_EQ(drive->last("Set_Contouring_Velocity")->args[1], 0.0);
            drive->clear();
            EXPECT_TRUE(step());
            EXPECT_TRUE(drive->calls().empty()) << "a known sector reads nothing";
        } else {
            EXPECT_EQ(axis->AxisStatus(), Axis_Calibrating) << c.distance;
        }
    }
}

// The search gives up once the axis has moved more than 3 x 1000 counts from its start: 3000
// continues, 3001 stops. CheckAbsPos returns false in both cases, so a caller learns of the stop
// from the status. DeltaPos is start minus current, hence +3000 at position -3000.
TEST_F(AxisMarks, TooLongAMoveWithoutASectorStopsTheAxis) {
    drive->activity.PositionCapture = false;
    drive->position = -3000;  // exactly 3 x MaxIndexMark: still searching
    EXPECT_FALSE(step());
    EXPECT_EQ(axis->FAxeAbsInfos.CurrentPos, -3000);
    EXPECT_EQ(axis->FAxeAbsInfos.DeltaPos, 3000);
    EXPECT_EQ(axis->AxisStatus(), Axis_Calibrating);
    drive->position = -3001;
    EXPECT_FALSE(step());
    EXPECT_EQ(axis->AxisStatus(), Axis_FixedPoint);
    EXPECT_EQ(drive->last("Set_Contouring_Velocity")->args[1], 0.0);
}

// The drive's counter wraps from 2147483647 to -2147483648: marks and moves
// either side of the wrap are a short distance apart, not four billion counts.
TEST_F(AxisMarks, DistancesAcrossTheCounterWrap) {
    // Differences are taken modulo 2^32. In the first row -2147483496 - 2147483400 = -4294966896,
    // and adding 4294967296 gives 400. The move is start minus now, 4294966000 - 4294967296 =
    // -1296, well inside the 3000 allowed. The last row has no wrap and must follow the same
    // signs.
    const struct {
        std::int32_t start, now;  // counts at the start of the search and now
        std::int32_t first, second;  // the two captured marks
        std::int32_t distance, moved;
    } cases[] = {
        {2147483000, -2147483000, 2147483400, -2147483496, 400, -1296},
        {-2147483000, 2147483000, -2147483400, 2147483496, -400, 1296},
        {2000, 1000, 1200, 1600, 400, 1000},
    };
    for (const auto& c : cases) {
        SetUp();
        drive->position = c.start;
        // SetUp has already reset the search at position 0, so it is reset again to take c.start
        // as its origin; only then may the position change to c.now.
        axis->ResetCalibAbs();
        axis->SetAxisStatus(Axis_Calibrating);
        drive->sectorAnswer = 3;
        drive->marks = {c.first, c.second};
        drive->position = c.now;
        EXPECT_FALSE(step());
        EXPECT_EQ(axis->FAxeAbsInfos.DeltaPos, c.moved);
        EXPECT_EQ(axis->AxisStatus(), Axis_Calibrating) << "a short move is no runaway";
        EXPECT_TRUE(step());
        EXPECT_EQ(axis->FAxeAbsInfos.Delta, (TIntBool{true, c.distance}));
        // The sector lookup must get the wrapped distance too, not just the stored record.
        EXPECT_EQ(drive->last("FindSector")->args, (std::vector<double>{double(c.distance)}));
    }
}

// Two steps identify the sector; the status read then passes the drive the counts per turn, the
// current position, the second mark, the distance between marks and the sector, and stores its
// answer as the absolute count.
TEST_F(AxisMarks, StatusReadGivesTheAbsoluteCountOnceTheSectorIsKnown) {
    drive->marks = {10000, 10400};
    step();
    step();
    drive->clear();
    drive->position = 12345;
    // Identifying the sector left the axis in Axis_FixedPoint, so calibration is set again to show
    // that the status read does not touch the captures in that state.
    axis->SetAxisStatus(Axis_Calibrating);
    axis->RetrieveInfoAxis();
    const auto infos = axis->AxisInfosData();
    EXPECT_EQ(infos.CodeurCountABS, (TIntBool{true, 424242}));
    EXPECT_EQ(infos.Sector, (TIntBool{true, 7}));
    EXPECT_EQ(infos.DeltaRefPrev, (TIntBool{true, 400}));
    EXPECT_EQ(drive->last("ComputeAbsPosition")->args, (std::vector<double>{96e6, 12345, 10400, 400, 7}));
    // Homing or calibrating: the status read leaves the captures to CheckAbsPos.
    EXPECT_FALSE(drive->last("GetCaptureValue"));
}

// ---- status read ----

using AxisStatusRead = AxisTest;

// Values not set here, such as the tracking error of 12, are the fake's own defaults. Derived ones
// are worked out by the axis: the distance between references is 900 - 500 = 400, and the power is
// 3 A squared x 2 ohms = 18 W.
TEST_F(AxisStatusRead, FillsTheSnapshotFromTheDrive) {
    connect();
    axis->SetAxisStatus(Axis_Tracking);
    drive->position = 555;
    drive->opMode.CurrentControlEnabled = true;
    drive->amps = 3.0;
    drive->capture = {true, 900};
    drive->capturePrev = {true, 500};
    drive->sectorAnswer = -1;
    axis->RetrieveInfoAxis();
    const auto i = axis->AxisInfosData();
    EXPECT_EQ(i.AxisStatus, Axis_Tracking);
    EXPECT_EQ(i.CodeurCount, 555);
    EXPECT_EQ(i.ErrorTracking, 12);
    EXPECT_EQ(i.CommandedPosition, 34);
    EXPECT_EQ(i.PhaseAngle_deg, 45.0);
    EXPECT_EQ(i.PhaseOffset, 3.0);
    EXPECT_EQ(i.Integral_Contri, 6.5);
    EXPECT_EQ(i.Temperature, 31.0);
    EXPECT_EQ(i.AMPS, 3.0);
    EXPECT_EQ(i.WATTS, 18.0);
    EXPECT_EQ(i.CurrentLoop.OutPutprct, 9.0);
    EXPECT_EQ(i.IndexCountRef, (TIntBool{true, 900}));
    EXPECT_EQ(i.DeltaRefPrev, (TIntBool{true, 400}));
    EXPECT_FALSE(i.Sector.Valid) << "a distance matching no sector is no sector";
    EXPECT_FALSE(i.CodeurCountABS.Valid);
    // Dates are counted in days, so this only shows that the snapshot was given a plausible
    // present-day date.
    EXPECT_GT(i.DateUTC, 40000.0);

    // Without current control the power is reported as 0, although the fake still gives 3 A.
    drive->opMode.CurrentControlEnabled = false;
    axis->RetrieveInfoAxis();
    EXPECT_EQ(axis->AxisInfosData().WATTS, 0.0);
}

// Outside homing and calibration the status read fetches a captured mark itself. A single mark
// becomes the reference, and the previous one stays invalid, so there is no distance yet.
TEST_F(AxisStatusRead, CaptureSeenWhileTrackingIsReadFromTheDrive) {
    connect();
    axis->SetAxisStatus(Axis_Tracking);
    drive->activity.PositionCapture = true;
    drive->marks = {2500};
    axis->RetrieveInfoAxis();
    EXPECT_EQ(axis->AxisInfosData().IndexCountRef, (TIntBool{true, 2500}));
    EXPECT_FALSE(axis->AxisInfosData().IndexCountRefPrev.Valid);
}

// The status read swallows a drive error and keeps going with a mixed snapshot: fields read before
// the failing call are new, later ones are from the read before. Callers cannot take the absence
// of an exception as proof of a complete read.
TEST_F(AxisStatusRead, DriveFailureKeepsWhatWasRead) {
    connect();
    axis->RetrieveInfoAxis();
    drive->position = 999;
    drive->failOn = {"GetStatusEvent"};
    EXPECT_NO_THROW(axis->RetrieveInfoAxis());
    const auto i = axis->AxisInfosData();
    EXPECT_EQ(i.CodeurCount, 999);  // read before the failure
    EXPECT_EQ(i.Temperature, 31.0);  // from the previous snapshot
}

// ---- guide pulses ----

class AxisPulse : public AxisTest {
protected:
    void SetUp() override {
        AxisTest::SetUp();
        connect();
        // Stands in for the pulse thread's normal work: it marks the pulse as pending, sends the
        // tracking velocity plus the guide difference, holds until release, then restores
        // velocity, status and counter. Tests can thus look at the axis in the middle of a pulse
        // without depending on its duration.
        axis->SetPulseGuideThreadBody([this](TPulseGuide p) {
            std::lock_guard g(*p.CriticalSec);
            p.Cpt->fetch_add(1);
            p.PAxisStatus->store(Axis_PulseGuidePending);
            p.ProcDo(p.SpeedNormCyc + p.diff_SpeedCyc);
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            p.ProcDo(p.SpeedNormCyc);
            p.PAxisStatus->store(p.PreviousStatus);
            p.Cpt->fetch_sub(1);
            // Moved only after the last use of p, and ran is set after it, so a test that sees ran
            // true can read received.
            received = std::move(p);
            ran = true;
        });
    }
    std::atomic<std::int32_t> spin{0};
    // release must be true before axis.reset(), since the reset joins the thread and the thread
    // waits for release.
    std::atomic<bool> release{false}, ran{false};
    TPulseGuide received;
};

// Each call lacks one condition: the first has no tracking velocity, the second has one but the
// axis is slewing. Both return without an exception. release is set at the start so that a thread
// started by mistake would finish, set ran and fail the test instead of blocking the join.
TEST_F(AxisPulse, DroppedUnlessTrackingWithAKnownVelocity) {
    release = true;
    axis->SetAxisStatus(Axis_Tracking);
    axis->PulseGuide(7.5, 200, spin);  // no tracking velocity yet
    axis->SetCurrentSpeedRaw(1000);
    axis->SetAxisStatus(Axis_Slewing);
    axis->PulseGuide(7.5, 200, spin);
    axis.reset();  // joins whatever was started
    EXPECT_FALSE(ran);
}

TEST_F(AxisPulse, LaunchesAThreadWithTheRequest) {
    axis->SetAxisStatus(Axis_Tracking);
    axis->SetCurrentSpeedRaw(1000);
    axis->PulseGuide(7.5, -300, spin);
    // Computed now because the axis is gone by the time the request is compared.
    const std::int32_t diff = static_cast<std::int32_t>(std::nearbyint(axis->ConvertToRawSpeed(7.5)));
    const auto start = std::chrono::steady_clock::now();
    // The thread starts at its own pace, so the test polls for the pending pulse, for two seconds
    // at most.
    while (!axis->IsPulseGuide() && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(axis->IsPulseGuide());
    release = true;
    axis.reset();
    ASSERT_TRUE(ran);
    EXPECT_EQ(received.SpeedNormCyc, 1000);
    EXPECT_EQ(received.diff_SpeedCyc, diff);
    // The sign of the duration reaches the thread unchanged; it is not folded into the velocity
    // difference, which stays that of +7.5.
    EXPECT_EQ(received.TimeMs, -300);
    EXPECT_EQ(received.PreviousStatus, Axis_Tracking);
    EXPECT_EQ(received.AxisName, "Alpha");
    EXPECT_EQ(received.PSpinLockTimer, &spin);
}

TEST_F(AxisPulse, PulseVelocityGoesToTheDriveAndComesBack) {
    axis->SetAxisStatus(Axis_Tracking);
    axis->SetCurrentSpeedRaw(-1000);
    release = true;
    axis->PulseGuide(7.5, 100, spin);
    const auto start = std::chrono::steady_clock::now();
    // ran is the last thing the body sets, so both velocity commands have been sent and the status
    // restored once it is true.
    while (!ran && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(ran);
    const auto calls = drive->calls();
    // The record must hold exactly the pulse and the return to the tracking velocity of -1000. The
    // assertion also guards the indexing below.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "SetVelocityDirect");
    EXPECT_EQ(calls[0].args[0], -1000 + received.diff_SpeedCyc);
    EXPECT_EQ(calls[1].args[0], -1000);
    EXPECT_FALSE(axis->IsPulseGuide());
}

// 36000 arcsec/s is twice the 18000 allowed. Unlike the velocity setters, PulseGuide drops such a
// rate, or NaN, without throwing: no thread runs and the tracking goes on as before.
TEST_F(AxisPulse, GuideRateBeyondTheMaximumSpeedIsRefused) {
    axis->SetAxisStatus(Axis_Tracking);
    axis->SetCurrentSpeedRaw(0);
    release = true;
    axis->PulseGuide(5.0 * 3600.0 * 2.0, 100, spin);
    axis->PulseGuide(std::nan(""), 100, spin);
    axis.reset();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace zarvik::test
