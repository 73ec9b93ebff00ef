#include "control_panel/axis_status/axis_status_form.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIntValidator>
#include <QScreen>

#include <fstream>
#include <mutex>
#include <sstream>

#include "entry_controls/fit_label.h"
#include "control_panel/dialogs/dialog_message_front.h"
#include "entry_controls/number_text.h"
#include "control_panel/graph/graphex_form.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/helpers/whole_file.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/hardware_settings.h"
#include "foundations/settings/stored_positions.h"
#include "platform/user_prompt.h"

namespace zarvik {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Captions and read-outs have fixed places: a text wider than its place is
// drawn whole in a smaller font.
QLabel* Caption(QWidget* parent, const QString& text, int x, int y, int w) {
    auto* l = new TFitLabel(text, parent);
    l->setGeometry(x, y, w, 18);
    return l;
}

// The caption broken at spaces into lines no wider than `room` in the
// widget's font.
QString WrappedCaption(const QWidget* w, const QString& text, int room) {
    const QFontMetrics fm = w->fontMetrics();
    QStringList lines;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() && fm.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= room)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    return lines.join(QLatin1Char('\n'));
}

QLabel* Value(QWidget* parent, int x, int y, int w, const char* name) {
    auto* l = new TFitLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setGeometry(x, y, w, 18);
    return l;
}

QLineEdit* Edit(QWidget* parent, int x, int y, int w, const char* name, const QString& hint, bool digitsOnly) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(x, y, w, 20);
    e->setToolTip(hint);
    if (digitsOnly) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

QPushButton* Button(QWidget* parent, const QString& text, int x, int y, int w, const char* name,
                    const QString& hint = {}) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, 22);
    b->setToolTip(hint);
    return b;
}

QGroupBox* Group(QWidget* parent, const QString& title, int x, int y, int w, int h) {
    auto* g = new QGroupBox(title, parent);
    g->setGeometry(x, y, w, h);
    return g;
}

const char* const kWarnNotConnected =
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "L'axe %1 n'a pas été connecté ou a été déconnecté récemment !");

struct TGraphDef {
    const char* Title;
    const char* YTitle;
    std::uint8_t Style;
    TGraphColor Colour;
};
const std::array<TGraphDef, TTStatusAxisForm::kGraphs> kGraphDefs = {{
    {QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "Erreur de position : "),
     QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "Pas codeurs"), 2, clGraphBlack},
    {QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "Puissance "), QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "% com"),
     3, clGraphRed},
    {QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "Vitesse"), QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "pas/sec"), 2,
     clGraphBlue},
    {QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "Facteur dérivatif"),
     QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "Derivatif"), 2, GraphRgb(0, 255, 0)},
    {QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "Position absolue"), "", 2, GraphRgb(0, 170, 255)},
}};

}  // namespace

// A point for a plot: appended while within the retention time, else every
// point moves down one place and the new one takes the last.
void AddRetainedPoint(Tgraphex& g, double x, double y, double retentionSec) {
    const int n = g.NSerieAxeX();
    if (x <= retentionSec || n == 0) {
        g.SetNSerieAxeX(n + 1);
        g.SetValeurSerieX(n + 1, x);
        g.SetValeurSerieY(1, n + 1, y);
        return;
    }
    for (int k = 1; k < n; ++k) {
        g.SetValeurSerieX(k, g.GetValeurSerieX(k + 1));
        g.SetValeurSerieY(1, k, g.GetValeurSerieY(1, k + 1));
    }
    g.SetValeurSerieX(n, x);
    g.SetValeurSerieY(1, n, y);
}

TTStatusAxisForm::TTStatusAxisForm(QWidget* Owner, std::uint16_t Tag, TAxisStatusHooks Hooks)
    : QWidget(Owner, Qt::Window | Qt::Dialog), FHooks(std::move(Hooks)), Ftag(Tag) {
    if (!FHooks.AskYesNo) FHooks.AskYesNo = [](const std::string& t) { return platform::askYesNoOnMainThread(t); };
    if (!FHooks.MessageFront) FHooks.MessageFront = &ShowMessageFront;
    if (!FHooks.NowSeconds)
        FHooks.NowSeconds = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    if (!FHooks.ChooseSaveFile)
        FHooks.ChooseSaveFile = [this]() -> std::optional<std::string> {
            const QString f = QFileDialog::getSaveFileName(this, tr("Fichier de configuration PID"), QString(),
                                                           tr("Fichiers de configuration") + QStringLiteral(" (*.txt)"));
            if (f.isEmpty()) return std::nullopt;
            return f.toStdString();
        };
    if (!FHooks.ChooseOpenFile)
        FHooks.ChooseOpenFile = [this]() -> std::optional<std::string> {
            const QString f = QFileDialog::getOpenFileName(this, tr("Fichier de configuration PID"), QString(),
                                                           tr("Fichiers de configuration") + QStringLiteral(" (*.txt)"));
            if (f.isEmpty()) return std::nullopt;
            return f.toStdString();
        };
    setObjectName(QStringLiteral("TTStatusAxisForm"));
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Etat de l'axe"));
    Previous_AxisInfosData.DateUTC = -1;
    BuildControls();
    setFixedSize(729, 790);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect a = s->availableGeometry();
        move(a.x() + (a.width() - width()) / 2, a.y() + (a.height() - height()) / 2);
    }
}

TTStatusAxisForm::~TTStatusAxisForm() {
    // The graph windows live on; they must not call back into this window.
    for (TGraphexForm* g : PlotGraph)
        if (g) g->OnClose = nullptr;
}

void TTStatusAxisForm::BuildControls() {
    // Encoders.
    QGroupBox* enc = Group(this, tr("Encodeurs"), 8, 4, 350, 250);
    struct Row {
        const char* caption;
        QLabel** field;
        const char* name;
    };
    const Row rows[] = {
        {QT_TR_NOOP(" Position réelle encodeur"), &StaticCodeur, "StaticCodeur"},
        {QT_TR_NOOP(" Erreur de position"), &StaticErrorPos, "StaticErrorPos"},
        {QT_TR_NOOP(" Stat. err. pos"), &StaticStats, "StaticStats"},
        {QT_TR_NOOP(" Position commandée"), &StaticCommanded, "StaticCommanded"},
        {QT_TR_NOOP(" Vitesse Commandée"), &StaticCommandedSpeed, "StaticCommandedSpeed"},
        {QT_TR_NOOP(" Accélération Com."), &StaticCommandedAcc, "StaticCommandedAcc"},
        {QT_TR_NOOP(" Vitesse (Pas/cycles)"), &StaticSpeedCyc, "StaticSpeedCyc"},
        {QT_TR_NOOP(" Vitesse (Pas/sec)"), &StaticSpeedSec, "StaticSpeedSec"},
        {QT_TR_NOOP(" Reférence"), &StaticReference, "StaticReference"},
        {QT_TR_NOOP(" Diff. référence"), &StaticDiffReference, "StaticDiffReference"},
        {QT_TR_NOOP(" Position absolue"), &StaticAbsolute, "StaticAbsolute"},
    };
    int y = 20;
    for (const Row& r : rows) {
        Caption(enc, tr(r.caption), 6, y, 140);
        *r.field = Value(enc, 146, y, 170, r.name);
        y += 20;
    }
    ButtonGraphs = Button(enc, QStringLiteral("»"), 320, 40, 24, "ButtonGraphs",
                          tr("Montrer les graphiques d'erreur de position, et de commande"));
    ButtonResetStats =
        Button(enc, QStringLiteral("»"), 320, 60, 24, "ButtonResetStats", tr("Annuler l'erreur RMS à zéro."));
    connect(ButtonGraphs, &QPushButton::clicked, this, &TTStatusAxisForm::ShowGraphs);
    connect(ButtonResetStats, &QPushButton::clicked, this, &TTStatusAxisForm::ResetStats);

    // System state: five lamps.
    QGroupBox* sys = Group(this, tr("Etat système"), 8, 258, 350, 116);
    const char* lamps[] = {QT_TR_NOOP(" Axe Actif"), QT_TR_NOOP(" Moteur Actif"), QT_TR_NOOP(" Bcle de courant active"),
                           QT_TR_NOOP(" Bcle de position active"), QT_TR_NOOP(" Bcle de trajectoire active")};
    for (int i = 0; i < 5; ++i) {
        auto* lamp = new QLabel(sys);
        lamp->setObjectName(QStringLiteral("Lamp%1").arg(i));
        lamp->setGeometry(10, 20 + i * 18, 14, 14);
        lamp->setProperty("lit", false);
        lamp->setStyleSheet(QStringLiteral("background:#b4b4b4; border-radius:7px; border:1px solid #606060;"));
        Lamps[i] = lamp;
        Caption(sys, tr(lamps[i]), 30, 18 + i * 18, 250);
    }

    // State.
    QGroupBox* st = Group(this, tr("Etat"), 8, 378, 350, 176);
    const Row srows[] = {
        {QT_TR_NOOP(" Phasing"), &StaticPhasing, "StaticPhasing"},
        {QT_TR_NOOP(" Com. Moteur"), &StaticMotorCommand, "StaticMotorCommand"},
        {QT_TR_NOOP(" Courant"), &StaticCurrent, "StaticCurrent"},
        {QT_TR_NOOP(" PID"), &StaticPid1, "StaticPid1"},
        {"", &StaticPid2, "StaticPid2"},
        {QT_TR_NOOP(" Bcle curr. Err. (%)"), &StaticCurrErr, "StaticCurrErr"},
        {QT_TR_NOOP(" Bcle curr. Icn. (%)"), &StaticCurrIcn, "StaticCurrIcn"},
        {QT_TR_NOOP(" Bcle curr. Out (%)"), &StaticCurrOut, "StaticCurrOut"},
    };
    y = 20;
    for (const Row& r : srows) {
        if (*r.caption) Caption(st, tr(r.caption), 6, y, 140);
        *r.field = Value(st, 146, y, 190, r.name);
        y += 19;
    }

    // Phasing.
    QGroupBox* ph = Group(this, tr("Phasing"), 8, 558, 350, 72);
    Caption(ph, tr(" Angle de phase"), 6, 20, 140);
    StaticPhaseAngle = Value(ph, 146, 20, 100, "StaticPhaseAngle");
    Caption(ph, tr(" Angle de phase (°)"), 6, 44, 140);
    EditPhaseAngle = Edit(ph, 146, 43, 100, "EditPhaseAngle", {}, true);
    EditPhaseAngle->setText(QStringLiteral("0"));
    ButtonApplyPhase = Button(ph, tr("Appliquer"), 256, 42, 84, "ButtonApplyPhase");
    connect(ButtonApplyPhase, &QPushButton::clicked, this, &TTStatusAxisForm::ApplyPhase);

    // Low-speed options of the position loop.
    QGroupBox* low = Group(this, tr("Options avancés PID de position"), 8, 634, 350, 114);
    CheckBoxLowSpeed = new QCheckBox(tr("Activer le changement sur \"P\" avec la vitesse"), low);
    CheckBoxLowSpeed->setObjectName(QStringLiteral("CheckBoxLowSpeed"));
    CheckBoxLowSpeed->setGeometry(6, 18, 330, 20);
    Caption(low, tr(" P lorsque vitesse inférieur au seuil "), 6, 42, 210);
    EditKpSlow = Edit(low, 226, 41, 110, "EditKpSlow", tr("0 à 32 767"), true);
    Caption(low, tr(" Seuil de vitesse (pas/sec)"), 6, 64, 210);
    EditLowSpeed = Edit(low, 226, 63, 110, "EditLowSpeed", tr("0 à 32 767"), true);
    ButtonStoreLowSpeed = Button(low, tr("Mémoriser"), 150, 88, 90, "ButtonStoreLowSpeed",
                                 tr("Mémorise ces paramètres dans la base de registres"));
    ButtonApplyLowSpeed = Button(low, tr("Appliquer"), 246, 88, 90, "ButtonApplyLowSpeed");

    // Controller state: 29 flags.
    QGroupBox* ctl = Group(this, tr("Etat controleur"), 366, 4, 355, 398);
    QGroupBox* ev = Group(ctl, tr("Evenements"), 4, 16, 172, 258);
    QGroupBox* mo = Group(ctl, tr("Moteur"), 180, 16, 171, 141);
    QGroupBox* ac = Group(ctl, tr("Activité"), 180, 158, 171, 190);
    for (int i = 0; i < kAxisFlags; ++i) {
        QGroupBox* g = i < kEventFlags ? ev : i < kEventFlags + kDriveFlags ? mo : ac;
        const int row = i < kEventFlags ? i : i < kEventFlags + kDriveFlags ? i - kEventFlags
                                                                             : i - kEventFlags - kDriveFlags;
        Caption(g, tr(kAxisFlagCaptions[i]), 4, 16 + row * 17, 130);
        auto* f = new QLabel(tr("Non"), g);
        f->setStyleSheet(QStringLiteral("color: #000000; background: white;"));
        f->setAlignment(Qt::AlignCenter);
        f->setObjectName(QStringLiteral("Flag%1").arg(i));
        f->setGeometry(136, 16 + row * 17, 32, 17);
        QFont font = f->font();
        font.setBold(true);
        f->setFont(font);
        Flags[i] = f;
    }
    Caption(mo, tr(" Temperature °C"), 4, 16 + 5 * 17, 90);
    StaticTemperature = Value(mo, 96, 16 + 5 * 17, 70, "StaticTemperature");
    Caption(mo, tr(" Tension Bus"), 4, 16 + 6 * 17 + 2, 90);
    StaticBusVoltage = Value(mo, 96, 16 + 6 * 17 + 2, 70, "StaticBusVoltage");
    Caption(ctl, tr("Vitesse max. de pointage (°/sec)"), 6, 350, 200);
    NumberEditMaxSpeed = new TNumberEdit(ctl);
    NumberEditMaxSpeed->setObjectName(QStringLiteral("NumberEditMaxSpeed"));
    NumberEditMaxSpeed->setTypeValue(TTypeValue::Float);
    NumberEditMaxSpeed->setMinValue(0.05);
    NumberEditMaxSpeed->setMaxValue(20);
    NumberEditMaxSpeed->setGeometry(206, 349, 60, 20);
    Caption(ctl, tr("Accélération maximale (°/sec²)"), 6, 373, 200);
    NumberEditMaxAcc = new TNumberEdit(ctl);
    NumberEditMaxAcc->setObjectName(QStringLiteral("NumberEditMaxAcc"));
    NumberEditMaxAcc->setTypeValue(TTypeValue::Float);
    NumberEditMaxAcc->setMinValue(0.1);
    NumberEditMaxAcc->setMaxValue(5);
    NumberEditMaxAcc->setGeometry(206, 372, 60, 20);
    ButtonRecoverSpeed = Button(ctl, tr("Récuperer"), 272, 348, 78, "ButtonRecoverSpeed", tr("Recupère les valeurs courantes"));
    ButtonApplySpeed = Button(ctl, tr("Appliquer"), 272, 371, 78, "ButtonApplySpeed", tr("Changement permanent et global"));
    connect(ButtonRecoverSpeed, &QPushButton::clicked, this, &TTStatusAxisForm::RecoverSpeedAcc);
    connect(ButtonApplySpeed, &QPushButton::clicked, this, &TTStatusAxisForm::ApplySpeedAcc);

    // Current loop.
    QGroupBox* cur = Group(this, tr("Boucle de courant"), 366, 406, 355, 132);
    QGroupBox* type = Group(cur, tr("Type"), 4, 16, 140, 110);
    auto* typeGroup = new QButtonGroup(this);
    const char* types[] = {QT_TR_NOOP("Classique"), QT_TR_NOOP("Orientation du champ de courant"), QT_TR_NOOP("Aucune")};
    for (int i = 0; i < 3; ++i) {
        RadioCurrentType[i] = new QRadioButton(type);
        RadioCurrentType[i]->setObjectName(QStringLiteral("RadioCurrentType%1").arg(i));
        RadioCurrentType[i]->setGeometry(6, 16 + i * 30, 130, 30);
        // A long type ("Orientation du champ de courant") goes on two lines.
        RadioCurrentType[i]->setText(WrappedCaption(RadioCurrentType[i], tr(types[i]), 130 - 22));
        typeGroup->addButton(RadioCurrentType[i], i);
    }
    RadioCurrentType[0]->setChecked(true);
    connect(typeGroup, &QButtonGroup::idClicked, this, [this] { ShowCurrentGroup(); });
    GroupCurrentPI = Group(cur, tr("Paramètres PI Courant"), 150, 16, 200, 110);
    Caption(GroupCurrentPI, tr(" P"), 6, 18, 80);
    EditCurKp = Edit(GroupCurrentPI, 90, 18, 100, "EditCurKp", tr("0 à 32767"), true);
    Caption(GroupCurrentPI, tr(" I"), 6, 40, 80);
    EditCurKi = Edit(GroupCurrentPI, 90, 40, 100, "EditCurKi", tr("0 à 32767"), true);
    Caption(GroupCurrentPI, tr(" Limite sur I"), 6, 62, 80);
    EditCurIL = Edit(GroupCurrentPI, 90, 62, 100, "EditCurIL", tr("0 à 32767"), true);
    ButtonStoreCurrent = Button(GroupCurrentPI, tr("Mémoriser"), 6, 84, 88, "ButtonStoreCurrent",
                                tr("Mémorise ces paramètres dans la base de registres"));
    ButtonApplyCurrent = Button(GroupCurrentPI, tr("Appliquer"), 102, 84, 88, "ButtonApplyCurrent",
                                tr("Applique ces paramètres sur le contrôleur, ne mémorise  pas !"));
    connect(ButtonStoreCurrent, &QPushButton::clicked, this, &TTStatusAxisForm::StoreCurrentLoop);
    connect(ButtonApplyCurrent, &QPushButton::clicked, this, &TTStatusAxisForm::ApplyCurrentLoop);

    // Position loop.
    QGroupBox* pos = Group(this, tr("Boucle de position"), 366, 542, 355, 206);
    QGroupBox* pid = Group(pos, tr("Paramètres PID trajectoire"), 4, 16, 347, 186);
    struct EditRow {
        const char* caption;
        QLineEdit** edit;
        const char* name;
        const char* hint;
        bool digits;
    };
    const EditRow erows[] = {
        {QT_TR_NOOP(" P"), &EditPosKp, "EditPosKp", QT_TR_NOOP("0 à 32 767"), true},
        {QT_TR_NOOP(" I"), &EditPosKi, "EditPosKi", QT_TR_NOOP("0 à 32 767"), true},
        {QT_TR_NOOP(" Limite sur I"), &EditPosIL, "EditPosIL", QT_TR_NOOP("0 à 2 147 483 647"), true},
        {QT_TR_NOOP(" D"), &EditPosKd, "EditPosKd", QT_TR_NOOP("0 à 32 767"), true},
        {QT_TR_NOOP(" Dt"), &EditPosDt, "EditPosDt", QT_TR_NOOP("0 à 32 767"), true},
        {QT_TR_NOOP(" Kout (%)"), &EditPosKout, "EditPosKout", QT_TR_NOOP("0 à 100%"), false},
        {QT_TR_NOOP(" Vitesse (Kvf)"), &EditPosKvf, "EditPosKvf", QT_TR_NOOP("0 à 32 767"), true},
        {QT_TR_NOOP(" Accél. (Kaf)"), &EditPosKaf, "EditPosKaf", QT_TR_NOOP("0 à 32 767"), true},
    };
    y = 16;
    for (const EditRow& r : erows) {
        Caption(pid, tr(r.caption), 6, y, 110);
        *r.edit = Edit(pid, 120, y, 110, r.name, tr(r.hint), r.digits);
        y += 21;
    }
    EditPosIL->setReadOnly(true);
    ButtonStorePosition = Button(pid, tr("Mémoriser"), 244, 40, 94, "ButtonStorePosition",
                                 tr("Mémorise ces paramètres dans la base de registres"));
    ButtonApplyPosition = Button(pid, tr("Appliquer"), 244, 70, 94, "ButtonApplyPosition");
    for (QPushButton* b : {ButtonStorePosition, ButtonStoreLowSpeed})
        connect(b, &QPushButton::clicked, this, &TTStatusAxisForm::StorePositionLoop);
    for (QPushButton* b : {ButtonApplyPosition, ButtonApplyLowSpeed})
        connect(b, &QPushButton::clicked, this, &TTStatusAxisForm::ApplyPositionLoop);

    // Bottom row.
    ButtonClose = Button(this, tr("Fermer"), 8, 758, 100, "ButtonClose");
    ButtonExport = Button(this, tr("Exporter"), 366, 758, 85, "ButtonExport",
                          tr("Exporte tous les paramètres dans un fichier sur disque"));
    ButtonImport = Button(this, tr("Importer"), 456, 758, 85, "ButtonImport",
                          tr("Importe les paramètres depuis un fichier sur disque"));
    ButtonMore = Button(this, tr("Plus >>"), 636, 758, 85, "ButtonMore");
    MenuPresets = new QMenu(this);
    MenuPresets->setObjectName(QStringLiteral("MenuPresets"));
    for (int i = 0; i < static_cast<int>(kPidPresets.size()); ++i)
        MenuPresets->addAction(tr(kPidPresets[i].Caption), this, [this, i] { ApplyPreset(i); });
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(ButtonExport, &QPushButton::clicked, this, &TTStatusAxisForm::ExportLoops);
    connect(ButtonImport, &QPushButton::clicked, this, &TTStatusAxisForm::ImportLoops);
    connect(ButtonMore, &QPushButton::clicked, this, [this] { MenuPresets->popup(QCursor::pos()); });
}

// ---------------------------------------------------------------- placing

void TTStatusAxisForm::SetEdit(QLineEdit* e, const QString& text) {
    e->setText(text);
    e->setProperty("accepted", text);
}

void TTStatusAxisForm::PlaceEditPID_Current(const TCurrentLoopParam& c) {
    SetEdit(EditCurKp, QString::number(c.Kp));
    SetEdit(EditCurKi, QString::number(c.Ki));
    SetEdit(EditCurIL, QString::number(c.IL));
    const int type = std::clamp(static_cast<int>(c.TypeCurrentLoop), 0, 2);
    RadioCurrentType[type]->setChecked(true);
    ShowCurrentGroup();
}

void TTStatusAxisForm::PlaceEditPID_TRAJ(const TPositionLoopPID& p) {
    SetEdit(EditPosKp, QString::number(p.Kp));
    SetEdit(EditPosKi, QString::number(p.Ki));
    SetEdit(EditPosIL, QString::number(p.IL));
    SetEdit(EditPosKd, QString::number(p.Kd));
    SetEdit(EditPosDt, QString::number(p.Dt));
    SetEdit(EditPosKvf, QString::number(p.KvF));
    SetEdit(EditPosKaf, QString::number(p.KaF));
    SetEdit(EditPosKout, Q(PrintfText("%1.1f", static_cast<double>(p.Kout))));
    FBiquads = p;
    CheckBoxLowSpeed->setChecked(p.EnableLowS);
    SetEdit(EditKpSlow, Q(PrintfText("%d", p.KpSlow)));
    SetEdit(EditLowSpeed, Q(PrintfText("%d", p.LowSpeed)));
}

void TTStatusAxisForm::PlaceCurrentMaxSpeecAcc() {
    double speed = 0, acc = 0;
    {
        std::lock_guard g(ProcessRecordsLock());
        speed = HardwareParametersAxis1.MaxSpeedDegSec;
        acc = GeneralParameters.MaxAcc_deg_sec2;
    }
    NumberEditMaxSpeed->setText(Q(PrintfText("%1.1f", speed)));
    NumberEditMaxAcc->setText(Q(PrintfText("%1.1f", acc)));
}

void TTStatusAxisForm::RecoverSpeedAcc() { PlaceCurrentMaxSpeecAcc(); }

int TTStatusAxisForm::CurrentTypeIndex() const {
    for (int i = 0; i < 3; ++i)
        if (RadioCurrentType[i]->isChecked()) return i;
    return 0;
}

void TTStatusAxisForm::ShowCurrentGroup() { GroupCurrentPI->setVisible(CurrentTypeIndex() != 2); }

void TTStatusAxisForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ShowCurrentGroup();
}

// ---------------------------------------------------------------- reading

std::optional<long long> TTStatusAxisForm::ReadGain(QLineEdit* e, TGainBounds b) {
    if (auto v = ParseGain(e->text().toStdString(), b)) return v;
    const QString bad = e->text();
    e->setText(e->property("accepted").toString());
    WarnText(tr("Valeur refusée (%1) : un entier de %2 à %3 est attendu, la valeur précédente est conservée.")
                 .arg(bad)
                 .arg(b.Min)
                 .arg(b.Max)
                 .toStdString());
    return std::nullopt;
}

std::optional<double> TTStatusAxisForm::ReadKout() {
    if (auto v = ParseKout(EditPosKout->text().toStdString())) return v;
    const QString bad = EditPosKout->text();
    EditPosKout->setText(EditPosKout->property("accepted").toString());
    WarnText(tr("Valeur refusée (%1) : Kout va de 0 à 100 %, la valeur précédente est conservée.").arg(bad).toStdString());
    return std::nullopt;
}

std::optional<TCurrentLoopParam> TTStatusAxisForm::GetEditPID_Current() {
    TCurrentLoopParam c;
    const auto kp = ReadGain(EditCurKp, kGain16);
    if (!kp) return std::nullopt;
    const auto ki = ReadGain(EditCurKi, kGain16);
    if (!ki) return std::nullopt;
    const auto il = ReadGain(EditCurIL, kGain16);
    if (!il) return std::nullopt;
    c.Kp = static_cast<std::int16_t>(*kp);
    c.Ki = static_cast<std::int16_t>(*ki);
    c.IL = static_cast<std::int16_t>(*il);
    c.TypeCurrentLoop = static_cast<TLoopCurrentType>(CurrentTypeIndex());
    for (QLineEdit* e : {EditCurKp, EditCurKi, EditCurIL}) e->setProperty("accepted", e->text());
    return c;
}

std::optional<TPositionLoopPID> TTStatusAxisForm::GetEditPID_TRAJ() {
    TPositionLoopPID p = FBiquads;
    const std::pair<QLineEdit*, std::int16_t*> words[] = {{EditPosKp, &p.Kp},   {EditPosKi, &p.Ki},
                                                          {EditPosKd, &p.Kd},   {EditPosDt, &p.Dt},
                                                          {EditPosKvf, &p.KvF}, {EditPosKaf, &p.KaF},
                                                          {EditKpSlow, &p.KpSlow}};
    for (const auto& [edit, field] : words) {
        const auto v = ReadGain(edit, kGain16);
        if (!v) return std::nullopt;
        *field = static_cast<std::int16_t>(*v);
    }
    const auto il = ReadGain(EditPosIL, kGainIL);
    if (!il) return std::nullopt;
    p.IL = static_cast<std::int32_t>(*il);
    const auto low = ReadGain(EditLowSpeed, kGain16);
    if (!low) return std::nullopt;
    p.LowSpeed = static_cast<std::int32_t>(*low);
    const auto kout = ReadKout();
    if (!kout) return std::nullopt;
    p.Kout = static_cast<float>(*kout);
    p.EnableLowS = CheckBoxLowSpeed->isChecked();
    for (QLineEdit* e : {EditPosKp, EditPosKi, EditPosIL, EditPosKd, EditPosDt, EditPosKout, EditPosKvf, EditPosKaf,
                         EditKpSlow, EditLowSpeed})
        e->setProperty("accepted", e->text());
    return p;
}

// ---------------------------------------------------------------- actions

TAxisThreadRunner* TTStatusAxisForm::Runner() const {
    return AxisThreadRunner && *AxisThreadRunner ? AxisThreadRunner->get() : nullptr;
}

void TTStatusAxisForm::Warn() { WarnText(tr(kWarnNotConnected).arg(Q(NameAxe)).toStdString()); }

void TTStatusAxisForm::WarnText(const std::string& Text) { FHooks.MessageFront(Text); }

void TTStatusAxisForm::ApplyCurrentLoop() {
    const auto c = GetEditPID_Current();
    if (!c) return;
    AddLogMsg(NameAxe + PrintfText(" : Current PID P=%d, I=%d, IL=%d mis à jour (live)", c->Kp, c->Ki, c->IL));
    try {
        TAxisThreadRunner* r = Runner();
        if (!r) throw std::runtime_error("no command thread");
        r->UpdateLivePIDs_CurrLoop(Axe, *c);
    } catch (const std::exception&) {
        Warn();
    }
}

void TTStatusAxisForm::StoreLoops(const TCurrentLoopParam* c, const TPositionLoopPID* p) {
    // The command thread's store when it runs; the same store without it.
    if (TAxisThreadRunner* r = Runner()) {
        if (c) r->SavePIDs_Current(Axe, *c);
        if (p) r->SavePIDs_Traj(Axe, *p);
        return;
    }
    const std::string section = Axe == 2 ? "Axis2" : "Axis1";
    {
        std::lock_guard g(ProcessRecordsLock());
        THardware_Parameters& hw = Axe == 2 ? HardwareParametersAxis2 : HardwareParametersAxis1;
        if (c) hw.CurrentLoopParam = *c;
        if (p) hw.PositionLoopPID = *p;
    }
    if (c) SaveCurrentLoopParameters(section, *c);
    if (p) SavePositionLoopParameters(section, *p);
}

void TTStatusAxisForm::StoreCurrentLoop() {
    const auto c = GetEditPID_Current();
    if (!c) return;
    try {
        StoreLoops(&*c, nullptr);
    } catch (const std::exception& e) {
        WarnText(e.what());
    }
}

void TTStatusAxisForm::ApplyPositionLoop() {
    const auto p = GetEditPID_TRAJ();
    if (!p) return;
    try {
        TAxisThreadRunner* r = Runner();
        if (!r) throw std::runtime_error("no command thread");
        r->UpdateLivePIDs_TrajLoop(Axe, *p);
        AddLogMsg(NameAxe + PrintfText(" : PID traj P=%d, I=%d(IL=%d), D=%d, Dt=%d, KvF=%d, Kaf=%d, Kout=%f updated (live)",
                                      p->Kp, p->Ki, p->IL, p->Kd, p->Dt, p->KvF, p->KaF, static_cast<double>(p->Kout)));
    } catch (const std::exception&) {
        Warn();
    }
}

void TTStatusAxisForm::StorePositionLoop() {
    const auto p = GetEditPID_TRAJ();
    if (!p) return;
    try {
        StoreLoops(nullptr, &*p);
    } catch (const std::exception& e) {
        WarnText(e.what());
    }
}

void TTStatusAxisForm::ApplyPhase() {
    bool ok = false;
    const double angle = EditPhaseAngle->text().trimmed().toDouble(&ok);
    if (!ok) {
        WarnText(tr("Angle de phase non valide : %1").arg(EditPhaseAngle->text()).toStdString());
        return;
    }
    try {
        TAxisThreadRunner* r = Runner();
        if (!r) throw std::runtime_error("no command thread");
        r->UpdateLivePhaseCommut(Axe, angle);
        AddLogMsg(NameAxe + PrintfText(" : Angle de phase=%f°, mis à jour (live)", angle));
    } catch (const std::exception&) {
        Warn();
    }
}

void TTStatusAxisForm::ApplySpeedAcc() {
    const auto speed = ParsePlainReal(NumberEditMaxSpeed->text().toStdString());
    const auto acc = ParsePlainReal(NumberEditMaxAcc->text().toStdString());
    if (!speed || *speed < 0.05 || *speed > 20 || !acc || *acc < 0.1 || *acc > 5) {
        WarnText(tr("Vitesse (0.05 à 20 °/sec) ou accélération (0.1 à 5 °/sec²) non valide.").toStdString());
        return;
    }
    std::lock_guard g(ProcessRecordsLock());
    HardwareParametersAxis1.MaxSpeedDegSec = *speed;
    HardwareParametersAxis2.MaxSpeedDegSec = *speed;
    GeneralParameters.MaxAcc_deg_sec2 = *acc;
    PublishRecords();
}

void TTStatusAxisForm::ApplyPreset(int Index) {
    if (Index < 0 || Index >= static_cast<int>(kPidPresets.size())) return;
    if (!FHooks.AskYesNo(tr("Voulez vous continuer ? Appuyer sur le bouton \"appliquer\" ensuite pour rendre effectif "
                            "ces paramètres !")
                             .toStdString()))
        return;
    std::uint32_t steps = 0;
    {
        std::lock_guard g(ProcessRecordsLock());
        steps = HardwareParametersAxis1.ParamsMiscION.NbStepsPerTour;
    }
    const TPidPreset& p = kPidPresets[Index];
    EditPosKp->setText(QString::number(p.P));
    EditPosKi->setText(QString::number(p.I));
    EditPosKd->setText(QString::number(p.D));
    EditPosDt->setText(QString::number(p.Dt));
    EditPosKout->setText(Q(PrintfText("%1.1f", PresetKout(steps))));
}

void TTStatusAxisForm::ExportLoops() {
    const auto c = GetEditPID_Current();
    if (!c) return;
    const auto p = GetEditPID_TRAJ();
    if (!p) return;
    auto name = FHooks.ChooseSaveFile();
    if (!name || name->empty()) return;
    const std::string base = name->substr(name->find_last_of('/') == std::string::npos ? 0 : name->find_last_of('/') + 1);
    if (base.find('.') == std::string::npos) *name += ".txt";
    std::string error;
    if (!WriteWholeFile(*name, ExportLoopFile(Axe, *c, *p), error))
        WarnText(tr("Le fichier %1 n'a pas pu être écrit.").arg(Q(*name)).toStdString());
}

void TTStatusAxisForm::ImportLoops() {
    const auto name = FHooks.ChooseOpenFile();
    if (!name) return;
    std::ifstream in(*name, std::ios::binary);
    if (!in) {
        WarnText(tr("Le fichier %1 n'existe pas.").arg(Q(*name)).toStdString());
        return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    TLoopFile file;
    std::string error;
    const TLoopFileRead read = ParseLoopFile(ss.str(), file, error);
    if (read == TLoopFileRead::NotLoopFile) return;
    if (file.AxisTag != AxisFileTag(Axe)) {
        const QString q = Axe == 1 ? tr("Ce fichier ne correspond pas à l'axe RA ou AZ, continuer ?")
                                   : tr("Ce fichier ne correspond pas à l'axe DEC ou ELV, continuer ?");
        if (!FHooks.AskYesNo(q.toStdString())) return;
    }
    if (read == TLoopFileRead::Invalid) {
        WarnText(tr("Fichier de paramètres non valide, rien n'a été changé : %1").arg(Q(error)).toStdString());
        return;
    }
    // The file never holds the biquad filters: the axis keeps its own.
    TPositionLoopPID p = file.Position;
    p.Biquad1 = FBiquads.Biquad1, p.A1_1 = FBiquads.A1_1, p.A2_1 = FBiquads.A2_1, p.B0_1 = FBiquads.B0_1;
    p.B1_1 = FBiquads.B1_1, p.B2_1 = FBiquads.B2_1, p.KBiq1 = FBiquads.KBiq1;
    p.Biquad2 = FBiquads.Biquad2, p.A1_2 = FBiquads.A1_2, p.A2_2 = FBiquads.A2_2, p.B0_2 = FBiquads.B0_2;
    p.B1_2 = FBiquads.B1_2, p.B2_2 = FBiquads.B2_2, p.KBiq2 = FBiquads.KBiq2;
    PlaceEditPID_Current(file.Current);
    PlaceEditPID_TRAJ(p);
    try {
        StoreLoops(&file.Current, &p);
    } catch (const std::exception& e) {
        WarnText(e.what());
        return;
    }
    if (!FHooks.AskYesNo(tr("Voulez vous appliquer ces parametres sur le contrôleur ?").toStdString())) return;
    try {
        TAxisThreadRunner* r = Runner();
        if (!r) throw std::runtime_error("no command thread");
        r->UpdateLivePIDs_CurrLoop(Axe, file.Current);
        r->UpdateLivePIDs_TrajLoop(Axe, p);
    } catch (const std::exception&) {
        Warn();
    }
}

// ---------------------------------------------------------------- refresh

void TTStatusAxisForm::ResetStats() { FStats.Reset(); }

void TTStatusAxisForm::UpdateWithDataAxis(const TAxisInfosData& d, const THardware_Parameters& hw) {
    if (d.DateUTC == -1) return;
    FStats.Add(d.ErrorTracking);
    const TAxisStatusView v = ComputeAxisStatus(d, Previous_AxisInfosData, hw, FStats);
    StaticCodeur->setText(Q(v.Encoder));
    StaticErrorPos->setText(Q(v.ErrorPos));
    StaticStats->setText(Q(v.Stats));
    StaticCommanded->setText(Q(v.Commanded));
    StaticCommandedSpeed->setText(Q(v.CommandedSpeed));
    StaticCommandedAcc->setText(Q(v.CommandedAcc));
    StaticSpeedCyc->setText(Q(v.SpeedCyc));
    StaticSpeedSec->setText(Q(v.SpeedSec));
    for (int i = 0; i < 5; ++i) {
        if (Lamps[i]->property("lit").toBool() == v.Lamps[i]) continue;
        Lamps[i]->setProperty("lit", v.Lamps[i]);
        Lamps[i]->setStyleSheet(QStringLiteral("background:%1; border-radius:7px; border:1px solid #606060;")
                                    .arg(v.Lamps[i] ? QStringLiteral("#00ff00") : QStringLiteral("#b4b4b4")));
    }
    StaticPhaseAngle->setText(Q(v.PhaseAngle));
    StaticPhasing->setText(tr(v.Phasing.c_str()));
    StaticPid1->setText(Q(v.PidIntegral));
    StaticPid2->setText(Q(v.PidDerivative));
    StaticReference->setText(Q(v.Reference));
    StaticDiffReference->setText(Q(v.DiffReference));
    StaticAbsolute->setText(Q(v.Absolute));
    StaticMotorCommand->setText(Q(v.MotorCommand));
    StaticTemperature->setText(Q(v.Temperature));
    StaticBusVoltage->setText(Q(v.BusVoltage));
    StaticCurrent->setText(d.OperatingMode.CurrentControlEnabled ? Q(v.Current) : tr("Pas de bcle courant"));
    StaticCurrErr->setText(Q(v.CurrErr));
    StaticCurrIcn->setText(Q(v.CurrIcn));
    StaticCurrOut->setText(Q(v.CurrOut));
    for (int i = 0; i < kAxisFlags; ++i) {
        const int colour = static_cast<int>(v.FlagColours[i]);
        if (Flags[i]->property("colour").isValid() && Flags[i]->property("colour").toInt() == colour) continue;
        Flags[i]->setText(v.Flags[i] ? tr("Oui") : tr("Non"));
        Flags[i]->setProperty("colour", colour);
        Flags[i]->setStyleSheet(QStringLiteral("color: #%1; background: white;").arg(FlagColourRgb(v.FlagColours[i]), 6, 16, QLatin1Char('0')));
    }

    // Graphs.
    const double values[kGraphs] = {static_cast<double>(d.ErrorTracking), d.MotorCommand,
                                    v.MeasuredSpeed.value_or(0.0), static_cast<double>(d.Derivative_PID),
                                    static_cast<double>(d.CodeurCount)};
    double retention = 0;
    {
        std::lock_guard g(ProcessRecordsLock());
        retention = GeneralParameters.PlotsRetention_min * 60.0;
    }
    const double now = FHooks.NowSeconds();
    for (int i = 0; i < kGraphs; ++i) {
        TGraphexForm* f = PlotGraph[i];
        if (!f) continue;
        AddRetainedPoint(f->Graph(), now - DebutAnalyse[i], values[i], retention);
        f->Appear();
    }
    Previous_AxisInfosData = d;
}

void TTStatusAxisForm::ShowGraphs() {
    int screenBottom = 1 << 20;
    if (QScreen* s = QGuiApplication::primaryScreen()) screenBottom = s->availableGeometry().bottom();
    for (int i = 0; i < kGraphs; ++i) {
        if (PlotGraph[i]) continue;
        auto* f = new TGraphexForm;
        f->Tag = i;
        PlotGraph[i] = f;
        DebutAnalyse[i] = FHooks.NowSeconds();
        f->OnClose = [this](TGraphexForm* g) { GraphClosed(g); };
        f->SetClientSize(500, 300);
        int left = 0, top = 0;
        if (i > 0) {
            TGraphexForm* prev = PlotGraph[i - 1];
            const int h = prev ? prev->frameGeometry().height() : 300;
            top = h * i;
            if (top + h > screenBottom) {
                top = 0;
                left = prev ? prev->frameGeometry().right() + 1 : 500;
            }
        }
        f->move(left, top);
        Tgraphex& g = f->Graph();
        g.SetNSerieAxeX(0);
        g.SetEx_AxeY(1, true);
        g.Pt_SerieY[1] = kGraphDefs[i].Style;
        g.Pt_Size[1] = 1;
        g.Pt_thickN[1] = 2;
        g.Pt_linked[1] = false;
        g.Pt_Labels[1] = false;
        g.Color_SerieY[1] = kGraphDefs[i].Colour;
        g.AutoAxeX = g.AutoAxeY = true;
        g.AxeXlabel = tr("Temps (sec)").toStdString();
        g.AxeYlabel = *kGraphDefs[i].YTitle ? tr(kGraphDefs[i].YTitle).toStdString() : std::string();
        g.ForceIntegerY = i == 0 || i == 2 || i == 4;
        g.Titre = tr(kGraphDefs[i].Title).toStdString() + NameAxe;
        f->setWindowTitle(Q(g.Titre));
        f->Appear();
        f->show();
    }
}

void TTStatusAxisForm::GraphClosed(TGraphexForm* Form) {
    for (TGraphexForm*& g : PlotGraph)
        if (g == Form) g = nullptr;
}

void TTStatusAxisForm::closeEvent(QCloseEvent* event) {
    try {
        SaveAdvWindowPosition(Ftag, x(), y());
    } catch (const std::exception& e) {
        AddLogMsg(std::string("Position de la fenêtre non enregistrée : ") + e.what());
    }
    if (OnClosed) OnClosed(this);
    QWidget::closeEvent(event);
}

}  // namespace zarvik
