// Catalogue downloads with the real client against our loopback catalogue
// server, through the worker and the element store.
#include "moving_targets/qt/catalogue_download.h"
#include "moving_targets/satellites/satellite_folders.h"
#include "moving_targets/satellites/tle_picker.h"
#include "moving_targets/satellites/tle_store.h"
#include "simulators/catalogue_server/catalogue_server.h"

#include "foundations/settings/settings_registry.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarvik {
namespace {

using namespace std::chrono_literals;
using sim::CatalogueServer;
using sim::Delivery;

// Qt Network needs an application object; the client runs its own event
// loops, so nothing has to run this one.
int gArgc = 1;
// QCoreApplication wants a writable char** ending in a null pointer, hence the char array and the
// nullptr after the single argument.
char gArgv0[] = "tests_moving_targets_qt";
char* gArgv[] = {gArgv0, nullptr};
// QCoreApplication takes argc by reference and expects argc and argv to stay valid for its whole
// life, so they are globals defined above it. Within one source file globals are built in order of
// definition, so both are ready when this constructor runs, before any test starts.
QCoreApplication gApp(gArgc, gArgv);

// Builds one three-line element set. With a five-character catnr each element line is 69
// characters, so with CRLF an entry takes the name plus 2, plus 71 twice: "ARGOS" gives 149 bytes
// and "AMSAT A" 151. The byte positions expected in the compile error tests depend on these
// lengths, so changing the template or a name shifts them.
std::string Entry(const std::string& name, const std::string& catnr, const std::string& eol = "\r\n") {
    return name + eol + "1 " + catnr + "U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927" + eol + "2 " +
           catnr + "  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537" + eol;
}

// Binary mode keeps line endings untranslated, so two results can be compared byte for byte. A
// file that can't be opened reads as an empty string, not as an error.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Path(const std::string& file) { return "/NORAD/elements/" + file; }

// Takes the full catalogue table and leaves enabled just the rows at these indices. The rows keep
// their table order whatever order the indices come in, and an index must lie inside the table
// since the access is unchecked. In these tests row 0 is fetched as amateur.txt, row 1 as
// argos.txt and row 29 as stations.txt.
TALECompileData Ticked(std::initializer_list<int> indices) {
    TALECompileData rows = TLECatalogueRows();
    for (auto& r : rows) r.DefaultEnable = false;
    for (int i : indices) rows[static_cast<std::size_t>(i)].DefaultEnable = true;
    return rows;
}

// Gives each test a freshly written empty element store and helpers to drive the client in two
// ways: Run goes through the worker to the compiled store, while FetchError makes one direct
// transfer and touches no store.
class CatalogueDownload : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders are set up before the store path is used. The store is then rewritten with
        // no satellites, so nothing left by an earlier test can show up in StoredNames.
        InitSatelliteFolders();
        WriteCompiledStore(CompiledStorePath(), {});
        oldStore_ = Bytes(CompiledStorePath());
    }
    // Call this after server.start(), as the tests here do. The idle limit is below the total
    // limit, so a transfer that stalls outright ends after about 5 s, well inside the 30 s that
    // Run waits.
    CatalogueClientSettings SettingsFor(const CatalogueServer& server) {
        CatalogueClientSettings s;
        s.baseAddress = QString::fromStdString(server.baseAddress());
        s.idleTimeout = 5s;
        s.totalTimeout = 10s;
        // A plain HTTP server has no certificate to hand over, and the extra list then keeps its
        // default.
        if (!server.certificatePem().empty())
            s.extraCaCertificates = QSslCertificate::fromData(QByteArray::fromStdString(server.certificatePem()));
        return s;
    }
    // Runs a worker over the rows to the end; returns its error message.
    std::string Run(TALECompileData rows, const CatalogueClientSettings& settings) {
        TLEPicker picker(std::move(rows), MakeCatalogueFetcher(settings));
        picker.Start();
        // The message is read after the worker has finished. An empty message means success.
        EXPECT_TRUE(picker.WaitCompleted(30s));
        return picker.ErrorMessage();
    }
    std::vector<std::string> StoredNames() {
        std::vector<std::string> names;
        for (const TElemSat& e : ReadCompiledStore(CompiledStorePath())) names.push_back(e.NameSat.str());
        return names;
    }
    std::string FetchError(const CatalogueClientSettings& settings, const std::string& file) {
        try {
            FetchCatalogueFile(settings, file);
        } catch (const std::runtime_error& e) {
            // The "no error" text below makes an unexpected success fail the caller's check on the
            // message with something readable. An exception of another type is not caught and
            // fails the test.
            return e.what();
        }
        return "no error";
    }
    // Raw bytes of the empty store taken in SetUp; a failed or cancelled run must leave the file
    // equal to them.
    std::string oldStore_;
};

TEST_F(CatalogueDownload, TwoCataloguesCompileInRowOrder) {
    CatalogueServer server;
    server.addFile(Path("amateur.txt"), Entry("AMSAT A", "00001") + Entry("AMSAT B", "00002"));
    server.addFile(Path("stations.txt"), Entry("ISS (ZARYA)", "25544"), Delivery::Chunked);
    server.start();
    // The indices are given backwards on purpose: requests and stored names must follow the table,
    // amateur.txt before stations.txt.
    EXPECT_EQ(Run(Ticked({29, 0}), SettingsFor(server)), "");
    EXPECT_EQ(server.requestedPaths(), (std::vector<std::string>{Path("amateur.txt"), Path("stations.txt")}));
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"AMSAT A", "AMSAT B", "ISS (ZARYA)"}));
}

TEST_F(CatalogueDownload, FailedTransfersKeepTheOldStore) {
    struct Case {
        const char* what;
        Delivery delivery;
        int status;
        std::string expected;  // start of the message
    };
    const Case cases[] = {
        {"not found", Delivery::Sized, 404, "Erreur HTTP 404 Not Found"},
        {"server error", Delivery::Sized, 500, "Erreur HTTP 500"},
        {"connection cut in the body", Delivery::CutMidBody, 200, "Connection closed"},
    };
    for (const Case& c : cases) {
        CatalogueServer server;
        server.addFile(Path("amateur.txt"), Entry("AMSAT A", "00001"));
        // The status cases ignore the delivery field. The cut case needs a real body, as its
        // response starts out as a normal 200 and breaks later.
        if (c.status == 200) {
            server.addFile(Path("argos.txt"), Entry("ARGOS", "00003") + Entry("ARGOS 2", "00004"), c.delivery);
        } else {
            server.addStatus(Path("argos.txt"), c.status);
        }
        server.start();
        const std::string error = Run(Ticked({0, 1, 2}), SettingsFor(server));
        EXPECT_FALSE(error.empty()) << c.what;
        // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
        // check. The rest of the message varies, but must name the failing file, as the next check
        // shows.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(Path("argos.txt")), std::string::npos) << c.what << ": " << error;
        // The row after the failure is never asked for.
        EXPECT_EQ(server.requestedPaths(), (std::vector<std::string>{Path("amateur.txt"), Path("argos.txt")})) << c.what;
        // amateur.txt arrived whole before the failure, so equality here also shows that a partial
        // set of catalogues is not written.
        EXPECT_EQ(Bytes(CompiledStorePath()), oldStore_) << c.what;
    }
}

TEST_F(CatalogueDownload, CancelDuringATransferStopsBeforeTheNextRow) {
    CatalogueServer server;
    server.addFile(Path("amateur.txt"), Entry("AMSAT A", "00001"), Delivery::HeldMidBody);
    server.addFile(Path("argos.txt"), Entry("ARGOS", "00003"));
    server.start();
    TLEPicker picker(Ticked({0, 1}), MakeCatalogueFetcher(SettingsFor(server)));
    picker.Start();
    // Waits until the request has reached the server. A cancel before that could stop the worker
    // with nothing requested, and the path check below would fail.
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    picker.Terminate();
    EXPECT_FALSE(picker.WaitCompleted(50ms));  // the transfer is not broken off
    // The release has to come before the 5 s idle timeout, or the run would end with a timeout
    // message instead of the cancel message. Once the body is complete the worker notices the
    // cancel and does not ask for argos.txt.
    server.releaseHeld();
    ASSERT_TRUE(picker.WaitCompleted(10s));
    EXPECT_EQ(picker.ErrorMessage(), "Annulé par l'utilisateur");
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{Path("amateur.txt")});
    EXPECT_EQ(Bytes(CompiledStorePath()), oldStore_);
}

TEST_F(CatalogueDownload, HtmlPageIsACompileError) {
    CatalogueServer server;
    server.addFile(Path("amateur.txt"), Entry("AMSAT A", "00001"));
    server.addFile(Path("argos.txt"), "<!DOCTYPE html>\n<html><body>Maintenance</body></html>\n", Delivery::Sized,
                   "text/html");
    server.start();
    // Position 151 is the length of the "AMSAT A" entry, so it is counted over the joined text of
    // both files and points at the first byte of the page.
    EXPECT_EQ(Run(Ticked({0, 1}), SettingsFor(server)),
              "Erreur de compilation : page HTML reçue à la place d'un catalogue TLE (octet 151)");
    EXPECT_EQ(Bytes(CompiledStorePath()), oldStore_);
}

// No transport error to see: a body without a length that stops inside a
// line, and an empty answer, are refused by the compile and keep the store.
TEST_F(CatalogueDownload, CutOrEmptyBodyWithoutTransportErrorKeepsTheOldStore) {
    const std::string body = Entry("ARGOS", "00003") + Entry("ARGOS 2", "00004");
    struct Case {
        const char* what;
        std::string body;
        Delivery delivery;
        std::string expected;
    };
    // The two entries take 149 + 151 = 300 bytes. Dropping 10 removes the CRLF and eight digits,
    // leaving "15.721253" at the end. The reported 229 is 149 + 9 + 71, the start of the cut line,
    // counted within argos.txt alone without the 151 bytes of amateur.txt.
    const Case cases[] = {
        {"unsized body cut in the mean motion", body.substr(0, body.size() - 10), Delivery::Unsized,
         "Erreur de compilation : catalogue argos.txt coupé au milieu d'une ligne (octet 229)"},
        {"empty sized body", "", Delivery::Sized, "Erreur de compilation : catalogue vide reçu pour argos.txt"},
        {"empty unsized body", "", Delivery::Unsized, "Erreur de compilation : catalogue vide reçu pour argos.txt"},
    };
    for (const Case& c : cases) {
        CatalogueServer server;
        server.addFile(Path("amateur.txt"), Entry("AMSAT A", "00001"));
        server.addFile(Path("argos.txt"), c.body, c.delivery);
        server.start();
        EXPECT_EQ(Run(Ticked({0, 1}), SettingsFor(server)), c.expected) << c.what;
        EXPECT_EQ(Bytes(CompiledStorePath()), oldStore_) << c.what;
    }
    // The same body whole, without a length, is a catalogue like any other.
    CatalogueServer server;
    server.addFile(Path("argos.txt"), body, Delivery::Unsized);
    server.start();
    EXPECT_EQ(Run(Ticked({1}), SettingsFor(server)), "");
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"ARGOS", "ARGOS 2"}));
}

TEST_F(CatalogueDownload, LineFeedOnlyTextAndRedirectsAreAccepted) {
    CatalogueServer server;
    // The target is a path without scheme or host, so the client has to resolve it against the
    // address it asked.
    server.addRedirect(Path("amateur.txt"), Path("moved/amateur.txt"));
    server.addFile(Path("moved/amateur.txt"), Entry("AMSAT A", "00001", "\n") + Entry("AMSAT B", "00002", "\n"));
    server.addFile(Path("argos.txt"), Entry("ARGOS", "00003", "\n"), Delivery::Slow);
    server.start();
    EXPECT_EQ(Run(Ticked({0, 1}), SettingsFor(server)), "");
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"AMSAT A", "AMSAT B", "ARGOS"}));
}

TEST_F(CatalogueDownload, TlsWithTheServersCertificate) {
    CatalogueServer server({.tlsNames = {"127.0.0.1"}});
    server.addFile(Path("amateur.txt"), Entry("AMSAT A", "00001"));
    server.start();
    // Makes sure the transfers below really run over TLS.
    ASSERT_EQ(server.baseAddress().rfind("https://", 0), 0u);
    EXPECT_EQ(FetchCatalogueFile(SettingsFor(server), "amateur.txt"), Entry("AMSAT A", "00001"));

    // Without trusting the throw-away certificate, the transfer is refused.
    CatalogueClientSettings untrusted = SettingsFor(server);
    untrusted.extraCaCertificates.clear();
    const std::string error = FetchError(untrusted, "amateur.txt");
    EXPECT_EQ(error.rfind("SSL handshake failed", 0), 0u) << error;
}

// A plain address moved to TLS is followed; TLS is never left for plain HTTP.
TEST_F(CatalogueDownload, RedirectsBetweenSchemes) {
    CatalogueServer tls({.tlsNames = {"127.0.0.1"}});
    CatalogueServer plain;
    // Both servers start before the redirects are added, because each redirect contains the other
    // server's base address.
    tls.start();
    plain.start();
    plain.addRedirect(Path("amateur.txt"), tls.baseAddress() + Path("amateur.txt"));
    tls.addFile(Path("amateur.txt"), Entry("AMSAT A", "00001"));
    tls.addRedirect(Path("argos.txt"), plain.baseAddress() + Path("argos.txt"));
    plain.addFile(Path("argos.txt"), Entry("ARGOS", "00003"));

    CatalogueClientSettings settings = SettingsFor(plain);
    // Settings made for the plain server carry no certificate, so the one of the TLS server is
    // added for the second hop of the redirect.
    settings.extraCaCertificates = SettingsFor(tls).extraCaCertificates;
    EXPECT_EQ(FetchCatalogueFile(settings, "amateur.txt"), Entry("AMSAT A", "00001"));
    const std::string refused = FetchError(SettingsFor(tls), "argos.txt");
    EXPECT_NE(refused.find("Insecure redirect"), std::string::npos) << refused;
    // The plain server saw the first request alone: the refused redirect was stopped before
    // argos.txt was asked for there.
    EXPECT_EQ(plain.requestedPaths(), std::vector<std::string>{Path("amateur.txt")});
}

TEST_F(CatalogueDownload, CertificateForAnotherNameIsRefused) {
    // SettingsFor still supplies this certificate as a trusted one, which leaves the name mismatch
    // as the reason for the refusal.
    CatalogueServer server({.tlsNames = {"catalogue.invalid"}});
    server.addFile(Path("amateur.txt"), Entry("AMSAT A", "00001"));
    server.start();
    const std::string error = FetchError(SettingsFor(server), "amateur.txt");
    EXPECT_NE(error.find("host name did not match"), std::string::npos) << error;
    // The worker must pass the transfer's message on unchanged, with nothing added around it.
    EXPECT_EQ(Run(Ticked({0}), SettingsFor(server)), error);
    EXPECT_EQ(Bytes(CompiledStorePath()), oldStore_);
}

TEST_F(CatalogueDownload, EveryWaitIsBounded) {
    CatalogueServer server({.tlsNames = {}, .slowPause = 200ms});
    server.addFile(Path("held.txt"), Entry("HELD", "00001"), Delivery::HeldMidBody);
    server.addFile(Path("slow.txt"), std::string(64 * 20, 'x'), Delivery::Slow);
    server.start();
    CatalogueClientSettings settings = SettingsFor(server);
    // The held body stops arriving, so the 300 ms idle limit fires long before the 10 s total.
    settings.idleTimeout = 300ms;
    EXPECT_EQ(FetchError(settings, "held.txt").rfind("Délai de transfert dépassé", 0), 0u);
    // The 200 ms pauses stay far below this idle limit, which leaves the total limit to end the
    // slow transfer. Both limits report the same message.
    settings.idleTimeout = 5s;
    settings.totalTimeout = 500ms;  // data keeps coming, too slowly
    EXPECT_EQ(FetchError(settings, "slow.txt").rfind("Délai de transfert dépassé", 0), 0u);
    settings.totalTimeout = 10s;
    // The 1000-byte body is ten times this cap, and the time limits are wide enough not to
    // interfere.
    settings.maxBodyBytes = 100;
    server.addFile(Path("big.txt"), std::string(1000, 'x'));
    EXPECT_EQ(FetchError(settings, "big.txt").rfind("Fichier trop volumineux", 0), 0u);
    server.releaseHeld();
}

// A server trickling one byte a second: the transfer ends at the rate floor's
// first window as an error (never at the end of the body, minutes later), and
// the store stays as it was. The defaults bound every transfer to minutes.
TEST_F(CatalogueDownload, ATransferUnderTheRateFloorEnds) {
    // The 151-byte entry would take about two and a half minutes at this pace. One byte a second
    // never trips the 5 s idle limit, so the rate floor has to act.
    CatalogueServer server({.tlsNames = {}, .slowPause = 1000ms, .slowPieceBytes = 1});
    server.addFile(Path("amateur.txt"), Entry("AMSAT A", "00001"), Delivery::Slow);
    server.start();
    CatalogueClientSettings settings = SettingsFor(server);
    settings.totalTimeout = 60s;
    settings.rateWindow = 2s;
    // The floor asks for 16 × 2 = 32 bytes in a window, while about 2 arrive.
    settings.minBytesPerSecond = 16;
    const auto start = std::chrono::steady_clock::now();
    const std::string error = Run(Ticked({0}), settings);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(error.rfind("Transfert trop lent (moins de 16 octets/s sur 2 s)", 0), 0u) << error;
    // Half of the 60 s total limit, so an end this early can't come from that limit.
    EXPECT_LT(took, 30s);
    EXPECT_EQ(Bytes(CompiledStorePath()), oldStore_);

    const CatalogueClientSettings defaults;
    EXPECT_LE(defaults.totalTimeout, 180s);
    EXPECT_GT(defaults.minBytesPerSecond, 1);
    EXPECT_LE(defaults.rateWindow, 30s);
}

TEST_F(CatalogueDownload, ServerAddressSetting) {
    // Checked before the loop below stores anything, so this is the address used when the setting
    // has not been written.
    EXPECT_EQ(CatalogueServerSetting(), "https://celestrak.org");
    // The trailing slash of the base must not be doubled in the joined address.
    EXPECT_EQ(CatalogueFileAddress("http://127.0.0.1:8080/", "geo.txt"), "http://127.0.0.1:8080/NORAD/elements/geo.txt");
    struct Case {
        const char* stored;
        const char* used;
    };
    const Case cases[] = {
        {"http://catalogues.example:8080", "http://catalogues.example:8080"},
        {"ftp://catalogues.example", "https://celestrak.org"},
        {"not an address", "https://celestrak.org"},
        {"", "https://celestrak.org"},
    };
    // The setting is read again on each call, so a new value takes effect at once. A value that is
    // not a usable HTTP address falls back to the default instead of raising an error.
    for (const Case& c : cases) {
        WriteRegisteryValue("\\SatelliteTrack", "TLEServerAddress", std::string(c.stored));
        EXPECT_EQ(CatalogueServerSetting().toStdString(), c.used) << c.stored;
    }
}

}  // namespace
}  // namespace zarvik
