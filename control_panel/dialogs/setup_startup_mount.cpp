/*
 * Provides the dialogs that choose how the mount starts up and that edit the parameters each start
 * scheme needs. TFormSetupStartupMount offers the schemes, lets the startup_scheme_logic functions
 * decide what is visible, enabled or refused, and opens the matching parameter dialog from
 * ButtonParamsClick. The dialogs copy the shared global records under ProcessRecordsLock when they
 * are built, work on text fields, and write back under the lock in their Apply methods, followed
 * by PublishRecords. Parameter dialogs write on their own OK, so cancelling the scheme dialog
 * afterwards does not undo them. Of these dialogs, only TFormSetupAbsoluteRing also calls
 * SaveGeneralParameters.
 */
#include "control_panel/dialogs/setup_startup_mount.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "control_panel/dialogs/dialog_parts.h"
#include "control_panel/dialogs/startup_scheme_logic.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/friendly_texts.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/settings_registry.h"

namespace zarvik {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The shortest decimal text of a value.
QString Shortest(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

// The caller formats the text, so each field picks its own number of decimals independently of the
// limits.
TNumberEdit* Box(QWidget* parent, const char* name, TTypeValue kind, double minValue, double maxValue,
                 const QString& text) {
    auto* e = NewNumberEdit(parent, name, kind, minValue, maxValue);
    e->setText(text);
    return e;
}

// Connects Cancel only. Each dialog connects accepted itself, because some must validate or store
// their fields before they may close. With cancel false the box has no Cancel button, and asking
// it for one gives null.
QDialogButtonBox* OkCancel(QDialog* d, bool cancel = true) {
    auto* b = new QDialogButtonBox(cancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Ok, d);
    b->setObjectName(QStringLiteral("Buttons"));
    CaptionStandardButtons(b);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}

// Keeps a failed save from throwing out of a Qt slot: the error is shown and the caller carries on
// with the values in memory.
void SaveGeneralOrSay() {
    try {
        SaveGeneralParameters();
    } catch (const std::exception& e) {
        ErrorMessageBox(e.what());
    }
}

}  // namespace

// Fork and German mounts share the equatorial names; Altaz_Mount alone gets the other pair.
std::pair<QString, QString> AxisNames(TMountType Type) {
    if (Type == Altaz_Mount) return {QStringLiteral("AZIMUT"), QStringLiteral("ELEVATION")};
    return {QStringLiteral("ALPHA"), QStringLiteral("DELTA")};
}

// ---------------------------------------------------------------------------
// The scheme dialog

TFormSetupStartupMount::TFormSetupStartupMount(TMountType TypeScope, QWidget* parent)
    : QDialog(parent), FTypeScope(TypeScope) {
    setObjectName(QStringLiteral("TFormSetupStartupMount"));
    setWindowTitle(tr("Connexion et démarrage de la monture"));
    // Read once, so the label, the scheme layout and the later branch in ButtonParamsClick agree
    // for the life of the dialog.
    FWasParked = LoadParkRecord().WasParked;
    // The order of these six texts is a contract. ChosenScheme casts the index plus one to
    // TstartupMountScheme, ButtonParamsClick switches on the index, and StartupSchemeLayout and
    // StartupSchemeChoice use the same numbering. Moving or inserting an item means changing all
    // of them.
    RadioGroupStartup = new TRadioGroup(
        tr("Configuration de démarrage"),
        {tr("Executer un \"phasing\" des axes"),
         tr("Déparker la monture (si la monture n'a pas été parkée, et un marche-arrêt a été effectué -> phasing | si "
            "la monture n'a pas été parkée, et un marche-arrêt non effectué -> reprise de suivi)"),
         tr("Départ sur les marques de la monture (Cycle ON/OFF obligatoire sur le contrôleur)"),
         tr("Dernière position connue avant ERREUR"), tr("Utiliser le module de positionnement absolu"),
         tr("Utiliser les codeurs absolus (démarrage normal)")},
        1, this);
    RadioGroupStartup->setObjectName(QStringLiteral("RadioGroupStartup"));
    LabelParked = new QLabel(tr(" Monture parkée"), this);
    LabelParkedValue = new QLabel(FWasParked ? tr("OUI") : tr("NON"), this);
    LabelParkedValue->setObjectName(QStringLiteral("LabelParkedValue"));
    ButtonParams = new QPushButton(tr("Paramètres"), this);
    ButtonParams->setObjectName(QStringLiteral("ButtonParams"));
    auto* buttons = OkCancel(this);
    ButtonOK = buttons->button(QDialogButtonBox::Ok);
    ButtonCancel = buttons->button(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ButtonParams, &QPushButton::clicked, this, &TFormSetupStartupMount::ButtonParamsClick);
    connect(RadioGroupStartup, &TRadioGroup::ItemClicked, this, &TFormSetupStartupMount::SelectionChanged);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroupStartup);
    auto* row = new QHBoxLayout;
    row->addWidget(LabelParked);
    row->addWidget(LabelParkedValue);
    row->addStretch();
    row->addWidget(ButtonParams);
    layout->addLayout(row);
    layout->addWidget(buttons);

    bool absolute = false;
    TstartupMountScheme stored = Unknow_startup;
    {
        // Both settings are copied under one lock so they belong to the same state of the record;
        // the layout is then worked out without holding it.
        std::lock_guard g(ProcessRecordsLock());
        absolute = GeneralParameters.IsAbsoluteEnc;
        stored = GeneralParameters.startupMount;
    }
    const TSchemeLayout l = StartupSchemeLayout(absolute, FWasParked, stored);
    // Visible and enabled are separate answers: a scheme can be shown greyed out instead of being
    // removed from the list.
    for (int i = 0; i < 6; ++i) {
        RadioGroupStartup->Item(i)->setVisible(l.Visible[static_cast<std::size_t>(i)]);
        RadioGroupStartup->Item(i)->setEnabled(l.Enabled[static_cast<std::size_t>(i)]);
    }
    // Selected last, once the items have their final visibility and enabled state.
    RadioGroupStartup->setItemIndex(l.Selected);
}

// Applies the rules of StartupSchemeChoice to the clicked item. The accelerometer setting is read
// again at each click, so a change made since the dialog opened counts.
void TFormSetupStartupMount::SelectionChanged(int Index) {
    bool accelero = false;
    {
        std::lock_guard g(ProcessRecordsLock());
        accelero = GeneralParameters.AbsAccelePosParams.Enabled;
    }
    const TSchemeChoice c = StartupSchemeChoice(Index, FTypeScope, accelero);
    // The caption arrives as untranslated source text and is passed through tr here, as is the
    // error text below.
    ButtonParams->setText(tr(c.ButtonCaption.c_str()));
    ButtonParams->setVisible(c.ButtonVisible);
    // A refused scheme is reported first and then replaced by the fallback index, so the refused
    // item does not stay selected when the user presses OK.
    if (!c.Error.empty()) {
        ErrorMessageBox(tr(c.Error.c_str()).toStdString());
        RadioGroupStartup->setItemIndex(c.Fallback);
    }
}

// Turns the radio index into the stored scheme. Index 0 becomes enum value 1 and index 5 becomes
// 6; no selection, index -1, gives Unknow_startup, which ShowStartupModeDialog does not store.
TstartupMountScheme TFormSetupStartupMount::ChosenScheme() const {
    const int i = RadioGroupStartup->ItemIndex();
    return i >= 0 && i < 6 ? static_cast<TstartupMountScheme>(i + 1) : Unknow_startup;
}

// Opens the parameter dialog of the selected scheme. Two mount types are in play: FTypeScope,
// given by the caller, and the stored MounType read here; the cases differ in which one they pass
// on. Index 3 has no dialog and falls to default.
void TFormSetupStartupMount::ButtonParamsClick() {
    TMountType stored = Equatorial_ForkMount;
    {
        std::lock_guard g(ProcessRecordsLock());
        stored = GeneralParameters.MounType;
    }
    switch (RadioGroupStartup->ItemIndex()) {
        case 0: {
            TFormPhasingSetup d(this);
            // This dialog only validates on OK, so its values are lost unless Apply is called
            // here. The marks and absolute-encoder dialogs call Apply from their own OK handler
            // instead.
            if (d.exec() == QDialog::Accepted) d.Apply();
            break;
        }
        case 1:
            // Without a recorded park there is nothing to list, so a message replaces the
            // information dialog.
            if (FWasParked) {
                TFormParking_Infos d(this, stored);
                d.exec();
            } else {
                ErrorMessageBox(
                    tr("La monture n'a pas été parkée préalablement, pas d'informations disponibles !").toStdString());
            }
            break;
        case 2: {
            const auto names = AxisNames(FTypeScope);
            // No Apply after exec: the OK handler of this dialog has already stored the values
            // before it closes.
            TForm_SetupInitPhase d(nullptr, names.first, names.second, FTypeScope);
            d.exec();
            break;
        }
        case 4: {
            const auto names = AxisNames(stored);
            TForm_SetupInitPhaseABS d(nullptr, names.first, names.second, stored);
            // Like the phasing dialog, this one leaves the storing to its caller.
            if (d.exec() == QDialog::Accepted) d.Apply();
            break;
        }
        case 5: {
            TFormSetupAbsoluteRing d(FTypeScope);
            d.exec();
            break;
        }
        default:
            break;
    }
}

// Runs the scheme dialog and stores the choice. Cancelling, or OK with no item selected, leaves
// startupMount as it was.
void ShowStartupModeDialog(TMountType TypeScope) {
    TFormSetupStartupMount d(TypeScope);
    if (d.exec() != QDialog::Accepted) return;
    const TstartupMountScheme s = d.ChosenScheme();
    if (s == Unknow_startup) return;
    std::lock_guard g(ProcessRecordsLock());
    GeneralParameters.startupMount = s;
    PublishRecords();
}

// ---------------------------------------------------------------------------
// Phasing power

TFormPhasingSetup::TFormPhasingSetup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormPhasingSetup"));
    setWindowTitle(tr("Configuration phasing"));
    double p1 = 0, p2 = 0;
    {
        // Copies both thresholds under the lock so that the widgets are built without holding it.
        std::lock_guard g(ProcessRecordsLock());
        p1 = HardwareParametersAxis1.CommutParameters.PhasePowerSeuil;
        p2 = HardwareParametersAxis2.CommutParameters.PhasePowerSeuil;
    }
    NumberEditPower1 = Box(this, "NumberEditPower1", TTypeValue::Float, 0.001, 15, QString::asprintf("%1.1f", p1));
    NumberEditPower2 = Box(this, "NumberEditPower2", TTypeValue::Float, 0.001, 15, QString::asprintf("%1.1f", p2));
    NumberEditPower1->setToolTip(tr("0 à 15 W"));
    NumberEditPower2->setToolTip(tr("0 à 15W"));
    auto* form = new QFormLayout(this);
    form->addRow(tr("Puissance tolérable axe1 (W)"), NumberEditPower1);
    form->addRow(tr("Puissance tolérable axe2 (W)"), NumberEditPower2);
    auto* buttons = OkCancel(this);
    // OK closes the dialog only when both entries validate. The && stops at the first failure, so
    // a bad second entry is checked once the first is right.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (NumberEditPower1->ValidateEntry() && NumberEditPower2->ValidateEntry()) accept();
    });
    form->addRow(buttons);
}

// Stores both power thresholds or neither. The limits are tested again here, so the method also
// holds its 0.001 to 15 range when called without the OK handler; a false result means nothing was
// written.
bool TFormPhasingSetup::Apply() {
    const auto p1 = FiniteNumber(NumberEditPower1), p2 = FiniteNumber(NumberEditPower2);
    if (!p1 || !p2 || *p1 < 0.001 || *p1 > 15 || *p2 < 0.001 || *p2 > 15) return false;
    std::lock_guard g(ProcessRecordsLock());
    HardwareParametersAxis1.CommutParameters.PhasePowerSeuil = *p1;
    HardwareParametersAxis2.CommutParameters.PhasePowerSeuil = *p2;
    PublishRecords();
    return true;
}

// ---------------------------------------------------------------------------
// Park information

TFormParking_Infos::TFormParking_Infos(QWidget* parent, TMountType TypeMount) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormParking_Infos"));
    setWindowTitle(tr("Configuration de parking"));
    const TParkInfos park = LoadParkRecord();
    // The park record holds both coordinate pairs; the mount type decides which pair the first two
    // rows show. All types other than Altaz_Mount use hour angle and declination.
    const bool altaz = TypeMount == Altaz_Mount;
    const double first = altaz ? park.AZPark : park.AHPark;
    const double second = altaz ? park.ELVPark : park.DecPark;
    const double time = park.DatePark;

    auto* form = new QFormLayout(this);
    // Adds one line to the form and remembers its label under the trimmed caption, which lets
    // RowValue find it without the leading space the captions carry.
    auto row = [&](const QString& caption, const QString& value) {
        auto* l = new QLabel(value, this);
        form->addRow(caption, l);
        FRows.emplace_back(caption.trimmed(), l);
    };
    if (altaz) {
        row(tr(" Azimut (°)"), Q(AzimuthText(first)));
        row(tr(" Hauteur (°)"), Q(ElevationText(second)));
    } else {
        row(tr(" Angle Horaire (h)"), Q(HourAngleHMSText(first)));
        row(tr(" Delta (°)"), Q(RadToDMSText(second)));
    }
    // The tube side has a meaning for German mounts only, so other types get no such row. Any
    // recorded side other than EastSideOfPier is shown as west.
    if (TypeMount == Equatorial_GermanMount)
        row(tr(" Coté tube"), park.GermanSidePark == EastSideOfPier ? tr("Coté Est") : tr("Coté Ouest"));
    // A mount never parked has no date (day zero of the calendar is not one).
    row(tr(" Date de parking"), time > 0 ? Q(FriendlyDateTimeText(time)) : tr("Aucune"));
    row(tr(" Angle phase Axe1"), QString::asprintf("%1.0f°", park.AnglePhase1_deg));
    row(tr(" Angle phase Axe2"), QString::asprintf("%1.0f°", park.AnglePhase2_deg));
    row(tr(" Codeur Axe1"), QString::asprintf("%d", park.EncoderValue1));
    row(tr(" Codeur Axe2"), QString::asprintf("%d", park.EncoderValue2));
    // There is nothing to cancel in a read-only list, so the box has OK alone.
    auto* buttons = OkCancel(this, false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    form->addRow(buttons);
}

// Looks a row up by its translated caption, ignoring outer spaces. The first match wins, and an
// unknown caption, such as the tube side on a fork mount, gives an empty string.
QString TFormParking_Infos::RowValue(const QString& Caption) const {
    for (const auto& [caption, label] : FRows)
        if (caption == Caption.trimmed()) return label->text();
    return {};
}

// ---------------------------------------------------------------------------
// Reference marks

TForm_SetupInitPhase::TForm_SetupInitPhase(QWidget* parent, const QString& NameAxis1, const QString& NameAxis2,
                                           TMountType MountType)
    : QDialog(parent), FTypeScope(MountType) {
    setObjectName(QStringLiteral("TForm_SetupInitPhase"));
    setWindowTitle(tr("Paramètres de démarrage avec les marques"));
    TInitmarkSetup marks;
    {
        // The stored mount type is taken together with the marks because it decides how they are
        // read: it selects AZ/ELV or AH/DEC below and again in Apply, while MountType selects the
        // visible page.
        std::lock_guard g(ProcessRecordsLock());
        marks = GeneralParameters.InitmarkSetup;
        FStoredType = GeneralParameters.MounType;
    }
    auto* layout = new QVBoxLayout(this);
    auto* common = new QGridLayout;
    EditEncoder1 = new QLineEdit(QString::number(marks.Encoder1), this);
    EditEncoder2 = new QLineEdit(QString::number(marks.Encoder2), this);
    EditEncoder1->setObjectName(QStringLiteral("EditEncoder1"));
    EditEncoder2->setObjectName(QStringLiteral("EditEncoder2"));
    // The encoder values are for display and cannot be typed, yet Apply parses them back from
    // these fields, so their text must stay a plain number.
    EditEncoder1->setEnabled(false);
    EditEncoder2->setEnabled(false);
    // The shortest text that reads back as the same double is used, so a phase the user does not
    // touch is not rounded by passing through the field.
    NumberEditPhase1 = Box(this, "NumberEditPhase1", TTypeValue::Float, 0, 360, Shortest(marks.Phase_Axe1_deg));
    NumberEditPhase2 = Box(this, "NumberEditPhase2", TTypeValue::Float, 0, 360, Shortest(marks.Phase_Axe2_deg));
    // The translated text keeps the %s placeholder, and the axis name is put in after translation;
    // a translation must therefore contain %s as well.
    common->addWidget(new QLabel(tr("Valeur codeur axe %s").replace(QLatin1String("%s"), NameAxis1), this), 0, 0);
    common->addWidget(EditEncoder1, 0, 1);
    common->addWidget(new QLabel(tr("Valeur codeur axe %s").replace(QLatin1String("%s"), NameAxis2), this), 1, 0);
    common->addWidget(EditEncoder2, 1, 1);
    common->addWidget(new QLabel(tr("Angle de Phase axe %s (°)").replace(QLatin1String("%s"), NameAxis1), this), 2, 0);
    common->addWidget(NumberEditPhase1, 2, 1);
    common->addWidget(new QLabel(tr("Angle de Phase axe %s (°)").replace(QLatin1String("%s"), NameAxis2), this), 3, 0);
    common->addWidget(NumberEditPhase2, 3, 1);
    layout->addLayout(common);

    // Equatorial page: hour angle and declination of the marks.
    PageEquatorial = new QGroupBox(tr("Monture équatoriale"), this);
    PageEquatorial->setObjectName(QStringLiteral("PageEquatorial"));
    auto* eq = new QGridLayout(PageEquatorial);
    ButtonSignAH = new QPushButton(QStringLiteral("+"), PageEquatorial);
    ButtonSignDEC = new QPushButton(QStringLiteral("+"), PageEquatorial);
    ButtonSignAH->setObjectName(QStringLiteral("ButtonSignAH"));
    ButtonSignDEC->setObjectName(QStringLiteral("ButtonSignDEC"));
    // The sign lives on a button beside the fields, and a click flips it. ReadAH and ReadDEC
    // compare the button text with "-", so these two texts are data, not just decoration.
    for (QPushButton* b : {ButtonSignAH, ButtonSignDEC}) {
        b->setFixedWidth(28);
        connect(b, &QPushButton::clicked, b,
                [b] { b->setText(b->text() == QLatin1String("+") ? QStringLiteral("-") : QStringLiteral("+")); });
    }
    // The hour and degree fields accept wider numbers than a mark may have. The real limits are
    // tested in Apply on the joined value, where hours and minutes count together.
    NumberEditAH_H = Box(PageEquatorial, "NumberEditAH_H", TTypeValue::Int, 0, 99, QStringLiteral("0"));
    NumberEditAH_M = Box(PageEquatorial, "NumberEditAH_M", TTypeValue::Int, 0, 60, QStringLiteral("0"));
    NumberEditDEC_D = Box(PageEquatorial, "NumberEditDEC_D", TTypeValue::Int, 0, 999, QStringLiteral("0"));
    NumberEditDEC_M = Box(PageEquatorial, "NumberEditDEC_M", TTypeValue::Int, 0, 60, QStringLiteral("0"));
    eq->addWidget(new QLabel(tr("Angle horaire"), PageEquatorial), 0, 0);
    eq->addWidget(ButtonSignAH, 0, 1);
    eq->addWidget(NumberEditAH_H, 0, 2);
    eq->addWidget(new QLabel(tr("h"), PageEquatorial), 0, 3);
    eq->addWidget(NumberEditAH_M, 0, 4);
    eq->addWidget(new QLabel(tr("m"), PageEquatorial), 0, 5);
    eq->addWidget(new QLabel(tr("Déclinaison"), PageEquatorial), 1, 0);
    eq->addWidget(ButtonSignDEC, 1, 1);
    eq->addWidget(NumberEditDEC_D, 1, 2);
    eq->addWidget(new QLabel(QStringLiteral("°"), PageEquatorial), 1, 3);
    eq->addWidget(NumberEditDEC_M, 1, 4);
    eq->addWidget(new QLabel(QStringLiteral("'"), PageEquatorial), 1, 5);
    // Index 0 is east and index 1 is west; the filling below and Apply both rely on this order.
    RadioGroupSide = new TRadioGroup(tr("Position du tube / pied lorsque sur les marques"),
                                     {tr("à l'Est du pied"), tr("à l'Ouest du pied")}, 1, PageEquatorial);
    RadioGroupSide->setObjectName(QStringLiteral("RadioGroupSide"));
    eq->addWidget(RadioGroupSide, 2, 0, 1, 6);
    layout->addWidget(PageEquatorial);

    PageAltaz = new QGroupBox(tr("Monture Altaz"), this);
    PageAltaz->setObjectName(QStringLiteral("PageAltaz"));
    auto* az = new QFormLayout(PageAltaz);
    NumberEditAZ = Box(PageAltaz, "NumberEditAZ", TTypeValue::Float, -360, 360, QStringLiteral("0.0"));
    NumberEditELV = Box(PageAltaz, "NumberEditELV", TTypeValue::Float, -90, 90, QStringLiteral("0.0"));
    az->addRow(tr("Azimut (°)"), NumberEditAZ);
    az->addRow(tr("Hauteur (°)"), NumberEditELV);
    layout->addWidget(PageAltaz);

    PageEquatorial->setVisible(MountType != Altaz_Mount);
    PageAltaz->setVisible(MountType == Altaz_Mount);
    // Only the fields of the stored type are filled. The others keep their zero texts, which still
    // pass the checks Apply makes on them.
    if (FStoredType == Altaz_Mount) {
        NumberEditAZ->setText(QString::asprintf("%1.1f", marks.AZ / kDegToRad));
        NumberEditELV->setText(QString::asprintf("%1.1f", marks.ELV / kDegToRad));
    } else {
        // Radians to hours: half a turn is 12 h, so a stored angle of pi/2 gives 6 and -pi/4 gives
        // -3. DEC goes to degrees in the same way.
        WriteAH(marks.AH * 12.0 / kPi);
        WriteDEC(marks.DEC / kDegToRad);
        RadioGroupSide->setItemIndex(marks.GermanSideMarks == WestSideOfPier ? 1 : 0);
        // The choice of side is shown for German mounts only, though its index is set for the
        // other equatorial types too.
        RadioGroupSide->setVisible(MountType == Equatorial_GermanMount);
    }
    auto* buttons = OkCancel(this);
    // The dialog closes only if Apply stored the values; after an error it stays open with the
    // user's entries intact.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Apply()) accept();
    });
    layout->addWidget(buttons);
}

// Splits signed hours over the button and two fields. The sign needs its own place because a value
// between -1 h and 0 has 0 in the hour field, which cannot carry a minus.
void TForm_SetupInitPhase::WriteAH(double Hours) {
    const TSignedUnitsMinutes s = SplitUnitsMinutes(Hours);
    ButtonSignAH->setText(s.Negative ? QStringLiteral("-") : QStringLiteral("+"));
    NumberEditAH_H->setText(QString::number(s.Units));
    NumberEditAH_M->setText(QString::number(s.Minutes));
}

// Same split as WriteAH, with degrees and arcminutes.
void TForm_SetupInitPhase::WriteDEC(double Degrees) {
    const TSignedUnitsMinutes s = SplitUnitsMinutes(Degrees);
    ButtonSignDEC->setText(s.Negative ? QStringLiteral("-") : QStringLiteral("+"));
    NumberEditDEC_D->setText(QString::number(s.Units));
    NumberEditDEC_M->setText(QString::number(s.Minutes));
}

// Reverse of WriteAH: joins button and fields into signed hours. Nothing is returned if either
// field does not hold a usable number, which Apply reports as a bad hour angle.
std::optional<double> TForm_SetupInitPhase::ReadAH() const {
    const auto h = FiniteNumber(NumberEditAH_H), m = FiniteNumber(NumberEditAH_M);
    if (!h || !m) return std::nullopt;
    return JoinUnitsMinutes(ButtonSignAH->text() == QLatin1String("-"), *h, *m);
}

// Counterpart of ReadAH for the declination, in signed degrees.
std::optional<double> TForm_SetupInitPhase::ReadDEC() const {
    const auto d = FiniteNumber(NumberEditDEC_D), m = FiniteNumber(NumberEditDEC_M);
    if (!d || !m) return std::nullopt;
    return JoinUnitsMinutes(ButtonSignDEC->text() == QLatin1String("-"), *d, *m);
}

// Checks every entry before touching the record, so a false return leaves InitmarkSetup unchanged.
// The first failing check shows its message and ends the method. Hour angle and declination are
// checked for an Altaz mount as well, but are not stored for it.
bool TForm_SetupInitPhase::Apply() {
    const auto ah = ReadAH();
    // The limit itself is accepted; only a larger magnitude, on either side of zero, is refused.
    if (!ah || std::fabs(*ah) > kMaxMarkHourAngle_h) {
        ErrorMessageBox(tr("La valeur de l'angle HORAIRE est incorrecte (doit être entre -12h et +12h) !").toStdString());
        return false;
    }
    const auto dec = ReadDEC();
    if (!dec || std::fabs(*dec) > kMaxMarkDeclination_deg) {
        ErrorMessageBox(tr("La valeur de DELTA est incorrecte (doit être entre -89° et +89°) !").toStdString());
        return false;
    }
    const auto phase1 = FiniteNumber(NumberEditPhase1), phase2 = FiniteNumber(NumberEditPhase2);
    const auto enc1 = FiniteNumber(EditEncoder1), enc2 = FiniteNumber(EditEncoder2);
    // Azimuth and elevation stay empty for equatorial mounts, and the check below requires them
    // only when the stored type is Altaz_Mount. This is what makes the later *az and *elv valid.
    std::optional<double> az, elv;
    if (FStoredType == Altaz_Mount) {
        az = FiniteNumber(NumberEditAZ);
        elv = FiniteNumber(NumberEditELV);
    }
    if (!phase1 || !phase2 || !enc1 || !enc2 || (FStoredType == Altaz_Mount && (!az || !elv))) {
        ErrorMessageBox(tr("Valeur invalide !").toStdString());
        return false;
    }
    // Collected under the lock and shown after it is released, so the records are not held locked
    // while the user reads a message box.
    std::string message;
    {
        std::lock_guard g(ProcessRecordsLock());
        TInitmarkSetup& m = GeneralParameters.InitmarkSetup;
        m.Encoder1 = static_cast<std::int32_t>(*enc1);
        m.Encoder2 = static_cast<std::int32_t>(*enc2);
        m.Phase_Axe1_deg = *phase1;
        m.Phase_Axe2_deg = *phase2;
        if (FStoredType == Altaz_Mount) {
            // Brings the azimuth into the range of one positive turn. The field accepts negative
            // angles and fmod keeps their sign: -90° stays -pi/2, and adding 2 pi stores 3 pi/2,
            // that is 270°.
            double a = std::fmod(*az * kDegToRad, 2.0 * kPi);
            if (a < 0.0) a += 2.0 * kPi;
            m.AZ = a;
            // The helper returns the elevation to store and possibly a message for the user. It
            // takes the translation as a callback, so its French texts pass through tr of this
            // dialog.
            const TElevationFix fix =
                FixMarkElevation(*elv * kDegToRad, [this](const char* french) { return tr(french).toStdString(); });
            m.ELV = fix.Elevation;
            message = fix.Message;
        } else {
            // Inverse of the conversion in the constructor: 6 h times pi / 12 stores pi/2.
            m.AH = *ah * kPi / 12.0;
            m.DEC = *dec * kDegToRad;
            // Either type being German is enough to store the side. Index 1 means west, and any
            // other index, including no selection, is stored as east. For other mounts the
            // recorded side is left alone.
            if (FTypeScope == Equatorial_GermanMount || FStoredType == Equatorial_GermanMount)
                m.GermanSideMarks = RadioGroupSide->ItemIndex() == 1 ? WestSideOfPier : EastSideOfPier;
        }
    }
    PublishRecords();
    if (!message.empty()) ErrorMessageBox(message);
    return true;
}

// ---------------------------------------------------------------------------
// Reference phases

TForm_SetupInitPhaseABS::TForm_SetupInitPhaseABS(QWidget* parent, const QString& NameAxis1,
                                                 const QString& NameAxis2, TMountType TypeMount)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TForm_SetupInitPhaseABS"));
    setWindowTitle(tr("Paramètres de phase"));
    double p1 = 0, p2 = 0;
    {
        // These are the same two phase fields that TForm_SetupInitPhase edits, so a change made in
        // one dialog appears in the other the next time it opens.
        std::lock_guard g(ProcessRecordsLock());
        p1 = GeneralParameters.InitmarkSetup.Phase_Axe1_deg;
        p2 = GeneralParameters.InitmarkSetup.Phase_Axe2_deg;
    }
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Paramètre de phase avec les angles moteur égaux à zero"), this);
    auto* form = new QFormLayout(group);
    NumberEditPhase1 = Box(group, "NumberEditPhase1", TTypeValue::Float, 0, 360, Shortest(p1));
    NumberEditPhase2 = Box(group, "NumberEditPhase2", TTypeValue::Float, 0, 360, Shortest(p2));
    form->addRow(tr("Angle de Phase axe %s (°)").replace(QLatin1String("%s"), NameAxis1), NumberEditPhase1);
    form->addRow(tr("Angle de Phase axe %s (°)").replace(QLatin1String("%s"), NameAxis2), NumberEditPhase2);
    layout->addWidget(group);
    PageFork = new QGroupBox(tr("Monture à fourche"), this);
    PageFork->setObjectName(QStringLiteral("PageFork"));
    auto* forkNote = new QLabel(tr("Attention, ces valeurs sont les phases moteurs qu'on obtient avec la monture à "
                                   "l'équateur et au méridien sur ses marques."),
                                PageFork);
    forkNote->setWordWrap(true);
    (new QVBoxLayout(PageFork))->addWidget(forkNote);
    PageGerman = new QGroupBox(tr("Monture Allemande"), this);
    PageGerman->setObjectName(QStringLiteral("PageGerman"));
    auto* germanNote = new QLabel(
        tr("Attention, ces valeurs sont les phases moteurs qu'on obtient avec la monture qui regarde au pôle sur ses "
           "marques."),
        PageGerman);
    germanNote->setWordWrap(true);
    (new QVBoxLayout(PageGerman))->addWidget(germanNote);
    layout->addWidget(PageFork);
    layout->addWidget(PageGerman);
    // Exactly one of the two notes is visible. The fork note serves all types that are not German,
    // Altaz included.
    PageGerman->setVisible(TypeMount == Equatorial_GermanMount);
    PageFork->setVisible(TypeMount != Equatorial_GermanMount);
    auto* buttons = OkCancel(this);
    // Validates without storing; the caller runs Apply after the dialog is accepted.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (NumberEditPhase1->ValidateEntry() && NumberEditPhase2->ValidateEntry()) accept();
    });
    layout->addWidget(buttons);
}

// Writes both phases or neither: if one field does not give a number the method returns false
// before the lock is taken.
bool TForm_SetupInitPhaseABS::Apply() {
    const auto p1 = FiniteNumber(NumberEditPhase1), p2 = FiniteNumber(NumberEditPhase2);
    if (!p1 || !p2) return false;
    std::lock_guard g(ProcessRecordsLock());
    GeneralParameters.InitmarkSetup.Phase_Axe1_deg = *p1;
    GeneralParameters.InitmarkSetup.Phase_Axe2_deg = *p2;
    PublishRecords();
    return true;
}

// ---------------------------------------------------------------------------
// Initial shift

TFormSetup_Shift_Init::TFormSetup_Shift_Init(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormSetup_Shift_Init"));
    setWindowTitle(tr("Calcul de décalage initial"));
    auto* layout = new QGridLayout(this);
    NumberEditShift1 = Box(this, "NumberEditShift1", TTypeValue::Float, 0, 360, QStringLiteral("0.0"));
    NumberEditShift2 = Box(this, "NumberEditShift2", TTypeValue::Float, 0, 360, QStringLiteral("0.0"));
    RadioGroupDir1 = new TRadioGroup(QString(), {tr("Vers l'Ouest"), tr("Vers l'Est")}, 2, this);
    RadioGroupDir2 = new TRadioGroup(QString(), {tr("Vers le Nord"), tr("Vers le Sud")}, 2, this);
    // Both groups start with a selection, so ShiftCounts has a defined direction even if the user
    // touches neither: west for the first axis and north for the second.
    RadioGroupDir1->setItemIndex(0);
    RadioGroupDir2->setItemIndex(0);
    layout->addWidget(new QLabel(tr("Décalage axe ALPHA (Arcmin)"), this), 0, 0);
    layout->addWidget(NumberEditShift1, 0, 1);
    layout->addWidget(RadioGroupDir1, 0, 2);
    layout->addWidget(new QLabel(tr("Décalage axe DELTA (Arcmin)"), this), 1, 0);
    layout->addWidget(NumberEditShift2, 1, 1);
    layout->addWidget(RadioGroupDir2, 1, 2);
    auto* note = new QLabel(tr("Calcule l'écart codeur au démarrage de la monture constaté sans modèle de pointage "
                               "après premiere astrometrie."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note, 2, 0, 1, 3);
    auto* buttons = OkCancel(this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (NumberEditShift1->ValidateEntry() && NumberEditShift2->ValidateEntry()) accept();
    });
    layout->addWidget(buttons, 3, 0, 1, 3);
}

// Converts the two arcminute entries into encoder counts, using the steps per turn of each axis.
// The flag passed on is true for the first item of each group, west or north. The dialog stores
// nothing itself; TFormSetupAbsoluteRing::ApplyInitialShift uses the result.
std::pair<std::int64_t, std::int64_t> TFormSetup_Shift_Init::ShiftCounts(double StepsPerTurn1,
                                                                         double StepsPerTurn2) const {
    // An entry that is not a number counts as a shift of 0 arcminutes.
    const double a1 = FiniteNumber(NumberEditShift1).value_or(0.0), a2 = FiniteNumber(NumberEditShift2).value_or(0.0);
    return {InitialShiftCounts(a1, RadioGroupDir1->ItemIndex() == 0, StepsPerTurn1),
            InitialShiftCounts(a2, RadioGroupDir2->ItemIndex() == 0, StepsPerTurn2)};
}

// ---------------------------------------------------------------------------
// Absolute encoders

TFormSetupAbsoluteRing::TFormSetupAbsoluteRing(TMountType MountType, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormSetupAbsoluteRing"));
    setWindowTitle(tr("Configuration (Enc. Absolus)"));
    // The file and the question for the serial number are held in members that DefaultsClick
    // reads, so either can be replaced after construction.
    SerialFile = MountSerialDefaultsFile();
    SerialQuery = [this]() -> std::optional<std::string> {
        const std::optional<QString> text =
            AskText(this, tr("Numéro de série"), tr("Entrer le numéro de série de la monture ou du contrôleur (127XXX) "));
        // A cancelled question becomes an empty optional, which keeps it distinct from an empty
        // text that was confirmed.
        if (!text) return std::nullopt;
        return text->toStdString();
    };
    TParamPosAbsoluteInit abs;
    double steps1 = 0, steps2 = 0;
    {
        // Positions and steps per turn are taken under one lock; the steps are needed to show a
        // stored shift as an angle.
        std::lock_guard g(ProcessRecordsLock());
        abs = GeneralParameters.InitSetupAbsPurPos;
        steps1 = HardwareParametersAxis1.ParamsMiscION.NbStepsPerTour;
        steps2 = HardwareParametersAxis2.ParamsMiscION.NbStepsPerTour;
    }
    auto* layout = new QVBoxLayout(this);
    struct PageText {
        QString Name, Title, Group1, Group2;
    };
    // The row number is the page number used by FPage: 0 fork, 1 German, 2 Alt-Az. Reordering
    // these texts would put the wrong instructions on a page.
    const PageText texts[3] = {
        {tr("Monture à fourche"), tr("Positions monture visant au meridien / équateur sur les marques "),
         tr("Angle horaire Meridien (AH = 0)"), tr("Declinaison = 0° ")},
        {tr("Monture équatoriale Allemande"), tr("Positions monture visant au pôle sur les marques "),
         tr("Angle horaire (AH = +/- 6H)"), tr("|Declinaison| = 90° ")},
        {tr("Monture Alt-Az"), tr("Positions monture visant au Zenith et Azimut à l'Est (90°) sur les marques"),
         tr("Azimut"), tr("Hauteur")}};
    // The numbered record fields are put into arrays so that one loop can build both axes; index 0
    // is axis 1.
    const std::int64_t counts[2] = {abs.ZeroAngleCod1, abs.ZeroAngleCod2};
    const double phases[2] = {abs.Phase_Axe1_deg, abs.Phase_Axe2_deg};
    const std::int64_t shifts[2] = {abs.PasCodeursDC1, abs.PasCodeursDC2};
    const double steps[2] = {steps1, steps2};
    // All three pages are built and filled with the same stored values, but a single one is shown.
    // Apply, DefaultsClick and ApplyInitialShift work on the page given by Current, and the fields
    // of the hidden pages are not read there.
    for (std::size_t p = 0; p < 3; ++p) {
        TPage& page = Pages[p];
        auto* box = new QGroupBox(texts[p].Name, this);
        box->setObjectName(QStringLiteral("Page%1").arg(p));
        page.Page = box;
        auto* grid = new QGridLayout(box);
        page.Title = new QLabel(texts[p].Title, box);
        grid->addWidget(page.Title, 0, 0, 1, 2);
        for (std::size_t a = 0; a < 2; ++a) {
            auto* group = new QGroupBox(a == 0 ? texts[p].Group1 : texts[p].Group2, box);
            auto* form = new QFormLayout(group);
            page.Count[a] = new QLineEdit(Q(GroupedCount(counts[a])), group);
            // The names Count1, Count2 and the like repeat on every page, so a lookup by name must
            // start from the page box.
            page.Count[a]->setObjectName(QStringLiteral("Count%1").arg(a + 1));
            page.Phase[a] = Box(group, a == 0 ? "Phase1" : "Phase2", TTypeValue::Float, 0, 360,
                                QString::asprintf("%1.0f", phases[a]));
            page.Shift[a] = new QLabel(Q(ShiftText(shifts[a], steps[a])), group);
            page.Shift[a]->setObjectName(QStringLiteral("Shift%1").arg(a + 1));
            form->addRow(tr("Pas codeurs"), page.Count[a]);
            form->addRow(tr("Phase Moteur (°)"), page.Phase[a]);
            form->addRow(tr("Pas codeurs (décalage)"), page.Shift[a]);
            grid->addWidget(group, 1, static_cast<int>(a));
        }
        page.Defaults = new QPushButton(tr("Valeurs par défaut (sur la marque)"), box);
        connect(page.Defaults, &QPushButton::clicked, this, &TFormSetupAbsoluteRing::DefaultsClick);
        grid->addWidget(page.Defaults, 2, 0);
        // The initial shift is offered on the German page alone.
        if (p == 1) {
            page.ShiftButton = new QPushButton(tr("Décalage"), box);
            page.ShiftButton->setToolTip(tr("Calcule un décalage initial"));
            // Accepting the shift dialog only changes the count texts on the page; they reach the
            // record when this dialog is confirmed.
            connect(page.ShiftButton, &QPushButton::clicked, this, [this] {
                TFormSetup_Shift_Init d(this);
                if (d.exec() == QDialog::Accepted) ApplyInitialShift(d);
            });
            grid->addWidget(page.ShiftButton, 2, 1);
        }
        box->hide();
        layout->addWidget(box);
    }
    // Any type that is neither German nor Altaz uses the fork page.
    FPage = MountType == Equatorial_GermanMount ? 1 : MountType == Altaz_Mount ? 2 : 0;
    Pages[FPage].Page->show();
    auto* warning = new QLabel(tr("Attention : changer ces valeurs sans  bonne connaissance du sujet risque de rendre "
                                  "la monture inopérante ou dégrader ses performances."),
                               this);
    warning->setWordWrap(true);
    layout->addWidget(warning);
    auto* buttons = OkCancel(this);
    // Apply reports bad entries itself, and its false result keeps the dialog open for a
    // correction.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Apply()) accept();
    });
    layout->addWidget(buttons);
}

// Fills the current page with the factory values found for a serial number. Counts and phases are
// only put into the fields and wait for Apply, whereas the stored shifts are reset at once.
void TFormSetupAbsoluteRing::DefaultsClick() {
    if (FPage == 0) {
        ErrorMessageBox(tr("Pas encore de valeurs par défaut connues !").toStdString());
        return;
    }
    // An unset SerialQuery is handled like a cancelled question, because calling an empty
    // std::function would throw.
    const std::optional<std::string> serial = SerialQuery ? SerialQuery() : std::nullopt;
    std::optional<TMountSerialDefaults> found;
    if (serial) {
        // A file that cannot be read is logged and leaves found empty, so it ends in the same
        // message as an unknown or cancelled serial number, with the page unchanged.
        try {
            found = FindMountSerial(ReadMountSerialDefaults(SerialFile), *serial);
        } catch (const std::exception& e) {
            AddLog(e.what(), ErrorMessageLog, NoLevel);
        }
    }
    if (!found) {
        ErrorMessageBox(tr("Numéro de série de monture (ou de contrôleur) invalide !").toStdString());
        return;
    }
    TPage& page = Current();
    page.Count[0]->setText(Q(GroupedCount(found->Count1)));
    page.Count[1]->setText(Q(GroupedCount(found->Count2)));
    // A phase missing from the defaults is shown as "?". That text is not a number, so Apply
    // refuses to store the page until the user types the real phase.
    page.Phase[0]->setText(found->Phase1 ? QString::asprintf("%1.0f", *found->Phase1) : QStringLiteral("?"));
    page.Phase[1]->setText(found->Phase2 ? QString::asprintf("%1.0f", *found->Phase2) : QStringLiteral("?"));
    {
        // The default counts are absolute positions without any shift, so the old shifts no longer
        // belong to them and are set to zero.
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.InitSetupAbsPurPos.PasCodeursDC1 = 0;
        GeneralParameters.InitSetupAbsPurPos.PasCodeursDC2 = 0;
    }
    PublishRecords();
    // The labels do not follow the record by themselves, so they are rewritten to match the zeros
    // just stored.
    page.Shift[0]->setText(QStringLiteral("0 [ 0° ]"));
    page.Shift[1]->setText(QStringLiteral("0 [ 0° ]"));
}

// Adds the computed shift to the counts shown on the page. The sum starts from the current text,
// so a second shift adds to the first: 1000 with shifts of 50 and -20 ends at 1030.
void TFormSetupAbsoluteRing::ApplyInitialShift(const TFormSetup_Shift_Init& Shift) {
    double steps1 = 0, steps2 = 0;
    {
        // Steps per turn are read again here instead of being kept from the constructor, so the
        // conversion uses the values in force now.
        std::lock_guard g(ProcessRecordsLock());
        steps1 = HardwareParametersAxis1.ParamsMiscION.NbStepsPerTour;
        steps2 = HardwareParametersAxis2.ParamsMiscION.NbStepsPerTour;
    }
    const auto [s1, s2] = Shift.ShiftCounts(steps1, steps2);
    TPage& page = Current();
    const std::int64_t add[2] = {s1, s2};
    // The axes are handled independently: an unreadable count is reported and left as typed, and
    // the loop goes on with the other axis.
    for (std::size_t a = 0; a < 2; ++a) {
        const auto c = ParseGroupedCount(page.Count[a]->text().toStdString());
        if (!c) {
            ErrorMessageBox(tr("Valeur invalide : %1").arg(page.Count[a]->text()).toStdString());
            continue;
        }
        page.Count[a]->setText(Q(GroupedCount(*c + add[a])));
    }
}

// Stores the visible page. Both axes are parsed and checked before anything is written, so an
// error on axis 2 does not leave axis 1 half stored.
bool TFormSetupAbsoluteRing::Apply() {
    TPage& page = Current();
    std::optional<std::int64_t> counts[2];
    std::optional<double> phases[2];
    for (std::size_t a = 0; a < 2; ++a) {
        // The text may have been typed by the user or written by GroupedCount, and the parser has
        // to accept both forms.
        counts[a] = ParseGroupedCount(page.Count[a]->text().toStdString());
        if (!counts[a]) {
            ErrorMessageBox(tr("Valeur invalide : %1").arg(page.Count[a]->text()).toStdString());
            return false;
        }
        phases[a] = FiniteNumber(page.Phase[a]);
        // A phase still unknown ("?") must be typed first.
        if (!phases[a] || *phases[a] < 0.0 || *phases[a] > 360.0) {
            ErrorMessageBox(tr("Phase moteur inconnue ou invalide (%1), entrer sa valeur (0 à 360°) !")
                                .arg(page.Phase[a]->text())
                                .toStdString());
            return false;
        }
    }
    {
        std::lock_guard g(ProcessRecordsLock());
        TParamPosAbsoluteInit& abs = GeneralParameters.InitSetupAbsPurPos;
        // The optionals can be dereferenced here because the loop returned on the first empty one.
        // The shifts PasCodeursDC1 and PasCodeursDC2 are not touched.
        abs.ZeroAngleCod1 = *counts[0];
        abs.ZeroAngleCod2 = *counts[1];
        abs.Phase_Axe1_deg = *phases[0];
        abs.Phase_Axe2_deg = *phases[1];
    }
    PublishRecords();
    // Called after the lock is released, since it may open a message box. A failed save does not
    // change the result: the dialog closes and the new values remain in memory.
    SaveGeneralOrSay();
    return true;
}

}  // namespace zarvik
