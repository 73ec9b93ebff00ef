/*
 * Searches a time window for the passes of a satellite over a site and words the results for the
 * selector. SearchPasses walks the window in fixed steps, and each sample is propagated, converted
 * to the site's sky and fed to a small state machine that goes from idle to candidate to open pass
 * and back. The passes it collects are then turned into text by the selector functions.
 * PassListRow also stores the duration in the pass it is given, so it needs a pass it can modify.
 */
#include "moving_targets/satellites/pass_search.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/ephemeris/ephemerids.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/settings/friendly_texts.h"
#include "moving_targets/satellites/sgp_time.h"
#include "platform/ui_text.h"

namespace zarvik {

namespace {

constexpr double kSamplesPerDay = 14400.0;  // one every 6 s
constexpr int kProgressEvery = 120;         // 12 minutes of window

constexpr TPrintfText& Formatted = PrintfText;

}  // namespace

void PlaceSatComputer(TSatComputer& computer, const TSatelliteSite& site) {
    // The sign flip turns the west-positive longitude into the east-positive one: 0.1 rad west is
    // passed as about −5.73°.
    computer.SetObservingPlace(site.Latitude * kRadToDeg, -site.Longitude * kRadToDeg, site.Altitude, "");
}

double WindowHours(int itemIndex) {
    // The size is tied to the item list, so a surplus value does not compile, but a missing one
    // would silently become 0. The year is 8763.84 h, or 365.16 days; 2 to 6 months are multiples
    // of its twelfth, 730.32 h, while 1 month is a flat 720 h.
    static constexpr std::array<double, kSearchWindowItems.size()> hours = {
        6, 12, 24, 48, 72, 120, 168, 360, 720, 1460.64, 2190.96, 2921.28, 3651.6, 4381.92, 8763.84};
    if (itemIndex < 0 || itemIndex >= static_cast<int>(hours.size())) return 24.0;
    return hours[static_cast<std::size_t>(itemIndex)];
}

// The search's texts are shown to the operator, in the interface language.
constexpr const char* kPassSearchTexts = "zarvik::SatellitePassSearch";

std::string PassCountText(int count) {
    // QT_TRANSLATE_NOOP only marks the French text for extraction; the lookup happens in this
    // call. The context literal in the macro must therefore stay equal to kPassSearchTexts, or the
    // translation is not found.
    return platform::uiFormat(kPassSearchTexts,
                              QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "Nbre de passages trouvés : %1"),
                              {std::to_string(count)});
}

std::string NoPassText(const std::string& windowText) {
    return platform::uiFormat(kPassSearchTexts,
                              QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "Aucun passage sur les prochain(s) : %1 !"),
                              {windowText});
}

std::string DecayedSetText() {
    return platform::uiText(kPassSearchTexts,
                            QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch",
                                              "Satellite retombé : ses éléments donnent sa rentrée dans l'atmosphère "
                                              "au cours de la période de recherche, aucun passage au-delà !"));
}

// With a minimum of 10°, elevations of 9, 11, 12, 15, 13 and 9 run as follows: 11 becomes the
// candidate, 12 opens the pass and sets DateUp, 15 is the maximum, and the last 9 closes it and
// sets DateDown.
TPassSearchResult SearchPasses(const TElemSat& elem, const TSatelliteSite& site, const TPassSearchSettings& settings,
                               const TPassSearchProgress* progress) {
    TPassSearchResult result;
    TSatComputer computer;
    PlaceSatComputer(computer, site);
    const Tvector4 observer = computer.Obs_geodetic();
    const double hminRad = settings.MinElevationDeg * kDegToRad;
    // A 24 h window gives n = 14400, and the loop runs from 0 to n inclusive, which makes 14401
    // samples.
    const long long n = std::llround(std::nearbyint(settings.WindowHours / 24.0 * kSamplesPerDay));

    // The Sun's elevation (degrees) at one instant; empty when it cannot be computed.
    auto sunElevationDeg = [&](TDateTime t) -> std::optional<double> {
        const auto e = SunElevation(t, site.Longitude, site.Latitude);
        if (!e) return std::nullopt;
        return *e * kRadToDeg;
    };

    // At most one of the two flags is set; with neither, the search is waiting for a sample above
    // the minimum height. A prevTime of −1 means there is no earlier place to measure a speed
    // from.
    bool inPass = false, candidate = false;
    double candidateElevation = 0.0;
    double prevRA = 0.0, prevDec = 0.0, prevTime = -1.0;
    // Points into result.Passes, whose push_back may move the elements, so it is taken again after
    // each push and refers to the latest pass only.
    TPassageSat* current = nullptr;

    // The Sun and the shadow at the highest sample are worked out once the
    // pass's maximum is known: a slow climb (a 12-hour orbit's hours-long
    // pass) makes a new maximum of nearly every sample, and the Sun's place
    // costs more than the satellite's.
    bool maxPending = false;
    Tvector4 maxPos{};
    double maxJd = 0.0;
    // Runs when a pass closes and once more after the loop, which cancelling and decay also reach;
    // the flag makes a repeated call do nothing. If the Sun's elevation cannot be computed, SunElv
    // keeps the value of the opening sample.
    auto settleMaximum = [&] {
        if (!maxPending || current == nullptr) return;
        Tvector4 sun{};
        TSatComputer::Calculate_Solar_Position(maxJd, sun);
        double depth = 0.0;
        current->EclipseSat = TSatComputer::Sat_Eclipsed(maxPos, sun, depth);
        if (const auto e = sunElevationDeg(current->DateMax)) current->SunElv = *e * kDegToRad;
        maxPending = false;
    };

    for (long long k = 0; k <= n; ++k) {
        // The first call comes at k = 0 with 0 %. The last may fall short of 100, because n need
        // not be a multiple of 120. Passes found before a cancel stay in the result.
        if (progress && progress->Percent && k % kProgressEvery == 0) {
            const double percent = n > 0 ? static_cast<double>(k) / static_cast<double>(n) * 100.0 : 100.0;
            if (!progress->Percent(percent)) {
                result.Cancelled = true;
                break;
            }
        }
        // Worked out from k rather than by adding a step each turn, so rounding errors do not pile
        // up over a long window.
        const TDateTime t = settings.Start + static_cast<double>(k) / kSamplesPerDay;
        ++result.Samples;
        const double jd = JulianDateOfDateTime(t);
        Tvector4 pos{}, vel{};
        if (!computer.SGP_Compute(elem, jd, pos, vel)) {
            // Drag only takes a decayed set further down: no later sample
            // can be a place of it.
            const Sgp4Error error = computer.LastError();
            // Before the epoch the same errors only skip the sample, since later samples move
            // towards the epoch and may still succeed.
            if ((error == Sgp4Error::Decayed || error == Sgp4Error::MeanEccentricity) && jd >= elem.julian_epoch) {
                result.Decayed = true;
                break;
            }
            continue;
        }
        TSatComputer::Convert_Sat_State(pos, vel);
        Tvector4 altaz{}, radec{};
        bool visible = false;
        computer.Calculate_ALTAZ(pos, vel, observer, jd, true, altaz, visible);
        computer.Calculate_RADec(pos, vel, observer, jd, true, radec, visible);
        const double az = altaz[0], el = altaz[1], ra = radec[0], dec = radec[1];
        // A NaN would make the comparisons below false and then be stored as the previous place,
        // spoiling the next speed.
        if (!std::isfinite(az) || !std::isfinite(el) || !std::isfinite(ra) || !std::isfinite(dec)) continue;

        auto altitudeKm = [&](double fallback) {
            Tvector4 geo{};
            return computer.Calculate_LatLonAlt(pos, jd, geo) ? geo[2] : fallback;
        };

        // Only the sample that may become the candidate enters this branch; the others go to the
        // else part, which can open, follow or close a pass.
        if (el > settings.MinElevationDeg * kDegToRad && !inPass && !candidate) {
            const auto sun = sunElevationDeg(t);
            // The Sun is tested only here, so a pass already open goes on when the Sun leaves its
            // window. A sample that fails the test leaves the search idle, and the next one above
            // the minimum is tried afresh.
            if (sun && settings.SunMinDeg < *sun && *sun <= settings.SunMaxDeg) {
                candidate = true;
                candidateElevation = el;
            }
        } else {
            std::optional<double> sunHere;  // computed once per sample at most
            auto sunRad = [&](double fallback) {
                if (!sunHere) sunHere = sunElevationDeg(t).value_or(fallback * kRadToDeg);
                return *sunHere * kDegToRad;
            };
            if (candidate && !inPass) {
                // The climb must be strict. An equal elevation leaves the candidate waiting and a
                // lower one drops it, so a satellite that is already setting when the window
                // starts opens no pass.
                if (el > candidateElevation) {
                    TPassageSat pass;
                    pass.Index = static_cast<std::int32_t>(result.Passes.size() + 1);
                    pass.AltkmUp = altitudeKm(0.0);
                    pass.DateUp = t;
                    pass.AZUp = az;
                    // Starting at 0 lets the block below take this same sample as the first
                    // maximum, which also fills AltkmUp, MaxAz and DateMax.
                    pass.MaxElv = 0.0;
                    pass.SunElv = sunRad(0.0);
                    result.Passes.push_back(pass);
                    current = &result.Passes.back();
                    candidate = false;
                    inPass = true;
                    // Makes the speed at the opening sample 0; the next higher sample replaces it
                    // with a measured one.
                    prevTime = -1.0;
                    if (progress && progress->PassFound) progress->PassFound(pass.Index);
                } else if (el < candidateElevation) {
                    candidate = false;
                }
            }
            if (inPass) {
                if (el > current->MaxElv) {
                    current->AltkmUp = altitudeKm(current->AltkmUp);
                    current->MaxElv = el;
                    current->MaxAz = az;
                    // The mean speed since the last good sample. The elapsed time is measured, not
                    // assumed: it is 6 s as a rule but 12 s after one skipped sample, so 0.06 rad
                    // over 6 s gives 0.01 rad/s.
                    current->Speedmax =
                        prevTime == -1.0 ? 0.0 : AngularDistance(prevRA, prevDec, ra, dec) / DaysToSeconds(t - prevTime);
                    current->DateMax = t;
                    maxPending = true;
                    maxPos = pos;
                    maxJd = jd;
                }
                // A sample exactly at the minimum height neither opens nor closes a pass, as both
                // tests are strict. Times are not interpolated between samples, so without skipped
                // samples DateDown comes at most 6 s after the true crossing.
                if (el < hminRad) {
                    settleMaximum();
                    current->GoesDown = true;
                    current->DateDown = t;
                    current->AZDwn = az;
                    inPass = false;
                }
            }
        }
        prevRA = ra;
        prevDec = dec;
        prevTime = t;
    }
    settleMaximum();  // a pass still open at the end
    return result;
}

namespace selector {

namespace {
// A figure and its unit, in the interface language.
std::string CountOf(double value, const char* frenchTemplate) {
    return platform::uiFormat(kPassSearchTexts, frenchTemplate, {Formatted("%1.1f", value)});
}
std::string Shown(const char* french) { return platform::uiText(kPassSearchTexts, french); }
}  // namespace

std::string DurationText(double d) {
    if (d > 365.25) return CountOf(d / 365.25, QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "%1  année(s)"));
    if (d > 31) return CountOf(d / 31, QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "%1  mois"));
    if (d > 1) return CountOf(d, QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "%1  jour(s)"));
    const double h = 24 * d;
    if (h > 1) return CountOf(h, QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "%1  heure(s)"));
    const double m = 60 * h;
    if (m > 1) return CountOf(m, QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "%1  minute(s)"));
    const double s = 60 * m;
    if (s > 1) return CountOf(s, QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "%1  seconde(s)"));
    if (s == 0) return Shown(QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "Maintenant"));
    return "???";
}

std::string CompassPointText(double a) {
    // The sixteen points, in the interface language.
    static constexpr std::array<const char*, 16> names = {
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "N"),
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "NNE"),
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "NE"),
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "EEN"),
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "E"),
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "EES"),
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "SE"),
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "SSE"),
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "S"),
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "SSO"),
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "SO"),
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "OOS"),
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "O"),
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "OON"),
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "NO"),
        QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "NNO")};
    // Written as a negated range so that a NaN also ends up as "?".
    if (!(a >= 0.0 && a < 360.0)) return "?";
    // North is the one sector that straddles 0°, so it is tested as two halves before the loop.
    if (a < 11.25 || a >= 348.75) return Shown(names[0]);
    // Point i covers 11.25° on each side of 22.5 × i, with the lower limit included. For 100°, i =
    // 4 spans 78.75 to 101.25 and gives "E".
    for (int i = 1; i <= 15; ++i)
        if (22.5 * (i - 1) + 11.25 <= a && a < 22.5 * i + 11.25) return Shown(names[static_cast<std::size_t>(i)]);
    return "?";
}

std::string AngularSpeedText(double v) {
    // Above 3600 arcseconds the figure is in degrees, and up to 60 it stays in arcseconds: 7200
    // shows 2 °/sec and 1800 shows 30 '/sec. The limits look at the size only, so the sign is
    // kept.
    if (std::fabs(v) > 3600) return FormatFloatGeneral(v / 3600, 4) + " °/sec";
    if (std::fabs(v) <= 60) return FormatFloatGeneral(v, 4) + " ''/sec";
    return FormatFloatGeneral(v / 60, 4) + " '/sec";
}

// The cells follow the order of kPassListHeaders, so a change to one needs the same change in the
// other.
std::array<std::string, 13> PassListRow(TPassageSat& p) {
    auto azimuthText = [](double az) {
        const double deg = az * kRadToDeg;
        // The compass point is chosen from the unrounded angle: 359.7° reads "360 (N)", although a
        // value of 360 itself would give "?".
        return Formatted("%1.0f", deg) + " (" + CompassPointText(deg) + ")";
    };
    std::array<std::string, 13> row;
    row[0] = std::to_string(p.Index);
    if (p.GoesDown) {
        p.Duree = p.DateDown - p.DateUp;
        row[1] = DurationText(p.Duree);
    } else {
        // Far longer than any search window, so a pass without an end compares as longer than one
        // that ended. Its text in row[1] is reused below for the missing end date and azimuth.
        p.Duree = 1e50;
        row[1] = Shown(QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "N/D"));
    }
    row[2] = Formatted("%1.0f", p.SunElv * kRadToDeg);
    row[3] = FriendlyDateTimeText(p.DateUp);
    row[4] = azimuthText(p.AZUp);
    row[5] = FriendlyDateTimeText(p.DateMax);
    row[6] = Formatted("%1.0f", p.MaxElv * kRadToDeg);
    row[7] = azimuthText(p.MaxAz);
    row[8] = AngularSpeedText(RadToArcsec(p.Speedmax));
    row[9] = Shown(p.EclipseSat ? QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "Oui") : QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "Non"));
    row[10] = Formatted("%1.0f", p.AltkmUp);
    row[11] = p.GoesDown ? FriendlyDateTimeText(p.DateDown) : row[1];
    row[12] = p.GoesDown ? azimuthText(p.AZDwn) : row[1];
    return row;
}

std::string PassTimingText(const TPassageSat& pass, TDateTime now) {
    // Only DateUp is compared, so the wording changes at the start of the pass and not at its end.
    // DurationText therefore receives a positive difference here.
    if (pass.DateUp > now)
        return platform::uiFormat(kPassSearchTexts, QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "Passage %1  dans  %2"),
                                  {FriendlyDateTimeText(pass.DateUp), DurationText(pass.DateUp - now)});
    return platform::uiFormat(kPassSearchTexts, QT_TRANSLATE_NOOP("zarvik::SatellitePassSearch", "Passage %1 est déjà passé !"), {FriendlyDateTimeText(pass.DateUp)});
}

}  // namespace selector
}  // namespace zarvik
