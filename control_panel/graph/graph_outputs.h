#pragma once
// The graph drawn on other targets than the screen: image files (BMP, JPEG
// at quality 80, GIF), the clipboard, a high-resolution copy and a printed
// page. Each rebinds the engine to the target, draws once and binds it back
// to the screen picture with its own margins, pens and colours.
#include <QImage>

#include <string>

#include "control_panel/graph/graphex.h"

class QPrinter;

namespace zarvik {

// Sizes of an exported image, in pixels, both ends included.
inline constexpr int kExportMinPixels = 100;
inline constexpr int kExportMaxPixels = 3000;

// How a target is drawn: its size, scale and fonts.
struct TGraphTargetBinding {
    int width = 0, height = 0;
    double Pas_1_Pix = 1;
    int _1_Pix = 1;
    int BordureX = 0, BordureY = 0;
    int Wborder = 1, Waxes = 1;
    int TicksX = 10, TicksY = 10;
    int FontSizeAxes = 8, Fontlabels = 7;
    bool printerColours = false;  // white background, black lines
};

// An image file or a copy of width x height: Pas_1_Pix = height / 600
// (the copy passes its own), fonts scaled by it.
TGraphTargetBinding ImageTargetBinding(const Tgraphex& graph, int width, int height, double pas);
// A page of pageWidth x pageHeight printed at scale s (0.02 to 1) of a graph
// whose screen picture is screenHeight high.
TGraphTargetBinding PrinterTargetBinding(int pageWidth, int pageHeight, double s, int screenHeight);

// Draws the graph on a canvas with that binding and restores the screen
// binding afterwards (tick lengths 10, fonts 8 and 7 whatever they were).
void DrawOnTarget(Tgraphex& graph, TGraphCanvas& canvas, const TGraphTargetBinding& binding);

// The graph rendered into a new picture of that size.
QImage RenderGraphImage(Tgraphex& graph, int width, int height);

enum class TGraphFileKind : int { Bmp = 1, Jpeg = 2, Gif = 3 };

// Renders LargX x LargY and writes it to fileName, whole or not at all.
// False with a reason for a size outside 100..3000, a kind other than 1..3
// or a file that cannot be written.
bool SaveOutputTOGraphicFile(Tgraphex& graph, const std::string& fileName, int LargX, int LargY, int WhichFile,
                             std::string& error);

// Encoders of a picture into file bytes; false when encoding fails.
bool EncodeJpeg(const QImage& image, int quality, std::string& bytes);
// Palette of the picture's exact colours when it has at most 256, else a
// fixed 6x7x6 colour cube the pixels are mapped to.
bool EncodeGif(const QImage& image, std::string& bytes);

// The clipboard gets the on-screen picture, or a 2000 x 1500 rendering.
void CopyGraphToClipboard(const QImage& screenPicture);
void CopyGraphHighResolution(Tgraphex& graph);

// Prints the graph on one landscape page at scale percent / 100; used, when
// given, receives the binding the page was drawn with.
bool PrintGraph(Tgraphex& graph, QPrinter& printer, int percent, int screenHeight,
                TGraphTargetBinding* used = nullptr);

}  // namespace zarvik
