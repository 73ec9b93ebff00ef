/*
 * Shifts an azimuth and elevation by the weighted sums of a coefficient table, and solves for the
 * place from which those shifts lead to a given one. A load fills a table of its own, negates it
 * and swaps it in under FCriticalSection_POM, the mutex the corrections hold while they read.
 * FLoadLock is taken before that mutex and held across the file read, so a slow disk holds up
 * other loads but no correction. The right ascension and declination form wraps the horizontal
 * inverse between two coordinate conversions.
 */
#include "axis_control/pointing_model/pointing_model_altaz.h"

#include <cmath>

#include "axis_control/pointing_model/coefficient_files.h"
#include "axis_control/pointing_model/pointing_terms_eq.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/logs/event_log.h"

namespace zarvik {

TPointingModelRunner_ALTAZ::TPointingModelRunner_ALTAZ(const TpointingModelSetupAltaz& PointingModelSetup)
    : FpointParams(BuildAltazTermTable()), FpointingModelSetup(PointingModelSetup) {}

bool TPointingModelRunner_ALTAZ::Loaded() const {
    std::lock_guard lock(FCriticalSection_POM);
    return Floaded;
}

TAparam_Altaz TPointingModelRunner_ALTAZ::Terms() const {
    std::lock_guard lock(FCriticalSection_POM);
    return FpointParams;
}

void TPointingModelRunner_ALTAZ::LoadPointingModelParam() {
    std::lock_guard loadLock(FLoadLock);
    // Checked with FLoadLock held: of two callers arriving together, the second waits, then finds
    // the table loaded and returns. A load that threw left Floaded false, so the next call reads
    // the file again.
    if (Loaded()) {
        return;
    }
    const std::string& fileName = FpointingModelSetup.FileCor;
    // A fresh table: a file that fails half-way leaves the model as it was.
    TAparam_Altaz table = BuildAltazTermTable();
    ReadAltazCoefFile(fileName, table);

    const std::string rule(104, '=');
    AddLogMsg("Modèle de pointage chargé : " + fileName);
    AddLogMsg(rule);
    // Logged before the sign change, so the log agrees with the file while Terms() shows the
    // opposite: an IA of +10 arcsec is logged as 10.00, stored as −10 arcsec and moves the azimuth
    // by −10 arcsec.
    for (Tparam_Altaz& term : table) {
        AddLogMsg(term.Name + "=(" + term.FrindelyName + ")= " + FixedText(term.Coef, 10) + "= " +
                  FixedText(RadToArcsec(term.Coef), 2) + " arcsec");
        // The file gives the mount's errors; the corrections apply their
        // opposite.
        term.Coef = -term.Coef;
    }
    AddLogMsg(rule);

    std::lock_guard lock(FCriticalSection_POM);
    FpointParams = std::move(table);
    Floaded = true;
}

void TPointingModelRunner_ALTAZ::PointingModel_Correction_Altaz(double AZ_in, double ELV_in, double& AZ_out,
                                                                double& ELV_out, double& DDAZ, double& DDELV,
                                                                double& DIST) {
    double dAz = 0.0, dElv = 0.0;
    bool applied = false;
    {
        std::lock_guard lock(FCriticalSection_POM);
        if (Floaded) {
            dAz = SumAltazTermsAZ(FpointParams, AZ_in, ELV_in);
            dElv = SumAltazTermsELV(FpointParams, AZ_in, ELV_in);
            applied = std::isfinite(dAz) && std::isfinite(dElv);
        }
    }
    // An elevation carried over the zenith is the same direction seen the
    // other way round; a shift beyond the bound a model can mean is no
    // correction at all (see kMaxModelShift_rad).
    double az = AZ_in + dAz;
    double elv = ELV_in + dElv;
    if (applied) {
        FoldOverPoles(az, elv);
        NormalizeAngle2Pi(az);
        applied = AngularDistance(AZ_in, ELV_in, az, elv) <= kMaxModelShift_rad;
    }
    if (!applied) {
        AZ_out = AZ_in;
        ELV_out = ELV_in;
        DIST = 0.0;
        return;
    }
    // These are the raw sums from before the fold, so ELV_in + DDELV need not equal ELV_out. From
    // 89.9° a shift of +0.3° gives 90.2°, returned as 89.8° with the azimuth turned by 180°, while
    // DDELV stays +0.3°.
    DDAZ = dAz;
    DDELV = dElv;
    AZ_out = az;
    ELV_out = elv;
    DIST = AngularDistance(AZ_in, ELV_in, AZ_out, ELV_out);
}

void TPointingModelRunner_ALTAZ::PointingModel_Correction_Altaz(double AZ_in, double ELV_in, double& AZ_out,
                                                                double& ELV_out) {
    double ddaz = 0.0, ddelv = 0.0, dist = 0.0;
    PointingModel_Correction_Altaz(AZ_in, ELV_in, AZ_out, ELV_out, ddaz, ddelv, dist);
}

void TPointingModelRunner_ALTAZ::SpeedModel_Correction_Altaz(double, double, double&, double&) {}

void TPointingModelRunner_ALTAZ::PointingModel_Correction_AltazInverse(double AZ_in, double ELV_in, double& AZ_out,
                                                                       double& ELV_out) {
    // Held through the whole solve so that each pass reads the same coefficients; a load ready to
    // publish waits until the solve ends.
    std::lock_guard lock(FCriticalSection_POM);
    if (!Floaded) {
        AZ_out = AZ_in;
        ELV_out = ELV_in;
        return;
    }
    InvertAltazModel(FpointParams, AZ_in, ELV_in, kAltazInverseTolerance, kAltazInverseMaxIterations, AZ_out,
                     ELV_out);
}

void TPointingModelRunner_ALTAZ::PointingModel_Correction_RADECInverse(double RA_in, double DEC_in, double& RA_out,
                                                                       double& DEC_out) {
    // One time serves both conversions: the sky turns by about 15 arcseconds per second, and a
    // second clock reading would add the turn in between to the right ascension.
    const TDateTime t = NowUTC();
    const TLatitude lat{FpointingModelSetup.Latitude};
    const TWestLongitude lon{FpointingModelSetup.Longitude};
    const THorizontalPlace wanted = RADecToAzElv(RA_in, DEC_in, lat, lon, t);
    double azSeen = 0.0, elvSeen = 0.0;
    PointingModel_Correction_AltazInverse(wanted.Azimuth, wanted.Elevation, azSeen, elvSeen);
    const TEquatorialPlace seen = AzElvToRADec(azSeen, elvSeen, lat, lon, t);
    RA_out = seen.RA;
    DEC_out = seen.Dec;
}

}  // namespace zarvik
