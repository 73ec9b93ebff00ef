/*
 * Draws a graph onto an image or a printer page instead of the screen, and turns images into file
 * bytes or clipboard content. Each output first works out a TGraphTargetBinding with sizes fit for
 * the target, then DrawOnTarget lends these to the graph, calls ViewGraph and puts the screen's
 * settings back. The graph object itself is changed meanwhile, so it must not be used for the
 * screen until DrawOnTarget returns. File export renders and encodes in memory before it writes to
 * disk.
 */
#include "control_panel/graph/graph_outputs.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <csetjmp>
#include <cstdio>
#include <map>

#include <gif_lib.h>
#include <jpeglib.h>

#include "control_panel/graph/graph_data_file.h"
#include "control_panel/graph/graph_form_text.h"
#include "foundations/helpers/whole_file.h"
#include "control_panel/graph/painter_canvas.h"

namespace zarvik {
namespace {

// What a target drawing changes and gives back afterwards.
struct TScreenBinding {
    // Borrowed pointer, put back after the drawing and not owned here.
    TGraphCanvas* canvas;
    int WidthC, HeightC, BordureX, BordureY, Wborder, Waxes;
    TGraphColor background, border, axes, grid, origin;
    TGraphexHooks hooks;
};

TScreenBinding Capture(const Tgraphex& g) {
    // The values are matched by position, so their order must follow the fields of TScreenBinding.
    return {g.CanvasI, g.WidthC, g.HeightC, g.BordureX, g.BordureY, g.Wborder, g.Waxes,
            g.backGroundColor, g.Color_border, g.Color_Axes, g.Color_Axes_trv, g.Color_Axes_Or, g.Hooks};
}

// Canvas, sizes, line widths and hooks return to their captured values, while the pixel units,
// tick lengths and font sizes go to fixed screen values. Colours are written back only if they
// were replaced.
void Restore(Tgraphex& g, const TScreenBinding& s, bool colours) {
    g.CanvasI = s.canvas;
    g.WidthC = s.WidthC;
    g.HeightC = s.HeightC;
    g.Pas_1_Pix = 1;
    g._1_Pix = 1;
    g.Print_Enabled = false;
    g.BordureX = s.BordureX;
    g.BordureY = s.BordureY;
    g.Wborder = s.Wborder;
    g.Waxes = s.Waxes;
    if (colours) {
        g.backGroundColor = s.background;
        g.Color_border = s.border;
        g.Color_Axes = s.axes;
        g.Color_Axes_trv = s.grid;
        g.Color_Axes_Or = s.origin;
    }
    g.TicksX = g.TicksY = 10;
    g.FontSizeAxes = 8;
    g.Fontlabels = 7;
    g.Hooks = s.hooks;
}

// libjpeg knows only the base part; it must stay the first member so that JpegErrorExit can cast
// the pointer back to the whole struct.
struct TJpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info) {
    auto* e = reinterpret_cast<TJpegError*>(info->err);
    // libjpeg does not allow its error_exit to return, so control jumps back to the setjmp in
    // EncodeJpeg.
    std::longjmp(e->jump, 1);
}

int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::string*>(gif->UserData);
    out->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    // giflib takes any count other than the requested length as a write error.
    return length;
}

}  // namespace

// Scales the screen's measures by pas, the size of one screen pixel on the image. With pas 2.5 the
// line unit is 2 (a tie goes to the even number), ticks are 25 long and a font of 8 becomes 20. It
// reads the graph's current font sizes, so it must run before DrawOnTarget replaces them.
TGraphTargetBinding ImageTargetBinding(const Tgraphex& graph, int width, int height, double pas) {
    TGraphTargetBinding b;
    b.width = width;
    b.height = height;
    b.Pas_1_Pix = pas;
    b._1_Pix = RoundToInt(pas);
    b.BordureX = width / 10;
    b.BordureY = height / 10;
    b.Wborder = RoundToInt(0.5 * b._1_Pix);
    b.Waxes = b._1_Pix;
    b.TicksX = b.TicksY = RoundToInt(10 * pas);
    b.FontSizeAxes = RoundToInt(graph.FontSizeAxes * pas);
    b.Fontlabels = RoundToInt(graph.Fontlabels * pas);
    return b;
}

TGraphTargetBinding PrinterTargetBinding(int pageWidth, int pageHeight, double s, int screenHeight) {
    TGraphTargetBinding b;
    b.width = RoundToInt(pageWidth * s);
    b.height = RoundToInt(pageHeight * s);
    // Half the ratio of printed height to screen height: a page of 4800 at s = 0.5 on a screen of
    // 600 gives 2. The max keeps a screen height of 0 from dividing.
    b.Pas_1_Pix = s * pageHeight / std::max(1, screenHeight) * 0.5;
    b._1_Pix = RoundToInt(b.Pas_1_Pix);
    b.BordureX = b.width / 10;
    b.BordureY = b.height / 10;
    b.Wborder = RoundToInt(0.5 * b._1_Pix);
    b.Waxes = b._1_Pix;
    b.TicksX = b.TicksY = RoundToInt(10 * b.Pas_1_Pix);
    // Small prints get fonts that shrink with s: 0.25 gives 3.4, rounded to 3, and 2.975, also 3.
    // At 0.5 the second rule already yields the full 8 and 7.
    if (s < 0.3) {
        b.FontSizeAxes = RoundToInt(8 * s * 1.7);
        b.Fontlabels = RoundToInt(7 * s * 1.7);
    } else if (s < 0.6) {
        b.FontSizeAxes = RoundToInt(8 * s * 2);
        b.Fontlabels = RoundToInt(7 * s * 2);
    } else {
        b.FontSizeAxes = 8;
        b.Fontlabels = 7;
    }
    b.printerColours = true;
    return b;
}

void DrawOnTarget(Tgraphex& graph, TGraphCanvas& canvas, const TGraphTargetBinding& b) {
    // Taken before the first assignment, as the fields below are overwritten in place.
    const TScreenBinding saved = Capture(graph);
    graph.CanvasI = &canvas;
    graph.Print_Enabled = true;
    graph.WidthC = b.width;
    graph.HeightC = b.height;
    graph.Pas_1_Pix = b.Pas_1_Pix;
    graph._1_Pix = b._1_Pix;
    graph.BordureX = b.BordureX;
    graph.BordureY = b.BordureY;
    graph.Wborder = b.Wborder;
    graph.Waxes = b.Waxes;
    graph.TicksX = b.TicksX;
    graph.TicksY = b.TicksY;
    graph.FontSizeAxes = b.FontSizeAxes;
    graph.Fontlabels = b.Fontlabels;
    if (b.printerColours) {
        // Only these five colours are replaced, and Restore gets the same flag to know it must
        // give them back.
        graph.backGroundColor = clGraphWhite;
        graph.Color_border = graph.Color_Axes = graph.Color_Axes_trv = graph.Color_Axes_Or = clGraphBlack;
    }
    // The screen's read-out, status and indicator stay as they are.
    graph.Hooks = TGraphexHooks{};
    try {
        graph.ViewGraph();
    } catch (...) {
        // ViewGraph may throw; without this the graph would keep a pointer to a canvas that its
        // owner is about to destroy.
        Restore(graph, saved, b.printerColours);
        throw;
    }
    Restore(graph, saved, b.printerColours);
}

QImage RenderGraphImage(Tgraphex& graph, int width, int height) {
    // The inner block ends the canvas's life before the image is handed on. A height of 600 counts
    // as screen size, so 1500 rows give a pas of 2.5.
    QImage image = NewGraphPicture(width, height);
    {
        TQPainterCanvas canvas(&image);
        DrawOnTarget(graph, canvas, ImageTargetBinding(graph, width, height, height / 600.0));
    }
    return image;
}

bool EncodeJpeg(const QImage& source, int quality, std::string& bytes) {
    // RGB888 stores red, green and blue as three bytes a pixel, the layout announced to libjpeg
    // below. The copy is made before setjmp, so a jump back does not skip its destructor.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    TJpegError err{};
    // jpeg_std_error fills in all handlers, so the own error_exit has to be set after it.
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = JpegErrorExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Returns 0 at first and 1 when JpegErrorExit jumps here. It must come before the first
    // libjpeg call that can fail.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, which is why it is set first; they would also
    // overwrite a quality chosen earlier.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rows are fetched one by one because QImage pads each line to a multiple of four bytes.
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Buffer and size are final only after jpeg_finish_compress has flushed the output.
    bytes.assign(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return true;
}

// Uses the image's own colours when there are at most 256, otherwise a fixed cube of 252 without
// dithering. The bytes are complete only when true is returned.
bool EncodeGif(const QImage& source, std::string& bytes) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    std::map<QRgb, int> exact;
    // Counting stops at the 257th colour, which is enough to know that the exact table will not
    // do. The mask drops the unused top byte so that equal colours share a key.
    for (int y = 0; y < h && exact.size() <= 256; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w && exact.size() <= 256; ++x) exact.emplace(line[x] & 0xFFFFFF, 0);
    }
    GifColorType colours[256]{};
    const bool useExact = exact.size() <= 256;
    if (useExact) {
        int i = 0;
        for (auto& [rgb, index] : exact) {
            index = i;
            colours[i] = GifColorType{static_cast<GifByteType>(qRed(rgb)), static_cast<GifByteType>(qGreen(rgb)),
                                      static_cast<GifByteType>(qBlue(rgb))};
            ++i;
        }
    } else {
        // 6 reds, 7 greens, 6 blues.
        int i = 0;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 7; ++g)
                for (int b = 0; b < 6; ++b)
                    colours[i++] = GifColorType{static_cast<GifByteType>(r * 255 / 5), static_cast<GifByteType>(g * 255 / 6),
                                                static_cast<GifByteType>(b * 255 / 5)};
    }
    const auto cubeIndex = [](QRgb rgb) {
        // Adding 127 before dividing by 255 rounds to the nearest level: a red of 128 gives 767 /
        // 255 = 3. The index follows the loop order above, with white at (5 * 7 + 6) * 6 + 5 =
        // 251.
        const int r = (qRed(rgb) * 5 + 127) / 255, g = (qGreen(rgb) * 6 + 127) / 255, b = (qBlue(rgb) * 5 + 127) / 255;
        return (r * 7 + g) * 6 + b;
    };

    bytes.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, GifWrite, &error);
    if (!gif) return false;
    // giflib wants a power of two as the colour count, so the whole table goes in and unused
    // entries stay black.
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = map && EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<std::size_t>(w));
    for (int y = 0; ok && y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb rgb = line[x] & 0xFFFFFF;
            // With the exact table every pixel's colour was entered during the count, so the
            // lookup finds its index and adds nothing.
            row[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(useExact ? exact[rgb] : cubeIndex(rgb));
        }
        ok = EGifPutLine(gif, row.data(), w) == GIF_OK;
    }
    // Closing writes the end of the file and can fail as well, so it counts towards the result; it
    // runs after an earlier error too, to release the handle.
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    GifFreeMapObject(map);
    return ok;
}

// Size and format are checked before the costly rendering. The target file is touched only once
// encoding has succeeded, so a failure before that leaves an existing file as it was.
bool SaveOutputTOGraphicFile(Tgraphex& graph, const std::string& fileName, int LargX, int LargY, int WhichFile,
                             std::string& error) {
    if (LargX < kExportMinPixels || LargX > kExportMaxPixels || LargY < kExportMinPixels || LargY > kExportMaxPixels) {
        // The limits are spelled out in the text and must be changed together with the two
        // constants.
        error = FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Taille d'image hors limites (100 à 3000 pixels) !"));
        return false;
    }
    if (WhichFile < 1 || WhichFile > 3) {
        error = "?";
        return false;
    }
    const QImage image = RenderGraphImage(graph, LargX, LargY);
    std::string bytes;
    bool encoded = false;
    switch (static_cast<TGraphFileKind>(WhichFile)) {
        case TGraphFileKind::Bmp: {
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            encoded = image.save(&buffer, "BMP");
            bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
            break;
        }
        case TGraphFileKind::Jpeg: encoded = EncodeJpeg(image, 80, bytes); break;
        case TGraphFileKind::Gif: encoded = EncodeGif(image, bytes); break;
    }
    if (!encoded) {
        error = FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Impossible de coder l'image"));
        return false;
    }
    return WriteWholeFile(fileName, bytes, error);
}

void CopyGraphToClipboard(const QImage& screenPicture) { QApplication::clipboard()->setImage(screenPicture); }

void CopyGraphHighResolution(Tgraphex& graph) {
    const int w = 2000, h = 1500;
    QImage image = NewGraphPicture(w, h);
    {
        TQPainterCanvas canvas(&image);
        // The scale follows the window's present height rather than a fixed 600, so the copy keeps
        // the proportions seen on screen: a height of 500 gives 3. HeightC is read here before
        // DrawOnTarget overwrites it.
        DrawOnTarget(graph, canvas, ImageTargetBinding(graph, w, h, double(h) / std::max(1, graph.HeightC)));
    }
    QApplication::clipboard()->setImage(image);
}

bool PrintGraph(Tgraphex& graph, QPrinter& printer, int percent, int screenHeight, TGraphTargetBinding* used) {
    // Must precede the reading of width and height below, which are those of the turned page.
    printer.setPageOrientation(QPageLayout::Landscape);
    const double s = percent / 100.0;
    TQPainterCanvas canvas(&printer);  // begins the document at its first figure
    const TGraphTargetBinding b = PrinterTargetBinding(printer.width(), printer.height(), s, screenHeight);
    // Handed out before drawing, so the caller has the sizes even if the drawing throws.
    if (used) *used = b;
    DrawOnTarget(graph, canvas, b);
    canvas.EndDrawing();
    return true;
}

}  // namespace zarvik
