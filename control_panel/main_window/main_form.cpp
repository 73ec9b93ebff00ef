/*
 * Builds the control panel's main window at fixed pixel places, loads the stored settings into it,
 * and keeps its captions, park boxes, speed read-out and access checks in step with them. The
 * constructor fills empty hooks first, creates the widgets and menus, lets other code register its
 * windows, and then runs FormCreate, which writes into those widgets. Menu entries and small
 * buttons mostly end in OpenWindow, which finds an opener by name in WindowOpeners, after a
 * password question where one is asked for. GeneralParameters is shared with other code, so
 * methods here take ProcessRecordsLock, copy what they need and release it before they touch
 * widgets or open a dialog. On the way out the event filter and the telescope maker go first;
 * FormDestroy then ends an open connection, saves the window position and removes the log window.
 */
#include "control_panel/main_window/main_form.h"
#include "control_panel/hand_pad/joystick_source.h"

#include <QFontMetrics>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

#include "entry_controls/fit_label.h"
#include "control_panel/dialogs/dialog_message_front.h"
#include "control_panel/dialogs/dialog_parts.h"
#include "ascom_server/class_factories.h"
#include "ascom_server/telescope.h"
#include "ascom_server/telescope_interface.h"
#include "control_panel/log_window/log_events_form.h"
#include "control_panel/main_window/main_commands_logic.h"
#include "control_panel/common/access_password.h"
#include "control_panel/common/skin_styles.h"
#include "control_panel/shell/program_shell.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/command_line.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/drive_trace.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/developer_accounts.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/settings_registry.h"
#include "foundations/settings/stored_positions.h"
#include "platform/settings_store.h"

namespace zarvik {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The panels have fixed places: a caption wider than its place in the
// system's font is drawn in a smaller one rather than cut.
void ShrinkToFit(QWidget* w, const QString& text, int width) {
    QFont f = w->font();
    // A font whose size was set in pixels reports a point size of -1; it is left as it is, since
    // the steps below count in points.
    if (f.pointSizeF() <= 0) return;
    // Goes down by half a point until the text fits. A 9 pt font that is too wide at 9 and 8.5 but
    // fits at 8 ends at 8. No further step is taken once the size is 6 or less, so a very long
    // text can still be wider than its place.
    while (QFontMetrics(f).horizontalAdvance(text) > width && f.pointSizeF() > 6.0)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    w->setFont(f);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int w, int h, const char* name) {
    // Every label of the window has a fixed place: none cuts its text.
    auto* l = new TFitLabel(text, parent);
    // The name is more than a label for debugging: ShowCaptionOf finds captions by it, because
    // callers often keep no pointer to them.
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, h);
    return l;
}

QPushButton* MakeButton(QWidget* parent, const QString& text, int x, int y, int w, int h, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, h);
    return b;
}

QToolButton* MakeToolButton(QWidget* parent, const QString& text, int x, int y, int w, int h, const char* name) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, h);
    return b;
}

TNumberEdit* MakeNumberEdit(QWidget* parent, const QString& text, int x, int y, int w, int h, const char* name,
                            TTypeValue kind, double minValue, double maxValue) {
    // The kind and range are fixed when the box is made and the text is put in afterwards.
    // LayoutParkFields later changes the range of the park hour box to suit the mount type.
    auto* e = NewNumberEdit(parent, name, kind, minValue, maxValue);
    e->setText(text);
    e->setGeometry(x, y, w, h);
    return e;
}

QWidget* MakePanel(QWidget* parent, int x, int y, int w, int h, const char* name) {
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameShape(QFrame::StyledPanel);
    p->setGeometry(x, y, w, h);
    return p;
}

// "%1.4f" with a dot whatever the locale.
QString Decimal(double v) { return QString::number(v, 'g', 10); }

}  // namespace

// ---------------------------------------------------------------------------
// Creation

TMainForm::TMainForm(TMainFormHooks Hooks, QWidget* parent) : QMainWindow(parent), FHooks(std::move(Hooks)) {
    // A hook the caller left empty gets its default here, so the rest of the class can call it
    // without a test; calling an empty std::function would throw. This has to stay ahead of
    // FormCreate, which calls DebuggerMode.
    if (!FHooks.DebuggerMode) FHooks.DebuggerMode = &IsDebuggerMode;
    if (!FHooks.DeveloperUser) FHooks.DeveloperUser = &IsDeveloperUser;
    if (!FHooks.JoystickPresent) FHooks.JoystickPresent = &IsJoystickPresent;
    if (!FHooks.CreateJoystickPad) FHooks.CreateJoystickPad = [this] { CreateJoystickPad(); };
    // The clients that have set Connected to True and not yet to False: a
    // program that only reads, or one gone, is not a connected client.
    if (!FHooks.AscomClientCount)
        FHooks.AscomClientCount = [] {
            // The count is held at zero or above before it is narrowed: a -1 cast straight to 16
            // unsigned bits would read as 65535 clients.
            return static_cast<std::uint16_t>(std::max(0, ascom::TTelescope::ConnectedClients()));
        };
    if (!FHooks.PasswordQuery)
        FHooks.PasswordQuery = [this]() -> std::optional<std::string> {
            // The entry is masked from the start: the typed text never shows.
            const std::optional<QString> text =
                AskText(this, tr("Acces réservé"), tr("Entrer le mot de passe"), QLineEdit::Password);
            // A cancelled question gives no value, which differs from an empty text that was
            // confirmed. AskAccessPassword refuses the first without comparing anything.
            if (!text) return std::nullopt;
            return text->toStdString();
        };
    if (!FHooks.MessageFront) FHooks.MessageFront = &ShowMessageFront;

    // FormCreate appends the version, the build date and the developer mark to this title, so it
    // must be set before that call.
    setWindowTitle(tr("Zarvik ASTRO - Panneau de contrôle"));
    setObjectName(QStringLiteral("MainForm"));
    // The order matters. BuildMenus connects one entry straight to ButtonDetailsPOM, so the panels
    // come first, and FormCreate sets texts, visibility and list entries on widgets that both
    // calls create.
    BuildPanels();
    BuildMenus();
    RegisterSetupWindows(*this);
    RegisterCompanionWindows(*this);
    RegisterStartupAndTestWindows(*this);
    FormCreate();
    InstallMovingTargetDefaults();
    ServeTelescopeClients(*this);
    WireCommandPanels();
}

TMainForm::~TMainForm() {
    // The command filter holds this window and ~QWidget still sends events
    // (the window's own Hide among them) after this destructor has run: it
    // goes first, and this window stops watching its label.
    delete FManualGuard;
    FManualGuard = nullptr;
    LabelGermanPos->removeEventFilter(this);
    // No new Telescope object on a window that goes.
    ascom::SetTelescopeMaker(nullptr);
    WaitFaultBrake();
    FormDestroy();
    FRetiredRunner.reset();
}

// Places everything by hand in two columns. The left one is 340 wide with panels 128 and 381 high;
// the right one starts at x = 340, is 379 wide and holds panels 182, 204 and 123 high. Both
// columns end at 509 and together they are 719 wide, so resizing one panel means moving those
// below and beside it.
void TMainForm::BuildPanels() {
    auto* central = new QWidget(this);
    central->setFixedSize(719, kPanelsHeight);
    setCentralWidget(central);

    // ---- Panel 1: axis states ----
    Panel1 = MakePanel(central, 0, 0, 340, 128, "Panel1");
    GroupBoxAxe1 = new QGroupBox(tr("Axe n°1"), Panel1);
    GroupBoxAxe1->setObjectName(QStringLiteral("GroupBoxAxe1"));
    GroupBoxAxe1->setGeometry(4, 2, 164, 72);
    GroupBoxAxe2 = new QGroupBox(tr("Axe n°2"), Panel1);
    GroupBoxAxe2->setObjectName(QStringLiteral("GroupBoxAxe2"));
    GroupBoxAxe2->setGeometry(172, 2, 164, 72);
    QFont bold = font();
    bold.setBold(true);
    LabelStatusAxe1 = MakeLabel(GroupBoxAxe1, tr("Déconnecté"), 8, 20, 120, 18, "LabelStatusAxe1");
    LabelStatusAxe2 = MakeLabel(GroupBoxAxe2, tr("Déconnecté"), 8, 20, 120, 18, "LabelStatusAxe2");
    LabelStatusAxe1->setFont(bold);
    LabelStatusAxe2->setFont(bold);
    LabelAxis1State = MakeLabel(GroupBoxAxe1, QStringLiteral("-"), 8, 44, 120, 18, "LabelAxis1State");
    LabelAxis2State = MakeLabel(GroupBoxAxe2, QStringLiteral("-"), 8, 44, 120, 18, "LabelAxis2State");
    ButtonRA_ALTZ_Status = MakeButton(GroupBoxAxe1, QStringLiteral("»"), 132, 40, 26, 24, "ButtonRA_ALTZ_Status");
    ButtonDEC_ELV_Status = MakeButton(GroupBoxAxe2, QStringLiteral("»"), 132, 40, 26, 24, "ButtonDEC_ELV_Status");
    ButtonRA_ALTZ_Status->setToolTip(tr("Plus d'information sur cet axe"));
    ButtonDEC_ELV_Status->setToolTip(tr("Plus d'information sur cet axe"));
    LabelSystemState = MakeLabel(Panel1, tr("Etat système :"), 8, 84, 104, 18, "LabelSystemState");
    LabelSystemState->setFont(bold);
    LabelSystemState->setStyleSheet(QStringLiteral("color: rgb(220, 0, 0);"));
    LabelGlobalStatus = MakeLabel(Panel1, QString(), 114, 84, 188, 18, "LabelGlobalStatus");
    ButtonDisplayPos = MakeButton(Panel1, QStringLiteral("»"), 306, 80, 26, 24, "ButtonDisplayPos");
    ButtonDisplayPos->setToolTip(tr("Graphique position telescope"));

    // ---- Panel 2: read-outs ----
    Panel2 = MakePanel(central, 0, 128, 340, 381, "Panel2");
    // The running top edge of the read-out rows, 21 pixels apart. The two coordinates stand at 6
    // and 27, the fourteen row() calls go from 48 to 321, and y is then 342 for LabelGermanPos.
    // LabelPOMstatus, one row lower, ends at 363 + 18 = 381, exactly the height of Panel2, so one
    // more row needs a taller panel.
    int y = 6;
    // The value parameter is a reference to the member pointer, so the call itself fills the
    // member. The caption gets no member and can be reached only through its object name.
    auto row = [&](const QString& caption, QLabel*& value, const char* captionName, const char* name) {
        MakeLabel(Panel2, caption, 8, y, 120, 18, captionName);
        value = MakeLabel(Panel2, QStringLiteral("?"), 132, y, 150, 18, name);
        y += 21;
    };
    // The captions of the two coordinates name their equinox (CheckBox2000Click).
    StaticTextRAdisplay = MakeLabel(Panel2, QString(), 8, y, 120, 18, "StaticTextRAdisplay");
    StaticTextRA = MakeLabel(Panel2, QStringLiteral("?"), 132, y, 150, 18, "StaticTextRA");
    y += 21;
    StaticTextDecDisplay = MakeLabel(Panel2, QString(), 8, y, 120, 18, "StaticTextDecDisplay");
    StaticTextDEC = MakeLabel(Panel2, QStringLiteral("?"), 132, y, 150, 18, "StaticTextDEC");
    y += 21;
    CheckBox2000 = new QCheckBox(tr("Equinoxe 2000"), Panel2);
    CheckBox2000->setObjectName(QStringLiteral("CheckBox2000"));
    CheckBox2000->setGeometry(224, 6, 114, 18);
    row(tr("Temps sidéral :"), StaticTextSidTime, "LabelSidTime", "StaticTextSidTime");
    row(tr("Angle horaire :"), StaticTextAngleHor, "LabelAngleHor", "StaticTextAngleHor");
    row(tr("Azimut :"), StaticTextAZ, "LabelAZ", "StaticTextAZ");
    row(tr("Hauteur :"), StaticTextElv, "LabelElv", "StaticTextElv");
    row(tr("Erreur Alpha :"), StaticTextErrRA, "LabelErrRA", "StaticTextErrRA");
    row(tr("Erreur Delta :"), StaticTextErrDEC, "LabelErrDEC", "StaticTextErrDEC");
    row(tr("Erreur Az :"), StaticTextAz_err, "LabelAzErr", "StaticTextAz_err");
    row(tr("Erreur Hauteur :"), StaticTextELV_Err, "LabelElvErr", "StaticTextELV_Err");
    row(tr("Erreur axes :"), StaticTextErrAltz, "LabelErrAltz", "StaticTextErrAltz");
    row(tr("Erreur totale :"), StaticTextErrTotale, "LabelErrTotale", "StaticTextErrTotale");
    row(tr("Vitesse axe 1 :"), StaticTextAxe1Speed, "LabelAxe1Speed", "StaticTextAxe1Speed");
    row(tr("Vitesse axe 2 :"), StaticTextAxe2Speed, "LabelAxe2Speed", "StaticTextAxe2Speed");
    row(tr("Puissance axe 1 :"), StaticTextWatt1, "LabelWatt1", "StaticTextWatt1");
    row(tr("Puissance axe 2 :"), StaticTextWatt2, "LabelWatt2", "StaticTextWatt2");
    LabelGermanPos = MakeLabel(Panel2, QStringLiteral("-"), 8, y, 140, 18, "LabelGermanPos");
    // QLabel has no signal for a double click, so this window watches the label's events and
    // eventFilter opens the German mount settings from there. The destructor takes the filter off
    // again.
    LabelGermanPos->installEventFilter(this);
    // The model's state reaches the details button; the motor switches of the
    // developer mode take the right half of its row when they show.
    LabelPOMstatus = MakeLabel(Panel2, QStringLiteral("-"), 8, y + 21, 296, 18, "LabelPOMstatus");
    ButtonDetailsPOM = MakeButton(Panel2, QStringLiteral("»"), 306, y + 19, 26, 22, "ButtonDetailsPOM");
    ButtonPID_AltazSettings = MakeButton(Panel2, QStringLiteral("»"), 306, y - 3, 26, 22, "ButtonPID_AltazSettings");
    ButtonMotor1_OffOn = MakeButton(Panel2, tr("* Off 1"), 150, y + 19, 60, 22, "ButtonMotor1_OffOn");
    ButtonMotor2_OffOn = MakeButton(Panel2, tr("* Off 2"), 214, y + 19, 60, 22, "ButtonMotor2_OffOn");
    ButtonFlipImmediate = MakeButton(Panel2, tr("Ret. Mer."), 150, y - 3, 124, 22, "ButtonFlipImmediate");
    ButtonFlipImmediate->setToolTip(tr("Provoque un retournement immediat de méridien de la monture"));
    ButtonMotor1_OffOn->hide();
    ButtonMotor2_OffOn->hide();
    ButtonFlipImmediate->hide();
    // The object read-outs have their own place below the panels, with their
    // captions; hidden until an object's rate is followed.
    GroupBoxObject = new QGroupBox(tr("Objet suivi"), central);
    GroupBoxObject->setObjectName(QStringLiteral("GroupBoxObject"));
    // This place begins just past the fixed height of the central widget, and a child is drawn
    // only inside its parent. Showing the group therefore also needs a central widget that is
    // higher by kObjectPlaceHeight.
    GroupBoxObject->setGeometry(0, kPanelsHeight, 719, kObjectPlaceHeight);
    QWidget* o = GroupBoxObject;
    StaticTextObjName = MakeLabel(o, QString(), 8, 20, 180, 18, "StaticTextObjName");
    StaticTextObjName->setFont(bold);
    StaticTextRAobj = MakeLabel(o, tr("Alpha (2000) :"), 196, 20, 96, 18, "StaticTextRAobj");
    StaticTextRAObjC = MakeLabel(o, QString(), 294, 20, 120, 18, "StaticTextRAObjC");
    StaticTextDecObj = MakeLabel(o, tr("Delta (2000) :"), 196, 42, 96, 18, "StaticTextDecObj");
    StaticTextDECObjC = MakeLabel(o, QString(), 294, 42, 120, 18, "StaticTextDECObjC");
    StaticTextErrPos = MakeLabel(o, tr("Distance :"), 8, 42, 70, 18, "StaticTextErrPos");
    StaticTextErrorPosRAobj = MakeLabel(o, QString(), 80, 42, 54, 18, "StaticTextErrorPosRAobj");
    StaticTextErrorPosDECobj = MakeLabel(o, QString(), 136, 42, 56, 18, "StaticTextErrorPosDECobj");
    StaticTextRAspeedObj = MakeLabel(o, tr("Vitesse Alpha :"), 420, 20, 104, 18, "StaticTextRAspeedObj");
    StaticTextRASpeedObjC = MakeLabel(o, QString(), 526, 20, 100, 18, "StaticTextRASpeedObjC");
    StaticTextlspeedObjRA = MakeLabel(o, QStringLiteral("\"/s"), 628, 20, 40, 18, "StaticTextlspeedObjRA");
    StaticTextDECspeedObj = MakeLabel(o, tr("Vitesse Delta :"), 420, 42, 104, 18, "StaticTextDECspeedObj");
    StaticTextDECSpeedObjC = MakeLabel(o, QString(), 526, 42, 100, 18, "StaticTextDECSpeedObjC");
    StaticTextlspeedObjDEC = MakeLabel(o, QStringLiteral("\"/s"), 628, 42, 40, 18, "StaticTextlspeedObjDEC");
    // These captions already have their final text, so they can be measured now; the value labels
    // beside them are still empty.
    for (QLabel* l : {StaticTextRAobj, StaticTextDecObj, StaticTextErrPos, StaticTextRAspeedObj, StaticTextDECspeedObj})
        ShrinkToFit(l, l->text(), l->width());
    GroupBoxObject->hide();

    // ---- Panel 3: target and offsets ----
    Panel3 = MakePanel(central, 340, 0, 379, 182, "Panel3");
    LabelCoordPointSYS = MakeLabel(Panel3, tr("Coordonnées de pointage "), 8, 4, 250, 18, "LabelCoordPointSYS");
    LabelCoordPointSYS->setToolTip(tr("Cliquer pour changer de système de coordonnées"));
    PanelADGoto = new TPanelAD(Panel3);
    PanelADGoto->setObjectName(QStringLiteral("PanelADGoto"));
    PanelADGoto->setGeometry(8, 24, 250, 64);
    RadioGroupPtcoord = new TRadioGroup(QString(), {tr("Eq 2000.0"), tr("Apparent")}, 1, Panel3);
    RadioGroupPtcoord->setObjectName(QStringLiteral("RadioGroupPtcoord"));
    RadioGroupPtcoord->setGeometry(262, 20, 110, 50);
    RadioGroupPtcoord->setItemIndex(0);
    ButtonSlewto = MakeButton(Panel3, tr("ALLER!"), 262, 72, 110, 26, "ButtonSlewto");
    ButtonSlewto->setEnabled(false);
    ComboBoxStarList = new QComboBox(Panel3);
    ComboBoxStarList->setObjectName(QStringLiteral("ComboBoxStarList"));
    ComboBoxStarList->setGeometry(8, 94, 170, 22);
    SpeedButtonCopyFrom = MakeToolButton(Panel3, QStringLiteral("C"), 184, 94, 24, 22, "SpeedButtonCopyFrom");
    SpeedButtonCopyFrom->setToolTip(tr("Recupère les coordonnées du presse papier"));
    SpeedButtonZen = MakeToolButton(Panel3, QStringLiteral("Z"), 212, 94, 24, 22, "SpeedButtonZen");
    SpeedButtonZen->setToolTip(tr("Recupère les coordonnées du zenith"));
    // Both offset groups use this one list, so an index means the same unit in each: 0 for
    // arcseconds, 1 for arcminutes, 2 for degrees. Changing the order changes the meaning of the
    // index for both.
    const QStringList units = {QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("°")};
    NumberEditOfsAlpha =
        MakeNumberEdit(Panel3, QStringLiteral("0"), 8, 124, 60, 22, "NumberEditOfsAlpha", TTypeValue::Float, -1e9, 1e9);
    RadioGroupOffset_UnitRA = new TRadioGroup(QString(), units, 3, Panel3);
    RadioGroupOffset_UnitRA->setObjectName(QStringLiteral("RadioGroupOffset_UnitRA"));
    RadioGroupOffset_UnitRA->setGeometry(70, 120, 110, 28);
    RadioGroupOffset_UnitRA->setItemIndex(0);
    NumberEditOfsDelta =
        MakeNumberEdit(Panel3, QStringLiteral("0"), 8, 152, 60, 22, "NumberEditOfsDelta", TTypeValue::Float, -1e9, 1e9);
    RadioGroupOffset_UnitDEC = new TRadioGroup(QString(), units, 3, Panel3);
    RadioGroupOffset_UnitDEC->setObjectName(QStringLiteral("RadioGroupOffset_UnitDEC"));
    RadioGroupOffset_UnitDEC->setGeometry(70, 148, 110, 28);
    RadioGroupOffset_UnitDEC->setItemIndex(0);
    ButtonOffsetTo = MakeButton(Panel3, tr("ALLER!"), 186, 122, 60, 26, "ButtonOffsetTo");
    BitBtnSTOP = MakeButton(Panel3, tr("STOPPER LE POINTAGE"), 186, 150, 186, 26, "BitBtnSTOP");
    BitBtnSTOP->setFont(bold);
    BitBtnSTOP->setEnabled(false);

    // ---- Panel 4: manual motion, tracking, calibration, parking ----
    Panel4 = MakePanel(central, 340, 182, 379, 204, "Panel4");
    SpeedButtonNord = MakeToolButton(Panel4, QStringLiteral("x"), 40, 6, 30, 26, "SpeedButtonNord");
    SpeedButtonOuest = MakeToolButton(Panel4, QStringLiteral("x"), 8, 34, 30, 26, "SpeedButtonOuest");
    SpeedButtonEst = MakeToolButton(Panel4, QStringLiteral("x"), 72, 34, 30, 26, "SpeedButtonEst");
    SpeedButtonSud = MakeToolButton(Panel4, QStringLiteral("x"), 40, 62, 30, 26, "SpeedButtonSud");
    for (QToolButton* b : {SpeedButtonNord, SpeedButtonSud, SpeedButtonEst, SpeedButtonOuest}) b->setEnabled(false);
    TrackBarSpeed = new QSlider(Qt::Vertical, Panel4);
    TrackBarSpeed->setObjectName(QStringLiteral("TrackBarSpeed"));
    // The range has to come before the value: a new slider runs from 0 to 99 and setValue would
    // cut 1000 down to 99.
    TrackBarSpeed->setRange(1, 1000);
    // A vertical QSlider has its maximum at the top; with the inverted appearance the maximum is
    // at the bottom.
    TrackBarSpeed->setInvertedAppearance(true);
    // valueChanged is not connected yet, so this updates neither the paddle speed nor the caption.
    // FormCreate calls TrackBarSpeedChange itself once the settings are loaded.
    TrackBarSpeed->setValue(1000);
    TrackBarSpeed->setGeometry(108, 4, 22, 86);
    TrackBarSpeed->setEnabled(false);
    LabelSpeedTrackBar = MakeLabel(Panel4, tr("Vitesse : ?"), 8, 92, 130, 18, "LabelSpeedTrackBar");
    ButtonStopSideral = MakeButton(Panel4, tr("Arrêt suivi sidéral"), 140, 6, 160, 24, "ButtonStopSideral");
    ButtonCalibration = MakeButton(Panel4, tr("Calibrer sur une position"), 140, 34, 160, 24, "ButtonCalibration");
    ButtonCalibrationAsitis = MakeButton(Panel4, tr("Cal."), 304, 34, 44, 24, "ButtonCalibrationAsitis");
    ButtonCalibrationAsitis->setToolTip(tr("Fourni en lecture les dernieres coordonnées de calibration"));
    ButtonArt_Satellite_tracking =
        MakeButton(Panel4, tr("Suivi de satellites "), 140, 62, 160, 24, "ButtonArt_Satellite_tracking");
    ButtonArt_Satellite_tracking->setToolTip(tr("Active la monture en mode de suivi de satellites"));
    ButtonTESTPulseGuide = MakeButton(Panel4, tr("* TP 1"), 274, 6, 46, 24, "ButtonTESTPulseGuide");
    ButtonTest = MakeButton(Panel4, tr("* TP 2"), 324, 6, 46, 24, "ButtonTest");
    ButtonTESTPulseGuide->hide();
    ButtonTest->hide();
    GroupBoxParking = new QGroupBox(tr("Parking (Coord. apparentes)"), Panel4);
    GroupBoxParking->setObjectName(QStringLiteral("GroupBoxParking"));
    GroupBoxParking->setGeometry(6, 112, 366, 86);
    LabelPark_Hor = MakeLabel(GroupBoxParking, tr("Angle hor."), 34, 22, 80, 18, "LabelPark_Hor");
    LabelPark_Dec = MakeLabel(GroupBoxParking, tr("Declinaison"), 34, 52, 80, 18, "LabelPark_Dec");
    ButtonSignParkAH = MakeButton(GroupBoxParking, QStringLiteral("+"), 6, 20, 24, 22, "ButtonSignParkAH");
    ButtonSignParkDeg = MakeButton(GroupBoxParking, QStringLiteral("+"), 6, 50, 24, 22, "ButtonSignParkDeg");
    ButtonSignParkAH->setToolTip(tr("Cliquer ici pour changer le signe"));
    ButtonSignParkDeg->setToolTip(tr("Cliquer ici pour changer le signe"));
    // The sign sits on the button beside it, so 0 to 11 hours with 0 to 59 minutes covers -11:59
    // to +11:59. For an altazimuth mount LayoutParkFields turns the same box into whole degrees
    // from 0 to 359.
    NumberEditAH_Park_HH = MakeNumberEdit(GroupBoxParking, QStringLiteral("0"), 120, 20, 44, 22,
                                          "NumberEditAH_Park_HH", TTypeValue::Int, 0, 11);
    Label6 = MakeLabel(GroupBoxParking, tr("H"), 166, 22, 14, 18, "Label6");
    NumberEditAH_Park_MM = MakeNumberEdit(GroupBoxParking, QStringLiteral("0"), 184, 20, 44, 22,
                                          "NumberEditAH_Park_MM", TTypeValue::Int, 0, 59);
    Label9 = MakeLabel(GroupBoxParking, tr("m"), 230, 22, 14, 18, "Label9");
    NumberEditDeCpark_DD = MakeNumberEdit(GroupBoxParking, QStringLiteral("0"), 120, 50, 44, 22,
                                          "NumberEditDeCpark_DD", TTypeValue::Int, -89, 89);
    Label8 = MakeLabel(GroupBoxParking, QStringLiteral("°"), 166, 52, 14, 18, "Label8");
    NumberEditDeCpark_MM = MakeNumberEdit(GroupBoxParking, QStringLiteral("0"), 184, 50, 44, 22,
                                          "NumberEditDeCpark_MM", TTypeValue::Int, 0, 59);
    Label10 = MakeLabel(GroupBoxParking, QStringLiteral("'"), 230, 52, 14, 18, "Label10");
    ButtonPark = MakeButton(GroupBoxParking, tr("Parker monture"), 246, 20, 116, 52, "ButtonPark");

    // ---- Panel 5: differential rate ----
    Panel5 = MakePanel(central, 340, 386, 379, 123, "Panel5");
    MakeLabel(Panel5, tr("Vecteur vitesse différentielle"), 8, 2, 176, 16, "LabelVecteurVitesse");
    RadioGroupSpeeds_Diffs = new TRadioGroup(tr("Prédéfini"),
                                             {tr("Aucune"), tr("Vitesse lunaire"), tr("Vitesse solaire"),
                                              tr("Vitesse utilisateur"), tr("Vitesse comète/astéroïde")},
                                             1, Panel5);
    RadioGroupSpeeds_Diffs->setObjectName(QStringLiteral("RadioGroupSpeeds_Diffs"));
    RadioGroupSpeeds_Diffs->setGeometry(4, 18, 178, 102);
    // Room for an item's text: the group's width less its frame and the button's mark.
    ShrinkToFit(RadioGroupSpeeds_Diffs, tr("Vitesse comète/astéroïde"), 178 - 40);
    RadioGroupSpeeds_Diffs->setItemIndex(0);
    RadioGroupSpeeds_Diffs->setEnabled(false);
    auto* rates = new QGroupBox(tr("Vitesse différentielle (arcsec/h)"), Panel5);
    rates->setObjectName(QStringLiteral("GroupBoxDiffSpeed"));
    rates->setGeometry(186, 2, 190, 118);
    StaticText16 = MakeLabel(rates, tr(" Direction ALPHA"), 4, 20, 104, 18, "StaticText16");
    StaticText17 = MakeLabel(rates, tr(" Direction DELTA"), 4, 44, 104, 18, "StaticText17");
    NumberEditRAappSpeed =
        MakeNumberEdit(rates, QString(), 110, 20, 74, 20, "NumberEditRAappSpeed", TTypeValue::Float, -1e9, 1e9);
    NumberEditDECappSpeed =
        MakeNumberEdit(rates, QString(), 110, 44, 74, 20, "NumberEditDECappSpeed", TTypeValue::Float, -1e9, 1e9);
    QLabel* relative = MakeLabel(rates, tr("Par rapport à la vitesse sidérale"), 4, 68, 182, 16, "LabelParRapport");
    ShrinkToFit(relative, relative->text(), 182 - 4);
    RadioGroupFormatSpeed = new TRadioGroup(QString(), {tr("RA/DEC"), tr("Speed/P.A")}, 2, rates);
    RadioGroupFormatSpeed->setObjectName(QStringLiteral("RadioGroupFormatSpeed"));
    RadioGroupFormatSpeed->setGeometry(4, 86, 182, 28);
    RadioGroupFormatSpeed->setItemIndex(0);
    // Both handlers are run once by hand: the coordinate captions were created empty and the rate
    // boxes have no tooltips yet, and no click has happened that would fill them.
    RadioGroupFormatSpeedClick();
    CheckBox2000Click();
    // clicked, unlike toggled, is not emitted by setChecked. Code that changes the box itself must
    // call CheckBox2000Click too, or the captions will name the wrong equinox.
    connect(CheckBox2000, &QCheckBox::clicked, this, [this] { CheckBox2000Click(); });
    connect(RadioGroupFormatSpeed, &TRadioGroup::ItemClicked, this, [this] { RadioGroupFormatSpeedClick(); });

    // ---- Status bar and timer ----
    StatusPanel0 = new TFitLabel(statusBar());
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(250);
    StatusPanel1 = new TFitLabel(statusBar());
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setFixedWidth(250);
    StatusPanel2 = new TFitLabel(statusBar());
    StatusPanel2->setObjectName(QStringLiteral("StatusPanel2"));
    StatusPanel2->setMinimumWidth(50);
    StatusSettings = new QLabel(statusBar());
    StatusSettings->setObjectName(QStringLiteral("StatusSettings"));
    StatusSettings->setStyleSheet(QStringLiteral("color: rgb(220, 0, 0);"));
    StatusSettings->hide();
    // The refused-priority notice has a line of its own above the status
    // bar, the window's width: in the bar it left the mount's label no room
    // and was cut itself.
    StatusPriority = new QLabel(centralWidget());
    StatusPriority->setObjectName(QStringLiteral("StatusPriority"));
    StatusPriority->setStyleSheet(QStringLiteral("color: rgb(220, 0, 0);"));
    StatusPriority->hide();
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1);
    statusBar()->addWidget(StatusPanel2);
    // The stretch factor gives this label the width the three before it leave over, as a settings
    // error can be a long text.
    statusBar()->addWidget(StatusSettings, 1);
    statusBar()->setSizeGripEnabled(false);

    // A new QTimer does not run until it is started, so no tick can arrive while the window is
    // still being built. FormDestroy stops it before anything else.
    TimerMain = new QTimer(this);
    TimerMain->setObjectName(QStringLiteral("TimerMain"));
    connect(TimerMain, &QTimer::timeout, this, &TMainForm::TimerMainThreadTimer);

    connect(TrackBarSpeed, &QSlider::valueChanged, this, [this] { TrackBarSpeedChange(); });
    connect(ButtonRA_ALTZ_Status, &QPushButton::clicked, this, [this] { OpenWindow("StatusAxis1", true); });
    connect(ButtonDEC_ELV_Status, &QPushButton::clicked, this, [this] { OpenWindow("StatusAxis2", true); });
    connect(ButtonDetailsPOM, &QPushButton::clicked, this, [this] {
        // Needs a connection's runner and no status window already open, so a second click does
        // not open a second window.
        if (AxisThreadRunner && !FormPOM_Status) OpenWindow("POMStatus", false);
    });
    connect(ButtonDisplayPos, &QPushButton::clicked, this, [this] { OpenWindow("DisplayPosTel", false); });
    connect(ButtonPID_AltazSettings, &QPushButton::clicked, this, [this] { OpenWindow("AltazPIDsettings", false); });
    // The button's caption is itself the stored sign: ShowParkFields writes it and
    // TryReadParkFields compares it with "-". Changing the character here means changing it in
    // those two methods as well.
    connect(ButtonSignParkAH, &QPushButton::clicked, this, [this] {
        ButtonSignParkAH->setText(ButtonSignParkAH->text() == QStringLiteral("+") ? QStringLiteral("-")
                                                                                  : QStringLiteral("+"));
    });
    connect(ButtonSignParkDeg, &QPushButton::clicked, this, [this] {
        ButtonSignParkDeg->setText(ButtonSignParkDeg->text() == QStringLiteral("+") ? QStringLiteral("-")
                                                                                    : QStringLiteral("+"));
    });
}

// Creates the menu bar and ties its entries to their windows. Most entries just name a window for
// OpenWindow; the ones written out below have something to check first or to refresh afterwards.
void TMainForm::BuildMenus() {
    // With a null menu the action goes straight into the menu bar, which is how the connect, about
    // and quit entries become single clicks without a submenu.
    auto action = [this](QMenu* menu, const QString& text, const char* name) {
        QAction* a = menu ? menu->addAction(text) : menuBar()->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    MenuConfiguration = menuBar()->addMenu(tr("Configuration"));
    MenuConfiguration->setObjectName(QStringLiteral("MenuConfiguration"));
    Configurationsystme1 = action(MenuConfiguration, tr("Configuration Monture"), "Configurationsystme1");
    MenuModededmarragedelamonture =
        action(MenuConfiguration, tr("Mode de démarrage de la monture"), "MenuModededmarragedelamonture");
    Configurationdumodledepointage1 =
        action(MenuConfiguration, tr("Configuration Modèle de pointage"), "Configurationdumodledepointage1");
    ChangeradressesIP1 = action(MenuConfiguration, tr("Changer adresses IP contrôleur"), "ChangeradressesIP1");
    Connecter1 = action(nullptr, tr("Connecter!"), "Connecter1");
    MenuAffichage = menuBar()->addMenu(tr("Affichage"));
    MenuAffichage->setObjectName(QStringLiteral("MenuAffichage"));
    Montrersuividesvenements1 =
        action(MenuAffichage, tr("Montrer suivi des évenements..."), "Montrersuividesvenements1");
    MenuDetecterJoystick = action(MenuAffichage, tr("Détecter joystick"), "MenuDetecterJoystick");
    Modledepointagevitesse1 = action(MenuAffichage, tr("Modèle de pointage/vitesse..."), "Modledepointagevitesse1");
    MenuModenuit = action(MenuAffichage, tr("Style d'interface..."), "MenuModenuit");
    Menu_Pointagesalatoires = action(MenuAffichage, tr("Pointages aléatoires..."), "Menu_Pointagesalatoires");
    Menu_Positionnementabsolu = action(MenuAffichage, tr("Positionnement absolu..."), "Menu_Positionnementabsolu");
    MenuLectureSetup = action(MenuAffichage, tr("Table des paramètres (lecture seule)"), "MenuLectureSetup");
    MenuEngineering = menuBar()->addMenu(tr("Ingénierie"));
    MenuEngineering->setObjectName(QStringLiteral("MenuEngineering"));
    MenuCommutation = action(MenuEngineering, tr("Commutation"), "MenuCommutation");
    Apropos1 = action(nullptr, tr("A propos"), "Apropos1");
    Quitter1 = action(nullptr, tr("Quitter"), "Quitter1");

    connect(Configurationsystme1, &QAction::triggered, this, [this] {
        // The password is asked here and OpenWindow is told not to ask again. Passing true to
        // OpenWindow instead would still run the two refresh calls after a refusal.
        if (!AskAccessPassword()) return;
        OpenWindow("SetupForm", false);
        // The setup may have changed the start-up scheme and the mount type, so the status texts
        // and the park boxes are rebuilt from the current records.
        DisplayStartupMode();
        LayoutParkFields();
    });
    connect(MenuModededmarragedelamonture, &QAction::triggered, this, [this] {
        OpenWindow("StartupScheme", false);
        DisplayStartupMode();
    });
    connect(Configurationdumodledepointage1, &QAction::triggered, this, [this] { OpenWindow("SetupPOM", true); });
    connect(ChangeradressesIP1, &QAction::triggered, this, [this] { OpenWindow("IPChanger", false); });
    connect(Connecter1, &QAction::triggered, this, &TMainForm::Connecter1Click);
    connect(Montrersuividesvenements1, &QAction::triggered, this, [this] {
        // The log window exists only when file logging was on at start; without it this entry does
        // nothing.
        if (FormLogEvents) {
            FormLogEvents->show();
            FormLogEvents->raise();
        }
    });
    connect(MenuDetecterJoystick, &QAction::triggered, this, [this] { OpenWindow("Joystick", false); });
    // Goes through the button rather than repeating its code, so the runner and already-open tests
    // hold here too. click() does nothing on a disabled button, so disabling the button also
    // disables this entry.
    connect(Modledepointagevitesse1, &QAction::triggered, ButtonDetailsPOM, &QPushButton::click);
    connect(MenuModenuit, &QAction::triggered, this, [this] {
        if (!AskAccessPassword()) return;
        // Tested with count() because operator[] on an absent key would insert an empty opener,
        // which cannot be called.
        if (WindowOpeners.count("InterfaceStyle")) {
            WindowOpeners["InterfaceStyle"]();
            return;
        }
        // The style list until the style dialog exists.
        QStringList names;
        for (int i = 0; i < kSkinStyleCount; ++i) names << SkinStyleName(i);
        // A current style number outside the list preselects the first entry instead of an invalid
        // one.
        const std::optional<QString> chosen = AskItem(this, tr("Style d'interface..."), tr("Style"), names,
                                                      InterfaceSkinStyle < kSkinStyleCount ? InterfaceSkinStyle : 0);
        // The names are listed in order of style number, so the position of the chosen name is the
        // style. A name that is not found gives -1, which InterfaceStyleChosen ignores.
        if (chosen) InterfaceStyleChosen(static_cast<int>(names.indexOf(*chosen)));
    });
    connect(Menu_Pointagesalatoires, &QAction::triggered, this, [this] { OpenWindow("RandomPointing", true); });
    connect(Menu_Positionnementabsolu, &QAction::triggered, this, [this] { OpenWindow("PosAbsGravity", false); });
    connect(MenuLectureSetup, &QAction::triggered, this, [this] { OpenWindow("ParameterTable", false); });
    connect(MenuCommutation, &QAction::triggered, this, [this] { OpenWindow("Commutation", false); });
    connect(Apropos1, &QAction::triggered, this, &TMainForm::ShowAbout);
    // Goes the same way as the window's own close button, so whatever handles closing sees both
    // alike.
    connect(Quitter1, &QAction::triggered, this, &QWidget::close);
}

// Runs once, from the constructor, when the widgets exist. Step 5 loads the settings and takes a
// copy of them, and the later steps read that copy without the lock. TrackBarSpeedChange,
// DisplayStartupMode and LayoutParkFields read the shared records again and take the lock
// themselves, so they must be called after the load and with the lock released.
void TMainForm::FormCreate() {
    // 1. The style until the stored one is read.
    InterfaceSkinStyle = 1;
    // 2. Developer access from the command line (exact, case-sensitive).
    FDEVmode = ParamStr(1) == "/dev";
    // Asked once and kept; the engineering menu and the satellite button below both depend on this
    // answer.
    FDebuggerMode = FHooks.DebuggerMode();
    ButtonTest->setVisible(FDEVmode);
    // 3. The stored style.
    const std::int32_t style = LoadSkinStyle();
    InterfaceSkinStyle = static_cast<std::uint8_t>(style);
    ApplyInterfaceStyle(style);
    // 4. Nothing open, nothing pending.
    FatalError_pending = false;
    FNbreAttemptError = 0;
    Connected = false;
    FTimerCpt = 0;
    FAskingUserSomething = false;
    EventThrAxis.ResetEvent();
    EventAllStarted.ResetEvent();

    // 5. Centred on its screen; the stored position is read with the settings
    //    and kept inside this monitor.
    setFixedSize(sizeHint().width() > 719 ? sizeHint().width() : 719, kWindowHeight);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Without a screen the monitor number falls back to 0 and the centred position stays at 0, 0.
    const int monitor = screen ? static_cast<int>(screens.indexOf(screen)) : 0;
    QPoint centred(0, 0);
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The size was fixed above, so width() and height() are final here. In an available area
        // 1920 wide that starts at 0, a window 719 wide gets x = (1920 - 719) / 2 = 600. Adding
        // the area's own origin keeps it on the primary screen when that one does not start at 0.
        centred = QPoint(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    TGeneral_Parameters general;
    {
        std::lock_guard g(ProcessRecordsLock());
        // The centred position goes in before the load, so it stands unless LoadGeneralParameters
        // replaces it.
        GeneralParameters.Xpos = centred.x();
        GeneralParameters.Ypos = centred.y();
        LoadGeneralParameters(monitor, width(), height());
        // An older clear password is stored hashed from now on.
        if (!IsHashedPassword(GeneralParameters.Password)) {
            GeneralParameters.Password = HashAccessPassword(GeneralParameters.Password);
            try {
                SavePassword(GeneralParameters.Password);
            } catch (const ESettingsWrite& e) {
                // Only noted here: reporting it may open a message box, which would wait for the
                // operator while the records lock is held. The end of FormCreate reports it. The
                // hashed password stays in memory although it was not written.
                FSettingsProblem = e.what();
            }
        }
        // One consistent copy for the steps below, so they neither hold the lock nor see values
        // from two different moments.
        general = GeneralParameters;
    }
    move(general.Xpos, general.Ypos);
    // A store that could not be opened: said once now, and kept in the status bar.
    const std::string storeFailure = platform::settingsStore()->failure();
    // Takes the place of a failed password save noted above, so the operator gets one message and
    // it names the store.
    if (!storeFailure.empty()) FSettingsProblem = storeFailure;

    // 6. Pointing errors in right ascension and declination: equatorial mounts only.
    const bool equatorial =
        general.MounType == Equatorial_ForkMount || general.MounType == Equatorial_GermanMount;
    StaticTextErrRA->setVisible(equatorial);
    StaticTextErrDEC->setVisible(equatorial);
    ShowCaptionOf("LabelErrRA", equatorial);
    ShowCaptionOf("LabelErrDEC", equatorial);
    // 7. The window's own converter for the site.
    InitparamConstant_RADECtranfos = {general.Latitude_Rad, general.Longitude_Rad, general.Altitude_m};
    InitparamVariables_RADECtranfos = {general.WeatherCond.Temperature_C, general.WeatherCond.Pressure_mb,
                                       general.WeatherCond.Relative_RH, 0.55};
    RADECtranfos = std::make_unique<TRADECtranfos>(InitparamConstant_RADECtranfos, InitparamVariables_RADECtranfos);
    // 8. Manual speed and differential rates.
    TrackBarSpeedChange();
    // Written with up to ten significant digits, no padding zeros and a dot: 12.5 shows as 12.5.
    NumberEditRAappSpeed->setText(Decimal(general.RASpeed));
    NumberEditDECappSpeed->setText(Decimal(general.DESpeed));
    // 9. The log window.
    if (general.DoLogFile) {
        // The drive trace needs both file logging and a level above Level_3; with logging off the
        // else branch turns it off whatever the level.
        PMDLogEnabled = general.LevelLog > Level_3;
        FormLogEvents = new TFormLogEvents(this);
        FormLogEvents->show();
        AddLogMsg("Démarrage, version " + ProgramVersionText() + ", " + ProgramBuildDateText());
        if (general.LevelLog >= Level_1 && general.LevelLog <= Level_4)
            AddLogMsg("Log de niveau " + std::to_string(static_cast<int>(general.LevelLog)));
        // Called by hand because the window was put in its place before the log window existed, so
        // no move event has placed the log window yet.
        DockCompanions();
    } else {
        PMDLogEnabled = false;
    }
    // 10. Caption.
    setWindowTitle(windowTitle() + QStringLiteral("   [") + Q(ProgramVersionText()) + QStringLiteral("  ") +
                   Q(ProgramBuildDateText()) + QStringLiteral("]"));
    if (FDEVmode) setWindowTitle(windowTitle() + QStringLiteral(" !! DEV MODE !!"));
    // 11. Start-up scheme and park fields.
    DisplayStartupMode();
    LayoutParkFields();
    // 12. How the program was built.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    AddLogMsg("Construction avec contrôles mémoire !");
#elif !defined(NDEBUG)
    // Reached when NDEBUG is not defined, which also means that assert() is active in this build.
    AddLogMsg("Construction en mode débogage !");
#else
    AddLogMsg("Construction en mode standard !");
#endif
    // 13. Engineering menu.
    MenuEngineering->menuAction()->setVisible(FDEVmode || FDebuggerMode);
    // 14. Bright stars, in table order.
    LoadBrightStars(TableStar);
    // Filled without sorting, so a position in the box is also the index in TableStar. Sorting the
    // box would break that match.
    for (const TNameStarInfo& star : TableStar) ComboBoxStarList->addItem(Q(star.Alias));
    // An empty table selects nothing (-1); otherwise the first star is chosen.
    ComboBoxStarList->setCurrentIndex(TableStar.empty() ? -1 : 0);
    // 15. Satellite passes under a debugger only until the mount is ready.
    ButtonArt_Satellite_tracking->setEnabled(FDebuggerMode);
    // 16. A higher scheduling priority, where the system grants it.
    errno = 0;
    // On Linux a negative nice value needs a privilege. Without it the call returns -1 and sets
    // errno, the reason is logged and the program goes on at its normal priority. Threads started
    // later inherit the value this thread has.
    if (::setpriority(PRIO_PROCESS, 0, -5) != 0)
        AddLogMsg(std::string("Priorité haute refusée : ") + std::strerror(errno));

    if (!FSettingsProblem.empty()) {
        // NoteSettingsProblem opens its message box only while FSettingsProblem is empty. The text
        // is therefore moved out and the member cleared first; passing it on directly would show
        // the problem in the status bar alone.
        const std::string problem = FSettingsProblem;
        FSettingsProblem.clear();
        NoteSettingsProblem(problem);
    }
}

// Called from the destructor, where an exception that escaped would end the program, hence the
// outer catch. The order counts: the timer stops first so no tick meets half-removed parts, and
// the connection ends while the log window is still there to take messages.
void TMainForm::FormDestroy() {
    try {
        TimerMain->stop();
        // A connection still open is ended before what it reports to goes.
        if (AxisThreadRunner) DisconnectMount();
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Xpos = x();
            GeneralParameters.Ypos = y();
        }
        try {
            // Has its own try so that a failed save does not skip the removal of the log window
            // and the flush of the trace below.
            SaveMainWindowPosition();
        } catch (const std::exception&) {
        }
        if (FormLogEvents) {
            TFormLogEvents* log = FormLogEvents;
            // The member is cleared before the delete, so code that tests it while the log window
            // is being destroyed, such as DockCompanions, finds null and not a dying object.
            FormLogEvents = nullptr;
            delete log;
        }
        RADECtranfos.reset();
        PMDLog_FlushBuffer();
    } catch (...) {
    }
}

std::unique_ptr<QWidget> CreateMainForm() {
    // Made with default hooks, which the constructor fills in. The caller owns the window, and
    // destroying the returned pointer runs the whole shutdown in FormDestroy.
    auto window = std::make_unique<TMainForm>();
    window->show();
    return window;
}

// ---------------------------------------------------------------------------
// Styles, texts, park fields, speed

void TMainForm::ApplyInterfaceStyle(int Style) { ApplySkinStyle(Style); }

void TMainForm::InterfaceStyleChosen(int Style) {
    // Drops a negative index from a failed lookup and a choice of the style already in use, so
    // neither redraws the window nor writes to the store.
    if (Style < 0 || Style == InterfaceSkinStyle) return;
    InterfaceSkinStyle = static_cast<std::uint8_t>(Style);
    ApplyInterfaceStyle(Style);
    try {
        // Saved after it is applied: if the write fails the new style still holds for this run,
        // and the operator is told that it was not stored.
        SaveSkinStyle(static_cast<std::int32_t>(Style));
    } catch (const ESettingsWrite& e) {
        NoteSettingsProblem(e.what());
    }
}

std::string TMainForm::ReturnSTRStartupMode() const {
    // Held while the text is built, because the scheme is read from the shared record. The result
    // is the untranslated text; DisplayStartupMode translates it.
    std::lock_guard g(ProcessRecordsLock());
    return StartupModeText(GeneralParameters.startupMount);
}

void TMainForm::DisplayStartupMode() {
    // The text is chosen at run time, so it is looked up by hand in the same context that tr()
    // uses for this class. A text without a translation comes back unchanged, that is, in French.
    const QString text = QCoreApplication::translate("zarvik::TMainForm", ReturnSTRStartupMode().c_str());
    LabelGlobalStatus->setText(text);
    StatusPanel0->setText(text);
}

TGlobalStatus TMainForm::CurrentGlobalStatus() const {
    // Without a runner there is no connection, and the state is reported as offline. The status is
    // read with load() because the runner keeps it as an atomic value.
    return AxisThreadRunner ? AxisThreadRunner->GlobalStatus.load() : Gstat_OFFLINE;
}

void TMainForm::UpdateGlobalStatusLabel() {
    // Writes to the same label as DisplayStartupMode, so whichever ran last is what the operator
    // sees there. The start-up scheme stays visible in the first part of the status bar.
    LabelGlobalStatus->setText(
        QCoreApplication::translate("zarvik::TMainForm", GlobalStatusToStr(CurrentGlobalStatus()).c_str()));
}

// First and Second come in the unit of the box for whole numbers: hours and degrees for an
// equatorial mount, degrees for both on an altazimuth one. The sign buttons are set even when they
// are hidden; TryReadParkFields then ignores them.
void TMainForm::ShowParkFields(double First, double Second) {
    auto show = [](double v, QPushButton* sign, TNumberEdit* whole, TNumberEdit* minutes) {
        const TParkFieldParts p = ParkFieldPartsOf(v);
        sign->setText(p.Plus ? QStringLiteral("+") : QStringLiteral("-"));
        whole->setText(QString::number(p.Whole));
        minutes->setText(QString::number(p.Minutes));
    };
    show(First, ButtonSignParkAH, NumberEditAH_Park_HH, NumberEditAH_Park_MM);
    show(Second, ButtonSignParkDeg, NumberEditDeCpark_DD, NumberEditDeCpark_MM);
}

// A read-out this mount type does not have hides its caption with it.
void TMainForm::ShowCaptionOf(const char* Caption, bool Visible) {
    // Searches all descendants, since the captions sit inside panels. A name that matches nothing
    // is passed over silently, so a renamed caption has to be renamed in the calls as well.
    if (QWidget* c = findChild<QWidget*>(QLatin1String(Caption))) c->setVisible(Visible);
}

// Fits the parking group and the azimuth and altitude errors to the mount type. It can run
// repeatedly, at start and after each visit to the setup, so the moves below depend on the present
// state of the sign buttons.
void TMainForm::LayoutParkFields() {
    TGeneral_Parameters general;
    {
        std::lock_guard g(ProcessRecordsLock());
        general = GeneralParameters;
    }
    const bool altaz = general.MounType == Altaz_Mount;
    StaticTextAz_err->setVisible(altaz);
    StaticTextELV_Err->setVisible(altaz);
    ShowCaptionOf("LabelAzErr", altaz);
    ShowCaptionOf("LabelElvErr", altaz);
    const int shiftAH = ButtonSignParkAH->width();
    const int shiftDeg = ButtonSignParkDeg->width();
    if (altaz) {
        LabelPark_Hor->setText(tr("Azimut"));
        LabelPark_Dec->setText(tr("Hauteur"));
        // The caption takes over the space of the sign button, and moves only while that button is
        // still shown: with a 24 pixel button it goes from 34 to 58 once, and a second call leaves
        // it there. isHidden() is used because isVisible() is false for all widgets until the
        // window is first shown, and this already runs from the constructor.
        if (!ButtonSignParkAH->isHidden()) LabelPark_Hor->move(LabelPark_Hor->x() + shiftAH, LabelPark_Hor->y());
        if (!ButtonSignParkDeg->isHidden()) LabelPark_Dec->move(LabelPark_Dec->x() + shiftDeg, LabelPark_Dec->y());
        Label6->setText(QStringLiteral("°"));
        Label9->setText(QStringLiteral("'"));
        // Hidden after the captions have moved, as the moves test this very state.
        ButtonSignParkAH->hide();
        ButtonSignParkDeg->hide();
        ShowParkFields((general.ParkInfos.AZPark * kRadToDeg), (general.ParkInfos.ELVPark * kRadToDeg));
        NumberEditAH_Park_HH->setMinValue(0);
        NumberEditAH_Park_HH->setMaxValue(359);
    } else {
        LabelPark_Hor->setText(tr("Angle hor."));
        LabelPark_Dec->setText(tr("Declinaison"));
        // The reverse of the altazimuth case: 58 goes back to 34, and only if the button had been
        // hidden. On the first call for an equatorial mount the buttons are not hidden and nothing
        // moves.
        if (ButtonSignParkAH->isHidden()) LabelPark_Hor->move(LabelPark_Hor->x() - shiftAH, LabelPark_Hor->y());
        if (ButtonSignParkDeg->isHidden()) LabelPark_Dec->move(LabelPark_Dec->x() - shiftDeg, LabelPark_Dec->y());
        Label6->setText(tr("H"));
        Label9->setText(tr("M"));
        ButtonSignParkAH->show();
        ButtonSignParkDeg->show();
        ShowParkFields(RadToHours(general.ParkInfos.AHPark), (general.ParkInfos.DecPark * kRadToDeg));
        // Back to hours without a sign; the minus is carried by the button again.
        NumberEditAH_Park_HH->setMinValue(0);
        NumberEditAH_Park_HH->setMaxValue(11);
    }
}

// Reads the four park boxes into two values, the counterpart of ShowParkFields. A half is left
// empty when either of its boxes is refused, so the caller must test First and Second before using
// them; RefusedBox and Refusal tell which entry to correct and why.
TMainForm::TParkFieldsRead TMainForm::TryReadParkFields() const {
    TParkFieldsRead r;
    // A refused box is named as the operator sees it: its caption and unit.
    const auto read = [&r](TNumberEdit* box, const QLabel* caption, const QLabel* unit) -> std::optional<double> {
        std::string problem;
        const std::optional<double> v = box->CheckedValue(problem);
        // Keeps the first refusal only, in the order of the reads below. The remaining boxes are
        // still read, so the other half can hold a value.
        if (!v && !r.RefusedBox) {
            r.RefusedBox = box;
            // Both texts go into a single arg() call, so a percent mark in the first cannot be
            // taken for the place of the second.
            r.Refusal = tr("Entrée refusée, %1 : %2")
                            .arg(caption->text().trimmed() + QStringLiteral(" (") + unit->text() + QLatin1Char(')'),
                                 QString::fromStdString(problem));
        }
        return v;
    };
    const auto hh = read(NumberEditAH_Park_HH, LabelPark_Hor, Label6);
    const auto hm = read(NumberEditAH_Park_MM, LabelPark_Hor, Label9);
    const auto dd = read(NumberEditDeCpark_DD, LabelPark_Dec, Label8);
    const auto dm = read(NumberEditDeCpark_MM, LabelPark_Dec, Label10);
    // One button answers for both, because LayoutParkFields hides and shows the two together.
    // Hidden buttons may still carry an old "-", which must not count for an altazimuth mount.
    const bool signs = !ButtonSignParkAH->isHidden();
    if (hh && hm) {
        r.First = *hh + *hm / 60.0;
        // The sign is applied after the minutes are added: "-", 2 and 30 give -(2 + 0.5) = -2.5,
        // while negating the hours first would give -1.5. It also allows values between -1 and 0,
        // such as -0.5 for 0 h 30, which a signed hour box could not express.
        if (signs && ButtonSignParkAH->text() == QStringLiteral("-")) *r.First = -*r.First;
    }
    if (dd && dm) {
        r.Second = *dd + *dm / 60.0;
        if (signs && ButtonSignParkDeg->text() == QStringLiteral("-")) *r.Second = -*r.Second;
    }
    return r;
}

void TMainForm::TrackBarSpeedChange() {
    {
        // Covers both the axis limits read here and the two paddle speeds written, which are
        // shared values, so a reader under the same lock sees a speed and a maximum that belong
        // together.
        std::lock_guard g(ProcessRecordsLock());
        const double max1 = HardwareParametersAxis1.MaxSpeedDegSec, max2 = HardwareParametersAxis2.MaxSpeedDegSec;
        // The slower axis sets the limit for both, in whole arcseconds per second: with 4 and 3
        // degrees per second the maximum is 3 * 3600 = 10800.
        PaddleSpeedMax = static_cast<std::int32_t>(std::lround(std::min(max1, max2) * 3600.0));
        PaddleSpeed = PaddleSpeedForBar(TrackBarSpeed->value(), max1, max2);
    }
    const TSpeedCaption c = SpeedCaptionOf(PaddleSpeed);
    if (c.Unit == 0)
        LabelSpeedTrackBar->setText(tr("Vitesse : %1 ''/sec").arg(c.Value, 0, 'f', 1));
    else if (c.Unit == 1)
        LabelSpeedTrackBar->setText(tr("Vitesse : %1 '/sec").arg(c.Value, 0, 'f', 1));
    else
        LabelSpeedTrackBar->setText(tr("Vitesse : %1 °/sec").arg(c.Value, 0, 'f', 1));
}

// ---------------------------------------------------------------------------
// Password, windows, docking

bool TMainForm::AskAccessPassword() {
    // The switch and the stored password are copied so that the lock is free while the question
    // waits for the operator; holding it there would block all other users of the records.
    bool enabled = false;
    std::string stored;
    {
        std::lock_guard g(ProcessRecordsLock());
        enabled = GeneralParameters.EnablePassWord;
        stored = GeneralParameters.Password;
    }
    // With the password switched off access is granted without a question.
    if (!enabled) return true;
    const std::optional<std::string> typed = FHooks.PasswordQuery();
    // A cancelled question has no value and counts as a refusal; the test comes first so that an
    // empty optional is not dereferenced.
    const bool granted = typed && AccessPasswordMatches(stored, *typed);
    if (!granted) {
        ErrorMessageBox(tr("Mot de passe invalide !").toStdString());
        return false;
    }
    // FormCreate already hashes a clear password at start, so this catches one that is in the
    // records in clear since then. It is done only now because the typed text has just been shown
    // to match.
    if (!IsHashedPassword(stored)) {
        const std::string hashed = HashAccessPassword(*typed);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Password = hashed;
        }
        // Called after the lock is released, when the new hash is already in the records.
        PublishRecords();
        try {
            SavePassword(hashed);
        } catch (const ESettingsWrite& e) {
            // A failed save is reported but does not take back the access, as the password itself
            // was right.
            NoteSettingsProblem(e.what());
        }
    }
    return true;
}

void TMainForm::CheckBox2000Click() {
    // The read-outs follow on the next refresh.
    const bool j2000 = CheckBox2000->isChecked();
    StaticTextRAdisplay->setText(j2000 ? tr(" ALPHA (2000)") : tr(" ALPHA (app.)"));
    StaticTextDecDisplay->setText(j2000 ? tr(" DELTA (2000)") : tr(" DELTA (app.)"));
}

void TMainForm::RadioGroupFormatSpeedClick() {
    // Anything but item 1 counts as right ascension and declination rates, so having no item
    // selected also falls on that side.
    const bool raDec = RadioGroupFormatSpeed->ItemIndex() != 1;
    StaticText16->setText(raDec ? tr(" Direction ALPHA") : tr("Arsec/min"));
    StaticText17->setText(raDec ? tr(" Direction DELTA") : tr("Angle P.A (°)"));
    // In the speed and position angle format the tooltips are emptied, because the sign rule about
    // east and north does not apply to a speed and an angle.
    const QString east = raDec ? tr("Positif = aller vers l'EST (RA croissants)") : QString();
    const QString north = raDec ? tr("Positif = aller vers le NORD (DEC croissants)") : QString();
    StaticText16->setToolTip(east);
    NumberEditRAappSpeed->setToolTip(east);
    StaticText17->setToolTip(north);
    NumberEditDECappSpeed->setToolTip(north);
}

// Names must match the keys of WindowOpeners letter by letter. With Password true the question
// comes before the lookup, and a refusal ends the call after AskAccessPassword has shown its own
// message.
void TMainForm::OpenWindow(const std::string& Name, bool Password) {
    if (Password && !AskAccessPassword()) return;
    auto it = WindowOpeners.find(Name);
    // An entry with an empty function is treated like an unknown name, since calling it would
    // throw. The operator sees no message box in either case, only a line in the log.
    if (it == WindowOpeners.end() || !it->second) {
        AddLogMsg("Fenêtre non disponible dans cette version : " + Name);
        return;
    }
    it->second();
}

void TMainForm::ShowAbout() {
    // Lives on the stack: exec() returns when the dialog is closed, and its labels, layout and
    // buttons go with it at the end of the method.
    QDialog about(this);
    about.setObjectName(QStringLiteral("TAboutForm"));
    about.setWindowTitle(tr("A propos"));
    auto* layout = new QVBoxLayout(&about);
    auto* title = new QLabel(tr("Zarvik ASTRO - Panneau de contrôle"), &about);
    auto* version = new QLabel(Q(ProgramVersionText() + "  " + ProgramBuildDateText()), &about);
    version->setObjectName(QStringLiteral("LabelVersion"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    CaptionStandardButtons(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(title);
    layout->addWidget(version);
    layout->addWidget(buttons);
    about.exec();
}

void TMainForm::DockCompanions() {
    try {
        // The outer frame with its title bar, since move() also places a top-level window by its
        // frame; the companions then line up with the visible edges.
        const QRect me = frameGeometry();
        if (FormLogEvents) {
            const int h = FormLogEvents->frameGeometry().height();
            // Stands to the right with the bottom edges level. With the main frame at 100, 50 and
            // 719 by 600 in size, a log window 200 high goes to x = 819, y = 50 + 600 - 200 = 450.
            FormLogEvents->move(me.left() + me.width(), me.top() + me.height() - h);
        }
        if (FormRaquetteJoyStick) FormRaquetteJoyStick->move(me.left() + me.width() + 8, me.top());
        if (FormPOM_Status) FormPOM_Status->move(me.left() + me.width(), me.top() + 180);
    } catch (...) {
    }
}

void TMainForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The companions follow each move of the main window, so one that the operator has dragged
    // elsewhere jumps back to its docked place at the next move.
    DockCompanions();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LabelGermanPos && event->type() == QEvent::MouseButtonDblClick) {
        bool german = false;
        {
            // The block releases the lock before OpenWindow runs, as the opened window may need
            // the same records.
            std::lock_guard g(ProcessRecordsLock());
            german = GeneralParameters.MounType == Equatorial_GermanMount;
        }
        if (german) OpenWindow("GermanSettings", false);
        // The double click is consumed for the other mount types too; there it simply has no
        // effect.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::NoteSettingsProblem(const std::string& Problem) {
    // Must be read before the member is overwritten. The message box comes for the first problem
    // only; later ones replace the text in the status bar, so repeated failed saves do not stop
    // the operator each time.
    const bool first = FSettingsProblem.empty();
    FSettingsProblem = Problem;
    StatusSettings->setText(tr("Réglages non enregistrés : %1").arg(Q(Problem)));
    StatusSettings->show();
    if (first)
        ErrorMessageBox(tr("Les réglages ne peuvent pas être enregistrés, ils seront perdus à la fermeture : %1")
                            .arg(Q(Problem))
                            .toStdString());
}

void TMainForm::ShowFront(const std::string& Text) { FHooks.MessageFront(Text); }

void TMainForm::SetConfigurationEnabled(bool Enabled) {
    // The menu and its action are set together: the action is the title in the bar, the menu what
    // opens under it, and both have to agree.
    MenuConfiguration->setEnabled(Enabled);
    MenuConfiguration->menuAction()->setEnabled(Enabled);
}

}  // namespace zarvik
