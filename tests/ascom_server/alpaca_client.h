#pragma once
// A client of the Telescope's network form, as the tests over loopback play
// it: the server on a port of its own, members read and written per client,
// and a synchronous slew on a connection of its own.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "ascom_server/alpaca_server.h"
#include "ascom_server/telescope.h"

namespace zarvik::ascom::testing {

// The network form of a Telescope on the host, on a port the system chose
// and without discovery; null (a test failure) when it did not start.
template <class Host>
std::unique_ptr<AlpacaServer> StartTelescopeServer(Host& host) {
    AlpacaSettings settings;
    settings.Port = 0;
    settings.DiscoveryPort = -1;
    auto server = std::make_unique<AlpacaServer>(settings, [&host] { return std::make_shared<TTelescope>(host); });
    std::string error;
    if (!server->Start(error)) {
        ADD_FAILURE() << "the telescope server did not start: " << error;
        return nullptr;
    }
    return server;
}

// A member read by client clientId: the body of a 200 answer, else null (a
// test failure).
inline nlohmann::json AlpacaGet(httplib::Client& client, int clientId, const std::string& member,
                                const std::string& query = {}) {
    auto r = client.Get("/api/v1/telescope/0/" + member + "?ClientID=" + std::to_string(clientId) +
                        (query.empty() ? "" : "&" + query));
    EXPECT_TRUE(r && r->status == 200) << member;
    return r && r->status == 200 ? nlohmann::json::parse(r->body) : nlohmann::json();
}

// A member written (or a method called) by client clientId with the form's
// other fields: the body of a 200 answer, else null (a test failure).
inline nlohmann::json AlpacaPut(httplib::Client& client, int clientId, const std::string& member,
                                const std::string& form) {
    auto r = client.Put("/api/v1/telescope/0/" + member, "ClientID=" + std::to_string(clientId) + "&" + form,
                        "application/x-www-form-urlencoded");
    EXPECT_TRUE(r && r->status == 200) << member << " " << form;
    return r && r->status == 200 ? nlohmann::json::parse(r->body) : nlohmann::json();
}

// Client 1's synchronous slew to (ra hours, dec degrees) on a connection of
// its own, waiting up to two minutes: the answer's body, null when none came.
inline std::future<nlohmann::json> SlewOverAlpaca(int port, double ra, double dec) {
    return std::async(std::launch::async, [port, ra, dec] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(120, 0);
        auto r = c.Put("/api/v1/telescope/0/slewtocoordinates",
                       "ClientID=1&RightAscension=" + std::to_string(ra) + "&Declination=" + std::to_string(dec),
                       "application/x-www-form-urlencoded");
        return r ? nlohmann::json::parse(r->body) : nlohmann::json();
    });
}

}  // namespace zarvik::ascom::testing
