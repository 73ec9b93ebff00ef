#pragma once
// Tgraphex: the program's own plotting object. It keeps up to 16 curves on
// one abscissa series (TGraphexData) and draws them with a frame, a boxed
// plot area, automatic or fixed scales, power-of-ten ticks with labels, grid
// and origin lines, axis titles, a legend and a title, on whatever canvas it
// is given (the on-screen image, an image file, a printed page). On the
// on-screen image it also gives the cursor read-out, zooms to a dragged
// rectangle and marks the point nearest to a click.
//
// Per-curve settings are arrays indexed by the curve number 1 to 16 (entry
// 0 unused). Main thread only. Nothing runs window events during a drawing;
// a drawing asked for while one runs (from a hook) follows it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "control_panel/graph/graph_canvas.h"
#include "control_panel/graph/graph_layout.h"
#include "control_panel/graph/graph_model.h"

namespace zarvik {

class Tgraphex;

// Told of the point a click selected.
class TNotifySelecGraph {
public:
    virtual ~TNotifySelecGraph() = default;
    // Xg, Yg: the point's pixel column and row; X, Y: its values; Ncurve its
    // curve and Index its stored position.
    virtual void SelecObjet(Tgraphex& Sender, int Xg, int Yg, double X, double Y, int Ncurve, int Index) = 0;
};

// What the engine reaches of the window around it; each may be left empty.
struct TGraphexHooks {
    std::function<void(const std::string&)> ShowReadout;           // the cursor read-out label
    std::function<void(int panel, const std::string&)> ShowStatus;  // status bar panels 0 and 1
    std::function<void()> ShowImageSize;    // status panel 0 gets the on-screen image's size
    std::function<void()> RefreshProgress;  // status bar and picture shown now, without running events
    std::function<void()> HideIndicator;    // the selection indicator
    std::function<void()> ScaleZoomed;      // a rubber-band zoom set the scale ends
    std::function<void()> BeforeDrawing;    // runs before each drawing, outside it
    std::function<void()> PictureChanged;   // a drawing, a marker or the rubber band changed
};

enum class TGraphMouseButton : std::uint8_t { Left, Right, Middle };

class Tgraphex : public TGraphexData {
public:
    Tgraphex();
    virtual ~Tgraphex();
    Tgraphex(const Tgraphex&) = delete;
    Tgraphex& operator=(const Tgraphex&) = delete;

    // ---- Per-curve appearance (index = curve number) ----
    std::array<std::uint8_t, kGraphCurves + 1> Pt_SerieY{};  // symbol kind 0 to 7
    std::array<std::uint8_t, kGraphCurves + 1> Pt_Size{};    // symbol half-size, pixels
    std::array<std::uint8_t, kGraphCurves + 1> Pt_thickN{};  // pen width, pixels
    std::array<bool, kGraphCurves + 1> Pt_linked{};
    std::array<bool, kGraphCurves + 1> Pt_Labels{};
    std::array<TGraphColor, kGraphCurves + 1> Color_SerieY{};
    std::array<std::string, kGraphCurves + 1> NameSerie;
    std::array<bool, kGraphCurves + 1> NameSerAff{};
    std::array<bool, kGraphCurves + 1> ShowLastPoint{};

    // ---- Appearance and scales ----
    int Wborder = 1, Waxes = 1;
    TGraphColor backGroundColor = clGraphWhite;
    TGraphColor Color_border = clGraphBlack, Color_Axes = clGraphBlack;
    TGraphColor Color_Axes_trv = GraphRgb(170, 170, 170), Color_Axes_Or = clGraphRed;
    TGraphColor FontColorAxes = clGraphBlack;
    std::string FontNameAxes = "Arial";
    int FontSizeAxes = 8, Fontlabels = 7;
    std::uint8_t FontStyle = 0;
    int BordureX = 50, BordureY = 50;
    bool AutoAxeX = true, AutoAxeY = true;
    double DebutEchX = 0, FinEchX = 0, DebutEchY = 0, FinEchY = 0;
    bool TraverseX = true, TraverseY = true;
    bool VoirOrX = true, VoirOrY = true;
    int TicksX = 10, TicksY = 10;
    bool LabelXYAuto = true;
    int PuissX = 0, PuissY = 0;
    bool ForceIntegerY = false;
    std::uint8_t TypeAxeXTimeDate = 0;  // 0: numbers, the only kind drawn
    std::string AxeXlabel, AxeYlabel, Titre;

    // ---- Results of the last drawing ----
    int LAxeX = 0, LAxeY = 0;
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, DinX = 0, DinY = 0;
    double EcartX = 0, EcartY = 0;
    double MajorUnitX = 1, MinorUnitX = 0.1, MajorUnitY = 1, MinorUnitY = 0.1;
    int calls = 0;

    // ---- Output binding ----
    TGraphCanvas* CanvasI = nullptr;
    int WidthC = 0, HeightC = 0;
    bool Print_Enabled = false;
    double Pas_1_Pix = 1;  // device pixels per screen pixel
    int _1_Pix = 1;        // Round(Pas_1_Pix), the base pen width
    TGraphexHooks Hooks;

    // ---- Mouse state ----
    bool Drawing = false;  // a zoom rectangle is being dragged
    TGraphPoint Origin, MovePt;
    int XoldS = -1, YoldS = -1;  // the selection marker, -1 when none
    bool NoChxView = false;

    // Draws everything on CanvasI.
    void ViewGraph();
    // True while a drawing runs.
    bool Busy() const { return busy_; }

    TNotifySelecGraph* NotifySelecGraph() const { return FNotifySelecGraph.get(); }
    // Frees the notifier held before and keeps this one.
    void SetNotifySelecGraph(std::unique_ptr<TNotifySelecGraph> notifier);

    // The mappings and plot area of the last drawing.
    TPlotMapping Mapping() const;

    // Mouse on the on-screen image, in image pixels. ctrlOnly: the Ctrl key
    // held with no other key or button.
    void MouseMove(int X, int Y, bool ctrlOnly);
    void MouseDown(TGraphMouseButton button, int X, int Y);
    void MouseUp(TGraphMouseButton button, int X, int Y);
    // The read-out for a cursor position: empty outside the plot area (edges
    // included) and while Print_Enabled is set.
    std::optional<std::string> Readout(int X, int Y, bool ctrlOnly);

    // Symbol of a curve at (x, y); the red cross-hair first when markLast is
    // set and index = count.
    void DrawSymbol(int kind, int p, int width, TGraphColor color, int x, int y, bool markLast, int count,
                    int index);

private:
    void DrawOnce();
    void DrawCurves(const TPlotMapping& m);
    void DrawCurve(const TPlotMapping& m, int c);
    void DrawTicks(const TPlotMapping& m, bool rows);
    void DrawTitlesAndLegend(const TPlotMapping& m);
    void GrowMarginForIntegers();
    void ZoomTo(int x1, int y1, int x2, int y2);
    void SelectNearest(int X, int Y);

    void Pen(TGraphColor color, int width) {
        pen_.color = color;
        pen_.width = width;
    }
    void Stroke(int x1, int y1, int x2, int y2) {
        CanvasI->SetPen(pen_);
        CanvasI->Line(x1, y1, x2, y2);
    }
    int Scaled(double v) const { return RoundToInt(v * Pas_1_Pix); }

    std::unique_ptr<TNotifySelecGraph> FNotifySelecGraph;
    TGraphPen pen_;
    bool busy_ = false;
    bool redrawPending_ = false;
    std::string readoutX_, readoutY_;
};

}  // namespace zarvik
