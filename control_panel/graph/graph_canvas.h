#pragma once
// The small drawing surface the graph draws on: pen, brush and font state,
// lines, rectangles, ellipses, pixels and texts in whole pixels. The screen,
// image files and printed pages each implement it; tests record it.
#include <cstdint>
#include <string>
#include <vector>

namespace zarvik {

// 0xRRGGBB.
using TGraphColor = std::uint32_t;
constexpr TGraphColor GraphRgb(int r, int g, int b) {
    return (static_cast<TGraphColor>(r & 0xFF) << 16) | (static_cast<TGraphColor>(g & 0xFF) << 8) |
           static_cast<TGraphColor>(b & 0xFF);
}
inline constexpr TGraphColor clGraphBlack = GraphRgb(0, 0, 0);
inline constexpr TGraphColor clGraphWhite = GraphRgb(255, 255, 255);
inline constexpr TGraphColor clGraphRed = GraphRgb(255, 0, 0);
inline constexpr TGraphColor clGraphGreen = GraphRgb(0, 128, 0);
inline constexpr TGraphColor clGraphBlue = GraphRgb(0, 0, 255);

enum class TGraphPenStyle : std::uint8_t { Solid, DashDot };
// Copy paints the pen's colour; Xor and NotXor combine it with what is
// there, so drawing the same figure twice restores the picture.
enum class TGraphPenMode : std::uint8_t { Copy, Xor, NotXor };

struct TGraphPen {
    TGraphColor color = clGraphBlack;
    int width = 1;  // 0 draws one pixel wide, like 1
    TGraphPenStyle style = TGraphPenStyle::Solid;
    TGraphPenMode mode = TGraphPenMode::Copy;
    friend bool operator==(const TGraphPen&, const TGraphPen&) = default;
};

struct TGraphBrush {
    bool clear = false;  // figures are not filled
    TGraphColor color = clGraphWhite;
    friend bool operator==(const TGraphBrush&, const TGraphBrush&) = default;
};

enum TGraphFontStyle : std::uint8_t { fsGraphBold = 1, fsGraphItalic = 2, fsGraphUnderline = 4, fsGraphStrikeOut = 8 };

struct TGraphFont {
    std::string name = "Arial";
    int size = 8;  // points
    TGraphColor color = clGraphBlack;
    std::uint8_t style = 0;  // TGraphFontStyle bits
    friend bool operator==(const TGraphFont&, const TGraphFont&) = default;
};

struct TGraphPoint {
    int x = 0, y = 0;
    friend bool operator==(const TGraphPoint&, const TGraphPoint&) = default;
};

struct TGraphRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class TGraphCanvas {
public:
    virtual ~TGraphCanvas() = default;

    virtual void SetPen(const TGraphPen& pen) = 0;
    virtual void SetBrush(const TGraphBrush& brush) = 0;
    virtual void SetFont(const TGraphFont& font) = 0;
    virtual const TGraphFont& Font() const = 0;

    // Both ends drawn.
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // Joined segments through the points.
    virtual void Polyline(const std::vector<TGraphPoint>& points) = 0;
    // Outlined with the pen and filled with the brush; the right column and
    // the bottom row (x2, y2) are outside, as for the ellipse inscribed in
    // the same box.
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
    virtual void SetPixel(int x, int y, TGraphColor color) = 0;
    // Text in the font's colour, its top-left corner at (x, y), on a clear
    // background; the clipped form shows only what lies inside clip.
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual void TextRect(const TGraphRect& clip, int x, int y, const std::string& text) = 0;
    virtual int TextWidth(const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) = 0;

    // A drawing has ended: what was drawn is complete on the device.
    virtual void EndDrawing() {}
};

}  // namespace zarvik
