// The on-screen image: placement, read-out, rubber-band zoom, the selection
// marker, status texts and a resize asked for during a drawing.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <cmath>

#include "control_panel/graph/graph_screen_image.h"

namespace zarvik {
namespace {

class Notifier : public TNotifySelecGraph {
public:
    // The counter is a local of the test, whereas the notifier belongs to the graph of the fixture
    // and lives longer. No point may be selected once the test body has returned.
    explicit Notifier(int& count) : count_(count) {}
    void SelecObjet(Tgraphex&, int, int, double, double, int, int) override { ++count_; }

private:
    int& count_;
};

class GraphScreenImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(800, 600);
        container = new QWidget(&window);
        container->setGeometry(0, 0, 720, 520);
        image = new TGraphScreenImage(graph, 700, 500, container);
        readout = new QLabel(&window);
        sizePanel = new QLabel(&window);
        progressPanel = new QLabel(&window);
        image->SetReadoutLabel(readout);
        image->SetStatusPanels(sizePanel, progressPanel);
        window.show();
        for (int i = 0; i < 1400; ++i) {
            // Two samples per pixel column of the 700 pixel picture.
            graph.SetValeurSerieX(i + 1, i / 140.0);                // 0 .. 9.99
            graph.SetValeurSerieY(1, i + 1, 50 + 50 * std::sin(i / 100.0));
        }
        graph.Pt_linked[1] = true;
        graph.Color_SerieY[1] = clGraphBlue;
        // With fixed scales the expected numbers can be worked out by hand. The plot area runs
        // from 50 to 650 across and from 50 to 450 down, which gives 60 pixels per X unit and 4
        // pixels per Y unit.
        graph.AutoAxeX = graph.AutoAxeY = false;
        graph.DebutEchX = 0, graph.FinEchX = 10, graph.DebutEchY = 0, graph.FinEchY = 100;
    }

    void SendMove(QPoint p, Qt::KeyboardModifiers mods) {
        // The event is built by hand because QTest::mouseMove takes no keyboard modifiers.
        // sendEvent delivers it at once, so the read-out can be checked on the next line. It
        // reports no button held, even when it stands for part of a drag.
        QMouseEvent e(QEvent::MouseMove, QPointF(p), image->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                      mods);
        QCoreApplication::sendEvent(image, &e);
    }

    // Members are destroyed in reverse order, so the window and the image inside it go before the
    // graph they refer to. Keep the graph declared first.
    Tgraphex graph;
    QWidget window;
    QWidget* container = nullptr;
    TGraphScreenImage* image = nullptr;
    QLabel* readout = nullptr;
    QLabel* sizePanel = nullptr;
    QLabel* progressPanel = nullptr;
};

TEST_F(GraphScreenImageTest, TheImageSits2PixelsInAndBindsTheEngine) {
    EXPECT_EQ(image->pos(), QPoint(2, 2));
    EXPECT_EQ(image->size(), QSize(700, 500));
    EXPECT_EQ(graph.WidthC, 700);
    EXPECT_EQ(graph.HeightC, 500);
    EXPECT_NE(graph.CanvasI, nullptr);
    graph.ViewGraph();
    EXPECT_EQ(sizePanel->text(), "700x500");
    EXPECT_EQ(progressPanel->text(), "71%");
    // Drawn: the frame is black, the plot area shows the blue curve.
    const QImage& pic = image->Picture();
    EXPECT_EQ(pic.pixelColor(1, 250), QColor(Qt::black));
    int blue = 0;
    for (int x = 50; x <= 650; ++x)
        for (int y = 50; y <= 450; ++y) blue += pic.pixelColor(x, y) == QColor(Qt::blue);
    // The search covers 601 columns, so the threshold asks for about one blue pixel per column, as
    // a joined curve gives.
    EXPECT_GT(blue, 600);

    // No drawing is under way here, so the new size takes effect before the call returns. The last
    // test covers the other case.
    image->RebuildScreenImage(400, 300);
    EXPECT_EQ(graph.WidthC, 400);
    EXPECT_EQ(image->Picture().size(), QSize(400, 300));
}

TEST_F(GraphScreenImageTest, ReadoutInDataUnitsOrPixelsWithCtrl) {
    graph.ViewGraph();
    SendMove({350, 250}, Qt::NoModifier);
    // Pixel 350 gives (350 - 50) / 60 = 5, and pixel 250 gives (450 - 250) / 4 = 50, counted
    // upwards from the bottom edge.
    EXPECT_EQ(readout->text(), "X= 5 Y= 50");
    SendMove({351, 250}, Qt::ControlModifier);
    EXPECT_EQ(readout->text(), "X= 351 Y= 250");
    SendMove({351, 250}, Qt::ControlModifier | Qt::ShiftModifier);  // not Ctrl alone
    EXPECT_EQ(readout->text().left(6), "X= 5.0");
}

TEST_F(GraphScreenImageTest, TheRubberBandStaysOutOfThePictureAndZooms) {
    graph.ViewGraph();
    // copy() duplicates the pixels, so later drawing on the image's picture cannot reach the
    // reference.
    const QImage before = image->Picture().copy();
    QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    SendMove({300, 200}, Qt::NoModifier);
    EXPECT_TRUE(graph.Drawing);
    EXPECT_EQ(image->Picture(), before);
    const QImage shown = image->grab().toImage();
    int band = 0;  // the band's bottom edge is shown over the picture
    for (int x = 200; x <= 300; ++x) band += shown.pixelColor(x, 200) != before.pixelColor(x, 200);
    // The edge crosses 101 columns. The low threshold leaves room for gaps in the line and for
    // places where it has the colour of the picture below.
    EXPECT_GT(band, 20);
    QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_FALSE(graph.Drawing);
    // The corners turn into scales: (200 - 50) / 60 = 2.5 and (300 - 50) / 60 = 12.5 / 3. In Y the
    // lower corner gives the start, (450 - 200) / 4 = 62.5, and the upper one the end, (450 - 100)
    // / 4 = 87.5.
    EXPECT_DOUBLE_EQ(graph.DebutEchX, 2.5);
    EXPECT_DOUBLE_EQ(graph.FinEchX, 12.5 / 3);
    EXPECT_DOUBLE_EQ(graph.DebutEchY, 62.5);
    EXPECT_DOUBLE_EQ(graph.FinEchY, 87.5);
}

TEST_F(GraphScreenImageTest, TheSelectionMarkerGoesWithTheNextDrawing) {
    int selected = 0;
    graph.SetNotifySelecGraph(std::make_unique<Notifier>(selected));
    graph.ViewGraph();
    const QImage before = image->Picture().copy();
    const TPlotMapping m = graph.Mapping();
    const QPoint p(int(m.PixelX(graph.GetValeurSerieX(300))), int(m.PixelY(graph.GetValeurSerieY(1, 300))));
    QTest::mouseClick(image, Qt::RightButton, Qt::NoModifier, p);
    EXPECT_EQ(selected, 1);
    // A square of 13 pixels centred exactly on the marker, with 6 pixels on either side, so
    // a.center() below is the first marker's position.
    const QRect a(graph.XoldS - 6, graph.YoldS - 6, 13, 13);
    EXPECT_NE(image->Picture().copy(a), before.copy(a));
    // The next selection erases the first marker by drawing it again.
    QTest::mouseClick(image, Qt::RightButton, Qt::NoModifier,
                      QPoint(int(m.PixelX(graph.GetValeurSerieX(1000))), int(m.PixelY(graph.GetValeurSerieY(1, 1000)))));
    EXPECT_EQ(selected, 2);
    // A precondition of the next check. If the two markers are more than 30 apart in total, they
    // differ by at least 16 on one axis, so the second cannot touch the same 13 pixel square.
    EXPECT_GT((QPoint(graph.XoldS, graph.YoldS) - a.center()).manhattanLength(), 30);
    EXPECT_EQ(image->Picture().copy(a), before.copy(a));
    EXPECT_NE(image->Picture(), before);
    graph.ViewGraph();
    // -1 stands for no marker. The full redraw removes it from the picture too, which again equals
    // the first one.
    EXPECT_EQ(graph.XoldS, -1);
    EXPECT_EQ(image->Picture(), before);
}

TEST_F(GraphScreenImageTest, AResizeAskedDuringADrawingWaitsForItsEnd) {
    // The image's own hook is kept and called from the replacement, so the progress display goes
    // on working. The replacement refers to locals of this test and must not be called after it
    // ends.
    auto progress = graph.Hooks.RefreshProgress;
    bool asked = false;
    int widthDuringDrawing = 0;
    graph.Hooks.RefreshProgress = [&] {
        progress();
        // The second drawing calls this hook as well. Without the flag it would ask for another
        // resize and overwrite the width noted during the first drawing.
        if (asked) return;
        asked = true;
        image->RebuildScreenImage(300, 200);
        widthDuringDrawing = graph.WidthC;
    };
    graph.ViewGraph();
    EXPECT_EQ(widthDuringDrawing, 700);  // the drawing kept its picture
    EXPECT_EQ(graph.calls, 2);           // and the new picture was drawn after it
    EXPECT_EQ(graph.WidthC, 300);
    EXPECT_EQ(image->Picture().size(), QSize(300, 200));
    EXPECT_EQ(image->Picture().pixelColor(1, 100), QColor(Qt::black));
}

}  // namespace
}  // namespace zarvik
