/*
 * Lets the user pick an interface style in a modal dialog and returns the index of the pick;
 * applying it is left to the caller.
 */
#include "control_panel/status_windows/interface_style.h"

#include <QVBoxLayout>

namespace zarvik {

TFormInterfaceStyle::TFormInterfaceStyle(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormInterfaceStyle"));
    setWindowTitle(tr("Styles d'interfaces"));
    // The position in this list is the value returned, "Aqua Graphite" being 4, so reordering or
    // inserting entries changes the meaning of an index.
    const QStringList items = {tr("Normal (Windows)"),   QStringLiteral("Ruby Graphite"),
                               QStringLiteral("Amethyst kamri"),      QStringLiteral("Aqua Light Slate"),
                               QStringLiteral("Aqua Graphite"),       QStringLiteral("Emerald Light Slate"),
                               QStringLiteral("Golden Graphite"),     QStringLiteral("Lavender Classico"),
                               QStringLiteral("Sapphire Kamri"),      QStringLiteral("Slate Classico"),
                               QStringLiteral("Smokey Quartz Kamri")};
    auto* layout = new QVBoxLayout(this);
    RadioGroupStyles = new TRadioGroup(tr("Styles"), items, 1, this);
    RadioGroupStyles->setObjectName(QStringLiteral("RadioGroupStyles"));
    ButtonOk = new QPushButton(tr("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    layout->addWidget(RadioGroupStyles);
    layout->addWidget(ButtonOk, 0, Qt::AlignRight);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
}

int ChooseInterfaceStyle(QWidget* Parent, int Current) {
    TFormInterfaceStyle form(Parent);
    form.RadioGroupStyles->setItemIndex(Current);
    if (Parent) {
        // The size must be settled before centring, because the offset is half the dialog's own
        // size.
        form.adjustSize();
        form.move(Parent->frameGeometry().center() - form.rect().center());
    }
    form.exec();
    // The result of exec() is not used: the selected index is returned however the dialog was
    // closed.
    return form.RadioGroupStyles->ItemIndex();
}

}  // namespace zarvik
