#include "entry_controls/number_edit.h"

#include <QFocusEvent>
#include <QPalette>
#include <QTimer>

#include <cmath>

#include "platform/user_prompt.h"

namespace zarvik {

TNumberEdit::TNumberEdit(QWidget* parent) : QLineEdit(parent) {}

QColor TNumberEdit::CurrentColour() const { return palette().color(QPalette::Base); }

void TNumberEdit::Mark() {
    QPalette p = palette();
    p.setColor(QPalette::Base, ErrorColour());
    setPalette(p);
    FMarked = true;
}

void TNumberEdit::Unmark() {
    // An empty palette inherits again, from whatever skin is in use now.
    setPalette(QPalette());
    FMarked = false;
}

bool TNumberEdit::ValidateEntry() {
    // An empty box is never checked, and keeps its look.
    if (text().isEmpty()) return true;
    const TNumberCheck check = CheckNumberText(text().toStdString(), FTypeValue, FMinValue, FMaxValue);
    if (check.accepted) {
        if (check.text != text().toStdString()) setText(QString::fromStdString(check.text));
        // A corrected entry is no longer marked.
        if (FMarked) Unmark();
        reportedText_.reset();
        return true;
    }
    // Reported once; the text stays as typed, marked, with the focus back in
    // it. Left again unchanged, it is not reported again: the box would take
    // the keystrokes the user goes on typing into the field.
    if (reportedText_ != text()) {
        reportedText_ = text();
        checking_ = true;
        platform::userPrompt().showMessage(check.message);
        checking_ = false;
    }
    Mark();
    refocusing_ = true;
    QTimer::singleShot(0, this, [this] {
        setFocus(Qt::OtherFocusReason);
        refocusing_ = false;
    });
    return false;
}

std::optional<double> TNumberEdit::CheckedValue(std::string& problem) const {
    if (text().trimmed().isEmpty()) {
        problem = tr("aucune valeur").toStdString();
        return std::nullopt;
    }
    const TNumberCheck check = CheckNumberText(text().toStdString(), FTypeValue, FMinValue, FMaxValue);
    if (!check.accepted) {
        problem = check.message;
        return std::nullopt;
    }
    return check.value;
}

void TNumberEdit::focusOutEvent(QFocusEvent* event) {
    // Losing the focus to a message box or another window is not leaving the box.
    const bool leaving = event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    if (leaving && !checking_) ValidateEntry();
    QLineEdit::focusOutEvent(event);
}

void TNumberEdit::focusInEvent(QFocusEvent* event) {
    if (refocusing_) {
        // The focus put back after a rejected entry keeps the mark.
        refocusing_ = false;
    } else if (FMarked) {
        Unmark();
    }
    QLineEdit::focusInEvent(event);
}

TNumberEdit* NewNumberEdit(QWidget* parent, const char* name, TTypeValue kind, double minValue, double maxValue) {
    auto* box = new TNumberEdit(parent);
    if (name != nullptr) box->setObjectName(QString::fromLatin1(name));
    box->setTypeValue(kind);
    box->setMinValue(minValue);
    box->setMaxValue(maxValue);
    return box;
}

std::optional<double> FiniteNumber(const QLineEdit* edit) {
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace zarvik
