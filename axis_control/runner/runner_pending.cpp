// Work of the command thread that later stages of the program provide: slews
// and parks, tracking, homing, the other start-up schemes, the restart after a
// fault, the satellite pre-positioning and the timers' periodic work. Until
// then each refuses clearly (ERunnerNotAvailable: logged, shown, never taken
// for a success) and the connection stays up; a timer tick logs once.
#include <chrono>
#include <thread>

#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_log.h"

namespace zarvik {

// ---- slews, parks, tracking, homing ----

// ---- restart after a fault ----
void TAxisThreadRunner::AutoRestartMount() { NotAvailable("Redémarrage automatique aprés erreur"); }
void TAxisThreadRunner::PerformAutoRestartMountAfterError() {
    NotAvailable("Redémarrage automatique aprés erreur");
}

// ---- start-up schemes other than the resume ----
void TAxisThreadRunner::StartUnpark(bool&) { NotAvailable("Démarrage par déparking"); }
void TAxisThreadRunner::StartMarksOrRecovery() {
    NotAvailable("Démarrage depuis les marques ou la derniere position d'erreur");
}
void TAxisThreadRunner::StartAutoPhasing() { NotAvailable("Démarrage avec Phasing Auto"); }
void TAxisThreadRunner::StartFromAccelerometers(bool) { NotAvailable("Démarrage avec les accéléromètres"); }
void TAxisThreadRunner::StartFromAbsoluteEncoders() { NotAvailable("Démarrage avec les codeurs absolus"); }

}  // namespace zarvik
