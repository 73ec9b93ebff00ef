#pragma once
// NbreEdit: the graph window's decimal entry box. With TypeData 0 every
// change of the text is checked: a text that is neither empty, "-", a whole
// number nor a decimal number is refused with an error box and the box goes
// back to the text the program last wrote (Texte).
#include <QLineEdit>

#include <functional>

namespace zarvik {

class NbreEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NbreEdit(QWidget* parent = nullptr);

    double ValMax = 0;
    double ValMin = 0;
    quint8 TypeData = 0;
    // The user's handlers, run after the box's own checks.
    std::function<void()> OnChange;
    std::function<void()> OnExit;

    // Writes the text as the program's own: kept in Texte and shown.
    void SetText(const QString& text);
    const QString& Texte() const { return texte_; }

    // The colour of a refused entry.
    static QColor ErrorColour() { return QColor(255, 68, 68); }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Changed();

    QString texte_;
    bool reverting_ = false;
};

// The text as a decimal number ("." as separator) or a whole number.
bool ConvertsAsNumber(const QString& text);

}  // namespace zarvik
