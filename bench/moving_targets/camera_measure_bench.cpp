// The per-frame measurement of a full 1936 x 1216 8-bit frame beside a plain
// pass over the same bytes and a copy of them, in the same run: the measurement
// should cost at most about three plain passes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <cstdint>
#include <mutex>
#include <numeric>
#include <random>

#include "moving_targets/camera/camera_guiding.h"
#include "moving_targets/camera/video_stream.h"

namespace {

using namespace zarvik;

// Built on the first call, which each benchmark makes before its timed loop. The fixed seed and
// the single static frame give all three rows the same 2,354,176 bytes.
const TimageVideo& FullFrame() {
    static const TimageVideo frame = [] {
        TimageVideo f;
        f.Width = 1936;
        f.Height = 1216;
        f.ImgType = asi::ASI_IMG_RAW8;
        f.SizeData = static_cast<std::int64_t>(f.Width) * f.Height;
        f.MemoryStream.resize(static_cast<std::size_t>(f.SizeData));
        std::mt19937 gen(3);
        std::normal_distribution<double> noise(20.0, 2.0);
        for (int r = 0; r < f.Height; ++r)
            for (int c = 0; c < f.Width; ++c) {
                // Pixel coordinates count from 1 here: column index 969 gives dx = -0.3 and row
                // index 610 gives dy = 0.3, so that pixel is the nearest to the spot's centre.
                const double dx = c + 1 - 970.3, dy = r + 1 - 610.7;
                // The spot peaks near 217 (20 of background plus about 197), which leaves room
                // below 255 for the noise.
                const double v = noise(gen) + 200.0 * std::exp(-(dx * dx + dy * dy) / (2 * 2.5 * 2.5));
                // Rows follow each other without padding. Rounding and clamping come before the
                // narrowing, which would otherwise wrap a value outside 0 to 255.
                f.MemoryStream[static_cast<std::size_t>(r) * f.Width + c] =
                    static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        return f;
    }();
    return frame;
}

void PlainPassOverFrame(benchmark::State& state) {
    const auto& bytes = FullFrame().MemoryStream;
    for (auto _ : state) {
        // The start value's type is also the accumulator's; an 8-bit one would wrap at 256.
        std::uint64_t sum = std::accumulate(bytes.begin(), bytes.end(), std::uint64_t{0});
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(PlainPassOverFrame)->Unit(benchmark::kMicrosecond);

// The memory's own limit for the same bytes: one copy of the frame.
void CopyFrame(benchmark::State& state) {
    const auto& bytes = FullFrame().MemoryStream;
    std::vector<std::uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        // Together with the escaped pointer, this makes the compiler treat the copied bytes as
        // read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(CopyFrame)->Unit(benchmark::kMicrosecond);

void MeasureFrame(benchmark::State& state) {
    const TimageVideo& frame = FullFrame();
    TTrackSatCamera track;
    TCameraGuiding guiding(&track);
    guiding.SetSensorHeight(0, frame.Height);
    guiding.SetSetup({968.0, 608.0, 500.0, 1.2});
    platform::TRankedMutex lock{platform::lock_rank::CameraReduction};
    TReduc reduc;
    for (auto _ : state) {
        // reduc is reused between iterations; resetting these gives each pass the same starting
        // state, whatever the last call left in them.
        reduc.PrevPosX = reduc.PrevPosY = -1.0;
        guiding.ComputeOnFly_RMS_Mean(0, frame, lock, reduc);
        benchmark::DoNotOptimize(reduc.PosX);
    }
    // Looks at the last pass only; a non-zero code marks the row as failed instead of reporting a
    // time for a measurement without a spot.
    if (reduc.FailCode != 0) state.SkipWithError("the spot was not found");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frame.SizeData);
}
BENCHMARK(MeasureFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
