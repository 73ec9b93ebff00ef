// End-of-pass statistics: which samples are shown, the four windows'
// places, curves and titles, and the setting that opens them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <cmath>

#include "control_panel/graph/graphex_form.h"
#include "control_panel/graph/pass_stats.h"

namespace zarvik {
namespace {

// The fields start from different values, so a curve fed from the wrong field shows at once:
// sample 5 has 8 and 9 as errors, 105 and 205 as contributions and -5 as speed.
TALogTracSatellite Log(int n) {
    TALogTracSatellite log(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        TLogTracSatellite& s = log[static_cast<std::size_t>(i)];
        s.Seconds = i * 0.25;
        s.Axe1_ErrorCor_arcsec = 3 + i;
        s.Axe2_Error_arcsec = 4 + i;
        s.PropErrorAxe_1_Acss = 100 + i;
        s.InteErrorAxe_2_Acss = 200 + i;
        s.Correct_Axe2_Asec_Speed = -i;
    }
    return log;
}

// Closing leaves the deletion of a form to the event loop, which does not run here, so the pending
// deletions are delivered by hand.
void CloseAll(const std::vector<TGraphexForm*>& forms) {
    for (TGraphexForm* f : forms) f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The first five and last five samples are left out: 10 leave nothing, 11 leave index 5, 14 leave
// 5 to 8. Of 5000 samples 4990 remain, thinned out to 1400 with both ends, 5 and 4994, kept.
TEST(PassStats, SamplesShown) {
    EXPECT_TRUE(PassStatsSampleIndices(10).empty());
    EXPECT_EQ(PassStatsSampleIndices(11), std::vector<int>{5});
    EXPECT_EQ(PassStatsSampleIndices(14), (std::vector<int>{5, 6, 7, 8}));
    const auto many = PassStatsSampleIndices(5000);
    ASSERT_EQ(many.size(), 1400u);
    EXPECT_EQ(many.front(), 5);
    EXPECT_EQ(many.back(), 4994);
}

TEST(PassStats, WindowsOfTheLog) {
    const auto w = PassStatsWindows(Log(20));
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(std::pair(w[1].left, w[1].top), std::pair(0, 300));
    EXPECT_EQ(std::pair(w[2].left, w[2].top), std::pair(0, 600));
    EXPECT_EQ(std::pair(w[3].left, w[3].top), std::pair(600, 0));
    ASSERT_EQ(w[0].curves.size(), 3u);
    // The first sample shown is number 5, at 5 * 0.25 = 1.25 seconds. The total error is the
    // hypotenuse of the two axis errors, 8 and 9.
    EXPECT_DOUBLE_EQ(w[0].x[0], 1.25);
    EXPECT_DOUBLE_EQ(w[0].curves[0].y[0], std::hypot(8, 9));
    EXPECT_EQ(w[0].curves[0].legend, "Erreur totale");
    EXPECT_EQ(w[0].curves[0].colour, clGraphRed);
    EXPECT_EQ(w[1].curves[0].y[0], 105);
    EXPECT_EQ(w[2].curves[1].y[0], 205);
    EXPECT_EQ(w[2].curves[3].y[0], -5);
    EXPECT_EQ(w[2].curves[2].colour, clGraphGreen);
    // The fourth window plots one axis error against the other: axis 1 across and axis 2 upwards.
    EXPECT_EQ(w[3].x[0], 8);
    EXPECT_EQ(w[3].curves[0].y[0], 9);
    EXPECT_EQ(w[0].title, "Erreur (arcsec) vs temps ");
    EXPECT_EQ(w[2].title, "Contributions (Axe2)");
    EXPECT_EQ(w[3].xTitle, "Axe 1 (Arcsec)");
    EXPECT_FALSE(w[0].linked);
    EXPECT_TRUE(w[1].linked);
}

TEST(PassStats, FourWindowsFor10_11And5000Samples) {
    // The pairs hold the log's length and the number of points expected. The four windows open
    // even when no sample is left to show.
    for (const auto& [length, points] : {std::pair{10, 0}, std::pair{11, 1}, std::pair{5000, 1400}}) {
        const auto forms = ShowSatPassStats(Log(length));
        ASSERT_EQ(forms.size(), 4u);
        for (TGraphexForm* f : forms) {
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(f->GraphC->NSerieAxeX(), points) << length;
            EXPECT_EQ(f->width(), 500);
            EXPECT_EQ(f->GraphC->Pt_SerieY[1], 2);
            EXPECT_EQ(f->GraphC->Pt_thickN[1], 2);
            EXPECT_EQ(f->GraphC->Pt_Size[1], 1);
            EXPECT_FALSE(f->GraphC->NameSerAff[1]);
        }
        EXPECT_EQ(forms[0]->windowTitle(), "Erreur (arcsec) vs temps ");
        EXPECT_EQ(forms[3]->pos(), QPoint(600, 0));
        // Without points the graph has nothing to draw, so its count stays at 0.
        if (points == 0) {
            EXPECT_EQ(forms[0]->GraphC->calls, 0);
        }
        if (points == 1) {
            EXPECT_EQ(forms[0]->GraphC->GetValeurSerieX(1), 1.25);
            EXPECT_GE(forms[0]->GraphC->calls, 1);
        }
        if (points == 1400) {
            EXPECT_EQ(forms[1]->GraphC->GetValeurSerieY(1, 1), 105);
            // The last point shown is sample 4994, whose contribution is 100 + 4994.
            EXPECT_EQ(forms[1]->GraphC->GetValeurSerieY(1, 1400), 100 + 4994);
        }
        CloseAll(forms);
    }
}

TEST(PassStats, SettingOffOpensNothing) {
    // Counting the application's top-level widgets before and after shows that no window was
    // opened, without needing a handle to one.
    const auto before = QApplication::topLevelWidgets().size();
    DisplayStatsEndSatellite(false, Log(50));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

}  // namespace
}  // namespace zarvik
