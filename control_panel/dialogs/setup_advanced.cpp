// The advanced settings dialog.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

#include "control_panel/dialogs/dialog_parts.h"
#include "control_panel/dialogs/setup_dialogs.h"
#include "control_panel/common/access_password.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/shared_helpers.h"

namespace zarvik {

namespace {

// Polling intervals in milliseconds, in the same order as the entries of ComboPolling. The combo
// index is used directly as the index here, so the table, the entries and the two limits of 6 in
// FillFromRecords and StoreRecords must change together.
const std::uint16_t kPollingMs[6] = {2000, 2500, 3000, 3500, 4000, 5000};

QString F(const char* format, double v) { return FormatNumber(format, v); }

QCheckBox* Check(QWidget* parent, const QString& text, const char* name) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Takes only the parsed value and passes no useful bounds. Range checking is left to
// FirstBadField, which StoreRecords runs before anything here is stored.
double RealOf(const TNumberEdit* box) {
    return CheckNumberText(box->text().toStdString(), TTypeValue::Float, 0, 0).value;
}

// 360 / a steps-per-turn text; 0 when the text is not a positive integer.
double ScaleOf(const QString& steps) {
    // The pointer-like result is tested before it is read, and the positive test keeps zero out of
    // the division. A text of 3600000 gives 0.0001 degree per step.
    const auto v = ParsePlainInt(steps.toStdString());
    return v && *v > 0 ? 360.0 / *v : 0.0;
}

}  // namespace

// Picks the largest unit in which the angle exceeds 1. With 0.00036 degree per step, 4000 steps
// are 1.44 and give "1.4°", 100 steps are 0.036 degree and give "2.2 arcmin", and 20 steps are
// 0.0072 degree and give "25.9 arcsec". The comparisons are strict, so exactly one degree reads
// "60.0 arcmin".
QString ToleratedAngleText(double steps, double degPerStep) {
    const double angle = steps * degPerStep;
    if (angle > 1.0) return QString::asprintf("%1.1f°", angle);
    if (angle * 60.0 > 1.0) return QString::asprintf("%1.1f arcmin", angle * 60.0);
    return QString::asprintf("%1.1f arcsec", angle * 3600.0);
}

// Builds the controls without reading the records; FillFromRecords has to follow before the dialog
// is shown. The steps-per-turn texts and the mount type come from the caller because they may have
// been edited there and not yet stored.
TFormAdvancedSetup::TFormAdvancedSetup(const QString& Steps1, const QString& Steps2, int Mount, QWidget* parent)
    : QDialog(parent), MountIndex(Mount) {
    setObjectName(QStringLiteral("TFormAdvancedSetup"));
    setWindowTitle(tr("Paramètres avancés"));
    ScaleAxe1 = ScaleOf(Steps1);
    ScaleAxe2 = ScaleOf(Steps2);
    auto* main = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    main->addLayout(columns);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    auto* safety = new QGroupBox(tr("Sécurité"), this);
    auto* sl = new QGridLayout(safety);
    CheckShockStop = Check(safety, tr("Activer l'arrêt des deux axes en cas de choc"), "CheckShockStop");
    sl->addWidget(CheckShockStop, 0, 0, 1, 2);
    LabelToleratedCaption = new QLabel(tr("Nombre de pas codeurs tolérables"), safety);
    // The upper bound of ten million also guarantees that StoreRecords can cast the value to 32
    // bits without loss.
    EditTolerated = NumberBox(safety, TTypeValue::Int, 50, 10000000, "EditTolerated");
    sl->addWidget(LabelToleratedCaption, 1, 0);
    sl->addWidget(EditTolerated, 1, 1);
    LabelAngle1Caption = new QLabel(tr("Angle (calculé) Axe 1 :"), safety);
    LabelAngle1 = new QLabel(safety);
    LabelAngle1->setObjectName(QStringLiteral("LabelAngle1"));
    LabelAngle2Caption = new QLabel(tr("Angle (calculé) Axe 2 :"), safety);
    LabelAngle2 = new QLabel(safety);
    LabelAngle2->setObjectName(QStringLiteral("LabelAngle2"));
    sl->addWidget(LabelAngle1Caption, 2, 0);
    sl->addWidget(LabelAngle1, 2, 1);
    sl->addWidget(LabelAngle2Caption, 3, 0);
    sl->addWidget(LabelAngle2, 3, 1);
    left->addWidget(safety);

    auto* power = new QGroupBox(tr("Puissance max du contrôleur"), this);
    auto* pl = new QGridLayout(power);
    EditPower1 = NumberBox(power, TTypeValue::Float, 10, 100, "EditPower1");
    EditPower2 = NumberBox(power, TTypeValue::Float, 10, 100, "EditPower2");
    pl->addWidget(new QLabel(tr("En % par rapport au maximum, Axe 1"), power), 0, 0);
    pl->addWidget(EditPower1, 0, 1);
    pl->addWidget(new QLabel(tr("Axe 2"), power), 1, 0);
    pl->addWidget(EditPower2, 1, 1);
    pl->addWidget(new QLabel(QStringLiteral("(10-100)"), power), 2, 0);
    left->addWidget(power);

    auto* guide = new QGroupBox(tr("Vitesses de guidage"), this);
    auto* gl = new QGridLayout(guide);
    // Left without text here because the axis names depend on the mount type. FillFromRecords sets
    // them, and StoreRecords reuses the same texts to name a bad field.
    LabelGuide1 = new QLabel(guide);
    LabelGuide1->setObjectName(QStringLiteral("LabelGuide1"));
    LabelGuide2 = new QLabel(guide);
    LabelGuide2->setObjectName(QStringLiteral("LabelGuide2"));
    EditGuide1 = NumberBox(guide, TTypeValue::Float, 0.01, 5, "EditGuide1");
    EditGuide2 = NumberBox(guide, TTypeValue::Float, 0.01, 5, "EditGuide2");
    gl->addWidget(LabelGuide1, 0, 0);
    gl->addWidget(EditGuide1, 0, 1);
    gl->addWidget(LabelGuide2, 1, 0);
    gl->addWidget(EditGuide2, 1, 1);
    left->addWidget(guide);

    auto* elevation = new QGroupBox(tr("Arrêt suivi sidéral"), this);
    auto* el = new QGridLayout(elevation);
    CheckElevation = Check(elevation, tr("Activer la surveillance au dessus de l'horizon"), "CheckElevation");
    // Entered in degrees, while the record holds radians; FillFromRecords and StoreRecords
    // convert.
    EditElevation = NumberBox(elevation, TTypeValue::Float, -90, 30, "EditElevation");
    el->addWidget(CheckElevation, 0, 0, 1, 3);
    el->addWidget(new QLabel(tr("Si télescope en dessous de "), elevation), 1, 0);
    el->addWidget(EditElevation, 1, 1);
    el->addWidget(new QLabel(tr("° / à l'horizon"), elevation), 1, 2);
    left->addWidget(elevation);

    auto* plots = new QGroupBox(tr("Graphiques"), this);
    auto* gr = new QGridLayout(plots);
    EditRetention = NumberBox(plots, TTypeValue::Float, 1, 30, "EditRetention");
    gr->addWidget(new QLabel(tr("Temps de rétention des points (Min)"), plots), 0, 0);
    gr->addWidget(EditRetention, 0, 1);
    left->addWidget(plots);

    auto* optics = new QGroupBox(tr("Informations Optiques (ASCOM)"), this);
    auto* ol = new QGridLayout(optics);
    EditDiameter = NumberBox(optics, TTypeValue::Float, 0.001, 100, "EditDiameter");
    EditFocal = NumberBox(optics, TTypeValue::Float, 0.01, 300, "EditFocal");
    ol->addWidget(new QLabel(tr("Diamètre télescope (m)"), optics), 0, 0);
    ol->addWidget(EditDiameter, 0, 1);
    ol->addWidget(new QLabel(tr("Longueur focale (m)"), optics), 1, 0);
    ol->addWidget(EditFocal, 1, 1);
    left->addWidget(optics);
    left->addStretch();

    auto* ascom = new QGroupBox(tr("Options ASCOM "), this);
    auto* al = new QVBoxLayout(ascom);
    CheckNoFindHome = Check(ascom, tr("Ne pas executer le ") + QStringLiteral("\"Findhome\""), "CheckNoFindHome");
    CheckMoveNoTrack = Check(
        ascom, tr("Autoriser le pointage, même si la monture n'est pas en mode de suivi sidéral"), "CheckMoveNoTrack");
    ComboDisconnect = new QComboBox(ascom);
    ComboDisconnect->setObjectName(QStringLiteral("ComboDisconnect"));
    // The index is stored as it is in ActionSideralTrack, 0 to stop and 1 to go on tracking, so
    // the order of the entries is part of the stored format.
    ComboDisconnect->addItems({tr("Stopper le suivi sidéral"), tr("Laisser suivre le telescope")});
    al->addWidget(CheckNoFindHome);
    al->addWidget(CheckMoveNoTrack);
    auto* disc = new QLabel(tr("Action à réaliser en cas de déconnexion d'un logiciel client, si le télescope est en "
                               "mode de suivi sidéral"),
                            ascom);
    disc->setWordWrap(true);
    al->addWidget(disc);
    al->addWidget(ComboDisconnect);
    right->addWidget(ascom);

    auto* secure = new QGroupBox(tr("Securité"), this);
    auto* secl = new QGridLayout(secure);
    CheckPassword = Check(secure, tr("Activer l'accés sécurisé à la configuration de la monture"), "CheckPassword");
    EditPassword = new QLineEdit(secure);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    // Masked; left empty it keeps the stored password, which is never shown.
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setPlaceholderText(tr("(inchangé)"));
    secl->addWidget(CheckPassword, 0, 0, 1, 2);
    secl->addWidget(new QLabel(tr("Mot de passe "), secure), 1, 0);
    secl->addWidget(EditPassword, 1, 1);
    right->addWidget(secure);

    auto* behaviour = new QGroupBox(tr("Options de comportement"), this);
    auto* bl = new QVBoxLayout(behaviour);
    CheckNoUnpark = Check(behaviour,
                          tr("Au démarrage si la monture est parkée, lors du dépark ne pas engager la vitesse "
                             "sidérale, rester immobile."),
                          "CheckNoUnpark");
    bl->addWidget(CheckNoUnpark);
    right->addWidget(behaviour);

    // Kept in a member, like GroupPhasing below, because FillFromRecords hides the whole group for
    // some setups.
    GroupGravity = new QGroupBox(tr("Positionnement absolu (par gravimètres)"), this);
    GroupGravity->setObjectName(QStringLiteral("GroupGravity"));
    auto* gv = new QGridLayout(GroupGravity);
    CheckGravity = Check(GroupGravity, tr("Activer le positionnement absolu avec les capteurs de gravité"),
                         "CheckGravity");
    PanelGravityIP = new TPanelIP(GroupGravity);
    PanelGravityIP->setObjectName(QStringLiteral("PanelGravityIP"));
    // Display only: StoreRecords does not write the address back.
    PanelGravityIP->setReadOnly(true);
    ComboPolling = new QComboBox(GroupGravity);
    ComboPolling->setObjectName(QStringLiteral("ComboPolling"));
    // Must list the values of kPollingMs in the same order.
    ComboPolling->addItems({tr("2 sec"), tr("2.5 sec"), tr("3 sec"), tr("3.5 sec"), tr("4 sec"), tr("5 sec")});
    CheckGravityErrors = Check(GroupGravity, tr("Afficher les messages d'erreur d'écart de distance"),
                               "CheckGravityErrors");
    gv->addWidget(CheckGravity, 0, 0, 1, 2);
    gv->addWidget(PanelGravityIP, 1, 0, 1, 2);
    gv->addWidget(new QLabel(tr("Intervalle d'interrogation"), GroupGravity), 2, 0);
    gv->addWidget(ComboPolling, 2, 1);
    gv->addWidget(CheckGravityErrors, 3, 0, 1, 2);
    right->addWidget(GroupGravity);

    auto* restart = new QGroupBox(tr("Récupération de la monture"), this);
    auto* rl = new QGridLayout(restart);
    CheckRestart = Check(restart, tr("Redemarrer monture sur choc/arrêt apres 10s"), "CheckRestart");
    SpinAttempts = new QSpinBox(restart);
    SpinAttempts->setObjectName(QStringLiteral("SpinAttempts"));
    // QSpinBox clamps whatever it is given, so a stored count of 0 is shown as 1 and OK then
    // stores 1. The range also keeps the value within the 8-bit field.
    SpinAttempts->setRange(1, 10);
    CheckRestartMessage = Check(restart, tr("Retirer le message aprés 10s"), "CheckRestartMessage");
    rl->addWidget(CheckRestart, 0, 0, 1, 2);
    rl->addWidget(new QLabel(tr("Nombre de redemarrages max."), restart), 1, 0);
    rl->addWidget(SpinAttempts, 1, 1);
    rl->addWidget(CheckRestartMessage, 2, 0, 1, 2);
    right->addWidget(restart);

    GroupPhasing = new QGroupBox(tr("Phasing / initialisation"), this);
    GroupPhasing->setObjectName(QStringLiteral("GroupPhasing"));
    auto* ph = new QVBoxLayout(GroupPhasing);
    CheckPhasing = Check(GroupPhasing, tr("Phaser les deux axes séparemment"), "CheckPhasing");
    ph->addWidget(CheckPhasing);
    right->addWidget(GroupPhasing);
    right->addStretch();

    // Has to come before the connections, since this call sets ButtonOK.
    AddOkCancelRow(this, main, tr("OK"), tr("Annuler"), ButtonOK, ButtonCancel);

    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    // The clicked signal fires on user action but not on setChecked, so FillFromRecords has to
    // call UpdateShockStop itself.
    connect(CheckShockStop, &QCheckBox::clicked, this, &TFormAdvancedSetup::UpdateShockStop);
    connect(CheckPhasing, &QCheckBox::clicked, this, &TFormAdvancedSetup::UpdateShockStop);
    // Unlike clicked, textChanged also fires when the program sets the text, which is why
    // FillFromRecords blocks the signals of this box.
    connect(EditTolerated, &QLineEdit::textChanged, this, &TFormAdvancedSetup::UpdateAngleLabels);
}

void TFormAdvancedSetup::UpdateAngleLabels() {
    const auto steps = ParsePlainInt(EditTolerated->text().toStdString());
    if (!steps || ScaleAxe1 == 0 || ScaleAxe2 == 0) {
        LabelAngle1->setText(QStringLiteral("????"));
        LabelAngle2->setText(QStringLiteral("????"));
        return;
    }
    // At 0.0001 degree per step, a tolerance of 5000 steps is 0.5 degree and reads "30.0 arcmin".
    LabelAngle1->setText(ToleratedAngleText(*steps, ScaleAxe1));
    LabelAngle2->setText(ToleratedAngleText(*steps, ScaleAxe2));
}

// Only greys the controls. The tolerance keeps its text while disabled, and StoreRecords still
// checks and stores it.
void TFormAdvancedSetup::UpdateShockStop() {
    const bool on = CheckShockStop->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{LabelToleratedCaption, EditTolerated, LabelAngle1Caption,
                                                      LabelAngle1, LabelAngle2Caption, LabelAngle2})
        w->setEnabled(on);
}

// Loads the dialog from the process-wide records and remembers in FShown what the rounded boxes
// displayed, which StoreRecords needs to tell an edited box from an untouched one.
void TFormAdvancedSetup::FillFromRecords() {
    TGeneral_Parameters g;
    THardware_Parameters a1, a2;
    bool allowFindHome, allowMove;
    std::uint8_t action;
    {
        // Everything shared is copied in this short block, so the widget work below uses one
        // consistent set of values and runs without holding the lock.
        std::lock_guard lock(ProcessRecordsLock());
        g = GeneralParameters;
        a1 = HardwareParametersAxis1;
        a2 = HardwareParametersAxis2;
        allowFindHome = AllowFindHome;
        allowMove = AllowMoveIFNTrack;
        action = ActionSideralTrack;
    }
    // Keeps setText from triggering UpdateAngleLabels; the explicit call further down does it
    // once.
    EditTolerated->blockSignals(true);
    EditTolerated->setText(QString::number(a1.ParamsMiscION.MaxTrackingError));
    EditTolerated->blockSignals(false);
    // Axis 1 stands for both axes here, as StoreRecords writes the flag and the tolerance to both.
    CheckShockStop->setChecked(a1.ParamsMiscION.DoStopIfErrorLarge);
    UpdateAngleLabels();
    UpdateShockStop();
    // FShown receives the unrounded angle in degrees, not the radians of the record: 0.2 rad is
    // shown as "11.5" and remembered as 11.459...
    ShowStored(EditElevation, "%1.1f", g.ELEV_Min_rad * 180.0 / kPi);
    CheckElevation->setChecked(g.Enable_ElvChk);
    CheckPhasing->setChecked(g.SeparatePhas);
    ShowStored(EditGuide1, "%1.1f", a1.SpeedGuidage);
    ShowStored(EditGuide2, "%1.1f", a2.SpeedGuidage);
    // Goes by the mount type selected in the calling dialog, which can differ from the one still
    // in the records.
    if (MountIndex == Altaz_Mount) {
        LabelGuide1->setText(tr("Axe Azimut (arcsec/sec)"));
        LabelGuide2->setText(tr("Axe Elevation (arcsec/sec)"));
    } else {
        LabelGuide1->setText(tr("Axe Alpha (arcsec/sec)"));
        LabelGuide2->setText(tr("Axe Delta (arcsec/sec)"));
    }
    ShowStored(EditRetention, "%1.1f", g.PlotsRetention_min);
    ShowStored(EditDiameter, "%1.1f", g.Diameter);
    ShowStored(EditFocal, "%1.1f", g.Focal_length);
    // The box forbids what the record allows, so the value is inverted here and again in
    // StoreRecords.
    CheckNoFindHome->setChecked(!allowFindHome);
    CheckMoveNoTrack->setChecked(allowMove);
    CheckPassword->setChecked(g.EnablePassWord);
    EditPassword->clear();
    CheckNoUnpark->setChecked(g.NoUnParkOnConnect);
    ShowStored(EditPower1, "%1.1f", a1.ParamsMiscION.MaxCurrentAllowablePrct);
    ShowStored(EditPower2, "%1.1f", a2.ParamsMiscION.MaxCurrentAllowablePrct);
    CheckGravity->setChecked(g.AbsAccelePosParams.Enabled);
    // An empty or unparsable address leaves the panel as it was built.
    if (!g.AbsAccelePosParams.IPStr.empty() && ParsePanelIPText(g.AbsAccelePosParams.IPStr))
        PanelGravityIP->setIPStr(QString::fromStdString(g.AbsAccelePosParams.IPStr));
    CheckGravityErrors->setChecked(g.AbsAccelePosParams.DisplayErrorMessage);
    CheckRestart->setChecked(g.RestartAutoError);
    SpinAttempts->setValue(g.NbreAttemptErrorMx);
    CheckRestartMessage->setChecked(g.AutoDisableMessage);
    // A stored interval that is not in the table selects the first entry: 3000 gives index 2, but
    // 2750 gives index 0, and OK would then store 2000.
    int polling = 0;
    for (int i = 0; i < 6; ++i)
        if (kPollingMs[i] == g.AbsAccelePosParams.PoolTimeMs) polling = i;
    ComboPolling->setCurrentIndex(polling);
    // A code above 1 has no entry in the combo and falls back to stopping the tracking.
    ComboDisconnect->setCurrentIndex(action <= 1 ? action : 0);
    // Layout rules.
    if (MountIndex == Altaz_Mount || g.IsAbsoluteEnc) {
        // Gravity positioning is not offered for altaz mounts or absolute encoders. Clearing the
        // hidden box matters as much as hiding it, because StoreRecords still reads it and so
        // stores the function as disabled. It must come after the stored state was loaded above.
        GroupGravity->hide();
        CheckGravity->setChecked(false);
    }
    // Only hidden: the box keeps the loaded state, and OK writes that same state back.
    if (g.IsAbsoluteEnc) GroupPhasing->hide();
}

// Validates everything first and touches the records only when all is good, so a false return
// leaves them as they were. The caller, done, then keeps the dialog open.
bool TFormAdvancedSetup::StoreRecords() {
    TNumberEdit* bad = nullptr;
    // The order decides which bad field is reported when there are several; it is not the order on
    // screen.
    std::vector<TFieldCheck> fields = {{EditTolerated, tr("Nombre de pas codeurs tolérables")},
                                         {EditGuide1, LabelGuide1->text()},
                                         {EditGuide2, LabelGuide2->text()},
                                         {EditElevation, tr("Si télescope en dessous de ")},
                                         {EditRetention, tr("Temps de rétention des points (Min)")},
                                         {EditDiameter, tr("Diamètre télescope (m)")},
                                         {EditFocal, tr("Longueur focale (m)")},
                                         {EditPower1, tr("En % par rapport au maximum, Axe 1")},
                                         {EditPower2, tr("Axe 2")}};
    // A box left as the filling wrote it keeps the stored value: its rounded
    // text is not an entry to check.
    std::erase_if(fields, [this](const TFieldCheck& f) {
        // For example, a stored diameter of 0.04 is shown as "0.0", below the minimum of 0.001,
        // and would block OK although nobody touched it. EditTolerated is not in FShown, so it is
        // checked on every call.
        const auto kept = FShown.find(f.Box);
        return kept != FShown.end() && kept->second.Text == f.Box->text();
    });
    const QString problem = FirstBadField(fields, &bad);
    if (!problem.isEmpty()) {
        ErrorMessageBox(problem.toStdString());
        if (bad) bad->setFocus();
        return false;
    }
    // Reading the result without a test relies on the check above having accepted this box.
    const auto tolerated = static_cast<std::uint32_t>(*ParsePlainInt(EditTolerated->text().toStdString()));
    const std::string typed = EditPassword->text().toStdString();
    // Hashed outside the lock (the digest takes a while).
    const std::string hashed = typed.empty() ? std::string() : HashAccessPassword(typed);
    // Held until the function returns, so that other users of the lock see either the old settings
    // or the complete new set.
    std::lock_guard lock(ProcessRecordsLock());
    TGeneral_Parameters& g = GeneralParameters;
    // One tolerance and one flag serve both axes.
    for (THardware_Parameters* h : {&HardwareParametersAxis1, &HardwareParametersAxis2}) {
        h->ParamsMiscION.MaxTrackingError = tolerated;
        h->ParamsMiscION.DoStopIfErrorLarge = CheckShockStop->isChecked();
    }
    g.SeparatePhas = CheckPhasing->isChecked();
    HardwareParametersAxis1.SpeedGuidage = KeptOrTyped(EditGuide1);
    HardwareParametersAxis2.SpeedGuidage = KeptOrTyped(EditGuide2);
    // Does not use KeptOrTyped, which would give back degrees: an untouched box skips the
    // assignment, so the stored radians do not drift through a conversion there and back. A typed
    // 15 becomes 0.2618 rad.
    if (const auto kept = FShown.find(EditElevation);
        kept == FShown.end() || kept->second.Text != EditElevation->text())
        g.ELEV_Min_rad = RealOf(EditElevation) * kPi / 180.0;
    g.Enable_ElvChk = CheckElevation->isChecked();
    g.PlotsRetention_min = KeptOrTyped(EditRetention);
    g.Diameter = KeptOrTyped(EditDiameter);
    g.Focal_length = KeptOrTyped(EditFocal);
    AllowFindHome = !CheckNoFindHome->isChecked();
    AllowMoveIFNTrack = CheckMoveNoTrack->isChecked();
    // A combo without a selection reports -1, which would turn into 255 in the unsigned byte; it
    // is raised to 0.
    ActionSideralTrack = static_cast<std::uint8_t>(std::max(0, ComboDisconnect->currentIndex()));
    g.EnablePassWord = CheckPassword->isChecked();
    // An empty hash means nothing was typed, so the stored password stays. This does not depend on
    // the state of CheckPassword.
    if (!hashed.empty()) g.Password = hashed;
    g.NoUnParkOnConnect = CheckNoUnpark->isChecked();
    HardwareParametersAxis1.ParamsMiscION.MaxCurrentAllowablePrct = KeptOrTyped(EditPower1);
    HardwareParametersAxis2.ParamsMiscION.MaxCurrentAllowablePrct = KeptOrTyped(EditPower2);
    g.AbsAccelePosParams.Enabled = CheckGravity->isChecked();
    g.AbsAccelePosParams.DisplayErrorMessage = CheckGravityErrors->isChecked();
    g.RestartAutoError = CheckRestart->isChecked();
    g.NbreAttemptErrorMx = static_cast<std::uint8_t>(SpinAttempts->value());
    g.AutoDisableMessage = CheckRestartMessage->isChecked();
    const int polling = ComboPolling->currentIndex();
    // Without a selection the stored interval is left alone, and the index cannot leave the table.
    if (polling >= 0 && polling < 6) g.AbsAccelePosParams.PoolTimeMs = kPollingMs[polling];
    // Comes after the last assignment and still under the lock, so the records are complete at
    // this point.
    PublishRecords();
    return true;
}

// The text is read back from the box instead of reusing the formatted string, so the later
// comparison is made with what the box really holds.
void TFormAdvancedSetup::ShowStored(TNumberEdit* Box, const char* Format, double Stored) {
    Box->setText(F(Format, Stored));
    FShown[Box] = {Box->text(), Stored};
}

// A stored 7.52 shown as "7.5" comes back as 7.52 while the text is unchanged, and a typed "7.6"
// gives 7.6. Only the text is compared, so retyping "7.5" also keeps 7.52.
double TFormAdvancedSetup::KeptOrTyped(const TNumberEdit* Box) const {
    const auto kept = FShown.find(Box);
    if (kept != FShown.end() && kept->second.Text == Box->text()) return kept->second.Stored;
    return RealOf(Box);
}

// Both accept and reject end up here, so no way of accepting the dialog gets past StoreRecords.
// When it fails, returning without calling the base class leaves the dialog open with the entries
// intact; a cancel skips the storing.
void TFormAdvancedSetup::done(int r) {
    if (r == QDialog::Accepted && !StoreRecords()) return;
    QDialog::done(r);
}

}  // namespace zarvik
