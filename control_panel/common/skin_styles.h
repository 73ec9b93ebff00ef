#pragma once
// The interface styles the operator chooses from, by index: Fusion with a
// palette of its own for each name.
#include <QPalette>
#include <QString>

#include <cstdint>
#include <optional>

namespace zarvik {

inline constexpr int kSkinStyleCount = 11;

// "Windows", "Ruby Graphite" ... "Smokey Quartz Kamri"; empty beyond the list.
QString SkinStyleName(int style);
// The palette of a style; none for an index beyond the list.
std::optional<QPalette> SkinStylePalette(int style);
// Makes the style the application's look; any other index changes nothing.
// True when a style was applied.
bool ApplySkinStyle(int style);
// The colour (0xRRGGBB) of plain text in the look in use.
std::uint32_t AppliedStyleTextColor();

}  // namespace zarvik
