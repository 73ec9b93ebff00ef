#pragma once
// Shared fixtures of the pass tests: the two element sets, the site and the
// start of the reference day.
#include "tests/support/source_path.h"
#include <filesystem>
#include <string>
#include <vector>

#include "foundations/astro/angle_units.h"
#include "moving_targets/satellites/pass_search.h"

namespace zarvik::pass_test {

inline std::filesystem::path Fixture(const char* name) {
    return zarvik_test::SourcePath(__FILE__).parent_path() / "fixtures" / name;
}

// Julian date of 1899-12-30 00:00 UTC, day 0 of a date-time.
inline constexpr double kJulianDateOfDay0 = 2415018.5;
inline TDateTime DateTimeOfJulianDate(double jd) { return jd - kJulianDateOfDay0; }

// 45.5° N, 6° E, 300 m; the window starts on 2008-09-20 at 12:00 UTC.
inline TSatelliteSite Site() { return TSatelliteSite{45.5 * kDegToRad, -6.0 * kDegToRad, 300.0}; }
inline constexpr double kStartJulianDate = 2454730.0;

// "ISS (ZARYA)" or "POLAR TEST" from pass_elements.tle.
TElemSat FixtureElements(const std::string& name);

struct GoldenPass {
    std::string satellite;
    double riseJd, maxJd, setJd, maxElevationDeg, riseRate, setRate, maxSpeed;
};
std::vector<GoldenPass> GoldenPasses();

}  // namespace zarvik::pass_test
