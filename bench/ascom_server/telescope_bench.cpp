// Property reads of the Telescope object over the network form, its host's
// command thread driving two in-process simulated drives, beside a bare HTTP
// responder in the same run. Columns: p50, p99 and maximum in microseconds,
// and p99_of_limit = p99 / 0.1 s, the time a conformance checker allows a
// property read (goal: well under 1).
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "ascom_server/alpaca_server.h"
#include "ascom_server/telescope.h"
#include "bench/ascom_server/bare_responder.h"
#include "tests/ascom_server/telescope_hosts.h"

namespace {

using namespace zarvik::ascom;

const char* const kMembers[] = {"declination", "rightascension", "slewing", "tracking", "sideofpier", "name"};

void Report(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<std::size_t>(q * us.size()))]; };
    state.counters["p50_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = us.back();
    state.counters["p99_of_limit"] = at(0.99) / 100000.0;
}

void Measure(benchmark::State& state, int port, const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    std::vector<double> us;
    std::uint32_t transaction = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto r = client.Get(path + "?ClientID=1&ClientTransactionID=" + std::to_string(++transaction));
        const auto t1 = std::chrono::steady_clock::now();
        if (!r || r->status != 200 || r->body.find("\"ErrorNumber\":0") == std::string::npos) {
            state.SkipWithError("request failed");
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    Report(state, us);
}

void BM_TelescopeReadOnSimulatedMount(benchmark::State& state) {
    const std::string member = kMembers[state.range(0)];
    state.SetLabel(member);
    testing::MainThreadStandIn mainThread;
    auto mount = std::make_unique<testing::SimulatedMount>();
    {
        AlpacaSettings settings;
        settings.Port = 0;
        settings.DiscoveryPort = -1;
        AlpacaServer server(settings, [&] { return std::make_shared<TTelescope>(*mount); });
        std::string error;
        if (!server.Start(error)) {
            state.SkipWithError(error.c_str());
        } else {
            httplib::Client c("127.0.0.1", server.Port());
            auto r = c.Put("/api/v1/telescope/0/connected", "ClientID=1&Connected=True",
                           "application/x-www-form-urlencoded");
            if (!r || r->body.find("\"ErrorNumber\":0") == std::string::npos) {
                state.SkipWithError("the mount did not connect");
            } else {
                // The first readings of the status timer.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                Measure(state, server.Port(), "/api/v1/telescope/0/" + member);
            }
            server.Stop();
        }
    }
    mainThread.run([&] { mount.reset(); });
}
BENCHMARK(BM_TelescopeReadOnSimulatedMount)->DenseRange(0, 5)->Iterations(2000)->UseRealTime();

// The machine's own limit: the same library answering a fixed body.
void BM_BareResponderForTelescopeReads(benchmark::State& state) {
    bench::BareResponder bare;
    Measure(state, bare.port(), "/api/v1/telescope/0/declination");
}
BENCHMARK(BM_BareResponderForTelescopeReads)->Iterations(2000)->UseRealTime();

}  // namespace
