/*
 * Connects a graph engine to a Qt widget through a picture, a canvas painting on it and a set of
 * hooks. The engine draws on the picture and reports back through the hooks, which update the
 * labels and schedule a repaint. Mouse events go the other way, converted from widget to picture
 * pixels. A size asked for while the engine is busy is parked in pendingSize_ and applied by the
 * BeforeDrawing hook, so a running drawing never loses its canvas.
 */
#include "control_panel/graph/graph_screen_image.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace zarvik {
namespace {

// Buttons other than these three give no value, and the press and release handlers then ignore the
// event.
std::optional<TGraphMouseButton> ToButton(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return TGraphMouseButton::Left;
        case Qt::RightButton: return TGraphMouseButton::Right;
        case Qt::MiddleButton: return TGraphMouseButton::Middle;
        default: return std::nullopt;
    }
}

}  // namespace

TGraphScreenImage::TGraphScreenImage(Tgraphex& graph, int width, int height, QWidget* container)
    : QWidget(container), graph_(graph) {
    // Without tracking, Qt sends moves only while a button is held, and the read-out would not
    // follow a free pointer.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (container) move(container->x() + 2, container->y() + 2);
    ApplyRebuild(width, height);

    graph_.Hooks.ShowReadout = [this](const std::string& text) {
        if (!readout_) return;
        readout_->setText(QString::fromStdString(text));
        readout_->repaint();
    };
    graph_.Hooks.ShowStatus = [this](int panel, const std::string& text) {
        if (QLabel* l = panel == 0 ? sizePanel_ : progressPanel_) l->setText(QString::fromStdString(text));
    };
    graph_.Hooks.ShowImageSize = [this] {
        if (sizePanel_) sizePanel_->setText(QStringLiteral("%1x%2").arg(picture_.width()).arg(picture_.height()));
    };
    graph_.Hooks.RefreshProgress = [this] {
        // Painted now, without running the event queue.
        if (progressPanel_ && progressPanel_->isVisible()) progressPanel_->repaint();
        if (isVisible()) repaint();
    };
    // ViewGraph calls this before it marks itself busy, the one moment in its loop when the canvas
    // may be replaced.
    graph_.Hooks.BeforeDrawing = [this] {
        if (pendingSize_) {
            const QSize s = *pendingSize_;
            pendingSize_.reset();
            ApplyRebuild(s.width(), s.height());
        }
    };
    graph_.Hooks.PictureChanged = [this] { update(); };
}

// The hooks capture this widget, so they are cleared before it goes, and the engine must still
// exist here. CanvasI is cleared only when it points at this widget's canvas.
TGraphScreenImage::~TGraphScreenImage() {
    if (graph_.CanvasI == canvas_.get()) graph_.CanvasI = nullptr;
    graph_.Hooks.ShowReadout = nullptr;
    graph_.Hooks.ShowStatus = nullptr;
    graph_.Hooks.ShowImageSize = nullptr;
    graph_.Hooks.RefreshProgress = nullptr;
    graph_.Hooks.BeforeDrawing = nullptr;
    graph_.Hooks.PictureChanged = nullptr;
}

void TGraphScreenImage::ApplyRebuild(int width, int height) {
    // Decided before canvas_ is reset, while the pointers can still be compared; an engine bound
    // to another canvas keeps it.
    const bool bound = graph_.CanvasI == nullptr || graph_.CanvasI == canvas_.get();
    // The canvas holds a pointer to picture_, so it goes before the picture is replaced.
    canvas_.reset();
    picture_ = NewGraphPicture(width, height);
    canvas_ = std::make_unique<TQPainterCanvas>(&picture_);
    if (bound) graph_.CanvasI = canvas_.get();
    graph_.WidthC = width;
    graph_.HeightC = height;
    resize(width, height);
    update();
}

void TGraphScreenImage::RebuildScreenImage(int width, int height) {
    if (graph_.Busy()) {
        // The drawing under way keeps its picture; the new one follows.
        pendingSize_ = QSize(width, height);
        // While busy this only records a redraw request; the loop in ViewGraph then applies the
        // size and draws again.
        graph_.ViewGraph();
        return;
    }
    pendingSize_.reset();
    ApplyRebuild(width, height);
}

// A picture 800 pixels wide shown 400 wide turns x = 100 into 200. A widget without width or
// height uses a factor of 1.
QPoint TGraphScreenImage::ToPicture(const QPointF& p) const {
    // The picture is stretched over the widget.
    const double sx = width() > 0 ? double(picture_.width()) / width() : 1;
    const double sy = height() > 0 ? double(picture_.height()) / height() : 1;
    return QPoint(static_cast<int>(p.x() * sx), static_cast<int>(p.y() * sy));
}

void TGraphScreenImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(rect(), picture_);
    if (graph_.Drawing) {
        // The rubber band lies over the picture, never in it.
        const double sx = picture_.width() > 0 ? double(width()) / picture_.width() : 1;
        const double sy = picture_.height() > 0 ? double(height()) / picture_.height() : 1;
        const QPoint a(int(graph_.Origin.x * sx), int(graph_.Origin.y * sy));
        const QPoint b(int(graph_.MovePt.x * sx), int(graph_.MovePt.y * sy));
        p.setPen(QPen(Qt::black, 0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(a, b).normalized().adjusted(0, 0, -1, -1));  // edges through both corners
    }
}

void TGraphScreenImage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pt = ToPicture(event->position());
    // The modifiers must equal Ctrl exactly, so Ctrl with Shift, or with a button held, gives the
    // normal read-out.
    const bool ctrlOnly = event->modifiers() == Qt::ControlModifier && event->buttons() == Qt::NoButton;
    graph_.MouseMove(pt.x(), pt.y(), ctrlOnly);
}

void TGraphScreenImage::mousePressEvent(QMouseEvent* event) {
    if (const auto b = ToButton(event->button())) {
        const QPoint pt = ToPicture(event->position());
        graph_.MouseDown(*b, pt.x(), pt.y());
    }
}

void TGraphScreenImage::mouseReleaseEvent(QMouseEvent* event) {
    if (const auto b = ToButton(event->button())) {
        const QPoint pt = ToPicture(event->position());
        graph_.MouseUp(*b, pt.x(), pt.y());
    }
}

}  // namespace zarvik
