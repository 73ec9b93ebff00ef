// Drawing a full camera frame at zoom 0.5, beside Qt's own smooth scaling of
// the same frame already in a QImage, in the same run: the panel's display
// should stay within three times of it.
#include <benchmark/benchmark.h>

#include <QImage>

#include <random>

#include "moving_targets/qt/widgets/frame_display.h"

namespace {

using namespace zarvik;

// Frame fills a 1936 by 1216 image with pseudo-random bytes, and the fixed seed gives both
// benchmarks identical pixels for a given type. HalfView asks for exactly half that size, 968 by
// 608, which is also the size the Qt benchmark scales to. Frames are built before the timed loops,
// so only the drawing or scaling is measured.
TimageVideo Frame(int type) {
    TimageVideo v;
    v.Width = 1936;
    v.Height = 1216;
    v.ImgType = type;
    // Bytes per pixel: a RAW16 frame takes 1936 × 1216 × 2 = 4,708,352 bytes.
    const int bpp = type == asi::ASI_IMG_RAW16 ? 2 : type == asi::ASI_IMG_RGB24 ? 3 : 1;
    v.MemoryStream.resize(static_cast<std::size_t>(v.Width) * v.Height * bpp);
    std::mt19937 gen(7);
    for (auto& b : v.MemoryStream) b = static_cast<std::uint8_t>(gen());
    v.SizeData = static_cast<std::int64_t>(v.MemoryStream.size());
    return v;
}

TFrameView HalfView() {
    TFrameView view;
    view.Zoom = 0.5;
    view.Width = 968;
    view.Height = 608;
    view.ShowSaturation = true;
    return view;
}

void BM_RenderFrame(benchmark::State& state) {
    const TimageVideo frame = Frame(static_cast<int>(state.range(0)));
    const TFrameView view = HalfView();
    for (auto _ : state) benchmark::DoNotOptimize(RenderFrame(frame, view));
}
BENCHMARK(BM_RenderFrame)->Arg(asi::ASI_IMG_RAW8)->Arg(asi::ASI_IMG_RAW16)->Arg(asi::ASI_IMG_RGB24)->Unit(benchmark::kMillisecond);

void BM_QImageScaled(benchmark::State& state) {
    const TimageVideo frame = Frame(static_cast<int>(state.range(0)));
    const bool colour = state.range(0) == asi::ASI_IMG_RGB24;
    // QImage borrows these bytes without copying them, so the frame must outlive it. The explicit
    // stride states that rows are packed without padding.
    QImage source(frame.MemoryStream.data(), frame.Width, frame.Height,
                  colour ? frame.Width * 3 : frame.Width,
                  colour ? QImage::Format_BGR888 : QImage::Format_Grayscale8);
    for (auto _ : state)
        benchmark::DoNotOptimize(source.scaled(968, 608, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
// RAW16 is left out because the code above reads any type but RGB24 as one byte per pixel.
BENCHMARK(BM_QImageScaled)->Arg(asi::ASI_IMG_RAW8)->Arg(asi::ASI_IMG_RGB24)->Unit(benchmark::kMillisecond);

}  // namespace
