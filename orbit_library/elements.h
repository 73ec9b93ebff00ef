// The current minor body: its elements, orientation constants and flags, the
// element catalogue "orb_omg.cat" and the built-in default record.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "orbit_library/angle_functions.h"
#include "orbit_library/current_body.h"

namespace pendrax {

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
