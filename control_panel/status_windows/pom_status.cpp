/*
 * Shows the mount's refraction and pointing-model corrections and passes the three switches on to
 * the command thread. The constructor builds the value labels and registers them by name; FormShow
 * adapts the layout to the mount type and fills the model summary once the mount answers;
 * TimerTimer then rewrites the values once a second from a fresh reading. Readings and commands
 * both go through AxisThreadRunner, which the owner binds after construction. An exception caught
 * during a tick stops the timer and closes the window, which also deletes it.
 */
#include "control_panel/status_windows/pom_status.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <cmath>
#include <mutex>

#include "control_panel/status_windows/status_texts.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/logs/event_log.h"

namespace zarvik {

namespace {

// Row i of the grid pairs kTerms[i] with Term(m, i), so both lists keep the same order. A term
// added or removed changes both of them, their sizes, the table's row count and the loop in
// FormShow.
const char* const kTerms[15] = {"IH", "ID", "NP", "CH", "ME", "MA", "FO", "DAF", "TF", "DAB", "DNP", "HCEC", "HCES",
                                "DCEC", "DCES"};

// i has to lie between 0 and 14; it is not checked here. The value comes back in the record's own
// unit, which FormShow converts as radians.
double Term(const TParamBasePOM_EQ& m, int i) {
    const double v[15] = {m.IH, m.ID, m.NP, m.CH, m.ME, m.MA, m.FO, m.DAF, m.TF, m.DAB, m.DNP, m.HCEC, m.HCES, m.DCEC,
                          m.DCES};
    return v[i];
}

QString S(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TFormPOM_Status::TFormPOM_Status(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TFormPOM_Status"));
    // Closing deletes the window, so an owner that keeps a pointer to it has to drop it when
    // ClosePOM is called.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Etat modèle/vitesse de pointage"));
    auto* top = new QVBoxLayout(this);
    auto field = [this](QGridLayout* g, int r, int c, const char* name) {
        auto* l = new QLabel(QStringLiteral("???"), this);
        l->setObjectName(QString::fromLatin1(name));
        Fields[l->objectName()] = l;
        g->addWidget(l, r, c);
        return l;
    };
    GroupRefraction = new QGroupBox(tr("Réfraction"), this);
    GroupRefraction->setObjectName(QStringLiteral("GroupRefraction"));
    auto* rg = new QGridLayout(GroupRefraction);
    CheckBoxRefrac = new QCheckBox(tr("Correction de vitesse due à la réfraction"), GroupRefraction);
    CheckBoxRefrac->setObjectName(QStringLiteral("CheckBoxRefrac"));
    rg->addWidget(CheckBoxRefrac, 0, 0, 1, 4);
    rg->addWidget(new QLabel(tr("Vitesse RA (mas/sec) :"), GroupRefraction), 1, 0);
    field(rg, 1, 1, "RefracRA");
    field(rg, 1, 2, "RefracRAh");
    rg->addWidget(new QLabel(tr("(arcsec/h)"), GroupRefraction), 1, 3);
    rg->addWidget(new QLabel(tr("Vitesse DEC (mas/sec) :"), GroupRefraction), 2, 0);
    field(rg, 2, 1, "RefracDEC");
    field(rg, 2, 2, "RefracDECh");
    rg->addWidget(new QLabel(tr("(arcsec/h)"), GroupRefraction), 2, 3);
    top->addWidget(GroupRefraction);

    GroupModel = new QGroupBox(tr("Modèle de pointage"), this);
    GroupModel->setObjectName(QStringLiteral("GroupModel"));
    auto* mg = new QGridLayout(GroupModel);
    CheckBoxPOMSpeed = new QCheckBox(tr("Correction de vitesse due à au modèle de pointage"), GroupModel);
    CheckBoxPOMSpeed->setObjectName(QStringLiteral("CheckBoxPOMSpeed"));
    CheckBoxPOMPosition = new QCheckBox(tr("Modèle de pointage en position"), GroupModel);
    CheckBoxPOMPosition->setObjectName(QStringLiteral("CheckBoxPOMPosition"));
    mg->addWidget(CheckBoxPOMSpeed, 0, 0, 1, 4);
    mg->addWidget(CheckBoxPOMPosition, 1, 0, 1, 4);
    // QT_TR_NOOP marks the captions for translation without translating them; tr(caption) in the
    // loop does that when the window is built.
    const std::pair<const char*, const char*> rows[] = {
        {QT_TR_NOOP("Alpha avant modèle :"), "AlphaBefore"}, {QT_TR_NOOP("Delta avant modèle :"), "DeltaBefore"},
        {QT_TR_NOOP("Alpha aprés modèle :"), "AlphaAfter"},  {QT_TR_NOOP("Delta aprés modèle :"), "DeltaAfter"}};
    int r = 2;
    for (const auto& [caption, name] : rows) {
        mg->addWidget(new QLabel(tr(caption), GroupModel), r, 0);
        field(mg, r++, 1, name);
    }
    LabelDistRA = new QLabel(tr("Distance RA :"), GroupModel);
    mg->addWidget(LabelDistRA, r, 0);
    field(mg, r, 1, "DistRA");
    LabelPoleAngle = new QLabel(tr("(angle au pôle)"), GroupModel);
    LabelPoleAngle->setObjectName(QStringLiteral("LabelPoleAngle"));
    mg->addWidget(LabelPoleAngle, r++, 2, 1, 2);
    LabelDistDEC = new QLabel(tr("Distance DEC :"), GroupModel);
    mg->addWidget(LabelDistDEC, r, 0);
    field(mg, r++, 1, "DistDEC");
    mg->addWidget(new QLabel(tr("Distance totale :"), GroupModel), r, 0);
    field(mg, r, 1, "DistTotal");
    mg->addWidget(new QLabel(tr("(au plus court)"), GroupModel), r++, 2);
    for (const auto& [caption, name] : {std::pair{QT_TR_NOOP("Vitesse RA (mas/sec) :"), "POMSpeedRA"},
                                        std::pair{QT_TR_NOOP("Vitesse DEC (mas/sec) :"), "POMSpeedDEC"}}) {
        auto* c = new QLabel(tr(caption), GroupModel);
        mg->addWidget(c, r, 0);
        QLabel* v = field(mg, r, 1, name);
        QLabel* vh = field(mg, r, 2, (std::string(name) + "h").c_str());
        auto* u = new QLabel(tr("(arcsec/h)"), GroupModel);
        mg->addWidget(u, r++, 3);
        // The caption, both values and the unit of each speed row are kept so that FormShow can
        // hide them for an alt-az mount. The map's current size makes the keys distinct:
        // POMSpeedRA0 to POMSpeedRA3, then POMSpeedDEC4 to POMSpeedDEC7.
        for (QWidget* w : {static_cast<QWidget*>(c), static_cast<QWidget*>(v), static_cast<QWidget*>(vh),
                           static_cast<QWidget*>(u)})
            SpeedRows[QString::fromLatin1(name) + QString::number(SpeedRows.size())] = w;
    }
    top->addWidget(GroupModel);

    GroupParams = new QGroupBox(tr("Paramètres (résumé)"), this);
    GroupParams->setObjectName(QStringLiteral("GroupParams"));
    auto* pg = new QVBoxLayout(GroupParams);
    GridParams = new QTableWidget(15, 2, GroupParams);
    GridParams->setObjectName(QStringLiteral("GridParams"));
    GridParams->horizontalHeader()->hide();
    GridParams->verticalHeader()->hide();
    GridParams->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pg->addWidget(GridParams);
    top->addWidget(GroupParams);
    // The switches stay disabled until a tick has read the mount's state, so the user cannot click
    // a box that does not show that state yet.
    for (QCheckBox* c : {CheckBoxRefrac, CheckBoxPOMSpeed, CheckBoxPOMPosition}) c->setEnabled(false);
    // setChecked does not emit clicked, so the updates made by TimerTimer send no command back to
    // the mount; toggled would. The command thread can go away between Exists and the call, which
    // then raises, and an exception must not leave a Qt slot. The next successful tick sets the
    // box to what the mount reports. The two switches below work the same way.
    connect(CheckBoxRefrac, &QCheckBox::clicked, this, [this](bool on) {
        try {
            if (AxisThreadRunner.Exists()) AxisThreadRunner.SetRefracSpeed(on);
        } catch (...) {
        }
    });
    connect(CheckBoxPOMSpeed, &QCheckBox::clicked, this, [this](bool on) {
        try {
            if (AxisThreadRunner.Exists()) AxisThreadRunner.SetPOMSpeed(on);
        } catch (...) {
        }
    });
    connect(CheckBoxPOMPosition, &QCheckBox::clicked, this, [this](bool on) {
        try {
            if (AxisThreadRunner.Exists()) AxisThreadRunner.SetPOMposition(on);
        } catch (...) {
        }
    });
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, &TFormPOM_Status::TimerTimer);
    Timer->start();
}

QString TFormPOM_Status::Field(const QString& Name) const {
    auto it = Fields.find(Name);
    return it == Fields.end() ? QString() : it->second->text();
}

// A name missing from Fields is ignored silently, so after a misspelling the intended label simply
// keeps its old text.
void TFormPOM_Status::Set(const char* Name, const QString& Text) {
    auto it = Fields.find(QString::fromLatin1(Name));
    if (it != Fields.end()) it->second->setText(Text);
}

void TFormPOM_Status::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the window again retries the layout as long as no reading has succeeded.
    if (!laidOut_) FormShow();
}

void TFormPOM_Status::closeEvent(QCloseEvent* event) {
    Timer->stop();
    // The owner is told while the pointer it receives is still valid: the deletion brought by
    // WA_DeleteOnClose comes after this event.
    if (ClosePOM) ClosePOM(this);
    QWidget::closeEvent(event);
}

void TFormPOM_Status::FormShow() {
    Tinfos_Astro_Positionner a;
    try {
        AxisThreadRunner.RetrieveInfos_ASTRO(a);
    } catch (...) {
        return;
    }
    // Set once the reading has succeeded. A failure above leaves it false and the widgets
    // untouched, so the next showing or tick tries again.
    laidOut_ = true;
    if (a.TypeMount == Altaz_Mount) {
        CheckBoxPOMSpeed->setChecked(true);
        CheckBoxPOMSpeed->setEnabled(false);
        // The hint is read before the group is hidden, and the window then gives up that height,
        // down to a floor of 100 pixels: a height of 600 and a hint of 110 leave 490.
        const int shrink = GroupRefraction->sizeHint().height();
        GroupRefraction->hide();
        LabelPoleAngle->clear();
        for (auto& [name, w] : SpeedRows) w->hide();
        resize(width(), std::max(100, height() - shrink));
        // An alt-az mount stops here, because the summary below is made of the equatorial model's
        // terms.
        return;
    }
    const QString caption = tr("Paramètres (résumé)");
    if (!a.PointingModelLoaded) {
        GroupParams->setTitle(caption + QStringLiteral(" -> ") + tr("Pas de modèle défini !"));
        GridParams->hide();
        return;
    }
    GroupParams->setTitle(caption + QStringLiteral(" -> ") +
                          QFileInfo(QString::fromStdString(a.SmallModelEQ.NameModel)).fileName());
    GridParams->setColumnWidth(0, 50);
    GridParams->setColumnWidth(1, 150);
    // setItem hands each cell to the table, which deletes the one it replaces, so filling the grid
    // again leaks nothing. A term of 0.0001 rad shows as "20.6 arcsec".
    for (int i = 0; i < 15; ++i) {
        GridParams->setItem(i, 0, new QTableWidgetItem(QString::fromLatin1(kTerms[i])));
        GridParams->setItem(i, 1, new QTableWidgetItem(S(PrintfText("%1.1f arcsec", RadToArcsec(Term(a.SmallModelEQ, i))))));
    }
}

void TFormPOM_Status::TimerTimer() {
    // Without a command thread the last values stay on screen and the timer keeps running, so the
    // display resumes by itself once a thread is back.
    if (!AxisThreadRunner.Exists()) return;
    try {
        Tinfos_Astro_Positionner a;
        AxisThreadRunner.RetrieveInfos_ASTRO(a);
        // Covers a window shown before the mount could answer: its layout is made here, on the
        // first tick whose reading succeeds.
        if (!laidOut_) FormShow();
        const bool altaz = a.TypeMount == Altaz_Mount;
        CheckBoxRefrac->setChecked(a.RefractionSpeedEnabled);
        CheckBoxPOMSpeed->setChecked(altaz || a.PointingModelEnabledSpeed);
        CheckBoxPOMPosition->setChecked(a.PointingModelEnabled);
        CheckBoxRefrac->setEnabled(true);
        CheckBoxPOMPosition->setEnabled(true);
        CheckBoxPOMSpeed->setEnabled(!altaz);
        // The speeds are in arcsec per second: 0.01 shows as 10.00 mas/sec and 36.0 arcsec/h.
        Set("RefracRA", S(PrintfText("%1.2f", a.SpeedRefracRA * 1000)));
        Set("RefracRAh", S(PrintfText("%1.1f", a.SpeedRefracRA * 3600)));
        Set("RefracDEC", S(PrintfText("%1.2f", a.SpeedRefracDEC * 1000)));
        Set("RefracDECh", S(PrintfText("%1.1f", a.SpeedRefracDEC * 3600)));
        if (a.HauteurApp > 0) {
            GroupRefraction->setTitle(tr("Réfraction"));
            GroupModel->setTitle(tr("Modèle de pointage"));
            Set("AlphaBefore", S(RadToHMSText(a.RA_BeforePOM)));
            Set("DeltaBefore", S(RadToDMSText(a.DEC_BeforePOM)));
            Set("AlphaAfter", S(RadToHMSText(a.Alpha_Apparent)));
            Set("DeltaAfter", S(RadToDMSText(a.Delta_Apparent)));
            if (altaz) {
                LabelDistRA->setText(tr("Distance AZ  :"));
                LabelDistDEC->setText(tr("Distance ELV :"));
                Set("DistRA", S(AngleAutoUnitText(a.DistPOM_AZ)));
                Set("DistDEC", S(AngleAutoUnitText(a.DistPOM_ELV)));
                // The same azimuth offset covers less sky as the elevation rises: 60 arcsec at 60
                // degrees of elevation is 30 arcsec on the sky. std::cos needs HauteurApp in
                // radians.
                LabelPoleAngle->setText(QStringLiteral("->*cos(ELV)=") +
                                        S(AngleAutoUnitText(a.DistPOM_AZ * std::cos(a.HauteurApp))));
                Set("DistTotal", S(AngleAutoUnitText(a.DistPOM)));
            } else {
                Set("DistRA", S(AngleAutoUnitText(a.DistPOM_RA)));
                Set("DistDEC", S(AngleAutoUnitText(a.DistPOM_DEC)));
                Set("DistTotal", S(AngleAutoUnitText(a.DistPOM)));
                Set("POMSpeedRA", S(PrintfText("%1.2f", a.Speed_POM_RA * 1000)));
                Set("POMSpeedRAh", S(PrintfText("%1.1f", a.Speed_POM_RA * 3600)));
                Set("POMSpeedDEC", S(PrintfText("%1.2f", a.Speed_POM_DEC * 1000)));
                Set("POMSpeedDECh", S(PrintfText("%1.1f", a.Speed_POM_DEC * 3600)));
            }
        } else {
            GroupRefraction->setTitle(tr("Réfraction : hauteur<0 !"));
            GroupModel->setTitle(tr("Modèle de pointage : hauteur<0 !"));
            for (auto& [name, label] : Fields) label->setText(QStringLiteral("???"));
        }
    } catch (const std::exception& e) {
        // The timer is stopped first so that no further tick runs on a failing reading. close()
        // leaves the deletion to the event loop, so the object still exists while this function
        // returns.
        Timer->stop();
        AddLog(std::string("TFormPOM_Status.TimerTimer -> ") + e.what(), ErrorMessageLog, NoLevel);
        close();
    } catch (...) {
        Timer->stop();
        close();
    }
}

}  // namespace zarvik
