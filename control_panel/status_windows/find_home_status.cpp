/*
 * Shows a find-home run while it goes on and says how it ended. Each timer tick fetches a snapshot
 * through AxisThreadRunner, turns it into two columns of texts without touching a widget, writes
 * them to the labels, then asks whether the move has ended. The move is recognised once and
 * followed by its identifier, so a later move does not change the message. The row index ties
 * captions, texts and labels together, so a row moved in one must move in the others. A poll that
 * throws stops the timer and closes the window, which deletes it.
 */
#include "control_panel/status_windows/find_home_status.h"

#include <algorithm>

#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QGuiApplication>

#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "control_panel/status_windows/status_texts.h"

namespace zarvik {

namespace {

// Value counts only when Valid is set; otherwise the text is "?", which keeps a missing reading
// distinct from a real 0.
std::string Grouped(const TIntBool& v) { return v.Valid ? IntToStrGrouped(v.Value) : "?"; }
std::string Plain(const TIntBool& v) { return v.Valid ? std::to_string(v.Value) : "?"; }

}  // namespace

// Rows 0 to 4 are filled at any stage of the search. Rows 5 to 11 stay "?" until both axes have
// their second mark, even if one axis already has its own.
TFindHomeTexts FindHomeTexts(const TAbsMark_FindHome& f) {
    TFindHomeTexts t;
    t.Axis1[0] = Grouped(f.Axe1.FpoPos);
    t.Axis2[0] = Grouped(f.Axe2.FpoPos);
    t.Axis1[1] = Grouped(f.Axe1.SecPos);
    t.Axis2[1] = Grouped(f.Axe2.SecPos);
    t.Axis1[2] = Grouped(f.Axe1.Delta);
    t.Axis2[2] = Grouped(f.Axe2.Delta);
    t.Axis1[3] = Plain(f.Axe1.Sector);
    t.Axis2[3] = Plain(f.Axe2.Sector);
    // The current position carries no validity flag, so this row shows a number from the first
    // poll on.
    t.Axis1[4] = IntToStrGrouped(f.Axe1.CurrentPos);
    t.Axis2[4] = IntToStrGrouped(f.Axe2.CurrentPos);
    t.Complete = f.Axe1.SecPos.Valid && f.Axe2.SecPos.Valid;
    if (!t.Complete) {
        for (int r = 5; r < kFindHomeRows; ++r) t.Axis1[r] = t.Axis2[r] = "?";
        return t;
    }
    // The side as the shared texts write it, marked for the translation tools:
    // the window shows it in the interface language.
    const char* side = f.Side == EastSideOfPier   ? QT_TRANSLATE_NOOP("zarvik::TFormFindHome", "coté Est")
                       : f.Side == WestSideOfPier ? QT_TRANSLATE_NOOP("zarvik::TFormFindHome", "coté Ouest")
                       : f.Side == UnknowSideOfPier ? QT_TRANSLATE_NOOP("zarvik::TFormFindHome", "Inconnue")
                                                    : "";
    t.Axis1[5] = IntToStrGrouped(f.abs1);
    t.Axis2[5] = IntToStrGrouped(f.abs2);
    // The offsets are held in radians: 0.01 is shown as 0.573 °.
    t.Axis1[6] = PrintfText("%1.3f °", f.Dc1 * kRadToDeg);
    t.Axis2[6] = PrintfText("%1.3f °", f.Dc2 * kRadToDeg);
    t.Axis1[7] = IntToStrGrouped(f.Ref1);
    t.Axis2[7] = IntToStrGrouped(f.Ref2);
    t.Axis1[8] = HourAngleHMText(f.AHref);
    t.Axis2[8] = RadToDMSText(f.Decref);
    t.Axis1[9] = RadToHMSText(f.RAo);
    t.Axis2[9] = RadToDMSText(f.Deco);
    t.Axis1[10] = RadToHMSText(f.RA);
    t.Axis2[10] = RadToDMSText(f.DEC);
    // Still the untranslated source text, and empty for a side that is none of the three above;
    // TimerUpdateTimer passes this row through tr().
    t.Axis1[kFindHomeSideRow] = side;
    t.Axis2[11] = PrintfText("%d", f.Tag);
    return t;
}

std::string FindHomeClipboardText(const TFindHomeTexts& t) {
    std::string out;
    for (const std::string& v : t.Axis1) out += v + "\r\n";
    // The last axis-1 value already ended its line, so these three line ends make three empty
    // lines.
    out += "\r\n\r\n\r\n";
    for (int r = 0; r < kFindHomeRows; ++r) {
        out += t.Axis2[static_cast<std::size_t>(r)];
        if (r + 1 < kFindHomeRows) out += "\r\n";
    }
    return out;
}

// Returns source texts marked for translation, which the caller passes to tr(). The context given
// in the macros must stay the qualified name of the window class, or tr() would not find the
// translations. MarksFound matters for Stopped only.
const char* FindHomeEndText(TMoveEndReason Reason, bool MarksFound) {
    switch (Reason) {
        case TMoveEndReason::None: return "";
        case TMoveEndReason::Reached: return QT_TRANSLATE_NOOP("zarvik::TFormFindHome", "Terminé !");
        case TMoveEndReason::Stopped:
            return MarksFound ? QT_TRANSLATE_NOOP("zarvik::TFormFindHome", "Recherche arrêtée")
                              : QT_TRANSLATE_NOOP("zarvik::TFormFindHome",
                                                  "Recherche arrêtée avant d'avoir trouvé les marques");
        case TMoveEndReason::Refused: return QT_TRANSLATE_NOOP("zarvik::TFormFindHome", "Recherche refusée");
        case TMoveEndReason::TimedOut:
            return QT_TRANSLATE_NOOP("zarvik::TFormFindHome", "Recherche non terminée dans le temps prévu");
        case TMoveEndReason::MountLost:
            return QT_TRANSLATE_NOOP("zarvik::TFormFindHome", "Recherche interrompue, monture perdue");
    }
    // Reached only by a value outside the enumerators handled above.
    return "";
}

TFormFindHome::TFormFindHome(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TFormFindHome"));
    // Closing destroys the window, so it must be created with new, and a pointer kept elsewhere
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("\"Trouver la position\"..."));
    // The window opens on its header alone; ">>" shows the rows below it.
    auto* outer = new QVBoxLayout(this);
    // Keeps the layout from imposing a minimum height, so the window can open 53 pixels high on
    // its header.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    outer->setAlignment(Qt::AlignTop);
    outer->setContentsMargins(6, 4, 6, 4);
    outer->setSpacing(2);
    auto* header = new QHBoxLayout;
    outer->addLayout(header);
    Details = new QWidget(this);
    Details->setObjectName(QStringLiteral("Details"));
    outer->addWidget(Details);
    Details->hide();
    auto* grid = new QGridLayout(Details);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    LabelTemp = new QLabel(tr("Mouvement en cours .... "), this);
    LabelTemp->setObjectName(QStringLiteral("LabelTemp"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // The bar only shows activity: TimerUpdateTimer moves it in steps that do not measure the
    // search.
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    ButtonMore = new QPushButton(QStringLiteral(">>"), this);
    ButtonMore->setObjectName(QStringLiteral("ButtonMore"));
    ButtonMore->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ButtonCopy = new QPushButton(tr("Copier"), Details);
    ButtonCopy->setObjectName(QStringLiteral("ButtonCopy"));
    header->addWidget(LabelTemp);
    header->addWidget(ProgressBar, 1);
    header->addWidget(ButtonMore);
    grid->addWidget(new QLabel(tr("Axe ALPHA"), Details), 1, 1);
    grid->addWidget(new QLabel(tr("Axe DELTA"), Details), 1, 3);
    // The macros only mark these captions; tr() translates them in the loop below. Entry r
    // captions row r of FindHomeTexts.
    const char* const rows1[kFindHomeRows] = {
        QT_TR_NOOP(" Position marque 1"), QT_TR_NOOP(" Position marque 2"), QT_TR_NOOP(" Ecart de marques"),
        QT_TR_NOOP(" Secteur"), QT_TR_NOOP(" Position courante"), QT_TR_NOOP(" Position courante abs."),
        QT_TR_NOOP(" Ecart/reference"), QT_TR_NOOP(" Reference abs. codeur"), QT_TR_NOOP(" Reference AH"),
        QT_TR_NOOP(" Nouvelle pos. (Alpha)"), QT_TR_NOOP(" Nouvelle pos. (Alpha)"), QT_TR_NOOP(" Coté du pied")};
    const char* const rows2[kFindHomeRows] = {
        QT_TR_NOOP(" Position marque 1"), QT_TR_NOOP(" Position marque 2"), QT_TR_NOOP(" Ecart de marques"),
        QT_TR_NOOP(" Secteur"), QT_TR_NOOP(" Position courante"), QT_TR_NOOP(" Position courante abs."),
        QT_TR_NOOP(" Ecart/reference"), QT_TR_NOOP(" Reference abs. codeur"), QT_TR_NOOP(" Reference DEC"),
        QT_TR_NOOP(" Nouvelle pos. (Delta)"), QT_TR_NOOP(" Nouvelle pos. (Delta)"), QT_TR_NOOP(" Indice")};
    auto value = [this](const QString& name) {
        auto* l = new QLabel(QStringLiteral("?"), Details);
        l->setObjectName(name);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setMinimumWidth(110);
        return l;
    };
    // The axis titles occupy grid row 1, so text row r sits in grid row r + 2 and the copy button
    // in row 14, below the last one.
    for (int r = 0; r < kFindHomeRows; ++r) {
        grid->addWidget(new QLabel(tr(rows1[r]), Details), r + 2, 0);
        Values1[r] = value(QStringLiteral("Value1_%1").arg(r));
        grid->addWidget(Values1[r], r + 2, 1);
        grid->addWidget(new QLabel(tr(rows2[r]), Details), r + 2, 2);
        Values2[r] = value(QStringLiteral("Value2_%1").arg(r));
        grid->addWidget(Values2[r], r + 2, 3);
    }
    grid->addWidget(ButtonCopy, kFindHomeRows + 2, 3);
    // The timer is configured but not started here. AxisThreadRunner must be filled in before it
    // starts: calling an unset function throws, and the first tick would close the window.
    TimerUpdate = new QTimer(this);
    TimerUpdate->setObjectName(QStringLiteral("TimerUpdate"));
    TimerUpdate->setInterval(300);
    connect(TimerUpdate, &QTimer::timeout, this, &TFormFindHome::TimerUpdateTimer);
    connect(ButtonMore, &QPushButton::clicked, this, &TFormFindHome::ButtonMoreClick);
    connect(ButtonCopy, &QPushButton::clicked, this, &TFormFindHome::ButtonCopyClick);
    // As wide as the rows' captions and values need, in either language.
    resize(std::max(420, grid->sizeHint().width() + 12), 53);
}

// Works one way: the button hides itself once the rows are shown. The width is kept and the height
// grows to 318 pixels, or more if the layout asks for it.
void TFormFindHome::ButtonMoreClick() {
    Details->show();
    ButtonMore->hide();
    resize(width(), std::max(318, layout()->sizeHint().height()));
}

// Returns false while the end is unknown, and also when the access offers no move tracking; the
// caller then judges by the marks alone.
bool TFormFindHome::ShowHomingEnd(bool MarksFound) {
    if (!AxisThreadRunner.LastMoveEnd || !AxisThreadRunner.MoveEndOf) return false;
    if (homingId_ == 0) {
        // The window opens at the start of its find-home: the last move then.
        const TMoveEnd last = AxisThreadRunner.LastMoveEnd();
        // Another kind of move is not adopted: homingId_ stays 0 and the next poll looks again.
        if (last.Order != Order_FindHome && last.Order != Order_CalibAbs) return false;
        homingId_ = last.MoveId;
    }
    // Asks by identifier rather than for the last move, so the result stays that of this homing
    // even if another move has started since.
    const TMoveEnd end = AxisThreadRunner.MoveEndOf(homingId_);
    if (end.MoveId == 0 || !end.Ended()) return false;
    LabelTemp->setText(tr(FindHomeEndText(end.Reason, MarksFound)));
    ProgressBar->hide();
    // The end is final, so polling stops. The caller has already written the rows of the last
    // snapshot.
    TimerUpdate->stop();
    return true;
}

// Copies what the labels show, including the translated side of the pier, rather than fetching a
// new snapshot.
void TFormFindHome::ButtonCopyClick() {
    TFindHomeTexts t;
    for (int r = 0; r < kFindHomeRows; ++r) {
        t.Axis1[static_cast<std::size_t>(r)] = Values1[static_cast<std::size_t>(r)]->text().toStdString();
        t.Axis2[static_cast<std::size_t>(r)] = Values2[static_cast<std::size_t>(r)]->text().toStdString();
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(FindHomeClipboardText(t)));
}

void TFormFindHome::TimerUpdateTimer() {
    // Runs 0, 10, up to 90, then back to 0, since 100 exceeds 99.
    int p = ProgressBar->value() + 10;
    if (p > 99) p = 0;
    ProgressBar->setValue(p);
    try {
        TAbsMark_FindHome infos;
        AxisThreadRunner.GetFindHomeInfos(infos);
        const TFindHomeTexts t = FindHomeTexts(infos);
        for (int r = 0; r < kFindHomeRows; ++r) {
            const std::string& first = t.Axis1[static_cast<std::size_t>(r)];
            // Only the side row holds a marked text to translate; the others are finished values.
            Values1[static_cast<std::size_t>(r)]->setText(r == kFindHomeSideRow ? tr(first.c_str())
                                                                                : QString::fromStdString(first));
            Values2[static_cast<std::size_t>(r)]->setText(QString::fromStdString(t.Axis2[static_cast<std::size_t>(r)]));
        }
        // ShowHomingEnd comes first so that it runs on each poll. If it knows no end but the marks
        // are complete, the window already says "Terminé !" and the timer keeps running, so a
        // later reported end can still replace that text.
        if (!ShowHomingEnd(t.Complete) && t.Complete) {
            LabelTemp->setText(tr("Terminé !"));
            ProgressBar->hide();
        }
    } catch (const ENoCommandThread&) {
        // The command thread is gone: nothing more to show.
        TimerUpdate->stop();
        // Deletion on close is deferred by Qt to the event loop, so this slot returns before the
        // window is destroyed.
        close();
    } catch (const std::exception& e) {
        TimerUpdate->stop();
        AddLog(std::string("TFormFindHome.TimerUpdateTimer -> ") + e.what(), ErrorMessageLog, NoLevel);
        close();
    } catch (...) {
        TimerUpdate->stop();
        close();
    }
}

}  // namespace zarvik
