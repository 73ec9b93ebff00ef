#pragma once
// Which orders the command thread carries out in which state of the mount:
// the one table every order it takes is looked up in, read by the order loop
// and by the tests.
//
// Every state has a row. An order is, in a state:
//   - taken: carried out;
//   - ignored: a stop with nothing to stop there, or the end of a move that
//     has ended otherwise meanwhile (a brake, a fault, a stop): dropped
//     silently, without a refusal;
//   - refused: anything else; the move ends as refused and the window and the
//     clients get the slew-refused event with the row's text.
// The ends of slews, parks and homing, the emergency brake and the end on
// an error are taken in every state (what they change checks
// the state it changes from). A mount stopped at a limit or at a low
// elevation may be slewed away (the operator recovers that way), and a mount
// whose tracking is off may be slewed (the clients' setting that allows it is
// weighed on their side).
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "axis_control/runner/runner_orders.h"
#include "foundations/records/mount_records.h"
#include "platform/ui_text.h"

namespace zarvik {

constexpr std::uint32_t OrderBit(TOrderExec Order) { return std::uint32_t{1} << Order; }
constexpr std::uint32_t OrderBits(std::initializer_list<TOrderExec> Orders) {
    std::uint32_t bits = 0;
    for (const TOrderExec o : Orders) bits |= OrderBit(o);
    return bits;
}

// A mount that follows the sky: tracking, or tracking with guide pulses
// under way (a pulse is a correction on top of tracking).
constexpr bool TrackingOrGuided(TGlobalStatus Status) {
    return Status == Gstat_Tracking || Status == Gstat_PulseGuide;
}

// Taken in every state.
inline constexpr std::uint32_t kAlwaysTakenOrders =
    OrderBits({Order_None, Order_EndSlew, Order_EndPark, Order_EndHomed, Order_TerminateError, Order_Break,
               Order_Offset});

// Orders that set the mount moving at someone's request.
inline constexpr std::uint32_t kRequestedMovingOrders =
    OrderBits({Order_Slew, Order_FlipForceOtherSide, Order_Park, Order_ParkAZ, Order_UnPark, Order_CalibAbs,
               Order_FindHome, Order_PrepareSatTrack, Order_SideralStrack, Order_AutoRestartErr,
               Order_Raquette});

// What a connected mount that is not parked nor braked takes of them (the
// unpark only parked, the restart in every connected state).
inline constexpr std::uint32_t kMovesOfAFreeMount =
    kRequestedMovingOrders & ~OrderBit(Order_UnPark);

// The stops of tracking (the operator's, a limit's) and of a satellite pass.
inline constexpr std::uint32_t kStopOrders =
    OrderBits({Order_StopSideralStrack, Order_StopLimits, Order_AbortSatellitesWait, Order_AbortSatellitesSlew});
// The ends of a satellite pre-positioning and of a pass. The end of a pass
// hands over how it ended in any connected state (a fault or a brake may have
// stopped the mount first); it moves the mount only from the pass's states.
inline constexpr std::uint32_t kSatelliteEndOrders =
    OrderBits({Order_EndSlewSatellitesPrepare, Order_CompleteSatellitesTrack});

struct TStateRule {
    TGlobalStatus Status;
    // Carried out in this state (besides kAlwaysTakenOrders).
    std::uint32_t Taken;
    // Dropped silently in this state (nothing for them to do).
    std::uint32_t Ignored;
    // Why the others are refused (shown to the user in the interface
    // language, to the clients in French).
    const char* Refusal;
};

namespace order_rules_detail {
inline constexpr const char* kNotNow = QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Ordre non permis dans l'état actuel de la monture !");
inline constexpr const char* kOffline = QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Monture non connectée : ordre refusé !");
// A mount that tracks, rests or moves: new moves and the stop of tracking;
// nothing of a satellite pass runs.
inline constexpr std::uint32_t kFreeTaken =
    kMovesOfAFreeMount | OrderBits({Order_StopSideralStrack, Order_StopLimits, Order_CompleteSatellitesTrack});
inline constexpr std::uint32_t kFreeIgnored =
    OrderBits({Order_AbortSatellitesWait, Order_AbortSatellitesSlew, Order_EndSlewSatellitesPrepare});
// Not connected: nothing moves, nothing to stop.
inline constexpr std::uint32_t kOfflineIgnored = kStopOrders | kSatelliteEndOrders;
}  // namespace order_rules_detail

inline constexpr TStateRule kStateRules[] = {
    {Gstat_Tracking, order_rules_detail::kFreeTaken, order_rules_detail::kFreeIgnored, order_rules_detail::kNotNow},
    {Gstat_PulseGuide, order_rules_detail::kFreeTaken, order_rules_detail::kFreeIgnored, order_rules_detail::kNotNow},
    {Gstat_Stopped, order_rules_detail::kFreeTaken, order_rules_detail::kFreeIgnored, order_rules_detail::kNotNow},
    {Gstat_SlewCompleted, order_rules_detail::kFreeTaken, order_rules_detail::kFreeIgnored,
     order_rules_detail::kNotNow},
    {Gstat_LimitReached, order_rules_detail::kFreeTaken, order_rules_detail::kFreeIgnored,
     order_rules_detail::kNotNow},
    {Gstat_LowElevationSidTrack, order_rules_detail::kFreeTaken, order_rules_detail::kFreeIgnored,
     order_rules_detail::kNotNow},
    {Gstat_PaddleActive, order_rules_detail::kFreeTaken, order_rules_detail::kFreeIgnored,
     order_rules_detail::kNotNow},
    {Gstat_SlewingTo, order_rules_detail::kFreeTaken, order_rules_detail::kFreeIgnored, order_rules_detail::kNotNow},
    {Gstat_AboutSlewingTo, order_rules_detail::kFreeTaken, order_rules_detail::kFreeIgnored,
     order_rules_detail::kNotNow},
    {Gstat_ParkingTo, order_rules_detail::kFreeTaken, order_rules_detail::kFreeIgnored, order_rules_detail::kNotNow},
    {Gstat_AbsCalib, order_rules_detail::kFreeTaken, order_rules_detail::kFreeIgnored, order_rules_detail::kNotNow},
    {Gstat_FindHome, order_rules_detail::kFreeTaken, order_rules_detail::kFreeIgnored, order_rules_detail::kNotNow},
    {Gstat_CalibrateHOME, order_rules_detail::kFreeTaken, order_rules_detail::kFreeIgnored,
     order_rules_detail::kNotNow},
    {Gstat_Homing, order_rules_detail::kFreeTaken, order_rules_detail::kFreeIgnored, order_rules_detail::kNotNow},
    {Gstat_Homed, order_rules_detail::kFreeTaken, order_rules_detail::kFreeIgnored, order_rules_detail::kNotNow},
    // A satellite pass: its pre-positioning, its wait, its run. Its end is
    // taken only in the step it ends; a cancel or a stop stops it.
    {Gstat_SlewToSatellite, order_rules_detail::kFreeTaken | kStopOrders, OrderBit(Order_EndSlewSatellitesPrepare),
     order_rules_detail::kNotNow},
    {Gstat_WaitForSatellite, order_rules_detail::kFreeTaken | kStopOrders | kSatelliteEndOrders, 0,
     order_rules_detail::kNotNow},
    {Gstat_TrackSatellite, order_rules_detail::kFreeTaken | kStopOrders, OrderBit(Order_EndSlewSatellitesPrepare),
     order_rules_detail::kNotNow},
    // Parked: the brakes hold the axes and the loops are open; nothing to stop.
    {Gstat_Parked, OrderBits({Order_UnPark, Order_AutoRestartErr, Order_CompleteSatellitesTrack}),
     kStopOrders | OrderBit(Order_EndSlewSatellitesPrepare), QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Monture parquée : seul le déparking est permis !")},
    // Braked after a fault: only the restart, which releases the brakes.
    {Gstat_Break_Emergency, OrderBits({Order_AutoRestartErr, Order_CompleteSatellitesTrack}),
     kStopOrders | OrderBit(Order_EndSlewSatellitesPrepare),
     QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Freinage d'urgence en cours : le redémarrage après erreur doit d'abord libérer les freins !")},
    {Gstat_DisConnecting, 0, order_rules_detail::kOfflineIgnored, QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Déconnexion en cours : ordre refusé !")},
    {Gstat_OFFLINE, 0, order_rules_detail::kOfflineIgnored, order_rules_detail::kOffline},
    {Gstat_Connecting, 0, order_rules_detail::kOfflineIgnored, QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Connexion en cours : ordre refusé !")},
    {Gstat_ConnexionErr, 0, order_rules_detail::kOfflineIgnored, order_rules_detail::kOffline},
    {Gstat_Unknown, 0, order_rules_detail::kOfflineIgnored, QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "État de la monture inconnu : ordre refusé !")},
};

// Orders taken only in the states listed for them, whatever the table above
// says of others.
struct TOnlyInState {
    TOrderExec Order;
    TGlobalStatus Status;
    const char* Refusal;
};

// A press towards a limit the mount is at (or past), on an axis that could not
// be stopped short of it.
inline constexpr char kHandAtLimitRefused[] = QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Mouvement manuel refusé : la monture est à la limite dans ce sens !");
inline constexpr char kManualMotionRefused[] = QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Mouvement manuel refusé : la monture n'est ni en suivi ni à l'arrêt !");

inline constexpr TOnlyInState kOnlyInState[] = {
    {Order_UnPark, Gstat_Parked, QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "La monture n'est pas parquée : déparking refusé !")},
    // Manual motion (hand pad, direction buttons, MoveAxis; it moves the axes
    // from the caller's thread, looked up here all the same): from a mount at
    // rest or tracking, or one already moved by hand; never over a move, a
    // park, a pulse, a limit stop or a brake.
    {Order_Raquette, Gstat_Tracking, kManualMotionRefused},
    {Order_Raquette, Gstat_Stopped, kManualMotionRefused},
    {Order_Raquette, Gstat_PaddleActive, kManualMotionRefused},
};

// ---- The changes of the mount's state ----
//
// The mount's state has one owner: every change goes from the state its
// writer saw to the next one (TAxisThreadRunner::ChangeState), and only the
// changes listed here are made; any other is refused and logged. The
// emergency brake is the one change allowed from every state, and the only
// one stored without looking at the state it replaces.
constexpr std::uint32_t StateBit(TGlobalStatus Status) { return std::uint32_t{1} << Status; }
constexpr std::uint32_t StateBits(std::initializer_list<TGlobalStatus> States) {
    std::uint32_t bits = 0;
    for (const TGlobalStatus s : States) bits |= StateBit(s);
    return bits;
}

struct TStateChange {
    std::uint32_t From;  // the states it is made from
    std::uint32_t To;    // the states it leads to
    const char* On;      // on what (the logs' words)
};

namespace state_changes_detail {
inline constexpr std::uint32_t kEvery = (std::uint32_t{1} << (Gstat_Unknown + 1)) - 1;
// A connected mount that is neither parked nor braked: the states whose row
// above takes the moves of a free mount.
inline constexpr std::uint32_t kFree =
    StateBits({Gstat_Tracking, Gstat_PulseGuide, Gstat_Stopped, Gstat_SlewCompleted, Gstat_LimitReached,
               Gstat_LowElevationSidTrack, Gstat_PaddleActive, Gstat_SlewingTo, Gstat_AboutSlewingTo,
               Gstat_ParkingTo, Gstat_AbsCalib, Gstat_FindHome, Gstat_CalibrateHOME, Gstat_Homing, Gstat_Homed,
               Gstat_SlewToSatellite, Gstat_WaitForSatellite, Gstat_TrackSatellite});
inline constexpr std::uint32_t kConnected = kFree | StateBits({Gstat_Parked, Gstat_Break_Emergency});
inline constexpr std::uint32_t kHomingRuns = StateBits({Gstat_AbsCalib, Gstat_FindHome});
}  // namespace state_changes_detail

inline constexpr TStateChange kStateChanges[] = {
    // The brake: from every state, never undone but by the restart.
    {state_changes_detail::kEvery, StateBit(Gstat_Break_Emergency), "freinage d'urgence"},
    // Connection and disconnection.
    {StateBits({Gstat_OFFLINE, Gstat_ConnexionErr}), StateBit(Gstat_Connecting), "connexion"},
    {StateBit(Gstat_Connecting), StateBit(Gstat_ConnexionErr), "connexion d'un axe en erreur"},
    {StateBit(Gstat_Connecting), StateBits({Gstat_Tracking, Gstat_Parked}), "fin du démarrage"},
    {state_changes_detail::kEvery & ~StateBit(Gstat_OFFLINE), StateBit(Gstat_DisConnecting), "déconnexion"},
    {state_changes_detail::kEvery & ~StateBit(Gstat_OFFLINE), StateBit(Gstat_OFFLINE), "axes déconnectés"},
    // A drive fault: nothing moves on until a restart (a brake stays).
    {state_changes_detail::kConnected & ~StateBit(Gstat_Break_Emergency), StateBit(Gstat_Stopped),
     "défaut de contrôleur, arrêt du suivi ou d'un mouvement"},
    // The restart after a fault, the unpark.
    {state_changes_detail::kConnected, StateBit(Gstat_Tracking), "redémarrage après erreur"},
    {StateBit(Gstat_Parked), StateBit(Gstat_Tracking), "déparking"},
    // Slews, parks, pre-positionings: planned, set out, arrived.
    {state_changes_detail::kFree, StateBit(Gstat_AboutSlewingTo), "départ d'un mouvement"},
    {StateBit(Gstat_AboutSlewingTo), StateBits({Gstat_SlewingTo, Gstat_ParkingTo, Gstat_SlewToSatellite}),
     "mouvement en route"},
    {StateBit(Gstat_AboutSlewingTo), state_changes_detail::kFree, "mouvement arrêté ou refusé avant son départ"},
    {StateBits({Gstat_SlewingTo, Gstat_ParkingTo}), StateBit(Gstat_SlewCompleted), "fin de pointage"},
    {StateBit(Gstat_ParkingTo), StateBit(Gstat_Parked), "fin de parking"},
    {StateBit(Gstat_SlewToSatellite), StateBit(Gstat_WaitForSatellite), "attente du satellite"},
    {StateBit(Gstat_SlewCompleted), StateBit(Gstat_Tracking), "reprise du suivi après pointage"},
    // Tracking started again or stopped (the operator, a stop, a move's
    // stop, the end of a pass or of a homing).
    {state_changes_detail::kFree, StateBits({Gstat_Tracking, Gstat_Stopped}), "suivi repris ou arrêté"},
    // Homing and calibration.
    {state_changes_detail::kFree, StateBit(Gstat_Homing), "départ d'une recherche des marques"},
    {StateBit(Gstat_Homing), state_changes_detail::kHomingRuns, "recherche des marques en route"},
    {state_changes_detail::kHomingRuns, StateBit(Gstat_Homed), "marques trouvées"},
    // A satellite pass starts at its first sample.
    {StateBit(Gstat_WaitForSatellite), StateBit(Gstat_TrackSatellite), "début du passage"},
    // The limits met while tracking, guided or moved by hand.
    {StateBits({Gstat_Tracking, Gstat_PulseGuide, Gstat_PaddleActive}),
     StateBits({Gstat_LimitReached, Gstat_LowElevationSidTrack}), "limite atteinte"},
    // Manual motion, from a mount at rest or tracking and back.
    {StateBits({Gstat_Tracking, Gstat_Stopped}), StateBit(Gstat_PaddleActive), "mouvement manuel"},
    {StateBit(Gstat_PaddleActive), StateBits({Gstat_Tracking, Gstat_Stopped}), "fin du mouvement manuel"},
    // Guide pulses over tracking.
    {StateBit(Gstat_Tracking), StateBit(Gstat_PulseGuide), "impulsion de guidage"},
    {StateBit(Gstat_PulseGuide), StateBit(Gstat_Tracking), "fin d'impulsion de guidage"},
};

// The table lists that change (a state kept as it is is no change).
bool StateChangeListed(TGlobalStatus From, TGlobalStatus To);
// What the first row listing it says it is made on (null when none does).
const char* StateChangeCause(TGlobalStatus From, TGlobalStatus To);

enum class TOrderVerdict : std::uint8_t { Taken, Ignored, Refused };

// The row of that state (null only for a value outside the enumeration).
const TStateRule* StateRule(TGlobalStatus Status);
// What the command thread does with that order in that state; Refusal gets
// the text of a refusal.
TOrderVerdict OrderVerdict(TGlobalStatus Status, TOrderExec Order, std::string* Refusal = nullptr);
// Nothing when the order is not refused in that state; else the refusal's text.
std::optional<std::string> OrderRefusal(TGlobalStatus Status, TOrderExec Order);

// A satellite pass's states: its pre-positioning, its wait and the pass.
inline constexpr std::uint32_t kSatellitePassStates =
    StateBits({Gstat_SlewToSatellite, Gstat_WaitForSatellite, Gstat_TrackSatellite});
constexpr bool SatellitePassState(TGlobalStatus Status) { return (kSatellitePassStates & StateBit(Status)) != 0; }

// What the mount does on its own once asked, with no end a slew's stop
// gives it: a homing, a calibration, a pass, its pre-positioning and its wait.
// The operator's and the clients' stops stop them.
constexpr bool MountMovesOnItsOwn(TGlobalStatus Status) {
    switch (Status) {
        case Gstat_AbsCalib:
        case Gstat_FindHome:
        case Gstat_Homing:
        case Gstat_CalibrateHOME:
        case Gstat_SlewToSatellite:
        case Gstat_WaitForSatellite:
        case Gstat_TrackSatellite: return true;
        default: return false;
    }
}

// The states in which the mount moves at someone's request (a slew, a park,
// a homing, a pass and its pre-positioning, the hand): what a client reads
// as slewing.
constexpr bool MountMovingState(TGlobalStatus Status) {
    switch (Status) {
        case Gstat_SlewingTo:
        case Gstat_AboutSlewingTo:
        case Gstat_ParkingTo:
        case Gstat_Homing:
        case Gstat_FindHome:
        case Gstat_AbsCalib:
        case Gstat_CalibrateHOME:
        case Gstat_PaddleActive:
        case Gstat_SlewToSatellite:
        case Gstat_TrackSatellite: return true;
        default: return false;
    }
}

}  // namespace zarvik
