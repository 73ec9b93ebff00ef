#pragma once
// The trajectory of a chosen pass for the command thread's satellite loop:
// one sample every 0.25 s from the pass's opening, with its apparent place,
// hour angle, pier side and rates.
#include <string>
#include <vector>

#include "foundations/records/mount_records.h"
#include "platform/ui_text.h"
#include "moving_targets/satellites/pass_search.h"
#include "moving_targets/satellites/selector_files.h"

namespace zarvik {

struct TTrajectoryOptions {
    // The trajectory starts 60 s after Now0 instead of at the pass (test and
    // rehearsal); the right ascensions are moved so the hour angles stay.
    bool TestMode = false;
    // Pointing-model corrections: not available, refused on every mount.
    bool PointingModel = false;
};

enum class TTrajectoryOutcome {
    Built,    // Samples holds the trajectory
    NoPass,   // no chosen pass, or one without an end: nothing to follow
};

// Shown through platform::uiText (kTrajectoryTexts): in the interface language.
inline constexpr char kTrajectoryTexts[] = "zarvik::SatelliteTrajectory";
inline constexpr char kNoPassSelectedText[] =
    QT_TRANSLATE_NOOP("zarvik::SatelliteTrajectory", "Aucun passage de satellite selectionné !");
inline constexpr char kFeatureNotImplementedText[] = "FATAL : FEATURE NOT IMPLEMENTED !!";

// Builds the trajectory of pass (null: none chosen) into samples. NoPass
// (also for a pass under half a second, which has no sample) empties samples. N = 4 × Round(duration in s) samples (halves to even) for
// k = 0 … N − 1. A sample's rates are those of the quarter second that
// follows it (the loop holds them until the next sample), from its place to
// the next one's; the place at k = N only gives the last sample its rates. A
// sample whose propagation fails is stored with Valid false and its other
// fields zero, and the sample before it takes its rates (still over one step)
// to the next place that was computed.
// Throws std::runtime_error(kFeatureNotImplementedText) when the pointing-model
// option is on (samples then holds N zeroed elements).
TTrajectoryOutcome BuildTrajectory(const TElemSat& elem, const TSatelliteSite& site, const TPassageSat* pass,
                                   const TTrajectoryOptions& options, TDateTime now0,
                                   TASatelliteTrackingStruc& samples);

}  // namespace zarvik

namespace zarvik {

// Everything the trajectory button does, in its order: the build, the
// prediction file, then the loop settings (stored in every case that gets
// that far).
struct TTrajectoryRequest {
    const TElemSat* Elements = nullptr;
    TSatelliteSite Site;
    const TPassageSat* Pass = nullptr;  // the chosen pass, if any
    TTrajectoryOptions Options;
    TDateTime Now0 = 0.0;
    std::string SatelliteName;           // OutNameSat
    std::string Legend;                  // header line of the pass details
    std::vector<std::string> Details;    // the detail lines of the chosen pass
    std::string PassesFolder;            // where the prediction file goes
    TSatelliteLoopSettings LoopSettings;
};

struct TTrajectoryResult {
    TTrajectoryOutcome Outcome = TTrajectoryOutcome::NoPass;
    TASatelliteTrackingStruc Samples;    // what was built, also when an error stopped the build
    std::vector<std::string> ErrorBoxes; // texts to show, in order
    bool Close = false;                  // the dialog closes with OK; false: it stays open
    std::string PredictionPath;          // the file written, empty when none
};

// The error box after a failed build: "Erreur de construction de trajectoire : " + text. The boxes' texts
// are in the interface language.
TTrajectoryResult RunTrajectoryBuild(const TTrajectoryRequest& request);

}  // namespace zarvik
