// The main window's hand pad and status windows: their openers, the pad's
// creation and binding, and what the command thread's events change in them.
#include <QCoreApplication>

#include <cstring>
#include <exception>
#include <mutex>

#include "control_panel/hand_pad/joystick_source.h"
#include "control_panel/hand_pad/raquette_joystick.h"
#include "control_panel/main_window/axis_status_windows.h"
#include "control_panel/main_window/main_form.h"
#include "control_panel/position_view/display_pos_tel.h"
#include "control_panel/status_windows/accelero_status.h"
#include "control_panel/status_windows/altaz_pid.h"
#include "control_panel/status_windows/find_home_status.h"
#include "control_panel/status_windows/interface_style.h"
#include "control_panel/status_windows/mount_access.h"
#include "control_panel/status_windows/pom_status.h"
#include "foundations/logs/event_log.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

namespace {

void ShowRaised(QWidget* w) {
    w->show();
    w->raise();
}

}  // namespace

// Only fills the table: no window is created until an opener runs. The openers capture the bare
// main window pointer, so they must not be called once that window is gone.
void RegisterCompanionWindows(TMainForm& W) {
    TMainForm* w = &W;
    W.WindowOpeners["Joystick"] = [w] {
        if (IsJoystickPresent()) {
            w->CreateJoystickPad();
            // Disabled only after a pad was created; without a joystick the entry is left as it
            // was and the operator gets a message.
            w->MenuDetecterJoystick->setEnabled(false);
        } else {
            w->ShowFrontMessage(
                QCoreApplication::translate("zarvik::CompanionWindows", "Il n'y a pas de joystick détecté !").toStdString());
        }
    };
    W.WindowOpeners["FindHome"] = [w] {
        auto* form = new TFormFindHome(w);
        form->setWindowFlag(Qt::Tool);
        // Receives the address of the window's runner member, not the value it holds at this
        // moment.
        form->AxisThreadRunner = RunnerAccess(&w->AxisThreadRunner);
        form->resize(form->width(), 53);
        form->TimerUpdate->start();
        w->FormFindHome = form;
        ShowRaised(form);
    };
    W.WindowOpeners["POMStatus"] = [w] {
        // Needs a command thread, and leaves an already open window alone.
        if (!w->AxisThreadRunner || w->POMStatusWindow()) return;
        // A failure while building or docking the form ends the opening quietly instead of
        // reaching the caller.
        try {
            auto* form = new TFormPOM_Status(w);
            form->setWindowFlag(Qt::Tool);
            form->AxisThreadRunner = RunnerAccess(&w->AxisThreadRunner);
            form->ClosePOM = [w](TFormPOM_Status* f) { w->ClosePOM(f); };
            w->SetPOMStatusWindow(form);
            ShowRaised(form);
            w->DockCompanions();
        } catch (const std::exception&) {
        }
    };
    W.WindowOpeners["DisplayPosTel"] = [w] {
        // The cast gives null both for an empty pointer and for another type, and either case
        // leads to a new form.
        auto* form = qobject_cast<TFormDisplayPosTel*>(w->FormDisplayPosTel.data());
        if (!form) {
            form = new TFormDisplayPosTel(w);
            form->setWindowFlag(Qt::Tool);
            w->FormDisplayPosTel = form;
        }
        // Set at each opening, outside the creation branch, so a reused form also gets the current
        // site coordinates.
        form->AxisThreadRunner = RunnerAccess(&w->AxisThreadRunner);
        {
            std::lock_guard g(ProcessRecordsLock());
            form->Latitude = GeneralParameters.Latitude_Rad;
            form->Longitude = GeneralParameters.Longitude_Rad;
        }
        ShowRaised(form);
        // Comes last, since the view must be refreshed with the coordinates just stored.
        form->RefreshView();
    };
    W.WindowOpeners["AltazPIDsettings"] = [w] {
        auto* form = qobject_cast<TFormAltazPIDsettings*>(w->FormAltazPIDsettings.data());
        if (!form) {
            form = new TFormAltazPIDsettings(w);
            form->setWindowFlag(Qt::Window);
            // Closing destroys this form, where Qt by default would only hide it.
            form->setAttribute(Qt::WA_DeleteOnClose);
            form->AxisThreadRunner = RunnerAccess(&w->AxisThreadRunner);
            w->FormAltazPIDsettings = form;
        }
        ShowRaised(form);
    };
    W.WindowOpeners["PosAbsGravity"] = [w] {
        auto* form = qobject_cast<TFormDlgPosAbsGravity*>(w->FormDlgPosAbsGravity.data());
        if (!form) {
            form = new TFormDlgPosAbsGravity(w);
            form->setWindowFlag(Qt::Tool);
            form->AxisThreadRunner = RunnerAccess(&w->AxisThreadRunner);
            w->FormDlgPosAbsGravity = form;
        }
        ShowRaised(form);
    };
    W.WindowOpeners["InterfaceStyle"] = [w] {
        w->InterfaceStyleChosen(ChooseInterfaceStyle(w, InterfaceSkinStyle));
    };
    // Registers with default hooks; a later call that passes hooks replaces them.
    RegisterAxisStatusWindows(W);
}

// The comparison matters when a form closes after another took its place: the newer form's pointer
// must survive.
void TMainForm::ClosePOM(QWidget* FormHolder) {
    if (FormHolder == FormPOM_Status) FormPOM_Status = nullptr;
}

// Replaces the pad rather than reusing it: the old one is stopped and deleted, then a new one is
// built, bound to the axes and stored.
void TMainForm::CreateJoystickPad() {
    if (auto* old = qobject_cast<TFormRaquetteJoyStick*>(FormRaquetteJoyStick)) {
        // Must precede the deletion, because a deleted pad can no longer stop the axes it is
        // driving.
        old->StopDrivenAxes();
        delete old;
    }
    // Cleared at once, so nothing reached during the construction below finds the deleted pad.
    FormRaquetteJoyStick = nullptr;
    auto* pad = new TFormRaquetteJoyStick(this);
    pad->setWindowFlag(Qt::Tool);
    pad->show();
    const QRect me = frameGeometry();
    // Placed 8 pixels right of the main window, frame included: a frame at x = 100 that is 800
    // wide puts the pad at x = 908.
    pad->move(me.left() + me.width() + 8, me.top());
    pad->EnableAction = true;
    AddLogMsg("Création de la fiche raquette !");
    // The command thread is looked up at each call: it may have gone since.
    pad->SetOnAxis_1_Move([this](QObject*, bool Rotate, double Speed) {
        if (AxisThreadRunner) AxisThreadRunner->MoveAxis1_Speed(Rotate, Speed);
    });
    pad->SetOnAxis_2_Move([this](QObject*, bool Rotate, double Speed) {
        if (AxisThreadRunner) AxisThreadRunner->MoveAxis2_Speed(Rotate, Speed);
    });
    // Stored last, so that events looking for the pad find it with both axis callbacks bound.
    FormRaquetteJoyStick = pad;
}

// Matches events by their text and ignores unknown names. The pad is locked from the start of a
// slew or park. The end of a slew unlocks it, but the end of a park keeps it locked until
// OnUnPark.
void TMainForm::CompanionWindowsEvent(const char* Name) {
    auto is = [Name](const char* n) { return std::strcmp(Name, n) == 0; };
    // Handled before the pad is looked up, so the homing window opens even when there is no pad.
    if (is("OnStartFindHome")) {
        OpenWindow("FindHome", false);
        return;
    }
    auto* pad = qobject_cast<TFormRaquetteJoyStick*>(FormRaquetteJoyStick);
    if (!pad) return;
    if (is("OnStartSlew") || is("OnStartPark") || is("OnEndPark"))
        pad->EnableAction = false;
    else if (is("OnEndSlew") || is("OnEndSlewSatPrepare") || is("OnUnPark"))
        pad->EnableAction = true;
}

}  // namespace zarvik
