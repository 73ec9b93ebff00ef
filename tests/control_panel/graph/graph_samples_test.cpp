// Sample graphs drawn off screen: each must show its curves, and when
// ZARVIK_GRAPH_SAMPLES names a folder they are saved there as PNG files for
// a person to look at (scripts/screenshots.sh does so).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "control_panel/graph/graph_screen_image.h"
#include "control_panel/graph/graphex.h"
#include "control_panel/graph/painter_canvas.h"

namespace zarvik {
namespace {

// Draws a graph of this size on a picture, as an image file export does.
QImage Render(Tgraphex& g, int width, int height, double pas = 1) {
    // The picture outlives the inner block below. The canvas that draws on it is destroyed at the
    // end of that block, before the picture is returned and its pixels are counted.
    QImage picture = NewGraphPicture(width, height);
    {
        TQPainterCanvas canvas(&picture);
        // The engine borrows a pointer to this local canvas. It has to be set back to null before
        // the block ends, otherwise g, which can be rendered again, would keep a pointer to a
        // destroyed object.
        g.CanvasI = &canvas;
        g.WidthC = width;
        g.HeightC = height;
        // The scale is given twice, as a real number and rounded to a whole one. The default of 1
        // is for pictures at screen size, and the high-resolution copy passes 3.
        g.Pas_1_Pix = pas;
        g._1_Pix = RoundToInt(pas);
        g.ViewGraph();
        g.CanvasI = nullptr;
    }
    return picture;
}

// Counts exact colour matches, so a pixel blended with its background at the edge of a line is not
// counted. The tests therefore compare the result with a low minimum and not with an expected
// total.
int PixelsOf(const QImage& image, TGraphColor colour) {
    const QColor c = TQPainterCanvas::ToQColor(colour);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == c;
    return n;
}

// Without the variable, or with an empty one, nothing is written and the test still stands on its
// other checks. With it, a picture that cannot be saved fails the test.
void Keep(const QImage& image, const char* name) {
    const char* folder = std::getenv("ZARVIK_GRAPH_SAMPLES");
    if (!folder || !*folder) return;
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QString(name) + ".png");
    EXPECT_TRUE(image.save(file)) << file.toStdString();
}

constexpr TGraphColor kGreen = GraphRgb(0, 160, 0);

TEST(GraphSamples, TrackingErrorsWithLegendAndTitles) {
    Tgraphex g;
    const TGraphColor colours[] = {clGraphRed, clGraphBlue, clGraphBlack};
    const char* names[] = {"Erreur totale", "Erreur Axe 1", "Erreur Axe 2"};
    for (int p = 1; p <= 300; ++p) {
        // Time runs from 0.25 to 75 seconds over the 300 points.
        const double t = p * 0.25;
        const double e1 = 3 * std::sin(t / 7) + 0.5 * std::sin(t * 1.3);
        const double e2 = 2 * std::cos(t / 5);
        g.SetValeurSerieX(p, t);
        // Curve 1 is the length of the vector made of the two axis errors, so it is never below
        // zero and never below the size of curve 2 or curve 3 at the same point.
        g.SetValeurSerieY(1, p, std::sqrt(e1 * e1 + e2 * e2));
        g.SetValeurSerieY(2, p, e1);
        g.SetValeurSerieY(3, p, e2);
    }
    // Curves are numbered from 1 while the local arrays start at 0, hence c - 1.
    for (int c = 1; c <= 3; ++c) {
        g.Pt_SerieY[c] = 2;
        g.Pt_Size[c] = 1;
        g.Pt_thickN[c] = 2;
        // Curve 1 keeps separate points, and curves 2 and 3 are joined by lines.
        g.Pt_linked[c] = c > 1;
        g.Color_SerieY[c] = colours[c - 1];
        g.NameSerie[c] = names[c - 1];
        g.NameSerAff[c] = true;
    }
    g.AxeXlabel = "Temps (sec)";
    g.AxeYlabel = "Arcsec";
    g.Titre = "Erreur (arcsec) vs temps ";
    const QImage image = Render(g, 700, 500);
    EXPECT_GT(PixelsOf(image, clGraphRed), 300);
    EXPECT_GT(PixelsOf(image, clGraphBlue), 300);
    Keep(image, "graph_tracking_errors");
}

TEST(GraphSamples, SymbolsErrorBarsTextsAndLastPoint) {
    Tgraphex g;
    for (int c = 1; c <= 7; ++c) {
        for (int p = 1; p <= 8; ++p) {
            g.SetValeurSerieX(p, p);
            // Curves lie 10 apart and swing by at most 3, so they cannot cross: curve 1 stays
            // within 7 to 13 and curve 2 within 17 to 23.
            g.SetValeurSerieY(c, p, c * 10 + 3 * std::sin(p + c));
        }
        // The curve number doubles as the symbol code, so codes 1 to 7 all appear in one picture.
        g.Pt_SerieY[c] = std::uint8_t(c);
        g.Pt_Size[c] = 4;
        g.Color_SerieY[c] = c % 2 ? clGraphBlue : kGreen;
        g.NameSerie[c] = "k" + std::to_string(c);
        g.NameSerAff[c] = true;
    }
    g.SetIncertainty(3, true);
    for (int p = 1; p <= 8; ++p) {
        // The upper bar varies from 2 to 4 (p = 1 gives 3, p = 2 gives 4, p = 3 gives 2) while the
        // lower one stays at 1, so a mix-up of the two sides would show in the picture.
        g.SetValeurSerieIncertaintyP(3, p, 2 + p % 3);
        g.SetValeurSerieIncertaintyM(3, p, 1);
    }
    g.Pt_Labels[5] = true;
    g.SetSerieYLabel(5, 4, "P4");
    g.ShowLastPoint[7] = true;
    g.Pt_linked[6] = true;
    g.AxeXlabel = "Point";
    g.AxeYlabel = "Valeur";
    g.Titre = "Symboles";
    const QImage image = Render(g, 700, 500);
    EXPECT_GT(PixelsOf(image, kGreen), 100);
    EXPECT_GT(PixelsOf(image, clGraphRed), 16);  // the last-point cross and the origin lines
    Keep(image, "graph_symbols");
}

TEST(GraphSamples, ClippedCurveWholeNumberLabelsAndOrigins) {
    Tgraphex g;
    for (int p = 1; p <= 400; ++p) {
        // x runs from -9.95 to 10 and is exactly 0 at p = 200, so the Y axis origin falls inside
        // the picture.
        const double x = (p - 200) / 20.0;
        g.SetValeurSerieX(p, x);
        g.SetValeurSerieY(1, p, 1500 * std::sin(x) + 40 * x * x);
    }
    g.Pt_linked[1] = true;
    g.Pt_thickN[1] = 2;
    g.Color_SerieY[1] = clGraphBlue;
    g.ForceIntegerY = true;
    // The fixed scale is chosen to cut the curve on both sides. Near x = -1.57 it falls to about
    // -1400, below -1200, and at x = 10 it reaches about 3180, above 2500.
    g.AutoAxeY = false;
    g.DebutEchY = -1200;
    g.FinEchY = 2500;
    g.AxeXlabel = "Angle (rad)";
    g.AxeYlabel = "Counts";
    g.Titre = "Echelle fixe";
    const QImage image = Render(g, 579, 330);
    EXPECT_GT(PixelsOf(image, clGraphBlue), 500);
    EXPECT_GT(g.BordureX, 50);  // widened for whole-number labels
    Keep(image, "graph_clipped_integer");
}

TEST(GraphSamples, SixteenCurvesAndAHighResolutionCopy) {
    Tgraphex g;
    for (int c = 1; c <= 16; ++c) {
        for (int p = 1; p <= 1400; ++p) {
            g.SetValeurSerieX(p, p);
            g.SetValeurSerieY(c, p, std::sin(p / 120.0 + c * 0.4) * (1 + c * 0.1));
        }
        g.Pt_linked[c] = true;
        // The components stay within 0 to 255 for all 16 curves. Curve 16, for example, gets red
        // 240, green 8 and blue 848 % 256 = 80.
        g.Color_SerieY[c] = GraphRgb(c * 15, 200 - c * 12, (c * 53) % 256);
    }
    g.Titre = "16 courbes";
    const QImage screen = Render(g, 700, 500);
    Keep(screen, "graph_16_curves");
    // A file export: margins a tenth of the size, pens and fonts scaled.
    g.BordureX = 200;
    g.BordureY = 150;
    g.TicksX = g.TicksY = 30;
    g.FontSizeAxes = 24;
    g.Fontlabels = 21;
    // The same engine is drawn a second time. Render gives it a new canvas, size and scale, while
    // the curves and the title are kept from the first drawing.
    const QImage hires = Render(g, 2000, 1500, 3);
    EXPECT_EQ(hires.size(), QSize(2000, 1500));
    Keep(hires, "graph_16_curves_hires");
}

TEST(GraphSamples, OnScreenMarkerAndRubberBand) {
    Tgraphex g;
    for (int p = 1; p <= 60; ++p) {
        g.SetValeurSerieX(p, p);
        g.SetValeurSerieY(1, p, std::exp(-p / 20.0) * std::cos(p / 4.0));
    }
    g.Pt_SerieY[1] = 3;
    g.Pt_Size[1] = 2;
    g.Pt_linked[1] = true;
    g.Color_SerieY[1] = clGraphBlue;
    g.ShowLastPoint[1] = true;
    g.Titre = "Marqueur et zoom";
    QWidget container;
    // The container is 5 pixels wider and 4 pixels taller than the image, the same allowance the
    // graph window leaves around its picture.
    container.resize(584, 334);
    TGraphScreenImage image(g, 579, 330, &container);
    g.ViewGraph();
    const TPlotMapping m = g.Mapping();
    const int x = int(m.PixelX(20)), y = int(m.PixelY(g.GetValeurSerieY(1, 20)));
    // The click lands 2 pixels right of the point and 1 below it. The marker must still take the
    // point's own column, which shows that the selection snaps to the data and does not use the
    // mouse position.
    g.MouseUp(TGraphMouseButton::Right, x + 2, y + 1);
    EXPECT_EQ(g.XoldS, x);
    g.MouseDown(TGraphMouseButton::Left, 300, 120);
    // The button is not released, so the band is still in place when the widget is grabbed.
    g.MouseMove(420, 220, false);
    const QImage shown = image.grab().toImage();
    EXPECT_EQ(shown.size(), QSize(579, 330));
    Keep(shown, "graph_screen_marker_band");
}

}  // namespace
}  // namespace zarvik
