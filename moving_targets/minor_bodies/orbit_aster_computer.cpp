/*
 * Turns one asteroid or comet record into a J2000 place and its rates in arcseconds per second, by
 * differencing two places obtained from the orbit library. Init comes first: it keeps the record
 * and builds the binder that Compute_Aster_Comet_Speed then queries through Place, at the date and
 * a little later. Failures travel inside as exceptions; Init turns them into false, the rate
 * computation into a Failure text. The last failure is kept under its own lock to avoid repeated
 * log lines.
 */
#include "moving_targets/minor_bodies/orbit_aster_computer.h"

#include <cmath>
#include <stdexcept>

#include "foundations/astro/angle_units.h"
#include "foundations/logs/event_log.h"
#include "platform/ui_text.h"

namespace zarvik {
namespace {
// The failures are shown to the person who chose the body, in the interface
// language; the log keeps them in French.
constexpr const char* kOrbitTexts = "zarvik::TOrbitAsterComputer";
constexpr const char* kNotComputable = QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer", "orbite non calculable : %1");
}  // namespace

double WrappedRaDifference(double a, double b) {
    // Takes the short way round across 0h: 0.1 minus 6.2 gives −6.1, brought back to about +0.183.
    // The next line moves −π to +π, so half a turn has one sign.
    double d = std::remainder(a - b, 2.0 * kPi);  // [−π, π]
    if (d <= -kPi) d += 2.0 * kPi;
    return d;
}

double AngularSeparationArcsec(double ra1, double dec1, double ra2, double dec2) {
    // Flat-sky approximation, good for small separations: the cosine of the mean declination
    // shrinks the RA part, so 10" of RA at 60° counts as 5".
    const double dra = std::cos((dec1 + dec2) / 2.0) * WrappedRaDifference(ra1, ra2);
    const double ddec = dec1 - dec2;
    return RadToArcsec(std::sqrt(dra * dra + ddec * ddec));
}

TOrbitAsterComputer::TOrbitAsterComputer(std::string libraryFile) : LibraryFile(std::move(libraryFile)) {}

TOrbitAsterComputer::~TOrbitAsterComputer() = default;

bool TOrbitAsterComputer::Init(double Latitude, double Longitude, double Altitude_m,
                               const TObjectSysSolar& ObjectSysSolar) {
    try {
        return InitOrThrow(Latitude, Longitude, Altitude_m, ObjectSysSolar);
    } catch (const std::exception& e) {
        AddLogMode(std::string("Calcul astéroïde/comète : ") + e.what(), ErrorMessageLog);
        // With the binder gone, later rate requests report an uninitialised library.
        ObjectPrecisionOrbit.reset();
        return false;
    }
}

bool TOrbitAsterComputer::InitOrThrow(double Latitude, double Longitude, double Altitude_m,
                                      const TObjectSysSolar& ObjectSysSolar) {
    // Kept before anything can fail, since the failure report still needs the body's name.
    FObjectSysSolar = ObjectSysSolar;
    ObjectPrecisionOrbit = std::make_unique<TObjectPrecisionOrbit>(LibraryFile);
    if (!IsOrbitLibraryPresent(LibraryFile)) return false;
    return ObjectPrecisionOrbit->Init(Latitude, Longitude, Altitude_m);
}

void TOrbitAsterComputer::Place(TDateTime Date, double& RA, double& DEC) {
    double dist = 0, mag = 0, illum = 0;
    // The binder's failure text belongs to the place computed under this
    // lock: another thread may compute the next one as soon as it is free.
    std::lock_guard g(OrbitLibraryLock());
    if (FObjectSysSolar.IsAster)
        ObjectPrecisionOrbit->ComputeAsterPosition("", Date, FObjectSysSolar.Aster_orbit_Data, RA, DEC, dist, mag, illum);
    else
        ObjectPrecisionOrbit->ComputeCometPosition("", Date, FObjectSysSolar.Comet_orbit_Data, RA, DEC, dist, mag, illum);
    // The library reports a failure as NaN or infinity, not as an exception.
    if (!std::isfinite(RA) || !std::isfinite(DEC)) {
        // An empty reason means the binder recorded no failure of its own, so a general one is
        // given.
        if (ObjectPrecisionOrbit->LastFailure().empty())
            throw platform::ETold(platform::toldText(kOrbitTexts, QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer", "position non finie")));
        throw platform::ETold({ObjectPrecisionOrbit->LastFailure(), ObjectPrecisionOrbit->LastFailureShown()});
    }
}

TAsterPlaceRates TOrbitAsterComputer::Compute_Aster_Comet_Speed(TDateTime Date) {
    TAsterPlaceRates r;
    r.Name = FObjectSysSolar.IsAster ? FObjectSysSolar.Aster_orbit_Data.Name : FObjectSysSolar.Comet_orbit_Data.Name;
    try {
        if (!ObjectPrecisionOrbit)
            throw platform::ETold(platform::toldText(
                kOrbitTexts, QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer", "bibliothèque d'orbites non initialisée")));
        double a1 = 0, d1 = 0, a2 = 0, d2 = 0;
        Place(Date, a1, d1);
        // In days: starts at two hours and halves until the motion is at most 20" or the step at
        // most a minute. At 60" per hour the arc goes 120", 60", 30", 15", stopping at 15 minutes.
        // Seven halvings at most, ending at 56.25 s.
        double step = 1.0 / 12.0;
        Place(Date + step, a2, d2);
        double sep = AngularSeparationArcsec(a1, d1, a2, d2);
        while (sep > 20.0 && step > 1.0 / 1440.0) {
            step /= 2.0;
            Place(Date + step, a2, d2);
            sep = AngularSeparationArcsec(a1, d1, a2, d2);
        }
        // Rate of the RA coordinate itself, without the cosine of declination.
        const double ra_rate = RadToArcsec(WrappedRaDifference(a2, a1)) / (step * 86400.0);
        const double dec_rate = RadToArcsec(d2 - d1) / (step * 86400.0);
        if (!std::isfinite(ra_rate) || !std::isfinite(dec_rate))
            throw platform::ETold(
                platform::toldText(kOrbitTexts, QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer", "vitesse non finie")));
        r.RA2000 = a1;
        r.DEC2000 = d1;
        r.RA_speed = ra_rate;
        r.DEC_speed = dec_rate;
        std::lock_guard g(FailureLock);
        // After a success, the same reason counts as news again.
        FLastFailure.clear();
    } catch (const std::exception& e) {
        // Zeros look like a real place: callers must test Failure.
        r.RA2000 = r.DEC2000 = r.RA_speed = r.DEC_speed = 0.0;
        r.Failure = platform::frenchFormat(kNotComputable, {e.what()});
        r.FailureShown = platform::uiFormat(kOrbitTexts, kNotComputable, {platform::shownError(e)});
        // Logged once per reason: the tracking asks again at every update.
        bool news;
        {
            std::lock_guard g(FailureLock);
            // Compared and stored under one lock, so two threads failing alike log once.
            news = r.Failure != FLastFailure;
            FLastFailure = r.Failure;
        }
        if (news) AddLogMode("Calcul astéroïde/comète " + r.Name + " : " + r.Failure, ErrorMessageLog);
        return r;
    }
    return r;
}

std::unique_ptr<TAsterComputer> MakeOrbitAsterComputer() { return std::make_unique<TOrbitAsterComputer>(); }

}  // namespace zarvik
