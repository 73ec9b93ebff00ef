#pragma once
// Ethernet transport: one TCP connection per controller, one request frame
// and one reply frame per command, on the caller's thread. One lock per link
// is held for a whole exchange, so several threads may share a link; a
// thread that asks for it waits for the exchanges already waiting or under
// way only, never for a whole series another thread runs exchange after
// exchange (a status read).
//
// Sound behaviour beyond the bare protocol:
// - after an exchange that failed once its frame may have gone out (time-out,
//   short reply, read or send error) the connection is dropped and the next
//   exchange reconnects, so a late reply can never be taken as the answer to
//   a later command;
// - sends never raise SIGPIPE, and a connect gives up after its time-out.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "motion_link/ether_frames.h"
#include "motion_link/pmd_handle.h"
#include "platform/ranked_mutex.h"

namespace zarvik {

// Time limits of a link, in milliseconds. Tests and the simulator's demo
// shorten them; the drive needs the defaults.
struct PMDEtherTimings {
    int connectMs = 2000;
    int exchangeMs = 2000;   // send and receive time-outs of one exchange
    int resetWaitMs = 2000;  // pause after Reset before its reply is read
};

// Timings given to links set up from now on (process-wide).
void PMDEther_SetDefaultTimings(const PMDEtherTimings& timings);
PMDEtherTimings PMDEther_DefaultTimings();

struct TPMD_TCP_IOData final : PMDTransportState {
    std::string IPStr;
    int Sockethandle = -1;
    std::uint16_t PortNum = PMDEtherPort;
    std::shared_ptr<PMDMessageBuffer> GetLastMessage;
    std::string AxisName;
    // Hands the link over to the thread waiting for it (a drive command
    // waits for the exchange under way, not for a whole series of another
    // thread's), and lifts an ordinary thread holding it to the priority of a
    // timed one waiting.
    platform::TRankedHandOverMutex CriticalSection{platform::lock_rank::DriveEther};

    PMDEtherTimings Timings;
    bool Reconnect = false;  // the connection is to be replaced before the next exchange
    // Exchanges that got no (whole) answer. A request that waited for the
    // link while one of them was timing out gives up at once instead of
    // waiting out its own time-out on a drive that just fell silent.
    std::atomic<unsigned> Unanswered{0};
    // The drive's silence as every exchange on the link sees it, whichever
    // thread made it: the exchanges without an answer since the last one
    // answered, and when the request of the exchange waiting for its answer
    // went out (steady clock, ns; 0 when none waits).
    std::atomic<unsigned> UnansweredInARow{0};
    std::atomic<std::int64_t> AwaitingSinceNs{0};
    bool Closed = false;     // closed on purpose: no exchange reconnects it

    ~TPMD_TCP_IOData() override;
};

// Fills the handle for a TCP link to IPStr ("a.b.c.d", or "a.b.c.d:port" to
// reach a controller, such as the simulator, on another port than 40100) and
// connects. Returns 0, or 32768/32769 with the socket error text in message;
// after a failure the caller frees the handle with PMDFreeAxisInterface.
std::uint16_t PMDSetupAxisInterface_Ether(PMDAxisHandle& handle, std::uint16_t axis,
                                          const std::string& IPStr, std::string& message,
                                          const std::string& AxisName);

std::uint16_t PMDEther_Send(PMDTransportState* InterfaceP, std::uint8_t xCt,
                            const std::uint16_t* xDat, std::uint8_t rCt, std::uint16_t* rDat);
std::uint16_t PMDEther_Send_PRP(PMDTransportState* InterfaceP, std::uint8_t Action,
                                std::uint8_t SubAction, std::uint8_t Resource,
                                std::uint8_t Address, std::uint8_t xCt,
                                const std::uint8_t* xbDat, std::uint8_t rCt, std::uint8_t* rDat);
void PMDEther_Close(PMDTransportState* InterfaceP);

// Closes the link and lets go of the handle's transport state and message.
std::uint16_t PMDCloseAxisInterface_Ether(PMDAxisHandle& handle);

// Device reset message (no answer is read): 0 or 32724.
std::uint16_t PMDEther_ResetDevice(const PMDAxisHandle& handle);
// Gives the controller a new IPv4 address (octets in text order).
std::uint16_t PMDEther_SetIPAddress(const PMDAxisHandle& handle,
                                    const std::array<std::uint8_t, 4>& octets);

// What the exchanges on a handle's Ethernet link say of its drive (nothing
// for a handle without one).
struct PMDLinkSilence {
    unsigned UnansweredInARow = 0;
    std::int64_t AwaitingSinceNs = 0;
};
PMDLinkSilence PMDEther_LinkSilence(const PMDAxisHandle& handle);

// A series of one link's drive commands sent in one write: while it is open
// on this thread, each command of the link that answers nothing but its echo
// waits in it, and goes out with the next command that reads something, or
// with Send(); the replies are then read in order. A speed change's commands
// reach the drive together instead of one per round trip. Opened under the
// link's turn, so no other thread's command comes between. Series opened
// inside one another on the same link are one series (Send() sends all that
// waits); one dropped without Send() (an error before the end) sends nothing
// of what waits. On a link other than Ethernet it does nothing: its commands
// go out one by one.
class PMDEtherSeries {
public:
    explicit PMDEtherSeries(const PMDAxisHandle& handle);
    ~PMDEtherSeries();
    PMDEtherSeries(const PMDEtherSeries&) = delete;
    PMDEtherSeries& operator=(const PMDEtherSeries&) = delete;

    // Sends what waits and reads its replies: 0, or the code of the first
    // command without a sound answer (the later ones' answers are not read).
    std::uint16_t Send();
    // The opcode of the command Send() failed at (0 after a success).
    std::uint8_t FailedOpcode() const { return failedOpcode_; }

private:
    std::shared_ptr<PMDTransportState> link_;
    bool open_ = false;
    std::uint8_t failedOpcode_ = 0;
};

// Changes one link's time limits (also applied to its open socket).
void PMDEther_SetLinkTimings(const PMDAxisHandle& handle, const PMDEtherTimings& timings);

}  // namespace zarvik
