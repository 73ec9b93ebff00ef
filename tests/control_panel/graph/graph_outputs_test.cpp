// The graph on other targets: image files of the asked size read back, the
// export's scaling, the printer's scale table, a PDF print and the screen
// binding given back afterwards.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <set>

#include <gif_lib.h>

#include "control_panel/graph/graph_outputs.h"
#include "control_panel/graph/painter_canvas.h"

namespace zarvik {
namespace {

// Two curves over 200 points that are drawn differently, curve 1 as a red joined line and curve 2
// with blue point symbols, so an export has both kinds to draw.
void Fill(Tgraphex& g) {
    for (int p = 1; p <= 200; ++p) {
        g.SetValeurSerieX(p, p * 0.1);
        g.SetValeurSerieY(1, p, std::sin(p * 0.05) * 100);
        g.SetValeurSerieY(2, p, std::cos(p * 0.05) * 80);
    }
    g.Pt_linked[1] = true;
    g.Color_SerieY[1] = clGraphRed;
    g.Pt_SerieY[2] = 2;
    g.Pt_Size[2] = 3;
    g.Color_SerieY[2] = clGraphBlue;
    g.Titre = "Export";
    g.AxeXlabel = "Temps (sec)";
    g.AxeYlabel = "Arcsec";
}

// A graph bound to a screen picture as the window binds it.
struct ScreenBound {
    // The canvas is built on the address of picture, so picture must be declared before it. The
    // graph in turn keeps a pointer to the canvas member, so an object of this type must not be
    // copied or moved.
    ScreenBound() : picture(NewGraphPicture(579, 330)), canvas(&picture) {
        Fill(g);
        g.CanvasI = &canvas;
        g.WidthC = 579;
        g.HeightC = 330;
        g.ViewGraph();
    }
    Tgraphex g;
    QImage picture;
    TQPainterCanvas canvas;
};

// The state an export or print has to leave behind: the screen canvas with its size, a pixel step
// of 1 and the usual margins, ticks and fonts.
void ExpectScreenBinding(const ScreenBound& s) {
    EXPECT_EQ(s.g.CanvasI, &s.canvas);
    EXPECT_EQ(s.g.WidthC, 579);
    EXPECT_EQ(s.g.HeightC, 330);
    EXPECT_EQ(s.g.Pas_1_Pix, 1);
    EXPECT_EQ(s.g._1_Pix, 1);
    EXPECT_FALSE(s.g.Print_Enabled);
    EXPECT_EQ(s.g.BordureX, 50);
    EXPECT_EQ(s.g.BordureY, 50);
    EXPECT_EQ(s.g.TicksX, 10);
    EXPECT_EQ(s.g.TicksY, 10);
    EXPECT_EQ(s.g.FontSizeAxes, 8);
    EXPECT_EQ(s.g.Fontlabels, 7);
}

TEST(GraphOutputs, ExportScalingOf700By500) {
    Tgraphex g;
    // The factor is 500 / 600, about 0.8333. Ticks of 10 become 8.33 and round to 8, and the label
    // font 7 becomes 5.83 and rounds to 6. The margins come out at a tenth of the image, 70 and
    // 50.
    const TGraphTargetBinding b = ImageTargetBinding(g, 700, 500, 500 / 600.0);
    EXPECT_NEAR(b.Pas_1_Pix, 0.8333, 1e-4);
    EXPECT_EQ(b._1_Pix, 1);
    EXPECT_EQ(b.BordureX, 70);
    EXPECT_EQ(b.BordureY, 50);
    EXPECT_EQ(b.TicksX, 8);
    EXPECT_EQ(b.Waxes, 1);
    EXPECT_EQ(b.FontSizeAxes, 7);  // Round(8 * 0.8333)
    EXPECT_EQ(b.Fontlabels, 6);
}

TEST(GraphOutputs, PrinterScaleTable) {
    struct Case {
        int percent, axes, labels;
    };
    // Font sizes do not simply follow the percentage: 50 and 75 share the screen sizes 8 and 7,
    // while smaller prints go down to 3 and then 1.
    for (const Case c : {Case{25, 3, 3}, Case{50, 8, 7}, Case{75, 8, 7}, Case{10, 1, 1}}) {
        const TGraphTargetBinding b = PrinterTargetBinding(13200, 10200, c.percent / 100.0, 330);
        EXPECT_EQ(b.FontSizeAxes, c.axes) << c.percent;
        EXPECT_EQ(b.Fontlabels, c.labels) << c.percent;
        EXPECT_EQ(b.width, RoundToInt(13200 * c.percent / 100.0));
        // The pixel step compares the printed height with the screen height of 330 and halves it:
        // at 50 percent, 0.5 * 10200 / 330 * 0.5 is about 7.73.
        EXPECT_NEAR(b.Pas_1_Pix, c.percent / 100.0 * 10200 / 330 * 0.5, 1e-9);
        EXPECT_TRUE(b.printerColours);
    }
}

TEST(GraphOutputs, FilesReadBackAtTheirSizeAndTheScreenBindingReturns) {
    QTemporaryDir dir;
    ScreenBound s;
    s.g.FontSizeAxes = 12;  // a font the user chose; the export resets it
    const struct {
        int kind;
        const char* name;
        const char* format;
    } files[] = {{1, "g.bmp", "BMP"}, {2, "g.jpg", "JPEG"}, {3, "g.gif", "GIF"}};
    for (const auto& f : files) {
        const std::string path = QDir(dir.path()).filePath(f.name).toStdString();
        std::string error;
        ASSERT_TRUE(SaveOutputTOGraphicFile(s.g, path, 700, 500, f.kind, error)) << error;
        QImage back;
        // The format is named explicitly, so the file must really hold that format and not just
        // carry its extension.
        ASSERT_TRUE(back.load(QString::fromStdString(path), f.format)) << f.name;
        EXPECT_EQ(back.size(), QSize(700, 500)) << f.name;
        // Checked after every file, since the next export starts from the binding the previous one
        // gave back.
        ExpectScreenBinding(s);
    }
    QFile jpeg(QDir(dir.path()).filePath("g.jpg"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_TRUE(jpeg.readAll().startsWith("\xFF\xD8"));
}

TEST(GraphOutputs, SizesOutsideTheLimitsAreRefused) {
    QTemporaryDir dir;
    ScreenBound s;
    // 99 and 3001 are one step outside the limits, and 100 by 3000 below is accepted, so both
    // limits are inclusive. A refusal gives a reason and leaves no file.
    for (const auto& [w, h] : {std::pair{99, 500}, std::pair{700, 3001}, std::pair{-5, 500}, std::pair{100000, 100000}}) {
        const std::string path = QDir(dir.path()).filePath("big.bmp").toStdString();
        std::string error;
        EXPECT_FALSE(SaveOutputTOGraphicFile(s.g, path, w, h, 1, error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    }
    std::string error;
    EXPECT_TRUE(SaveOutputTOGraphicFile(s.g, QDir(dir.path()).filePath("min.bmp").toStdString(), 100, 3000, 1, error));
}

// Reads a GIF back through giflib and turns its first image into pixels, row after row. It relies
// on a global colour table and on an image that fills the whole screen area, because it looks up w
// * h indices in that table.
std::vector<QRgb> DecodeGif(const std::string& path, int& w, int& h) {
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    EXPECT_NE(gif, nullptr);
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    w = gif->SWidth, h = gif->SHeight;
    const ColorMapObject* map = gif->SColorMap;
    std::vector<QRgb> out;
    const SavedImage& im = gif->SavedImages[0];
    for (int i = 0; i < w * h; ++i) {
        const GifColorType c = map->Colors[im.RasterBits[i]];
        // qRgb gives full alpha, which comparisons with a source pixel have to allow for.
        out.push_back(qRgb(c.Red, c.Green, c.Blue));
    }
    // Closing frees the colour table and the raster, so the pixels have been copied out before.
    DGifCloseFile(gif, &err);
    return out;
}

TEST(GraphOutputs, GifKeepsExactColoursAndFallsBackToACube) {
    QTemporaryDir dir;
    // Few colours: every pixel comes back exactly.
    QImage few(120, 100, QImage::Format_RGB32);
    few.fill(QColor(170, 170, 170));
    // With the grey background, this red line and one nearly black pixel, the image has three
    // colours, which fit a GIF table of 256 entries without loss.
    for (int x = 0; x < 120; ++x) few.setPixel(x, 50, qRgb(255, 0, 0));
    few.setPixel(3, 3, qRgb(1, 2, 3));
    std::string bytes;
    ASSERT_TRUE(EncodeGif(few, bytes));
    const std::string a = QDir(dir.path()).filePath("few.gif").toStdString();
    {
        // The inner block closes the file, so its bytes are on disk before giflib opens it by
        // name.
        QFile f(QString::fromStdString(a));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    int w = 0, h = 0;
    const auto px = DecodeGif(a, w, h);
    ASSERT_EQ(w, 120);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(px[static_cast<std::size_t>(y * w + x)], few.pixel(x, y) | 0xFF000000u);

    // A gradient of 300 x 100 colours: mapped to the cube, close to the source.
    QImage many(300, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) many.setPixel(x, y, qRgb(x * 255 / 299, y * 255 / 99, 128));
    ASSERT_TRUE(EncodeGif(many, bytes));
    const std::string b = QDir(dir.path()).filePath("many.gif").toStdString();
    {
        QFile f(QString::fromStdString(b));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    const auto cube = DecodeGif(b, w, h);
    // Checks a sample of the pixels, every 7th row and 11th column.
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 11) {
            const QRgb s = many.pixel(x, y), d = cube[static_cast<std::size_t>(y * w + x)];
            // The tolerances are half a step rounded up: 26 fits six levels 51 apart, and 22 fits
            // seven levels 42.5 apart. Such a cube has 6 * 7 * 6 = 252 colours, within the 256 a
            // GIF table can hold.
            EXPECT_LE(std::abs(qRed(s) - qRed(d)), 26);
            EXPECT_LE(std::abs(qGreen(s) - qGreen(d)), 22);
            EXPECT_LE(std::abs(qBlue(s) - qBlue(d)), 26);
        }
}

TEST(GraphOutputs, PrintsToPdfAndGivesBackColours) {
    QTemporaryDir dir;
    ScreenBound s;
    // Colours unlike the defaults, since printing uses colours of its own and the checks below
    // must show that the user's come back.
    s.g.backGroundColor = GraphRgb(0, 0, 64);
    s.g.Color_Axes = GraphRgb(255, 255, 0);
    const std::map<int, std::pair<int, int>> fonts{{25, {3, 3}}, {50, {8, 7}}, {75, {8, 7}}};
    for (const auto& [percent, sizes] : fonts) {
        const QString path = QDir(dir.path()).filePath(QString("p%1.pdf").arg(percent));
        // A new printer for every percentage, because the output file belongs to the printer
        // object.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        TGraphTargetBinding used;
        // The last argument receives the binding used for printing, which can no longer be read
        // from the graph once the screen binding is back.
        ASSERT_TRUE(PrintGraph(s.g, printer, percent, 330, &used));
        EXPECT_EQ(std::pair(used.FontSizeAxes, used.Fontlabels), sizes) << percent;
        // The expected width comes from the printer itself, as the page size in pixels depends on
        // its resolution.
        EXPECT_EQ(used.width, RoundToInt(printer.width() * percent / 100.0));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // A PDF file starts with these four characters, so the print has really produced one.
        EXPECT_TRUE(f.readAll().startsWith("%PDF")) << percent;
        EXPECT_EQ(s.g.backGroundColor, GraphRgb(0, 0, 64));
        EXPECT_EQ(s.g.Color_Axes, GraphRgb(255, 255, 0));
        ExpectScreenBinding(s);
    }
}

}  // namespace
}  // namespace zarvik
