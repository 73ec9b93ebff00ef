/*
 * Builds the alt-azimuth PID window and keeps it in step with the mount. Showing the window loads
 * six gains, from the axis runner or else from the general parameters, and sets the time origin of
 * the charts. A 300 ms timer polls the astro snapshot, plots both errors against the seconds since
 * that origin and rewrites the readouts. Edited gains go back to the mount when an apply button is
 * clicked. Gains and contributions share one index order, P, I, D of azimuth and then of
 * elevation, so the arrays, field names and call arguments must change together.
 */
#include "control_panel/status_windows/altaz_pid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>
#include <mutex>

#include "control_panel/status_windows/status_texts.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"

namespace zarvik {

// Minutes is compared with t in minutes, so the axis stays automatic up to and including the span
// itself. With 5 minutes, t = 300 gives no range, while t = 600 gives 300 to 660, the extra tenth
// leaving room to the right of the newest point.
std::optional<std::pair<double, double>> AltazTimeAxis(bool KeepLast, int Minutes, double t) {
    if (!KeepLast || Minutes >= t / 60.0) return std::nullopt;
    return std::make_pair(t - 60.0 * Minutes, 1.1 * t);
}

TFormAltazPIDsettings::TFormAltazPIDsettings(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("TFormAltazPIDsettings"));
    setWindowTitle(tr("Réglage PID suivi Altaz"));
    Now = [] { return NowUTC(); };
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    top->addLayout(row);
    // Builds the group of one axis and files its three edits in EditGains from index first on: 0
    // to 2 for azimuth, 3 to 5 for elevation. The caller names and connects the returned button.
    auto gains = [this, row](const QString& title, int first, const QString& dLabel) {
        auto* g = new QGroupBox(title, this);
        auto* grid = new QGridLayout(g);
        const QString labels[3] = {tr("Gain (P)"), tr("Intégral (I)"), dLabel};
        for (int i = 0; i < 3; ++i) {
            grid->addWidget(new QLabel(labels[i], g), i, 0);
            auto* e = new TNumberEdit(g);
            e->setObjectName(QStringLiteral("EditGain%1").arg(first + i));
            e->setTypeValue(TTypeValue::Float);
            EditGains[static_cast<std::size_t>(first + i)] = e;
            grid->addWidget(e, i, 1);
        }
        auto* apply = new QPushButton(tr("Appliquer"), g);
        grid->addWidget(apply, 3, 1);
        row->addWidget(g);
        return apply;
    };
    ButtonApplyAZ = gains(tr("Axe Azimut"), 0, tr("Dérivatif (D)"));
    ButtonApplyAZ->setObjectName(QStringLiteral("ButtonApplyAZ"));
    ButtonApplyELV = gains(tr("Axe Elevation"), 3, tr("Dérivatif (D)"));
    ButtonApplyELV->setObjectName(QStringLiteral("ButtonApplyELV"));
    auto readout = [this](QGridLayout* grid, int r, const QString& caption, const char* name) {
        grid->addWidget(new QLabel(caption, this), r, 0);
        auto* l = new QLabel(QStringLiteral("????"), this);
        l->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, r, 1);
        return l;
    };
    auto* errors = new QGroupBox(tr("Erreurs"), this);
    auto* eg = new QGridLayout(errors);
    LabelPID = readout(eg, 0, tr("PID Altaz : "), "LabelPID");
    LabelErrAZ = readout(eg, 1, tr("Erreur AZ : "), "LabelErrAZ");
    LabelErrELV = readout(eg, 2, tr("Erreur ELV : "), "LabelErrELV");
    LabelErrTotal = readout(eg, 3, tr("Erreur TOTALE : "), "LabelErrTotal");
    row->addWidget(errors);
    auto* speeds = new QGroupBox(tr("Vitesses"), this);
    auto* sg = new QGridLayout(speeds);
    LabelSpeedAZ = readout(sg, 0, tr("Vitesse AZ : "), "LabelSpeedAZ");
    LabelSpeedELV = readout(sg, 1, tr("Vitesse ELV : "), "LabelSpeedELV");
    row->addWidget(speeds);
    auto* adv = new QGroupBox(tr("PID avancé"), this);
    auto* ag = new QGridLayout(adv);
    const char* const contribNames[6] = {"P AZ", "I AZ", "D AZ", "P ELV", "I ELV", "D ELV"};
    // The temporary byte array behind constData() lives until the whole call ends, and readout
    // copies the name into a QString, so no pointer to it is kept.
    for (int i = 0; i < 6; ++i)
        LabelContribs[static_cast<std::size_t>(i)] =
            readout(ag, i, QString::fromLatin1(contribNames[i]) + QStringLiteral(" : "),
                    QStringLiteral("LabelContrib%1").arg(i).toLatin1().constData());
    row->addWidget(adv);

    auto* options = new QHBoxLayout;
    top->addLayout(options);
    CheckBoxActive = new QCheckBox(tr("Activer le PID Altaz de suivi"), this);
    CheckBoxActive->setObjectName(QStringLiteral("CheckBoxActive"));
    CheckBoxActive->setChecked(true);
    CheckBoxKeepLast = new QCheckBox(tr("Ne garder que les dernières  "), this);
    CheckBoxKeepLast->setObjectName(QStringLiteral("CheckBoxKeepLast"));
    CheckBoxKeepLast->setChecked(true);
    SpinMinutes = new QSpinBox(this);
    SpinMinutes->setObjectName(QStringLiteral("SpinMinutes"));
    SpinMinutes->setRange(2, 30);
    SpinMinutes->setValue(5);
    CheckBoxCosElv = new QCheckBox(tr("Corriger erreur AZ par cos(ELV)"), this);
    CheckBoxCosElv->setObjectName(QStringLiteral("CheckBoxCosElv"));
    options->addWidget(CheckBoxActive);
    options->addWidget(CheckBoxKeepLast);
    options->addWidget(SpinMinutes);
    options->addWidget(new QLabel(tr("minutes"), this));
    options->addWidget(CheckBoxCosElv);
    auto* buttons = new QHBoxLayout;
    top->addLayout(buttons);
    auto button = [this, buttons](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    ButtonClearAZ = button(tr("Effacer Plot AZ"), "ButtonClearAZ");
    ButtonClearELV = button(tr("Effacer Plot ELV"), "ButtonClearELV");
    ButtonForce10 = button(tr("Forcer +/-10 arcsec"), "ButtonForce10");
    ButtonForce5 = button(tr("Forcer +/-5 arcsec"), "ButtonForce5");
    ButtonForce1 = button(tr("Forcer +/-1 arcsec"), "ButtonForce1");
    ChartAZ = new TPointChart(tr("Erreur en Azimut"), tr("Secondes"), tr("Erreur en Arcsec"), this);
    ChartAZ->setObjectName(QStringLiteral("ChartAZ"));
    ChartAZ->SetXRange(std::make_pair(0.0, 24.0));
    ChartELV = new TPointChart(tr("Erreur en Elevation"), tr("Secondes"), tr("Erreur en Arcsec"), this);
    ChartELV->setObjectName(QStringLiteral("ChartELV"));
    top->addWidget(ChartAZ, 1);
    top->addWidget(ChartELV, 1);

    connect(ButtonApplyAZ, &QPushButton::clicked, this, &TFormAltazPIDsettings::ButtonApplyClick);
    connect(ButtonApplyELV, &QPushButton::clicked, this, &TFormAltazPIDsettings::ButtonApplyClick);
    // Sends the state of CheckBoxActive to the mount. A failed call is swallowed; the next
    // successful poll sets the box back to what the mount reports.
    auto pidOnOff = [this] {
        try {
            AxisThreadRunner.SetPidAltaz(CheckBoxActive->isChecked());
        } catch (...) {
        }
    };
    // The signal must be clicked, not toggled: TimerTimer calls setChecked at each successful
    // poll, and toggled would send the mount's own state back to it as a command.
    connect(CheckBoxActive, &QCheckBox::clicked, this, pidOnOff);
    connect(CheckBoxKeepLast, &QCheckBox::clicked, this, pidOnOff);
    connect(ButtonClearAZ, &QPushButton::clicked, ChartAZ, &TPointChart::Clear);
    connect(ButtonClearELV, &QPushButton::clicked, ChartELV, &TPointChart::Clear);
    auto force = [this](double r) {
        ChartAZ->SetYRange(std::make_pair(-r, r));
        ChartELV->SetYRange(std::make_pair(-r, r));
    };
    connect(ButtonForce10, &QPushButton::clicked, this, [force] { force(10); });
    connect(ButtonForce5, &QPushButton::clicked, this, [force] { force(5); });
    connect(ButtonForce1, &QPushButton::clicked, this, [force] { force(1); });
    resize(900, 640);
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(300);
    connect(Timer, &QTimer::timeout, this, &TFormAltazPIDsettings::TimerTimer);
    Timer->start();
}

// Each show event reloads the gain fields, dropping edits not yet applied, and restarts the time
// origin.
void TFormAltazPIDsettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

// Prefers the gains the runner is using. If there is no runner, or the call throws, all six come
// from the general parameters, so a partly filled array is never shown.
void TFormAltazPIDsettings::FormShow() {
    float g[6] = {0, 0, 0, 0, 0, 0};
    bool fromRunner = false;
    if (AxisThreadRunner.Exists()) {
        try {
            AxisThreadRunner.GetPID_Altaz(g[0], g[1], g[2], g[3], g[4], g[5]);
            fromRunner = true;
        } catch (...) {
        }
    }
    if (!fromRunner) {
        // Guards the shared parameters while the six values are copied; the lock is released
        // before the widgets are touched.
        std::lock_guard lock(ProcessRecordsLock());
        const TAltazTrackSetup& s = GeneralParameters.AltazTrackSetup;
        g[0] = static_cast<float>(s.AZ_PID.P_val), g[1] = static_cast<float>(s.AZ_PID.I_val),
        g[2] = static_cast<float>(s.AZ_PID.D_val);
        g[3] = static_cast<float>(s.ELV_PID.P_val), g[4] = static_cast<float>(s.ELV_PID.I_val),
        g[5] = static_cast<float>(s.ELV_PID.D_val);
    }
    for (int i = 0; i < 6; ++i)
        EditGains[static_cast<std::size_t>(i)]->setText(QString::fromStdString(PrintfText("%1.2f", g[i])));
    // Now() counts in days; TimerTimer converts the difference from this origin to seconds.
    FStartSec = Now();
}

// Serves both apply buttons and sends the gains of both axes whichever was clicked. All six fields
// are parsed before anything is stored, so one bad field leaves the members and the mount
// unchanged.
void TFormAltazPIDsettings::ButtonApplyClick() {
    double v[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        v[i] = EditGains[static_cast<std::size_t>(i)]->text().trimmed().toDouble(&ok);
        if (!ok) {
            ErrorMessageBox(tr("Erreur dans l'entrée des parametres PID !").toStdString());
            return;
        }
    }
    P_Az = v[0], I_Az = v[1], D_Az = v[2], P_ELV = v[3], I_ELV = v[4], D_ELV = v[5];
    try {
        AxisThreadRunner.SetPID_Altaz(static_cast<float>(P_Az), static_cast<float>(I_Az), static_cast<float>(D_Az),
                                      static_cast<float>(P_ELV), static_cast<float>(I_ELV),
                                      static_cast<float>(D_ELV));
    } catch (...) {
        // Also reached when there is no runner, since the access functions throw then. The members
        // keep the values just entered.
        ErrorMessageBox(tr("L'application du PID n'est pas possible, axes de connecté ?").toStdString());
    }
}

// One poll. Without a runner it returns with the timer still running, so the display resumes by
// itself when a runner appears.
void TFormAltazPIDsettings::TimerTimer() {
    if (!AxisThreadRunner.Exists()) return;
    try {
        Tinfos_Astro_Positionner a;
        AxisThreadRunner.RetrieveInfos_ASTRO(a);
        // Days to seconds: a difference of 0.001 day is 86.4 s.
        const double t = (Now() - FStartSec) * 86400.0;
        const bool active = a.TargetCpt.ValidTarget && a.TargetCpt.ValueSec > 0;
        if (active) {
            const auto range = AltazTimeAxis(CheckBoxKeepLast->isChecked(), SpinMinutes->value(), t);
            ChartAZ->SetXRange(range);
            ChartELV->SetXRange(range);
            double eAz = a.ErrAZarcsec;
            // An azimuth error shrinks on the sky as the altitude rises: at 60 degrees the cosine
            // is 0.5, so 10 arcsec is plotted as 5. The altitude is in radians. The correction
            // affects the chart alone; LabelErrAZ keeps the raw value.
            if (CheckBoxCosElv->isChecked()) eAz *= std::cos(a.HauteurApp);
            ChartAZ->AddPoint(t, eAz);
            ChartELV->AddPoint(t, a.ErrELVarcsec);
            LabelPID->setText(tr("Actif"));
            LabelErrAZ->setText(QString::fromStdString(PrintfText("%1.2f\"", a.ErrAZarcsec)));
            LabelErrELV->setText(QString::fromStdString(PrintfText("%1.2f\"", a.ErrELVarcsec)));
            // Combines both errors as perpendicular legs, with azimuth always weighted by the
            // cosine of the altitude, whatever CheckBoxCosElv says. At 60 degrees, errors of 6 and
            // 4 become legs of 3 and 4 and a total of 5.
            const double total =
                std::hypot(std::cos(a.HauteurApp) * a.Err_AzimuthApp, a.Err_HauteurApp);
            LabelErrTotal->setText(QString::fromStdString(PrintfText("%1.2f\"", total)));
            // Same order as the captions given to LabelContribs in the constructor.
            const double c[6] = {a.TargetCpt.AZContribs.PropKP,  a.TargetCpt.AZContribs.PropKI,
                                 a.TargetCpt.AZContribs.PropKD,  a.TargetCpt.ELVContribs.PropKP,
                                 a.TargetCpt.ELVContribs.PropKI, a.TargetCpt.ELVContribs.PropKD};
            for (int i = 0; i < 6; ++i)
                LabelContribs[static_cast<std::size_t>(i)]->setText(QString::fromStdString(PrintfText("%1.3f\"", c[i])));
        } else {
            LabelPID->setText(tr("Inactif"));
            LabelErrAZ->setText(QStringLiteral("????"));
            LabelErrELV->setText(QStringLiteral("????"));
            LabelErrTotal->setText(QStringLiteral("????"));
        }
        // Follows ValidTarget alone, so the box can be ticked while LabelPID reads "Inactif", when
        // ValueSec is not above 0.
        CheckBoxActive->setChecked(a.TargetCpt.ValidTarget);
        LabelSpeedAZ->setText(QString::fromStdString(PrintfText("%1.2f \"/s", a.AZspeed_arcsec_sec)));
        LabelSpeedELV->setText(QString::fromStdString(PrintfText("%1.2f \"/s", a.ELVspeed_arcsec_sec)));
    } catch (const std::exception& e) {
        // Stopping the timer leaves one log entry for a failure instead of one every 300 ms.
        Timer->stop();
        AddLog(std::string("TFormAltazPIDsettings.TimerTimer -> ") + e.what(), ErrorMessageLog, NoLevel);
    } catch (...) {
        Timer->stop();
        AddLog("TFormAltazPIDsettings.TimerTimer -> ?", ErrorMessageLog, NoLevel);
    }
}

}  // namespace zarvik
