// The main window's refresh as a pure function of the snapshots.
#include "control_panel/main_window/main_refresh.h"

#include <QtGlobal>

#include <cmath>
#include <cstdio>

#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/helpers/shared_helpers.h"

namespace zarvik {

namespace {

// In radians, like HauteurApp, which it is compared with directly.
constexpr double kLowElevation = 0.0872664611;  // 5 degrees
// Applied to each axis separately in the alt-azimuth target line, and on the azimuth side to the
// error already projected on the sky.
constexpr double kTargetFar = 500.0;            // arc-seconds
constexpr const char* kUnknown = "??";

constexpr TPrintfText& Format = PrintfText;

std::string RateText(double v) { return Format("%1.3f", v); }

}  // namespace

std::string ErrorArcsecText(double arcsec) { return Format("%1.2f\"", arcsec); }

// The read-outs are first filled from the snapshots, then some are overwritten: the fault block
// replaces one axis's speed, power and state, and the tracking notes replace the global status.
// Those later steps must stay after the plain fills or they would be lost. A field that no branch
// assigns keeps its default from TRefreshView, and an unset optional is distinct from false.
TRefreshView ComputeRefresh(const TRefreshInputs& In) {
    TRefreshView v;
    const Tinfos_Astro_Positionner& a = In.Astro;
    // A silent drive's last reading is no figure of its axis now: its error
    // is unknown, as its speed and power are.
    const bool loop1 = In.Axis1.OperatingMode.PositionLoopEnabled && In.FaultAxis != 1;
    const bool loop2 = In.Axis2.OperatingMode.PositionLoopEnabled && In.FaultAxis != 2;
    const bool altaz = a.TypeMount == Altaz_Mount;
    const bool german = a.TypeMount == Equatorial_GermanMount;

    // The equinox switch changes only this displayed pair; the errors below are taken from the
    // apparent coordinates either way.
    v.RA = RadToHMSText(In.Equinox2000 ? a.Alpha2000 : a.Alpha_Apparent);
    v.DEC = RadToDMSText(In.Equinox2000 ? a.Delta2000 : a.Delta_Apparent);

    if (!altaz) {
        v.ErrRA = loop1 ? ErrorArcsecText(a.Err_Alpha_Apparent) : kUnknown;
        v.ErrDEC = loop2 ? ErrorArcsecText(a.Err_Delta_Apparent) : kUnknown;
        // A right ascension error covers less sky away from the equator, so it is scaled by the
        // cosine of the declination before the two are combined. At 60 degrees, errors of 6" and
        // 4" give 3" and 4", hence a total of 5.00". One open loop is enough to make the total
        // unknown.
        v.ErrTotal = loop1 && loop2 ? ErrorArcsecText(std::hypot(std::cos(a.Delta_Apparent) * a.Err_Alpha_Apparent,
                                                                 a.Err_Delta_Apparent))
                                    : kUnknown;
        v.ErrAltzVisible = false;
    } else {
        v.ErrAz = loop1 ? ErrorArcsecText(a.Err_AzimuthApp) : kUnknown;
        v.ErrElv = loop2 ? ErrorArcsecText(a.Err_HauteurApp) : kUnknown;
        // Same projection as for right ascension, here with the cosine of the elevation.
        v.ErrTotal = loop1 && loop2
                         ? ErrorArcsecText(std::hypot(std::cos(a.HauteurApp) * a.Err_AzimuthApp, a.Err_HauteurApp))
                         : kUnknown;
        v.ErrAltzVisible = true;
        // A valid target whose ValueSec has come down to zero counts as inactive.
        const bool active = a.TargetCpt.ValidTarget && a.TargetCpt.ValueSec > 0;
        const double azProj = std::cos(a.HauteurApp) * a.ErrAZarcsec;
        if (!active) {
            // QT_TRANSLATE_NOOP only marks the text for the translation catalogue and leaves it in
            // French, so the view carries the source text and this function needs no translator.
            v.ErrAltz = QT_TRANSLATE_NOOP("zarvik::TMainForm", "Non Actif");
        } else if (std::fabs(azProj) < kTargetFar && std::fabs(a.ErrELVarcsec) < kTargetFar) {
            // The bracketed figure is the raw azimuth error, which the distance test does not
            // bound: at 89 degrees of elevation, 10000" projects to about 175" and still passes.
            // snprintf keeps the text within the buffer.
            char buf[128];
            std::snprintf(buf, sizeof buf, "[%1.1f\"] %1.1f\" | %1.1f\"", a.ErrAZarcsec, azProj, a.ErrELVarcsec);
            v.ErrAltz = buf;
        } else {
            v.ErrAltz = QT_TRANSLATE_NOOP("zarvik::TMainForm", "Trop loin !");
        }
    }

    v.AngleHor = HourAngleHMSText(a.AngleHor);
    v.SidTime = RadToHMSText(a.TSL);
    v.Elevation = RadToDMSText(a.HauteurApp);
    // Not black: the skin's own text colour stays readable on a dark skin.
    v.ElevationColour = a.HauteurApp >= kLowElevation ? TReadoutColour::Default : TReadoutColour::Red;
    v.Azimuth = RadToDMSText(a.AzimuthApp);
    v.AltAzCaptions = altaz;

    if (a.SpeedValid) {
        v.Axis1Speed = AngularSpeedText(altaz ? a.VitesseApp_AZ_app : a.VitesseApp_RA_app);
        v.Axis2Speed = AngularSpeedText(altaz ? a.VitesseApp_ELV_app : a.VitesseApp_DEC_app);
    } else {
        v.Axis1Speed = v.Axis2Speed = kUnknown;
    }

    if (german) v.FlipEnabled = a.AllowFlipImmediate && !In.FlipBusy;

    // The power figure counts only while current control is enabled. Bold is decided on the
    // unrounded value, from 1.0 upwards.
    auto power = [](const TAxisInfosData& d, std::string& text, bool& bold) {
        if (d.OperatingMode.CurrentControlEnabled) {
            text = PowerText(d.WATTS);
            bold = d.WATTS >= 1.0;
        } else {
            text = kUnknown;
            bold = false;
        }
    };
    power(In.Axis1, v.Watt1, v.Watt1Bold);
    power(In.Axis2, v.Watt2, v.Watt2Bold);

    v.Axis1State = AxisStatusToStr(In.Axis1.AxisStatus);
    v.Axis2State = AxisStatusToStr(In.Axis2.AxisStatus);
    // Must follow the speed, power and state fills above, which would otherwise put the last
    // reading back. Each conditional yields the chosen field itself, so the assignment lands in
    // the view; with FaultAxis at 0 both axes keep their readings.
    if (In.FaultAxis == 1 || In.FaultAxis == 2) {
        const bool first = In.FaultAxis == 1;
        (first ? v.Axis1Speed : v.Axis2Speed) = kUnknown;
        (first ? v.Watt1 : v.Watt2) = kUnknown;
        (first ? v.Watt1Bold : v.Watt2Bold) = false;
        (first ? v.Axis1State : v.Axis2State) = QT_TRANSLATE_NOOP("zarvik::TMainForm", "Défaut contrôleur");
    }

    v.GermanPosVisible = german;
    if (german) {
        switch (a.GermanSideCurrent) {
            case EastSideOfPier:
                v.GermanPos = QT_TRANSLATE_NOOP("zarvik::TMainForm", "[Tube Est]");
                v.GermanPosColour = TReadoutColour::Red;
                break;
            case WestSideOfPier:
                v.GermanPos = QT_TRANSLATE_NOOP("zarvik::TMainForm", "[Tube Ouest]");
                v.GermanPosColour = TReadoutColour::Lime;
                break;
            default:
                v.GermanPos = "???";
                v.GermanPosColour = TReadoutColour::Blue;
                break;
        }
    }

    v.PointingModel = a.PointingModelEnabled ? QT_TRANSLATE_NOOP("zarvik::TMainForm", "Modèle de pointage actif")
                                             : QT_TRANSLATE_NOOP("zarvik::TMainForm", "Modèle de pointage inactif");
    if (a.PointingModelEnabledSpeed) v.PointingModel += QT_TRANSLATE_NOOP("zarvik::TMainForm", ", + vitesses");

    // Makes the stopped state blink: with TimerCpt at 7 the text is empty, at 8 it is shown. Other
    // states stay steady.
    v.GlobalStatus = (In.TimerCpt % 2 != 0 && In.GlobalStatus == Gstat_Stopped) ? std::string()
                                                                                  : GlobalStatusToStr(In.GlobalStatus);
    // Tracking that is not what it seems says so in the state's place.
    if (In.GlobalStatus == Gstat_Tracking) {
        // A note matching none of these cases leaves the ordinary tracking text in place.
        if (In.Speed.Note == TTrackingNote::TargetLost)
            v.GlobalStatus = QT_TRANSLATE_NOOP("zarvik::TMainForm", "Suivi : cible perdue !");
        else if (In.Speed.Note == TTrackingNote::KeptRates)
            v.GlobalStatus = QT_TRANSLATE_NOOP("zarvik::TMainForm", "Suivi : vitesses conservées");
        else if (In.Speed.Note == TTrackingNote::OutOfReach)
            v.GlobalStatus = QT_TRANSLATE_NOOP("zarvik::TMainForm", "Suivi : objet hors d'atteinte des axes");
    }

    const TSpeedVariableInfos& s = In.Speed;
    switch (s.TypeSpeed) {
        case Sidereal_Speed:
            // Objects stays unset here, since there is nothing to fill in while the read-outs are
            // hidden.
            v.ObjectsVisible = false;
            break;
        case Custom_speed: {
            v.ObjectsVisible = true;
            TObjectReadouts o;
            // Custom rates follow no object, so the name, position and distances are dashes and
            // only the two rates carry figures.
            o.Name = o.RA = o.DEC = o.DistRA = o.DistDEC = "-";
            o.DistanceHints = false;
            o.SpeedRA = RateText(s.RA_speed);
            o.SpeedDEC = RateText(s.DEC_speed);
            v.Objects = o;
            break;
        }
        case Moon_Speed:
        case Sun_Speed:
        case AsterCom_Speed: {
            v.ObjectsVisible = true;
            TObjectReadouts o;
            // The Moon and the Sun have fixed names to be translated; only the remaining case
            // takes the name from the speed record.
            o.Name = s.TypeSpeed == Moon_Speed  ? QT_TRANSLATE_NOOP("zarvik::TMainForm", "LUNE")
                     : s.TypeSpeed == Sun_Speed ? QT_TRANSLATE_NOOP("zarvik::TMainForm", "SOLEIL")
                                                : s.ObjectName;
            o.RA = RadToHMSText(s.RA2000);
            o.DEC = RadToDMSText(s.DEC2000);
            // Both sides are J2000 coordinates, whatever the equinox switch says. Right ascension
            // wraps at 24 h, where a plain subtraction would make 23h59 and 0h01 almost a full
            // turn apart instead of two minutes; declination has no such wrap and is simply
            // subtracted, mount minus object.
            o.DistRA = AngleAutoUnitText(AngleDiffPi(a.Alpha2000, s.RA2000));
            o.DistDEC = AngleAutoUnitText(a.Delta2000 - s.DEC2000);
            o.DistanceHints = true;
            o.SpeedRA = RateText(s.RA_speed);
            o.SpeedDEC = RateText(s.DEC_speed);
            v.Objects = o;
            break;
        }
        // Both optionals stay unset, which leaves the object read-outs as they were.
        default:
            break;
    }

    v.PulseGuideEnabled = !In.PulseGuiding;
    return v;
}

}  // namespace zarvik
