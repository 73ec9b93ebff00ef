#pragma once
// The main window's openers of the axis status windows ("StatusAxis1",
// "StatusAxis2", at most one per axis) and of the commutation dialog
// ("Commutation"), and the feed of the status windows from its refresh tick.
#include "control_panel/axis_status/axis_status_form.h"
#include "control_panel/axis_status/commutation_dialog.h"

namespace zarvik {

class TMainForm;

void RegisterAxisStatusWindows(TMainForm& Main, TAxisStatusHooks StatusHooks = {},
                               TCommutationHooks CommutationHooks = {});
// One refresh of the open status windows from the window's latest snapshots.
void UpdateAxisStatusWindows(TMainForm& Main);
// The open status window of an axis, or null.
TTStatusAxisForm* AxisStatusWindow(TMainForm& Main, int Axis);

}  // namespace zarvik
