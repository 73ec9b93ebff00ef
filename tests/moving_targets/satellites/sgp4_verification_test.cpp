// The propagator against the published verification cases of the revised
// SGP4 report (WGS-72, improved mode) and against python3-sgp4's propagator
// at other times; each agreement test prints its worst figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// Agreement with the revised model: 1 m and 1 mm/s at every listed time of
// every case, near-earth and deep-space alike (measured: well below a
// millimetre; what remains is rounding).
constexpr double kToleranceKm = 0.001, kToleranceKmS = 1e-6;

struct Worst {
    double dr = 0, dv = 0;
    std::string where;
    void Take(double r, double v, const std::string& at) {
        if (r > dr) where = at;
        dr = std::max(dr, r);
        dv = std::max(dv, v);
    }
};

void PrintWorst(const char* what, const Worst& nearEarth, const Worst& deepSpace, int compared) {
    std::printf("%s, %d states: near-earth worst %.3g m, %.3g mm/s (%s); deep-space worst %.3g m, %.3g mm/s (%s)\n",
                what, compared, nearEarth.dr * 1000.0, nearEarth.dv * 1e6, nearEarth.where.c_str(),
                deepSpace.dr * 1000.0, deepSpace.dv * 1e6, deepSpace.where.c_str());
}

std::pair<double, double> Differences(const std::pair<Tvector4, Tvector4>& state, const double (&r)[3],
                                      const double (&v)[3]) {
    double dr = 0, dv = 0;
    for (int k = 0; k < 3; ++k) {
        dr += std::pow(state.first[k] - r[k], 2);
        dv += std::pow(state.second[k] - v[k], 2);
    }
    return {std::sqrt(dr), std::sqrt(dv)};
}

TEST(Sgp4Verification, EveryCaseAtItsListedTimes) {
    const std::vector<VerificationCase> cases = ReadCases();
    const std::vector<ExpectedRun> runs = ReadExpected();
    ASSERT_EQ(cases.size(), 33u);
    ASSERT_EQ(runs.size(), cases.size());
    Worst nearEarth, deepSpace;
    int compared = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const VerificationCase& c = cases[i];
        ASSERT_EQ(runs[i].satnum, c.satnum);
        // The revision writes the state it had before an error at the first
        // time it cannot evaluate (33334 fails at once): no reference there.
        if (c.satnum == 33334) continue;
        for (const ExpectedState& s : runs[i].states) {
            const std::string at = "case " + std::to_string(c.satnum) + " at " + std::to_string(s.tsince) + " min";
            SCOPED_TRACE(at);
            const auto state = Propagate(c.elements, s.tsince);
            ASSERT_TRUE(state.has_value());
            const auto [dr, dv] = Differences(*state, s.r, s.v);
            EXPECT_LE(dr, kToleranceKm);
            EXPECT_LE(dv, kToleranceKmS);
            (c.elements.ideep ? deepSpace : nearEarth).Take(dr, dv, at);
            ++compared;
        }
    }
    EXPECT_GT(compared, 650);
    PrintWorst("listed times", nearEarth, deepSpace, compared);
}

// Where the revision stops a case (the listed states end before the case's
// last time), the next time is refused with the revision's own error.
TEST(Sgp4Verification, TimesTheRevisionRefuses) {
    struct Refusal {
        int satnum;
        double from;  // 20413 is listed twice: the later run
        Sgp4Error error;
    };
    const Refusal refusals[] = {
        {22312, 0, Sgp4Error::MeanEccentricity},  // drag takes e below −0.001
        {28350, 0, Sgp4Error::MeanEccentricity},
        {28872, 0, Sgp4Error::Decayed},  // sub-orbital
        {29141, 0, Sgp4Error::Decayed},
        {33333, 0, Sgp4Error::SemiLatusRectum},  // e = 0.995 perturbed beyond 1
        {33334, 0, Sgp4Error::PerturbedEccentricity},  // at once
        {20413, 1e6, Sgp4Error::Decayed},  // 3.5 years on, perigee under the surface
    };
    const std::vector<VerificationCase> cases = ReadCases();
    const std::vector<ExpectedRun> runs = ReadExpected();
    ASSERT_EQ(runs.size(), cases.size());
    std::map<int, Sgp4Error> refused;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const VerificationCase& c = cases[i];
        // 33334's single listed line is not an evaluation (see above).
        const double next = c.satnum == 33334 ? c.start : runs[i].states.back().tsince + c.step;
        if (next > c.stop + 1e-9) continue;  // the case ran to its end
        TSatComputer computer;
        TElemSat el = c.elements;
        Tvector4 pos{}, vel{};
        EXPECT_FALSE(c.elements.ideep ? computer.PropagateSDP4(el, next, pos, vel)
                                      : computer.PropagateSGP4(el, next, pos, vel))
            << c.satnum;
        refused[c.satnum * 10 + (c.start > 1e6 ? 1 : 0)] = computer.LastError();
    }
    ASSERT_EQ(refused.size(), std::size(refusals));
    for (const Refusal& r : refusals) {
        const int key = r.satnum * 10 + (r.from > 0 ? 1 : 0);
        ASSERT_TRUE(refused.count(key)) << r.satnum;
        EXPECT_EQ(refused[key], r.error) << r.satnum << ": " << Sgp4ErrorText(refused[key]);
    }
}

// More times than the listed ones, from python3-sgp4's own propagator
// (scripts/gen_sgp4_reference.py): between the listed steps, and deep-space
// cases out to a year, the refused times included.
TEST(Sgp4Verification, AgreesWithTheReferencePropagatorBetweenTheListedTimes) {
    std::ifstream in(Fixture("sgp4_ver_python.csv"));
    ASSERT_TRUE(in.good());
    std::string line;
    std::getline(in, line);  // header
    Worst nearEarth, deepSpace;
    int compared = 0, refusals = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
        if (f.size() == 9) f.push_back("");
        ASSERT_EQ(f.size(), 10u) << line;
        const TElemSat elements = ElementsOf(f[0].substr(2, 5), f[0], f[1]);
        const double tsince = std::stod(f[2]);
        const int error = std::stoi(f[3]);
        const std::string at = "case " + f[0].substr(2, 5) + " at " + f[2] + " min";
        SCOPED_TRACE(at);
        TSatComputer computer;
        TElemSat el = elements;
        Tvector4 pos{}, vel{};
        const bool ok = el.ideep ? computer.PropagateSDP4(el, tsince, pos, vel)
                                 : computer.PropagateSGP4(el, tsince, pos, vel);
        if (error != 0) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(static_cast<int>(computer.LastError()), error);
            ++refusals;
            continue;
        }
        ASSERT_TRUE(ok) << Sgp4ErrorText(computer.LastError());
        TSatComputer::Convert_Sat_State(pos, vel);
        const double r[3] = {std::stod(f[4]), std::stod(f[5]), std::stod(f[6])};
        const double v[3] = {std::stod(f[7]), std::stod(f[8]), std::stod(f[9])};
        const auto [dr, dv] = Differences({pos, vel}, r, v);
        EXPECT_LE(dr, kToleranceKm);
        EXPECT_LE(dv, kToleranceKmS);
        (elements.ideep ? deepSpace : nearEarth).Take(dr, dv, at);
        ++compared;
    }
    EXPECT_GT(compared, 1200);
    EXPECT_GT(refusals, 100);
    PrintWorst("python3-sgp4 times", nearEarth, deepSpace, compared);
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
