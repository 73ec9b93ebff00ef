#pragma once
// The graph canvas on a Qt paint device (an image, a printer): QPainter
// without antialiasing, begun at the first figure and ended with the drawing.
// Pen, brush and font reach the painter only when they change.
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <optional>

#include "control_panel/graph/graph_canvas.h"

class QImage;

namespace zarvik {

class TQPainterCanvas : public TGraphCanvas {
public:
    explicit TQPainterCanvas(QPaintDevice* device);
    ~TQPainterCanvas() override;
    TQPainterCanvas(const TQPainterCanvas&) = delete;
    TQPainterCanvas& operator=(const TQPainterCanvas&) = delete;

    void SetPen(const TGraphPen& pen) override { pen_ = pen; }
    void SetBrush(const TGraphBrush& brush) override { brush_ = brush; }
    void SetFont(const TGraphFont& font) override;
    const TGraphFont& Font() const override { return font_; }

    void Line(int x1, int y1, int x2, int y2) override;
    void Polyline(const std::vector<TGraphPoint>& points) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void SetPixel(int x, int y, TGraphColor color) override;
    void TextOut(int x, int y, const std::string& text) override;
    void TextRect(const TGraphRect& clip, int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void EndDrawing() override;

    static QColor ToQColor(TGraphColor c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

private:
    QPainter& Painter();
    void ApplyFigureState(bool withBrush);
    void ApplyTextState();

    QPaintDevice* device_;
    QPainter painter_;
    TGraphPen pen_;
    TGraphBrush brush_;
    TGraphFont font_;
    QFont qfont_;
    QFontMetrics metrics_;
    // What the painter holds now; empty when unknown.
    std::optional<TGraphPen> appliedPen_;
    std::optional<TGraphBrush> appliedBrush_;
    bool fontApplied_ = false;
};

// A picture of the graph's size in the format and resolution the screen
// image uses: 32-bit RGB at 96 dots per inch, white.
QImage NewGraphPicture(int width, int height);

}  // namespace zarvik
