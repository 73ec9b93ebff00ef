#include "control_panel/dialogs/dialog_parts.h"

#include <QHBoxLayout>

namespace zarvik {

QString FormatNumber(const char* format, double v) { return QString::asprintf(format, v); }

TNumberEdit* NumberBox(QWidget* parent, TTypeValue kind, double lo, double hi, const char* name) {
    auto* box = new TNumberEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setTypeValue(kind);
    box->setMinValue(lo);
    box->setMaxValue(hi);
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
    main->setSizeConstraint(QLayout::SetFixedSize);
    QObject::connect(buttonCancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

}  // namespace zarvik
