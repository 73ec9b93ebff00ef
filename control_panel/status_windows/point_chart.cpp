/*
 * Keeps a sliding window of samples and draws them through the graph engine. AddPoint, Clear and
 * the range setters change the stored state and ask for a repaint; paintEvent then calls Render,
 * which refills the engine through FillGraph and draws into an image. The engine's points are
 * rebuilt at each drawing, so samples_ remains the reference.
 */
#include "control_panel/status_windows/point_chart.h"

#include <QPainter>

#include "control_panel/graph/painter_canvas.h"

namespace zarvik {

TPointChart::TPointChart(const QString& Title, const QString& XTitle, const QString& YTitle, QWidget* parent)
    : QWidget(parent), graph_(std::make_unique<Tgraphex>()) {
    Tgraphex& g = *graph_;
    g.SetEx_AxeY(1, true);
    g.Pt_SerieY[1] = 6;  // diamond
    g.Pt_Size[1] = 3;
    g.Pt_thickN[1] = 1;
    g.Pt_linked[1] = false;
    g.Color_SerieY[1] = clGraphBlack;
    g.NameSerAff[1] = false;
    g.Titre = Title.toStdString();
    g.AxeXlabel = XTitle.toStdString();
    g.AxeYlabel = YTitle.toStdString();
    setMinimumSize(300, 180);
}

TPointChart::~TPointChart() = default;

void TPointChart::AddPoint(double X, double Y) {
    // The cut is measured from the sample just added, so X is in seconds and expected to rise:
    // adding one at 2000 drops those before 200.
    samples_.emplace_back(X, Y);
    while (!samples_.empty() && samples_.front().first < X - kKeptSeconds) samples_.pop_front();
    update();
}

void TPointChart::Clear() {
    samples_.clear();
    update();
}

void TPointChart::SetXRange(std::optional<std::pair<double, double>> Range) {
    xRange_ = Range;
    update();
}

void TPointChart::SetYRange(std::optional<std::pair<double, double>> Range) {
    yRange_ = Range;
    update();
}

void TPointChart::FillGraph() {
    Tgraphex& g = *graph_;
    const std::size_t n = samples_.size();
    // k is n over the engine's limit, rounded up: with a limit of 1400, 3000 samples give k = 3,
    // first = 2 and 1000 points, ending on index 2999. With no samples k is 1, so the wrapped n -
    // 1 still gives first = 0.
    const std::size_t k = n <= static_cast<std::size_t>(kGraphMaxPoints)
                              ? 1
                              : (n + kGraphMaxPoints - 1) / static_cast<std::size_t>(kGraphMaxPoints);
    // The newest sample is always among those drawn.
    const std::size_t first = (n - 1) % k;
    const int count = n == 0 ? 0 : static_cast<int>((n - 1 - first) / k + 1);
    g.SetNSerieAxeX(0);
    g.SetNSerieAxeX(count);
    int p = 1;
    for (std::size_t i = first; i < n; i += k, ++p) {
        g.SetValeurSerieX(p, samples_[i].first);
        g.SetValeurSerieY(1, p, samples_[i].second);
    }
    plotted_ = count;
    g.AutoAxeX = !xRange_;
    if (xRange_) {
        g.DebutEchX = xRange_->first;
        g.FinEchX = xRange_->second;
    }
    g.AutoAxeY = !yRange_;
    if (yRange_) {
        g.DebutEchY = yRange_->first;
        g.FinEchY = yRange_->second;
    }
}

QImage TPointChart::Render() {
    QImage picture = NewGraphPicture(std::max(1, width()), std::max(1, height()));
    FillGraph();
    Tgraphex& g = *graph_;
    {
        // The canvas lives in this block alone, so the engine's pointer to it is cleared before it
        // goes.
        TQPainterCanvas canvas(&picture);
        g.CanvasI = &canvas;
        g.WidthC = picture.width();
        g.HeightC = picture.height();
        g.ViewGraph();
        g.CanvasI = nullptr;
    }
    return picture;
}

void TPointChart::paintEvent(QPaintEvent*) {
    const QImage picture = Render();
    QPainter p(this);
    p.drawImage(0, 0, picture);
}

}  // namespace zarvik
