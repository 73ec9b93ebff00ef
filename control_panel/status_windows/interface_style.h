#pragma once
// TFormInterfaceStyle: the chooser of the user-interface style, shown modally.
#include <QDialog>
#include <QPushButton>

#include "control_panel/common/radio_group.h"

namespace zarvik {

class TFormInterfaceStyle : public QDialog {
    Q_OBJECT
public:
    explicit TFormInterfaceStyle(QWidget* parent = nullptr);

    TRadioGroup* RadioGroupStyles;
    QPushButton* ButtonOk;
};

// Shows the chooser on the current style; the index chosen (0 to 10), or -1.
int ChooseInterfaceStyle(QWidget* Parent, int Current);

}  // namespace zarvik
