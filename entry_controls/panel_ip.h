#pragma once
// TPanelIP: one IPv4 address typed as four octet boxes, offered as dotted
// text (IPStr) or as four bytes (IP32). An invalid address is reported and
// the panel repaired to 0.0.0.0.
#include <QFrame>
#include <QLabel>

#include "entry_controls/number_edit.h"

namespace zarvik {

class TPanelIP : public QFrame {
    Q_OBJECT
public:
    explicit TPanelIP(QWidget* parent = nullptr);

    // The four boxes joined by dots; "" after reporting an invalid address.
    QString IPStr();
    void setIPStr(const QString& text);
    // The address as four bytes; 0.0.0.0 when the panel held an invalid one.
    Tip_32 IP32();
    void setIP32(const Tip_32& ip);
    bool ReadOnly() const { return FReadOnly; }
    void setReadOnly(bool readOnly);
    bool DisableALL() const { return FDisabled; }
    void setDisableALL(bool disabled);

    // n times the display's text height / 16 (at least 1), rounded.
    static int ToScaleFonts(int n);

    TNumberEdit* EditIP1;
    TNumberEdit* EditIP2;
    TNumberEdit* EditIP3;
    TNumberEdit* EditIP4;
    QLabel* labelA;

signals:
    // Kept for the dialogs that connect to it; the panel itself never emits it.
    void OnChange();

private:
    void ReportInvalid();

    bool FReadOnly = false;
    bool FDisabled = false;
    QString FIPstr;
    Tip_32 FIp32;
    QLabel* dots_[3];
};

}  // namespace zarvik
