/*
 * Turns typed drive calls into an opcode plus arguments and hands them to the PMDCmd helper whose
 * signature fits the data: words or a long going out, words or a long coming back. Most functions
 * here are a single forwarding call that returns the helper's code unchanged. The steps added on
 * top are few: the reset is redirected to axis 0, the two position reads are traced, small
 * arguments are packed into words, and the version words are decoded. PMDResetAndCheck chains
 * reset, pause and error read. Its pause is the only mutable state here, shared by all handles and
 * threads.
 */
#include "motion_link/pmd_commands.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "foundations/helpers/printf_text.h"
#include "motion_link/link_trace.h"
#include "motion_link/pmd_texts.h"

namespace zarvik {

namespace op = PMDOpcode;

namespace {

// Atomic because PMDSetResetCheckPauseMs may store from one thread while another is inside
// PMDResetAndCheck. The value is loaded once per check, so a change made during the sleep counts
// from the next check on.
std::atomic<int> gResetCheckPauseMs{100};

// Packs two byte arguments into one packet word, the first in bits 8 to 15. word(0x01, 0x02) gives
// 256 * 1 + 2 = 0x0102. The largest result is 256 * 255 + 255 = 65535, so the cast never drops a
// bit. Swapping the arguments would still compile and send a different selector.
constexpr PMDuint16 word(std::uint8_t high, std::uint8_t low) {
    return static_cast<PMDuint16>(256u * high + low);
}

// fmt must hold exactly two %d, the axis first and the value second; the casts to int make both
// arguments match it. The text is formatted once, so the general trace and the position trace
// receive the same line.
void tracePositionRead(const char* fmt, const PMDAxisHandle& h, PMDint32 value) {
    const std::string text = PrintfText(fmt, static_cast<int>(h.axis), static_cast<int>(value));
    linkTrace(text);
    linkTracePosition(text);
}

}  // namespace

PMDuint16 PMDReset(const PMDAxisHandle& h) {
    // The handle is const and the caller goes on using its own axis, so the axis is changed on a
    // copy. The copy still refers to the same link. Over Ethernet, the exchange recognises the
    // Reset opcode and waits resetWaitMs before it reads the reply.
    PMDAxisHandle whole = h;
    whole.axis = 0;
    return PMDCmd(whole, op::Reset);
}
// Two results must be kept apart: the returned code says whether the exchange worked, while error
// is what the drive itself reports. PMDResetAndCheck needs both.
PMDuint16 PMDGetInstructionError(const PMDAxisHandle& h, PMDuint16& error) {
    return PMDCmdGetWord(h, op::GetInstructionError, error);
}
PMDuint16 PMDSetActualPosition(const PMDAxisHandle& h, PMDint32 position) {
    return PMDCmdLong(h, op::SetActualPosition, position);
}
PMDuint16 PMDSetActualPositionUnits(const PMDAxisHandle& h, PMDuint16 mode) {
    return PMDCmdWord(h, op::SetActualPositionUnits, mode);
}
PMDuint16 PMDGetActualPosition(const PMDAxisHandle& h, PMDint32& position) {
    const auto code = PMDCmdGetLong(h, op::GetActualPosition, position);
    // Traced whatever the code is, so a line in the position trace proves a read was tried, not
    // that it succeeded. The code is kept aside and returned after the trace.
    tracePositionRead("Axis#%d -> Position: %d", h, position);
    return code;
}
PMDuint16 PMDGetPositionError(const PMDAxisHandle& h, PMDint32& error) {
    const auto code = PMDCmdGetLong(h, op::GetPositionError, error);
    // Same path as the position read; only the label in the text tells the two kinds of line
    // apart.
    tracePositionRead("Axis#%d -> Error : %d", h, error);
    return code;
}
PMDuint16 PMDSetPosition(const PMDAxisHandle& h, PMDint32 position) {
    return PMDCmdLong(h, op::SetPosition, position);
}
// The parameter number is the word and the setting is the long. PMDGetPositionLoop takes the same
// parameter number under its own opcode to read the setting back.
PMDuint16 PMDSetPositionLoop(const PMDAxisHandle& h, PMDuint16 parameter, PMDint32 value) {
    return PMDCmdWordLong(h, op::SetPositionLoop, parameter, value);
}
PMDuint16 PMDGetPositionLoop(const PMDAxisHandle& h, PMDuint16 parameter, PMDint32& value) {
    return PMDCmdWordGetLong(h, op::GetPositionLoop, parameter, value);
}
PMDuint16 PMDSetCaptureSource(const PMDAxisHandle& h, PMDuint16 source) {
    return PMDCmdWord(h, op::SetCaptureSource, source);
}
PMDuint16 PMDGetActiveMotorCommand(const PMDAxisHandle& h, PMDuint16& command) {
    return PMDCmdGetWord(h, op::GetActiveMotorCommand, command);
}
// The 8-bit type is widened to a full word, so its high byte goes out as 0. PMDGetMotorType hands
// back the whole word.
PMDuint16 PMDSetMotorType(const PMDAxisHandle& h, std::uint8_t type) {
    return PMDCmdWord(h, op::SetMotorType, type);
}
PMDuint16 PMDGetMotorType(const PMDAxisHandle& h, PMDuint16& type) {
    return PMDCmdGetWord(h, op::GetMotorType, type);
}
PMDuint16 PMDSetSampleTime(const PMDAxisHandle& h, PMDint32 time) {
    return PMDCmdLong(h, op::SetSampleTime, time);
}
PMDuint16 PMDSetEncoderSource(const PMDAxisHandle& h, PMDuint16 source) {
    return PMDCmdWord(h, op::SetEncoderSource, source);
}
PMDuint16 PMDSetPWMFrequency(const PMDAxisHandle& h, PMDuint16 frequency) {
    return PMDCmdWord(h, op::SetPWMFrequency, frequency);
}
PMDuint16 PMDSetCurrentControlMode(const PMDAxisHandle& h, PMDuint16 mode) {
    return PMDCmdWord(h, op::SetCurrentControlMode, mode);
}
PMDuint16 PMDSetOutputMode(const PMDAxisHandle& h, PMDuint16 mode) {
    return PMDCmdWord(h, op::SetOutputMode, mode);
}
PMDuint16 PMDUpdate(const PMDAxisHandle& h) { return PMDCmd(h, op::Update); }
PMDuint16 PMDClearDriveFaultStatus(const PMDAxisHandle& h) {
    return PMDCmd(h, op::ClearDriveFaultStatus);
}
PMDuint16 PMDGetActiveOperatingMode(const PMDAxisHandle& h, PMDuint16& mode) {
    return PMDCmdGetWord(h, op::GetActiveOperatingMode, mode);
}
PMDuint16 PMDGetActivityStatus(const PMDAxisHandle& h, PMDuint16& status) {
    return PMDCmdGetWord(h, op::GetActivityStatus, status);
}
PMDuint16 PMDGetActualVelocity(const PMDAxisHandle& h, PMDint32& velocity) {
    return PMDCmdGetLong(h, op::GetActualVelocity, velocity);
}
PMDuint16 PMDSetCommutationMode(const PMDAxisHandle& h, PMDuint16 mode) {
    return PMDCmdWord(h, op::SetCommutationMode, mode);
}
PMDuint16 PMDSetPhaseCounts(const PMDAxisHandle& h, PMDuint16 counts) {
    return PMDCmdWord(h, op::SetPhaseCounts, counts);
}
PMDuint16 PMDSetPhasePrescale(const PMDAxisHandle& h, PMDuint16 prescale) {
    return PMDCmdWord(h, op::SetPhasePrescale, prescale);
}
PMDuint16 PMDGetPhasePrescale(const PMDAxisHandle& h, PMDuint16& prescale) {
    return PMDCmdGetWord(h, op::GetPhasePrescale, prescale);
}
PMDuint16 PMDSetPhaseCorrectionMode(const PMDAxisHandle& h, PMDuint16 mode) {
    return PMDCmdWord(h, op::SetPhaseCorrectionMode, mode);
}
PMDuint16 PMDSetPhaseInitializeMode(const PMDAxisHandle& h, PMDuint16 mode) {
    return PMDCmdWord(h, op::SetPhaseInitializeMode, mode);
}
PMDuint16 PMDSetPhaseInitializeTime(const PMDAxisHandle& h, PMDuint16 cycles) {
    return PMDCmdWord(h, op::SetPhaseInitializeTime, cycles);
}
PMDuint16 PMDInitializePhase(const PMDAxisHandle& h) { return PMDCmd(h, op::InitializePhase); }
PMDuint16 PMDGetPhaseAngle(const PMDAxisHandle& h, PMDuint16& angle) {
    return PMDCmdGetWord(h, op::GetPhaseAngle, angle);
}
PMDuint16 PMDSetPhaseAngle(const PMDAxisHandle& h, PMDuint16 angle) {
    return PMDCmdWord(h, op::SetPhaseAngle, angle);
}
PMDuint16 PMDGetPhaseOffset(const PMDAxisHandle& h, PMDuint16& offset) {
    return PMDCmdGetWord(h, op::GetPhaseOffset, offset);
}
// Both words are 16-bit, so the compiler can't catch a swap: a is passed first, b second.
PMDuint16 PMDSetEncoderToStepRatio(const PMDAxisHandle& h, PMDuint16 a, PMDuint16 b) {
    return PMDCmdTwoWords(h, op::SetEncoderToStepRatio, a, b);
}
PMDuint16 PMDSetOperatingMode(const PMDAxisHandle& h, PMDuint16 mode) {
    return PMDCmdWord(h, op::SetOperatingMode, mode);
}
// The command is an unsigned word. A negative number passed here is converted modulo 65536, so
// -100 goes out as 65436, the same 16 bits as the signed value.
PMDuint16 PMDSetMotorCommand(const PMDAxisHandle& h, PMDuint16 command) {
    return PMDCmdWord(h, op::SetMotorCommand, command);
}
PMDuint16 PMDGetCaptureValue(const PMDAxisHandle& h, PMDint32& value) {
    return PMDCmdGetLong(h, op::GetCaptureValue, value);
}
// The two bytes share the first word and c is the second: a = 1, b = 2, c = 500 sends 0x0102, then
// 500. PMDGetCurrentLoopValue packs its own a and b the same way.
PMDuint16 PMDSetCurrentLoop(const PMDAxisHandle& h, std::uint8_t a, std::uint8_t b, PMDuint16 c) {
    return PMDCmdTwoWords(h, op::SetCurrentLoop, word(a, b), c);
}
// Same layout as PMDSetCurrentLoop, under the FOC opcode.
PMDuint16 PMDSetFOC(const PMDAxisHandle& h, std::uint8_t a, std::uint8_t b, PMDuint16 c) {
    return PMDCmdTwoWords(h, op::SetFOC, word(a, b), c);
}
PMDuint16 PMDSetMotorLimit(const PMDAxisHandle& h, PMDuint16 limit) {
    return PMDCmdWord(h, op::SetMotorLimit, limit);
}
PMDuint16 PMDSetMotorBias(const PMDAxisHandle& h, PMDuint16 bias) {
    return PMDCmdWord(h, op::SetMotorBias, bias);
}
PMDuint16 PMDSetAcceleration(const PMDAxisHandle& h, PMDint32 acceleration) {
    return PMDCmdLong(h, op::SetAcceleration, acceleration);
}
PMDuint16 PMDSetDeceleration(const PMDAxisHandle& h, PMDint32 deceleration) {
    return PMDCmdLong(h, op::SetDeceleration, deceleration);
}
PMDuint16 PMDGetAcceleration(const PMDAxisHandle& h, PMDint32& acceleration) {
    return PMDCmdGetLong(h, op::GetAcceleration, acceleration);
}
PMDuint16 PMDGetDeceleration(const PMDAxisHandle& h, PMDint32& deceleration) {
    return PMDCmdGetLong(h, op::GetDeceleration, deceleration);
}
PMDuint16 PMDSetVelocity(const PMDAxisHandle& h, PMDint32 velocity) {
    return PMDCmdLong(h, op::SetVelocity, velocity);
}
PMDuint16 PMDGetVelocity(const PMDAxisHandle& h, PMDint32& velocity) {
    return PMDCmdGetLong(h, op::GetVelocity, velocity);
}
PMDuint16 PMDSetPositionErrorLimit(const PMDAxisHandle& h, PMDint32 limit) {
    return PMDCmdLong(h, op::SetPositionErrorLimit, limit);
}
PMDuint16 PMDSetStartVelocity(const PMDAxisHandle& h, PMDint32 velocity) {
    return PMDCmdLong(h, op::SetStartVelocity, velocity);
}
PMDuint16 PMDSetBusVoltageLimits(const PMDAxisHandle& h, PMDuint16 a, PMDuint16 b) {
    return PMDCmdTwoWords(h, op::SetBusVoltageLimits, a, b);
}
PMDuint16 PMDClearPositionError(const PMDAxisHandle& h) { return PMDCmd(h, op::ClearPositionError); }
PMDuint16 PMDSetHoldingCurrent(const PMDAxisHandle& h, PMDuint16 a, PMDuint16 b) {
    return PMDCmdTwoWords(h, op::SetHoldingCurrent, a, b);
}
PMDuint16 PMDSetProfileMode(const PMDAxisHandle& h, PMDuint16 mode) {
    return PMDCmdWord(h, op::SetProfileMode, mode);
}
PMDuint16 PMDGetCommandedVelocity(const PMDAxisHandle& h, PMDint32& velocity) {
    return PMDCmdGetLong(h, op::GetCommandedVelocity, velocity);
}
PMDuint16 PMDGetCommandedAcceleration(const PMDAxisHandle& h, PMDint32& acceleration) {
    return PMDCmdGetLong(h, op::GetCommandedAcceleration, acceleration);
}
// The mask is passed on bit for bit, with no inversion here, so the caller must already use the
// polarity the drive expects.
PMDuint16 PMDResetEventStatus(const PMDAxisHandle& h, PMDuint16 mask) {
    return PMDCmdWord(h, op::ResetEventStatus, mask);
}
PMDuint16 PMDGetEventStatus(const PMDAxisHandle& h, PMDuint16& status) {
    return PMDCmdGetWord(h, op::GetEventStatus, status);
}
PMDuint16 PMDSetSignalSense(const PMDAxisHandle& h, PMDuint16 sense) {
    return PMDCmdWord(h, op::SetSignalSense, sense);
}
PMDuint16 PMDGetSignalSense(const PMDAxisHandle& h, PMDuint16& sense) {
    return PMDCmdGetWord(h, op::GetSignalSense, sense);
}
PMDuint16 PMDGetSignalStatus(const PMDAxisHandle& h, PMDuint16& status) {
    return PMDCmdGetWord(h, op::GetSignalStatus, status);
}
PMDuint16 PMDGetDriveStatus(const PMDAxisHandle& h, PMDuint16& status) {
    return PMDCmdGetWord(h, op::GetDriveStatus, status);
}
PMDuint16 PMDGetCommandedPosition(const PMDAxisHandle& h, PMDint32& position) {
    return PMDCmdGetLong(h, op::GetCommandedPosition, position);
}
PMDuint16 PMDSetJerk(const PMDAxisHandle& h, PMDint32 jerk) { return PMDCmdLong(h, op::SetJerk, jerk); }
PMDuint16 PMDSetTrackingWindow(const PMDAxisHandle& h, PMDuint16 window) {
    return PMDCmdWord(h, op::SetTrackingWindow, window);
}
PMDuint16 PMDGetBusVoltage(const PMDAxisHandle& h, PMDuint16& voltage) {
    return PMDCmdGetWord(h, op::GetBusVoltage, voltage);
}
PMDuint16 PMDGetPositionLoopValue(const PMDAxisHandle& h, PMDuint16 node, PMDint32& value) {
    return PMDCmdWordGetLong(h, op::GetPositionLoopValue, node, value);
}
// A read that also sends data: the packed selector goes out in the request and the 32-bit value
// comes back in the reply.
PMDuint16 PMDGetCurrentLoopValue(const PMDAxisHandle& h, std::uint8_t a, std::uint8_t b,
                                 PMDint32& value) {
    return PMDCmdWordGetLong(h, op::GetCurrentLoopValue, word(a, b), value);
}
PMDuint16 PMDGetFOCValue(const PMDAxisHandle& h, std::uint8_t a, std::uint8_t b, PMDint32& value) {
    return PMDCmdWordGetLong(h, op::GetFOCValue, word(a, b), value);
}
PMDuint16 PMDGetTemperature(const PMDAxisHandle& h, PMDuint16& temperature) {
    return PMDCmdGetWord(h, op::GetTemperature, temperature);
}
PMDuint16 PMDSetEventAction(const PMDAxisHandle& h, PMDuint16 event, PMDuint16 action) {
    return PMDCmdTwoWords(h, op::SetEventAction, event, action);
}
// The register number sits in the high byte of the first word with the low byte 0, so register 4
// goes out as 0x0400. The two masks follow as full words, selection before sense.
PMDuint16 PMDSetAxisOutMask(const PMDAxisHandle& h, std::uint8_t sourceRegister,
                            PMDuint16 selectionMask, PMDuint16 senseMask) {
    return PMDCmdThreeWords(h, op::SetAxisOutMask, word(sourceRegister, 0), selectionMask,
                            senseMask);
}
// The bool is spelled out as 1 or 0 because the packet carries a word.
PMDuint16 PMDSetMotionCompleteMode(const PMDAxisHandle& h, bool mode) {
    return PMDCmdWord(h, op::SetMotionCompleteMode, mode ? 1 : 0);
}
PMDuint16 PMDSetSettleTime(const PMDAxisHandle& h, PMDuint16 cycles) {
    return PMDCmdWord(h, op::SetSettleTime, cycles);
}
PMDuint16 PMDSetSettleWindow(const PMDAxisHandle& h, PMDuint16 window) {
    return PMDCmdWord(h, op::SetSettleWindow, window);
}
// In all five buffer calls the buffer number is the word that goes first, and the 32-bit quantity
// is either the long sent after it or, for the read, the long returned.
PMDuint16 PMDBufferWrite(const PMDAxisHandle& h, PMDuint16 buffer, PMDint32 value) {
    return PMDCmdWordLong(h, op::BufferWrite, buffer, value);
}
PMDuint16 PMDBufferRead(const PMDAxisHandle& h, PMDuint16 buffer, PMDint32& value) {
    return PMDCmdWordGetLong(h, op::BufferRead, buffer, value);
}
PMDuint16 PMDBufferSetLength(const PMDAxisHandle& h, PMDuint16 buffer, PMDint32 length) {
    return PMDCmdWordLong(h, op::BufferSetLength, buffer, length);
}
PMDuint16 PMDBufferSetReadIndex(const PMDAxisHandle& h, PMDuint16 buffer, PMDint32 index) {
    return PMDCmdWordLong(h, op::BufferSetReadIndex, buffer, index);
}
PMDuint16 PMDBufferSetWriteIndex(const PMDAxisHandle& h, PMDuint16 buffer, PMDint32 index) {
    return PMDCmdWordLong(h, op::BufferSetWriteIndex, buffer, index);
}
// Sends w and v as given under opcode 0x21; no range is checked and no unit is converted.
PMDuint16 PMDSetOpcode21(const PMDAxisHandle& h, PMDuint16 w, PMDint32 v) {
    return PMDCmdWordLong(h, op::SetOpcode21, w, v);
}

// The text is dropped here, yet callers still build it before the call, so the PMDErrorText
// lookups in PMDResetAndCheck do run on a failure.
void PMDTrace(const std::string&) {}

// Applies to every handle in the process. With 0 or a negative value the sleep returns at once and
// the error read follows the reset directly.
void PMDSetResetCheckPauseMs(int ms) { gResetCheckPauseMs = ms; }

// Returns 0 only if both exchanges worked and the drive reports nothing worse than the reset
// itself. The calling thread is blocked for the whole pause.
PMDuint16 PMDResetAndCheck(const PMDAxisHandle& h) {
    auto code = PMDReset(h);
    // If the reset was not acknowledged there is nothing to verify, so the link's code goes back
    // without the pause or a second command.
    if (code != PMD_NOERROR) {
        PMDTrace("Error: " + PMDErrorText(code));
        return code;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(gResetCheckPauseMs.load()));
    // Starts at 0 so that the status text further down has a defined value even if the read fails
    // before storing one.
    PMDuint16 instructionError = 0;
    // Asked through h, hence on the caller's own axis, although the reset itself went to axis 0.
    code = PMDGetInstructionError(h, instructionError);
    // Traced: code 0 with instruction error 0 or 1 returns 0; code 0 with instruction error 5
    // falls through and returns 5; a failed read falls through whatever the instruction error
    // holds.
    if (code == PMD_NOERROR &&
        (instructionError == PMD_NOERROR || instructionError == PMD_ERR_ProcessorReset)) {
        return PMD_NOERROR;
    }
    PMDTrace("Error: " + PMDErrorText(code) + "\\");
    PMDTrace("Status: " + PMDErrorText(instructionError) + "\\");
    // The link's code takes precedence, since the instruction error means nothing when its read
    // failed. One of the two is nonzero at this point, so a failure can't come back as 0.
    return code != PMD_NOERROR ? code : instructionError;
}

// Cuts the words from the top bits down; each bit lands in exactly one field. With w0 = 0x5123 and
// w1 = 0x0134 the result is generation 5, motorType 1, numberAxes 2, special_and_chip_count 3,
// custom 1, major 3, minor 4.
PMDVersion PMDDecodeVersion(PMDuint16 w0, PMDuint16 w1) {
    PMDVersion v;
    v.generation = (w0 >> 12) & 0xF;
    v.motorType = (w0 >> 8) & 0xF;
    v.numberAxes = (w0 >> 4) & 0xF;
    v.special_and_chip_count = w0 & 0xF;
    // Takes a whole byte, 0 to 255, where the other fields are 4 bits wide and stop at 15.
    v.custom = (w1 >> 8) & 0xFF;
    v.major = (w1 >> 4) & 0xF;
    v.minor = w1 & 0xF;
    return v;
}

PMDuint16 PMDGetVersion(const PMDAxisHandle& h, PMDuint16& generation, PMDuint16& motorType,
                        PMDuint16& numberAxes, PMDuint16& special_and_chip_count,
                        PMDuint16& custom, PMDuint16& major, PMDuint16& minor) {
    // Both words start at 0 because they are decoded even when the read fails, and decoding must
    // not touch unset memory.
    PMDuint16 w0 = 0;
    PMDuint16 w1 = 0;
    const auto code = PMDCmdGetTwoWords(h, op::GetVersion, w0, w1);
    // Decoded without testing code first, so all seven outputs are assigned on every path. A
    // caller must test the code to tell a real version from leftover zeros.
    const auto v = PMDDecodeVersion(w0, w1);
    generation = v.generation;
    motorType = v.motorType;
    numberAxes = v.numberAxes;
    special_and_chip_count = v.special_and_chip_count;
    custom = v.custom;
    major = v.major;
    minor = v.minor;
    return code;
}

}  // namespace zarvik
