#pragma once
// One pass second by second for the selector: the text table (one row per
// second, laid out at fixed columns), the start and end labels, and the dots
// and Sun marker of the sky chart; with the chart's geometry and shading.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "moving_targets/satellites/pass_search.h"

namespace zarvik {

// Writes text into line from the 1-based column, lengthening the line with
// blanks when needed; what was there is overwritten.
void PutTextAtColumn(std::string& line, const std::string& text, int column);

// One dot of the pass on the sky chart.
struct TChartDot {
    double Azimuth = 0.0;    // rad
    double Elevation = 0.0;  // rad, above 0
    bool Eclipsed = false;   // drawn maroon, else red
    int Radius = 1;          // 1 in the first half of the pass, 2 in the second
};

struct TPassDetails {
    bool Computed = false;      // only a pass that ended in the window has details
    std::string Legend;         // the header line
    std::vector<std::string> Lines;  // one row per second, then the TLE lines and their date
    // "%1.1f H" and "%1.1f °" at the first and last second; "?" when not reached.
    std::string AHStart = "?", AZStart = "?", ELVStart = "?";
    std::string AHEnd = "?", AZEnd = "?", ELVEnd = "?";
    std::vector<TChartDot> Dots;
    std::optional<TDateTime> SunMarkerTime;  // the instant half way through the pass
};

// The details of a pass (seconds −1 … Round(duration) from DateUp). A second
// whose propagation fails adds nothing; the differences of the next row are
// taken from the last successful second.
TPassDetails ComputePassDetails(const TElemSat& elem, const TSatelliteSite& site, const TPassageSat& pass);

// The date of one table row: "dd/mm/yyyy hh:mm:ss.mmm".
std::string DetailDateText(TDateTime t);

// Centre and radius (pixels) of the chart in an image.
struct TSkyChartGeometry {
    int Mx = 0, My = 0, Radius = 0;
    static TSkyChartGeometry ForImage(int width, int height);
};
// Pixel of an azimuth and elevation (rad): north up, east on the left.
std::pair<int, int> SkyChartPoint(const TSkyChartGeometry& chart, double azimuth, double elevation);
// Grey level of the chart's shading at x = n / radius, clamped to [0, 1].
double GradientLevel(double x);
// 0xRRGGBB grey of the disc of radius n.
std::uint32_t GradientColor(int n, int radius);

}  // namespace zarvik
