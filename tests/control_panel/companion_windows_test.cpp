// The main window's hand pad and status windows: the openers it registers,
// the pad's creation from "Détecter joystick" and the command thread's events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

#include "control_panel/hand_pad/joystick_source.h"
#include "control_panel/hand_pad/raquette_joystick.h"
#include "control_panel/position_view/display_pos_tel.h"
#include "control_panel/status_windows/find_home_status.h"
#include "control_panel/status_windows/interface_style.h"
#include "foundations/settings/settings_registry.h"
#include "main_form_fixture.h"

namespace zarvik::testing {
namespace {

class StillPad final : public TJoystickSource {
public:
    bool Query(TJoystickState& s) override {
        s = TJoystickState{};
        return true;
    }
    bool Ids(std::uint16_t& m, std::uint16_t& p) override {
        m = 1133;
        p = 49690;
        return true;
    }
};

// A controller of the first family whose state the test sets.
struct SharedPadState {
    TJoystickState state;
};
// The pad owns its source through a unique_ptr, so the test cannot keep hold of the source itself.
// It keeps the shared state instead and changes it between two polls.
class SharedPad final : public TJoystickSource {
public:
    explicit SharedPad(std::shared_ptr<SharedPadState> s) : s_(std::move(s)) {}
    bool Query(TJoystickState& out) override {
        // The state is copied at each query, so a change made by the test is seen at the next
        // poll.
        out = s_->state;
        return true;
    }
    bool Ids(std::uint16_t& m, std::uint16_t& p) override {
        m = 1133;
        p = 49690;
        return true;
    }

private:
    std::shared_ptr<SharedPadState> s_;
};

class CompanionWindowsTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        savedFactory = JoystickSourceFactory();
    }
    // The reverse of SetUp: the base fixture is taken down while the test's factory is still in
    // place, and the saved one is put back last, so no later test finds a fake pad.
    void TearDown() override {
        MainFormTest::TearDown();
        JoystickSourceFactory() = savedFactory;
    }
    TJoystickSourceFactory savedFactory;
};

TEST_F(CompanionWindowsTest, TheOpenersAreRegistered) {
    TMainForm& w = makeWindow();
    for (const char* name : {"Joystick", "FindHome", "POMStatus", "DisplayPosTel", "AltazPIDsettings",
                             "PosAbsGravity", "InterfaceStyle"})
        EXPECT_TRUE(w.WindowOpeners.count(name)) << name;
}

TEST_F(CompanionWindowsTest, DetectJoystickCreatesThePadOrSaysThereIsNone) {
    TMainForm& w = makeWindow();
    // A factory that returns null stands for a computer with no joystick, which must give the
    // message and leave no pad behind.
    JoystickSourceFactory() = []() -> std::unique_ptr<TJoystickSource> { return nullptr; };
    w.MenuDetecterJoystick->trigger();
    EXPECT_EQ(frontMessages, (std::vector<std::string>{"Il n'y a pas de joystick détecté !"}));
    EXPECT_EQ(w.JoystickPad(), nullptr);

    JoystickSourceFactory() = [] { return std::make_unique<StillPad>(); };
    w.MenuDetecterJoystick->trigger();
    auto* pad = qobject_cast<TFormRaquetteJoyStick*>(w.JoystickPad());
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->EnableAction);
    EXPECT_FALSE(w.MenuDetecterJoystick->isEnabled());
    EXPECT_EQ(pad->Mid, 1133);
    // Offline: a press reaches no command thread and nothing fails.
    pad->TimerRaquetteTimer();

    // The motion events switch its actions.
    const std::pair<const char*, bool> events[] = {{"OnStartSlew", false}, {"OnEndSlew", true},
                                                   {"OnEndPark", false},   {"OnUnPark", true},
                                                   {"OnStartPark", false}};
    // The pad starts enabled and every event in this order flips the flag (off, on, off, on, off),
    // so an event that did nothing would be caught at its own step.
    for (const auto& [name, on] : events) {
        w.CompanionWindowsEvent(name);
        EXPECT_EQ(pad->EnableAction, on) << name;
    }
    // A second creation replaces the pad.
    w.CreateJoystickPad();
    EXPECT_NE(w.JoystickPad(), nullptr);
    // No events are processed after the second creation, so the former pad must already have left
    // the window's children when the call returns.
    EXPECT_EQ(w.findChildren<TFormRaquetteJoyStick*>().size(), 1);
}

TEST_F(CompanionWindowsTest, TheStartOfAFindHomeOpensItsWindow) {
    TMainForm& w = makeWindow();
    w.CompanionWindowsEvent("OnStartFindHome");
    auto* form = qobject_cast<TFormFindHome*>(w.FormFindHome.data());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->TimerUpdate->isActive());
    EXPECT_EQ(form->height(), 53);
    // No command thread: the first refresh closes it.
    form->TimerUpdateTimer();
    // The test runs no event loop here, so the deferred deletion has to be delivered by hand; the
    // guarded pointer becomes null only once the form is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.FormFindHome.isNull());
}

TEST_F(CompanionWindowsTest, PositionViewIsCreatedOnceAndGetsTheSite) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Latitude_Rad = 0.7;
        PublishRecords();
    }
    TMainForm& w = makeWindow();
    {
        std::lock_guard g(ProcessRecordsLock());
        // The latitude is written again after construction, so 0.7 rad (about 40.1 degrees) stands
        // at the click whatever building the window did to the records.
        GeneralParameters.Latitude_Rad = 0.7;
        PublishRecords();
    }
    w.ButtonDisplayPos->click();
    auto* view = qobject_cast<TFormDisplayPosTel*>(w.FormDisplayPosTel.data());
    ASSERT_NE(view, nullptr);
    EXPECT_DOUBLE_EQ(view->Latitude, 0.7);
    w.ButtonDisplayPos->click();
    // The same pointer after a second click shows that the open view was reused and not replaced.
    EXPECT_EQ(w.FormDisplayPosTel.data(), view);
    view->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.FormDisplayPosTel.isNull());
    // Offline, the pointing-model status does not open.
    w.ButtonDetailsPOM->click();
    EXPECT_EQ(w.POMStatusWindow(), nullptr);
}

TEST_F(CompanionWindowsTest, ConnectedWindowsReadTheMount) {
    startDrives();
    TMainForm& w = makeWindow();
    connectReady(w);
    // The mount stands still, its place one pixel of the view however long
    // the view's refreshes take (tracking, it crosses into the next one now
    // and then).
    w.AxisThreadRunner->StopSideralMvt();
    // The status alone is not enough: both simulated axes must also report a speed of exactly zero
    // before the mount counts as still.
    ASSERT_TRUE(serveUntil([&] {
        return w.AxisThreadRunner->GlobalStatus.load() == Gstat_Stopped && sim1->axisState(0).velocity == 0.0 &&
               sim2->axisState(0).velocity == 0.0;
    }));
    // A reading taken at rest.
    const auto readAt = [&] {
        Tinfos_Astro_Positionner astro;
        w.AxisThreadRunner->RetrieveInfos_ASTRO(astro);
        return astro.DateUTC;
    };
    // This reading may date from before the stop. Its date serves as a mark, and waiting for a
    // different one ensures that the position used below was read after the axes came to rest.
    const double moving = readAt();
    ASSERT_TRUE(serveUntil([&] { return readAt() != moving; }));
    w.ButtonDetailsPOM->click();
    ASSERT_NE(w.POMStatusWindow(), nullptr);
    w.ButtonPID_AltazSettings->click();
    ASSERT_FALSE(w.FormAltazPIDsettings.isNull());
    w.Menu_Positionnementabsolu->trigger();
    ASSERT_FALSE(w.FormDlgPosAbsGravity.isNull());
    w.ButtonDisplayPos->click();
    auto* view = qobject_cast<TFormDisplayPosTel*>(w.FormDisplayPosTel.data());
    ASSERT_NE(view, nullptr);
    // Refreshing by hand adds the point without waiting for the view's timer.
    view->RefreshView();
    EXPECT_EQ(view->IndexTrail, 1);  // the mount's position joined the trail
    w.POMStatusWindow()->close();
    EXPECT_EQ(w.POMStatusWindow(), nullptr);
    w.WaitDisconnect();
    view->RefreshView();  // the command thread is gone: only the sky
    EXPECT_EQ(view->IndexTrail, 1);
}

TEST_F(CompanionWindowsTest, TheStyleChooserAppliesAndStoresTheStyleChosen) {
    TMainForm& w = makeWindow();
    const int current = InterfaceSkinStyle;
    // Always differs from the current style: 5 gives 6, and anything else gives 5. The later
    // checks therefore cannot pass on an unchanged setting.
    const int chosen = current == 5 ? 6 : 5;
    // The menu action blocks in the modal chooser, so the answer is queued first and runs inside
    // the chooser's own event loop.
    QTimer::singleShot(0, [current, chosen] {
        auto* form = qobject_cast<TFormInterfaceStyle*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->RadioGroupStyles->ItemIndex(), current);
        form->RadioGroupStyles->setItemIndex(chosen);
        form->ButtonOk->click();
    });
    w.MenuModenuit->trigger();
    EXPECT_EQ(InterfaceSkinStyle, chosen);
    // Minus one is also the default for a missing entry, so a style that was never stored cannot
    // equal the 5 or 6 expected.
    std::int32_t stored = -1;
    ReadRegistryInteger("\\Interface\\", "SkinStyle", stored, -1);
    EXPECT_EQ(stored, chosen);
}

TEST_F(CompanionWindowsTest, ThePadMovesTheConnectedMountByHandAndForgetsItWhenItGoes) {
    startDrives();
    auto pad = std::make_shared<SharedPadState>();
    // Installed before connecting, because the connection itself creates the pad. The lambda holds
    // its own share of the state.
    JoystickSourceFactory() = [pad] { return std::make_unique<SharedPad>(pad); };
    TMainForm& w = makeWindow();
    connectReady(w);
    // Created when the mount became ready (that event may follow the end of the start-up).
    ASSERT_TRUE(serveUntil([&] { return w.JoystickPad() != nullptr; }));
    auto* form = qobject_cast<TFormRaquetteJoyStick*>(w.JoystickPad());
    ASSERT_NE(form, nullptr);
    // From here the pad polls only when the test calls it, so each status read below follows from
    // one known stick position.
    form->TimerRaquette->stop();
    const TGlobalStatus before = w.AxisThreadRunner->GlobalStatus.load();
    // The stick is at the end of its 16-bit range, with 32767 as its rest position. One poll
    // starts the manual move, and the poll after the return to rest must bring back the earlier
    // status.
    pad->state.X = 65535;
    form->TimerRaquetteTimer();
    EXPECT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_PaddleActive);
    pad->state.X = 32767;
    form->TimerRaquetteTimer();
    EXPECT_EQ(w.AxisThreadRunner->GlobalStatus.load(), before);
    // Held while the mount disconnects: the pad's later polls reach nothing.
    pad->state.Y = 256;
    form->TimerRaquetteTimer();
    w.WaitDisconnect();
    ASSERT_EQ(w.AxisThreadRunner, nullptr);
    // Letting go after the disconnection would normally end a move, but there is no command thread
    // left to tell. The poll must still put out the direction mark.
    pad->state.Y = 32767;
    form->TimerRaquetteTimer();
    EXPECT_FALSE(form->ShapeTop->IsRed());
}

}  // namespace
}  // namespace zarvik::testing
