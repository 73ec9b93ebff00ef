/*
 * Checks that the typed drive commands become the right 16-bit words on the link, and that replies
 * and failures come back to the caller as expected. A fake transport stands in for the link: it
 * records the words and reply length asked for in a call, and plays back the return codes and
 * reply words a test has set. One table of wrappers is replayed by a single test, while reset,
 * version, reset-and-check and the burst, which follow rules of their own, have separate tests.
 * Fakes are built per test or per loop pass, so the recorded calls start from an empty list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_transport.h"
#include "motion_link/ether_frames.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_texts.h"

using namespace zarvik;
using zarvik::testing::FakeTransport;
using zarvik::testing::fakeHandle;

namespace {

// One row of the replay table: a call through the handle and what must then be seen on the link.
// Word 0 is not part of words because the test builds it from axis and opcode, for example 0x0100
// | 0x4D = 0x014D.
struct CommandCase {
    // Printed with a failed expectation, since the rows all run inside one test and could not be
    // told apart otherwise.
    const char* name;
    // The lambda fixes the arguments and leaves the handle open, which lets wrappers with
    // different argument lists share one table.
    std::function<std::uint16_t(const PMDAxisHandle&)> call;
    std::vector<std::uint16_t> words;  // words after word 0
    std::uint8_t opcode;
    // Counted in 16-bit words, not bytes: 0 for a command that returns just its status, 1 for a
    // PMDuint16 result, 2 for a PMDint32.
    std::uint8_t replyWords;
};

// Every typed command, on axis 1, with the words it must put on the link and
// the number of words it reads back.
std::vector<CommandCase> commandCases() {
    // The getters write through a reference, and the lambdas live on in the returned vector after
    // this function has ended. Static storage keeps w and v valid by then; plain locals captured
    // by reference would dangle. The values that land here are not checked, as the table is about
    // the traffic.
    static PMDuint16 w = 0;
    static PMDint32 v = 0;
    // A 32-bit argument goes out as two words, high word first: 70000 = 1 * 65536 + 4464 gives
    // 0x0001, 0x1170, and -2 gives 0xFFFF, 0xFFFE. The high word is sent even when it is 0, as for
    // SetSampleTime. Small arguments may share a word, the first in the high byte:
    // SetCurrentLoop(1, 2, 500) sends 0x0102, then 0x01F4.
    return {
        {"GetInstructionError", [&](auto& h) { return PMDGetInstructionError(h, w); }, {}, 0xA5, 1},
        {"SetActualPosition", [](auto& h) { return PMDSetActualPosition(h, -2); }, {0xFFFF, 0xFFFE}, 0x4D, 0},
        {"SetActualPositionUnits", [](auto& h) { return PMDSetActualPositionUnits(h, 1); }, {1}, 0xBE, 0},
        {"GetActualPosition", [&](auto& h) { return PMDGetActualPosition(h, v); }, {}, 0x37, 2},
        {"GetPositionError", [&](auto& h) { return PMDGetPositionError(h, v); }, {}, 0x99, 2},
        {"SetPosition", [](auto& h) { return PMDSetPosition(h, 70000); }, {0x0001, 0x1170}, 0x10, 0},
        {"SetPositionLoop", [](auto& h) { return PMDSetPositionLoop(h, 5, -1); }, {5, 0xFFFF, 0xFFFF}, 0x67, 0},
        {"GetPositionLoop", [&](auto& h) { return PMDGetPositionLoop(h, 3, v); }, {3}, 0x68, 2},
        {"SetCaptureSource", [](auto& h) { return PMDSetCaptureSource(h, 0); }, {0}, 0xD8, 0},
        {"GetActiveMotorCommand", [&](auto& h) { return PMDGetActiveMotorCommand(h, w); }, {}, 0x3A, 1},
        {"SetMotorType", [](auto& h) { return PMDSetMotorType(h, 7); }, {7}, 0x02, 0},
        {"GetMotorType", [&](auto& h) { return PMDGetMotorType(h, w); }, {}, 0x03, 1},
        {"SetSampleTime", [](auto& h) { return PMDSetSampleTime(h, 102); }, {0, 102}, 0x3B, 0},
        {"SetEncoderSource", [](auto& h) { return PMDSetEncoderSource(h, 0); }, {0}, 0xDA, 0},
        {"SetPWMFrequency", [](auto& h) { return PMDSetPWMFrequency(h, 20000); }, {20000}, 0x0C, 0},
        {"SetCurrentControlMode", [](auto& h) { return PMDSetCurrentControlMode(h, 1); }, {1}, 0x43, 0},
        {"SetOutputMode", [](auto& h) { return PMDSetOutputMode(h, 6); }, {6}, 0xE0, 0},
        {"Update", [](auto& h) { return PMDUpdate(h); }, {}, 0x1A, 0},
        {"ClearDriveFaultStatus", [](auto& h) { return PMDClearDriveFaultStatus(h); }, {}, 0x6C, 0},
        {"GetActiveOperatingMode", [&](auto& h) { return PMDGetActiveOperatingMode(h, w); }, {}, 0x57, 1},
        {"GetActivityStatus", [&](auto& h) { return PMDGetActivityStatus(h, w); }, {}, 0xA6, 1},
        {"GetActualVelocity", [&](auto& h) { return PMDGetActualVelocity(h, v); }, {}, 0xAD, 2},
        {"SetCommutationMode", [](auto& h) { return PMDSetCommutationMode(h, 0); }, {0}, 0xE2, 0},
        {"SetPhaseCounts", [](auto& h) { return PMDSetPhaseCounts(h, 4000); }, {4000}, 0x75, 0},
        {"SetPhasePrescale", [](auto& h) { return PMDSetPhasePrescale(h, 4); }, {4}, 0xE6, 0},
        {"GetPhasePrescale", [&](auto& h) { return PMDGetPhasePrescale(h, w); }, {}, 0xE7, 1},
        {"SetPhaseCorrectionMode", [](auto& h) { return PMDSetPhaseCorrectionMode(h, 0); }, {0}, 0xE8, 0},
        {"SetPhaseInitializeMode", [](auto& h) { return PMDSetPhaseInitializeMode(h, 0); }, {0}, 0xE4, 0},
        {"SetPhaseInitializeTime", [](auto& h) { return PMDSetPhaseInitializeTime(h, 9766); }, {9766}, 0x72, 0},
        {"InitializePhase", [](auto& h) { return PMDInitializePhase(h); }, {}, 0x7A, 0},
        {"GetPhaseAngle", [&](auto& h) { return PMDGetPhaseAngle(h, w); }, {}, 0x2C, 1},
        {"SetPhaseAngle", [](auto& h) { return PMDSetPhaseAngle(h, 1000); }, {1000}, 0x84, 0},
        {"GetPhaseOffset", [&](auto& h) { return PMDGetPhaseOffset(h, w); }, {}, 0x7B, 1},
        {"SetEncoderToStepRatio", [](auto& h) { return PMDSetEncoderToStepRatio(h, 1, 2); }, {1, 2}, 0xDE, 0},
        {"SetOperatingMode", [](auto& h) { return PMDSetOperatingMode(h, 0x37); }, {0x37}, 0x65, 0},
        {"SetMotorCommand", [](auto& h) { return PMDSetMotorCommand(h, 0x8000); }, {0x8000}, 0x77, 0},
        {"GetCaptureValue", [&](auto& h) { return PMDGetCaptureValue(h, v); }, {}, 0x36, 2},
        {"SetCurrentLoop", [](auto& h) { return PMDSetCurrentLoop(h, 1, 2, 500); }, {0x0102, 0x01F4}, 0x73, 0},
        {"SetFOC", [](auto& h) { return PMDSetFOC(h, 2, 1, 7); }, {0x0201, 7}, 0xF6, 0},
        {"SetMotorLimit", [](auto& h) { return PMDSetMotorLimit(h, 9); }, {9}, 0x06, 0},
        {"SetMotorBias", [](auto& h) { return PMDSetMotorBias(h, 9); }, {9}, 0x0F, 0},
        {"SetAcceleration", [](auto& h) { return PMDSetAcceleration(h, 65536); }, {1, 0}, 0x90, 0},
        {"SetDeceleration", [](auto& h) { return PMDSetDeceleration(h, 65537); }, {1, 1}, 0x91, 0},
        {"GetAcceleration", [&](auto& h) { return PMDGetAcceleration(h, v); }, {}, 0x4C, 2},
        {"GetDeceleration", [&](auto& h) { return PMDGetDeceleration(h, v); }, {}, 0x92, 2},
        {"SetVelocity", [](auto& h) { return PMDSetVelocity(h, 100000); }, {0x0001, 0x86A0}, 0x11, 0},
        {"GetVelocity", [&](auto& h) { return PMDGetVelocity(h, v); }, {}, 0x4B, 2},
        {"SetPositionErrorLimit", [](auto& h) { return PMDSetPositionErrorLimit(h, 10000); }, {0, 10000}, 0x97, 0},
        {"SetStartVelocity", [](auto& h) { return PMDSetStartVelocity(h, 3); }, {0, 3}, 0x6A, 0},
        {"SetBusVoltageLimits", [](auto& h) { return PMDSetBusVoltageLimits(h, 4, 5); }, {4, 5}, 0x62, 0},
        {"ClearPositionError", [](auto& h) { return PMDClearPositionError(h); }, {}, 0x47, 0},
        {"SetHoldingCurrent", [](auto& h) { return PMDSetHoldingCurrent(h, 6, 7); }, {6, 7}, 0x5E, 0},
        {"SetProfileMode", [](auto& h) { return PMDSetProfileMode(h, 1); }, {1}, 0xA0, 0},
        {"GetCommandedVelocity", [&](auto& h) { return PMDGetCommandedVelocity(h, v); }, {}, 0x1E, 2},
        {"GetCommandedAcceleration", [&](auto& h) { return PMDGetCommandedAcceleration(h, v); }, {}, 0xA7, 2},
        {"ResetEventStatus", [](auto& h) { return PMDResetEventStatus(h, 0xFFFE); }, {0xFFFE}, 0x34, 0},
        {"GetEventStatus", [&](auto& h) { return PMDGetEventStatus(h, w); }, {}, 0x31, 1},
        {"SetSignalSense", [](auto& h) { return PMDSetSignalSense(h, 3); }, {3}, 0xA2, 0},
        {"GetSignalSense", [&](auto& h) { return PMDGetSignalSense(h, w); }, {}, 0xA3, 1},
        {"GetSignalStatus", [&](auto& h) { return PMDGetSignalStatus(h, w); }, {}, 0xA4, 1},
        {"GetDriveStatus", [&](auto& h) { return PMDGetDriveStatus(h, w); }, {}, 0x0E, 1},
        {"GetCommandedPosition", [&](auto& h) { return PMDGetCommandedPosition(h, v); }, {}, 0x1D, 2},
        {"SetJerk", [](auto& h) { return PMDSetJerk(h, 0x12345678); }, {0x1234, 0x5678}, 0x13, 0},
        {"SetTrackingWindow", [](auto& h) { return PMDSetTrackingWindow(h, 100); }, {100}, 0xA8, 0},
        {"GetBusVoltage", [&](auto& h) { return PMDGetBusVoltage(h, w); }, {}, 0x40, 1},
        {"GetPositionLoopValue", [&](auto& h) { return PMDGetPositionLoopValue(h, 1, v); }, {1}, 0x55, 2},
        {"GetCurrentLoopValue", [&](auto& h) { return PMDGetCurrentLoopValue(h, 0, 5, v); }, {0x0005}, 0x71, 2},
        {"GetFOCValue", [&](auto& h) { return PMDGetFOCValue(h, 1, 6, v); }, {0x0106}, 0x5A, 2},
        {"GetTemperature", [&](auto& h) { return PMDGetTemperature(h, w); }, {}, 0x53, 1},
        {"SetEventAction", [](auto& h) { return PMDSetEventAction(h, 3, 5); }, {3, 5}, 0x48, 0},
        {"SetAxisOutMask", [](auto& h) { return PMDSetAxisOutMask(h, 3, 0x0010, 0x0020); }, {0x0300, 0x0010, 0x0020}, 0x45, 0},
        {"SetMotionCompleteMode true", [](auto& h) { return PMDSetMotionCompleteMode(h, true); }, {1}, 0xEB, 0},
        {"SetMotionCompleteMode false", [](auto& h) { return PMDSetMotionCompleteMode(h, false); }, {0}, 0xEB, 0},
        {"SetSettleTime", [](auto& h) { return PMDSetSettleTime(h, 11); }, {11}, 0xAA, 0},
        {"SetSettleWindow", [](auto& h) { return PMDSetSettleWindow(h, 12); }, {12}, 0xBC, 0},
        {"BufferWrite", [](auto& h) { return PMDBufferWrite(h, 1, 0x00010002); }, {1, 1, 2}, 0xC8, 0},
        {"BufferRead", [&](auto& h) { return PMDBufferRead(h, 1, v); }, {1}, 0xC9, 2},
        {"BufferSetLength", [](auto& h) { return PMDBufferSetLength(h, 1, 4); }, {1, 0, 4}, 0xC2, 0},
        {"BufferSetReadIndex", [](auto& h) { return PMDBufferSetReadIndex(h, 1, 0); }, {1, 0, 0}, 0xC6, 0},
        {"BufferSetWriteIndex", [](auto& h) { return PMDBufferSetWriteIndex(h, 1, 2); }, {1, 0, 2}, 0xC4, 0},
        {"Opcode21", [](auto& h) { return PMDSetOpcode21(h, 9, 65535); }, {9, 0, 0xFFFF}, 0x21, 0},
    };
}

}  // namespace

// Each command's packet, and its reply length against the link's reply table:
// a mismatch would make the Ethernet link wait for bytes that never come or
// leave bytes behind for the next command.
TEST(DriveCommands, PacketsAndReplyLengthsMatchTheLinkTable) {
    for (const auto& c : commandCases()) {
        // A new fake per row, so a count of one call below also proves that the wrapper sends a
        // single packet.
        std::shared_ptr<FakeTransport> fake;
        // Axis 1 makes the axis byte visible: on axis 0 a wrapper that ignored the handle's axis
        // would send the same word 0.
        const auto h = fakeHandle(fake, 1);
        EXPECT_EQ(c.call(h), 0) << c.name;
        // Fatal, because calls[0] is read next and a wrapper that sent nothing would leave the
        // vector empty.
        ASSERT_EQ(fake->calls.size(), 1u) << c.name;
        // Word 0 holds the axis in the high byte and the opcode in the low byte, so opcode 0x37 on
        // axis 1 gives 0x0137.
        std::vector<std::uint16_t> expected = {static_cast<std::uint16_t>(0x0100 | c.opcode)};
        expected.insert(expected.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(fake->calls[0].words, expected) << c.name;
        EXPECT_EQ(fake->calls[0].rCt, c.replyWords) << c.name;
        // The link's table is asked by opcode alone. A wrapper whose reply length changes
        // therefore needs the same change in that table, and two rows with one opcode, like those
        // of SetMotionCompleteMode, must agree.
        EXPECT_EQ(PMDEther_ReplyWordCount(c.opcode), c.replyWords) << c.name;
    }
}

// Reset stays out of the replay table because it breaks the axis rule used there: sent through a
// handle on axis 1, it must give 0x0039 and not 0x0139.
TEST(DriveCommands, ResetAlwaysAddressesAxisZero) {
    std::shared_ptr<FakeTransport> fake;
    const auto h = fakeHandle(fake, 1);
    EXPECT_EQ(PMDReset(h), 0);
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].words, std::vector<std::uint16_t>{0x0039});
    EXPECT_EQ(h.axis, 1);  // the caller's handle is untouched
}

TEST(SendRoutines, WordZeroAndLongValues) {
    std::shared_ptr<FakeTransport> fake;
    auto h = fakeHandle(fake, 0);
    PMDCmd(h, 0x37);
    // The axis is taken from the handle at the time of sending, so changing it redirects the next
    // command without a new link. The same opcode is sent on both axes to isolate the axis byte.
    h.axis = 1;
    PMDCmd(h, 0x37);
    // A negative value travels as its two's complement pattern, so -1 fills both words with
    // 0xFFFF.
    PMDCmdLong(h, 0x10, -1);
    ASSERT_EQ(fake->calls.size(), 3u);
    EXPECT_EQ(fake->calls[0].words[0], 0x0037);
    EXPECT_EQ(fake->calls[1].words[0], 0x0137);
    EXPECT_EQ(fake->calls[2].words, (std::vector<std::uint16_t>{0x0110, 0xFFFF, 0xFFFF}));
}

TEST(SendRoutines, LongRepliesAreSignedAndWrittenEvenOnFailure) {
    std::shared_ptr<FakeTransport> fake;
    const auto h = fakeHandle(fake, 0);
    // High word first, as when sending: the pattern 0xFFFFFFFE must be read as signed and give -2,
    // not 4294967294.
    fake->reply = {0xFFFF, 0xFFFE};
    PMDint32 v = 0;
    EXPECT_EQ(PMDCmdGetLong(h, 0x37, v), 0);
    EXPECT_EQ(v, -2);
    // The extreme case, with just the sign bit set: 0x80000000 is the lowest 32-bit value.
    fake->reply = {0x8000, 0x0000};
    EXPECT_EQ(PMDCmdWordGetLong(h, 0x68, 0, v), 0);
    EXPECT_EQ(v, INT32_MIN);

    fake->reply = {0x1234, 0x5678};
    // The fake returns an error and still fills the reply. The caller receives both, so a caller
    // has to look at the code before it uses the value.
    fake->codes = {PMD_ERR_CommPortRead};
    // Cleared first, so that the value found afterwards can come from the failed call alone.
    v = 0;
    EXPECT_EQ(PMDCmdGetLong(h, 0x37, v), PMD_ERR_CommPortRead);
    EXPECT_EQ(v, 0x12345678);
}

TEST(SendRoutines, HandleWithoutLinkFailsInsteadOfCrashing) {
    PMDAxisHandle empty;
    // Starts at 7 to show that the output is overwritten: without a link the getter leaves 0, not
    // the caller's old value.
    PMDint32 v = 7;
    EXPECT_EQ(PMDGetActualPosition(empty, v), PMD_ERR_InterfaceNotInitialized);
    EXPECT_EQ(v, 0);
    // The burst is recorded apart from the ordinary commands in the fake (prpCalls), so its answer
    // to a missing link is checked separately.
    EXPECT_EQ(PMDProdigyPRPBurst(empty), PMD_ERR_InterfaceNotInitialized);
}

TEST(GetVersion, FieldsCutFromBothWords) {
    std::shared_ptr<FakeTransport> fake;
    const auto h = fakeHandle(fake, 0);
    // The first word is cut into four nibbles from the top, 5, 1, 2 and 1. The second gives its
    // high byte, 0, and then its two low nibbles, 3 and 4.
    fake->reply = {0x5121, 0x0034};
    PMDuint16 g, t, n, s, c, ma, mi;
    ASSERT_EQ(PMDGetVersion(h, g, t, n, s, c, ma, mi), 0);
    EXPECT_EQ(std::vector<int>({g, t, n, s, c, ma, mi}), std::vector<int>({5, 1, 2, 1, 0, 3, 4}));
    // The nibbles all differ here, so swapped fields or a wrong shift show up; the first reply
    // holds 1 twice and could hide that. The fields are filled although the call reports a
    // failure.
    fake->reply = {0xFEDC, 0xBA98};
    fake->codes = {PMD_ERR_CommPortRead};
    EXPECT_EQ(PMDGetVersion(h, g, t, n, s, c, ma, mi), PMD_ERR_CommPortRead);
    EXPECT_EQ(std::vector<int>({g, t, n, s, c, ma, mi}),
              std::vector<int>({0xF, 0xE, 0xD, 0xC, 0xBA, 0x9, 0x8}));
}

TEST(ResetAndCheck, InstructionErrorDecidesTheResult) {
    // The pause is a setting shared by the whole program; 0 keeps the six cases quick.
    PMDSetResetCheckPauseMs(0);
    struct Case {
        std::vector<std::uint16_t> codes;  // Reset, then GetInstructionError
        std::uint16_t instructionError;
        std::uint16_t expected;
        // 1 when the reset itself fails, which checks that no query follows it.
        std::size_t calls;
    };
    // Instruction errors 0 and 1 both count as success, and the other codes tried become the
    // result. A link failure takes precedence: its own code is returned, whichever of the two
    // calls it hits.
    const Case cases[] = {
        {{0, 0}, 0, 0, 2},
        {{0, 0}, 1, 0, 2},  // the reset's own report
        // A drive reporting a real fault after the reset is not reset.
        {{0, 0}, 2, 2, 2},
        {{0, 0}, 17, 17, 2},
        {{PMD_ERR_CommPortRead}, 0, PMD_ERR_CommPortRead, 1},  // reset not sent: stop there
        {{0, PMD_ERR_CommPortRead}, 0, PMD_ERR_CommPortRead, 2},
    };
    for (const auto& c : cases) {
        std::shared_ptr<FakeTransport> fake;
        const auto h = fakeHandle(fake, 1);
        fake->codes = {c.codes.begin(), c.codes.end()};
        fake->reply = {c.instructionError};
        EXPECT_EQ(PMDResetAndCheck(h), c.expected) << c.instructionError;
        ASSERT_EQ(fake->calls.size(), c.calls);
        // The reset goes out with axis byte 0, while the query after it keeps the caller's axis
        // and gives 0x01A5.
        EXPECT_EQ(fake->calls[0].words[0], 0x0039);
        // When the reset fails there is no second call to look at.
        if (c.calls > 1) {
            EXPECT_EQ(fake->calls[1].words[0], 0x01A5);
        }
    }
    // Puts a pause back for tests that run later in the same program.
    PMDSetResetCheckPauseMs(100);
}

TEST(ProdigyBurst, PayloadsPerAxisAndFirstFailureReported) {
    // Axis 1 is the odd one out: axes 0 and 2 must send identical payloads.
    for (std::uint16_t axis : {0, 1, 2}) {
        std::shared_ptr<FakeTransport> fake;
        const auto h = fakeHandle(fake, axis);
        EXPECT_EQ(PMDProdigyPRPBurst(h), 0);
        ASSERT_EQ(fake->prpCalls.size(), 4u);
        // The bytes at index 1 and 9 are what changes from message to message; the other nine of
        // the eleven payload bytes are constant.
        const std::uint8_t byte1[] = {0x04, 0x04, 0x02, 0x00};
        const std::uint8_t byte9[] = {0x00, 0x4F, 0x1A, 0x02};
        for (int m = 0; m < 4; ++m) {
            const auto& c = fake->prpCalls[static_cast<std::size_t>(m)];
            EXPECT_EQ(c.action, 7);
            EXPECT_EQ(c.subAction, 2);
            EXPECT_EQ(c.resource, 4);
            EXPECT_EQ(c.address, 0);
            EXPECT_EQ(c.rCt, 4);
            // For axis 1 the four values become 0x24, 0x24, 0x22 and 0x20. The cast brings the int
            // sum back to a byte.
            const std::uint8_t b1 = static_cast<std::uint8_t>(byte1[m] + (axis == 1 ? 0x20 : 0));
            EXPECT_EQ(c.payload, (std::vector<std::uint8_t>{0x00, b1, 0x01, 0x00, 0x00, 0x01, 0x00,
                                                            0x00, 0x00, byte9[m], 0x00}))
                << "axis " << axis << " message " << m;
        }
    }
    // A failing early message is not hidden by a later success.
    std::shared_ptr<FakeTransport> fake;
    const auto h = fakeHandle(fake, 0);
    // The second and third messages fail with different codes. The result must be the earlier one,
    // and the count of 4 shows that the burst goes on to its end after a failure.
    fake->codes = {0, PMD_ERR_CommPortRead, PMD_ERR_CommPortWrite, 0};
    EXPECT_EQ(PMDProdigyPRPBurst(h), PMD_ERR_CommPortRead);
    EXPECT_EQ(fake->prpCalls.size(), 4u);
}
