#pragma once
// Finds the texts a window cuts: a caption wider or taller than the place its
// widget gives it, or a widget reaching past the edge of its parent. Used by
// the tests and by the screenshot program (which lists what it finds).
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <string>
#include <vector>

#include "entry_controls/fit_label.h"

namespace zarvik::testing {

inline std::vector<std::string> ClippedTexts(QWidget* window) {
    std::vector<std::string> out;
    auto report = [&](QWidget* w, const QString& text, int need, int have) {
        out.push_back((w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
                          .toStdString() +
                      " \"" + text.toStdString() + "\" needs " + std::to_string(need) + " px, has " +
                      std::to_string(have));
    };
    // The widest line of a caption (mnemonic ampersands are not drawn).
    auto width = [](const QFontMetrics& fm, QString text) {
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        int w = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
        return w;
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->width() <= 0) continue;
        const QFontMetrics fm = w->fontMetrics();
        QString text;
        int need = 0, have = w->width();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            text = l->text();
            if (text.trimmed().isEmpty() || l->textFormat() == Qt::RichText || Qt::mightBeRichText(text)) continue;
            if (l->wordWrap()) {
                if (l->heightForWidth(l->width()) > l->height()) report(w, text, l->heightForWidth(l->width()), l->height());
                continue;
            }
            const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
            if (fm.height() * lines > l->contentsRect().height() + 2)
                report(w, text, fm.height() * lines, l->contentsRect().height());
            need = width(fm, text) + l->indent() * (l->indent() > 0 ? 1 : 0);
            have = l->contentsRect().width();
            // A fitting label draws a wide text in a smaller font.
            if (auto* f = dynamic_cast<TFitLabel*>(l); f && lines == 1) {
                need = QFontMetrics(FittedFont(l->font(), text, f->TextRoom())).horizontalAdvance(text);
                have = f->TextRoom();
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            text = b->text();
            if (text.trimmed().isEmpty()) continue;
            need = width(fm, text);
            if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
                const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
                need += w->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth,
                                                nullptr, w) +
                        w->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing
                                                      : QStyle::PM_RadioButtonLabelSpacing,
                                                nullptr, w);
            } else {
                need += 4;  // the frame around a button's caption
                if (!b->icon().isNull()) need += b->iconSize().width() + 4;
            }
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // A number or text box scrolls a value wider than itself: "120.00" reads "20.00".
            text = e->text();
            if (text.isEmpty() || e->echoMode() != QLineEdit::Normal) continue;
            // As the box lays its text out: the style's contents rectangle, less
            // the text margins and the box's own 2 pixels either side.
            QStyleOptionFrame opt;
            opt.initFrom(e);
            opt.rect = e->contentsRect();
            opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
            opt.midLineWidth = 0;
            const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e) - e->textMargins();
            need = fm.horizontalAdvance(text);
            have = r.width() - 2 * 2;
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            text = g->title();
            if (text.trimmed().isEmpty()) continue;
            need = width(fm, text) + (g->isCheckable() ? 20 : 4);
        } else {
            continue;
        }
        if (need > have) report(w, text, need, have);
        // A caption that fits its widget may still run past its parent's edge.
        if (QWidget* p = w->parentWidget(); p && w != window && !w->isWindow()) {
            const int drawn = w->x() + std::min(need + (w->width() - have), w->width());
            if (drawn > p->width() + 1) report(w, text, drawn, p->width());
        }
    }
    return out;
}

}  // namespace zarvik::testing
