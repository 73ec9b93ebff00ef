// The transport under the network form against clients that send a lot
// rather than little: endless request lines, heads and bodies, bodies that
// trickle, and uploads far beyond the body bound. All on loopback, each
// client bounded in count and time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "ascom_server/alpaca_server.h"
#include "tests/ascom_server/stub_telescope.h"
#include "tests/support/loopback.h"

namespace zarvik::ascom {
namespace {

using Clock = std::chrono::steady_clock;
using testing::StubMount;
using testing::StubTelescope;
using zarvik::testing::OpenLoopbackConnection;

// Port 0 lets the system pick a free port, so tests must connect to the one server->Port()
// reports. The factory's telescopes share the caller's mount, so a test can look at the mount to
// see what a request changed. On a failed start the failure is recorded and null returned; callers
// assert on the pointer before using it.
std::unique_ptr<AlpacaServer> StartServer(const std::shared_ptr<StubMount>& mount, AlpacaSettings settings) {
    settings.Port = 0;
    settings.DiscoveryPort = -1;
    auto server = std::make_unique<AlpacaServer>(settings, [mount] { return std::make_shared<StubTelescope>(mount); });
    std::string error;
    if (!server->Start(error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    return server;
}

// Sends what goes within the wait (the peer may stop reading or close).
void SendSome(int fd, const std::string& bytes, std::chrono::milliseconds wait = std::chrono::milliseconds(500)) {
    const auto until = Clock::now() + wait;
    std::size_t done = 0;
    // A send may take just part of the bytes, so done marks where the next one resumes. The loop
    // ends when all is sent, the wait is over or the connection fails. The caller is not told
    // which; it learns the outcome from the answer.
    while (done < bytes.size() && Clock::now() < until) {
        pollfd p{fd, POLLOUT, 0};
        // Polling in slices of 50 ms brings the loop back to its deadline even when the peer has
        // stopped reading and the socket stays full.
        if (::poll(&p, 1, 50) != 1) continue;
        if (p.revents & (POLLERR | POLLHUP)) return;
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a SIGPIPE that would
        // end the test process. MSG_DONTWAIT keeps a full buffer from blocking past the deadline.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
}

// The status of the answer on the connection: 0 when it was closed without
// one, -1 when nothing came within the wait.
int ReadStatus(int fd, std::chrono::milliseconds wait) {
    const auto until = Clock::now() + wait;
    std::string got;
    for (;;) {
        // The time left is worked out anew on each pass, so an answer that comes in small pieces
        // cannot stretch the total wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return -1;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) != 1) return -1;
        char buf[512];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // An orderly close and a reset both end the reading here; whatever came before is still
        // judged below.
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
        // The status line is enough, so the rest of the answer stays unread on the socket.
        if (got.find("\r\n") != std::string::npos) break;
    }
    // Nine characters of "HTTP/1.1 " and three digits make the 12 needed. "HTTP/1.1 413 ..." gives
    // substr(9, 3) = "413"; anything shorter or different counts as no answer and gives 0.
    if (got.rfind("HTTP/1.1 ", 0) != 0 || got.size() < 12) return 0;
    return std::stoi(got.substr(9, 3));
}

// The second field of /proc/self/statm is the resident set in pages, hence the multiplication by
// the page size. The server runs inside the test process, so its memory is part of the figure. An
// unreadable file gives 0.
std::size_t ResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%lu %lu", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Frames the bytes as one HTTP chunk: the size in hex, a line end, the data, a line end. 1000
// bytes become "3e8\r\n", the data and "\r\n", 1007 bytes in all. An empty string would give
// "0\r\n\r\n", which ends a chunked body.
std::string ChunkOf(const std::string& bytes) {
    char head[32];
    std::snprintf(head, sizeof head, "%zx\r\n", bytes.size());
    return head + bytes + "\r\n";
}
// Filler for bodies that are meant to stay unfinished: the tests using it send no closing zero
// chunk.
std::string Chunk(std::size_t size) { return ChunkOf(std::string(size, 'c')); }

// Left open, without the blank line that ends a head, so that tests can append header lines of
// their own. kChunkedHead and LengthHead() are whole heads, after which the body follows directly.
const std::string kGetHead = "GET /api/v1/telescope/0/name HTTP/1.1\r\nHost: x\r\n";
const std::string kChunkedHead = "PUT /api/v1/telescope/0/sitelatitude HTTP/1.1\r\nHost: x\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n";
// The length is just announced. Callers send fewer bytes than that, or none, to leave the body
// incomplete.
std::string LengthHead(std::size_t length) {
    return "PUT /api/v1/telescope/0/sitelatitude HTTP/1.1\r\nHost: x\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n";
}

TEST(AlpacaTransport, OversizedPartsAreRefusedAtOnceWithoutReadingTheRest) {
    auto mount = std::make_shared<StubMount>();
    AlpacaSettings settings;
    // The refusals must come from the bounds, long before this.
    settings.RequestTimeout = std::chrono::milliseconds(10000);
    auto server = StartServer(mount, settings);
    ASSERT_TRUE(server);
    std::string manyHeaders;
    while (manyHeaders.size() < 64 * 1024) manyHeaders += "X-Pad: b\r\n";
    // Each chunk is small and valid by itself; only their sum, about 100 KiB, goes past the bound.
    // This checks that the server adds up the chunks rather than looking at each one alone.
    std::string smallChunks = kChunkedHead;
    while (smallChunks.size() < 100 * 1024) smallChunks += Chunk(1000);
    // The status tells which bound was hit: 414 for the request line, 431 for the head, 413 for
    // the body, 400 for broken framing. Two cases announce more than they send: a length of
    // 5,000,000 with no body at all, and a chunk of hex 100000 (1 MiB) with 1000 bytes behind it.
    // They are to be refused on the announced size.
    const struct {
        const char* what;
        std::string bytes;
        int status;
    } cases[] = {
        {"request line without its end", "GET /api/v1/telescope/0/name?x=" + std::string(64 * 1024, 'a'), 414},
        {"request line too long", "GET /api/v1/telescope/0/name?x=" + std::string(20 * 1024, 'a') + " HTTP/1.1\r\n", 414},
        {"header line without its end", kGetHead + "X-Pad: " + std::string(64 * 1024, 'b'), 431},
        {"head of too many lines", kGetHead + manyHeaders, 431},
        {"length beyond the body bound", LengthHead(5'000'000), 413},
        {"chunk beyond the body bound", kChunkedHead + "100000\r\n" + std::string(1000, 'c'), 413},
        {"small chunks beyond the body bound", smallChunks, 413},
        {"chunk size that is no number", kChunkedHead + "zz\r\nabc\r\n", 400},
    };
    for (const auto& c : cases) {
        const int fd = OpenLoopbackConnection(server->Port());
        ASSERT_GE(fd, 0) << c.what;
        const auto start = Clock::now();
        // The server may stop reading midway, so this can use up its 500 ms; the limit checked
        // below leaves room for that.
        SendSome(fd, c.bytes);
        EXPECT_EQ(ReadStatus(fd, std::chrono::milliseconds(5000)), c.status) << c.what;
        // Half of the 10 s request timeout, so an answer that came from the timeout would fail
        // here.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(5000)) << c.what;
        ::close(fd);
    }
    // The server serves on, on a connection of its own.
    httplib::Client client("127.0.0.1", server->Port());
    // The refused connections must leave the server able to answer an ordinary request.
    auto r = client.Get("/api/v1/telescope/0/name?ClientID=1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    server->Stop();
}

TEST(AlpacaTransport, ABodyMustArriveWholeWithinTheRequestDeadline) {
    auto mount = std::make_shared<StubMount>();
    AlpacaSettings settings;
    // Short, so that the deadline falls well inside the 6 s for which the loop below is ready to
    // keep sending.
    settings.RequestTimeout = std::chrono::milliseconds(500);
    auto server = StartServer(mount, settings);
    ASSERT_TRUE(server);
    // Bodies that keep coming, a few bytes every few milliseconds, for far
    // longer than the deadline: each connection ends near the deadline.
    for (const std::string& head : {kChunkedHead, LengthHead(60 * 1024)}) {
        // The head decides how the pieces are framed: a chunked body needs valid chunks, or it
        // would be refused for its framing instead of running into the deadline.
        const bool chunked = head == kChunkedHead;
        const int fd = OpenLoopbackConnection(server->Port(), nullptr, head);
        ASSERT_GE(fd, 0);
        const auto start = Clock::now();
        bool ended = false;
        // At 8 bytes about every 2 ms, 6 s carry some 24,000 bytes of body. That is less than the
        // 60 KiB announced and less than the 64 KiB body bound, so neither a finished body nor a
        // 413 can end the connection first.
        while (!ended && Clock::now() - start < std::chrono::seconds(6)) {
            const std::string piece = chunked ? Chunk(8) : std::string(8, 'p');
            // EAGAIN means that the send buffer is full for now, which is no end; other errors
            // mean that the server has dropped the connection.
            if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN) ended = true;
            // The socket turns readable both for an answer and for a close, and either counts as
            // the end. The 2 ms wait also sets the pace of the sending.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2) == 1) ended = true;
        }
        EXPECT_TRUE(ended) << (chunked ? "chunked" : "by length");
        // The deadline of 500 ms plus ample slack for a busy machine.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000)) << (chunked ? "chunked" : "by length");
        const int status = ReadStatus(fd, std::chrono::milliseconds(1000));
        // A 408 and a close without an answer are both accepted. A status of -1, a connection
        // still open and silent, fails.
        EXPECT_TRUE(status == 0 || status == 408) << status;
        ::close(fd);
    }
    server->Stop();
}

TEST(AlpacaTransport, BodiesNotYetWholeHoldNoWorker) {
    auto mount = std::make_shared<StubMount>();
    AlpacaSettings settings;
    // Just two workers face eight unfinished bodies, so two bodies that each held a worker would
    // be enough to block the abort below.
    settings.WorkerThreads = 2;
    settings.WorkersPerAddress = 2;
    // Longer than the 1 s allowed to the abort, so the abort cannot pass merely because the slow
    // bodies timed out and freed their workers.
    settings.RequestTimeout = std::chrono::milliseconds(4000);
    auto server = StartServer(mount, settings);
    ASSERT_TRUE(server);
    // More bodies begun than there are workers, none of them whole.
    std::vector<int> slow;
    for (int i = 0; i < 4; ++i) {
        // Each round opens two connections: one with a 10-byte chunk and no closing chunk, one
        // with 14 of its 5000 announced bytes. Four rounds leave eight bodies pending.
        slow.push_back(OpenLoopbackConnection(server->Port(), nullptr, kChunkedHead + Chunk(10)));
        slow.push_back(OpenLoopbackConnection(server->Port(), nullptr, LengthHead(5000) + "SiteLatitude=1"));
    }
    // Gives the server time to take in the eight connections before the abort is timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    httplib::Client client("127.0.0.1", server->Port());
    const auto start = Clock::now();
    auto r = client.Put("/api/v1/telescope/0/abortslew", "ClientID=3", "application/x-www-form-urlencoded");
    const auto took = Clock::now() - start;
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    for (int fd : slow)
        if (fd >= 0) ::close(fd);
    server->Stop();
}

TEST(AlpacaTransport, AGigabyteChunkedUploadIsRefusedWithoutTheMemoryGrowing) {
    auto mount = std::make_shared<StubMount>();
    auto server = StartServer(mount, AlpacaSettings{});
    ASSERT_TRUE(server);
    // Built before the memory baseline is taken, so that the test's own megabyte is not counted as
    // growth.
    const std::string chunk = Chunk(1024 * 1024);
    const int fd = OpenLoopbackConnection(server->Port(), nullptr, kChunkedHead);
    ASSERT_GE(fd, 0);
    // A blocked send gives up after 200 ms with EAGAIN, which brings the loop back to its checks
    // of time and memory if the server just stops reading.
    timeval tv{0, 200'000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    const std::size_t before = ResidentBytes();
    // The peak starts at the baseline and can only rise, which keeps the unsigned difference peak
    // - before from wrapping below zero.
    std::size_t peak = before;
    std::size_t sent = 0;
    const auto start = Clock::now();
    // Up to 1 GiB, stopped by the server's refusal, by time, or by a growth
    // already far beyond the bound.
    while (sent < (std::size_t{1} << 30) && Clock::now() - start < std::chrono::seconds(20) &&
           peak - before < 100 * 1024 * 1024) {
        const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        if (n > 0) sent += static_cast<std::size_t>(n);
        peak = std::max(peak, ResidentBytes());
    }
    const int status = ReadStatus(fd, std::chrono::milliseconds(3000));
    // Status 0 is accepted because a server that closes with unread data pending causes a reset,
    // and the reset can discard the 413 before the client reads it.
    EXPECT_TRUE(status == 413 || status == 0) << status;
    ::close(fd);
    peak = std::max(peak, ResidentBytes());
    // 10 MiB leaves room for buffers and allocator noise, yet is about a hundredth of the upload:
    // a server that stored the body would go far past it.
    EXPECT_LT(peak - before, std::size_t{10} * 1024 * 1024) << "sent " << sent;
    // The upload must have been cut short; reaching the full gigabyte would mean that it was never
    // refused.
    EXPECT_LT(sent, std::size_t{1} << 30);
    server->Stop();
}

// 16 local clients stream endless request lines, heads and chunked bodies at
// full speed, 50 more trickle bodies; a client's AbortSlew is answered within
// 1 s all the while.
TEST(AlpacaTransport, AnAbortIsAnsweredWhileLocalClientsFloodAndTrickle) {
    auto mount = std::make_shared<StubMount>();
    auto server = StartServer(mount, AlpacaSettings{});
    ASSERT_TRUE(server);
    const int port = server->Port();
    std::atomic<bool> stop{false};
    // Ends the client threads even if the main thread gets stuck, so that the join below cannot
    // wait on a flood without end.
    const auto hardStop = Clock::now() + std::chrono::seconds(20);
    // Captured by reference in every client thread, along with stop and hardStop. These locals
    // must outlive the threads, so the threads are joined before the test returns.
    auto running = [&] { return !stop.load() && Clock::now() < hardStop; };

    std::vector<std::thread> clients;
    for (int i = 0; i < 16; ++i) {
        // The kind is copied into each thread because i goes on changing. With i % 3 the 16
        // threads split into 6 endless request lines, 5 endless header lines and 5 endless chunked
        // bodies.
        clients.emplace_back([&, kind = i % 3] {
            const std::string start = kind == 0   ? "GET /api/v1/telescope/0/name?x="
                                      : kind == 1 ? kGetHead + "X-Pad: "
                                                  : kChunkedHead;
            const std::string endless = kind == 2 ? Chunk(16 * 1024) : std::string(16 * 1024, 'a');
            while (running()) {
                const int fd = OpenLoopbackConnection(port, nullptr, start);
                if (fd < 0) {
                    // A short pause when no connection could be made, so that the thread does not
                    // spin.
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    continue;
                }
                // A send blocked for 100 ms fails and ends the inner loop. The thread then closes
                // and reconnects, which keeps new connections coming as well as bytes.
                timeval tv{0, 100'000};
                ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
                while (running() && ::send(fd, endless.data(), endless.size(), MSG_NOSIGNAL) > 0) {
                }
                ::close(fd);
            }
        });
    }
    clients.emplace_back([&] {
        // A single thread serves all 50 slow connections. An entry of -1 means that the slot has
        // no connection and is to be opened on the next pass.
        std::vector<int> fds(50, -1);
        std::vector<int> kinds(50);
        while (running()) {
            for (int i = 0; i < 50; ++i) {
                if (fds[i] < 0) {
                    // The three kinds are a chunked body, a length far beyond the bound and a
                    // length within it. The last gets 4 bytes about every 20 ms, so its 60,000
                    // bytes would take some 5 minutes and the body stays unfinished throughout the
                    // test.
                    kinds[i] = i % 3;
                    const std::string head = kinds[i] == 0   ? kChunkedHead
                                             : kinds[i] == 1 ? LengthHead(5'000'000)
                                                             : LengthHead(60'000);
                    fds[i] = OpenLoopbackConnection(port, nullptr, head);
                    if (fds[i] < 0) continue;
                }
                const std::string piece = kinds[i] == 0 ? Chunk(4) : std::string(4, 't');
                // A full buffer leaves the slot as it is; other errors mean that the server ended
                // the connection, and the slot is freed to be opened again.
                if (::send(fds[i], piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN) {
                    ::close(fds[i]);
                    fds[i] = -1;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    });

    // Lets the flood build up before the first abort is timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    httplib::Client client("127.0.0.1", port);
    // Well above the 1 s limit, so that a slow answer is still received and shows up as a measured
    // time instead of a failed request.
    client.set_read_timeout(10, 0);
    std::vector<double> took;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        auto r = client.Put("/api/v1/telescope/0/abortslew", "ClientID=9&ClientTransactionID=" + std::to_string(i + 1),
                            "application/x-www-form-urlencoded");
        took.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        // EXPECT rather than ASSERT: an ASSERT would return while the client threads are still
        // joinable, and destroying a joinable std::thread terminates the process.
        EXPECT_TRUE(r && r->status == 200) << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    stop = true;
    for (std::thread& t : clients) t.join();
    // The vector holds five times by now, so max_element has something to point at. The property
    // puts the longest one in the test report even when the test passes.
    RecordProperty("longest_abort_ms", static_cast<int>(1000 * *std::max_element(took.begin(), took.end())));
    for (double s : took) EXPECT_LT(s, 1.0);
    server->Stop();
}


// What came back on a connection of our own after sending bytes: every byte
// until the server closed it or the wait ran out.
struct Exchange {
    std::string text;
    // Stays false when the wait ran out with the connection still open, which is how tests tell a
    // kept connection from a closed one.
    bool closed = false;
    double seconds = 0;  // until the close, or the whole wait

    // The final answers in the text (interim 1xx answers left out).
    std::vector<int> Statuses() const {
        std::vector<int> found;
        for (std::size_t at = text.find("HTTP/1."); at != std::string::npos; at = text.find("HTTP/1.", at + 1)) {
            // A status line counts at the very start of the text or right behind a line end; the
            // same letters inside a line are passed over.
            if (at != 0 && text.compare(at - 2, 2, "\r\n") != 0) continue;
            // "HTTP/1." plus the minor digit and a space are 9 characters, so the code starts at
            // at + 9, and atoi stops at the space behind it.
            const int status = std::atoi(text.c_str() + at + 9);
            if (status >= 200) found.push_back(status);
        }
        return found;
    }
    // A header of the first final answer ("" when it has none).
    std::string Header(const std::string& name) const {
        // Interim answers are skipped first. With a 100 Continue ahead of a 200, the search goes
        // on to the head of the 200.
        std::size_t at = text.find("HTTP/1.");
        while (at != std::string::npos && std::atoi(text.c_str() + at + 9) < 200) at = text.find("HTTP/1.", at + 1);
        if (at == std::string::npos) return "";
        const std::size_t end = text.find("\r\n\r\n", at);
        // Each step starts from a line end, beginning with that of the status line, and stops at
        // the blank line, so text in the body is not taken for a header.
        for (std::size_t line = text.find("\r\n", at); line != std::string::npos && line < end;
             line = text.find("\r\n", line + 2)) {
            const std::size_t from = line + 2;
            // The colon must follow the name directly, so "Connection" does not match a longer
            // name that starts with it. The size check comes first to keep the index within the
            // text.
            if (text.size() > from + name.size() && text[from + name.size()] == ':' &&
                std::equal(name.begin(), name.end(), text.begin() + static_cast<std::ptrdiff_t>(from),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
                // For "Connection: close" the line end lies 17 characters after from; less the 10
                // of the name and 1 for the colon, 6 remain: " close". The loop below then strips
                // the leading space.
                std::string value = text.substr(from + name.size() + 1, text.find("\r\n", from) - from - name.size() - 1);
                while (!value.empty() && value.front() == ' ') value.erase(0, 1);
                return value;
            }
        }
        return "";
    }
};

// Reads until the peer closes or the wait is over. On a connection that stays open it uses up the
// whole wait, so callers expecting that pass a short one.
Exchange ReadAll(int fd, std::chrono::milliseconds wait) {
    Exchange e;
    const auto start = Clock::now();
    const auto until = start + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) != 1) break;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // A reset counts as a close just as an orderly end does.
        if (n <= 0) {
            e.closed = true;
            break;
        }
        e.text.append(buf, static_cast<std::size_t>(n));
    }
    e.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return e;
}

// One request on one connection, closed here. Without a connection the failure is recorded and an
// empty Exchange returned, whose missing statuses then fail the caller's checks too.
Exchange Converse(int port, const std::string& bytes, std::chrono::milliseconds wait) {
    const int fd = OpenLoopbackConnection(port, nullptr, bytes);
    if (fd < 0) {
        ADD_FAILURE() << "no connection";
        return {};
    }
    Exchange e = ReadAll(fd, wait);
    ::close(fd);
    return e;
}

// A form PUT on a connection of its own, which the answer closes.
std::string FormPut(const std::string& member, const std::string& form, const std::string& extraHeaders = {}) {
    // Each header in extraHeaders must bring its own line end. The length is taken from the form,
    // and the form is the last part of the request, so a caller can cut it off again by its size.
    return "PUT /api/v1/telescope/0/" + member + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + extraHeaders +
           "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form;
}
const std::string kFormType = "Content-Type: application/x-www-form-urlencoded\r\n";

TEST(AlpacaTransport, AnExpectedBodyIsInvitedAsSoonAsItsHeadIsWhole) {
    auto mount = std::make_shared<StubMount>();
    auto server = StartServer(mount, AlpacaSettings{});
    ASSERT_TRUE(server);
    const std::string form = "ClientID=1&ClientTransactionID=5&DeclinationRate=0.25";
    // Two spellings, because the expectation is to be recognised whatever its case.
    for (const std::string expect : {"100-continue", "100-Continue"}) {
        const std::string request = FormPut("declinationrate", form, kFormType + "Expect: " + expect + "\r\n");
        // Everything up to and including the blank line; the form is held back until the
        // invitation has come.
        const std::string head = request.substr(0, request.size() - form.size());
        const int fd = OpenLoopbackConnection(server->Port(), nullptr, head);
        ASSERT_GE(fd, 0);
        // The invitation comes long before a client gives up waiting for it.
        const Exchange invited = ReadAll(fd, std::chrono::milliseconds(300));
        // rfind with position 0 matches only at the start, so this asks that the invitation is the
        // first thing sent.
        EXPECT_EQ(invited.text.rfind("HTTP/1.1 100 Continue\r\n\r\n", 0), 0u) << expect << ": " << invited.text;
        SendSome(fd, form);
        const Exchange answered = ReadAll(fd, std::chrono::milliseconds(1000));
        EXPECT_EQ(answered.Statuses(), std::vector<int>{200}) << expect << ": " << answered.text;
        // Alpaca reports a device's error inside a 200 answer, so the status alone would not show
        // that the call succeeded.
        EXPECT_NE(answered.text.find("\"ErrorNumber\":0"), std::string::npos) << answered.text;
        // Invited once only.
        EXPECT_EQ(answered.text.find(" 100 Continue"), std::string::npos) << expect << ": " << answered.text;
        ::close(fd);
        // 0.25 is exact in binary, so the comparison needs no tolerance. The reset after it keeps
        // the second round from passing on the first round's value.
        EXPECT_EQ(mount->declinationRate, 0.25);
        mount->declinationRate = 0;
    }
    // A body that came with its head needs no invitation; one beyond the bound is refused at once.
    const Exchange whole =
        Converse(server->Port(), FormPut("declinationrate", form, kFormType + "Expect: 100-continue\r\n"),
                 std::chrono::milliseconds(300));
    EXPECT_EQ(whole.Statuses(), std::vector<int>{200}) << whole.text;
    EXPECT_EQ(whole.text.find(" 100 Continue"), std::string::npos) << whole.text;
    // 70,000 bytes are more than the 65,536 allowed. None of them are sent, so the 413 has to come
    // from the announced length, in place of the invitation.
    const Exchange tooLarge = Converse(server->Port(),
                                       "PUT /api/v1/telescope/0/declinationrate HTTP/1.1\r\nHost: x\r\n" + kFormType +
                                           "Expect: 100-continue\r\nContent-Length: 70000\r\n\r\n",
                                       std::chrono::milliseconds(1000));
    EXPECT_EQ(tooLarge.Statuses(), std::vector<int>{413}) << tooLarge.text;
    EXPECT_EQ(tooLarge.text.find(" 100 Continue"), std::string::npos) << tooLarge.text;
    server->Stop();
}

// The body bound is the configured one, whatever the body's type and framing:
// just under it, at it and just over it.
TEST(AlpacaTransport, AFormBodyIsBoundedByTheConfiguredBoundAlone) {
    auto mount = std::make_shared<StubMount>();
    AlpacaSettings settings;
    // Pins the default bound, so that the sizes below are 9000, 65,535, 65,536 and 65,537, and
    // 9000 is well within it.
    ASSERT_EQ(settings.MaxRequestBytes, 64u * 1024);
    auto server = StartServer(mount, settings);
    ASSERT_TRUE(server);
    const std::string fields = "ClientID=1&ClientTransactionID=5&DeclinationRate=0.5&Pad=";
    for (const std::size_t size : {std::size_t{9000}, settings.MaxRequestBytes - 1, settings.MaxRequestBytes,
                                   settings.MaxRequestBytes + 1}) {
        // The fields take 57 characters and padding makes up the rest: 9000 needs 8943. A size
        // below 57 would wrap the unsigned subtraction.
        const std::string form = fields + std::string(size - fields.size(), 'p');
        const int expected = size <= settings.MaxRequestBytes ? 200 : 413;
        // Cleared before each request, so that the 0.5 checked afterwards must come from that
        // request.
        mount->declinationRate = 0;
        const Exchange byLength =
            Converse(server->Port(), FormPut("declinationrate", form, kFormType), std::chrono::milliseconds(1000));
        EXPECT_EQ(byLength.Statuses(), std::vector<int>{expected}) << size << " by length";
        if (expected == 200) {
            EXPECT_NE(byLength.text.find("\"ErrorNumber\":0"), std::string::npos) << byLength.text.substr(0, 300);
            EXPECT_EQ(mount->declinationRate, 0.5) << size;
        }
        mount->declinationRate = 0;
        // The whole form goes as a single chunk. At 65,536 bytes the framing adds 14 more
        // ("10000\r\n", "\r\n" and "0\r\n\r\n") and 200 is still expected: the bound applies to
        // the body, not to its framing.
        const Exchange chunked = Converse(server->Port(),
                                          "PUT /api/v1/telescope/0/declinationrate HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
                                              kFormType + "Transfer-Encoding: chunked\r\n\r\n" + ChunkOf(form) +
                                              "0\r\n\r\n",
                                          std::chrono::milliseconds(1000));
        EXPECT_EQ(chunked.Statuses(), std::vector<int>{expected}) << size << " chunked";
        if (expected == 200) {
            EXPECT_EQ(mount->declinationRate, 0.5) << size;
        }
    }
    server->Stop();
}

// Media types are case-insensitive, with or without their parameters.
TEST(AlpacaTransport, AFormIsReadWhateverTheCaseOfItsMediaType) {
    auto mount = std::make_shared<StubMount>();
    auto server = StartServer(mount, AlpacaSettings{});
    ASSERT_TRUE(server);
    int transaction = 0;
    // The spellings vary the case, add a parameter and put a space before the semicolon; each must
    // have the form read and the rate set.
    for (const std::string type : {"application/x-www-form-urlencoded", "Application/X-WWW-Form-Urlencoded",
                                   "APPLICATION/X-WWW-FORM-URLENCODED; Charset=UTF-8",
                                   "application/x-www-form-urlencoded ; charset=utf-8"}) {
        mount->declinationRate = 0;
        const std::string form =
            "ClientID=1&ClientTransactionID=" + std::to_string(++transaction) + "&DeclinationRate=1.5";
        const Exchange e = Converse(server->Port(), FormPut("declinationrate", form, "Content-Type: " + type + "\r\n"),
                                    std::chrono::milliseconds(500));
        EXPECT_EQ(e.Statuses(), std::vector<int>{200}) << type << ": " << e.text;
        EXPECT_NE(e.text.find("\"ErrorNumber\":0"), std::string::npos) << type << ": " << e.text;
        EXPECT_EQ(mount->declinationRate, 1.5) << type;
    }
    // Another type's body is no form: the member's parameter is missing.
    const Exchange other = Converse(
        server->Port(), FormPut("declinationrate", "ClientID=1&DeclinationRate=1.5", "Content-Type: text/plain\r\n"),
        std::chrono::milliseconds(500));
    // The same fields sent as plain text must not be read as a form, so DeclinationRate is missing
    // and the call is refused.
    EXPECT_EQ(other.Statuses(), std::vector<int>{400}) << other.text;
    server->Stop();
}

// A request the transport or the library refuses is answered once, and its
// connection closed at once: what follows the refused part is never read as
// a request of its own.
TEST(AlpacaTransport, ARefusalIsTheConnectionsLastAnswer) {
    auto mount = std::make_shared<StubMount>();
    auto server = StartServer(mount, AlpacaSettings{});
    ASSERT_TRUE(server);
    // A complete, valid request placed behind a refused one. If the server went on reading the
    // connection, it would find this and could answer it.
    const std::string smuggled = "GET /api/v1/telescope/0/name HTTP/1.1\r\nHost: x\r\n\r\n";
    // Four refusals with different causes: two overlong header lines, an unknown protocol version
    // and a bare LF. The test asks for a status of 400 or above without fixing which, since what
    // matters here is how the connection ends.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a header line of 12 KiB in a head within its bound",
         kGetHead + "X-Pad: " + std::string(12 * 1024, 'a') + "\r\nX-After: " + std::string(100, 'b') +
             "\r\nConnection: close\r\n\r\n"},
        {"a header line of 12 KiB, kept alive", kGetHead + "X-Pad: " + std::string(12 * 1024, 'a') + "\r\n\r\n"},
        {"an unknown protocol version with a body",
         "PUT /api/v1/telescope/0/name HTTP/9.9\r\nHost: x\r\nContent-Length: " + std::to_string(smuggled.size()) +
             "\r\n\r\n" + smuggled},
        {"a line ended by a bare LF", "GET /api/v1/telescope/0/name HTTP/1.1\r\nHost: x\n\r\n" + smuggled},
    };
    for (const auto& c : cases) {
        const Exchange e = Converse(server->Port(), c.bytes, std::chrono::milliseconds(3000));
        const std::vector<int> statuses = e.Statuses();
        // Must be an ASSERT, because statuses[0] is read next.
        ASSERT_EQ(statuses.size(), 1u) << c.what << ": " << e.text;
        EXPECT_GE(statuses[0], 400) << c.what;
        EXPECT_EQ(e.Header("Connection"), "close") << c.what << ": " << e.text;
        EXPECT_TRUE(e.closed) << c.what;
        // The seconds run until the close, out of a wait of 3 s, so a connection left to linger
        // fails here.
        EXPECT_LT(e.seconds, 1.0) << c.what;
    }
    server->Stop();
}

// Lines ended by a bare LF: answered (refused) at once rather than left to
// wait for an end that never comes.
TEST(AlpacaTransport, ARequestOfBareLineFeedsIsAnswered) {
    auto mount = std::make_shared<StubMount>();
    auto server = StartServer(mount, AlpacaSettings{});
    ASSERT_TRUE(server);
    // The first request uses bare line feeds throughout, the second just from its Host line on.
    // Neither contains the CRLF CRLF that ends a head, so a server looking for that alone would go
    // on waiting.
    for (const std::string request : {"GET /api/v1/telescope/0/name?ClientID=1 HTTP/1.1\nHost: x\n\n",
                                      "GET /api/v1/telescope/0/name?ClientID=1 HTTP/1.1\r\nHost: x\n\n"}) {
        const Exchange e = Converse(server->Port(), request, std::chrono::milliseconds(3000));
        EXPECT_EQ(e.Statuses(), std::vector<int>{400}) << e.text;
        EXPECT_TRUE(e.closed);
        EXPECT_LT(e.seconds, 1.0);
    }
    server->Stop();
}

// HTTP/1.0: a connection is kept only when the client asked for it, and the
// answer says so; else the answer says close and the connection closes.
TEST(AlpacaTransport, AnHttp10ConnectionIsKeptOnlyAsItsAnswerSays) {
    auto mount = std::make_shared<StubMount>();
    auto server = StartServer(mount, AlpacaSettings{});
    ASSERT_TRUE(server);
    const std::string get = "GET /api/v1/telescope/0/name?ClientID=1 HTTP/1.0\r\n";
    // A null connection stands for a request without the header, which in HTTP/1.0 means that the
    // connection closes after the answer.
    const struct {
        const char* connection;
        bool kept;
    } cases[] = {{"keep-alive", true}, {"Keep-Alive", true}, {"KEEP-ALIVE", true}, {nullptr, false}, {"close", false}};
    for (const auto& c : cases) {
        const std::string what = c.connection ? c.connection : "(none)";
        const std::string request =
            get + (c.connection ? "Connection: " + std::string(c.connection) + "\r\n" : std::string()) + "\r\n";
        const int fd = OpenLoopbackConnection(server->Port(), nullptr, request);
        ASSERT_GE(fd, 0);
        // A kept connection uses up the whole wait, hence the short 500 ms. A closed one returns
        // at its close, and 2000 ms is just the upper limit.
        const Exchange first = ReadAll(fd, std::chrono::milliseconds(c.kept ? 500 : 2000));
        EXPECT_EQ(first.Statuses(), std::vector<int>{200}) << what << ": " << first.text;
        EXPECT_EQ(first.Header("Connection"), c.kept ? "keep-alive" : "close") << what << ": " << first.text;
        EXPECT_EQ(first.closed, !c.kept) << what;
        if (!c.kept) {
            EXPECT_EQ(first.Header("Keep-Alive"), "") << what;
        }
        if (c.kept) {
            // The announced keep-alive is put to the test: a second request on the same socket
            // must be answered too.
            SendSome(fd, request);
            const Exchange second = ReadAll(fd, std::chrono::milliseconds(500));
            EXPECT_EQ(second.Statuses(), std::vector<int>{200}) << what << ": " << second.text;
        }
        ::close(fd);
    }
    server->Stop();
}


// RUSAGE_SELF covers all threads of the process, so the count includes the server's workers and
// the test's client. A voluntary switch is a thread giving up its core to wait.
long VoluntarySwitches() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw;
}

// A request wakes the one worker that answers it, not every idle one: the
// threads of the process (the client's included) give up their core a few
// times per request, however many workers wait.
TEST(AlpacaTransport, ARequestWakesOneWorker) {
    auto mount = std::make_shared<StubMount>();
    AlpacaSettings settings;
    // Many idle workers make the difference plain: waking all 16 for each request would add about
    // 16 switches per request, twice the limit below.
    settings.WorkerThreads = 16;
    auto server = StartServer(mount, settings);
    ASSERT_TRUE(server);
    httplib::Client client("127.0.0.1", server->Port());
    client.set_keep_alive(true);
    // The first request sets up the connection before the counting starts, so that its cost is not
    // spread over the measured ones.
    ASSERT_TRUE(client.Get("/api/v1/telescope/0/declination?ClientID=1"));
    constexpr int kRequests = 300;
    const long before = VoluntarySwitches();
    for (int i = 0; i < kRequests; ++i) {
        auto r = client.Get("/api/v1/telescope/0/declination?ClientID=1");
        ASSERT_TRUE(r && r->status == 200) << i;
    }
    // For example, 1500 switches over 300 requests give 5.0, recorded as 50 and within the limit
    // of 8.
    const double perRequest = static_cast<double>(VoluntarySwitches() - before) / kRequests;
    RecordProperty("switches_per_request_x10", static_cast<int>(10 * perRequest));
    EXPECT_LT(perRequest, 8.0);
    server->Stop();
}

// Every request is framed and read the same way, whatever its method: a
// GET's body goes with its GET, and a PUT with neither a length nor chunks
// has no body; the request behind either is answered on the same connection.
TEST(AlpacaTransport, ARequestBehindAGetWithABodyOrAPutWithoutALengthIsAnswered) {
    auto mount = std::make_shared<StubMount>();
    auto server = StartServer(mount, AlpacaSettings{});
    ASSERT_TRUE(server);
    // Its Connection: close lets ReadAll() return at the close instead of waiting 3 s, and its
    // transaction number 7 identifies its answer among the two.
    const std::string next = "GET /api/v1/telescope/0/name?ClientID=1&ClientTransactionID=7 HTTP/1.1\r\n"
                             "Host: x\r\nConnection: close\r\n\r\n";
    // The GET's body is the 11 bytes "ClientID=77". Left unread, they would run into the next
    // request line as "ClientID=77GET ..." and spoil it. The PUT ends at its blank line, so a
    // server that waited for a body would swallow the request behind it or hang.
    const struct {
        const char* what;
        std::string first;
        int firstStatus;
    } cases[] = {
        {"a GET with a body by its length",
         "GET /api/v1/telescope/0/name?ClientID=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 11\r\n\r\nClientID=77", 200},
        {"a PUT with neither length nor chunks",
         "PUT /api/v1/telescope/0/abortslew HTTP/1.1\r\nHost: x\r\n" + kFormType + "\r\n", 200},
    };
    for (const auto& c : cases) {
        // Sent together, both requests may arrive in one read; sent apart, the second comes on a
        // connection that has already been served once.
        for (const bool together : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (together ? ", sent together" : ", sent one after the other"));
            const int fd = OpenLoopbackConnection(server->Port(), nullptr, together ? c.first + next : c.first);
            ASSERT_GE(fd, 0);
            if (!together) {
                // Gives the first request time to arrive alone.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                SendSome(fd, next);
            }
            const Exchange e = ReadAll(fd, std::chrono::milliseconds(3000));
            ::close(fd);
            // The answers follow one another (a JSON body ends without a line end).
            std::vector<int> statuses;
            // Exchange::Statuses() asks for a line end before each status line, which is absent
            // after a JSON body, so the text is scanned here without that condition.
            for (std::size_t at = e.text.find("HTTP/1.1 "); at != std::string::npos;
                 at = e.text.find("HTTP/1.1 ", at + 1))
                statuses.push_back(std::atoi(e.text.c_str() + at + 9));
            EXPECT_EQ(statuses, (std::vector<int>{c.firstStatus, 200})) << e.text;
            EXPECT_NE(e.text.find("\"ClientTransactionID\":7"), std::string::npos) << e.text;
            EXPECT_TRUE(e.closed);
        }
    }
    server->Stop();
}

// Clients connecting, asking and leaving at once from several threads (each
// accept counts the connections the gathering thread holds meanwhile): every
// request is answered. The threaded set runs it under ThreadSanitizer.
TEST(AlpacaTransport, ConcurrentClientsAreAllAnswered) {
    auto mount = std::make_shared<StubMount>();
    AlpacaSettings settings;
    // Fewer workers than the 8 clients, so that requests have to share them.
    settings.WorkerThreads = 4;
    auto server = StartServer(mount, settings);
    ASSERT_TRUE(server);
    const int port = server->Port();
    constexpr int kClients = 8, kRounds = 15;
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            // A new client for each round makes connections open and close all the time while
            // other threads are in the middle of theirs.
            for (int round = 0; round < kRounds; ++round) {
                // A connection of its own for each round, kept for two requests.
                httplib::Client client("127.0.0.1", port);
                client.set_keep_alive(true);
                client.set_read_timeout(10, 0);
                for (int k = 0; k < 2; ++k) {
                    auto r = client.Get("/api/v1/telescope/0/declination?ClientID=" + std::to_string(i + 1));
                    // A lost or failed request just leaves the count short; the check after the
                    // join catches it, which keeps the threads free of assertions.
                    if (r && r->status == 200) ++answered;
                }
            }
        });
    for (std::thread& t : clients) t.join();
    // 8 clients with 15 rounds of 2 requests make 240 answers. The threads are joined by now, so
    // the count is final.
    EXPECT_EQ(answered.load(), kClients * kRounds * 2);
    server->Stop();
}

}  // namespace
}  // namespace zarvik::ascom
