#pragma once
// A transport that records every packet and answers from a script, so the
// command layer can be checked word by word without a peer.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "motion_link/pmd_handle.h"

namespace zarvik::testing {

struct FakeTransport final : PMDTransportState {
    struct Call {
        std::vector<std::uint16_t> words;
        std::uint8_t rCt;
    };
    struct PRPCall {
        std::uint8_t action, subAction, resource, address;
        std::vector<std::uint8_t> payload;
        std::uint8_t rCt;
    };
    std::vector<Call> calls;
    std::vector<PRPCall> prpCalls;
    std::vector<std::uint16_t> reply;   // words answered to every command
    std::deque<std::uint16_t> codes;    // codes answered in turn; 0 once empty
    std::deque<std::vector<std::uint16_t>> replies;  // per-call replies, before `reply`

    static std::uint16_t send(PMDTransportState* p, std::uint8_t xCt, const std::uint16_t* xDat,
                              std::uint8_t rCt, std::uint16_t* rDat) {
        auto* f = static_cast<FakeTransport*>(p);
        f->calls.push_back({std::vector<std::uint16_t>(xDat, xDat + xCt), rCt});
        std::vector<std::uint16_t> r = f->reply;
        if (!f->replies.empty()) {
            r = f->replies.front();
            f->replies.pop_front();
        }
        for (std::uint8_t i = 0; i < rCt; ++i) rDat[i] = i < r.size() ? r[i] : 0;
        return f->nextCode();
    }
    static std::uint16_t sendPRP(PMDTransportState* p, std::uint8_t a, std::uint8_t s,
                                 std::uint8_t res, std::uint8_t addr, std::uint8_t xCt,
                                 const std::uint8_t* x, std::uint8_t rCt, std::uint8_t*) {
        auto* f = static_cast<FakeTransport*>(p);
        f->prpCalls.push_back({a, s, res, addr, std::vector<std::uint8_t>(x, x + xCt), rCt});
        return f->nextCode();
    }
    std::uint16_t nextCode() {
        if (codes.empty()) return 0;
        const auto c = codes.front();
        codes.pop_front();
        return c;
    }
};

// A handle on a fresh fake transport for the given axis.
inline PMDAxisHandle fakeHandle(std::shared_ptr<FakeTransport>& fake, std::uint16_t axis = 0) {
    fake = std::make_shared<FakeTransport>();
    PMDAxisHandle h;
    h.axis = axis;
    h.transport.SendCommand = FakeTransport::send;
    h.transport.SendPRPCommand = FakeTransport::sendPRP;
    h.transport_data = fake;
    return h;
}

}  // namespace zarvik::testing
