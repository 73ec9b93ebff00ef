/*
 * Checks the two lookups that turn drive codes into text, one for opcode names and one for error
 * messages. The opcode names are compared with a list kept as raw text and cut up by a regular
 * expression, the error messages with a map written out in the test. Both lookups are walked over
 * their entire input range, 256 opcodes and 65536 codes, so the answers for values without an
 * entry are pinned as firmly as the entries themselves.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "motion_link/pmd_texts.h"

using namespace zarvik;

namespace {

// The drive tools' opcode names, written out as the list they publish, so the
// lookup is checked against text parsed independently of its own table.
const char* const kPublishedNames = R"NAMES(
0x00 "NoOperation"; 0x01 "GetID"; 0x02 "SetMotorType"; 0x03 "GetMotorType"; 
0x04 "SetBiQuadCoefficient"; 0x05 "GetBiQuadCoefficient"; 0x06 "SetMotorLimit"; 
0x07 "GetMotorLimit"; 0x08 "SetAuxiliaryEncoderSource"; 0x09 "GetAuxiliaryEncoderSource"; 
0x0A "SetSPIMode"; 0x0B "GetSPIMode"; 0x0C "SetPWMFrequency"; 0x0D "GetPWMFrequency"; 
0x0E "GetDriveStatus"; 0x0F "SetMotorBias"; 0x10 "SetPosition"; 0x11 "SetVelocity"; 
0x12 "SetCANMode"; 0x13 "SetJerk"; 0x14 "SetGearRatio"; 0x15 "GetCANMode"; 0x1A "Update"; 
0x1B "SetOverTemperatureLimit"; 0x1C "GetOverTemperatureLimit"; 
0x1D "GetCommandedPosition"; 0x1E "GetCommandedVelocity"; 0x25 "SetKp"; 0x26 "SetKi"; 
0x27 "SetKd"; 0x2B "SetKvff"; 0x2C "GetPhaseAngle"; 0x2D "GetMotorBias"; 
0x2E "RestoreOperatingMode"; 0x2F "SetInterruptMask"; 0x31 "GetEventStatus"; 
0x32 "SetBreakpointUpdateMask"; 0x33 "GetBreakpointUpdateMask"; 0x34 "ResetEventStatus"; 
0x36 "GetCaptureValue"; 0x37 "GetActualPosition"; 0x39 "Reset"; 
0x3A "GetActiveMotorCommand"; 0x3B "SetSampleTime"; 0x3C "GetSampleTime"; 0x3E "GetTime"; 
0x40 "GetBusVoltage "; 0x41 "SetCurrentFoldback"; 0x42 "GetCurrentFoldback"; 
0x43 "SetCurrentControlMode"; 0x44 "GetCurrentControlMode"; 0x45 "SetAxisOutMask"; 
0x46 "GetAxisOutMask"; 0x47 "ClearPositionError"; 0x48 "SetEventAction"; 
0x49 "GetEventAction"; 0x4A "GetPosition"; 0x4B "GetVelocity"; 0x4C "GetAcceleration"; 
0x4D "SetActualPosition"; 0x50 "GetKp"; 0x51 "GetKi"; 0x52 "GetKd"; 0x53 "GetTemperature"; 
0x54 "GetKvff"; 0x55 "GetPositionLoopValue"; 0x56 "GetInterruptMask"; 
0x57 "GetActiveOperatingMode"; 0x58 "GetJerk"; 0x59 "GetGearRatio"; 0x5A "GetFOCValue"; 
0x5B "MultiUpdate"; 0x5E "SetHoldingCurrent"; 0x5F "GetHoldingCurrent"; 
0x60 "GetBusVoltageLimits"; 0x62 "SetBusVoltageLimits"; 0x65 "SetOperatingMode"; 
0x66 "GetOperatingMode"; 0x67 "SetPositionLoop"; 0x68 "GetPositionLoop"; 
0x69 "GetMotorCommand"; 0x6A "SetStartVelocity"; 0x6B "GetStartVelocity"; 
0x6C "ClearDriveFaultStatus"; 0x6D "GetDriveFaultStatus"; 0x6E "GetOutputMode"; 
0x71 "GetCurrentLoopValue"; 0x72 "SetPhaseInitializeTime"; 0x73 "SetCurrentLoop"; 
0x74 "GetCurrentLoop"; 0x75 "SetPhaseCounts"; 0x76 "SetPhaseOffset"; 
0x77 "SetMotorCommand"; 0x7A "InitializePhase"; 0x7B "GetPhaseOffset"; 
0x7C "GetPhaseInitializeTime"; 0x7D "GetPhaseCounts"; 0x80 "SetLimitSwitchMode"; 
0x81 "GetLimitSwitchMode"; 0x82 "WriteIO"; 0x83 "ReadIO"; 0x84 "SetPhaseAngle"; 
0x87 "SetAxisMode"; 0x88 "GetAxisMode"; 0x89 "SetDefault"; 0x8A "GetDefault"; 
0x8B "SetSerialPortMode"; 0x8C "GetSerialPortMode"; 0x8D "SetEncoderModulus"; 
0x8E "GetEncoderModulus"; 0x8F "GetVersion"; 0x90 "SetAcceleration"; 
0x91 "SetDeceleration"; 0x92 "GetDeceleration"; 0x93 "SetKaff "; 0x94 "GetKaff"; 
0x95 "SetIntegrationLimit"; 0x96 "GetIntegrationLimit"; 0x97 "SetPositionErrorLimit"; 
0x98 "GetPositionErrorLimit"; 0x99 "GetPositionError"; 0x9A "GetIntegral"; 
0x9B "GetDerivative"; 0x9C "SetDerivativeTime"; 0x9D "GetDerivativeTime"; 0x9E "SetKout"; 
0x9F "GetKout"; 0xA0 "SetProfileMode"; 0xA1 "GetProfileMode"; 0xA2 "SetSignalSense"; 
0xA3 "GetSignalSense"; 0xA4 "GetSignalStatus"; 0xA5 "GetInstructionError"; 
0xA6 "GetActivityStatus"; 0xA7 "GetCommandedAcceleration"; 0xA8 "SetTrackingWindow"; 
0xA9 "GetTrackingWindow"; 0xAA "SetSettleTime"; 0xAB "GetSettleTime"; 
0xAC "ClearInterrupt"; 0xAD "GetActualVelocity "; 0xAE "SetGearMaster"; 
0xAF "GetGearMaster"; 0xBC "SetSettleWindow"; 0xBD "GetSettleWindow"; 
0xBE "SetActualPositionUnits"; 0xBF "GetActualPositionUnits"; 0xCE "GetStepRange"; 
0xCF "SetStepRange"; 0xD0 "SetStopMode"; 0xD1 "GetStopMode"; 0xD2 "SetAutoStopMode"; 
0xD3 "GetAutoStopMode"; 0xD4 "SetBreakpoint"; 0xD5 "GetBreakpoint"; 
0xD6 "SetBreakpointValue"; 0xD7 "GetBreakpointValue"; 0xD8 "SetCaptureSource"; 
0xD9 "GetCaptureSource"; 0xDA "SetEncoderSource"; 0xDB "GetEncoderSource"; 
0xDC "SetMotorMode"; 0xDD "GetMotorMode"; 0xDE "SetEncoderToStepRatio"; 
0xDF "GetEncoderToStepRatio"; 0xE0 "SetOutputMode"; 0xE1 "GetInterruptAxis"; 
0xE2 "SetCommutationMode"; 0xE3 "GetCommutationMode"; 0xE4 "SetPhaseInitializeMode"; 
0xE5 "PGetPhaseInitializeMode"; 0xE6 "SetPhasePrescale"; 0xE7 "GetPhasePrescale"; 
0xE8 "SetPhaseCorrectionMod"; 0xE9 "GetPhaseCorrectionMode"; 0xEA "PGetPhaseCommand"; 
0xEB "SetMotionCompleteMode"; 0xEC "GetMotionCompleteMode"; 0xED "SetAxisOutSource"; 
0xEE "GetAxisOutSource"; 0xEF "ReadAnalog"; 0xF2 "GetSynchronizationMode"; 
0xF3 "GetSynchronizationMode"; 0xF5 "AdjustActualPosition"; 0xF6 "SetFOC"; 0xF7 "GetFOC"; 
0xF8 "GetChecksum"; 0xF9 "SetUpdateMask"; 0xFA "GetUpdateMask"; 0xFB "SetFaultOutMask"; 
0xFC "GetFaultOutMask".
)NAMES";

// Turns the raw list into a map from opcode to name. An opcode listed twice would keep its last
// name and make the map smaller, which the size check in the calling test would notice.
std::map<int, std::string> publishedNames() {
    std::map<int, std::string> names;
    // Captures two upper-case hex digits and then everything up to the closing quote, so a
    // trailing blank as in "GetBusVoltage " is kept. The search skips the separators and line
    // breaks between entries. The delimiter re is needed because the pattern itself contains a
    // parenthesis followed by a quote, which would end a plain raw string.
    const std::regex entry(R"re(0x([0-9A-F]{2}) "([^"]*)")re");
    // The iterator and its matches point into this string, so it must be a named object that
    // outlives the loop.
    const std::string text = kPublishedNames;
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it) {
        // The 0x prefix is outside the capture, hence the explicit base: "4D" in base 16 gives 77.
        names[std::stoi((*it)[1].str(), nullptr, 16)] = (*it)[2].str();
    }
    return names;
}

}  // namespace

TEST(OpcodeText, EveryOpcodeIsNamedEmptyOrUnknown) {
    const auto names = publishedNames();
    // Checks the parser before the lookup. Entries missed by the pattern would otherwise be
    // counted as unknown opcodes, and the failures would point at the wrong side.
    ASSERT_EQ(names.size(), 191u);
    int named = 0, empty = 0, unknown = 0;
    for (int op = 0; op < 256; ++op) {
        const auto text = PMDOpcodeText(static_cast<std::uint8_t>(op));
        char unknownText[32];
        // Upper-case hex followed by h, so 0x16 gives "Inconnue (16h)". The longest text has 14
        // characters and fits the buffer with room to spare.
        std::snprintf(unknownText, sizeof unknownText, "Inconnue (%Xh)", op);
        // The list is asked first, so the ranges in the next branch concern opcodes that it leaves
        // out.
        if (const auto it = names.find(op); it != names.end()) {
            EXPECT_EQ(text, it->second) << "opcode " << op;
            ++named;
        } else if ((op >= 0xB0 && op <= 0xBB) || (op >= 0xC0 && op <= 0xCB)) {
            // Two runs of 12 opcodes give an empty string instead of the unknown text. Commands
            // such as 0xC8 belong here, so an empty answer does not mean that the opcode is
            // unused.
            EXPECT_EQ(text, "") << "opcode " << op;
            ++empty;
        } else {
            // Whatever remains must give the unknown text, for instance 0xCC and 0xCD, which lie
            // just past the second run.
            EXPECT_EQ(text, unknownText);
            ++unknown;
        }
    }
    // 191 + 24 + 41 = 256, so the three groups cover the whole byte. The totals also catch an edit
    // that moves an opcode from one group to another in both the list and the lookup.
    EXPECT_EQ(named, 191);
    EXPECT_EQ(empty, 24);
    EXPECT_EQ(unknown, 41);
}

TEST(OpcodeText, OddNamesKeptAsPublished) {
    // Three names end in a blank, 0xE8 lacks its last letter, 0xE5 has a P in front, and 0xF2 and
    // 0xF3 share one name. The comparison is exact, so tidying any of them breaks the test. Opcode
    // 0x21 has a command wrapper but no name in the list, and so takes the unknown text.
    const std::pair<int, const char*> cases[] = {
        {0x40, "GetBusVoltage "},  {0x93, "SetKaff "},       {0xAD, "GetActualVelocity "},
        {0xE8, "SetPhaseCorrectionMod"}, {0xE5, "PGetPhaseInitializeMode"},
        {0xF2, "GetSynchronizationMode"}, {0xF3, "GetSynchronizationMode"},
        {0x21, "Inconnue (21h)"}, {0x16, "Inconnue (16h)"}, {0xFF, "Inconnue (FFh)"},
        {0xC8, ""}, {0x00, "NoOperation"},
    };
    for (const auto& [op, text] : cases) {
        EXPECT_EQ(PMDOpcodeText(static_cast<std::uint8_t>(op)), text) << op;
    }
}

TEST(ErrorText, WholeTableAndUndefinedCodes) {
    // The codes form two groups, 0 to 17 and 32721 to 32767, both with gaps. A code in a gap, such
    // as 6, 10 or 15, must give the undefined text just like one far outside.
    const std::map<int, std::string> table = {
        {0, "No Error"}, {1, "Processor Reset"}, {2, "Invalid Instruction"}, {3, "Invalid Axis"},
        {4, "Invalid Data Parameter"}, {5, "Trace Currently Running"}, {7, "Block Out of Bounds"},
        {8, "Zero Length Trace Buffer"}, {9, "Invalid Checksum"},
        {11, "Invalid Negative Value for Profile Mode"},
        {12, "Invalid Parameter Change for Profile Mode"},
        {13, "Invalid Move with Limit Event Pending"}, {14, "Invalid Move into Limit"},
        {16, "Invalid Operating Mode Restore"}, {17, "Command Not Valid in this Operating Mode"},
        {32721, "Not Connected"}, {32722, "Device Not Responding"}, {32723, "Comm Port Read"},
        {32724, "Comm Port Write"}, {32731, "Invalid Serial Port"},
        {32735, "Interface Not Initialized"}, {32736, "Cannot Open Windows Driver"},
        {32737, "Windows Driver Error"}, {32738, "DPRAM not supported"},
        {32739, "Error accessing DPRAM"}, {32764, "Communication Error"},
        {32765, "Communication Timeout Error"}, {32766, "Checksum Error"}, {32767, "Command Error"},
    };
    // Runs through each value a 16-bit code can take. The counter is an int because a 16-bit one
    // would wrap from 65535 to 0 and the loop would never end.
    for (int code = 0; code < 65536; ++code) {
        const auto it = table.find(code);
        const std::string expected = it != table.end() ? it->second : "Undefined error occurred";
        // Fatal, so a broken fallback stops at the first wrong code instead of reporting tens of
        // thousands of them.
        ASSERT_EQ(PMDErrorText(static_cast<std::uint16_t>(code)), expected) << code;
    }
}
