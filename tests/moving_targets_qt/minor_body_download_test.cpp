// The chained minor-body catalogue update with the real client against our
// loopback HTTPS catalogue server.
#include "moving_targets/qt/minor_body_download.h"
#include "moving_targets/minor_bodies/minor_body_catalogues.h"
#include "simulators/catalogue_server/catalogue_server.h"
#include "moving_targets/minor_bodies/mpc_fixture.h"

#include "platform/paths.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace zarvik {
namespace {

using namespace std::chrono_literals;
using sim::CatalogueServer;
using sim::Delivery;

// Builds one fixed-width asteroid line: 202 blanks, each field written over them in place, then a
// line end, so 203 bytes in all. Every record carries the same numbers and differs only in its
// number and name. A field has to fit between its column and the next one, because a later put
// overwrites an earlier one without notice.
std::string AsterRecord(int number, const std::string& name) {
    std::string r(202, ' ');
    // Columns count from 1, hence col - 1 for the string offset. The replace swaps as many
    // characters as it inserts, so the line keeps its length as long as the text ends within
    // column 202.
    auto put = [&](std::size_t col, const std::string& t) { r.replace(col - 1, t.size(), t); };
    char n[16];
    std::snprintf(n, sizeof n, "%05d", number);
    put(1, n);
    put(21, "K2352");
    put(29, "60.07966");
    put(38, "73.42937");
    put(49, "80.25475");
    put(60, "10.58790");
    put(71, "0.0791182");
    put(82, "0.21429254");
    put(93, "2.7660512");
    put(124, "125");
    put(162, "0000");
    const std::string readable = "(" + std::to_string(number) + ")";
    // Right-aligned so that the closing bracket lands in column 174 whatever the number of digits:
    // "(7)" starts at column 172 and "(250)" at column 170. Column 175 stays blank before the
    // name.
    put(175 - readable.size(), readable);
    put(176, name);
    return r + "\n";
}

// Two header lines come first, so record i stands on line i + 2 of the file. The refused-answer
// test counts on this when it expects a line number in the message.
std::string Catalogue(int records) {
    std::string s = "MINOR PLANET CENTER ORBIT DATABASE (MPCORB)\n-----\n";
    for (int i = 1; i <= records; ++i) s += AsterRecord(i, "Body" + std::to_string(i));
    return s;
}

// n comet lines of the published form.
std::string Comets(int n) {
    // The names differ by their number, from L1 to Ln, and the other fields keep the defaults of
    // CometFields. With n = 0 the result is an empty string.
    std::string s;
    for (int i = 0; i < n; ++i) {
        minor_test::CometFields f;
        f.name = "C/2005 L" + std::to_string(i + 1) + " (Sondage)";
        s += minor_test::CometLine(f) + "\n";
    }
    return s;
}

// Reads in binary so that comparisons are byte for byte, line ends included. A file that cannot be
// opened gives an empty string, which then differs from the expected text.
std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test its own folder holding a small old pair of catalogues, already indexed with two
// asteroids. The tests run an update against a local server, then compare the files on disk and
// the indexed count separately, since the two can differ after a failure halfway.
class MinorBodyDownload : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folder.
        folder_ = platform::documentsDir() / ("minor_download_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an aborted run could hold extra files, and those would break the count
        // in ExpectOnlyTheCatalogues.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ / kAsteroidCatalogueFile, std::ios::binary) << oldAster_;
        std::ofstream(folder_ / kCometCatalogueFile, std::ios::binary) << oldComet_;
        // Created here and not as a plain member because it needs folder_, which depends on the
        // name of the running test. The files are written first so that the indexing below finds
        // them.
        cataloguesOwned_ = std::make_unique<MinorBodyCatalogues>(folder_.string(), [] { return true; });
        ASSERT_TRUE(catalogues_().IndexCatalogues());
        // The count of 2 is the baseline: tests of a failed update expect it unchanged as proof
        // that nothing was indexed again. An ASSERT that fails in SetUp keeps the test body from
        // running.
        ASSERT_EQ(catalogues_().nbAster(), 2u);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Points the client at the loopback server and adds that server's own certificate to the
    // accepted authorities, so the TLS checks stay on. The minimum counts drop to 1 because the
    // test catalogues hold few entries; the test of refused contents raises them again. The server
    // must already be started when its address is asked for, as each test does.
    MinorBodyDownloadSettings Settings(const CatalogueServer& server) {
        MinorBodyDownloadSettings s;
        s.baseAddress = QString::fromStdString(server.baseAddress()) + "/iau/MPCORB/";
        s.idleTimeout = 5s;
        s.totalTimeout = 20s;
        s.extraCaCertificates = QSslCertificate::fromData(QByteArray::fromStdString(server.certificatePem()));
        s.minimumAsteroidRecords = 1;
        s.minimumCometLines = 1;
        return s;
    }
    // Only the two catalogues: no temporary file stays behind.
    void ExpectOnlyTheCatalogues() {
        // The names are checked one by one and the total as well: a leftover temporary file fails
        // on its name, a lost catalogue on the total.
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder_)) {
            ++n;
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == kAsteroidCatalogueFile || name == kCometCatalogueFile) << name;
        }
        EXPECT_EQ(n, 2);
    }
    void ExpectOldFiles() {
        EXPECT_EQ(Bytes(folder_ / kAsteroidCatalogueFile), oldAster_);
        EXPECT_EQ(Bytes(folder_ / kCometCatalogueFile), oldComet_);
        ExpectOnlyTheCatalogues();
    }

    std::filesystem::path folder_;
    const std::string oldAster_ = Catalogue(2);
    const std::string oldComet_ = std::string(150, ' ') + "\n";
    std::unique_ptr<MinorBodyCatalogues> cataloguesOwned_;
    // Valid from SetUp on; before that the pointer is null.
    MinorBodyCatalogues& catalogues_() { return *cataloguesOwned_; }
};

TEST_F(MinorBodyDownload, BothFilesOverTlsThenTheCataloguesAreIndexedAgain) {
    CatalogueServer server({.tlsNames = {"127.0.0.1"}});
    const std::string comets = Comets(2);
    server.addFile("/iau/MPCORB/MPCORB.DAT", Catalogue(250));
    // Chunked delivery announces no total length, so this run covers a sized and an unsized body
    // in one update.
    server.addFile("/iau/MPCORB/CometEls.txt", comets, Delivery::Chunked);
    server.start();
    std::vector<int> percents;
    const TMinorBodyUpdateResult r =
        UpdateMinorBodyCatalogues(Settings(server), catalogues_(), [&](int file, int p) {
            // Only file 0, the asteroid catalogue, is recorded; otherwise the last value could
            // belong to the comet file.
            if (file == 0) percents.push_back(p);
        });
    EXPECT_TRUE(r.LoadWasOK) << r.ErrorMessage;
    EXPECT_EQ(r.ErrorMessage, "");
    EXPECT_EQ(Bytes(folder_ / kAsteroidCatalogueFile), Catalogue(250));
    EXPECT_EQ(Bytes(folder_ / kCometCatalogueFile), comets);
    EXPECT_EQ(catalogues_().nbAster(), 250u);
    // The expected count is 3 for a comet file of two lines, whereas the asteroid count equals the
    // number of records.
    EXPECT_EQ(catalogues_().nbComet(), 3u);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    // Checks the order as well as the paths: asteroids first, comets second, one request each.
    EXPECT_EQ(server.requestedPaths(),
              (std::vector<std::string>{"/iau/MPCORB/MPCORB.DAT", "/iau/MPCORB/CometEls.txt"}));
    ExpectOnlyTheCatalogues();
}

TEST_F(MinorBodyDownload, AFailedFirstDownloadSkipsTheSecondAndKeepsTheOldFiles) {
    CatalogueServer server({.tlsNames = {"127.0.0.1"}});
    server.addFile("/iau/MPCORB/CometEls.txt", Comets(3));
    server.start();  // MPCORB.DAT answers 404
    const TMinorBodyUpdateResult r = UpdateMinorBodyCatalogues(Settings(server), catalogues_());
    EXPECT_FALSE(r.LoadWasOK);
    EXPECT_EQ(r.DownloadsStarted, 1);
    // rfind with position 0 is a test of the beginning: it returns 0 only when the message starts
    // with this text, and what follows is left free.
    EXPECT_EQ(r.ErrorMessage.rfind("Erreur pendant le téléchargement : Erreur HTTP 404", 0), 0u) << r.ErrorMessage;
    // The comet file was on offer, so the single path shows that the client chose not to ask for
    // it.
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{"/iau/MPCORB/MPCORB.DAT"});
    ExpectOldFiles();
    EXPECT_EQ(catalogues_().nbAster(), 2u);
}

TEST_F(MinorBodyDownload, AFailedCometDownloadKeepsTheOldCometFileAndIndexesNothing) {
    CatalogueServer server({.tlsNames = {"127.0.0.1"}});
    server.addFile("/iau/MPCORB/MPCORB.DAT", Catalogue(5));
    server.start();  // CometEls.txt answers 404
    const TMinorBodyUpdateResult r = UpdateMinorBodyCatalogues(Settings(server), catalogues_());
    EXPECT_FALSE(r.LoadWasOK);
    EXPECT_EQ(r.DownloadsStarted, 2);
    // The server's answer, not its error page read as a catalogue.
    EXPECT_EQ(r.ErrorMessage.rfind("Erreur pendant le téléchargement : Erreur HTTP 404", 0), 0u) << r.ErrorMessage;
    // Each file is replaced on its own as soon as it has arrived, so a failure of the second
    // leaves a new asteroid file beside the old comet file.
    EXPECT_EQ(Bytes(folder_ / kAsteroidCatalogueFile), Catalogue(5));
    EXPECT_EQ(Bytes(folder_ / kCometCatalogueFile), oldComet_);
    EXPECT_EQ(catalogues_().nbAster(), 2u);  // counted again only after both
    ExpectOnlyTheCatalogues();
}

TEST_F(MinorBodyDownload, ACutOrCancelledTransferKeepsTheOldFile) {
    {
        // The inner block ends this server before the second half of the test starts its own.
        CatalogueServer server({.tlsNames = {"127.0.0.1"}});
        server.addFile("/iau/MPCORB/MPCORB.DAT", Catalogue(300), Delivery::CutMidBody);
        server.start();
        const TMinorBodyUpdateResult r = UpdateMinorBodyCatalogues(Settings(server), catalogues_());
        EXPECT_FALSE(r.LoadWasOK);
        EXPECT_EQ(r.DownloadsStarted, 1);
        ExpectOldFiles();
    }
    CatalogueServer server({.tlsNames = {"127.0.0.1"}});
    // The body stops halfway and the connection stays open, so the transfer is still running when
    // the cancel arrives.
    server.addFile("/iau/MPCORB/MPCORB.DAT", Catalogue(300), Delivery::HeldMidBody);
    server.start();
    std::atomic<bool> cancel{false};
    // The update blocks the test's thread, so the cancel has to come from another one. It waits
    // until the request has reached the server, then 100 ms more so that part of the body can
    // arrive. That is well under the idle timeout of 5 s, so the cancel ends the transfer and not
    // the timeout.
    std::thread user([&] {
        server.waitForRequests(1, 5s);
        std::this_thread::sleep_for(100ms);
        cancel = true;
    });
    const TMinorBodyUpdateResult r = UpdateMinorBodyCatalogues(Settings(server), catalogues_(), {}, &cancel);
    // The thread uses server and cancel by reference, so it must end before they go out of scope.
    // The held answer is released only once the update has returned.
    user.join();
    server.releaseHeld();
    EXPECT_FALSE(r.LoadWasOK);
    EXPECT_NE(r.ErrorMessage.find("Téléchargement annulé"), std::string::npos) << r.ErrorMessage;
    ExpectOldFiles();
}

// A server that answers 200 with something that is not the catalogue: an
// error page, nothing at all, a body that stops inside a line (no length
// given, the connection closed: no transport error), far too few records, or
// a line of another file. Nothing is replaced and the message says why.
TEST_F(MinorBodyDownload, AnAnswerThatIsNotTheCatalogueReplacesNothing) {
    const std::string html =
        "<!DOCTYPE html>\n<html><head><title>Maintenance</title></head>\n<body>Back soon</body>\n</html>\n";
    const std::string goodAsters = Catalogue(12), goodComets = Comets(12);
    // A record takes 203 bytes with its line end, so dropping 90 leaves 113 bytes of record 12 and
    // no line end.
    const std::string cutAsters = goodAsters.substr(0, goodAsters.size() - 90);
    const std::string cutComets = goodComets.substr(0, goodComets.size() - 60);
    std::string strayAsters = Catalogue(6) + Comets(1) + AsterRecord(7, "Body7");
    std::string strayComets = Comets(4) + AsterRecord(5, "Body5") + Comets(2);
    std::string noLineEnds(6000, 'x');
    // One row per refused body, with the part of the message that tells this refusal from the
    // others. The delivery applies to both files of the row.
    struct Case {
        const char* what;
        bool asteroids;  // which file is at fault; the other is good
        std::string body;
        Delivery delivery;
        const char* reason;
    } cases[] = {
        {"asteroids: HTML", true, html, Delivery::Sized, "aucun enregistrement"},
        {"asteroids: empty", true, "", Delivery::Sized, "fichier vide"},
        {"asteroids: cut inside a line", true, cutAsters, Delivery::Sized, "coupée"},
        {"asteroids: cut, chunked", true, cutAsters, Delivery::Chunked, "coupée"},
        {"asteroids: too few", true, Catalogue(3), Delivery::Sized, "3 enregistrements seulement"},
        {"asteroids: a comet line among them", true, strayAsters, Delivery::Sized, "ligne 9 de"},
        {"asteroids: no line ends", true, noLineEnds, Delivery::Sized, "sans fin de ligne"},
        {"comets: HTML", false, html, Delivery::Sized, "ligne 1 n'est pas une orbite de comète"},
        {"comets: empty", false, "", Delivery::Chunked, "fichier vide"},
        {"comets: cut inside a line", false, cutComets, Delivery::Sized, "coupée"},
        {"comets: too few", false, Comets(2), Delivery::Sized, "2 enregistrements seulement"},
        {"comets: an asteroid record among them", false, strayComets, Delivery::Sized, "ligne 5 trop longue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server per row, since each row serves other bodies under the same two paths.
        CatalogueServer server({.tlsNames = {"127.0.0.1"}});
        server.addFile("/iau/MPCORB/MPCORB.DAT", c.asteroids ? c.body : goodAsters, c.delivery,
                       c.asteroids ? "text/html" : "text/plain");
        server.addFile("/iau/MPCORB/CometEls.txt", c.asteroids ? goodComets : c.body, c.delivery);
        server.start();
        MinorBodyDownloadSettings settings = Settings(server);
        // With the minimum at 10 the good files of 12 entries pass, while the rows with 3
        // asteroids or 2 comets fall short.
        settings.minimumAsteroidRecords = 10;
        settings.minimumCometLines = 10;
        const TMinorBodyUpdateResult r = UpdateMinorBodyCatalogues(settings, catalogues_());
        EXPECT_FALSE(r.LoadWasOK);
        const std::string file = c.asteroids ? "MPCORB.DAT" : "CometEls.txt";
        EXPECT_EQ(r.ErrorMessage.rfind("Erreur pendant le téléchargement : contenu refusé pour " + file + " : ", 0), 0u)
            << r.ErrorMessage;
        EXPECT_NE(r.ErrorMessage.find(c.reason), std::string::npos) << r.ErrorMessage;
        if (c.asteroids) {
            EXPECT_EQ(r.DownloadsStarted, 1);
            ExpectOldFiles();
        } else {
            // The asteroid file passed its own check and stays new.
            EXPECT_EQ(Bytes(folder_ / kAsteroidCatalogueFile), goodAsters);
            EXPECT_EQ(Bytes(folder_ / kCometCatalogueFile), oldComet_);
            ExpectOnlyTheCatalogues();
            // The folder serves all rows, so the old asteroid file is put back before the next one
            // starts.
            std::filesystem::remove(folder_ / kAsteroidCatalogueFile);
            std::ofstream(folder_ / kAsteroidCatalogueFile, std::ios::binary) << oldAster_;
        }
        // The count comes from the last indexing and not from the disk, so it stays 2 even in the
        // comet rows, where 12 new records had been written.
        EXPECT_EQ(catalogues_().nbAster(), 2u);
    }
}

TEST_F(MinorBodyDownload, ACertificateForAnotherNameIsRefused) {
    // Settings accepts this certificate as an authority, so the name is what remains to refuse it:
    // it is not the one the client connects to.
    CatalogueServer server({.tlsNames = {"catalogue.invalid"}});
    server.addFile("/iau/MPCORB/MPCORB.DAT", Catalogue(3));
    server.start();
    const TMinorBodyUpdateResult r = UpdateMinorBodyCatalogues(Settings(server), catalogues_());
    EXPECT_FALSE(r.LoadWasOK);
    EXPECT_EQ(r.DownloadsStarted, 1);
    EXPECT_EQ(r.ErrorMessage.rfind("Erreur pendant le téléchargement : ", 0), 0u);
    EXPECT_NE(r.ErrorMessage.find("host name did not match"), std::string::npos) << r.ErrorMessage;
    ExpectOldFiles();
}

TEST(MinorBodyDownloadAddress, FileAddressesAndTheStoredSetting) {
    // With or without a slash at the end of the base, exactly one stands before the file name.
    EXPECT_EQ(MinorBodyFileAddress("https://h/iau/MPCORB", "MPCORB.DAT"), "https://h/iau/MPCORB/MPCORB.DAT");
    EXPECT_EQ(MinorBodyFileAddress("https://h/iau/MPCORB/", "CometEls.txt"), "https://h/iau/MPCORB/CometEls.txt");
    EXPECT_EQ(MinorBodyServerSetting(), kDefaultMinorBodyServer);
}

}  // namespace
}  // namespace zarvik
