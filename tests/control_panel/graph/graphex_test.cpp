// The engine's drawing and mouse handling, checked on a recording canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "control_panel/graph/graphex.h"
#include "recording_canvas.h"

namespace zarvik {
namespace {

using testing::TRecordedOp;
using testing::TRecordingCanvas;

// Curves are drawn in this colour so that CurveLines can pick them out from the frame, ticks and
// other lines on the canvas.
constexpr TGraphColor kCurve = GraphRgb(0, 0, 200);

// With a 700 by 500 canvas and margins of 50, the plot area spans columns 50 to 650 and rows 50 to
// 450. The expected pixels below follow from that: on a Y scale of 0 to 10 a unit is 40 rows, so y
// = 4 lies on row 450 - 160 = 290.
class GraphexTest : public ::testing::Test {
protected:
    void SetUp() override {
        g.CanvasI = &cv;
        g.WidthC = 700;
        g.HeightC = 500;
    }
    // A curve through the points, in kCurve.
    void Curve(int c, const std::vector<std::pair<double, double>>& pts, bool linked = true, int kind = 0) {
        // Point indices start at 1. X takes no curve number, so the curves share their X values
        // and a later call with other X values moves the earlier curves too.
        for (std::size_t i = 0; i < pts.size(); ++i) {
            g.SetValeurSerieX(int(i) + 1, pts[i].first);
            g.SetValeurSerieY(c, int(i) + 1, pts[i].second);
        }
        g.Pt_linked[c] = linked;
        g.Pt_SerieY[c] = std::uint8_t(kind);
        g.Color_SerieY[c] = kCurve;
    }
    void Draw() {
        // Clearing first makes the checks see the latest drawing alone. It also ends the validity
        // of pointers that FindText returned earlier. The count in cv.endings is not reset.
        cv.ops.clear();
        g.ViewGraph();
    }
    std::vector<TRecordedOp> CurveLines() const { return cv.LinesOf(kCurve); }

    Tgraphex g;
    TRecordingCanvas cv;
};

// The graph takes ownership of its notifier, so the entries go into a vector that the test keeps
// and can read afterwards. std::to_string writes doubles with six decimals, hence "5.000000" in
// the expected text.
class RecordingNotifier : public TNotifySelecGraph {
public:
    explicit RecordingNotifier(std::vector<std::string>& log) : log_(log) {}
    void SelecObjet(Tgraphex&, int Xg, int Yg, double X, double Y, int Ncurve, int Index) override {
        log_.push_back(std::to_string(Xg) + "," + std::to_string(Yg) + " " + std::to_string(X) + " " +
                       std::to_string(Y) + " c" + std::to_string(Ncurve) + " i" + std::to_string(Index));
    }

private:
    std::vector<std::string>& log_;
};

// Not even a frame is drawn when there are no points, and the drawing is not counted in calls.
TEST_F(GraphexTest, AGraphWithoutPointsDrawsNothing) {
    g.SetEx_AxeY(1, true);
    Draw();
    EXPECT_TRUE(cv.ops.empty());
    EXPECT_EQ(g.calls, 0);
}

TEST_F(GraphexTest, ConstantDataIsDrawnOnAWidenedScale) {
    // A constant value has no span to scale by, so a tenth of its size is added on both sides: 5
    // gives 4.5 to 5.5. A tenth of zero would still be zero, so zero gets -1 to 1. For -5 the
    // lower bound must still come out as the smaller number.
    const struct {
        double value, min, max;
    } cases[] = {{5, 4.5, 5.5}, {0, -1, 1}, {-5, -5.5, -4.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Curve(1, {{c.value, c.value}, {c.value, c.value}});
        Draw();
        EXPECT_DOUBLE_EQ(g.MinX, c.min);
        EXPECT_DOUBLE_EQ(g.MaxX, c.max);
        EXPECT_DOUBLE_EQ(g.MinY, c.min);
        EXPECT_DOUBLE_EQ(g.MaxY, c.max);
        // The requested scale keeps the data's own value; the widening shows in MinX to MaxY
        // alone.
        EXPECT_EQ(g.DebutEchX, c.value);
        EXPECT_EQ(g.FinEchY, c.value);
        // The point sits in the middle of the plot area.
        EXPECT_EQ(g.Mapping().PixelX(c.value), 350);
        // The middle row is (50 + 450) / 2 = 250, just as the middle column is (50 + 650) / 2 =
        // 350.
        EXPECT_EQ(g.Mapping().PixelY(c.value), 250);
    }
}

TEST_F(GraphexTest, TooFewLabelsWidenAnAutomaticScaleByAFifthAndDrawAgain) {
    g.WidthC = 300;  // mantissa bound Round(7.5) = 8
    Curve(1, {{0, 0}, {0.75, 2}, {1.5, 5}});
    Draw();
    // The data span is 1.5 and a fifth of it is 0.3, added at both ends: 0 - 0.3 and 1.5 + 0.3.
    // The comparison allows a tolerance because these sums are not exact in doubles.
    EXPECT_NEAR(g.DebutEchX, -0.3, 1e-12);
    EXPECT_NEAR(g.FinEchX, 1.8, 1e-12);
    EXPECT_NEAR(g.MinX, -0.3, 1e-12);
    // The widened bounds are written to the scale fields, yet the axis must stay automatic, or
    // later data would be drawn on this scale.
    EXPECT_TRUE(g.AutoAxeX);
    EXPECT_EQ(g.PuissX, 0);
    EXPECT_EQ(g.MajorUnitX, 1);
    EXPECT_EQ(g.MinorUnitX, 0.1);
    // The second pass belongs to the same drawing, so the count goes up by one.
    EXPECT_EQ(g.calls, 1);
    EXPECT_NE(cv.FindText("0"), nullptr);
    EXPECT_NE(cv.FindText("1"), nullptr);
}

TEST_F(GraphexTest, WholeNumberLabelsWidenTheLeftMarginWhichNeverShrinks) {
    g.ForceIntegerY = true;
    Curve(1, {{0, 0}, {1, 123456.4}});
    Draw();
    // Six characters of 6 pixels plus 25 give 61, above the 50 the margin starts with. The value
    // 123456.4 is measured as its whole-number label, without the decimal.
    EXPECT_EQ(g.BordureX, 6 * 6 + 25);  // "123456"
    // The values drop to 1 and 2, whose labels need far less room, but the margin stays at 61 and
    // the plot area does not jump between drawings.
    for (int i = 1; i <= 2; ++i) g.SetValeurSerieY(1, i, i);
    Draw();
    EXPECT_EQ(g.BordureX, 61);
    for (const auto& op : cv.Of(TRecordedOp::Text)) {
        // Texts that start left of the plot area by more than 10 pixels are taken as the Y labels.
        // With whole numbers forced, none of them may contain a decimal point.
        if (op.x1 < g.BordureX - 10 && !op.text.empty()) {
            EXPECT_EQ(op.text.find('.'), std::string::npos) << op.text;
        }
    }
}

TEST_F(GraphexTest, PointsOnTheEdgesAreInside) {
    // The automatic scale equals the data range here, so both points fall exactly on the limits.
    // Kind 1 is a cross, and with size 3 its arms reach 3 pixels from the centre.
    Curve(1, {{0, 0}, {10, 10}}, false, 1);
    g.Pt_Size[1] = 3;
    Draw();
    const auto lines = CurveLines();
    // A cross at each corner: bottom-left (50, 450) and top-right (650, 50).
    auto has = [&](int x1, int y1, int x2, int y2) {
        for (const auto& l : lines)
            if (l.x1 == x1 && l.y1 == y1 && l.x2 == x2 && l.y2 == y2) return true;
        return false;
    };
    EXPECT_TRUE(has(47, 450, 53, 450));
    EXPECT_TRUE(has(50, 447, 50, 453));
    EXPECT_TRUE(has(647, 50, 653, 50));
    // Two crosses of two lines make four.
    EXPECT_EQ(lines.size(), 4u);  // not linked: no segment
}

TEST_F(GraphexTest, ALinkedCurveOutAndBackThroughTheTopStopsAtTheEdge) {
    g.AutoAxeY = false;
    g.DebutEchY = 0;
    g.FinEchY = 10;
    // The X values land on columns 50, 350 and 650. y = 15 would be on row -150, so the first
    // segment meets the top edge (y = 10) halfway, at column 200, and the second comes back in
    // halfway, at column 500.
    Curve(1, {{0, 5}, {1, 15}, {2, 5}});
    Draw();
    const auto lines = CurveLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(std::tie(lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2), std::make_tuple(50, 250, 200, 50));
    EXPECT_EQ(std::tie(lines[1].x1, lines[1].y1, lines[1].x2, lines[1].y2), std::make_tuple(500, 50, 650, 250));
}

TEST_F(GraphexTest, ASegmentWithBothEndsOutsideIsNotDrawn) {
    g.AutoAxeY = false;
    g.DebutEchY = 0;
    g.FinEchY = 10;
    // The middle segment, from 15 down to -5, crosses the whole plot area, but neither of its ends
    // is inside and it is left out. The two outer segments have one end inside and are cut at the
    // edge.
    Curve(1, {{0, 5}, {1, 15}, {2, -5}, {3, 5}});
    Draw();
    const auto lines = CurveLines();
    ASSERT_EQ(lines.size(), 2u);  // leaving through the top, entering through the bottom
    EXPECT_EQ(lines[0].y2, 50);
    EXPECT_EQ(lines[1].y1, 450);
    for (const auto& l : lines) {
        EXPECT_GE(std::min(l.y1, l.y2), 50);
        EXPECT_LE(std::max(l.y1, l.y2), 450);
    }
}

// The ellipse's box ends one pixel further right and down than the rectangle's, 354 against 353.
// The polylines repeat their first point to close the figure. Kinds 0 and 9 leave no mark.
TEST_F(GraphexTest, EverySymbolKind) {
    // One point in the middle (350, 250), half-size 3.
    const struct {
        int kind;
        TRecordedOp::Kind figure;
        int count;
        std::vector<TGraphPoint> corners;  // first figure: box, or its points
    } cases[] = {
        {0, TRecordedOp::Line, 0, {}},
        {1, TRecordedOp::Line, 2, {{347, 250}, {353, 250}}},
        {2, TRecordedOp::Ellipse, 1, {{347, 247}, {354, 254}}},
        {3, TRecordedOp::Rectangle, 1, {{347, 247}, {353, 253}}},
        {4, TRecordedOp::Pixel, 1, {{350, 250}, {350, 250}}},
        // sin(-30 deg) is a hair above -0.5 in doubles, so the right corner
        // rounds one row higher than the left.
        {5, TRecordedOp::Polyline, 1, {{350, 247}, {347, 252}, {353, 251}, {350, 247}}},
        {6, TRecordedOp::Polyline, 1, {{350, 247}, {347, 250}, {350, 253}, {353, 250}, {350, 247}}},
        {7, TRecordedOp::Line, 2, {{354, 246}, {346, 254}}},
        {9, TRecordedOp::Line, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A lone point at 5 gets the widened scale 4.5 to 5.5 on both axes, which puts it at the
        // centre of the plot area.
        Curve(1, {{5, 5}}, false, c.kind);
        g.Pt_Size[1] = 3;
        Draw();
        std::vector<TRecordedOp> figures;
        // A pixel is recorded with its own colour, the other figures with their pen's, so both are
        // compared. This keeps the frame and the ticks out of the count.
        for (const auto& op : cv.ops)
            if (op.kind == c.figure && (op.pen.color == kCurve || op.color == kCurve)) figures.push_back(op);
        // This must stop the test on a mismatch, because figures[0] is read below.
        ASSERT_EQ(int(figures.size()), c.count);
        if (c.count == 0) continue;
        const auto& f = figures[0];
        if (c.figure == TRecordedOp::Polyline) {
            EXPECT_EQ(f.points, c.corners);
        } else {
            EXPECT_EQ((TGraphPoint{f.x1, f.y1}), c.corners[0]);
            EXPECT_EQ((TGraphPoint{f.x2, f.y2}), c.corners[1]);
        }
        if (c.figure == TRecordedOp::Ellipse || c.figure == TRecordedOp::Rectangle) {
            EXPECT_TRUE(f.brush.clear);  // outlined, not filled
        }
    }
}

TEST_F(GraphexTest, TheLastPointCarriesARedCrossHair) {
    Curve(1, {{0, 0}, {10, 10}}, true, 0);
    g.ShowLastPoint[1] = true;
    Draw();
    std::vector<TRecordedOp> red;
    // The style test keeps red lines that are not solid out of the cross hair's count.
    for (const auto& l : cv.LinesOf(clGraphRed))
        if (l.pen.style == TGraphPenStyle::Solid) red.push_back(l);
    // The point (10, 10) is at (650, 50). Four arms surround it, running from 10 pixels away to 2
    // pixels away, so the point itself stays visible: columns 640 to 648 on the left, rows 52 to
    // 60 below.
    ASSERT_EQ(red.size(), 4u);  // around (650, 50) only
    EXPECT_EQ(std::tie(red[0].x1, red[0].y1, red[0].x2, red[0].y2), std::make_tuple(640, 50, 648, 50));
    EXPECT_EQ(std::tie(red[3].x1, red[3].y1, red[3].x2, red[3].y2), std::make_tuple(650, 52, 650, 60));
}

TEST_F(GraphexTest, PointTextsStopAt140AndAreClippedToThePlotArea) {
    std::vector<std::pair<double, double>> pts;
    for (int i = 1; i <= 150; ++i) pts.push_back({double(i), double(i % 7)});
    Curve(2, pts, false);
    g.Pt_Labels[2] = true;
    g.Pt_Size[2] = 4;
    // Labels are set on points 1 and 140 alone, and the two texts found below are these; points
    // without a label add no text.
    g.SetSerieYLabel(2, 1, "first");
    g.SetSerieYLabel(2, 140, "last");
    for (int i = 1; i <= 10; ++i) g.SetValeurSerieX(i + 150, 200 + i);  // scrolls nothing, adds points
    Draw();
    const auto texts = cv.Of(TRecordedOp::ClippedText);
    ASSERT_EQ(texts.size(), 2u);
    // The extra X values up to 210 stretch the scale, so the expected positions come from the
    // graph's own mapping and not from fixed numbers.
    const TPlotMapping m = g.Mapping();
    EXPECT_EQ(texts[0].text, "first");
    EXPECT_EQ(texts[0].x1, m.PixelX(1) + 8);
    EXPECT_EQ(texts[0].y1, m.PixelY(1) + 8);
    EXPECT_EQ(texts[0].clip.left, m.left);
    EXPECT_EQ(texts[0].clip.bottom, m.bottom());
    // Point labels use their own font size, recorded with the text at the moment it was drawn.
    EXPECT_EQ(texts[0].font.size, g.Fontlabels);
}

TEST_F(GraphexTest, ErrorBarsAreClampedToThePlotAreaWithCapsAtTheirEnds) {
    g.AutoAxeY = false;
    g.DebutEchY = 0;
    g.FinEchY = 10;
    Curve(1, {{0, 5}, {10, 5}}, false);
    g.SetIncertainty(1, true);
    for (int i = 1; i <= 2; ++i) {
        // 5 + 100 is far above the scale's 10, so the upper bar must be cut at the top edge, row
        // 50. The lower bar ends at 5 - 1 = 4, inside the scale.
        g.SetValeurSerieIncertaintyP(1, i, 100);
        g.SetValeurSerieIncertaintyM(1, i, 1);
    }
    Draw();
    const auto lines = CurveLines();
    // Two points with two bars and two caps make eight lines, in the order upper bar, its cap,
    // lower bar, its cap. The caps reach 5 pixels to either side. The points are not linked, so no
    // segment is mixed in.
    ASSERT_EQ(lines.size(), 8u);
    // First point (50, 250): up to the top edge, down to y = 4 (row 290).
    EXPECT_EQ(std::tie(lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2), std::make_tuple(50, 250, 50, 50));
    EXPECT_EQ(std::tie(lines[1].x1, lines[1].y1, lines[1].x2, lines[1].y2), std::make_tuple(45, 50, 55, 50));
    EXPECT_EQ(std::tie(lines[2].x1, lines[2].y1, lines[2].x2, lines[2].y2), std::make_tuple(50, 250, 50, 290));
    EXPECT_EQ(std::tie(lines[3].x1, lines[3].y1, lines[3].x2, lines[3].y2), std::make_tuple(45, 290, 55, 290));
}

TEST_F(GraphexTest, ValuesThatAreNotFiniteAreLeftOutAndLeaveAGap) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The second point has no usable Y and the fifth no usable X. Both must stay out of the scale,
    // or an infinite bound would spoil the mapping of the other points.
    Curve(1, {{0, 1}, {1, nan}, {2, 3}, {3, 4}, {std::numeric_limits<double>::infinity(), 2}});
    Draw();
    EXPECT_EQ(g.MinY, 1);
    EXPECT_EQ(g.MaxY, 4);
    EXPECT_EQ(g.MaxX, 3);
    const auto lines = CurveLines();
    // A segment needs two usable ends, so the gap is not bridged: the third point is not joined to
    // the first.
    ASSERT_EQ(lines.size(), 1u);  // only from the third point to the fourth
    EXPECT_EQ(lines[0].x1, g.Mapping().PixelX(2));
}

TEST_F(GraphexTest, ExtremeDataStillEndsItsDrawing) {
    const double big = std::numeric_limits<double>::max();
    // The span big - (-big) overflows to infinity. The drawing must come to an end, and count
    // once, without a tick unit that could be stepped through.
    Curve(1, {{0, -big}, {1, big}, {2, 0}});
    Draw();  // a span beyond the largest double: no tick unit, no widening
    EXPECT_EQ(g.calls, 1);
    EXPECT_TRUE(g.AutoAxeY);
    // The same overflow on the X axis, whose points are also out of order.
    Curve(1, {{-big, 1}, {big, 2}, {0, 3}});
    Draw();
    EXPECT_EQ(g.calls, 2);
}

TEST_F(GraphexTest, TheLegendRunsRightToLeftOnlyAbove300PixelsAndStopsAtTheMargin) {
    // The right edge of the plot area is at 350. Names of 120 pixels with gaps of 10 start at 230
    // and 100; a third would start at -30, left of the margin.
    g.WidthC = 400;
    for (int c = 1; c <= 4; ++c) {
        g.SetValeurSerieX(1, 0);
        g.SetValeurSerieX(2, 1);
        g.SetValeurSerieY(c, 1, c);
        g.SetValeurSerieY(c, 2, c);
        g.NameSerAff[c] = true;
        g.NameSerie[c] = std::string(20, char('A' + c - 1));  // 120 px
    }
    g.Titre = "Titre";
    Draw();
    // The pointers refer to entries of cv.ops and hold until the next drawing, so the positions
    // are checked before the canvas is resized and drawn again.
    const auto* a = cv.FindText(g.NameSerie[1]);
    const auto* b = cv.FindText(g.NameSerie[2]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->x1, 350 - 120);
    EXPECT_EQ(b->x1, 350 - 130 - 120);
    EXPECT_EQ(cv.FindText(g.NameSerie[3]), nullptr);  // would reach the left margin
    EXPECT_EQ(cv.FindText(g.NameSerie[4]), nullptr);
    EXPECT_NE(cv.FindText("Titre"), nullptr);

    // Exactly 300 pixels is already too narrow, and the graph's title goes along with the legend.
    g.WidthC = 300;
    Draw();
    EXPECT_EQ(cv.FindText(g.NameSerie[1]), nullptr);
    EXPECT_EQ(cv.FindText("Titre"), nullptr);
}

TEST_F(GraphexTest, LegendNamesOfDifferentWidthsDoNotOverlap) {
    const char* names[] = {"Erreur totale", "P", "I", "Total"};
    for (int c = 1; c <= 4; ++c) {
        Curve(c, {{0, double(c)}, {1, double(c)}});
        g.NameSerAff[c] = true;
        g.NameSerie[c] = names[c - 1];
    }
    Draw();
    // A start value beyond the width of the canvas lets the first name pass.
    int previousLeft = 1 << 30;
    for (const char* n : names) {
        const auto* t = cv.FindText(n);
        ASSERT_NE(t, nullptr) << n;
        // Names follow one another from right to left, so the right end of this one must lie
        // strictly left of where the previous one begins. Measuring the real widths shows up a
        // fixed step that would let "Erreur totale" run into its neighbour.
        const int right = t->x1 + cv.TextWidth(n);
        EXPECT_LT(right, previousLeft) << n;
        previousLeft = t->x1;
    }
}

TEST_F(GraphexTest, AxisTitlesInTheirPlaces) {
    Curve(1, {{0, 0}, {1, 1}});
    g.AxeXlabel = "Temps (sec)";
    g.AxeYlabel = "Arcsec";
    Draw();
    const auto* x = cv.FindText("Temps (sec)");
    ASSERT_NE(x, nullptr);
    // Eleven characters of 6 pixels are 66, centred on the whole canvas and not on the plot area:
    // column 317.
    EXPECT_EQ(x->x1, (700 - 66) / 2);
    EXPECT_EQ(x->y1, 400 + 50 + 10 + 6 + 12);  // under the tick labels
    // One character a line, 9 pixels apart, right of the plot area.
    std::vector<TRecordedOp> letters;
    // Column 665 holds the letters of the vertical title, which tells them apart from the other
    // texts.
    for (const auto& op : cv.Of(TRecordedOp::Text))
        if (op.x1 == 650 + 10 + 5) letters.push_back(op);
    ASSERT_EQ(letters.size(), 6u);
    EXPECT_EQ(letters[0].text, "A");
    // Six letters at 9 pixels take 54 rows, centred on the 500 of the canvas: the first is on row
    // 223, the last 45 rows lower.
    EXPECT_EQ(letters[0].y1, (500 - 6 * 9) / 2);
    EXPECT_EQ(letters[5].y1, letters[0].y1 + 45);

    // With a margin of 20 the plot area ends at row 480, and the same distance of 28 would put the
    // title on row 508, off the canvas.
    g.BordureY = 20;  // no room under the labels: above the plot area
    Draw();
    x = cv.FindText("Temps (sec)");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->y1, 10);
}

TEST_F(GraphexTest, ScaledOutputScalesPensCapsAndGaps) {
    // Both scale factors are doubled, so sizes given in pixels are expected at twice their plain
    // value: a pen of 2 becomes 4, and the frame is inset by 2.
    g.Pas_1_Pix = 2;
    g._1_Pix = 2;
    Curve(1, {{0, 0}, {10, 10}});
    g.Pt_thickN[1] = 2;
    g.SetIncertainty(1, true);
    for (int i = 1; i <= 2; ++i) {
        g.SetValeurSerieIncertaintyP(1, i, 1);
        g.SetValeurSerieIncertaintyM(1, i, 1);
    }
    Draw();
    const auto lines = CurveLines();
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines) EXPECT_EQ(l.pen.width, 4);
    // The second line is the first cap, as in the error bar test; its half-width of 5 becomes 10.
    EXPECT_EQ(lines[1].x2 - lines[1].x1, 20);  // cap from px - 10 to px + 10
    const auto frame = cv.Of(TRecordedOp::Rectangle).front();
    EXPECT_EQ(frame.x1, 2);
    EXPECT_EQ(frame.x2, 698);
    const auto* zero = cv.FindText("0");
    ASSERT_NE(zero, nullptr);
}

TEST_F(GraphexTest, DrawingRunsNoEventsAndARedrawAskedMeanwhileFollowsIt) {
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < 1400; ++i) pts.push_back({double(i), double(i % 50)});
    Curve(1, pts);
    std::vector<std::string> status;
    bool sizeShown = false;
    std::size_t opsBefore = 0, opsAfter = 0;
    g.Hooks.ShowStatus = [&](int panel, const std::string& t) { status.push_back(std::to_string(panel) + ":" + t); };
    g.Hooks.ShowImageSize = [&] { sizeShown = true; };
    // The hook asks for one more drawing while the first still runs. Once the first is counted,
    // calls is above 0 and the hook returns at once, otherwise the requests would follow one
    // another without end.
    g.Hooks.RefreshProgress = [&] {
        if (g.calls > 0) return;
        opsBefore = cv.ops.size();
        g.ViewGraph();  // asked for from inside the drawing
        opsAfter = cv.ops.size();
    };
    Draw();
    // Equal counts mean that the request was put off, and a count above zero shows that the hook
    // ran in the middle of a drawing. The request is served before Draw returns, which gives two
    // calls and two endings.
    EXPECT_EQ(opsBefore, opsAfter);  // nothing was drawn inside the first drawing
    EXPECT_GT(opsBefore, 0u);
    EXPECT_EQ(g.calls, 2);
    EXPECT_EQ(cv.endings, 2);
    EXPECT_EQ(status, (std::vector<std::string>{"1:71%", "1:71%"}));
    EXPECT_TRUE(sizeShown);
}

TEST_F(GraphexTest, CursorReadout) {
    Curve(1, {{0, 0}, {10, 100}});
    Draw();
    std::vector<std::string> shown;
    g.Hooks.ShowReadout = [&](const std::string& t) { shown.push_back(t); };
    // Column 350 is 300 of 600 pixels, so x = 5. Row 250 is 200 of 400 pixels above the bottom, so
    // y = 50.
    g.MouseMove(350, 250, false);  // the middle: 5, 50
    g.MouseMove(351, 251, true);   // Ctrl: pixels
    g.MouseMove(650, 50, false);   // corner, inside
    g.MouseMove(651, 50, false);   // outside: nothing
    EXPECT_EQ(shown, (std::vector<std::string>{"X= 5 Y= 50", "X= 351 Y= 251", "X= 10 Y= 100"}));
    // While Print_Enabled is set the readout stays silent, even at a position that was shown
    // before.
    g.Print_Enabled = true;
    g.MouseMove(350, 250, false);
    EXPECT_EQ(shown.size(), 3u);
}

TEST_F(GraphexTest, ADragUnder5PixelsIsIgnoredAnd5By5Zooms) {
    Curve(1, {{0, 0}, {10, 100}});
    Draw();
    int zoomed = 0;
    bool shownBeforeZoom = true;
    // The flag is copied inside the hook to check the order: the hook runs first and NoChxView is
    // set after it. The copy starts as true, so a hook that never ran would fail too.
    g.Hooks.ScaleZoomed = [&] {
        ++zoomed;
        shownBeforeZoom = g.NoChxView;
    };
    g.MouseDown(TGraphMouseButton::Left, 200, 100);
    g.MouseMove(260, 104, false);
    EXPECT_EQ(g.MovePt, (TGraphPoint{260, 104}));
    // The width of 60 would do, but the height of 4 is too small. Both sides must reach 5 pixels.
    g.MouseUp(TGraphMouseButton::Left, 260, 104);  // 4 pixels high
    EXPECT_FALSE(g.Drawing);
    EXPECT_EQ(zoomed, 0);
    EXPECT_TRUE(g.AutoAxeX);
    EXPECT_EQ(g.calls, 1);

    // The corners are sorted, so the direction of the drag does not matter. One X unit is 60
    // pixels and one Y unit is 4, so 5 pixels become 5/60 in X and 1.25 in Y: the scale runs from
    // 48.75 to 50.
    g.MouseDown(TGraphMouseButton::Left, 355, 255);  // dragged up and left
    g.MouseUp(TGraphMouseButton::Left, 350, 250);
    EXPECT_EQ(zoomed, 1);
    EXPECT_FALSE(shownBeforeZoom);
    EXPECT_TRUE(g.NoChxView);
    EXPECT_FALSE(g.AutoAxeX);
    EXPECT_FALSE(g.AutoAxeY);
    EXPECT_DOUBLE_EQ(g.DebutEchX, 5);
    EXPECT_DOUBLE_EQ(g.FinEchX, 5 + 5.0 / 60);
    EXPECT_DOUBLE_EQ(g.DebutEchY, 50 - 5.0 / 4);
    EXPECT_DOUBLE_EQ(g.FinEchY, 50);
    EXPECT_EQ(g.calls, 2);
    // The chosen scale is used as it is, without the widening that an automatic axis can get.
    EXPECT_DOUBLE_EQ(g.MinX, 5);
}

TEST_F(GraphexTest, AClickMarksTheNearestPointUntilTheNextDrawing) {
    std::vector<std::string> selected;
    g.SetNotifySelecGraph(std::make_unique<RecordingNotifier>(selected));
    // With no points there is no nearest one; the single entry expected after the next click also
    // shows that this one reported nothing.
    g.MouseUp(TGraphMouseButton::Right, 10, 10);  // no curve yet: nothing
    Curve(1, {{0, 0}, {5, 50}, {10, 100}});
    Curve(3, {{0, 0}, {5, 60}, {10, 100}});
    Draw();
    cv.ops.clear();
    // Curve 3 has its second point on row 450 - 60 * 4 = 210, 5 pixels away each way. Curve 1 has
    // its own at (350, 250), 35 rows off.
    g.MouseUp(TGraphMouseButton::Right, 345, 215);  // nearest: curve 3, point 2 at (350, 210)
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], "350,210 5.000000 60.000000 c3 i2");
    EXPECT_EQ(g.XoldS, 350);
    EXPECT_EQ(g.YoldS, 210);
    auto ellipses = cv.Of(TRecordedOp::Ellipse);
    ASSERT_EQ(ellipses.size(), 1u);
    // In Xor mode, drawing the same ellipse a second time restores what was under it. The marker
    // can thus be removed without drawing the graph again.
    EXPECT_EQ(ellipses[0].pen.mode, TGraphPenMode::Xor);
    EXPECT_EQ(ellipses[0].pen.width, 2);
    EXPECT_TRUE(ellipses[0].brush.clear);
    EXPECT_EQ(std::tie(ellipses[0].x1, ellipses[0].y1, ellipses[0].x2, ellipses[0].y2),
              std::make_tuple(345, 205, 356, 216));

    cv.ops.clear();
    g.MouseUp(TGraphMouseButton::Middle, 352, 252);  // curve 1, point 2: the old marker erased first
    ellipses = cv.Of(TRecordedOp::Ellipse);
    // The first ellipse repeats the old marker to erase it, the second is the new one around (350,
    // 250). The middle button selects like the right one.
    ASSERT_EQ(ellipses.size(), 2u);
    EXPECT_EQ(ellipses[0].x1, 345);
    EXPECT_EQ(ellipses[1].y1, 245);

    cv.ops.clear();
    // The nearest point is (650, 50), in the corner. The click is dropped whole: no notification,
    // and the old marker is not erased either.
    g.MouseUp(TGraphMouseButton::Right, 649, 51);  // nearest lies on the edge: not strictly inside
    EXPECT_TRUE(cv.ops.empty());
    EXPECT_EQ(selected.size(), 2u);

    Draw();
    // A new drawing paints over the marker, so its stored place must be forgotten. Otherwise the
    // next click would "erase" it and so draw a stray ellipse.
    EXPECT_EQ(g.XoldS, -1);
    EXPECT_EQ(g.YoldS, -1);
}

}  // namespace
}  // namespace zarvik
