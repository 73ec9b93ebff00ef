// The manual buttons: the mount moves while one is held, at the speed of the
// speed bar added to the tracking rate, and always stops when the press ends,
// however it ends.
#include <mutex>

#include "control_panel/main_window/main_form.h"
#include "platform/user_prompt.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"

namespace zarvik {
namespace {

struct TManualMove {
    int Axis;
    double Sign;        // of the paddle speed (North and South also by the mount's reversal)
    const char* On;
    const char* Off;
};

}  // namespace

void TMainForm::EnableManualButtons() {
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedButtonNord, SpeedButtonSud, SpeedButtonEst,
                                                      SpeedButtonOuest, TrackBarSpeed})
        w->setEnabled(true);
}

void TMainForm::DisableManualButtons() {
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedButtonNord, SpeedButtonSud, SpeedButtonEst,
                                                      SpeedButtonOuest, TrackBarSpeed})
        w->setEnabled(false);
}

static TManualMove ManualMoveOf(const TMainForm& w, QToolButton* b) {
    if (b == w.SpeedButtonNord) return {2, 1.0, "Mvt Nord actif", "Mvt Nord inactif"};
    if (b == w.SpeedButtonSud) return {2, -1.0, "Mvt Sud actif", "Mvt Sud inactif"};
    if (b == w.SpeedButtonOuest) return {1, 1.0, "Mvt Ouest actif", "Mvt Ouest inactif"};
    return {1, -1.0, "Mvt Est actif", "Mvt Est inactif"};
}

void TMainForm::ManualPress(QToolButton* Button) {
    if (FManualHeld && FManualHeld != Button) StopManualMotion("autre bouton");
    FManualHeld = Button;
    FManualStarted = false;
    const TManualMove m = ManualMoveOf(*this, Button);
    QToolButton* opposite = Button == SpeedButtonNord  ? SpeedButtonSud
                            : Button == SpeedButtonSud ? SpeedButtonNord
                            : Button == SpeedButtonEst ? SpeedButtonOuest
                                                       : SpeedButtonEst;
    AddLog(m.On, WarningMessageLog, NoLevel);
    const QString buttonStyle = Button->styleSheet(), oppositeStyle = opposite->styleSheet();
    Button->setStyleSheet(QStringLiteral("color: red;"));
    opposite->setStyleSheet(QString());
    if (!AxisThreadRunner) return;
    double speed = 0.0;
    {
        std::lock_guard g(ProcessRecordsLock());
        speed = PaddleSpeed;
    }
    try {
        if (m.Axis == 2)
            AxisThreadRunner->MoveAxis2_Speed(true, m.Sign * AxisThreadRunner->IsRevsMount() * speed);
        else
            AxisThreadRunner->MoveAxis1_Speed(true, m.Sign * speed);
        FManualStarted = true;
    } catch (const std::exception& e) {
        // Nothing moves: the buttons keep the colours they had, and the
        // release has nothing to stop.
        Button->setStyleSheet(buttonStyle);
        opposite->setStyleSheet(oppositeStyle);
        FManualHeld = nullptr;
        // The command thread logs the refusals it makes; any other failure
        // is logged here.
        if (!dynamic_cast<const ExceptionASTRO*>(&e))
            AddLog(std::string("Mouvement manuel refusé : ") + e.what(), WarningMessageLog, NoLevel);
        // The operator holding the button is told why nothing moves (a
        // pre-positioning, a homing), in a notice that does not take the
        // mouse from the button.
        platform::userPrompt().showNotice(TAxisThreadRunner::ShownError(e));
    }
}

void TMainForm::ManualRelease(QToolButton* Button) {
    if (FManualHeld == Button) StopManualMotion(nullptr);
}

void TMainForm::StopManualMotion(const char* Why) {
    QToolButton* b = FManualHeld;
    if (!b) return;
    FManualHeld = nullptr;
    const bool started = FManualStarted;
    FManualStarted = false;
    const TManualMove m = ManualMoveOf(*this, b);
    b->setStyleSheet(QStringLiteral("color: lime;"));
    AddLog(Why ? std::string(m.Off) + " (" + Why + ")" : std::string(m.Off), WarningMessageLog, NoLevel);
    if (!started || !AxisThreadRunner) return;
    try {
        if (m.Axis == 2)
            AxisThreadRunner->MoveAxis2_Speed(false, 0.0);
        else
            AxisThreadRunner->MoveAxis1_Speed(false, 0.0);
    } catch (const std::exception& e) {
        const char* const failed = QT_TRANSLATE_NOOP("zarvik::TMainForm", "Echec de l'arrêt du mouvement manuel : ");
        AddLog(std::string(failed) + e.what(), ErrorMessageLog, NoLevel);
        ErrorMessageBox(tr(failed).toStdString() + TAxisThreadRunner::ShownError(e));
    }
}

}  // namespace zarvik
