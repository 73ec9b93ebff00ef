/*
 * Draws the graph's figures and texts through one QPainter, opened by the first drawing call and
 * closed by EndDrawing or the destructor. The setters only store the wanted state; before drawing,
 * ApplyFigureState and ApplyTextState compare it with what the painter last received and send the
 * differences. Texts and single pixels replace the painter's pen behind that cache, so they clear
 * the cached pen and the next figure sends it again.
 */
#include "control_panel/graph/painter_canvas.h"

#include <QImage>
#include <QPolygon>

namespace zarvik {
namespace {

QFont ToQFont(const TGraphFont& f) {
    QFont q(QString::fromStdString(f.name));
    // QFont rejects point sizes of zero or less, hence the floor of 1.
    q.setPointSize(std::max(1, f.size));
    q.setBold(f.style & fsGraphBold);
    q.setItalic(f.style & fsGraphItalic);
    q.setUnderline(f.style & fsGraphUnderline);
    q.setStrikeOut(f.style & fsGraphStrikeOut);
    return q;
}

// Both raster modes are reversible: drawing the same figure twice restores the pixels beneath it.
QPainter::CompositionMode ToMode(TGraphPenMode m) {
    switch (m) {
        case TGraphPenMode::Xor: return QPainter::RasterOp_SourceXorDestination;
        case TGraphPenMode::NotXor: return QPainter::RasterOp_NotSourceXorDestination;
        default: return QPainter::CompositionMode_SourceOver;
    }
}

}  // namespace

QImage NewGraphPicture(int width, int height) {
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    return image;
}

// Members initialise in declaration order, so font_ must stay declared before qfont_, and qfont_
// before metrics_.
TQPainterCanvas::TQPainterCanvas(QPaintDevice* device)
    : device_(device), qfont_(ToQFont(font_)), metrics_(qfont_, device) {}

TQPainterCanvas::~TQPainterCanvas() { EndDrawing(); }

QPainter& TQPainterCanvas::Painter() {
    if (!painter_.isActive()) {
        painter_.begin(device_);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        // begin() puts the painter back to its defaults, so whatever was cached from an earlier
        // session no longer holds.
        appliedPen_.reset();
        appliedBrush_.reset();
        fontApplied_ = false;
    }
    return painter_;
}

void TQPainterCanvas::EndDrawing() {
    if (painter_.isActive()) painter_.end();
}

void TQPainterCanvas::SetFont(const TGraphFont& font) {
    if (font == font_) return;
    font_ = font;
    qfont_ = ToQFont(font);
    // Measured against the device rather than the painter, so text can be sized before any drawing
    // has begun.
    metrics_ = QFontMetrics(qfont_, device_);
    fontApplied_ = false;
}

void TQPainterCanvas::ApplyFigureState(bool withBrush) {
    QPainter& p = Painter();
    if (appliedPen_ != pen_) {
        // Width 0 is Qt's cosmetic pen, one pixel wide whatever the transformation.
        QPen q(ToQColor(pen_.color), pen_.width <= 1 ? 0 : pen_.width,
               pen_.style == TGraphPenStyle::DashDot ? Qt::DashDotLine : Qt::SolidLine, Qt::SquareCap,
               Qt::MiterJoin);
        p.setPen(q);
        p.setCompositionMode(ToMode(pen_.mode));
        appliedPen_ = pen_;
    }
    const TGraphBrush wanted = withBrush ? brush_ : TGraphBrush{true, brush_.color};
    if (appliedBrush_ != wanted) {
        p.setBrush(wanted.clear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(wanted.color)));
        appliedBrush_ = wanted;
    }
}

void TQPainterCanvas::ApplyTextState() {
    QPainter& p = Painter();
    if (!fontApplied_) {
        p.setFont(qfont_);
        fontApplied_ = true;
    }
    p.setPen(ToQColor(font_.color));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Without this, a following line with an unchanged pen_ would be drawn in the text's colour
    // and lose its Xor mode.
    appliedPen_.reset();
}

void TQPainterCanvas::Line(int x1, int y1, int x2, int y2) {
    ApplyFigureState(false);
    painter_.drawLine(x1, y1, x2, y2);
}

void TQPainterCanvas::Polyline(const std::vector<TGraphPoint>& points) {
    ApplyFigureState(false);
    QPolygon poly;
    for (const auto& pt : points) poly << QPoint(pt.x, pt.y);
    painter_.drawPolyline(poly);
}

void TQPainterCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    ApplyFigureState(true);
    // Qt's outline reaches one pixel beyond the rectangle's width, so 1 is taken off to keep x2
    // and y2 exclusive: 10 to 20 gives width 9 and covers columns 10 to 19.
    painter_.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void TQPainterCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    ApplyFigureState(true);
    painter_.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void TQPainterCanvas::SetPixel(int x, int y, TGraphColor color) {
    QPainter& p = Painter();
    p.setPen(QPen(ToQColor(color), 0));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    appliedPen_.reset();
    p.drawPoint(x, y);
}

void TQPainterCanvas::TextOut(int x, int y, const std::string& text) {
    if (text.empty()) return;
    ApplyTextState();
    // drawText expects the baseline; adding the ascent makes y the top of the text.
    painter_.drawText(x, y + metrics_.ascent(), QString::fromStdString(text));
}

void TQPainterCanvas::TextRect(const TGraphRect& clip, int x, int y, const std::string& text) {
    if (text.empty()) return;
    ApplyTextState();
    painter_.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
    painter_.drawText(x, y + metrics_.ascent(), QString::fromStdString(text));
    painter_.setClipping(false);
}

int TQPainterCanvas::TextWidth(const std::string& text) {
    return metrics_.horizontalAdvance(QString::fromStdString(text));
}

int TQPainterCanvas::TextHeight(const std::string&) { return metrics_.height(); }

}  // namespace zarvik
