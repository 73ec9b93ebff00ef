/*
 * SetAxisSettings copies the five settings into the module's public fields and makes no call on
 * the module, so the settings getters of the header give back these values until the fields are
 * written again.
 */
#include "axis_control/axis/ion_module_drive.h"

namespace zarvik {

void TIONModuleDrive::SetAxisSettings(const TCurrentLoopParam& CurrentLoopParam,
                                      const TPositionLoopPID& PositionLoopPID,
                                      const TCommutParameters& CommutParameters, const TParamsMiscION& ParamMiscION,
                                      const std::string& AxisName) {
    module_->CurrentLoopParam = CurrentLoopParam;
    module_->PositionLoopPID = PositionLoopPID;
    module_->CommutParameters = CommutParameters;
    module_->ParamMiscION = ParamMiscION;
    module_->AxisName = AxisName;
}

}  // namespace zarvik
