// The English module: a window shown in English shows no French text, the
// lower layers' messages follow the interface language, and the dialogs'
// standard buttons speak the interface language (Qt's own captions are
// English whatever the language).
#include <QTest>
#include <QTranslator>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "axis_control/axis/axis_single.h"
#include "axis_control/axis/ion_module_drive.h"
#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/order_rules.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "control_panel/dialogs/calibration_dialogs.h"
#include "control_panel/dialogs/ip_changer_network.h"
#include "control_panel/dialogs/random_pointing.h"
#include "control_panel/position_view/display_pos_tel.h"
#include "control_panel/dialogs/setup_startup_mount.h"
#include "control_panel/main_window/main_ascom_host.h"
#include "main_form_fixture.h"
#include "moving_targets/minor_bodies/minor_body_catalogues.h"
#include "moving_targets/minor_bodies/mpc_fixture.h"
#include "moving_targets/qt/programming_periods_xml.h"
#include "platform/ui_text.h"
#include "tests/control_panel_screens/french_texts.h"
#include "tests/support/sped_up_sleep.h"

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
    EXPECT_EQ(w.ButtonPark->text().toStdString(), "Park mount");
    ExpectNoFrench(&w);
}

// An alt-azimuth mount's axes are titled in English ("Azimut" was shown).
TEST_F(EnglishModuleTest, AnAltazWindowTitlesItsAxesInEnglish) {
    English english;
    ASSERT_TRUE(english.loaded);
    WriteRegisteryValue("\\General\\", "MountType", std::int32_t{Altaz_Mount});
    TMainForm& w = makeWindow();
    startDrives();
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Altaz_Mount;
        PublishRecords();
    }
    connectReady(w);
    EXPECT_EQ(w.GroupBoxAxe1->title().toStdString(), "Azimuth");
    EXPECT_EQ(w.GroupBoxAxe2->title().toStdString(), "Elevation");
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
        PublishRecords();
    }
    restartAnswer = false;
    TAxisInfosData calm, faulty;
    faulty.EventStatus.MotionError = true;
    w.CheckAxisFaults(calm, faulty);
    QCoreApplication::processEvents();
    ASSERT_EQ(restartQuestions.size(), 1u);
    EXPECT_EQ(restartQuestions[0].rfind("An error occurred (Delta axis)", 0), 0u) << restartQuestions[0];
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

// West is "W" in English in the position view's sky and in the side-of-pier
// picture: each drawing differs from the French one, whose letter is "O".
TEST_F(EnglishModuleTest, WestIsDrawnInTheInterfaceLanguage) {
    const auto sky = [] {
        TFormDisplayPosTel v;
        v.Timer->stop();
        v.resize(400, 400);
        v.InitParamImage();
        v.RefreshView();
        return v.Picture().copy();
    };
    const auto zenith = [] {
        TFormDLGCoteTube d;
        d.Latitude = 0.8;
        d.SetSide(WestSideOfPier);
        return d.ImageZenith->pixmap().toImage();
    };
    const QImage frenchSky = sky(), frenchZenith = zenith();
    ASSERT_FALSE(frenchSky.isNull());
    ASSERT_FALSE(frenchZenith.isNull());
    EXPECT_EQ(sky(), frenchSky) << "the same drawing twice";
    English english;
    ASSERT_TRUE(english.loaded);
    EXPECT_NE(sky(), frenchSky);
    EXPECT_NE(zenith(), frenchZenith);
}

// The command thread's questions and error boxes, and the minor-body search,
// are shown in the interface language; their logs keep the French.
TEST_F(EnglishModuleTest, CoreQuestionsAndBoxesFollowTheLanguage) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("zarvik_english_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        minor_test::AsterFields ceres;
        ceres.number = "00001";
        ceres.readable = "(1)";
        ceres.name = "Ceres";
        std::ofstream(folder / kAsteroidCatalogueFile) << "MPCORB\n\n----------\n"
                                                        << minor_test::AsterRecord(ceres) << "\n";
    }
    const auto search = [&] {
        MinorBodyCatalogues catalogues(folder.string() + "/", [] { return true; });
        catalogues.IndexCatalogues();
        std::ofstream(folder / kCometCatalogueFile) << minor_test::CometLine({}) << "\n";
        EXPECT_TRUE(catalogues.IndexCatalogues());
        prompt.scriptAnswers({false});
        const TMinorBodySearchResult found = catalogues.Search("ceres");
        prompt.scriptAnswers({true});
        const TMinorBodySearchResult gone = catalogues.Search("ceres");
        fs::remove(folder / kCometCatalogueFile);
        return std::vector<std::string>{prompt.messages().back(), prompt.questions().back(), found.Status,
                                        gone.Status};
    };
    const auto core = [] {
        return std::vector<std::string>{
            TAxisThreadRunner::ShownText("Erreur, ne peut démarrer, la configuration de démarrage est invalide !\n"
                                         "Position de parking non valide : parking refusé !\n"
                                         "Coordonnées de pointage non valides : pointage refusé !"),
            platform::uiFormat(TAxisThreadRunner::kRunnerTexts,
                               "Mouvement non terminé dans le temps prévu (%1 s) : les deux axes sont arrêtés !",
                               {"12"})};
    };
    const std::string missing = (folder / kCometCatalogueFile).string();
    EXPECT_EQ(search(), (std::vector<std::string>{"Fichier non trouvé : " + missing + " !",
                                                  "Objet demandé CERES , a été trouvé CERES, continuer la recherche ?",
                                                  "Trouvé : CERES", "Non trouvé !"}));
    EXPECT_EQ(core()[1], "Mouvement non terminé dans le temps prévu (12 s) : les deux axes sont arrêtés !");
    {
        English english;
        ASSERT_TRUE(english.loaded);
        EXPECT_EQ(search(), (std::vector<std::string>{"File not found: " + missing + "!",
                                                      "Object asked for: CERES, found: CERES, continue the search?",
                                                      "Found: CERES", "Not found!"}));
        EXPECT_EQ(core(), (std::vector<std::string>{
                              "Error, cannot start, the start-up configuration is invalid!\n"
                              "Invalid park position: park refused!\n"
                              "Invalid slew coordinates: slew refused!",
                              "Move not finished within the expected time (12 s): both axes are stopped!"}));
    }
    fs::remove_all(folder);
}

// The command thread's refusals reach the operator's box in the interface
// language, a row of the order table as well as a refusal built with its
// figures; the clients and the log keep the French.
TEST_F(EnglishModuleTest, RefusalsOfTheCommandThreadAreEnglish) {
    English english;
    ASSERT_TRUE(english.loaded);
    startDrives();
    TMainForm& w = makeWindow();
    connectReady(w);
    TAxisThreadRunner& r = *w.AxisThreadRunner;
    const auto refusalShown = [&](const std::function<void()>& order) {
        const std::size_t before = prompt.messages().size();
        order();
        EXPECT_TRUE(serveUntil([&] { return prompt.messages().size() > before; }));
        return prompt.messages().size() > before ? prompt.messages().back() : std::string();
    };
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = true;
        GeneralParameters.ELEV_Min_rad = 89.5 * kDegToRad;
        PublishRecords();
    }
    const std::string low = refusalShown([&] { r.MoveTo(0.0, -1.2); });
    const std::regex englishText(R"(The requested slew position is below the elevation limit \(-?[0-9.]+°<89\.5°\)!)");
    EXPECT_TRUE(std::regex_match(low, englishText)) << low;
    EXPECT_EQ(r.NonFatalMessage().rfind("La coordonnée de pointage sollicité est en dessous de la hauteur limite (", 0),
              0u)
        << r.NonFatalMessage();
    // A parked mount: the table refuses the slew.
    r.GlobalStatus = Gstat_Parked;
    EXPECT_EQ(refusalShown([&] { r.MoveTo(0.0, 0.5); }), "Mount parked: only unparking is allowed!");
    EXPECT_EQ(r.NonFatalMessage(), "Monture parquée : seul le déparking est permis !");
    TGlobalStatus parked = Gstat_Parked;
    r.GlobalStatus.compare_exchange_strong(parked, Gstat_Tracking);
}

// What a connection attempt answers and shows speaks the interface language:
// settings no drive can run with (the panel's box and a client's answer),
// and a client's connect held beyond its bound while the start-up goes on.
TEST_F(EnglishModuleTest, ConnectionAttemptTextsAreEnglish) {
    English english;
    ASSERT_TRUE(english.loaded);
    {
        TMainForm& w = makeWindow();
        {
            std::lock_guard g(ProcessRecordsLock());
            HardwareParametersAxis2.ParamsMiscION.NbStepsPerTour = 0;
            PublishRecords();
        }
        const std::string answer = w.DoConnect(true);
        EXPECT_EQ(answer.rfind("Invalid axis settings: ", 0), 0u) << answer;
        EXPECT_EQ(w.DoConnect(false), "");
        ASSERT_EQ(frontMessages.size(), 1u);
        EXPECT_EQ(frontMessages[0], answer);
        window.reset();
    }
    startDrives();
    TMainFormHooks hooks;
    hooks.MessageFront = [this](const std::string& text) { frontMessages.push_back(text); };
    hooks.RunnerSleep = zarvik::test::SpedUpSleep;
    hooks.DriveFactory = [](int) -> std::unique_ptr<TAxisDrive> {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        return std::make_unique<TIONModuleDrive>();
    };
    window = std::make_unique<TMainForm>(std::move(hooks));
    TMainForm& w = *window;
    auto host = MakeMainFormTelescopeHost(w, std::chrono::milliseconds(1000));
    std::string answer;
    std::atomic<bool> answered{false};
    std::thread client([&] {
        answer = host->DoConnect(true);
        answered = true;
    });
    ASSERT_TRUE(serveUntil([&] { return answered.load(); }, std::chrono::seconds(20)));
    client.join();
    EXPECT_EQ(answer,
              "the connection did not complete within the allowed time (1 s): the panel may be waiting for an answer "
              "from the operator");
    ASSERT_TRUE(serveUntil([&] { return w.ConnectionComplete(); }, std::chrono::seconds(60)));
}

// A start-up the operator declines ends the connection with its reason in the
// interface language (the command thread's error text keeps the French).
TEST_F(EnglishModuleTest, ADeclinedStartUpEndsWithItsReasonInEnglish) {
    English english;
    ASSERT_TRUE(english.loaded);
    TMainForm& w = makeWindow();
    startDrives();
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.startupMount = Use_Marks;
        PublishRecords();
    }
    prompt.scriptAnswers({false});
    ASSERT_EQ(w.DoConnect(false), "");
    ASSERT_TRUE(serveUntil([&] { return !frontMessages.empty(); }));
    ASSERT_FALSE(prompt.questions().empty());
    EXPECT_EQ(prompt.questions()[0].rfind("Warning", 0), 0u) << prompt.questions()[0];
    EXPECT_EQ(frontMessages.back(), "Initialisation abandoned!");
}

// A drive that does not answer the connection: the panel's box names it in
// the interface language.
TEST_F(EnglishModuleTest, ADriveThatDoesNotAnswerIsToldInEnglish) {
    English english;
    ASSERT_TRUE(english.loaded);
    TMainForm& w = makeWindow();
    startDrives(false);
    ASSERT_EQ(w.DoConnect(false), "");
    ASSERT_TRUE(serveUntil([&] { return !frontMessages.empty(); }, std::chrono::seconds(60)));
    const std::string& box = frontMessages.back();
    EXPECT_EQ(box.rfind("[InitModule->", 0), 0u) << box;
    EXPECT_NE(box.find("] : connection error (are you sure the mount is powered?) -> "), std::string::npos) << box;
    EXPECT_FALSE(std::regex_search(box, std::regex("[éèêàâçùûôî]|\\b(erreur|connexion|monture)\\b"))) << box;
}

// A drive fault met by the command thread under a run, beyond the restart
// budget: the fatal box names the drive's failure in the interface language,
// the log keeps it in French.
class DriveFaultInEnglish : public testing::MainFormTest {
protected:
    // Shown names the box must carry (the axis named in English for the
    // mount kind) and the French names it must not.
    void expectFatalBoxInEnglish(const std::function<void()>& fault, TMountType Mount = Equatorial_GermanMount,
                                 const std::string& AxisShown = "", const std::string& AxisFrench = "") {
        English english;
        ASSERT_TRUE(english.loaded);
        if (Mount != Equatorial_GermanMount) WriteRegisteryValue("\\General\\", "MountType", std::int32_t{Mount});
        TMainForm& w = makeWindow();
        startDrives();
        if (Mount != Equatorial_GermanMount) {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MounType = Mount;
            PublishRecords();
        }
        connectReady(w);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.RestartAutoError = false;
            PublishRecords();
        }
        fault();
        ASSERT_TRUE(serveUntil([&] { return !frontMessages.empty(); }, std::chrono::seconds(120)));
        const std::string& box = frontMessages[0];
        const std::size_t at = box.find("The error is: ");
        ASSERT_NE(at, std::string::npos) << box;
        EXPECT_GT(box.size(), at + 30) << box;
        static const std::regex french(
            "(é|è|ê|à|â|ç|ù|û|ô|î)|\\b(axe|erreur|fatale|peut|lire|vitesse|contrôleur|alimentation|perdus?|détectée)\\b",
            std::regex::icase);
        EXPECT_FALSE(std::regex_search(box, french)) << box;
        if (!AxisShown.empty()) {
            // Named by whichever exchange met the silence first: "Controller
            // (X)", "[Operation->X]" or "(X axis)".
            EXPECT_TRUE(std::regex_search(box, std::regex("\\b" + AxisShown + "\\b"))) << box;
            EXPECT_FALSE(std::regex_search(box, std::regex("\\b" + AxisFrench + "\\b"))) << box;
            EXPECT_NE(w.FatalError_message.find(AxisFrench), std::string::npos) << w.FatalError_message;
        }
        EXPECT_NE(w.FatalError_message.find("Erreur fatale"), std::string::npos) << w.FatalError_message;
    }
};

TEST_F(DriveFaultInEnglish, ADriveFallenSilent) {
    expectFatalBoxInEnglish([&] { sim1->injectFault(sim::SimFault::Silent, 1000000); });
    sim1->clearFaults();
}

TEST_F(DriveFaultInEnglish, ADriveThatLostItsPower) {
    expectFatalBoxInEnglish([&] { sim2->powerCycle(); });
}

// On an alt-azimuth mount the drive's axis is the azimuth or the elevation,
// named in English all through the box ("Controller (Azimut)" was shown).
TEST_F(DriveFaultInEnglish, AnAltazDriveFallenSilentIsNamedInEnglish) {
    expectFatalBoxInEnglish([&] { sim1->injectFault(sim::SimFault::Silent, 1000000); }, Altaz_Mount, "Azimuth",
                            "Azimut");
    sim1->clearFaults();
}

// The panel's own boxes built from a literal and an error: the random
// pointing test refused without a connection, and a manual move whose stop
// fails (its drive gone).
TEST_F(EnglishModuleTest, PanelErrorBoxesAreEnglish) {
    English english;
    ASSERT_TRUE(english.loaded);
    const std::regex french("(é|è|ê|à|â|ç|ù|û|ô|î)|\\b(axe|axes|erreur|arrêt|mouvement|peut|vitesse|connectés)\\b",
                            std::regex::icase);
    TMainForm& w = makeWindow();
    w.WindowOpeners["RandomPointing"]();
    auto* f = w.findChild<TFormPointagesAleatoires*>();
    ASSERT_NE(f, nullptr);
    f->ButtonStart->click();
    ASSERT_FALSE(prompt.messages().empty());
    EXPECT_EQ(prompt.messages().back(), "STOP: axes not connected!");

    startDrives();
    connectReady(w);
    QTest::mousePress(w.SpeedButtonOuest, Qt::LeftButton);
    ASSERT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_PaddleActive);
    const std::size_t before = prompt.messages().size();
    sim1->stop();
    QTest::mouseRelease(w.SpeedButtonOuest, Qt::LeftButton);
    ASSERT_EQ(prompt.messages().size(), before + 1);
    const std::string box = prompt.messages().back();
    EXPECT_EQ(box.rfind("The manual move could not be stopped: ", 0), 0u) << box;
    EXPECT_FALSE(std::regex_search(box, french)) << box;
}

// The satellite selector's own element files: what it shows of a file it
// reads (its label, an expired or early set, a file it cannot read) is in the
// interface language, the figures and names as they stand.
TEST(ShownTexts, SatelliteElementFileTextsAreEnglish) {
    namespace fs = std::filesystem;
    English english;
    ASSERT_TRUE(english.loaded);
    const fs::path dir = fs::temp_directory_path() / ("zarvik_english_files_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream((dir / name).string(), std::ios::binary) << text;
        return (dir / name).string();
    };
    const std::string line1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
    const std::string line2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
    const std::string badIncl = "2 25544 251.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
    const auto periods = [&](const std::string& l2) {
        return "<QXW_PROGRAMMING_PERIODS><HEADER><SATELLITE>ISS</SATELLITE></HEADER><DATA><PERIOD><DATES>"
               "<START>2024-05-01T00:00:00.000</START><END>2024-05-02T00:00:00.000</END></DATES><TLE><LINE1>" +
               line1 + "</LINE1><LINE2>" + l2 + "</LINE2></TLE></PERIOD></DATA></QXW_PROGRAMMING_PERIODS>";
    };
    const std::string good = write("iss.xml", periods(line2));
    const auto date = [](int y, int mo, int d) {
        return SystemTimeToDateTimeUTC(TSystemTime{static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(mo), 0,
                                                   static_cast<std::uint16_t>(d), 0, 0, 0, 0});
    };
    struct Case {
        const char* What;
        std::string Path;
        TDateTime Now;
        std::string Shown;
        bool Error;
    };
    const std::vector<Case> cases = {
        {"expired", good, date(2024, 6, 1), "The file " + good + " has expired", false},
        {"too early", good, date(2024, 4, 1), "The file " + good + " is too early", false},
        {"element out of range", write("bad.xml", periods(badIncl)), date(2024, 5, 1),
         "Error reading the file bad.xml, error: TLE « ISS »: inclination outside 0-180°", true},
        {"epoch with a letter",
         write("epoch.txt", "ISS\n" + line1.substr(0, 28) + "x" + line1.substr(29) + "\n" + line2 + "\n"),
         date(2024, 5, 1), "Error reading the file epoch.txt, error: unreadable epoch (column 29)", true},
        {"three lines missing", write("short.txt", "ISS\n" + line1 + "\n"), date(2024, 5, 1),
         "Error reading the file short.txt, error: end of file reached: 3 lines expected", true},
        {"no file", (dir / "none.txt").string(), date(2024, 5, 1),
         "Error reading the file none.txt, error: cannot open the file: ", true},
        {"not a periods file", write("other.xml", "<OTHER/>"), date(2024, 5, 1),
         "Error reading the file other.xml, error: XML Load error:unexpected root element: OTHER", true},
        {"an element missing", write("end.xml", "<QXW_PROGRAMMING_PERIODS><DATA><PERIOD><DATES><START>2024-05-01T00:00:00.000"
                                                "</START></DATES></PERIOD></DATA></QXW_PROGRAMMING_PERIODS>"),
         date(2024, 5, 1), "Error reading the file end.xml, error: element END missing from DATES", true},
    };
    const std::regex french("(é|è|ê|à|â|ç|ù|û|ô|î)|\\b(fichier|erreur|lecture|expiré|avance|inclinaison|hors|lignes|racine|absent|inattendu)\\b",
                            std::regex::icase);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const TCustomElementFile loaded = LoadCustomElementFile(c.Path, c.Now);
        const std::string& shown = c.Error ? loaded.ErrorText : loaded.InfoText;
        EXPECT_EQ(shown.rfind(c.Shown, 0), 0u) << shown;
        EXPECT_FALSE(std::regex_search(shown, french)) << shown;
        if (!c.Error) {
            EXPECT_EQ(loaded.FileLabel, "File: iss.xml");
        }
    }
    // The chosen period's label.
    EXPECT_EQ(LoadCustomElementFile(good, date(2024, 5, 1) + 0.5).SelectedText.rfind("ISS  TLE date ->", 0), 0u);
    fs::remove_all(dir);
}

// An axis that refuses a command (a value no drive can take) is named in the
// interface language when the refusal reaches a fault box; the log keeps the
// French.
TEST(ShownTexts, AnAxisRefusalIsShownInEnglish) {
    English english;
    ASSERT_TRUE(english.loaded);
    THardware_Parameters settings;
    settings.Name = "Alpha";
    TAxisSingle axis(settings, 1, std::make_unique<TIONModuleDrive>());
    try {
        axis.SetMaxSpeedDegSec(-1.0);
        ADD_FAILURE() << "not refused";
    } catch (const EAxisCommandRefused& e) {
        EXPECT_EQ(std::string(e.what()), "[SetMaxSpeedDegSec->Alpha] : vitesse maximale non valide (-1 °/s) !");
        EXPECT_EQ(TAxisThreadRunner::ShownError(e), "[SetMaxSpeedDegSec->Alpha] : maximum speed not valid (-1 °/s)!");
    }
}

// Every refusal of the order table, as the command thread's refusal carries
// it to the box, has its English.
TEST(ShownTexts, EveryRefusalOfTheOrderTableIsShownInEnglish) {
    English english;
    ASSERT_TRUE(english.loaded);
    std::vector<std::string> refusals;
    for (const TStateRule& r : kStateRules) refusals.emplace_back(r.Refusal);
    for (const TOnlyInState& r : kOnlyInState) refusals.emplace_back(r.Refusal);
    std::string unknown;
    ASSERT_EQ(OrderVerdict(Gstat_Tracking, static_cast<TOrderExec>(kOrderCount), &unknown), TOrderVerdict::Refused);
    refusals.push_back(unknown);
    std::vector<std::string> french;
    for (const std::string& r : refusals)
        if (ExceptionASTRO(r).Shown() == r) french.push_back(r);
    EXPECT_EQ(french, std::vector<std::string>{});
}

// Every call below the control panel that shows a text to a person gives it
// a text marked for translation: a French literal handed straight to a box
// or a question, or built into a refusal the operator is shown, would reach
// an English operator untranslated; so would an exception's what() (the
// French of the logs) handed to a box instead of its shown text.
TEST(ShownTexts, EveryLiteralTheCoreShowsIsMarkedForTranslation) {
    namespace fs = std::filesystem;
    const fs::path root(ZARVIK_SOURCE_DIR);
    const std::regex call(
        R"((askYesNoOnMainThread|showMessageOnMainThread|Global_ErrorDisp|ErrorMessageBox|InfoMessageBox|askYesNo|showMessage|ExceptionASTRO|ETold|std::runtime_error|\bfail|\bcheck|initCheck|EIONError|DriveText)\s*\()");
    // The drive's errors reach the fault boxes: each text its commands fail
    // with is marked (elsewhere these names are other functions).
    const std::regex driveCall(R"(^(fail|check|initCheck|EIONError|DriveText)\b)");
    // The command thread's errors end in its error text, which the panel
    // shows; elsewhere a plain error is the caller's to word.
    const std::regex plainError(R"(^std::runtime_error)");
    const std::regex shows(R"(^(askYesNoOnMainThread|showMessageOnMainThread|Global_ErrorDisp|ErrorMessageBox|InfoMessageBox|askYesNo|showMessage)\b)");
    const std::regex declaration(R"((void|bool|std::string)\s+[\w:]*$)");
    const std::regex wordy(R"("[^"]*[A-Za-z]{2}[^"]*")");
    std::vector<std::string> unmarked;
    for (const char* folder : {"axis_control", "moving_targets", "foundations", "motion_link", "orbit_library"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = entry.path();
            if (path.extension() != ".cpp") continue;
            // The Qt half of the moving targets translates with tr().
            if (path.string().find("/moving_targets/qt/") != std::string::npos) continue;
            std::ifstream in(path);
            std::stringstream all;
            all << in.rdbuf();
            const std::string text = all.str();
            for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
                const std::size_t open = static_cast<std::size_t>(it->position() + it->length());
                const std::size_t lineStart = text.rfind('\n', static_cast<std::size_t>(it->position())) + 1;
                const std::string before = text.substr(lineStart, static_cast<std::size_t>(it->position()) - lineStart);
                if (std::regex_search(before, declaration)) continue;
                if (std::regex_search(it->str(), driveCall) &&
                    path.string().find("/motion_link/") == std::string::npos)
                    continue;
                if (std::regex_search(it->str(), plainError) &&
                    path.string().find("/axis_control/runner/") == std::string::npos)
                    continue;
                // The arguments, up to the closing parenthesis (strings skipped).
                int depth = 1;
                bool inString = false;
                std::size_t end = open;
                for (; end < text.size() && depth > 0; ++end) {
                    const char c = text[end];
                    if (inString) {
                        if (c == '\\') ++end;
                        else if (c == '"') inString = false;
                    } else if (c == '"') {
                        inString = true;
                    } else if (c == '(') {
                        ++depth;
                    } else if (c == ')') {
                        --depth;
                    }
                }
                std::string args = text.substr(open, end - open);
                bool literal = std::regex_search(args, wordy) && args.find("QT_TRANSLATE_NOOP") == std::string::npos;
                if (std::regex_search(it->str(), driveCall)) {
                    // The text is the last argument (the others name the
                    // command); a worded string literal in it is unmarked.
                    int level = 0;
                    bool quoted = false;
                    std::size_t last = 0;
                    for (std::size_t i = 0; i < args.size(); ++i) {
                        const char c = args[i];
                        if (quoted) {
                            if (c == '\\') ++i;
                            else if (c == '"') quoted = false;
                        } else if (c == '"') {
                            quoted = true;
                        } else if (c == '(' || c == '{') {
                            ++level;
                        } else if (c == ')' || c == '}') {
                            --level;
                        } else if (c == ',' && level == 0) {
                            last = i + 1;
                        }
                    }
                    args = args.substr(last);
                    static const std::regex stringLiteral(R"("(?:[^"\\]|\\.)*")");
                    literal = false;
                    if (args.find("QT_TRANSLATE_NOOP") == std::string::npos)
                        for (auto s = std::sregex_iterator(args.begin(), args.end(), stringLiteral);
                             s != std::sregex_iterator(); ++s)
                            literal = literal || std::regex_search(s->str(), std::regex("[A-Za-z]{2}"));
                }
                const bool what = std::regex_search(it->str(), shows) && args.find(".what()") != std::string::npos;
                if (literal || what) {
                    const auto line = std::count(text.begin(), text.begin() + static_cast<long>(open), '\n') + 1;
                    unmarked.push_back(fs::relative(path, root).string() + ":" + std::to_string(line));
                }
            }
        }
    }
    EXPECT_EQ(unmarked, std::vector<std::string>{});
}

}  // namespace
}  // namespace zarvik
