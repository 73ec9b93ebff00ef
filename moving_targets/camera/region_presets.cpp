/*
 * Derives the centred capture regions that fit a sensor, converts a region to binned coordinates,
 * and maps an image type to its sample layout. The three functions share no state. A region from
 * BuildRegionPresets can go to BinnedVideoFormat, which narrows the size again because dividing by
 * the binning can break the alignment.
 */
#include "moving_targets/camera/region_presets.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace zarvik {

std::vector<TROI_Infos> BuildRegionPresets(int fullWidth, int fullHeight) {
    struct Size {
        std::int64_t w, h;
    };
    // 1204 wide, not 1024: the narrowing to a multiple of 8 turns it into 1200.
    std::vector<Size> sizes = {{320, 240},   {640, 480},   {800, 600},   {1024, 1024}, {1204, 768},
                               {1280, 1024}, {1600, 1200}, {1920, 1080}, {2048, 2048}};
    for (double scale : {1.0, 0.75, 0.5, 0.25, 0.125}) {
        // Halves go to the even neighbour, as the rounding of the program does.
        sizes.push_back({static_cast<std::int64_t>(std::nearbyint(fullWidth * scale)),
                         static_cast<std::int64_t>(std::nearbyint(fullHeight * scale))});
    }
    struct Entry {
        std::int64_t offsX, offsY, lx, ly;
    };
    std::vector<Entry> entries;
    for (Size s : sizes) {
        while (s.w > 0 && s.w % 8 != 0) --s.w;
        while (s.h > 0 && s.h % 2 != 0) --s.h;
        // Centring uses the narrowed size: on a sensor 1920 wide, the 1204 entry becomes 1200 and
        // starts at (1920 - 1200) / 2 = 360.
        entries.push_back({(fullWidth - s.w) / 2, (fullHeight - s.h) / 2, s.w, s.h});
    }
    // Widest first: each position takes any strictly wider later entry, the later
    // ones scanned from the last.
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = entries.size() - 1; j > i; --j)
            if (entries[j].lx > entries[i].lx) std::swap(entries[i], entries[j]);
    std::vector<TROI_Infos> presets;
    for (const Entry& e : entries) {
        // This must come before the casts below: a size larger than the sensor can carry a
        // negative offset, which would turn into a huge unsigned one. A frame too small for its
        // scaled size ends at 0 and is dropped too.
        if (e.lx > fullWidth || e.ly > fullHeight || e.lx <= 0 || e.ly <= 0) continue;
        presets.push_back({static_cast<std::uint32_t>(e.offsX), static_cast<std::uint32_t>(e.offsY),
                           static_cast<std::uint32_t>(e.lx), static_cast<std::uint32_t>(e.ly)});
    }
    return presets;
}

TBinnedFormat BinnedVideoFormat(const TROI_Infos& region, int bin) {
    TBinnedFormat f;
    // A region 1200 wide at binning 4 gives 300, which is then narrowed to 296.
    f.Width = static_cast<int>(region.Lx / static_cast<std::uint32_t>(bin));
    f.Height = static_cast<int>(region.Ly / static_cast<std::uint32_t>(bin));
    while (f.Width > 0 && f.Width % 8 != 0) --f.Width;
    while (f.Height > 0 && f.Height % 2 != 0) --f.Height;
    f.StartX = static_cast<int>(region.OffsX / static_cast<std::uint32_t>(bin));
    f.StartY = static_cast<int>(region.OffsY / static_cast<std::uint32_t>(bin));
    return f;
}

bool ImageTypeLayout(int imgType, int& depth, int& channels) {
    switch (imgType) {
        case asi::ASI_IMG_RAW8:
        case asi::ASI_IMG_Y8: depth = 1, channels = 1; return true;
        case asi::ASI_IMG_RGB24: depth = 1, channels = 3; return true;
        case asi::ASI_IMG_RAW16: depth = 2, channels = 1; return true;
        default: return false;
    }
}

}  // namespace zarvik
