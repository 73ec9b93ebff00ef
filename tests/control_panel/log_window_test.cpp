// The event-log window: what each filter lets through, in which colour, the
// stop box, the level list and the search panel.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <mutex>

#include "control_panel/log_window/log_events_form.h"
#include "control_panel/common/skin_styles.h"
#include "foundations/logs/event_log.h"
#include "foundations/records/mount_records.h"

namespace zarvik {
namespace {

// The colour of the first character of each line.
std::vector<QColor> LineColours(const TFormLogEvents& w) {
    std::vector<QColor> out;
    // A Qt text document has at least one block even when empty, so an empty log still yields one
    // colour here.
    for (QTextBlock b = w.RichEdit->document()->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        // charFormat gives the format of the character before the cursor, so the cursor must first
        // move past the character being asked about.
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        out.push_back(c.charFormat().foreground().color());
    }
    return out;
}

// The order matters: the expected lines and colours of each filter are listed in this same
// sequence.
void QueueOneOfEach() {
    QueueLogMessage("plain", NormalMessageLog);
    QueueLogMessage("error", ErrorMessageLog);
    QueueLogMessage("warning", WarningMessageLog);
    QueueLogMessage("#ASCOM call", ASCOMpureMessageLog);
    QueueLogMessage("colour", ColorMessageLog);
}

class LogWindowTest : public ::testing::Test {
protected:
    // The log level belongs to the whole process, so it is saved here and put back and published
    // in TearDown, whatever a test sets.
    void SetUp() override {
        std::lock_guard g(ProcessRecordsLock());
        savedLevel = GeneralParameters.LevelLog;
    }
    void TearDown() override {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.LevelLog = savedLevel;
        PublishRecords();
    }
    TLogLevel savedLevel = NoLevel;
};

TEST_F(LogWindowTest, EachFilterShowsItsKindsInTheirColours) {
    // Plain text takes its colour from the style, so the black expected below depends on setting
    // style 0 first.
    ApplySkinStyle(0);
    const QColor plain(0, 0, 0), red(255, 0, 0), blue(0, 170, 255), brown(196, 98, 16), olive(170, 136, 0);
    struct Case {
        int filter;
        QStringList lines;
        std::vector<QColor> colours;
    };
    const Case cases[] = {
        {0, {"plain", "error", "warning", "#ASCOM call", "colour"}, {plain, red, blue, brown, olive}},
        {1, {"#ASCOM call"}, {brown}},
        {2, {"error"}, {red}},
        {3, {"error", "warning", "colour"}, {red, blue, olive}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        TFormLogEvents w;
        // With the timer stopped, the queue is emptied by the direct call below, at a known
        // moment.
        w.TimerLogWrite->stop();
        w.RadioGroupSort->setItemIndex(c.filter);
        QueueOneOfEach();
        w.TimerLogWriteTimer();
        EXPECT_EQ(w.Lines(), c.lines);
        EXPECT_EQ(LineColours(w), c.colours);
    }
}

TEST_F(LogWindowTest, DroppedLinesDoNotComeBackAndTheStopBoxDropsEverything) {
    TFormLogEvents w;
    w.TimerLogWrite->stop();
    w.RadioGroupSort->setItemIndex(1);
    QueueLogMessage("warning", WarningMessageLog);
    w.TimerLogWriteTimer();
    // The warning was taken off the queue and dropped under filter 1, so widening the filter finds
    // nothing left to show.
    w.RadioGroupSort->setItemIndex(0);
    w.TimerLogWriteTimer();
    EXPECT_TRUE(w.Lines().isEmpty());

    w.CheckBoxStopScrool->setChecked(true);
    QueueOneOfEach();
    w.TimerLogWriteTimer();
    EXPECT_TRUE(w.Lines().isEmpty());
    // Unticked, only lines arriving from then on show.
    w.CheckBoxStopScrool->setChecked(false);
    QueueLogMessage("after", NormalMessageLog);
    w.TimerLogWriteTimer();
    EXPECT_EQ(w.Lines(), QStringList{"after"});

    w.ButtonClear->click();
    EXPECT_TRUE(w.Lines().isEmpty());
}

TEST_F(LogWindowTest, PlainLinesFollowTheStyleAndTheTimerDrainsEveryQuarterSecond) {
    ApplySkinStyle(1);  // a dark style: light text
    TFormLogEvents w;
    EXPECT_EQ(w.TimerLogWrite->interval(), 250);
    EXPECT_TRUE(w.TimerLogWrite->isActive());
    QueueLogMessage("plain", NormalMessageLog);
    // Waiting this way runs the event loop, without which the timer could not fire; 3000 ms allows
    // about twelve of its 250 ms periods.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Lines().isEmpty(); }, 3000));
    EXPECT_EQ(LineColours(w).front(), QColor(255, 255, 255));
    // TearDown restores the log level but not the style, so the test resets it itself.
    ApplySkinStyle(0);
}

TEST_F(LogWindowTest, LevelListAndHideAndSearch) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.LevelLog = Level_3;
        PublishRecords();
    }
    TFormLogEvents w;
    w.TimerLogWrite->stop();
    w.show();
    // The list counts from 0 and the levels from 1, so Level_3 is at index 2, and one press of
    // Down gives Level_4.
    EXPECT_EQ(w.ComboBoxLoglevel->currentIndex(), 2);
    QTest::keyClick(w.ComboBoxLoglevel, Qt::Key_Down);
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(GeneralParameters.LevelLog, Level_4);
    }
    w.Cacher->click();
    EXPECT_FALSE(w.isVisible());
    // Hidden, it goes on collecting.
    EXPECT_TRUE(LogWindowExists());

    // The window is hidden by now, so isVisible would be false for every child; isHidden reports
    // the panel's own state.
    EXPECT_TRUE(w.PanelPlus->isHidden());
    w.ButtonPlus->click();
    EXPECT_FALSE(w.PanelPlus->isHidden());
    for (const char* l : {"Connexion des axes...", "Axe 2 connecté", "erreur de CONNEXION"})
        QueueLogMessage(l, NormalMessageLog);
    w.TimerLogWriteTimer();
    w.EditSearch->setText(QStringLiteral("connex"));
    w.ButtonSearch->click();
    EXPECT_EQ(w.MemoSearchRes->toPlainText(),
              QStringLiteral("0 : Connexion des axes...\n2 : erreur de CONNEXION"));
    w.EditSearch->clear();
    // An empty search text clears the earlier results; it does not match every line.
    w.ButtonSearch->click();
    EXPECT_TRUE(w.MemoSearchRes->toPlainText().isEmpty());
}

}  // namespace
}  // namespace zarvik
