/*
 * Pairs the 8-bit opcodes with calls whose parameter types fix the width of the data: values go in
 * by value, results come back through references. The handle selects both the axis and the link,
 * so calls on different axes can share one connection. Above the plain calls stand two composed
 * ones: PMDResetAndCheck, built from PMDReset, a pause and PMDGetInstructionError, and
 * PMDGetVersion, which passes its raw words through PMDDecodeVersion. The pause length is one
 * process-wide setting, not part of a handle.
 */
#pragma once
// The drive's Magellan commands used by the system, one typed call each.
// Every call sends one packet on the handle's link and returns the link's
// 16-bit code (0 for success); values read back are meaningful only with 0.
// Nothing here raises: the drive object turns codes into errors.
#include <cstdint>
#include <string>

#include "motion_link/pmd_handle.h"

namespace zarvik {

namespace PMDOpcode {
// Listed by ascending value. A setter's number does not give its getter's: motor type is 0x02 and
// 0x03, but velocity is 0x11 and 0x4B. The Ethernet link derives the expected reply size from the
// opcode and rejects a reply that does not echo it, so a wrong number here fails the exchange or
// runs another command. That link also holds its own copy of the Reset value, 0x39, which has to
// stay equal to this one.
inline constexpr std::uint8_t SetMotorType = 0x02, GetMotorType = 0x03, SetMotorLimit = 0x06,
    SetPWMFrequency = 0x0C, GetDriveStatus = 0x0E, SetMotorBias = 0x0F, SetPosition = 0x10,
    SetVelocity = 0x11, SetJerk = 0x13, Update = 0x1A, GetCommandedPosition = 0x1D,
    GetCommandedVelocity = 0x1E, SetOpcode21 = 0x21, GetPhaseAngle = 0x2C, GetEventStatus = 0x31,
    ResetEventStatus = 0x34, GetCaptureValue = 0x36, GetActualPosition = 0x37, Reset = 0x39,
    GetActiveMotorCommand = 0x3A, SetSampleTime = 0x3B, GetBusVoltage = 0x40,
    SetCurrentControlMode = 0x43, SetAxisOutMask = 0x45, ClearPositionError = 0x47,
    SetEventAction = 0x48, GetVelocity = 0x4B, GetAcceleration = 0x4C, SetActualPosition = 0x4D,
    GetTemperature = 0x53, GetPositionLoopValue = 0x55, GetActiveOperatingMode = 0x57,
    GetFOCValue = 0x5A, SetHoldingCurrent = 0x5E, SetBusVoltageLimits = 0x62,
    SetOperatingMode = 0x65, SetPositionLoop = 0x67, GetPositionLoop = 0x68,
    SetStartVelocity = 0x6A, ClearDriveFaultStatus = 0x6C, GetCurrentLoopValue = 0x71,
    SetPhaseInitializeTime = 0x72, SetCurrentLoop = 0x73, SetPhaseCounts = 0x75,
    SetMotorCommand = 0x77, InitializePhase = 0x7A, GetPhaseOffset = 0x7B, SetPhaseAngle = 0x84,
    GetVersion = 0x8F, SetAcceleration = 0x90, SetDeceleration = 0x91, GetDeceleration = 0x92,
    SetPositionErrorLimit = 0x97, GetPositionError = 0x99, SetProfileMode = 0xA0,
    SetSignalSense = 0xA2, GetSignalSense = 0xA3, GetSignalStatus = 0xA4,
    GetInstructionError = 0xA5, GetActivityStatus = 0xA6, GetCommandedAcceleration = 0xA7,
    SetTrackingWindow = 0xA8, SetSettleTime = 0xAA, GetActualVelocity = 0xAD,
    SetSettleWindow = 0xBC, SetActualPositionUnits = 0xBE, BufferSetLength = 0xC2,
    BufferSetWriteIndex = 0xC4, BufferSetReadIndex = 0xC6, BufferWrite = 0xC8, BufferRead = 0xC9,
    SetCaptureSource = 0xD8, SetEncoderSource = 0xDA, SetEncoderToStepRatio = 0xDE,
    SetOutputMode = 0xE0, SetCommutationMode = 0xE2, SetPhaseInitializeMode = 0xE4,
    SetPhasePrescale = 0xE6, GetPhasePrescale = 0xE7, SetPhaseCorrectionMode = 0xE8,
    SetMotionCompleteMode = 0xEB, SetFOC = 0xF6;
}  // namespace PMDOpcode

using PMDuint16 = std::uint16_t;
using PMDint32 = std::int32_t;

// Reset always addresses axis 0: it resets the whole controller.
PMDuint16 PMDReset(const PMDAxisHandle& h);
// Inside a PMDEtherSeries, a read like this one first sends the commands still waiting on that
// thread. A nonzero code may then belong to one of those earlier commands.
PMDuint16 PMDGetInstructionError(const PMDAxisHandle& h, PMDuint16& error);
// Inside a PMDEtherSeries on the same link and thread, a setter such as this is only queued, and
// its 0 means queued, not accepted by the drive. The real result comes from the series' Send or
// from the next read, and whatever still waits when the outermost series ends is dropped.
PMDuint16 PMDSetActualPosition(const PMDAxisHandle& h, PMDint32 position);
PMDuint16 PMDSetActualPositionUnits(const PMDAxisHandle& h, PMDuint16 mode);
// The two position reads also write their value to the position trace.
PMDuint16 PMDGetActualPosition(const PMDAxisHandle& h, PMDint32& position);
// Note the two meanings of error: the reference receives a position difference, while failure of
// the call shows only in the returned code.
PMDuint16 PMDGetPositionError(const PMDAxisHandle& h, PMDint32& error);
PMDuint16 PMDSetPosition(const PMDAxisHandle& h, PMDint32 position);
PMDuint16 PMDSetPositionLoop(const PMDAxisHandle& h, PMDuint16 parameter, PMDint32 value);
PMDuint16 PMDGetPositionLoop(const PMDAxisHandle& h, PMDuint16 parameter, PMDint32& value);
PMDuint16 PMDSetCaptureSource(const PMDAxisHandle& h, PMDuint16 source);
// The value arrives as an unsigned word. To treat it as signed, cast it to std::int16_t: 65436
// then reads as -100.
PMDuint16 PMDGetActiveMotorCommand(const PMDAxisHandle& h, PMDuint16& command);
PMDuint16 PMDSetMotorType(const PMDAxisHandle& h, std::uint8_t type);
PMDuint16 PMDGetMotorType(const PMDAxisHandle& h, PMDuint16& type);
PMDuint16 PMDSetSampleTime(const PMDAxisHandle& h, PMDint32 time);
PMDuint16 PMDSetEncoderSource(const PMDAxisHandle& h, PMDuint16 source);
PMDuint16 PMDSetPWMFrequency(const PMDAxisHandle& h, PMDuint16 frequency);
PMDuint16 PMDSetCurrentControlMode(const PMDAxisHandle& h, PMDuint16 mode);
PMDuint16 PMDSetOutputMode(const PMDAxisHandle& h, PMDuint16 mode);
PMDuint16 PMDUpdate(const PMDAxisHandle& h);
PMDuint16 PMDClearDriveFaultStatus(const PMDAxisHandle& h);
PMDuint16 PMDGetActiveOperatingMode(const PMDAxisHandle& h, PMDuint16& mode);
PMDuint16 PMDGetActivityStatus(const PMDAxisHandle& h, PMDuint16& status);
// Has its own opcode, separate from PMDGetVelocity and PMDGetCommandedVelocity; the three reads
// are not interchangeable.
PMDuint16 PMDGetActualVelocity(const PMDAxisHandle& h, PMDint32& velocity);
PMDuint16 PMDSetCommutationMode(const PMDAxisHandle& h, PMDuint16 mode);
// Limited to 16 bits: a larger int is reduced modulo 65536 on the way in, so 70000 would be sent
// as 4464. The other PMDuint16 parameters behave the same way.
PMDuint16 PMDSetPhaseCounts(const PMDAxisHandle& h, PMDuint16 counts);
PMDuint16 PMDSetPhasePrescale(const PMDAxisHandle& h, PMDuint16 prescale);
PMDuint16 PMDGetPhasePrescale(const PMDAxisHandle& h, PMDuint16& prescale);
PMDuint16 PMDSetPhaseCorrectionMode(const PMDAxisHandle& h, PMDuint16 mode);
PMDuint16 PMDSetPhaseInitializeMode(const PMDAxisHandle& h, PMDuint16 mode);
PMDuint16 PMDSetPhaseInitializeTime(const PMDAxisHandle& h, PMDuint16 cycles);
PMDuint16 PMDInitializePhase(const PMDAxisHandle& h);
PMDuint16 PMDGetPhaseAngle(const PMDAxisHandle& h, PMDuint16& angle);
PMDuint16 PMDSetPhaseAngle(const PMDAxisHandle& h, PMDuint16 angle);
PMDuint16 PMDGetPhaseOffset(const PMDAxisHandle& h, PMDuint16& offset);
PMDuint16 PMDSetEncoderToStepRatio(const PMDAxisHandle& h, PMDuint16 a, PMDuint16 b);
PMDuint16 PMDSetOperatingMode(const PMDAxisHandle& h, PMDuint16 mode);
PMDuint16 PMDSetMotorCommand(const PMDAxisHandle& h, PMDuint16 command);
PMDuint16 PMDGetCaptureValue(const PMDAxisHandle& h, PMDint32& value);
// a and b are single bytes that travel in one word, so an int above 255 is cut before it gets
// here: 256 becomes 0.
PMDuint16 PMDSetCurrentLoop(const PMDAxisHandle& h, std::uint8_t a, std::uint8_t b, PMDuint16 c);
PMDuint16 PMDSetFOC(const PMDAxisHandle& h, std::uint8_t a, std::uint8_t b, PMDuint16 c);
PMDuint16 PMDSetMotorLimit(const PMDAxisHandle& h, PMDuint16 limit);
PMDuint16 PMDSetMotorBias(const PMDAxisHandle& h, PMDuint16 bias);
// Motion values are passed as raw 32-bit integers with no scaling, so the caller converts to the
// drive's units beforehand and back after a read.
PMDuint16 PMDSetAcceleration(const PMDAxisHandle& h, PMDint32 acceleration);
PMDuint16 PMDSetDeceleration(const PMDAxisHandle& h, PMDint32 deceleration);
PMDuint16 PMDGetAcceleration(const PMDAxisHandle& h, PMDint32& acceleration);
PMDuint16 PMDGetDeceleration(const PMDAxisHandle& h, PMDint32& deceleration);
PMDuint16 PMDSetVelocity(const PMDAxisHandle& h, PMDint32 velocity);
PMDuint16 PMDGetVelocity(const PMDAxisHandle& h, PMDint32& velocity);
PMDuint16 PMDSetPositionErrorLimit(const PMDAxisHandle& h, PMDint32 limit);
PMDuint16 PMDSetStartVelocity(const PMDAxisHandle& h, PMDint32 velocity);
// No check is made that a and b are in any particular order or range; they are sent as given.
PMDuint16 PMDSetBusVoltageLimits(const PMDAxisHandle& h, PMDuint16 a, PMDuint16 b);
PMDuint16 PMDClearPositionError(const PMDAxisHandle& h);
PMDuint16 PMDSetHoldingCurrent(const PMDAxisHandle& h, PMDuint16 a, PMDuint16 b);
PMDuint16 PMDSetProfileMode(const PMDAxisHandle& h, PMDuint16 mode);
PMDuint16 PMDGetCommandedVelocity(const PMDAxisHandle& h, PMDint32& velocity);
PMDuint16 PMDGetCommandedAcceleration(const PMDAxisHandle& h, PMDint32& acceleration);
PMDuint16 PMDResetEventStatus(const PMDAxisHandle& h, PMDuint16 mask);
// Only reads. Clearing event bits is a separate command, PMDResetEventStatus, so the status can
// change between the two calls.
PMDuint16 PMDGetEventStatus(const PMDAxisHandle& h, PMDuint16& status);
PMDuint16 PMDSetSignalSense(const PMDAxisHandle& h, PMDuint16 sense);
PMDuint16 PMDGetSignalSense(const PMDAxisHandle& h, PMDuint16& sense);
PMDuint16 PMDGetSignalStatus(const PMDAxisHandle& h, PMDuint16& status);
PMDuint16 PMDGetDriveStatus(const PMDAxisHandle& h, PMDuint16& status);
PMDuint16 PMDGetCommandedPosition(const PMDAxisHandle& h, PMDint32& position);
PMDuint16 PMDSetJerk(const PMDAxisHandle& h, PMDint32 jerk);
PMDuint16 PMDSetTrackingWindow(const PMDAxisHandle& h, PMDuint16 window);
PMDuint16 PMDGetBusVoltage(const PMDAxisHandle& h, PMDuint16& voltage);
PMDuint16 PMDGetPositionLoopValue(const PMDAxisHandle& h, PMDuint16 node, PMDint32& value);
// a and b are inputs that select what is read; only value is written. PMDGetFOCValue follows the
// same pattern.
PMDuint16 PMDGetCurrentLoopValue(const PMDAxisHandle& h, std::uint8_t a, std::uint8_t b,
                                 PMDint32& value);
PMDuint16 PMDGetFOCValue(const PMDAxisHandle& h, std::uint8_t a, std::uint8_t b, PMDint32& value);
PMDuint16 PMDGetTemperature(const PMDAxisHandle& h, PMDuint16& temperature);
PMDuint16 PMDSetEventAction(const PMDAxisHandle& h, PMDuint16 event, PMDuint16 action);
// Takes a plain register number; the shift into the high byte is done inside, so the caller must
// not shift it first.
PMDuint16 PMDSetAxisOutMask(const PMDAxisHandle& h, std::uint8_t sourceRegister,
                            PMDuint16 selectionMask, PMDuint16 senseMask);
PMDuint16 PMDSetMotionCompleteMode(const PMDAxisHandle& h, bool mode);
PMDuint16 PMDSetSettleTime(const PMDAxisHandle& h, PMDuint16 cycles);
PMDuint16 PMDSetSettleWindow(const PMDAxisHandle& h, PMDuint16 window);
// Carries no index: the call names only the buffer and the value. Positions are set separately
// with PMDBufferSetWriteIndex and, for reads, PMDBufferSetReadIndex.
PMDuint16 PMDBufferWrite(const PMDAxisHandle& h, PMDuint16 buffer, PMDint32 value);
PMDuint16 PMDBufferRead(const PMDAxisHandle& h, PMDuint16 buffer, PMDint32& value);
PMDuint16 PMDBufferSetLength(const PMDAxisHandle& h, PMDuint16 buffer, PMDint32 length);
PMDuint16 PMDBufferSetReadIndex(const PMDAxisHandle& h, PMDuint16 buffer, PMDint32 index);
PMDuint16 PMDBufferSetWriteIndex(const PMDAxisHandle& h, PMDuint16 buffer, PMDint32 index);
PMDuint16 PMDSetOpcode21(const PMDAxisHandle& h, PMDuint16 w, PMDint32 v);

// The command layer's message hook; it keeps nothing.
void PMDTrace(const std::string& text);

// Resets the controller and checks it came back: Reset, 100 ms, then the
// instruction error, which must be 0 or 1 (the reset's own report). Any other
// instruction error is returned as the result, so a drive that reports a
// fault after the reset is never taken as reset.
PMDuint16 PMDResetAndCheck(const PMDAxisHandle& h);

// Pause between Reset and the instruction-error read (tests shorten it).
void PMDSetResetCheckPauseMs(int ms);

// Fields are 16 bits wide to match the outputs of PMDGetVersion, though the decoder fills them
// from 4 or 8 bits. A default-constructed value is all zeros, the same as decoding two zero words.
struct PMDVersion {
    PMDuint16 generation = 0;
    PMDuint16 motorType = 0;
    PMDuint16 numberAxes = 0;
    // Kept as one 4-bit value, 0 to 15; the decoder does not split it further.
    PMDuint16 special_and_chip_count = 0;
    PMDuint16 custom = 0;
    PMDuint16 major = 0;
    PMDuint16 minor = 0;
};

// Version fields cut out of the two GetVersion words (w0, then w1).
PMDVersion PMDDecodeVersion(PMDuint16 w0, PMDuint16 w1);

// Reads the drive's version; the fields are written whatever the code.
PMDuint16 PMDGetVersion(const PMDAxisHandle& h, PMDuint16& generation, PMDuint16& motorType,
                        PMDuint16& numberAxes, PMDuint16& special_and_chip_count,
                        PMDuint16& custom, PMDuint16& major, PMDuint16& minor);

}  // namespace zarvik
