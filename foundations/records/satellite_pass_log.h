#pragma once
// The pass log the satellite loop keeps while it follows a pass: one
// processed sample per loop cycle, read at the end of the pass for the
// statistics windows. Plain data, shared by the command thread and the panel.
#include <vector>

namespace zarvik {

struct TLogTracSatellite {
    double Seconds = 0.0;               // since the first speed command of the pass
    double DeltaTs = 0.0;               // since the previous processed sample
    double Axe2_Error_arcsec = 0.0;
    double Axe1_Error_arcsec = 0.0;
    double Axe1_ErrorCor_arcsec = 0.0;  // axis-1 error times cos(elevation)
    double InteErrorAxe_1_Acss = 0.0, InteErrorAxe_2_Acss = 0.0;    // integral terms, arcsec/s
    double DerivErrorAxe_1_Acss = 0.0, DerivErrorAxe_2_Acss = 0.0;  // derivative terms, arcsec/s
    double PropErrorAxe_1_Acss = 0.0, PropErrorAxe_2_Acss = 0.0;    // proportional terms, arcsec/s
    double Correct_Axe1_Asec_Speed = 0.0, Correct_Axe2_Asec_Speed = 0.0;  // corrections applied, arcsec/s
    // How far each error may be off for its reading's date alone (a reading
    // dated by the middle of its exchange with the drive, the axis's rate
    // times half that exchange), arcsec: the terms use no more of the error
    // than lies beyond it.
    double Axe1_Doubt_arcsec = 0.0, Axe2_Doubt_arcsec = 0.0;
};
using TALogTracSatellite = std::vector<TLogTracSatellite>;

}  // namespace zarvik
