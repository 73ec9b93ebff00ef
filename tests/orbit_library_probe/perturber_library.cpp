// A C entry to the planets' J2000 positions the orbit library's integrator
// uses, for reference scripts that load it with ctypes
// (scripts/gen_encounter_reference.py builds it from pendrax_units):
// pendrax_planet_positions(t, out) writes x, y, z of Mercury to Neptune (AU,
// J2000 equatorial) at TT t into out[24].
#include "orbit_library/integration.h"

extern "C" __attribute__((visibility("default"))) void pendrax_planet_positions(double t, double* out) {
    const pendrax::PerturberPositions& pos = pendrax::POSITIONS_DES_PLANETES(t);
    for (int p = 0; p < 8; ++p) {
        out[3 * p] = static_cast<double>(pos.position[p].x);
        out[3 * p + 1] = static_cast<double>(pos.position[p].y);
        out[3 * p + 2] = static_cast<double>(pos.position[p].z);
    }
}
