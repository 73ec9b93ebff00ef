// With the English module loaded, as the program loads it in English mode,
// the pass wait dialog shows English captions and states.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

#include <utility>

#include "moving_targets/qt/widgets/dlg_form_wait_satellite.h"
#include "widgets_fixture.h"

namespace zarvik {
namespace {

// Dates count days, so seconds are divided by 86400 before they are added; the fraction .5 is
// noon.
constexpr TDateTime kStart = 46000.5;

// A ten-minute pass of the ISS, shown before its start.
void OpenPass(TDLGFormWaitSatellite& d, test::FakePassRunner& runner, TMountType mount, TGermanSide side) {
    d.DateStart = kStart;
    d.DateEnd = kStart + 600.0 / 86400;
    d.NameSatellite = "ISS (ZARYA)";
    d.TypeMount = mount;
    d.SideOfPierStart = side;
    // The dialog is given a plain pointer, so the callers declare the runner before the dialog and
    // it is destroyed after it.
    d.AxisThreadRunner = &runner;
    d.Init(TSatellitesTrack{});
    d.show();
}

TEST(EnglishPassWaitDialog, CaptionsAndStatesAreEnglish) {
    QTranslator english;
    // ASSERT leaves the test here, before the translator is installed or the records are changed,
    // so a failed load leaves nothing to undo.
    ASSERT_TRUE(english.load(QStringLiteral(ZARVIK_ENGLISH_MODULE), QString(), QString(), QStringLiteral("")));
    // Installed before a dialog is built, so that captions set during construction are already
    // looked up in English.
    QCoreApplication::installTranslator(&english);
    TGeneral_Parameters saved;
    {
        std::lock_guard lock(ProcessRecordsLock());
        // The copy is taken before the change, and the lock ends with this block, before a dialog
        // is opened.
        saved = GeneralParameters;
        GeneralParameters.MounType = Altaz_Mount;
        GeneralParameters.SatellitesTrack.UseVideoTrack = false;
        PublishRecords();
    }
    {
        test::FixedClock clock(kStart - 90.0 / 86400);
        test::FakePassRunner runner;
        TDLGFormWaitSatellite d;
        OpenPass(d, runner, Altaz_Mount, UnknowSideOfPier);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Waiting for the satellite pass"));
        EXPECT_EQ(d.Caption("CaptionAHdep")->text(), QStringLiteral(" Start HA"));
        EXPECT_EQ(d.Caption("CaptionAxe1_err")->text(), QStringLiteral(" AZ error"));
        EXPECT_EQ(d.LabelStatus()->text(), QStringLiteral("Tracking sequence of ISS (ZARYA) starts in"));
        EXPECT_EQ(d.ButtonCancel()->text(), QStringLiteral("CANCEL"));
        // An alt-azimuth mount's errors are named by its own axes.
        runner.snapshot.Sat_AZErr_Pos = 1.0;
        // The signs pick the wording: a positive azimuth error reads as short of the satellite, a
        // negative elevation error as above it.
        runner.snapshot.Sat_ELVerr_Pos = -1.0;
        // At exactly the start date the next tick already shows the pass as under way.
        clock.Set(kStart);
        d.TimerTick();
        EXPECT_EQ(d.LabelStatus()->text(), QStringLiteral("Tracking satellite (ISS (ZARYA))..."));
        EXPECT_EQ(d.LabelErrRA()->text(), QStringLiteral("Telescope short in azimuth"));
        EXPECT_EQ(d.LabelErrDEC()->text(), QStringLiteral("Telescope too high"));
        EXPECT_EQ(d.LabelPOMe()->text(), QStringLiteral("Model inactive"));
        d.reject();
    }
    // The pier side a German mount starts the pass on.
    for (const auto& [side, english] : {std::pair{EastSideOfPier, "East side"}, std::pair{WestSideOfPier, "West side"},
                                        std::pair{UnknowSideOfPier, "Unknown"}}) {
        test::FixedClock clock(kStart - 90.0 / 86400);
        test::FakePassRunner runner;
        TDLGFormWaitSatellite d;
        // The shared records still hold Altaz_Mount here; the German mount reaches the dialog
        // through TypeMount alone.
        OpenPass(d, runner, Equatorial_GermanMount, side);
        EXPECT_EQ(d.Value("StaticTextSidePier")->text(), QString::fromLatin1(english));
        d.reject();
    }
    {
        std::lock_guard lock(ProcessRecordsLock());
        // A failed EXPECT does not leave the test, so this restore still runs after a wrong
        // caption.
        GeneralParameters = saved;
        PublishRecords();
    }
    // The loop's variable of the same name is out of scope here, so this is the translator itself.
    QCoreApplication::removeTranslator(&english);
}

}  // namespace
}  // namespace zarvik
