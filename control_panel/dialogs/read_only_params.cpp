#include "control_panel/dialogs/read_only_params.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSaveFile>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

#include "foundations/astro/angle_texts.h"
#include "foundations/helpers/shared_helpers.h"

namespace zarvik {

namespace {

std::string F(const char* format, double v) { return QString::asprintf(format, v).toStdString(); }
std::string OnOff(bool on) { return on ? "Activé" : "Désactivé"; }
constexpr double kDeg = 180.0 / std::numbers::pi;

}  // namespace

TParamRows ReadOnlyParamRows(const TGeneral_Parameters& g, const THardware_Parameters& a1,
                             const THardware_Parameters& a2) {
    TParamRows r;
    auto add = [&r](std::string name, std::string value) { r.emplace_back(std::move(name), std::move(value)); };
    add("Latitude", RadToDMSTextInt(g.Latitude_Rad));
    add("Longitude", RadToDMSTextInt(g.Longitude_Rad));
    add("Altitude (m)", F("%1.0f", g.Altitude_m));
    add("Température (°C)", F("%1.1f", g.WeatherCond.Temperature_C));
    add("Pression (mb)", F("%1.0f", g.WeatherCond.Pressure_mb));
    add("Humidité relative (%)", F("%1.0f", g.WeatherCond.Relative_RH));
    add("Fichier Log ?", OnOff(g.DoLogFile));
    add("Niveau de Log", std::to_string(static_cast<int>(g.LevelLog)));
    add("Type de monture", g.MounType == Equatorial_ForkMount     ? "Monture à Fourche"
                           : g.MounType == Equatorial_GermanMount ? "Monture Allemande"
                                                                  : "Monture Altaz");
    add("Pas de suivi sidéral aprés dépark", OnOff(g.NoUnParkOnConnect));
    add("Vitesse Max Axe 1 (°/sec)", F("%1.1f", a1.MaxSpeedDegSec));
    add("Vitesse Max Axe 2 (°/sec)", F("%1.1f", a2.MaxSpeedDegSec));
    add("Acceleration Max Axes (°/sec²)", F("%1.1f", g.MaxAcc_deg_sec2));
    add("Activer controle elevation mini.", OnOff(g.Enable_ElvChk));
    add("Hauteur min. (°)", F("%1.2f", g.ELEV_Min_rad * kDeg));
    add("Codeurs absolus", OnOff(g.IsAbsoluteEnc));
    if (g.IsAbsoluteEnc) {
        const TParamPosAbsoluteInit& a = g.InitSetupAbsPurPos;
        add("Phase axe1 codeur abs. (°)", F("%1.1f", a.Phase_Axe1_deg));
        add("Zero  axe1 codeur abs. (pas)", std::to_string(a.ZeroAngleCod1));
        add("Pas   axe1 codeur abs. (pas)", std::to_string(a.PasCodeursDC1));
        add("Phase axe2 codeur abs. (°)", F("%1.1f", a.Phase_Axe2_deg));
        add("Zero  axe2 codeur abs. (pas)", std::to_string(a.ZeroAngleCod2));
        add("Pas   axe2 codeur abs. (pas)", std::to_string(a.PasCodeursDC2));
    }
    add("Diametre telescope (mm)", F("%1.1f", g.Diameter * 1000.0));
    add("Focale telescope (mm)", F("%1.1f", g.Focal_length * 1000.0));
    add("Temps de rétention graphique (min)", F("%1.1f", g.PlotsRetention_min));
    if (g.MounType == Altaz_Mount) {
        add("Parking - Azimut  (°)", F("%1.1f", g.ParkInfos.AZPark * kDeg));
        add("Parking - Hauteur (°)", F("%1.1f", g.ParkInfos.ELVPark * kDeg));
    } else {
        add("Parking - Angle Horaire (H)", F("%1.1f", g.ParkInfos.AHPark * 12.0 / std::numbers::pi));
        add("Parking - Declinaison   (°)", F("%1.1f", g.ParkInfos.DecPark * kDeg));
    }
    if (g.MounType == Equatorial_GermanMount) {
        const TGermanInfoSetup& s = g.GermanSetup;
        add("Monture Allemande, dégagement Est  - Tube Ouest (Min)", std::to_string(s.Degt_Est_Min));
        add("Monture Allemande, dégagement Ouest- Tube Est   (Min)", std::to_string(s.Degt_West_Min));
        add("Securité de méridien ?", OnOff(s.Enable_Safety_TubeW));
        if (s.Enable_Safety_TubeW) {
            add("Zone transitoire de passage de méridien (Min)", std::to_string(s.Min_AfterTubeWest));
            static const char* actions[4] = {"Effectue un parking", "Stoppe le mvt sidéral",
                                             "Retournement sans notification", "Retournement avec notification"};
            add("Action à effectuer en cas de dépassement de méridien",
                s.Action_OnPillarHit <= 3 ? actions[s.Action_OnPillarHit] : "");
        }
    }
    add("Nombre de pas par tour (codeur) Axe 1", std::to_string(a1.ParamsMiscION.NbStepsPerTour));
    add("Nombre de pas par tour (codeur) Axe 2", std::to_string(a2.ParamsMiscION.NbStepsPerTour));
    add("Controle des erreurs de poursuite activé ?", OnOff(a1.ParamsMiscION.DoStopIfErrorLarge));
    if (a1.ParamsMiscION.DoStopIfErrorLarge) {
        add("Nbre de pas d'erreur maximum", std::to_string(a1.ParamsMiscION.MaxTrackingError));
        auto angle = [](const THardware_Parameters& h) {
            const double steps = h.ParamsMiscION.NbStepsPerTour;
            return steps > 0 ? F("%1.1f °", h.ParamsMiscION.MaxTrackingError / steps * 360.0) : std::string("?");
        };
        add("Nbre de pas d'erreur maximum Axe 1 (°)", angle(a1));
        add("Nbre de pas d'erreur maximum Axe 2 (°)", angle(a2));
    }
    add("Controle de descente sous l'horizon ?", OnOff(g.Enable_ElvChk));
    if (g.Enable_ElvChk) add("Hauteur maximum (°)", F("%1.1f", g.ELEV_Min_rad * kDeg));
    add("Vitesse de guidage axe 1 (arcsec/sec)", F("%1.1f", a1.SpeedGuidage));
    add("Vitesse de guidage axe 2 (arcsec/sec)", F("%1.1f", a2.SpeedGuidage));
    add("Courant maximum axe 1 (%)", F("%1.1f", a1.ParamsMiscION.MaxCurrentAllowablePrct));
    add("Courant maximum axe 2 (%)", F("%1.1f", a2.ParamsMiscION.MaxCurrentAllowablePrct));
    return r;
}

std::string SaveParamRows(const TParamRows& rows, const std::string& fileName) {
    // Written beside the target and renamed over it once complete.
    QSaveFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return file.errorString().toStdString();
    for (const auto& [name, value] : rows) {
        const QByteArray line = QString::fromStdString(name + "=" + value + "\n").toUtf8();
        if (file.write(line) != line.size()) {
            const std::string error = file.errorString().toStdString();
            file.cancelWriting();
            return error;
        }
    }
    if (!file.commit()) return file.errorString().toStdString();
    return {};
}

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
    ChooseFile = [this] {
        return QFileDialog::getSaveFileName(this, tr("Sauver"), QString(), QStringLiteral("*.txt"));
    };
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonSave, &QPushButton::clicked, this, &TFormReadOnlyParams::SaveClick);
}

void TFormReadOnlyParams::Fill() {
    Rows = ReadOnlyParamRows(SnapshotGeneralParameters(), SnapshotHardwareParameters(1),
                             SnapshotHardwareParameters(2));
    ValueList->clear();
    for (const auto& [name, value] : Rows)
        new QTreeWidgetItem(ValueList, {QString::fromStdString(name), QString::fromStdString(value)});
}

void TFormReadOnlyParams::SaveClick() {
    const QString name = ChooseFile ? ChooseFile() : QString();
    if (name.isEmpty()) return;
    const std::string error = SaveParamRows(Rows, name.toStdString());
    if (!error.empty()) ErrorMessageBox(tr("Erreur d'écriture de %1 : %2").arg(name, QString::fromStdString(error)).toStdString());
}

}  // namespace zarvik
