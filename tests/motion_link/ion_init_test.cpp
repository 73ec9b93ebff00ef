/*
 * Runs InitializeION against simulated Ethernet and serial drives and compares the commands they
 * recorded, word for word and in order, with a list that expectedInit builds from the model, the
 * reset type and whether the drive kept its parameters. Faults set before the call check the other
 * path: the error text, and a handle left without a transport. Two objects sharing a card check
 * that the link lives until the last of them closes it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "ion_fixture.h"
#include "motion_link/pmd_texts.h"
#include "motion_link/serial/pmd_serial.h"
#include "simulators/drive_serial/serial_drive.h"

using namespace zarvik;
using namespace zarvik::testing;
using sim::SimDriveModel;

namespace {

// The defaulted comparison covers the opcode and all data words, so comparing two lists catches a
// missing, extra, changed or misplaced command.
struct Cmd {
    std::uint8_t op;
    std::vector<std::uint16_t> data;
    bool operator==(const Cmd&) const = default;
};

std::string show(const std::vector<Cmd>& cmds) {
    std::ostringstream s;
    for (const auto& c : cmds) {
        // The cast makes the stream print a number; a std::uint8_t would come out as a character.
        s << std::hex << "0x" << int(c.op) << " [";
        for (auto w : c.data) s << w << " ";
        s << "]\n";
    }
    return s.str();
}

std::vector<Cmd> received(sim::SimulatedDrive& drive, int axis) {
    std::vector<Cmd> out;
    for (const auto& r : drive.history()) {
        if (r.axis == axis) out.push_back({r.opcode, r.data});
    }
    return out;
}

enum class Model { Ion500, Ion3000, Card };

// The initialisation as the drive must receive it, for the settings of
// testAxisSettings(): probes and resets, version, base parameters, then what
// every initialisation ends with.
std::vector<Cmd> expectedInit(Model model, TResetType reset, bool powered, bool secondCardAxis) {
    std::vector<Cmd> e;
    // Base parameters follow a reset: ForceReset decides it at once, NoReset leaves them out, and
    // AutoReset lets the two probes decide. With a drive that kept its gain the list shrinks to
    // the probes, 0x8F and the four closing commands.
    bool writeBase = reset == ForceReset;
    if (reset == AutoReset) {
        e.push_back({0x68, {0}});
        e.push_back({0x68, {0}});
        writeBase = !powered;
    }
    if (writeBase) {
        // The reset is the processor's, so one sent for the second axis would also wipe the first
        // axis's settings. Each reset is paired with 0xA5, which reads the instruction error it
        // left.
        if (!secondCardAxis) {
            for (int i = 0; i < 2; ++i) {
                e.push_back({0x39, {}});
                e.push_back({0xA5, {}});
            }
        }
        e.push_back({0x68, {0}});
    }
    e.push_back({0x8F, {}});
    if (writeBase) {
        const bool card = model == Model::Card;
        if (!card) e.push_back({0x3B, {0, 102}});
        e.push_back({0x0C, {static_cast<std::uint16_t>(card ? 10000 : 20000)}});
        e.push_back({0x02, {0}});
        if (card) {
            e.push_back({0xE0, {6}});
            e.push_back({0x03, {}});
            e.push_back({0x0E, {}});
        }
        e.push_back({0x6C, {}});
        if (card) {
            e.push_back({0xDA, {6}});
            e.push_back({0x21, {0, 0x01FF, 0xFFFF}});
            e.push_back({0x37, {}});
            e.push_back({0x37, {}});
        } else {
            e.push_back({0xD8, {0}});
            e.push_back({0xBE, {0}});
            e.push_back({0xA3, {}});
            e.push_back({0xA2, {0x0001}});  // encoder A inverted, B not
            e.push_back({0xA3, {}});
            e.push_back({0xDA, {0}});
            e.push_back({0xDE, {1, 1}});
        }
        e.push_back({0xA8, {100}});
        // 10 000 us / 102.4 us is 97.66, rounded to 98; on the card 10 000 / 256 is 39.06, rounded
        // to 39.
        e.push_back({0xAA, {static_cast<std::uint16_t>(card ? 39 : 98)}});  // 10 ms in cycles
        e.push_back({0xBC, {50}});
        e.push_back({0x43, {0}});
        if (!card) e.push_back({0xE0, {7}});
        if (model == Model::Ion3000) {
            e.push_back({0x62, {0, 28043}});
            e.push_back({0x62, {1, 4487}});
        } else {
            e.push_back({0x62, {0, 44079}});
            e.push_back({0x62, {1, 8816}});
        }
        e.push_back({0x5E, {0, 32767}});
        e.push_back({0x5E, {1, 32767}});
        // current loop
        e.push_back({0xE2, {0}});
        e.push_back({0x43, {0}});
        e.push_back({0x73, {0x0200, 100}});
        e.push_back({0x73, {0x0201, 20}});
        e.push_back({0x73, {0x0202, 300}});
        e.push_back({0x1A, {}});
        e.push_back({0x6A, {0, 0}});
        // position loop, biquads off
        const std::uint16_t pid[8][2] = {{0, 250}, {0, 10}, {0, 5000}, {0, 1000}, {0, 2}, {0, 65535}, {0, 0}, {0, 0}};
        // The row index is the parameter number, and each row holds the high and low word: 0 to 4
        // carry Kp, Ki, IL, Kd and Dt unchanged, 5 carries Kout scaled so that 100 becomes 65535,
        // and 6 and 7 are zero.
        for (std::uint16_t i = 0; i < 8; ++i) e.push_back({0x67, {i, pid[i][0], pid[i][1]}});
        // Parameters 8 and 15 are the switches of the two biquads. With both at zero the six
        // coefficients behind each are not sent, unlike SetLowPassFilter, which writes all
        // fourteen.
        e.push_back({0x67, {8, 0, 0}});
        e.push_back({0x67, {15, 0, 0}});
        e.push_back({0x1A, {}});
        e.push_back({0x06, {16384}});  // 50 % of 32767, half to even
        e.push_back({0x0F, {0}});
        e.push_back({0x65, {0x0001}});
        e.push_back({0x1A, {}});
        e.push_back({0x48, {0, 0}});
        e.push_back({0x48, {1, 0}});
        e.push_back({0x48, {2, 0}});
        e.push_back({0x48, {4, 5}});
        e.push_back({0xC2, {1, 0, 4}});
    }
    // From here on the commands are sent whatever the reset type, so a drive that kept its
    // parameters gets them too. 10 000 000 / 4 is 2 500 000, or 0x002625A0, split into 0x0026 and
    // 0x25A0.
    e.push_back({0x97, {0x0026, 0x25A0}});  // a quarter of 10 000 000 counts
    e.push_back({0x48, {3, 5}});
    e.push_back({0x36, {}});
    e.push_back({0x34, {0}});
    return e;
}

struct InitCase {
    const char* name;
    SimDriveModel simModel;
    Model model;
    TResetType reset;
    bool powered;  // the drive kept its parameters (AutoReset)
};

class InitSequence : public DriveObjectTest, public ::testing::WithParamInterface<InitCase> {};

}  // namespace

TEST_P(InitSequence, DriveReceivesTheSequenceInOrder) {
    const auto& c = GetParam();
    auto drive = startDrive(c.simModel);
    // A nonzero gain stored before connecting is what the AutoReset probes find; without it the
    // simulator looks like a drive that lost power.
    if (c.powered) drive->withCore([](sim::SimDriveCore& core) { core.axis(0).positionLoop[0] = 250; });
    auto m = makeModule(nAxis1);
    // Both ION models use the same interface type, so the object has to learn from the drive's
    // answers which one it has; FION_Type and FAnneau_Type below check the result.
    const auto link = c.model == Model::Card ? Interf_ETH_ABS_Prodigy : Interf_ETH_ION;
    m->InitializeION(link, drive->endpoint(), 0, "AXE_1", c.reset, nullptr);

    const auto got = received(*drive, 0);
    const auto want = expectedInit(c.model, c.reset, c.powered, false);
    EXPECT_EQ(got, want) << "received:\n" << show(got) << "expected:\n" << show(want);
    EXPECT_EQ(m->ResetOccured, c.reset == ForceReset || (c.reset == AutoReset && !c.powered));
    // The conditional binds looser than &&, so this expects four messages from a card that was
    // reset and none otherwise.
    EXPECT_EQ(drive->resourceMessages(), c.model == Model::Card && m->ResetOccured ? 4 : 0);

    const double cycle = c.model == Model::Card ? 256.0 : 102.4;
    EXPECT_EQ(m->FreqCyc_us, cycle);
    EXPECT_EQ(m->FION_Type, c.model == Model::Ion500 ? ION500 : c.model == Model::Ion3000 ? ION3000 : PRODIGY);
    EXPECT_EQ(m->FAnneau_Type, c.model == Model::Ion500 ? RESD_150 : c.model == Model::Ion3000 ? RESD_209 : RESD_NONE);
    if (c.model == Model::Ion3000) {
        EXPECT_EQ(m->ParamMiscION.MaxVoltsBusDC, m->ResetOccured ? 150.0 : 100.0);
    }
    if (c.model == Model::Ion500 && m->ResetOccured) {
        EXPECT_TRUE(m->ParamMiscION.Encoder_A_dir);
    }
    m->CloseAllComs();
}

// The lambda makes the row's name the test's suffix; GoogleTest requires such names to be distinct
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Drives, InitSequence,
    ::testing::Values(InitCase{"Ion500Forced", SimDriveModel::ION500, Model::Ion500, ForceReset, false},
                      InitCase{"Ion500AutoPowered", SimDriveModel::ION500, Model::Ion500, AutoReset, true},
                      InitCase{"Ion500AutoAfterPowerLoss", SimDriveModel::ION500, Model::Ion500, AutoReset, false},
                      InitCase{"Ion500NoReset", SimDriveModel::ION500, Model::Ion500, NoReset, false},
                      InitCase{"Ion3000Forced", SimDriveModel::ION3000, Model::Ion3000, ForceReset, false},
                      InitCase{"Ion3000AutoPowered", SimDriveModel::ION3000, Model::Ion3000, AutoReset, true},
                      InitCase{"Ion3000AutoAfterPowerLoss", SimDriveModel::ION3000, Model::Ion3000, AutoReset, false},
                      InitCase{"CardForced", SimDriveModel::PRODIGY, Model::Card, ForceReset, false},
                      InitCase{"CardAutoAfterPowerLoss", SimDriveModel::PRODIGY, Model::Card, AutoReset, false}),
    [](const ::testing::TestParamInfo<InitCase>& i) { return std::string(i.param.name); });

// Both axes of a card on one link: the second opens nothing, resets nothing
// and addresses axis 1; each keeps working when the other lets the link go.
TEST_F(DriveObjectTest, TwoAxisCardSharesOneLink) {
    auto drive = startDrive(SimDriveModel::PRODIGY);
    auto first = makeModule(nAxis1, "AXE_1");
    first->InitializeION(Interf_ETH_ABS_Prodigy, drive->endpoint(), 0, "AXE_1", ForceReset, nullptr);
    // Clears the first axis's own initialisation, so an empty list for axis 0 below proves the
    // second object sent nothing to it.
    drive->clearHistory();
    auto second = makeModule(nAxis2, "AXE_2");
    second->InitializeION(Interf_ETH_ABS_Prodigy, drive->endpoint(), 0, "AXE_2", ForceReset,
                          first->GetAxisHandle());
    EXPECT_EQ(drive->connectionsAccepted(), 1);
    EXPECT_TRUE(received(*drive, 0).empty());
    const auto got = received(*drive, 1);
    const auto want = expectedInit(Model::Card, ForceReset, false, true);
    EXPECT_EQ(got, want) << show(got);
    EXPECT_EQ(second->hAxis.axis, 1);

    // 777 is set on axis 1 alone, so reading it back shows both that the link outlived the first
    // close and that the command still goes to the right axis. After the second close nobody holds
    // the link, and the same read has to throw.
    drive->withCore([](sim::SimDriveCore& core) { core.axis(1).position = 777; });
    first->CloseAllComs();
    EXPECT_EQ(second->GetActualPositionEncoders(), 777);
    second->CloseAllComs();
    EXPECT_THROW(second->GetActualPositionEncoders(), EIONError);
}

TEST_F(DriveObjectTest, FailingSecondAxisLeavesTheFirstOnAWorkingLink) {
    auto drive = startDrive(SimDriveModel::PRODIGY);
    auto first = makeModule(nAxis1, "AXE_1");
    first->InitializeION(Interf_ETH_ABS_Prodigy, drive->endpoint(), 0, "AXE_1", ForceReset, nullptr);
    // The first axis is already initialised, so this single dropped reply hits the second one's
    // GetVersion. Injected earlier, it would have failed the wrong object.
    drive->injectFault(sim::SimFault::NoReply, 1, PMDOpcode::GetVersion);
    auto second = makeModule(nAxis2, "AXE_2");
    EXPECT_THROW(second->InitializeION(Interf_ETH_ABS_Prodigy, drive->endpoint(), 0, "AXE_2", ForceReset,
                                       first->GetAxisHandle()),
                 EIONError);
    drive->withCore([](sim::SimDriveCore& core) { core.axis(0).position = 4242; });
    EXPECT_EQ(first->GetActualPositionEncoders(), 4242);
}

TEST_F(DriveObjectTest, InitialisationFailuresGiveTheirTexts) {
    auto drive = startDrive(SimDriveModel::ION500);
    struct Case {
        std::uint8_t opcode;
        sim::SimFault fault;
        std::string text;
    };
    // The brace stays open here; each expected text adds the command name and closes it. The byte
    // counts that follow are those of the reply: 0 received for NoReply, 2 of 4 for ShortReply.
    const std::string prefix = "PMDEther_Send (Magellan), Axis [AXE_1] 127.0.0.1 {";
    const Case cases[] = {
        {PMDOpcode::GetVersion, sim::SimFault::NoReply,
         "[InitModule->AXE_1] : la lecture de la version du système a échoué ! -> " + prefix +
             "GetVersion}: Octets manquants attendus -> 8 recus -> 0"},
        {PMDOpcode::SetSettleWindow, sim::SimFault::ShortReply,
         "[InitModule->AXE_1] : écriture de l'erreur d'établissement a échoué ! -> " + prefix +
             "SetSettleWindow}: Octets manquants attendus -> 4 recus -> 2"},
        {PMDOpcode::SetCurrentLoop, sim::SimFault::NoReply,
         "[SetCurrentLoopPI_PhaseAB->AXE_1] : Ne peut établir les paramètres de la boucle de courant ! -> " +
             prefix + "SetCurrentLoop}: Octets manquants attendus -> 4 recus -> 0"},
        // The second reset must go through; a failing first one is forgiven.
        {PMDOpcode::Reset, sim::SimFault::NoReply, ""},
    };
    for (const auto& c : cases) {
        drive->clearFaults();
        // The count of 1 drops one reply, so in the Reset case the first reset fails and the
        // second is answered.
        drive->injectFault(c.fault, 1, c.opcode);
        auto m = makeModule(nAxis1);
        // An empty text means the call must succeed. A call that returns where a text was due
        // fails at the first check, and one that throws where none was due fails at the comparison
        // in the handler.
        try {
            m->InitializeION(Interf_ETH_ION, drive->endpoint(), 0, "AXE_1", ForceReset, nullptr);
            EXPECT_EQ(c.text, "") << "no failure for opcode " << int(c.opcode);
            m->CloseAllComs();
        } catch (const EIONError& e) {
            EXPECT_EQ(e.what(), c.text);
            EXPECT_FALSE(m->hAxis.transport_data);  // the link was closed
        }
    }
    // Both resets failing end the initialisation.
    drive->injectFault(sim::SimFault::NoReply, 2, PMDOpcode::Reset);
    auto m = makeModule(nAxis1);
    try {
        m->InitializeION(Interf_ETH_ION, drive->endpoint(), 0, "AXE_1", ForceReset, nullptr);
        ADD_FAILURE() << "no failure";
    } catch (const EIONError& e) {
        EXPECT_EQ(std::string(e.what()), "[InitModule->AXE_1] : le reset processeur a échoué ! -> " + prefix +
                                             "Reset}: Octets manquants attendus -> 4 recus -> 0");
    }
}

TEST_F(DriveObjectTest, ResetThatLeavesAnInstructionErrorFailsInitialisation) {
    auto drive = startDrive(SimDriveModel::ION500);
    // The reset itself is answered here; the error shows up in the 0xA5 read that follows it, and
    // is reported with the same opening text as a reset without reply.
    drive->withCore([](sim::SimDriveCore& core) { core.instructionErrorAfterReset = 2; });
    auto m = makeModule(nAxis1);
    try {
        m->InitializeION(Interf_ETH_ION, drive->endpoint(), 0, "AXE_1", ForceReset, nullptr);
        ADD_FAILURE() << "no failure";
    } catch (const EIONError& e) {
        // rfind with position 0 matches at the start alone, so this checks the beginning of the
        // text and leaves the detail after the arrow open.
        EXPECT_EQ(std::string(e.what()).rfind("[InitModule->AXE_1] : le reset processeur a échoué ! -> ", 0), 0u)
            << e.what();
    }
}

TEST_F(DriveObjectTest, LinkFailuresBeforeInitialisation) {
    auto m = makeModule(nAxis1);
    try {
        // No simulator is started: the test counts on nothing listening on port 1, so the
        // connection is refused before any command is sent.
        m->InitializeION(Interf_ETH_ION, "127.0.0.1:1", 0, "AXE_1", ForceReset, nullptr);
        ADD_FAILURE();
    } catch (const EIONError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "[InitModule->AXE_1] : erreur de connexion (êtes vous sur que la monture est alimentée ?) -> "
                  "The attempt to connect was rejected. !");
    }
    EXPECT_FALSE(m->hAxis.transport_data);
}

namespace {

class SerialDriveObject : public DriveObjectTest {
protected:
    // A drive that answers gets a read time long enough for a loaded machine;
    // the failure cases keep a short one so they stay quick.
    void start(int answerSyncFrom, int readBaseMs = 20) {
        sim::SimulatedSerialDrive::Options o;
        o.answerSyncFrom = answerSyncFrom;
        o.clock = [this] { return clockSeconds.load(); };
        drive = std::make_unique<sim::SimulatedSerialDrive>(o);
        drive->start();
        const std::string path = drive->devicePath();
        // The path is captured by value because the resolver is process-wide and is called later,
        // when this function's locals are gone. It ignores the port number, so COM 3 and COM 7
        // both reach the simulator.
        PMDSerial_SetDevicePathResolver([path](std::uint8_t) { return path; });
        PMDSerialTimings t;
        t.readBaseMs = readBaseMs;
        t.readPerByteMs = 0;
        t.resetWaitMs = 0;
        PMDSerial_SetDefaultTimings(t);
    }
    // The resolver is dropped before the simulator, a member destroyed after TearDown, takes its
    // device away. The base part then restores the timings it set itself.
    void TearDown() override {
        PMDSerial_SetDevicePathResolver(nullptr);
        PMDSerial_SetDefaultTimings({});
        DriveObjectTest::TearDown();
    }
    std::unique_ptr<sim::SimulatedSerialDrive> drive;
};

}  // namespace

TEST_F(SerialDriveObject, InitialisationOverTheSerialLine) {
    start(1, 500);
    auto m = makeModule(nAxis1);
    m->InitializeION(Interf_Serie_ION, "", 3, "AXE_1", ForceReset, nullptr);
    std::vector<Cmd> got;
    drive->withCore([&](sim::SimDriveCore& core) {
        for (const auto& r : core.history) got.push_back({r.opcode, r.data});
    });
    // The list is the one used for an ION500 on Ethernet: the kind of link must not change what
    // the drive is sent, and the synchronisation must leave no command of its own in the history.
    const auto want = expectedInit(Model::Ion500, ForceReset, false, false);
    EXPECT_EQ(got, want) << show(got);
    EXPECT_EQ(m->hAxis.InterfaceType, PMDInterfaceType::InterfaceSerial);
    m->CloseAllComs();
    EXPECT_FALSE(m->hAxis.transport_data);
}

TEST_F(SerialDriveObject, SerialSetUpFailuresGiveTheirTexts) {
    start(1000);  // never answers the synchronisation
    auto mute = makeModule(nAxis2, "AXE_2");
    try {
        mute->InitializeION(Interf_Serie_ION, "", 7, "AXE_2", AutoReset, nullptr);
        ADD_FAILURE();
    } catch (const EIONError& e) {
        EXPECT_STREQ(e.what(), "[InitModule->AXE_2] : pas de réponse du système sur le port COM 7 !");
    }
    EXPECT_FALSE(mute->hAxis.transport_data);
    // Replaces the resolver set by start, so opening the port itself fails and the running
    // simulator is not reached.
    PMDSerial_SetDevicePathResolver([](std::uint8_t) { return std::string("/dev/nonexistent-serial-line"); });
    auto missing = makeModule(nAxis1);
    try {
        missing->InitializeION(Interf_Serie_ION, "", 3, "AXE_1", ForceReset, nullptr);
        ADD_FAILURE();
    } catch (const EIONError& e) {
        EXPECT_STREQ(e.what(), "[InitModule->AXE_1] : Le port COM 3 ne peut être ouvert !");
    }
}
