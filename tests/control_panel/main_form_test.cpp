// The main window: creation from stored settings, styles, the access
// password and the commands it guards, connecting against simulated drives,
// and closing.
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>

#include <algorithm>

#include "control_panel/log_window/log_events_form.h"
#include "control_panel/common/access_password.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/bright_stars.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "main_form_fixture.h"

namespace zarvik::testing {
namespace {

// ---------------------------------------------------------------------------
// Creation

struct CreateCase {
    // A label for the failure output only; it is passed to SCOPED_TRACE, so a failed check tells
    // which row it came from.
    const char* name;
    TMountType mount;
    bool logging;
    // The empty string means that the program gets no argument at all, not an empty one.
    const char* firstArgument;
    bool debugger;
    // Expected.
    bool raDecErrors, altazErrors, devCaption, engineering, testButton, satellites;
    // The park field's caption follows the mount: hour angle for the German and fork mounts,
    // azimuth for the alt-azimuth one.
    const char* parkCaption;
};

// Each row stores its settings and sets the program arguments before it makes the window, because
// the checks are about what creation alone produces. Nothing is connected here, so the motion
// buttons must be off and no command thread may exist.
TEST_F(MainFormTest, CreationFollowsTheStoredSettingsAndTheDeveloperAccess) {
    // The two kinds of developer access do not open the same things. With "/dev" the title is
    // marked and the test button appears, but the satellite button stays disabled; with the
    // debugger flag the satellite button is enabled, while the title and the test button stay as
    // for a user. The engineering menu shows in both cases.
    const CreateCase cases[] = {
        {"german", Equatorial_GermanMount, true, "", false, true, false, false, false, false, false, "Angle hor."},
        {"fork, no log", Equatorial_ForkMount, false, "", false, true, false, false, false, false, false,
         "Angle hor."},
        {"alt-az", Altaz_Mount, true, "", false, false, true, false, false, false, false, "Azimut"},
        {"/dev", Equatorial_GermanMount, false, "/dev", false, true, false, true, true, true, false, "Angle hor."},
        // The switch is exact: another case is no developer access.
        {"/DEV", Equatorial_GermanMount, false, "/DEV", false, true, false, false, false, false, false,
         "Angle hor."},
        {"debugger", Altaz_Mount, false, "", true, false, true, false, true, false, true, "Azimut"},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRegisteryValue("\\General\\", "MountType", static_cast<std::int32_t>(c.mount));
        WriteRegisteryValue("\\General\\", "LogFile", c.logging);
        WriteRegisteryValue("\\General\\", "LogLevel", std::int32_t{2});
        // The program name is always the first entry, so the row's argument becomes the second
        // one.
        if (*c.firstArgument)
            SetProgramArguments({"Zarvik_ASTRO_ASCOM_control", c.firstArgument});
        else
            SetProgramArguments({"Zarvik_ASTRO_ASCOM_control"});
        TMainForm& w = makeWindow(c.debugger);
        EXPECT_TRUE(w.windowTitle().startsWith(QString::fromUtf8("Zarvik ASTRO - Panneau de contrôle   [")));
        EXPECT_EQ(w.windowTitle().endsWith(QStringLiteral(" !! DEV MODE !!")), c.devCaption);
        EXPECT_EQ(w.DEVmode(), c.devCaption);
        // This test does not show the window, so isVisible() would be false for its children
        // whatever their setup. isHidden() still tells the ones that were hidden themselves, hence
        // the negated form here and below.
        EXPECT_EQ(!w.StaticTextErrRA->isHidden(), c.raDecErrors);
        EXPECT_EQ(!w.StaticTextErrDEC->isHidden(), c.raDecErrors);
        EXPECT_EQ(!w.StaticTextAz_err->isHidden(), c.altazErrors);
        EXPECT_EQ(!w.StaticTextELV_Err->isHidden(), c.altazErrors);
        EXPECT_EQ(w.LabelPark_Hor->text().toStdString(), c.parkCaption);
        // An alt-azimuth mount parks by azimuth, which the panel takes without a sign; the button
        // is left to the mounts parked by hour angle.
        EXPECT_EQ(!w.ButtonSignParkAH->isHidden(), c.mount != Altaz_Mount);
        EXPECT_EQ(w.MenuEngineering->menuAction()->isVisible(), c.engineering);
        EXPECT_EQ(!w.ButtonTest->isHidden(), c.testButton);
        EXPECT_EQ(w.ButtonArt_Satellite_tracking->isEnabled(), c.satellites);
        EXPECT_EQ(w.LogWindow() != nullptr, c.logging);
        EXPECT_EQ(LogWindowExists(), c.logging);
        EXPECT_EQ(w.height(), 560);
        EXPECT_EQ(w.LabelGlobalStatus->text(), QString::fromUtf8("Dépark au démarrage"));
        EXPECT_EQ(w.StatusPanel0->text(), QString::fromUtf8("Dépark au démarrage"));
        EXPECT_EQ(w.LabelStatusAxe1->text(), QString::fromUtf8("Déconnecté"));
        EXPECT_FALSE(w.ButtonSlewto->isEnabled());
        EXPECT_FALSE(w.BitBtnSTOP->isEnabled());
        EXPECT_EQ(w.AxisThreadRunner, nullptr);
        // The window goes before the next row, and its log window must go with it; otherwise a row
        // without logging would find the log window of the row before.
        window.reset();
        EXPECT_FALSE(LogWindowExists());
    }
}

// The combo box index serves as the index into the star table, so the list must hold the table's
// names in the same order, unsorted.
TEST_F(MainFormTest, StarListKeepsTheTableOrderAndTheStartLinesReachTheLogWindow) {
    WriteRegisteryValue("\\General\\", "LogFile", true);
    WriteRegisteryValue("\\General\\", "LogLevel", std::int32_t{3});
    TMainForm& w = makeWindow();
    TTNameStarInfo stars;
    LoadBrightStars(stars);
    // A fatal check, because the loop below reads stars[0] to stars[47].
    ASSERT_EQ(stars.size(), 48u);
    ASSERT_EQ(w.ComboBoxStarList->count(), 48);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(w.ComboBoxStarList->itemText(i).toStdString(), stars[i].Alias);
    EXPECT_EQ(w.ComboBoxStarList->currentIndex(), 0);

    ASSERT_NE(w.LogWindow(), nullptr);
    // The timer's handler is called directly, so the waiting lines reach the window without the
    // test having to wait for a tick.
    w.LogWindow()->TimerLogWriteTimer();
    // Joined into one text, since only the presence of the lines matters, not their order or what
    // else was logged.
    const QString all = w.LogWindow()->Lines().join('\n');
    EXPECT_TRUE(all.contains(QStringLiteral("Démarrage, version ")));
    EXPECT_TRUE(all.contains(QStringLiteral("Log de niveau 3")));
    EXPECT_TRUE(all.contains(QStringLiteral("Construction ")));
}

TEST_F(MainFormTest, StoredPositionIsKeptAndTheLogWindowDocksOnEveryMove) {
    WriteRegisteryValue("\\General\\", "LogFile", true);
    WriteRegisteryValue("\\General\\", "XPos", std::int32_t{40});
    WriteRegisteryValue("\\General\\", "Ypos", std::int32_t{30});
    TMainForm& w = makeWindow();
    EXPECT_EQ(w.pos(), QPoint(40, 30));
    w.show();
    w.move(70, 50);
    QCoreApplication::processEvents();
    // Called once more by hand, so that the geometry read next is the docked one even if the
    // platform delivers the move late.
    w.DockCompanions();
    const QRect me = w.frameGeometry();
    const QRect log = w.LogWindow()->frameGeometry();
    // The log window starts just past the right edge: a main window at 70 with a frame 800 wide
    // puts it at 870. QRect::right() would give 869, which is why left plus width is used.
    EXPECT_EQ(log.left(), me.left() + me.width());
    // Top plus height is the same for both windows, so their lower edges are level whatever the
    // log window's height.
    EXPECT_EQ(log.top(), me.top() + me.height() - log.height());
    // The position goes back to the store when the window goes.
    window.reset();
    // Both the start value and the default are 0 and the stored value was 40, so 70 can only come
    // from a save made after the move.
    std::int32_t x = 0;
    ReadRegistryInteger("\\General\\", "XPos", x, 0);
    EXPECT_EQ(x, 70);
}

TEST_F(MainFormTest, ElevenStylesAreFusionPalettesAndOthersChangeNothing) {
    // Stored before the window is made, since it is the creation that must read the style and
    // apply it.
    WriteRegisteryValue("\\Interface\\", "SkinStyle", std::int32_t{4});
    makeWindow();
    EXPECT_EQ(InterfaceSkinStyle, 4);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(AppliedStyleTextColor(), 0xFFFFFFu);  // a dark "Graphite" style
    // The valid styles run from 0 to kSkinStyleCount - 1, that is 0 to 10; 11 is the first number
    // refused below.
    for (int s = 0; s < kSkinStyleCount; ++s) {
        ASSERT_TRUE(ApplySkinStyle(s)) << s;
        EXPECT_FALSE(SkinStyleName(s).isEmpty());
        // Plain log lines take the text colour of the look in use.
        InterfaceSkinStyle = static_cast<std::uint8_t>(s);
        // StyleTextColor() takes no argument, so the loop sets InterfaceSkinStyle itself before
        // comparing; the two colours must agree for every style, or plain log lines would be drawn
        // in the colour of another look.
        EXPECT_EQ(AppliedStyleTextColor(), StyleTextColor()) << s;
    }
    ApplySkinStyle(3);
    const std::uint32_t before = AppliedStyleTextColor();
    // Besides the first two numbers past the end, 255 is the largest value the stored 8-bit style
    // can hold, and -1 would become 255 if it were narrowed before the range check.
    for (int s : {11, 12, 255, -1}) EXPECT_FALSE(ApplySkinStyle(s)) << s;
    EXPECT_EQ(AppliedStyleTextColor(), before);

    // Chosen in the style dialog: applied and stored.
    window->InterfaceStyleChosen(6);
    // The choice must reach the store at once: the window is still open when the value is read
    // back.
    std::int32_t stored = 0;
    ReadRegistryInteger("\\Interface\\", "SkinStyle", stored, 0);
    EXPECT_EQ(stored, 6);
}

// ---------------------------------------------------------------------------
// Access password

TEST_F(MainFormTest, PasswordIsStoredHashedAndComparedExactly) {
    const std::string hashed = HashAccessPassword("Orion");
    EXPECT_TRUE(IsHashedPassword(hashed));
    EXPECT_EQ(hashed.find("Orion"), std::string::npos);
    // The same password gives two different texts, so two hashes can never be compared for
    // equality; a check has to go through AccessPasswordMatches, which takes the stored text and
    // the typed one.
    EXPECT_NE(hashed, HashAccessPassword("Orion"));  // salted
    EXPECT_TRUE(AccessPasswordMatches(hashed, "Orion"));
    // One near miss for each way of being too lenient: letter case, a trailing blank, an empty
    // answer and a shortened one.
    for (const char* wrong : {"orion", "Orion ", "", "Orio"}) EXPECT_FALSE(AccessPasswordMatches(hashed, wrong)) << wrong;
    // A damaged stored value opens nothing.
    for (const std::string& bad :
         {std::string(kPasswordHashPrefix), std::string(kPasswordHashPrefix) + "x$y$z", hashed.substr(0, hashed.size() - 4)})
        EXPECT_FALSE(AccessPasswordMatches(bad, "Orion")) << bad;
}

// A password stored in clear is replaced by its hash as soon as the window is made, before
// anything is asked. The same word must still open afterwards, or the change of format would lock
// the user out.
TEST_F(MainFormTest, AClearStoredPasswordStillOpensAndEndsHashed) {
    WriteRegisteryValue("\\General\\", "EnablePassword", true);
    WriteRegisteryValue("\\General\\", "Password", "Vega42");
    TMainForm& w = makeWindow();
    std::string stored;
    ReadRegistryString("\\General\\", "Password", stored, "");
    EXPECT_TRUE(IsHashedPassword(stored));
    EXPECT_EQ(stored.find("Vega42"), std::string::npos);
    typedPassword = "Vega42";
    EXPECT_TRUE(w.AskAccessPassword());
    typedPassword = "vega42";
    EXPECT_FALSE(w.AskAccessPassword());
    // The whole list is compared: the right answer must have added no message, and the wrong one
    // exactly one.
    EXPECT_EQ(prompt.messages(), std::vector<std::string>{"Mot de passe invalide !"});
}

struct PasswordCase {
    const char* name;
    bool enabled;
    const char* stored;
    // No value means that the question was cancelled; an empty string means that it was confirmed
    // with nothing typed. The two are different answers when the stored password is empty.
    std::optional<std::string> typed;
    bool granted;
    // Whether the question appears at all; with the password switched off, access is granted
    // without it.
    bool asked;
};

// One window serves all the rows. The password settings are changed in the shared records instead
// of the store, so a new value must count at the next question without a new window.
TEST_F(MainFormTest, PasswordAnswers) {
    const PasswordCase cases[] = {
        {"switched off", false, "Vega42", std::nullopt, true, false},
        {"right", true, "Vega42", "Vega42", true, true},
        {"wrong case", true, "Vega42", "VEGA42", false, true},
        {"cancelled", true, "Vega42", std::nullopt, false, true},
        {"empty stored, empty typed", true, "", "", true, true},
        {"empty stored, cancelled", true, "", std::nullopt, false, true},
    };
    TMainForm& w = makeWindow();
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The records are shared with other threads, so they are changed and published under
            // their lock; the block ends before the question is asked, which frees it.
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.EnablePassWord = c.enabled;
            GeneralParameters.Password = HashAccessPassword(c.stored);
            PublishRecords();
        }
        typedPassword = c.typed;
        passwordQueries = 0;
        // The prompt keeps its messages from one row to the next, so a granted row is checked by
        // the count not having moved.
        const auto before = prompt.messages().size();
        EXPECT_EQ(w.AskAccessPassword(), c.granted);
        EXPECT_EQ(passwordQueries, c.asked ? 1 : 0);
        const auto messages = prompt.messages();
        if (c.granted)
            EXPECT_EQ(messages.size(), before);
        else
            EXPECT_EQ(messages.back(), "Mot de passe invalide !");
    }
}

// Each command is triggered twice, first with the question cancelled and then with the right
// password. A guarded command must ask both times and open only the second time; an unguarded one
// must never ask and must open both times.
TEST_F(MainFormTest, MenuCommandsAskThePasswordWhereTheyMust) {
    WriteRegisteryValue("\\General\\", "EnablePassword", true);
    WriteRegisteryValue("\\General\\", "Password", "Vega42");
    WriteRegisteryValue("\\General\\", "MountType", std::int32_t{Equatorial_GermanMount});
    TMainForm& w = makeWindow();
    struct Command {
        // The key under which the window looks up its opener in WindowOpeners, and the name
        // recorded when that opener runs.
        const char* opener;
        std::function<void()> trigger;
        bool password;
    };
    const Command commands[] = {
        {"SetupForm", [&] { w.Configurationsystme1->trigger(); }, true},
        {"StartupScheme", [&] { w.MenuModededmarragedelamonture->trigger(); }, false},
        {"SetupPOM", [&] { w.Configurationdumodledepointage1->trigger(); }, true},
        {"IPChanger", [&] { w.ChangeradressesIP1->trigger(); }, false},
        {"Joystick", [&] { w.MenuDetecterJoystick->trigger(); }, false},
        {"InterfaceStyle", [&] { w.MenuModenuit->trigger(); }, true},
        {"RandomPointing", [&] { w.Menu_Pointagesalatoires->trigger(); }, true},
        {"PosAbsGravity", [&] { w.Menu_Positionnementabsolu->trigger(); }, false},
        {"ParameterTable", [&] { w.MenuLectureSetup->trigger(); }, false},
        {"Commutation", [&] { w.MenuCommutation->trigger(); }, false},
        {"StatusAxis1", [&] { w.ButtonRA_ALTZ_Status->click(); }, true},
        {"StatusAxis2", [&] { w.ButtonDEC_ELV_Status->click(); }, true},
        {"DisplayPosTel", [&] { w.ButtonDisplayPos->click(); }, false},
        {"AltazPIDsettings", [&] { w.ButtonPID_AltazSettings->click(); }, false},
        {"GermanSettings",
         [&] { QTest::mouseDClick(w.LabelGermanPos, Qt::LeftButton); }, false},
    };
    std::vector<std::string> opened;
    for (const Command& c : commands) {
        const std::string name = c.opener;
        // The openers are replaced by recorders, so no real dialog appears. The name is captured
        // by value because the local variable ends with each turn of the loop, while the opener
        // stays in the window.
        w.WindowOpeners[name] = [&opened, name] { opened.push_back(name); };
    }
    for (const Command& c : commands) {
        SCOPED_TRACE(c.opener);
        for (const bool right : {false, true}) {
            opened.clear();
            passwordQueries = 0;
            typedPassword = right ? std::optional<std::string>("Vega42") : std::nullopt;
            c.trigger();
            EXPECT_EQ(passwordQueries, c.password ? 1 : 0);
            const bool expectOpen = right || !c.password;
            // The exact list is compared, so a command that opened the wrong window, or the right
            // one twice, fails as well.
            EXPECT_EQ(opened, expectOpen ? std::vector<std::string>{c.opener} : std::vector<std::string>{});
        }
    }
    // The pointing-model status opens only while a command thread exists.
    w.WindowOpeners["POMStatus"] = [&opened] { opened.push_back("POMStatus"); };
    // This window was never connected, so neither the button nor the menu entry may reach the
    // opener set just above.
    opened.clear();
    w.ButtonDetailsPOM->click();
    w.Modledepointagevitesse1->trigger();
    EXPECT_TRUE(opened.empty());
}

// ---------------------------------------------------------------------------
// Settings store problems

TEST_F(MainFormTest, AStoreThatCannotBeReadIsToldOnceAndStaysInTheStatusBar) {
    scratch::SettingsDb broken;
    // The file is spoilt before the window is made, so the failure is met while the settings are
    // first read. 8192 letters are no valid store.
    broken.overwrite(std::string(8192, 'x'));
    TMainForm& w = makeWindow();
    EXPECT_FALSE(w.SettingsStoreProblem().empty());
    EXPECT_FALSE(w.StatusSettings->isHidden());
    // One message for the whole creation, although many settings are read; the status bar label
    // then keeps the problem in view.
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_NE(prompt.messages()[0].find("Les réglages ne peuvent pas être enregistrés"), std::string::npos);
    // Closing still saves nothing over the stored file, and asks nothing more.
    EXPECT_TRUE(w.FormCloseQuery() && w.FormClose());
    EXPECT_EQ(prompt.messages().size(), 1u);
    window.reset();
    // Compared only after the window has gone, because its destruction saves the position too, and
    // that must not touch the damaged file either.
    EXPECT_EQ(broken.bytes(), std::string(8192, 'x'));
}

// ---------------------------------------------------------------------------
// Connection against simulated drives

TEST_F(MainFormTest, PanelConnectReachesTheReadyStateAndDisconnects) {
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    EXPECT_EQ(w.Connecter1->text(), QString::fromUtf8("Déconnecter"));
    // Settings stay locked while the drives are in use; the end of the test checks that
    // disconnecting frees them again.
    EXPECT_FALSE(w.MenuConfiguration->isEnabled());
    EXPECT_TRUE(w.TimerMain->isActive());
    EXPECT_EQ(w.TimerMain->interval(), 250);
    EXPECT_EQ(w.GroupBoxAxe1->title(), QStringLiteral("Alpha"));
    EXPECT_EQ(w.GroupBoxAxe2->title(), QStringLiteral("Delta"));
    // A second connect while the thread exists makes no second thread.
    TAxisThreadRunner* first = w.AxisThreadRunner.get();
    // DoConnect returns an error text, and an empty one means no error. Here it must find the
    // thread already there and keep it, so the pointer is compared before and after.
    EXPECT_EQ(w.DoConnect(false), "");
    EXPECT_EQ(w.AxisThreadRunner.get(), first);
    // And a client's connect joins it.
    EXPECT_EQ(w.DoConnect(true), "");
    EXPECT_EQ(w.AxisThreadRunner.get(), first);

    // Tracking: the disconnection is asked; No keeps it.
    w.AxisThreadRunner->GlobalStatus = Gstat_Tracking;
    prompt.scriptAnswers({false});
    w.Connecter1Click();
    EXPECT_TRUE(w.m_Connected());
    ASSERT_EQ(prompt.questions().size(), 1u);
    EXPECT_NE(prompt.questions()[0].find("Voulez vous vraiment vous deconnecter"), std::string::npos);
    // Slewing: refused with the front-most warning.
    w.AxisThreadRunner->GlobalStatus = Gstat_SlewingTo;
    // Refused outright: the box is only a warning, and the question count checked further down
    // shows that nothing was asked.
    w.Connecter1Click();
    ASSERT_EQ(frontMessages.size(), 1u);
    EXPECT_NE(frontMessages[0].find("attendez la fin de ces mouvements"), std::string::npos);
    // Parked: no question.
    w.AxisThreadRunner->GlobalStatus = Gstat_Parked;
    w.Connecter1Click();
    EXPECT_EQ(w.AxisThreadRunner, nullptr);
    EXPECT_FALSE(w.m_Connected());
    // Still the one question asked while tracking; neither the slewing nor the parked state added
    // another.
    EXPECT_EQ(prompt.questions().size(), 1u);
    EXPECT_EQ(w.Connecter1->text(), QStringLiteral("Connecter"));
    EXPECT_TRUE(w.MenuConfiguration->isEnabled());
    EXPECT_FALSE(w.TimerMain->isActive());
    EXPECT_EQ(w.CurrentGlobalStatus(), Gstat_OFFLINE);
}

// A connect from the panel does not wait for the drives. It returns without an error even though
// the second drive is missing, and the failure arrives later, when the thread ends.
TEST_F(MainFormTest, PanelConnectWithoutTheSecondDriveLeavesNoThread) {
    TMainForm& w = makeWindow();
    startDrives(false);
    ASSERT_EQ(w.DoConnect(false), "");
    // The thread ends by itself; its end notice frees it and shows its text.
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner == nullptr; }));
    EXPECT_FALSE(w.m_Connected());
    EXPECT_EQ(w.CurrentGlobalStatus(), Gstat_OFFLINE);
    // The box names the axis that failed, and it is shown once.
    ASSERT_EQ(frontMessages.size(), 1u);
    EXPECT_NE(frontMessages[0].find("Delta"), std::string::npos) << frontMessages[0];
    // The settings that made it fail can be changed and the connect tried again.
    EXPECT_TRUE(w.MenuConfiguration->isEnabled());
    EXPECT_TRUE(w.Connecter1->isEnabled());
    EXPECT_EQ(w.LabelStatusAxe2->text(), QString::fromUtf8("Erreur de connexion !"));
}

// Unlike the panel's connect, a client's waits for the outcome: the error comes back as the return
// value, no box is shown, and the failed thread is already gone when the call returns.
TEST_F(MainFormTest, ClientConnectReturnsTheErrorAndASecondStartsAfresh) {
    TMainForm& w = makeWindow();
    startDrives(false);
    const std::string error = w.DoConnect(true);
    EXPECT_NE(error.find("Delta"), std::string::npos) << error;
    EXPECT_EQ(w.AxisThreadRunner, nullptr);
    EXPECT_FALSE(w.m_Connected());
    EXPECT_TRUE(frontMessages.empty());  // returned, not shown
    EXPECT_TRUE(w.Connecter1->isEnabled());

    // The second drive is back (a new one, at a new address): a fresh thread connects.
    sim::SimulatedDrive again{sim::SimulatedDrive::Options{}};
    again.start();
    {
        // A drive object of the test's own prepares the new simulated drive: it connects, marks
        // the phasing as established and closes its connection again. Only then is the address
        // published, so the window's thread meets a drive that is ready and free.
        TIONModuleDrive d;
        const THardware_Parameters hw = SimulatedAxisSettings(again.endpoint());
        d.SetAxisNum(nAxis1);
        d.SetAxisSettings(hw.CurrentLoopParam, hw.PositionLoopPID, hw.CommutParameters, hw.ParamsMiscION, "x");
        d.InitializeION(Interf_ETH_ION, hw.IPStr, 0, "x", ForceReset, nullptr);
        d.Module().SetPhasing_as_Established();
        d.CloseAllComs();
        std::lock_guard g(ProcessRecordsLock());
        HardwareParametersAxis2.IPStr = again.endpoint();
        PublishRecords();
    }
    EXPECT_EQ(w.DoConnect(true), "");
    ASSERT_NE(w.AxisThreadRunner, nullptr);
    EXPECT_TRUE(w.m_Connected());
    // A client leaving a stopped mount disconnects it.
    w.AxisThreadRunner->GlobalStatus = Gstat_Stopped;
    w.DoDisConnect_ASCOM_Client();
    EXPECT_EQ(w.AxisThreadRunner, nullptr);
    // The window belongs to the fixture and would outlive the local drive, so it is destroyed
    // while the drive still answers.
    window.reset();
    again.stop();
}

TEST_F(MainFormTest, ClientConnectWaitIsBoundedAndLeavesNoThread) {
    startDrives();
    // The window is built directly instead of through makeWindow, because the start limit and the
    // drive factory must be in its hooks from the beginning.
    TMainFormHooks hooks;
    hooks.MessageFront = [this](const std::string& text) { frontMessages.push_back(text); };
    hooks.StartupLimit = std::chrono::milliseconds(200);
    // A drive that takes far longer than the bound to come up.
    hooks.DriveFactory = [](int) -> std::unique_ptr<TAxisDrive> {
        // Four times the 200 ms limit, so the wait runs out while the first drive is still being
        // made.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        return std::make_unique<TIONModuleDrive>();
    };
    window = std::make_unique<TMainForm>(std::move(hooks));
    const auto start = std::chrono::steady_clock::now();
    const std::string error = window->DoConnect(true);
    EXPECT_NE(error.find("temps imparti"), std::string::npos) << error;
    EXPECT_EQ(window->AxisThreadRunner, nullptr);
    EXPECT_FALSE(window->m_Connected());
    // A loose bound on purpose: a factory call that is already sleeping cannot be cut short, and a
    // loaded machine adds its own delays. It only proves that the call does not hang.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

TEST_F(MainFormTest, AxisSettingsNoDriveCanRunWithStartNothing) {
    TMainForm& w = makeWindow();
    {
        std::lock_guard g(ProcessRecordsLock());
        // Zero steps per turn leaves no usable scale between steps and angles. No drive is started
        // in this test, so the message about the settings shows that they are checked before any
        // connection is tried.
        HardwareParametersAxis2.ParamsMiscION.NbStepsPerTour = 0;
        PublishRecords();
    }
    const std::string error = w.DoConnect(true);
    EXPECT_NE(error.find("Réglages des axes invalides"), std::string::npos) << error;
    EXPECT_EQ(w.AxisThreadRunner, nullptr);
    // The connect button and the settings menu stay usable, so the value can be corrected and the
    // connect tried again.
    EXPECT_TRUE(w.Connecter1->isEnabled());
    EXPECT_TRUE(w.MenuConfiguration->isEnabled());
}

// ---------------------------------------------------------------------------
// Closing

struct CloseCase {
    const char* name;
    // The number of clients attached at the moment of closing.
    std::uint16_t clients;
    std::optional<TGlobalStatus> state;  // none: not connected
    bool dev, debugger;
    // The answers given to the questions in turn; an empty list goes with a row that expects no
    // question.
    std::vector<bool> answers;
    // Expected.
    bool closes;
    int questions;
    const char* message;  // part of the one error box, or ""
    // Whether the speed typed in the field, 25.5, has replaced the stored 10.0.
    bool saved;
    bool stillConnected;
};

TEST_F(MainFormTest, CloseCases) {
    // Closing and saving are separate results. A refused close may already have saved ("tracking,
    // No"), and an accepted one may save nothing ("clients, Yes, connected"). In that last row the
    // clients' question is the only one, though the mount is tracking; with "/dev" the tracking
    // question is left out.
    const CloseCase cases[] = {
        {"offline", 0, std::nullopt, false, false, {}, true, 0, "", true, false},
        {"client, No", 1, std::nullopt, false, false, {false}, false, 1, "", false, false},
        {"clients, Yes, connected", 2, Gstat_Tracking, false, false, {true}, true, 1, "", false, false},
        {"slewing", 0, Gstat_SlewingTo, false, false, {}, false, 0, "lors des opérations de pointage", false, true},
        {"parking under a debugger", 0, Gstat_ParkingTo, false, true, {}, false, 0, "attendez la fin", true, true},
        {"parked", 0, Gstat_Parked, false, false, {}, true, 0, "", true, false},
        {"stopped", 0, Gstat_Stopped, false, false, {}, true, 0, "", true, false},
        {"tracking, Yes", 0, Gstat_Tracking, false, false, {true}, true, 1, "", true, false},
        {"tracking, No", 0, Gstat_Tracking, false, false, {false}, false, 1, "Parquez / ou stopper", true, true},
        {"tracking, /dev", 0, Gstat_Tracking, true, false, {}, true, 0, "", true, false},
    };
    // The mount brought into a state the close must look at. A slew or a park
    // is a real move (45° of declination, seconds at the test axes' speed): a
    // status only written over tracking axes is set back to tracking by the
    // end-of-move watcher at its next tick, which a loaded machine can let
    // come before the close.
    auto putInState = [&](TMainForm& w, TGlobalStatus state) {
        TAxisThreadRunner& r = *w.AxisThreadRunner;
        // States without motion can simply be written; only a slew or a park needs a real move
        // behind it.
        if (state != Gstat_SlewingTo && state != Gstat_ParkingTo) {
            r.GlobalStatus = state;
            return;
        }
        Tinfos_Astro_Positionner astro;
        r.RetrieveInfos_ASTRO(astro);
        // The move of 0.8 rad goes towards the equator and past it if need be, so the target stays
        // a valid declination: 1.2 becomes 0.4, and -0.5 becomes 0.3. A fixed direction could run
        // beyond the pole.
        const double dec = astro.Delta_Apparent > 0 ? astro.Delta_Apparent - 0.8 : astro.Delta_Apparent + 0.8;
        if (state == Gstat_SlewingTo)
            r.MoveTo(astro.Alpha_Apparent, dec);
        else
            r.ParkTo(astro.AngleHor, dec);
        // The command thread takes up the move in its own time, so the close must not be tried
        // before the state is really there.
        ASSERT_TRUE(serveUntil([&] { return r.GlobalStatus.load() == state; }));
    };
    bool drivesStarted = false;
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetProgramArguments(c.dev ? std::vector<std::string>{"Zarvik_ASTRO_ASCOM_control", "/dev"}
                                  : std::vector<std::string>{"Zarvik_ASTRO_ASCOM_control"});
        // Put back for each row, because the row before may have saved 25.5.
        WriteRegisteryValue("\\General\\", "RA_Speed", 10.0);
        TMainForm& w = makeWindow(c.debugger);
        if (c.state) {
            // The simulated drives are started once, at the first row that needs them, and serve
            // the later rows; the window and its command thread are made anew each time.
            if (!drivesStarted) startDrives();
            drivesStarted = true;
            connectReady(w);
            putInState(w, *c.state);
        }
        clients = c.clients;
        // Counts are taken after connecting, so that only what the close itself asks or tells is
        // measured.
        const auto questionsBefore = prompt.questions().size();
        const auto messagesBefore = prompt.messages().size();
        for (bool a : c.answers) prompt.scriptAnswers({a});
        w.NumberEditRAappSpeed->setText(QStringLiteral("25.5"));
        w.show();
        // close() returns whether the close event was accepted, so this goes the same way as a
        // click on the window's close button.
        const bool closed = w.close();
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(static_cast<int>(prompt.questions().size() - questionsBefore), c.questions);
        const auto messages = prompt.messages();
        if (*c.message) {
            ASSERT_EQ(messages.size(), messagesBefore + 1);
            EXPECT_NE(messages.back().find(c.message), std::string::npos) << messages.back();
        } else {
            EXPECT_EQ(messages.size(), messagesBefore);
        }
        double stored = 0;
        ReadRegistryFloat("\\General\\", "RA_Speed", stored, 0);
        EXPECT_DOUBLE_EQ(stored, c.saved ? 25.5 : 10.0);
        EXPECT_EQ(w.m_Connected(), c.stillConnected);
        EXPECT_EQ(w.AxisThreadRunner != nullptr, c.stillConnected);
        // Cleared before the window is destroyed, so that no client is left for the next row.
        clients = 0;
        window.reset();
    }
}

TEST_F(MainFormTest, MalformedFieldsKeepTheStoredValuesWhenTheWindowSaves) {
    WriteRegisteryValue("\\General\\", "RA_Speed", 12.0);
    WriteRegisteryValue("\\General\\", "DEC_Speed", -3.0);
    WriteRegisteryValue("\\Park\\", "AHpark", 0.5);
    WriteRegisteryValue("\\Park\\", "DECpark", 0.25);
    TMainForm& w = makeWindow();
    w.NumberEditRAappSpeed->setText(QStringLiteral("12,x"));
    w.NumberEditAH_Park_MM->setText(QStringLiteral("abc"));
    EXPECT_TRUE(w.FormClose());
    double ra = 0, dec = 0, ah = 0, decPark = 0;
    ReadRegistryFloat("\\General\\", "RA_Speed", ra, 0);
    ReadRegistryFloat("\\General\\", "DEC_Speed", dec, 0);
    ReadRegistryFloat("\\Park\\", "AHpark", ah, 0);
    ReadRegistryFloat("\\Park\\", "DECpark", decPark, 0);
    EXPECT_DOUBLE_EQ(ra, 12.0);
    // The fields left alone must also survive the save unchanged, including the sign of a negative
    // speed.
    EXPECT_DOUBLE_EQ(dec, -3.0);
    EXPECT_DOUBLE_EQ(ah, 0.5);
    EXPECT_DOUBLE_EQ(decPark, 0.25);
}

TEST_F(MainFormTest, ParkFieldsOfAnAltAzimuthMountAreSavedAsAzimuthAndElevation) {
    WriteRegisteryValue("\\General\\", "MountType", std::int32_t{Altaz_Mount});
    WriteRegisteryValue("\\Park\\", "AHpark", 0.5);
    TMainForm& w = makeWindow();
    // The hour-angle fields hold the azimuth in degrees and minutes for this mount: 200 and 30
    // make 200.5°, stored in radians as about 3.499.
    w.NumberEditAH_Park_HH->setText(QStringLiteral("200"));
    w.NumberEditAH_Park_MM->setText(QStringLiteral("30"));
    w.NumberEditDeCpark_DD->setText(QStringLiteral("20"));
    w.NumberEditDeCpark_MM->setText(QStringLiteral("0"));
    EXPECT_TRUE(w.FormClose());
    double az = 0, elv = 0, ah = 0;
    ReadRegistryFloat("\\Park\\", "AZpark", az, 0);
    ReadRegistryFloat("\\Park\\", "ELVpark", elv, 0);
    ReadRegistryFloat("\\Park\\", "AHpark", ah, 0);
    EXPECT_NEAR(az, 200.5 * kDegToRad, 1e-12);
    EXPECT_NEAR(elv, 20.0 * kDegToRad, 1e-12);
    // The hour-angle park position has a key of its own and must not be overwritten by an azimuth;
    // it is still there if the mount type is changed back.
    EXPECT_DOUBLE_EQ(ah, 0.5);
}


// The display switches change captions and hints, by the user's click.
TEST_F(MainFormTest, TheEquinoxAndRateFormatSwitchesChangeTheirCaptions) {
    TMainForm& w = makeWindow();
    w.show();
    // Mouse events need a window that is laid out and on screen, so the test waits for it before
    // the first click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.StaticTextRAdisplay->text(), QStringLiteral(" ALPHA (app.)"));
    EXPECT_EQ(w.StaticTextDecDisplay->text(), QStringLiteral(" DELTA (app.)"));
    // The captions are not the read-outs.
    EXPECT_NE(w.StaticTextRAdisplay, w.StaticTextRA);
    EXPECT_NE(w.StaticTextDecDisplay, w.StaticTextDEC);
    // The click goes near the left edge, on the box itself. By default QTest clicks the middle of
    // the widget, which may lie beyond the text, where a check box does not react.
    QTest::mouseClick(w.CheckBox2000, Qt::LeftButton, {}, QPoint(6, w.CheckBox2000->height() / 2));
    ASSERT_TRUE(w.CheckBox2000->isChecked());
    EXPECT_EQ(w.StaticTextRAdisplay->text(), QStringLiteral(" ALPHA (2000)"));
    EXPECT_EQ(w.StaticTextDecDisplay->text(), QStringLiteral(" DELTA (2000)"));
    QTest::mouseClick(w.CheckBox2000, Qt::LeftButton, {}, QPoint(6, w.CheckBox2000->height() / 2));
    EXPECT_EQ(w.StaticTextRAdisplay->text(), QStringLiteral(" ALPHA (app.)"));

    const QString east = QString::fromUtf8("Positif = aller vers l'EST (RA croissants)");
    const QString north = QString::fromUtf8("Positif = aller vers le NORD (DEC croissants)");
    EXPECT_EQ(w.StaticText16->text(), QStringLiteral(" Direction ALPHA"));
    EXPECT_EQ(w.StaticText17->text(), QStringLiteral(" Direction DELTA"));
    EXPECT_EQ(w.StaticText16->toolTip(), east);
    EXPECT_EQ(w.StaticText17->toolTip(), north);
    // With the second format the same two fields take a total rate and a position angle instead of
    // one rate for each axis. The hints about east and north would then be wrong, so they must be
    // empty, and come back with the first format.
    QRadioButton* speedPA = w.RadioGroupFormatSpeed->Item(1);
    QTest::mouseClick(speedPA, Qt::LeftButton, {}, QPoint(6, speedPA->height() / 2));
    ASSERT_EQ(w.RadioGroupFormatSpeed->ItemIndex(), 1);
    EXPECT_EQ(w.StaticText16->text(), QStringLiteral("Arsec/min"));
    EXPECT_EQ(w.StaticText17->text(), QString::fromUtf8("Angle P.A (°)"));
    EXPECT_TRUE(w.StaticText16->toolTip().isEmpty());
    EXPECT_TRUE(w.StaticText17->toolTip().isEmpty());
    QRadioButton* raDec = w.RadioGroupFormatSpeed->Item(0);
    QTest::mouseClick(raDec, Qt::LeftButton, {}, QPoint(6, raDec->height() / 2));
    EXPECT_EQ(w.StaticText16->text(), QStringLiteral(" Direction ALPHA"));
    EXPECT_EQ(w.StaticText16->toolTip(), east);
    EXPECT_EQ(w.StaticText17->toolTip(), north);
}


// Following an object's rate shows its read-outs, captioned, in a place of
// their own: nothing of the panels' rows lies under them.
TEST_F(MainFormTest, TheObjectReadoutsHaveTheirOwnPlace) {
    TMainForm& w = makeWindow();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_FALSE(w.GroupBoxObject->isVisible());
    EXPECT_EQ(w.height(), 560);
    w.ShowObjectReadouts(true);
    // Lets the layout settle before any position is read; the rectangles would otherwise be those
    // from before the read-outs appeared.
    QCoreApplication::processEvents();
    const QList<QLabel*> readouts = {w.StaticTextRAobj,        w.StaticTextRAObjC,       w.StaticTextDECObjC,
                                     w.StaticTextDecObj,       w.StaticTextErrorPosRAobj, w.StaticTextErrorPosDECobj,
                                     w.StaticTextErrPos,       w.StaticTextRAspeedObj,   w.StaticTextRASpeedObjC,
                                     w.StaticTextDECSpeedObjC, w.StaticTextDECspeedObj,  w.StaticTextlspeedObjRA,
                                     w.StaticTextlspeedObjDEC, w.StaticTextObjName};
    QWidget* central = w.centralWidget();
    // The labels sit in different parent widgets, so their own positions cannot be compared; each
    // rectangle is first brought into the central widget's coordinates.
    auto place = [central](QWidget* l) { return QRect(l->mapTo(central, QPoint(0, 0)), l->size()); };
    for (QLabel* r : readouts) {
        SCOPED_TRACE(r->objectName().toStdString());
        EXPECT_TRUE(r->isVisible());
        EXPECT_TRUE(central->rect().contains(place(r)));
        // findChildren goes down through nested group boxes, so labels of the other panels are
        // compared too. Hidden labels and the read-outs themselves are passed over.
        for (QLabel* other : central->findChildren<QLabel*>())
            if (!readouts.contains(other) && other->isVisible()) {
                EXPECT_FALSE(place(r).intersects(place(other))) << other->objectName().toStdString();
            }
    }
    // Trimmed because captions may be padded with blanks, and a caption of blanks alone would
    // still look empty.
    for (QLabel* caption : {w.StaticTextRAobj, w.StaticTextDecObj, w.StaticTextErrPos, w.StaticTextRAspeedObj,
                            w.StaticTextDECspeedObj})
        EXPECT_FALSE(caption->text().trimmed().isEmpty());
    // The window grows to make room instead of squeezing the panels, and must return to exactly
    // 560 when the read-outs are hidden.
    EXPECT_GT(w.height(), 560);
    w.ShowObjectReadouts(false);
    EXPECT_FALSE(w.GroupBoxObject->isVisible());
    EXPECT_EQ(w.height(), 560);
}

}  // namespace
}  // namespace zarvik::testing
