// The general settings dialog and the opener of the side-of-pier dialog it shows.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

#include "control_panel/dialogs/calibration_dialogs.h"
#include "control_panel/dialogs/dialog_parts.h"
#include "control_panel/dialogs/setup_dialogs.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/drive_trace.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/hardware_settings.h"
#include "foundations/settings/settings_registry.h"

namespace zarvik {

namespace {

QString F(const char* format, double v) { return FormatNumber(format, v); }

// QSpinBox keeps its value inside this range, so the spin boxes need no entry in the list that
// StoreAndSave gives to FirstBadField.
QSpinBox* Spin(QWidget* parent, int lo, int hi, const char* name) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    return s;
}

// Integer and real conversions of a box already checked.
int IntOf(const TNumberEdit* box) { return ParsePlainInt(box->text().toStdString()).value_or(0); }
// Returns the parsed value without looking at the accepted flag. StoreAndSave calls it only after
// FirstBadField has passed the same box against its own limits.
double RealOf(const TNumberEdit* box) {
    return CheckNumberText(box->text().toStdString(), TTypeValue::Float, 0, 0).value;
}

}  // namespace

// Walks the list in order and stops at the first box whose text fails its own type and limits, so
// the order of the list decides which problem is reported. Returns the message and points bad at
// that box, or returns an empty string and sets bad to null when every field passes. The bad
// argument may itself be null if only the text is wanted.
QString FirstBadField(const std::vector<TFieldCheck>& fields, TNumberEdit** bad) {
    for (const TFieldCheck& f : fields) {
        const TNumberCheck c = CheckNumberText(f.Box->text().toStdString(), f.Box->TypeValue(), f.Box->MinValue(),
                                               f.Box->MaxValue());
        // Blank text is tested apart, so an empty field is refused whatever CheckNumberText
        // answers for it.
        if (!c.accepted || f.Box->text().trimmed().isEmpty()) {
            if (bad) *bad = f.Box;
            return QObject::tr("Valeur incorrecte pour \"%1\" : %2").arg(f.Caption, f.Box->text());
        }
    }
    if (bad) *bad = nullptr;
    return {};
}

// Builds the widgets and their signal links but loads no settings. FillFromRecords has to run
// before the dialog is accepted, because it also notes the shown and stored angles and addresses
// that StoreAndSave compares. After that the signals keep captions and visibility in step with the
// choices, and done passes an accepted dialog to StoreAndSave.
TFormSetupGeneral::TFormSetupGeneral(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormSetupGeneral"));
    setWindowTitle(tr("Configuration du système"));
    auto* main = new QVBoxLayout(this);
    ComboBoxInterface = new QComboBox(this);
    ComboBoxInterface->setObjectName(QStringLiteral("ComboBoxInterface"));
    // The order of the items matters: the index is cast to TInterface_COM_PMD when stored, and the
    // code tests 0 for the serial layout and 2 for absolute encoders.
    ComboBoxInterface->addItems({tr("Contrôleurs ION : interface série, codeurs relatifs"),
                                 tr("Contrôleurs ION : interface Ethernet, codeurs relatifs"),
                                 tr("Contrôleur PRODIGY : interface Ethernet, codeurs absolus")});
    main->addWidget(ComboBoxInterface);
    auto* columns = new QHBoxLayout;
    main->addLayout(columns);

    // Left column: site, weather, logging, mount type, buttons.
    auto* left = new QVBoxLayout;
    columns->addLayout(left);
    auto* geo = new QGroupBox(tr("Information géographiques"), this);
    auto* geoLayout = new QVBoxLayout(geo);
    PanelLongLat = new TPanelLongLat(geo);
    PanelLongLat->setObjectName(QStringLiteral("PanelLongLat"));
    geoLayout->addWidget(PanelLongLat);
    left->addWidget(geo);
    auto* weather = new QGroupBox(tr("Conditions météo"), this);
    auto* weatherLayout = new QGridLayout(weather);
    EditTemperature = NumberBox(weather, TTypeValue::Float, -100, 100, "EditTemperature");
    EditPressure = NumberBox(weather, TTypeValue::Float, 500, 2000, "EditPressure");
    EditHumidity = NumberBox(weather, TTypeValue::Float, 0, 100, "EditHumidity");
    weatherLayout->addWidget(new QLabel(tr("Température (°C)"), weather), 0, 0);
    weatherLayout->addWidget(EditTemperature, 0, 1);
    weatherLayout->addWidget(new QLabel(tr("Pression (mb)"), weather), 1, 0);
    weatherLayout->addWidget(EditPressure, 1, 1);
    weatherLayout->addWidget(new QLabel(tr("Humidité relative (%)"), weather), 2, 0);
    weatherLayout->addWidget(EditHumidity, 2, 1);
    left->addWidget(weather);
    auto* logRow = new QHBoxLayout;
    CheckBoxLog = new QCheckBox(tr("Ecriture fichier journal, niveau"), this);
    CheckBoxLog->setObjectName(QStringLiteral("CheckBoxLog"));
    ComboBoxLogLevel = new QComboBox(this);
    ComboBoxLogLevel->setObjectName(QStringLiteral("ComboBoxLogLevel"));
    ComboBoxLogLevel->addItems({tr("1 (basique)"), QStringLiteral("2"), QStringLiteral("3"), tr("4 (avancé)")});
    logRow->addWidget(CheckBoxLog);
    logRow->addWidget(ComboBoxLogLevel);
    left->addLayout(logRow);
    // StoreAndSave casts the item index straight to TMountType, so the captions must stay in the
    // order of that enum's values.
    RadioGroupMountType = new TRadioGroup(tr("Type de telescope"),
                                          {tr("Equatorial Fourche (Axe1=Alpha, Axe2=Delta)"),
                                           tr("Equatorial Allemand (Axe1=Alpha, Axe2=Delta)"),
                                           tr("Alt-Azimutal (Axe1=Azimut, Axe2= Elev.)")},
                                          1, this);
    RadioGroupMountType->setObjectName(QStringLiteral("RadioGroupMountType"));
    left->addWidget(RadioGroupMountType);
    ButtonStartup = new QPushButton(tr("Configuration de démarrage de la monture"), this);
    ButtonStartup->setObjectName(QStringLiteral("ButtonStartup"));
    ButtonGerman = new QPushButton(tr("Retournement méridien Mount. Allemande"), this);
    ButtonGerman->setObjectName(QStringLiteral("ButtonGerman"));
    ButtonAdvanced = new QPushButton(tr("Configuration Avancée"), this);
    ButtonAdvanced->setObjectName(QStringLiteral("ButtonAdvanced"));
    left->addWidget(ButtonStartup);
    left->addWidget(ButtonGerman);
    left->addWidget(ButtonAdvanced);
    left->addStretch();

    // Two axis panels.
    for (int n = 0; n < 2; ++n) {
        auto* panel = new QGroupBox(n == 0 ? tr("Axe n°1") : tr("Axe n°2"), this);
        panel->setObjectName(n == 0 ? QStringLiteral("PanelAxe1") : QStringLiteral("PanelAxe2"));
        // Must come before the connect calls below, which use the EditSteps boxes and
        // ButtonSideOfPier created by BuildAxis.
        BuildAxis(n, panel);
        columns->addWidget(panel, 0, Qt::AlignTop);
    }

    // Speed and acceleration, then OK and Cancel.
    auto* speed = new QGroupBox(tr("Vitesse et accélération (deux axes)"), this);
    auto* speedLayout = new QGridLayout(speed);
    EditMaxSpeed = NumberBox(speed, TTypeValue::Float, 0.05, 20, "EditMaxSpeed");
    EditMaxAcc = NumberBox(speed, TTypeValue::Float, 0.1, 5, "EditMaxAcc");
    speedLayout->addWidget(new QLabel(tr("Vitesse max. de pointage (°/sec)"), speed), 0, 0);
    speedLayout->addWidget(EditMaxSpeed, 0, 1);
    speedLayout->addWidget(new QLabel(tr("Accélération maximale (°/sec²)"), speed), 1, 0);
    speedLayout->addWidget(EditMaxAcc, 1, 1);
    speedLayout->addWidget(new QLabel(tr("Cette accélération est utilisée pour le pointage et le raquetage"), speed),
                           2, 0, 1, 2);
    main->addWidget(speed);
    AddOkCancelRow(this, main, tr("OK"), tr("Annuler"), ButtonOK, ButtonCancel);

    // Both calls are needed: the first shows or hides the port, address and encoder options, the
    // second the direction groups and the side-of-pier button.
    connect(ComboBoxInterface, &QComboBox::currentIndexChanged, this, [this](int i) {
        ApplyInterfaceLayout(i);
        UpdateMountType();
    });
    connect(RadioGroupMountType, &TRadioGroup::ItemClicked, this, [this](int) { UpdateMountType(); });
    connect(PanelLongLat->CheckBoxNord, &QCheckBox::toggled, this, [this] { UpdateMountType(); });
    // editingFinished comes on Enter or loss of focus, so the captions follow a finished entry and
    // not each keystroke.
    for (TNumberEdit* box : {PanelLongLat->EditLatDeg, PanelLongLat->EditLatMin, PanelLongLat->EditLatSec})
        connect(box, &QLineEdit::editingFinished, this, [this] { UpdateMountType(); });
    for (auto& a : Axis) connect(a.EditSteps, &QLineEdit::editingFinished, this, [this] { UpdateScaleLabels(); });
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonGerman, &QPushButton::clicked, this, [this] { ShowGermanMountSetup(this); });
    // The advanced dialog gets the step counts and mount type as they stand on screen, which may
    // differ from the stored records until OK is pressed here.
    connect(ButtonAdvanced, &QPushButton::clicked, this, [this] {
        TFormAdvancedSetup advanced(Axis[0].EditSteps->text(), Axis[1].EditSteps->text(),
                                    RadioGroupMountType->ItemIndex(), this);
        advanced.FillFromRecords();
        advanced.exec();
    });
    connect(ButtonStartup, &QPushButton::clicked, this, [this] {
        if (OpenStartupScheme) OpenStartupScheme();
    });
    connect(ButtonSideOfPier, &QPushButton::clicked, this, [this] {
        if (OpenSideOfPier) OpenSideOfPier(PanelLongLat->latitude());
    });
}

// Fills the panel of axis n, 0 or 1, and keeps the controls in Axis[n] for the other methods. The
// panels are alike except that the second also gets the same-as-axis-1 label and the side-of-pier
// button. All groups are built whatever the interface; ApplyInterfaceLayout and UpdateMountType
// decide later what is visible.
void TFormSetupGeneral::BuildAxis(int n, QWidget* panel) {
    AxisControls& a = Axis[n];
    auto* layout = new QVBoxLayout(panel);
    layout->setSpacing(5);
    a.Title = new QLabel(panel);
    a.Title->setAlignment(Qt::AlignCenter);
    layout->addWidget(a.Title);
    a.GroupEther = new QGroupBox(tr("Interface ethernet"), panel);
    auto* ether = new QVBoxLayout(a.GroupEther);
    a.PanelIP = new TPanelIP(a.GroupEther);
    a.PanelIP->setObjectName(QStringLiteral("PanelIPAxe%1").arg(n + 1));
    ether->addWidget(a.PanelIP);
    // Stays null for the first axis, so only the label of Axis[1] may be used, as
    // ApplyInterfaceLayout does.
    a.LabelSameAsAxis1 = nullptr;
    if (n == 1) {
        a.LabelSameAsAxis1 = new QLabel(tr("Identique à l'axe 1"), a.GroupEther);
        a.LabelSameAsAxis1->setObjectName(QStringLiteral("LabelSameAsAxis1"));
        ether->addWidget(a.LabelSameAsAxis1);
    }
    layout->addWidget(a.GroupEther);
    a.GroupPort = new QGroupBox(tr("Port de communication"), panel);
    auto* port = new QGridLayout(a.GroupPort);
    // The upper limit of 255 fits the std::uint8_t to which StoreAndSave casts the port number.
    a.SpinCOM = Spin(a.GroupPort, 1, 255, n == 0 ? "SpinCOM1" : "SpinCOM2");
    port->addWidget(new QLabel(tr("Numéro de port serie"), a.GroupPort), 0, 0);
    port->addWidget(a.SpinCOM, 0, 1);
    port->addWidget(new QLabel(tr("NB : pour le MOXA, activer le FastFlush"), a.GroupPort), 1, 0, 1, 2);
    layout->addWidget(a.GroupPort);
    a.GroupEncoder = new QGroupBox(tr("Codeur et moteur"), panel);
    auto* enc = new QGridLayout(a.GroupEncoder);
    // These limits correspond to scales from 1.296 down to about 0.013 arcsec per step.
    a.EditSteps = NumberBox(a.GroupEncoder, TTypeValue::Int, 1000000, 100000000, n == 0 ? "EditSteps1" : "EditSteps2");
    enc->addWidget(new QLabel(tr("Nombre de pas par tours"), a.GroupEncoder), 0, 0);
    enc->addWidget(a.EditSteps, 0, 1);
    a.LabelScale = new QLabel(a.GroupEncoder);
    a.LabelScale->setObjectName(n == 0 ? QStringLiteral("LabelScale1") : QStringLiteral("LabelScale2"));
    enc->addWidget(new QLabel(tr("Echelle en arcsec/pas :"), a.GroupEncoder), 1, 0);
    enc->addWidget(a.LabelScale, 1, 1);
    a.CheckTI4000 = new QCheckBox(tr("Resolution x2 (TI4000)"), a.GroupEncoder);
    a.CheckTI4000->setObjectName(QStringLiteral("CheckTI4000_%1").arg(n + 1));
    enc->addWidget(a.CheckTI4000, 2, 0, 1, 2);
    a.CheckInversion = new QCheckBox(tr("Inversion montage tête lecture codeur"), a.GroupEncoder);
    a.CheckInversion->setObjectName(QStringLiteral("CheckInversion%1").arg(n + 1));
    a.CheckInversion->setToolTip(tr("Cocher la case si le cable codeur sort à droite de la tête de lecture, axe "
                                    "pointant vers le bas."));
    enc->addWidget(a.CheckInversion, 3, 0, 1, 2);
    // The two captions start empty because they depend on the mount type and hemisphere;
    // UpdateMountType writes them.
    a.RadioDirection = new TRadioGroup(tr("Sens codeurs"), {QString(), QString()}, 1, a.GroupEncoder);
    a.RadioDirection->setObjectName(QStringLiteral("RadioDirection%1").arg(n + 1));
    enc->addWidget(a.RadioDirection, 4, 0, 1, 2);
    a.SpinPoles = Spin(a.GroupEncoder, 4, 2000, n == 0 ? "SpinPoles1" : "SpinPoles2");
    enc->addWidget(new QLabel(tr("Nbre de pôles élec. moteur"), a.GroupEncoder), 5, 0);
    enc->addWidget(a.SpinPoles, 5, 1);
    a.EditResistance =
        NumberBox(a.GroupEncoder, TTypeValue::Float, 0.1, 25, n == 0 ? "EditResistance1" : "EditResistance2");
    a.EditResistance->setToolTip(tr("Pour information seulement, non critique"));
    enc->addWidget(new QLabel(tr("Résistance moteur (Ohms)"), a.GroupEncoder), 6, 0);
    enc->addWidget(a.EditResistance, 6, 1);
    layout->addWidget(a.GroupEncoder);
    if (n == 1) {
        ButtonSideOfPier = new QPushButton(tr("Définir le coté du pied pour lequel le sens codeur est défini ci dessus"),
                                           panel);
        ButtonSideOfPier->setObjectName(QStringLiteral("ButtonSideOfPier"));
        ButtonSideOfPier->setToolTip(tr("Défini le coté du pied auquel ce sens de codeur s'applique"));
        layout->addWidget(ButtonSideOfPier);
    }
    layout->addStretch();
}

// Chooses what is visible from the interface index alone: 0 shows the serial port groups, any
// other value the Ethernet groups, and 2 also hides the TI4000 and inversion boxes. An index of
// -1, with nothing selected, therefore gives the Ethernet layout. Hiding a control does not change
// its value.
void TFormSetupGeneral::ApplyInterfaceLayout(int index) {
    const bool serial = index == 0, absolute = index == 2;
    for (int n = 0; n < 2; ++n) {
        AxisControls& a = Axis[n];
        a.GroupEther->setVisible(!serial);
        a.GroupPort->setVisible(serial);
        a.CheckTI4000->setVisible(!absolute);
        a.CheckInversion->setVisible(!absolute);
    }
    Axis[1].PanelIP->setVisible(!absolute);
    Axis[1].LabelSameAsAxis1->setVisible(absolute);
}

// Renames the axes and direction choices for the mount type. It reads the mount type, latitude and
// interface from the widgets, so it has to run after all three are set. It changes captions but
// not the selected direction item, so the same DirPositif can read differently after a change of
// mount or hemisphere. A mount index it does not know leaves the titles and captions as they were.
void TFormSetupGeneral::UpdateMountType() {
    const int mount = RadioGroupMountType->ItemIndex();
    ButtonGerman->setEnabled(mount == Equatorial_GermanMount);
    auto setItems = [](TRadioGroup* g, const QString& a, const QString& b) {
        g->Item(0)->setText(a);
        g->Item(1)->setText(b);
    };
    if (mount == Altaz_Mount) {
        Axis[0].Title->setText(tr("AZIMUT"));
        Axis[1].Title->setText(tr("ELEVATION"));
        Axis[0].RadioDirection->setTitle(tr("Sens codeurs"));
        setItems(Axis[0].RadioDirection, tr("Augmente, Azimut augmente"), tr("Augmente, Azimut diminue"));
        setItems(Axis[1].RadioDirection, tr("Augmente, Hauteur augmente"), tr("Augmente, Hauteur diminue"));
    } else if (mount == Equatorial_ForkMount || mount == Equatorial_GermanMount) {
        // The test is strict, so latitude 0 gets the southern captions.
        const bool north = PanelLongLat->latitude() > 0;
        Axis[0].RadioDirection->setTitle(north ? tr("Sens Codeur (Hemisphère Nord)") : tr("Sens Codeur (Hemisphère Sud)"));
        Axis[0].Title->setText(tr("ALPHA"));
        Axis[1].Title->setText(tr("DELTA"));
        // The two alpha captions trade places in the south. Item 0 reads as alpha increasing in
        // the north and decreasing in the south, while the index, and so the stored DirPositif,
        // stays put.
        const QString up = tr("Augmente, Alpha augmente"), down = tr("Augmente, Alpha diminue");
        if (north)
            setItems(Axis[0].RadioDirection, up, down);
        else
            setItems(Axis[0].RadioDirection, down, up);
        setItems(Axis[1].RadioDirection, tr("Augmente, Delta augmente"), tr("Augmente, Delta diminue"));
    }
    const bool absolute = ComboBoxInterface->currentIndex() == 2;
    Axis[0].RadioDirection->setVisible(!absolute);
    Axis[1].RadioDirection->setVisible(!absolute);
    // With absolute encoders on a German mount StoreAndSave sets the reference side itself, so the
    // button is not offered there.
    ButtonSideOfPier->setVisible(mount == Equatorial_GermanMount && !absolute);
}

void TFormSetupGeneral::UpdateScaleLabels() {
    // Each axis's scale from its own count: one bad count hides only its own.
    for (AxisControls& a : Axis) {
        const auto steps = ParsePlainInt(a.EditSteps->text().toStdString());
        // 1296000 is the number of arcseconds in a turn, 360 times 3600. With 10000000 steps the
        // result is 0.1296, shown as 0.130. Text that does not parse, or a zero count that could
        // not be divided by, shows a question mark.
        a.LabelScale->setText(steps && *steps != 0 ? F("%1.3f", 1296000.0 / *steps) : QStringLiteral("?"));
    }
}

// Loads the dialog from the live records: copies them, sets the widgets, then refreshes the
// captions and scales derived from them. It also remembers what was shown beside what was stored,
// so that StoreAndSave can tell an edited angle or address from an untouched one.
void TFormSetupGeneral::FillFromRecords() {
    TGeneral_Parameters g;
    THardware_Parameters hw[2];
    {
        // The lock covers only the copying. The widgets are filled from the copies, so signals
        // fired by the setters run without it.
        std::lock_guard lock(ProcessRecordsLock());
        g = GeneralParameters;
        hw[0] = HardwareParametersAxis1;
        hw[1] = HardwareParametersAxis2;
    }
    // 1. Interface layout of axis 1's interface.
    const int iface = hw[0].TypeInterface;
    // Signals are held back because the handler would call UpdateMountType before the mount type
    // and latitude are loaded. The layout is applied by hand just below, and UpdateMountType runs
    // near the end.
    ComboBoxInterface->blockSignals(true);
    // An interface value above 2 has no item, so nothing is selected, and StoreAndSave then leaves
    // TypeInterface alone.
    ComboBoxInterface->setCurrentIndex(iface <= 2 ? iface : -1);
    ComboBoxInterface->blockSignals(false);
    ApplyInterfaceLayout(iface);
    // 2, 3. Both axes.
    for (int n = 0; n < 2; ++n) {
        AxisControls& a = Axis[n];
        a.SpinCOM->setValue(hw[n].COM_Number);
        a.PanelIP->setIPStr(QString::fromStdString(hw[n].IPStr));
        a.EditSteps->setText(QString::number(hw[n].ParamsMiscION.NbStepsPerTour));
        a.SpinPoles->setValue(hw[n].CommutParameters.NbPoles);
        a.EditResistance->setText(F("%1.1f", hw[n].CommutParameters.ResistanceWind));
        a.CheckInversion->setChecked(hw[n].CommutParameters.Inv_Sens_codeur);
        a.CheckTI4000->setChecked(hw[n].ParamsMiscION.TI4000);
        if (n == 0) {
            // One speed box serves both axes: axis 1's value is shown, and StoreAndSave copies the
            // entry to axis 2.
            EditMaxSpeed->setText(F("%1.1f", hw[0].MaxSpeedDegSec));
            EditMaxAcc->setText(F("%1.2f", g.MaxAcc_deg_sec2));
            // The two axes map the flag in opposite ways: a true DirPositif selects item 1 here
            // but item 0 for the second axis. StoreAndSave applies the inverse, so the two places
            // must change together.
            a.RadioDirection->setItemIndex(hw[0].DirPositif ? 1 : 0);
        } else {
            a.RadioDirection->setItemIndex(hw[1].DirPositif ? 0 : 1);
        }
    }
    // 4. The site, split on the magnitude of each angle.
    TSiteGeo site;
    site.NomLieu = g.Lieu;
    site.Pays = g.Pays;
    site.Altitude = g.Altitude_m;
    site.Latitude = HexaFromRadians(g.Latitude_Rad);
    site.Longitude = HexaFromRadians(g.Longitude_Rad);
    PanelLongLat->setSiteGeo(site);
    // The exact radians are kept beside the degrees, minutes and seconds on show. An angle that
    // still equals the shown one is written back as this original value, so accepting the dialog
    // does not add a conversion error to the site.
    FStoredLat = g.Latitude_Rad;
    FStoredLong = g.Longitude_Rad;
    FShownLat = site.Latitude;
    FShownLong = site.Longitude;
    // 5. Logging, weather, mount type.
    CheckBoxLog->setChecked(g.DoLogFile);
    // Levels 1 to 4 select items 0 to 3, and any other stored level selects none.
    ComboBoxLogLevel->setCurrentIndex(g.LevelLog >= 1 && g.LevelLog <= 4 ? g.LevelLog - 1 : -1);
    EditTemperature->setText(F("%1.1f", g.WeatherCond.Temperature_C));
    EditPressure->setText(F("%1.0f", g.WeatherCond.Pressure_mb));
    EditHumidity->setText(F("%1.0f", g.WeatherCond.Relative_RH));
    RadioGroupMountType->blockSignals(true);
    RadioGroupMountType->setItemIndex(g.MounType);
    RadioGroupMountType->blockSignals(false);
    UpdateMountType();
    // Needed because setText does not emit editingFinished, the signal that otherwise refreshes
    // the scales.
    UpdateScaleLabels();
    // What the IP panels show now, so an address they could not show (a
    // host name, a port) is kept when left alone.
    for (int n = 0; n < 2; ++n) {
        FStoredIP[n] = hw[n].IPStr;
        FShownIP[n] = Axis[n].PanelIP->IPStr();
    }
}

// Works in stages: check the number boxes, read the values that need converting, write the live
// records under the lock, publish them, then save. A bad field stops it before a record is
// touched. If saving throws it also returns false, but by then the live records hold the new
// values. On false, done keeps the dialog open.
bool TFormSetupGeneral::StoreAndSave() {
    // Every field first: nothing is written while one is bad.
    std::vector<TFieldCheck> fields;
    // The address boxes are checked for every choice but serial, so an unfinished address hidden
    // by the serial layout does not block OK.
    const bool ethernet = ComboBoxInterface->currentIndex() != 0;
    for (int n = 0; n < 2; ++n) {
        AxisControls& a = Axis[n];
        const QString axis = n == 0 ? tr("Axe n°1") : tr("Axe n°2");
        fields.push_back({a.EditSteps, axis + QStringLiteral(" : ") + tr("Nombre de pas par tours")});
        fields.push_back({a.EditResistance, axis + QStringLiteral(" : ") + tr("Résistance moteur (Ohms)")});
        if (ethernet)
            for (TNumberEdit* box : {a.PanelIP->EditIP1, a.PanelIP->EditIP2, a.PanelIP->EditIP3, a.PanelIP->EditIP4})
                fields.push_back({box, axis + QStringLiteral(" : ") + tr("Adresse IP :")});
    }
    fields.push_back({EditMaxSpeed, tr("Vitesse max. de pointage (°/sec)")});
    fields.push_back({EditMaxAcc, tr("Accélération maximale (°/sec²)")});
    fields.push_back({EditTemperature, tr("Température (°C)")});
    fields.push_back({EditPressure, tr("Pression (mb)")});
    fields.push_back({EditHumidity, tr("Humidité relative (%)")});
    const TPanelLongLat* p = PanelLongLat;
    for (TNumberEdit* box : {p->EditLatDeg, p->EditLatMin, p->EditLatSec})
        fields.push_back({box, tr("Latitude")});
    for (TNumberEdit* box : {p->EditLongDeg, p->EditLongMin, p->EditLongSec})
        fields.push_back({box, tr("Longitude")});
    fields.push_back({p->EditAltitude, tr("Altitude (m)")});
    TNumberEdit* bad = nullptr;
    const QString problem = FirstBadField(fields, &bad);
    if (!problem.isEmpty()) {
        ErrorMessageBox(problem.toStdString());
        if (bad) bad->setFocus();
        return false;
    }

    // The values, read before the lock is taken.
    const int iface = ComboBoxInterface->currentIndex();
    std::string ip[2];
    for (int n = 0; n < 2; ++n) {
        const QString shown = Axis[n].PanelIP->IPStr();
        ip[n] = shown == FShownIP[n] ? FStoredIP[n] : shown.toStdString();
    }
    const TSiteGeo site = PanelLongLat->SiteGeo();
    // Each angle is judged alone, so editing the longitude leaves the stored latitude exactly as
    // it was; only an edited angle is converted to radians.
    const double lat = site.Latitude == FShownLat ? FStoredLat : RadiansFromHexa(site.Latitude);
    const double lon = site.Longitude == FShownLong ? FStoredLong : RadiansFromHexa(site.Longitude);
    {
        // One hold of the lock covers all the fields, so code taking the same lock sees the old
        // settings or the new ones, not a mix.
        std::lock_guard lock(ProcessRecordsLock());
        TGeneral_Parameters& g = GeneralParameters;
        THardware_Parameters* hw[2] = {&HardwareParametersAxis1, &HardwareParametersAxis2};
        // 1. Interface of both axes.
        if (iface >= 0 && iface <= 2)
            for (THardware_Parameters* h : hw) h->TypeInterface = static_cast<TInterface_COM_PMD>(iface);
        const bool absoluteIface = hw[0]->TypeInterface == Interf_ETH_ABS_Prodigy;
        // 2, 3. Both axes.
        for (int n = 0; n < 2; ++n) {
            AxisControls& a = Axis[n];
            THardware_Parameters& h = *hw[n];
            h.COM_Number = static_cast<std::uint8_t>(a.SpinCOM->value());
            h.IPStr = ip[n];
            h.ParamsMiscION.NbStepsPerTour = static_cast<std::uint32_t>(IntOf(a.EditSteps));
            h.CommutParameters.NbPoles = static_cast<std::uint16_t>(a.SpinPoles->value());
            // The box is hidden for absolute encoders, so a tick left from another interface is
            // dropped rather than stored.
            h.ParamsMiscION.TI4000 = absoluteIface ? false : a.CheckTI4000->isChecked();
            // Item 1 means true for the first axis and item 0 means true for the second, the
            // reverse of the mapping in FillFromRecords.
            h.DirPositif = a.RadioDirection->ItemIndex() == (n == 0 ? 1 : 0);
            h.CommutParameters.Inv_Sens_codeur = a.CheckInversion->isChecked();
            h.CommutParameters.ResistanceWind = RealOf(a.EditResistance);
        }
        hw[0]->MaxSpeedDegSec = RealOf(EditMaxSpeed);
        hw[1]->MaxSpeedDegSec = hw[0]->MaxSpeedDegSec;
        g.MaxAcc_deg_sec2 = RealOf(EditMaxAcc);
        // 4. Site.
        g.Longitude_Rad = lon;
        g.Latitude_Rad = lat;
        g.Altitude_m = site.Altitude;
        g.Pays = site.Pays;
        g.Lieu = site.NomLieu;
        // 5. Logging and the drive trace.
        g.DoLogFile = CheckBoxLog->isChecked();
        g.LevelLog = static_cast<TLogLevel>(ComboBoxLogLevel->currentIndex() + 1);
        // Uses the two values just stored, so it must follow them. Without the log file ticked the
        // trace stays off whatever the level.
        PMDLogEnabled = g.DoLogFile && g.LevelLog >= Level_4;
        // 6. Encoders, mount type, weather.
        g.IsAbsoluteEnc = iface == 2;
        const int mount = RadioGroupMountType->ItemIndex();
        if (mount >= 0 && mount <= 2) g.MounType = static_cast<TMountType>(mount);
        g.WeatherCond.Temperature_C = RealOf(EditTemperature);
        g.WeatherCond.Pressure_mb = RealOf(EditPressure);
        g.WeatherCond.Relative_RH = RealOf(EditHumidity);
        // 7. Absolute encoders on a German mount: a fixed reference.
        if (g.IsAbsoluteEnc && g.MounType == Equatorial_GermanMount) {
            // The direction group and side button are hidden in this case, so both values are set
            // here. This has to follow the axis loop, which wrote DirPositif from the hidden
            // group, and the storing of the mount type, which the test reads.
            hw[1]->DirPositif = true;
            g.GermanSetup.GermanSideDefineEncDir = WestSideOfPier;
        }
    }
    PublishRecords();
    // 8. Saved (each save takes its own copy under the lock).
    try {
        SaveGeneralParameters();
        THardware_Parameters a1, a2;
        {
            std::lock_guard lock(ProcessRecordsLock());
            a1 = HardwareParametersAxis1;
            a2 = HardwareParametersAxis2;
        }
        SaveHardwareParameters("Axis1", a1);
        SaveHardwareParameters("Axis2", a2);
    } catch (const std::exception& e) {
        ErrorMessageBox(e.what());
        return false;
    }
    return true;
}

// accept and reject both arrive here, so this is the gate for closing. Returning without calling
// QDialog::done keeps the dialog open, which is how a bad field or a failed save refuses OK. Any
// other result skips StoreAndSave.
void TFormSetupGeneral::done(int r) {
    if (r == QDialog::Accepted && !StoreAndSave()) return;
    // Only a standalone dialog reports through Escape: 1 for OK, 2 for any other ending. It is set
    // first, so it is in place when QDialog::done closes the dialog.
    if (Standalone) Escape = r == QDialog::Accepted ? 1 : 2;
    QDialog::done(r);
}

// Shows the dialog preset with the stored side. The lock is released before exec, which runs until
// the user closes the dialog. The latitude is the caller's, not the one in GeneralParameters, and
// the result of exec is not used here.
void ShowSideOfPierSetup(QWidget* parent, double Latitude) {
    TFormDLGCoteTube dialog(parent);
    dialog.Latitude = Latitude;
    TGermanSide stored = EastSideOfPier;
    {
        std::lock_guard g(ProcessRecordsLock());
        stored = GeneralParameters.GermanSetup.GermanSideDefineEncDir;
    }
    dialog.SetSide(stored);
    dialog.exec();
}

}  // namespace zarvik
