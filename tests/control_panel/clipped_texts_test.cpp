// Windows at their default size show their texts whole, in French and in
// English: no caption wider than its place, none cut at its parent's edge.
#include <QTranslator>

#include <QHeaderView>
#include <QRegularExpression>

#include "control_panel/dialogs/read_only_params.h"
#include "control_panel/hand_pad/raquette_joystick.h"
#include "control_panel/status_windows/find_home_status.h"
#include "main_form_fixture.h"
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
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(ZARVIK_ENGLISH_MODULE), QString(), QString(), QStringLiteral("")));
    QCoreApplication::installTranslator(&english);
    {
        SCOPED_TRACE("English");
        check();
    }
    QCoreApplication::removeTranslator(&english);
}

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
    }
    InBothLanguages([&] {
        TMainForm& w = makeWindow();
        w.show();
        ASSERT_EQ(w.DoConnect(false), "");
        // The connection's first state, before any answer of the drives.
        EXPECT_EQ(ClippedTexts(&w), std::vector<std::string>{}) << Joined(ClippedTexts(&w));
        ASSERT_TRUE(serveUntil([&] { return w.EventAllStarted.IsSet() && w.m_Connected(); }));
        ASSERT_TRUE(serveUntil([&] { return w.LabelPOMstatus->text().size() > 1; }));
        EXPECT_FALSE(w.StatusPanel2->text().isEmpty());
                EXPECT_EQ(ClippedTexts(&w), std::vector<std::string>{}) << Joined(ClippedTexts(&w));
        w.ApplyEventControls("OnEndPark");
        EXPECT_EQ(ClippedTexts(&w), std::vector<std::string>{}) << Joined(ClippedTexts(&w));
        w.WaitDisconnect();
        window.reset();
    });
}

TEST_F(ClippedTextsTest, ReadOutsThisMountTypeHidesHideTheirCaptions) {
    const std::pair<const char*, const char*> rows[] = {{"LabelErrRA", "StaticTextErrRA"},
                                                        {"LabelErrDEC", "StaticTextErrDEC"},
                                                        {"LabelAzErr", "StaticTextAz_err"},
                                                        {"LabelElvErr", "StaticTextELV_Err"}};
    for (const TMountType type : {Equatorial_GermanMount, Equatorial_ForkMount, Altaz_Mount}) {
        SCOPED_TRACE(static_cast<int>(type));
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
        EXPECT_EQ(shown, 2);
        window.reset();
    }
}

TEST(ClippedTexts, CompanionWindowsAtTheirDefaultSize) {
    InBothLanguages([] {
        {
            TFormRaquetteJoyStick pad;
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
    }
    bool english = false;
    InBothLanguages([&] {
        TFormReadOnlyParams form;
        form.Fill();
        form.show();
        const QFontMetrics fm = form.ValueList->fontMetrics();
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
