/*
 * Builds and runs the plotting window: a picture panel above a collapsible strip of setting pages
 * and a status bar, around one Tgraphex engine that the window owns. Controls write straight into
 * the engine's public fields and then ask for a redraw; the reverse path copies engine values into
 * the controls under flags that keep their handlers quiet. The engine's NoChxView flag decides
 * whether many of the changes draw at once or stay undrawn. Construction depends on its order:
 * pages first, then engine, picture, layout, values and hooks. Loading, saving, printing and curve
 * maths go to helper functions that work on the engine.
 */
#include "control_panel/graph/graphex_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <typeinfo>

#include "entry_controls/number_text.h"
#include "control_panel/graph/curve_operations.h"
#include "control_panel/graph/graph_form_text.h"
#include "control_panel/graph/graph_layout.h"
#include "control_panel/graph/graph_outputs.h"
#include "control_panel/graph/graph_screen_image.h"
#include "control_panel/graph/painter_canvas.h"
#include "platform/user_prompt.h"

namespace zarvik {
namespace {

// Pixel sizes of the window as designed, with the settings strip open. Collapsing swaps the pages
// (127 high) for the button (25 high), so the strip loses 102 pixels and goes from 129 to 27.
constexpr int kDesignWidth = 584;
constexpr int kDesignHeight = 482;
constexpr int kPanelPDesign = 129;
constexpr int kPageWidth = 527;
constexpr int kPageHeight = 127;
constexpr int kButtonSetHeight = 25;

// The pages' width: the design's, or what the widest page needs to show its
// captions whole (a longer translation, a larger system font).
int PagesWidth(const QTabWidget* pages) { return std::max(kPageWidth, pages->sizeHint().width()); }

QString Q(const std::string& s) { return QString::fromStdString(s); }
// The scale fields are filled with this text and ApplyScale parses the text back, so whatever the
// format drops from a value is lost once OK is pressed.
QString General5(double v) { return Q(FormatGeneral(v, 5)); }

QColor ToQ(TGraphColor c) { return TQPainterCanvas::ToQColor(c); }
// Keeps red, green and blue; an alpha value chosen in a dialog is dropped.
TGraphColor FromQ(const QColor& c) { return GraphRgb(c.red(), c.green(), c.blue()); }

QToolButton* Tool(const QString& text, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    return b;
}

// "Fichiers Bmp|*.Bmp" as a filter of the platform's dialog.
QString DialogFilter(const QString& filter) {
    // Takes the parts in pairs of caption and pattern: "Fichiers GIF (*.GIF)|*.gif|Tout
    // fichiers|*.*" gives "Fichiers GIF (*.GIF) (*.gif);;Tout fichiers (*.*)". The test on i + 1
    // leaves out a last caption that has no pattern.
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + parts[i + 1] + ")";
    return out.join(";;");
}

}  // namespace

// ---------------------------------------------------------------------------

TNotifySelecGraphForm::~TNotifySelecGraphForm() { delete ButtonI; }

// Shows the selected point's values on a button placed at the point. The notifier serves one form,
// so a call from an engine other than that form's throws std::bad_cast. The button is made at the
// first selection and reused, which is why other code tests ButtonI for null before touching it.
void TNotifySelecGraphForm::SelecObjet(Tgraphex& Sender, int Xg, int Yg, double X, double Y, int, int) {
    if (&Sender != form_.GraphC.get()) throw std::bad_cast();
    if (!ButtonI) {
        ButtonI = new QPushButton(&form_);
        ButtonI->hide();
    }
    // Xg and Yg are pixels of the picture, while the button is a child of the form, so the
    // position is mapped through the picture's place in the window. Without the mapping the button
    // would be off by the offset of the panel and picture.
    QPoint at(Xg, Yg);
    if (form_.ScreenImage()) at = form_.ScreenImage()->mapTo(&form_, at);
    ButtonI->setText("X =" + General5(X) + " Y =" + General5(Y));
    ButtonI->setGeometry(at.x(), at.y(), 150, 25);
    ButtonI->show();
    // The button is a sibling of the panels and must be put on top of them, or the picture panel
    // could cover it.
    ButtonI->raise();
}

// ---------------------------------------------------------------------------

TGraphexForm::TGraphexForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    // Closing the window deletes the form, so a pointer to it held elsewhere is dead after the
    // close; OnClose is the moment to drop it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("GraphexForm"));
    resize(kDesignWidth, kDesignHeight);

    PanelI = new QFrame(this);
    PanelI->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelP = new QWidget(this);
    ButtonSet = new QPushButton(tr("Réglages"), PanelP);
    // The button and the pages share the top left corner of PanelP. They are shown in turn, never
    // together, by ExpandSettings and CollapseSettings.
    ButtonSet->setGeometry(4, 1, 90, kButtonSetHeight);
    PageControl = new QTabWidget(PanelP);
    PageControl->setGeometry(0, 0, kPageWidth, kPageHeight);
    // The pages hold many controls in a small height: a compact font.
    QFont compact = PageControl->font();
    compact.setPointSize(8);
    PageControl->setFont(compact);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusSize = new QLabel(StatusBar);
    StatusSize->setFixedWidth(150);
    StatusProgress = new QLabel(StatusBar);
    StatusProgress->setFixedWidth(50);
    StatusBar->addWidget(StatusSize);
    StatusBar->addWidget(StatusProgress);
    // The bar is in no layout and is placed by hand. Its height is fixed now because the geometry
    // below and PlacePanels subtract it from the window's height.
    StatusBar->setFixedHeight(StatusBar->sizeHint().height());
    // Comes before the engine exists. That works because each page sets its initial values before
    // connecting its signals, so no handler runs with GraphC still empty. It must also come before
    // the picture, which is given LabelXYpos from the first page.
    BuildPages();

    // 1. The engine, bound to this window.
    OnClose = nullptr;
    // While this is false, resizeEvent places the panels and does not touch image_, which has not
    // been created yet. It turns true at the end of the set-up, once engine, picture and PanelPH
    // are valid.
    AllowResize = false;
    GraphC = std::make_unique<Tgraphex>();
    GraphC->Drawing = false;
    PanelP->setGeometry(0, height() - StatusBar->height() - kPanelPDesign, width(), kPanelPDesign);
    PanelI->setGeometry(0, 0, width(), PanelP->y());
    StatusBar->setGeometry(0, height() - StatusBar->height(), width(), StatusBar->height());

    // 2. The picture, hidden until Appear.
    GraphC->WidthC = PanelI->width() - 5;
    // The margins of 5 and 4 pixels inside the panel are repeated in resizeEvent; both places must
    // agree or the picture changes size at the first resize.
    GraphC->HeightC = PanelI->height() - 4;
    // The picture holds a reference to the engine and is a child of PanelI, so the destructor
    // deletes it by hand before the engine goes.
    image_ = new TGraphScreenImage(*GraphC, GraphC->WidthC, GraphC->HeightC, PanelI);
    image_->SetReadoutLabel(LabelXYpos);
    image_->SetStatusPanels(StatusSize, StatusProgress);
    image_->hide();

    // 3. The settings area collapsed.
    PageControl->hide();
    // 127 - 25 = 102 pixels: the window shrinks from 482 to 380 and PanelPH becomes 129 - 102 =
    // 27. Window and strip lose the same amount, so the picture panel keeps its height.
    const int shrink = PageControl->height() - ButtonSet->height();
    resize(width(), height() - shrink);
    PanelPH = kPanelPDesign - shrink;
    // Collapsed, the minimum is 527 / 2 = 263 wide and 27 + 200 = 227 high. The 200 is what
    // remains for the picture panel and the status bar together.
    setMinimumSize(kPageWidth / 2, PanelPH + 200);
    PlacePanels();

    // 4. Engine values of the window.
    Tgraphex& g = *GraphC;
    // These are written to the engine directly and not through the controls, so no handler runs
    // and nothing is drawn. The controls catch up when Appear calls ShowCurveSettings.
    g.Wborder = 1;
    g.Waxes = 1;
    g.backGroundColor = clGraphWhite;
    g.Color_border = g.Color_Axes = g.FontColorAxes = clGraphBlack;
    g.Color_Axes_Or = clGraphRed;
    g.Color_Axes_trv = GraphRgb(170, 170, 170);
    g.BordureX = g.BordureY = 50;
    g.AutoAxeX = g.AutoAxeY = true;
    g.TraverseX = g.TraverseY = true;
    g.VoirOrX = g.VoirOrY = true;
    g.TicksX = g.TicksY = 10;
    g.LabelXYAuto = true;
    g.FontNameAxes = "Arial";
    g.FontSizeAxes = 8;
    g.Fontlabels = 7;
    g.FontStyle = 0;
    for (int c = 1; c <= kGraphCurves; ++c) {
        g.Pt_linked[c] = false;
        g.Pt_Labels[c] = false;
        g.Pt_thickN[c] = 1;
        g.NameSerAff[c] = false;
        g.ShowLastPoint[c] = false;
        g.NameSerie[c].clear();
        g.Pt_SerieY[c] = 0;
        g.Pt_Size[c] = 0;
        g.Color_SerieY[c] = clGraphBlack;
    }
    g.Pas_1_Pix = 1;
    g._1_Pix = 1;
    g.Print_Enabled = false;
    // With this false, RedrawIfShown does nothing, so a caller can prepare curves and settings
    // without a drawing for each change. Appear and ShowScaleSettings turn it on.
    g.NoChxView = false;
    g.calls = 0;
    g.Hooks.HideIndicator = [this] {
        if (notifier_ && notifier_->ButtonI) notifier_->ButtonI->hide();
    };
    // Runs after a rubber-band zoom has set the scale ends. Unticking a box goes through
    // AutoBoxChanged, which makes that axis manual and enables its fields; a box already clear
    // emits nothing. The fields are filled last, from the ends the engine then holds.
    g.Hooks.ScaleZoomed = [this] {
        if (CheckBoxEchAutoY->isChecked()) CheckBoxEchAutoY->setChecked(false);
        if (CheckBoxEchAutoX->isChecked()) CheckBoxEchAutoX->setChecked(false);
        ShowScaleSettings();
    };
    LabelCalls->hide();
    AllowChCheckBoxUnit = true;
    AllowResize = true;
    auto notifier = std::make_unique<TNotifySelecGraphForm>(*this);
    // The engine takes ownership of the notifier and notifier_ is a plain pointer to it for the
    // HideIndicator hook. It is valid only as long as the engine keeps this notifier;
    // SetNotifySelecGraph frees the one held before.
    notifier_ = notifier.get();
    g.SetNotifySelecGraph(std::move(notifier));

    // The dialogs of the platform.
    ChooseColour = [this](const QColor& c) -> std::optional<QColor> {
        // The dialogs sit behind replaceable functions, and a cancelled dialog is reported as
        // nullopt. Callers treat an empty function the same way as a cancel. A cancelled colour
        // dialog returns an invalid QColor, hence the test.
        const QColor chosen = QColorDialog::getColor(c, this);
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
    };
    ChooseFont = [this](const QFont& f) -> std::optional<QFont> {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, f, this);
        if (!ok) return std::nullopt;
        return chosen;
    };
    ChooseSaveFile = [this](const QString& filter) -> std::optional<std::string> {
        const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), DialogFilter(filter));
        if (name.isEmpty()) return std::nullopt;
        return name.toStdString();
    };
    ChooseOpenFile = [this]() -> std::optional<std::string> {
        const QString name = QFileDialog::getOpenFileName(this);
        if (name.isEmpty()) return std::nullopt;
        return name.toStdString();
    };
    // The dialog edits the printer passed by reference, so the caller prints with the choices made
    // in it.
    ConfirmPrint = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };

    connect(ButtonSet, &QPushButton::clicked, this, [this] { ExpandSettings(); });
}

TGraphexForm::~TGraphexForm() {
    // The picture refers to the engine: it goes first.
    delete image_;
    image_ = nullptr;
    // Frees the notifier with the engine, and the notifier's destructor deletes ButtonI. Doing it
    // here, before the QWidget base destroys the form's children, removes the button from the
    // child list first, so it is deleted once.
    GraphC.reset();
}

const QImage& TGraphexForm::ScreenPicture() const { return image_->Picture(); }

// Tells the owner through OnClose. closed_ is set before the call, so a second close event, even
// one caused from inside OnClose, does not report again.
void TGraphexForm::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        if (OnClose) OnClose(this);
    }
    QWidget::closeEvent(event);
}

// The order of the calls is the order of the tabs.
void TGraphexForm::BuildPages() {
    BuildScalesPage();
    BuildGeneralPage();
    BuildScaleGraphicsPage();
    BuildFilesPage();
    BuildCurvePage();
    BuildImagesPage();
    BuildMathsPage();
}

// Builds the page of scale ends. The page and the widgets put in its layout belong to PageControl
// after addTab, so the member pointers are not to be deleted.
void TGraphexForm::BuildScalesPage() {
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    l->setContentsMargins(4, 2, 4, 2);
    l->setVerticalSpacing(1);
    CheckBoxEchAutoX = new QCheckBox(tr("Echelle X Automatique"));
    CheckBoxEchAutoX->setChecked(true);
    LabelXmin = new QLabel(tr("Xmin"));
    LabelXmax = new QLabel(tr("Xmax"));
    NbreEditMinX = new NbreEdit;
    NbreEditMaxX = new NbreEdit;
    SpeedButtonApplyX = Tool(QStringLiteral("OK"), page);
    BitBtnMX = Tool(QStringLiteral("<"), page);
    BitBtnPX = Tool(QStringLiteral(">"), page);
    CheckBoxEchAutoY = new QCheckBox(tr("Echelle Y Automatique"));
    CheckBoxEchAutoY->setChecked(true);
    LabelYmin = new QLabel(tr("Ymin"));
    LabelYmax = new QLabel(tr("Ymax"));
    NbreEditMinY = new NbreEdit;
    NbreEditMaxY = new NbreEdit;
    SpeedButtonApplyY = Tool(QStringLiteral("OK"), page);
    BitBtnPY = Tool(QStringLiteral("v"), page);
    BitBtnMY = Tool(QStringLiteral("^"), page);
    SpeedButtonZp = Tool(QStringLiteral("+"), page);
    SpeedButtonZM = Tool(QStringLiteral("-"), page);
    LabelXYpos = new QLabel;
    LabelNBEch = new QLabel(QStringLiteral("0"));
    l->addWidget(CheckBoxEchAutoX, 0, 0, 1, 2);
    l->addWidget(LabelXmin, 0, 2);
    l->addWidget(NbreEditMinX, 0, 3);
    l->addWidget(LabelXmax, 0, 4);
    l->addWidget(NbreEditMaxX, 0, 5);
    l->addWidget(SpeedButtonApplyX, 0, 6);
    l->addWidget(BitBtnMX, 0, 7);
    l->addWidget(BitBtnPX, 0, 8);
    l->addWidget(CheckBoxEchAutoY, 1, 0, 1, 2);
    l->addWidget(LabelYmin, 1, 2);
    l->addWidget(NbreEditMinY, 1, 3);
    l->addWidget(LabelYmax, 1, 4);
    l->addWidget(NbreEditMaxY, 1, 5);
    l->addWidget(SpeedButtonApplyY, 1, 6);
    l->addWidget(BitBtnPY, 1, 7);
    l->addWidget(BitBtnMY, 1, 8);
    l->addWidget(SpeedButtonZp, 2, 7);
    l->addWidget(SpeedButtonZM, 2, 8);
    l->addWidget(LabelXYpos, 2, 0, 1, 4);
    l->addWidget(new QLabel(tr("Echantillons :")), 2, 4);
    l->addWidget(LabelNBEch, 2, 5);
    PageControl->addTab(page, tr("Echelle Axes X,Y"));
    // Both axes start automatic, so the manual controls start disabled. AutoBoxChanged holds the
    // same lists split by axis; a control added here must be added there too or it will never be
    // enabled.
    for (QWidget* w : std::initializer_list<QWidget*>{NbreEditMinX, NbreEditMaxX, LabelXmin, LabelXmax, SpeedButtonApplyX,
                                                      BitBtnMX, BitBtnPX, NbreEditMinY, NbreEditMaxY, LabelYmin,
                                                      LabelYmax, SpeedButtonApplyY, BitBtnPY, BitBtnMY})
        w->setEnabled(false);

    connect(CheckBoxEchAutoX, &QCheckBox::toggled, this, [this](bool on) { AutoBoxChanged(true, on); });
    connect(CheckBoxEchAutoY, &QCheckBox::toggled, this, [this](bool on) { AutoBoxChanged(false, on); });
    connect(SpeedButtonApplyX, &QToolButton::clicked, this, [this] { ApplyScale(true); });
    connect(SpeedButtonApplyY, &QToolButton::clicked, this, [this] { ApplyScale(false); });
    // The fraction is a share of the visible span: with X from 0 to 10, "<" gives -2 to 8 and ">"
    // gives 2 to 12.
    connect(BitBtnMX, &QToolButton::clicked, this, [this] { Shift(true, -0.2); });
    connect(BitBtnPX, &QToolButton::clicked, this, [this] { Shift(true, 0.2); });
    // On the Y axis "v" lowers both ends and "^" raises them; go by the sign passed here, not by
    // the button names.
    connect(BitBtnPY, &QToolButton::clicked, this, [this] { Shift(false, -0.2); });
    connect(BitBtnMY, &QToolButton::clicked, this, [this] { Shift(false, 0.2); });
    connect(SpeedButtonZM, &QToolButton::clicked, this, [this] { Zoom(true); });
    connect(SpeedButtonZp, &QToolButton::clicked, this, [this] { Zoom(false); });
}

void TGraphexForm::BuildGeneralPage() {
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    l->setContentsMargins(4, 2, 4, 2);
    l->setVerticalSpacing(1);
    EditTitreAxeX = new QLineEdit;
    EditTitreAxeY = new QLineEdit;
    EditGraphe = new QLineEdit;
    Button1 = new QPushButton(tr("Appliquer"));
    ButtonBkcolor = new QPushButton(tr("Couleur du fond"));
    CheckBoxTraverseX = new QCheckBox(tr("Axes traversant le graphe en X"));
    CheckBoxTraverseX->setChecked(true);
    CheckBoxTraverseY = new QCheckBox(tr("Axes traversant le graphe en Y"));
    CheckBoxTraverseY->setChecked(true);
    ButtonHidePanel = new QPushButton(tr("Cacher ce panel"));
    l->addWidget(new QLabel(tr("Legende Axe X :")), 0, 0);
    l->addWidget(EditTitreAxeX, 0, 1);
    l->addWidget(new QLabel(tr("Legende Axe Y :")), 1, 0);
    l->addWidget(EditTitreAxeY, 1, 1);
    l->addWidget(new QLabel(tr("Titre graphe :")), 2, 0);
    l->addWidget(EditGraphe, 2, 1);
    l->addWidget(Button1, 2, 2);
    l->addWidget(ButtonBkcolor, 0, 2);
    l->addWidget(CheckBoxTraverseX, 0, 3);
    l->addWidget(CheckBoxTraverseY, 1, 3);
    l->addWidget(ButtonHidePanel, 2, 3);
    PageControl->addTab(page, tr("General"));

    // The three titles are taken over together when the button is pressed, not while typing. The
    // graph's title also becomes the window's.
    connect(Button1, &QPushButton::clicked, this, [this] {
        GraphC->AxeXlabel = EditTitreAxeX->text().toStdString();
        GraphC->AxeYlabel = EditTitreAxeY->text().toStdString();
        GraphC->Titre = EditGraphe->text().toStdString();
        setWindowTitle(EditGraphe->text());
        RedrawIfShown();
    });
    connect(ButtonBkcolor, &QPushButton::clicked, this, [this] { PickColour(GraphC->backGroundColor); });
    connect(CheckBoxTraverseX, &QCheckBox::toggled, this, [this](bool on) {
        // ShowCurveSettings sets this box from the engine with showing_ on. The early return stops
        // that from writing the value back and drawing again.
        if (showing_) return;
        GraphC->TraverseX = on;
        Redraw();
    });
    connect(CheckBoxTraverseY, &QCheckBox::toggled, this, [this](bool on) {
        if (showing_) return;
        GraphC->TraverseY = on;
        Redraw();
    });
    connect(ButtonHidePanel, &QPushButton::clicked, this, [this] { CollapseSettings(); });
}

void TGraphexForm::BuildScaleGraphicsPage() {
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    l->setContentsMargins(4, 2, 4, 2);
    l->setVerticalSpacing(1);
    CheckBoxUnit = new QCheckBox(tr("Fréquence des labels "));
    SpinEditXpuiss = new QSpinBox;
    SpinEditPuissY = new QSpinBox;
    for (QSpinBox* s : {SpinEditXpuiss, SpinEditPuissY}) {
        // QSpinBox clamps what it is given, so an engine power of 60 would be shown as 50, and
        // Button8 would then store 50.
        s->setRange(-50, 50);
        s->setValue(0);
        s->setEnabled(false);
    }
    Button8 = new QPushButton(tr("Appliquer"));
    ColorAxes = new QPushButton(tr("Couleur de la bordure"));
    Button2 = new QPushButton(tr("Couleur des Axes"));
    Button3 = new QPushButton(tr("Couleur des echelles"));
    Button4 = new QPushButton(tr("Couleur des origines"));
    CheckBoxOrgn = new QCheckBox(tr("Voir origines X et Y"));
    CheckBoxOrgn->setChecked(true);
    Button6 = new QPushButton(tr("Police"));
    l->addWidget(CheckBoxUnit, 0, 0, 1, 2);
    l->addWidget(new QLabel(tr("X, puissances de 10 :")), 1, 0);
    l->addWidget(SpinEditXpuiss, 1, 1);
    l->addWidget(new QLabel(tr("Y puissances de 10 :")), 2, 0);
    l->addWidget(SpinEditPuissY, 2, 1);
    l->addWidget(Button8, 2, 2);
    l->addWidget(ColorAxes, 0, 3);
    l->addWidget(Button2, 1, 3);
    l->addWidget(Button3, 2, 3);
    l->addWidget(Button4, 0, 4);
    l->addWidget(CheckBoxOrgn, 1, 4);
    l->addWidget(Button6, 2, 4);
    PageControl->addTab(page, tr("Graphique des Echelles"));

    // Ticked means powers of ten chosen by hand, the opposite of LabelXYAuto. Switching on takes
    // the powers from the spin boxes. Switching off draws first and only then copies PuissX and
    // PuissY back, so the boxes show the values as they stand after that drawing.
    // AllowChCheckBoxUnit is off while ShowScaleSettings sets the box, so showing a value does not
    // count as a choice.
    connect(CheckBoxUnit, &QCheckBox::toggled, this, [this](bool on) {
        if (!AllowChCheckBoxUnit) return;
        SpinEditXpuiss->setEnabled(on);
        SpinEditPuissY->setEnabled(on);
        GraphC->LabelXYAuto = !on;
        if (on) {
            GraphC->PuissX = SpinEditXpuiss->value();
            GraphC->PuissY = SpinEditPuissY->value();
            RedrawIfShown();
        } else if (GraphC->NoChxView) {
            Redraw();
            SpinEditXpuiss->setValue(GraphC->PuissX);
            SpinEditPuissY->setValue(GraphC->PuissY);
        }
    });
    // The spin boxes have no handler of their own; a new power reaches the engine through this
    // button or by ticking CheckBoxUnit.
    connect(Button8, &QPushButton::clicked, this, [this] {
        GraphC->PuissX = SpinEditXpuiss->value();
        GraphC->PuissY = SpinEditPuissY->value();
        RedrawIfShown();
        ShowScaleSettings();
    });
    connect(ColorAxes, &QPushButton::clicked, this, [this] { PickColour(GraphC->Color_border); });
    connect(Button2, &QPushButton::clicked, this, [this] { PickColour(GraphC->Color_Axes); });
    connect(Button3, &QPushButton::clicked, this, [this] { PickColour(GraphC->Color_Axes_trv); });
    connect(Button4, &QPushButton::clicked, this, [this] { PickColour(GraphC->Color_Axes_Or); });
    connect(CheckBoxOrgn, &QCheckBox::toggled, this, [this](bool on) {
        if (showing_) return;
        // One box drives both origin lines, and ShowCurveSettings reads back VoirOrX alone. Code
        // that sets the two differently will see the box follow X.
        GraphC->VoirOrX = GraphC->VoirOrY = on;
        Redraw();
    });
    connect(Button6, &QPushButton::clicked, this, [this] {
        QFont current(Q(GraphC->FontNameAxes), GraphC->FontSizeAxes);
        const auto f = ChooseFont ? ChooseFont(current) : std::nullopt;
        if (!f) return;
        GraphC->FontNameAxes = f->family().toStdString();
        // pointSize() is -1 for a font sized in pixels; the previous size is then kept.
        GraphC->FontSizeAxes = f->pointSize() > 0 ? f->pointSize() : GraphC->FontSizeAxes;
        // Builds the style afresh from the chosen font, so a style that was on and is not in the
        // new font is cleared.
        GraphC->FontStyle = static_cast<std::uint8_t>((f->bold() ? fsGraphBold : 0) | (f->italic() ? fsGraphItalic : 0) |
                                                      (f->underline() ? fsGraphUnderline : 0) |
                                                      (f->strikeOut() ? fsGraphStrikeOut : 0));
        Redraw();
    });
}

void TGraphexForm::BuildFilesPage() {
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    l->setContentsMargins(4, 2, 4, 2);
    SaveData = new QPushButton(tr("Sauver les données"));
    ButtonLoadData = new QPushButton(tr("Charger des données"));
    ListBoxLogLoad = new QListWidget;
    l->addWidget(SaveData, 0, 0);
    l->addWidget(ButtonLoadData, 1, 0);
    l->addWidget(ListBoxLogLoad, 0, 1, 3, 1);
    l->setColumnStretch(1, 1);
    PageControl->addTab(page, tr("Entree-sorties"));
    connect(SaveData, &QPushButton::clicked, this, [this] { SaveDataClick(); });
    connect(ButtonLoadData, &QPushButton::clicked, this, [this] { LoadDataClick(); });
}

void TGraphexForm::BuildCurvePage() {
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    l->setContentsMargins(4, 2, 4, 2);
    l->setVerticalSpacing(1);
    SpinC = new QSpinBox;
    // This range is what keeps Curve() a valid index into the engine's per-curve arrays, whose
    // entry 0 is unused.
    SpinC->setRange(1, kGraphCurves);
    EditTitreSerie = new QLineEdit;
    // The limit also cuts text set by code. A longer series name is shown cut to 20 characters but
    // stays whole in the engine until the user edits the field, because showing_ holds the handler
    // back meanwhile.
    EditTitreSerie->setMaxLength(20);
    CheckBoxPlink = new QCheckBox(tr("Points liés"));
    CheckBoxAffLabelSerie = new QCheckBox(tr("Afficher Legende"));
    CheckBoxLC = new QCheckBox(tr("Labels sur la courbe"));
    RadioGroupPoint = new QGroupBox(tr("Type de points"));
    RadioGroupPointItems = new QButtonGroup(RadioGroupPoint);
    auto* rl = new QGridLayout(RadioGroupPoint);
    rl->setContentsMargins(2, 0, 2, 0);
    rl->setVerticalSpacing(0);
    const QString kinds[8] = {tr("Aucun "), tr("Croix"),     tr("Rond"),     tr("Carrés"),
                              tr("Pixels"), tr("Triangles"), tr("Losange"), tr("Croix Inclinée")};
    // The button's id is stored directly as the curve's symbol kind, so the order of the captions
    // must follow the kinds 0 to 7 that the engine draws. The buttons fill two columns of four: id
    // 5 lands in row 1, column 1.
    for (int i = 0; i < 8; ++i) {
        auto* r = new QRadioButton(kinds[i]);
        RadioGroupPointItems->addButton(r, i);
        rl->addWidget(r, i % 4, i / 4);
    }
    RadioGroupPointItems->button(0)->setChecked(true);
    SpinEditWp = new QSpinBox;
    // This range and the one for the point size, 1 to 100, both fit the 8-bit fields that the
    // handlers cast to.
    SpinEditWp->setRange(1, 5);
    SpinEditWp->setValue(1);
    SpinEditTailleP = new QSpinBox;
    SpinEditTailleP->setRange(1, 100);
    SpinEditTailleP->setValue(3);
    Button5 = new QPushButton(tr("Couleur de courbe"));
    BitBtnEffacer = new QPushButton(tr("Effacer cette courbe"));
    LabelCalls = new QLabel(tr("Calls"));
    for (QSpinBox* s : {SpinC, SpinEditWp, SpinEditTailleP}) s->setMaximumWidth(55);
    l->addWidget(new QLabel(tr("Courbe n°")), 0, 0);
    l->addWidget(SpinC, 0, 1);
    l->addWidget(EditTitreSerie, 1, 0, 1, 2);
    l->addWidget(CheckBoxAffLabelSerie, 2, 0, 1, 2);
    l->addWidget(CheckBoxPlink, 0, 2);
    l->addWidget(CheckBoxLC, 1, 2);
    l->addWidget(LabelCalls, 2, 2);
    l->addWidget(RadioGroupPoint, 0, 3, 3, 1);
    l->addWidget(new QLabel(tr("Ep. du trait :")), 0, 4);
    l->addWidget(SpinEditWp, 0, 5);
    l->addWidget(new QLabel(tr("Taille du point :")), 1, 4);
    l->addWidget(SpinEditTailleP, 1, 5);
    l->addWidget(Button5, 2, 4);
    l->addWidget(BitBtnEffacer, 2, 5);
    PageControl->addTab(page, tr("Courbes"));

    // Choosing another curve changes nothing in the engine; it reloads the page's controls with
    // that curve's settings.
    connect(SpinC, qOverload<int>(&QSpinBox::valueChanged), this, [this] {
        if (!showing_) CurveChosen();
    });
    connect(EditTitreSerie, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (showing_) return;
        GraphC->NameSerie[Curve()] = t.toStdString();
        RedrawIfShown();
    });
    connect(CheckBoxAffLabelSerie, &QCheckBox::toggled, this, [this](bool on) {
        if (showing_) return;
        GraphC->NameSerAff[Curve()] = on;
        RedrawIfShown();
    });
    connect(CheckBoxPlink, &QCheckBox::toggled, this, [this](bool on) {
        if (showing_) return;
        GraphC->Pt_linked[Curve()] = on;
        RedrawIfShown();
    });
    connect(CheckBoxLC, &QCheckBox::toggled, this, [this](bool on) {
        if (showing_) return;
        GraphC->Pt_Labels[Curve()] = on;
        RedrawIfShown();
    });
    connect(RadioGroupPointItems, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // Changing the choice signals twice, once for the button going off and once for the one
        // going on. Only the second carries the new kind.
        if (showing_ || !on) return;
        GraphC->Pt_SerieY[Curve()] = static_cast<std::uint8_t>(id);
        RedrawIfShown();
    });
    connect(SpinEditTailleP, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        if (showing_) return;
        GraphC->Pt_Size[Curve()] = static_cast<std::uint8_t>(v);
        Redraw();
    });
    connect(SpinEditWp, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        if (showing_) return;
        GraphC->Pt_thickN[Curve()] = static_cast<std::uint8_t>(v);
        Redraw();
    });
    // Curve() is read at the click, so the colour goes to the curve selected at that moment.
    connect(Button5, &QPushButton::clicked, this, [this] { PickColour(GraphC->Color_SerieY[Curve()]); });
    // Clears the flag that CurveChosen and RefillOperands test through GetEx_AxeY. The curve's
    // appearance settings are not reset here.
    connect(BitBtnEffacer, &QPushButton::clicked, this, [this] {
        GraphC->SetEx_AxeY(Curve(), false);
        RedrawIfShown();
    });
}

void TGraphexForm::BuildImagesPage() {
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    l->setContentsMargins(4, 2, 4, 2);
    l->setVerticalSpacing(1);
    BitBtn1 = new QPushButton(tr("Copier vers le presse papier."));
    Button7 = new QPushButton(tr("Copier vers le presse papier en Hires"));
    ButtonPrint = new QPushButton(tr("Imprimer"));
    SpinEditScalePrint = new QSpinBox;
    SpinEditScalePrint->setRange(2, 100);
    SpinEditScalePrint->setValue(75);
    BitBtn2 = new QPushButton(tr("Sauver en JPG"));
    BitBtnSaveBMP = new QPushButton(tr("Sauver en BMP"));
    BitBtnSaveGIF = new QPushButton(tr("Sauver en GIF"));
    PixX = new NbreEdit;
    PixY = new NbreEdit;
    PixX->SetText(QStringLiteral("700"));
    PixY->SetText(QStringLiteral("500"));
    for (NbreEdit* e : {PixX, PixY}) {
        e->ValMin = kExportMinPixels;
        e->ValMax = kExportMaxPixels;
        e->setMaximumWidth(60);
    }
    l->addWidget(BitBtn1, 0, 0);
    l->addWidget(Button7, 1, 0);
    l->addWidget(ButtonPrint, 2, 0);
    l->addWidget(new QLabel(tr("Echelle (%) :")), 2, 1);
    l->addWidget(SpinEditScalePrint, 2, 2);
    l->addWidget(BitBtn2, 0, 3);
    l->addWidget(BitBtnSaveBMP, 1, 3);
    l->addWidget(BitBtnSaveGIF, 2, 3);
    auto* size = new QHBoxLayout;
    size->addWidget(PixX);
    size->addWidget(new QLabel(QStringLiteral("x")));
    size->addWidget(PixY);
    size->addWidget(new QLabel(tr("Pixels")));
    l->addLayout(size, 0, 4);
    PageControl->addTab(page, tr("Graphiques"));

    // The plain copy takes the picture as it is on screen, while the Hires copy is given the
    // engine.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { CopyGraphToClipboard(ScreenPicture()); });
    connect(Button7, &QPushButton::clicked, this, [this] { CopyGraphHighResolution(*GraphC); });
    connect(ButtonPrint, &QPushButton::clicked, this, [this] { Print(); });
    // The number is the file kind, 1 for BMP, 2 for JPEG and 3 for GIF; SaveImage uses it as an
    // index into its filter and extension tables.
    connect(BitBtnSaveBMP, &QPushButton::clicked, this, [this] { SaveImage(1); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { SaveImage(2); });
    connect(BitBtnSaveGIF, &QPushButton::clicked, this, [this] { SaveImage(3); });
}

// Lets the user compose operations as lines of text and run them later. The combo entries are
// recognised by their first character: '0' is the X axis on the left and the constant on the
// right, and '5' is the operation that takes a function.
void TGraphexForm::BuildMathsPage() {
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    l->setContentsMargins(4, 2, 4, 2);
    l->setVerticalSpacing(1);
    ComboBoxOPleft = new TDropComboBox;
    ComboBoxOP = new TDropComboBox;
    ComboBoxToOp = new TDropComboBox;
    ComboBoxOPleft->addItem(Q(AxisXOperandEntry()));
    for (const auto& e : OperationEntries(false)) ComboBoxOP->addItem(Q(e));
    ComboBoxToOp->addItem(Q(ConstantOperandEntry()));
    NbreEditCstMath = new NbreEdit;
    NbreEditCstMath->SetText(QStringLiteral("1.0"));
    ComboBoxFunc = new QComboBox;
    for (const auto& f : FunctionNames()) ComboBoxFunc->addItem(Q(f));
    ComboBoxFunc->setEnabled(false);
    AjouterOP = new QPushButton(tr("AjouterOP"));
    Button9 = new QPushButton(tr("Effacer Op."));
    ButtonApplyMaths = new QPushButton(tr("Calculer"));
    ListBoxOP = new QListWidget;
    l->addWidget(ComboBoxOPleft, 0, 0);
    l->addWidget(ComboBoxOP, 0, 1);
    l->addWidget(ComboBoxToOp, 0, 2);
    l->addWidget(NbreEditCstMath, 1, 2);
    l->addWidget(ComboBoxFunc, 1, 1);
    l->addWidget(AjouterOP, 2, 0);
    l->addWidget(Button9, 2, 1);
    l->addWidget(ButtonApplyMaths, 2, 2);
    l->addWidget(ListBoxOP, 0, 3, 3, 1);
    l->setColumnStretch(3, 1);
    PageControl->addTab(page, tr("Maths"));

    // The lists are rebuilt through BeforePopup because curves can appear or vanish at any time,
    // for example by loading a file or erasing a curve.
    ComboBoxOPleft->BeforePopup = [this] { RefillOperands(); };
    ComboBoxOP->BeforePopup = [this] { RefillOperands(); };
    ComboBoxToOp->BeforePopup = [this] {
        RefillOperands();
        // With the X axis on the left, an operation starting with '5' is replaced by the first
        // one, and the right operand and constant are made available in place of the function
        // list.
        if (ComboBoxOPleft->currentText().startsWith('0')) {
            if (ComboBoxOP->currentText().startsWith('5')) ComboBoxOP->setCurrentIndex(0);
            ComboBoxFunc->setEnabled(false);
            ComboBoxToOp->setEnabled(true);
            NbreEditCstMath->setEnabled(true);
        }
    };
    connect(ComboBoxOPleft, qOverload<int>(&QComboBox::activated), this, [this] { LeftOperandChosen(); });
    connect(ComboBoxOP, qOverload<int>(&QComboBox::activated), this, [this] { OperationChosen(); });
    connect(ComboBoxToOp, qOverload<int>(&QComboBox::activated), this, [this] { RightOperandChosen(); });
    // Only adds a line of text holding the choices as they are now; no curve changes until
    // ButtonApplyMaths is pressed.
    connect(AjouterOP, &QPushButton::clicked, this, [this] {
        ListBoxOP->addItem(Q(OperationLineText(ComboBoxOPleft->currentText().toStdString(),
                                               ComboBoxOP->currentText().toStdString(),
                                               ComboBoxToOp->currentText().toStdString(),
                                               NbreEditCstMath->text().toStdString(),
                                               ComboBoxFunc->currentText().toStdString())));
    });
    connect(Button9, &QPushButton::clicked, this, [this] { ListBoxOP->clear(); });
    connect(ButtonApplyMaths, &QPushButton::clicked, this, [this] {
        // The lines are handed over in list order. The list is not cleared afterwards, so a second
        // press applies the same operations again to the current data.
        std::vector<std::string> lines;
        for (int i = 0; i < ListBoxOP->count(); ++i) lines.push_back(ListBoxOP->item(i)->text().toStdString());
        ApplyCurveOperations(*GraphC, lines, [this](const std::string& m) { Inform(m); });
        Redraw();
    });
}

void TGraphexForm::RefillOperands() {
    // Refills a box but keeps the user's choice when the same text is still offered, falling back
    // to the first entry otherwise. This does not set off the handlers of the page: they listen to
    // activated, which QComboBox emits for user choices and not for setCurrentIndex.
    const auto refill = [](QComboBox* box, const QStringList& items) {
        const QString current = box->currentText();
        box->clear();
        box->addItems(items);
        const int i = box->findText(current);
        box->setCurrentIndex(i >= 0 ? i : 0);
    };
    QStringList curves;
    for (int c = 1; c <= kGraphCurves; ++c)
        if (GraphC->GetEx_AxeY(c)) curves << Q(CurveOperandEntry(c));
    // The left box goes first because its surviving choice decides the other two. If the chosen
    // curve was erased, it falls back to the X axis, and the right box then offers the constant
    // alone.
    refill(ComboBoxOPleft, QStringList{Q(AxisXOperandEntry())} + curves);
    const bool leftIsCurve = !ComboBoxOPleft->currentText().startsWith('0');
    QStringList ops;
    for (const auto& e : OperationEntries(leftIsCurve)) ops << Q(e);
    refill(ComboBoxOP, ops);
    refill(ComboBoxToOp, QStringList{Q(ConstantOperandEntry())} + (leftIsCurve ? curves : QStringList{}));
}

void TGraphexForm::LeftOperandChosen() {
    // The X axis accepts only a constant on the right, so the right box is set to its first entry.
    // RightOperandChosen is called by hand because setCurrentIndex does not emit activated. For a
    // curve nothing is done here; the other lists follow at their next popup.
    if (ComboBoxOPleft->currentText().startsWith('0')) {
        RefillOperands();
        ComboBoxToOp->setCurrentIndex(0);
        RightOperandChosen();
    }
}

void TGraphexForm::OperationChosen() {
    // The operation starting with '5' takes a function name, the others a right operand and
    // constant, so one set of controls is enabled and the other disabled.
    const bool function = ComboBoxOP->currentText().startsWith('5');
    ComboBoxFunc->setEnabled(function);
    ComboBoxToOp->setEnabled(!function);
    NbreEditCstMath->setEnabled(!function);
}

void TGraphexForm::RightOperandChosen() {
    NbreEditCstMath->setEnabled(ComboBoxToOp->currentText().startsWith('0'));
}

// ---- Layout ---------------------------------------------------------------

void TGraphexForm::PlacePanels() {
    // Stacks from the bottom up: the status bar, then the strip of PanelPH pixels, and the picture
    // panel gets what is left. With a window 380 high, a bar of 22 and a strip of 27, the strip
    // starts at 331 and the picture panel is 331 high. A window too low gives a height of 0, never
    // a negative one.
    const int sb = StatusBar->height();
    StatusBar->setGeometry(0, height() - sb, width(), sb);
    PanelP->setGeometry(0, height() - sb - PanelPH, width(), PanelPH);
    PanelI->setGeometry(0, 0, width(), std::max(0, PanelP->y()));
    // The pages use the whole width the window gives them.
    PageControl->resize(std::max(PagesWidth(PageControl), width()), kPageHeight);
}

// A resize by the user rebuilds the picture at the new size and draws it. With AllowResize off, or
// before the engine exists, only the panels are moved.
void TGraphexForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!AllowResize || !GraphC) {
        PlacePanels();
        return;
    }
    PlacePanels();
    // At least 1 by 1 pixel, so a tiny panel never asks for an image of zero or negative size. The
    // margins are those of the constructor.
    image_->RebuildScreenImage(std::max(1, PanelI->width() - 5), std::max(1, PanelI->height() - 4));
    GraphC->ViewGraph();
}

// Opens the settings strip by growing the window instead of taking room from the picture: window
// and strip both gain 127 - 25 = 102 pixels, say 380 to 482 and 27 to 129. AllowResize is off
// meanwhile, so the resize does not rebuild or redraw the picture.
void TGraphexForm::ExpandSettings() {
    AllowResize = false;
    ButtonSet->hide();
    PageControl->show();
    const int grow = PageControl->height() - ButtonSet->height();
    PanelPH += grow;
    setMinimumSize(PagesWidth(PageControl) + 10, PageControl->height() + 200);
    resize(std::max(width(), PagesWidth(PageControl) + 10), height() + grow);
    PlacePanels();
    AllowResize = true;
}

// Reverses ExpandSettings. The minimum size must be lowered before the resize, since Qt does not
// resize a widget below its minimum.
void TGraphexForm::CollapseSettings() {
    AllowResize = false;
    PageControl->hide();
    ButtonSet->show();
    const int shrink = PageControl->height() - ButtonSet->height();
    PanelPH -= shrink;
    setMinimumSize(kPageWidth / 2, PanelPH + 200);
    // Keeps the height at or above the new minimum: from the expanded minimum of 127 + 200 = 327,
    // taking off 102 gives 225, so 227 is used.
    resize(width(), std::max(height() - shrink, PanelPH + 200));
    PlacePanels();
    AllowResize = true;
}

// ---- Showing values -------------------------------------------------------

void TGraphexForm::Appear() {
    // To be called once the owner has filled the engine. The drawing comes before
    // ShowCurveSettings so that the fields show the values the engine holds after it. From here on
    // changes in the controls draw at once. The window itself is not shown here.
    setWindowTitle(Q(GraphC->Titre));
    LabelNBEch->setText(QString::number(GraphC->NSerieAxeX()));
    image_->show();
    GraphC->ViewGraph();
    ShowCurveSettings();
    GraphC->NoChxView = true;
}

// Copies scale ends and powers of ten from the engine to the controls. It also turns NoChxView on
// as a side effect, which Zoom relies on to end its pause in drawing.
void TGraphexForm::ShowScaleSettings() {
    const Tgraphex& g = *GraphC;
    NbreEditMinX->SetText(General5(g.DebutEchX));
    NbreEditMaxX->SetText(General5(g.FinEchX));
    NbreEditMinY->SetText(General5(g.DebutEchY));
    NbreEditMaxY->SetText(General5(g.FinEchY));
    // Without this flag, setting the box would run its handler, which changes LabelXYAuto, may
    // overwrite the powers with the old spin box values, and may draw.
    AllowChCheckBoxUnit = false;
    CheckBoxUnit->setChecked(!g.LabelXYAuto);
    AllowChCheckBoxUnit = true;
    SpinEditXpuiss->setValue(g.PuissX);
    SpinEditPuissY->setValue(g.PuissY);
    GraphC->NoChxView = true;
}

// Loads the controls with the engine's general values and those of the selected curve. showing_ is
// on throughout, so the handlers return early; otherwise each control set here could write to the
// engine and start a drawing.
void TGraphexForm::ShowCurveSettings() {
    ShowScaleSettings();
    showing_ = true;
    const Tgraphex& g = *GraphC;
    EditTitreAxeX->setText(Q(g.AxeXlabel));
    EditTitreAxeY->setText(Q(g.AxeYlabel));
    EditGraphe->setText(Q(g.Titre));
    const int n = Curve();
    CheckBoxPlink->setChecked(g.Pt_linked[n]);
    // button() is null for a kind outside 0 to 7; the radio group then stays as it was.
    if (QAbstractButton* b = RadioGroupPointItems->button(g.Pt_SerieY[n])) b->setChecked(true);
    CheckBoxLC->setChecked(g.Pt_Labels[n]);
    // A size of 0, the value the constructor gives, is shown as 1 because the spin box starts
    // there. The engine keeps 0 until the user changes the box.
    SpinEditTailleP->setValue(std::max(1, int(g.Pt_Size[n])));
    SpinEditWp->setValue(std::max(1, int(g.Pt_thickN[n])));
    EditTitreSerie->setText(Q(g.NameSerie[n]));
    CheckBoxAffLabelSerie->setChecked(g.NameSerAff[n]);
    SpinEditXpuiss->setEnabled(CheckBoxUnit->isChecked());
    SpinEditPuissY->setEnabled(CheckBoxUnit->isChecked());
    CheckBoxTraverseX->setChecked(g.TraverseX);
    CheckBoxTraverseY->setChecked(g.TraverseY);
    CheckBoxOrgn->setChecked(g.VoirOrX);
    showing_ = false;
}

int TGraphexForm::Curve() const { return SpinC->value(); }

void TGraphexForm::CurveChosen() {
    // An empty curve is reported but still shown, so its appearance can be set before it has data.
    if (!GraphC->GetEx_AxeY(Curve()))
        Inform(FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Cette serie n'existe pas ou est vide...")));
    ShowCurveSettings();
}

// ---- Scales ---------------------------------------------------------------

void TGraphexForm::Redraw() { GraphC->ViewGraph(); }

// Despite its name, NoChxView true means that drawing is allowed. It is off before Appear and
// during the first part of Zoom.
void TGraphexForm::RedrawIfShown() {
    if (GraphC->NoChxView) GraphC->ViewGraph();
}

void TGraphexForm::AutoBoxChanged(bool xAxis, bool checked) {
    const std::initializer_list<QWidget*> x{NbreEditMinX, NbreEditMaxX, LabelXmin, LabelXmax, SpeedButtonApplyX,
                                            BitBtnMX, BitBtnPX};
    const std::initializer_list<QWidget*> y{NbreEditMinY, NbreEditMaxY, LabelYmin, LabelYmax, SpeedButtonApplyY,
                                            BitBtnPY, BitBtnMY};
    // Automatic scaling disables the manual controls of that axis alone; the other axis keeps its
    // state.
    for (QWidget* w : xAxis ? x : y) w->setEnabled(!checked);
    (xAxis ? GraphC->AutoAxeX : GraphC->AutoAxeY) = checked;
    RedrawIfShown();
}

void TGraphexForm::ApplyScale(bool xAxis) {
    // Both fields are parsed before anything is stored, so an unreadable one leaves the engine's
    // scale as it was.
    const auto lo = ParsePlainReal((xAxis ? NbreEditMinX : NbreEditMinY)->text().toStdString());
    const auto hi = ParsePlainReal((xAxis ? NbreEditMaxX : NbreEditMaxY)->text().toStdString());
    if (!lo || !hi) {
        platform::userPrompt().showMessage(
            FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Valeur numérique incorrecte !")));
        return;
    }
    // Equal ends are accepted. Reversed ones, such as 5 and 3, are refused with a message and the
    // old scale stays.
    if (*hi >= *lo) {
        (xAxis ? GraphC->DebutEchX : GraphC->DebutEchY) = *lo;
        (xAxis ? GraphC->FinEchX : GraphC->FinEchY) = *hi;
        Redraw();
    } else {
        Inform(xAxis ? FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "X début > X fin !!"))
                     : FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Y début > Y fin !!")));
    }
}

void TGraphexForm::Shift(bool xAxis, double fraction) {
    double& a = xAxis ? GraphC->DebutEchX : GraphC->DebutEchY;
    double& b = xAxis ? GraphC->FinEchX : GraphC->FinEchY;
    // The step is taken once, before either end moves, so the span is kept: 0 to 10 with 0.2 gives
    // 2 to 12.
    const double step = (b - a) * fraction;
    a += step;
    b += step;
    Redraw();
    ShowScaleSettings();
}

void TGraphexForm::Zoom(bool zoomOut) {
    // Unticking the boxes below runs AutoBoxChanged, which would draw before the new ends are set.
    // With the flag off those drawings are skipped; ShowScaleSettings at the end turns it on
    // again.
    GraphC->NoChxView = false;
    if (CheckBoxEchAutoX->isChecked()) CheckBoxEchAutoX->setChecked(false);
    if (CheckBoxEchAutoY->isChecked()) CheckBoxEchAutoY->setChecked(false);
    Tgraphex& g = *GraphC;
    // A fifth of each span, computed before the ends change and applied on both sides. From 0 to
    // 10, zooming out gives -2 to 12 and zooming in gives 2 to 8. The two are not inverses:
    // zooming out from 2 to 8 gives 0.8 to 9.2.
    const double sx = (g.FinEchX - g.DebutEchX) / 5, sy = (g.FinEchY - g.DebutEchY) / 5;
    const double k = zoomOut ? 1 : -1;
    g.DebutEchX -= k * sx;
    g.FinEchX += k * sx;
    g.DebutEchY -= k * sy;
    g.FinEchY += k * sy;
    Redraw();
    ShowScaleSettings();
}

// target refers to a field inside the engine, so the new colour is in place for the drawing that
// follows. A cancelled dialog changes nothing and does not draw.
void TGraphexForm::PickColour(TGraphColor& target) {
    const auto c = ChooseColour ? ChooseColour(ToQ(target)) : std::nullopt;
    if (!c) return;
    target = FromQ(*c);
    Redraw();
}

void TGraphexForm::Inform(const std::string& text) {
    platform::userPrompt().showMessage(text, platform::MessageKind::Information);
}

// ---- Files and images -----------------------------------------------------

bool TGraphexForm::SaveOutputTOGraphicFile(const std::string& Filename, int LargX, int LargY, quint8 WhichFile) {
    std::string error;
    // The namespace must be written out: inside the class the bare name would find this method and
    // hide the free function. That function fills error when it fails, and the text is shown here.
    if (zarvik::SaveOutputTOGraphicFile(*GraphC, Filename, LargX, LargY, WhichFile, error)) return true;
    platform::userPrompt().showMessage(error);
    return false;
}

// kind must be 1 to 3, as it indexes both tables after subtracting 1.
void TGraphexForm::SaveImage(quint8 kind) {
    static const char* kFilters[] = {"Fichiers Bmp|*.Bmp", "Fichiers JPEG|*.jpg",
                                     "Fichiers GIF (*.GIF)|*.gif|Tout fichiers|*.*"};
    static const char* kExtensions[] = {".bmp", ".jpg", ".gif"};
    const auto name = ChooseSaveFile ? ChooseSaveFile(QString::fromUtf8(kFilters[kind - 1])) : std::nullopt;
    if (!name) return;
    std::string file = *name;
    // The extension is added only when the name has none: "courbe" becomes "courbe.jpg" for kind
    // 2, while "courbe.v2" is kept as typed because "v2" counts as a suffix.
    if (QFileInfo(Q(file)).suffix().isEmpty()) file += kExtensions[kind - 1];
    const auto w = ParsePlainInt(PixX->text().toStdString());
    const auto h = ParsePlainInt(PixY->text().toStdString());
    // The size is checked after the file is chosen; a bad number ends the save with a message and
    // nothing is written.
    if (!w || !h) {
        Inform(FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Valeur numérique incorrecte !")));
        return;
    }
    SaveOutputTOGraphicFile(file, *w, *h, kind);
}

void TGraphexForm::Print() {
    // Resolution and orientation are set before the dialog opens, so it starts from them and the
    // user can still change the orientation.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!ConfirmPrint || !ConfirmPrint(printer)) return;
    PrintGraph(*GraphC, printer, SpinEditScalePrint->value(), GraphC->HeightC);
}

void TGraphexForm::SaveDataClick() {
    const auto name = ChooseSaveFile ? ChooseSaveFile(QStringLiteral("Fichiers textes|*.txt")) : std::nullopt;
    if (!name) return;
    std::string file = *name;
    if (QFileInfo(Q(file)).suffix().isEmpty()) file += ".txt";
    std::string error;
    if (!SaveGraphDataFile(*GraphC, file, error))
        platform::userPrompt().showMessage(FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Impossible d'écrire le fichier ")) +
                                           file + " : " + error);
}

// Loads a file into the engine, with callbacks that connect the loader to this window's prompts,
// report list, title fields and point count. They capture the form and are used for this one call.
// Nothing is drawn here; that is left to the caller.
bool TGraphexForm::LoadDataFromFile(const std::string& FileName, bool MustCareOfPreviousX) {
    TGraphLoadUi ui;
    ui.Ask = [](const std::string& q) { return platform::userPrompt().askYesNo(q); };
    ui.Inform = [this](const std::string& t) { Inform(t); };
    ui.ClearReport = [this] { ListBoxLogLoad->clear(); };
    ui.Report = [this](const std::string& t) { ListBoxLogLoad->addItem(Q(t)); };
    // which is 0 for the graph's title, 1 for the X axis, and anything else is taken as the Y
    // axis. These fields have no change handler, so filling them does not write to the engine.
    ui.TitleRead = [this](int which, const std::string& t) {
        if (which == 0) {
            EditGraphe->setText(Q(t));
            setWindowTitle(Q(t));
        } else {
            (which == 1 ? EditTitreAxeX : EditTitreAxeY)->setText(Q(t));
        }
    };
    ui.PointCountChanged = [this] { LabelNBEch->setText(QString::number(GraphC->NSerieAxeX())); };
    const auto result = LoadGraphDataFile(*GraphC, FileName, MustCareOfPreviousX, ui);
    // A failure is recorded apart from the return value, because LoadDataClick redraws after any
    // result except Failed, even when false is returned.
    lastLoadFailed_ = result == TGraphLoadResult::Failed;
    return result == TGraphLoadResult::Accepted;
}

void TGraphexForm::LoadDataClick() {
    const auto name = ChooseOpenFile ? ChooseOpenFile() : std::nullopt;
    if (!name) return;
    try {
        LoadDataFromFile(*name, true);
    } catch (const std::exception& e) {
        // An exception leaves lastLoadFailed_ at its value from an earlier load, so the method
        // must return here and not reach the test below.
        Inform(e.what());
        return;
    }
    if (!lastLoadFailed_) Redraw();
}

}  // namespace zarvik
