#pragma once
// The compiled element store "Satellites.telccc": a 32-bit magic, a 32-bit
// record count, then that many 352-byte TElemSat records, little-endian.
#include <cstdint>
#include <string>

#include "moving_targets/satellites/tle_elements.h"

namespace zarvik {

inline constexpr std::uint32_t kCompiledStoreMagic = 0x87AFE160u;
inline constexpr const char* kCompiledStoreFileName = "Satellites.telccc";

// SatellitesFolder() + "Satellites.telccc".
std::string CompiledStorePath();

// Writes the whole store: into a temporary file beside `path`, flushed to
// disk, then renamed over `path`, so a reader sees the old store or the new
// one, never a part. Throws std::runtime_error with the system's reason; the
// old store is then untouched.
void WriteCompiledStore(const std::string& path, const TElemSatA& records);

// Reads a whole store. Throws std::runtime_error when the file can't be
// opened or read, when its magic differs ("Erreur sur le fichier, n'est pas
// au bon format"), or when its count disagrees with its size (checked before
// anything is allocated).
TElemSatA ReadCompiledStore(const std::string& path);

// The satellite selector's load of CompiledStorePath(): true with `records`
// holding the store; on any failure, the error box shows the reason followed
// by " -> " and the store's path, and the result is false (`records` is then
// not to be used).
bool LoadCompiledSatellites(TElemSatA& records);

}  // namespace zarvik
