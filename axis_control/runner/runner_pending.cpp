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
void TAxisThreadRunner::StartSiderealTracking() { NotAvailable("Suivi sidéral"); }
void TAxisThreadRunner::StopSiderealTracking() { NotAvailable("Arrêt du suivi sidéral"); }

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

// ---- sky position of the status read ----
void TAxisThreadRunner::UpdateSkyPosition() { NotAvailableOnce("Calcul de la position céleste"); }

// ---- timers ----
void TAxisThreadRunner::OnTimerGetStatus(THiResTimer&) { GetinfosAxes(true); }
void TAxisThreadRunner::OnTimerPeriodic(THiResTimer&) { NotAvailableOnce("Timer de suivi et de sécurité"); }
void TAxisThreadRunner::OnTimerSatellites(THiResTimer&) { NotAvailableOnce("Timer de suivi des satellites"); }

// ---- alt-azimuth target lock ----
void TAxisThreadRunner::SetLockedRA_DEC(double RA_app, double DEC_app) {
    std::lock_guard g(CAxisInfosData);
    FInfosAstro.TargetCpt.TargetRA_app = RA_app;
    FInfosAstro.TargetCpt.TargetDEC_app = DEC_app;
    FInfosAstro.TargetCpt.ValueSec = -2.0;
    FInfosAstro.TargetCpt.TypeResetAZ = AZRes_SlewSync;
    FInfosAstro.TargetCpt.ValidTarget = true;
}
void TAxisThreadRunner::SetLockedRA_DEC2CurrentPos(double) {
    NotAvailableOnce("Reprise de la cible altazimutale apres un mouvement manuel");
}

}  // namespace zarvik
