// The tracking rates in use (rates_in_use.h).
#include "axis_control/runner/rates_in_use.h"

#include "axis_control/runner/aster_computer.h"

namespace zarvik {

TSpeedVariableInfos TRatesInUse::Shown() const {
    std::lock_guard g(FLock);
    return FState.Shown;
}

void TRatesInUse::SetNote(TTrackingNote Note) {
    std::lock_guard g(FLock);
    FState.Shown.Note = Note;
}

// Comparing and clearing under one hold of the lock keeps a different note that another thread has
// just set.
void TRatesInUse::ClearNote(TTrackingNote Note) {
    std::lock_guard g(FLock);
    if (FState.Shown.Note == Note) FState.Shown.Note = TTrackingNote::None;
}

std::shared_ptr<TAsterComputer> TRatesInUse::Aster() const {
    std::lock_guard g(FLock);
    return FState.Aster;
}

}  // namespace zarvik
