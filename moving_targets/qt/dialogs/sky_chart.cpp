/*
 * Paints the selector's sky chart into a QImage. The drawing functions derive centre and radius
 * from the image's size, so the layers line up as long as they go onto one image of unchanged
 * size. DrawSkyChart must come first, because it fills the whole image; dots and the Sun are then
 * laid over it.
 */
#include "moving_targets/qt/dialogs/sky_chart.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

#include "foundations/astro/angle_units.h"
#include "foundations/ephemeris/ephemerids.h"

namespace zarvik {
namespace {

// Takes the colour as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Text centred on (x, y), white on a black box 4 pixels wider on each side.
void DrawChartLabel(QPainter& p, int x, int y, const QString& text) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(7);
    p.setFont(font);
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(text);
    const int h = fm.height();
    const QRect box(x - w / 2 - 4, y - h / 2, w + 8, h);
    p.fillRect(box, Qt::black);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

void DrawSkyChart(QImage& image, const TThorizonData* profile) {
    const auto g = TSkyChartGeometry::ForImage(image.width(), image.height());
    image.fill(Qt::black);
    QPainter p(&image);
    p.setPen(Qt::white);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPoint(g.Mx, g.My), g.Radius, g.Radius);
    p.setPen(Qt::NoPen);
    // Discs go from the largest to the smallest, each covering the middle of the one before, so a
    // thin ring of each shade stays visible. In the opposite order the last, full-size disc would
    // hide the others.
    for (int n = g.Radius; n >= 0; --n) {
        p.setBrush(Rgb(GradientColor(n, g.Radius)));
        p.drawEllipse(QPoint(g.Mx, g.My), n, n);
    }
    QPen dotted(Qt::white);
    dotted.setStyle(Qt::DotLine);
    p.setPen(dotted);
    p.setBrush(Qt::NoBrush);
    // A circle of constant elevation gets cos(elevation) times the chart's radius: with Radius
    // 150, 45° gives 106 and 60° gives 75, so higher elevations lie nearer the centre.
    const int r45 = static_cast<int>(std::lround(std::cos(45.0 * kDegToRad) * g.Radius));
    const int r60 = static_cast<int>(std::lround(std::cos(60.0 * kDegToRad) * g.Radius));
    p.drawEllipse(QPoint(g.Mx, g.My), r45, r45);
    p.drawEllipse(QPoint(g.Mx, g.My), r60, r60);
    p.drawLine(g.Mx - g.Radius, g.My, g.Mx + g.Radius, g.My);
    p.drawLine(g.Mx, g.My - g.Radius, g.Mx, g.My + g.Radius);
    DrawChartLabel(p, g.Mx, g.My - g.Radius, QStringLiteral("N"));
    DrawChartLabel(p, g.Mx, g.My + g.Radius, QStringLiteral("S"));
    DrawChartLabel(p, g.Mx - g.Radius, g.My, QStringLiteral("E"));
    // West is "O" in French; the chart follows the interface language.
    DrawChartLabel(p, g.Mx + g.Radius, g.My, QCoreApplication::translate("TSkyChart", "O"));
    DrawChartLabel(p, g.Mx, g.My - r60, QStringLiteral("60°"));
    DrawChartLabel(p, g.Mx, g.My - r45, QStringLiteral("45°"));
    // The profile is in degrees while SkyChartPoint is given radians. Points are joined in stored
    // order, and the line is not closed back to the first one.
    if (profile && !profile->empty()) {
        QPen line(Qt::white);
        line.setWidth(2);
        p.setPen(line);
        QPolygon poly;
        for (const auto& pt : *profile) {
            const auto [x, y] = SkyChartPoint(g, pt.Az * kDegToRad, pt.El * kDegToRad);
            poly << QPoint(x, y);
        }
        p.drawPolyline(poly);
    }
}

void DrawChartDot(QImage& image, const TChartDot& dot) {
    const auto g = TSkyChartGeometry::ForImage(image.width(), image.height());
    const auto [x, y] = SkyChartPoint(g, dot.Azimuth, dot.Elevation);
    QPainter p(&image);
    const QColor c = dot.Eclipsed ? QColor(128, 0, 0) : QColor(255, 0, 0);
    p.setPen(c);
    p.setBrush(c);
    p.drawEllipse(QPoint(x, y), dot.Radius, dot.Radius);
}

void DrawSunMarker(QImage& image, double azimuth, double elevation) {
    // The negated test also refuses a NaN elevation.
    if (!(elevation > 0.0)) return;
    const auto g = TSkyChartGeometry::ForImage(image.width(), image.height());
    const auto [x, y] = SkyChartPoint(g, azimuth, elevation);
    QPainter p(&image);
    p.setPen(Qt::yellow);
    // Eight rays, one per neighbour direction; (0, 0) is skipped because it has no direction.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy) p.drawLine(x, y, x + 8 * dx, y + 8 * dy);
    p.setBrush(Qt::yellow);
    // Both corners belong to the QRect, so it spans 10 pixels each way, from x - 4 to x + 5.
    p.drawEllipse(QRect(QPoint(x - 4, y - 4), QPoint(x + 5, y + 5)));
}

void DrawSunMarkerAt(QImage& image, TDateTime t, const TSatelliteSite& site) {
    // Nothing is drawn when no position comes back for t.
    if (const auto sun = SunAzimuthElevation(t, site.Longitude, site.Latitude))
        DrawSunMarker(image, sun->Azimuth, sun->Elevation);
}

}  // namespace zarvik
