#include "moving_targets/satellites/pass_trajectory.h"

#include <cmath>
#include <stdexcept>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "moving_targets/satellites/sgp_time.h"

namespace zarvik {

namespace {
constexpr double kStepSeconds = 0.25;
constexpr double kTestLeadSeconds = 60.0;
// Change per second of an angle from cur to next over one step.
double Rate(double cur, double next) { return AngleDiffPi(next, cur) / kStepSeconds; }
}  // namespace

TTrajectoryOutcome BuildTrajectory(const TElemSat& elem, const TSatelliteSite& site, const TPassageSat* pass,
                                   const TTrajectoryOptions& options, TDateTime now0,
                                   TASatelliteTrackingStruc& samples) {
    samples.clear();
    if (pass == nullptr || !pass->GoesDown) return TTrajectoryOutcome::NoPass;

    TSatComputer computer;
    PlaceSatComputer(computer, site);
    const Tvector4 observer = computer.Obs_geodetic();
    const long long n = 4 * std::llround(std::nearbyint(DaysToSeconds(pass->DateDown - pass->DateUp)));
    if (n <= 0) return TTrajectoryOutcome::NoPass;  // under half a second: nothing to follow
    samples.assign(static_cast<std::size_t>(n), TSatelliteTrackingStruc{});
    if (options.PointingModel) throw std::runtime_error(kFeatureNotImplementedText);

    // Each sample's rates are the change from its place to the next one,
    // over the quarter second the loop holds them: one place more than
    // samples gives the last its rates. A sample whose next place cannot be
    // computed takes its rates to the place after.
    TSatelliteTrackingStruc* pending = nullptr;
    for (long long k = 0; k <= n; ++k) {
        const double offset = SecondsToDays(static_cast<double>(k) * kStepSeconds);
        const TDateTime t = pass->DateUp + offset;
        const TDateTime testDate = now0 + SecondsToDays(kTestLeadSeconds) + offset;
        const double jd = JulianDateOfDateTime(t);
        Tvector4 pos{}, vel{};
        if (!computer.SGP_Compute(elem, jd, pos, vel)) {
            if (k < n) samples[static_cast<std::size_t>(k)].Valid = false;
            continue;
        }
        TSatComputer::Convert_Sat_State(pos, vel);
        Tvector4 altaz{}, radec{}, sun{};
        bool visible = false;
        computer.Calculate_ALTAZ(pos, vel, observer, jd, true, altaz, visible);
        TSatComputer::Calculate_Solar_Position(jd, sun);
        double depth = 0.0;
        const bool eclipsed = TSatComputer::Sat_Eclipsed(pos, sun, depth);
        computer.Calculate_RADec(pos, vel, observer, jd, true, radec, visible);
        const double az = altaz[0], el = altaz[1], dec = radec[1];
        double ra = radec[0];
        // A test pass keeps the true pass's hour angles (and so its pier
        // sides and its side of the meridian): its right ascensions move by
        // the sidereal turn of the lead from the true instant to the test one.
        if (options.TestMode) {
            ra += kTwoPi * kSiderealPerSolar * (testDate - t);
            NormalizeAngle2Pi(ra);
        }
        if (pending) {
            TSatelliteTrackingStruc& p = *pending;
            p.SpeedTot = AngularDistance(p.Azimuth, p.Elevation, az, el) / kStepSeconds;
            p.SpeedRA = Rate(p.RA_App, ra);
            p.SpeedDEC = Rate(p.DEC_App, dec);
            p.SpeedAZ = Rate(p.Azimuth, az);
            p.SpeedELV = Rate(p.Elevation, el);
            pending = nullptr;
        }
        if (k < n) {
            TSatelliteTrackingStruc& s = samples[static_cast<std::size_t>(k)];
            s.DateJDD = jd;
            s.DateUTC = options.TestMode ? testDate : t;
            s.SecFrom0 = offset;
            s.SecFrom0Applied = -1.0;
            s.Azimuth = az;
            s.Elevation = el;
            s.RA_App = ra;
            s.DEC_App = dec;
            s.AH = HourAngle(t, TWestLongitude{site.Longitude}, radec[0]);
            s.POMEnable = false;
            s.RA_App_POM_inv = 0.0;
            s.DEC_App_POM_inv = 0.0;
            s.Valid = true;
            s.Eclipsed = eclipsed;
            s.SidePier = GermanSideForHourAngle(s.AH);
            pending = &s;
        }
    }
    return TTrajectoryOutcome::Built;
}

}  // namespace zarvik

namespace zarvik {

TTrajectoryResult RunTrajectoryBuild(const TTrajectoryRequest& request) {
    TTrajectoryResult result;
    try {
        if (request.Pass == nullptr || !request.Pass->GoesDown || request.Elements == nullptr) {
            result.Outcome = TTrajectoryOutcome::NoPass;
            result.ErrorBoxes.push_back(platform::uiText(kTrajectoryTexts, kNoPassSelectedText));
        } else {
            result.Outcome = BuildTrajectory(*request.Elements, request.Site, request.Pass, request.Options,
                                             request.Now0, result.Samples);
            if (result.Outcome == TTrajectoryOutcome::NoPass) {
                result.ErrorBoxes.push_back(platform::uiText(kTrajectoryTexts, kNoPassSelectedText));
            } else {
                try {
                    const std::string name = PredictionFileName(request.SatelliteName, result.Samples[0].DateUTC);
                    result.PredictionPath = WritePredictionFile(
                        request.PassesFolder, name,
                        PredictionFileLines(request.Legend, request.Details, request.Options.PointingModel));
                } catch (const std::exception& e) {
                    result.ErrorBoxes.emplace_back(e.what());  // the trajectory still goes to the mount
                }
            }
        }
        StoreSatelliteLoopSettings(request.LoopSettings);
        result.Close = true;
    } catch (const std::exception& e) {
        result.ErrorBoxes.push_back(platform::uiFormat(
            kTrajectoryTexts, QT_TRANSLATE_NOOP("zarvik::SatelliteTrajectory", "Erreur de construction de trajectoire : %1"),
            {e.what()}));
        result.Close = false;
    }
    return result;
}

}  // namespace zarvik
