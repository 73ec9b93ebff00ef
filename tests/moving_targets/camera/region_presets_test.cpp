/*
 * Checks the geometry helpers that turn a sensor size into centred capture regions, shrink such a
 * region by a binning factor, and give an image type's sample depth and channel count. The helpers
 * are called with plain numbers and no camera, so the tests share no state. Results are compared
 * with literal tables, which pin the order of the presets as well as their sizes.
 */
#include "moving_targets/camera/region_presets.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zarvik {
namespace {

std::vector<std::pair<unsigned, unsigned>> Sizes(const std::vector<TROI_Infos>& presets) {
    std::vector<std::pair<unsigned, unsigned>> sizes;
    for (const auto& p : presets) sizes.emplace_back(p.Lx, p.Ly);
    return sizes;
}

TEST(RegionPresets, SensorOf1936By1216IsOfferedWidestFirstWithoutTheOversizedSquare) {
    const auto presets = BuildRegionPresets(1936, 1216);
    const std::vector<std::pair<unsigned, unsigned>> expected = {
        {1936, 1216}, {1920, 1080}, {1600, 1200}, {1448, 912}, {1280, 1024}, {1200, 768}, {1024, 1024},
        {968, 608},   {800, 600},   {640, 480},   {480, 304},  {320, 240},   {240, 152}};
    EXPECT_EQ(Sizes(presets), expected);
    for (const auto& p : presets) {
        // Centring halves what the region leaves free: for 1200 x 768 that is (1936 - 1200) / 2 =
        // 368 and (1216 - 768) / 2 = 224.
        EXPECT_EQ(p.OffsX, (1936 - p.Lx) / 2) << p.Lx;
        EXPECT_EQ(p.OffsY, (1216 - p.Ly) / 2) << p.Ly;
    }
}

TEST(RegionPresets, OddSensorKeepsItsFullFrameAlignedAndCentred) {
    // 1001 x 777: the full frame becomes 1000 x 776, offset by the half pixel
    // truncated; 0.75 gives 750.75 -> 751 -> 744 and 582.75 -> 583 -> 582.
    const auto presets = BuildRegionPresets(1001, 777);
    ASSERT_FALSE(presets.empty());
    EXPECT_EQ(presets[0].Lx, 1000u);
    EXPECT_EQ(presets[0].Ly, 776u);
    EXPECT_EQ(presets[0].OffsX, 0u);
    EXPECT_EQ(presets[0].OffsY, 0u);
    bool found = false;
    for (const auto& p : presets) {
        EXPECT_EQ(p.Lx % 8, 0u);
        EXPECT_EQ(p.Ly % 2, 0u);
        EXPECT_LE(p.Lx, 1001u);
        EXPECT_LE(p.Ly, 777u);
        found |= p.Lx == 744 && p.Ly == 582;
    }
    EXPECT_TRUE(found);
    // Widest first, duplicates kept: 800 x 600 from the fixed list only.
    for (std::size_t i = 1; i < presets.size(); ++i) EXPECT_GE(presets[i - 1].Lx, presets[i].Lx);
}

TEST(RegionPresets, BinnedFormatDividesAlignsAndMovesTheStart) {
    struct Case {
        TROI_Infos region;
        int bin;
        TBinnedFormat expected;
    };
    // A region lists its offset first, an expected format its size first. Sizes are aligned down
    // to 8 by 2 after the division, starts are merely truncated: the last row gives 100 / 2 = 50
    // -> 48, 50 / 2 = 25 -> 24, 5 / 2 -> 2 and 7 / 2 -> 3.
    const Case cases[] = {
        {{368, 224, 1200, 768}, 3, {400, 256, 122, 74}},
        {{0, 0, 1936, 1216}, 1, {1936, 1216, 0, 0}},
        {{0, 0, 1936, 1216}, 3, {640, 404, 0, 0}},   // 645.3 -> 645 -> 640; 405.3 -> 405 -> 404
        {{656, 376, 640, 480}, 4, {160, 120, 164, 94}},
        {{5, 7, 100, 50}, 2, {48, 24, 2, 3}},
    };
    for (const Case& c : cases) {
        const TBinnedFormat f = BinnedVideoFormat(c.region, c.bin);
        EXPECT_EQ(f.Width, c.expected.Width) << c.region.Lx << " bin " << c.bin;
        EXPECT_EQ(f.Height, c.expected.Height) << c.region.Ly << " bin " << c.bin;
        EXPECT_EQ(f.StartX, c.expected.StartX);
        EXPECT_EQ(f.StartY, c.expected.StartY);
    }
}

TEST(RegionPresets, ImageTypesGiveTheirSampleLayout) {
    struct Case {
        int type, depth, channels;
        bool known;
    };
    const Case cases[] = {{0, 1, 1, true}, {1, 1, 3, true}, {2, 2, 1, true}, {3, 1, 1, true}, {7, 9, 9, false}};
    for (const Case& c : cases) {
        // 9 marks an untouched output: the unknown type 7 must return false and leave both values
        // as the caller set them.
        int depth = 9, channels = 9;
        EXPECT_EQ(ImageTypeLayout(c.type, depth, channels), c.known) << c.type;
        EXPECT_EQ(depth, c.depth) << c.type;
        EXPECT_EQ(channels, c.channels) << c.type;
    }
}

}  // namespace
}  // namespace zarvik
