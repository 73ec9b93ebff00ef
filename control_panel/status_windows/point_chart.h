#pragma once
// A chart of one point series drawn by the graph engine: black diamonds, no
// legend, automatic or fixed scales. The chart keeps its own samples (the
// engine stores at most 1400 points, fewer than a 30-minute span at the alt-az
// window's 300 ms refresh) and hands the engine one sample in k when there
// are more, so the whole span asked stays on the chart.
#include <QImage>
#include <QWidget>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "control_panel/graph/graphex.h"

namespace zarvik {

class TPointChart : public QWidget {
    Q_OBJECT
public:
    TPointChart(const QString& Title, const QString& XTitle, const QString& YTitle, QWidget* parent = nullptr);
    ~TPointChart() override;

    // Samples older than this many seconds before the newest are dropped.
    static constexpr double kKeptSeconds = 30 * 60;

    void AddPoint(double X, double Y);
    void Clear();
    std::size_t Count() const { return samples_.size(); }
    const std::deque<std::pair<double, double>>& Samples() const { return samples_; }
    // None: automatic.
    void SetXRange(std::optional<std::pair<double, double>> Range);
    void SetYRange(std::optional<std::pair<double, double>> Range);
    std::optional<std::pair<double, double>> XRange() const { return xRange_; }
    std::optional<std::pair<double, double>> YRange() const { return yRange_; }
    // The points handed to the engine at the last drawing.
    int PlottedPoints() const { return plotted_; }

    Tgraphex& Graph() { return *graph_; }
    // The picture as drawn now.
    QImage Render();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void FillGraph();
    std::unique_ptr<Tgraphex> graph_;
    std::deque<std::pair<double, double>> samples_;
    std::optional<std::pair<double, double>> xRange_, yRange_;
    int plotted_ = 0;
};

}  // namespace zarvik
