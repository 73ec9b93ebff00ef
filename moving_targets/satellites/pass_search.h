#pragma once
// The pass search of the satellite selector: every 6 s of a search window the
// satellite is placed in the site's sky; a pass opens one sample after a
// candidate sample above the minimum height (with the Sun inside its window
// at that candidate) once the satellite climbs higher, and closes at the first
// sample below the minimum height again. Also the texts of the pass list.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "foundations/records/drive_records.h"
#include "moving_targets/satellites/sat_computer.h"
#include "moving_targets/satellites/tle_elements.h"

namespace zarvik {

// The observing site of the selector: latitude (rad), longitude (rad, positive
// towards the WEST) and height (m).
struct TSatelliteSite {
    double Latitude = 0.0;
    double Longitude = 0.0;
    double Altitude = 0.0;
};

// A satellite computer placed at the site (east-positive degrees, as it takes them).
void PlaceSatComputer(TSatComputer& computer, const TSatelliteSite& site);

// One pass found by the search.
struct TPassageSat {
    std::int32_t Index = 0;       // 1 for the first found
    double AltkmUp = 0.0;         // altitude (km) at the highest sample
    TDateTime DateUp = 0.0;       // UTC of the sample that opened the pass
    double AZUp = 0.0;            // azimuth (rad) at DateUp
    TDateTime DateDown = 0.0;     // UTC of the first sample below the minimum height again
    double AZDwn = 0.0;           // azimuth (rad) at DateDown
    TDateTime DateMax = 0.0;      // UTC of the highest sample
    double MaxElv = 0.0;          // highest elevation (rad)
    double MaxAz = 0.0;           // azimuth (rad) at the highest sample
    double Speedmax = 0.0;        // apparent angular speed (rad/s) at the highest sample
    bool GoesDown = false;        // the pass ended inside the window
    bool EclipseSat = false;      // in the Earth's shadow at the highest sample
    double SunElv = 0.0;          // Sun's elevation (rad) at the highest sample
    double Duree = 0.0;           // DateDown − DateUp (days); 1e50 without an end
    bool Checked = false;
};
using TAPassageSat = std::vector<TPassageSat>;

// Items of the search-window list, in order.
inline constexpr std::array<const char*, 15> kSearchWindowItems = {
    "6 h", "12 h", "1 J", "2 J", "3 J", "5 J", "7 J", "15 J", "1 Mois", "2 Mois", "3 Mois", "4 Mois", "5 Mois",
    "6 Mois", "1 An"};
// Hours of the search window by item index; no (or an unknown) item gives 24.
double WindowHours(int itemIndex);

struct TPassSearchSettings {
    TDateTime Start = 0.0;          // t₀, UTC
    double WindowHours = 24.0;      // H
    double MinElevationDeg = 10.0;  // Hmin
    double SunMinDeg = -90.0;       // Sun window (Smin, Smax]
    double SunMaxDeg = 90.0;
};

// Progress of a search: Percent is called before every 120th sample with
// k/N × 100; a false return cancels the search. PassFound is called with the
// count each time a pass opens.
struct TPassSearchProgress {
    std::function<bool(double percent)> Percent;
    std::function<void(int count)> PassFound;
};

struct TPassSearchResult {
    TAPassageSat Passes;
    bool Cancelled = false;
    int Samples = 0;  // samples evaluated (failed propagations included)
    bool Decayed = false;  // the set decayed in the window: the search stopped at that sample
};

// The search over N = Round(H/24 × 14400) + 1 samples. Samples whose
// propagation fails are skipped without touching the search state, except
// when the model says the set has decayed (after its epoch): there the
// search ends, with Decayed set. The Sun's elevation is computed only where
// it is used: at a candidate, at the opening sample and, with the shadow,
// once at the pass's highest sample (when the pass ends, or the search).
TPassSearchResult SearchPasses(const TElemSat& elem, const TSatelliteSite& site, const TPassSearchSettings& settings,
                               const TPassSearchProgress* progress = nullptr);

// "Nbre de passages trouvés : %d", in the interface language.
std::string PassCountText(int count);
// "Aucun passage sur les prochain(s) : %s !", in the interface language.
std::string NoPassText(const std::string& windowText);
// What the selector says of a set the model finds decayed within the window,
// in the interface language.
std::string DecayedSetText();

// Texts of the selector's lists and labels.
namespace selector {

// Duration in days: "1.5  jour(s)", "Maintenant" for exactly 0, "???" for a
// negative value or one second or less.
std::string DurationText(double days);
// Sixteen-point compass name of an azimuth in degrees; "?" outside [0, 360).
std::string CompassPointText(double azimuthDeg);
// Arcseconds per second as "… °/sec", "… '/sec" or "… ''/sec", 4 significant digits.
std::string AngularSpeedText(double arcsecPerSecond);

// The caption and twelve sub-items of one row of the pass list; fills Duree.
std::array<std::string, 13> PassListRow(TPassageSat& pass);
inline constexpr std::array<const char*, 13> kPassListHeaders = {
    "N°", "Durée du passage (min)", "Haut. Soleil (°)", "Date 1er visibilité (TU)", "Azimut (°)",
    "Date hauteur max (TU)", "Hauteur max (°)", "Azimut max (°)", "Vitesse (h. max)", "Eclipsé", "Altitude (km)",
    "Date disparition (TU)", "Azimut (°)"};
// "Passage <DateUp>  dans  <duration>" or "Passage <DateUp> est déjà passé !".
std::string PassTimingText(const TPassageSat& pass, TDateTime now);

}  // namespace selector
}  // namespace zarvik
