/*
 * Draws a label's text in a reduced font when it is wider than the label. The paint handler
 * measures the text and either leaves the work to QLabel or draws it itself with FittedFont.
 */
#include "entry_controls/fit_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace zarvik {

QFont FittedFont(const QFont& base, const QString& text, int room) {
    QFont f = base;
    // pointSizeF is -1 for a font set in pixels. At the floor the text may still be wider than the
    // room.
    if (f.pointSizeF() > 0) {
        while (QFontMetrics(f).horizontalAdvance(text) > room && f.pointSizeF() > 6.0)
            f.setPointSizeF(f.pointSizeF() - 0.5);
    } else if (f.pixelSize() > 0) {
        // A font set in pixels (some skins) shrinks by pixels.
        while (QFontMetrics(f).horizontalAdvance(text) > room && f.pixelSize() > 8) f.setPixelSize(f.pixelSize() - 1);
    }
    return f;
}

int TFitLabel::TextRoom() const { return contentsRect().width() - 2 * margin(); }

void TFitLabel::paintEvent(QPaintEvent* event) {
    const QString t = text();
    if (t.isEmpty() || wordWrap() || t.contains(QLatin1Char('\n')) || textFormat() == Qt::RichText ||
        Qt::mightBeRichText(t) || QFontMetrics(font()).horizontalAdvance(t) <= TextRoom()) {
        QLabel::paintEvent(event);
        return;
    }
    // QFrame draws the frame alone; QLabel's handler would also draw the text at full size.
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setFont(FittedFont(font(), t, TextRoom()));
    style()->drawItemText(&p, contentsRect().adjusted(margin(), margin(), -margin(), -margin()),
                          static_cast<int>(alignment()), palette(), isEnabled(), t, foregroundRole());
}

}  // namespace zarvik
