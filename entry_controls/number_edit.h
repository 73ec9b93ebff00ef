#pragma once
// TNumberEdit: a one-line box holding an integer or a real number. The user
// may type a small formula in its place; leaving the box checks the text and
// its bounds, rewrites it in normal form, or reports the fault once, marks the
// box in the warning colour and puts the focus back into it.
#include <QLineEdit>

#include <optional>
#include <string>

#include "entry_controls/number_text.h"

namespace zarvik {

class TNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget* parent = nullptr);

    double MaxValue() const { return FMaxValue; }
    void setMaxValue(double v) { FMaxValue = v; }
    double MinValue() const { return FMinValue; }
    void setMinValue(double v) { FMinValue = v; }
    TTypeValue TypeValue() const { return FTypeValue; }
    void setTypeValue(TTypeValue v) { FTypeValue = v; }

    // The colour of a rejected entry.
    static QColor ErrorColour() { return QColor(255, 68, 68); }
    QColor CurrentColour() const;
    bool Marked() const { return FMarked; }

    // The check made when the user leaves the box; true when the text was
    // accepted (an empty text always is).
    bool ValidateEntry();
    // The value the box holds now, checked as leaving it checks it; none, with
    // the refusal's text, when it is empty, malformed or out of bounds. A
    // command reads its boxes through this, so a refused entry is never used.
    std::optional<double> CheckedValue(std::string& problem) const;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // The warning colour over the skin's colours, and back to the skin's own:
    // a colour remembered when the box was made would be the one before the
    // skin applied, white text on white in a dark skin.
    void Mark();
    void Unmark();

    double FMaxValue = 0;
    double FMinValue = 0;
    TTypeValue FTypeValue = TTypeValue::Int;
    bool FMarked = false;
    bool checking_ = false;
    bool refocusing_ = false;
    // The rejected entry last reported, until an entry is accepted.
    std::optional<QString> reportedText_;
};

// The number a line edit holds as plain text ("." as separator, blanks around
// it ignored), or none when the text is not a finite number.
std::optional<double> FiniteNumber(const QLineEdit* edit);

// A box of the given kind and bounds, named (for tests and style sheets) unless
// name is null; the caller places it and gives its text.
TNumberEdit* NewNumberEdit(QWidget* parent, const char* name, TTypeValue kind, double minValue, double maxValue);

}  // namespace zarvik
