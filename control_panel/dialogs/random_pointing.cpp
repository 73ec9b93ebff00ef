/*
 * Edits the limits of a random-pointing run, keeps them in the registry and drives one worker
 * thread at a time. A click on the button checks the boxes, replaces the general acceleration and
 * the runner's speeds, then starts the worker. Log lines and the end notice come from the worker
 * thread and are queued to the window's own thread, where the log and the status are changed.
 * Whichever way a run ends, the worker is joined first and the replaced settings are given back
 * afterwards. StatusTest decides what a click or a close request may do.
 */
#include "control_panel/dialogs/random_pointing.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "axis_control/runner/axis_thread_runner.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/settings_registry.h"

namespace zarvik {
namespace {

constexpr const char* kSection = "\\TestMotion";

TNumberEdit* RealBox(QWidget* parent, const char* name, double minValue, double maxValue, double value) {
    auto* e = NewNumberEdit(parent, name, TTypeValue::Float, minValue, maxValue);
    e->setText(QString::number(value, 'f', 1));
    return e;
}

// The registry holds angles in radians while the boxes show degrees, so the default is converted
// before the read and the result converted back: 10 is offered as about 0.1745 rad and comes back
// as 10.
double ReadAngleDeg(const char* key, double defaultDeg) {
    double v = defaultDeg * kDegToRad;
    ReadRegistryFloat(kSection, key, v, defaultDeg * kDegToRad);
    return v / kDegToRad;
}

double ReadPlain(const char* key, double defaultValue) {
    double v = defaultValue;
    ReadRegistryFloat(kSection, key, v, defaultValue);
    return v;
}

// The box's value within its bounds, or nothing (the box has said why).
std::optional<double> BoxValue(TNumberEdit* e) {
    if (!e->ValidateEntry()) return std::nullopt;
    const std::optional<double> v = FiniteNumber(e);
    // Both bounds are accepted: 0 and 60 pass in the minimum elevation box, 60.5 is refused with a
    // message.
    if (!v || *v < e->MinValue() || *v > e->MaxValue()) {
        ErrorMessageBox(QObject::tr("Valeur invalide : %1").arg(e->text()).toStdString());
        return std::nullopt;
    }
    return v;
}

// A failed write is logged and goes no further, because ButtonStartClick calls this after it has
// replaced the acceleration: an exception there would leave the start half done.
void Store(const char* key, const SettingsVariant& value) {
    try {
        WriteRegisteryValue(kSection, key, value);
    } catch (const std::exception& e) {
        AddLog(e.what(), ErrorMessageLog, NoLevel);
    }
}

}  // namespace

TFormPointagesAleatoires::TFormPointagesAleatoires(TMountType MountType, std::function<TAxisThreadRunner*()> Runner,
                                                   QWidget* parent)
    : QWidget(parent, Qt::Window), FMountType(MountType), FRunner(std::move(Runner)) {
    setObjectName(QStringLiteral("TFormPointagesAleatoires"));
    setWindowTitle(tr("Pointages aléatoires (tests)"));
    setAttribute(Qt::WA_DeleteOnClose);
    const bool altaz = MountType == Altaz_Mount;
    const bool german = MountType == Equatorial_GermanMount;

    auto* form = new QFormLayout;
    NumberEditHauteurMin = RealBox(this, "NumberEditHauteurMin", 0, 60, ReadAngleDeg("MinElevation", 10));
    // One box serves two limits, elevation on an alt-azimuth mount and declination on the others.
    // Each has its own key, so changing the mount type does not mix the two values.
    NumberEditDecMax = RealBox(this, "NumberEditDecMax", 60, 90,
                               altaz ? ReadAngleDeg("ELVMax", 75) : ReadAngleDeg("DecMax", 75));
    NumberEditDelay = RealBox(this, "NumberEditDelay", 0, 120, ReadPlain("DelaySec", 10));
    NumberEditSpeed = RealBox(this, "NumberEditSpeed", 0.1, 20, ReadPlain("MaxSpeedDegSec", 5));
    NumberEditAccel = RealBox(this, "NumberEditAccel", 0.005, 5, ReadPlain("Acceleration", 2));
    form->addRow(tr("Hauteur minimum (°) :"), NumberEditHauteurMin);
    form->addRow(altaz ? tr("Elevation Maximum (°)") : tr("| Declinaison max (°)| :"), NumberEditDecMax);
    form->addRow(tr("Délai entre pointages (sec) :"), NumberEditDelay);
    form->addRow(tr("Vitesse max (°/sec) :"), NumberEditSpeed);
    form->addRow(tr("Acceleration max (°/sec²) :"), NumberEditAccel);

    RadioGroupAxes = new TRadioGroup(tr("Axes"),
                                     {tr("Deux axes"), altaz ? tr("Azimut    seul") : tr("Alpha seul"),
                                      altaz ? tr("Elevation seul") : tr("Delta seul")},
                                     1, this);
    RadioGroupAxes->setObjectName(QStringLiteral("RadioGroupAxes"));
    RadioGroupFlip = new TRadioGroup(tr("Retournement méridien"),
                                     {tr("Autorisé"), tr("Interdit"), tr("Systématique"), tr("Extremums Meridien"),
                                      tr("Rotation autour du pole")},
                                     1, this);
    RadioGroupFlip->setObjectName(QStringLiteral("RadioGroupFlip"));
    std::int32_t axisUsed = 0, flipUsed = 0;
    ReadRegistryInteger(kSection, "AxisUsed", axisUsed, 0);
    ReadRegistryInteger(kSection, "FlipUsed", flipUsed, 0);
    // A stored index outside the group falls back to the first choice: 7 for FlipUsed selects item
    // 0.
    RadioGroupAxes->setItemIndex(axisUsed >= 0 && axisUsed < 3 ? axisUsed : 0);
    RadioGroupFlip->setItemIndex(flipUsed >= 0 && flipUsed < 5 ? flipUsed : 0);
    RadioGroupFlip->setVisible(german);
    // The hidden group must not keep a stored strategy, since ButtonStartClick reads it on every
    // mount. Item 0 is Flip_Allowed.
    if (!german) RadioGroupFlip->setItemIndex(0);
    connect(RadioGroupFlip, &TRadioGroup::ItemClicked, this, [this] { ApplyAxisRule(); });

    ButtonStart = new QPushButton(tr("Démarrer"), this);
    ButtonStart->setObjectName(QStringLiteral("ButtonStart"));
    connect(ButtonStart, &QPushButton::clicked, this, &TFormPointagesAleatoires::ButtonStartClick);
    RichEditLog = new QTextEdit(this);
    RichEditLog->setObjectName(QStringLiteral("RichEditLog"));
    RichEditLog->setReadOnly(true);
    RichEditLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* left = new QVBoxLayout;
    left->addLayout(form);
    auto* groups = new QHBoxLayout;
    groups->addWidget(RadioGroupAxes);
    groups->addWidget(RadioGroupFlip);
    left->addLayout(groups);
    left->addWidget(ButtonStart);
    left->addStretch();
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addWidget(RichEditLog, 1);
    resize(760, 380);

    StatusTest = Test_Idle;
    // The stored indexes were set before the click signal was connected, so the rule is applied
    // once by hand.
    ApplyAxisRule();
}

// The worker has to be joined before the settings go back, otherwise it could still command slews
// with them. Abandon keeps the join from waiting for the end of a slew. An end notice still in the
// queue finds its QPointer null and does nothing.
TFormPointagesAleatoires::~TFormPointagesAleatoires() {
    if (FThreadRunnerTest) {
        FThreadRunnerTest->Abandon();
        FThreadRunnerTest->Join();
        FThreadRunnerTest.reset();
    }
    RestoreSettings();
}

// A single axis can be chosen only with Flip_Banned or on an alt-azimuth mount; otherwise the
// choice returns to both axes. Going from "Interdit" with "Delta seul" to "Autorisé" therefore
// selects "Deux axes". The comparison relies on the radio items being in the order of TflipStrat.
void TFormPointagesAleatoires::ApplyAxisRule() {
    const bool enabled = RadioGroupFlip->ItemIndex() == Flip_Banned || FMountType == Altaz_Mount;
    RadioGroupAxes->setEnabled(enabled);
    if (!enabled) RadioGroupAxes->setItemIndex(0);
}

void TFormPointagesAleatoires::SetInputsEnabled(bool Enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{NumberEditHauteurMin, NumberEditDecMax, NumberEditDelay,
                                                      NumberEditSpeed, NumberEditAccel, RadioGroupAxes,
                                                      RadioGroupFlip})
        w->setEnabled(Enabled);
}

void TFormPointagesAleatoires::AddLine(const QString& Line) {
    const std::uint32_t rgb = StyleTextColor();
    // The colour is unpacked as 0xRRGGBB: 0x102030 gives red 16, green 32, blue 48.
    RichEditLog->setTextColor(QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    RichEditLog->append(Line);
    RichEditLog->verticalScrollBar()->setValue(RichEditLog->verticalScrollBar()->maximum());
}

// The same button starts and stops. A stop only asks: the button stays disabled in Test_Abort
// until ThreadEnded has joined the worker, which may still be following a slew. In Test_Abort and
// Test_Error a click has no effect.
void TFormPointagesAleatoires::ButtonStartClick() {
    if (StatusTest == test_Running) {
        ButtonStart->setEnabled(false);
        if (FThreadRunnerTest) FThreadRunnerTest->Terminate();
        StatusTest = Test_Abort;
        return;
    }
    if (StatusTest != Test_Idle) return;
    // Without a command thread there is nothing to test and no speed to force.
    TAxisThreadRunner* runner = FRunner ? FRunner() : nullptr;
    if (!runner) {
        ErrorMessageBox(tr(kAxesNotConnected).toStdString());
        return;
    }
    // 1. The parameters.
    const auto hmin = BoxValue(NumberEditHauteurMin);
    // Each box is read only if the one before it passed, so the user gets a message for the first
    // wrong entry alone, and nothing has been changed when the function returns.
    const auto decMax = hmin ? BoxValue(NumberEditDecMax) : std::nullopt;
    const auto delay = decMax ? BoxValue(NumberEditDelay) : std::nullopt;
    const auto speed = delay ? BoxValue(NumberEditSpeed) : std::nullopt;
    const auto accel = speed ? BoxValue(NumberEditAccel) : std::nullopt;
    if (!accel) return;
    const bool altaz = FMountType == Altaz_Mount;
    RunnerTestParams.HauteurMin = *hmin * kDegToRad;
    // The one box value fills both Declimax and ELV_Max; ChooseTestTarget reads the one that suits
    // the mount.
    RunnerTestParams.Declimax = *decMax * kDegToRad;
    RunnerTestParams.ELV_Max = *decMax * kDegToRad;
    RunnerTestParams.Delaysec = *delay;
    // An index of -1, no item selected, becomes 0. The casts need the radio items in the same
    // order as the enums.
    RunnerTestParams.AxisTest = static_cast<TAxisTest>(std::max(0, RadioGroupAxes->ItemIndex()));
    RunnerTestParams.Flip = static_cast<TflipStrat>(std::max(0, RadioGroupFlip->ItemIndex()));
    RunnerTestParams.AltazMount = altaz;
    // 2. Speed and acceleration for this run only: what they replace comes
    //    back when it ends.
    {
        std::lock_guard g(ProcessRecordsLock());
        // Saving and replacing under one lock keeps another holder of it from changing the
        // acceleration in between, which would make the saved value stale.
        FSavedAcceleration = GeneralParameters.MaxAcc_deg_sec2;
        GeneralParameters.MaxAcc_deg_sec2 = *accel;
    }
    PublishRecords();
    // The speeds must be read before ForceSpeedTo replaces them. The runner is remembered as well,
    // so that they go back to that runner and no other.
    FSavedSpeeds = runner->ForcedSpeeds();
    FRunnerOfTest = runner;
    FRestorePending = true;
    Store("Acceleration", *accel);
    Store("MaxSpeedDegSec", *speed);
    runner->ForceSpeedTo(*speed);
    // 3. The other settings.
    Store("MinElevation", *hmin * kDegToRad);
    Store(altaz ? "ELVMax" : "DecMax", *decMax * kDegToRad);
    Store("DelaySec", *delay);
    Store("AxisUsed", std::int32_t{RadioGroupAxes->ItemIndex()});
    Store("FlipUsed", std::int32_t{RadioGroupFlip->ItemIndex()});
    // 4. The run.
    RichEditLog->clear();
    // The site is copied at each start, so Latitude and Longitude must be set before the click; a
    // later change does not reach a run under way.
    RunnerTestParams.Latitude = Latitude;
    RunnerTestParams.Longitude = Longitude;
    TThreadRunnerTestHooks hooks = WorkerHooks;
    QPointer<TFormPointagesAleatoires> self(this);
    // Log and Ended replace whatever WorkerHooks held; its draw source, clock and polling periods
    // are kept. Both run on the worker thread, hence the queued calls, and the QPointer is tested
    // again when the call is delivered.
    hooks.Log = [self](const std::string& line) {
        QMetaObject::invokeMethod(
            self, [self, l = QString::fromStdString(line)] { if (self) self->AddLine(l); }, Qt::QueuedConnection);
    };
    // A notice can still be queued after ReleaseRunner has ended its run. The number tells it
    // apart: if run 3 was released and run 4 started, the notice carrying 3 is dropped instead of
    // joining run 4.
    const int run = ++FRunId;
    hooks.Ended = [self, run] {
        QMetaObject::invokeMethod(
            self, [self, run] { if (self && self->FRunId == run) self->ThreadEnded(); }, Qt::QueuedConnection);
    };
    FThreadRunnerTest = std::make_unique<TThreadRunnerTest>(RunnerTestParams, runner, hooks);
    // Even a run that ends at once cannot reach ThreadEnded before the status below is set,
    // because its notice waits in the queue of the thread executing this function.
    FThreadRunnerTest->Start();
    // 5. Running.
    StatusTest = test_Running;
    ButtonStart->setText(tr("Stopper"));
    SetInputsEnabled(false);
}

void TFormPointagesAleatoires::RestoreSettings() {
    if (!FRestorePending) return;
    // Clearing the flag first makes a second call harmless: the destructor calls this again after
    // ThreadEnded.
    FRestorePending = false;
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MaxAcc_deg_sec2 = FSavedAcceleration;
    }
    PublishRecords();
    // A settings save during the run (the end of each slew saves them) stored
    // the test's acceleration: the user's own goes back to the store too.
    try {
        SaveMaxAcceleration(FSavedAcceleration);
    } catch (const std::exception& e) {
        AddLog(e.what(), ErrorMessageLog, NoLevel);
    }
    TAxisThreadRunner* runner = FRunner ? FRunner() : nullptr;
    // If the mount was disconnected or reconnected meanwhile, FRunner gives null or another
    // runner, and the saved speeds are not applied to it.
    if (runner && runner == FRunnerOfTest) runner->RestoreForcedSpeeds(FSavedSpeeds);
    FRunnerOfTest = nullptr;
}

// Reached from the queued notice or directly from ReleaseRunner; the later of the two finds no
// worker and returns.
void TFormPointagesAleatoires::ThreadEnded() {
    if (!FThreadRunnerTest) return;
    FThreadRunnerTest->Join();
    // The text is copied before the reset destroys the worker that holds it.
    const std::string error = FThreadRunnerTest->ErrorMessage();
    FThreadRunnerTest.reset();
    RestoreSettings();
    if (!error.empty()) {
        StatusTest = Test_Error;
        // tr finds the translation of kAxesNotConnected, which is marked for this context; a text
        // without a translation is shown as it is.
        AddLine(tr("Erreur (processus terminé) : ") + tr(error.c_str()));
        return;
    }
    StatusTest = Test_Idle;
    ButtonStart->setText(tr("Démarrer"));
    ButtonStart->setEnabled(true);
    SetInputsEnabled(true);
    // SetInputsEnabled has just enabled the axis group unconditionally, so the rule must come
    // after it.
    ApplyAxisRule();
}

void TFormPointagesAleatoires::StopExternal() {
    AddLine(tr("Arrêt forcé à cause d'une erreur !"));
    // The test matters because the button toggles: with no run under way the same call would start
    // one.
    if (StatusTest == test_Running) ButtonStartClick();
}

// Must be called while FRunner still gives the runner of the test, or RestoreSettings will not put
// its speeds back. ThreadEnded is called directly because the queued notice would come only after
// this function has returned.
void TFormPointagesAleatoires::ReleaseRunner() {
    if (!FThreadRunnerTest) return;
    FThreadRunnerTest->Abandon();
    FThreadRunnerTest->Join();
    ThreadEnded();
}

void TFormPointagesAleatoires::closeEvent(QCloseEvent* event) {
    // Test_Abort refuses too, since the worker is not joined yet; Test_Error lets the window
    // close.
    if (StatusTest == test_Running || StatusTest == Test_Abort) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace zarvik
