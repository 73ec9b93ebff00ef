// The engine's error texts follow the interface language.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "control_panel/graph/graph_model.h"

namespace zarvik {
namespace {

TEST(GraphTexts, ErrorTextsAreTranslatedByTheEnglishModule) {
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(ZARVIK_ENGLISH_MODULE), QString(), QString(), QStringLiteral("")));
    QCoreApplication::installTranslator(&english);
    TGraphexData g;
    // Setting point 3 makes 3 the highest index, so reading point 5 is out of bounds. No Y curve
    // exists, so curve 2 is missing.
    g.SetValeurSerieX(3, 1);
    // If a call did not throw, its text would stay empty and fail the comparison below.
    std::string index, missing;
    try {
        g.GetValeurSerieX(5);
    } catch (const EgraphexError& e) {
        index = e.what();
    }
    try {
        g.GetValeurSerieY(2, 1);
    } catch (const EgraphexError& e) {
        missing = e.what();
    }
    // Removed before the last check, which expects the French source text.
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(index, "Index (5) out of bounds, max= 3");
    EXPECT_EQ(missing, "This data does not exist: 2");
    EXPECT_EQ(GraphMissingDataText(2), "Ces données n'existent pas : 2");
}

}  // namespace
}  // namespace zarvik
