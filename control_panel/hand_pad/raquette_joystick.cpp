/*
 * Turns controller polls into start and stop events for two axes. Each timer tick reads the
 * source, takes in the speed and reversal buttons, then passes a direction to DriveAxis1 and
 * DriveAxis2. Those two remember through the lamps and the pressed flags what is already running,
 * so a held direction sends one start and its release one stop. The preset speeds are in
 * arcseconds per second and shared with other code under ProcessRecordsLock, which is released
 * before an event is fired or a setting is saved.
 */
#include "control_panel/hand_pad/raquette_joystick.h"

#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>

#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "foundations/records/mount_records.h"
#include "foundations/settings/settings_registry.h"
#include "foundations/settings/stored_positions.h"
#include "platform/ui_text.h"
#include "platform/user_prompt.h"

namespace zarvik {

namespace {

// With bit 0 as button 1, family A reverses with buttons 9 and 10, family B with buttons 8 (N/S)
// and 7 (E/O).
constexpr std::uint32_t kBitNS_A = 256, kBitEO_A = 512;
constexpr std::uint32_t kBitNS_B = 128, kBitEO_B = 64;
const char* const kUnitLabels[3] = {"\"/sec", "'/sec", "°/sec"};
// Indexed by the same unit number as kUnitLabels, the unit boxes and SpeedToUnitText, so the order
// must stay the same in all four. An entry of 1.5 with unit 1 is 90 arcseconds per second.
constexpr double kUnitFactors[3] = {1.0, 60.0, 3600.0};

std::string Fmt1(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%1.1f", v);
    return buf;
}

}  // namespace

// Picks the largest unit in which the speed is at least 1: 59 stays "59.0" in unit 0, 90 becomes
// "1.5" in unit 1, and 3600 becomes "1.0" in unit 2. Negative speeds also fall in unit 0.
std::string SpeedToUnitText(double Speed, int& Unit) {
    if (Speed < 60) {
        Unit = 0;
        return Fmt1(Speed);
    }
    if (Speed < 3600) {
        Unit = 1;
        return Fmt1(Speed / 60.0);
    }
    Unit = 2;
    return Fmt1(Speed / 3600.0);
}

TPadLamp::TPadLamp(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }

// The early return spares a repaint when nothing changes. The colour is also state: the axis
// methods read it back through IsRed to know what is running.
void TPadLamp::SetRed(bool Red) {
    if (red_ == Red) return;
    red_ = Red;
    update();
}

void TPadLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(red_ ? QColor(Qt::red) : palette().color(QPalette::Button));
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
}

// Without a given source, the factory in force at this moment supplies one. EnableAction starts
// false, so ticks drive nothing until the owner sets it.
TFormRaquetteJoyStick::TFormRaquetteJoyStick(QWidget* parent, std::unique_ptr<TJoystickSource> Source)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FSource(Source ? std::move(Source) : JoystickSourceFactory()()) {
    setObjectName(QStringLiteral("TFormRaquetteJoyStick"));
    setWindowTitle(tr("Raquette par joystick"));
    auto lamp = [this](const char* name, int x, int y, const QString& text) {
        auto* l = new TPadLamp(this);
        l->setObjectName(QString::fromLatin1(name));
        l->move(x, y);
        auto* t = new QLabel(text, this);
        t->setGeometry(x, y + 22, 30, 14);
        return l;
    };
    ShapeTop = lamp("ShapeTop", 56, 8, QStringLiteral("N"));
    ShapeLeft = lamp("ShapeLeft", 20, 44, QStringLiteral("E"));
    ShapeRight = lamp("ShapeRight", 92, 44, tr("O", "west"));
    ShapeBottom = lamp("ShapeBottom", 56, 80, QStringLiteral("S"));
    ShapeNS = lamp("ShapeNS", 10, 120, QStringLiteral("N/S"));
    ShapeEO = lamp("ShapeEO", 102, 120, tr("E/O", "east/west"));
    auto* vit = new QLabel(tr("Vit. :"), this);
    vit->setGeometry(6, 160, 34, 16);
    LabelVitesse = new QLabel(this);
    LabelVitesse->setObjectName(QStringLiteral("LabelVitesse"));
    LabelVitesse->setGeometry(38, 160, 96, 16);
    ButtonSpeeds = new QPushButton(QStringLiteral(">>"), this);
    ButtonSpeeds->setObjectName(QStringLiteral("ButtonSpeeds"));
    ButtonSpeeds->setGeometry(100, 178, 32, 20);
    connect(ButtonSpeeds, &QPushButton::clicked, this, &TFormRaquetteJoyStick::ButtonSpeedsClick);

    // Placed at x = 140, past the closed width of 137, so the panel is out of sight until
    // ButtonSpeedsClick widens the form to 384.
    PanelSpeeds = new QWidget(this);
    PanelSpeeds->setObjectName(QStringLiteral("PanelSpeeds"));
    PanelSpeeds->setGeometry(140, 0, 234, 201);
    auto* title = new QLabel(tr("Vitesses de raquetage"), PanelSpeeds);
    title->setGeometry(6, 2, 220, 16);
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(tr("Vitesse n°%1 :").arg(i + 1), PanelSpeeds);
        l->setGeometry(4, 24 + 28 * i, 76, 20);
        EditSpeeds[i] = new TNumberEdit(PanelSpeeds);
        EditSpeeds[i]->setObjectName(QStringLiteral("EditSpeed%1").arg(i + 1));
        EditSpeeds[i]->setTypeValue(TTypeValue::Float);
        EditSpeeds[i]->setGeometry(80, 24 + 28 * i, 70, 22);
        ComboUnits[i] = new QComboBox(PanelSpeeds);
        ComboUnits[i]->setObjectName(QStringLiteral("ComboUnit%1").arg(i + 1));
        ComboUnits[i]->addItems({QStringLiteral("''/sec"), QStringLiteral("'/sec"), QStringLiteral("°/sec")});
        ComboUnits[i]->setGeometry(154, 24 + 28 * i, 74, 22);
    }
    auto* slow = new QLabel(tr("Vitesse n°1 = la plus lente"), PanelSpeeds);
    slow->setGeometry(6, 136, 220, 14);
    auto* fast = new QLabel(tr("Vitesse n°4 = la plus rapide"), PanelSpeeds);
    fast->setGeometry(6, 150, 220, 14);
    ButtonApply = new QPushButton(tr("Appliquer"), PanelSpeeds);
    ButtonApply->setObjectName(QStringLiteral("ButtonApply"));
    ButtonApply->setGeometry(140, 172, 88, 24);
    connect(ButtonApply, &QPushButton::clicked, this, &TFormRaquetteJoyStick::ButtonApplyClick);

    // FormCreate.
    setFixedSize(137, 201);
    {
        // The speeds must be loaded before ShowSpeedPreset and SelectSpeed read them. The block
        // ends the lock first, since both of those take it themselves.
        std::lock_guard g(ProcessRecordsLock());
        LoadJoystickSpeeds(JoystickSpeeds);
    }
    ShowSpeedPreset();
    SelectSpeed(1);
    NS_Mode = EO_Mode = true;
    LoadHandPadModes(NS_Mode, EO_Mode);
    ShapeNS->SetRed(NS_Mode);
    ShapeEO->SetRed(EO_Mode);
    NSpressed = EOpressed = RaPressed = DecPressed = false;
    TimerRaquette = new QTimer(this);
    TimerRaquette->setObjectName(QStringLiteral("TimerRaquette"));
    TimerRaquette->setInterval(10);
    connect(TimerRaquette, &QTimer::timeout, this, &TFormRaquetteJoyStick::TimerRaquetteTimer);
    TimerRaquette->start();
    // The identifiers are read once and fix the button layout for the pad's lifetime. With 0, 0
    // PadFamily gives None, and a tick ends before any button or direction is used.
    if (!FSource || !FSource->Ids(Mid, Pid)) Mid = Pid = 0;
    PadLog("raquette crée (Mid=" + std::to_string(Mid) + ",Pid=" + std::to_string(Pid) + ")");
}

// What owns the events may already be going: whoever frees a pad that may be
// driving an axis calls StopDrivenAxes first.
TFormRaquetteJoyStick::~TFormRaquetteJoyStick() { TimerRaquette->stop(); }

// Copies the level and lets go of the lock before writing, so logging never runs under it.
void TFormRaquetteJoyStick::PadLog(const std::string& Text) {
    TLogLevel level = NoLevel;
    {
        std::lock_guard g(ProcessRecordsLock());
        level = GeneralParameters.LevelLog;
    }
    if (level >= Level_2) AddLogMsg("Raquette : " + Text);
}

void TFormRaquetteJoyStick::ShowSpeedPreset() {
    std::array<double, 4> speeds;
    {
        std::lock_guard g(ProcessRecordsLock());
        speeds = JoystickSpeeds;
    }
    for (int i = 0; i < 4; ++i) {
        int unit = 0;
        EditSpeeds[i]->setText(QString::fromStdString(SpeedToUnitText(speeds[i], unit)));
        ComboUnits[i]->setCurrentIndex(unit);
    }
}

// Preset 2 at 90 arcseconds per second shows as "[2] 1.5 '/sec". The degree sign in the labels is
// why the buffer is read as UTF-8.
void TFormRaquetteJoyStick::RefreshSpeedLabel() {
    int unit = 0;
    const std::string value = SpeedToUnitText(CurrentSpeed, unit);
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%d] %s %s", IndexCurrentVitesse, value.c_str(), kUnitLabels[unit]);
    LabelVitesse->setText(QString::fromUtf8(buf));
}

// Index runs from 1 to 4 and is not checked here; the array behind it counts from 0.
void TFormRaquetteJoyStick::SelectSpeed(int Index) {
    IndexCurrentVitesse = Index;
    {
        std::lock_guard g(ProcessRecordsLock());
        CurrentSpeed = JoystickSpeeds[static_cast<std::size_t>(Index - 1)];
    }
    RefreshSpeedLabel();
}

// The button's own text is the open or closed state, so both texts must match the ones compared
// here.
void TFormRaquetteJoyStick::ButtonSpeedsClick() {
    if (ButtonSpeeds->text() == QStringLiteral(">>")) {
        setFixedSize(384, 201);
        ButtonSpeeds->setText(QStringLiteral("<<"));
    } else {
        setFixedSize(137, 201);
        ButtonSpeeds->setText(QStringLiteral(">>"));
    }
}

// All four boxes are converted before anything is stored: one bad entry leaves the shared speeds
// and the saved ones as they were.
void TFormRaquetteJoyStick::ButtonApplyClick() {
    std::array<double, 4> speeds;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const double v = EditSpeeds[i]->text().trimmed().toDouble(&ok);
        if (!ok) {
            // Nothing is stored from a box that does not hold a number.
            ErrorMessageBox(tr("'%1' n'est pas une valeur numérique correcte").arg(EditSpeeds[i]->text()).toStdString());
            return;
        }
        // A box with no unit selected reports -1 and is taken as arcseconds.
        const int unit = std::max(0, ComboUnits[i]->currentIndex());
        speeds[i] = v * kUnitFactors[unit];
    }
    {
        std::lock_guard g(ProcessRecordsLock());
        JoystickSpeeds = speeds;
    }
    // A failed save is reported, but the new speeds stay in use for this session.
    try {
        SaveJoystickSpeeds(speeds);
    } catch (const std::exception& e) {
        ErrorMessageBox(e.what());
    }
    // Takes effect at the next press: an axis already moving keeps the speed sent when it was
    // started.
    CurrentSpeed = speeds[static_cast<std::size_t>(IndexCurrentVitesse - 1)];
    RefreshSpeedLabel();
}

TFormRaquetteJoyStick::Family TFormRaquetteJoyStick::PadFamily() const {
    if (Mid == 1133 && Pid == 49690) return Family::A;
    if ((Mid == 1118 && Pid == 654) || (Mid == 7085 && Pid == 64001) || (Mid == 1118 && Pid == 673))
        return Family::B;
    return Family::None;
}

// Keeps exceptions out of the timer's slot, since Qt's event loop is not meant to carry them.
// Callers get no result, so their lamp and flag stay set after a refused start, and it is not
// repeated on every tick while the direction is held.
void TFormRaquetteJoyStick::Fire(const TEventAxisMoveStop& e, bool Rotate, double Speed) {
    if (!e) return;
    // A refusal of the command thread is its own; the pad keeps polling.
    try {
        e(this, Rotate, Speed);
    } catch (const std::exception& ex) {
        AddLog(std::string("Raquette : ") + ex.what(), ErrorMessageLog, NoLevel);
        // The operator at the pad is told why nothing moves.
        platform::userPrompt().showNotice(platform::shownError(ex));
    } catch (...) {
        AddLog("Raquette : erreur inconnue", ErrorMessageLog, NoLevel);
    }
}

// Direction 2 means "leave as it is" and returns at once. While one direction is held the opposite
// one is ignored, so the axis turns round only after a 0 has released it.
void TFormRaquetteJoyStick::DriveAxis1(int Direction) {
    if (Direction < -1 || Direction > 1) return;
    if (Direction == 0) {
        // A resting stick reports 0 on every tick; with both lamps out there is nothing to stop
        // and no event goes out.
        if (!ShapeLeft->IsRed() && !ShapeRight->IsRed()) return;
        ShapeLeft->SetRed(false);
        ShapeRight->SetRed(false);
        PadLog("axe n°1 retour à la vitesse de \"repos\"");
        // The lamps go out before the event and RaPressed is cleared after it, so a tick that
        // arrives while the handler runs sends neither a second stop nor a new start.
        Fire(FOnAxis_1_Move, false, 0);
        PadLog("axe n°1 vitesse de \"repos\" effectué");
        RaPressed = false;
        return;
    }
    TPadLamp* lamp = Direction > 0 ? ShapeRight : ShapeLeft;
    if (lamp->IsRed() || RaPressed) return;
    RaPressed = true;
    lamp->SetRed(true);
    // With EO_Mode true, plus gives a positive speed. With it false the senses swap: at 90,
    // direction 1 sends -90 and direction -1 sends 90.
    const double speed = (Direction > 0) == EO_Mode ? CurrentSpeed : -CurrentSpeed;
    PadLog(Direction > 0 ? "axe n°1 appui sur vitesse plus" : "Axe n°1 appui sur vitesse moins");
    Fire(FOnAxis_1_Move, true, speed);
    PadLog(Direction > 0 ? "axe n°1 vitesse plus effectuée" : "axe n°1 vitesse moins effectuée");
}

// Works as DriveAxis1 does, with its own lamps, flag and event: plus is the top lamp (N), and
// NS_Mode decides the sign. Since the sign is fixed at the press, reversing the mode during a move
// changes only the next one.
void TFormRaquetteJoyStick::DriveAxis2(int Direction) {
    if (Direction < -1 || Direction > 1) return;
    if (Direction == 0) {
        if (!ShapeTop->IsRed() && !ShapeBottom->IsRed()) return;
        ShapeTop->SetRed(false);
        ShapeBottom->SetRed(false);
        PadLog("axe n°2 retour à la vitesse de \"repos\"");
        Fire(FOnAxis_2_Move, false, 0);
        PadLog("axe n°2 vitesse de \"repos\" effectué");
        DecPressed = false;
        return;
    }
    TPadLamp* lamp = Direction > 0 ? ShapeTop : ShapeBottom;
    if (lamp->IsRed() || DecPressed) return;
    DecPressed = true;
    lamp->SetRed(true);
    const double speed = (Direction > 0) == NS_Mode ? CurrentSpeed : -CurrentSpeed;
    PadLog(Direction > 0 ? "axe n°2 appui sur vitesse plus" : "Axe n°2 appui sur vitesse moins");
    Fire(FOnAxis_2_Move, true, speed);
    PadLog(Direction > 0 ? "axe n°2 vitesse plus effectuée" : "axe n°2 vitesse moins effectuée");
}

// Can be called on every tick: the release clears both lamps and the flag, so a second call finds
// nothing to stop.
void TFormRaquetteJoyStick::StopDrivenAxes() {
    if (RaPressed || ShapeLeft->IsRed() || ShapeRight->IsRed()) {
        ShapeLeft->SetRed(true);  // makes the release below act even when only the flag was set
        DriveAxis1(0);
    }
    if (DecPressed || ShapeTop->IsRed() || ShapeBottom->IsRed()) {
        ShapeTop->SetRed(true);
        DriveAxis2(0);
    }
}

// Waits until no button at all is down. The flag is cleared as the mode flips, so a button held
// for 50 ticks reverses the sense once. If saving fails the error is logged and the new sense
// still applies.
void TFormRaquetteJoyStick::ReverseOnRelease(const TJoystickState& s) {
    if (s.ButtonsDown != 0) return;
    if (NSpressed) {
        NSpressed = false;
        NS_Mode = !NS_Mode;
        try {
            SaveHandPadNSMode(NS_Mode);
        } catch (const std::exception& e) {
            AddLog(std::string("Raquette : ") + e.what(), ErrorMessageLog, NoLevel);
        }
        ShapeNS->SetRed(NS_Mode);
    }
    if (EOpressed) {
        EOpressed = false;
        EO_Mode = !EO_Mode;
        try {
            SaveHandPadEOMode(EO_Mode);
        } catch (const std::exception& e) {
            AddLog(std::string("Raquette : ") + e.what(), ErrorMessageLog, NoLevel);
        }
        ShapeEO->SetRed(EO_Mode);
    }
}

// The order matters: the stops for a disabled pad or a failed query come first, then the buttons,
// so that a speed or sense changed in this tick already holds for a direction pressed in it.
void TFormRaquetteJoyStick::TimerRaquetteTimer() {
    if (!EnableAction) {
        // Cleared while a direction was held: the axis must not keep running.
        StopDrivenAxes();
        return;
    }
    TJoystickState s;
    if (!FSource || !FSource->Query(s)) {
        StopDrivenAxes();
        return;
    }
    const Family family = PadFamily();
    if (family == Family::None) return;
    // Button choices count only with exactly one button down; two held together select nothing.
    if (s.ButtonsDown == 1) {
        static constexpr std::uint32_t speedBits[4] = {1, 2, 4, 8};
        for (int n = 0; n < 4; ++n)
            if (s.Buttons & speedBits[n]) {
                SelectSpeed(n + 1);
                PadLog("selection vitesse n°" + std::to_string(n + 1));
                break;
            }
        {
            std::lock_guard g(ProcessRecordsLock());
            // Read again from the shared array, so a preset changed elsewhere is picked up while a
            // button is down; the label is not redrawn here.
            CurrentSpeed = JoystickSpeeds[static_cast<std::size_t>(IndexCurrentVitesse - 1)];
        }
        // Family A only sets the flags, which last until everything is released. Family B rewrites
        // both on each one-button poll, so sliding from a reversal button to a speed button before
        // letting go drops the reversal.
        if (family == Family::A) {
            if (s.Buttons & kBitNS_A) NSpressed = true;
            if (s.Buttons & kBitEO_A) EOpressed = true;
        } else {
            NSpressed = (s.Buttons & kBitNS_B) != 0;
            EOpressed = (s.Buttons & kBitEO_B) != 0;
        }
    }
    ReverseOnRelease(s);
    if (family == Family::A) {
        // Compares with the exact values QuantiseJoystickAxis produces, so any source must deliver
        // those; another value gives 2. On Y the minimum is up, hence plus for axis 2.
        DriveAxis1(s.X == kJoyAxisCentre ? 0 : s.X == kJoyAxisMax ? 1 : s.X == kJoyAxisMin ? -1 : 2);
        DriveAxis2(s.Y == kJoyAxisCentre ? 0 : s.Y == kJoyAxisMin ? 1 : s.Y == kJoyAxisMax ? -1 : 2);
    } else {
        // A hat angle names at most one axis, and the other gets 2. Moving from 0 through 4500 to
        // 9000 keeps axis 2 running and then starts axis 1 as well; both stop when the hat is
        // centred.
        DriveAxis1(s.Pov == kJoyPovCentred ? 0 : s.Pov == 9000 ? 1 : s.Pov == 27000 ? -1 : 2);
        DriveAxis2(s.Pov == kJoyPovCentred ? 0 : s.Pov == 0 ? 1 : s.Pov == 18000 ? -1 : 2);
    }
}

}  // namespace zarvik
