// The network form on a loopback port: the protocol checks a conformance
// checker makes, sessions per client, the device served one call at a time
// but for waiting members, discovery, and requests that must not harm it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <random>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "ascom_server/alpaca_server.h"
#include "ascom_server/class_factories.h"
#include "foundations/settings/settings_registry.h"
#include "platform/settings_store.h"
#include "tests/ascom_server/stub_telescope.h"
#include "tests/support/loopback.h"

namespace zarvik::ascom {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::StubMount;
using testing::StubTelescope;
using zarvik::testing::Discover;
using zarvik::testing::OpenLoopbackConnection;

// Fixture that gives each test its own settings store, its own server and one stub mount behind
// it. Requests go in through client_ over real HTTP, and a test then looks in mount_ for what
// reached the device. The limits set here are small so that a test can run into them, and several
// tests count on their exact values.
class Alpaca : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test programs running side by side out of each
        // other's store. A directory left by an earlier process with the same id is cleared before
        // use.
        dir_ = fs::temp_directory_path() / ("zarvik_alpaca_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        store_ = std::make_shared<platform::SettingsStore>(dir_ / "store.sqlite3");
        // One mount for the whole fixture: the factory below holds a copy of this pointer, so the
        // telescopes made for different clients act on the same device and a test sees the calls
        // of them together.
        mount_ = std::make_shared<StubMount>();
        AlpacaSettings settings;
        settings.Port = 0;
        // Zero lets the system choose a free port, as for the HTTP port, so tests never fight over
        // the usual one. A test that wants no discovery passes -1 instead.
        settings.DiscoveryPort = 0;
        settings.MaxRequestBytes = 4096;
        // The session test fills the table to exactly this number and expects it in the refusal
        // text, "(5)". Change them together.
        settings.MaxSessions = 5;
        settings.GateTimeout = std::chrono::milliseconds(5000);
        server_ = std::make_unique<AlpacaServer>(
            settings, [m = mount_] { return std::make_shared<StubTelescope>(m); }, store_);
        std::string error;
        // A fatal failure here skips the test body, but TearDown still runs. Its resets do nothing
        // on pointers that were not set yet.
        ASSERT_TRUE(server_->Start(error)) << error;
        ASSERT_GT(server_->Port(), 0);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
        // Longer than the five seconds of GateTimeout, so a call held up at the server can still
        // be answered before the client gives up.
        client_->set_read_timeout(20, 0);
    }
    // Taken down in the reverse order of use: the client, then the server, then the fixture's hold
    // on the store, and the directory with the database file last.
    void TearDown() override {
        client_.reset();
        server_.reset();
        store_.reset();
        fs::remove_all(dir_);
    }

    httplib::Result Get(const std::string& path) { return client_->Get(path); }
    httplib::Result Put(const std::string& path, const std::string& form) {
        return client_->Put(path, form, "application/x-www-form-urlencoded");
    }
    static json Body(const httplib::Result& r) { return json::parse(r->body); }

    // An answer of the device API: status 200 and exactly the protocol's keys.
    static json Answer(const httplib::Result& r, bool withValue) {
        // EXPECT and not ASSERT, because an ASSERT can only return from a function without a
        // result. With no answer the caller gets a null value; indexing that yields null again, so
        // the caller's comparison fails instead of the program crashing.
        EXPECT_TRUE(r);
        if (!r) return {};
        EXPECT_EQ(r->status, 200) << r->body;
        json body = json::parse(r->body);
        // The key names are compared as whole sets, so an extra key fails the test just as a
        // missing one does, while their order in the body does not matter.
        std::set<std::string> keys;
        for (auto it = body.begin(); it != body.end(); ++it) keys.insert(it.key());
        std::set<std::string> expected = {"ClientTransactionID", "ServerTransactionID", "ErrorNumber", "ErrorMessage"};
        // Pass false for a method, and also for a read that is expected to fail: an error answer
        // carries no "Value" either.
        if (withValue) expected.insert("Value");
        EXPECT_EQ(keys, expected) << r->body;
        return body;
    }

    fs::path dir_;
    std::shared_ptr<platform::SettingsStore> store_;
    std::shared_ptr<StubMount> mount_;
    std::unique_ptr<AlpacaServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(Alpaca, PropertyReadEchoesTheTransactionAndHasTheFiveKeys) {
    json a = Answer(Get("/api/v1/telescope/0/declination?ClientID=1&ClientTransactionID=123"), true);
    EXPECT_EQ(a["Value"], 45.5);
    EXPECT_EQ(a["ClientTransactionID"], 123);
    EXPECT_EQ(a["ErrorNumber"], 0);
    EXPECT_EQ(a["ErrorMessage"], "");
    json b = Answer(Get("/api/v1/telescope/0/declination?ClientID=1&ClientTransactionID=124"), true);
    // The server numbers its own transactions, and a later call must get a higher number. The test
    // does not ask for steps of one.
    EXPECT_GT(b["ServerTransactionID"].get<std::uint32_t>(), a["ServerTransactionID"].get<std::uint32_t>());
    // Without a transaction id the answer carries 0.
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/name"), true)["ClientTransactionID"], 0);
    // 4294967295 is 2^32 - 1, the largest id allowed. It must come back unsigned; kept in a signed
    // 32-bit number it would turn into -1.
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/name?ClientTransactionID=4294967295"), true)["ClientTransactionID"],
              4294967295u);
    // A method without value has no "Value".
    Answer(Put("/api/v1/telescope/0/abortslew", "ClientID=1&ClientTransactionID=9"), false);
}

TEST_F(Alpaca, IdsThatAreNoUnsigned32BitNumbersAreBadRequestsNamingTheParameter) {
    for (const char* name : {"ClientID", "ClientTransactionID"}) {
        // The edges of the range and of the syntax: nothing, a space, a sign, a fraction, trailing
        // letters, and 4294967296, which is one more than 32 bits hold. In form encoding the plus
        // of "+3" stands for a space.
        for (const char* value : {"", "%20", "-5", "abc", "1.5", "4294967296", "12x", "+3"}) {
            const std::string query = std::string(name) + "=" + value;
            auto get = Get("/api/v1/telescope/0/name?" + query);
            ASSERT_TRUE(get);
            EXPECT_EQ(get->status, 400) << query;
            EXPECT_NE(get->body.find(name), std::string::npos) << get->body;
            // The abort needs no field of its own, so the bad id is the one thing wrong with this
            // form.
            auto put = Put("/api/v1/telescope/0/abortslew", query);
            ASSERT_TRUE(put);
            EXPECT_EQ(put->status, 400) << query;
            auto management = Get("/management/v1/description?" + query);
            ASSERT_TRUE(management);
            EXPECT_EQ(management->status, 400) << query;
        }
    }
    // The id is checked before the member is called: had one of the sixteen refused forms got
    // through, the mount would have been aborted.
    EXPECT_FALSE(mount_->aborted);
}

TEST_F(Alpaca, BadUrlsAndDevicesGiveClientErrors) {
    // Each row spoils one thing: the device number (00 is not 0), the case of a segment, the
    // device type, the API version, the member name, the verb for an existing member, or the
    // length of the path.
    const struct {
        const char* method;
        const char* path;
    } cases[] = {
        {"GET", "/api/v1/telescope/1/declination"},     {"GET", "/api/v1/telescope/-1/declination"},
        {"GET", "/api/v1/telescope/x/declination"},     {"GET", "/api/v1/telescope/00/declination"},
        {"GET", "/api/v1/Telescope/0/declination"},     {"GET", "/api/v1/camera/0/declination"},
        {"GET", "/api/v2/telescope/0/declination"},     {"GET", "/api/v1/telescope/0/Declination"},
        {"GET", "/api/v1/telescope/0/nosuchmember"},    {"GET", "/api/v1/telescope/0/"},
        {"GET", "/api/v1/telescope/0/abortslew"},       {"PUT", "/api/v1/telescope/0/declination"},
        {"PUT", "/api/v1/telescope/0/axisrates"},       {"GET", "/api/v1/telescope/0/declination/extra"},
        {"DELETE", "/api/v1/telescope/0/declination"},  {"GET", "/nothing"},
    };
    for (const auto& c : cases) {
        // The request is put together by hand so that one loop can send every verb, DELETE
        // included.
        httplib::Request req;
        req.method = c.method;
        req.path = c.path;
        // A PUT gets a proper form, so that it is refused for its path or verb and not for a
        // missing body.
        if (req.method == "PUT") {
            req.body = "ClientID=1";
            req.set_header("Content-Type", "application/x-www-form-urlencoded");
        }
        auto r = client_->send(req);
        ASSERT_TRUE(r) << c.path;
        // Any 4xx will do. A 5xx would mean that the server took the client's mistake for a
        // failure of its own.
        EXPECT_GE(r->status, 400) << c.method << " " << c.path;
        EXPECT_LT(r->status, 500) << c.method << " " << c.path;
    }
}

TEST_F(Alpaca, ParameterNamesAreCaseFreeInQueriesAndExactInForms) {
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/name?clientid=3&clienttransactionid=77"), true)["ClientTransactionID"],
              77);
    // In a form the names must match: a wrongly cased id is no id, a wrongly cased value is missing.
    EXPECT_EQ(Answer(Put("/api/v1/telescope/0/sitelatitude", "SiteLatitude=10&clienttransactionid=5"), false)
                  ["ClientTransactionID"],
              0);
    // The value 10 is fine and was accepted just above under the right name, so the 400 comes from
    // the case of the name alone.
    auto r = Put("/api/v1/telescope/0/sitelatitude", "sitelatitude=10&ClientTransactionID=5");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    // Query parameter values of a GET method map onto the library's names (Axis -> Axe, RightAscension -> AD).
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/canmoveaxis?axis=1"), true)["Value"], true);
    EXPECT_EQ(mount_->lastAxe, 1);
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/destinationsideofpier?RightAscension=3.5&Declination=-20"), true)
                  ["Value"],
              1);
    // Two different values, so that right ascension and declination handed over in the wrong order
    // would show.
    EXPECT_DOUBLE_EQ(mount_->lastAD, 3.5);
    EXPECT_DOUBLE_EQ(mount_->lastDEC, -20);
    Answer(Put("/api/v1/telescope/0/moveaxis", "Axis=1&Rate=0.5"), false);
    EXPECT_EQ(mount_->lastAxe, 1);
    EXPECT_DOUBLE_EQ(mount_->lastRate, 0.5);
}

// Two kinds of failure are kept apart. Text that cannot be read as the parameter's type, or a
// missing field, is HTTP 400. A value that can be read but is refused by the device is HTTP 200
// with an error number in the body.
TEST_F(Alpaca, BadValuesGiveBadRequestAndRefusalsTheirNumbers) {
    // Among these are a decimal comma, a number too large for a double (1e999), a fraction and an
    // 11-digit number where a 32-bit integer is wanted, an empty form, and forms that lack one of
    // their fields.
    const struct {
        const char* path;
        const char* form;
    } bad[] = {
        {"/api/v1/telescope/0/sitelatitude", "SiteLatitude=abc"},
        {"/api/v1/telescope/0/sitelatitude", "SiteLatitude="},
        {"/api/v1/telescope/0/sitelatitude", "SiteLatitude=1,5"},
        {"/api/v1/telescope/0/sitelatitude", "SiteLatitude=NaN"},
        {"/api/v1/telescope/0/sitelatitude", "SiteLatitude=1e999"},
        {"/api/v1/telescope/0/sitelatitude", ""},
        {"/api/v1/telescope/0/tracking", "Tracking=yes"},
        {"/api/v1/telescope/0/slewsettletime", "SlewSettleTime=2.5"},
        {"/api/v1/telescope/0/slewsettletime", "SlewSettleTime=99999999999"},
        {"/api/v1/telescope/0/utcdate", "UTCDate=yesterday"},
        {"/api/v1/telescope/0/pulseguide", "Direction=0"},
        {"/api/v1/telescope/0/commandblind", "Raw=true"},
    };
    for (const auto& b : bad) {
        auto r = Put(b.path, b.form);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << b.path << " " << b.form;
    }
    // 95 is a well-formed number, so it passes the parameter check and is refused as a latitude,
    // with the device's own text in the answer.
    json refused = Answer(Put("/api/v1/telescope/0/sitelatitude", "SiteLatitude=95"), false);
    EXPECT_EQ(refused["ErrorNumber"], 0x401);
    EXPECT_EQ(refused["ErrorMessage"], "La latitude du site n'est pas valide");
    // A read that fails inside the device is still a 200 answer, but without "Value", hence the
    // false.
    json failed = Answer(Get("/api/v1/telescope/0/description"), false);
    EXPECT_EQ(failed["ErrorNumber"], 0x4FF);
    EXPECT_EQ(failed["ErrorMessage"], "panne interne");
    // 0x40C is the protocol's number for an action that is not implemented. The empty Parameters
    // field counts as present; otherwise this would be a 400.
    EXPECT_EQ(Answer(Put("/api/v1/telescope/0/action", "Action=x&Parameters="), false)["ErrorNumber"], 0x40C);
    Answer(Put("/api/v1/telescope/0/commandblind", "Command=x&Raw=true"), false);
    Answer(Put("/api/v1/telescope/0/utcdate", "UTCDate=2026-12-13T11:00:00.5Z"), false);
    // A date and time that do not exist: InvalidValue, the member not called.
    for (const char* date : {"2026-13-01T00:00:00Z", "2024-02-31T00:00:00Z", "2024-02-10T-1:00:00Z",
                             "2024-02-10T10:00:nanZ"})
        EXPECT_EQ(Answer(Put("/api/v1/telescope/0/utcdate", std::string("UTCDate=") + date), false)["ErrorNumber"],
                  0x401)
            << date;
}

TEST_F(Alpaca, ValuesOfEveryKindAsTheProtocolWritesThem) {
    json rates = Answer(Get("/api/v1/telescope/0/axisrates?Axis=0"), true)["Value"];
    ASSERT_EQ(rates.size(), 3u);
    // A single fixed rate is written as a range whose two ends are equal. The nested braces make a
    // JSON object here, because each inner pair starts with a string.
    EXPECT_EQ(rates[2], (json{{"Maximum", 2.0}, {"Minimum", 2.0}}));
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/trackingrates"), true)["Value"], (json{0, 1, 2}));
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/utcdate"), true)["Value"], "2025-12-09T12:00:00.0000000Z");
    // No actions must be written as an empty list. A null would not compare equal to
    // json::array().
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/supportedactions"), true)["Value"], json::array());
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/interfaceversion"), true)["Value"], 2);
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/canmoveaxis?Axis=2"), true)["Value"], false);
    // Written and read back in two requests, which shows that the sign and the fraction survive
    // both directions.
    Answer(Put("/api/v1/telescope/0/declinationrate", "DeclinationRate=-1.5"), false);
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/declinationrate"), true)["Value"], -1.5);
}

TEST_F(Alpaca, OneTelescopePerClientReleasedOnDisconnectOrWhenIdle) {
    // The counter belongs to the whole process and not to this server, so the test compares
    // differences from its value at the start.
    const int before = AscomClientCount.load();
    Answer(Get("/api/v1/telescope/0/connected?ClientID=1"), true);
    Answer(Get("/api/v1/telescope/0/connected?ClientID=2"), true);
    Answer(Get("/api/v1/telescope/0/connected?ClientID=2"), true);
    Answer(Get("/api/v1/telescope/0/connected"), true);  // no id: the shared one
    // Client 1, client 2 and the shared session for calls without an id. The second read by client
    // 2 reuses its session.
    EXPECT_EQ(server_->SessionCount(), 3u);
    EXPECT_EQ(AscomClientCount.load(), before + 3);
    Answer(Put("/api/v1/telescope/0/connected", "ClientID=2&Connected=True"), false);
    EXPECT_EQ(server_->SessionCount(), 3u);
    // Connected=False gives up the whole session, not just a flag: the count drops from 3 to 2,
    // leaving client 1 and the shared one.
    Answer(Put("/api/v1/telescope/0/connected", "ClientID=2&Connected=False"), false);
    EXPECT_EQ(server_->SessionCount(), 2u);
    EXPECT_EQ(AscomClientCount.load(), before + 2);

    std::atomic<int> minutes{0};
    const auto start = std::chrono::steady_clock::now();
    // The server's idea of time is replaced, so minutes pass without waiting. The function refers
    // to a local variable and must be replaced again before the test returns.
    server_->SetClock([&minutes, start] { return start + std::chrono::minutes(minutes.load()); });
    Answer(Get("/api/v1/telescope/0/name?ClientID=1"), true);
    minutes = 5;
    Answer(Get("/api/v1/telescope/0/name"), true);
    minutes = 7;  // client 1 idle for 7 minutes, the shared one for 2
    server_->ReleaseIdleSessions();
    // Client 1 was last used at minute 0 and goes; the shared session was used at minute 5 and
    // stays. The idle limit therefore lies above 2 minutes and not above 7.
    EXPECT_EQ(server_->SessionCount(), 1u);
    EXPECT_EQ(AscomClientCount.load(), before + 1);
    server_->SetClock([] { return std::chrono::steady_clock::now(); });

    // The number of clients is bounded: a sixth is refused while the others are
    // all busy or just used, the known ones still served.
    std::atomic<int> seconds{0};
    server_->SetClock([&seconds, start] { return start + std::chrono::seconds(seconds.load()); });
    // Clients 10 to 13 join the shared session that is left, which makes five, the MaxSessions of
    // the fixture.
    for (int id = 10; id < 14; ++id)
        Answer(Get("/api/v1/telescope/0/name?ClientID=" + std::to_string(id)), true);
    json refused = Answer(Get("/api/v1/telescope/0/name?ClientID=99"), false);
    EXPECT_EQ(refused["ErrorNumber"], 0x4FF);
    EXPECT_EQ(refused["ErrorMessage"], "Trop de clients connectés (5)");
    // This call makes client 10 younger than 11, 12 and 13, which were last used at second 0.
    seconds = 1;
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/name?ClientID=10"), true)["Value"], "Zarvik_ASTRO");
    // Once the others have gone quiet, the table full makes room: the oldest goes first.
    seconds = 4;
    // The client refused at second 0 is now let in: clients 11 to 13 have been quiet for four
    // seconds, so one of them gives up its place and the count stays at five.
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/name?ClientID=99"), true)["Value"], "Zarvik_ASTRO");
    EXPECT_EQ(server_->SessionCount(), 5u);
    seconds = 8;
    // Four newcomers in a row each take the place of a quiet client, and the table never grows
    // past its bound.
    for (int id = 100; id < 104; ++id)
        Answer(Get("/api/v1/telescope/0/name?ClientID=" + std::to_string(id)), true);
    EXPECT_EQ(server_->SessionCount(), 5u);
    // The server outlives this function until TearDown, so it must not keep a clock that reads a
    // local variable.
    server_->SetClock([] { return std::chrono::steady_clock::now(); });
}

// Uses a second server with few workers and a short request timeout. It shares the fixture's
// mount, so slews waiting on it can be counted there.
TEST_F(Alpaca, OneAddressHoldsABoundedShareOfTheWorkersAndAHeadMustArriveInTime) {
    AlpacaSettings settings;
    settings.Port = 0;
    settings.DiscoveryPort = -1;
    settings.WorkerThreads = 4;
    // Half of the four workers: one address can use up its share and still leave two for the
    // others.
    settings.WorkersPerAddress = 2;
    settings.RequestTimeout = std::chrono::milliseconds(300);
    settings.WaitingCalls = 4;
    AlpacaServer server(settings, [m = mount_] { return std::make_shared<StubTelescope>(m); }, store_);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    // Four waiting slews of four clients from one address: two of them get a worker.
    std::vector<int> greedy;
    for (int i = 0; i < 4; ++i) {
        // The ids are 7, 17, 27 and 37. Four different clients from one address show that the
        // bound goes by address and not by client id.
        const std::string body = "ClientID=" + std::to_string(7 + 10 * i) + "&RightAscension=5&Declination=10";
        const std::string request = "PUT /api/v1/telescope/0/slewtocoordinates HTTP/1.1\r\nHost: x\r\n"
                                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
        greedy.push_back(OpenLoopbackConnection(server.Port(), "127.0.0.2", request));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The slews arrive in their own time, so the test polls until two are waiting, for five
    // seconds at most.
    while (mount_->slewsWaiting.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(mount_->slewsWaiting.load(), 2);
    // Another address is served at once.
    httplib::Client other("127.0.0.1", server.Port());
    other.set_read_timeout(20, 0);
    const auto start = std::chrono::steady_clock::now();
    Answer(other.Get("/api/v1/telescope/0/name"), true);
    // The bound is generous for a slow machine but far below the 20 seconds of the read timeout,
    // so a request stuck behind the waiting slews fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LE(mount_->slewsWaiting.load(), 2);

    // A head that does not arrive whole in time: the connection is closed.
    const int slow = OpenLoopbackConnection(server.Port(), "127.0.0.3", "GET /api/v1/telescope/0/name HTTP/1.1\r\nHost:");
    ASSERT_GE(slow, 0);
    pollfd p{slow, POLLIN, 0};
    // The end of a connection also counts as readable. Five seconds is ample next to the request
    // timeout of 300 ms.
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    char byte = 0;
    // Zero means that the server closed the connection in order; 1 would be the first byte of an
    // answer and -1 an error.
    EXPECT_EQ(::recv(slow, &byte, 1, 0), 0);  // closed, no answer
    ::close(slow);

    // Any client may abort, not just the one that slews: client 8 is none of the four. It frees
    // the waiting slews before the server is stopped.
    Answer(other.Put("/api/v1/telescope/0/abortslew", "ClientID=8", "application/x-www-form-urlencoded"), false);
    for (int fd : greedy)
        if (fd >= 0) ::close(fd);
    server.Stop();
}

// Runs the same connects and disconnects twice, once as a start for clients and once as a start by
// the user. The TComServer is not handed to the Alpaca server, so the two work together through
// state of the whole process.
TEST_F(Alpaca, AStartForClientsEndsWhenItsLastClientDisconnects) {
    for (const bool forClients : {true, false}) {
        TComServer com;
        std::atomic<int> quits{0};
        // The handler counts instead of ending the program, so the test can see both that a quit
        // was asked for and how often.
        com.SetQuitHandler([&quits] { ++quits; });
        int exitCode = -1;
        const std::vector<std::string> params = forClients ? std::vector<std::string>{"-Embedding"}
                                                           : std::vector<std::string>{"/dev"};
        EXPECT_FALSE(com.Initialize(params, exitCode));
        Answer(Put("/api/v1/telescope/0/connected", "ClientID=5&Connected=True"), false);
        Answer(Put("/api/v1/telescope/0/connected", "ClientID=6&Connected=True"), false);
        Answer(Put("/api/v1/telescope/0/connected", "ClientID=5&Connected=False"), false);
        // Client 5 has gone but client 6 is still connected, so it is too early to quit.
        EXPECT_EQ(quits, 0);
        Answer(Put("/api/v1/telescope/0/connected", "ClientID=6&Connected=False"), false);
        // No session may be left over, or the second round would start with a client too many.
        EXPECT_EQ(server_->SessionCount(), 0u);
        EXPECT_EQ(quits, forClients ? 1 : 0) << (forClients ? "started for clients" : "started by the user");
    }
}

TEST_F(Alpaca, AWaitingMemberLetsOtherCallsInAShortWaitDoesNot) {
    // A connection of its own: the slew blocks its caller until it ends, and client_ has to stay
    // free for the calls made meanwhile.
    httplib::Client slewClient("127.0.0.1", server_->Port());
    slewClient.set_read_timeout(20, 0);
    auto slew = std::async(std::launch::async, [&] {
        return slewClient.Put("/api/v1/telescope/0/slewtocoordinates", "ClientID=1&RightAscension=5&Declination=10",
                              "application/x-www-form-urlencoded");
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mount_->slewsWaiting == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Should this fail, the test returns early, but the future from std::async still waits for the
    // slew request to end, at most for its read timeout.
    ASSERT_EQ(mount_->slewsWaiting, 1);
    // A client inside a call is never idle, however long the wait.
    std::atomic<int> minutes{0};
    const auto start = std::chrono::steady_clock::now();
    server_->SetClock([&minutes, start] { return start + std::chrono::minutes(minutes.load()); });
    // Far beyond the 7 minutes that cost an idle client its session in the test above.
    minutes = 30;
    server_->ReleaseIdleSessions();
    EXPECT_EQ(server_->SessionCount(), 1u);
    // Reads and the abort get through while the slew waits, from any client.
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/slewing?ClientID=2"), true)["Value"], true);
    // Client 2 ends the slew that client 1 is waiting for; without this the get below would wait
    // for the mount.
    Answer(Put("/api/v1/telescope/0/abortslew", "ClientID=2"), false);
    auto done = slew.get();
    Answer(done, false);
    server_->SetClock([] { return std::chrono::steady_clock::now(); });
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/slewing?ClientID=1"), true)["Value"], false);

    // Setting Tracking holds the device: a read waits for it.
    httplib::Client trackClient("127.0.0.1", server_->Port());
    auto track = std::async(std::launch::async, [&] {
        return trackClient.Put("/api/v1/telescope/0/tracking", "Tracking=True", "application/x-www-form-urlencoded");
    });
    // Without this wait the read could arrive before the Tracking call, and the test would prove
    // nothing. The deadline is still the one set for the slew.
    while (!mount_->trackingPutRunning && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Answer(Get("/api/v1/telescope/0/declination"), true);
    Answer(track.get(), false);
    // Looked at after both calls have been answered. The stub raises this flag when a read comes
    // in while Tracking is being set.
    EXPECT_FALSE(mount_->readDuringTrackingPut);
}

TEST_F(Alpaca, ManagementApiAndSetupPage) {
    json versions = Answer(Get("/management/apiversions?ClientTransactionID=4"), true);
    EXPECT_EQ(versions["Value"], json::array({1}));
    EXPECT_EQ(versions["ClientTransactionID"], 4);
    json devices = Answer(Get("/management/v1/configureddevices"), true)["Value"];
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]["DeviceType"], "Telescope");
    EXPECT_EQ(devices[0]["DeviceNumber"], 0);
    // Clients recognise a device by this id, so it has to stay the same even when the address,
    // port or name changes.
    EXPECT_EQ(devices[0]["UniqueID"], "E94CD307-D76A-4D71-9A67-8FFD53899588");
    json description = Answer(Get("/management/v1/description"), true)["Value"];
    EXPECT_EQ(description["ServerName"], "Zarvik_ASTRO");

    auto page = Get("/setup/v1/telescope/0/setup");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<form method=\"post\""), std::string::npos);
    auto pressed = client_->Post("/setup/v1/telescope/0/setup", "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(pressed);
    EXPECT_EQ(pressed->status, 200);
    // Exactly one call after a GET and a POST: showing the page must not open the setup, pressing
    // its button does.
    EXPECT_EQ(mount_->setupCalls, 1);
}

TEST_F(Alpaca, DiscoveryAnswersOnlyWhileTheDriverIsInTheProfile) {
    ASSERT_GT(server_->DiscoveryPort(), 0);
    // The store is still empty, so silence is expected. The wait is short because it is always
    // spent in full; the wait for a real answer below is much longer.
    EXPECT_EQ(Discover(server_->DiscoveryPort(), std::chrono::milliseconds(300)), "");
    // The row sets the default value of the driver's profile key, the one with an empty name. That
    // is what counts as being registered.
    const platform::RegistryWrite row{AscomProfileKey("Telescope", "Zarvik_ASCOM.Telescope"), "",
                                      platform::RegistryValue::text("ASCOM Zarvik driver")};
    ASSERT_EQ(store_->write(std::span(&row, 1)).status, platform::RegistryWriteResult::Status::Written);
    const std::string answer = Discover(server_->DiscoveryPort(), std::chrono::milliseconds(5000));
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(json::parse(answer), (json{{"AlpacaPort", server_->Port()}}));
    // Taking the key away silences discovery without a restart, so the profile is not just looked
    // at when the server starts.
    store_->deleteKeyTree("Software\\ASCOM");
    EXPECT_EQ(Discover(server_->DiscoveryPort(), std::chrono::milliseconds(300)), "");

    // A second server finds the discovery port taken: it serves without discovery.
    AlpacaSettings settings;
    settings.Port = 0;
    settings.DiscoveryPort = server_->DiscoveryPort();
    AlpacaServer second(settings, [m = mount_] { return std::make_shared<StubTelescope>(m); }, store_);
    std::string error;
    ASSERT_TRUE(second.Start(error)) << error;
    // Start succeeds all the same, so the failed discovery shows up here and nowhere else.
    EXPECT_FALSE(second.DiscoveryError().empty());
    httplib::Client other("127.0.0.1", second.Port());
    Answer(other.Get("/api/v1/telescope/0/declination"), true);
}

TEST_F(Alpaca, OversizedAndRandomRequestsLeaveTheServerServing) {
    // More than twice the 4096 bytes allowed. The latitude in it is valid, so the size is the
    // reason for the refusal.
    auto big = Put("/api/v1/telescope/0/sitelatitude", "SiteLatitude=1&Pad=" + std::string(10000, 'x'));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_NE(big->body.find("too large"), std::string::npos) << big->body;
    auto longUrl = Get("/api/v1/telescope/0/name?x=" + std::string(20000, 'a'));
    // The server may drop the connection before the client has read an answer. That is accepted;
    // an answer that does arrive must be an error.
    if (longUrl) {
        EXPECT_GE(longUrl->status, 400);
        if (longUrl->status == 414) {
            EXPECT_NE(longUrl->body.find("too long"), std::string::npos) << longUrl->body;
        }
    }

    // A fixed seed gives the same requests on every run, so a failure can be repeated. The numbers
    // are cut down with % because the standard distributions may differ between libraries.
    std::mt19937 rng(20261213);
    const std::vector<std::string> members = {"declination", "sitelatitude", "axisrates", "moveaxis", "connected",
                                              "utcdate",     "pulseguide",   "action",    "trackingrate", "%00",
                                              "..",          "slewtocoordinatesasync"};
    auto randomText = [&](std::size_t maxLen) {
        // The length runs from 0 to maxLen - 1, so empty values occur too, and the bytes may be
        // zeros, separators or broken UTF-8.
        std::string s(rng() % maxLen, '\0');
        for (char& c : s) c = static_cast<char>(rng() % 256);
        return s;
    };
    for (int i = 0; i < 150; ++i) {
        const std::string member = members[rng() % members.size()];
        const std::string name = rng() % 2 ? "Axis" : "SiteLatitude";
        const std::string value = randomText(40);
        // The cast to int makes about half of the ids negative, which are bad ones, while the
        // others are valid and open new sessions.
        const std::string clientId = std::to_string(static_cast<int>(rng()));
        const httplib::Params params = {{name, value}, {"ClientID", clientId}};
        // The PUT form carries the raw bytes unescaped, so a random & or = changes its structure.
        // The GET has its parameters encoded by the client library.
        httplib::Result r = (rng() % 2) ? Put("/api/v1/telescope/" + std::to_string(rng() % 3) + "/" + member,
                    name + "=" + value + "&ClientID=" + clientId)
                                        : client_->Get("/api/v1/telescope/0/" + member, params, httplib::Headers{});
        // A closed connection is as good as a refusal; what must not come back is a 5xx.
        if (r) {
            EXPECT_LT(r->status, 500) << member;
        }
    }
    // Raw bytes that are no HTTP at all.
    for (int i = 0; i < 20; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(server_->Port()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
            // Up to 2999 bytes. MSG_NOSIGNAL keeps a connection that the server has already closed
            // from ending the test program with SIGPIPE.
            const std::string junk = randomText(3000);
            (void)!::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
        }
        ::close(fd);
    }
    // The random clients filled the table; once they have gone quiet a new one is served.
    server_->SetClock([] { return std::chrono::steady_clock::now() + std::chrono::seconds(2); });
    EXPECT_EQ(Answer(Get("/api/v1/telescope/0/declination"), true)["Value"], 45.5);
}

TEST(AlpacaDates, AutomationDatesAsIsoTexts) {
    // Day 0 is 1899-12-30, which makes 1970-01-01 day 25569. 46000.5 is 20431 and a half days
    // later, noon on 2025-12-09; a quarter of a day is 06:00, and 1.5/86400 adds a second and a
    // half.
    const struct {
        double days;
        const char* text;
    } cases[] = {{25569.0, "1970-01-01T00:00:00.0000000Z"},
                 {46000.5, "2025-12-09T12:00:00.0000000Z"},
                 {46000.25 + 1.5 / 86400, "2025-12-09T06:00:01.5000000Z"}};
    for (const auto& c : cases) {
        EXPECT_EQ(AutomationDateToIso(c.days), c.text);
        double back = 0;
        ASSERT_TRUE(IsoToAutomationDate(c.text, back)) << c.text;
        // 1e-9 of a day is about 86 microseconds, room for the rounding of a day number held in a
        // double.
        EXPECT_NEAR(back, c.days, 1e-9);
    }
    double ignored = 0;
    for (const char* bad : {"", "2025-12-09", "2025-12-09T12:00:00+02:00", "2025-12-09T25:00:00Z", "x",
                            // days and fields that do not exist, signs, spaces, texts
                            "2024-02-31T00:00:00Z", "2023-02-29T00:00:00Z", "2025-04-31T00:00:00Z",
                            "2025-12-09T-1:00:00Z", "2025-12-09T12:00:nanZ", "2025-12-09T12:00:60Z",
                            "2025-12-09T12:-5:00Z", "2025-12-09T 1:00:00Z", "2025-13-01T00:00:00Z",
                            "2025-12-09T12:00:00.Z", "2025-12-09T12:00:00.12345678Z", "2025-12-09T12:00:00ZZ",
                            "+025-12-09T12:00:00Z", "2025-12-09T12:00:1e1Z"})
        EXPECT_FALSE(IsoToAutomationDate(bad, ignored)) << bad;
    // The last day of a leap February exists.
    EXPECT_TRUE(IsoToAutomationDate("2024-02-29T23:59:59.9999999Z", ignored));
    // The closing Z may be left out, but another offset, such as the +02:00 above, is refused and
    // not converted.
    EXPECT_TRUE(IsoToAutomationDate("2025-12-09T12:00:00", ignored));
}

}  // namespace
}  // namespace zarvik::ascom

namespace zarvik::ascom {
namespace {

// Stored values are checked one by one: a bad one falls back to its default and leaves the others
// in force. The steps build on each other, since each write stays in the store for the loads after
// it.
TEST(AlpacaSettingsLoad, LoopbackByDefaultAndStoredValuesChecked) {
    // Each test program runs on its own scratch store.
    AlpacaSettings defaults = LoadAlpacaSettings();
    EXPECT_EQ(defaults.Host, "127.0.0.1");
    EXPECT_EQ(defaults.Port, 11111);
    EXPECT_EQ(defaults.DiscoveryPort, 32227);
    EXPECT_EQ(defaults.MoveAxisSilence, std::chrono::seconds(30));

    WriteRegisteryValue("\\General\\ASCOM", "MoveAxisSilence", std::int32_t{12});
    EXPECT_EQ(LoadAlpacaSettings().MoveAxisSilence, std::chrono::seconds(12));
    // Zero does not switch the bound off; the default of 30 seconds comes back.
    WriteRegisteryValue("\\General\\ASCOM", "MoveAxisSilence", std::int32_t{0});  // no bound
    EXPECT_EQ(LoadAlpacaSettings().MoveAxisSilence, std::chrono::seconds(30));
    WriteRegisteryValue("\\General\\ASCOM", "AlpacaLAN", true);
    WriteRegisteryValue("\\General\\ASCOM", "AlpacaPort", std::int32_t{12345});
    // Above 65535, the highest port. The default is used instead of a clipped number, while the
    // valid AlpacaPort beside it is kept.
    WriteRegisteryValue("\\General\\ASCOM", "AlpacaDiscoveryPort", std::int32_t{70000});  // no port
    AlpacaSettings stored = LoadAlpacaSettings();
    EXPECT_EQ(stored.Host, "0.0.0.0");
    EXPECT_EQ(stored.Port, 12345);
    EXPECT_EQ(stored.DiscoveryPort, 32227);
    WriteRegisteryValue("\\General\\ASCOM", "AlpacaLAN", false);
    // Port 0 is fine in settings made by a test, where it means any free port, but a stored 0 is
    // turned down: clients need a port they can know beforehand.
    WriteRegisteryValue("\\General\\ASCOM", "AlpacaPort", std::int32_t{0});
    EXPECT_EQ(LoadAlpacaSettings().Host, "127.0.0.1");
    EXPECT_EQ(LoadAlpacaSettings().Port, 11111);
}

}  // namespace
}  // namespace zarvik::ascom
