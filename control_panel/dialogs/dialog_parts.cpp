/*
 * Builds the widgets and small prompts that settings dialogs share. AskText and AskItem each
 * prepare a QInputDialog on the stack and hand it to Ask, which captions it, runs it and reads the
 * result. Cancelling gives an empty optional, so a caller can tell it from an accepted but empty
 * text. The captions of these prompts and of CaptionStandardButtons come from one translation
 * context.
 */
#include "control_panel/dialogs/dialog_parts.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QPushButton>

namespace zarvik {

// The format must hold one conversion that takes a double, such as %1.1f; %d here would be
// undefined behaviour.
QString FormatNumber(const char* format, double v) { return QString::asprintf(format, v); }

TNumberEdit* NumberBox(QWidget* parent, TTypeValue kind, double lo, double hi, const char* name) {
    auto* box = NewNumberEdit(parent, name, kind, lo, hi);
    box->setFixedWidth(80);
    return box;
}

void AddOkCancelRow(QDialog* dialog, QBoxLayout* main, const QString& okText, const QString& cancelText,
                    QPushButton*& buttonOK, QPushButton*& buttonCancel) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttonOK = new QPushButton(okText, dialog);
    buttonOK->setObjectName(QStringLiteral("ButtonOK"));
    buttonCancel = new QPushButton(cancelText, dialog);
    buttonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    buttons->addWidget(buttonOK);
    buttons->addWidget(buttonCancel);
    main->addLayout(buttons);
    // Fixes the window's size only when main is the dialog's top-level layout.
    main->setSizeConstraint(QLayout::SetFixedSize);
    QObject::connect(buttonCancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

namespace {

// The captions belong to the settings dialogs' own texts.
QString Caption(const char* french) { return QCoreApplication::translate("zarvik::TFormSetupStartupMount", french); }

// QT_TRANSLATE_NOOP returns its literal unchanged and marks it for the translation tools, which
// cannot follow the variable that Caption passes on.
std::optional<QString> Ask(QInputDialog& d) {
    d.setOkButtonText(Caption(QT_TRANSLATE_NOOP("zarvik::TFormSetupStartupMount", "OK")));
    d.setCancelButtonText(Caption(QT_TRANSLATE_NOOP("zarvik::TFormSetupStartupMount", "Annuler")));
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.textValue();
}

}  // namespace

void CaptionStandardButtons(QDialogButtonBox* buttons) {
    const std::pair<QDialogButtonBox::StandardButton, const char*> captions[] = {
        {QDialogButtonBox::Ok, QT_TRANSLATE_NOOP("zarvik::TFormSetupStartupMount", "OK")},
        {QDialogButtonBox::Cancel, QT_TRANSLATE_NOOP("zarvik::TFormSetupStartupMount", "Annuler")},
        {QDialogButtonBox::Yes, QT_TRANSLATE_NOOP("zarvik::TFormSetupStartupMount", "Oui")},
        {QDialogButtonBox::No, QT_TRANSLATE_NOOP("zarvik::TFormSetupStartupMount", "Non")},
    };
    // button() gives null for a button the box does not have, so any mix of the four is accepted.
    for (const auto& [which, french] : captions)
        if (QPushButton* b = buttons->button(which)) b->setText(Caption(french));
}

std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label,
                               QLineEdit::EchoMode echo) {
    QInputDialog d(parent);
    d.setWindowTitle(title);
    d.setLabelText(label);
    d.setTextEchoMode(echo);
    return Ask(d);
}

std::optional<QString> AskItem(QWidget* parent, const QString& title, const QString& label,
                               const QStringList& items, int current) {
    QInputDialog d(parent);
    d.setWindowTitle(title);
    d.setLabelText(label);
    d.setComboBoxItems(items);
    d.setComboBoxEditable(false);
    // The choice is set by its text, so of two equal items the first is selected. An index outside
    // the list, such as -1, leaves the dialog's own default.
    if (current >= 0 && current < items.size()) d.setTextValue(items[current]);
    return Ask(d);
}

}  // namespace zarvik
