// Windows at their default size show their texts whole, in French and in
// English: no caption wider than its place, none cut at its parent's edge.
#include <QTranslator>

#include <QHeaderView>
#include <QRegularExpression>

#include "control_panel/dialogs/read_only_params.h"
#include "control_panel/hand_pad/raquette_joystick.h"
#include "control_panel/status_windows/find_home_status.h"
#include "main_form_fixture.h"
#include "axis_control/timer/thread_priority.h"
#include "tests/control_panel_screens/clipped_texts.h"

namespace zarvik {
namespace {

using testing::ClippedTexts;

// French, then English with the module installed.
template <typename Check>
void InBothLanguages(Check check) {
    {
        SCOPED_TRACE("French");
        check();
    }
    // The first pass needs no module because the source texts are themselves French. The language
    // changes only between the two calls, so the check has to build its windows itself for them to
    // take their captions in the language being tested.
    QTranslator english;
    // A failed load returns here, so a missing module fails the test instead of running the second
    // pass in French.
    ASSERT_TRUE(english.load(QStringLiteral(ZARVIK_ENGLISH_MODULE), QString(), QString(), QStringLiteral("")));
    QCoreApplication::installTranslator(&english);
    {
        SCOPED_TRACE("English");
        check();
    }
    QCoreApplication::removeTranslator(&english);
}

// Gives each text its own indented line in the failure message: {"A", "B"} becomes two lines, and
// an empty list adds nothing.
std::string Joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += "\n  " + t;
    return out;
}

using ClippedTextsTest = testing::MainFormTest;

TEST_F(ClippedTextsTest, MainWindowWhileConnectingAndConnected) {
    startDrives();
    {
        std::lock_guard g(ProcessRecordsLock());
        PointingModelSettingsEQ.Enabled = false;
        PublishRecords();
    }
    InBothLanguages([&] {
        TMainForm& w = makeWindow();
        w.show();
        ASSERT_EQ(w.DoConnect(false), "");
        // The connection's first state, before any answer of the drives.
        EXPECT_EQ(ClippedTexts(&w), std::vector<std::string>{}) << Joined(ClippedTexts(&w));
        ASSERT_TRUE(serveUntil([&] { return w.EventAllStarted.IsSet() && w.m_Connected(); }));
        // A text of one character or none keeps the wait going, so the next check measures the
        // label once it carries real words.
        ASSERT_TRUE(serveUntil([&] { return w.LabelPOMstatus->text().size() > 1; }));
        EXPECT_FALSE(w.StatusPanel2->text().isEmpty());
                EXPECT_EQ(ClippedTexts(&w), std::vector<std::string>{}) << Joined(ClippedTexts(&w));
        // The event is applied by name without parking anything, which puts the controls in their
        // end-of-park state at once.
        w.ApplyEventControls("OnEndPark");
        EXPECT_EQ(ClippedTexts(&w), std::vector<std::string>{}) << Joined(ClippedTexts(&w));
        // Disconnecting comes before the window is destroyed, and the reference w is dead after
        // the reset. The next language pass then builds a fresh window.
        w.WaitDisconnect();
        window.reset();
    });
}

// A refused real-time priority: the red notice reads whole, inside the
// window, and leaves the mount's label whole, at the window's own width and
// widened.
TEST_F(ClippedTextsTest, RefusedPriorityNoticeAndMountLabelReadWhole) {
    // The destructor withdraws the refusal even when an ASSERT leaves the test early, so later
    // tests are not run under it. It is in force before the window and its connection exist.
    struct TRefused {
        TRefused() { RefuseRealTimePriorityForTests(true); }
        ~TRefused() { RefuseRealTimePriorityForTests(false); }
    } refused;
    startDrives();
    InBothLanguages([&] {
        TMainForm& w = makeWindow();
        w.show();
        connectReady(w);
        ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_Tracking; }));
        w.StatusPanel2->setText(QString::fromStdString(MountAndLatitudeText(Equatorial_GermanMount, -45.5 * kPi / 180)));
        w.TimerMainThreadTimer();
        ASSERT_FALSE(w.StatusPriority->isHidden());
        // The expected text goes through the same translation lookup as the interface, so one line
        // serves both passes: it yields the French source first and its English afterwards.
        EXPECT_EQ(w.StatusPriority->text(),
                  QCoreApplication::translate("zarvik::TMainForm", "Priorité temps réel refusée : guidage et suivi moins précis"));
        // The order matters: the window is never narrowed back, so the pass at its own width must
        // precede the one 300 pixels wider.
        for (const int widen : {0, 300}) {
            SCOPED_TRACE(widen);
            if (widen) w.setFixedSize(w.width() + widen, w.height());
            // A resize can post further layout events, so several rounds are run before any
            // geometry is read.
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            EXPECT_EQ(ClippedTexts(&w), std::vector<std::string>{}) << Joined(ClippedTexts(&w));
            // Each label shows its text whole in the window's visible part.
            for (QLabel* l : {w.StatusPriority, w.StatusPanel2}) {
                SCOPED_TRACE(l->objectName().toStdString());
                // A label's position is relative to its parent; mapping it to the window makes it
                // comparable with the window's own rectangle.
                const QRect drawn(l->mapTo(&w, QPoint(0, 0)), l->size());
                EXPECT_TRUE(w.rect().contains(drawn)) << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x"
                                                      << drawn.height() << " in " << w.width() << "x" << w.height();
                // The advance is that of the text on a single line, compared with the room left
                // inside the label's frame and margins.
                EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text()))
                    << l->text().toStdString();
            }
        }
        w.WaitDisconnect();
        window.reset();
    });
}

TEST_F(ClippedTextsTest, ReadOutsThisMountTypeHidesHideTheirCaptions) {
    // In each pair the "Label" name is the caption and the "StaticText" name is the read-out
    // beside it.
    const std::pair<const char*, const char*> rows[] = {{"LabelErrRA", "StaticTextErrRA"},
                                                        {"LabelErrDEC", "StaticTextErrDEC"},
                                                        {"LabelAzErr", "StaticTextAz_err"},
                                                        {"LabelElvErr", "StaticTextELV_Err"}};
    for (const TMountType type : {Equatorial_GermanMount, Equatorial_ForkMount, Altaz_Mount}) {
        SCOPED_TRACE(static_cast<int>(type));
        // The mount type is stored before the window is built, so that its construction can find
        // it.
        WriteRegisteryValue("\\General\\", "MountType", std::int32_t{type});
        TMainForm& w = makeWindow();
        w.show();
        int shown = 0;
        for (const auto& [caption, value] : rows) {
            QWidget* c = w.findChild<QWidget*>(QLatin1String(caption));
            QWidget* v = w.findChild<QWidget*>(QLatin1String(value));
            ASSERT_TRUE(c && v) << caption;
            EXPECT_EQ(c->isVisible(), v->isVisible()) << caption;
            shown += v->isVisible();
        }
        // Exactly two of the four rows must show. Without this count, a window hiding all of them
        // would satisfy every caption comparison above.
        EXPECT_EQ(shown, 2);
        window.reset();
    }
}

TEST(ClippedTexts, CompanionWindowsAtTheirDefaultSize) {
    InBothLanguages([] {
        {
            TFormRaquetteJoyStick pad;
            // With its timer stopped, the pad does not poll while its texts are being measured.
            pad.TimerRaquette->stop();
            pad.ButtonSpeedsClick();
            pad.show();
            EXPECT_EQ(ClippedTexts(&pad), std::vector<std::string>{}) << Joined(ClippedTexts(&pad));
        }
        {
            TFormFindHome w;
            w.show();
            w.ButtonMoreClick();
            EXPECT_EQ(ClippedTexts(&w), std::vector<std::string>{}) << Joined(ClippedTexts(&w));
        }
    });
}

TEST_F(ClippedTextsTest, ReadOnlyTableShowsItsRowsWholeInTheInterfaceLanguage) {
    {
        // Every row the table can have: German mount, absolute encoders,
        // meridian safety and tracking-error check on.
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Equatorial_GermanMount;
        GeneralParameters.IsAbsoluteEnc = true;
        GeneralParameters.GermanSetup.Enable_Safety_TubeW = true;
        GeneralParameters.Enable_ElvChk = true;
        HardwareParametersAxis1.ParamsMiscION.DoStopIfErrorLarge = true;
        PublishRecords();
    }
    // Stays false through the French pass and is set at the end of the check, so the accent test
    // runs in the English pass only.
    bool english = false;
    InBothLanguages([&] {
        TFormReadOnlyParams form;
        form.Fill();
        form.show();
        const QFontMetrics fm = form.ValueList->fontMetrics();
        // Guards the loops below, which would pass without checking anything on an empty table.
        ASSERT_GT(form.ValueList->topLevelItemCount(), 40);
        for (int i = 0; i < form.ValueList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = form.ValueList->topLevelItem(i);
            for (int c = 0; c < 2; ++c) {
                const QString text = item->text(c);
                // The style's margins either side of a cell's text.
                EXPECT_LE(fm.horizontalAdvance(text) + 6, form.ValueList->columnWidth(c)) << text.toStdString();
                if (english) {
                    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[éèêàâçùûôî]"))))
                        << text.toStdString();
                }
            }
        }
        english = true;
    });
}

}  // namespace
}  // namespace zarvik
