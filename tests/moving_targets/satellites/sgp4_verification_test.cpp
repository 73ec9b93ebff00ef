// The propagator against the published verification cases of the revised
// SGP4 report (WGS-72, improved mode). The two models are the same except
// where the revision departs on purpose from the 1980 report; those cases
// are listed below with the size of the departure as measured here.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "moving_targets/satellites/sat_computer.h"
#include "sgp4_test_support.h"

namespace zarvik {
namespace {

using sgp4_test::ElementsOf;
using sgp4_test::Fixture;

struct VerificationCase {
    int satnum = 0;
    TElemSat elements;
    double start = 0, stop = 0, step = 0;
};

struct ExpectedState {
    double tsince;
    double r[3];  // km
    double v[3];  // km/s
};

struct ExpectedRun {
    int satnum = 0;
    std::vector<ExpectedState> states;
};

std::vector<VerificationCase> ReadCases() {
    std::ifstream in(Fixture("SGP4-VER.TLE"));
    std::vector<VerificationCase> cases;
    std::string line, line1;
    while (std::getline(in, line)) {
        if (line.rfind("1 ", 0) == 0) {
            line1 = line;
        } else if (line.rfind("2 ", 0) == 0) {
            VerificationCase c;
            c.satnum = std::stoi(line1.substr(2, 5));
            c.elements = ElementsOf(std::to_string(c.satnum), line1, line.substr(0, 69));
            std::istringstream times(line.substr(69));
            times >> c.start >> c.stop >> c.step;
            cases.push_back(c);
        }
    }
    return cases;
}

std::vector<ExpectedRun> ReadExpected() {
    std::ifstream in(Fixture("tcppver.out"));
    std::vector<ExpectedRun> runs;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("xx") != std::string::npos) {
            runs.push_back({std::stoi(line), {}});
            continue;
        }
        std::istringstream fields(line);
        ExpectedState s{};
        fields >> s.tsince >> s.r[0] >> s.r[1] >> s.r[2] >> s.v[0] >> s.v[1] >> s.v[2];
        if (fields && !runs.empty()) runs.back().states.push_back(s);
    }
    return runs;
}

// Fresh evaluation of a stored record at tsince minutes, in km and km/s.
std::optional<std::pair<Tvector4, Tvector4>> Propagate(const TElemSat& stored, double tsince) {
    TSatComputer computer;
    TElemSat el = stored;
    Tvector4 pos{}, vel{};
    const bool ok = el.ideep != 0 ? computer.PropagateSDP4(el, tsince, pos, vel)
                                  : computer.PropagateSGP4(el, tsince, pos, vel);
    if (!ok) return std::nullopt;
    TSatComputer::Convert_Sat_State(pos, vel);
    return std::make_pair(pos, vel);
}

// Agreement where neither model departs from the other: the near-earth
// cases agree to a few metres (7.9 m at most), the deep-space ones to a few
// tens of metres (26 m at most).
constexpr double kNearEarthKm = 0.010, kNearEarthKmS = 1e-5;
constexpr double kDeepSpaceKm = 0.050, kDeepSpaceKmS = 2e-5;

// Cases where the revision departs from the 1980 report, from the first
// time concerned, with the largest position difference measured (km).
struct KnownDeparture {
    int satnum;
    double from_tsince;
    double bound_km;
    const char* why;
};

// Measured: the inclination terms account for the Lyddane and low-inclination
// cases (taking them as the revision does brings 4632, 9998, 14128, 20413
// within a year, 23177 and 24208 down to tens of metres).
const KnownDeparture kDepartures[] = {
    {22312, 474.2, 0.29, "revision holds the eccentricity at 1e-6 or more; drag takes it below"},
    {28350, 1080.0, 7.9, "revision holds the eccentricity at 1e-6 or more; drag takes it below"},
    {4632, -1e9, 7.8, "revision applies the lunar-solar periodics with the inclination they perturb"},
    {9998, -1e9, 8.3, "revision applies the lunar-solar periodics with the inclination they perturb"},
    {14128, -1e9, 1.7, "revision applies the lunar-solar periodics with the inclination they perturb"},
    {20413, 1.8e6, 26300.0, "3.5 years from the epoch: the differences grow along the track"},
    {20413, -1e9, 1900.0, "revision applies the lunar-solar periodics with the inclination they perturb"},
    {23177, -1e9, 6.2, "revision applies the lunar-solar periodics with the inclination they perturb"},
    {24208, -1e9, 0.93, "revision applies the lunar-solar periodics with the inclination they perturb"},
    {25954, -1e9, 26.2, "near-equatorial: the periodics take the inclination through 0"},
    {26900, -1e9, 20.0, "near-equatorial: the periodics take the inclination through 0"},
    {28626, -1e9, 5.8, "near-equatorial: the periodics take the inclination through 0"},
    {33335, -1e9, 6.4, "near-equatorial: the periodics take the inclination through 0"},
    {23333, -1e9, 335200.0, "e = 0.97: the report's Newton steps for Kepler's equation fail past about 200 min"},
    {33333, -1e9, 3470.0, "e = 0.995: Kepler's equation as above"},
};

// Times the revision flags as errors (decay below the surface, e ≥ 1, a
// non-positive mean motion) and stops the case: how many of them the report's
// model still evaluates here, and how many it refuses.
struct ErrorTail {
    int satnum;
    int evaluated;
    int refused;
};

const ErrorTail kErrorTails[] = {
    {22312, 48, 0},  // decayed: positions under the surface, not checked by the model
    {28350, 12, 0},  // decayed
    {28872, 2, 0},   // sub-orbital, decayed
    {29141, 1, 0},   // decayed
    {33333, 13, 13},  // e beyond 1 at some times: a failed square root
    {33334, 0, 1441},  // mean motion 1e-5 rev/day: refused at every time
};

// Index in kDepartures of the first entry for this case and time, or -1.
int DepartureFor(int satnum, double tsince) {
    for (int i = 0; i < static_cast<int>(std::size(kDepartures)); ++i)
        if (kDepartures[i].satnum == satnum && tsince >= kDepartures[i].from_tsince) return i;
    return -1;
}

TEST(Sgp4Verification, EveryCaseAtItsListedTimes) {
    const std::vector<VerificationCase> cases = ReadCases();
    const std::vector<ExpectedRun> runs = ReadExpected();
    ASSERT_EQ(cases.size(), 33u);
    ASSERT_EQ(runs.size(), cases.size());
    std::map<int, double> largest_departure;  // by entry of kDepartures
    int compared = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const VerificationCase& c = cases[i];
        ASSERT_EQ(runs[i].satnum, c.satnum);
        // The revision writes the state it had before an error at the first
        // time it cannot evaluate (33334 fails at once): no reference there.
        if (c.satnum == 33334) continue;
        const double tol_r = c.elements.ideep ? kDeepSpaceKm : kNearEarthKm;
        const double tol_v = c.elements.ideep ? kDeepSpaceKmS : kNearEarthKmS;
        for (const ExpectedState& s : runs[i].states) {
            SCOPED_TRACE("case " + std::to_string(c.satnum) + " at " + std::to_string(s.tsince) + " min");
            const auto state = Propagate(c.elements, s.tsince);
            ASSERT_TRUE(state.has_value());
            double dr = 0, dv = 0;
            for (int k = 0; k < 3; ++k) {
                dr += std::pow(state->first[k] - s.r[k], 2);
                dv += std::pow(state->second[k] - s.v[k], 2);
            }
            dr = std::sqrt(dr);
            dv = std::sqrt(dv);
            if (const int d = DepartureFor(c.satnum, s.tsince); d >= 0) {
                EXPECT_LE(dr, kDepartures[d].bound_km) << kDepartures[d].why;
                largest_departure[d] = std::max(largest_departure[d], dr);
            } else {
                EXPECT_LE(dr, tol_r);
                EXPECT_LE(dv, tol_v);
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 650);
    // Every listed departure still shows: a bound that no longer applies is
    // to be struck from the list, not kept as slack.
    for (int d = 0; d < static_cast<int>(std::size(kDepartures)); ++d) {
        EXPECT_GT(largest_departure[d], 0.5 * kDepartures[d].bound_km) << kDepartures[d].satnum;
    }
}

TEST(Sgp4Verification, TimesTheRevisionRefuses) {
    const std::vector<VerificationCase> cases = ReadCases();
    const std::vector<ExpectedRun> runs = ReadExpected();
    ASSERT_EQ(runs.size(), cases.size());
    for (const ErrorTail& tail : kErrorTails) {
        std::size_t i = 0;
        while (i < cases.size() && cases[i].satnum != tail.satnum) ++i;
        ASSERT_LT(i, cases.size());
        const VerificationCase& c = cases[i];
        // 33334's single listed line is not an evaluation (see above).
        const double last_listed = c.satnum == 33334 ? c.start - 1.0 : runs[i].states.back().tsince;
        int evaluated = 0, refused = 0;
        const int steps = static_cast<int>(std::floor((c.stop - c.start) / c.step + 1e-9));
        for (int k = 0; k <= steps; ++k) {
            const double t = c.start + k * c.step;
            if (t <= last_listed + 1e-9) continue;
            const auto state = Propagate(c.elements, t);
            if (state) {
                ++evaluated;
                for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isfinite(state->first[j]) && std::isfinite(state->second[j]));
            } else {
                ++refused;
            }
        }
        EXPECT_EQ(evaluated, tail.evaluated) << tail.satnum;
        EXPECT_EQ(refused, tail.refused) << tail.satnum;
    }
}

// The evaluation entry takes UTC Julian dates: the same states, to the
// rounding of a Julian date (a few tens of microseconds).
TEST(Sgp4Verification, JulianDateEntryGivesTheSameStates) {
    const std::vector<VerificationCase> cases = ReadCases();
    TSatComputer computer;
    for (const VerificationCase& c : cases) {
        if (c.satnum != 88888 && c.satnum != 11801 && c.satnum != 6251 && c.satnum != 21897) continue;
        for (double t = c.start; t <= c.stop; t += c.step) {
            const auto direct = Propagate(c.elements, t);
            ASSERT_TRUE(direct.has_value());
            Tvector4 pos{}, vel{};
            ASSERT_TRUE(computer.SGP_Compute(c.elements, c.elements.julian_epoch + t / 1440.0, pos, vel));
            TSatComputer::Convert_Sat_State(pos, vel);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(pos[k], direct->first[k], 0.001) << c.satnum << " " << t;
        }
    }
}

}  // namespace
}  // namespace zarvik
