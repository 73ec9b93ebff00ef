/*
 * Loads the stored settings, overwrites the three addresses in the shared records and saves the
 * result, so the other settings are written back as they were loaded.
 */
#include "simulators/demo_settings/demo_settings.h"

#include <mutex>

#include "foundations/records/mount_records.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/hardware_settings.h"

namespace zarvik::sim {

void SeedDemoSettings(const DemoAddresses& addresses) {
    LoadAxisHardwareSettingsAtStartup();
    LoadGeneralParameters(-1, 0, 0);
    // Copies taken under the records lock let the axis saves run after it is released.
    THardware_Parameters axis1, axis2;
    {
        std::lock_guard lock(ProcessRecordsLock());
        HardwareParametersAxis1.IPStr = addresses.axis1;
        HardwareParametersAxis2.IPStr = addresses.axis2;
        GeneralParameters.AbsAccelePosParams.IPStr = addresses.box;
        axis1 = HardwareParametersAxis1;
        axis2 = HardwareParametersAxis2;
    }
    SaveHardwareParameters("Axis1", axis1);
    SaveHardwareParameters("Axis2", axis2);
    SaveGeneralParameters();
}

}  // namespace zarvik::sim
