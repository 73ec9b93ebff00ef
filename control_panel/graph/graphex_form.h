#pragma once
// TGraphexForm: the general graph window. One engine drawn into a resizable
// picture, a collapsible settings area of seven pages (scales, texts and
// colours, scale graphics, data files, curve appearance, images and
// printing, curve arithmetic), a cursor read-out, a selection indicator and
// a status bar. Creators fill the engine (GraphC), call Appear and show the
// window; it is never modal, frees itself and its engine when it closes and
// tells its creator through OnClose.
#include <QComboBox>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "control_panel/graph/graph_data_file.h"
#include "control_panel/graph/graphex.h"
#include "control_panel/graph/nbre_edit.h"

class QButtonGroup;
class QCheckBox;
class QFont;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPrinter;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace zarvik {

class TGraphScreenImage;
class TGraphexForm;

// The selection indicator: a button showing the values of the point a
// click selected, placed at the point; hidden by the next drawing.
class TNotifySelecGraphForm : public TNotifySelecGraph {
public:
    explicit TNotifySelecGraphForm(TGraphexForm& form) : form_(form) {}
    ~TNotifySelecGraphForm() override;
    // Raises std::bad_cast when the sender is not this window's engine.
    void SelecObjet(Tgraphex& Sender, int Xg, int Yg, double X, double Y, int Ncurve, int Index) override;
    QPushButton* ButtonI = nullptr;

private:
    TGraphexForm& form_;
};

// A list that tells its owner just before it drops down.
class TDropComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> BeforePopup;
    void showPopup() override {
        if (BeforePopup) BeforePopup();
        QComboBox::showPopup();
    }
};

class TGraphexForm : public QWidget {
    Q_OBJECT
public:
    explicit TGraphexForm(QWidget* owner = nullptr);
    ~TGraphexForm() override;

    // The engine; valid until the window closes.
    Tgraphex& Graph() { return *GraphC; }
    std::unique_ptr<Tgraphex> GraphC;

    // Fired with the window when it closes, before the engine is freed.
    std::function<void(TGraphexForm*)> OnClose;
    std::int32_t Tag = 0;
    bool AllowChCheckBoxUnit = false;
    bool AllowResize = false;
    int PanelPH = 0;

    // Caption from the graph title, point count, picture shown and drawn,
    // the pages showing the current values.
    void Appear();
    // Sets the client size (the window keeps its minimum).
    void SetClientSize(int width, int height) { resize(width, height); }

    void ShowScaleSettings();
    void ShowCurveSettings();

    // Adds a data file's columns as new curves (or reads a spectrometer
    // export); see TGraphLoadResult. True when accepted.
    bool LoadDataFromFile(const std::string& FileName, bool MustCareOfPreviousX);
    // Renders LargX x LargY into an image file (1 BMP, 2 JPEG, 3 GIF); an
    // error box tells why nothing was written.
    bool SaveOutputTOGraphicFile(const std::string& Filename, int LargX, int LargY, quint8 WhichFile);

    // The dialogs the window asks; tests replace them.
    std::function<std::optional<QColor>(const QColor&)> ChooseColour;
    std::function<std::optional<QFont>(const QFont&)> ChooseFont;
    std::function<std::optional<std::string>(const QString& filter)> ChooseSaveFile;
    std::function<std::optional<std::string>()> ChooseOpenFile;
    std::function<bool(QPrinter&)> ConfirmPrint;

    // Layout buttons.
    void ExpandSettings();    // "Réglages"
    void CollapseSettings();  // "Cacher ce panel"

    const QImage& ScreenPicture() const;
    TGraphScreenImage* ScreenImage() const { return image_; }
    TNotifySelecGraphForm* Notifier() const { return notifier_; }

    // ---- Controls, named as the window's own ----
    QFrame* PanelI;
    QWidget* PanelP;
    QPushButton* ButtonSet;
    QTabWidget* PageControl;
    QStatusBar* StatusBar;
    QLabel* StatusSize;
    QLabel* StatusProgress;

    QCheckBox* CheckBoxEchAutoX;
    QLabel *LabelXmin, *LabelXmax, *LabelYmin, *LabelYmax;
    NbreEdit *NbreEditMinX, *NbreEditMaxX, *NbreEditMinY, *NbreEditMaxY;
    QToolButton *SpeedButtonApplyX, *SpeedButtonApplyY, *BitBtnMX, *BitBtnPX, *BitBtnPY, *BitBtnMY;
    QCheckBox* CheckBoxEchAutoY;
    QToolButton *SpeedButtonZp, *SpeedButtonZM;
    QLabel* LabelXYpos;
    QLabel* LabelNBEch;

    QLineEdit *EditTitreAxeX, *EditTitreAxeY, *EditGraphe;
    QPushButton *Button1, *ButtonBkcolor, *ButtonHidePanel;
    QCheckBox *CheckBoxTraverseX, *CheckBoxTraverseY;

    QCheckBox* CheckBoxUnit;
    QSpinBox *SpinEditXpuiss, *SpinEditPuissY;
    QPushButton *Button8, *ColorAxes, *Button2, *Button3, *Button4, *Button6;
    QCheckBox* CheckBoxOrgn;

    QPushButton *SaveData, *ButtonLoadData;
    QListWidget* ListBoxLogLoad;

    QSpinBox* SpinC;
    QLineEdit* EditTitreSerie;
    QCheckBox *CheckBoxPlink, *CheckBoxAffLabelSerie, *CheckBoxLC;
    QGroupBox* RadioGroupPoint;
    QButtonGroup* RadioGroupPointItems;
    QSpinBox *SpinEditWp, *SpinEditTailleP;
    QPushButton *Button5, *BitBtnEffacer;
    QLabel* LabelCalls;

    QPushButton *BitBtn1, *Button7, *ButtonPrint, *BitBtn2, *BitBtnSaveBMP, *BitBtnSaveGIF;
    QSpinBox* SpinEditScalePrint;
    NbreEdit *PixX, *PixY;

    TDropComboBox *ComboBoxOPleft, *ComboBoxOP, *ComboBoxToOp;
    QComboBox* ComboBoxFunc;
    NbreEdit* NbreEditCstMath;
    QPushButton *AjouterOP, *Button9, *ButtonApplyMaths;
    QListWidget* ListBoxOP;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildPages();
    void BuildScalesPage();
    void BuildGeneralPage();
    void BuildScaleGraphicsPage();
    void BuildFilesPage();
    void BuildCurvePage();
    void BuildImagesPage();
    void BuildMathsPage();
    void PlacePanels();
    void Redraw();
    void RedrawIfShown();
    void AutoBoxChanged(bool xAxis, bool checked);
    void ApplyScale(bool xAxis);
    void Shift(bool xAxis, double fraction);
    void Zoom(bool zoomOut);
    void PickColour(TGraphColor& target);
    void CurveChosen();
    int Curve() const;
    void SaveImage(quint8 kind);
    void Print();
    void SaveDataClick();
    void LoadDataClick();
    void RefillOperands();
    void OperationChosen();
    void RightOperandChosen();
    void LeftOperandChosen();
    void Inform(const std::string& text);

    TGraphScreenImage* image_ = nullptr;
    TNotifySelecGraphForm* notifier_ = nullptr;  // owned by the engine
    bool showing_ = false;  // the pages are being filled from the engine
    bool closed_ = false;
    bool lastLoadFailed_ = false;
};

}  // namespace zarvik
