// The current minor body: its elements, orientation constants and flags, the
// element catalogue "orb_omg.cat" and the built-in default record.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "orbit_library/angle_functions.h"

namespace pendrax {

// The thirteen values of MET_ELEMENTS, in its order.
struct Elements {
    Real epo;  // epoch of osculation, TT; 0 or less: none
    Real c_t;  // perihelion time, TT
    Real c_i;  // inclination, argument of perihelion, node (J2000 ecliptic)
    Real c_w;
    Real c_o;
    Real c_e;  // eccentricity
    Real c_q;  // perihelion distance, AU
    Real m_g;  // slope G, or comet coefficient K when its integer part is not 0
    Real m_h;  // absolute magnitude, 0: none
    Real m_n;  // nuclear absolute magnitude, 0: none
    Real a_1;  // non-gravitational parameters, 1e-8 AU/day²
    Real a_2;
    Real c_c;  // coefficient of the heliocentric distance correction
};

// Gaussian constants of the orbital plane in the J2000 equatorial frame:
// the unit vector at argument of latitude u is
// (a_g sin(A + u), b_g sin(B + u), c_g sin(C + u)).
struct GaussConstants {
    Real A, B, C;
    Real a_g, b_g, c_g;
};

// Orientation constants of inclination i and node o (J2000 ecliptic) with the
// J2000 obliquity.
GaussConstants VECTEURS_GAUSS(Real i, Real o);

struct CurrentBody {
    Elements elements;
    GaussConstants gauss;
    bool integrable;
    bool non_gravitational;
};

// The process-wide current body.
CurrentBody& Body();

void MET_ELEMENTS(const Elements& e);
Elements LIT_ELEMENTS();
bool INTEGRABLE();

// Catalogue records: 79 bytes, little-endian, fields decoded one by one.
inline constexpr int kRecordSize = 79;
inline constexpr int kRecordsPerBlock = 1024;
using Record = std::array<std::uint8_t, kRecordSize>;

// The built-in record 0: J2000 flags without epoch, perihelion 2012-01-01,
// i 30°, ω 220°, Ω 320°, e 0.2, q = e^1.775 − 1 AU, H 10, slope 10.
const Record& DefaultRecord();

// Elements of a record as CHARGE_ELEMENTS hands them to MET_ELEMENTS (angles
// precessed from B1950.0 to J2000.0 when flag bit 0 is clear).
Elements DecodeRecord(const Record& record);

// Catalogue: opened at load time (missing or unreadable: no records).
bool OUVRE_CATALOGUE(const std::string& path);
void FERME_CATALOGUE();
int CatalogueRecordCount();
// Selects record n (1-based) or, for n outside 1..count or a record the file
// could not supply, the default record.
const Record& ACCES_FICHE(int n);
// Flag bit k (0-4) of the selected record.
bool TEST_FICHE(int k);
// Decodes record n into the current body.
void CHARGE_ELEMENTS(int n);
int LoadedRecordIndex();

// Load-time work: open the catalogue found by the file search, then make the
// default record current.
void INIT_ELEMENTS();

}  // namespace pendrax
