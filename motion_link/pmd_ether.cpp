#include "motion_link/pmd_ether.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "foundations/helpers/printf_text.h"
#include "motion_link/link_trace.h"
#include "motion_link/link_turn.h"
#include "motion_link/pmd_texts.h"
#include "platform/tcp_connect.h"

namespace zarvik {

namespace {

platform::TRankedMutex gTimingsLock{platform::lock_rank::DriveEtherTimings};
PMDEtherTimings gTimings;

constexpr std::uint8_t kResetOpcode = 0x39;

constexpr TPrintfText& format = PrintfText;

std::string tracePrefix(const TPMD_TCP_IOData& d, const std::string& head, const std::string& tail) {
    return head + "Axis [" + d.AxisName + "] " + d.IPStr + tail;
}

std::string connectPrefix(const TPMD_TCP_IOData& d) {
    return "PMDSerial_InitPort, Axe[" + d.AxisName + "] " + d.IPStr + ":";
}

std::string sendPrefix(const TPMD_TCP_IOData& d, std::uint8_t opcode) {
    return tracePrefix(d, "PMDEther_Send (Magellan), ", " {" + PMDOpcodeText(opcode) + "}: ");
}

void setSocketTimeouts(int fd, int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

void closeSocket(TPMD_TCP_IOData& d) {
    if (d.Sockethandle >= 0) {
        ::shutdown(d.Sockethandle, SHUT_RDWR);
        ::close(d.Sockethandle);
        d.Sockethandle = -1;
    }
}

// Connects d.Sockethandle to the controller. Returns 0 or 32769 and leaves
// the socket error in the calling thread's last error.
std::uint16_t connectSocket(TPMD_TCP_IOData& d) {
    const auto fail = [&](int winsockError) {
        WSASetLastErrorEquivalent(winsockError);
        closeSocket(d);
        return PMD_ERR_WinsockConnect;
    };
    WSASetLastErrorEquivalent(0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(d.PortNum);
    if (::inet_pton(AF_INET, d.IPStr.c_str(), &addr.sin_addr) != 1) return fail(10022);

    int error = 0;
    d.Sockethandle = platform::connectTcpWithin(addr, d.Timings.connectMs, error);
    if (d.Sockethandle < 0) return fail(WinsockErrorFromErrno(error));
    const int flags = ::fcntl(d.Sockethandle, F_GETFL);
    if (flags < 0 || ::fcntl(d.Sockethandle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return fail(WinsockErrorFromErrno(errno));
    }
    int rcvbuf = 128;
    if (::setsockopt(d.Sockethandle, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf) != 0) {
        return fail(WinsockErrorFromErrno(errno));
    }
    int one = 1;
    ::setsockopt(d.Sockethandle, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setSocketTimeouts(d.Sockethandle, d.Timings.exchangeMs);
    return PMD_NOERROR;
}

// Under the link lock: makes sure a usable connection is there.
bool ensureConnected(TPMD_TCP_IOData& d) {
    if (d.Closed) return false;
    if (d.Reconnect || d.Sockethandle < 0) {
        closeSocket(d);
        if (connectSocket(d) != PMD_NOERROR) {
            if (linkTraceEnabled()) {
                linkTrace(connectPrefix(d) + WinsockErrorText());
            }
            return false;
        }
        d.Reconnect = false;
    }
    return true;
}

bool sendAll(int fd, const std::uint8_t* data, std::size_t length) {
    std::size_t sent = 0;
    while (sent < length) {
        const auto r = ::send(fd, data + sent, length - sent, MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EINTR) continue;
            WSASetLastErrorEquivalent(WinsockErrorFromErrno(errno));
            return false;
        }
        sent += static_cast<std::size_t>(r);
    }
    return true;
}

// Reads until `expected` bytes or more are in buf, the peer closes, a read
// fails or times out; never beyond `limit` bytes (the frame's size, or the
// end of one reply of several on their way). Returns the count received.
template <typename OnRead>
std::size_t receiveAtLeast(int fd, std::uint8_t* buf, std::size_t expected, OnRead onRead,
                           std::size_t limit = PMDEtherFrameSize) {
    std::size_t got = 0;
    while (got < expected && got < limit) {
        const auto r = ::recv(fd, buf + got, limit - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (r < 0) WSASetLastErrorEquivalent(WinsockErrorFromErrno(errno));
            break;
        }
        got += static_cast<std::size_t>(r);
        onRead(static_cast<int>(r));
    }
    return got;
}

// Throws away whatever already waits on the socket before a request goes
// out: a reply sent twice, a late one, anything nobody asked for. Read as
// the answer to the next request it would shift every later answer by one.
// Returns false when the peer has closed the connection, the socket failed
// or the peer keeps on sending (the connection is then to be replaced).
bool discardWaiting(int fd, std::size_t& discarded) {
    std::uint8_t sink[PMDEtherFrameSize];
    for (int reads = 0; reads < 64; ++reads) {
        const auto r = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (r > 0) {
            discarded += static_cast<std::size_t>(r);
            continue;
        }
        if (r == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return false;
}

// Under the link lock, before a request: a connection with nothing stale
// waiting on it. A connection found closed or flooded is replaced. The trace
// prefix is only built when there is something to trace.
template <typename Prefix>
bool readyForRequest(TPMD_TCP_IOData& d, Prefix prefix) {
    if (!ensureConnected(d)) return false;
    std::size_t discarded = 0;
    const bool clean = discardWaiting(d.Sockethandle, discarded);
    if (discarded > 0 && linkTraceEnabled()) {
        linkTrace(prefix() + format("Octets non sollicités ignorés -> %d", static_cast<int>(discarded)));
    }
    if (clean) return true;
    d.Reconnect = true;
    return ensureConnected(d);
}

TPMD_TCP_IOData* tcpState(PMDTransportState* p) { return dynamic_cast<TPMD_TCP_IOData*>(p); }

// From the request sent until the exchange ends, answered or not.
class TAwaitingAnswer {
public:
    explicit TAwaitingAnswer(TPMD_TCP_IOData& d) : d_(d) {
        d_.AwaitingSinceNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    }
    ~TAwaitingAnswer() { d_.AwaitingSinceNs = 0; }
    TAwaitingAnswer(const TAwaitingAnswer&) = delete;
    TAwaitingAnswer& operator=(const TAwaitingAnswer&) = delete;

private:
    TPMD_TCP_IOData& d_;
};

// One command of an exchange: its frame, and what its reply must be.
struct TEtherCommand {
    std::uint8_t Opcode = 0;
    std::size_t ReplyWords = 0;
    std::vector<std::uint16_t> Packet;  // for the link's message
    std::size_t Length = 0;
    std::uint8_t Frame[PMDEtherFrameSize];
};

// The series open on this thread (one at most), and its commands waiting.
struct TOpenSeries {
    TPMD_TCP_IOData* Link = nullptr;
    int Depth = 0;
    std::vector<TEtherCommand> Waiting;
};
thread_local TOpenSeries gSeries;

// Sends the commands' frames in one write and reads their replies in order;
// the last one's reply words go to rDat. Returns 0, or the code of the first
// command without a sound answer (`failed` is then its opcode): the
// connection is then to be replaced, since the replies still on their way
// belong to commands already given up.
std::uint16_t exchange(TPMD_TCP_IOData& d, const std::vector<TEtherCommand>& cmds, std::uint8_t rCt,
                       std::uint16_t* rDat, std::uint8_t& failed) {
    failed = 0;
    const bool tracing = linkTraceEnabled();
    const TEtherCommand& first = cmds.front();
    // The link's turn, taken already by the handle's send or a series of
    // motion commands: an exchange unanswered since this thread first asked
    // for it counts as one unanswered while it waited.
    const TLinkTurn turn(d);
    const unsigned unanswered = d.Unanswered.load();
    std::lock_guard g(d.CriticalSection);
    if (d.GetLastMessage) d.GetLastMessage->clear();
    if (d.Unanswered.load() != unanswered || turn.UnansweredSinceAsked()) {
        const auto line = sendPrefix(d, first.Opcode) + "Commande précédente sans réponse : abandon";
        if (d.GetLastMessage) d.GetLastMessage->set(line);
        linkTrace(line);
        failed = first.Opcode;
        return PMD_ERR_CommPortRead;
    }
    if (!readyForRequest(d, [&] { return sendPrefix(d, first.Opcode); })) {
        failed = first.Opcode;
        return d.Closed ? PMD_ERR_NotConnected : PMD_ERR_CommPortRead;
    }
    std::vector<std::uint8_t> bytes;
    for (const TEtherCommand& c : cmds) bytes.insert(bytes.end(), c.Frame, c.Frame + c.Length);
    if (!sendAll(d.Sockethandle, bytes.data(), bytes.size())) {
        d.Reconnect = true;
        failed = first.Opcode;
        return PMD_ERR_CommPortRead;
    }
    const TAwaitingAnswer awaiting(d);
    for (std::size_t k = 0; k < cmds.size(); ++k) {
        const TEtherCommand& c = cmds[k];
        const bool last = k + 1 == cmds.size();
        std::string prefix;
        if (tracing) {
            prefix = sendPrefix(d, c.Opcode);
            linkTrace(prefix + format("Envoyé %d octets", static_cast<int>(c.Length)));
        }
        if (c.Opcode == kResetOpcode) std::this_thread::sleep_for(std::chrono::milliseconds(d.Timings.resetWaitMs));
        const std::size_t expected = PMDEtherHeaderSize + 2 * c.ReplyWords;
        std::uint8_t buf[PMDEtherFrameSize];
        const auto onRead = [&](int r) {
            if (tracing) linkTrace(prefix + format("Recu %d  octets", r));
        };
        // The last reply is read as far as whatever follows it, which then
        // shows the stream out of step; the others stop at their own end.
        const std::size_t got =
            receiveAtLeast(d.Sockethandle, buf, expected, onRead, last ? PMDEtherFrameSize : expected);
        failed = c.Opcode;
        if (got < expected) {
            // Whatever is still on its way belongs to this command: never let
            // the next command read it as its own answer.
            d.Reconnect = true;
            ++d.Unanswered;
            ++d.UnansweredInARow;
            PMDLinkNoteUnanswered(d);
            const auto text = format("Octets manquants attendus -> %d recus -> %d", static_cast<int>(expected),
                                     static_cast<int>(got));
            const auto line = sendPrefix(d, c.Opcode) + text;
            if (d.GetLastMessage) d.GetLastMessage->set(line);
            linkTrace(line);
            return PMD_ERR_CommPortRead;
        }
        // The drive answered (whatever the answer is worth).
        d.UnansweredInARow = 0;
        // The reply must be this command's: its echoed opcode and word count,
        // and nothing after it. Anything else means the stream is out of step
        // with the requests, and what was read may be another command's answer.
        const std::size_t echoedWords = buf[3] >> 6;
        if (buf[2] != c.Opcode || echoedWords != c.ReplyWords || got != expected) {
            d.Reconnect = true;
            char text[160];
            std::snprintf(text, sizeof text, "Réponse d'une autre commande -> opcode $%02X %d mots, %d octets recus",
                          static_cast<unsigned>(buf[2]), static_cast<int>(echoedWords), static_cast<int>(got));
            const auto line = sendPrefix(d, c.Opcode) + text;
            if (d.GetLastMessage) d.GetLastMessage->set(line);
            linkTrace(line);
            return PMD_ERR_CommPortRead;
        }
        failed = 0;
        std::uint16_t words[PMDEtherFrameSize / 2] = {};
        const std::size_t n = last ? (rCt < c.ReplyWords ? rCt : c.ReplyWords) : 0;
        for (std::size_t i = 0; i < n; ++i)
            words[i] = static_cast<std::uint16_t>(buf[4 + 2 * i] | (buf[5 + 2 * i] << 8));
        for (std::size_t i = 0; i < n; ++i) rDat[i] = words[i];
        if (d.GetLastMessage || tracing) {
            const auto line = (tracing ? prefix : sendPrefix(d, c.Opcode)) +
                              PMDEther_CommandSummary(c.Packet.data(), static_cast<std::uint8_t>(c.Packet.size()),
                                                      words, static_cast<std::uint8_t>(n));
            if (d.GetLastMessage) d.GetLastMessage->set(line);
            if (tracing) linkTrace(line);
        }
        if (tracing) linkTrace(prefix + "Sortie ordre Magellan");
    }
    return PMD_NOERROR;
}

}  // namespace

void PMDEther_SetDefaultTimings(const PMDEtherTimings& timings) {
    std::lock_guard g(gTimingsLock);
    gTimings = timings;
}

PMDEtherTimings PMDEther_DefaultTimings() {
    std::lock_guard g(gTimingsLock);
    return gTimings;
}

TPMD_TCP_IOData::~TPMD_TCP_IOData() { closeSocket(*this); }

std::uint16_t PMDSetupAxisInterface_Ether(PMDAxisHandle& handle, std::uint16_t axis,
                                          const std::string& IPStr, std::string& message,
                                          const std::string& AxisName) {
    message.clear();
    auto data = std::make_shared<TPMD_TCP_IOData>();
    auto buffer = std::make_shared<PMDMessageBuffer>();
    data->GetLastMessage = buffer;
    data->AxisName = AxisName;
    data->Timings = PMDEther_DefaultTimings();
    data->PortNum = PMDEtherPort;
    data->IPStr = IPStr;
    if (const auto colon = IPStr.find(':'); colon != std::string::npos) {
        data->IPStr = IPStr.substr(0, colon);
        const auto portText = IPStr.substr(colon + 1);
        unsigned long port = 0;
        bool ok = !portText.empty() && portText.size() <= 5;
        for (char c : portText) ok = ok && c >= '0' && c <= '9';
        if (ok) port = std::stoul(portText);
        // A bad port is reported like any unusable address.
        data->PortNum = (ok && port > 0 && port <= 65535) ? static_cast<std::uint16_t>(port) : 0;
    }

    handle.axis = axis;
    handle.InterfaceType = PMDInterfaceType::InterfaceTCP;
    handle.transport_data = data;
    handle.GetLastMessage = buffer;
    handle.transport = PMDIOTransport{};
    handle.transport.SendCommand = PMDEther_Send;
    handle.transport.SendPRPCommand = PMDEther_Send_PRP;
    handle.transport.Close = PMDEther_Close;
    handle.transport.bHasDPRAM = false;

    const std::string prefix = connectPrefix(*data);

    std::lock_guard g(data->CriticalSection);
    std::uint16_t code = PMD_NOERROR;
    if (data->PortNum == 0) {
        WSASetLastErrorEquivalent(10022);
        code = PMD_ERR_WinsockConnect;
    } else {
        code = connectSocket(*data);
    }
    if (code != PMD_NOERROR) {
        message = WinsockErrorText();
        linkTrace(prefix + message);
        return code;
    }
    if (linkTraceEnabled()) linkTrace(prefix + "Init Ok");
    return PMD_NOERROR;
}

std::uint16_t PMDEther_Send(PMDTransportState* InterfaceP, std::uint8_t xCt,
                            const std::uint16_t* xDat, std::uint8_t rCt, std::uint16_t* rDat) {
    for (std::uint8_t i = 0; i < rCt; ++i) rDat[i] = 0;
    auto* d = tcpState(InterfaceP);
    if (d == nullptr) return PMD_ERR_InterfaceNotInitialized;
    if (xCt == 0 || xDat == nullptr) return PMD_ERR_CommandError;

    TEtherCommand c;
    c.Opcode = static_cast<std::uint8_t>(xDat[0] & 0xFF);
    c.ReplyWords = PMDEther_ReplyWordCount(c.Opcode);
    if (linkTraceEnabled()) linkTrace(sendPrefix(*d, c.Opcode) + "Entrée (Commande Magellan) ");
    c.Length = PMDEther_BuildCommandFrame(xDat, xCt, c.Frame);
    if (c.Length == 0) return PMD_ERR_CommandError;
    c.Packet.assign(xDat, xDat + xCt);

    std::uint8_t failed = 0;
    if (gSeries.Link != d) return exchange(*d, {std::move(c)}, rCt, rDat, failed);
    // In this thread's series: a command answered by its echo alone waits for
    // the rest; one that reads something goes out with what waits before it.
    const bool read = c.ReplyWords > 0 || c.Opcode == kResetOpcode;
    gSeries.Waiting.push_back(std::move(c));
    if (!read) return PMD_NOERROR;
    std::vector<TEtherCommand> cmds;
    cmds.swap(gSeries.Waiting);
    return exchange(*d, cmds, rCt, rDat, failed);
}

PMDEtherSeries::PMDEtherSeries(const PMDAxisHandle& handle) : link_(handle.transport_data) {
    auto* d = tcpState(link_.get());
    if (d == nullptr || (gSeries.Link != nullptr && gSeries.Link != d)) return;
    gSeries.Link = d;
    ++gSeries.Depth;
    open_ = true;
}

PMDEtherSeries::~PMDEtherSeries() {
    if (!open_ || --gSeries.Depth > 0) return;
    gSeries.Waiting.clear();
    gSeries.Link = nullptr;
}

std::uint16_t PMDEtherSeries::Send() {
    failedOpcode_ = 0;
    if (!open_ || gSeries.Waiting.empty()) return PMD_NOERROR;
    std::vector<TEtherCommand> cmds;
    cmds.swap(gSeries.Waiting);
    return exchange(*gSeries.Link, cmds, 0, nullptr, failedOpcode_);
}

std::uint16_t PMDEther_Send_PRP(PMDTransportState* InterfaceP, std::uint8_t Action,
                                std::uint8_t SubAction, std::uint8_t Resource,
                                std::uint8_t Address, std::uint8_t xCt,
                                const std::uint8_t* xbDat, std::uint8_t rCt, std::uint8_t*) {
    auto* d = tcpState(InterfaceP);
    if (d == nullptr) return PMD_ERR_InterfaceNotInitialized;
    const bool tracing = linkTraceEnabled();
    const std::string prefix = tracePrefix(
        *d, "PMDEther_Send_PRP, ",
        " -> Action= " + std::to_string(Action) + " SubAction= " + std::to_string(SubAction) +
            " Address= " + std::to_string(Address) + " Resource=" + std::to_string(Resource) +
            " : ");
    if (tracing) linkTrace(prefix + "Entrée (Commande PRP) ");
    std::uint8_t buf[PMDEtherFrameSize];
    const std::size_t length =
        PMDEther_BuildPRPFrame(Action, SubAction, Resource, Address, xbDat, xCt, buf);
    if (length == 0) return PMD_ERR_CommandError;

    // The acknowledgement echoes the message's header bytes.
    const std::uint8_t header[3] = {buf[0], buf[1], buf[2]};

    // The link's turn, taken already by the handle's send or a series of
    // motion commands: an exchange unanswered since this thread first asked
    // for it counts as one unanswered while it waited.
    const TLinkTurn turn(*d);
    const unsigned unanswered = d->Unanswered.load();
    std::lock_guard g(d->CriticalSection);
    if (d->GetLastMessage) d->GetLastMessage->clear();
    if (d->Unanswered.load() != unanswered || turn.UnansweredSinceAsked()) {
        if (d->GetLastMessage) d->GetLastMessage->set(prefix + "Commande précédente sans réponse : abandon");
        linkTrace(prefix + "Commande précédente sans réponse : abandon");
        return PMD_ERR_CommPortRead;
    }
    if (!readyForRequest(*d, [&] { return prefix; })) {
        return d->Closed ? PMD_ERR_NotConnected : PMD_ERR_CommPortRead;
    }
    if (!sendAll(d->Sockethandle, buf, length)) {
        d->Reconnect = true;
        return PMD_ERR_CommPortRead;
    }
    const TAwaitingAnswer awaiting(*d);
    if (tracing) linkTrace(prefix + format("Envoyé à PRP %d octets", static_cast<int>(length)));
    if (rCt > 0) {
        const std::size_t got = receiveAtLeast(d->Sockethandle, buf, rCt, [&](int r) {
            if (tracing) linkTrace(prefix + format("Recu de PRP %d  octets", r));
        });
        if (got < rCt) {
            d->Reconnect = true;
            ++d->Unanswered;
            ++d->UnansweredInARow;
            PMDLinkNoteUnanswered(*d);
            const auto text = format("Octets manquants attendus (Com PRP) -> %d recus -> %d",
                                     static_cast<int>(rCt), static_cast<int>(got));
            if (d->GetLastMessage) d->GetLastMessage->set(prefix + text);
            linkTrace(prefix + text);
            return PMD_ERR_CommPortRead;
        }
        d->UnansweredInARow = 0;
        bool echoed = got == rCt;
        for (std::size_t i = 0; i < 3 && i < rCt; ++i) echoed = echoed && buf[i] == header[i];
        if (!echoed) {
            d->Reconnect = true;
            const auto text = format("Acquittement PRP inattendu -> $%02X, %d octets recus",
                                     static_cast<int>(buf[0]), static_cast<int>(got));
            if (d->GetLastMessage) d->GetLastMessage->set(prefix + text);
            linkTrace(prefix + text);
            return PMD_ERR_CommPortRead;
        }
    }
    if (tracing) linkTrace(prefix + "Sortie ordre PRP");
    return PMD_NOERROR;
}

void PMDEther_Close(PMDTransportState* InterfaceP) {
    auto* d = tcpState(InterfaceP);
    if (d == nullptr) return;
    std::lock_guard g(d->CriticalSection);
    closeSocket(*d);
    d->Closed = true;
}

std::uint16_t PMDCloseAxisInterface_Ether(PMDAxisHandle& handle) {
    if (handle.transport.Close != nullptr && handle.transport_data) {
        handle.transport.Close(handle.transport_data.get());
    }
    PMDFreeAxisInterface(handle);
    return PMD_NOERROR;
}

std::uint16_t PMDEther_ResetDevice(const PMDAxisHandle& handle) {
    auto* d = tcpState(handle.transport_data.get());
    if (d == nullptr) return PMD_ERR_CommPortWrite;
    std::lock_guard g(d->CriticalSection);
    if (d->Sockethandle < 0 ||
        !sendAll(d->Sockethandle, PMDEtherResetDeviceFrame.data(), PMDEtherResetDeviceFrame.size())) {
        return PMD_ERR_CommPortWrite;
    }
    return PMD_NOERROR;
}

std::uint16_t PMDEther_SetIPAddress(const PMDAxisHandle& handle,
                                    const std::array<std::uint8_t, 4>& octets) {
    auto* d = tcpState(handle.transport_data.get());
    if (d == nullptr) return PMD_ERR_CommPortWrite;
    std::lock_guard g(d->CriticalSection);
    const auto frame = PMDEther_BuildSetIPFrame(octets);
    if (d->Sockethandle < 0 || !sendAll(d->Sockethandle, frame.data(), frame.size())) {
        return PMD_ERR_CommPortWrite;
    }
    std::uint8_t buf[PMDEtherFrameSize];
    const std::size_t got = receiveAtLeast(d->Sockethandle, buf, 4, [](int) {});
    if (got < 4 || buf[3] != 0x40) return PMD_ERR_CommPortRead;
    return PMD_NOERROR;
}

void PMDEther_SetLinkTimings(const PMDAxisHandle& handle, const PMDEtherTimings& timings) {
    auto* d = tcpState(handle.transport_data.get());
    if (d == nullptr) return;
    std::lock_guard g(d->CriticalSection);
    d->Timings = timings;
    if (d->Sockethandle >= 0) setSocketTimeouts(d->Sockethandle, timings.exchangeMs);
}

PMDLinkSilence PMDEther_LinkSilence(const PMDAxisHandle& handle) {
    const auto* d = dynamic_cast<const TPMD_TCP_IOData*>(handle.transport_data.get());
    if (d == nullptr) return {};
    return {d->UnansweredInARow.load(), d->AwaitingSinceNs.load()};
}

}  // namespace zarvik
