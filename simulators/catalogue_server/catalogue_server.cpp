/*
 * Answers GET requests from a table of prepared entries keyed by URL path. The add calls fill the
 * table, and one handler copies the matching entry under the lock, then sends it in the entry's
 * delivery style without the lock. The same mutex guards the table, the log of requested paths and
 * the release flag, and one condition variable announces both new requests and the release.
 * Listening runs on a thread of its own from start() until stop(), which first frees any held body
 * so that the thread can be joined. When names are given, the constructor makes the key and
 * certificate in memory.
 */
#include "simulators/catalogue_server/catalogue_server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <stdexcept>

namespace zarvik::sim {
namespace {

// The free function is a template argument, so the deleter has no state and the owning pointers
// need not carry a function pointer.
template <typename T, void (*Free)(T*)>
struct OpenSslDeleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, OpenSslDeleter<X509, X509_free>>;

[[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string("catalogue server: ") + what); }

bool IsIpv4(const std::string& name) {
    in_addr a{};
    return ::inet_pton(AF_INET, name.c_str(), &a) == 1;
}

// A self-signed P-256 certificate for `names`, valid for a day.
std::pair<KeyPtr, CertPtr> MakeCertificate(const std::vector<std::string>& names) {
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) Fail("key generation failed");
    CertPtr cert(X509_new());
    if (!cert) Fail("certificate allocation failed");
    // The version field counts from zero: 2 means X.509 v3, which the extensions below require.
    X509_set_version(cert.get(), 2);
    // The mask keeps the serial number non-negative and within a 32-bit long.
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(std::time(nullptr) & 0x7fffffff));
    // Starting an hour in the past lets a client whose clock runs slightly behind accept the
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(names.front().c_str()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), subject);

    std::string san;
    for (const std::string& n : names) san += (san.empty() ? "" : ",") + std::string(IsIpv4(n) ? "IP:" : "DNS:") + n;
    const std::pair<int, std::string> extensions[] = {
        {NID_subject_alt_name, san},
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_key_usage, "critical,digitalSignature,keyCertSign"},
        {NID_ext_key_usage, "serverAuth"},
    };
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
        if (!ext) Fail("certificate extension refused");
        // The certificate stores a copy, so the extension is still ours to free; -1 appends it at
        // the end.
        X509_add_ext(cert.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // above.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) Fail("certificate signing failed");
    return {std::move(key), std::move(cert)};
}

std::string Pem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text is copied before the BIO is freed.
    const long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

}  // namespace

CatalogueServer::CatalogueServer(CatalogueServerOptions options) : options_(std::move(options)) {
    if (options_.tlsNames.empty()) {
        server_ = std::make_unique<httplib::Server>();
    } else {
        auto [key, cert] = MakeCertificate(options_.tlsNames);
        certificatePem_ = Pem(cert.get());
        auto ssl = std::make_unique<httplib::SSLServer>(cert.get(), key.get());  // takes its own references
        if (!ssl->is_valid()) Fail("TLS set-up failed");
        server_ = std::move(ssl);
    }
    // One request per connection: the connection closes after each response, which also marks the
    // end of an Unsized body.
    server_->set_keep_alive_max_count(1);
    install();
}

CatalogueServer::~CatalogueServer() { stop(); }

void CatalogueServer::start() {
    // A second call while the thread exists changes nothing.
    if (thread_.joinable()) return;
    // Binding on the caller's thread makes the port known on return and lets a failure reach the
    // caller as an exception.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) Fail("no port on 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Serving only once the listening loop runs, so an early stop() is seen.
    for (int i = 0; i < 2000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CatalogueServer::stop() {
    // The flag is set before the release, so a held body that wakes up sees it and gives up
    // instead of sending its rest. Without the release, a handler still waiting would block the
    // join. Repeated calls are harmless, since the thread is joined only once.
    stopping_.store(true);
    releaseHeld();
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

std::string CatalogueServer::baseAddress() const {
    return std::string(options_.tlsNames.empty() ? "http" : "https") + "://127.0.0.1:" + std::to_string(port_);
}

void CatalogueServer::addFile(const std::string& path, std::string body, Delivery delivery, std::string contentType) {
    std::lock_guard guard(lock_);
    // A path given again replaces its entry; a request already being answered keeps its own copy
    // of the old body.
    entries_[path] = Entry{200, std::move(body), delivery, std::move(contentType), {}};
}

void CatalogueServer::addRedirect(const std::string& path, const std::string& location, int status) {
    std::lock_guard guard(lock_);
    // The non-empty location is what makes the handler treat the entry as a redirect and send no
    // body.
    entries_[path] = Entry{status, {}, Delivery::Sized, "text/plain", location};
}

void CatalogueServer::addStatus(const std::string& path, int status) {
    std::lock_guard guard(lock_);
    entries_[path] = Entry{status, "status " + std::to_string(status), Delivery::Sized, "text/plain", {}};
}

void CatalogueServer::releaseHeld() {
    {
        std::lock_guard guard(lock_);
        // Set under the lock, so a waiter cannot miss it between testing the flag and going to
        // sleep. It is not reset: bodies held later pass straight through.
        released_ = true;
    }
    changed_.notify_all();
}

std::vector<std::string> CatalogueServer::requestedPaths() const {
    std::lock_guard guard(lock_);
    return requested_;
}

bool CatalogueServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock guard(lock_);
    // Counts all requests since construction, so it returns at once if enough came earlier; false
    // means the timeout passed first.
    return changed_.wait_for(guard, timeout, [&] { return requested_.size() >= count; });
}

void CatalogueServer::install() {
    server_->Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        Entry entry;
        bool found = false;
        {
            std::lock_guard guard(lock_);
            // Logged before the lookup, so paths answered with 404 are in the list too.
            requested_.push_back(request.path);
            if (auto it = entries_.find(request.path); it != entries_.end()) {
                entry = it->second;
                found = true;
            }
        }
        changed_.notify_all();
        if (!found) {
            // A page in lines, as a real server's: read as a catalogue, it
            // would fail as a catalogue's first line.
            response.status = 404;
            response.set_content("<html><head><title>404 Not Found</title></head>\n"
                                 "<body><h1>Not Found</h1></body></html>\n",
                                 "text/html");
            return;
        }
        response.status = entry.status;
        if (!entry.location.empty()) {
            response.set_header("Location", entry.location);
            return;
        }
        // The content providers run after this handler has returned, so they share ownership of
        // the body.
        auto body = std::make_shared<std::string>(std::move(entry.body));
        const std::size_t half = body->size() / 2;
        switch (entry.delivery) {
            case Delivery::Sized:
                response.set_content(*body, entry.contentType.c_str());
                break;
            case Delivery::Chunked:
                response.set_chunked_content_provider(entry.contentType, [body](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    // A body of 250 bytes goes out as 100, 100 and 50; the next call, at offset
                    // 250, ends it.
                    const std::size_t n = std::min<std::size_t>(100, body->size() - offset);
                    return sink.write(body->data() + offset, n);
                });
                break;
            case Delivery::CutMidBody:
                response.set_content_provider(body->size(), entry.contentType, [body, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // With 101 bytes, the header promises 101 and 50 are sent before the next call
                    // fails.
                    if (offset < half) return sink.write(body->data() + offset, half - offset);
                    return false;  // the connection is closed with the body unfinished
                });
                break;
            case Delivery::Slow:
                response.set_content_provider(body->size(), entry.contentType, [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (stopping_.load()) return false;
                    // The first piece goes out without a pause. With the default options, 150
                    // bytes are sent as 64, 64 and 22, with two pauses.
                    if (offset > 0) std::this_thread::sleep_for(options_.slowPause);
                    const std::size_t n = std::min<std::size_t>(options_.slowPieceBytes, body->size() - offset);
                    return sink.write(body->data() + offset, n);
                });
                break;
            case Delivery::HeldMidBody:
                response.set_content_provider(body->size(), entry.contentType, [this, body, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset < half) return sink.write(body->data() + offset, half - offset);
                    std::unique_lock guard(lock_);
                    changed_.wait(guard, [this] { return released_; });
                    // Unlocked before writing, so a slow client does not hold up other requests or
                    // the add calls.
                    guard.unlock();
                    if (stopping_.load()) return false;
                    return sink.write(body->data() + offset, body->size() - offset);
                });
                break;
            case Delivery::Unsized:
                response.set_content_provider(entry.contentType, [body](std::size_t offset, httplib::DataSink& sink) {
                    // An empty body skips the write and ends at once; a failed write abandons the
                    // response.
                    if (offset < body->size() && !sink.write(body->data() + offset, body->size() - offset)) return false;
                    sink.done();
                    return true;
                });
                break;
        }
    });
}

}  // namespace zarvik::sim
