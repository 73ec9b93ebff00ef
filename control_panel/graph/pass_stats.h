#pragma once
// The end-of-pass statistics: four graph windows showing how well the mount
// followed a satellite pass, from the pass log of the satellite loop (the
// first and last five samples left out): tracking errors against time, the
// loop's terms for each axis against time, and the error in the image plane.
#include <string>
#include <vector>

#include "control_panel/graph/graph_canvas.h"
#include "foundations/records/satellite_pass_log.h"

namespace zarvik {

class TGraphexForm;

// One window's contents, free of widgets.
struct TPassStatsCurve {
    std::vector<double> y;
    std::string legend;
    TGraphColor colour = clGraphBlack;
};
struct TPassStatsWindow {
    int left = 0, top = 0;
    std::vector<double> x;
    std::vector<TPassStatsCurve> curves;
    bool linked = false;
    std::string xTitle, yTitle, title;
};

// The samples shown: indices 5 to L - 6, at most 1400 of them taken evenly
// (first and last kept).
std::vector<int> PassStatsSampleIndices(int logLength);
// The four windows' data, in the order they open.
std::vector<TPassStatsWindow> PassStatsWindows(const TALogTracSatellite& log);

// Builds and shows the four windows (not modal); each then lives on its own.
// Returns them for the caller's information only: they free themselves.
std::vector<TGraphexForm*> ShowSatPassStats(const TALogTracSatellite& Log);
// The end-of-pass call: opens the windows only when the setting asks for it.
void DisplayStatsEndSatellite(bool dispPlotEnd, const TALogTracSatellite& log);

}  // namespace zarvik
