// The openers of the settings dialogs, the read-only table and the controller
// network dialog.
#include "control_panel/dialogs/ip_changer.h"
#include "control_panel/dialogs/read_only_params.h"
#include "control_panel/dialogs/setup_dialogs.h"
#include "control_panel/main_window/main_form.h"

namespace zarvik {

void RegisterSetupWindows(TMainForm& Form) {
    TMainForm* form = &Form;
    Form.WindowOpeners["SetupForm"] = [form] { form->ShowSetupForm(true); };
    Form.WindowOpeners["GermanSettings"] = [form] { ShowGermanMountSetup(form); };
    Form.WindowOpeners["ParameterTable"] = [form] {
        TFormReadOnlyParams table(form);
        table.Fill();
        table.exec();
    };
    Form.WindowOpeners["IPChanger"] = [form] { RunIPChanger(form); };
}

}  // namespace zarvik
