// A property read through the network form beside a bare HTTP responder on
// loopback, in the same run: the form's own cost is the difference.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <thread>

#include "ascom_server/alpaca_server.h"
#include "ascom_server/telescope_interface.h"
#include "tests/ascom_server/neutral_telescope.h"

namespace {

using namespace zarvik::ascom;

// Answers Declination; every other member keeps its neutral answer.
class ReadOnlyTelescope final : public testing::NeutralTelescope {
public:
    double Get_Declination() override { return 45.5; }
    std::int32_t Get_InterfaceVersion() override { return 2; }
};

void BM_AlpacaPropertyRead(benchmark::State& state) {
    AlpacaSettings settings;
    settings.Port = 0;
    settings.DiscoveryPort = -1;
    AlpacaServer server(settings, [] { return std::make_shared<ReadOnlyTelescope>(); });
    std::string error;
    if (!server.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    httplib::Client client("127.0.0.1", server.Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (auto _ : state) {
        auto r = client.Get("/api/v1/telescope/0/declination?ClientID=1&ClientTransactionID=7");
        if (!r || r->status != 200) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(r->body.data());
    }
}
BENCHMARK(BM_AlpacaPropertyRead)->UseRealTime();

// The machine's own limit: the same library answering a fixed body.
void BM_BareHttpResponder(benchmark::State& state) {
    httplib::Server http;
    http.Get(R"(/api/v1/telescope/([^/]+)/([^/]+))", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            R"({"ClientTransactionID":7,"ErrorMessage":"","ErrorNumber":0,"ServerTransactionID":1,"Value":45.5})",
            "application/json");
    });
    http.set_tcp_nodelay(true);
    const int port = http.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { http.listen_after_bind(); });
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (auto _ : state) {
        auto r = client.Get("/api/v1/telescope/0/declination?ClientID=1&ClientTransactionID=7");
        if (!r || r->status != 200) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(r->body.data());
    }
    http.stop();
    serving.join();
}
BENCHMARK(BM_BareHttpResponder)->UseRealTime();

}  // namespace
