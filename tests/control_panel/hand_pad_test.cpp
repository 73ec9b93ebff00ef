// The joystick hand pad: polls of a fake controller (both families, speed and
// sense buttons, unknown pads, actions off, failed polls), the speeds panel,
// and the same through SDL's virtual joystick (the program's own source).
#include <gtest/gtest.h>

#include <QTest>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "control_panel/hand_pad/joystick_source.h"
#include "control_panel/hand_pad/raquette_joystick.h"
#include "foundations/logs/log_folder.h"
#include "foundations/records/mount_records.h"
#include "foundations/settings/settings_registry.h"
#include "platform/scratch_settings_db.h"
#include "platform/user_prompt.h"

namespace zarvik::testing {
namespace {

// What the fake pad reports. The fixture and the source share it, so a test can move the stick or
// make polls fail after the pad has taken over its source.
struct FakeController {
    TJoystickState state;
    bool answers = true;
    std::uint16_t mid = 1133, pid = 49690;
};

class FakeSource final : public TJoystickSource {
public:
    explicit FakeSource(std::shared_ptr<FakeController> c) : c_(std::move(c)) {}
    bool Query(TJoystickState& s) override {
        // A failed poll leaves the caller's state untouched, and the pad learns of it from the
        // result alone.
        if (!c_->answers) return false;
        s = c_->state;
        return true;
    }
    bool Ids(std::uint16_t& m, std::uint16_t& p) override {
        m = c_->mid;
        p = c_->pid;
        return true;
    }

private:
    std::shared_ptr<FakeController> c_;
};

// One call to an axis handler: a start with its signed speed, or a stop with speed 0. Comparing
// whole lists checks the number and the order of the calls as well as their values.
struct Move {
    int axis;
    bool rotate;
    double speed;
    friend bool operator==(const Move&, const Move&) = default;
};

// GoogleTest prints the moves with this when two lists differ.
std::ostream& operator<<(std::ostream& o, const Move& m) {
    return o << "{axis " << m.axis << (m.rotate ? " start " : " stop ") << m.speed << "}";
}

// Drives the pad by hand: a test sets the fake controller's state, calls the timer's handler
// itself and compares the recorded moves. Speeds and general parameters belong to the whole
// process, so they are saved before a test and put back after it.
class HandPadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Messages go to a scripted prompt that keeps them, so a test can count them.
        platform::setUserPrompt(&prompt);
        std::lock_guard g(ProcessRecordsLock());
        savedSpeeds = JoystickSpeeds;
        savedGeneral = GeneralParameters;
    }
    void TearDown() override {
        // The pad goes first, while the prompt and the records it may use are still in place.
        pad.reset();
        platform::setUserPrompt(nullptr);
        std::lock_guard g(ProcessRecordsLock());
        JoystickSpeeds = savedSpeeds;
        GeneralParameters = savedGeneral;
        // The restored records are published under the same lock, so that readers do not keep the
        // values of the finished test.
        PublishRecords();
    }

    TFormRaquetteJoyStick& makePad(std::uint16_t mid, std::uint16_t pid) {
        controller->mid = mid;
        controller->pid = pid;
        // The new pad is built before the assignment destroys the old one. A test can therefore
        // call this repeatedly, but references to the earlier pad end here.
        pad = std::make_unique<TFormRaquetteJoyStick>(nullptr, std::make_unique<FakeSource>(controller));
        // With the timer running, extra polls could slip in between the test's own and change the
        // counts.
        pad->TimerRaquette->stop();  // the test polls
        pad->EnableAction = true;
        pad->SetOnAxis_1_Move([this](QObject*, bool r, double s) { moves.push_back({1, r, s}); });
        pad->SetOnAxis_2_Move([this](QObject*, bool r, double s) { moves.push_back({2, r, s}); });
        return *pad;
    }

    // Holds a state for several polls.
    void hold(const TJoystickState& s, int polls = 5) {
        controller->state = s;
        // Repeating the same state shows that a held control is reported once and not at every
        // poll.
        for (int i = 0; i < polls; ++i) pad->TimerRaquetteTimer();
    }
    // A default state stands for everything released: stick centred, hat at rest and no button
    // down.
    void centre(int polls = 5) { hold(TJoystickState{}, polls); }

    static TJoystickState stick(std::uint32_t x, std::uint32_t y) {
        TJoystickState s;
        s.X = x;
        s.Y = y;
        return s;
    }
    static TJoystickState hat(std::uint32_t pov) {
        TJoystickState s;
        s.Pov = pov;
        return s;
    }
    static TJoystickState button(std::uint32_t bit) {
        TJoystickState s;
        s.Buttons = bit;
        s.ButtonsDown = 1;
        return s;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    scratch::SettingsDb db;
    platform::ScriptedPrompt prompt;
    std::shared_ptr<FakeController> controller = std::make_shared<FakeController>();
    std::unique_ptr<TFormRaquetteJoyStick> pad;
    std::vector<Move> moves;
    std::array<double, 4> savedSpeeds{};
    TGeneral_Parameters savedGeneral;
};

// A direction on a pad, with the axis it moves and the sign of the speed expected.
struct Press {
    const char* name;
    TJoystickState state;
    int axis;
    int sign;  // of the plus direction when the axis's mode is True
};

TJoystickState Stick(std::uint32_t x, std::uint32_t y) {
    TJoystickState s;
    s.X = x;
    s.Y = y;
    return s;
}
TJoystickState Hat(std::uint32_t pov) {
    TJoystickState s;
    s.Pov = pov;
    return s;
}

struct Family {
    std::uint16_t mid, pid;
    std::vector<Press> presses;
};

// The first pad steers with its stick, the other three with their hat. Stick positions are 256,
// 32767 and 65535 for low, centre and high, with up at the low end of Y. Hat angles are in
// hundredths of a degree, clockwise from up, so 9000 is right.
std::vector<Family> Families() {
    const std::vector<Press> a = {{"right", Stick(65535, 32767), 1, +1},
                                  {"left", Stick(256, 32767), 1, -1},
                                  {"up", Stick(32767, 256), 2, +1},
                                  {"down", Stick(32767, 65535), 2, -1}};
    const std::vector<Press> b = {
        {"hat right", Hat(9000), 1, +1}, {"hat left", Hat(27000), 1, -1}, {"hat up", Hat(0), 2, +1},
        {"hat down", Hat(18000), 2, -1}};
    return {{1133, 49690, a}, {1118, 654, b}, {7085, 64001, b}, {1118, 673, b}};
}

TEST_F(HandPadTest, EachPressSendsOneStartAndOneStopSignedByTheAxisMode) {
    for (const Family& f : Families())
        for (const Press& p : f.presses)
            for (bool mode : {true, false}) {
                SCOPED_TRACE(std::string(p.name) + " mode " + (mode ? "True" : "False") + " pad " +
                             std::to_string(f.mid) + ":" + std::to_string(f.pid));
                // The modes are written before the pad is made, because it reads them when it is
                // built.
                WriteRegisteryValue("\\Joystick\\", "NS_mode", mode);
                WriteRegisteryValue("\\Joystick\\", "EO_mode", mode);
                moves.clear();
                TFormRaquetteJoyStick& w = makePad(f.mid, f.pid);
                centre();
                hold(p.state, 20);
                // 3 is the first preset, and a mode of False turns the sign round: left gives -3
                // with True and +3 with False.
                const double speed = 3.0 * p.sign * (mode ? 1 : -1);
                ASSERT_EQ(moves, (std::vector<Move>{{p.axis, true, speed}}));
                // The lamp follows the direction pressed, not the sign of the speed, so right
                // lights the right lamp in both modes.
                TPadLamp* lamp = p.axis == 1 ? (p.sign > 0 ? w.ShapeRight : w.ShapeLeft)
                                             : (p.sign > 0 ? w.ShapeTop : w.ShapeBottom);
                EXPECT_TRUE(lamp->IsRed());
                // Twenty more polls at rest must add one stop and no second one.
                centre(20);
                EXPECT_EQ(moves, (std::vector<Move>{{p.axis, true, speed}, {p.axis, false, 0}}));
                EXPECT_FALSE(lamp->IsRed());
                EXPECT_FALSE(w.RaPressed || w.DecPressed);
            }
}

TEST_F(HandPadTest, OffCentreStickPositionsAndDiagonalHatsChangeNothing) {
    makePad(1133, 49690);
    // A direction needs one of the exact end positions; values in between count neither as a press
    // nor as a release. The diagonals of the hat, 4500 and 13500, are passed over in the same way.
    hold(stick(40000, 20000));
    EXPECT_TRUE(moves.empty());
    makePad(1118, 654);
    hold(hat(4500));
    hold(hat(13500));
    EXPECT_TRUE(moves.empty());
}

TEST_F(HandPadTest, SpeedButtonsChooseThePresetForTheNextPress) {
    struct Case {
        std::uint16_t mid, pid;
        TJoystickState direction;
        int axis;
    };
    for (const Case& c : {Case{1133, 49690, Stick(32767, 256), 2}, Case{1118, 654, Hat(0), 2}}) {
        moves.clear();
        TFormRaquetteJoyStick& w = makePad(c.mid, c.pid);
        // The presets are in arcseconds per second: 3 and 60 arcseconds, 10 arcminutes and 3
        // degrees.
        const double presets[4] = {3, 60, 600, 10800};
        for (int n = 0; n < 4; ++n) {
            SCOPED_TRACE(n + 1);
            // Bit n selects preset n + 1. The button is let go before the speed is checked and a
            // direction pressed.
            hold(button(1u << n));
            centre();
            EXPECT_EQ(w.IndexCurrentVitesse, n + 1);
            EXPECT_DOUBLE_EQ(w.CurrentSpeed, presets[n]);
            moves.clear();
            hold(c.direction);
            centre();
            EXPECT_EQ(moves, (std::vector<Move>{{c.axis, true, presets[n]}, {c.axis, false, 0}}));
        }
        // The loop ends on the fourth preset, and 10800 / 3600 is shown as 3.0 degrees.
        EXPECT_EQ(w.LabelVitesse->text(), QStringLiteral("[4] 3.0 °/sec"));
    }
}

TEST_F(HandPadTest, ASpeedChosenWhileADirectionIsHeldTakesEffectAtTheNextPress) {
    makePad(1133, 49690);
    hold(stick(65535, 32767));
    TJoystickState s = stick(65535, 32767);
    // Value 4 is the third button, preset 600, pressed while the stick stays to the right. The
    // running move is neither restarted nor changed; the stop comes on release, and the next press
    // starts at 600.
    s.Buttons = 4;
    s.ButtonsDown = 1;
    hold(s);
    hold(stick(65535, 32767));
    centre();
    hold(stick(65535, 32767));
    EXPECT_EQ(moves, (std::vector<Move>{{1, true, 3}, {1, false, 0}, {1, true, 600}}));
}

TEST_F(HandPadTest, SenseButtonsReverseOncePerPressOnReleaseAndAreStored) {
    struct Case {
        std::uint16_t mid, pid;
        std::uint32_t bit;
        const char* value;
        TJoystickState direction;
        int axis;
    };
    // The stick family reverses with bits 256 and 512, the hat family with 128 and 64. One button
    // per row, with a direction on the axis it affects.
    for (const Case& c : {Case{1133, 49690, 256, "NS_mode", Stick(32767, 256), 2},
                          Case{1133, 49690, 512, "EO_mode", Stick(65535, 32767), 1},
                          Case{1118, 654, 128, "NS_mode", Hat(0), 2},
                          Case{1118, 673, 64, "EO_mode", Hat(9000), 1}}) {
        SCOPED_TRACE(std::string(c.value) + " " + std::to_string(c.mid));
        WriteRegisteryValue("\\Joystick\\", "NS_mode", true);
        WriteRegisteryValue("\\Joystick\\", "EO_mode", true);
        moves.clear();
        TFormRaquetteJoyStick& w = makePad(c.mid, c.pid);
        TPadLamp* shape = c.axis == 2 ? w.ShapeNS : w.ShapeEO;
        EXPECT_TRUE(shape->IsRed());
        // Reversing on release gives one change per press however long the button is held. A
        // change at each poll would leave the sense to chance.
        hold(button(c.bit), 30);  // held: nothing reverses yet
        EXPECT_TRUE(c.axis == 2 ? w.NS_Mode : w.EO_Mode);
        centre(30);
        EXPECT_FALSE(c.axis == 2 ? w.NS_Mode : w.EO_Mode);
        EXPECT_FALSE(shape->IsRed());
        bool stored = true;
        // The default passed is true, so reading false proves that the value was stored.
        ReadRegistryBool("\\Joystick\\", c.value, stored, true);
        EXPECT_FALSE(stored);
        hold(c.direction);
        // The speed is now negative for the plus direction. There is no stop yet, because the
        // direction is still held.
        EXPECT_EQ(moves, (std::vector<Move>{{c.axis, true, -3}}));
        centre();
        // A new pad reads the stored sense.
        TFormRaquetteJoyStick& again = makePad(c.mid, c.pid);
        EXPECT_FALSE(c.axis == 2 ? again.NS_Mode : again.EO_Mode);
    }
}

TEST_F(HandPadTest, UnknownPadAndActionsOffStaySilent) {
    // An identifier outside both families has no known layout, so neither stick, hat nor buttons
    // may do anything, including the button that would reverse the sense on the stick family.
    makePad(1234, 5678);
    hold(stick(65535, 256));
    hold(hat(0));
    hold(button(1 | 256));
    centre();
    EXPECT_TRUE(moves.empty());
    EXPECT_FALSE(pad->ShapeRight->IsRed());
    EXPECT_TRUE(pad->NS_Mode);

    TFormRaquetteJoyStick& w = makePad(1133, 49690);
    // Here the pad is known but actions are off: no move is sent, and the lamps stay dark as well.
    w.EnableAction = false;
    hold(stick(65535, 256));
    EXPECT_TRUE(moves.empty());
    for (TPadLamp* l : {w.ShapeTop, w.ShapeLeft, w.ShapeRight, w.ShapeBottom}) EXPECT_FALSE(l->IsRed());
}

TEST_F(HandPadTest, AHeldAxisIsStoppedWhenThePollFailsOrActionsAreCleared) {
    enum class Cut { PollFails, ActionsOff };
    for (Cut cut : {Cut::PollFails, Cut::ActionsOff}) {
        moves.clear();
        TFormRaquetteJoyStick& w = makePad(1133, 49690);
        // Right and up together hold both axes, so two starts are expected before the cut.
        hold(stick(65535, 256));
        ASSERT_EQ(moves.size(), 2u);
        if (cut == Cut::PollFails)
            controller->answers = false;
        else
            w.EnableAction = false;
        // Ten polls after the cut must give one stop per axis, axis 1 first. A lost pad may not
        // leave the mount moving, and repeated stops would hide behind a single poll.
        for (int i = 0; i < 10; ++i) w.TimerRaquetteTimer();
        EXPECT_EQ(moves, (std::vector<Move>{{1, true, 3}, {2, true, 3}, {1, false, 0}, {2, false, 0}}));
        for (TPadLamp* l : {w.ShapeTop, w.ShapeLeft, w.ShapeRight, w.ShapeBottom}) EXPECT_FALSE(l->IsRed());
        // Back again with the stick still held: a new press, one new start.
        controller->answers = true;
        w.EnableAction = true;
        // Only right is held this time, so one start is added to the four earlier moves.
        hold(stick(65535, 32767));
        EXPECT_EQ(moves.size(), 5u);
        controller->answers = true;
    }
}

TEST_F(HandPadTest, ARefusedStartKeepsThePadPolling) {
    TFormRaquetteJoyStick& w = makePad(1133, 49690);
    w.SetOnAxis_1_Move([this](QObject*, bool r, double s) {
        moves.push_back({1, r, s});
        // The handler records the start and then refuses it. The exception must not leave the
        // timer's handler, and the release must still send its stop.
        if (r) throw std::runtime_error("refus");
    });
    hold(stick(65535, 32767));
    centre();
    EXPECT_EQ(moves, (std::vector<Move>{{1, true, 3}, {1, false, 0}}));
}

TEST_F(HandPadTest, PadLogLinesFromLevelTwo) {
    for (TLogLevel level : {Level_1, Level_2}) {
        {
            std::lock_guard g(ProcessRecordsLock());
            // The level is changed under the records lock and published, so the log code sees it
            // before the pad is made.
            GeneralParameters.DoLogFile = true;
            GeneralParameters.LevelLog = level;
            PublishRecords();
        }
        InitLogFolder();
        auto logText = [] {
            std::ifstream in(LogDirectory() + EventLogFileName());
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        };
        // The log may already hold text from before, for instance from the first round of this
        // loop. Remembering its length limits the search to what this pad writes.
        const std::size_t before = logText().size();
        makePad(1133, 49690);
        hold(button(2));
        centre();
        hold(stick(256, 32767));
        centre();
        const std::string log = logText().substr(before);
        const char* const lines[] = {"Raquette : raquette crée (Mid=1133,Pid=49690)",
                                     "Raquette : selection vitesse n°2", "Raquette : Axe n°1 appui sur vitesse moins",
                                     "Raquette : axe n°1 vitesse moins effectuée",
                                     "Raquette : axe n°1 retour à la vitesse de \"repos\"",
                                     "Raquette : axe n°1 vitesse de \"repos\" effectué"};
        std::size_t at = 0;
        for (const char* line : lines) {
            // At level 2 the search goes on from the previous hit, so the lines must also come in
            // this order. At level 1 the position stays at 0 and the whole new text is searched
            // for each line.
            const std::size_t found = log.find(line, at);
            if (level == Level_2) {
                ASSERT_NE(found, std::string::npos) << line << "\n" << log;
                at = found;
            } else {
                EXPECT_EQ(found, std::string::npos) << line;
            }
        }
    }
}

TEST_F(HandPadTest, SpeedTexts) {
    struct Case {
        double speed;
        const char* text;
        int unit;
    };
    // The unit changes at 60 and at 3600, and the value is divided accordingly. It is chosen
    // before rounding: 3599 / 60 is 59.98, shown as "60.0" in unit 1 and not as "1.0" in unit 2.
    for (const Case& c : {Case{3, "3.0", 0}, Case{59.9, "59.9", 0}, Case{60, "1.0", 1}, Case{600, "10.0", 1},
                          Case{3599, "60.0", 1}, Case{3600, "1.0", 2}, Case{10800, "3.0", 2}}) {
        int unit = -1;
        EXPECT_EQ(SpeedToUnitText(c.speed, unit), c.text) << c.speed;
        EXPECT_EQ(unit, c.unit) << c.speed;
    }
}

TEST_F(HandPadTest, ApplyStoresThePresetsInArcsecondsPerSecond) {
    TFormRaquetteJoyStick& w = makePad(1133, 49690);
    EXPECT_EQ(w.LabelVitesse->text(), QStringLiteral("[1] 3.0 \"/sec"));
    EXPECT_EQ(w.width(), 137);
    // The button opens the speeds panel by widening the window from 137 to 384.
    w.ButtonSpeeds->click();
    EXPECT_EQ(w.width(), 384);
    EXPECT_EQ(w.ButtonSpeeds->text(), QStringLiteral("<<"));
    // 2 in unit 1, arcminutes, is 120 arcseconds per second. Preset 1 is the current one, so its
    // label and speed change at once, without pressing its button again.
    w.EditSpeeds[0]->setText(QStringLiteral("2"));
    w.ComboUnits[0]->setCurrentIndex(1);
    w.ButtonApply->click();
    EXPECT_EQ(w.LabelVitesse->text(), QStringLiteral("[1] 2.0 '/sec"));
    EXPECT_DOUBLE_EQ(w.CurrentSpeed, 120);
    double stored = 0;
    ReadRegistryFloat("\\Joystick\\Speed1", "Speed", stored, 0);
    EXPECT_DOUBLE_EQ(stored, 120);
    // Applying stores the presets that were not edited too.
    ReadRegistryFloat("\\Joystick\\Speed4", "Speed", stored, 0);
    EXPECT_DOUBLE_EQ(stored, 10800);
    hold(stick(256, 32767));
    EXPECT_EQ(moves, (std::vector<Move>{{1, true, -120}}));

    // A box that is not a number: an error, nothing stored.
    w.EditSpeeds[2]->setText(QStringLiteral("abc"));
    // Box 1 holds a valid 7, but box 3 is not a number. The boxes are checked before anything is
    // stored, so one bad entry keeps the earlier 120 both in the settings and in use.
    w.EditSpeeds[0]->setText(QStringLiteral("7"));
    w.ButtonApply->click();
    EXPECT_EQ(prompt.messages().size(), 1u);
    ReadRegistryFloat("\\Joystick\\Speed1", "Speed", stored, 0);
    EXPECT_DOUBLE_EQ(stored, 120);
    EXPECT_DOUBLE_EQ(w.CurrentSpeed, 120);
}

TEST(JoystickSource, AxesAreQuantisedWithADeadZone) {
    struct Case {
        std::int32_t raw;
        std::uint32_t expected;
    };
    // The outer 8192 steps at each end count as full deflection and everything between as centred:
    // 8192 is still low and 8193 centre, 57342 is centre and 57343 high. The pad compares exact
    // positions, so it depends on getting just these three values.
    for (const Case& c : {Case{0, 256}, Case{8192, 256}, Case{8193, 32767}, Case{32767, 32767}, Case{32768, 32767},
                          Case{40000, 32767}, Case{57342, 32767}, Case{57343, 65535}, Case{65535, 65535}})
        EXPECT_EQ(QuantiseJoystickAxis(c.raw), c.expected) << c.raw;
    // A hat at rest gives 65535, which is no angle, while up is 0. The two must not be mixed up,
    // or a released hat would steer north.
    EXPECT_EQ(HatToPov(SDL_HAT_CENTERED), 65535u);
    EXPECT_EQ(HatToPov(SDL_HAT_UP), 0u);
    EXPECT_EQ(HatToPov(SDL_HAT_RIGHT), 9000u);
    EXPECT_EQ(HatToPov(SDL_HAT_DOWN), 18000u);
    EXPECT_EQ(HatToPov(SDL_HAT_LEFT), 27000u);
    EXPECT_EQ(HatToPov(SDL_HAT_LEFTUP), 31500u);
}

// ---- Through SDL's virtual joystick ----

class SdlPadTest : public HandPadTest {
protected:
    void SetUp() override {
        HandPadTest::SetUp();
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        // Started before a virtual joystick is attached. A failure here ends the set-up, and
        // GoogleTest then skips the test's body.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    }
    void TearDown() override {
        // The pad closes its joystick first, then the virtual device is detached, and SDL is shut
        // down last; the reverse order would leave handles to a device that is gone.
        pad.reset();
        unplug();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        HandPadTest::TearDown();
    }

    // Attaches a virtual pad with two axes, ten buttons and a hat, enough for both families. A
    // failed assertion leaves this function but not the test that called it.
    void plug(std::uint16_t vendor, std::uint16_t product) {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = 2;
        d.nbuttons = 10;
        d.nhats = 1;
        d.vendor_id = vendor;
        d.product_id = product;
        d.name = "pad";
        index = SDL_JoystickAttachVirtualEx(&d);
        ASSERT_GE(index, 0) << SDL_GetError();
        // A real joystick on the machine could be opened in place of the virtual one, so the test
        // insists on being alone.
        ASSERT_EQ(SDL_NumJoysticks(), 1) << "another joystick is plugged in";
        // The test holds its own handle, through which it sets the axes, buttons and hat that the
        // pad then polls.
        joystick = SDL_JoystickOpen(index);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
    }
    // Safe to repeat: the handle and index are reset, so the call in TearDown does nothing after a
    // test has unplugged the pad itself.
    void unplug() {
        if (joystick) SDL_JoystickClose(joystick);
        joystick = nullptr;
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        index = -1;
    }

    TFormRaquetteJoyStick& sdlPad() {
        // The same set-up as makePad, but with the program's own SDL source in place of the fake
        // one.
        pad = std::make_unique<TFormRaquetteJoyStick>(nullptr, MakeSdlJoystickSource());
        pad->TimerRaquette->stop();
        pad->EnableAction = true;
        pad->SetOnAxis_1_Move([this](QObject*, bool r, double s) { moves.push_back({1, r, s}); });
        pad->SetOnAxis_2_Move([this](QObject*, bool r, double s) { moves.push_back({2, r, s}); });
        return *pad;
    }
    void poll(int n = 5) {
        for (int i = 0; i < n; ++i) pad->TimerRaquetteTimer();
    }

    int index = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(SdlPadTest, FamilyAStickAndButtons) {
    // In decimal these are 1133 and 49690, the stick family.
    plug(0x046D, 0xC21A);
    TFormRaquetteJoyStick& w = sdlPad();
    EXPECT_EQ(w.Mid, 1133);
    EXPECT_EQ(w.Pid, 49690);
    EXPECT_TRUE(IsJoystickPresent());
    poll();
    // SDL axes run from -32768 to 32767, so this is full deflection, and -32768 on axis 1 is fully
    // up.
    SDL_JoystickSetVirtualAxis(joystick, 0, 32767);  // right
    poll();
    SDL_JoystickSetVirtualAxis(joystick, 0, 1200);  // back within the dead zone
    poll();
    // SDL numbers buttons from 0, so button 1 is bit 2 and chooses the second preset, 60.
    SDL_JoystickSetVirtualButton(joystick, 1, 1);  // speed 2
    poll();
    SDL_JoystickSetVirtualButton(joystick, 1, 0);
    SDL_JoystickSetVirtualAxis(joystick, 1, -32768);  // up
    poll();
    SDL_JoystickSetVirtualAxis(joystick, 1, 0);
    poll();
    // Button 8 is bit 256, which reverses the north-south sense once it is let go.
    SDL_JoystickSetVirtualButton(joystick, 8, 1);  // north-south sense
    poll();
    SDL_JoystickSetVirtualButton(joystick, 8, 0);
    poll();
    SDL_JoystickSetVirtualAxis(joystick, 1, -32768);
    poll();
    // The last start keeps the speed of 60 with its sign turned. It has no stop, as the stick is
    // still up when the list is compared.
    EXPECT_EQ(moves, (std::vector<Move>{{1, true, 3}, {1, false, 0}, {2, true, 60}, {2, false, 0}, {2, true, -60}}));
    bool stored = true;
    ReadRegistryBool("\\Joystick\\", "NS_mode", stored, true);
    EXPECT_FALSE(stored);
}

TEST_F(SdlPadTest, FamilyBHatAndUnplugWhileHeld) {
    // In decimal these are 1118:654, 7085:64001 and 1118:673, the three pads of the hat family.
    for (auto [vendor, product] : {std::pair{0x045E, 0x028E}, std::pair{0x1BAD, 0xFA01}, std::pair{0x045E, 0x02A1}}) {
        SCOPED_TRACE(vendor);
        moves.clear();
        plug(static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product));
        TFormRaquetteJoyStick& w = sdlPad();
        poll();
        SDL_JoystickSetVirtualButton(joystick, 2, 1);  // speed 3
        poll();
        SDL_JoystickSetVirtualButton(joystick, 2, 0);
        SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_UP);
        poll();
        // The hat goes from up to left without passing its centre. That is no release for axis 2,
        // so both axes run until the pad is unplugged.
        SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_LEFT);  // axis 2 still held, axis 1 starts
        poll();
        EXPECT_EQ(moves, (std::vector<Move>{{2, true, 600}, {1, true, -600}}));
        unplug();
        // With the device gone the polls fail, and both held axes get their stop, once each over
        // five polls.
        poll();
        EXPECT_EQ(moves, (std::vector<Move>{{2, true, 600}, {1, true, -600}, {1, false, 0}, {2, false, 0}}));
        EXPECT_FALSE(w.ShapeTop->IsRed());
        // The pad is destroyed before the next round plugs in another device.
        pad.reset();
    }
}

TEST_F(SdlPadTest, UnknownVirtualPadAndActionsOffAreSilent) {
    plug(0x1234, 0x5678);
    TFormRaquetteJoyStick& w = sdlPad();
    SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_UP);
    poll();
    EXPECT_TRUE(moves.empty());
    // The first device has to go before the second comes, since plug accepts a single joystick.
    unplug();
    plug(0x046D, 0xC21A);
    TFormRaquetteJoyStick& a = sdlPad();
    a.EnableAction = false;
    SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
    poll();
    EXPECT_TRUE(moves.empty());
    (void)w;
}

TEST_F(SdlPadTest, NoJoystickIsNotPresent) {
    // Nothing is plugged in here, so the query must report failure instead of handing back a
    // centred state.
    EXPECT_FALSE(MakeSdlJoystickSource()->Query(*std::make_unique<TJoystickState>()));
}

}  // namespace
}  // namespace zarvik::testing
