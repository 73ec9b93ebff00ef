// A property read through the network form beside a bare HTTP responder on
// loopback, in the same run: the form's own cost is the difference; and the
// two again, alternating, with the machine quiet and with it busy.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "ascom_server/alpaca_server.h"
#include "ascom_server/telescope_interface.h"
#include "bench/ascom_server/bare_responder.h"
#include "tests/ascom_server/neutral_telescope.h"

namespace {

using namespace zarvik::ascom;

// Answers Declination; every other member keeps its neutral answer.
class ReadOnlyTelescope final : public testing::NeutralTelescope {
public:
    double Get_Declination() override { return 45.5; }
    std::int32_t Get_InterfaceVersion() override { return 2; }
};

// The network form on an ephemeral loopback port, without discovery, each
// session a ReadOnlyTelescope; null (the row skipped with the error) if it
// does not start.
std::unique_ptr<AlpacaServer> StartReadOnlyServer(benchmark::State& state) {
    AlpacaSettings settings;
    settings.Port = 0;
    settings.DiscoveryPort = -1;
    auto server = std::make_unique<AlpacaServer>(settings, [] { return std::make_shared<ReadOnlyTelescope>(); });
    std::string error;
    if (!server->Start(error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    return server;
}

void BM_AlpacaPropertyRead(benchmark::State& state) {
    const auto server = StartReadOnlyServer(state);
    if (!server) return;
    httplib::Client client("127.0.0.1", server->Port());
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
    bench::BareResponder bare;
    httplib::Client client("127.0.0.1", bare.port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (auto _ : state) {
        auto r = client.Get("/api/v1/telescope/0/declination?ClientID=1&ClientTransactionID=7");
        if (!r || r->status != 200) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(r->body.data());
    }
}
BENCHMARK(BM_BareHttpResponder)->UseRealTime();

// The two side by side with the machine quiet (loaded:0) or with twice as
// many threads as cores spinning beside them (loaded:1): the requests
// alternate between the form and the bare responder, so that both meet the
// same load whatever else the machine does meanwhile. Columns: the mean,
// median, 99th percentile and maximum of each in microseconds, the ratio of
// the means (goal: at most 1.5), the spinning threads and the load average
// as the row began.
void BM_AlpacaReadBesideBareResponder(benchmark::State& state) {
    const bool loaded = state.range(0) != 0;
    const auto server = StartReadOnlyServer(state);
    if (!server) return;
    bench::BareResponder bare;

    double load[1] = {0};
    if (::getloadavg(load, 1) != 1) load[0] = -1;
    // The load beside: spinning threads, each ending by itself after the
    // bound should the row never end, all stopped at its end.
    std::atomic<bool> stop{false};
    std::vector<std::thread> spinners;
    if (loaded) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        const unsigned count = 2 * std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            spinners.emplace_back([&stop, bound] {
                volatile std::uint64_t x = 0;
                while (!stop.load(std::memory_order_relaxed)) {
                    for (int k = 0; k < 100000; ++k) x = x + 1;
                    if (std::chrono::steady_clock::now() > bound) return;
                }
            });
    }

    httplib::Client alpaca("127.0.0.1", server->Port());
    httplib::Client plain("127.0.0.1", bare.port());
    for (httplib::Client* c : {&alpaca, &plain}) {
        c->set_keep_alive(true);
        c->set_tcp_nodelay(true);
    }
    const std::string path = "/api/v1/telescope/0/declination?ClientID=1&ClientTransactionID=7";
    std::vector<double> alpacaUs, bareUs;
    auto timed = [&](httplib::Client& c, std::vector<double>& into) {
        const auto t0 = std::chrono::steady_clock::now();
        auto r = c.Get(path);
        const auto t1 = std::chrono::steady_clock::now();
        if (!r || r->status != 200) return false;
        into.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        return true;
    };
    bool first = true;
    for (auto _ : state) {
        // Each goes first in turn.
        const bool ok = first ? timed(alpaca, alpacaUs) && timed(plain, bareUs)
                              : timed(plain, bareUs) && timed(alpaca, alpacaUs);
        first = !first;
        if (!ok) {
            state.SkipWithError("request failed");
            break;
        }
    }
    stop = true;
    for (std::thread& t : spinners) t.join();
    bare.stop();
    server->Stop();

    if (alpacaUs.empty() || bareUs.empty()) return;
    auto mean = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    state.counters["alpaca_us"] = mean(alpacaUs);
    state.counters["bare_us"] = mean(bareUs);
    state.counters["alpaca_p50_us"] = median(alpacaUs);
    state.counters["bare_p50_us"] = median(bareUs);
    auto p99 = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() * 99 / 100, v.end());
        return v[v.size() * 99 / 100];
    };
    state.counters["alpaca_p99_us"] = p99(alpacaUs);
    state.counters["bare_p99_us"] = p99(bareUs);
    state.counters["alpaca_max_us"] = *std::max_element(alpacaUs.begin(), alpacaUs.end());
    state.counters["bare_max_us"] = *std::max_element(bareUs.begin(), bareUs.end());
    state.counters["ratio"] = mean(alpacaUs) / mean(bareUs);
    state.counters["spinners"] = static_cast<double>(spinners.size());
    state.counters["load_at_start"] = load[0];
}
BENCHMARK(BM_AlpacaReadBesideBareResponder)->ArgName("loaded")->Arg(0)->Arg(1)->Iterations(20000)->UseRealTime();

}  // namespace
