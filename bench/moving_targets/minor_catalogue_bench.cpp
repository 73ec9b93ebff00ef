// Indexing and a search that finds nothing over 150 000 synthetic MPCORB
// records, beside a plain read of the same mapped bytes (the machine's own
// limit for walking the file). The goal: the search within 3× the plain read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "moving_targets/minor_bodies/minor_body_catalogues.h"
#include "platform/paths.h"

namespace zarvik {
namespace {

// Record lays out one fixed-column line, and Folder writes a file of them, plus a one-line comet
// file, once per process. The three benchmarks share that folder, so their times refer to the same
// bytes. One of them rebuilds the index in each pass and another builds it once before its loop;
// the difference between the two is the cost of indexing.
constexpr int kRecords = 150000;

std::string Record(int i) {
    std::string r(202, ' ');
    // Columns count from 1, as in the catalogue's layout. Text that fits overwrites blanks of
    // equal length, so the record stays at 202 characters; text running past the end would
    // lengthen it.
    auto put = [&](std::size_t col, const std::string& t) { r.replace(col - 1, t.size(), t); };
    char number[8];
    // Five digits hold only 0 to 99999, so record 100001 gets 00001 again; the bracketed number
    // and the name below keep the full value.
    std::snprintf(number, sizeof number, "%05d", i % 100000);
    put(1, number);
    put(9, " 3.34");
    put(15, " 0.15");
    put(21, "K2352");
    put(27, " 60.07966");
    put(38, " 73.42937");
    put(49, " 80.25475");
    put(60, " 10.58790");
    put(71, "0.0791182");
    put(81, " 0.21429254");
    put(93, "  2.7660512");
    put(162, "0000");
    const std::string readable = "(" + std::to_string(i) + ")";
    // Right-aligned to end at column 174: for 42, "(42)" starts at column 171.
    put(175 - readable.size(), readable);
    put(176, "Synthetic" + std::to_string(i));
    return r;
}

// The static's initialiser writes both files on the first call and closes them before returning;
// later calls only hand back the path.
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        const auto f = platform::documentsDir() / "minor_catalogue_bench";
        std::filesystem::create_directories(f);
        std::ofstream mpc(f / kAsteroidCatalogueFile, std::ios::binary);
        mpc << "MINOR PLANET CENTER ORBIT DATABASE (MPCORB)\n--------\n";
        for (int i = 1; i <= kRecords; ++i) mpc << Record(i) << '\n';
        std::string comet(150, ' ');
        auto put = [&](std::size_t col, const std::string& t) { comet.replace(col - 1, t.size(), t); };
        put(15, "2005 07 15.1234");
        put(31, " 0.190615");
        put(42, "1.000019");
        put(52, "155.9756");
        put(62, "283.1908");
        put(72, "143.6528");
        put(82, "20050715");
        put(92, " 8.0  4.0");
        put(103, "C/2005 L1 (Synthetic)");
        std::ofstream(f / kCometCatalogueFile, std::ios::binary) << comet << '\n';
        return f;
    }();
    return folder;
}

void BM_PlainReadOfTheMappedFile(benchmark::State& state) {
    for (auto _ : state) {
        MappedFile file(Folder() / kAsteroidCatalogueFile);
        unsigned long long sum = 0;
        for (std::uint64_t i = 0; i < file.size(); ++i) sum += static_cast<unsigned char>(file.data()[i]);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainReadOfTheMappedFile)->Unit(benchmark::kMillisecond);

void BM_IndexAndSearchWithoutMatch(benchmark::State& state) {
    for (auto _ : state) {
        // Built inside the loop, so no index survives from one pass to the next.
        MinorBodyCatalogues cat(Folder().string(), [] { return true; });
        cat.IndexCatalogues();
        const TMinorBodySearchResult r = cat.Search("nosuchbody");
        if (!r.Error.empty()) state.SkipWithError(r.Error.c_str());
        benchmark::DoNotOptimize(r.Found);
    }
    state.counters["records"] = static_cast<double>(kRecords);
}
BENCHMARK(BM_IndexAndSearchWithoutMatch)->Unit(benchmark::kMillisecond);

void BM_SearchWithoutMatch(benchmark::State& state) {
    MinorBodyCatalogues cat(Folder().string(), [] { return true; });
    cat.IndexCatalogues();
    for (auto _ : state) {
        // No synthetic name contains this text, so no match can end the search early.
        const TMinorBodySearchResult r = cat.Search("nosuchbody");
        benchmark::DoNotOptimize(r.Found);
    }
}
BENCHMARK(BM_SearchWithoutMatch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarvik
