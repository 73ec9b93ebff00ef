/*
 * Answers from the header's constant tables, keeping no state: an order's verdict comes from its
 * state's row, narrowed by the per-order list, and a state change from the first row covering both
 * ends.
 */
#include "axis_control/runner/order_rules.h"

namespace zarvik {

const TStateRule* StateRule(TGlobalStatus Status) {
    for (const TStateRule& r : kStateRules)
        if (r.Status == Status) return &r;
    return nullptr;
}

TOrderVerdict OrderVerdict(TGlobalStatus Status, TOrderExec Order, std::string* Refusal) {
    const auto refuse = [&](const char* text) {
        if (Refusal) *Refusal = text;
        return TOrderVerdict::Refused;
    };
    if (Order >= kOrderCount) return refuse(QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Ordre inconnu : refusé !"));
    const std::uint32_t bit = OrderBit(Order);
    // Tested before the row lookup, so the brake is taken even in a state without a row.
    if (kAlwaysTakenOrders & bit) return TOrderVerdict::Taken;
    const TStateRule* row = StateRule(Status);
    if (!row) return refuse(QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "État de la monture inconnu : ordre refusé !"));
    if (row->Ignored & bit) return TOrderVerdict::Ignored;
    // An order listed with states of its own is taken only in those.
    const char* onlyElsewhere = nullptr;
    bool listedHere = false;
    for (const TOnlyInState& r : kOnlyInState) {
        if (r.Order != Order) continue;
        if (r.Status == Status) listedHere = true;
        else onlyElsewhere = r.Refusal;
    }
    // Order_Raquette in Gstat_Homed is refused here although the row's Taken holds its bit: its
    // entries name only Tracking, Stopped and PaddleActive.
    if (onlyElsewhere && !listedHere) return refuse(onlyElsewhere);
    if (row->Taken & bit) return TOrderVerdict::Taken;
    return refuse(row->Refusal);
}

bool StateChangeListed(TGlobalStatus From, TGlobalStatus To) { return From == To || StateChangeCause(From, To); }

const char* StateChangeCause(TGlobalStatus From, TGlobalStatus To) {
    // Keeps out-of-range values from reaching the shift in StateBit.
    if (From > Gstat_Unknown || To > Gstat_Unknown) return nullptr;
    // Row order decides the text: Parked to Tracking gives the restart's words, as that row
    // precedes the unpark's.
    for (const TStateChange& c : kStateChanges)
        if ((c.From & StateBit(From)) && (c.To & StateBit(To))) return c.On;
    return nullptr;
}

std::optional<std::string> OrderRefusal(TGlobalStatus Status, TOrderExec Order) {
    std::string text;
    if (OrderVerdict(Status, Order, &text) != TOrderVerdict::Refused) return std::nullopt;
    return text;
}

}  // namespace zarvik
