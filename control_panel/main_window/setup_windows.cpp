// The openers of the settings dialogs (the general one through
// TMainForm::ShowSetupForm), the read-only table and the controller network
// dialog.
#include <QApplication>
#include <QEventLoop>
#include <QPointer>

#include <mutex>
#include <vector>

#include "control_panel/dialogs/calibration_dialogs.h"
#include "control_panel/dialogs/ip_changer.h"
#include "control_panel/dialogs/read_only_params.h"
#include "control_panel/dialogs/setup_dialogs.h"
#include "control_panel/main_window/main_form.h"
#include "foundations/logs/event_log.h"

namespace zarvik {

void TMainForm::ShowSetupForm(bool Internal) {
    // A client's request asks the access password as the menu does.
    if (!Internal && !AskAccessPassword()) return;
    auto* form = new TFormSetupGeneral(this);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->OpenStartupScheme = [this] { OpenWindow("StartupScheme", false); };
    form->OpenSideOfPier = [form](double Latitude) { ShowSideOfPierSetup(form, Latitude); };
    form->FillFromRecords();
    // The panel's windows step aside while the dialog is open.
    std::vector<QPointer<QWidget>> hidden;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != form && w->isVisible() && !w->isHidden()) hidden.emplace_back(w);
    for (const QPointer<QWidget>& w : hidden) w->hide();
    bool ok = false;
    if (Internal) {
        form->Standalone = false;
        ok = form->exec() == QDialog::Accepted;
    } else {
        // Non-modal and on top; the main thread keeps being served (client
        // calls included) until OK, Cancel or the frame closes it.
        form->Standalone = true;
        form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        QEventLoop loop;
        connect(form, &QDialog::finished, &loop, &QEventLoop::quit);
        form->show();
        form->raise();
        if (form->Escape == 0) loop.exec();
        ok = form->Escape == 1;
    }
    for (const QPointer<QWidget>& w : hidden)
        if (w) w->show();
    delete form;
    if (ok) {
        AddLogMsg("Configuration du système enregistrée");
        DisplayStartupMode();
        LayoutParkFields();
    }
}


void RegisterSetupWindows(TMainForm& Form) {
    TMainForm* form = &Form;
    Form.WindowOpeners["SetupForm"] = [form] { form->ShowSetupForm(true); };
    Form.WindowOpeners["GermanSettings"] = [form] { ShowGermanMountSetup(form); };
    Form.WindowOpeners["ParameterTable"] = [form] {
        TFormReadOnlyParams table(form);
        table.Fill();
        table.exec();
    };
    // Opened from the settings dialog with the latitude typed there; by name,
    // with the stored one.
    Form.WindowOpeners["SideOfPier"] = [form] {
        double latitude = 0;
        {
            std::lock_guard g(ProcessRecordsLock());
            latitude = GeneralParameters.Latitude_Rad;
        }
        ShowSideOfPierSetup(form, latitude);
    };
    Form.WindowOpeners["IPChanger"] = [form] { RunIPChanger(form); };
}

}  // namespace zarvik
