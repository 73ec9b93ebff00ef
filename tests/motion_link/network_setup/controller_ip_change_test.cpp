/*
 * Runs the controller readdressing procedure against a simulated drive, a scripted prompt and a
 * fake ping, so no hardware, user or real echo is needed. A test builds a TChangerIPAddress with
 * choice() and axis(), then calls ChangeControllersIP or VerifyAxisControllerIP. Results are read
 * from three places: what the drive recorded, the messages the prompt collected and the ping
 * counter. The fixture must install its prompt before the procedure runs and remove it afterwards,
 * since the platform keeps it in global state.
 */
#include "motion_link/network_setup/controller_ip_change.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "motion_link/pmd_ether.h"
#include "platform/user_prompt.h"
#include "simulators/drive/drive_server.h"

using namespace zarvik;

namespace {

class ControllerReaddressing : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUserPrompt(&prompt);
        drive.start();
    }
    // Clears the global pointer while the prompt member still exists; otherwise it would dangle
    // once the fixture is destroyed.
    void TearDown() override { platform::setUserPrompt(nullptr); }

    static TIPAddress_X axis(bool change, const std::string& before, const char* after) {
        TIPAddress_X a;
        a.ChangeAxis = change;
        a.IPBefore = before;
        a.IpAfter = after;
        a.IpAfter32 = *ParseIPv4(after);
        return a;
    }

    TChangerIPAddress choice(TIPAddress_X a1, TIPAddress_X a2) {
        TChangerIPAddress c;
        c.IP_PC = "127.0.0.1";
        c.IP_PC32 = *ParseIPv4("127.0.0.1");
        c.Mask_PC = "255.0.0.0";
        c.Mask_PC32 = *ParseIPv4("255.0.0.0");
        c.Axis1 = a1;
        c.Axis2 = a2;
        return c;
    }

    platform::ScriptedPrompt prompt;
    sim::SimulatedDrive drive{sim::SimulatedDrive::Options{}};
    int pings = 0;
    // Answers each ping at once with 3 ms and status 0, and counts the calls. It captures this, so
    // it must not outlive the fixture.
    PingOnce answering = [this](const std::string&, std::uint16_t size) {
        ++pings;
        EXPECT_EQ(size, 54);
        return PingReply{true, 3, 0};
    };
};

}  // namespace

TEST_F(ControllerReaddressing, ChangesResetsAndVerifiesOneController) {
    ChangeControllersIP(choice(axis(true, drive.endpoint(), "127.0.0.7"), axis(false, "", "127.0.0.8")), answering);
    EXPECT_EQ(drive.requestedAddress(), "127.0.0.7");
    // The reset message has no answer: the drive may take it a moment after the link closed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls every 2 ms and gives up after 5 s. Leaving the loop proves nothing by itself; the
    // count below tells a reset from a timeout, and also catches a second reset.
    while (drive.deviceResets() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(drive.deviceResets(), 1);
    EXPECT_EQ(pings, 2);
    const auto m = prompt.messages();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0], "Le contrôleur (  axe 1 (Alpha/Azimutal)) a changé d'addresse IP de " + drive.endpoint() +
                        " vers 127.0.0.7 !");
    EXPECT_EQ(m[1],
              "Un cycle ON/OFF doit être effectué sur le contrôleur pour que cette modification soit prise en compte, "
              "SVP faites le maintenant, puis cliquer \"OK\" !");
    EXPECT_EQ(m[2], "Ok, le contrôleur d'axe n°1 a été vérifié avec succés sur 127.0.0.7 !");
}

TEST_F(ControllerReaddressing, NothingToChangeDoesNothingAndSaysNothing) {
    ChangeControllersIP(choice(axis(false, drive.endpoint(), "127.0.0.7"), axis(false, "", "127.0.0.8")), answering);
    EXPECT_FALSE(drive.requestedAddress());
    EXPECT_EQ(drive.connectionsAccepted(), 0);
    EXPECT_TRUE(prompt.messages().empty());
    EXPECT_EQ(pings, 0);
}

TEST_F(ControllerReaddressing, AnUnreachableControllerRaisesAndStopsTheProcedure) {
    // A loopback port nobody listens on.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing leaves sin_port at 0, so bind lets the kernel pick a free port and getsockname reads
    // it back. Closing the socket then leaves that port without a listener.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    const std::string closed = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    ::close(s);
    try {
        ChangeControllersIP(choice(axis(true, closed, "127.0.0.7"), axis(true, drive.endpoint(), "127.0.0.8")),
                            answering);
        FAIL() << "must raise";
    } catch (const std::runtime_error& e) {
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        // The system's reason after the colon is left open because it varies.
        EXPECT_EQ(std::string(e.what()).rfind("Erreur axe 1 (Alpha/Azimutal), ouverture impossible : ", 0), 0u)
            << e.what();
    }
    EXPECT_FALSE(drive.requestedAddress());  // axis 2 untouched
    EXPECT_TRUE(prompt.messages().empty());
}

TEST_F(ControllerReaddressing, VerificationOutsideThePCSubnetOnlyExplains) {
    auto c = choice(axis(true, drive.endpoint(), "10.1.2.3"), axis(false, "", "127.0.0.8"));
    VerifyAxisControllerIP(c, c.Axis1, 1, answering);
    EXPECT_EQ(pings, 0);
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0].rfind("La vérification ne pourra pas s'effectuer car l'adresse IP du PC est "
                                         "127.0.0.1, et celle du contrôleur d'axe n°1 est 10.1.2.3 !",
                                         0),
              0u);
    // No answer to the pings.
    c.Axis1 = axis(true, drive.endpoint(), "127.0.0.9");
    VerifyAxisControllerIP(c, c.Axis1, 1, [](const std::string&, std::uint16_t) { return PingReply{false, 0, 11010}; });
    EXPECT_EQ(prompt.messages().back(), "Pas de réponse du contrôleur d'axe n°1 à l'adresse 127.0.0.9 !");
}
