/*
 * Drives the dialog in which the operator picks a satellite, searches its passes and builds the
 * trajectory of one of them. A satellite comes from the compiled catalogue or from an element
 * file; either way it lands in SelSatos, SearchPasses fills FPassages and the pass list, and
 * choosing a row computes the details, the chart and the reach. Those computations run behind the
 * progress window and hand their results back to the window's thread, which alone touches the
 * widgets. RunSatelliteSelector ties it together: the settings must be placed before the dialog
 * runs and are read back once it has ended.
 */
#include "moving_targets/qt/dialogs/satellite_selector.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPalette>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

#include "entry_controls/number_edit.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/helpers/shared_helpers.h"
#include "moving_targets/qt/catalogue_download.h"
#include "moving_targets/qt/dialogs/progress_compute.h"
#include "moving_targets/qt/dialogs/select_compile_tle.h"
#include "moving_targets/qt/dialogs/sky_chart.h"
#include "moving_targets/qt/programming_periods_xml.h"
#include "moving_targets/satellites/pass_trajectory.h"
#include "moving_targets/satellites/satellite_folders.h"
#include "moving_targets/satellites/tle_store.h"
#include "platform/user_prompt.h"

namespace zarvik {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString Fmt(const char* format, double v) { return QString::fromStdString(PrintfText(format, v)); }

// The minimum width is capped at 90, the maximum set just before, so the two can never contradict
// each other under a large font. The range goes to the edit control; the code that reads the box
// later does not check it again.
TNumberEdit* NumberBox(QWidget* parent, const char* name, double minValue, double maxValue,
                       TTypeValue type = TTypeValue::Float) {
    auto* e = NewNumberEdit(parent, name, type, minValue, maxValue);
    e->setMaximumWidth(90);
    // Room for the longest value a box shows ("5000.000", "-90.0"): a layout
    // short of width would scroll "120.00" to read "20.00".
    e->setMinimumWidth(std::min(90, e->fontMetrics().horizontalAdvance(QStringLiteral("-8888.888")) + 12));
    return e;
}

double Value(const TNumberEdit* e) { return e->text().trimmed().toDouble(); }

// The search-window items and the pass-list headers, marked for translation;
// the French texts are the ones the search code names.
constexpr std::array<const char*, 15> kSearchWindowTexts = {
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "6 h"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "12 h"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "1 J"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "2 J"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "3 J"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "5 J"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "7 J"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "15 J"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "1 Mois"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "2 Mois"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "3 Mois"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "4 Mois"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "5 Mois"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "6 Mois"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "1 An")};
// The order is that of the cells SearchPasses takes from selector::PassListRow. "Azimut (°)" heads
// both column 4 and column 12, so a column is known by its position, not by its title.
constexpr std::array<const char*, 13> kPassListTexts = {
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "N°"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "Durée du passage (min)"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "Haut. Soleil (°)"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "Date 1er visibilité (TU)"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "Azimut (°)"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "Date hauteur max (TU)"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "Hauteur max (°)"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "Azimut max (°)"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "Vitesse (h. max)"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "Eclipsé"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "Altitude (km)"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "Date disparition (TU)"),
    QT_TRANSLATE_NOOP("zarvik::TFormSatelliteSelector", "Azimut (°)")};
// Compares the characters and not the pointers, since equal literals may sit at different
// addresses. Both arrays share N, so a list with one text more or less does not compile either.
template <std::size_t N>
constexpr bool SameTexts(const std::array<const char*, N>& a, const std::array<const char*, N>& b) {
    for (std::size_t i = 0; i < N; ++i)
        if (std::string_view(a[i]) != std::string_view(b[i])) return false;
    return true;
}
// The combo box index is handed straight to WindowHours, so a text added, reworded or moved in
// only one of the two lists must stop the build rather than shift the search length.
static_assert(SameTexts(kSearchWindowTexts, kSearchWindowItems));
static_assert(SameTexts(kPassListTexts, selector::kPassListHeaders));

// Column widths of the pass list.
constexpr int kPassColumnWidths[13] = {44, 111, 94, 129, 95, 123, 97, 95, 93, 46, 72, 128, 70};

}  // namespace

// The result is marked UTC, so Qt shows the time as it stands instead of moving it to the
// computer's time zone. Anything finer than a millisecond is lost.
QDateTime QtDateTimeOf(TDateTime t) { return QDateTime::fromMSecsSinceEpoch(UnixMillisecondsOfDateTime(t), Qt::UTC); }

// The way back from QtDateTimeOf. toMSecsSinceEpoch already counts from the UTC epoch, so a
// QDateTime held in another time zone still gives the right instant.
TDateTime DateTimeOfQt(const QDateTime& t) {
    return DateTimeOfUtcTimePoint(platform::UtcTimePoint(std::chrono::milliseconds(t.toMSecsSinceEpoch())));
}

// The order matters: BuildControls creates the widgets and chart_ that every later step writes to.
// The loop settings are loaded from their store here, whereas the search and camera settings come
// later from the request, through PrepareSatelliteSelector.
TFormSatelliteSelector::TFormSatelliteSelector(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormSatelliteSelector"));
    setWindowTitle(tr("Selection d'un satellite à suivre"));
    progress_ = new TFormProgressCompute(this);
    // The file dialog and the catalogue compilation are reached through replaceable callables. The
    // click handlers test them first: an empty ChooseFile acts like a cancelled dialog, and an
    // empty CompileCatalogue does nothing.
    ChooseFile = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, QString(), folder, QStringLiteral("*.*"));
    };
    CompileCatalogue = [this] { return RunSelectCompileTLE(this); };
    BuildControls();

    // Creation.
    SatelliteStr.clear();
    LoadSatelliteList();
    LoadProfileAtCreation();
    const TSatelliteLoopSettings loop = LoadSatelliteLoopSettings();
    NumberEdit_KpSat->setText(Fmt("%1.2f", loop.PID.P_val));
    NumberEditKi->setText(Fmt("%1.3f", loop.PID.I_val));
    NumberEditKd->setText(Fmt("%1.3f", loop.PID.D_val));
    CheckBoxDisplayPlotOnEnd->setChecked(loop.StatsAtEnd);
    NumberEditCorMax->setText(Fmt("%1.2f", loop.CorrMaxArcmin));
    NumberEditCorMin->setText(Fmt("%1.2f", loop.CorrMinArcmin));
    ButtonPaste->setEnabled(!QApplication::clipboard()->text().isEmpty());
    // Setting a check box from code does not emit clicked, so the handler is called by hand to
    // bring the camera group in line with the box.
    CheckBoxUseVideoCameraClick();
}

TFormSatelliteSelector::~TFormSatelliteSelector() = default;

// Builds three columns, then connects the signals last. That order is needed: adding the first
// item to ComboBoxTime changes its current index, which would start the search handler while
// LabelPassages does not exist yet. The parents own the widgets, so nothing is deleted by hand.
void TFormSatelliteSelector::BuildControls() {
    auto* top = new QHBoxLayout(this);

    // Left column: the satellites.
    auto* left = new QVBoxLayout;
    top->addLayout(left, 0);
    auto* searchRow = new QHBoxLayout;
    EditSearchSatos = new QLineEdit(this);
    EditSearchSatos->setObjectName(QStringLiteral("EditSearchSatos"));
    // Searching makes no sense in an empty list; LoadSatelliteList enables the box once a
    // catalogue has been read.
    EditSearchSatos->setEnabled(false);
    EditSearchSatos->setValidator(nullptr);
    ButtonPaste = new QPushButton(tr("Coller"), this);
    ButtonPaste->setObjectName(QStringLiteral("ButtonPaste"));
    searchRow->addWidget(EditSearchSatos);
    searchRow->addWidget(ButtonPaste);
    left->addLayout(searchRow);
    PanelNotFound = new QLabel(tr("Satellite non trouvé !"), this);
    PanelNotFound->setObjectName(QStringLiteral("PanelNotFound"));
    PanelNotFound->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    PanelNotFound->hide();
    left->addWidget(PanelNotFound);
    ListBoxTLE = new QListWidget(this);
    ListBoxTLE->setObjectName(QStringLiteral("ListBoxTLE"));
    ListBoxTLE->setToolTip(tr("Double click pour selectionner"));
    ListBoxTLE->setMinimumWidth(220);
    left->addWidget(ListBoxTLE, 1);
    LabelnbSat = new QLabel(this);
    LabelnbSat->setObjectName(QStringLiteral("LabelnbSat"));
    left->addWidget(LabelnbSat);
    ButtonCompileTLE = new QPushButton(tr("MAJ  base TLE depuis internet"), this);
    ButtonCompileTLE->setObjectName(QStringLiteral("ButtonCompileTLE"));
    left->addWidget(ButtonCompileTLE);
    ButtonTLEFile = new QPushButton(tr("TLE depuis un fichier"), this);
    ButtonTLEFile->setObjectName(QStringLiteral("ButtonTLEFile"));
    left->addWidget(ButtonTLEFile);
    LabelFile = new QLabel(this);
    LabelFile->setObjectName(QStringLiteral("LabelFile"));
    left->addWidget(LabelFile);
    LabelSiteWebTLE = new QLabel(CatalogueServerSetting(), this);
    LabelSiteWebTLE->setObjectName(QStringLiteral("LabelSiteWebTLE"));
    left->addWidget(LabelSiteWebTLE);

    // Middle: search settings, pass list and details.
    auto* middle = new QVBoxLayout;
    top->addLayout(middle, 1);
    StaticTextSatosSelected = new QLabel(this);
    StaticTextSatosSelected->setObjectName(QStringLiteral("StaticTextSatosSelected"));
    StaticTextSatosSelected->setStyleSheet(QStringLiteral("font-weight: bold"));
    middle->addWidget(StaticTextSatosSelected);
    auto* settings = new QGridLayout;
    middle->addLayout(settings);
    NumberEditELVMin = NumberBox(this, "NumberEditELVMin", 5, 60);
    settings->addWidget(new QLabel(tr("Hauteur Min. Satellite passage (°)"), this), 0, 0);
    settings->addWidget(NumberEditELVMin, 0, 1);
    NumberEditSunMin = NumberBox(this, "NumberEditSunMin", -90, 90);
    NumberEditSunMax = NumberBox(this, "NumberEditSunMax", -90, 90);
    auto* sunRow = new QHBoxLayout;
    sunRow->addWidget(new QLabel(tr("Le soleil doit être entre"), this));
    sunRow->addWidget(NumberEditSunMin);
    sunRow->addWidget(new QLabel(tr("(°) et"), this));
    sunRow->addWidget(NumberEditSunMax);
    sunRow->addWidget(new QLabel(QStringLiteral("(°)"), this));
    sunRow->addWidget(new QLabel(tr("de hauteur durant les passages"), this));
    sunRow->addStretch();
    settings->addLayout(sunRow, 1, 0, 1, 4);
    ComboBoxTime = new QComboBox(this);
    ComboBoxTime->setObjectName(QStringLiteral("ComboBoxTime"));
    for (const char* item : kSearchWindowTexts) ComboBoxTime->addItem(tr(item));
    settings->addWidget(new QLabel(tr("Tous les passages sur"), this), 0, 2);
    settings->addWidget(ComboBoxTime, 0, 3);
    ButtonComputePassages = new QPushButton(tr("Effectuer les calculs"), this);
    ButtonComputePassages->setObjectName(QStringLiteral("ButtonComputePassages"));
    settings->addWidget(ButtonComputePassages, 2, 3);
    CheckBoxPOM_Enable = new QCheckBox(tr("Tenir compte du modèle de pointage"), this);
    CheckBoxPOM_Enable->setObjectName(QStringLiteral("CheckBoxPOM_Enable"));
    // No mount applies its pointing model to a pass yet: every trajectory
    // built with it is refused, so the option is shown off and out of reach.
    CheckBoxPOM_Enable->setChecked(false);
    CheckBoxPOM_Enable->setEnabled(false);
    CheckBoxPOM_Enable->setToolTip(tr("Non disponible : le modèle de pointage n'est pas encore appliqué au suivi "
                                      "des satellites"));
    settings->addWidget(CheckBoxPOM_Enable, 2, 0);
    CheckBoxDateForce = new QCheckBox(tr("Forcer une date différente"), this);
    CheckBoxDateForce->setObjectName(QStringLiteral("CheckBoxDateForce"));
    settings->addWidget(CheckBoxDateForce, 3, 0);
    PanelDateTimeStart = new TPanelDateTime(this);
    PanelDateTimeStart->setObjectName(QStringLiteral("PanelDateTimeStart"));
    // "&Actuel" reads the dialog's clock.
    PanelDateTimeStart->NowUTC = [] { return QtDateTimeOf(NowUTC()); };
    PanelDateTimeStart->setDate(NowUTC());
    // Matches CheckBoxDateForce, which starts unticked; CheckBoxDateForceClick keeps the two
    // together afterwards.
    PanelDateTimeStart->setEnabled(false);
    settings->addWidget(PanelDateTimeStart, 3, 1, 1, 2);

    LabelPassages = new QLabel(this);
    LabelPassages->setObjectName(QStringLiteral("LabelPassages"));
    middle->addWidget(LabelPassages);
    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    ListView->setColumnCount(13);
    QStringList headers;
    for (const char* h : kPassListTexts) headers << tr(h);
    ListView->setHeaderLabels(headers);
    ListView->header()->setStretchLastSection(false);
    // Thirteen is the size of kPassListTexts and of kPassColumnWidths as well as the column count
    // above; a column added to one has to be added to all.
    for (int c = 0; c < 13; ++c) ListView->setColumnWidth(c, kPassColumnWidths[c]);
    ListView->setMinimumHeight(140);
    // Red tells a pass beyond the axes' reach (ShowPassReach): the chosen row
    // is highlighted in blue, whatever the skin's highlight (the default
    // skin's is red).
    QPalette passes = ListView->palette();
    // Both groups are set because Qt draws the selection with the Inactive colours as soon as
    // another window has the focus. With Active alone, the skin's highlight would come back at
    // that moment.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        passes.setColor(group, QPalette::Highlight, QColor(0, 120, 215));
        passes.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
    }
    ListView->setPalette(passes);
    middle->addWidget(ListView, 1);

    StaticTextPass = new QLabel(this);
    StaticTextPass->setObjectName(QStringLiteral("StaticTextPass"));
    middle->addWidget(StaticTextPass);
    LabelReach = new QLabel(this);
    LabelReach->setObjectName(QStringLiteral("LabelReach"));
    LabelReach->setWordWrap(true);
    middle->addWidget(LabelReach);
    auto* ends = new QHBoxLayout;
    middle->addLayout(ends);
    // The labels are passed as references to pointers because the lambda creates them and stores
    // them in the members. The titles arrive marked by QT_TR_NOOP and are translated inside by tr,
    // so a plain unmarked literal would not be picked up for translation.
    auto endBox = [this, ends](const char* title, const char* name, QLabel*& ah, QLabel*& az, QLabel*& elv,
                               const char* ahName, const char* azName, const char* elvName) {
        auto* box = new QGroupBox(tr(title), this);
        box->setObjectName(QString::fromLatin1(name));
        auto* l = new QHBoxLayout(box);
        // The question mark stands for "no pass detailed"; SearchPasses puts the same sign back
        // when a new search makes the old values void.
        ah = new QLabel(QStringLiteral("?"), box);
        ah->setObjectName(QString::fromLatin1(ahName));
        az = new QLabel(QStringLiteral("?"), box);
        az->setObjectName(QString::fromLatin1(azName));
        elv = new QLabel(QStringLiteral("?"), box);
        elv->setObjectName(QString::fromLatin1(elvName));
        l->addWidget(new QLabel(tr("AH :"), box));
        l->addWidget(ah);
        l->addWidget(new QLabel(tr("AZ :"), box));
        l->addWidget(az);
        l->addWidget(new QLabel(tr("ELV :"), box));
        l->addWidget(elv);
        ends->addWidget(box);
    };
    endBox(QT_TR_NOOP("Début de passage"), "GroupBox1", LabelAHdeb, LabelAZdeb, LabelELVdeb, "LabelAHdeb",
           "LabelAZdeb", "LabelELVdeb");
    endBox(QT_TR_NOOP("Fin de passage"), "GroupBox2", LabelAHFin, LabelAZFin, LabelELVFin, "LabelAHFin",
           "LabelAZFin", "LabelELVFin");
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    MemoLegend = new QPlainTextEdit(this);
    MemoLegend->setObjectName(QStringLiteral("MemoLegend"));
    MemoLegend->setReadOnly(true);
    // Without wrapping, and in a fixed-pitch font, the columns of the legend stay readable;
    // MemoSatPos gets the same two settings for its lines.
    MemoLegend->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoLegend->setFont(mono);
    MemoLegend->setMaximumHeight(44);
    middle->addWidget(MemoLegend);
    MemoSatPos = new QPlainTextEdit(this);
    MemoSatPos->setObjectName(QStringLiteral("MemoSatPos"));
    MemoSatPos->setReadOnly(true);
    MemoSatPos->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoSatPos->setFont(mono);
    middle->addWidget(MemoSatPos, 1);
    ButtonCopy = new QPushButton(tr("Copier"), this);
    ButtonCopy->setObjectName(QStringLiteral("ButtonCopy"));
    middle->addWidget(ButtonCopy, 0, Qt::AlignLeft);

    // Right column: the chart, the loop, the camera and the commands.
    auto* right = new QVBoxLayout;
    top->addLayout(right, 0);
    ImagePos = new QLabel(this);
    ImagePos->setObjectName(QStringLiteral("ImagePos"));
    ImagePos->setFixedSize(kSkyChartSize, kSkyChartSize);
    // The pixels of a new QImage are undefined. They are first drawn by RedrawChart, which
    // LoadProfileAtCreation calls before the constructor ends.
    chart_ = QImage(kSkyChartSize, kSkyChartSize, QImage::Format_RGB32);
    right->addWidget(ImagePos);
    auto* profileRow = new QHBoxLayout;
    CheckBoxUseProfile = new QCheckBox(tr("Utiliser profil horizon"), this);
    CheckBoxUseProfile->setObjectName(QStringLiteral("CheckBoxUseProfile"));
    ButtonProfileDefine = new QPushButton(tr("Définir fichier"), this);
    ButtonProfileDefine->setObjectName(QStringLiteral("ButtonProfileDefine"));
    profileRow->addWidget(CheckBoxUseProfile);
    profileRow->addWidget(ButtonProfileDefine);
    right->addLayout(profileRow);
    LabelFileProfile = new QLabel(this);
    LabelFileProfile->setObjectName(QStringLiteral("LabelFileProfile"));
    right->addWidget(LabelFileProfile);

    auto* pid = new QGroupBox(tr("PID Suivi satellite"), this);
    pid->setObjectName(QStringLiteral("GroupBox4"));
    auto* pidGrid = new QGridLayout(pid);
    NumberEdit_KpSat = NumberBox(pid, "NumberEdit_KpSat", 0, 10);
    NumberEditKi = NumberBox(pid, "NumberEditKi", 0, 5000);
    NumberEditKd = NumberBox(pid, "NumberEditKd", 0, 5000);
    NumberEditCorMax = NumberBox(pid, "NumberEditCorMax", 5, 250);
    NumberEditCorMin = NumberBox(pid, "NumberEditCorMin", 0, 60);
    pidGrid->addWidget(new QLabel(tr("Kp Proportionnel"), pid), 0, 0);
    pidGrid->addWidget(NumberEdit_KpSat, 0, 1);
    pidGrid->addWidget(new QLabel(tr("Ki Integral"), pid), 1, 0);
    pidGrid->addWidget(NumberEditKi, 1, 1);
    pidGrid->addWidget(new QLabel(tr("Kd Derivative"), pid), 2, 0);
    pidGrid->addWidget(NumberEditKd, 2, 1);
    pidGrid->addWidget(new QLabel(tr("Correction max (arcmin)"), pid), 0, 2);
    pidGrid->addWidget(NumberEditCorMax, 0, 3);
    pidGrid->addWidget(new QLabel(tr("Correction min (arcmin)"), pid), 1, 2);
    pidGrid->addWidget(NumberEditCorMin, 1, 3);
    CheckBoxDisplayPlotOnEnd = new QCheckBox(tr("Afficher graphiques"), pid);
    CheckBoxDisplayPlotOnEnd->setObjectName(QStringLiteral("CheckBoxDisplayPlotOnEnd"));
    pidGrid->addWidget(CheckBoxDisplayPlotOnEnd, 2, 2, 1, 2);
    right->addWidget(pid);

    CheckBoxUseVideoCamera =
        new QCheckBox(tr("Utiliser camera de guidage pour finaliser le suivi"), this);
    CheckBoxUseVideoCamera->setObjectName(QStringLiteral("CheckBoxUseVideoCamera"));
    right->addWidget(CheckBoxUseVideoCamera);
    GroupBoxCamera = new QGroupBox(tr("Camera"), this);
    GroupBoxCamera->setObjectName(QStringLiteral("GroupBoxCamera"));
    auto* cam = new QGridLayout(GroupBoxCamera);
    EditCameraID = new QLineEdit(GroupBoxCamera);
    EditCameraID->setObjectName(QStringLiteral("EditCameraID"));
    NumberEditXRef = NumberBox(GroupBoxCamera, "NumberEditXRef", 1, 10000, TTypeValue::Int);
    NumberEditYRef = NumberBox(GroupBoxCamera, "NumberEditYRef", 1, 10000, TTypeValue::Int);
    NumberEditGain = NumberBox(GroupBoxCamera, "NumberEditGain", 0, 1000, TTypeValue::Int);
    NumberEditExpMs = NumberBox(GroupBoxCamera, "NumberEditExpMs", 0.01, 1000);
    NumberEditFocale = NumberBox(GroupBoxCamera, "NumberEditFocale", 1, 10000);
    NumberEditDistMax = NumberBox(GroupBoxCamera, "NumberEditDistMax", 1, 1000, TTypeValue::Int);
    const std::pair<const char*, QWidget*> camRows[] = {
        {QT_TR_NOOP("Camera ID"), EditCameraID},          {QT_TR_NOOP("X ref (pix)"), NumberEditXRef},
        {QT_TR_NOOP("Y ref (pix)"), NumberEditYRef},      {QT_TR_NOOP("Gain"), NumberEditGain},
        {QT_TR_NOOP("Exposition (ms)"), NumberEditExpMs}, {QT_TR_NOOP("Focale (mm)"), NumberEditFocale},
        {QT_TR_NOOP("Dist. max (pix)"), NumberEditDistMax}};
    int r = 0;
    // Lays the fields out two to a row, each taking a label column and a value column. For r = 3
    // the label goes to row 1, column 2 and the box to column 3; the seventh field, r = 6, stands
    // alone at row 3, column 0.
    for (const auto& [label, w] : camRows) {
        cam->addWidget(new QLabel(tr(label), GroupBoxCamera), r / 2, (r % 2) * 2);
        cam->addWidget(w, r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    right->addWidget(GroupBoxCamera);
    CheckBoxDOsequenceImme =
        new QCheckBox(tr("Démarrer la séquence de suivi dans les 60s (test/essais)"), this);
    CheckBoxDOsequenceImme->setObjectName(QStringLiteral("CheckBoxDOsequenceImme"));
    right->addWidget(CheckBoxDOsequenceImme);
    ButtonDOGo = new QPushButton(tr("Construire la trajectoire et préparer le télescope..."), this);
    ButtonDOGo->setObjectName(QStringLiteral("ButtonDOGo"));
    ButtonDOGo->setEnabled(false);
    // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter can then trigger
    // them. Here Enter must neither start a trajectory build nor, with ButtonOk below, close the
    // dialog.
    ButtonDOGo->setAutoDefault(false);
    right->addWidget(ButtonDOGo);
    ButtonOk = new QPushButton(tr("Fermer"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setAutoDefault(false);
    right->addWidget(ButtonOk);
    right->addStretch();

    // Forces the search text to upper case. Typing "iss" letter by letter, each small letter makes
    // setText emit textChanged again from inside this handler; the inner call finds the text
    // already in capitals and does the search, so the outer one returns without a second one.
    connect(EditSearchSatos, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString upper = t.toUpper();
        if (upper != t) {
            const int pos = EditSearchSatos->cursorPosition();
            EditSearchSatos->setText(upper);  // comes back here once with the upper-case text
            // setText sends the cursor to the end, which would disturb an operator correcting a
            // letter in the middle of the text.
            EditSearchSatos->setCursorPosition(pos);
            return;
        }
        EditSearchSatosChange();
    });
    // No search call is needed: setText emits textChanged when the text differs, and the handler
    // above does the rest.
    connect(ButtonPaste, &QPushButton::clicked, this,
            [this] { EditSearchSatos->setText(QApplication::clipboard()->text()); });
    // itemClicked answers the mouse only. Refilling the list or moving through it with the arrow
    // keys therefore starts no search.
    connect(ListBoxTLE, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { ListBoxTLEClick(); });
    connect(ButtonCompileTLE, &QPushButton::clicked, this, [this] { ButtonCompileTLEClick(); });
    connect(ButtonTLEFile, &QPushButton::clicked, this, [this] { ButtonTLEFileClick(); });
    connect(ButtonComputePassages, &QPushButton::clicked, this, [this] { ButtonComputePassagesClick(); });
    connect(ComboBoxTime, &QComboBox::currentIndexChanged, this, [this](int) {
        // A window chosen before any satellite only renames the list.
        const int row = ListBoxTLE->currentRow();
        // Either a satellite was already chosen, possibly from a file with no line of the list
        // current, or a line is current and can be chosen now. Without this test a mere change of
        // window length would raise the "Aucun satellite" error box.
        if (haveSatellite_ || (row >= 0 && row < static_cast<int>(FElemSatos.size())))
            ButtonComputePassagesClick();
        else
            LabelPassages->setText(tr("Passages visibles sur %1").arg(ComboBoxTime->currentText()));
    });
    // The details, the chart and the pass the trajectory is built for follow
    // the current row, chosen with the mouse or the keyboard.
    connect(ListView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                // Clearing the list makes the current item null, which happens at the start of a
                // search and must not ask for details.
                if (current) ListViewDblClick();
            });
    connect(ListView, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem*, int) { ListViewDblClick(); });
    connect(ButtonDOGo, &QPushButton::clicked, this, [this] { ButtonDOGoClick(); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { done(kCloseResult); });
    connect(ButtonCopy, &QPushButton::clicked, this, [this] {
        MemoSatPos->selectAll();
        MemoSatPos->copy();
    });
    connect(CheckBoxDateForce, &QCheckBox::clicked, this, [this] { CheckBoxDateForceClick(); });
    // clicked fires on the operator's action only. LoadProfileAtCreation can therefore untick the
    // box when a profile cannot be read without overwriting the stored choice.
    connect(CheckBoxUseProfile, &QCheckBox::clicked, this,
            [this] { StoreDisplayProfile(CheckBoxUseProfile->isChecked()); });
    connect(CheckBoxDisplayPlotOnEnd, &QCheckBox::clicked, this,
            [this] { StoreDisplayProfile(CheckBoxUseProfile->isChecked()); });
    connect(ButtonProfileDefine, &QPushButton::clicked, this, [this] { ButtonProfileDefineClick(); });
    connect(CheckBoxUseVideoCamera, &QCheckBox::clicked, this, [this] { CheckBoxUseVideoCameraClick(); });
}

// Has to run before any search, since SearchPasses, the details and the trajectory all take site_
// from here. The mount type only matters later, when ShowPassReach weighs the pass for an
// alt-azimuth mount or another.
void TFormSatelliteSelector::SetParamsForm(double Latitude, double Longitude, double Altitude, TMountType MountType) {
    site_ = TSatelliteSite{Latitude, Longitude, Altitude};
    FMountType = MountType;
    LabelPassages->setText(tr("Passages visibles sur %1").arg(ComboBoxTime->currentText()));
}

// AsFollowed may be empty. When set, ShowPassReach lets it change its own copy of the trajectory
// before the speeds are weighed.
void TFormSatelliteSelector::SetAxesReach(const TSatelliteAxesReach& Axes,
                                          std::function<void(TASatelliteTrackingStruc&)> AsFollowed) {
    axes_ = Axes;
    asFollowed_ = std::move(AsFollowed);
}

void TFormSatelliteSelector::LoadSatelliteList() {
    // Read into a local first: if the load fails, the function returns with the previous list and
    // FElemSatos untouched and still matching each other.
    TElemSatA records;
    // No catalogue compiled yet is the first state of every installation, not
    // an error: the empty list says so.
    if (!std::filesystem::exists(CompiledStorePath())) {
        ListBoxTLE->clear();
        LabelnbSat->setText(tr("Aucun catalogue compilé pour l'instant"));
        return;
    }
    if (!LoadCompiledSatellites(records)) return;
    FElemSatos = std::move(records);
    ListBoxTLE->clear();
    // Line i of the list must stay record i of FElemSatos, because the click handlers use the row
    // as an index. Sorting or filtering the list widget alone would select the wrong satellite.
    for (const auto& e : FElemSatos) ListBoxTLE->addItem(Q(e.NameSat.str() + " (" + e.catnr.str() + ")"));
    LabelnbSat->setText(tr("Nbre de satellites : %1").arg(FElemSatos.size()));
    EditSearchSatos->setEnabled(true);
}

// Looks for the first line that contains the text, capitals or not, and scrolls it to the top. It
// does not select it, so the satellite in use stays the same until a line is clicked. An empty
// text matches the first line and so brings the list back to its top.
void TFormSatelliteSelector::EditSearchSatosChange() {
    PanelNotFound->hide();
    const QString text = EditSearchSatos->text();
    int found = -1;
    for (int i = 0; i < ListBoxTLE->count(); ++i) {
        const QString line = ListBoxTLE->item(i)->text();
        if (line.startsWith(text, Qt::CaseInsensitive) || line.contains(text, Qt::CaseInsensitive)) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        ListBoxTLE->scrollToItem(ListBoxTLE->item(found), QAbstractItemView::PositionAtTop);
        ListBoxTLE->setEnabled(true);
    } else {
        PanelNotFound->show();
        // Greyed so that a line unrelated to the text typed cannot be clicked; the next text that
        // matches enables the list again.
        ListBoxTLE->setEnabled(false);
    }
}

// The caller must have checked the row, as at() throws beyond the last record. The record is
// copied into SelSatos, so a later reload of the catalogue does not disturb the satellite in use.
// All of this state has to be set before SearchPasses, which reads SelSatos.
void TFormSatelliteSelector::ChooseListLine(int row) {
    const TElemSat& e = FElemSatos.at(static_cast<std::size_t>(row));
    const std::string text = e.NameSat.str() + " [" + e.catnr.str() + "]";
    StaticTextSatosSelected->setText(Q(text));
    OutNameSat = text;
    SelSatos = e;
    haveSatellite_ = true;
    fromFile_ = false;
    MemoSatPos->clear();
    RedrawChart();
    SearchPasses();
}

void TFormSatelliteSelector::ListBoxTLEClick() {
    const int row = ListBoxTLE->currentRow();
    // The row is also compared with FElemSatos and not only with -1, since it is about to serve as
    // an index into that vector.
    if (row < 0 || row >= static_cast<int>(FElemSatos.size())) return;
    ChooseListLine(row);
}

void TFormSatelliteSelector::ButtonComputePassagesClick() {
    LabelPassages->setText(tr("Passages visibles sur %1").arg(ComboBoxTime->currentText()));
    // The satellite taken from a file stays the one searched until a line of
    // the list is chosen.
    if (fromFile_ && haveSatellite_) {
        MemoSatPos->clear();
        RedrawChart();
        SearchPasses();
        return;
    }
    // The current line is read afresh instead of reusing SelSatos: the operator may have moved to
    // another line with the keyboard since the last search, and the line now highlighted is the
    // one searched.
    const int row = ListBoxTLE->currentRow();
    if (row < 0 || row >= static_cast<int>(FElemSatos.size())) {
        ErrorMessageBox(tr("Aucun satellite n'est selectionné !").toStdString());
        return;
    }
    ChooseListLine(row);
}

// Empties everything that belongs to the previous search, runs the new one on the worker thread,
// then fills the list from the result. Callers must have set SelSatos, because nothing here checks
// that a satellite was chosen.
void TFormSatelliteSelector::SearchPasses() {
    for (QLabel* l : {LabelAHdeb, LabelAZdeb, LabelELVdeb, LabelAHFin, LabelAZFin, LabelELVFin})
        l->setText(QStringLiteral("?"));
    TPassSearchSettings s;
    s.MinElevationDeg = Value(NumberEditELVMin);
    s.SunMinDeg = Value(NumberEditSunMin);
    s.SunMaxDeg = Value(NumberEditSunMax);
    s.WindowHours = WindowHours(ComboBoxTime->currentIndex());
    // The clock is read at each search, so repeating one an hour later also starts its window an
    // hour later, unless a date is forced.
    s.Start = CheckBoxDateForce->isChecked() ? PanelDateTimeStart->Date() : NowUTC();
    ListView->clear();
    MemoSatPos->clear();
    StaticTextPass->clear();  // the pass detailed before is no longer listed
    LabelReach->clear();
    FPassages.clear();
    details_ = {};
    // No pass has details any more. Without this reset ButtonDOGoClick could attach the old legend
    // and lines to the pass of the same number in the new list.
    detailsPass_ = -1;
    progress_->ResetBar();
    progress_->Setinfos(Q(PassCountText(0)));

    TPassSearchResult result;
    // The worker gets its own copies of the elements and the site, so it shares no member of the
    // dialog with the window's thread.
    const TElemSat elem = SelSatos;
    const TSatelliteSite site = site_;
    // Capturing by reference is sound because RunBehind returns only when the work has ended, so
    // the locals outlive the worker. result needs no lock for the same reason: it is read only
    // after the return.
    progress_->RunBehind([&](const std::atomic<bool>& cancel) {
        TPassSearchProgress pr;
        // Carries two messages at once: the progress goes out to the bar, and the returned value
        // tells the search whether to go on. It turns false once the operator has pressed
        // "Annuler".
        pr.Percent = [&](double percent) {
            progress_->PostProgress(percent);
            return !cancel.load();
        };
        // Called on the worker thread, hence PostInfos, which queues the text, and not Setinfos,
        // which is for the window's own thread.
        pr.PassFound = [&](int count) { progress_->PostInfos(Q(PassCountText(count))); };
        // The qualified name is required: inside the class, plain SearchPasses means this member
        // function, which hides the free function.
        result = zarvik::SearchPasses(elem, site, s, &pr);
    });
    FPassages = std::move(result.Passes);
    for (auto& p : FPassages) {
        // The first cell has to be the pass number counted from 1, since ListViewDblClick and
        // ButtonDOGoClick turn it back into an index of FPassages.
        const auto row = selector::PassListRow(p);
        QStringList cells;
        for (const auto& c : row) cells << Q(c);
        ListView->addTopLevelItem(new QTreeWidgetItem(cells));
    }
    // The passes before a decay are listed; that none follows is said.
    if (result.Decayed) ErrorMessageBox(DecayedSetText());
    else if (FPassages.empty() && !result.Cancelled)
        ErrorMessageBox(NoPassText(ComboBoxTime->currentText().toStdString()));
    // Without a pass there is nothing to build. When there are some, the button is enabled as soon
    // as a row is chosen.
    if (FPassages.empty()) ButtonDOGo->setEnabled(false);
}

void TFormSatelliteSelector::RedrawChart() {
    // The horizon line is passed only while its box is ticked; a null pointer leaves it out. The
    // drawing goes to chart_, and the label shows a pixmap made from it, so anything drawn on
    // chart_ later needs a new setPixmap to be seen.
    DrawSkyChart(chart_, CheckBoxUseProfile->isChecked() ? &FLineHrz : nullptr);
    ImagePos->setPixmap(QPixmap::fromImage(chart_));
}

// Details the current row, whether it was reached by a click, a double click or the keyboard. The
// pass and its trajectory are computed on the worker, then the texts, the chart and the reach are
// filled in on the window's thread.
void TFormSatelliteSelector::ListViewDblClick() {
    QTreeWidgetItem* item = ListView->currentItem();
    if (!item) return;
    MemoSatPos->clear();
    RedrawChart();
    // The row "3" gives p = 2, hence FPassages[2]. A cell that is not a number reads as 0, gives
    // -1 and is turned away by the test below.
    const int p = item->text(0).toInt() - 1;
    if (p < 0 || p >= static_cast<int>(FPassages.size())) return;
    const TPassageSat pass = FPassages[static_cast<std::size_t>(p)];
    StaticTextPass->setText(Q(selector::PassTimingText(pass, NowUTC())));
    LabelReach->clear();
    // A pass whose GoesDown is false gets no details and no reach, yet can still be sent to the
    // trajectory build. detailsPass_ is not moved to it, so the details of another pass are not
    // attached to it.
    if (pass.GoesDown) {
        TPassDetails details;
        TASatelliteTrackingStruc trajectory;
        const TElemSat elem = SelSatos;
        const TSatelliteSite site = site_;
        progress_->ResetBar();
        progress_->Setinfos(QString());
        // The cancel flag has no name here because this work ignores it: it runs to its end even
        // if "Annuler" is pressed.
        progress_->RunBehind([&](const std::atomic<bool>&) {
            details = ComputePassDetails(elem, site, pass);
            // This trajectory only serves to weigh the pass and is not the one handed to the
            // mount. If it cannot be built it is emptied, and ShowPassReach then says nothing
            // rather than judge on partial samples.
            if (BuildTrajectory(elem, site, &pass, {}, NowUTC(), trajectory) != TTrajectoryOutcome::Built)
                trajectory.clear();
        });
        ShowPassReach(*item, trajectory);
        details_ = std::move(details);
        detailsPass_ = p;
        for (const auto& dot : details_.Dots) DrawChartDot(chart_, dot);
        if (details_.SunMarkerTime) DrawSunMarkerAt(chart_, *details_.SunMarkerTime, site_);
        // The pixmap is a copy of the image, so it is taken only after the dots and the Sun marker
        // have been drawn on chart_.
        ImagePos->setPixmap(QPixmap::fromImage(chart_));
        MemoLegend->appendPlainText(Q(details_.Legend));
        QStringList lines;
        for (const auto& l : details_.Lines) lines << Q(l);
        MemoSatPos->setPlainText(lines.join(QLatin1Char('\n')));
        LabelAHdeb->setText(Q(details_.AHStart));
        LabelAZdeb->setText(Q(details_.AZStart));
        LabelELVdeb->setText(Q(details_.ELVStart));
        LabelAHFin->setText(Q(details_.AHEnd));
        LabelAZFin->setText(Q(details_.AZEnd));
        LabelELVFin->setText(Q(details_.ELVEnd));
    }
    ButtonDOGo->setEnabled(true);
}

// The chosen pass weighed against the axes: its row and LabelReach say
// where it goes beyond their reach and why, or that it stays within it.
void TFormSatelliteSelector::ShowPassReach(QTreeWidgetItem& Row, TASatelliteTrackingStruc Trajectory) {
    const auto weighed = [](double v) { return std::isfinite(v) && v > 0.0; };
    // A limit counts only when it is finite and above 0, so 0, NaN or infinity means "not known".
    // With speeds of 0 and NaN and an infinite acceleration there is nothing to compare with, and
    // LabelReach stays as the caller cleared it.
    if (!weighed(axes_.MaxSpeed1) && !weighed(axes_.MaxSpeed2) && !weighed(axes_.MaxAcceleration)) return;
    // Trajectory was received by value, so the samples changed here stay local. The emptiness test
    // comes afterwards, which covers both a build that failed and a callback that leaves no
    // sample.
    if (asFollowed_) asFollowed_(Trajectory);
    if (Trajectory.empty()) return;
    const TSatellitePassReach reach = SatellitePassReach(Trajectory, FMountType == Altaz_Mount, axes_);
    if (reach.Within()) {
        // Removes the red and bold that an earlier pass may have left on the label.
        LabelReach->setStyleSheet(QString());
        LabelReach->setText(tr("Passage dans la portée des axes"));
        Row.setToolTip(0, QString());
        return;
    }
    const QString text =
        tr("Passage %1.\nLa monture le suivra jusque-là, puis le passage prendra fin.")
            .arg(Q(SatellitePassReachText(Trajectory, reach).Shown));
    LabelReach->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    LabelReach->setText(text);
    // The whole row is marked, with the reason as a tooltip on every cell, so that it can be read
    // wherever the mouse rests, even once another pass is chosen and LabelReach has changed.
    for (int c = 0; c < Row.columnCount(); ++c) {
        Row.setForeground(c, QBrush(Qt::red));
        Row.setToolTip(c, text);
    }
}

// Gathers the chosen pass, the options and the loop settings into one request, builds the
// trajectory behind the progress window, and closes the dialog or leaves it open according to the
// result.
void TFormSatelliteSelector::ButtonDOGoClick() {
    TTrajectoryRequest req;
    // req holds pointers to SelSatos and, through Pass, into FPassages, not copies. They remain
    // valid because RunBehind blocks this function until the build is over, and neither member is
    // changed in the meantime.
    req.Elements = &SelSatos;
    req.Site = site_;
    const QTreeWidgetItem* item = ListView->currentItem();
    // Stays null when no row is current or its number does not fit the list; the request is still
    // sent, and the outcome tells what the build made of it.
    const TPassageSat* pass = nullptr;
    if (item && !FPassages.empty()) {
        const int p = item->text(0).toInt() - 1;
        if (p >= 0 && p < static_cast<int>(FPassages.size())) pass = &FPassages[static_cast<std::size_t>(p)];
    }
    req.Pass = pass;
    req.Options.TestMode = CheckBoxDOsequenceImme->isChecked();
    req.Options.PointingModel = CheckBoxPOM_Enable->isChecked();
    req.Now0 = NowUTC();
    req.SatelliteName = OutNameSat;
    // Pass numbers count from 1 and detailsPass_ from 0: the pass with Index 3 matches when
    // detailsPass_ is 2. When the details on hand belong to another pass, the request goes without
    // legend and lines.
    if (pass && detailsPass_ == pass->Index - 1) {
        req.Legend = details_.Legend;
        req.Details = details_.Lines;
    }
    req.PassesFolder = SatellitePassesFolder();
    req.LoopSettings.PID = TPIDStd{Value(NumberEdit_KpSat), Value(NumberEditKi), Value(NumberEditKd)};
    req.LoopSettings.CorrMaxArcmin = Value(NumberEditCorMax);
    req.LoopSettings.CorrMinArcmin = Value(NumberEditCorMin);
    req.LoopSettings.StatsAtEnd = CheckBoxDisplayPlotOnEnd->isChecked();

    TTrajectoryResult result;
    progress_->ResetBar();
    progress_->Setinfos(QString());
    // RunBehind throws the worker's exception again on this thread, where a message box may be
    // shown. The dialog then stays open and SatelliteStr keeps its earlier content.
    try {
        progress_->RunBehind([&](const std::atomic<bool>&) { result = RunTrajectoryBuild(req); });
    } catch (const std::exception& e) {
        ErrorMessageBox(tr("Erreur de construction de trajectoire : ").toStdString() + e.what());
        return;
    }
    SatelliteStr = std::move(result.Samples);
    // The build returns its messages as texts, and they are shown here, once the worker has ended
    // and on the window's own thread.
    for (const auto& text : result.ErrorBoxes) ErrorMessageBox(text);
    // The dialog stays open so the operator can change the choice and try again, although
    // SatelliteStr already holds the samples of this attempt.
    if (!result.Close) return;
    // A build that gives no trajectory is not an accepted choice: the main
    // window would otherwise go on with nothing to follow.
    if (result.Outcome == TTrajectoryOutcome::NoPass) {
        done(kCloseResult);
        return;
    }
    accept();
}

void TFormSatelliteSelector::CheckBoxDateForceClick() {
    const bool forced = CheckBoxDateForce->isChecked();
    ButtonDOGo->setEnabled(!forced);
    PanelDateTimeStart->setEnabled(forced);
    // Puts the panel back to the present, so that ticking the box again starts from the current
    // time and not from the date forced before.
    if (!forced) PanelDateTimeStart->setDate(NowUTC());
}

// Also called directly by the constructor and by PrepareSatelliteSelector, which tick the box from
// code and so get no clicked signal.
void TFormSatelliteSelector::CheckBoxUseVideoCameraClick() {
    const bool on = CheckBoxUseVideoCamera->isChecked();
    GroupBoxCamera->setEnabled(on);
    // The children are switched one by one as well as the group. A widget disabled by its own
    // setEnabled(false) does not come back when its parent is enabled, so both directions have to
    // go through this loop.
    for (QWidget* w : GroupBoxCamera->findChildren<QWidget*>()) w->setEnabled(on);
}

void TFormSatelliteSelector::ButtonCompileTLEClick() {
    // The list is read again only when the compilation reports success; the satellite already
    // chosen stays in SelSatos either way.
    if (CompileCatalogue && CompileCatalogue()) LoadSatelliteList();
}

void TFormSatelliteSelector::ButtonTLEFileClick() {
    const std::string defaultFolder = QCoreApplication::applicationDirPath().toStdString();
    const QString path = ChooseFile ? ChooseFile(Q(LoadCustomElementFolder(defaultFolder))) : QString();
    if (path.isEmpty()) return;
    const QFileInfo info(path);
    // The folder is remembered before the file is read, so the next dialog opens there even if
    // this file turns out to be unusable.
    StoreCustomElementFolder(info.absolutePath().toStdString());
    const TCustomElementFile loaded = LoadCustomElementFile(path.toStdString(), NowUTC());
    // Returns before any state is touched: the satellite chosen before, its passes and the file
    // label all stay.
    if (!loaded.ErrorText.empty()) {
        ErrorMessageBox(loaded.ErrorText);
        return;
    }
    if (!loaded.InfoText.empty())
        platform::userPrompt().showMessage(loaded.InfoText, platform::MessageKind::Information);
    if (loaded.Loaded) {
        OutNameSat = loaded.OutNameSat;
        StaticTextSatosSelected->setText(Q(loaded.SelectedText));
        SelSatos = loaded.Elements;
        haveSatellite_ = true;
        // Makes ButtonComputePassagesClick search this satellite again instead of the line still
        // current in the list. ChooseListLine sets the flag back to false.
        fromFile_ = true;
        MemoSatPos->clear();
        RedrawChart();
        SearchPasses();
    }
    LabelFile->setText(Q(loaded.FileLabel));
    // The list is greyed while a file has been used. Typing a search text that matches a line
    // enables it again, and clicking a line then returns to the catalogue.
    ListBoxTLE->setEnabled(false);
}

// Restores the horizon profile of the last session. A path that is empty, gone or unreadable only
// unticks the box, without a message, since the operator has not asked for anything yet.
void TFormSatelliteSelector::LoadProfileAtCreation() {
    const TSelectorStoredFiles stored = LoadSelectorStoredFiles();
    CheckBoxUseProfile->setChecked(stored.DisplayProfile);
    FileProfile = stored.ProfilePath;
    LabelFileProfile->setText(Q(FileProfile));
    if (!FileProfile.empty() && QFileInfo::exists(Q(FileProfile))) {
        try {
            FLineHrz = LoadHorizonProfile(FileProfile);
        } catch (const std::exception&) {
            CheckBoxUseProfile->setChecked(false);
        }
    } else {
        CheckBoxUseProfile->setChecked(false);
    }
    // Done in every case, with or without a profile, because this is the first drawing of the
    // chart.
    RedrawChart();
}

void TFormSatelliteSelector::ButtonProfileDefineClick() {
    // Opens the dialog beside the present profile; with none, the empty folder leaves the starting
    // place to the file dialog.
    const QString folder = FileProfile.empty() ? QString() : QFileInfo(Q(FileProfile)).absolutePath();
    const QString path = ChooseFile ? ChooseFile(folder) : QString();
    if (path.isEmpty()) return;
    try {
        // LoadHorizonProfile throws before the assignment takes place, so a file that cannot be
        // read leaves the previous line, path and stored setting as they were.
        FLineHrz = LoadHorizonProfile(path.toStdString());
    } catch (const std::exception& e) {
        ErrorMessageBox(e.what());
        return;
    }
    FileProfile = QFileInfo(path).absoluteFilePath().toStdString();
    LabelFileProfile->setText(Q(FileProfile));
    StoreProfilePath(FileProfile);
    // The new line appears only if CheckBoxUseProfile is ticked; defining a file does not tick it.
    RedrawChart();
}

// Places the request's settings into a dialog that has not been shown yet. It is meant to be
// called once per dialog, since the site caption is appended to the window title and a second call
// would add it again.
void PrepareSatelliteSelector(TFormSatelliteSelector& form, const TSatelliteSelectorRequest& request) {
    const TSatellitesTrack& s = request.Settings;
    form.SetParamsForm(request.Site.Latitude, request.Site.Longitude, request.Site.Altitude, request.MountType);
    form.SetAxesReach(request.Axes, request.AsFollowed);
    form.NumberEditELVMin->setText(Fmt("%1.1f", s.HauteurMinDeg));
    form.NumberEditSunMin->setText(Fmt("%1.1f", s.SunMinElvDeg));
    form.NumberEditSunMax->setText(Fmt("%1.1f", s.SunMaxElvDeg));
    form.NumberEditExpMs->setText(Fmt("%1.1f", s.ExpTimeMs));
    form.NumberEditFocale->setText(Fmt("%1.1f", s.Focale_mm));
    {
        const QSignalBlocker block(form.ComboBoxTime);  // placing the settings is not a new search
        // A stored index beyond the list selects nothing: with 15 items, 14 is kept and 20 becomes
        // -1. ReadSatelliteSelector later turns -1 into 0, the first window.
        form.ComboBoxTime->setCurrentIndex(s.IndexHourForward < form.ComboBoxTime->count() ? s.IndexHourForward
                                                                                             : -1);
    }
    // SetParamsForm wrote this line with the earlier window, and the blocked signal did not
    // refresh it, so it is written again with the window just placed.
    form.LabelPassages->setText(
        TFormSatelliteSelector::tr("Passages visibles sur %1").arg(form.ComboBoxTime->currentText()));
    form.CheckBoxUseVideoCamera->setChecked(s.UseVideoTrack);
    // setChecked emits no clicked signal, so the camera fields have to be enabled or greyed here.
    form.CheckBoxUseVideoCameraClick();
    form.EditCameraID->setText(Q(s.CameraID));
    form.NumberEditXRef->setText(QString::number(s.Xref));
    form.NumberEditYRef->setText(QString::number(s.Yref));
    form.NumberEditGain->setText(QString::number(s.Gain));
    form.NumberEditDistMax->setText(QString::number(s.DistMaxPix));
    if (!request.SiteCaption.empty()) form.setWindowTitle(form.windowTitle() + Q(" " + request.SiteCaption));
}

TSatelliteSelectorOutcome ReadSatelliteSelector(const TFormSatelliteSelector& form,
                                                const TSatelliteSelectorRequest& request, bool accepted) {
    TSatelliteSelectorOutcome out;
    out.Accepted = accepted;
    // Starting from the request's settings keeps the values that are not read back below, such as
    // the camera fields when the dialog was closed without a trajectory.
    TSatellitesTrack s = request.Settings;
    s.HauteurMinDeg = Value(form.NumberEditELVMin);
    s.SunMinElvDeg = Value(form.NumberEditSunMin);
    s.SunMaxElvDeg = Value(form.NumberEditSunMax);
    // No window chosen is -1, which would become 65535 in the unsigned 16-bit field; it is raised
    // to 0 first.
    s.IndexHourForward = static_cast<std::uint16_t>(std::max(0, form.ComboBoxTime->currentIndex()));
    // The stored choice stays as it is: the dialog does not offer it.
    s.UseVideoTrack = form.CheckBoxUseVideoCamera->isChecked();
    // The search settings above are kept even when the operator just closes the dialog. The camera
    // values, the name and the trajectory are taken only on acceptance, as SatelliteStr may hold
    // samples of a build that did not lead to one.
    if (accepted) {
        s.CameraID = form.EditCameraID->text().toStdString();
        s.Xref = static_cast<std::int32_t>(Value(form.NumberEditXRef));
        s.Yref = static_cast<std::int32_t>(Value(form.NumberEditYRef));
        s.Gain = static_cast<std::uint16_t>(Value(form.NumberEditGain));
        s.ExpTimeMs = Value(form.NumberEditExpMs);
        s.Focale_mm = Value(form.NumberEditFocale);
        s.DistMaxPix = static_cast<std::int32_t>(Value(form.NumberEditDistMax));
        out.OutNameSat = form.OutNameSat;
        out.SatelliteStr = form.SatelliteStr;
    }
    out.Settings = s;
    return out;
}

// The dialog lives on the stack until the function returns, so its boxes can still be read after
// exec has closed the window. The outcome holds copies and does not depend on the dialog
// afterwards.
TSatelliteSelectorOutcome RunSatelliteSelector(const TSatelliteSelectorRequest& request, QWidget* parent) {
    TFormSatelliteSelector form(parent);
    PrepareSatelliteSelector(form, request);
    const bool accepted = form.exec() == QDialog::Accepted;
    return ReadSatelliteSelector(form, request, accepted);
}

}  // namespace zarvik
