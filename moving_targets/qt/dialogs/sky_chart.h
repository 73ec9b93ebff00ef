#pragma once
// The selector's sky chart: the sky seen from below, north up and east on the
// left, shaded from a black zenith to a white horizon, with the 45° and 60°
// circles, the cardinal labels, the horizon profile, the dots of a pass and
// the Sun.
#include <QImage>

#include <optional>
#include <vector>

#include "moving_targets/satellites/pass_details.h"
#include "moving_targets/satellites/selector_files.h"

namespace zarvik {

inline constexpr int kSkyChartSize = 350;

// The empty chart (with the horizon profile in degrees when given) on image.
void DrawSkyChart(QImage& image, const TThorizonData* profile);
// A pass's dot: filled, maroon when eclipsed, red otherwise.
void DrawChartDot(QImage& image, const TChartDot& dot);
// The Sun at (azimuth, elevation) in radians, drawn only above the horizon.
void DrawSunMarker(QImage& image, double azimuth, double elevation);
// The Sun as seen from the site at t (UTC).
void DrawSunMarkerAt(QImage& image, TDateTime t, const TSatelliteSite& site);

}  // namespace zarvik
