// The German-mount settings dialog: meridian clearances, the safety watch and
// its action, with three pictures of the clearances on a four-hour scale.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <cmath>

#include "control_panel/dialogs/dialog_parts.h"
#include "control_panel/dialogs/setup_dialogs.h"
#include "foundations/helpers/shared_helpers.h"

namespace zarvik {

namespace {
// The picture labels are fixed at this size and the drawings are made at it, so nothing is scaled.
// Of the 260 pixels, 220 carry the time scale, with 20 left on each side.
constexpr int kPictureW = 260, kPictureH = 70;
enum { PictureEastKind, PictureWestKind, PictureMarginKind };
}  // namespace

// Maps minutes from the meridian, -120 to 120, onto the scale between the side margins. For W =
// 260, -120 gives 20, 0 gives 130 and 120 gives 240; 30 gives 137.5, rounded to 138, plus 20, so
// 158.
int ClearanceX(int W, int minutes) {
    return 20 + static_cast<int>(std::lround((W - 40) * (minutes + 120) / 240.0));
}

// The kind decides which minutes count. The east picture uses only east and fills green from there
// to +2h; the west one uses only west and fills from -2h up to it; the margin one adds a red strip
// as long as safety. Any other kind is drawn as east.
QImage DrawClearancePicture(int kind, int W, int H, int east, int west, int safety) {
    QImage image(W, H, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, W, H, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(0, 0, W - 1, H - 1);
    const int left = 20, right = W - 20, top = 10, bottom = H - 30;
    if (kind == PictureWestKind || kind == PictureMarginKind) {
        const int x = ClearanceX(W, west);
        p.fillRect(QRect(QPoint(left, top), QPoint(x, bottom)), Qt::green);
        if (kind == PictureMarginKind) {
            // This is a duration, not a position, so the 120-minute offset is left out: 15 minutes
            // at W = 260 give 13.75, drawn as 14 pixels.
            const int w = static_cast<int>(std::lround((W - 40) * safety / 240.0));
            // This QRect takes a width and height, while the two-corner form used for the green
            // zone includes both corners; the added 1 makes the heights equal.
            p.fillRect(QRect(x, top, w, bottom - top + 1), Qt::red);
        }
    } else {
        p.fillRect(QRect(QPoint(ClearanceX(W, east), top), QPoint(right, bottom)), Qt::green);
    }
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    p.setFont(f);
    // The hours fall at quarters of the scale: 20, 75, 130, 185 and 239 for W = 260. They agree
    // with ClearanceX except the last, one pixel short of its 240.
    const int xs[5] = {20, 20 + (W - 40) / 4, 20 + (W - 40) / 2, 20 + 3 * (W - 40) / 4, W - 21};
    const char* labels[5] = {"-2h", "-1h", "Meridien", "+1h", "+2h"};
    for (int i = 0; i < 5; ++i) {
        p.setPen(QPen(Qt::black, i == 2 ? 2 : 1));
        p.drawLine(xs[i], 10, xs[i], H - 20);
        const QString text = QString::fromLatin1(labels[i]);
        const int tw = p.fontMetrics().horizontalAdvance(text);
        p.drawText(QRect(xs[i] - tw / 2, H - 17, tw, p.fontMetrics().height()), Qt::AlignLeft | Qt::AlignTop, text);
    }
    return image;
}

TFormSetupGerman::TFormSetupGerman(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormSetupGerman"));
    setWindowTitle(tr("Paramètres de pilotage de monture Allemande"));
    auto* main = new QVBoxLayout(this);
    auto spin = [this](int lo, int hi, const char* name) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        return s;
    };
    auto picture = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFixedSize(kPictureW, kPictureH);
        return l;
    };
    auto* east = new QGroupBox(tr("Dégagement du télescope à l'Est du méridien"), this);
    auto* el = new QGridLayout(east);
    // The east range reaches 30 and the west one starts at -30, so the two can cross;
    // CheckClearances compares them on OK.
    SpinEast = spin(-120, 30, "SpinEast");
    PictureEast = picture("PictureEast");
    el->addWidget(new QLabel(tr("Position maximum tube à l'Est du pied, visant à l'Ouest"), east), 0, 0, 1, 2);
    el->addWidget(SpinEast, 1, 0);
    el->addWidget(new QLabel(tr("en minutes, avant le méridien"), east), 1, 1);
    el->addWidget(PictureEast, 2, 0, 1, 2);
    main->addWidget(east);
    auto* west = new QGroupBox(tr("Dégagement du télescope à l'Ouest du méridien"), this);
    auto* wl = new QGridLayout(west);
    SpinWest = spin(-30, 120, "SpinWest");
    PictureWest = picture("PictureWest");
    wl->addWidget(new QLabel(tr("Position maximum tube à l'Ouest du pied, visant vers l'Est"), west), 0, 0, 1, 2);
    wl->addWidget(SpinWest, 1, 0);
    wl->addWidget(new QLabel(tr("en minutes, aprés le méridien"), west), 1, 1);
    wl->addWidget(PictureWest, 2, 0, 1, 2);
    main->addWidget(west);
    auto* safety = new QGroupBox(tr("Sécurité de passage au méridien"), this);
    auto* sl = new QGridLayout(safety);
    CheckSafety = new QCheckBox(
        tr("Activer la surveillance, et agir si le tube étant à l'ouest du pied dépasse de "), safety);
    CheckSafety->setObjectName(QStringLiteral("CheckSafety"));
    CheckSafety->setToolTip(tr("Agir si le tube est sur le point de heurter le pied en mode suivi."));
    SpinSafety = spin(5, 15, "SpinSafety");
    PictureMargin = picture("PictureMargin");
    // Values casts the item index to TActionPillarHit, so the captions must keep the order of that
    // enum.
    RadioAction = new TRadioGroup(tr("Actions à réaliser"),
                                  {tr("Parker la monture"),
                                   tr("Rien faire, seulement stopper la vitesse sidérale là où il se trouve."),
                                   tr("Faire un retournement sans notification"),
                                   tr("Faire un retournement avec notification")},
                                  1, safety);
    RadioAction->setObjectName(QStringLiteral("RadioAction"));
    sl->addWidget(CheckSafety, 0, 0, 1, 2);
    sl->addWidget(SpinSafety, 1, 0);
    sl->addWidget(new QLabel(tr("minutes par rapport au dégagement Ouest aprés le méridien"), safety), 1, 1);
    sl->addWidget(PictureMargin, 2, 0, 1, 2);
    sl->addWidget(RadioAction, 3, 0, 1, 2);
    main->addWidget(safety);
    AddOkCancelRow(this, main, tr("OK"), tr("Annuler"), ButtonOK, ButtonCancel);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(SpinEast, &QSpinBox::valueChanged, this, &TFormSetupGerman::RedrawEast);
    connect(SpinWest, &QSpinBox::valueChanged, this, &TFormSetupGerman::RedrawWest);
    connect(SpinSafety, &QSpinBox::valueChanged, this, &TFormSetupGerman::RedrawWest);
    // valueChanged comes only on a change, so the first drawings are made by hand; otherwise a
    // picture would stay blank if Fill set the values already present.
    RedrawEast();
    RedrawWest();
}

void TFormSetupGerman::RedrawEast() {
    PictureEast->setPixmap(QPixmap::fromImage(
        DrawClearancePicture(PictureEastKind, kPictureW, kPictureH, SpinEast->value(), 0, 0)));
}

void TFormSetupGerman::RedrawWest() {
    PictureWest->setPixmap(QPixmap::fromImage(
        DrawClearancePicture(PictureWestKind, kPictureW, kPictureH, 0, SpinWest->value(), 0)));
    PictureMargin->setPixmap(QPixmap::fromImage(DrawClearancePicture(PictureMarginKind, kPictureW, kPictureH, 0,
                                                                     SpinWest->value(), SpinSafety->value())));
}

void TFormSetupGerman::Fill(const TGermanInfoSetup& s) {
    SpinEast->setValue(s.Degt_Est_Min);
    SpinWest->setValue(s.Degt_West_Min);
    CheckSafety->setChecked(s.Enable_Safety_TubeW);
    SpinSafety->setValue(s.Min_AfterTubeWest);
    RadioAction->setItemIndex(s.Action_OnPillarHit);
}

// Takes a copy of the current settings and replaces only the fields on this form, so others such
// as GermanSideDefineEncDir pass through. An action index outside 0 to 3 keeps the old action.
TGermanInfoSetup TFormSetupGerman::Values(TGermanInfoSetup s) const {
    s.Degt_Est_Min = SpinEast->value();
    s.Degt_West_Min = SpinWest->value();
    s.Enable_Safety_TubeW = CheckSafety->isChecked();
    s.Min_AfterTubeWest = SpinSafety->value();
    const int action = RadioAction->ItemIndex();
    if (action >= 0 && action <= 3) s.Action_OnPillarHit = static_cast<TActionPillarHit>(action);
    return s;
}

// West must be at least 5 minutes beyond east: with east at 0, west 5 passes and 4 fails. On
// failure it shows the message and resets the pair to 10 and 0, which meets the rule, and done
// leaves the form open.
bool TFormSetupGerman::CheckClearances() {
    const int east = SpinEast->value(), west = SpinWest->value();
    if (west >= east + 5) return true;
    ErrorMessageBox(tr("Le dégagement Ouest doit dépasser le dégagement Est d'au moins 5 minutes (Ouest : %1 min, "
                       "Est : %2 min) !")
                        .arg(west)
                        .arg(east)
                        .toStdString());
    SpinWest->setValue(10);
    SpinEast->setValue(0);
    return false;
}

void TFormSetupGerman::done(int r) {
    if (r == QDialog::Accepted && !CheckClearances()) return;
    QDialog::done(r);
}

void ShowGermanMountSetup(QWidget* parent) {
    TFormSetupGerman form(parent);
    {
        std::lock_guard lock(ProcessRecordsLock());
        form.Fill(GeneralParameters.GermanSetup);
    }
    if (form.exec() != QDialog::Accepted) return;
    std::lock_guard lock(ProcessRecordsLock());
    // The record is read again under the lock, not taken from before exec, so a change made
    // meanwhile to a field this form does not show is kept.
    GeneralParameters.GermanSetup = form.Values(GeneralParameters.GermanSetup);
    PublishRecords();
}

}  // namespace zarvik
