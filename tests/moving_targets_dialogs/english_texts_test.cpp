// With the English module loaded, as the program loads it in English mode,
// the moving-target dialogs show English texts and messages.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <stdexcept>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundations/settings/friendly_texts.h"
#include "moving_targets/minor_bodies/minor_body_catalogues.h"
#include "moving_targets/qt/dialogs/minor_body_dialogs.h"
#include "moving_targets/qt/dialogs/progress_compute.h"
#include "moving_targets/qt/dialogs/satellite_selector.h"
#include "moving_targets/qt/dialogs/select_compile_tle.h"
#include "moving_targets/satellites/pass_search.h"
#include "moving_targets/satellites/pass_trajectory.h"
#include "moving_targets/satellites/satellite_folders.h"
#include "moving_targets/satellites/tle_store.h"
#include "platform/clock.h"
#include "platform/ui_text.h"
#include "platform/user_prompt.h"
#include "simulators/catalogue_server/catalogue_server.h"
#include "moving_targets/qt/catalogue_download.h"
#include "moving_targets/satellites/tle_picker.h"
#include "moving_targets/qt/minor_body_download.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/general_settings.h"
#include "platform/paths.h"
#include "dialog_test_support.h"

namespace zarvik {
namespace {

using namespace std::chrono;

// Checks the texts an English-mode operator reads in the moving-target dialogs and, for failures,
// the French text kept beside them. The fixture feeds one translator to two places: Qt, for the
// widgets, and a lookup function, for the lower layers that build messages as plain strings. Tests
// then drive a dialog or call a text function directly, and read the result from the widgets, from
// returned values or from the scripted prompt, which collects the boxes. Downloads run against a
// loopback server or an injected fetcher, so each failure is provoked on purpose. An exception's
// what() stays French while platform::shownError gives the English.
class EnglishDialogs : public ::testing::Test {
protected:
    // The application comes first because installing a translator needs one. If the module does
    // not load, the assertion leaves SetUp, and GoogleTest skips the test body but still runs
    // TearDown.
    void SetUp() override {
        dialog_test::EnsureApplication();
        InitSatelliteFolders();
        ASSERT_TRUE(english_.load(QStringLiteral(ZARVIK_ENGLISH_MODULE), QString(), QString(), QStringLiteral("")));
        QCoreApplication::installTranslator(&english_);
        // As the program's application does: the lower layers' texts too.
        platform::setUiTextLookup([](const char* context, const char* french) {
            // QCoreApplication::translate returns its source text when it finds no translation, so
            // a missing entry shows up in a check as French, not as an empty string.
            return QCoreApplication::translate(context, french).toStdString();
        });
        // Boxes go to the script from here on: a test reads them in messages() and nobody has to
        // close a window.
        platform::setUserPrompt(&prompt_);
    }
    // The prompt registered in SetUp is a member of this fixture, and a new fixture is built for
    // each test, so the pointer has to be withdrawn before the member dies. Leaving the lookup or
    // the translator in place would carry English over into tests that expect French.
    void TearDown() override {
        platform::setUiTextLookup(nullptr);
        platform::setUserPrompt(nullptr);
        QCoreApplication::removeTranslator(&english_);
    }

    // Qt keeps only a pointer to an installed translator, so it has to live as long as the
    // installation does; a local in SetUp would be gone before the test body.
    QTranslator english_;
    platform::ScriptedPrompt prompt_;
    // 1221912000 s after the Unix epoch is 14142 days and 12 hours, that is 2008-09-20 12:00 UTC.
    // The ISS elements used below have their epoch on the same day (day 264 of 2008, about 12:26),
    // so searches start close to it.
    platform::ScopedUtcSource clock_{[] { return platform::UtcTimePoint(seconds(1221912000)); }};
};

// Follows one form through a failed text search, a command without a satellite and a search
// without a pass. The steps depend on each other, as the prompt's messages add up.
TEST_F(EnglishDialogs, SatelliteSelectorTextsAndMessages) {
    TElemSat iss;
    ConvertTLEToElemSat(Three_line{"ISS (ZARYA)",
                                   "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                                   "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"},
                        iss, 0.0);
    // The store has to be written before the form is constructed, because the constructor already
    // reads it.
    WriteCompiledStore(CompiledStorePath(), {iss});
    TSatelliteSelectorRequest request;
    // This is a position in the list of search windows, not a number of hours: 0 stands for 6 h, 1
    // for 12 h and 2 for one day, hence "over 1 day" below.
    request.Settings.IndexHourForward = 2;
    TFormSatelliteSelector form;
    PrepareSatelliteSelector(form, request);
    form.show();

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Selection of a satellite to track"));
    EXPECT_EQ(form.LabelnbSat->text(), QStringLiteral("Number of satellites: 1"));
    EXPECT_EQ(form.LabelPassages->text(), QStringLiteral("Visible passes over 1 day"));
    EXPECT_EQ(form.ButtonOk->text(), QStringLiteral("Close"));
    EXPECT_EQ(form.ListView->headerItem()->text(1), QStringLiteral("Pass duration (min)"));
    // keyClicks sends the letters one by one, as typing does, so the search runs on each. No name
    // in the store contains XQ.
    QTest::keyClicks(form.EditSearchSatos, QStringLiteral("XQ"));
    EXPECT_FALSE(form.PanelNotFound->isHidden());
    EXPECT_EQ(form.PanelNotFound->text(), QStringLiteral("Satellite not found!"));

    // A search that finds nothing disables the list. The empty text matches the first line again
    // and re-enables it, which the click on the list further down needs; it does not choose a
    // satellite, so the command below still complains.
    form.EditSearchSatos->clear();
    QTest::mouseClick(form.ButtonComputePassages, Qt::LeftButton);
    // Asserted rather than expected, because the next line indexes the first message.
    ASSERT_EQ(prompt_.messages().size(), 1u);
    EXPECT_EQ(prompt_.messages()[0], "No satellite is selected!");

    // A search that finds no pass says so in English, naming its window.
    form.NumberEditSunMin->setText(QStringLiteral("89"));
    QListWidget* list = form.ListBoxTLE;
    ASSERT_EQ(list->count(), 1);
    // The items are drawn on the list's viewport and visualItemRect gives viewport coordinates, so
    // the click goes there and not to the list itself. Choosing the line starts the search at
    // once, and a Sun minimum of 89 leaves no pass, which brings the second box.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    ASSERT_EQ(prompt_.messages().size(), 2u);
    EXPECT_EQ(prompt_.messages()[1], "No pass over the next 1 day!");
}

// The passes found so far and a set that came down, in English.
TEST_F(EnglishDialogs, PassSearchTexts) {
    EXPECT_EQ(PassCountText(4), "Passes found: 4");
    EXPECT_EQ(DecayedSetText(),
              "Satellite decayed: its elements put its re-entry into the atmosphere within the search window, no "
              "pass after it!");
    // The pass list's durations, compass points and the pass's timing.
    EXPECT_EQ(selector::DurationText(1.5 / 24), "1.5  hour(s)");
    // Durations are in days, so 1.5 / 24 above reads as 1.5 hours. Zero gets a word instead of a
    // number.
    EXPECT_EQ(selector::DurationText(0.0), "Now");
    // French writes O for west, so five of these seven (SSW, WSW, W, WNW, NNW) would differ if
    // left untranslated. 330° is not the centre of a point: it lies 7.5° from NNW at 337.5° and
    // 15° from NW at 315°, so the nearest point wins.
    const std::vector<std::pair<double, std::string>> points = {
        {45.0, "NE"}, {67.5, "ENE"}, {202.5, "SSW"}, {247.5, "WSW"}, {270.0, "W"}, {292.5, "WNW"}, {330.0, "NNW"}};
    for (const auto& [deg, text] : points) EXPECT_EQ(selector::CompassPointText(deg), text) << deg;
    TPassageSat pass;
    pass.DateUp = 39711.5;  // 2008-09-20 12:00
    // The present moment is the second argument, so the test moves that and not the clock: 2 hours
    // before the rise here, a day after it below. The expected date comes from
    // FriendlyDateTimeText, which leaves only the words around it under test.
    EXPECT_EQ(selector::PassTimingText(pass, pass.DateUp - 2.0 / 24),
              "Pass " + FriendlyDateTimeText(pass.DateUp) + "  in  2.0  hour(s)");
    EXPECT_EQ(selector::PassTimingText(pass, pass.DateUp + 1.0), "Pass " + FriendlyDateTimeText(pass.DateUp) +
                                                                      " is already over!");
}

// The trajectory's refusals, as the selector shows them.
TEST_F(EnglishDialogs, TrajectoryRefusals) {
    // No elements and no pass are set, and the refusal comes back in ErrorBoxes instead of going
    // through the prompt.
    TTrajectoryRequest none;
    none.PassesFolder = "/nonexistent_passes/";
    EXPECT_EQ(RunTrajectoryBuild(none).ErrorBoxes, std::vector<std::string>{"No satellite pass selected!"});

    TElemSat iss;
    ConvertTLEToElemSat(Three_line{"ISS (ZARYA)",
                                   "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                                   "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"},
                        iss, 0.0);
    TPassageSat pass;
    pass.GoesDown = true;
    pass.DateUp = 39711.5;
    // Dates count in days, so 10.0 / 86400 makes a pass of ten seconds.
    pass.DateDown = pass.DateUp + 10.0 / 86400;
    TTrajectoryRequest withModel = none;
    // The request holds pointers to the elements and the pass; both locals must outlive the call.
    withModel.Elements = &iss;
    withModel.Pass = &pass;
    // With elements and a pass now given, the earlier refusal no longer applies and this option is
    // what stops the build.
    withModel.Options.PointingModel = true;
    EXPECT_EQ(RunTrajectoryBuild(withModel).ErrorBoxes,
              std::vector<std::string>{"Trajectory build error: FATAL : FEATURE NOT IMPLEMENTED !!"});
}

// Checks the captions of windows that need neither the network nor catalogue files to open.
TEST_F(EnglishDialogs, CatalogueProgressAndMinorBodyWindows) {
    TFormSelectCompileTLE catalogue;
    EXPECT_EQ(catalogue.windowTitle(), QStringLiteral("Orbit database (Internet)"));
    EXPECT_EQ(catalogue.ButtonUnselect->text(), QStringLiteral("Deselect all"));
    // With every row unchecked, OK stops at its own check and no transfer starts.
    QTest::mouseClick(catalogue.ButtonUnselect, Qt::LeftButton);
    QTest::mouseClick(catalogue.ButtonOK, Qt::LeftButton);
    ASSERT_EQ(prompt_.messages().size(), 1u);
    EXPECT_EQ(prompt_.messages()[0], "At least one catalogue must be selected!");

    TFormProgressCompute progress;
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Computing ...."));

    // The callback tells whether the orbit library is present. The window opens even without it
    // and without the folder.
    MinorBodyCatalogues catalogues("/nonexistent_minor_bodies/", [] { return false; });
    TFormSelectAster aster(nullptr, catalogues, {});
    // The trailing space is part of the title.
    EXPECT_EQ(aster.windowTitle(), QStringLiteral("Asteroid or comet selection "));
    EXPECT_EQ(aster.ButtonFind->text(), QStringLiteral("Search"));
    EXPECT_EQ(aster.ButtonCancel->text(), QStringLiteral("Cancel"));
}

// The catalogue download's failures, as the operator reads them: the
// transfer's (over our loopback server) and the picker's.
TEST_F(EnglishDialogs, CatalogueDownloadFailures) {
    sim::CatalogueServer server({.tlsNames = {}, .slowPause = 200ms});
    server.addStatus("/NORAD/elements/missing.txt", 404);
    server.addFile("/NORAD/elements/held.txt", "HELD\r\n", sim::Delivery::HeldMidBody);
    // The reply arrives in pieces 200 ms apart. That is far below the 5 s idle limit, so silence
    // cannot end this transfer and the rate rule has to.
    server.addFile("/NORAD/elements/slow.txt", std::string(64 * 20, 'x'), sim::Delivery::Slow);
    server.start();
    // Fetches one file and returns the text the operator would see. The limits set here are
    // generous, and adjust tightens the one that a case is about, so it trips first.
    const auto shownFailure = [&](const std::string& file, auto adjust) {
        CatalogueClientSettings settings;
        settings.baseAddress = QString::fromStdString(server.baseAddress());
        settings.idleTimeout = 5s;
        settings.totalTimeout = 10s;
        adjust(settings);
        try {
            FetchCatalogueFile(settings, file);
        } catch (const std::exception& e) {
            return platform::shownError(e);
        }
        // A fetch that unexpectedly succeeds gives this text, which then fails the caller's
        // comparison.
        return std::string("no failure");
    };
    const std::string notFound = shownFailure("missing.txt", [](CatalogueClientSettings&) {});
    // rfind with position 0 only tests whether the text starts this way. The rest is not compared,
    // because the server's port follows.
    EXPECT_EQ(notFound.rfind("HTTP error 404 Not Found (http://127.0.0.1:", 0), 0u) << notFound;
    // The server holds back the rest of the body, so no byte arrives for 300 ms and the idle limit
    // ends the transfer.
    const std::string held = shownFailure("held.txt", [](CatalogueClientSettings& s) { s.idleTimeout = 300ms; });
    EXPECT_EQ(held.rfind("Transfer time-out exceeded (", 0), 0u) << held;
    const std::string slow = shownFailure("slow.txt", [](CatalogueClientSettings& s) {
        // Over a window of 0.5 s, 1000 bytes/s means 500 bytes. Both settings appear in the
        // message checked below.
        s.rateWindow = 500ms;
        s.minBytesPerSecond = 1000;
    });
    EXPECT_EQ(slow.rfind("Transfer too slow (less than 1000 bytes/s over 0.5 s) (", 0), 0u) << slow;
    // Released only after the client has given up; any earlier and the body could complete without
    // a time-out.
    server.releaseHeld();

    // An address that is not a server's: French in the log, English shown.
    try {
        CatalogueClientSettings settings;
        settings.baseAddress = "ftp://127.0.0.1";
        FetchCatalogueFile(settings, "amateur.txt");
        // Without this line a fetch that does not throw would pass unnoticed, since the checks sit
        // in the handler.
        ADD_FAILURE() << "an ftp address was fetched";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Adresse invalide : ftp://127.0.0.1/NORAD/elements/amateur.txt");
        EXPECT_EQ(platform::shownError(e), "Invalid address: ftp://127.0.0.1/NORAD/elements/amateur.txt");
    }

    // The dialog's box: an empty catalogue, a failure with no text.
    const std::vector<std::pair<CatalogueFetcher, std::string>> cases = {
        {[](const std::string&) { return std::string(" \r\n"); },
         "Error retrieving the database: Compilation error: empty catalogue received for amateur.txt"},
        {[](const std::string&) -> std::string { throw std::runtime_error(""); },
         "Error retrieving the database: Unknown error"},
    };
    // The injected fetcher replaces the network. A reply of blanks and a line end counts as empty
    // although its length is not zero, and an exception without text becomes "Unknown error".
    for (const auto& [fetch, message] : cases) {
        // The prompt keeps the messages of the earlier steps, so each round counts from here.
        const std::size_t before = prompt_.messages().size();
        TFormSelectCompileTLE form(nullptr, fetch);
        form.show();
        // Clearing the checks and then setting the first row leaves one fetch, for amateur.txt,
        // and so one box.
        QTest::mouseClick(form.ButtonUnselect, Qt::LeftButton);
        form.CheckList->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
        // The fetch may still be running when the click returns; qWaitFor serves events until it
        // ends, for at most 10 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Running(); }, 10000));
        ASSERT_EQ(prompt_.messages().size(), before + 1);
        EXPECT_EQ(prompt_.messages().back(), message);
    }

    // A cancel, seen between rows.
    TLEPicker* running = nullptr;
    TALECompileData rows = TLECatalogueRows();
    rows.front().DefaultEnable = true;
    // The fetcher has to stop the very picker it is being passed to, which does not exist yet, so
    // it reaches it through a pointer. It still returns a text after Terminate: the cancel, not a
    // failed fetch, must end the run.
    TLEPicker picker(std::move(rows), [&](const std::string&) {
        running->Terminate();
        return std::string("AMSAT\r\n");
    }, {}, {});
    // Has to be set before Start, as the fetcher dereferences it.
    running = &picker;
    picker.Start();
    ASSERT_TRUE(picker.WaitCompleted(10s));
    // ErrorMessage stays French even with the English translator installed; ShownErrorMessage is
    // its translated twin.
    EXPECT_EQ(picker.ErrorMessage(), "Annulé par l'utilisateur");
    EXPECT_EQ(picker.ShownErrorMessage(), "Cancelled by the user");
}

// The asteroid and comet catalogues' download failures, as the operator reads
// them in English, and as the log keeps them in French: refused by the
// server, an error page instead of the catalogue, an empty comet file, and
// the chained update's own message.
TEST_F(EnglishDialogs, MinorBodyDownloadFailures) {
    // The process number keeps two runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        platform::documentsDir() / ("english_aster_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // GeneralParameters is global, so its value is kept here and put back at the end of the test.
    const TGeneral_Parameters previous = GeneralParameters;
    GeneralParameters.DoLogFile = true;
    PublishRecords();
    SetLogWindowExists(true);
    // Taking the queued lines also removes them, so a call whose result is dropped empties the
    // queue for the next step.
    const auto frenchLog = [] {
        std::string all;
        for (const TMesslog& m : TakeQueuedLogLines()) all += m.message + "\n";
        return all;
    };
    struct Case {
        const char* name;
        std::function<void(sim::CatalogueServer&)> serve;
        std::string shown;   // the box's beginning
        std::string logged;  // the log's French
        std::string file;    // the box ends naming it
    };
    const std::vector<Case> cases = {
        {"refused", [](sim::CatalogueServer& s) { s.addStatus("/iau/MPCORB/MPCORB.DAT", 404); },
         "Error while downloading: HTTP error 404 Not Found (http://127.0.0.1:",
         "Erreur pendant le téléchargement : Erreur HTTP 404 Not Found (http://127.0.0.1:", "MPCORB.DAT)"},
        {"error page",
         [](sim::CatalogueServer& s) {
             // The page is delivered as a complete file, so the transfer itself succeeds and the
             // refusal has to come from the content: no line begins with 00001.
             s.addFile("/iau/MPCORB/MPCORB.DAT", "<html><body>Maintenance</body></html>\n", sim::Delivery::Sized,
                       "text/html");
         },
         "Error while downloading: content refused for MPCORB.DAT: no record (no line 00001) (",
         "Erreur pendant le téléchargement : contenu refusé pour MPCORB.DAT : aucun enregistrement (pas de ligne 00001) (",
         "MPCORB.DAT)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::CatalogueServer server;
        c.serve(server);
        server.start();
        MinorBodyDownloadSettings settings;
        settings.baseAddress = QString::fromStdString(server.baseAddress()) + "/iau/MPCORB/";
        settings.idleTimeout = 5s;
        settings.totalTimeout = 20s;
        MinorBodyCatalogues catalogues(folder.string(), [] { return true; });
        TFormSelectAster form(nullptr, catalogues, settings);
        form.show();
        // Drops what was logged before the click, so that a match further down can only come from
        // this update.
        frenchLog();
        const std::size_t before = prompt_.messages().size();
        // The click returns once the whole update has ended, so its outcome can be read straight
        // away.
        QTest::mouseClick(form.ButtonUpdate, Qt::LeftButton);
        EXPECT_FALSE(form.LoadWasOK);
        ASSERT_EQ(prompt_.messages().size(), before + 1) << prompt_.messages().back();
        const std::string shown = prompt_.messages().back();
        EXPECT_EQ(shown.rfind(c.shown, 0), 0u) << shown;
        EXPECT_TRUE(shown.ends_with(c.file)) << shown;
        EXPECT_NE(frenchLog().find(c.logged), std::string::npos);

        // The chained update tells the same both ways.
        const TMinorBodyUpdateResult r = UpdateMinorBodyCatalogues(settings, catalogues);
        // Runs the same update without the dialog, against the same server, and gets both
        // languages in one result.
        EXPECT_EQ(r.ShownErrorMessage.rfind(c.shown, 0), 0u) << r.ShownErrorMessage;
        EXPECT_EQ(r.ErrorMessage.rfind(c.logged, 0), 0u) << r.ErrorMessage;
    }

    // A content fault with its line, a cancel.
    sim::CatalogueServer server;
    // 5000 characters without a line end: the check below refuses the first line for that.
    server.addFile("/MPCORB.DAT", std::string(5000, 'x'));
    server.addFile("/held.txt", std::string(5000, 'x'), sim::Delivery::HeldMidBody);
    server.start();
    MinorBodyDownloadSettings settings;
    settings.idleTimeout = 5s;
    settings.totalTimeout = 20s;
    // Returns the French and the English text of one failure. A null check accepts whatever
    // content arrives, and a null cancel means the transfer cannot be cancelled.
    const auto shownFailure = [&](const std::string& file, CatalogueContentCheck* check, const std::atomic<bool>* cancel) {
        try {
            DownloadFileTo(settings, QString::fromStdString(server.baseAddress() + "/" + file),
                           (folder / "download.tmp").string(), {}, cancel, check);
        } catch (const std::exception& e) {
            return std::pair{std::string(e.what()), platform::shownError(e)};
        }
        return std::pair{std::string("no failure"), std::string("no failure")};
    };
    // The file named in the refusal follows from the kind given here, not from the address:
    // MPCORB.DAT is fetched, yet the message speaks of CometEls.txt.
    CatalogueContentCheck check(CatalogueContentCheck::Kind::Comets, 1);
    const auto [french, english] = shownFailure("MPCORB.DAT", &check, nullptr);
    EXPECT_EQ(french.rfind("contenu refusé pour CometEls.txt : ligne 1 sans fin de ligne (", 0), 0u) << french;
    EXPECT_EQ(english.rfind("content refused for CometEls.txt: line 1 without a line end (", 0), 0u) << english;
    // The flag is already set when the transfer starts, and the held body cannot complete before
    // it is seen, so the outcome does not depend on timing.
    const std::atomic<bool> cancelled{true};
    const auto [frenchCancel, englishCancel] = shownFailure("held.txt", nullptr, &cancelled);
    server.releaseHeld();
    EXPECT_EQ(frenchCancel.rfind("Téléchargement annulé (", 0), 0u) << frenchCancel;
    EXPECT_EQ(englishCancel.rfind("Download cancelled (", 0), 0u) << englishCancel;

    // A wrong address, a destination that cannot be written: in English too.
    const auto failureOf = [&](const std::string& address, const std::string& destination) {
        try {
            DownloadFileTo(settings, QString::fromStdString(address), destination, {}, nullptr, nullptr);
        } catch (const std::exception& e) {
            return std::pair{std::string(e.what()), platform::shownError(e)};
        }
        return std::pair{std::string("no failure"), std::string("no failure")};
    };
    // This address contains no changing port, so both texts can be compared whole.
    const auto [frenchAddress, englishAddress] = failureOf("ftp://127.0.0.1/MPCORB.DAT", (folder / "a.tmp").string());
    EXPECT_EQ(frenchAddress, "Adresse invalide : ftp://127.0.0.1/MPCORB.DAT");
    EXPECT_EQ(englishAddress, "Invalid address: ftp://127.0.0.1/MPCORB.DAT");
    // The folder in the middle is never created, so the file cannot be opened for writing although
    // the server does have the catalogue.
    const std::string nowhere = (folder / "no_such_folder" / "MPCORB.DAT").string();
    const auto [frenchFile, englishFile] = failureOf(server.baseAddress() + "/MPCORB.DAT", nowhere);
    // What follows the path is left out of the comparison, since the reason's wording is not fixed
    // here.
    EXPECT_EQ(frenchFile.rfind("Écriture impossible : " + nowhere + " : ", 0), 0u) << frenchFile;
    EXPECT_EQ(englishFile.rfind("Cannot write: " + nowhere + " : ", 0), 0u) << englishFile;

    SetLogWindowExists(false);
    GeneralParameters = previous;
    PublishRecords();
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed clean-up does not fail the test.
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace zarvik
