/*
 * Turns copies of the mount records into an ordered list of name/value strings, shows that list in
 * a two-column tree and can save it to a text file. Fill takes the snapshots, has
 * ReadOnlyParamRows build the list, keeps it in Rows and fills the tree from it. SaveClick later
 * writes that same Rows through SaveParamRows, so Fill has to run before there is anything to show
 * or save. The strings stay in French inside Rows and are translated only on their way into the
 * tree, so the saved text does not depend on the interface language.
 */
#include "control_panel/dialogs/read_only_params.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/helpers/whole_file.h"

namespace zarvik {

namespace {

// The format must consume exactly one double, since it goes straight to a printf-style call. The
// result is UTF-8, so the degree sign in some formats survives the conversion.
std::string F(const char* format, double v) { return QString::asprintf(format, v).toStdString(); }
// QT_TRANSLATE_NOOP returns its literal unchanged and only marks it for the translation tools. Its
// context string must stay identical to the one Fill passes to translate, or the lookup finds
// nothing.
std::string OnOff(bool on) { return on ? QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Activé") : QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Désactivé"); }
}  // namespace

// Reads only its three arguments, so it takes no lock and the caller must pass stable copies. The
// number of rows varies with the encoder, mount and safety flags, so a row cannot be found by a
// fixed index.
TParamRows ReadOnlyParamRows(const TGeneral_Parameters& g, const THardware_Parameters& a1,
                             const THardware_Parameters& a2) {
    TParamRows r;
    auto add = [&r](std::string name, std::string value) { r.emplace_back(std::move(name), std::move(value)); };
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Latitude"), RadToDMSTextInt(g.Latitude_Rad));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Longitude"), RadToDMSTextInt(g.Longitude_Rad));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Altitude (m)"), F("%1.0f", g.Altitude_m));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Température (°C)"), F("%1.1f", g.WeatherCond.Temperature_C));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Pression (mb)"), F("%1.0f", g.WeatherCond.Pressure_mb));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Humidité relative (%)"), F("%1.0f", g.WeatherCond.Relative_RH));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Fichier Log ?"), OnOff(g.DoLogFile));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Niveau de Log"), std::to_string(static_cast<int>(g.LevelLog)));
    // Fork and German mounts are tested by name; any other value takes the last caption.
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Type de monture"), g.MounType == Equatorial_ForkMount     ? QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Monture à Fourche")
                           : g.MounType == Equatorial_GermanMount ? QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Monture Allemande")
                                                                  : QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Monture Altaz"));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Pas de suivi sidéral aprés dépark"), OnOff(g.NoUnParkOnConnect));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Vitesse Max Axe 1 (°/sec)"), F("%1.1f", a1.MaxSpeedDegSec));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Vitesse Max Axe 2 (°/sec)"), F("%1.1f", a2.MaxSpeedDegSec));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Acceleration Max Axes (°/sec²)"), F("%1.1f", g.MaxAcc_deg_sec2));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Activer controle elevation mini."), OnOff(g.Enable_ElvChk));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Hauteur min. (°)"), F("%1.2f", g.ELEV_Min_rad * kRadToDeg));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Codeurs absolus"), OnOff(g.IsAbsoluteEnc));
    // The phase, zero and step rows exist only with absolute encoders; otherwise the list goes
    // straight on to the telescope rows.
    if (g.IsAbsoluteEnc) {
        const TParamPosAbsoluteInit& a = g.InitSetupAbsPurPos;
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Phase axe1 codeur abs. (°)"), F("%1.1f", a.Phase_Axe1_deg));
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Zero  axe1 codeur abs. (pas)"), std::to_string(a.ZeroAngleCod1));
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Pas   axe1 codeur abs. (pas)"), std::to_string(a.PasCodeursDC1));
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Phase axe2 codeur abs. (°)"), F("%1.1f", a.Phase_Axe2_deg));
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Zero  axe2 codeur abs. (pas)"), std::to_string(a.ZeroAngleCod2));
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Pas   axe2 codeur abs. (pas)"), std::to_string(a.PasCodeursDC2));
    }
    // The records hold metres and the captions promise millimetres: a diameter of 0.2 is shown as
    // 200.0.
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Diametre telescope (mm)"), F("%1.1f", g.Diameter * 1000.0));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Focale telescope (mm)"), F("%1.1f", g.Focal_length * 1000.0));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Temps de rétention graphique (min)"), F("%1.1f", g.PlotsRetention_min));
    // The parking position is kept in two coordinate pairs, and the mount type decides which one
    // is listed: azimuth and height for an altaz mount, hour angle and declination for the others.
    if (g.MounType == Altaz_Mount) {
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Parking - Azimut  (°)"), F("%1.1f", g.ParkInfos.AZPark * kRadToDeg));
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Parking - Hauteur (°)"), F("%1.1f", g.ParkInfos.ELVPark * kRadToDeg));
    } else {
        // Converts radians to hours, with pi radians being 12 hours: a parking angle of pi/2 is
        // shown as 6.0.
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Parking - Angle Horaire (H)"), F("%1.1f", g.ParkInfos.AHPark * 12.0 / kPi));
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Parking - Declinaison   (°)"), F("%1.1f", g.ParkInfos.DecPark * kRadToDeg));
    }
    if (g.MounType == Equatorial_GermanMount) {
        const TGermanInfoSetup& s = g.GermanSetup;
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Monture Allemande, dégagement Est  - Tube Ouest (Min)"), std::to_string(s.Degt_Est_Min));
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Monture Allemande, dégagement Ouest- Tube Est   (Min)"), std::to_string(s.Degt_West_Min));
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Securité de méridien ?"), OnOff(s.Enable_Safety_TubeW));
        // The transition zone and the action matter only while the meridian safety is on, so their
        // rows are left out when it is off.
        if (s.Enable_Safety_TubeW) {
            add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Zone transitoire de passage de méridien (Min)"), std::to_string(s.Min_AfterTubeWest));
            // The position in this array is the stored action code, so the order must not change.
            // A code above 3 keeps its row but gets an empty value.
            static const char* actions[4] = {QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Effectue un parking"), QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Stoppe le mvt sidéral"),
                                             QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Retournement sans notification"), QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Retournement avec notification")};
            add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Action à effectuer en cas de dépassement de méridien"),
                s.Action_OnPillarHit <= 3 ? actions[s.Action_OnPillarHit] : "");
        }
    }
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Nombre de pas par tour (codeur) Axe 1"), std::to_string(a1.ParamsMiscION.NbStepsPerTour));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Nombre de pas par tour (codeur) Axe 2"), std::to_string(a2.ParamsMiscION.NbStepsPerTour));
    // The flag and the step limit are read from axis 1 alone; the advanced settings dialog writes
    // the same two values to both axes.
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Controle des erreurs de poursuite activé ?"), OnOff(a1.ParamsMiscION.DoStopIfErrorLarge));
    if (a1.ParamsMiscION.DoStopIfErrorLarge) {
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Nbre de pas d'erreur maximum"), std::to_string(a1.ParamsMiscION.MaxTrackingError));
        // Converts the step limit to degrees of axis rotation. Holding the steps per turn in a
        // double keeps the division from truncating: 5000 steps of 3600000 give 0.00138..., times
        // 360 is 0.5 °. A steps-per-turn of zero gives "?" instead of a division by zero.
        auto angle = [](const THardware_Parameters& h) {
            const double steps = h.ParamsMiscION.NbStepsPerTour;
            return steps > 0 ? F("%1.1f °", h.ParamsMiscION.MaxTrackingError / steps * 360.0) : std::string("?");
        };
        // The step limit differs in angle between the axes when their steps per turn differ, hence
        // one row for each.
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Nbre de pas d'erreur maximum Axe 1 (°)"), angle(a1));
        add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Nbre de pas d'erreur maximum Axe 2 (°)"), angle(a2));
    }
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Controle de descente sous l'horizon ?"), OnOff(g.Enable_ElvChk));
    if (g.Enable_ElvChk) add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Hauteur maximum (°)"), F("%1.1f", g.ELEV_Min_rad * kRadToDeg));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Vitesse de guidage axe 1 (arcsec/sec)"), F("%1.1f", a1.SpeedGuidage));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Vitesse de guidage axe 2 (arcsec/sec)"), F("%1.1f", a2.SpeedGuidage));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Courant maximum axe 1 (%)"), F("%1.1f", a1.ParamsMiscION.MaxCurrentAllowablePrct));
    add(QT_TRANSLATE_NOOP("zarvik::TFormReadOnlyParams", "Courant maximum axe 2 (%)"), F("%1.1f", a2.ParamsMiscION.MaxCurrentAllowablePrct));
    return r;
}

// The text is assembled in memory first, so the file is written by a single call. Nothing is
// escaped: the pair "Altitude (m)" and "650" becomes the line "Altitude (m)=650". Callers take an
// empty return as success, so a failed write must leave a text in error.
std::string SaveParamRows(const TParamRows& rows, const std::string& fileName) {
    std::string text;
    for (const auto& [name, value] : rows) text += name + "=" + value + "\n";
    std::string error;
    if (!WriteWholeFile(fileName, text, error)) return error;
    return {};
}

// Builds an empty table; the rows appear only once Fill is called. The widgets are children of the
// dialog, which deletes them with itself.
TFormReadOnlyParams::TFormReadOnlyParams(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormReadOnlyParams"));
    setWindowTitle(tr("Paramètres (lecture seule)"));
    setMinimumWidth(411);
    resize(640, 560);
    auto* layout = new QVBoxLayout(this);
    ValueList = new QTreeWidget(this);
    ValueList->setObjectName(QStringLiteral("ValueList"));
    ValueList->setColumnCount(2);
    ValueList->setHeaderLabels({tr("Paramètres"), tr("Valeur")});
    ValueList->setRootIsDecorated(false);
    ValueList->setColumnWidth(0, 336);
    ValueList->setColumnWidth(1, 267);
    layout->addWidget(ValueList);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonSave = new QPushButton(tr("Sauver"), this);
    ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    ButtonOK = new QPushButton(tr("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    buttons->addWidget(ButtonSave);
    buttons->addWidget(ButtonOK);
    layout->addLayout(buttons);
    // Held in a std::function so that the file prompt can be replaced from outside. An empty name
    // means the user cancelled.
    ChooseFile = [this] {
        return QFileDialog::getSaveFileName(this, tr("Sauver"), QString(), QStringLiteral("*.txt"));
    };
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonSave, &QPushButton::clicked, this, &TFormReadOnlyParams::SaveClick);
}

void TFormReadOnlyParams::Fill() {
    Rows = ReadOnlyParamRows(SnapshotGeneralParameters(), SnapshotHardwareParameters(1),
                             SnapshotHardwareParameters(2));
    // Removes and deletes the items of an earlier call; without it a second Fill would append a
    // duplicate set.
    ValueList->clear();
    // The rows are kept in French (the saved file); the list shows them in the
    // interface language.
    const auto shown = [](const std::string& text) {
        // A text without a translation comes back unchanged, which is why numeric values can go
        // through the same lookup as the names.
        return QCoreApplication::translate("zarvik::TFormReadOnlyParams", text.c_str());
    };
    // Constructing an item with the tree as parent appends it and hands over ownership, so the
    // pointer need not be kept.
    for (const auto& [name, value] : Rows) new QTreeWidgetItem(ValueList, {shown(name), shown(value)});
    // The names whole: the first column is at least as wide as the longest.
    ValueList->resizeColumnToContents(0);
    // 336 pixels is a floor: contents needing 300 are widened back to 336, contents needing 400
    // keep 400.
    ValueList->setColumnWidth(0, std::max(336, ValueList->columnWidth(0)));
}

// Saves the rows of the last Fill without reading the records again, so the file matches the table
// even if the settings have changed since. The dialog stays open afterwards.
void TFormReadOnlyParams::SaveClick() {
    const QString name = ChooseFile ? ChooseFile() : QString();
    if (name.isEmpty()) return;
    const std::string error = SaveParamRows(Rows, name.toStdString());
    // Passing both texts to one arg call replaces the markers in a single pass, so a "%2" inside
    // the file name is not taken for a marker.
    if (!error.empty()) ErrorMessageBox(tr("Erreur d'écriture de %1 : %2").arg(name, QString::fromStdString(error)).toStdString());
}

}  // namespace zarvik
