// The openers of the settings dialogs, the read-only table and the controller
// network dialog.
#include <mutex>

#include "control_panel/dialogs/calibration_dialogs.h"
#include "control_panel/dialogs/ip_changer.h"
#include "control_panel/dialogs/read_only_params.h"
#include "control_panel/dialogs/setup_dialogs.h"
#include "control_panel/main_window/main_form.h"

namespace zarvik {

void ShowSideOfPierSetup(QWidget* parent, double Latitude) {
    TFormDLGCoteTube dialog(parent);
    dialog.Latitude = Latitude;
    TGermanSide stored = EastSideOfPier;
    {
        std::lock_guard g(ProcessRecordsLock());
        stored = GeneralParameters.GermanSetup.GermanSideDefineEncDir;
    }
    dialog.SetSide(stored);
    dialog.exec();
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
