#pragma once
// TPanelAD: one equatorial position typed as right ascension (hours, minutes,
// seconds) and declination (degrees, arcminutes, arcseconds, North tick box),
// read and written in radians; also reads a position pasted as text.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>

#include <vector>

#include "entry_controls/number_edit.h"

namespace zarvik {

class TPanelAD : public QFrame {
    Q_OBJECT
public:
    explicit TPanelAD(QWidget* parent = nullptr);

    // Radians; a box that does not hold a number makes the coordinate 0.
    double Alpha();
    void setAlpha(double alpha_rad);
    double Delta();
    void setDelta(double delta_rad);
    bool ReadOnly() const { return FReadOnly; }
    void setReadOnly(bool readOnly);

    // The six boxes with the names a refusal gives them, in reading order.
    struct TNamedBox {
        TNumberEdit* Box;
        QString Name;
    };
    std::vector<TNamedBox> NamedBoxes() const;

    // "07h37m53.610s" and "-00°33'24.51''"; a malformed text is reported and
    // the pieces before the bad one stay written.
    void ConvertAlphaFROM_AstromChain(const QString& S);
    void ConvertDeltaFROM_AstromChain(const QString& S);

    TNumberEdit* EditAH;
    TNumberEdit* EditAM;
    TNumberEdit* EditAS;
    TNumberEdit* EditDD;
    TNumberEdit* EditDM;
    TNumberEdit* EditDS;
    QCheckBox* CheckBoxNord;

signals:
    // Kept for the dialogs that connect to it; the panel itself never emits it.
    void OnChange();

private:
    bool FReadOnly = false;
    double Falpha = 0;
    double Fdelta = 0;
};

}  // namespace zarvik
