/*
 * Computes the numbers behind a graph drawing: axis ends, tick positions and labels, curve
 * segments cut at the plot edges, and the point closest to the cursor. Extents gathered from the
 * series go into ScaleAxis, whose min and din have the form that ScanTicks and TPlotMapping work
 * with. Pixel positions and tick values are rounded through RoundHalfEven, so ties fall the same
 * way in both. Nothing is remembered between calls.
 */
#include "control_panel/graph/graph_layout.h"

#include <cmath>
#include <cstdio>

#include "foundations/helpers/printf_text.h"

namespace zarvik {

double RoundHalfEven(double v) {
    // Adding and taking away 1.5 * 2^52 leaves no fraction bits, and the
    // processor's rounding to nearest (ties to even) does the rest; this runs
    // twice for every point drawn. Larger magnitudes need the general path.
    constexpr double kShift = 6755399441055744.0;
    if (std::fabs(v) < 2251799813685248.0) {  // 2^51
        // The sum lies between 2^52 and 2^53, where neighbouring doubles are 1 apart: 2.5 gives 2
        // and 3.5 gives 4. A compiler allowed to reorder floating point would cancel the two
        // steps.
        return (v + kShift) - kShift;
    }
    if (!std::isfinite(v) || std::fabs(v) >= 4503599627370496.0) return v;  // 2^52: already whole
    const double r = std::round(v);  // halves away from zero
    // Half of a tie ends in .25 or .75 and is no longer a tie: 2.5 goes to 1.25, 1 and 2, while
    // 3.5 goes to 1.75, 2 and 4.
    if (std::fabs(v - std::trunc(v)) == 0.5) return 2.0 * std::round(v / 2.0);
    return r;
}

int RoundToInt(double v) {
    const double r = RoundHalfEven(v);
    // The negated comparison also catches NaN, which becomes -2000000000.
    if (!(r > -2e9)) return -2000000000;
    if (!(r < 2e9)) return 2000000000;
    return static_cast<int>(r);
}

// The logarithm gives a first guess and each pass moves the power by at most one. With bounds 3
// and 20 a span of 250 swings between 25 (power 1) and 2.5 (power 2) until the third pass widens
// the lower bound to 2; the fourth then accepts 2.5 with power 2.
TTickPower ChooseTickPower(double lo, double hi, double span) {
    const double c = std::fabs(span);
    if (!(c > 0) || !std::isfinite(c)) return {};
    TTickPower t;
    t.power = static_cast<int>(RoundHalfEven(std::log10(c))) - 1;
    // The bounds widen by one a pass from the third on, so any finite
    // mantissa ends the search; the limit only guards against a power of
    // ten that underflows to 0.
    for (int pass = 1; pass <= 1000; ++pass) {
        t.mantissa = c / std::pow(10.0, t.power);
        if (t.mantissa < lo) --t.power;
        if (t.mantissa > hi) ++t.power;
        if (pass >= 3) {
            lo -= 1;
            hi += 1;
        }
        if (lo < t.mantissa && t.mantissa < hi) break;
    }
    return t;
}

bool CrossesUnit(double prev, double cur, double unit) {
    // Truncation gives 0 on both sides of zero, so -4 and 4 with a unit of 10 look alike; the sign
    // of the product catches that case.
    return !(std::trunc(cur / unit) == std::trunc(prev / unit) && prev * cur > 0);
}

std::string FormatGeneral(double v, int digits) { return FormatFloatGeneral(v, digits); }

std::string FormatTickValue(double unit, double v, const std::string& previous) {
    const double q = v / unit;
    if (!std::isfinite(q) || std::fabs(q) >= 9.2e18) return previous;
    const double rounded = RoundHalfEven(q) * unit;
    // Fifteen digits hide the noise of the multiplication: 3 units of 0.1 read 0.3.
    std::string text = FormatGeneral(rounded, 15);
    if (text.size() > 5) text = FormatGeneral(rounded, 5);
    return text;
}

std::string WholeNumberText(double v) {
    const double r = RoundHalfEven(v);
    if (!std::isfinite(r)) return FormatGeneral(r, 15);
    // Values below 9e18 fit a long long; larger ones are printed as doubles, at most 309 digits
    // and a sign, which the buffer holds.
    if (std::fabs(r) < 9e18) return std::to_string(static_cast<long long>(r));
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", r);
    return buf;
}

std::string FormatValueY(double unit, double v, bool forceInteger, const std::string& previous) {
    // The unit plays no part for whole-number labels; a v that is not finite repeats the previous
    // label.
    if (forceInteger) return std::isfinite(v) ? WholeNumberText(v) : previous;
    return FormatTickValue(unit, v, previous);
}

void TExtent::Add(const std::vector<double>& values) {
    for (const double v : values) {
        if (!std::isfinite(v)) continue;
        // The limits start at opposite infinities, so the first finite value must pass both tests;
        // an else between them would leave min unset.
        if (v > max) max = v;
        if (v < min) min = v;
        any = true;
    }
}

TAxisScale ScaleAxis(bool automatic, const TExtent& data, double& debutEch, double& finEch) {
    TAxisScale s;
    if (automatic) {
        // Without a finite value the extent still holds infinities, hence the 0.
        s.min = data.any ? data.min : 0;
        s.max = data.any ? data.max : 0;
        debutEch = s.min;
        finEch = s.max;
    } else {
        s.min = debutEch;
        s.max = finEch;
    }
    s.din = s.max - s.min;
    if (s.din == 0) {
        // A tenth of the magnitude on each side, so that a constant negative
        // value does not turn the axis upside down.
        const double d = debutEch;
        // In automatic mode debutEch was just set to the data minimum, so d is the constant value
        // in both modes: -5 gives -5.5 to -4.5.
        s.min = d - 0.1 * std::fabs(d);
        s.max = d + 0.1 * std::fabs(d);
        s.din = s.max - s.min;
        if (s.din == 0) {
            s.min = -1;
            s.max = 1;
            s.din = 2;
        }
    }
    return s;
}

namespace {

struct Crossings {
    double xBottom, xTop, yLeft, yRight;
};

// Intersects the endless line through both points with the four edges; callers must check that a
// crossing lies on the segment and within the edge. The offset b is taken before a zero slope is
// replaced, so a level line keeps its true height.
Crossings Cross(const TPlotMapping& m, double xp, double yp, double x, double y) {
    double slope = xp == x ? 1e30 : (yp - y) / (xp - x);
    const double b = y - x * slope;
    if (slope == 0) slope = 1e-30;
    Crossings c{(m.bottom() - b) / slope, (m.top - b) / slope, m.left * slope + b, m.right() * slope + b};
    // The crossings of an upright or level segment are exact, not left to
    // the rounding of the huge or tiny slope standing in for them.
    if (xp == x) c.xBottom = c.xTop = x;
    if (yp == y) c.yLeft = c.yRight = y;
    return c;
}

bool Between(double lo, double v, double hi) { return lo <= v && v <= hi; }

}  // namespace

// The crossing must lie within the edge and the segment must pass it outwards, since the endless
// line also meets edges the segment never reaches. In an area of 100 by 50 at the origin, (80, 40)
// to (90, 60) meets the bottom at x = 85, giving (80, 40) to (85, 50). Only the inside point is
// cast to int, as the outside one may be far beyond its range.
std::optional<TSegment> ClipLeaving(const TPlotMapping& m, double xp, double yp, double x, double y) {
    const Crossings c = Cross(m, xp, yp, x, y);
    const int left = m.left, right = m.right(), top = m.top, bottom = m.bottom();
    const int x1 = static_cast<int>(xp), y1 = static_cast<int>(yp);
    if (Between(left, c.xBottom, right) && yp < bottom && bottom < y)
        return TSegment{x1, y1, RoundToInt(c.xBottom), bottom};
    if (Between(left, c.xTop, right) && y < top && top < yp) return TSegment{x1, y1, RoundToInt(c.xTop), top};
    if (Between(top, c.yLeft, bottom) && x < left && left < xp) return TSegment{x1, y1, left, RoundToInt(c.yLeft)};
    if (Between(top, c.yRight, bottom) && xp < right && right < x)
        return TSegment{x1, y1, right, RoundToInt(c.yRight)};
    return std::nullopt;
}

std::optional<TSegment> ClipEntering(const TPlotMapping& m, double xp, double yp, double x, double y) {
    const Crossings c = Cross(m, xp, yp, x, y);
    const int left = m.left, right = m.right(), top = m.top, bottom = m.bottom();
    const int x2 = static_cast<int>(x), y2 = static_cast<int>(y);
    // The bottom and top tests here accept ends lying on the edge, while left and right stay
    // strict.
    if (Between(left, c.xBottom, right) && y <= bottom && bottom <= yp)
        return TSegment{RoundToInt(c.xBottom), bottom, x2, y2};
    if (Between(left, c.xTop, right) && yp <= top && top <= y) return TSegment{RoundToInt(c.xTop), top, x2, y2};
    if (Between(top, c.yLeft, bottom) && xp < left && left < x) return TSegment{left, RoundToInt(c.yLeft), x2, y2};
    if (Between(top, c.yRight, bottom) && x < right && right < xp)
        return TSegment{right, RoundToInt(c.yRight), x2, y2};
    return std::nullopt;
}

std::vector<TTick> ScanTicks(const TTickScan& s) {
    std::vector<TTick> ticks;
    const auto value = [&s](int c) {
        const double f = static_cast<double>(c) / s.length;
        return s.rows ? (1 - f) * s.din + s.min : f * s.din + s.min;
    };
    // Starting one pixel before the edge lets a multiple at offset 0 be found. A column scan
    // starting at 0 would then mark both 0 and 1, because a product with 0 counts as a crossing;
    // starting at 0 leaves only the tick at 1.
    const int k = s.startsAtZero ? 0 : -1;
    double prev = value(k);
    std::string label;
    for (int c = k + 1; c <= s.length + 1; ++c) {
        const double cur = value(c);
        // The extra step past the end is drawn on the last pixel. Rows falling to 10 with a unit
        // of 10 need it: 11 to 10 shows no change of quotient, 10 to 9 does.
        const int at = c == s.length + 1 ? s.length : c;
        if (CrossesUnit(prev, cur, s.majorUnit)) {
            label = FormatValueY(s.majorUnit, cur, s.forceInteger, label);
            ticks.push_back({at, true, label});
        } else if (CrossesUnit(prev, cur, s.minorUnit) && !CrossesUnit(cur, value(c + 2), s.majorUnit)) {
            // A minor tick is dropped when a major one follows within two pixels.
            ticks.push_back({at, false, {}});
        }
        prev = cur;
    }
    return ticks;
}

std::optional<TNearestPoint> NearestPoint(const TGraphexData& data, const TPlotMapping& m, int X, int Y) {
    std::optional<TNearestPoint> best;
    double bestDistance = 0;
    const auto& xs = data.X();
    for (int c = 1; c <= kGraphCurves; ++c) {
        if (!data.GetEx_AxeY(c)) continue;
        const auto& ys = data.Y(c);
        for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
            if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) continue;
            const double px = m.PixelX(xs[i]), py = m.PixelY(ys[i]);
            // Squared distances order points as true ones do, so no root is needed. Points outside
            // the plot area take part too.
            const double d = (px - X) * (px - X) + (py - Y) * (py - Y);
            if (!best || d < bestDistance) {
                best = TNearestPoint{c, static_cast<int>(i) + 1, px, py, xs[i], ys[i]};
                bestDistance = d;
            }
        }
    }
    return best;
}

}  // namespace zarvik
