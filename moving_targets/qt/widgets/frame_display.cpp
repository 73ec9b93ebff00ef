/*
 * Resamples raw camera frames into display pictures and converts control positions to values and
 * back. RenderFrame checks the frame, builds one table of taps for the columns and one for the
 * rows, then blends four frame pixels per display pixel in a colour, 8-bit or 16-bit loop. The
 * 16-bit loop also sends its result through Grey16's scale. The other public functions are plain
 * conversions that depend only on their arguments.
 */
#include "moving_targets/qt/widgets/frame_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zarvik {

namespace {

// Per display column or row: the two frame pixels and the weight (0-256) of
// the second.
struct Tap {
    int a, b, w;
};

// Position i + scroll maps to x in the frame: the whole part is a, the fraction in 256ths is w.
// With zoom 2 and i + scroll = 3, x is 1.5, so a = 1, b = 2 and w = 128. The caller must rule out
// a zero zoom and an empty frame.
std::vector<Tap> Taps(int count, int scroll, double zoom, int frameSize) {
    std::vector<Tap> taps(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        double x = (i + scroll) / zoom;
        if (!(x > 0.0)) x = 0.0;
        int a = static_cast<int>(std::min<double>(x, frameSize - 1));
        int w = static_cast<int>(std::lround((x - a) * 256.0));
        // The last pixel has no further neighbour, so its weight is dropped and the pixel is held.
        if (a >= frameSize - 1) {
            a = frameSize - 1;
            w = 0;
        }
        w = std::clamp(w, 0, 256);
        taps[static_cast<std::size_t>(i)] = {a, std::min(a + 1, frameSize - 1), w};
    }
    return taps;
}

// The weights of each axis add up to 256, so the sum is scaled by 65536; adding 32768 before the
// shift rounds to nearest. Four pixels of 255 give 255 again.
inline int Mix(int p00, int p01, int p10, int p11, int wx, int wy) {
    const int top = p00 * (256 - wx) + p01 * wx;
    const int bottom = p10 * (256 - wx) + p11 * wx;
    return (top * (256 - wy) + bottom * wy + 32768) >> 16;
}

QVector<QRgb> GreyTable(bool red255) {
    QVector<QRgb> table(256);
    for (int k = 0; k < 256; ++k) table[k] = qRgb(k, k, k);
    if (red255) table[255] = qRgb(255, 0, 0);
    return table;
}

}  // namespace

// Linear between 5000 and 32000: 18500 gives 127.5, rounded to 128. The negated test also sends
// NaN to 0.
int Grey16(double value) {
    if (!(value > 5000.0)) return 0;
    const double g = (value - 5000.0) * 255.0 / 27000.0;
    if (g >= 255.0) return 255;
    return static_cast<int>(std::lround(g));
}

QImage RenderFrame(const TimageVideo& frame, const TFrameView& view) {
    const int W = frame.Width, H = frame.Height;
    if (W <= 0 || H <= 0 || view.Width <= 0 || view.Height <= 0 || !(view.Zoom > 0.0)) return {};
    int bytesPerPixel = 0;
    switch (frame.ImgType) {
        case asi::ASI_IMG_RAW8:
        case asi::ASI_IMG_Y8: bytesPerPixel = 1; break;
        case asi::ASI_IMG_RAW16: bytesPerPixel = 2; break;
        case asi::ASI_IMG_RGB24: bytesPerPixel = 3; break;
        default: return {};
    }
    const std::size_t needed = static_cast<std::size_t>(W) * H * bytesPerPixel;
    // The loops below index the data without bounds checks, so this test must come before them.
    if (frame.MemoryStream.size() < needed) return {};
    const auto cols = Taps(view.Width, view.ScrollX, view.Zoom, W);
    const auto rows = Taps(view.Height, view.ScrollY, view.Zoom, H);
    const std::uint8_t* data = frame.MemoryStream.data();
    const std::size_t stride = static_cast<std::size_t>(W) * bytesPerPixel;

    if (bytesPerPixel == 3) {
        QImage out(view.Width, view.Height, QImage::Format_RGB32);
        for (int j = 0; j < view.Height; ++j) {
            const Tap& r = rows[static_cast<std::size_t>(j)];
            const std::uint8_t* r0 = data + r.a * stride;
            const std::uint8_t* r1 = data + r.b * stride;
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(j));
            for (int i = 0; i < view.Width; ++i) {
                const Tap& c = cols[static_cast<std::size_t>(i)];
                int ch[3];
                for (int k = 0; k < 3; ++k)
                    ch[k] = Mix(r0[c.a * 3 + k], r0[c.b * 3 + k], r1[c.a * 3 + k], r1[c.b * 3 + k], c.w, r.w);
                // The SDK's colour frames are stored blue, green, red.
                line[i] = qRgb(ch[2], ch[1], ch[0]);
            }
        }
        return out;
    }

    QImage out(view.Width, view.Height, QImage::Format_Indexed8);
    // Red shows only where the blended value is exactly 255; a saturated pixel mixed with a darker
    // neighbour can stay grey.
    out.setColorTable(GreyTable(bytesPerPixel == 1 && view.ShowSaturation));
    if (bytesPerPixel == 1) {
        for (int j = 0; j < view.Height; ++j) {
            const Tap& r = rows[static_cast<std::size_t>(j)];
            const std::uint8_t* r0 = data + r.a * stride;
            const std::uint8_t* r1 = data + r.b * stride;
            std::uint8_t* line = out.scanLine(j);
            for (int i = 0; i < view.Width; ++i) {
                const Tap& c = cols[static_cast<std::size_t>(i)];
                line[i] = static_cast<std::uint8_t>(std::min(255, Mix(r0[c.a], r0[c.b], r1[c.a], r1[c.b], c.w, r.w)));
            }
        }
        return out;
    }
    // 16 bits, little-endian samples; the grey map is a table of 65536 levels.
    static const std::vector<std::uint8_t> map = [] {
        std::vector<std::uint8_t> m(65536);
        for (int v = 0; v < 65536; ++v) m[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(Grey16(v));
        return m;
    }();
    auto sample = [&](const std::uint8_t* row, int x) {
        return static_cast<int>(row[2 * x]) | (static_cast<int>(row[2 * x + 1]) << 8);
    };
    for (int j = 0; j < view.Height; ++j) {
        const Tap& r = rows[static_cast<std::size_t>(j)];
        const std::uint8_t* r0 = data + r.a * stride;
        const std::uint8_t* r1 = data + r.b * stride;
        std::uint8_t* line = out.scanLine(j);
        for (int i = 0; i < view.Width; ++i) {
            const Tap& c = cols[static_cast<std::size_t>(i)];
            // Samples are blended before the grey map: 4000 and 6000 in equal parts give 5000,
            // hence black. A full-scale sum of 65535 * 65536 would overflow a 32-bit int.
            const std::int64_t top = static_cast<std::int64_t>(sample(r0, c.a)) * (256 - c.w) + sample(r0, c.b) * c.w;
            const std::int64_t bottom = static_cast<std::int64_t>(sample(r1, c.a)) * (256 - c.w) + sample(r1, c.b) * c.w;
            const std::int64_t v = (top * (256 - r.w) + bottom * r.w + 32768) >> 16;
            line[i] = map[static_cast<std::size_t>(std::clamp<std::int64_t>(v, 0, 65535))];
        }
    }
    return out;
}

double ZoomFactor(int entry, int clientWidth, int clientHeight, int frameWidth, int frameHeight) {
    static const double fixed[] = {0.1, 0.25, 0.5, 1, 2, 3, 4, 6, 8};
    if (entry == 0) {
        if (frameWidth <= 0 || frameHeight <= 0 || clientWidth <= 0 || clientHeight <= 0) return 1.0;
        // The tighter axis decides: an 800 x 600 area and a 1600 x 1000 frame give 0.5 and 0.6, so
        // 0.5 is used.
        const double z = std::min(static_cast<double>(clientWidth) / frameWidth,
                                  static_cast<double>(clientHeight) / frameHeight);
        return std::min(z, 1.0);
    }
    if (entry >= 1 && entry <= 9) return fixed[entry - 1];
    return 1.0;
}

// The scale is exponential, so equal steps multiply the exposure by an equal factor. With minS at
// 22, position 0 gives 10 µs, 100 about 7080 µs and 200 about 5 s.
long ExposureFromPosition(int position, double minS) {
    const double t = position / 200.0;
    return std::lround(std::exp(t * 13.125) / 100000.0 * 1000000.0 + (minS - 22.0) * 1e-6);
}

int PositionFromExposure(double microseconds, double minS) {
    const double arg = (microseconds / 1e6 - (minS - 10.0) * 1e-6) * 100000.0;
    // The logarithm needs a positive argument, so anything else lands on position 0.
    if (!(arg > 0.0)) return 0;
    const double p = std::log(arg) * 200.0 / 13.125;
    return static_cast<int>(std::clamp<long>(std::lround(p), 0, 200));
}

// Decimals shrink as the value grows: 2500 gives "2.50 msec", 25000 "25.0 msec", 250000 "250
// msec".
std::string ExposureText(long v) {
    char buf[48];
    if (v < 1000)
        std::snprintf(buf, sizeof buf, "%ld µsec", v);
    else if (v < 10000)
        std::snprintf(buf, sizeof buf, "%1.2f msec", v / 1000.0);
    else if (v < 100000)
        std::snprintf(buf, sizeof buf, "%1.1f msec", v / 1000.0);
    else if (v < 1000000)
        std::snprintf(buf, sizeof buf, "%1.0f msec", v / 1000.0);
    else
        std::snprintf(buf, sizeof buf, "%1.1f sec", v / 1e6);
    return buf;
}

long LinearFromPosition(int position, double minS, double maxS) {
    return std::lround(minS + position / 200.0 * (maxS - minS));
}

int PositionFromLinear(double value, double minS, double maxS) {
    // An empty range would divide by zero. With 0 to 600, a value of 150 gives position 50.
    if (!(maxS > minS)) return 0;
    return static_cast<int>(std::clamp<long>(std::lround((value - minS) / (maxS - minS) * 200.0), 0, 200));
}

}  // namespace zarvik
