// Writes the J2000 equatorial positions (AU) the orbit library's integrator
// uses for the eight planets, on a grid of TT dates, as CSV on standard output:
// jd, then x, y, z of Mercury to Neptune.
//
// Usage: pendrax_perturber_probe <first jd> <last jd> <step days>
#include <cstdio>
#include <cstdlib>

#include "orbit_library/integration.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <first jd> <last jd> <step days>\n", argv[0]);
        return 2;
    }
    const double first = std::atof(argv[1]), last = std::atof(argv[2]), step = std::atof(argv[3]);
    if (!(step > 0.0) || !(last >= first)) return 2;
    std::printf("jd");
    for (int p = 1; p <= 8; ++p) std::printf(",x%d,y%d,z%d", p, p, p);
    std::printf("\n");
    const long count = static_cast<long>((last - first) / step + 0.5);
    for (long k = 0; k <= count; ++k) {
        const double jd = first + k * step;
        const pendrax::PerturberPositions& pos = pendrax::POSITIONS_DES_PLANETES(jd);
        std::printf("%.4f", jd);
        for (const pendrax::Vector3& v : pos.position) {
            std::printf(",%.15e,%.15e,%.15e", static_cast<double>(v.x), static_cast<double>(v.y),
                        static_cast<double>(v.z));
        }
        std::printf("\n");
    }
    return 0;
}
