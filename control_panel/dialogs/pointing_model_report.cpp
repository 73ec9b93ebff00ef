/*
 * Writes a report on a pointing-model file as a list of text lines. The file is loaded into a
 * temporary model, whose terms are listed, followed by the extremes of its correction over the
 * sphere and, in debugger mode, one computed check point. A missing file or an altazimuth mount
 * ends the report early. Exceptions from the model become a line of the report, so the caller gets
 * text in those cases too.
 */
#include "control_panel/dialogs/pointing_model_report.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "axis_control/pointing_model/pointing_model.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/printf_text.h"

namespace zarvik {
namespace {
// One arcsecond in radians, about 4.848e-6. Dividing radians by it gives arcseconds: 0.001 rad
// prints as 206.3.
constexpr double kArcsec = kDegToRad / 3600.0;
constexpr const char* kSeparator = "------------------------------------------";

std::string At(double HA, double Dec) { return PrintfText("à %s %s", HourAngleHMText(HA).c_str(), RadToDMSTextInt(Dec).c_str()); }

void StatsBlock(std::vector<std::string>& out, const TStatsPOM& s) {
    out.emplace_back("");
    out.push_back(PrintfText("Distance Max : %1.1f arcsec", s.DistMax / kArcsec));
    out.push_back(At(s.AHmaxPos, s.DECmaxPos));
    out.emplace_back("");
    out.push_back(PrintfText("Distance Min : %1.1f arcsec", s.DistMin / kArcsec));
    out.push_back(At(s.AHMinPos, s.DECMinPos));
    out.emplace_back("");
    // Unlike the distances, the speed is not divided by kArcsec: it is taken as arcseconds per
    // second and only scaled to an hour, so 0.01 prints as 36.0.
    out.push_back(PrintfText("Vitesse Max : %1.1f arcsec/h", s.SpeedMax * 3600.0));
    out.push_back(At(s.AHmaxSpd, s.DECmaxSpd));
}

}  // namespace

std::vector<std::string> PointingModelReport(const TPointingReportInput& Input) {
    std::vector<std::string> out;
    std::error_code ec;
    // The error_code overload returns false instead of throwing, which matters because this test
    // stands outside the try block. A directory or an unreadable path gets the same message as an
    // empty name.
    if (Input.FileName.empty() || !std::filesystem::is_regular_file(Input.FileName, ec)) {
        out.emplace_back("Pas de fichier de modèle de pointage défini !");
        return out;
    }
    out.push_back("Fichier à lire : " + Input.FileName);
    // Returns before the file is opened, so for this mount the report holds just the file name and
    // the expected model.
    if (Input.MountType == Altaz_Mount) {
        out.emplace_back("Modèle ALTAZ attendu");
        return out;
    }
    out.emplace_back("Modèle EQUATORIAL attendu");
    const bool german = Input.MountType == Equatorial_GermanMount;
    try {
        TpointingModelSetup setup;
        setup.Latitude = Input.Latitude;
        setup.Longitude = Input.Longitude;
        setup.GermanMount = german;
        setup.FileParams = Input.FileName;
        setup.Enabled = true;
        // Freed on every path out of here.
        auto model = std::make_unique<TPointingModelRunner>(setup);
        model->DisableLog();
        model->LoadCorrectionList(Input.FileName);
        const TParamBasePOM_EQ p = model->PointParams().Params;
        // The latitude and longitude are read back from the model after the load, not taken from
        // Input.
        out.push_back(PrintfText("Latitude  : %1.4f °", p.Latitude / kDegToRad));
        out.push_back(PrintfText("Longitude : %1.4f °", p.Longitude / kDegToRad));
        out.push_back("Nom : " + p.NameModel);
        out.emplace_back("Unité en arcsec");
        out.emplace_back("");
        // Each format must hold exactly one conversion for a double. The size is written out, so
        // it has to change with the list: a missing entry would leave a null format.
        const std::pair<const char*, double> terms[15] = {
            {"IH  : %1.1f", p.IH},   {"ID  : %1.1f", p.ID},   {"NP  : %1.1f", p.NP},   {"CH  : %1.1f", p.CH},
            {"ME  : %1.1f", p.ME},   {"MA  : %1.1f", p.MA},   {"FO  : %1.1f", p.FO},   {"DAF : %1.1f", p.DAF},
            {"TF  : %1.1f", p.TF},   {"DAB : %1.1f", p.DAB},  {"DNP : %1.1f", p.DNP},  {"HCEC: %1.1f", p.HCEC},
            {"HCES: %1.1f", p.HCES}, {"DCEC: %1.1f", p.DCEC}, {"DCES: %1.1f", p.DCES}};
        for (const auto& [format, value] : terms) {
            out.emplace_back(PrintfText(format, value / kArcsec));
        }
        out.emplace_back("");
        out.emplace_back(kSeparator);
        out.emplace_back("");
        const auto stats = [&](TGermanSide side) {
            TStatsPOM s;
            if (Input.Seed)
                model->FindMinMaxSphere(side, s, *Input.Seed);
            else
                model->FindMinMaxSphere(side, s);
            return s;
        };
        // On a German mount the correction is searched for each side of the pier, giving two
        // blocks. Other mounts get a single search with no side given.
        if (german) {
            out.emplace_back("Coté Ouest du Pied, AH=-12h à 0h");
            StatsBlock(out, stats(WestSideOfPier));
            out.emplace_back("");
            out.emplace_back(kSeparator);
            out.emplace_back("");
            out.emplace_back("Coté Est du Pied, AH=0h à +12h");
            StatsBlock(out, stats(EastSideOfPier));
        } else {
            StatsBlock(out, stats(UnknowSideOfPier));
        }
        if (Input.DebuggerMode) {
            for (const char* l : {" ", "-----------------------------------------", "Vérifications des algos", " ",
                                  "AH=+02h16 et DEC=40°, Tube coté Est", " "})
                out.emplace_back(l);
            // The hour angle is sidereal time minus right ascension, so taking 34° off the
            // sidereal time puts the point at 34 / 15 = 2.267 h, the +02h16 of the heading,
            // whatever the time of the report.
            double ra = LocalSiderealTime(NowUTC(), TWestLongitude{p.Longitude}) - 34.0 * kDegToRad;
            // One turn is added first because fmod keeps the sign of its first argument. A
            // sidereal time of 10° gives -24°, which becomes 336°.
            ra = std::fmod(ra + 2.0 * kPi, 2.0 * kPi);
            double a = 0, d = 0, dra = 0, ddec = 0, dist = 0, sra = 0, sdec = 0;
            // The results come back through the reference arguments; a and d are needed for the
            // call but not printed.
            model->PointingModel_Correction(EastSideOfPier, ra, 40.0 * kDegToRad, a, d, dra, ddec, dist, sra, sdec);
            // The "réf." figures are fixed text for the reader to compare by eye; no test is made
            // on them.
            out.push_back(PrintfText("Décalage total : %1.1f arcsec (réf. +822)", dist / kArcsec));
            out.push_back(PrintfText("Décalage Alpha : %1.1f arcsec (réf. -970)", dra / kArcsec));
            out.push_back(PrintfText("Décalage Delta : %1.1f arcsec (réf. +350)", ddec / kArcsec));
            out.push_back(PrintfText("Vitesse Alpha : %1.1f arcsec/h (réf. -23.4)", sra * 3600.0));
            out.push_back(PrintfText("Vitesse Delta : %1.1f arcsec/h (réf. -54.9)", sdec * 3600.0));
        }
    } catch (const std::exception& e) {
        // Lines already added stay, so the report shows how far it got before the error.
        out.push_back(std::string("Erreur sur le modèle de pointage -> ") + e.what());
    }
    return out;
}

}  // namespace zarvik
