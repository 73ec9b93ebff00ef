/*
 * Picks sky targets and slews the mount to them one after another on a thread of its own. Execute
 * takes the starting place once, then loops: ChooseTestTarget gives a target, the runner is told
 * to move, its GlobalStatus is polled until the slew has begun and ended, and a delay follows. Two
 * flags steer the stop: FTerminated ends the loop but lets a slew finish, FAbandoned ends that
 * wait as well. Both are set under FLock and wake the condition that Pause sleeps on.
 */
#include "control_panel/dialogs/random_pointing_worker.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "axis_control/runner/axis_thread_runner.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/printf_text.h"

namespace zarvik {
namespace {

double Reduce2Pi(double a) {
    a = std::fmod(a, kTwoPi);
    // fmod keeps the sign of its argument, so a negative angle needs one more turn: -0.5 becomes
    // about 5.783.
    return a < 0.0 ? a + kTwoPi : a;
}

// No command thread behind the run.
struct ENotConnected : std::runtime_error {
    ENotConnected() : std::runtime_error("no command thread") {}
};

}  // namespace

TDrawSource SeededDrawSource(std::uint32_t Seed) {
    // The engine is shared because std::function copies its target: copies of one source continue
    // a single sequence instead of each repeating it.
    auto engine = std::make_shared<std::mt19937>(Seed);
    return [engine] { return std::uniform_int_distribution<std::uint32_t>(0, 99999)(*engine); };
}

TDrawSource RandomDrawSource() { return SeededDrawSource(std::random_device{}()); }

TTestPlace PlaceOfRADec(double RA, double Dec, const TRunnerTestParams& Params, TDateTime DateUTC) {
    TTestPlace p;
    p.RA = RA;
    p.Dec = Dec;
    p.HA = HourAngleOfDate(TWestLongitude{Params.Longitude}, RA, DateUTC);
    const THorizontalPlace h = RADecToAzElv(RA, Dec, TLatitude{Params.Latitude}, TWestLongitude{Params.Longitude},
                                            DateUTC);
    p.Az = h.Azimuth;
    p.Elv = h.Elevation;
    return p;
}

namespace {

TTestPlace PlaceOfAzElv(double Az, double Elv, const TRunnerTestParams& Params, TDateTime DateUTC) {
    const TEquatorialPlace e = AzElvToRADec(Az, Elv, TLatitude{Params.Latitude}, TWestLongitude{Params.Longitude},
                                            DateUTC);
    TTestPlace p = PlaceOfRADec(e.RA, e.Dec, Params, DateUTC);
    // The place asked for, not its round trip.
    p.Az = Az;
    p.Elv = Elv;
    return p;
}

}  // namespace

// Flip_pole and Flip_Extrem return a computed target at once, without draws or limits. The other
// strategies draw until a place passes the limits and the hour-angle test. Start is the place
// where the run began, not the previous target, so a held axis and the side of the meridian refer
// to it throughout.
std::optional<TTestPlace> ChooseTestTarget(const TRunnerTestParams& Params, const TTestPlace& Start, int Pointings,
                                           TDateTime DateUTC, const TDrawSource& Draw, int& Draws,
                                           const std::function<bool()>& Stop,
                                           const std::function<void(const std::string&)>& Log) {
    const bool odd = Pointings % 2 != 0;
    if (Params.Flip == Flip_pole) {
        // Even and odd counts alternate the side: the first target has hour angle -7.5°, the
        // second +7.5°. Right ascension is sidereal time minus hour angle, so a sidereal time of 0
        // with +7.5° gives -7.5°, reduced to 352.5°.
        const double ha = (odd ? 7.5 : -7.5) * kDegToRad;
        const double ra = Reduce2Pi(LocalSiderealTime(DateUTC, TWestLongitude{Params.Longitude}) - ha);
        const double dec = (Params.Latitude > 0.0 ? 89.5 : -89.5) * kDegToRad;
        return PlaceOfRADec(ra, dec, Params, DateUTC);
    }
    if (Params.Flip == Flip_Extrem) {
        // Targets alternate 10° either side of azimuth 180° for a northern latitude and of 0°
        // otherwise, at the minimum elevation.
        const double az = Params.Latitude > 0.0 ? (odd ? 190.0 : 170.0) : (odd ? 10.0 : 350.0);
        return PlaceOfAzElv(az * kDegToRad, Params.HauteurMin, Params, DateUTC);
    }
    Draws = 0;
    while (!Stop()) {
        // The count is of tries, each taking two numbers from Draw: 1000 are examined and the
        // 1001st gives up.
        if (++Draws > kMaxTestDraws) return std::nullopt;
        const double r1 = Draw() / 100000.0;
        const double r2 = Draw() / 100000.0;
        if (Params.AltazMount) {
            double az = r1 * kTwoPi;
            double elv = r2 * kPi / 2.0;
            // The axis that is not tested keeps its starting value. If that value is itself
            // outside the limits, every try fails and the search ends at the count above.
            if (Params.AxisTest == _1st_axis) elv = Start.Elv;
            if (Params.AxisTest == _2nd_axis) az = Start.Az;
            if (elv < Params.ELV_Max && elv > Params.HauteurMin) return PlaceOfAzElv(az, elv, Params, DateUTC);
            continue;
        }
        double ra = kTwoPi * r1;
        // Maps 0 to -90° and 0.5 to the equator; the largest draw, 0.99999, stays just under +90°.
        double dec = kPi * r2 - kPi / 2.0;
        if (Params.AxisTest == _1st_axis) dec = Start.Dec;
        if (Params.AxisTest == _2nd_axis) ra = Start.RA;
        const TTestPlace t = PlaceOfRADec(ra, dec, Params, DateUTC);
        // Written as a negated acceptance so that a NaN, which fails every comparison, is refused
        // too.
        if (!(std::fabs(t.Dec) < Params.Declimax && t.Elv > Params.HauteurMin)) continue;
        if (Params.Flip == Flip_Allowed) return t;
        Log("Angle horaire arrivée : " + HourAngleHMText(t.HA));
        // Hour angles of the same sign give a positive product, the same side of the meridian. A
        // start at +1 rad and a target at -2 give -2: Flip_Forced accepts it, Flip_Banned draws
        // again. A product of zero suits neither.
        const double product = t.HA * Start.HA;
        if (Params.Flip == Flip_Banned && product > 0.0) return t;
        if (Params.Flip == Flip_Forced && product < 0.0) return t;
    }
    return std::nullopt;
}

TThreadRunnerTest::TThreadRunnerTest(const TRunnerTestParams& Params, TAxisThreadRunner* AxisThreadRunner,
                                     TThreadRunnerTestHooks Hooks)
    : FRunnerTestParams(Params), FAxisThreadRunner(AxisThreadRunner), FHooks(std::move(Hooks)) {
    if (!FHooks.Draw) FHooks.Draw = RandomDrawSource();
    if (!FHooks.Now) FHooks.Now = &NowUTC;
}

TThreadRunnerTest::~TThreadRunnerTest() {
    Abandon();
    Join();
}

// Starting again before Join would assign over a joinable std::thread, which ends the program
// through std::terminate.
void TThreadRunnerTest::Start() { FThread = std::thread([this] { Execute(); }); }

void TThreadRunnerTest::Terminate() {
    {
        // The flag is atomic, yet it is set under the lock: otherwise the notice could fall
        // between a waiter's test of the flag and its sleep, and be lost until the timeout.
        std::lock_guard g(FLock);
        FTerminated = true;
    }
    FWake.notify_all();
}

void TThreadRunnerTest::Abandon() {
    {
        std::lock_guard g(FLock);
        // Both flags are needed: FTerminated ends the loops and the soft pauses, FAbandoned the
        // wait for the end of a slew.
        FTerminated = true;
        FAbandoned = true;
    }
    FWake.notify_all();
}

void TThreadRunnerTest::Join() {
    // Joinable is false after the first join, so the destructor may repeat it; a thread joining
    // itself would be an error and is skipped.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

std::string TThreadRunnerTest::ErrorMessage() const {
    std::lock_guard g(FLock);
    return FErrorMessage;
}

void TThreadRunnerTest::Log(const std::string& Line) {
    if (FHooks.Log) FHooks.Log(Line);
}

bool TThreadRunnerTest::Pause(int Ms, bool Hard) {
    std::unique_lock g(FLock);
    // wait_for gives the flag's value, true when a stop came, hence the negation. A Hard pause
    // sleeps on through Terminate.
    return !FWake.wait_for(g, std::chrono::milliseconds(Ms), [&] { return Hard ? FAbandoned.load() : FTerminated.load(); });
}

void TThreadRunnerTest::Execute() {
    {
        std::lock_guard g(FLock);
        FErrorMessage.clear();
    }
    const TRunnerTestParams& p = FRunnerTestParams;
    int pointings = 0;
    int draws = 0;
    try {
        if (!FAxisThreadRunner) throw ENotConnected();
        TAxisThreadRunner& runner = *FAxisThreadRunner;
        Tinfos_Astro_Positionner infos;
        runner.RetrieveInfos_ASTRO(infos);
        const TTestPlace start = PlaceOfRADec(infos.Alpha_Apparent, infos.Delta_Apparent, p, FHooks.Now());
        if (p.AltazMount)
            Log(PrintfText("Elevation de départ : %1.1f °", start.Elv / kDegToRad));
        else
            Log("Angle horaire de départ : " + HourAngleHMText(start.HA));
        const auto stop = [this] { return FTerminated.load(); };
        const auto log = [this](const std::string& l) { Log(l); };
        while (!FTerminated) {
            const std::optional<TTestPlace> target =
                ChooseTestTarget(p, start, pointings, FHooks.Now(), FHooks.Draw, draws, stop, log);
            // A stop also makes the search return nothing, so it is tested first; otherwise a
            // normal stop would be logged as invalid limits.
            if (FTerminated) break;
            if (!target) {
                Log("Arrêt forcé, conditions de départ ou intervalle invalide !");
                break;
            }
            ++pointings;
            FPointings = pointings;
            Log(PrintfText("Coordonnées cible : AH=%s Haut.=%1.1f° AZ.=%1.1f° ->  Alpha=%s Delta=%s",
                    HourAngleHMText(target->HA).c_str(), target->Elv / kDegToRad, target->Az / kDegToRad,
                    RadToHMSTextInt(target->RA).c_str(), RadToDMSTextInt(target->Dec).c_str()));
            // The start of the slew is awaited before its end, because a status not yet at
            // Gstat_SlewingTo would look like a finished slew. Terminate cuts the first wait
            // short, but only Abandon cuts the second.
            runner.MoveTo(target->RA, target->Dec);
            while (!FTerminated && runner.GlobalStatus.load() != Gstat_SlewingTo) Pause(FHooks.PollStartMs, false);
            while (!FAbandoned && runner.GlobalStatus.load() == Gstat_SlewingTo) Pause(FHooks.PollSlewMs, true);
            Log(PrintfText("Pointage terminé (%d), application du délai...", pointings));
            if (!FTerminated) {
                // Seconds become whole milliseconds, 1.5 giving 1500, and a stop cuts the delay
                // short.
                Pause(static_cast<int>(std::lround(p.Delaysec * 1000.0)), false);
                Log("Délai terminé.");
            }
        }
        Log(PrintfText("Séquence terminée, %d pointage(s) effectué(s)", pointings));
    } catch (const ENotConnected&) {
        // Nothing is logged here: the owner reads the text through ErrorMessage after the end.
        std::lock_guard g(FLock);
        FErrorMessage = kAxesNotConnected;
    } catch (const std::exception& e) {
        {
            std::lock_guard g(FLock);
            FErrorMessage = e.what();
        }
        Log(std::string("Erreur : ") + e.what());
    }
    // Called after a failure as well, once the error text is stored, and without FLock held, so
    // the receiver may read ErrorMessage.
    if (FHooks.Ended) FHooks.Ended();
}

}  // namespace zarvik
