#pragma once
// The machine's own limit for a property read: the same HTTP library as the
// network form, on loopback, answering every telescope member with one fixed
// body, served on a thread of its own until stop() or the end of its scope.
#include <httplib.h>

#include <thread>

namespace zarvik::ascom::bench {

class BareResponder {
public:
    BareResponder() {
        http_.Get(R"(/api/v1/telescope/([^/]+)/([^/]+))", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                R"({"ClientTransactionID":7,"ErrorMessage":"","ErrorNumber":0,"ServerTransactionID":1,"Value":45.5})",
                "application/json");
        });
        http_.set_tcp_nodelay(true);
        port_ = http_.bind_to_any_port("127.0.0.1");
        serving_ = std::thread([this] { http_.listen_after_bind(); });
    }
    BareResponder(const BareResponder&) = delete;
    BareResponder& operator=(const BareResponder&) = delete;
    ~BareResponder() { stop(); }

    int port() const { return port_; }
    void stop() {
        if (!serving_.joinable()) return;
        http_.stop();
        serving_.join();
    }

private:
    httplib::Server http_;
    int port_ = -1;
    std::thread serving_;
};

}  // namespace zarvik::ascom::bench
