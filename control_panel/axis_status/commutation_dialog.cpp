/*
 * Runs commutation work on one axis over a link of its own, opened only while the mount is not
 * connected. Connecting builds the axis object, raises the commissioning mark in the shared
 * activity record and starts a quarter-second timer that reads the drive, fills the labels and
 * feeds the open plots. Phasing is ended by a countdown, while a motor exercise runs until it is
 * stopped. FStatePanel tells which of them is under way and keeps the window from closing until it
 * is idle again. Disconnecting stops the motor, closes the link and lowers the mark, in that
 * order.
 */
#include "control_panel/axis_status/commutation_dialog.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGroupBox>

#include <cmath>
#include <mutex>

#include "axis_control/axis/ion_module_drive.h"
#include "control_panel/axis_status/axis_status_form.h"
#include "control_panel/axis_status/axis_status_model.h"
#include "control_panel/graph/graphex_form.h"
#include "control_panel/shell/single_copy.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/hardware_settings.h"

namespace zarvik {
namespace {

// The range is set before the value because a new QSpinBox allows 0 to 99 and would clip anything
// above. The parent owns the widget.
QSpinBox* Spin(QWidget* parent, int x, int y, int min, int max, int value, int step, const char* name) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setGeometry(x, y, 70, 22);
    s->setRange(min, max);
    s->setSingleStep(step);
    s->setValue(value);
    return s;
}

// Captions that never change pass no name; the labels refreshed later get one so that they can be
// found.
QLabel* Label(QWidget* parent, const QString& text, int x, int y, int w, const char* name = "") {
    auto* l = new QLabel(text, parent);
    if (*name) l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, 20);
    return l;
}

QPushButton* Button(QWidget* parent, const QString& text, int x, int y, int w, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, 24);
    return b;
}

}  // namespace

// Fills each hook left empty with its default, builds the controls and ends in the disconnected
// state. No link is opened here.
TDlgCommutation::TDlgCommutation(QWidget* parent, TCommutationHooks Hooks) : QDialog(parent), FHooks(std::move(Hooks)) {
    if (!FHooks.DriveFactory) FHooks.DriveFactory = [](int) { return std::make_unique<TIONModuleDrive>(); };
    // A connection still being made counts as connected, so the two links can't compete for the
    // drive.
    if (!FHooks.MountConnected)
        FHooks.MountConnected = [] {
            const TCopyActivity a = CopyActivity();
            return a.Connected || a.Connecting;
        };
    if (!FHooks.Message) FHooks.Message = &ErrorMessageBox;
    if (!FHooks.NowSeconds)
        FHooks.NowSeconds = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    setObjectName(QStringLiteral("TDlgCommutation"));
    setWindowTitle(tr("Commutation / Phasing"));
    setFixedSize(420, 430);

    ButtonConnect = Button(this, tr("Connecter"), 10, 12, 110, "ButtonConnect");
    auto* axes = new QGroupBox(tr("Axes"), this);
    axes->setGeometry(140, 4, 270, 44);
    // Sharing the group box as parent makes the two radio buttons exclusive.
    RadioAxe1 = new QRadioButton(tr("Axe 1"), axes);
    RadioAxe1->setObjectName(QStringLiteral("RadioAxe1"));
    RadioAxe1->setGeometry(10, 18, 100, 20);
    RadioAxe2 = new QRadioButton(tr("Axe 2"), axes);
    RadioAxe2->setObjectName(QStringLiteral("RadioAxe2"));
    RadioAxe2->setGeometry(120, 18, 100, 20);
    RadioAxe1->setChecked(true);

    auto* phasing = new QGroupBox(tr("Recherche de la bonne phase"), this);
    phasing->setGeometry(10, 54, 400, 76);
    Label(phasing, tr("Puissance Moteur (%)"), 10, 20, 140);
    SpinPhasingPower = Spin(phasing, 150, 19, 1, 100, 10, 1, "SpinPhasingPower");
    ButtonPhasing = Button(phasing, tr("Exécuter"), 230, 18, 80, "ButtonPhasing");
    LabelCountdown = Label(phasing, QString(), 320, 20, 70, "LabelCountdown");
    Label(phasing, tr("Les freins seront ouverts et fermés"), 10, 48, 300);

    auto* exercise = new QGroupBox(tr("Exercer le moteur"), this);
    exercise->setGeometry(10, 134, 400, 76);
    Label(exercise, tr("Puissance Moteur (%)"), 10, 20, 140);
    // Starts at 1 because a power of 0 is the stop order of ExerciseMotor.
    SpinExercisePower = Spin(exercise, 150, 19, 1, 100, 10, 1, "SpinExercisePower");
    ButtonExercise = Button(exercise, tr("Démarrer"), 230, 18, 80, "ButtonExercise");
    Label(exercise, tr("Les freins seront ouverts et fermés"), 10, 48, 300);

    auto* phase = new QGroupBox(tr("Changer la phase"), this);
    phase->setGeometry(10, 214, 400, 52);
    Label(phase, tr("Nouvelle phase (°)"), 10, 20, 140);
    SpinPhase = Spin(phase, 150, 19, 0, 360, 10, 5, "SpinPhase");
    ButtonApplyPhase = Button(phase, tr("Apl."), 230, 18, 60, "ButtonApplyPhase");

    auto* state = new QGroupBox(tr("Etat"), this);
    state->setGeometry(10, 270, 400, 150);
    Label(state, tr("Valeur codeur :"), 10, 20, 130);
    LabelCodeur = Label(state, QString(), 150, 20, 160, "LabelCodeur");
    Label(state, tr("Commande moteur :"), 10, 46, 130);
    LabelMotorCommand = Label(state, QString(), 150, 46, 160, "LabelMotorCommand");
    Label(state, tr("Angle de phase"), 10, 72, 130);
    LabelPhaseAngle = Label(state, QString(), 150, 72, 160, "LabelPhaseAngle");
    LabelSpread = Label(state, QString(), 150, 98, 160, "LabelSpread");
    for (int i = 0; i < kPlots; ++i) {
        // The index is captured by value, so each button keeps its own plot number after the loop.
        ButtonPlots[i] = Button(state, QStringLiteral("X"), 330, 20 + i * 26, 24, "");
        ButtonPlots[i]->setObjectName(QStringLiteral("ButtonPlot%1").arg(i));
        connect(ButtonPlots[i], &QPushButton::clicked, this, [this, i] { OpenPlot(i); });
    }

    // Both timers are only prepared here: TimerPhasing starts with a phasing, TimerData with a
    // connection.
    TimerPhasing = new QTimer(this);
    TimerPhasing->setInterval(1000);
    TimerData = new QTimer(this);
    TimerData->setInterval(250);
    connect(TimerPhasing, &QTimer::timeout, this, &TDlgCommutation::TimerPhasingTimer);
    connect(TimerData, &QTimer::timeout, this, &TDlgCommutation::TimerDataTimer);
    connect(ButtonConnect, &QPushButton::clicked, this, &TDlgCommutation::ButtonConnectClick);
    connect(ButtonPhasing, &QPushButton::clicked, this, &TDlgCommutation::ButtonPhasingClick);
    connect(ButtonExercise, &QPushButton::clicked, this, &TDlgCommutation::ButtonExerciseClick);
    connect(ButtonApplyPhase, &QPushButton::clicked, this, &TDlgCommutation::ButtonApplyPhaseClick);
    // Comes last because it touches buttons created above.
    SetConnectedControls(false);
}

// Covers a dialog destroyed while its link is still open; after Disconnect the axis pointer is
// null and that part is skipped.
TDlgCommutation::~TDlgCommutation() {
    TimerPhasing->stop();
    TimerData->stop();
    // The plot windows have no parent and may outlive the dialog, while their callback holds this
    // pointer; clearing it prevents a call into a destroyed object.
    for (TGraphexForm* g : PlotGraph)
        if (g) g->OnClose = nullptr;
    if (FAxisSingle) {
        // An exception leaving a destructor would end the program, so failures are dropped and the
        // release below still takes place.
        try {
            if (FMoving) FAxisSingle->ExerciseMotor(0);
            FAxisSingle->EndAxis();
        } catch (...) {
        }
        FAxisSingle.reset();
        SetCommissioning(false);
    }
}

// Reads the whole record, changes one field and writes it back, so the other activity fields keep
// their values.
void TDlgCommutation::SetCommissioning(bool Holding) {
    TCopyActivity a = CopyActivity();
    a.Commissioning = Holding;
    SetCopyActivity(a);
}

// The axis can be chosen only while disconnected, because the axis object is built for the one
// selected at connection.
void TDlgCommutation::SetConnectedControls(bool Connected) {
    ButtonConnect->setText(Connected ? tr("Déconnecter") : tr("Connecter"));
    ButtonPhasing->setEnabled(Connected);
    ButtonExercise->setEnabled(Connected);
    ButtonApplyPhase->setEnabled(Connected);
    RadioAxe1->setEnabled(!Connected);
    RadioAxe2->setEnabled(!Connected);
}

// One button for both directions: a click while connected disconnects.
void TDlgCommutation::ButtonConnectClick() {
    if (FConnected) {
        Disconnect();
        return;
    }
    if (FHooks.MountConnected()) {
        FHooks.Message(tr("La monture est connectée : déconnectez-la avant d'utiliser la commutation !").toStdString());
        return;
    }
    ButtonConnect->setText(tr("En cours..."));
    // The connection is made inside this handler, so the event loop can't paint the new caption
    // until it ends; repaint draws it at once.
    ButtonConnect->repaint();
    const int axis = RadioAxe2->isChecked() ? 2 : 1;
    // Raised before the link is opened, and lowered again by the catch below if opening fails.
    SetCommissioning(true);
    try {
        THardware_Parameters hw;
        {
            // The lock covers the preparation of the shared records and the copy into hw; the axis
            // then works from that copy without holding it.
            std::lock_guard g(ProcessRecordsLock());
            PrepareAxisHardwareParameters(GeneralParameters, 1, HardwareParametersAxis1);
            PrepareAxisHardwareParameters(GeneralParameters, 2, HardwareParametersAxis2);
            hw = axis == 1 ? HardwareParametersAxis1 : HardwareParametersAxis2;
        }
        PublishRecords();
        FAxisSingle = std::make_unique<TAxisSingle>(hw, static_cast<std::uint8_t>(axis), FHooks.DriveFactory(axis));
        FAxisSingle->InitAXIS(ForceReset, nullptr);
    } catch (const std::exception& e) {
        // The object exists before InitAXIS runs, so a failure there must drop it: the other
        // handlers take a non-null pointer as a usable link.
        FAxisSingle.reset();
        SetCommissioning(false);
        ButtonConnect->setText(tr("Connecter"));
        FHooks.Message(tr("Connectio has failed : ").toStdString() + e.what());
        return;
    }
    FConnected = true;
    FMoving = false;
    TimerData->start();
    SetConnectedControls(true);
}

// Goes through to the end whatever fails: the motor stop and the closing have separate try blocks,
// so a failed stop doesn't keep the link open. Errors go to the log instead of a message.
void TDlgCommutation::Disconnect() {
    TimerData->stop();
    if (FAxisSingle) {
        // A running exercise is stopped and braked before the link goes.
        if (FMoving || FStatePanel == TengExercice) {
            try {
                FAxisSingle->ExerciseMotor(0);
                FAxisSingle->EnableBrake();
            } catch (const std::exception& e) {
                AddLogMsg(std::string("Commutation : arrêt du moteur en échec : ") + e.what());
            }
            FMoving = false;
            FStatePanel = TengIdle;
            ButtonExercise->setText(tr("Démarrer"));
        }
        try {
            // Must follow the stop and the brake, which need the link.
            FAxisSingle->EndAxis();
        } catch (const std::exception& e) {
            AddLogMsg(std::string("Commutation : fermeture de la liaison en échec : ") + e.what());
        }
        FAxisSingle.reset();
    }
    FConnected = false;
    SetConnectedControls(false);
    SetCommissioning(false);
}

// Starts the phasing and returns; TimerPhasingTimer finishes the job.
void TDlgCommutation::ButtonPhasingClick() {
    if (!FAxisSingle) return;
    TPhasingALGOParameters p;
    p.ChangeKP = false;
    // The countdown below is set to 14, one second more than this duration, so the brake isn't
    // applied before the time given to the algorithm has passed.
    p.PhaseInitSec = 13;
    p.PuissancePhasingPrct = static_cast<std::uint16_t>(SpinPhasingPower->value());
    try {
        // Set before the order so that the window can't be closed during it; a failure puts it
        // back to idle.
        FStatePanel = TengPhasing;
        FAxisSingle->InitPhaseAlgoRythm(p);
    } catch (const std::exception& e) {
        FStatePanel = TengIdle;
        FHooks.Message(e.what());
        return;
    }
    ButtonPhasing->setEnabled(false);
    // Keeps the link from being closed while the phasing runs.
    ButtonConnect->setEnabled(false);
    FvalueTimer = 14;
    TimerPhasing->start();
}

// The end is judged by time, not by asking the drive. From 14, the first tick shows 13 and the
// 14th reaches 0 and goes on to the closing steps.
void TDlgCommutation::TimerPhasingTimer() {
    if (FvalueTimer > 0) --FvalueTimer;
    LabelCountdown->setText(tr("%1 sec").arg(FvalueTimer));
    if (FvalueTimer > 0) return;
    // Stopped before any message: with the count at 0, a further tick would run these closing
    // steps again.
    TimerPhasing->stop();
    ButtonPhasing->setEnabled(true);
    ButtonConnect->setEnabled(true);
    LabelCountdown->clear();
    try {
        // A failed brake order is reported, and the state still returns to idle so that the window
        // can be closed.
        if (FAxisSingle) FAxisSingle->EnableBrake();
    } catch (const std::exception& e) {
        FHooks.Message(e.what());
    }
    FStatePanel = TengIdle;
    FHooks.Message(tr("Phasing terminé !!").toStdString());
    ButtonExercise->setEnabled(FConnected);
}

void TDlgCommutation::ButtonExerciseClick() {
    if (!FAxisSingle) return;
    try {
        if (!FMoving) {
            // The state is set before the order and FMoving after it. If the order throws, FMoving
            // stays false but the state still says exercise, and Disconnect tests both, so it
            // sends the stop all the same.
            FStatePanel = TengExercice;
            FAxisSingle->ExerciseMotor(static_cast<std::uint16_t>(SpinExercisePower->value()));
            FMoving = true;
            ButtonExercise->setText(tr("Arrêter"));
            ButtonPhasing->setEnabled(false);
        } else {
            // If the stop throws, FMoving stays true and the next click tries the stop again.
            FAxisSingle->ExerciseMotor(0);
            FMoving = false;
            FStatePanel = TengIdle;
            ButtonExercise->setText(tr("Démarrer"));
            ButtonPhasing->setEnabled(true);
        }
    } catch (const std::exception& e) {
        FHooks.Message(e.what());
    }
}

void TDlgCommutation::ButtonApplyPhaseClick() {
    if (!FAxisSingle) return;
    try {
        // The motor output is switched on first; if that throws, the angle is not sent.
        FAxisSingle->SetMotorOutPut(true);
        FAxisSingle->SetPhaseAngle(SpinPhase->value());
    } catch (const std::exception& e) {
        FHooks.Message(e.what());
    }
}

void TDlgCommutation::TimerDataTimer() {
    if (!FAxisSingle || !FConnected) return;
    try {
        FAxisSingle->RetrieveInfoAxis();
    } catch (const std::exception& e) {
        // Without this a broken link would add a log line four times a second. The link itself
        // stays open until the user disconnects, and the next connection restarts the timer.
        TimerData->stop();
        AddLogMsg(std::string("Commutation : lecture en échec : ") + e.what());
        return;
    }
    // One copy serves labels and plots, so they show the same reading.
    const TAxisInfosData d = FAxisSingle->AxisInfosData();
    LabelCodeur->setText(QString::fromStdString(IntToStrGrouped(d.CodeurCount)));
    LabelMotorCommand->setText(QString::fromStdString(PrintfText("%1.1f %%", d.MotorCommand)));
    LabelPhaseAngle->setText(QString::fromStdString(PrintfText("%1.1f °", d.PhaseAngle_deg)));
    double retention = 0;
    {
        std::lock_guard g(ProcessRecordsLock());
        // Minutes to seconds, the unit of the time axis: 5 minutes give 300.
        retention = GeneralParameters.PlotsRetention_min * 60.0;
    }
    const double now = FHooks.NowSeconds();
    for (int i = 0; i < kPlots; ++i) {
        TGraphexForm* f = PlotGraph[i];
        if (!f) continue;
        Tgraphex& g = f->Graph();
        double y = i == 1 ? d.MotorCommand : d.PhaseAngle_deg;
        if (i == 0) {
            // An empty plot takes the present count as its zero, which keeps small movements
            // readable: from 1000250, a count of 1000262 is drawn as 12.
            if (g.NSerieAxeX() == 0) FRefPos = d.CodeurCount;
            y = static_cast<double>(d.CodeurCount) - FRefPos;
        }
        AddRetainedPoint(g, now - DebutAnalyse[i], y, retention);
        if (i == 0) {
            const int n = g.NSerieAxeX();
            if (n <= 10) {
                LabelSpread->setText(QStringLiteral("??"));
            } else {
                TRunningStats s;
                // Recomputed from the points still on the curve, because the running statistics
                // can't remove the old points that drop out. Points are numbered from 1.
                for (int k = 1; k <= n; ++k) s.Add(g.GetValeurSerieY(1, k));
                LabelSpread->setText(QString::fromStdString(PrintfText("%1.2f (%d)", s.StdDev(), n)));
            }
        }
        f->Appear();
    }
}

// Does nothing if that plot is already open. The index chooses the same quantity here as in
// TimerDataTimer.
void TDlgCommutation::OpenPlot(int i) {
    if (i < 0 || i >= kPlots || PlotGraph[i]) return;
    static const std::uint8_t styles[kPlots] = {2, 3, 2};
    static const TGraphColor colours[kPlots] = {clGraphBlack, clGraphRed, clGraphBlue};
    static const char* const titles[kPlots] = {QT_TR_NOOP("Valeur codeur"), QT_TR_NOOP("Commande moteur"),
                                               QT_TR_NOOP("Angle de phase")};
    DebutAnalyse[i] = FHooks.NowSeconds();
    auto* f = new TGraphexForm;
    f->Tag = i;
    PlotGraph[i] = f;
    // Emptying the slot stops the data timer from using a closed window and lets the button open a
    // new one.
    f->OnClose = [this](TGraphexForm* g) {
        for (TGraphexForm*& p : PlotGraph)
            if (p == g) p = nullptr;
    };
    f->SetClientSize(500, 300);
    f->move(0, i * f->frameGeometry().height());
    Tgraphex& g = f->Graph();
    // Starting with no points makes TimerDataTimer take a fresh encoder reference.
    g.SetNSerieAxeX(0);
    g.SetEx_AxeY(1, true);
    g.Pt_SerieY[1] = styles[i];
    g.Pt_Size[1] = 1;
    g.Pt_thickN[1] = 2;
    g.Pt_linked[1] = false;
    g.Pt_Labels[1] = false;
    g.Color_SerieY[1] = colours[i];
    g.AutoAxeX = g.AutoAxeY = true;
    g.AxeXlabel = tr("Temps (sec)").toStdString();
    g.AxeYlabel.clear();
    g.Titre.clear();
    f->setWindowTitle(tr(titles[i]));
    f->Appear();
    f->setWindowTitle(tr(titles[i]));
    f->show();
}

// Refuses while an operation runs; ignoring the event keeps the window open.
void TDlgCommutation::closeEvent(QCloseEvent* event) {
    if (FStatePanel != TengIdle) {
        FHooks.Message(tr("Opération en cours, fermeture impossible !").toStdString());
        event->ignore();
        return;
    }
    if (FConnected) Disconnect();
    QDialog::closeEvent(event);
}

// The Escape key comes here without a close event, so the same checks are repeated.
// QDialog::closeEvent also calls this, and by then FConnected is false, so the link isn't closed
// twice.
void TDlgCommutation::reject() {
    if (FStatePanel != TengIdle) {
        FHooks.Message(tr("Opération en cours, fermeture impossible !").toStdString());
        return;
    }
    if (FConnected) Disconnect();
    QDialog::reject();
}

}  // namespace zarvik
