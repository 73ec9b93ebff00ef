// The English module: a window shown in English shows no French text, the
// lower layers' messages follow the interface language, and the dialogs'
// standard buttons speak the interface language (Qt's own captions are
// English whatever the language).
#include <QTranslator>

#include "control_panel/dialogs/ip_changer_network.h"
#include "control_panel/dialogs/setup_startup_mount.h"
#include "main_form_fixture.h"
#include "tests/control_panel_screens/french_texts.h"

namespace zarvik {
namespace {

// The English module installed for one test.
class English {
public:
    English() {
        loaded = translator.load(QStringLiteral(ZARVIK_ENGLISH_MODULE), QString(), QString(), QStringLiteral(""));
        QCoreApplication::installTranslator(&translator);
    }
    ~English() { QCoreApplication::removeTranslator(&translator); }
    bool loaded = false;

private:
    QTranslator translator;
};

void ExpectNoFrench(QWidget* window) {
    static const QSet<QString> french = testing::FrenchSources(
        QStringLiteral(ZARVIK_SOURCE_DIR "/control_panel/translations/Zarvik_ASTRO_ASCOM_control_en.ts"));
    ASSERT_GT(french.size(), 500);
    EXPECT_EQ(testing::FrenchTextsShown(window, french), std::vector<std::string>{});
}

using EnglishModuleTest = testing::MainFormTest;

TEST_F(EnglishModuleTest, ConnectedMainWindowShowsNoFrench) {
    English english;
    ASSERT_TRUE(english.loaded);
    startDrives();
    TMainForm& w = makeWindow();
    connectReady(w);
    // A refresh of the read-outs (mount state, pointing model, side of pier).
    ASSERT_TRUE(serveUntil([&] { return w.LabelPOMstatus->text().size() > 1; }));
    EXPECT_EQ(w.LabelPOMstatus->text().toStdString(), "Pointing model inactive, + rates");
    EXPECT_EQ(w.SpeedButtonOuest->text().toStdString(), "W");
    EXPECT_EQ(w.SpeedButtonEst->text().toStdString(), "E");
    ExpectNoFrench(&w);
    w.ApplyEventControls("OnEndPark");
    EXPECT_EQ(w.ButtonPark->text().toStdString(), "Unpark mount");
    w.ApplyEventControls("OnUnPark");
    EXPECT_EQ(w.ButtonPark->text().toStdString(), "Park the mount");
    ExpectNoFrench(&w);
}

// A drive fault told in English: the restart question, the fatal end and the
// forced start-up mode (the logs keep their French).
TEST_F(EnglishModuleTest, DriveFaultMessagesAreEnglish) {
    English english;
    ASSERT_TRUE(english.loaded);
    TMainForm& w = makeWindow();
    startDrives();
    connectReady(w);
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.AbsAccelePosParams.Enabled = true;
        GeneralParameters.RestartAutoError = true;
        GeneralParameters.NbreAttemptErrorMx = 0;
        GeneralParameters.AutoDisableMessage = true;
    }
    restartAnswer = false;
    TAxisInfosData calm, faulty;
    faulty.EventStatus.MotionError = true;
    w.CheckAxisFaults(calm, faulty);
    QCoreApplication::processEvents();
    ASSERT_EQ(restartQuestions.size(), 1u);
    EXPECT_EQ(restartQuestions[0].rfind("An error occurred (", 0), 0u) << restartQuestions[0];
    EXPECT_NE(restartQuestions[0].find("the allowed trajectory error was exceeded"), std::string::npos);
    EXPECT_TRUE(restartQuestions[0].ends_with(" - Automatic restart in 10s...")) << restartQuestions[0];
    TAxisInfosData hot;
    hot.EventStatus.OvertemperatureFault = true;
    w.CheckAxisFaults(hot, calm);
    QCoreApplication::processEvents();
    ASSERT_EQ(frontMessages.size(), 2u);
    EXPECT_EQ(frontMessages[0].rfind("A fatal error occurred (", 0), 0u) << frontMessages[0];
    EXPECT_NE(frontMessages[0].find("over-temperature fault!"), std::string::npos) << frontMessages[0];
    EXPECT_EQ(frontMessages[1], "The next start-up mode has been forced to \"auto-recovery\"!");
}

TEST_F(EnglishModuleTest, NetworkSetUpMessagesFollowTheLanguage) {
    TIPChangerTexts t;
    t.PC = "192.168.0.5";
    t.Mask = "255.255.255.0";
    t.Change[1] = true;
    t.Before[1] = "192.168.1.20";
    t.After[1] = "192.168.0.12";
    t.Before[0] = "192.168.0.30";
    t.After[0] = "192.168.0.11";
    EXPECT_FALSE(ValidateIPChangerTexts(t));
    t.Change[1] = false;
    EXPECT_TRUE(ValidateIPChangerTexts(t));
    {
        English english;
        t.Change[1] = true;
        EXPECT_FALSE(ValidateIPChangerTexts(t));
        t.Change[1] = false;
        EXPECT_TRUE(ValidateIPChangerTexts(t));
    }
    EXPECT_EQ(prompt.messages(),
              (std::vector<std::string>{
                  "L'adresse du PC (192.168.0.5) n'est pas sur le même sous réseau que 192.168.1.20 !",
                  "Attention ! Aucun changement d'addresses ne sera effectué !",
                  "The PC's address (192.168.0.5) is not on the same subnet as 192.168.1.20!",
                  "Warning! No address will be changed!"}));
}

TEST_F(EnglishModuleTest, StandardButtonsSpeakTheInterfaceLanguage) {
    {
        TFormSetupStartupMount french(Equatorial_GermanMount);
        EXPECT_EQ(french.ButtonOK->text().toStdString(), "OK");
        EXPECT_EQ(french.ButtonCancel->text().toStdString(), "Annuler");
    }
    English english;
    TFormSetupStartupMount d(Equatorial_GermanMount);
    EXPECT_EQ(d.ButtonCancel->text().toStdString(), "Cancel");
    ExpectNoFrench(&d);
}

}  // namespace
}  // namespace zarvik
