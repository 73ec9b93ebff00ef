// The graph's storage: growth on demand, scrolling past 1400 points, curves
// and error bars coming and going, and the accessors' error texts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "control_panel/graph/graph_model.h"

namespace zarvik {
namespace {

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EgraphexError& e) {
        return e.what();
    }
    return "<none>";
}

TEST(GraphStorage, WritingPoints1To1401ScrollsEverySeriesByOne) {
    TGraphexData g;
    g.SetEx_AxeY(2, true);
    g.SetIncertainty(2, true);
    for (int i = 1; i <= 1401; ++i) {
        // At 1401 the X write comes first and makes the series scroll. The three writes after it
        // use the same position and must land in the last slot without scrolling a second time.
        g.SetValeurSerieX(i, i * 10.0);
        g.SetValeurSerieY(2, i, i * 100.0);
        g.SetValeurSerieIncertaintyP(2, i, i + 0.25);
        g.SetValeurSerieIncertaintyM(2, i, i + 0.5);
    }
    // One count is what is stored, held at 1400, and the other is how many points were written in
    // all.
    EXPECT_EQ(g.NSerieAxeX(), 1400);
    EXPECT_EQ(g.NSerieAxeX_REAL(), 1401);
    struct Case {
        int position;
        int valueWritten;  // which write lies there
    } cases[] = {{1, 2}, {2, 3}, {1399, 1400}, {1400, 1401}, {1401, 1401}};
    // After one scroll, write 1 is gone and position 1 holds write 2. Positions 1400 and 1401 both
    // read the last slot.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(g.GetValeurSerieX(c.position), c.valueWritten * 10.0);
        EXPECT_EQ(g.GetValeurSerieY(2, c.position), c.valueWritten * 100.0);
        EXPECT_EQ(g.GetValeurSerieIncertaintyP(2, c.position), c.valueWritten + 0.25);
        EXPECT_EQ(g.GetValeurSerieIncertaintyM(2, c.position), c.valueWritten + 0.5);
    }
    EXPECT_EQ(g.X().size(), 1400u);
    EXPECT_EQ(g.Upper(2).size(), 1400u);
}

TEST(GraphStorage, ACountSetBeyondTheLimitKeepsTheFirst1399AndTheLastWrite) {
    TGraphexData g;
    // Setting the count first means no write exceeds it, so nothing scrolls. Points 1 to 1399 stay
    // in place, and from 1400 on the writes all go to the last slot, where 2000 remains.
    g.SetNSerieAxeX(2000);
    EXPECT_EQ(g.NSerieAxeX(), 1400);
    EXPECT_EQ(g.NSerieAxeX_REAL(), 2000);
    for (int p = 1; p <= 2000; ++p) {
        g.SetValeurSerieX(p, p);
        g.SetValeurSerieY(1, p, -p);
    }
    EXPECT_EQ(g.NSerieAxeX_REAL(), 2000);
    EXPECT_EQ(g.GetValeurSerieX(1399), 1399);
    EXPECT_EQ(g.GetValeurSerieX(1400), 2000);
    // A read between the limit and the real count also goes to the last slot, hence -2000 and not
    // -1800.
    EXPECT_EQ(g.GetValeurSerieY(1, 1800), -2000);
}

TEST(GraphStorage, ResizingKeepsTheLeadingValuesOfEveryArray) {
    TGraphexData g;
    for (int i = 1; i <= 5; ++i) g.SetValeurSerieY(3, i, i);
    EXPECT_EQ(g.NSerieAxeX(), 5);  // the setter grew the storage
    g.SetNSerieAxeX(3);
    EXPECT_EQ(g.NSerieAxeX_REAL(), 3);
    EXPECT_EQ(g.Y(3).size(), 3u);
    EXPECT_EQ(g.GetValeurSerieY(3, 3), 3);
    // Growing again does not bring back the value 4 that was cut off: position 4 is NaN, the mark
    // for a point not yet written.
    g.SetNSerieAxeX(4);
    EXPECT_EQ(g.GetValeurSerieY(3, 2), 2);
    EXPECT_TRUE(std::isnan(g.GetValeurSerieY(3, 4)));  // not written yet: no value
}

TEST(GraphStorage, CurvesAndErrorBarsComeAndGo) {
    TGraphexData g;
    g.SetNSerieAxeX(4);
    g.SetIncertainty(5, true);  // absent curve: nothing happens
    EXPECT_FALSE(g.GetIncertainty(5));
    g.SetEx_AxeY(5, true);
    g.SetIncertainty(5, true);
    EXPECT_EQ(g.Upper(5).size(), 4u);
    g.SetEx_AxeY(5, false);  // arrays freed, error-bar flag kept
    EXPECT_FALSE(g.GetEx_AxeY(5));
    EXPECT_TRUE(g.GetIncertainty(5));
    EXPECT_TRUE(g.Y(5).empty());
    // The flag is still set but the arrays are gone, so the accessor has to test the arrays and
    // report curve 5 as absent.
    EXPECT_EQ(ErrorOf([&] { g.GetValeurSerieIncertaintyP(5, 1); }), "Ces données n'existent pas : 5");
    g.SetEx_AxeY(5, true);  // comes back with its error arrays
    EXPECT_EQ(g.Lower(5).size(), 4u);
    g.SetValeurSerieIncertaintyM(5, 4, 0.5);
    EXPECT_EQ(g.GetValeurSerieIncertaintyM(5, 4), 0.5);
    // Switching the flag off on a present curve frees the error arrays at once.
    g.SetIncertainty(5, false);
    EXPECT_TRUE(g.Upper(5).empty());
}

TEST(GraphStorage, AccessorErrorsNameTheIndexAndTheLimit) {
    TGraphexData g;
    for (int i = 1; i <= 3; ++i) g.SetValeurSerieY(1, i, i);
    g.SetIncertainty(1, true);
    // The limit in the text depends on which index is wrong: 3 for the points written here, 16 for
    // curves, 140 for the texts of a curve. An index within range on an absent curve gives the
    // other message, with the curve's number.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"X beyond the count", [&] { g.GetValeurSerieX(5); }, "Index (5) en dehors de l'intervalle, max= 3"},
        {"Y beyond the count", [&] { g.GetValeurSerieY(1, 4); }, "Index (4) en dehors de l'intervalle, max= 3"},
        {"Y of an absent curve", [&] { g.GetValeurSerieY(7, 1); }, "Ces données n'existent pas : 7"},
        {"curve 17", [&] { g.GetEx_AxeY(17); }, "Index (17) en dehors de l'intervalle, max= 16"},
        {"error bars of curve 17", [&] { g.SetIncertainty(17, true); }, "Index (17) en dehors de l'intervalle, max= 16"},
        {"error length beyond the count", [&] { g.SetValeurSerieIncertaintyP(1, 9, 1); },
         "Index (9) en dehors de l'intervalle, max= 3"},
        {"error length without bars", [&] { g.GetValeurSerieIncertaintyM(2, 1); }, "Ces données n'existent pas : 2"},
        {"text 141", [&] { g.SetSerieYLabel(1, 141, "x"); }, "Index (141) en dehors de l'intervalle, max= 140"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.message) << c.what;
}

TEST(GraphStorage, TheXIndexErrorGivesTheStoredCountPastTheLimit) {
    TGraphexData g;
    for (int i = 1; i <= 1402; ++i) g.SetValeurSerieX(i, i);
    // Past the limit the two accessors differ: X names the 1400 stored points, Y the 1402 points
    // written.
    EXPECT_EQ(ErrorOf([&] { g.GetValeurSerieX(1500); }), "Index (1500) en dehors de l'intervalle, max= 1400");
    // Creates curve 1, since without it the next call would complain about the missing curve and
    // not about the index.
    g.SetValeurSerieY(1, 1, 0);
    EXPECT_EQ(ErrorOf([&] { g.GetValeurSerieY(1, 1500); }), "Index (1500) en dehors de l'intervalle, max= 1402");
}

TEST(GraphStorage, ARefusedCallChangesNothing) {
    TGraphexData g;
    g.SetValeurSerieX(1, 1);
    // The curve number has to be checked before the storage grows. In the other order, position 50
    // would raise the count to 50 even though the call fails.
    EXPECT_THROW(g.SetValeurSerieY(17, 50, 1), EgraphexError);
    // Position 50 is also too far, but curve 1 does not exist, and the failed call must neither
    // create it nor add points.
    EXPECT_THROW(g.SetValeurSerieIncertaintyP(1, 50, 1), EgraphexError);
    EXPECT_EQ(g.NSerieAxeX(), 1);
    EXPECT_EQ(g.NSerieAxeX_REAL(), 1);
    EXPECT_FALSE(g.GetEx_AxeY(1));
}

}  // namespace
}  // namespace zarvik
