// Curve arithmetic: the line texts and their application in list order.
#include <gtest/gtest.h>

#include <cmath>

#include "control_panel/graph/curve_operations.h"

namespace zarvik {
namespace {

// Writes y1 as curve 1 against abscissas 1, 2, 3 and so on. Positions count from 1, so element i
// goes to position i + 1. Curve 2 is written only when y2 has values, and y2 must then be at least
// as long as y1, because y1's index reads both.
void WithCurves(Tgraphex& g, const std::vector<double>& y1, const std::vector<double>& y2 = {}) {
    for (std::size_t i = 0; i < y1.size(); ++i) {
        g.SetValeurSerieX(static_cast<int>(i) + 1, static_cast<double>(i) + 1);
        g.SetValeurSerieY(1, static_cast<int>(i) + 1, y1[i]);
        if (!y2.empty()) g.SetValeurSerieY(2, static_cast<int>(i) + 1, y2[i]);
    }
}

std::vector<double> Values(const Tgraphex& g, int c) { return g.Y(c); }

TEST(CurveOperationText, LinesOfThePage) {
    EXPECT_EQ(OperationLineText("2. Y Courbe #2", "1. Multiplier par", "0. Constante", "1.5", "Cos"),
              "CurveY[2] = CurveY[2] * 1.5");
    // With a curve as operand the constant "1.0" plays no part, and the text ends with a space
    // that belongs to the expected line.
    EXPECT_EQ(OperationLineText("2. Y Courbe #2", "4. Soustraire par", "3. Y Courbe #3", "1.0", "Cos"),
              "CurveY[2] = CurveY[2] - CurveY[3] ");
    // The function form has no space before the equals sign, unlike the arithmetic forms. The
    // tables below use the same spelling.
    EXPECT_EQ(OperationLineText("2. Y Courbe #2", "5. Fonction", "0. Constante", "1.0", "Log10"),
              "CurveY[2]= Log10(CurveY[2])");
    EXPECT_EQ(OperationLineText("0. Axe X", "3. Diviser par", "0. Constante", "60", "Cos"), "AxeX = AxeX / 60");
    EXPECT_EQ(CurveOperandEntry(2), "2. Y Courbe #2");
    EXPECT_EQ(OperationEntries(true).back(), "5. Fonction");
    EXPECT_EQ(OperationEntries(false).size(), 4u);
}

struct OpCase {
    const char* name;
    std::vector<double> y1, y2;
    std::vector<std::string> lines;
    std::vector<double> expected1;
    std::vector<std::string> messages;
};

TEST(CurveOperations, Table) {
    const double e = std::exp(1.0);
    // Smoothing narrows its window at the ends. For {0, 3, 0, 3} over three points the first value
    // is (0 + 3) / 2 = 1.5 and the second (0 + 3 + 0) / 3 = 1. Dividing by a constant 0 is
    // skipped, while dividing by a curve gives 1e300 at the point whose divisor is 0.
    const OpCase cases[] = {
        {"smoothing 3", {0, 3, 0, 3}, {}, {"CurveY[1]= Liss3pts(CurveY[1])"}, {1.5, 1, 2, 1.5}, {}},
        {"smoothing 5", {0, 5, 0, 5, 0}, {}, {"CurveY[1]= Liss5pts(CurveY[1])"},
         {5.0 / 3, 2.5, 2, 2.5, 5.0 / 3}, {}},
        {"ln keeps <= 0", {e, 0, -2}, {}, {"CurveY[1]= Ln(CurveY[1])"}, {1, 0, -2}, {}},
        {"log10", {100, -1}, {}, {"CurveY[1]= Log10(CurveY[1])"}, {2, -1}, {}},
        {"multiply", {1, 2}, {}, {"CurveY[1] = CurveY[1] * 1.5"}, {1.5, 3}, {}},
        {"divide by 0 does nothing", {1, 2}, {}, {"CurveY[1] = CurveY[1] / 0"}, {1, 2}, {}},
        {"in order", {1, 2}, {}, {"CurveY[1] = CurveY[1] + 1", "CurveY[1] = CurveY[1] * 10"}, {20, 30}, {}},
        {"minus a curve", {5, 7}, {1, 2}, {"CurveY[1] = CurveY[1] - CurveY[2] "}, {4, 5}, {}},
        {"divided by a curve with a 0", {6, 7}, {2, 0}, {"CurveY[1] = CurveY[1] / CurveY[2] "}, {3, 1e300}, {}},
        {"missing target", {1}, {}, {"CurveY[9] = CurveY[9] * 2"}, {1}, {"Courbe 9 n'existe pas !!"}},
        {"missing operand", {1, 2}, {}, {"CurveY[1] = CurveY[1] + CurveY[7] ", "CurveY[1] = CurveY[1] * 2"},
         {2, 4}, {"Ces données n'existent pas : 7"}},
        {"inverse of 0 changes nothing", {0, 2}, {}, {"CurveY[1]= Inv(CurveY[1])"}, {0, 2},
         {"Résultat non fini, opération ignorée : CurveY[1]= Inv(CurveY[1])"}},
    };
    for (const OpCase& c : cases) {
        Tgraphex g;
        WithCurves(g, c.y1, c.y2);
        std::vector<std::string> messages;
        // A line that cannot be applied adds a message and the list goes on: after the missing
        // operand, the doubling still turns {1, 2} into {2, 4}.
        ApplyCurveOperations(g, c.lines, [&](const std::string& m) { messages.push_back(m); });
        const auto got = Values(g, 1);
        // Stops the test on a length mismatch, since the loop below indexes both vectors with the
        // same i.
        ASSERT_EQ(got.size(), c.expected1.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected1[i], 1e-12) << c.name << " " << i;
        EXPECT_EQ(messages, c.messages) << c.name;
    }
}

TEST(CurveOperations, AxisXAndApplyingTwice) {
    Tgraphex g;
    WithCurves(g, {1, 2, 3});
    // Only the first line takes effect, 3 / 60 = 0.05. The division by 0 and the operand "x",
    // which is no number, leave the axis alone, and a null message callback is accepted.
    ApplyCurveOperations(g, {"AxeX = AxeX / 60", "AxeX = AxeX / 0", "AxeX = AxeX * x"}, nullptr);
    EXPECT_DOUBLE_EQ(g.GetValeurSerieX(3), 0.05);
    const std::vector<std::string> list{"CurveY[1] = CurveY[1] * 2"};
    ApplyCurveOperations(g, list, nullptr);
    ApplyCurveOperations(g, list, nullptr);
    // Operations work on the current values, not on a kept original, so two runs give 3 * 2 * 2 =
    // 12.
    EXPECT_EQ(g.GetValeurSerieY(1, 3), 12);
}

}  // namespace
}  // namespace zarvik
