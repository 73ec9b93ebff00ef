/*
 * Puts the openers of the axis status windows and the commutation dialog into the main window's
 * table, and feeds whichever status windows are open. Hooks and window pointers live in one holder
 * object that the functions look up again, so registration has to come first: before it, an update
 * does nothing and a lookup returns null.
 */
#include "control_panel/main_window/axis_status_windows.h"

#include <QPointer>

#include <mutex>

#include "control_panel/main_window/main_form.h"

namespace zarvik {
namespace {

// Kept as a child of the main window: found again by its name, freed with it.
class TAxisStatusWindows : public QObject {
public:
    explicit TAxisStatusWindows(QObject* parent) : QObject(parent) {
        setObjectName(QStringLiteral("AxisStatusWindows"));
    }
    TAxisStatusHooks StatusHooks;
    TCommutationHooks CommutationHooks;
    // Indexed by axis - 1. A QPointer turns null when its window is destroyed, so a slot cannot
    // dangle.
    std::array<QPointer<TTStatusAxisForm>, 2> Windows;
};

TAxisStatusWindows* Registry(TMainForm& Main) {
    return Main.findChild<TAxisStatusWindows*>(QStringLiteral("AxisStatusWindows"), Qt::FindDirectChildrenOnly);
}

void OpenStatus(TMainForm& Main, TAxisStatusWindows& reg, int axis) {
    QPointer<TTStatusAxisForm>& slot = reg.Windows[axis - 1];
    if (slot) {
        slot->show();
        slot->raise();
        slot->activateWindow();
        return;
    }
    // The first axis's window is stored as window 2, the second's as window 1.
    auto* w = new TTStatusAxisForm(&Main, axis == 1 ? 2 : 1, reg.StatusHooks);
    // Copied under the lock and used after its release, so that building and filling the window
    // does not hold up other users of the records.
    THardware_Parameters hw;
    {
        std::lock_guard g(ProcessRecordsLock());
        hw = axis == 1 ? HardwareParametersAxis1 : HardwareParametersAxis2;
    }
    w->setWindowTitle(w->windowTitle() + QStringLiteral("-> ") + QString::fromStdString(hw.Name));
    w->NameAxe = hw.Name;
    w->PlaceEditPID_Current(hw.CurrentLoopParam);
    w->PlaceEditPID_TRAJ(hw.PositionLoopPID);
    w->PlaceCurrentMaxSpeecAcc();
    w->AxisThreadRunner = &Main.AxisThreadRunner;
    w->Axe = static_cast<std::uint8_t>(axis);
    // Emptying the slot makes the next opening build a new window instead of raising this one.
    w->OnClosed = [&reg, axis](TTStatusAxisForm*) { reg.Windows[axis - 1] = nullptr; };
    slot = w;
    w->show();
}

}  // namespace

void RegisterAxisStatusWindows(TMainForm& Main, TAxisStatusHooks StatusHooks, TCommutationHooks CommutationHooks) {
    TAxisStatusWindows* reg = Registry(Main);
    // A second registration keeps the holder and its open windows and replaces only the hooks.
    if (!reg) reg = new TAxisStatusWindows(&Main);
    reg->StatusHooks = std::move(StatusHooks);
    reg->CommutationHooks = std::move(CommutationHooks);
    Main.WindowOpeners["StatusAxis1"] = [&Main, reg] { OpenStatus(Main, *reg, 1); };
    Main.WindowOpeners["StatusAxis2"] = [&Main, reg] { OpenStatus(Main, *reg, 2); };
    Main.WindowOpeners["Commutation"] = [&Main, reg] {
        TDlgCommutation dialog(&Main, reg->CommutationHooks);
        dialog.exec();
    };
}

void UpdateAxisStatusWindows(TMainForm& Main) {
    TAxisStatusWindows* reg = Registry(Main);
    // With no window open, the lock and the two copies are skipped.
    if (!reg || (!reg->Windows[0] && !reg->Windows[1])) return;
    THardware_Parameters hw1, hw2;
    {
        std::lock_guard g(ProcessRecordsLock());
        hw1 = HardwareParametersAxis1;
        hw2 = HardwareParametersAxis2;
    }
    if (reg->Windows[0]) reg->Windows[0]->UpdateWithDataAxis(Main.AxisInfosData1, hw1);
    if (reg->Windows[1]) reg->Windows[1]->UpdateWithDataAxis(Main.AxisInfosData2, hw2);
}

TTStatusAxisForm* AxisStatusWindow(TMainForm& Main, int Axis) {
    TAxisStatusWindows* reg = Registry(Main);
    // The axis is checked before it becomes an index: 0 or 3 would fall outside the two slots.
    if (!reg || (Axis != 1 && Axis != 2)) return nullptr;
    return reg->Windows[Axis - 1].data();
}

}  // namespace zarvik
