#pragma once
// The graph's on-screen image: a picture the engine draws on, shown
// stretched in a widget 2 pixels in from its container's corner. It passes
// the mouse to the engine (read-out, rubber-band zoom, point selection),
// draws the rubber band over the picture while it is dragged, and shows the
// image size and the drawing's progress in the owner's status panels.
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

#include "control_panel/graph/graphex.h"
#include "control_panel/graph/painter_canvas.h"

class QLabel;

namespace zarvik {

class TGraphScreenImage : public QWidget {
    Q_OBJECT
public:
    // Binds the engine to a new picture of this size (its canvas, WidthC and
    // HeightC) inside container.
    TGraphScreenImage(Tgraphex& graph, int width, int height, QWidget* container);
    ~TGraphScreenImage() override;

    // A new picture of this size. Asked for during a drawing, it waits until
    // that drawing ends and is followed by a drawing on the new picture.
    void RebuildScreenImage(int width, int height);

    const QImage& Picture() const { return picture_; }
    // The owner's read-out label and its two status panels (image size,
    // progress); each may be none.
    void SetReadoutLabel(QLabel* label) { readout_ = label; }
    void SetStatusPanels(QLabel* sizePanel, QLabel* progressPanel) {
        sizePanel_ = sizePanel;
        progressPanel_ = progressPanel;
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ApplyRebuild(int width, int height);
    QPoint ToPicture(const QPointF& p) const;

    Tgraphex& graph_;
    QImage picture_;
    std::unique_ptr<TQPainterCanvas> canvas_;
    std::optional<QSize> pendingSize_;
    QLabel* readout_ = nullptr;
    QLabel* sizePanel_ = nullptr;
    QLabel* progressPanel_ = nullptr;
};

}  // namespace zarvik
