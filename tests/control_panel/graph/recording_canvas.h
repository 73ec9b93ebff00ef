/*
 * Takes the place of a drawing device in the graph tests. Setting a pen, brush or font replaces
 * the current one, and the drawing calls pass through one helper that appends a figure with copies
 * of all three, so a later change leaves earlier records as they were. A test draws, then searches
 * the recorded figures, which stay in drawing order. They pile up until the test clears them, and
 * both clearing and further drawing can invalidate pointers into the list.
 */
#pragma once
// A graph canvas that records every figure with the pen, brush and font in
// force, and measures texts as fixed-width characters: the drawing's
// geometry can be checked without a device.
#include <algorithm>
#include <string>
#include <vector>

#include "control_panel/graph/graph_canvas.h"

namespace zarvik::testing {

// Which fields count depends on the kind. A polyline has its points and leaves the coordinates at
// 0, a pixel or text repeats its position in both corners, and color is filled in for pixels
// alone.
struct TRecordedOp {
    enum Kind { Line, Polyline, Rectangle, Ellipse, Pixel, Text, ClippedText } kind = Line;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::vector<TGraphPoint> points;
    TGraphPen pen;
    TGraphBrush brush;
    TGraphFont font;
    TGraphColor color = 0;
    std::string text;
    TGraphRect clip;
};

class TRecordingCanvas : public TGraphCanvas {
public:
    int charWidth = 6;
    int textHeight = 12;
    std::vector<TRecordedOp> ops;
    int endings = 0;

    void SetPen(const TGraphPen& p) override { pen_ = p; }
    void SetBrush(const TGraphBrush& b) override { brush_ = b; }
    void SetFont(const TGraphFont& f) override { font_ = f; }
    const TGraphFont& Font() const override { return font_; }

    void Line(int x1, int y1, int x2, int y2) override { Add(TRecordedOp::Line, x1, y1, x2, y2); }
    void Polyline(const std::vector<TGraphPoint>& points) override {
        Add(TRecordedOp::Polyline, 0, 0, 0, 0).points = points;
    }
    void Rectangle(int x1, int y1, int x2, int y2) override { Add(TRecordedOp::Rectangle, x1, y1, x2, y2); }
    void Ellipse(int x1, int y1, int x2, int y2) override { Add(TRecordedOp::Ellipse, x1, y1, x2, y2); }
    void SetPixel(int x, int y, TGraphColor c) override { Add(TRecordedOp::Pixel, x, y, x, y).color = c; }
    void TextOut(int x, int y, const std::string& t) override { Add(TRecordedOp::Text, x, y, x, y).text = t; }
    void TextRect(const TGraphRect& clip, int x, int y, const std::string& t) override {
        auto& op = Add(TRecordedOp::ClippedText, x, y, x, y);
        op.text = t;
        op.clip = clip;
    }
    int TextWidth(const std::string& t) override {
        int n = 0;
        // Continuation bytes of UTF-8 have the form 10xxxxxx and are skipped, so an accented
        // letter of two bytes counts as one character, 6 pixels wide.
        for (const char c : t)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
        return n * charWidth;
    }
    int TextHeight(const std::string&) override { return textHeight; }
    void EndDrawing() override { ++endings; }

    // Recorded figures of one kind (and pen colour, when given).
    std::vector<TRecordedOp> Of(TRecordedOp::Kind kind) const {
        std::vector<TRecordedOp> out;
        std::copy_if(ops.begin(), ops.end(), std::back_inserter(out), [&](const auto& o) { return o.kind == kind; });
        return out;
    }
    std::vector<TRecordedOp> LinesOf(TGraphColor colour) const {
        std::vector<TRecordedOp> out;
        std::copy_if(ops.begin(), ops.end(), std::back_inserter(out),
                     [&](const auto& o) { return o.kind == TRecordedOp::Line && o.pen.color == colour; });
        return out;
    }
    // Returns the first match in drawing order, or null when the text was not drawn.
    const TRecordedOp* FindText(const std::string& t) const {
        for (const auto& o : ops)
            if ((o.kind == TRecordedOp::Text || o.kind == TRecordedOp::ClippedText) && o.text == t) return &o;
        return nullptr;
    }

private:
    // The reference returned points into ops and holds until the next figure is added, so callers
    // fill in the remaining field at once.
    TRecordedOp& Add(TRecordedOp::Kind k, int x1, int y1, int x2, int y2) {
        TRecordedOp op;
        op.kind = k;
        op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2;
        op.pen = pen_;
        op.brush = brush_;
        op.font = font_;
        ops.push_back(std::move(op));
        return ops.back();
    }

    TGraphPen pen_;
    TGraphBrush brush_;
    TGraphFont font_;
};

}  // namespace zarvik::testing
