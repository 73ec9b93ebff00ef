/*
 * Lets the operator set a reference position, choose the side of the pier that defines the encoder
 * directions, and look at the position of the last calibration. The reference dialog works on the
 * coordinates in its panel and converts between J2000 and apparent places at the moment a button
 * is pressed, leaving the result in RA_app and DEC_app. The pier-side dialog redraws its two
 * pictures from the selected side and Latitude, and can store the choice in the shared settings as
 * it closes. The last dialog only displays the reference handed to ShowReference.
 */
#include "control_panel/dialogs/calibration_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>
#include <stdexcept>

#include "axis_control/runner/axis_thread_runner.h"
#include "entry_controls/number_text.h"
#include "entry_controls/panel_ad.h"
#include "control_panel/common/radio_group.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/astro/radec_tranfos.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/settings_registry.h"

namespace zarvik {

void PasteAstromCoordinates(TPanelAD& Panel, const QString& Text) {
    // Fixed columns: characters 0 to 12 are alpha, 13 to 15 are skipped as the gap, and delta
    // takes up to 30 characters from 16. A text shorter than that gives an empty or cut delta
    // rather than an error at this point.
    const QString alpha = Text.mid(0, 13), delta = Text.mid(16, 30);
    try {
        // A text that is not a position gives 0, 0 (the panel alone would keep
        // the pieces before the bad one).
        if (SplitAlphaChain(alpha.toStdString()).firstBad < 3 || SplitDeltaChain(delta.toStdString()).firstBad < 3)
            throw std::invalid_argument("not a position");
        // Both halves have been checked before the panel is touched, so a good alpha with a bad
        // delta does not leave a half-pasted position.
        Panel.ConvertAlphaFROM_AstromChain(alpha);
        Panel.ConvertDeltaFROM_AstromChain(delta);
    } catch (...) {
        // Reached both by the throw above and by an exception from the conversions; both
        // coordinates are reset together.
        Panel.setAlpha(0.0);
        Panel.setDelta(0.0);
    }
}

// ---------------------------------------------------------------------------
// Reference position

TDlgPositionReference::TDlgPositionReference(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DlgPositionReference"));
    setWindowTitle(tr("Référence"));
    auto* layout = new QVBoxLayout(this);
    LabelNote = new QLabel(
        tr("Coordonnées de référence, la position actuelle de l'axe optique du télescope sera la position ci dessous : "),
        this);
    LabelNote->setWordWrap(true);
    layout->addWidget(LabelNote);
    auto* row = new QHBoxLayout;
    PanelAD = new TPanelAD(this);
    PanelAD->setObjectName(QStringLiteral("PanelAD"));
    PanelAD->setMinimumSize(250, 64);
    row->addWidget(PanelAD);
    RadioGroupEquinox = new TRadioGroup(tr("Equinoxe"), {tr("J2000.0"), tr("Apparent")}, 1, this);
    RadioGroupEquinox->setObjectName(QStringLiteral("RadioGroupEquinox"));
    // Item 0 is J2000.0, and both click handlers test for that index, so the order of the two
    // labels must not change.
    RadioGroupEquinox->setItemIndex(0);
    row->addWidget(RadioGroupEquinox);
    layout->addLayout(row);
    auto* tools = new QHBoxLayout;
    ButtonCurrent = new QPushButton(tr("Coord. courantes"), this);
    ButtonCurrent->setObjectName(QStringLiteral("ButtonCurrent"));
    ButtonCurrent->setToolTip(tr("Utilise les coordonnées courantes"));
    ButtonClipboard = new QPushButton(QStringLiteral("C"), this);
    ButtonClipboard->setObjectName(QStringLiteral("ButtonClipboard"));
    ButtonClipboard->setToolTip(tr("Recupère les coordonnées du presse papier"));
    tools->addWidget(ButtonCurrent);
    tools->addWidget(ButtonClipboard);
    tools->addStretch();
    layout->addLayout(tools);
    auto* buttons = new QHBoxLayout;
    ButtonUse = new QPushButton(tr("Utiliser"), this);
    ButtonUse->setObjectName(QStringLiteral("ButtonUse"));
    ButtonQuit = new QPushButton(tr("Quitter"), this);
    ButtonQuit->setObjectName(QStringLiteral("ButtonQuit"));
    buttons->addStretch();
    buttons->addWidget(ButtonUse);
    buttons->addWidget(ButtonQuit);
    layout->addLayout(buttons);
    connect(ButtonCurrent, &QPushButton::clicked, this, &TDlgPositionReference::ButtonCurrentClick);
    connect(ButtonClipboard, &QPushButton::clicked, this, &TDlgPositionReference::ButtonClipboardClick);
    connect(ButtonUse, &QPushButton::clicked, this, &TDlgPositionReference::ButtonUseClick);
    // Quitting goes straight to reject, so RA_app and DEC_app are written only through
    // ButtonUseClick.
    connect(ButtonQuit, &QPushButton::clicked, this, &QDialog::reject);
}

void TDlgPositionReference::ButtonCurrentClick() {
    // Without a runner there is no current position, and the panel keeps what it shows.
    if (!LAxisThreadRunner) return;
    Tinfos_Astro_Positionner astro;
    LAxisThreadRunner->RetrieveInfos_ASTRO(astro);
    double ra = astro.Alpha_Apparent, dec = astro.Delta_Apparent;
    // The runner's position is apparent, so it is converted only when the panel is set to J2000;
    // with "Apparent" chosen it is shown unchanged.
    if (RadioGroupEquinox->ItemIndex() == 0 && LRADECtranfos) {
        const TEquatorialPlace j2000 = LRADECtranfos->ConvertRADECobs_to_RADEC2000(NowUTC(), ra, dec);
        ra = j2000.RA;
        dec = j2000.Dec;
    }
    PanelAD->setAlpha(ra);
    PanelAD->setDelta(dec);
}

void TDlgPositionReference::ButtonClipboardClick() {
    // The equinox choice is left alone: the pasted numbers are taken to be in whichever equinox is
    // selected when "Utiliser" is pressed.
    PasteAstromCoordinates(*PanelAD, QApplication::clipboard()->text());
}

void TDlgPositionReference::ButtonUseClick() {
    // The results are filled in before accept(), because a caller waiting in exec() resumes once
    // the dialog is accepted. Changing the equinox button does not recompute the panel; it only
    // changes how its numbers are read here.
    RA_app = PanelAD->Alpha();
    DEC_app = PanelAD->Delta();
    // The reverse of the conversion in ButtonCurrentClick: J2000 input is brought to the apparent
    // place for the present time, while apparent input passes through.
    if (RadioGroupEquinox->ItemIndex() == 0 && LRADECtranfos) {
        const TEquatorialPlace obs = LRADECtranfos->ConvertRADEC2000_to_RADECobs(NowUTC(), RA_app, DEC_app);
        RA_app = obs.RA;
        DEC_app = obs.Dec;
    }
    accept();
}

// ---------------------------------------------------------------------------
// Side of the pier

namespace {

// The tube at the zenith, seen from the pole, on one side of the pier.
QPixmap ZenithPicture(bool tubeEast) {
    QPixmap pm(120, 110);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 119, 109);
    p.setBrush(QColor(120, 120, 120));
    p.drawRect(52, 60, 16, 44);  // pier
    p.setBrush(QColor(60, 90, 160));
    // The pier covers x from 52 to 68 and the tube is 18 wide, so it spans 72 to 90 on the east or
    // 30 to 48 on the west, 4 pixels clear of the pier either way.
    const int x = tubeEast ? 72 : 30;
    p.drawRect(x, 12, 18, 56);  // tube pointing up
    // A free function has no tr(), so the dialog's translation context is named in full. Only the
    // west letter is translated, as it differs between languages ("O" for Ouest).
    p.drawText(QRect(4, 4, 30, 14), Qt::AlignLeft, QCoreApplication::translate("zarvik::TFormDLGCoteTube", "O", "west"));
    p.drawText(QRect(86, 4, 30, 14), Qt::AlignRight, QStringLiteral("E"));
    return pm;
}

// The pier and its polar axis for one hemisphere.
QPixmap PierPicture(bool north) {
    QPixmap pm(120, 110);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 119, 109);
    p.setBrush(QColor(120, 120, 120));
    p.drawRect(52, 50, 16, 54);
    p.setPen(QPen(QColor(200, 0, 0), 3));
    // The axis starts at the middle of the pier's top (60, 50) and leans right for the north, left
    // for the south, as mirror images.
    if (north)
        p.drawLine(60, 50, 100, 20);
    else
        p.drawLine(60, 50, 20, 20);
    p.setPen(Qt::black);
    p.drawText(QRect(4, 90, 112, 16), Qt::AlignCenter, north ? QStringLiteral("N") : QStringLiteral("S"));
    return pm;
}

}  // namespace

TFormDLGCoteTube::TFormDLGCoteTube(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormDLGCoteTube"));
    setWindowTitle(tr("Coté du pied du tube"));
    auto* layout = new QVBoxLayout(this);
    LabelNote = new QLabel(tr("La direction des codeurs définie précédemment doit être par rapport à une orientation de "
                              "tube connue par rapport au pied "),
                           this);
    LabelNote->setObjectName(QStringLiteral("LabelNote"));
    LabelNote->setWordWrap(true);
    layout->addWidget(LabelNote);
    auto* row = new QHBoxLayout;
    RadioGroupSide = new TRadioGroup(tr("Définition "), {tr("à l'Est du pied"), tr("à l'Ouest du pied")}, 1, this);
    RadioGroupSide->setObjectName(QStringLiteral("RadioGroupSide"));
    RadioGroupSide->setItemIndex(0);
    row->addWidget(RadioGroupSide);
    ImageZenith = new QLabel(this);
    ImageZenith->setObjectName(QStringLiteral("ImageZenith"));
    ImagePier = new QLabel(this);
    ImagePier->setObjectName(QStringLiteral("ImagePier"));
    row->addWidget(ImageZenith);
    row->addWidget(ImagePier);
    layout->addLayout(row);
    ButtonOK = new QPushButton(tr("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    layout->addLayout(buttons);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    // Connected only after the initial setItemIndex(0), which emits ItemClicked: a connection made
    // before that would run UpdateForm while the picture labels did not yet exist. The direct call
    // below draws the first pictures instead.
    connect(RadioGroupSide, &TRadioGroup::ItemClicked, this, [this] { UpdateForm(); });
    UpdateForm();
}

void TFormDLGCoteTube::SetSide(TGermanSide Side) {
    RadioGroupSide->setItemIndex(Side == WestSideOfPier ? 1 : 0);
    // setItemIndex emits nothing when the side is already selected, so this call is what refreshes
    // the pictures if only Latitude has changed.
    UpdateForm();
}

TGermanSide TFormDLGCoteTube::SelectedSide() const {
    // Every index other than 1, including -1 for no choice, reads as east.
    return RadioGroupSide->ItemIndex() == 1 ? WestSideOfPier : EastSideOfPier;
}

void TFormDLGCoteTube::UpdateForm() {
    // A latitude of exactly 0 counts as southern.
    FNorthPier = Latitude > 0.0;
    const bool east = SelectedSide() == EastSideOfPier;
    // True when both flags agree, which mirrors the picture in the south: "east" at latitude 45
    // draws the tube on the right, "east" at latitude -30 draws it on the left.
    FTubeEast = east == FNorthPier;
    ImageZenith->setPixmap(ZenithPicture(FTubeEast));
    ImagePier->setPixmap(PierPicture(FNorthPier));
}

void TFormDLGCoteTube::done(int r) {
    // accept() and reject() both end in done(), so with StoreSelectionOnClose set the side is
    // stored however the dialog is dismissed, not only by OK.
    if (StoreSelectionOnClose) {
        const TGermanSide side = SelectedSide();
        {
            // The inner block releases the lock right after the assignment, so neither the
            // publishing nor the saving runs with it held.
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.GermanSetup.GermanSideDefineEncDir = side;
        }
        PublishRecords();
        try {
            // A failed save does not undo the new side in GeneralParameters, and the dialog still
            // closes.
            SaveGermanSideAtStartup(side);
        } catch (const std::exception&) {
            // The settings dialog reports a store that cannot be written when it saves.
        }
    }
    QDialog::done(r);
}

// ---------------------------------------------------------------------------
// Last calibration

TFormDlgLastCalibration::TFormDlgLastCalibration(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormDlgLastCalibration"));
    setWindowTitle(tr("Derniere position de calibration"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Coordonnées apparentes utilisées pour la calibration"), this));
    PanelAD = new TPanelAD(this);
    PanelAD->setObjectName(QStringLiteral("PanelAD"));
    PanelAD->setMinimumSize(250, 64);
    PanelAD->setReadOnly(true);
    layout->addWidget(PanelAD);
    auto* side = new QHBoxLayout;
    LabelSideCaption = new QLabel(tr("Coté du tube : "), this);
    Label_TubeMountCal = new QLabel(this);
    Label_TubeMountCal->setObjectName(QStringLiteral("Label_TubeMountCal"));
    side->addWidget(LabelSideCaption);
    side->addWidget(Label_TubeMountCal);
    side->addStretch();
    layout->addLayout(side);
    ButtonOK = new QPushButton(tr("OK"), this);
    layout->addWidget(ButtonOK, 0, Qt::AlignRight);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormDlgLastCalibration::ShowReference(const TReferenceAstro_Pos& Ref, bool German) {
    PanelAD->setAlpha(Ref.Alpha_App);
    PanelAD->setDelta(Ref.Delta_App);
    // The side of the tube is shown only for a German mount. The text is set in both cases, and
    // any value other than WestSideOfPier reads as east.
    LabelSideCaption->setVisible(German);
    Label_TubeMountCal->setVisible(German);
    Label_TubeMountCal->setText(Ref.PierSideRef == WestSideOfPier ? tr("[Tube Ouest]") : tr("[Tube Est]"));
}

}  // namespace zarvik
