/*
 * Draws the curves, axes and legend on the bound canvas and turns mouse actions into read-outs,
 * zooms and selections. ViewGraph is the entry point: it guards against re-entry and repeats
 * DrawOnce while requests arrive. DrawOnce fixes the plot area first, then the scales, and only
 * then builds the mapping that curves, ticks and titles share. The margins, Min and Din values it
 * leaves behind serve the mouse methods, which rebuild the same mapping to turn pixels into
 * values. The member pen_ carries the current pen from one step to the next.
 */
#include "control_panel/graph/graphex.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "foundations/astro/angle_units.h"

namespace zarvik {
namespace {

// The characters of a UTF-8 text, one string each.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        // The lead byte gives the length: 0xC3, which starts an accented letter such as é, gives
        // 2. A stray continuation byte is taken alone.
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0xF0) n = 4;
        else if (b >= 0xE0) n = 3;
        else if (b >= 0xC0) n = 2;
        // A sequence cut off at the end of the text yields the bytes that are left, so the index
        // never passes the end.
        n = std::min(n, text.size() - i);
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// A power too small or too large for a double falls back to 1, so a tick unit is never zero or
// infinite: -400 would give 0 and 400 infinity.
double PowerOfTen(int power) {
    const double u = std::pow(10.0, power);
    return u == 0 || !std::isfinite(u) ? 1 : u;
}

}  // namespace

Tgraphex::Tgraphex() { Pt_thickN.fill(1); }

Tgraphex::~Tgraphex() = default;

void Tgraphex::SetNotifySelecGraph(std::unique_ptr<TNotifySelecGraph> notifier) {
    FNotifySelecGraph = std::move(notifier);
}

TPlotMapping Tgraphex::Mapping() const {
    return TPlotMapping{BordureX, BordureY, LAxeX, LAxeY, MinX, DinX, MinY, DinY};
}

// Draws now, or leaves a request when a drawing is under way. Several requests made during one
// drawing lead to a single further pass. BeforeDrawing runs while busy_ is still false, since it
// may replace the canvas; PictureChanged runs once the canvas has ended its drawing.
void Tgraphex::ViewGraph() {
    if (busy_) {
        redrawPending_ = true;
        return;
    }
    do {
        redrawPending_ = false;
        if (Hooks.BeforeDrawing) Hooks.BeforeDrawing();
        busy_ = true;
        try {
            DrawOnce();
        } catch (...) {
            // The flag is cleared before the exception leaves; otherwise every later call would
            // only record a request and nothing would be drawn again.
            busy_ = false;
            if (CanvasI) CanvasI->EndDrawing();
            throw;
        }
        busy_ = false;
        if (CanvasI) CanvasI->EndDrawing();
        if (Hooks.PictureChanged) Hooks.PictureChanged();
    } while (redrawPending_);
}

// Widens the left and right margins to hold the widest rounded Y value plus 25 pixels: a label of
// 40 pixels asks for 65. The margin only grows here and is not reduced when the values get
// shorter.
void Tgraphex::GrowMarginForIntegers() {
    std::unordered_set<double> seen;
    int widest = 0;
    for (int c = 1; c <= kGraphCurves; ++c) {
        if (!GetEx_AxeY(c)) continue;
        for (const double y : Y(c)) {
            if (!std::isfinite(y)) continue;
            const double r = RoundHalfEven(y);
            // Each rounded value is measured once, which saves text measurements on long series
            // with repeated values.
            if (!seen.insert(r).second) continue;
            widest = std::max(widest, CanvasI->TextWidth(WholeNumberText(r)));
        }
    }
    if (BordureX < widest + 25) BordureX = widest + 25;
}

// Performs one complete pass, or nothing without points or a canvas. An automatic axis may need
// widening, in which case the method calls itself and returns, leaving the rest to the inner call.
// Each axis can widen once, because its automatic flag is off during that call, so the nesting is
// at most three deep.
void Tgraphex::DrawOnce() {
    if (NSerieAxeX() == 0 || CanvasI == nullptr) return;
    TGraphCanvas& cv = *CanvasI;

    if (Hooks.HideIndicator) Hooks.HideIndicator();
    // The frame below wipes any selection marker, so its position is forgotten; erasing it later
    // by exclusive-or would draw a new one instead.
    XoldS = YoldS = -1;

    if (ForceIntegerY) GrowMarginForIntegers();

    // Frame: clears the drawing.
    pen_ = TGraphPen{Color_border, Scaled(Wborder)};
    cv.SetPen(pen_);
    cv.SetBrush(TGraphBrush{false, backGroundColor});
    cv.Rectangle(_1_Pix, _1_Pix, WidthC - _1_Pix, HeightC - _1_Pix);

    // A plot area of at least one pixel, even when the margins (grown for
    // whole-number labels) leave no room, so the mappings never divide by 0.
    LAxeX = std::max(1, WidthC - 2 * BordureX);
    LAxeY = std::max(1, HeightC - 2 * BordureY);

    // The X values give one extent and all the drawn curves together give the other, so the curves
    // share a single Y scale.
    TExtent ex, ey;
    ex.Add(X());
    for (int c = 1; c <= kGraphCurves; ++c)
        if (GetEx_AxeY(c)) ey.Add(Y(c));
    const TAxisScale sx = ScaleAxis(AutoAxeX, ex, DebutEchX, FinEchX);
    const TAxisScale sy = ScaleAxis(AutoAxeY, ey, DebutEchY, FinEchY);
    MinX = sx.min, MaxX = sx.max, DinX = sx.din;
    MinY = sy.min, MaxY = sy.max, DinY = sy.din;

    // Set before the curves because the point labels are written with it; the tick labels, titles
    // and legend use the axes font set after them.
    cv.SetFont(TGraphFont{FontNameAxes, Fontlabels, FontColorAxes, FontStyle});
    if (Hooks.ShowImageSize) Hooks.ShowImageSize();

    // A copy of the margins and scales, so it is taken only once all of them are final for this
    // pass.
    const TPlotMapping m = Mapping();
    DrawCurves(m);

    cv.SetFont(TGraphFont{FontNameAxes, FontSizeAxes, FontColorAxes, FontStyle});

    // X tick unit; a mantissa below 2 leaves too few labels, so an automatic
    // scale is widened by a fifth on each side and the graph drawn again.
    EcartX = m.ValueX(m.right()) - m.ValueX(m.left);
    if (LabelXYAuto) {
        // The tick argument follows the width: 600 pixels give 15 and 800 give 20.
        const TTickPower t = ChooseTickPower(2, RoundHalfEven(15.0 * WidthC / 600), EcartX);
        PuissX = t.power;
        if (t.mantissa < 2 && t.mantissa > 0 && AutoAxeX) {
            // Limits of 0 and 10 become -2 and 12. DrawOnce is called directly, because ViewGraph
            // would only record a request while busy_ is set.
            const double span = FinEchX - DebutEchX;
            DebutEchX -= span / 5;
            FinEchX += span / 5;
            AutoAxeX = false;
            try {
                DrawOnce();
            } catch (...) {
                // The automatic flag comes back on both ways out, so the widening does not turn
                // the axis into a manual one.
                AutoAxeX = true;
                throw;
            }
            AutoAxeX = true;
            return;
        }
    }
    // A power of 2 puts major ticks every 100 and minor ones every 10. The read-out also takes its
    // precision from the minor unit.
    MajorUnitX = PowerOfTen(PuissX);
    MinorUnitX = PowerOfTen(PuissX - 1);
    DrawTicks(m, false);

    EcartY = m.ValueY(m.bottom()) - m.ValueY(m.top);
    if (LabelXYAuto) {
        const TTickPower t = ChooseTickPower(2, RoundHalfEven(15.0 * HeightC / 600), EcartY);
        PuissY = t.power;
        // The inner call clears the frame, so the curves and X ticks already drawn in this pass
        // are replaced, not doubled.
        if (t.mantissa < 2 && t.mantissa > 0 && AutoAxeY) {
            const double span = FinEchY - DebutEchY;
            DebutEchY -= span / 5;
            FinEchY += span / 5;
            AutoAxeY = false;
            try {
                DrawOnce();
            } catch (...) {
                AutoAxeY = true;
                throw;
            }
            AutoAxeY = true;
            return;
        }
    }
    MajorUnitY = PowerOfTen(PuissY);
    MinorUnitY = PowerOfTen(PuissY - 1);
    DrawTicks(m, true);

    // Axis box.
    Pen(Color_Axes, Waxes);
    const int left = m.left, right = m.right(), top = m.top, bottom = m.bottom();
    Stroke(left, bottom, right, bottom);
    Stroke(left, bottom, left, top);
    Stroke(left, top, right, top);
    Stroke(right, top, right, bottom);

    // Origin lines.
    pen_ = TGraphPen{Color_Axes_Or, _1_Pix, TGraphPenStyle::DashDot};
    if (VoirOrX) {
        const double x0 = m.PixelX(0);
        // The line is drawn only when zero lies strictly between the edges; on an edge the axis
        // box already covers it.
        if (left < x0 && x0 < right) Stroke(static_cast<int>(x0), bottom - Waxes, static_cast<int>(x0), top);
    }
    if (VoirOrY) {
        const double y0 = m.PixelY(0);
        if (top < y0 && y0 < bottom) Stroke(left + Waxes, static_cast<int>(y0), right + Waxes, static_cast<int>(y0));
    }
    // pen_ outlives this step, so the dash-dot style is taken off before the titles and legend are
    // drawn.
    pen_.style = TGraphPenStyle::Solid;

    DrawTitlesAndLegend(m);
    ++calls;
}

void Tgraphex::DrawCurves(const TPlotMapping& m) {
    for (int c = 1; c <= kGraphCurves; ++c)
        if (GetEx_AxeY(c)) DrawCurve(m, c);
}

// Walks the points in order, keeping the last position in xp, yp. The lifted flag says that the
// line is interrupted: at the start, after a missing value or outside the plot. Points inside get
// error bars, a symbol and a link to the previous point; points outside only serve to clip the
// line at the edge.
void Tgraphex::DrawCurve(const TPlotMapping& m, int c) {
    TGraphCanvas& cv = *CanvasI;
    const auto& xs = X();
    const auto& ys = Y(c);
    const bool errors = HasErrorBars(c);
    const bool linked = Pt_linked[c];
    const TGraphColor colour = Color_SerieY[c];
    const int curveWidth = Scaled(Pt_thickN[c]);
    const int half = Scaled(Pt_Size[c]);
    const int n = NSerieAxeX();
    const TGraphRect plot{m.left, m.top, m.right(), m.bottom()};

    bool lifted = true;
    bool havePrevious = false;
    double xp = 0, yp = 0;
    for (int i = 1; i <= n; ++i) {
        if (n > 1000 && i % 1000 == 0) {
            // Progress only: window events wait for the end of the drawing,
            // so nothing can free or resize the canvas under it.
            if (Hooks.ShowStatus) Hooks.ShowStatus(1, WholeNumberText(100.0 * i / n) + "%");
            if (Hooks.RefreshProgress) Hooks.RefreshProgress();
        }
        const double x = xs[static_cast<std::size_t>(i - 1)];
        const double y = ys[static_cast<std::size_t>(i - 1)];
        if (!std::isfinite(x) || !std::isfinite(y)) {
            // No value: a gap in the curve.
            lifted = true;
            havePrevious = false;
            continue;
        }
        const double px = m.PixelX(x), py = m.PixelY(y);
        if (m.Inside(px, py)) {
            const int ix = static_cast<int>(px), iy = static_cast<int>(py);
            if (errors) {
                Pen(colour, curveWidth);
                const auto bar = [&](double end) {
                    if (!std::isfinite(end)) return;
                    // An end beyond the plot is drawn at its edge, so a bar never runs over the
                    // margins. Upper and Lower are distances from y, not positions: y = 10 with an
                    // upper error of 2 ends at 12.
                    const int ye = static_cast<int>(std::clamp(m.PixelY(end), double(m.top), double(m.bottom())));
                    Stroke(ix, iy, ix, ye);
                    Stroke(RoundToInt(px - 5 * Pas_1_Pix), ye, RoundToInt(px + 5 * Pas_1_Pix), ye);
                };
                bar(y + Upper(c)[static_cast<std::size_t>(i - 1)]);
                bar(y - Lower(c)[static_cast<std::size_t>(i - 1)]);
            }
            DrawSymbol(Pt_SerieY[c], half, Pt_thickN[c], colour, ix, iy, ShowLastPoint[c], n, i);
            Pen(colour, curveWidth);
            if (linked && lifted) {
                // A lifted line with a previous point comes from outside the plot, so only its
                // inner part is drawn. The first point, or one after a gap, has no previous point
                // and starts a new line.
                if (havePrevious)
                    if (const auto s = ClipEntering(m, xp, yp, px, py)) Stroke(s->x1, s->y1, s->x2, s->y2);
            } else if (linked) {
                Stroke(static_cast<int>(xp), static_cast<int>(yp), ix, iy);
            }
            pen_.width = _1_Pix;
            xp = px, yp = py;
            havePrevious = true;
            lifted = false;
            if (Pt_Labels[c] && i <= kGraphMaxPointTexts) {
                const std::string& text = SerieYLabel(c, i);
                if (!text.empty()) cv.TextRect(plot, ix + 2 * Pt_Size[c], iy + 2 * Pt_Size[c], text);
            }
        } else if (linked) {
            Pen(colour, curveWidth);
            if (!lifted) {
                // The first point outside draws the line as far as the edge; the next ones only
                // move the stored position, ready for a return.
                if (const auto s = ClipLeaving(m, xp, yp, px, py)) Stroke(s->x1, s->y1, s->x2, s->y2);
                lifted = true;
            }
            pen_.width = _1_Pix;
            xp = px, yp = py;
            havePrevious = true;
        }
    }
}

// Draws the figure chosen by kind, with p as its half size in pixels; an unknown kind draws
// nothing. With markLast, the point whose index equals count also gets a red cross hair with an
// open centre.
void Tgraphex::DrawSymbol(int kind, int p, int width, TGraphColor color, int x, int y, bool markLast, int count,
                          int index) {
    TGraphCanvas& cv = *CanvasI;
    if (markLast && index == count) {
        pen_.color = clGraphRed;
        Stroke(x - 10, y, x - 2, y);
        Stroke(x + 2, y, x + 10, y);
        Stroke(x, y - 10, x, y - 2);
        Stroke(x, y + 2, x, y + 10);
    }
    Pen(color, Scaled(width));
    // Only the outlined figures use the brush, which must not fill them.
    if (kind == 2 || kind == 3) cv.SetBrush(TGraphBrush{true, backGroundColor});
    switch (kind) {
        case 1:
            Stroke(x - p, y, x + p, y);
            Stroke(x, y - p, x, y + p);
            break;
        case 2:
            cv.SetPen(pen_);
            cv.Ellipse(x - p, y - p, x + p + 1, y + p + 1);
            break;
        case 3:
            cv.SetPen(pen_);
            cv.Rectangle(x - p, y - p, x + p, y + p);
            break;
        case 4: cv.SetPixel(x, y, color); break;
        case 5: {
            // The corners lie on a circle of radius p at 90, 210 and -30 degrees. With p = 10 the
            // lower ones are 9 pixels to each side and 5 below the centre; sines are subtracted
            // because y grows downwards.
            const double a1 = 210 * kDegToRad, a2 = -30 * kDegToRad;
            const TGraphPoint top{x, y - p};
            cv.SetPen(pen_);
            cv.Polyline({top,
                         {x + RoundToInt(p * std::cos(a1)), y - RoundToInt(p * std::sin(a1))},
                         {x + RoundToInt(p * std::cos(a2)), y - RoundToInt(p * std::sin(a2))},
                         top});
            break;
        }
        case 6:
            cv.SetPen(pen_);
            cv.Polyline({{x, y - p}, {x - p, y}, {x, y + p}, {x + p, y}, {x, y - p}});
            break;
        case 7: {
            // The factor near the square root of 2 makes each diagonal arm about 2p long: p = 5
            // gives offsets of 7 and arms of about 10 pixels.
            const int q = RoundToInt(1.414 * p);
            Stroke(x + q, y - q, x - q, y + q);
            Stroke(x - q, y - q, x + q, y + q);
            break;
        }
        default: break;
    }
}

// Serves both axes: rows selects the Y values and horizontal ticks. The units must be set before
// the call. Minor ticks have half the length and no label; major ones may also get a line across
// the plot.
void Tgraphex::DrawTicks(const TPlotMapping& m, bool rows) {
    TGraphCanvas& cv = *CanvasI;
    TTickScan scan;
    scan.rows = rows;
    scan.length = rows ? m.LAxeY : m.LAxeX;
    scan.min = rows ? MinY : MinX;
    scan.din = rows ? DinY : DinX;
    scan.startsAtZero = (rows ? DebutEchY : DebutEchX) == 0;
    scan.majorUnit = rows ? MajorUnitY : MajorUnitX;
    scan.minorUnit = rows ? MinorUnitY : MinorUnitX;
    scan.forceInteger = rows && ForceIntegerY;
    const int g3 = Scaled(3), g5 = Scaled(5);
    const int left = m.left, right = m.right(), top = m.top, bottom = m.bottom();
    for (const TTick& t : ScanTicks(scan)) {
        if (!rows) {
            const int x = left + t.offset;
            Pen(Color_Axes, _1_Pix);
            if (!t.major) {
                Stroke(x, bottom, x, bottom + TicksX / 2);
                continue;
            }
            Stroke(x, bottom, x, bottom + TicksX);
            if (TraverseX) {
                Pen(Color_Axes_trv, _1_Pix);
                Stroke(x, bottom - Waxes, x, top);
            }
            // Half the text width is taken off to centre the label under its tick; on the Y axis
            // the full width is taken off, so labels end at the same distance from the axis.
            cv.TextOut(x - cv.TextWidth(t.label) / 2, bottom + TicksX + g3, t.label);
        } else {
            const int y = top + t.offset;
            Pen(Color_Axes, _1_Pix);
            if (!t.major) {
                Stroke(left, y, left - TicksY / 2, y);
                continue;
            }
            Stroke(left, y, left - TicksY, y);
            if (TraverseY) {
                Pen(Color_Axes_trv, _1_Pix);
                Stroke(left + Waxes, y, right, y);
            }
            cv.TextOut(left - cv.TextWidth(t.label) - g5 - TicksY, y - cv.TextHeight(t.label) / 2, t.label);
        }
    }
}

void Tgraphex::DrawTitlesAndLegend(const TPlotMapping& m) {
    TGraphCanvas& cv = *CanvasI;
    const int g3 = Scaled(3), g5 = Scaled(5);
    const int left = m.left, right = m.right();

    if (!AxeXlabel.empty()) {
        const int w = cv.TextWidth(AxeXlabel), h = cv.TextHeight(AxeXlabel);
        const int below = LAxeY + BordureY + TicksX + 2 * g3;
        // The label goes below the ticks if it fits, else into the top margin. With a height of
        // 400, margins of 50, ticks of 10, gaps of 3 and text 12 high, below is 366 and 390 does
        // not pass 394, so it is written at 378.
        if (below + 2 * h > HeightC - 2 * g3)
            cv.TextOut((WidthC - w) / 2, BordureY / 2, AxeXlabel);
        else
            cv.TextOut((WidthC - w) / 2, below + h, AxeXlabel);
    }

    if (!AxeYlabel.empty()) {
        const auto chars = Characters(AxeYlabel);
        // The Y label is written downwards, one character per line, at three quarters of the text
        // height. Four characters with a step of 9 on a height of 400 start at 182, 191, 200 and
        // 209.
        const int s = RoundToInt(0.75 * cv.TextHeight("w"));
        const int n = static_cast<int>(chars.size());
        for (int k = 1; k <= n; ++k)
            cv.TextOut(right + TicksY + g5, (HeightC - n * s) / 2 + (k - 1) * s, chars[static_cast<std::size_t>(k - 1)]);
    }

    // A drawing this narrow gets neither legend nor title.
    if (WidthC <= 300) return;
    // Legend, right to left; each entry starts where the one before ended,
    // so names of different widths never overlap.
    const int yL = BordureY / 3;
    int xr = right;
    int step = 0;
    for (int c = 1; c <= kGraphCurves; ++c) {
        if (!GetEx_AxeY(c) || !NameSerAff[c]) continue;
        xr -= step * _1_Pix;
        const int nameWidth = cv.TextWidth(NameSerie[c]);
        const int W = std::max(nameWidth, 20 * _1_Pix);
        const int xl = xr - _1_Pix * W;
        // Stops at the first entry that would pass the left edge; the title is still written.
        if (xl < left) break;
        Pen(Color_SerieY[c], Scaled(Pt_thickN[c]));
        Stroke(xr, yL, xl, yL);
        // A count of 0 with index 1, and markLast off, keep the last-point mark out of the legend.
        DrawSymbol(Pt_SerieY[c], Scaled(Pt_Size[c]), Pt_thickN[c], Color_SerieY[c], (xr + xl) / 2, yL, false, 0, 1);
        cv.TextOut(xr - nameWidth, BordureY / 2, NameSerie[c]);
        step = std::max(nameWidth + 10 * _1_Pix, 25 * _1_Pix);
    }
    if (!Titre.empty()) cv.TextOut(BordureX, BordureY / 2, Titre);
}

// Gives no text while printing or outside the plot, so the caller leaves the last read-out in
// place. With Ctrl it shows raw picture pixels instead of values.
std::optional<std::string> Tgraphex::Readout(int X, int Y, bool ctrlOnly) {
    if (Print_Enabled) return std::nullopt;
    const TPlotMapping m = Mapping();
    if (!m.Inside(X, Y)) return std::nullopt;
    if (ctrlOnly) return "X= " + std::to_string(X) + " Y= " + std::to_string(Y);
    // The step is a tenth of the minor unit: with minor ticks every 0.1 it is 0.01. The previous
    // text is passed in along with the new value.
    readoutX_ = FormatTickValue(MinorUnitX / 10, m.ValueX(X), readoutX_);
    readoutY_ = FormatTickValue(MinorUnitY / 10, m.ValueY(Y), readoutY_);
    return "X= " + readoutX_ + " Y= " + readoutY_;
}

void Tgraphex::MouseMove(int X, int Y, bool ctrlOnly) {
    if (Print_Enabled) return;
    if (const auto text = Readout(X, Y, ctrlOnly); text && Hooks.ShowReadout) Hooks.ShowReadout(*text);
    if (Drawing) {
        // The engine only stores the corner; the owner draws the band when PictureChanged makes it
        // repaint.
        MovePt = {X, Y};
        if (Hooks.PictureChanged) Hooks.PictureChanged();
    }
}

void Tgraphex::MouseDown(TGraphMouseButton button, int X, int Y) {
    if (button != TGraphMouseButton::Left) return;
    Drawing = true;
    // Both corners start at the same point, so no band from an earlier drag shows up.
    Origin = MovePt = {X, Y};
}

void Tgraphex::MouseUp(TGraphMouseButton button, int X, int Y) {
    if (button == TGraphMouseButton::Left) {
        // A release without a press seen here does nothing. The other buttons need no press and
        // select a point directly.
        if (!Drawing) return;
        Drawing = false;
        if (Hooks.PictureChanged) Hooks.PictureChanged();
        ZoomTo(Origin.x, Origin.y, X, Y);
        return;
    }
    SelectNearest(X, Y);
}

void Tgraphex::ZoomTo(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // A drag shorter than 5 pixels in either direction counts as a click and leaves the scale
    // alone.
    if (x2 - x1 < 5 || y2 - y1 < 5) return;
    if (LAxeX <= 0 || LAxeY <= 0) return;  // nothing drawn yet: no scale to zoom into
    const TPlotMapping m = Mapping();
    DebutEchX = m.ValueX(x1);
    FinEchX = m.ValueX(x2);
    // Pixel rows grow downwards, so the lower edge y2 gives the start of the Y scale and the upper
    // edge y1 its end.
    DebutEchY = m.ValueY(y2);
    FinEchY = m.ValueY(y1);
    // The flag is down only while ScaleZoomed runs, and is raised again before the redraw.
    NoChxView = false;
    // Both axes leave automatic scaling, so the redraw keeps the chosen window and does not widen
    // it.
    AutoAxeX = false;
    AutoAxeY = false;
    if (Hooks.ScaleZoomed) Hooks.ScaleZoomed();
    NoChxView = true;
    ViewGraph();
}

// Marks the data point nearest to the click and tells the notifier, passing its pixel, values,
// curve and position. Nothing happens when no point is found or when the nearest is not strictly
// inside the plot.
void Tgraphex::SelectNearest(int X, int Y) {
    if (CanvasI == nullptr) return;
    const TPlotMapping m = Mapping();
    const auto p = NearestPoint(*this, m, X, Y);
    if (!p || !m.StrictlyInside(p->px, p->py)) return;
    TGraphCanvas& cv = *CanvasI;
    // White under exclusive-or inverts what lies below, so the marker shows
    // on any background and a second drawing erases it.
    cv.SetPen(TGraphPen{clGraphWhite, 2, TGraphPenStyle::Solid, TGraphPenMode::Xor});
    cv.SetBrush(TGraphBrush{true, backGroundColor});
    if (XoldS != -1) cv.Ellipse(XoldS - 5, YoldS - 5, XoldS + 6, YoldS + 6);
    const int x = static_cast<int>(p->px), y = static_cast<int>(p->py);
    cv.Ellipse(x - 5, y - 5, x + 6, y + 6);
    // The truncated pixel is kept, since erasing works only if the next ellipse covers exactly the
    // same pixels.
    XoldS = x;
    YoldS = y;
    // Puts the drawing pen back, so later output does not go on in exclusive-or mode.
    cv.SetPen(pen_);
    cv.EndDrawing();
    if (Hooks.PictureChanged) Hooks.PictureChanged();
    if (FNotifySelecGraph) FNotifySelecGraph->SelecObjet(*this, x, y, p->x, p->y, p->curve, p->position);
}

}  // namespace zarvik
