/*
 * Checks how the drive object turns motion units into command words, and drive replies back into
 * readings, with a fake drive in place of the hardware. A test sets fields of m, loads the fake
 * with replies or error codes, calls a method and compares the recorded words in order: command
 * code first, then the arguments, with 32-bit values as high word and low word. The order of
 * commands is thus part of what is checked. Calls pile up in the fake, so they are cleared between
 * comparisons within a test. The later tests turn to failures: exception texts, state left behind,
 * log lines and translated messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include "foundations/logs/log_folder.h"
#include "foundations/settings/hardware_settings.h"
#include "platform/ui_text.h"
#include "ion_fake_fixture.h"
#include "motion_link/pmd_texts.h"

using namespace zarvik;
using namespace zarvik::testing;
using Words = std::vector<std::vector<std::uint16_t>>;

// Velocity goes out as counts per cycle in 16.16 fixed point: cycle time in seconds x counts per
// second x 65536, rounded to the nearest integer. With 102.4 us and 1000 counts/s that is 0.1024 x
// 65536 = 6710.8864, sent as 6711.
TEST_F(DriveObjectOnFake, VelocityConversions) {
    struct Case {
        double cycle_us;
        double countsPerSecond;
        // Signed value expected on the wire after rounding; 0 means the speed is too small to be
        // expressed at that cycle time.
        std::int32_t raw;
    };
    const Case cases[] = {
        {102.4, 1000.0, 6711},      // 6710.8864
        {102.4, -1000.0, -6711},
        {256.0, 1000.0, 16777},     // 16777.216
        {102.4, 0.149, 1},          // about the slowest settable speed
        {102.4, 0.05, 0},
        {102.4, 300000.0, 2013266},
    };
    for (const auto& c : cases) {
        fake->calls.clear();
        m.FreqCyc_us = c.cycle_us;
        double scaled = 0;
        m.SetVelocity(c.countsPerSecond, scaled);
        // The scaled value handed back is the one before rounding, hence the comparison with the
        // full product and not with raw.
        EXPECT_NEAR(scaled, c.cycle_us * 1e-6 * c.countsPerSecond * 65536.0, 1e-9);
        // Going through unsigned keeps the two's complement bits, so -6711 splits into 0xFFFF and
        // 0xE5C9.
        const auto u = static_cast<std::uint32_t>(c.raw);
        EXPECT_EQ(sent(), (Words{{0x0011, static_cast<std::uint16_t>(u >> 16), static_cast<std::uint16_t>(u)}}))
            << c.countsPerSecond;
        // The object remembers the speed as requested, not the rounded one; the choice of the
        // slow-speed gain later relies on this field.
        EXPECT_EQ(m.FCurrent_Speed, c.countsPerSecond);
    }
    // The loop leaves the last case's cycle time behind, so it is set again before the reverse
    // conversion. 6711 / 65536 / 102.4e-6 gives 1000.017 and not 1000, the error that rounding
    // brought in. One single unit gives 0.149 counts/s, the slowest speed.
    m.FreqCyc_us = 102.4;
    fake->reply = {0, 6711};
    double v = 0;
    m.GetVelocity(v);
    EXPECT_NEAR(v, 1000.017, 0.001);
    EXPECT_NEAR(m.GetSlowestSpeed(), 0.149, 0.001);
}

// NaN, infinity and values beyond the 32-bit word must be refused before the conversion to an
// integer, which C++ leaves undefined for them. 1e12 counts/s would scale to about 6.7e12, far
// above 2^31. The refusal uses the same text as a failed command.
TEST_F(DriveObjectOnFake, SpeedThatIsNotANumberNeverReachesTheDrive) {
    double scaled = 0;
    for (double bad : {double(NAN), double(INFINITY), 1e12}) {
        try {
            m.SetVelocity(bad, scaled);
            ADD_FAILURE() << bad;
        } catch (const EIONError& e) {
            EXPECT_STREQ(e.what(), "[SetVelocity->AXE_1] : ne peut établir la vitesse !");
        }
    }
    // Accelerations and decelerations are magnitudes, so a negative value is refused as well as
    // NaN.
    for (double bad : {-5.0, double(NAN)}) {
        EXPECT_THROW(m.SetAcceleration(bad), EIONError);
        EXPECT_THROW(m.SetDeceleration(bad), EIONError);
    }
    // Checked once at the end: none of the refused values above may have produced even a first
    // command.
    EXPECT_TRUE(fake->calls.empty());
}

// Acceleration scales with the square of the cycle time and 65536: 1e6 x (102.4e-6)^2 x 65536 =
// 687.19. Jerk scales with its cube and 2^32, which gives 4611.686, sent as 4612. A nonzero
// deceleration that would round to 0 is raised to 1, so the drive still gets a usable ramp.
TEST_F(DriveObjectOnFake, AccelerationJerkAndReadBacks) {
    m.SetAcceleration(1e6);           // 687.19
    m.SetDeceleration(1.0);           // rounds to 0, sent as 1
    m.SetJerk(1e6);                   // 4611.686
    m.SetStartVelocity(1234.0);       // accepted, nothing sent
    EXPECT_EQ(sent(), (Words{{0x0090, 0, 687}, {0x0091, 0, 1}, {0x0013, 0, 4612}}));
    fake->reply = {0x8000, 0x0000};   // unsigned: 2^31
    double a = 0;
    m.GetAcceleration(a);
    // Read as signed, the top bit would make this a negative acceleration; as unsigned it is 32768
    // counts per cycle squared, about 3.1e12 counts/s2.
    EXPECT_NEAR(a, 2147483648.0 / 65536.0 / (102.4e-6 * 102.4e-6), 1.0);
}

TEST_F(DriveObjectOnFake, HalvesGoToTheEvenInteger) {
    // 720 counts per electrical period: angle x 2 counts.
    for (auto [angle, raw] : {std::pair{0.25, 0}, {0.75, 2}, {1.25, 2}, {-0.25, 0}, {-1.0, 718}, {360.0, 0}}) {
        fake->calls.clear();
        m.SetPhaseAngle(angle);
        EXPECT_EQ(sent(), (Words{{0x0084, static_cast<std::uint16_t>(raw)}})) << angle;
    }
    TPositionLoopPID pid;
    // Kout is a percentage of 65535, so 50 lands exactly on a half and goes to the even 32768.
    pid.Kout = 50.0f;  // 32767.5
    fake->calls.clear();
    m.SetLoopPIDTraj(pid);
    // The sixth command of the loop settings carries the output scale: parameter number 5, then
    // the value as two words. Adding or moving a command before it shifts this index.
    EXPECT_EQ(fake->calls.at(5).words, (std::vector<std::uint16_t>{0x0067, 5, 0, 32768}));
    pid.Kout = 100.0f;
    fake->calls.clear();
    m.SetLoopPIDTraj(pid);
    EXPECT_EQ(fake->calls.at(5).words, (std::vector<std::uint16_t>{0x0067, 5, 0, 65535}));
    // A damaged output scale never reaches the drive.
    for (float bad : {std::nanf(""), -1.0f, 100.5f, 1e30f}) {
        // The range is 0 to 100 percent. The check must come before the first gain is sent, or the
        // drive would be left with a mix of new and old loop settings; the empty call list proves
        // that order.
        pid.Kout = bad;
        fake->calls.clear();
        EXPECT_THROW(m.SetLoopPIDTraj(pid), EIONError) << bad;
        EXPECT_TRUE(fake->calls.empty()) << bad;
    }
}

// Each reply is decoded by bit position. Bits 3 to 5 of the activity word form one number and not
// three flags, so a number that matches none of the four known profiles leaves all four flags
// false, while 0x0008 gives number 1, the velocity profile.
TEST_F(DriveObjectOnFake, StatusWordsDecoded) {
    fake->reply = {0x1FFF | 0x0020 | 0x0008};  // profile number 5 in bits 3 to 5
    auto act = m.GetActivityStatus();
    EXPECT_FALSE(act.ProfileTrapezo || act.ProfileVelocity || act.ProfileScurve || act.ProfileElecGear);
    EXPECT_FALSE(act.PhasingPending);
    EXPECT_TRUE(act.Phaseinitialized && act.InMotion && act.NegativeLimit && act.PositionCapture);
    fake->reply = {0x0008};
    act = m.GetActivityStatus();
    EXPECT_TRUE(act.ProfileVelocity);
    EXPECT_FALSE(act.Phaseinitialized || act.AxisSettled);

    // Bit 13 belongs to none of the events checked here. In 0x4011 just bits 0, 4 and 14 are set,
    // one for each of the three events expected below.
    fake->reply = {0x2000};
    auto ev = m.GetStatusEvent();
    EXPECT_FALSE(ev.Motion_Complete || ev.Breakpoint2 || ev.CurrentFoldback);
    fake->reply = {0x4011};
    ev = m.GetStatusEvent();
    EXPECT_TRUE(ev.Breakpoint2 && ev.Motion_Complete && ev.MotionError);
    EXPECT_FALSE(ev.Capturereceived);

    // 0x0076 sets bits 1, 2, 4, 5 and 6, one for each of the five conditions; 0x0009 sets the
    // neighbouring bits 0 and 3, which must not leak into them.
    fake->reply = {0x0076};
    const auto ds = m.GetDriveStatus();
    EXPECT_TRUE(ds.InFoldback && ds.Overtemperature && ds.InHolding && ds.Overvoltage && ds.Undervoltage);
    fake->reply = {0x0009};
    const auto none = m.GetDriveStatus();
    EXPECT_FALSE(none.InFoldback || none.Overtemperature || none.InHolding);

    // 0x0037 is bits 0, 1, 2, 4 and 5, the same word that is sent to close the loops.
    fake->reply = {0x0037};
    const auto mode = m.GetActiveOperatingMode();
    EXPECT_TRUE(mode.AxisEnabled && mode.MotorOutEnabled && mode.CurrentControlEnabled &&
                mode.PositionLoopEnabled && mode.TrajectoryLoopEnabled);
}

// The same raw words mean different volts and amps on each drive model, so FION_Type selects the
// scales. The motor command itself is a share of 32768 and does not depend on the model.
TEST_F(DriveObjectOnFake, ElectricalReadingsByModel) {
    struct Case {
        TION_Type type;
        double volts;
        double amps;
    };
    const Case cases[] = {{ION500, 60.0, -10.6}, {ION3000, 235.78, -21.0}, {PRODIGY, 60.0, -5.0}};
    for (const auto& c : cases) {
        m.FION_Type = c.type;
        fake->reply = {44079};
        EXPECT_NEAR(m.GetBusvoltage(), c.volts, 0.01);
        // -16384 of 32768 is -50 percent, so the amps expected are half the model's full scale:
        // 21.2, 42 and 10 A.
        fake->reply = {static_cast<std::uint16_t>(-16384)};
        EXPECT_NEAR(m.GetActiveMotorCommand(), -50.0, 1e-9);
        EXPECT_NEAR(m.GetCurrentCurrent_Amps(), c.amps, 1e-9);
    }
    // Temperature is in 1/256 degree: the high byte holds whole degrees, and 128 in the low byte
    // adds one half.
    fake->reply = {35 * 256 + 128};
    EXPECT_DOUBLE_EQ(m.GetTemperature(), 35.5);
}

// The mode word is built from bits: 0x01 axis enabled, 0x02 motor output, 0x04 current loop, 0x30
// the position and trajectory loops. Switching the output off goes back to 0x01 and keeps the axis
// enabled.
TEST_F(DriveObjectOnFake, OperatingModesSent) {
    m.SetFreeAxis();
    m.OpenLoopTraj();
    m.SetMotorOutPut(true);
    m.SetMotorOutPut(false);
    m.SetActiveOperatingMode(m.ClosedLoopMode());
    // Without a current loop, bit 2 has to drop out of both words: 0x07 becomes 0x03 and 0x37
    // becomes 0x33.
    m.CurrentLoopParam.TypeCurrentLoop = NoCurrent_Loop;
    m.SetMotorOutPut(true);
    m.SetActiveOperatingMode(m.ClosedLoopMode());
    EXPECT_EQ(sent(), (Words{{0x65, 0x01}, {0x65, 0x01}, {0x65, 0x07}, {0x65, 0x01}, {0x65, 0x37},
                             {0x65, 0x03}, {0x65, 0x33}}));
}

TEST_F(DriveObjectOnFake, ErrorLimitAndReactionToMotionErrors) {
    m.ParamMiscION.NbStepsPerTour = 10;
    m.Disable_PositionErrorLimit();
    m.EnableController_Error_CaseOverMotion();
    m.DisableController_Error_CaseOverMotion();
    EXPECT_EQ(sent(), (Words{{0x97, 0, 2}, {0x48, 3, 5}, {0x48, 3, 0}}));
    fake->calls.clear();
    // One error code for each of the three calls. Setting the limit hands the code back to the
    // caller, while the other two swallow it, so neither may throw. The commands are still sent:
    // 70000 is 0x11170, hence the words 1 and 0x1170.
    fake->codes = {PMD_ERR_CommPortRead, PMD_ERR_CommPortRead, PMD_ERR_CommPortRead};
    EXPECT_EQ(m.Enable_PositionErrorLimit(70000), PMD_ERR_CommPortRead);
    EXPECT_NO_THROW(m.Disable_PositionErrorLimit());
    EXPECT_NO_THROW(m.ClearDriveFaultStatus());
    EXPECT_EQ(sent(), (Words{{0x97, 1, 0x1170}, {0x97, 0, 2}, {0x6C}}));
}

// Judged by the profile's speed now (0x1E), not by the velocity word, which
// a stop has already lowered while the axis still slows down. The clear of
// the position error's update makes the change take effect: no second one.
TEST_F(DriveObjectOnFake, ContouringVelocityKeepsRampsWhenSlowingDown) {
    m.FreqCyc_us = 102.4;
    // Queued replies go to the commands that read: the first to 0x57, the second to 0x1E, although
    // 0xA0 is sent in between. From standstill the speed rises, so both ramps (0x90, 0x91) are
    // sent before the velocity.
    fake->replies = {{0x0037}, {0, 0}};  // loops closed already, standing still
    double scaled = 0;
    m.Set_ModeCountouring_and_Velocity(1e6, 1000.0, scaled);
    EXPECT_EQ(sent(), (Words{{0x57}, {0xA0, 1}, {0x1E}, {0x90, 0, 687}, {0x91, 0, 687}, {0x11, 0, 6711},
                             {0x47}, {0x1A}}));
    fake->calls.clear();
    // With the loops open, 0x65 closes them first. The target of 500 lies below the 1000 counts/s
    // still being run, so the ramps already in the drive stay untouched.
    fake->replies = {{0x0001}, {0, 6711}};  // loops open, moving at 1000 counts/s
    m.Set_ModeCountouring_and_Velocity(1e6, 500.0, scaled);
    EXPECT_EQ(sent(), (Words{{0x57}, {0x65, 0x37}, {0xA0, 1}, {0x1E}, {0x11, 0, 3355}, {0x47}, {0x1A}}));
    fake->calls.clear();
    // Faster than the word, the profile may still run faster than that:
    // the drive is asked, and it is still at 1000 counts/s.
    fake->replies = {{0, 6711}};
    m.Set_Contouring_Velocity(1e6, 700.0, scaled);
    EXPECT_EQ(sent(), (Words{{0x1E}, {0x11, 0, 4698}, {0x47}, {0x1A}}));
    fake->calls.clear();
    // Slower again than a word it slows down to: no need to ask.
    m.Set_Contouring_Velocity(1e6, 10.0, scaled);
    EXPECT_EQ(sent(), (Words{{0x11, 0, 67}, {0x47}, {0x1A}}));
}

// The position error is cleared and updated first, then the loops are closed, and only after that
// come ramps, speed and destination. The final 0x1A makes the buffered values take effect
// together, so it has to stay last. -70000 is 0xFFFEEE90 in two's complement.
TEST_F(DriveObjectOnFake, TrapezoidalMoveSequence) {
    fake->reply = {0, 0};
    m.GotoPosition(-70000, 1000.0, 1e6);
    EXPECT_EQ(sent(), (Words{{0x47}, {0x1A}, {0x65, 0x37}, {0x90, 0, 687}, {0x91, 0, 687}, {0x4B},
                             {0x11, 0, 6711}, {0x10, 0xFFFE, 0xEE90}, {0xA0, 0}, {0xEB, 0}, {0x1A}}));
}

// Below LowSpeed the position loop uses KpSlow, from LowSpeed upward Kp. The comparison takes the
// magnitude of the speed, so -50 counts as slow, and FCurrent_P remembers the gain in use so that
// it is sent only when the side changes.
TEST_F(DriveObjectOnFake, SlowSpeedGainFollowsTheSpeed) {
    TPositionLoopPID pid;
    pid.Kp = 250;
    pid.KpSlow = 50;
    pid.LowSpeed = 100;
    pid.EnableLowS = true;
    m.PositionLoopPID = pid;
    m.FCurrent_P = 250;
    double scaled = 0;
    m.SetVelocity(-50.0, scaled);  // below: slow gain, applied before the speed
    m.SetVelocity(-60.0, scaled);  // no crossing, no gain
    m.SetVelocity(100.0, scaled);  // exactly the threshold: high gain
    EXPECT_EQ(sent(), (Words{{0x67, 0, 0, 50}, {0x1A}, {0x11, 0xFFFF, 0xFEB0},
                             {0x11, 0xFFFF, 0xFE6D},
                             {0x67, 0, 0, 250}, {0x1A}, {0x11, 0, 671}}));
    EXPECT_EQ(m.FCurrent_P, 250);

    // After a live loop change the drive holds the high gain; the current speed puts the slow one back.
    m.SetVelocity(20.0, scaled);
    m.SetLoopPIDTraj(pid);
    fake->calls.clear();
    m.SetLoopPTrajCurrSpeed(pid);
    EXPECT_EQ(sent(), (Words{{0x67, 0, 0, 50}, {0x1A}}));

    // With the option off, 1.0 counts/s is below the threshold yet brings no gain command, just
    // the velocity: 6.71, sent as 7.
    pid.EnableLowS = false;
    m.PositionLoopPID = pid;
    fake->calls.clear();
    m.SetVelocity(1.0, scaled);
    EXPECT_EQ(sent(), (Words{{0x11, 0, 7}}));
}

// Loop values are read one node at a time, and 8192 is 50 percent, so full scale is 16384. The
// fields checked against -1.0 carry that marker and not a percentage, which keeps them distinct
// from a true zero.
TEST_F(DriveObjectOnFake, CurrentLoopReadingsAndPositionLoopStatus) {
    m.CurrentLoopParam.TypeCurrentLoop = FOC_Loop;
    fake->reply = {0, 8192};
    const auto r = m.GetCurrentLoopValue(m.CurrentLoopParam);
    EXPECT_EQ(sent(), (Words{{0x5A, 2}, {0x5A, 5}, {0x5A, 6}}));
    EXPECT_DOUBLE_EQ(r.ErrorPrct, 50.0);
    EXPECT_DOUBLE_EQ(r.OutPutprct, 50.0);
    EXPECT_EQ(r.ReferncePrct, -1.0);
    EXPECT_EQ(r.ActualCurrentprct, -1.0);
    EXPECT_EQ(r.IntegratorSumprc, -1.0);

    fake->calls.clear();
    // Three 32-bit replies, in reading order: all ones is -1 as a signed sum, 0x40000000 is half
    // of 2^31 and so 50 percent, and the last is a plain 3.
    fake->replies = {{0xFFFF, 0xFFFF}, {0x4000, 0}, {0, 3}};
    std::int32_t sum = 0, derivative = 0;
    double integral = 0;
    m.GetPID_Status(sum, integral, derivative);
    EXPECT_EQ(sum, -1);
    EXPECT_DOUBLE_EQ(integral, 50.0);
    EXPECT_EQ(derivative, 3);
}

// The prescaler is written with 0xE6 and read back with 0xE7; any difference is fatal, since
// commutation would then run on another scale than the one computed. 4 written and 4 read passes,
// a reply of 3 throws before 0xE8 is sent.
TEST_F(DriveObjectOnFake, CommutationPrescaleChecks) {
    m.CommutParameters.Steps_PerPole = 4000;
    m.ParamMiscION.TI4000 = true;
    fake->reply = {4};
    m.InitCommutationModes();
    EXPECT_EQ(sent(), (Words{{0xE2, 0}, {0x75, 4000}, {0xE6, 4}, {0xE7}, {0xE8, 0}}));
    fake->calls.clear();
    fake->reply = {3};
    try {
        m.InitCommutationModes();
        ADD_FAILURE();
    } catch (const EIONError& e) {
        EXPECT_STREQ(e.what(), "FATAL ERROR : NOT THE SAME PHASING PRESCALER !");
    }
    // The flag handed in decides, whatever the process-wide record says.
    for (const bool recordSays : {false, true}) {
        {
            // The record may be changed and published only under its lock; the inner block
            // releases it before the drive object is called.
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.IsAbsoluteEnc = recordSays;
            PublishRecords();
        }
        for (const bool absolute : {true, false}) {
            SCOPED_TRACE(::testing::Message() << recordSays << absolute);
            m.SetAbsoluteEncoders(absolute);
            fake->calls.clear();
            fake->reply = {4};
            m.InitCommutationModes();
            // With absolute encoders 3 is written and the read-back is skipped, so the fake's
            // reply of 4 causes no mismatch error.
            const Words expected = absolute ? Words{{0xE2, 0}, {0x75, 4000}, {0xE6, 3}, {0xE8, 0}}
                                            : Words{{0xE2, 0}, {0x75, 4000}, {0xE6, 4}, {0xE7}, {0xE8, 0}};
            EXPECT_EQ(sent(), expected);
        }
    }
    // The record outlives this test, and the loop leaves it at true, so it is put back for the
    // tests that follow.
    std::lock_guard g(ProcessRecordsLock());
    GeneralParameters.IsAbsoluteEnc = false;
    PublishRecords();
}

// Power is a percentage of 32768 held to 32767, the largest positive 16-bit value. 99 percent is
// 32440.32, sent as 32440; 100 percent would be 32768, which reads as a negative command in a
// signed word.
TEST_F(DriveObjectOnFake, MotorPowerIsHeldToTheWord) {
    for (auto [percent, word] : {std::pair<std::uint16_t, std::uint16_t>{50, 16384}, {99, 32440}, {100, 32767},
                                 {1000, 32767}}) {
        fake->calls.clear();
        m.ExcerciseMotorOpenLoop(percent);
        EXPECT_EQ(fake->calls.at(1).words, (std::vector<std::uint16_t>{0x77, word})) << percent;
    }
    fake->calls.clear();
    m.ExcerciseMotorOpenLoop(0);
    // The motor output is enabled with the position and trajectory loops open (0x07), then the
    // motor command is sent and an update makes it effective.
    EXPECT_EQ(sent(), (Words{{0x65, 0x07}, {0x77, 0}, {0x1A}, {0x45, 0x0300, 0x2000, 0}, {0xA4}}));
}

// Each failing command gives the operation's own text.
TEST_F(DriveObjectOnFake, FailureTexts) {
    double d = 0;
    std::int32_t i = 0;
    TAxisStatus st = Axis_Phasing;
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { m.SetVelocity(1, d); }, "[SetVelocity->AXE_1] : ne peut établir la vitesse !"},
        {[&] { m.SetVelocityDirect(5); }, "[SetVelocity->AXE_1] : ne peut établir la vitesse !"},
        {[&] { m.GetVelocity(d); }, "[GetVelocity->AXE_1] : ne peut lire la vitesse !"},
        {[&] { m.SetAcceleration(1); }, "[SetAcceleration->AXE_1] : ne peut définir l'accélération !"},
        {[&] { m.SetDeceleration(1); }, "[SetDeceleration->AXE_1] : ne peut définir la décélération !"},
        {[&] { m.GetAcceleration(d); }, "[GetAcceleration->AXE_1] : ne peut lire l'accélération !"},
        {[&] { m.GetDeceleration(d); }, "[GetDeceleration->AXE_1] : ne peut lire la décéleration !"},
        {[&] { m.GetActualPositionEncoders(); }, "[GetActualPositionEncoders->AXE_1] : ne peut récuperer la position codeur !"},
        {[&] { m.GetErrorPositionEncoders(); }, "[GetErrorPositionEncoders->AXE_1] : ne peut récuperer l'erreur de position codeur !"},
        {[&] { m.GetCommandedPositionEncoders(); }, "[GetErrorPositionEncoders->AXE_1] : ne peut récuperer la consigne de position codeur !"},
        {[&] { m.SetEncodeurCounts(1); }, "[GetActualPositionEncoders->AXE_1] : ne peut établir la valeur des codeurs !"},
        {[&] { double a, b; m.GetActualVelocity(a, b); }, "[GetActualVelocity->AXE_1] : ne peut récuperer la vitesse en cours !"},
        {[&] { m.GetCommandedVelocity(); }, "[GetCommandedVelocity->AXE_1] : ne peut lire la vitesse commandée !"},
        {[&] { m.GetCommandedAcc(); }, "[GetCommandedAcc->AXE_1] : ne peut lire l'accélération commandée !"},
        {[&] { m.GetActiveOperatingMode(); }, "[GetActiveOperatingMode->AXE_1] : ne peut récuperer l'état de commande contrôleur !"},
        {[&] { m.SetFreeAxis(); }, "[SetActiveOperatingMode->AXE_1] : ne peut établir l'état de commande contrôleur !"},
        {[&] { m.GetActivityStatus(); }, "[GetActivityStatus->AXE_1] : ne peut récuperer l'état d'activité du controleur !"},
        {[&] { m.IsPhased(); }, "[GetActivityStatus->AXE_1] : ne peut récuperer l'état d'activité du controleur !"},
        {[&] { m.GetStatusEvent(); }, "[GetStatusEvent->AXE_1] : ne peut lire le \"Status Event\" !"},
        {[&] { m.ResetEventStatus(0); }, "[ResetEventStatus->AXE_1] : ne peut reseter lire le \"Status Event\" !"},
        {[&] { m.GetDriveStatus(); }, "[GetDriveStatus->AXE_1] : ne peut lire le \"Status\" du contrôleur !"},
        {[&] { m.GetBusvoltage(); }, "[GetBusvoltage->AXE_1] : ne peut récuperer la valeur de VBUS !"},
        {[&] { m.GetTemperature(); }, "[GetTemperature->AXE_1] : ne peut récuperer la valeur de température !"},
        {[&] { m.GetCurrentCurrent_Amps(); }, "[GetActiveMotorCommand->AXE_1] : ne peut récuperer le courant actuellement utilisé !"},
        {[&] { m.SetDestPosition(1); }, "[SetDestPosition->AXE_1] : ne peut definir la destination !"},
        {[&] { m.SetMotionCompleteMode_to_Commanded(); }, "[SetMotionCompleteMode_to_Commanded->AXE_1] : impossible de fixer le mode de fin de mouvement !"},
        {[&] { m.ClearErrorPosition(); }, "[ClearErrorPosition->AXE_1] : ne peut mettre à zéro l'erreur de tracking codeur !"},
        {[&] { m.EnableController_Error_CaseOverMotion(); }, "l'action en cas d'erreur de max de tracking a échoué !"},
        {[&] { m.UpdateION(); }, "[UpdateION->AXE_1] : Ne peut mettre à jour le module ION (commandes \"buffered\") !"},
        {[&] { m.SetCurrentLoopPI(m.CurrentLoopParam); }, "établir le mode de commutation sinusoidal !"},
        {[&] { m.SetCurrentLoopPI_For_Phasing(1); }, "[SetCurrentLoopPI_For_Phasing->AXE_1] : Ne peut établir les paramètres de la boucle de courant pour le phasing !"},
        {[&] { m.SetLoopPIDTraj(m.PositionLoopPID); }, "[SetLoopPIDTraj->AXE_1] : Ne peut établir les paramètres de la boucle PID de trajectoire !"},
        {[&] { m.SetLowPassFilter(_50_Hz); }, "[SetLoopFilterTraj->AXE_1] : Ne peut établir les paramètres de filtrage biquad !"},
        {[&] { m.InitCommutationModes(); }, "[Initphase->AXE_1], ne peut établir le mode de commutation sinusoidal !"},
        {[&] { m.GetCurrentLoopValue(m.CurrentLoopParam); }, "[GetCurrentLoopValue->AXE_1] : ne peut récuperer les information de boucle de courant actuellement utilisé !"},
        {[&] { std::int32_t a, c; m.GetPID_Status(a, d, c); }, "[PMDGetPositionLoopValuet->AXE_1 : ne peut récuperer la valeur PID de status !"},
        {[&] { m.SetJerk(1); }, "[SetJerk->AXE_1] : ne peut établir le Jerk !"},
        {[&] { m.GetPhaseAngle(); }, "[GetPhaseAngle->AXE_1] : ne peut récuperer la valeur d'angle de phase !"},
        {[&] { m.SetPhaseAngle(1); }, "[SetPhaseAngle->AXE_1] : ne peut écrire la valeur d'angle de phase !"},
        {[&] { m.GetPhaseOffset(d); }, "[GetPhaseOffset->AXE_1] : ne peut récuperer la valeur d'offset de phase !"},
        {[&] { m.SetBrakeStatus(Break_enabled); }, "[GetBrakeStatus->AXE_1] : impossible de lire l'état des freins !"},
        {[&] { m.GetBrakeStatus(); }, "[GetBrakeStatus->AXE_1] : impossible de lire l'état des freins !"},
        {[&] { m.GetCaptureValue(); }, "[GetCaptureValue->AXE_1] : ne peut récuperer la valeur codeur de référence !"},
        {[&] { m.ExcerciseMotorOpenLoop(10); }, "[SetActiveOperatingMode->AXE_1] : ne peut établir l'état de commande contrôleur !"},
        {[&] { TPhasingALGOParameters p; m.DoPhaseAlgoRythmic(p); }, "[Initphase->AXE_1], ne peut établir le mode de commutation sinusoidal !"},
        {[&] { m.FdateDebutPhasing = 0; m.OnPhasing_End(st); }, "[GetActivityStatus->AXE_1] : ne peut récuperer l'état d'activité du controleur !"},
    };
    (void)i;
    for (const auto& [call, text] : cases) {
        // Filled again for each case, so that neither codes left over nor codes used up by the
        // previous call change the result.
        fake->codes = std::deque<std::uint16_t>(64, PMD_ERR_CommPortRead);
        try {
            call();
            ADD_FAILURE() << "no failure, expected " << text;
        } catch (const EIONError& e) {
            EXPECT_EQ(e.what(), text);
        }
    }
    // A failed read at the end of phasing must leave the caller's status as it was.
    EXPECT_EQ(st, Axis_Phasing);
}

TEST_F(DriveObjectOnFake, SpeedGainSwitchFailureText) {
    TPositionLoopPID pid;
    pid.EnableLowS = true;
    pid.LowSpeed = 100;
    pid.KpSlow = 5;
    // A single code makes the gain command itself fail: speed 1.0 is below 100, so the switch to
    // KpSlow is the first thing sent.
    fake->codes = {PMD_ERR_CommPortRead};
    try {
        m.SetLoopPTrajSpeed(pid, 1.0);
        ADD_FAILURE();
    } catch (const EIONError& e) {
        EXPECT_STREQ(e.what(), "[SetLoopPIDTraj->AXE_1 Slow/high speed change P error !");
    }
    EXPECT_EQ(m.FCurrent_P, 5);  // already changed: the next call on that side does not retry
}

// Detail lines of the drive object appear only at the most detailed level.
TEST_F(DriveObjectOnFake, DetailLinesOnlyAtLevelFour) {
    // Reads the whole file again on each call, so it also sees lines written since the last check.
    const auto eventLog = [] {
        std::ifstream in(LogDirectory() + EventLogFileName(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    TGeneral_Parameters saved;
    {
        std::lock_guard g(ProcessRecordsLock());
        saved = GeneralParameters;
        GeneralParameters.DoLogFile = true;
        PublishRecords();
    }
    // The level handed in decides, read at each line; the process-wide record
    // (which also gates the log file) says the most detailed level throughout.
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.LevelLog = Level_4;
        PublishRecords();
    }
    // Without a level source, detail lines stay out of the log, even though the shared record says
    // Level_4.
    m.LogAxis("ligne sans niveau donné");
    EXPECT_EQ(eventLog().find("AXE_1 : ligne sans niveau donné"), std::string::npos);
    TLogLevel level = NoLevel;
    // The source captures the variable by reference, so changing level between lines is enough; it
    // need not be installed again.
    m.SetLogLevelSource([&level] { return level; });
    for (TLogLevel l : {NoLevel, Level_1, Level_2, Level_3, Level_4}) {
        level = l;
        // The level is part of the text, so a line logged earlier in the loop cannot be mistaken
        // for this one.
        const std::string line = "ligne de niveau " + std::to_string(static_cast<int>(l));
        m.LogAxis(line);
        EXPECT_EQ(eventLog().find("AXE_1 : " + line) != std::string::npos, l == Level_4) << line;
    }
    std::lock_guard g(ProcessRecordsLock());
    GeneralParameters = saved;
    PublishRecords();
}

// The box a drive's failure opens names the axis in the interface's language,
// as the settings name it for the mount kind; the log keeps the French.
TEST_F(DriveObjectOnFake, FailureTextsNameTheAxisInTheInterfaceLanguage) {
    // Puts angle brackets around texts of the drive context and passes others through unchanged.
    // The brackets in the expected strings thus show which pieces were looked up, and that axis
    // name and message are translated separately.
    platform::setUiTextLookup([](const char* context, const char* french) {
        return std::string(context) == kDriveTexts ? std::string("<") + french + ">" : std::string(french);
    });
    struct Case {
        TMountType Mount;
        int Axis;
        const char* Shown;
    };
    const Case cases[] = {{Altaz_Mount, 1, "[GetStatusEvent-><Azimut>] : <ne peut lire le \"Status Event\" !>"},
                          {Altaz_Mount, 2, "[GetStatusEvent-><Elevation>] : <ne peut lire le \"Status Event\" !>"},
                          {Equatorial_GermanMount, 1, "[GetStatusEvent-><Alpha>] : <ne peut lire le \"Status Event\" !>"},
                          {Equatorial_ForkMount, 2, "[GetStatusEvent-><Delta>] : <ne peut lire le \"Status Event\" !>"}};
    for (const Case& c : cases) {
        TGeneral_Parameters general;
        general.MounType = c.Mount;
        THardware_Parameters hw;
        hw.ParamsMiscION.NbStepsPerTour = 10000000;
        hw.CommutParameters.NbPoles = 8;
        // Gives hw its axis name from the mount kind and axis number: Azimut and Elevation for an
        // altazimuth mount, Alpha and Delta for the equatorial ones.
        PrepareAxisHardwareParameters(general, c.Axis, hw);
        m.AxisName = hw.Name;
        fake->codes = std::deque<std::uint16_t>(4, PMD_ERR_CommPortRead);
        try {
            m.GetStatusEvent();
            ADD_FAILURE() << "no failure";
        } catch (const EIONError& e) {
            EXPECT_EQ(e.Shown(), c.Shown);
            // what() keeps the untranslated name and message for the log, while Shown() carries
            // the looked-up version of the same failure.
            EXPECT_EQ(std::string(e.what()), "[GetStatusEvent->" + hw.Name + "] : ne peut lire le \"Status Event\" !");
        }
    }
    // The lookup is not tied to the fixture object, so it is removed here to keep brackets out of
    // later tests.
    platform::setUiTextLookup(nullptr);
}
