// The satellite selector driven as an operator drives it, on the offscreen
// platform, over a fixture element store, a fixed clock and a scripted prompt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "entry_controls/number_edit.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "moving_targets/qt/dialogs/progress_compute.h"
#include "moving_targets/qt/dialogs/satellite_selector.h"
#include "moving_targets/qt/dialogs/sky_chart.h"
#include "moving_targets/satellites/satellite_folders.h"
#include "moving_targets/satellites/tle_store.h"
#include "platform/clock.h"
#include "platform/user_prompt.h"
#include "dialog_test_support.h"
#include "tests/control_panel_screens/clipped_texts.h"

namespace zarvik {
namespace {

using namespace std::chrono;

// 2008-09-20 12:00 UTC (Julian date 2454730.0), before four ISS passes over the site.
platform::UtcTimePoint FixedNow() { return platform::UtcTimePoint(seconds(1221912000)); }

TElemSat Elements(const char* name, const char* l1, const char* l2) {
    TElemSat e;
    ConvertTLEToElemSat(Three_line{name, l1, l2}, e, 0.0);
    return e;
}

void WriteFixtureStore() {
    InitSatelliteFolders();
    WriteCompiledStore(CompiledStorePath(),
                       {Elements("POLAR TEST", "1 25338U 98030A   08264.50000000  .00000100  00000-0  60000-4 0  9990",
                                 "2 25338  98.7000 290.0000 0010000 100.0000 260.0000 14.25000000 10000"),
                        Elements("ISS (ZARYA)", "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                                 "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537")});
}

// 45.5° N, 6° E (west-positive −6°), 300 m; passes above 10°, any Sun, over "12 h".
TSatelliteSelectorRequest Request() {
    TSatelliteSelectorRequest r;
    r.Site = TSatelliteSite{45.5 * kDegToRad, -6.0 * kDegToRad, 300.0};
    r.MountType = Equatorial_GermanMount;
    r.Settings.HauteurMinDeg = 10.0;
    r.Settings.SunMinElvDeg = -90.0;
    r.Settings.SunMaxElvDeg = 90.0;
    r.Settings.IndexHourForward = 1;
    r.Settings.Xref = 320;
    r.Settings.Yref = 240;
    r.Settings.Gain = 50;
    r.Settings.ExpTimeMs = 10.0;
    r.Settings.Focale_mm = 1000.0;
    r.Settings.DistMaxPix = 100;
    r.SiteCaption = "(Site test)";
    return r;
}

// Makes every paint of the widgets it watches take two milliseconds.
class SlowPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) QThread::msleep(2);
        return false;
    }
};

class SelectorDialog : public ::testing::Test {
public:
    void SetUp() override {
        dialog_test::EnsureApplication();
        WriteFixtureStore();
        platform::setUserPrompt(&prompt_);
        form_ = std::make_unique<TFormSatelliteSelector>();
        PrepareSatelliteSelector(*form_, Request());
        form_->show();
    }
    void TearDown() override {
        form_.reset();
        platform::setUserPrompt(nullptr);
    }

    void ClickListLine(const QString& startsWith) {
        QListWidget* list = form_->ListBoxTLE;
        for (int i = 0; i < list->count(); ++i) {
            if (!list->item(i)->text().startsWith(startsWith)) continue;
            const QRect r = list->visualItemRect(list->item(i));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
            return;
        }
        FAIL() << "no line " << startsWith.toStdString();
    }
    void ClickPass(int row) {
        QTreeWidget* tree = form_->ListView;
        const QRect r = tree->visualItemRect(tree->topLevelItem(row));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 20, r.center().y()));
    }

    platform::ScopedUtcSource clock_{FixedNow};
    platform::ScriptedPrompt prompt_;
    std::unique_ptr<TFormSatelliteSelector> form_;
};

TEST_F(SelectorDialog, ListsTheStoreAndFindsBySearchText) {
    EXPECT_EQ(form_->ListBoxTLE->count(), 2);
    EXPECT_EQ(form_->ListBoxTLE->item(1)->text(), QStringLiteral("ISS (ZARYA) (25544)"));
    EXPECT_EQ(form_->LabelnbSat->text(), QStringLiteral("Nbre de satellites : 2"));
    EXPECT_EQ(form_->LabelPassages->text(), QStringLiteral("Passages visibles sur 12 h"));
    EXPECT_TRUE(form_->windowTitle().endsWith(QStringLiteral("(Site test)")));

    QTest::keyClicks(form_->EditSearchSatos, QStringLiteral("zar"));
    EXPECT_EQ(form_->EditSearchSatos->text(), QStringLiteral("ZAR"));  // upper case
    EXPECT_TRUE(form_->PanelNotFound->isHidden());
    EXPECT_TRUE(form_->ListBoxTLE->isEnabled());
    QTest::keyClicks(form_->EditSearchSatos, QStringLiteral("q"));
    EXPECT_FALSE(form_->PanelNotFound->isHidden());
    EXPECT_EQ(form_->PanelNotFound->text(), QStringLiteral("Satellite non trouvé !"));
    EXPECT_FALSE(form_->ListBoxTLE->isEnabled());
    form_->EditSearchSatos->clear();  // an empty text finds the first line
    EXPECT_TRUE(form_->PanelNotFound->isHidden());
    EXPECT_TRUE(form_->ListBoxTLE->isEnabled());
}

// The whole flow: choose, list the passes, detail one, build its trajectory.
TEST_F(SelectorDialog, FindsPassesDetailsOneAndBuildsItsTrajectory) {
    ClickListLine(QStringLiteral("ISS"));
    EXPECT_EQ(form_->StaticTextSatosSelected->text(), QStringLiteral("ISS (ZARYA) [25544]"));
    ASSERT_EQ(form_->ListView->topLevelItemCount(), 4);
    EXPECT_TRUE(prompt_.messages().empty());
    const QTreeWidgetItem* second = form_->ListView->topLevelItem(1);
    EXPECT_EQ(second->text(0), QStringLiteral("2"));
    EXPECT_EQ(second->text(6), QStringLiteral("58"));  // highest elevation, degrees
    EXPECT_TRUE(second->text(1).endsWith(QStringLiteral(" minute(s)"))) << second->text(1).toStdString();
    EXPECT_TRUE(second->text(9) == QStringLiteral("Oui") || second->text(9) == QStringLiteral("Non"));
    EXPECT_EQ(form_->ListView->headerItem()->text(3), QStringLiteral("Date 1er visibilité (TU)"));
    EXPECT_EQ(form_->ListView->columnWidth(3), 129);
    EXPECT_EQ(form_->ProgressWindow()->Infos(), QStringLiteral("Nbre de passages trouvés : 4"));
    EXPECT_FALSE(form_->ProgressWindow()->isVisible());
    EXPECT_FALSE(form_->ButtonDOGo->isEnabled());

    ClickPass(1);
    EXPECT_TRUE(form_->StaticTextPass->text().startsWith(QStringLiteral("Passage ")));
    EXPECT_TRUE(form_->StaticTextPass->text().contains(QStringLiteral("  dans  ")));
    EXPECT_TRUE(form_->MemoLegend->toPlainText().startsWith(QStringLiteral("Date")));
    const QStringList rows = form_->MemoSatPos->toPlainText().split(QLatin1Char('\n'));
    EXPECT_GT(rows.size(), 300);  // a row a second, then the element lines
    EXPECT_TRUE(rows.last().startsWith(QStringLiteral("TLE DATE considered (UTC) : ")));
    EXPECT_TRUE(form_->LabelAHdeb->text().endsWith(QStringLiteral(" H")));
    EXPECT_TRUE(form_->LabelELVFin->text().endsWith(QStringLiteral(" °")));
    EXPECT_TRUE(form_->ButtonDOGo->isEnabled());
    dialog_test::SavePicture(form_.get(), "satellite_selector");
    dialog_test::SavePicture(form_->SkyChart(), "sky_chart_pass");

    QTest::mouseClick(form_->ButtonDOGo, Qt::LeftButton);
    EXPECT_EQ(form_->result(), QDialog::Accepted);
    EXPECT_TRUE(prompt_.messages().empty());
    const auto& pass = form_->Passages()[1];
    const double seconds = (pass.DateDown - pass.DateUp) * 86400.0;
    ASSERT_EQ(form_->SatelliteStr.size(), static_cast<std::size_t>(4 * std::nearbyint(seconds)));
    EXPECT_NEAR(form_->SatelliteStr.front().DateUTC, pass.DateUp, 1e-9);
    const auto out = ReadSatelliteSelector(*form_, Request(), true);
    EXPECT_TRUE(out.Accepted);
    EXPECT_EQ(out.OutNameSat, "ISS (ZARYA) [25544]");
    EXPECT_EQ(out.SatelliteStr.size(), form_->SatelliteStr.size());
    EXPECT_EQ(out.Settings.IndexHourForward, 1);
    EXPECT_EQ(out.Settings.Xref, 320);
    // The prediction file of the pass lies in the passes folder.
    bool written = false;
    for (const auto& f : std::filesystem::directory_iterator(SatellitePassesFolder()))
        written |= f.path().filename().string().rfind("ISS (ZARYA) [25544]____", 0) == 0;
    EXPECT_TRUE(written);
}

// A new search forgets the pass detailed before it: its timing line, its
// start and end read-outs.
TEST_F(SelectorDialog, ANewSearchClearsThePassDetailedBefore) {
    ClickListLine(QStringLiteral("ISS"));
    ClickPass(1);
    ASSERT_TRUE(form_->StaticTextPass->text().startsWith(QStringLiteral("Passage ")));
    for (const char* how : {"the search button", "the list line"}) {
        SCOPED_TRACE(how);
        ClickPass(1);
        if (std::string(how) == "the search button")
            QTest::mouseClick(form_->ButtonComputePassages, Qt::LeftButton);
        else
            ClickListLine(QStringLiteral("ISS"));
        ASSERT_EQ(form_->ListView->topLevelItemCount(), 4);
        EXPECT_EQ(form_->StaticTextPass->text(), QString());
        EXPECT_EQ(form_->LabelAHdeb->text(), QStringLiteral("?"));
        EXPECT_EQ(form_->LabelELVFin->text(), QStringLiteral("?"));
    }
}

// The trajectory button, the forced date and the camera group.
TEST_F(SelectorDialog, ButtonRules) {
    struct Step {
        const char* what;
        std::function<void(SelectorDialog&)> act;
        bool goEnabled;
    };
    const std::vector<Step> steps = {
        {"at creation", [](SelectorDialog&) {}, false},
        {"forced date unchecked", [](SelectorDialog& t) { QTest::mouseClick(t.form_->CheckBoxDateForce, Qt::LeftButton); QTest::mouseClick(t.form_->CheckBoxDateForce, Qt::LeftButton); }, true},
        {"forced date checked", [](SelectorDialog& t) { QTest::mouseClick(t.form_->CheckBoxDateForce, Qt::LeftButton); }, false},
        {"search finding passes", [](SelectorDialog& t) { t.ClickListLine(QStringLiteral("ISS")); }, false},
        {"a pass clicked", [](SelectorDialog& t) { t.ClickPass(0); }, true},
        {"search finding none", [](SelectorDialog& t) {
             t.form_->NumberEditSunMin->setText(QStringLiteral("89"));
             QTest::mouseClick(t.form_->ButtonComputePassages, Qt::LeftButton); }, false},
    };
    for (const auto& s : steps) {
        s.act(*this);
        EXPECT_EQ(form_->ButtonDOGo->isEnabled(), s.goEnabled) << s.what;
    }
    EXPECT_TRUE(form_->PanelDateTimeStart->isEnabled());  // the date is still forced
    ASSERT_EQ(prompt_.messages().size(), 1u);
    EXPECT_EQ(prompt_.messages()[0], "Aucun passage sur les prochain(s) : 12 h !");

    EXPECT_FALSE(form_->GroupBoxCamera->isEnabled());
    EXPECT_FALSE(form_->NumberEditGain->isEnabled());
    QTest::mouseClick(form_->CheckBoxUseVideoCamera, Qt::LeftButton);
    EXPECT_TRUE(form_->GroupBoxCamera->isEnabled());
    EXPECT_TRUE(form_->NumberEditGain->isEnabled());
    EXPECT_EQ(form_->NumberEditCorMax->MaxValue(), 250);
    EXPECT_EQ(form_->NumberEditXRef->TypeValue(), TTypeValue::Int);
}

// A set whose model says it has come down: the selector says so, not that
// there is no pass.
TEST_F(SelectorDialog, ADecayedSetIsSaidToHaveComeDown) {
    form_.reset();
    WriteCompiledStore(CompiledStorePath(),
                       {Elements("DECAYING", "1 29141U 85108AA  06170.26783845  .99999999  00000-0  13519-0 0   718",
                                 "2 29141  82.4288 273.4882 0015848 277.2124  83.9133 15.93343074  6828")});
    form_ = std::make_unique<TFormSatelliteSelector>();
    PrepareSatelliteSelector(*form_, Request());
    form_->show();
    ClickListLine(QStringLiteral("DECAYING"));
    EXPECT_TRUE(form_->Passages().empty());
    ASSERT_EQ(prompt_.messages().size(), 1u);
    EXPECT_EQ(prompt_.messages()[0], DecayedSetText());
    EXPECT_FALSE(form_->ButtonDOGo->isEnabled());
}

// The forced date moves the search window: a day later gives other passes.
TEST_F(SelectorDialog, ForcedDateStartsTheSearch) {
    ClickListLine(QStringLiteral("ISS"));
    const double firstUp = form_->Passages().at(0).DateUp;
    QTest::mouseClick(form_->CheckBoxDateForce, Qt::LeftButton);
    form_->PanelDateTimeStart->setDate(firstUp + 1.0);
    QTest::mouseClick(form_->ButtonComputePassages, Qt::LeftButton);
    ASSERT_FALSE(form_->Passages().empty());
    EXPECT_GT(form_->Passages()[0].DateUp, firstUp + 1.0);
}

// The forced date typed in the date panel's boxes, as an operator does; its
// "&Actuel" goes back to the dialog's clock.
TEST_F(SelectorDialog, ForcedDateTypedInThePanel) {
    QTest::mouseClick(form_->CheckBoxDateForce, Qt::LeftButton);
    TPanelDateTime& panel = *form_->PanelDateTimeStart;
    ASSERT_TRUE(panel.EditJour->isEnabled());
    EXPECT_EQ(panel.EditJour->text(), "20");
    EXPECT_EQ(panel.EditMois->text(), "09");
    EXPECT_EQ(panel.EditAn->text(), "2008");
    EXPECT_EQ(panel.EditHeure->text(), "12");
    const double now = panel.Date();
    panel.EditJour->setText(QStringLiteral("21"));
    EXPECT_EQ(panel.Date(), now);  // not before the seconds box is left
    ASSERT_TRUE(panel.Recompute());
    EXPECT_NEAR(panel.Date(), now + 1.0, 1e-9);
    ClickListLine(QStringLiteral("ISS"));
    QTest::mouseClick(form_->ButtonComputePassages, Qt::LeftButton);
    ASSERT_FALSE(form_->Passages().empty());
    EXPECT_GT(form_->Passages()[0].DateUp, now + 1.0);

    QTest::mouseClick(panel.ButtonActuel, Qt::LeftButton);
    EXPECT_NEAR(panel.Date(), now, 1e-9);
    // Unforced: the panel is disabled and back on the clock.
    panel.setDate(now + 5);
    QTest::mouseClick(form_->CheckBoxDateForce, Qt::LeftButton);
    EXPECT_FALSE(panel.EditJour->isEnabled());
    EXPECT_NEAR(panel.Date(), now, 1e-9);
}

TEST_F(SelectorDialog, ErrorsOfTheCommands) {
    QTest::mouseClick(form_->ButtonComputePassages, Qt::LeftButton);
    ASSERT_EQ(prompt_.messages().size(), 1u);
    EXPECT_EQ(prompt_.messages()[0], "Aucun satellite n'est selectionné !");

    // A build without a chosen pass shows why and closes, but not with OK:
    // there is nothing to follow.
    QTest::mouseClick(form_->CheckBoxDateForce, Qt::LeftButton);
    QTest::mouseClick(form_->CheckBoxDateForce, Qt::LeftButton);
    QTest::mouseClick(form_->ButtonDOGo, Qt::LeftButton);
    ASSERT_EQ(prompt_.messages().size(), 2u);
    EXPECT_EQ(prompt_.messages()[1], "Aucun passage de satellite selectionné !");
    EXPECT_EQ(form_->result(), TFormSatelliteSelector::kCloseResult);
    EXPECT_TRUE(form_->SatelliteStr.empty());
}

// Before any catalogue is compiled the selector opens on its empty list and
// says so once in the dialog, without an error box.
TEST_F(SelectorDialog, WithoutACompiledCatalogueTheEmptyListSaysSo) {
    form_.reset();
    std::filesystem::remove(CompiledStorePath());
    form_ = std::make_unique<TFormSatelliteSelector>();
    PrepareSatelliteSelector(*form_, Request());
    form_->show();
    EXPECT_TRUE(prompt_.messages().empty());
    EXPECT_EQ(form_->ListBoxTLE->count(), 0);
    EXPECT_EQ(form_->LabelnbSat->text(), QStringLiteral("Aucun catalogue compilé pour l'instant"));
    EXPECT_FALSE(form_->EditSearchSatos->isEnabled());
    // A damaged store is still an error to tell.
    form_.reset();
    {
        std::ofstream(CompiledStorePath(), std::ios::binary) << "damaged";
    }
    form_ = std::make_unique<TFormSatelliteSelector>();
    EXPECT_EQ(prompt_.messages().size(), 1u);
}

// A satellite taken from a file is the one the search settings act on: a new
// window or "Effectuer les calculs" searches its passes again, and the list's
// header names the window chosen.
TEST_F(SelectorDialog, ASatelliteFromAFileIsTheOneSearchedAgain) {
    const std::filesystem::path file = std::filesystem::path(SatellitePassesFolder()) / "iss_from_file.txt";
    {
        std::ofstream out(file);
        out << "ISS (ZARYA)\n"
            << "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
            << "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n";
    }
    form_->ChooseFile = [&](const QString&) { return QString::fromStdString(file.string()); };
    QTest::mouseClick(form_->ButtonTLEFile, Qt::LeftButton);
    ASSERT_TRUE(prompt_.messages().empty()) << prompt_.messages().front();
    EXPECT_EQ(form_->StaticTextSatosSelected->text(), QStringLiteral("ISS (ZARYA)"));
    const std::size_t inTwelveHours = form_->Passages().size();
    EXPECT_GT(inTwelveHours, 0u);

    form_->ComboBoxTime->setCurrentIndex(6);  // "7 J"
    EXPECT_TRUE(prompt_.messages().empty()) << prompt_.messages().front();
    EXPECT_EQ(form_->LabelPassages->text(), QStringLiteral("Passages visibles sur 7 J"));
    EXPECT_GT(form_->Passages().size(), inTwelveHours);
    EXPECT_EQ(form_->StaticTextSatosSelected->text(), QStringLiteral("ISS (ZARYA)"));

    QTest::mouseClick(form_->ButtonComputePassages, Qt::LeftButton);
    EXPECT_TRUE(prompt_.messages().empty()) << prompt_.messages().front();
    EXPECT_GT(form_->Passages().size(), inTwelveHours);

    // A line of the list chosen afterwards is the one searched from then on.
    form_->ListBoxTLE->setEnabled(true);
    ClickListLine(QStringLiteral("POLAR"));
    EXPECT_EQ(form_->StaticTextSatosSelected->text(), QStringLiteral("POLAR TEST [25338]"));
    form_->ComboBoxTime->setCurrentIndex(0);
    EXPECT_EQ(form_->LabelPassages->text(), QStringLiteral("Passages visibles sur 6 h"));
    EXPECT_EQ(form_->StaticTextSatosSelected->text(), QStringLiteral("POLAR TEST [25338]"));
}

// No mount applies its pointing model to a pass: the option is shown off and
// out of reach with the reason, whatever the settings ask, and the pass is
// built without it; the stored choice is left as it was.
TEST_F(SelectorDialog, ThePointingModelOptionIsOffAndSaysWhy) {
    form_.reset();
    auto request = Request();
    request.Settings.EnablePOM = true;
    form_ = std::make_unique<TFormSatelliteSelector>();
    PrepareSatelliteSelector(*form_, request);
    form_->show();
    EXPECT_FALSE(form_->CheckBoxPOM_Enable->isChecked());
    EXPECT_FALSE(form_->CheckBoxPOM_Enable->isEnabled());
    EXPECT_TRUE(form_->CheckBoxPOM_Enable->toolTip().startsWith(QStringLiteral("Non disponible : ")));
    ClickListLine(QStringLiteral("ISS"));
    ClickPass(0);
    QTest::mouseClick(form_->CheckBoxPOM_Enable, Qt::LeftButton);
    EXPECT_FALSE(form_->CheckBoxPOM_Enable->isChecked());
    QTest::mouseClick(form_->ButtonDOGo, Qt::LeftButton);
    EXPECT_TRUE(prompt_.messages().empty());
    EXPECT_EQ(form_->result(), QDialog::Accepted);
    EXPECT_TRUE(ReadSatelliteSelector(*form_, request, true).Settings.EnablePOM);
}

// The year-long search runs on a worker: the dialog keeps serving events,
// "Annuler" stops it within a second, and the list holds the passes found
// until then, as many as the progress window last counted.
TEST_F(SelectorDialog, LongSearchCanBeCancelled) {
    {
        const QSignalBlocker block(form_->ComboBoxTime);
        form_->ComboBoxTime->setCurrentIndex(14);  // "1 An"
    }
    form_->ListBoxTLE->setCurrentRow(1);
    // A display as slow to paint as a remote X server: the progress must not
    // pile up ahead of the operator's click.
    SlowPaint slow;
    for (QWidget* w : form_->ProgressWindow()->findChildren<QWidget*>()) w->installEventFilter(&slow);
    bool clicked = false;
    steady_clock::time_point clickedAt;
    QTimer::singleShot(300, form_.get(), [&] {
        EXPECT_TRUE(form_->ProgressWindow()->isVisible());
        dialog_test::SavePicture(form_->ProgressWindow(), "progress_compute");
        QTest::mouseClick(form_->ProgressWindow()->CancelButton(), Qt::LeftButton);
        clickedAt = steady_clock::now();
        clicked = true;
    });
    const auto start = steady_clock::now();
    QTest::mouseClick(form_->ButtonComputePassages, Qt::LeftButton);
    const auto end = steady_clock::now();
    ASSERT_TRUE(clicked);
    EXPECT_LT(clickedAt - start, seconds(2)) << "the click waited behind the progress";
    EXPECT_LT(end - clickedAt, seconds(1));
    EXPECT_FALSE(form_->ProgressWindow()->isVisible());
    EXPECT_LT(form_->ProgressWindow()->Position(), TFormProgressCompute::kBarMaximum);
    EXPECT_TRUE(prompt_.messages().empty());  // a cancel is not "no pass"
    const int listed = form_->ListView->topLevelItemCount();
    EXPECT_EQ(listed, static_cast<int>(form_->Passages().size()));
    EXPECT_EQ(form_->ProgressWindow()->Infos(), QStringLiteral("Nbre de passages trouvés : %1").arg(listed));
}

// The details, the chart and the built trajectory follow the current pass
// however it was chosen: with the keyboard as with the mouse.
TEST_F(SelectorDialog, TheKeyboardChosenPassIsDetailedAndBuilt) {
    ClickListLine(QStringLiteral("ISS"));
    ASSERT_EQ(form_->ListView->topLevelItemCount(), 4);
    ClickPass(0);
    const auto timing = [&](int p) {
        return QString::fromStdString(selector::PassTimingText(form_->Passages()[static_cast<std::size_t>(p)], NowUTC()));
    };
    ASSERT_EQ(form_->StaticTextPass->text(), timing(0));
    const QString firstStart = form_->LabelAHdeb->text();
    struct Step {
        Qt::Key key;
        int row;
    };
    for (const Step& step : {Step{Qt::Key_Down, 1}, Step{Qt::Key_End, 3}, Step{Qt::Key_Home, 0}, Step{Qt::Key_Down, 1}}) {
        QTest::keyClick(form_->ListView, step.key);
        ASSERT_EQ(form_->ListView->indexOfTopLevelItem(form_->ListView->currentItem()), step.row);
        EXPECT_EQ(form_->StaticTextPass->text(), timing(step.row)) << "row " << step.row;
        if (step.row != 0) {
            EXPECT_NE(form_->LabelAHdeb->text(), firstStart) << "row " << step.row;
        }
    }
    EXPECT_TRUE(form_->ButtonDOGo->isEnabled());
    QTest::mouseClick(form_->ButtonDOGo, Qt::LeftButton);
    ASSERT_EQ(form_->result(), QDialog::Accepted);
    ASSERT_FALSE(form_->SatelliteStr.empty());
    EXPECT_NEAR(form_->SatelliteStr.front().DateUTC, form_->Passages()[1].DateUp, 1e-9);
}

// A pass chosen in the list is weighed against the axes the main window
// hands in: the second ISS pass (58° high, its azimuth turning at about 2°/s
// at its highest on an alt-azimuth mount) is beyond axes of 1°/s, and beyond
// an acceleration of 0.002°/s², and within 5°/s axes at 1°/s². Beyond reach,
// the label and the row's hint say from when to when, how high, which axis
// and what it would need; the row turns red.
TEST_F(SelectorDialog, APassBeyondTheAxesReachIsShownWhereAndWhy) {
    struct Case {
        const char* name;
        double speedDegSec, accDegSec2;
        const char* why;  // nullptr: within reach
    } cases[] = {
        {"1°/s axes", 1.0, 1.0, "vitesse de l'axe 1 jusqu'à "},
        {"0.002°/s²", 5.0, 0.002, "accélération de l'axe "},
        {"5°/s axes", 5.0, 1.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = Request();
        request.MountType = Altaz_Mount;
        request.Axes = {c.speedDegSec * 3600.0, c.speedDegSec * 3600.0, c.accDegSec2 * 3600.0};
        PrepareSatelliteSelector(*form_, request);
        ClickListLine(QStringLiteral("ISS"));
        ASSERT_EQ(form_->ListView->topLevelItemCount(), 4);
        EXPECT_EQ(form_->LabelReach->text(), QString()) << "told before a pass is chosen";
        ClickPass(1);
        const QString told = form_->LabelReach->text();
        const QTreeWidgetItem* row = form_->ListView->topLevelItem(1);
        if (!c.why) {
            EXPECT_EQ(told, QStringLiteral("Passage dans la portée des axes"));
            EXPECT_EQ(row->toolTip(0), QString());
            continue;
        }
        EXPECT_TRUE(told.startsWith(QStringLiteral("Passage hors d'atteinte des axes de "))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral(" TU (hauteur "))) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.why))) << told.toStdString();
        EXPECT_TRUE(told.endsWith(QStringLiteral("La monture le suivra jusque-là, puis le passage prendra fin.")))
            << told.toStdString();
        EXPECT_EQ(row->toolTip(0), told);
        EXPECT_EQ(row->foreground(0).color(), QColor(Qt::red));
        // The part told lies within the pass: its hours between the pass's rise and set.
        const auto& pass = form_->Passages()[1];
        const QString from = told.section(QStringLiteral(" de "), 1).section(QStringLiteral(" à "), 0, 0);
        const QTime at = QTime::fromString(from, QStringLiteral("hh:mm:ss"));
        ASSERT_TRUE(at.isValid()) << from.toStdString();
        const QTime up = QtDateTimeOf(pass.DateUp).time(), down = QtDateTimeOf(pass.DateDown).time();
        EXPECT_GE(at, up.addSecs(-1));
        EXPECT_LE(at, down);
        if (std::string(c.name) == "1°/s axes") dialog_test::SavePicture(form_.get(), "satellite_selector_beyond_reach");
    }
}

// Red tells a pass beyond reach: the chosen pass is not highlighted in red,
// even under the default skin, whose highlight is.
TEST_F(SelectorDialog, TheChosenPassIsNotHighlightedInTheColourOfAPassBeyondReach) {
    const QPalette before = QApplication::palette();
    QPalette ruby = before;
    ruby.setColor(QPalette::Highlight, QColor(170, 30, 45));
    QApplication::setPalette(ruby);
    ClickListLine(QStringLiteral("ISS"));
    ClickPass(1);
    const QColor highlight = form_->ListView->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = form_->ListView->palette().color(QPalette::Inactive, QPalette::Highlight);
    QApplication::setPalette(before);
    for (const QColor& c : {highlight, inactive})
        EXPECT_FALSE(c.red() > 2 * std::max(c.green(), c.blue())) << c.name().toStdString();
}

TEST_F(SelectorDialog, EntryPointReturnsWhatTheMainWindowTakes) {
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFormSatelliteSelector*>(w); f && f->isModal() && f->isVisible())
                QTest::mouseClick(f->ButtonOk, Qt::LeftButton);
    });
    auto request = Request();
    request.Settings.UseVideoTrack = true;
    const auto out = RunSatelliteSelector(request);
    EXPECT_FALSE(out.Accepted);
    EXPECT_TRUE(out.SatelliteStr.empty());
    EXPECT_EQ(out.Settings.HauteurMinDeg, 10.0);
    EXPECT_TRUE(out.Settings.UseVideoTrack);
}

// The chart: black zenith, white horizon, labels N up and E left, and the
// dots of a pass where SkyChartPoint puts them.
TEST(SkyChart, ShadingLabelsAndDots) {
    dialog_test::EnsureApplication();
    QImage image(kSkyChartSize, kSkyChartSize, QImage::Format_RGB32);
    DrawSkyChart(image, nullptr);
    const auto g = TSkyChartGeometry::ForImage(kSkyChartSize, kSkyChartSize);
    EXPECT_EQ(g.Mx, 175);
    EXPECT_EQ(g.Radius, 158);
    // Just off the diameters (which are dotted white).
    EXPECT_LE(QColor(image.pixel(g.Mx + 2, g.My + 3)).lightness(), 5);
    const int d = static_cast<int>((g.Radius - 3) / std::sqrt(2.0));  // just inside the horizon, on a diagonal
    EXPECT_GE(QColor(image.pixel(g.Mx + d, g.My + d)).lightness(), 180);
    // Each label is a black box over the circle where the shading is light.
    auto blackAndWhite = [&](int x, int y) {
        int black = 0, white = 0;
        for (int dx = -6; dx <= 6; ++dx)
            for (int dy = -4; dy <= 4; ++dy) {
                const int l = QColor(image.pixel(x + dx, y + dy)).lightness();
                black += l < 20;
                white += l > 150;
            }
        return black > 5 && white > 3;
    };
    EXPECT_TRUE(blackAndWhite(g.Mx, g.My - g.Radius + 2));  // N
    EXPECT_TRUE(blackAndWhite(g.Mx - g.Radius + 2, g.My));  // E
    // "N" is not "S": the two boxes differ.
    EXPECT_NE(image.copy(g.Mx - 6, g.My - g.Radius - 5, 13, 11), image.copy(g.Mx - 6, g.My + g.Radius - 5, 13, 11));

    const TChartDot dot{100.0 * kDegToRad, 30.0 * kDegToRad, false, 2};
    DrawChartDot(image, dot);
    const auto [x, y] = SkyChartPoint(g, dot.Azimuth, dot.Elevation);
    EXPECT_LT(x, g.Mx);  // east of north is on the left
    EXPECT_EQ(QColor(image.pixel(x, y)), QColor(255, 0, 0));
    DrawChartDot(image, TChartDot{200.0 * kDegToRad, 50.0 * kDegToRad, true, 1});
    const auto [ex, ey] = SkyChartPoint(g, 200.0 * kDegToRad, 50.0 * kDegToRad);
    EXPECT_EQ(QColor(image.pixel(ex, ey)), QColor(128, 0, 0));
    DrawSunMarker(image, 0.0, 20.0 * kDegToRad);
    const auto [sx, sy] = SkyChartPoint(g, 0.0, 20.0 * kDegToRad);
    EXPECT_EQ(QColor(image.pixel(sx, sy)), QColor(Qt::yellow));
    EXPECT_EQ(QColor(image.pixel(sx + 7, sy - 7)), QColor(Qt::yellow));
    QImage below = image.copy();
    DrawSunMarker(below, 0.0, -1.0 * kDegToRad);  // under the horizon: nothing
    EXPECT_EQ(below, image);
    dialog_test::SavePicture(image, "sky_chart_marks");
}

TEST(ProgressCompute, BarHalvesToEvenAndWorkerErrorsComeBack) {
    dialog_test::EnsureApplication();
    TFormProgressCompute w;
    const std::vector<std::pair<double, int>> cases = {{0.25, 12}, {0.75, 38}, {50.0, 2500}, {100.0, 5000}};
    for (const auto& [percent, position] : cases) {
        w.ShowProgress(percent);
        EXPECT_EQ(w.Position(), position) << percent;
    }
    w.ResetBar();
    EXPECT_EQ(w.Position(), 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Calcul en cours ...."));
    w.Setinfos(QStringLiteral("abc"));
    EXPECT_EQ(w.Infos(), QStringLiteral("abc"));
    EXPECT_THROW(w.RunBehind([](const std::atomic<bool>&) { throw std::runtime_error("x"); }), std::runtime_error);
    int ran = 0;
    w.RunBehind([&](const std::atomic<bool>&) {
        w.PostProgress(50.0);
        ++ran;
    });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(w.Position(), 2500);  // posted progress is shown before the window goes
    EXPECT_FALSE(w.isVisible());
}

// At its default size the selector shows every caption and value whole, the
// stored 120 arcminutes of the largest correction included, in both languages.
TEST_F(SelectorDialog, DefaultSizeShowsTextsWhole) {
    EXPECT_EQ(form_->NumberEditCorMax->text().toStdString(), "120.00");
    std::vector<std::string> none;
    EXPECT_EQ(testing::ClippedTexts(form_.get()), none);
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(ZARVIK_ENGLISH_MODULE), QString(), QString(), QStringLiteral("")));
    QCoreApplication::installTranslator(&english);
    TFormSatelliteSelector translated;
    PrepareSatelliteSelector(translated, Request());
    translated.show();
    EXPECT_EQ(testing::ClippedTexts(&translated), none);
    QCoreApplication::removeTranslator(&english);
}

}  // namespace
}  // namespace zarvik
