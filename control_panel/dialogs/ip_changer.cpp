/*
 * Asks for the current and the new address of each axis controller, then checks and applies them.
 * The constructor loads the PC's adapters into FAdapters, and the combo box index is the index
 * into that list. ButtonOKClick copies the panels into ChangerIPAddress and sets Valid.
 * RunIPChanger ties it together: it tests NoAdapter before showing the form, and goes on to the
 * log and the re-addressing only after OK with Valid true.
 */
#include "control_panel/dialogs/dialog_parts.h"
#include "control_panel/dialogs/ip_changer.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

TFormIPchanger::TFormIPchanger(QWidget* parent, TIPChangerAdapterSource Adapters) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormIPchanger"));
    setWindowTitle(tr("Changer adresse IP"));
    auto* main = new QVBoxLayout(this);
    auto panel = [this](QWidget* owner, const char* name) {
        auto* p = new TPanelIP(owner);
        p->setObjectName(QString::fromLatin1(name));
        return p;
    };
    auto* top = new QGroupBox(this);
    auto* tl = new QGridLayout(top);
    ComboBoxInterfacesEth = new QComboBox(top);
    ComboBoxInterfacesEth->setObjectName(QStringLiteral("ComboBoxInterfacesEth"));
    tl->addWidget(new QLabel(tr("Interfaces réseau"), top), 0, 0);
    tl->addWidget(ComboBoxInterfacesEth, 0, 1);
    tl->addWidget(new QLabel(tr("Informations sur ce PC (donné à titre d'information)"), top), 1, 0, 1, 2);
    tl->addWidget(new QLabel(tr("Adresse actuelle"), top), 2, 0);
    tl->addWidget(new QLabel(tr("Masque actuel"), top), 2, 1);
    PanelIPCurrent = panel(top, "PanelIPCurrent");
    PanelIPMask = panel(top, "PanelIPMask");
    tl->addWidget(PanelIPCurrent, 3, 0);
    tl->addWidget(PanelIPMask, 3, 1);
    main->addWidget(top);

    // Builds one axis's group. The widget pointers are taken by reference because the widgets are
    // created here and the form's members must receive them; n only picks the object names, so it
    // has to be 1 or 2.
    auto axisGroup = [&](const QString& title, QCheckBox*& check, TPanelIP*& before, TPanelIP*& after,
                         QPushButton*& get, const QString& getText, int n, const char* beforeText,
                         const char* afterText) {
        auto* g = new QGroupBox(title, this);
        auto* l = new QGridLayout(g);
        check = new QCheckBox(tr("Changer l'adresse de cet axe"), g);
        check->setObjectName(QStringLiteral("CheckBoxEnableAxis%1").arg(n));
        l->addWidget(check, 0, 0, 1, 2);
        l->addWidget(new QLabel(tr("Adresse actuelle"), g), 1, 0);
        l->addWidget(new QLabel(tr("Adresse à établir"), g), 1, 1);
        before = panel(g, n == 1 ? "PanelIPBeforeAxis1" : "PanelIPBeforeAxis2");
        after = panel(g, n == 1 ? "PanelIPAfterAxis1" : "PanelIPAfterAxis2");
        before->setIPStr(QString::fromLatin1(beforeText));
        after->setIPStr(QString::fromLatin1(afterText));
        l->addWidget(before, 2, 0);
        l->addWidget(after, 2, 1);
        get = new QPushButton(getText, g);
        get->setObjectName(n == 1 ? QStringLiteral("ButtonGetRA_IP") : QStringLiteral("ButtonGetDEC_IP"));
        l->addWidget(get, 3, 0);
        main->addWidget(g);
    };
    // Before editing: the factory address, and two consecutive addresses of
    // the mount's own network.
    axisGroup(tr("Axe 1 (ALPHA ou AZIMUT)"), CheckBoxEnableAxis1, PanelIPBeforeAxis1, PanelIPAfterAxis1,
              ButtonGetRA_IP, tr("Obtenir addresse "), 1, "192.168.2.1", "192.168.0.11");
    axisGroup(tr("Axe 2 (DELTA ou ELEVATION)"), CheckBoxEnableAxis2, PanelIPBeforeAxis2, PanelIPAfterAxis2,
              ButtonGetDEC_IP, tr("Obtenir adresse"), 2, "192.168.2.1", "192.168.0.12");

    AddOkCancelRow(this, main, tr("OK"), tr("Annuler"), ButtonOK, ButtonCancel);

    connect(ButtonOK, &QPushButton::clicked, this, &TFormIPchanger::ButtonOKClick);
    // Overwrites the current address of axis 1 with the one in its hardware parameters; the
    // address to set stays as typed.
    connect(ButtonGetRA_IP, &QPushButton::clicked, this, [this] {
        PanelIPBeforeAxis1->setIPStr(QString::fromStdString(SnapshotHardwareParameters(1).IPStr));
    });
    connect(ButtonGetDEC_IP, &QPushButton::clicked, this, [this] {
        PanelIPBeforeAxis2->setIPStr(QString::fromStdString(SnapshotHardwareParameters(2).IPStr));
    });

    FAdapters = Adapters ? Adapters() : SystemIPChangerAdapters();
    // The form is fully built at this point but its adapter list stays empty, so the caller has to
    // test NoAdapter before exec.
    if (FAdapters.empty()) {
        ErrorMessageBox(tr("Votre PC n'a aucune interface Ethernet active !").toStdString());
        return;
    }
    // Items go in the order of FAdapters, since the handler uses the combo box index to look up
    // the adapter. Sorting the box alone would show another adapter's address and mask.
    for (const TIPChangerAdapter& a : FAdapters) ComboBoxInterfacesEth->addItem(QString::fromStdString(a.Description));
    // Connected after the filling, because adding the first item already makes it current and
    // would call the handler too early.
    connect(ComboBoxInterfacesEth, &QComboBox::currentIndexChanged, this,
            &TFormIPchanger::ComboBoxInterfacesEthChange);
    ComboBoxInterfacesEth->setCurrentIndex(0);
    // Index 0 is already current, so the line above emits no change signal; without this direct
    // call the PC's address and mask would stay unfilled.
    ComboBoxInterfacesEthChange();
}

void TFormIPchanger::ComboBoxInterfacesEthChange() {
    const int i = ComboBoxInterfacesEth->currentIndex();
    // The index is -1 while the box has no current item.
    if (i < 0 || i >= static_cast<int>(FAdapters.size())) return;
    PanelIPCurrent->setIPStr(QString::fromStdString(FAdapters[i].Address));
    PanelIPMask->setIPStr(QString::fromStdString(FAdapters[i].Mask));
    // Read-only, so that the address and mask ButtonOKClick reads back for the check are those of
    // the selected adapter.
    PanelIPCurrent->setReadOnly(true);
    PanelIPMask->setReadOnly(true);
}

// Both axes are copied whether or not their box is ticked; Change tells which ones are to be
// re-addressed. Since the dialog is accepted even when the check fails, an Accepted result alone
// does not mean usable choices.
void TFormIPchanger::ButtonOKClick() {
    Valid = false;
    TIPChangerTexts& t = ChangerIPAddress;
    t.Change[0] = CheckBoxEnableAxis1->isChecked();
    t.Change[1] = CheckBoxEnableAxis2->isChecked();
    t.Before[0] = PanelIPBeforeAxis1->IPStr().toStdString();
    t.After[0] = PanelIPAfterAxis1->IPStr().toStdString();
    t.Before[1] = PanelIPBeforeAxis2->IPStr().toStdString();
    t.After[1] = PanelIPAfterAxis2->IPStr().toStdString();
    t.PC = PanelIPCurrent->IPStr().toStdString();
    t.Mask = PanelIPMask->IPStr().toStdString();
    // Comes after the copying, as the check reads the PC's address, the mask and both axes from t.
    Valid = ValidateIPChangerTexts(t);
    accept();
}

void RunIPChanger(QWidget* parent, const TIPChangerAdapterSource& Adapters) {
    TFormIPchanger form(parent, Adapters);
    if (form.NoAdapter()) return;
    // Failed choices end the command here; the user has to open the dialog again to correct them.
    if (form.exec() != QDialog::Accepted || !form.Valid) return;
    const TIPChangerTexts& t = form.ChangerIPAddress;
    for (int n = 0; n < 2; ++n)
        AddLogMsg("Changement adresse IP axe " + std::to_string(n + 1) + " : " + (t.Change[n] ? "oui" : "non") +
                  ", " + t.Before[n] + " -> " + t.After[n]);
    // A failure of the procedure ends in a message box instead of leaving the menu command as an
    // exception.
    try {
        ChangeControllersIPFromTexts(t);
    } catch (const std::exception& e) {
        ErrorMessageBox(e.what());
    }
}

}  // namespace zarvik
