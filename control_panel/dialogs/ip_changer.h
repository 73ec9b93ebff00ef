#pragma once
// TFormIPchanger: the old and new address of each axis controller, checked
// against the PC's adapter before the controllers are re-addressed.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>

#include "entry_controls/panel_ip.h"
#include "control_panel/dialogs/ip_changer_network.h"

namespace zarvik {

class TFormIPchanger : public QDialog {
    Q_OBJECT
public:
    // Adapters: the PC's active adapters when no source is given.
    explicit TFormIPchanger(QWidget* parent = nullptr, TIPChangerAdapterSource Adapters = {});

    // No active adapter: the message was shown and the dialog is not to be shown.
    bool NoAdapter() const { return FAdapters.empty(); }
    void ComboBoxInterfacesEthChange();
    // Fills ChangerIPAddress and checks it; the dialog closes with OK either way.
    void ButtonOKClick();

    TIPChangerTexts ChangerIPAddress;
    bool Valid = false;

    QComboBox* ComboBoxInterfacesEth;
    TPanelIP *PanelIPCurrent, *PanelIPMask, *PanelIPBeforeAxis1, *PanelIPAfterAxis1, *PanelIPBeforeAxis2,
        *PanelIPAfterAxis2;
    QCheckBox *CheckBoxEnableAxis1, *CheckBoxEnableAxis2;
    QPushButton *ButtonGetRA_IP, *ButtonGetDEC_IP, *ButtonOK, *ButtonCancel;

private:
    std::vector<TIPChangerAdapter> FAdapters;
};

// The menu command: the dialog, then on a valid OK the log of the choices and
// the re-addressing. Errors of the procedure are shown in the error box.
void RunIPChanger(QWidget* parent, const TIPChangerAdapterSource& Adapters = {});

}  // namespace zarvik
