/*
 * Registers openers and hooks on the main window, which run later when a window is asked for by
 * name, when the command thread is released or when a motion error occurs. The openers copy the
 * shared settings under their lock. The random-pointing opener and both hooks hold one shared
 * slot, so the hooks act on the window that the opener made.
 */
#include <QPointer>

#include "control_panel/dialogs/random_pointing.h"
#include "control_panel/dialogs/setup_pom.h"
#include "control_panel/dialogs/setup_startup_mount.h"
#include "control_panel/main_window/main_form.h"
#include "foundations/helpers/shared_helpers.h"

namespace zarvik {

void RegisterStartupAndTestWindows(TMainForm& MainForm) {
    TMainForm* main = &MainForm;
    main->WindowOpeners["StartupScheme"] = [] {
        // The inner block frees the lock before the dialog opens, so the dialog does not run while
        // holding it.
        TMountType type = Equatorial_ForkMount;
        {
            std::lock_guard g(ProcessRecordsLock());
            type = GeneralParameters.MounType;
        }
        ShowStartupModeDialog(type);
    };
    main->WindowOpeners["SetupPOM"] = [main] { ShowSetupPOM(main, IsDebuggerMode()); };

    // At most one test window; the main window reuses it.
    auto window = std::make_shared<QPointer<TFormPointagesAleatoires>>();
    main->WindowOpeners["RandomPointing"] = [main, window] {
        // QPointer turns null once the window is destroyed, so the next request builds a new one.
        // Mount type and site are read only then.
        if (!*window) {
            TMountType type = Equatorial_ForkMount;
            double latitude = 0, longitude = 0;
            {
                std::lock_guard g(ProcessRecordsLock());
                type = GeneralParameters.MounType;
                latitude = GeneralParameters.Latitude_Rad;
                longitude = GeneralParameters.Longitude_Rad;
            }
            *window = new TFormPointagesAleatoires(type, [main] { return main->AxisThreadRunner.get(); }, main);
            (*window)->Latitude = latitude;
            (*window)->Longitude = longitude;
        }
        (*window)->show();
        (*window)->raise();
    };
    main->RunnerReleaseHooks.push_back([window] {
        if (*window) (*window)->ReleaseRunner();
    });
    main->MotionErrorHooks.push_back([window] {
        if (*window) (*window)->StopExternal();
    });
}

}  // namespace zarvik
