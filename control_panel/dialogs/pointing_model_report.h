#pragma once
// The text the pointing-model dialog shows for a coefficient file: the file,
// the model's fifteen terms in arcseconds, its extreme corrections over the
// sky (one block per pier side on a German mount) and, for a developer, a
// check of the model at a fixed place. A missing file or a file that cannot
// be read or computed is told inside the text, never thrown.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundations/records/mount_records.h"

namespace zarvik {

struct TPointingReportInput {
    std::string FileName;
    TMountType MountType = Equatorial_ForkMount;
    double Latitude = 0.0, Longitude = 0.0;  // rad, longitude positive west
    bool DebuggerMode = false;
    // The sampling of the sky repeats itself with a seed (tests).
    std::optional<std::uint32_t> Seed;
};

std::vector<std::string> PointingModelReport(const TPointingReportInput& Input);

}  // namespace zarvik
