#include "axis_control/runner/order_rules.h"

namespace zarvik {

std::optional<std::string> OrderRefusal(TGlobalStatus Status, TOrderExec Order) {
    if (Order >= kOrderCount || (kRequestedMovingOrders & OrderBit(Order)) == 0) return std::nullopt;
    const char* onlyElsewhere = nullptr;
    for (const TOnlyInState& r : kOnlyInState) {
        if (r.Order != Order) continue;
        if (r.Status == Status) {
            onlyElsewhere = nullptr;
            break;
        }
        onlyElsewhere = r.Refusal;
    }
    if (onlyElsewhere) return std::string(onlyElsewhere);
    for (const TStateRule& r : kStateRules)
        if (r.Status == Status) {
            if ((r.Allowed & OrderBit(Order)) != 0) return std::nullopt;
            return std::string(r.Refusal);
        }
    return std::nullopt;
}

}  // namespace zarvik
