#pragma once
// The fixed region-of-interest sizes offered for a sensor, and the alignment
// the SDK asks of a binned video format.
#include <vector>

#include "moving_targets/camera/camera_records.h"

namespace zarvik {

// The presets for a full frame of fullWidth x fullHeight pixels, widest first:
// fixed sizes and the full frame scaled by 1, 3/4, 1/2, 1/4 and 1/8, each
// narrowed to a multiple of 8 wide and an even height, centred, and dropped when
// larger than the sensor. Duplicate sizes stay.
std::vector<TROI_Infos> BuildRegionPresets(int fullWidth, int fullHeight);

// A region as the SDK takes it at a binning: binned size (width a multiple of
// 8, height even) and binned start position.
struct TBinnedFormat {
    int Width = 0, Height = 0;
    int StartX = 0, StartY = 0;
};
// bin must be at least 1.
TBinnedFormat BinnedVideoFormat(const TROI_Infos& region, int bin);

// Bytes per sample and samples per pixel of an SDK image type; false for a type
// the program does not know (the caller keeps what it had).
bool ImageTypeLayout(int imgType, int& depth, int& channels);

}  // namespace zarvik
