// The catalogue server's deliveries and faults, seen by a plain HTTP client.
#include "simulators/catalogue_server/catalogue_server.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <string>

namespace zarvik::sim {
namespace {

using namespace std::chrono_literals;

// Its length is what the Content-Length check below expects, "1000".
const std::string kBody(1000, 'a');

TEST(CatalogueServer, DeliversFilesAndFaults) {
    CatalogueServer server;
    server.addFile("/f/sized.txt", kBody);
    server.addFile("/f/chunked.txt", kBody, Delivery::Chunked);
    server.addFile("/f/cut.txt", kBody, Delivery::CutMidBody);
    server.addRedirect("/f/old.txt", "/f/sized.txt");
    server.addStatus("/f/broken.txt", 500);
    server.start();
    ASSERT_GT(server.port(), 0);
    EXPECT_EQ(server.baseAddress(), "http://127.0.0.1:" + std::to_string(server.port()));

    httplib::Client client("127.0.0.1", server.port());
    auto sized = client.Get("/f/sized.txt");
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->status, 200);
    EXPECT_EQ(sized->body, kBody);
    EXPECT_EQ(sized->get_header_value("Content-Length"), "1000");

    auto chunked = client.Get("/f/chunked.txt");
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->body, kBody);
    EXPECT_EQ(chunked->get_header_value("Transfer-Encoding"), "chunked");

    // A body that breaks off makes the whole result false, unlike an error status such as 404 or
    // 500, which still arrives as a result.
    EXPECT_FALSE(client.Get("/f/cut.txt"));  // the body stops half-way

    // The client does not follow redirects unless told to, so the 301 itself can be examined.
    auto moved = client.Get("/f/old.txt");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 301);
    EXPECT_EQ(moved->get_header_value("Location"), "/f/sized.txt");

    auto missing = client.Get("/f/none.txt");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    auto broken = client.Get("/f/broken.txt");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 500);

    // Every request made above counts, the cut, redirected and failed ones too, in order of
    // arrival.
    EXPECT_EQ(server.requestedPaths().size(), 6u);
    EXPECT_EQ(server.requestedPaths().front(), "/f/sized.txt");
}

TEST(CatalogueServer, HeldBodyWaitsForRelease) {
    CatalogueServer server;
    server.addFile("/held.txt", kBody, Delivery::HeldMidBody);
    server.start();
    // Get() blocks until the held body is released, so the release has to come from a second
    // thread. It waits for the request first, then pauses briefly so that the hold has time to
    // take effect.
    std::thread releaser([&] {
        server.waitForRequests(1, 10s);
        std::this_thread::sleep_for(20ms);
        server.releaseHeld();
    });
    httplib::Client client("127.0.0.1", server.port());
    auto held = client.Get("/held.txt");
    // Joined before the first ASSERT: a failed ASSERT returns from the test, and destroying a
    // thread still joinable would terminate the program.
    releaser.join();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->body, kBody);
}

TEST(CatalogueServer, TlsWithItsOwnCertificate) {
    // Giving names for the certificate turns the server to https; the short pause keeps the slow
    // delivery from drawing out the test.
    CatalogueServer server({.tlsNames = {"127.0.0.1"}, .slowPause = 1ms});
    server.addFile("/f/slow.txt", kBody, Delivery::Slow);
    server.start();
    EXPECT_EQ(server.baseAddress().rfind("https://127.0.0.1:", 0), 0u);
    ASSERT_NE(server.certificatePem().find("BEGIN CERTIFICATE"), std::string::npos);

    const std::string pem = server.certificatePem();
    // The BIO reads from the string's own memory without copying it, so pem must outlive it.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(cert, nullptr);
    X509_STORE* store = X509_STORE_new();
    // The store takes its own reference to the certificate, so the free below drops only this
    // function's.
    X509_STORE_add_cert(store, cert);
    X509_free(cert);

    httplib::SSLClient client("127.0.0.1", server.port());
    client.set_ca_cert_store(store);  // the client owns it from here
    client.enable_server_certificate_verification(true);
    auto slow = client.Get("/f/slow.txt");
    ASSERT_TRUE(slow) << httplib::to_string(slow.error());
    EXPECT_EQ(slow->body, kBody);

    // The same request with an empty store must fail, which shows that the success above came from
    // the added certificate and not from skipped verification.
    httplib::SSLClient untrusting("127.0.0.1", server.port());
    untrusting.set_ca_cert_store(X509_STORE_new());
    untrusting.enable_server_certificate_verification(true);
    EXPECT_FALSE(untrusting.Get("/f/slow.txt"));
}

}  // namespace
}  // namespace zarvik::sim
