// The alt-azimuth PID correction (altaz_correction.h).
#include "axis_control/runner/altaz_correction.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>

#include "axis_control/runner/runner_log.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/logs/event_log.h"
#include "platform/ui_text.h"

namespace zarvik {

namespace {

double ClampIntegralSum(double x) { return std::clamp(x, -10000.0, 10000.0); }

void ClampSymmetric(double& value, double limit) {
    if (value > limit)
        value = limit;
    else if (value < -limit)
        value = -limit;
}

}  // namespace

bool TAltazCorrection::Correct(TDateTime DateUTC, double CurrRA, double CurrDEC, double TargetRA, double TargetDEC,
                               TAltazPidSums& Sums, double& ErrAZarcsec, double& ErrELVarcsec,
                               double& AZSpeedArsec_sec, double& ELVSpeedArsec_sec, TContribsPID& AZContribs,
                               TContribsPID& ELVContribs, bool PastTheZenith, bool CatchingUp) const {
    try {
        float pAz, iAz, dAz, pElv, iElv, dElv;
        Gains(pAz, iAz, dAz, pElv, iElv, dElv);
        const TLatitude latitude{FLatitude_Rad};
        const TWestLongitude longitude{FLongitude_Rad};
        const THorizontalPlace cur = RADecToAzElv(CurrRA, CurrDEC, latitude, longitude, DateUTC);
        const THorizontalPlace tgt = RADecToAzElv(TargetRA, TargetDEC, latitude, longitude, DateUTC);
        // The azimuth error is the short way round: 359.9° against 0.1° is 0.2°.
        ErrAZarcsec = RadToArcsec(AngleDiffPi(cur.Azimuth, tgt.Azimuth));
        ErrELVarcsec = RadToArcsec(cur.Elevation - tgt.Elevation);
        // Past the zenith both places are turned half round in azimuth (the
        // azimuth error stays) and the axis stands at π minus the elevation.
        if (PastTheZenith) ErrELVarcsec = -ErrELVarcsec;
        // The target is lost when the mount stands over 600" from it on the
        // sky (an azimuth error counts for its cosine of the elevation: by
        // the zenith a large one is a small distance), unless the mount fell
        // behind a place it could not follow and is catching up.
        const double onSky = std::hypot(ErrAZarcsec * std::cos(tgt.Elevation), ErrELVarcsec);
        if (!std::isfinite(onSky) || (!CatchingUp && onSky >= 600.0)) {
            Sums.AZ = Sums.ELV = 0.0;
            AZContribs = ELVContribs = TContribsPID{};
            ConsoleTrace(RunnerFmt("NO AZ PID speed -> errAZ = %1.1f \" errELV = %1.1f \"", ErrAZarcsec, ErrELVarcsec));
            return false;
        }
        // Catching up, the sums are held: an error the axes could not help
        // would wind them up and carry the mount past the place once back.
        if (!CatchingUp) {
            Sums.AZ = ClampIntegralSum(Sums.AZ + ErrAZarcsec);
            Sums.ELV = ClampIntegralSum(Sums.ELV + ErrELVarcsec);
        }
        const double pA = pAz * ErrAZarcsec, iA = iAz * Sums.AZ, dA = (ErrAZarcsec - Sums.PrevErrAZ) * dAz;
        const double pE = pElv * ErrELVarcsec, iE = iElv * Sums.ELV, dE = (ErrELVarcsec - Sums.PrevErrELV) * dElv;
        double cAZ = pA + iA + dA, cELV = pE + iE + dE;
        AZContribs = {pA, iA, dA};
        ELVContribs = {pE, iE, dE};
        Sums.PrevErrAZ = ErrAZarcsec;
        Sums.PrevErrELV = ErrELVarcsec;
        ClampSymmetric(cELV, 50.0);
        if (!std::isfinite(cAZ) || !std::isfinite(cELV))
            throw std::runtime_error(QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "correction non finie"));
        // Each correction works against its error: a mount past its target
        // (a greater azimuth, a higher elevation) is slowed, one behind it
        // is hurried. Adding the azimuth correction ran the mount away.
        AZSpeedArsec_sec -= cAZ;
        ELVSpeedArsec_sec -= cELV;
        const std::string text = RunnerFmt("Erreur position %1.1f,%1.1f arcsec, vitesse de correction %1.3f,%1.3f arcsec/sec",
                                           ErrAZarcsec, ErrELVarcsec, cAZ, cELV);
        ConsoleTrace(text);
        AddLogLevel("[TP] " + text, Level_4);
        return true;
    } catch (...) {
        Sums.AZ = Sums.ELV = 0.0;
        ErrAZarcsec = ErrELVarcsec = 0.0;
        AZSpeedArsec_sec = ELVSpeedArsec_sec = 0.0;
        return false;
    }
}

void TAltazCorrection::SetGains(float P_Az, float I_Az, float D_Az, float P_ELV, float I_ELV, float D_ELV) {
    std::lock_guard g(FGainsLock);
    {
        std::lock_guard r(ProcessRecordsLock());
        TAltazTrackSetup& s = GeneralParameters.AltazTrackSetup;
        s.AZ_PID = {P_Az, I_Az, D_Az};
        s.ELV_PID = {P_ELV, I_ELV, D_ELV};
    }
    PublishRecords();
}

void TAltazCorrection::Gains(float& P_Az, float& I_Az, float& D_Az, float& P_ELV, float& I_ELV,
                             float& D_ELV) const {
    const TSettings live = CurrentSettings();
    const TAltazTrackSetup& s = live->GenParam.AltazTrackSetup;
    P_Az = static_cast<float>(s.AZ_PID.P_val);
    I_Az = static_cast<float>(s.AZ_PID.I_val);
    D_Az = static_cast<float>(s.AZ_PID.D_val);
    P_ELV = static_cast<float>(s.ELV_PID.P_val);
    I_ELV = static_cast<float>(s.ELV_PID.I_val);
    D_ELV = static_cast<float>(s.ELV_PID.D_val);
}

}  // namespace zarvik
