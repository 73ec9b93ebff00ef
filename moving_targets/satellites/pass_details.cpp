/*
 * Replays one finished pass second by second and turns it into the selector's text table, its
 * start and end labels and the data of its sky chart. ComputePassDetails drives a single loop: a
 * second that propagates is turned into horizontal and equatorial coordinates, and its angles are
 * carried over to give the next row's rates. PutTextAtColumn lays out headers and rows from the
 * same column table. The chart functions stand apart from that loop: the geometry from ForImage
 * feeds SkyChartPoint, and GradientColor takes its grey from GradientLevel.
 */
#include "moving_targets/satellites/pass_details.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/logs/log_texts.h"
#include "foundations/settings/friendly_texts.h"
#include "moving_targets/satellites/sgp_time.h"

namespace zarvik {

namespace {

constexpr TPrintfText& Formatted = PrintfText;

// Blanks and control characters off both ends.
std::string Trimmed(const std::string& s) {
    // The cast matters for UTF-8 text: where char is signed, the bytes of "°" or "é" would be
    // negative, compare as below a blank and be stripped.
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Round with halves to even.
long long RoundEven(double x) { return std::llround(std::nearbyint(x)); }

}  // namespace

void PutTextAtColumn(std::string& line, const std::string& text, int column) {
    if (column < 1) column = 1;
    const std::size_t start = static_cast<std::size_t>(column - 1);
    // The resize must come first, as replace throws when start lies beyond the end. Three bytes at
    // column 26 fill indices 25 to 27, so a shorter line grows to 28.
    if (line.size() < start + text.size()) line.resize(start + text.size(), ' ');
    line.replace(start, text.size(), text);
}

std::string DetailDateText(TDateTime t) {
    const LogCalendarTime c = DecodeLogDateTime(t);
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03d", c.millisecond);
    return FriendlyDateTimeText(t) + ms;
}

TPassDetails ComputePassDetails(const TElemSat& elem, const TSatelliteSite& site, const TPassageSat& pass) {
    TPassDetails details;
    // Without an end DateDown is still 0, so no duration can be formed; the caller gets Computed
    // false and the "?" labels.
    if (!pass.GoesDown) return details;
    details.Computed = true;
    TSatComputer computer;
    PlaceSatComputer(computer, site);
    const Tvector4 observer = computer.Obs_geodetic();
    const long long n = RoundEven(DaysToSeconds(pass.DateDown - pass.DateUp));

    struct Columns {
        int column;
        const char* header;
    };
    // The order here must match the cells array below, which is read with the same index. Columns
    // are 1-based; the 23 characters of the date end at column 23, ahead of "Sec" at 26.
    static constexpr Columns kColumns[] = {
        {1, "Date"},          {26, "Sec"},          {32, "AZ (°)"},        {41, "ELV (°)"},
        {50, "Spd_AZ (°/s)"}, {64, "Spd_ELV (°/s)"}, {78, "Alpha (App)"},  {93, "Delta (App)"},
        {107, "Alpha (°/s)"}, {120, "Delta (°/s)"},  {133, "Vit (°/sec)"}, {146, "Eclipsé"},
        {155, "Angle Hor."},  {169, "Xgeo (kms)"},   {185, "Ygeo (kms)"},  {202, "Zgeo (kms)"},
        {219, "Norme (kms)"}};

    double prevAz = 0, prevEl = 0, prevRA = 0, prevDec = 0;
    // Second −1 lies before the pass: it supplies the header line and the first previous angles.
    // Second 0 gives the start labels but no row, and rows run from 1 to n, so a 300 s pass makes
    // 302 turns and at most 300 rows.
    for (long long i = -1; i <= n; ++i) {
        const TDateTime t = pass.DateUp + SecondsToDays(static_cast<double>(i));
        const double jd = JulianDateOfDateTime(t);
        Tvector4 pos{}, vel{};
        if (!computer.SGP_Compute(elem, jd, pos, vel)) continue;
        TSatComputer::Convert_Sat_State(pos, vel);
        Tvector4 altaz{}, radec{}, sun{};
        bool visible = false;
        computer.Calculate_ALTAZ(pos, vel, observer, jd, true, altaz, visible);
        computer.Calculate_RADec(pos, vel, observer, jd, true, radec, visible);
        TSatComputer::Calculate_Solar_Position(jd, sun);
        double depth = 0.0;
        const bool eclipsed = TSatComputer::Sat_Eclipsed(pos, sun, depth);
        const double az = altaz[0], el = altaz[1], ra = radec[0], dec = radec[1];
        // The site's longitude is already positive towards the west, so it is wrapped without a
        // change of sign.
        const double ha = HourAngle(t, TWestLongitude{site.Longitude}, ra);

        // The dot's radius is Round(i / n) + 1. With n = 300, second 150 gives 0.5, which rounds
        // to the even 0 and so to radius 1; second 151 gives radius 2.
        if (el > 0)
            details.Dots.push_back(TChartDot{az, el, eclipsed,
                                             static_cast<int>(RoundEven(static_cast<double>(i) / static_cast<double>(n))) + 1});
        if (i == n / 2) details.SunMarkerTime = t;

        std::string line(450, ' ');
        if (i == -1) {
            for (const auto& c : kColumns) PutTextAtColumn(line, c.header, c.column);
            details.Legend = Trimmed(line);
        } else {
            if (i == 0) {
                details.AHStart = Formatted("%1.1f H", RadToHours(ha));
                details.ELVStart = Formatted("%1.1f °", el * kRadToDeg);
                details.AZStart = Formatted("%1.1f °", az * kRadToDeg);
            }
            if (i >= 1) {
                const std::string cells[] = {
                    DetailDateText(t),
                    std::to_string(i),
                    Formatted("%1.3f", az * kRadToDeg),
                    Formatted("%1.3f", el * kRadToDeg),
                    Formatted("%1.6f", (az - prevAz) * kRadToDeg),
                    Formatted("%1.6f", (el - prevEl) * kRadToDeg),
                    RadToHMSTextInt(ra),
                    RadToDMSTextInt(dec),
                    Formatted("%1.6f", AngleDiffPi(ra, prevRA) * kRadToDeg),
                    Formatted("%1.6f", AngleDiffPi(dec, prevDec) * kRadToDeg),
                    Formatted("%1.6f", AngularDistance(prevAz, prevEl, az, el) * kRadToDeg),
                    eclipsed ? "Oui" : "Non",
                    Formatted("%1.3f", RadToHours(ha)),
                    Formatted("%1.8f", pos[0]),
                    Formatted("%1.8f", pos[1]),
                    Formatted("%1.8f", pos[2]),
                    Formatted("%1.8f", pos[3])};
                for (std::size_t c = 0; c < std::size(kColumns); ++c)
                    PutTextAtColumn(line, cells[c], kColumns[c].column);
                details.Lines.push_back(Trimmed(line));
            }
            if (i == n) {
                details.AHEnd = Formatted("%1.1f H", RadToHours(ha));
                details.AZEnd = Formatted("%1.1f °", az * kRadToDeg);
                details.ELVEnd = Formatted("%1.1f °", el * kRadToDeg);
            }
        }
        // Kept for header and label seconds too, since the row at second 1 takes its differences
        // from second 0.
        prevAz = az;
        prevEl = el;
        prevRA = ra;
        prevDec = dec;
    }
    for (const auto& l : elem.RawTLE) details.Lines.push_back(l.str());
    details.Lines.push_back("TLE DATE considered (UTC) : " + FriendlyDateTimeText(elem.DateTLE));
    return details;
}

// The radius depends on the width alone. An image 800 wide gives Mx 400 and Radius 360, which
// leaves 40 pixels on the left and right.
TSkyChartGeometry TSkyChartGeometry::ForImage(int width, int height) {
    return TSkyChartGeometry{width / 2, height / 2, static_cast<int>(RoundEven(0.45 * width))};
}

std::pair<int, int> SkyChartPoint(const TSkyChartGeometry& chart, double azimuth, double elevation) {
    // The horizon falls on the rim and the zenith at the centre. With centre (400, 400) and Radius
    // 360, azimuth 90° at elevation 60° has r = 180 and lands at (220, 400), to the left. A
    // negative elevation would land on its positive twin, as the cosine is even.
    const double r = chart.Radius * std::cos(elevation);
    return {static_cast<int>(RoundEven(chart.Mx - r * std::sin(azimuth))),
            static_cast<int>(RoundEven(chart.My - r * std::cos(azimuth)))};
}

double GradientLevel(double x) {
    const double g = -0.000125004 + 0.41072 * x - 8.06457 * x * x + 56.35665 * std::pow(x, 3) -
                     186.34058 * std::pow(x, 4) + 316.23755 * std::pow(x, 5) - 267.16539 * std::pow(x, 6) +
                     89.58299 * std::pow(x, 7);
    // The polynomial slightly overshoots both ends, about −0.0001 at x = 0 and 1.017 at x = 1; the
    // clamp keeps the grey level within one byte.
    return std::clamp(g, 0.0, 1.0);
}

std::uint32_t GradientColor(int n, int radius) {
    // The cast avoids an integer division, which would give 0 for every n below radius. A radius
    // of 0 or less gives black.
    const double g = radius > 0 ? GradientLevel(static_cast<double>(n) / radius) : 0.0;
    const auto b = static_cast<std::uint32_t>(RoundEven(255.0 * g));
    return (b << 16) | (b << 8) | b;
}

}  // namespace zarvik
