#pragma once
// A busy computer beside a row: twice as many threads as the machine has
// cores, each spinning at the ordinary priority (as imaging, plate solving
// or a planetarium would), for as long as the object lives and never longer
// than its bound; the destructor stops and joins them all.
// ZARVIK_BENCH_BUSY sets the spinning threads per core (0: the row runs on
// the computer as it is, to compare with a quiet run).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace zarvik::bench {

class BusyCores {
public:
    explicit BusyCores(std::chrono::seconds Bound = std::chrono::seconds(180)) {
        const char* perCore = std::getenv("ZARVIK_BENCH_BUSY");
        const unsigned per = perCore && *perCore ? static_cast<unsigned>(std::max(0, std::atoi(perCore))) : 2u;
        const unsigned count = per * std::max(1u, std::thread::hardware_concurrency());
        const auto until = std::chrono::steady_clock::now() + Bound;
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this, until] {
                volatile std::uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed)) {
                    for (int k = 0; k < 100000; ++k) x = x + 1;
                    if (std::chrono::steady_clock::now() >= until) return;
                }
            });
    }
    ~BusyCores() {
        stop_ = true;
        for (auto& t : threads_) t.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

    unsigned Count() const { return static_cast<unsigned>(threads_.size()); }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace zarvik::bench
