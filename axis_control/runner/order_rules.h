#pragma once
// Which orders the command thread takes in which state of the mount: the one
// table of allowed transitions, read by the order loop and by the tests.
//
// Only orders that set the mount moving at someone's request are filtered;
// the system's own orders (ends of moves, stops, the end on an error) and
// the stops are always taken. A state without a row takes every order: a
// mount stopped at a limit or at a low elevation may be slewed away (the
// operator recovers that way), and a mount whose tracking is off may be
// slewed (the clients' setting that allows it is weighed on their side).
#include <cstdint>
#include <optional>
#include <string>

#include "axis_control/runner/runner_orders.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

constexpr std::uint32_t OrderBit(TOrderExec Order) { return std::uint32_t{1} << Order; }

// The orders the table filters.
inline constexpr std::uint32_t kRequestedMovingOrders =
    OrderBit(Order_Slew) | OrderBit(Order_FlipForceOtherSide) | OrderBit(Order_Park) | OrderBit(Order_ParkAZ) |
    OrderBit(Order_UnPark) | OrderBit(Order_CalibAbs) | OrderBit(Order_FindHome) | OrderBit(Order_PrepareSatTrack) |
    OrderBit(Order_SideralStrack) | OrderBit(Order_AutoRestartErr) | OrderBit(Order_Raquette);

struct TStateRule {
    TGlobalStatus Status;
    // Of kRequestedMovingOrders, those taken in this state.
    std::uint32_t Allowed;
    // Why the others are refused (shown to the user and the clients).
    const char* Refusal;
};

inline constexpr TStateRule kStateRules[] = {
    // Parked: the brakes hold the axes and the loops are open.
    {Gstat_Parked, OrderBit(Order_UnPark) | OrderBit(Order_AutoRestartErr),
     "Monture parquée : seul le déparking est permis !"},
    // Braked after a fault: only the restart, which releases the brakes.
    {Gstat_Break_Emergency, OrderBit(Order_AutoRestartErr),
     "Freinage d'urgence en cours : le redémarrage après erreur doit d'abord libérer les freins !"},
    {Gstat_DisConnecting, 0, "Déconnexion en cours : ordre refusé !"},
    {Gstat_OFFLINE, 0, "Monture non connectée : ordre refusé !"},
    {Gstat_Connecting, 0, "Connexion en cours : ordre refusé !"},
    {Gstat_ConnexionErr, 0, "Monture non connectée : ordre refusé !"},
};

// Orders taken only in the states listed for them, whatever the table above
// says of others.
struct TOnlyInState {
    TOrderExec Order;
    TGlobalStatus Status;
    const char* Refusal;
};

inline constexpr char kManualMotionRefused[] = "Mouvement manuel refusé : la monture n'est ni en suivi ni à l'arrêt !";

inline constexpr TOnlyInState kOnlyInState[] = {
    {Order_UnPark, Gstat_Parked, "La monture n'est pas parquée : déparking refusé !"},
    // Manual motion (hand pad, direction buttons, MoveAxis; it moves the axes
    // from the caller's thread, looked up here all the same): from a mount at
    // rest or tracking, or one already moved by hand; never over a move, a
    // park, a pulse, a limit stop or a brake.
    {Order_Raquette, Gstat_Tracking, kManualMotionRefused},
    {Order_Raquette, Gstat_Stopped, kManualMotionRefused},
    {Order_Raquette, Gstat_PaddleActive, kManualMotionRefused},
};

// Nothing when the order is taken in that state; else the refusal's text.
std::optional<std::string> OrderRefusal(TGlobalStatus Status, TOrderExec Order);

}  // namespace zarvik
