/*
 * Shows the mount attitude measured by the accelerometers beside the position and phase angles
 * held by the axis thread, and can make that attitude the mount's new reference. Every two seconds
 * the timer has Refresh copy the thread's data into AbsPos, Astro, Axis1 and Axis2, then write
 * texts into labels found by name. The tables below define those names, which tie together the
 * layout, Refresh and the placeholders shown for invalid data. Calibration fetches nothing itself:
 * it works from the copies left by the last refresh.
 */
#include "control_panel/status_windows/accelero_status.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>

#include <cmath>
#include <mutex>

#include "axis_control/accelerometer/compute_accelerometer.h"
#include "control_panel/status_windows/status_texts.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"

namespace zarvik {

namespace {

// Name, caption; the sign labels have no caption of their own.
struct FieldDef {
    // Serves as the label's object name and its key in Fields. Refresh, IsShort and ShowNotValid
    // spell the same names, so a rename must be made there too.
    const char* name;
    // Marked for translation here and translated by tr() when the label is built; an empty one
    // gives a row without caption.
    const char* caption;
};

const FieldDef kClimate[] = {{"Temperature", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Température (°C) :")},
                             {"Pressure", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Pression (hPa) :")},
                             {"Humidity", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Humidité (%RH) :")}};
// The captions for hour angle and declination stand on their sign rows; the number rows below them
// have none. The constructor passes each table's length as a plain number, so adding a row means
// changing that too.
const FieldDef kSky[] = {{"AHSign", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Angle Horaire")},
                         {"AHHours", ""},
                         {"AHMinutes", ""},
                         {"DecSign", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Declinaison")},
                         {"DecDegrees", ""},
                         {"DecMinutes", ""},
                         {"Side", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Coté du tube")},
                         {"OffsetRA", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Décalage (RA)")},
                         {"OffsetDEC", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Décalage (DEC)")},
                         {"OffsetTotal", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Décalage (total)")}};
const FieldDef kRaw[] = {{"Axe1X", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Axe 1 X")},
                         {"Axe1Y", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Axe 1 Y")},
                         {"Axe1Z", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Axe 1 Z")},
                         {"Axe2X", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Axe 2 X")},
                         {"Axe2Y", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Axe 2 Y")},
                         {"Axe2Z", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Axe 2 Z")}};
const FieldDef kMotors[] = {{"Motor1", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Axe 1 (°)")},
                            {"Phase1", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Angle Phase 1 (°)")},
                            {"DrivePhase1", ""},
                            {"Offset1", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Décalage 1 (°)")},
                            {"Motor2", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Axe 2 (°)")},
                            {"Phase2", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Angle Phase 2 (°)")},
                            {"DrivePhase2", ""},
                            {"Offset2", QT_TRANSLATE_NOOP("zarvik::TFormDlgPosAbsGravity", "Décalage 2 (°)")}};

bool IsSign(const QString& n) { return n == QLatin1String("AHSign") || n == QLatin1String("DecSign"); }
// Fields given a narrow label. "Phase" is matched as a prefix, so it takes Phase1 and Phase2 but
// not DrivePhase1, which needs its own test.
bool IsShort(const QString& n) {
    return n == QLatin1String("AHHours") || n == QLatin1String("AHMinutes") || n == QLatin1String("DecDegrees") ||
           n == QLatin1String("DecMinutes") || n.startsWith(QLatin1String("Phase")) ||
           n.startsWith(QLatin1String("DrivePhase"));
}

}  // namespace

// GCC 12 reports -Wrestrict inside std::string's assignment from a short
// literal once inlined here (its known false positive of the inlined copy,
// GCC bug 105329): the literal and the string never overlap.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
TSignedSexagesimal SignedSexagesimal(double Value) {
    // Splits a value into sign, whole part and sixtieths, cut off rather than rounded: -12.51
    // gives "-", "12" and "30", since 0.51 * 60 is 30.6. Zero takes "-", as only values above it
    // get "+".
    TSignedSexagesimal s;
    s.Sign = Value > 0 ? "+" : "-";
    const double a = std::fabs(Value);
    const double whole = std::trunc(a);
    s.Whole = PrintfText("%.2d", static_cast<int>(whole));
    // The 1e-9 makes up for binary fractions: (2.3 - 2) * 60 comes out just under 18 and would be
    // cut to 17 without it.
    s.Sixtieths = PrintfText("%.2d", static_cast<int>(std::trunc((a - whole) * 60.0 + 1e-9)));
    return s;
}
#pragma GCC diagnostic pop

TFormDlgPosAbsGravity::TFormDlgPosAbsGravity(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TFormDlgPosAbsGravity"));
    setWindowTitle(tr("Pos. absolu axes monture"));
    auto* top = new QGridLayout(this);
    // Builds one framed group from a table and enters its value labels in Fields. Qt's parent
    // chain owns the labels; Fields only points to them, so names must be unique across all four
    // tables.
    auto group = [this, top](const QString& title, const FieldDef* defs, int n, int row, int col) {
        auto* g = new QGroupBox(title, this);
        auto* grid = new QGridLayout(g);
        grid->setVerticalSpacing(2);
        for (int i = 0; i < n; ++i) {
            auto* v = new QLabel(QStringLiteral("??"), g);
            const QString name = QString::fromLatin1(defs[i].name);
            v->setObjectName(name);
            v->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            v->setMinimumWidth(IsShort(name) ? 30 : 80);
            Fields[name] = v;
            if (*defs[i].caption) grid->addWidget(new QLabel(tr(defs[i].caption), g), i, 0);
            grid->addWidget(v, i, 1);
        }
        top->addWidget(g, row, col);
        return g;
    };
    group(tr("Climat"), kClimate, 3, 0, 0);
    group(tr("Coord. Ciel"), kSky, 10, 1, 0);
    group(tr("Vecteurs"), kRaw, 6, 0, 1);
    group(tr("Angle Moteurs"), kMotors, 8, 1, 1);
    ButtonMore = new QPushButton(QStringLiteral(">>"), this);
    ButtonMore->setObjectName(QStringLiteral("ButtonMore"));
    top->addWidget(ButtonMore, 2, 0, Qt::AlignLeft);
    ButtonCalibrate = new QPushButton(tr("Utiliser cette position pour calibrer la position de la monture"), this);
    ButtonCalibrate->setObjectName(QStringLiteral("ButtonCalibrate"));
    top->addWidget(ButtonCalibrate, 3, 0, 1, 2);
    // Each click sets the same width and keeps the height; no click narrows the window again.
    connect(ButtonMore, &QPushButton::clicked, this, [this] { resize(568, height()); });
    connect(ButtonCalibrate, &QPushButton::clicked, this, &TFormDlgPosAbsGravity::ButtonCalibrateClick);
    resize(267, sizeHint().height());
    // The tick comes through the event loop of the window's own thread, so it cannot interrupt a
    // click handler halfway.
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(2000);
    connect(Timer, &QTimer::timeout, this, &TFormDlgPosAbsGravity::TimerTimer);
    Timer->start();
}

// An unknown name gives a null string, not an error.
QString TFormDlgPosAbsGravity::Field(const QString& Name) const {
    auto it = Fields.find(Name);
    return it == Fields.end() ? QString() : it->second->text();
}

// An unknown name is skipped silently, so a misspelt one in Refresh shows up only as a label that
// never changes.
void TFormDlgPosAbsGravity::Set(const char* Name, const std::string& Text) {
    auto it = Fields.find(QString::fromLatin1(Name));
    if (it != Fields.end()) it->second->setText(QString::fromStdString(Text));
}

// Overwrites every field, so that no earlier reading can pass for a current one: signs go blank,
// narrow fields get "xx" and the others "xxx".
void TFormDlgPosAbsGravity::ShowNotValid() {
    for (auto& [name, label] : Fields) {
        if (IsSign(name))
            label->clear();
        else if (name == QLatin1String("AHHours") || name == QLatin1String("AHMinutes") ||
                 name == QLatin1String("DecDegrees") || name == QLatin1String("DecMinutes") ||
                 name.startsWith(QLatin1String("Phase")) || name.startsWith(QLatin1String("DrivePhase")))
            label->setText(QStringLiteral("xx"));
        else
            label->setText(QStringLiteral("xxx"));
    }
}

void TFormDlgPosAbsGravity::Refresh() {
    // Cleared first so that nothing of the previous reading remains if a call below throws.
    AbsPos = TParamOutAcceleroAbsPos{};
    AxisThreadRunner.RetrieveInfosAbsPos(AbsPos);
    // Fetched even when the attitude turns out invalid. Axis1 and Axis2 also serve
    // ButtonCalibrateClick, which needs their date and encoder counts.
    AxisThreadRunner.RetrieveInfos_ASTRO(Astro);
    AxisThreadRunner.RetrieveInfosAXIS(Axis1, Axis2);
    const TParamOutAcceleroAbsPos& a = AbsPos;
    if (a.ErrorCode != 0 || !a.DataValid) {
        ShowNotValid();
        return;
    }
    Set("Axe1X", PrintfText("%1.4f", a.Axe1_Raw.x));
    Set("Axe1Y", PrintfText("%1.4f", a.Axe1_Raw.y));
    Set("Axe1Z", PrintfText("%1.4f", a.Axe1_Raw.z));
    Set("Axe2X", PrintfText("%1.4f", a.Axe2_Raw.x));
    Set("Axe2Y", PrintfText("%1.4f", a.Axe2_Raw.y));
    Set("Axe2Z", PrintfText("%1.4f", a.Axe2_Raw.z));
    Set("Temperature", PrintfText("%1.1f", a.TemperatureO));
    Set("Pressure", PrintfText("%1.1f", a.PressionO));
    Set("Humidity", PrintfText("%1.1f", a.RelHumidityO));
    Set("Side", a.WestSideOfPier ? tr("Ouest").toStdString() : tr("Est").toStdString());
    const TSignedSexagesimal ah = SignedSexagesimal(RadToHours(a.AHCalcul));
    Set("AHSign", ah.Sign);
    Set("AHHours", ah.Whole);
    Set("AHMinutes", ah.Sixtieths);
    // The angle is in radians: 0.5 becomes 28.648 degrees, shown as "+", "28" and "38".
    const TSignedSexagesimal dec = SignedSexagesimal(a.DecliCalcul * kRadToDeg);
    Set("DecSign", dec.Sign);
    Set("DecDegrees", dec.Whole);
    Set("DecMinutes", dec.Sixtieths);
    Set("Motor1", PrintfText("%1.2f", a.AH_Moteur * kRadToDeg));
    Set("Motor2", PrintfText("%1.2f", a.Decli_Moteur * kRadToDeg));
    // Hour angles as right ascensions of one instant: distances need no date.
    const double h0 = Astro.AngleHorBeforePOM, d0 = Astro.DEC_BeforePOM;
    Set("OffsetRA", AngleAutoUnitText(AngularDistance(-h0, d0, -a.AHCalcul, d0)));
    Set("OffsetDEC", AngleAutoUnitText(AngularDistance(-h0, d0, -h0, a.DecliCalcul)));
    Set("OffsetTotal", AngleAutoUnitText(AngularDistance(-h0, d0, -a.AHCalcul, a.DecliCalcul)));
    TGeneral_Parameters general;
    std::int32_t poles1 = 0, poles2 = 0;
    {
        // Held just long enough to copy, so that the settings and both pole counts belong to one
        // moment and the computation runs without the lock.
        std::lock_guard g(ProcessRecordsLock());
        general = GeneralParameters;
        poles1 = HardwareParametersAxis1.CommutParameters.NbPoles;
        poles2 = HardwareParametersAxis2.CommutParameters.NbPoles;
    }
    float phase1 = 0, phase2 = 0;
    TComputeAccelerometer compute;
    try {
        // Takes degrees, hence the conversion of the two motor angles, and returns its results
        // through phase1 and phase2.
        compute.ComputePhase(static_cast<float>(general.InitmarkSetup.Phase_Axe1_deg), poles1,
                             static_cast<float>(a.AH_Moteur * kRadToDeg),
                             static_cast<float>(general.InitmarkSetup.Phase_Axe2_deg), poles2,
                             static_cast<float>(a.Decli_Moteur * kRadToDeg), general.MounType, phase1, phase2);
    } catch (const std::invalid_argument&) {
        // No pole count set for a motor: the attitude still shows, the phases cannot.
        for (const char* f : {"Phase1", "Phase2", "Offset1", "Offset2"}) Set(f, "?");
        // These come from the axis data, not from ComputePhase, so they can be shown even without
        // pole counts.
        Set("DrivePhase1", PrintfText("%1.1f", Axis1.PhaseAngle_deg));
        Set("DrivePhase2", PrintfText("%1.1f", Axis2.PhaseAngle_deg));
        // Leaves before the lines that would show phase1 and phase2, which hold no result here.
        return;
    }
    Set("Phase1", PrintfText("%1.1f", phase1));
    Set("Phase2", PrintfText("%1.1f", phase2));
    Set("DrivePhase1", PrintfText("%1.1f", Axis1.PhaseAngle_deg));
    Set("DrivePhase2", PrintfText("%1.1f", Axis2.PhaseAngle_deg));
    // Drive angle minus the angle computed from the attitude: 95.0 against 90.5 shows 4.5, and a
    // negative value means the drive's angle is the smaller.
    Set("Offset1", PrintfText("%1.1f", Axis1.PhaseAngle_deg - phase1));
    Set("Offset2", PrintfText("%1.1f", Axis2.PhaseAngle_deg - phase2));
}

void TFormDlgPosAbsGravity::TimerTimer() {
    // Without an axis thread the labels keep their last texts and the timer goes on, so the
    // display starts by itself once the thread exists.
    if (!AxisThreadRunner.Exists()) return;
    try {
        Refresh();
    } catch (const std::exception& e) {
        // Logged and shown; the program goes on (the window stays, its timer stopped).
        Timer->stop();
        AddLog(std::string("TFormDlgPosAbsGravity.TimerTimer -> ") + e.what(), ErrorMessageLog, NoLevel);
        for (auto& [name, label] : Fields) {
            const bool climate = name == QLatin1String("Temperature") || name == QLatin1String("Pressure") ||
                                 name == QLatin1String("Humidity");
            // Question marks tell a failed refresh from an invalid reading, which ShowNotValid
            // marks with "x".
            label->setText(climate ? QStringLiteral("???") : QStringLiteral("??"));
        }
    }
}

void TFormDlgPosAbsGravity::ButtonCalibrateClick() {
    // Judges the last refresh, not the present state: the values used below are those the window
    // shows, normally at most about two seconds old.
    if (!AxisThreadRunner.Exists() || !AbsPos.DataValid || AbsPos.ErrorCode != 0) {
        ErrorMessageBox(tr("Erreur : système pas prêt !").toStdString());
        return;
    }
    TGeneral_Parameters general;
    {
        std::lock_guard g(ProcessRecordsLock());
        general = GeneralParameters;
    }
    TReferenceAstro_Pos ref;
    // The date and both encoder counts come from the axis data of the same refresh as the
    // attitude, so the reference ties one sky position to one pair of counts.
    ref.DateRef = Axis1.DateUTC;
    // The right ascension whose hour angle now is the measured one.
    ref.Alpha_App = HourAngleNow2Pi(TWestLongitude{general.Longitude_Rad}, AbsPos.AHCalcul);
    ref.Delta_App = AbsPos.DecliCalcul;
    ref.Axes1_Encoder = Axis1.CodeurCount;
    ref.Axes2_Encoder = Axis2.CodeurCount;
    // The measured side is passed on for a German mount only; any other type gets the unknown
    // value.
    ref.PierSideRef = general.MounType == Equatorial_GermanMount
                          ? (AbsPos.WestSideOfPier ? WestSideOfPier : EastSideOfPier)
                          : UnknowSideOfPier;
    try {
        // May refuse by throwing. The handler logs and shows the reason, then returns, so the
        // success messages below appear only when the reference was accepted.
        AxisThreadRunner.SetReferenceAstro_Infos(ref, true);
    } catch (const std::exception& e) {
        AddLog(std::string("Recalibrage sur position absolue refusé : ") + e.what(), ErrorMessageLog, NoLevel);
        ErrorMessageBox(tr("Le recalibrage de la monture a échoué : %1").arg(QString::fromUtf8(e.what())).toStdString());
        return;
    }
    AddLogMsg("Monture recalibrée sur la position absolue des accéléromètres");
    InformationMessageBox(tr("Position de la monture recalibrée.").toStdString());
}

}  // namespace zarvik
