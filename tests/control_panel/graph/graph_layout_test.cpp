// The drawing's arithmetic: rounding, tick units and labels, scale extents,
// clipping at the plot area, the tick scans and the nearest point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "control_panel/graph/graph_layout.h"

namespace zarvik {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(GraphLayout, RoundGoesHalfToEven) {
    // Halves go to the even neighbour on both sides of zero: 2.5 gives 2 and -3.5 gives -4. Other
    // values go to the nearest whole number, and 1e20, too large for any integer type, comes back
    // unchanged.
    const struct {
        double v, r;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {-3.5, -4}, {7.5, 8}, {12.5, 12}, {13.5, 14},
                 {2.4999, 2}, {-0.6, -1}, {1e20 + 0.0, 1e20}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.r) << c.v;
    // Values too large for an int are held at 2000000000 instead of overflowing in the conversion.
    EXPECT_EQ(RoundToInt(1e30), 2000000000);
}

TEST(GraphLayout, TickPowerSearch) {
    // The search looks for a power of ten that brings the span between lo and hi. 1399 with bounds
    // 2 and 18 gives 13.99 and power 2, since 1.399 is too small and 139.9 too large. With bounds
    // 2 and 8, 1.5 fits nowhere, as the next step is 15.
    const struct {
        double lo, hi, span;
        int power;
        double mantissa;
    } cases[] = {
        {2, 8, 1.5, 0, 1.5},     // ends only once the bounds have widened
        {2, 8, 2.1, 0, 2.1},     // the widened scale of the case above
        {2, 18, 1399, 2, 13.99},
        {2, 12, -2, 0, 2},       // the sign of the span does not count
        {2, 18, 0.004, -3, 4},
        {2, 18, 1e6, 5, 10},
    };
    for (const auto& c : cases) {
        const TTickPower t = ChooseTickPower(c.lo, c.hi, c.span);
        EXPECT_EQ(t.power, c.power) << c.span;
        EXPECT_NEAR(t.mantissa, c.mantissa, 1e-9) << c.span;
    }
    // What matters here is that the call returns: no power of ten brings 0, NaN or infinity
    // between 2 and 8.
    for (const double span : {0.0, kNaN, kInf, 1e-323}) {
        const TTickPower t = ChooseTickPower(2, 8, span);  // ends
        EXPECT_TRUE(std::isfinite(double(t.power))) << span;
    }
}

TEST(GraphLayout, CrossesUnitAtMultiplesAndAtZero) {
    // A crossing counts when a multiple of the unit lies between the two values or is reached by
    // the second, as from 1.95 to 2.0. Going from negative to positive counts too, and so does
    // leaving zero itself.
    const struct {
        double prev, cur, unit;
        bool crosses;
    } cases[] = {
        {0.95, 1.05, 1, true}, {1.05, 1.95, 1, false}, {1.95, 2.0, 1, true},  {-0.1, 0.1, 1, true},
        {0.0, 0.1, 1, true},   {-1.5, -1.2, 1, false}, {-2.1, -1.9, 1, true}, {0.31, 0.39, 0.1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(CrossesUnit(c.prev, c.cur, c.unit), c.crosses) << c.prev << " " << c.cur;
}

TEST(GraphLayout, TickLabels) {
    // The value is rounded to whole units and then printed with five significant digits. With unit
    // 100, 1250 is 12.5 units, which goes to the even 12 and prints "1200". With unit 0.1, 12345.6
    // has too many digits and prints "12346". A value rounded to zero prints no minus sign.
    const struct {
        double unit, v;
        const char* text;
    } cases[] = {
        {0.1, 0.30000000000000004, "0.3"}, {1, 4.4, "4"},         {0.1, 12345.6, "12346"},
        {1, 123456, "1.2346E5"},           {1e-6, 3.2e-6, "3E-6"}, {0.01, -0.127, "-0.13"},
        {1, -0.4, "0"},                    {100, 1250, "1200"},    {1e-5, 0.0001234, "0.00012"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTickValue(c.unit, c.v, "prev"), c.text) << c.v;
    // A value that cannot be rounded to whole units keeps the previous label.
    EXPECT_EQ(FormatTickValue(1e-300, 1e300, "prev"), "prev");
    // NaN has no whole number of units, and neither has a value divided by the unit 0 on the next
    // line, so the label passed in is returned.
    EXPECT_EQ(FormatTickValue(1, kNaN, "prev"), "prev");
    EXPECT_EQ(FormatTickValue(0, 1, "prev"), "prev");
}

TEST(GraphLayout, WholeNumberYLabels) {
    // With the flag set the unit is ignored: 12.5 becomes 12 although 0.1 would allow a decimal.
    // 1e19 is beyond a signed 64-bit integer and must still print all its digits.
    const struct {
        double v;
        const char* text;
    } cases[] = {{12.5, "12"}, {13.5, "14"}, {-2.5, "-2"}, {0.49, "0"}, {1e19, "10000000000000000000"}};
    for (const auto& c : cases) EXPECT_EQ(FormatValueY(0.1, c.v, true, "prev"), c.text) << c.v;
    EXPECT_EQ(FormatValueY(0.1, 12.5, false, "prev"), "12.5");
    EXPECT_EQ(FormatValueY(1, kInf, true, "prev"), "prev");
}

TEST(GraphLayout, GeneralForms) {
    EXPECT_EQ(FormatGeneral(1.5e20, 15), "1.5E20");
    EXPECT_EQ(FormatGeneral(1e-7, 15), "1E-7");
    EXPECT_EQ(FormatGeneral(0.0001, 15), "0.0001");
    // The one general format of the program: fixed from 0.00001 on, as the
    // number boxes and the ephemeris texts print.
    EXPECT_EQ(FormatGeneral(0.00005, 15), "0.00005");
    // The second argument is the number of significant digits, and the choice between forms is
    // made after rounding. 9.99996e-6 rounds up to 0.00001 and prints fixed, while 9.99994e-6
    // stays below and takes an exponent.
    EXPECT_EQ(FormatGeneral(9.99996e-6, 5), "0.00001");
    EXPECT_EQ(FormatGeneral(9.99994e-6, 5), "9.9999E-6");
    EXPECT_EQ(FormatGeneral(99999.4, 5), "99999");
    // Rounding to five digits gives 100000, which needs six, so the exponent form takes over.
    EXPECT_EQ(FormatGeneral(99999.6, 5), "1E5");
    EXPECT_EQ(FormatGeneral(-1234.5678, 15), "-1234.5678");
}

TEST(GraphLayout, ConstantDataWidensAroundItsValue) {
    // A single value would give a scale of width zero. It is widened by a tenth of its size on
    // both sides, 5 to 4.5 and 5.5, and because this is relative it also works at 1e-300. Zero has
    // no size to take a tenth of and gets -1 to 1.
    const struct {
        double value, min, max;
    } cases[] = {{5, 4.5, 5.5}, {0, -1, 1}, {-5, -5.5, -4.5}, {1e-300, 0.9e-300, 1.1e-300}};
    for (const auto& c : cases) {
        TExtent e;
        e.Add({c.value, c.value, kNaN});
        // Values the axis cannot produce here, so the checks below show that both ends were really
        // overwritten.
        double debut = 99, fin = 99;
        const TAxisScale s = ScaleAxis(true, e, debut, fin);
        EXPECT_DOUBLE_EQ(s.min, c.min) << c.value;
        EXPECT_DOUBLE_EQ(s.max, c.max) << c.value;
        EXPECT_GT(s.din, 0) << c.value;
        EXPECT_EQ(debut, c.value);  // the stored ends stay unwidened
        EXPECT_EQ(fin, c.value);
    }
}

TEST(GraphLayout, ExtentsLeaveOutValuesThatAreNotFinite) {
    TExtent e;
    e.Add({kNaN, 3, -kInf, 7, kInf});
    EXPECT_EQ(e.min, 3);
    EXPECT_EQ(e.max, 7);
    // A lone value this large must become both ends, which would fail if the minimum started from
    // a smaller fixed number.
    TExtent huge;
    huge.Add({1e305});
    EXPECT_EQ(huge.min, 1e305);
    EXPECT_EQ(huge.max, 1e305);
    TExtent none;
    none.Add({kNaN});
    double debut = 5, fin = 6;
    // Without one finite value the automatic scale is -1 to 1, whatever start and end were stored
    // before.
    const TAxisScale s = ScaleAxis(true, none, debut, fin);
    EXPECT_EQ(s.min, -1);
    EXPECT_EQ(s.max, 1);
    // A fixed scale ignores the data.
    debut = 2, fin = 4;
    // The width is 4 - 2 = 2, taken from the stored ends, although the data in e spans 3 to 7.
    EXPECT_EQ(ScaleAxis(false, e, debut, fin).din, 2);
}

// Plot area: columns 50..150, rows 20..120.
const TPlotMapping kPlot{50, 20, 100, 100, 0, 100, 0, 100};

TEST(GraphLayout, ClippingLeavingThroughEachEdge) {
    // The first point is inside and the second outside, and the line is cut where it meets the
    // edge. From (60, 40) to (80, 0) it reaches the top row 20 halfway, at column 70. The last
    // case passes exactly through the corner (150, 120).
    const struct {
        const char* edge;
        double xp, yp, x, y;
        TSegment drawn;
    } cases[] = {
        {"bottom", 100, 100, 100, 140, {100, 100, 100, 120}},
        {"top", 60, 40, 80, 0, {60, 40, 70, 20}},
        {"left", 70, 70, 30, 70, {70, 70, 50, 70}},
        {"right", 140, 30, 160, 50, {140, 30, 150, 40}},
        {"corner: bottom first", 140, 110, 160, 130, {140, 110, 150, 120}},
    };
    for (const auto& c : cases) {
        const auto s = ClipLeaving(kPlot, c.xp, c.yp, c.x, c.y);
        ASSERT_TRUE(s) << c.edge;
        EXPECT_EQ(*s, c.drawn) << c.edge;
    }
}

TEST(GraphLayout, ClippingEnteringThroughEachEdge) {
    // The mirror of the leaving case: the outside point comes first, and the drawn part starts on
    // the edge and ends at the inside point unchanged.
    const struct {
        const char* edge;
        double xp, yp, x, y;
        TSegment drawn;
    } cases[] = {
        {"bottom", 100, 140, 100, 100, {100, 120, 100, 100}},
        {"top", 80, 0, 60, 40, {70, 20, 60, 40}},
        {"left", 30, 70, 70, 70, {50, 70, 70, 70}},
        {"right", 160, 50, 140, 30, {150, 40, 140, 30}},
    };
    for (const auto& c : cases) {
        const auto s = ClipEntering(kPlot, c.xp, c.yp, c.x, c.y);
        ASSERT_TRUE(s) << c.edge;
        EXPECT_EQ(*s, c.drawn) << c.edge;
    }
    // A segment between two inside points crosses no edge.
    EXPECT_FALSE(ClipEntering(kPlot, 60, 60, 70, 70));
    EXPECT_FALSE(ClipLeaving(kPlot, 60, 60, 70, 70));
}

TEST(GraphLayout, TickScanOfColumnsAndRows) {
    TTickScan scan;
    // A hundred columns for ten units put a major tick every 10 columns, so the label n should lie
    // at offset 10 * n, give or take one column.
    scan.length = 100;
    scan.min = 0;
    scan.din = 10;
    scan.startsAtZero = true;
    scan.majorUnit = 1;
    scan.minorUnit = 0.1;
    std::vector<std::string> labels;
    int minors = 0;
    for (const auto& t : ScanTicks(scan)) {
        if (!t.major) {
            ++minors;
            continue;
        }
        labels.push_back(t.label);
        EXPECT_NEAR(t.offset, 10 * std::stoi(t.label), 1) << t.label;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    // One column is 0.1, the same as the minor unit, so the count is checked as a range and not as
    // an exact number.
    EXPECT_GE(minors, 40);
    EXPECT_LE(minors, 90);

    scan.rows = true;  // values decrease downwards
    scan.startsAtZero = false;
    // Rows now run from 1.99 at the top to -2.01 at the bottom, 0.02 apart, so the labels come out
    // in falling order and zero prints without a sign.
    scan.min = -2.01;
    scan.din = 4;
    scan.length = 200;
    labels.clear();
    for (const auto& t : ScanTicks(scan))
        if (t.major) labels.push_back(t.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"2", "1", "0", "-1", "-2"}));
}

TEST(GraphLayout, WholeNumberYLabelsRoundHalvesToEven) {
    // Rows half a unit apart from 14 down to 10: each major tick falls on
    // the first row past a whole number, whose value ends in .5.
    TTickScan scan;
    scan.rows = true;
    scan.length = 8;
    scan.min = 10;
    scan.din = 4;
    scan.majorUnit = 1;
    scan.minorUnit = 0.1;
    scan.forceInteger = true;
    std::vector<std::pair<int, std::string>> majors;
    for (const auto& t : ScanTicks(scan))
        if (t.major) majors.emplace_back(t.offset, t.label);
    // Offset 1 has the value 13.5 and prints 14, offset 3 has 12.5 and prints 12, offset 5 has
    // 11.5 and prints 12 again. So 13 and 11 never appear, and 12 and 10 appear twice.
    EXPECT_EQ(majors, (std::vector<std::pair<int, std::string>>{{1, "14"}, {3, "12"}, {5, "12"}, {7, "10"}, {8, "10"}}));
}

TEST(GraphLayout, NearestPointTakesTheFirstOnEqualDistances) {
    TGraphexData d;
    const double xs[] = {10, 20, 30};
    for (int i = 1; i <= 3; ++i) {
        d.SetValeurSerieX(i, xs[i - 1]);
        d.SetValeurSerieY(2, i, 50);
        d.SetValeurSerieY(4, i, 50);  // the same points again
    }
    d.SetValeurSerieY(2, 2, kNaN);  // left out
    // The plot maps one unit to one pixel, so x = 20 is column 70 and y = 50 is row 120 - 50 = 70.
    // Curve 2's point there is NaN and is passed over, which leaves curve 4's, one pixel away.
    const auto p = NearestPoint(d, kPlot, 50 + 21, 70);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->curve, 4);
    EXPECT_EQ(p->position, 2);
    // Column 59 is one pixel from the first point of both curves, and the tie goes to the lower
    // curve number.
    const auto q = NearestPoint(d, kPlot, 50 + 9, 70);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->curve, 2);
    EXPECT_EQ(q->position, 1);
    EXPECT_EQ(q->px, 60);
    EXPECT_EQ(q->py, 70);
    EXPECT_FALSE(NearestPoint(TGraphexData{}, kPlot, 0, 0));
}

}  // namespace
}  // namespace zarvik
