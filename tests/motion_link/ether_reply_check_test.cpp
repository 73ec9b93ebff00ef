// A drive that repeats, delays, reorders or garbles its replies must never
// make the link hand one command another command's answer: stale bytes are
// discarded before a request, and a reply whose header is not the request's
// fails the exchange (and the link reconnects).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "motion_link/pmd_ether.h"
#include "motion_link/pmd_texts.h"

using namespace zarvik;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

namespace {

// What the peer does after a request: send bytes, or pause first.
struct Act {
    Bytes bytes;
    int pauseMs = 0;
};
// One request (its length in bytes) and the peer's answer to it.
struct Step {
    std::size_t expect;
    std::vector<Act> acts;
};

// Serves its steps in order over as many connections as the link makes: a
// request that is not on the current connection is read from the next one.
class ReplayingPeer {
public:
    explicit ReplayingPeer(std::vector<Step> steps) : steps_(std::move(steps)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 4);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ReplayingPeer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        if (const int fd = client_.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string endpoint() const { return "127.0.0.1:" + std::to_string(port_); }
    int connections() const { return connections_.load(); }

private:
    bool acceptNext(int& fd) {
        if (fd >= 0) {
            client_ = -1;
            ::close(fd);
        }
        fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0 || stopping_) return false;
        client_ = fd;
        ++connections_;
        return true;
    }
    void serve() {
        int fd = -1;
        if (!acceptNext(fd)) return;
        for (const Step& step : steps_) {
            std::size_t got = 0;
            while (got < step.expect) {
                std::uint8_t buf[64];
                const auto r = ::recv(fd, buf, std::min(sizeof buf, step.expect - got), 0);
                if (r > 0) {
                    got += static_cast<std::size_t>(r);
                    continue;
                }
                // The link gave this connection up: the request comes on the next.
                got = 0;
                if (!acceptNext(fd)) return;
            }
            for (const Act& a : step.acts) {
                if (a.pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.pauseMs));
                ::send(fd, a.bytes.data(), a.bytes.size(), MSG_NOSIGNAL);
            }
        }
        std::uint8_t sink[64];
        while (!stopping_ && ::recv(fd, sink, sizeof sink, 0) > 0) {
        }
        client_ = -1;
        ::close(fd);
    }

    std::vector<Step> steps_;
    int listener_ = -1;
    std::atomic<int> client_{-1};
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::uint16_t port_ = 0;
    std::thread thread_;
};

constexpr std::uint8_t kGetPosition = 0x37;  // 2 reply words
constexpr std::uint8_t kGetEvents = 0x31;    // 1 reply word
constexpr std::uint8_t kGetActivity = 0xA6;  // 1 reply word

// A well-formed reply of `op` carrying `words`; wordCount overrides the count
// in the header.
Bytes reply(std::uint8_t op, std::vector<std::uint16_t> words, int wordCount = -1) {
    const int n = wordCount >= 0 ? wordCount : static_cast<int>(words.size());
    Bytes b = {0x62, 0x40, op, static_cast<std::uint8_t>(n << 6)};
    for (auto w : words) {
        b.push_back(static_cast<std::uint8_t>(w & 0xFF));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return b;
}
Bytes join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Command k reads opcode op and its own answer is words of k alone.
struct Command {
    std::uint8_t op;
    int pauseBeforeMs;  // the caller's pause before sending it
    enum { Either, Succeeds, Fails } outcome;
};
std::vector<std::uint16_t> answerOf(int k, std::uint8_t op) {
    if (PMDEther_ReplyWordCount(op) == 2) return {static_cast<std::uint16_t>(0x1000 + k), static_cast<std::uint16_t>(0x2000 + k)};
    return {static_cast<std::uint16_t>(0x3000 + k)};
}
Bytes answer(int k, std::uint8_t op) { return reply(op, answerOf(k, op)); }

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Command> commands;
};

std::vector<Case> Cases() {
    const auto req = std::size_t{4};
    return {
        {"a reply sent twice, the copy waiting before the next request",
         {{req, {{answer(0, kGetPosition)}, {answer(0, kGetPosition), 20}}}, {req, {{answer(1, kGetPosition)}}}},
         {{kGetPosition, 0, Command::Either}, {kGetPosition, 80, Command::Succeeds}}},
        {"the copy of another command's reply arriving before the answer",
         {{req, {{answer(0, kGetEvents)}}},
          {req, {{answer(0, kGetEvents)}, {answer(1, kGetPosition)}}},
          {req, {{answer(2, kGetActivity)}}}},
         {{kGetEvents, 0, Command::Succeeds}, {kGetPosition, 0, Command::Fails}, {kGetActivity, 0, Command::Succeeds}}},
        {"the copy of the same command's reply arriving with the answer",
         {{req, {{answer(0, kGetPosition)}}},
          {req, {{join(answer(0, kGetPosition), answer(1, kGetPosition))}}},
          {req, {{answer(2, kGetPosition)}}}},
         {{kGetPosition, 0, Command::Succeeds}, {kGetPosition, 0, Command::Either}, {kGetPosition, 0, Command::Succeeds}}},
        {"a reply later than the time-out",
         {{req, {{answer(0, kGetPosition), 250}}}, {req, {{answer(1, kGetPosition)}}}},
         // The late reply reaches the old connection before the next request.
         {{kGetPosition, 0, Command::Fails}, {kGetPosition, 200, Command::Succeeds}}},
        {"a reply late but within the time-out",
         {{req, {{answer(0, kGetPosition), 30}}}, {req, {{answer(1, kGetEvents)}}}},
         {{kGetPosition, 0, Command::Succeeds}, {kGetEvents, 0, Command::Succeeds}}},
        {"replies reordered after a missing one",
         {{req, {}}, {req, {{answer(1, kGetEvents)}, {answer(0, kGetPosition), 20}}}, {req, {{answer(2, kGetPosition)}}}},
         {{kGetPosition, 0, Command::Fails}, {kGetEvents, 0, Command::Either}, {kGetPosition, 60, Command::Succeeds}}},
        {"an answer with another command's opcode",
         {{req, {{reply(kGetEvents, answerOf(0, kGetPosition))}}}, {req, {{answer(1, kGetPosition)}}}},
         {{kGetPosition, 0, Command::Fails}, {kGetPosition, 0, Command::Succeeds}}},
        {"an answer with the wrong word count",
         {{req, {{reply(kGetPosition, answerOf(0, kGetPosition), 1)}}}, {req, {{answer(1, kGetPosition)}}}},
         {{kGetPosition, 0, Command::Fails}, {kGetPosition, 0, Command::Succeeds}}},
        {"a stray frame between two exchanges",
         {{req, {{answer(0, kGetEvents)}, {answer(7, kGetPosition), 10}}}, {req, {{answer(1, kGetPosition)}}}},
         {{kGetEvents, 0, Command::Either}, {kGetPosition, 60, Command::Succeeds}}},
        {"trailing bytes after the answer",
         {{req, {{join(answer(0, kGetActivity), {0x62, 0x40})}}}, {req, {{answer(1, kGetActivity)}}}},
         {{kGetActivity, 0, Command::Either}, {kGetActivity, 40, Command::Succeeds}}},
    };
}

class EtherReplyCheck : public ::testing::Test {
protected:
    void SetUp() override { PMDEther_SetDefaultTimings({500, 120, 0}); }
    void TearDown() override { PMDEther_SetDefaultTimings({}); }
};

}  // namespace

TEST_F(EtherReplyCheck, NoCommandEverTakesAnotherCommandsAnswer) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        ReplayingPeer peer(c.steps);
        PMDAxisHandle h;
        std::string message;
        ASSERT_EQ(PMDSetupAxisInterface_Ether(h, 0, peer.endpoint(), message, "AXE_1"), 0) << message;
        for (std::size_t k = 0; k < c.commands.size(); ++k) {
            const Command& cmd = c.commands[k];
            if (cmd.pauseBeforeMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(cmd.pauseBeforeMs));
            const std::uint16_t packet[1] = {cmd.op};
            const auto n = PMDEther_ReplyWordCount(cmd.op);
            std::uint16_t words[2] = {0xDEAD, 0xDEAD};
            const auto code = PMDEther_Send(h.transport_data.get(), 1, packet, n, words);
            const std::vector<std::uint16_t> got(words, words + n);
            if (code == PMD_NOERROR) {
                EXPECT_EQ(got, answerOf(static_cast<int>(k), cmd.op)) << "command " << k << " took another's answer";
            } else {
                EXPECT_EQ(code, PMD_ERR_CommPortRead) << "command " << k;
            }
            if (cmd.outcome == Command::Succeeds) {
                EXPECT_EQ(code, PMD_NOERROR) << "command " << k;
            }
            if (cmd.outcome == Command::Fails) {
                EXPECT_NE(code, PMD_NOERROR) << "command " << k;
                EXPECT_FALSE(PMDLastMessage(h).empty()) << "command " << k;
            }
        }
        PMDCloseAxisInterface_Ether(h);
    }
}

// The resource messages' acknowledgements echo the message's header; any
// other answer fails the message, and what is left of it never reaches the
// next exchange.
TEST_F(EtherReplyCheck, ResourceAcknowledgementsAreChecked) {
    const Bytes ack = {0x67, 0x80, 0x02, 0x00};
    const std::size_t prp = 14;  // 3 header bytes + 11 payload bytes
    ReplayingPeer peer({
        {prp, {{ack}, {ack, 20}}},            // acknowledged twice
        {prp, {{ack}}},                       // the copy was discarded first
        {prp, {{answer(0, kGetPosition)}}},  // a command's reply is no acknowledgement
        {4, {{answer(3, kGetPosition)}}},
        {prp, {{Bytes{0x67, 0x80, 0x03, 0x00}}}},  // another sub-action's
    });
    PMDAxisHandle h;
    std::string message;
    ASSERT_EQ(PMDSetupAxisInterface_Ether(h, 0, peer.endpoint(), message, "AXE_1"), 0) << message;
    const std::uint8_t payload[11] = {};
    std::uint8_t rDat[4] = {};
    auto* link = h.transport_data.get();
    PMDEther_Send_PRP(link, 7, 2, 4, 0, 11, payload, 4, rDat);
    std::this_thread::sleep_for(80ms);
    EXPECT_EQ(PMDEther_Send_PRP(link, 7, 2, 4, 0, 11, payload, 4, rDat), PMD_NOERROR);
    EXPECT_EQ(PMDEther_Send_PRP(link, 7, 2, 4, 0, 11, payload, 4, rDat), PMD_ERR_CommPortRead);
    EXPECT_NE(PMDLastMessage(h).find("Acquittement PRP inattendu"), std::string::npos) << PMDLastMessage(h);
    const std::uint16_t packet[1] = {kGetPosition};
    std::uint16_t words[2] = {};
    EXPECT_EQ(PMDEther_Send(link, 1, packet, 2, words), PMD_NOERROR);
    EXPECT_EQ(std::vector<std::uint16_t>(words, words + 2), answerOf(3, kGetPosition));
    EXPECT_EQ(PMDEther_Send_PRP(link, 7, 2, 4, 0, 11, payload, 4, rDat), PMD_ERR_CommPortRead);
    PMDCloseAxisInterface_Ether(h);
    EXPECT_GE(peer.connections(), 2);
}
