#pragma once
// A catalogue HTTP server on 127.0.0.1 for tests and demos: serves the files
// it is given at their URL paths, over HTTP/1.1 or, optionally, TLS with a
// throw-away certificate made at start, and plays the faults a real server or
// network shows (error statuses, redirects, chunked bodies, a connection cut
// in the middle of a body, a slow body, a body held until released).
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace zarvik::sim {

// How a file's body is sent.
enum class Delivery {
    Sized,         // Content-Length and the whole body
    Chunked,       // chunked transfer encoding, several chunks
    CutMidBody,    // Content-Length of the whole body, half of it, then the connection is closed
    Slow,          // sized, in small pieces with a pause between them
    HeldMidBody,   // sized, half of it, then waits for releaseHeld() before the rest
    Unsized,       // no Content-Length: the body ends where the connection is closed
};

struct CatalogueServerOptions {
    // TLS with a fresh self-signed certificate for these names (DNS names or
    // IPv4 addresses); plain HTTP when empty.
    std::vector<std::string> tlsNames;
    // Pause between the pieces of a Slow body, and their size in bytes.
    std::chrono::milliseconds slowPause{50};
    std::size_t slowPieceBytes = 64;
};

class CatalogueServer {
public:
    explicit CatalogueServer(CatalogueServerOptions options = {});
    // Stops serving and joins the server's thread.
    ~CatalogueServer();
    CatalogueServer(const CatalogueServer&) = delete;
    CatalogueServer& operator=(const CatalogueServer&) = delete;

    // Binds an ephemeral port on 127.0.0.1 and starts serving; throws
    // std::runtime_error when that fails.
    void start();
    void stop();
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    std::string baseAddress() const;
    // The certificate in PEM form (empty without TLS), for a client to trust.
    std::string certificatePem() const { return certificatePem_; }

    // A file at a URL path ("/NORAD/elements/amateur.txt"); any path not
    // given answers 404.
    void addFile(const std::string& path, std::string body, Delivery delivery = Delivery::Sized,
                 std::string contentType = "text/plain; charset=utf-8");
    // A redirect from a path to a location (absolute or a path).
    void addRedirect(const std::string& path, const std::string& location, int status = 301);
    // A status without a useful body (500, 403 ...).
    void addStatus(const std::string& path, int status);
    // Lets every held body go on.
    void releaseHeld();

    // The paths asked for, in order.
    std::vector<std::string> requestedPaths() const;
    // Waits until `count` requests have arrived.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    struct Entry {
        int status = 200;
        std::string body;
        Delivery delivery = Delivery::Sized;
        std::string contentType;
        std::string location;
    };
    void install();

    CatalogueServerOptions options_;
    std::unique_ptr<httplib::Server> server_;
    std::string certificatePem_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::map<std::string, Entry> entries_;
    std::vector<std::string> requested_;
    bool released_ = false;
};

}  // namespace zarvik::sim
