#pragma once
// The arithmetic of a graph's drawing, free of any canvas: rounding, scale
// extents, tick units and labels, the data-to-pixel mappings, the clipping
// of curve segments at the plot area and the nearest point to the cursor.
// Pixel y grows downwards.
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "control_panel/graph/graph_model.h"

namespace zarvik {

// Nearest whole number, halves going to the even neighbour; kept as a double
// so values far outside any canvas do not overflow.
double RoundHalfEven(double v);
// The same as an int, for values known to be small (sizes, pens, gaps).
int RoundToInt(double v);

// Tick unit search: the power of ten d and the mantissa m = |span| / 10^d
// of a span, with lo < m < hi, the bounds widening by one on each side from
// the third pass on. Ends with d = 0, m = 0 for a span that is 0 or not
// finite, and after a bounded number of passes in every case.
struct TTickPower {
    int power = 0;
    double mantissa = 0;
};
TTickPower ChooseTickPower(double lo, double hi, double span);

// True when a multiple of unit lies between prev and cur (their quotients
// truncated towards zero differ) or when they reach or cross 0.
bool CrossesUnit(double prev, double cur, double unit);

// The general decimal form with at most `digits` significant digits
// (FormatFloatGeneral): fixed notation from 0.00001 up to `digits` digits
// before the point, else "1.5E20", "1E-7"; "." as the decimal separator,
// trailing zeros dropped.
std::string FormatGeneral(double v, int digits);

// The label of a tick: v rounded to a whole number of units, in the
// shortest general form (15 digits), or with 5 significant digits when that
// is longer than 5 characters. When v / unit cannot be rounded to a whole
// number (not finite, beyond 64 bits) the previous label is kept.
std::string FormatTickValue(double unit, double v, const std::string& previous);
// A Y label: the whole number nearest to v when forceInteger is set.
std::string FormatValueY(double unit, double v, bool forceInteger, const std::string& previous);
// Round(v) written as a whole number.
std::string WholeNumberText(double v);

// The extent of the finite values of a series, widened by it (any finite
// value, even beyond 1e300).
struct TExtent {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    bool any = false;
    void Add(const std::vector<double>& values);
};

// The scale ends of one axis. With automatic scaling the data extent is
// written back to the stored ends (0 and 0 when no value is finite);
// without, the stored ends are used. A span of exactly 0 around a start d
// is widened to d -/+ |d|/10, and to -1..1 when d is 0; the stored ends
// keep the unwidened values.
struct TAxisScale {
    double min = 0;
    double max = 0;
    double din = 0;
};
TAxisScale ScaleAxis(bool automatic, const TExtent& data, double& debutEch, double& finEch);

// Plot area and scales of one drawing.
struct TPlotMapping {
    int left = 0, top = 0, LAxeX = 1, LAxeY = 1;
    double MinX = 0, DinX = 1, MinY = 0, DinY = 1;

    int right() const { return left + LAxeX; }
    int bottom() const { return top + LAxeY; }
    // Pixel column and row of a value, rounded.
    double PixelX(double x) const { return RoundHalfEven((x - MinX) / DinX * LAxeX + left); }
    double PixelY(double y) const { return RoundHalfEven((1 - (y - MinY) / DinY) * LAxeY + top); }
    // Value under a pixel column and row.
    double ValueX(double X) const { return (X - left) / LAxeX * DinX + MinX; }
    double ValueY(double Y) const { return (1 - (Y - top) / LAxeY) * DinY + MinY; }
    // Edges included.
    bool Inside(double px, double py) const { return left <= px && px <= right() && top <= py && py <= bottom(); }
    bool StrictlyInside(double px, double py) const {
        return left < px && px < right() && top < py && py < bottom();
    }
};

// A segment in pixels.
struct TSegment {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    friend bool operator==(const TSegment&, const TSegment&) = default;
};
// The part inside the plot area of a segment from an inside point (xp, yp)
// to an outside point (x, y): from (xp, yp) to the edge where it leaves.
// The edges are tried in the order bottom, top, left, right; none matching
// draws nothing.
std::optional<TSegment> ClipLeaving(const TPlotMapping& m, double xp, double yp, double x, double y);
// The part inside of a segment from an outside point (xp, yp) to an inside
// point (x, y): from the edge where it enters to (x, y).
std::optional<TSegment> ClipEntering(const TPlotMapping& m, double xp, double yp, double x, double y);

// Ticks along one axis: the scan of every pixel column (or row, from the
// top edge) of the plot area, its cost depending on the plot's size only.
struct TTick {
    int offset = 0;  // column from the left edge, or row from the top edge
    bool major = false;
    std::string label;  // major ticks only
};
struct TTickScan {
    int length = 1;           // LAxeX or LAxeY
    double min = 0, din = 1;  // scale of the axis
    bool rows = false;        // rows: the value decreases downwards
    bool startsAtZero = false;  // the stored scale start is exactly 0
    double majorUnit = 1, minorUnit = 0.1;
    bool forceInteger = false;
};
std::vector<TTick> ScanTicks(const TTickScan& scan);

// The point nearest to a pixel among all points of all existing curves (the
// first found on equal distances, in curve and point order); points with a
// value that is not finite are left out. Position is the stored position.
struct TNearestPoint {
    int curve = 0, position = 0;
    double px = 0, py = 0;
    double x = 0, y = 0;
};
std::optional<TNearestPoint> NearestPoint(const TGraphexData& data, const TPlotMapping& m, int X, int Y);

}  // namespace zarvik
