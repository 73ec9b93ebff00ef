#include "foundations/helpers/printf_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>
#include <string>

using namespace zarvik;

// Texts past any fixed buffer come out whole: the drive layer's replies and
// the pointing reports run beyond 512 bytes.
TEST(PrintfText, LongTextsComeOutWhole) {
    for (const std::size_t length : {511u, 512u, 513u, 1024u, 5000u}) {
        const std::string payload(length, 'x');
        const std::string text = PrintfText("<%s|%d>", payload.c_str(), 42);
        ASSERT_EQ(text.size(), length + 5) << length;
        EXPECT_EQ(text, "<" + payload + "|42>");
    }
    std::string many;
    for (int i = 0; i < 200; ++i) many += std::to_string(i) + ";";
    std::string expected;
    for (int i = 0; i < 200; ++i) expected += PrintfText("%d;", i);
    EXPECT_EQ(expected, many);
}

TEST(PrintfText, EmptyAndPlainTexts) {
    EXPECT_EQ(PrintfText("%s", ""), "");
    EXPECT_EQ(PrintfText("100%%"), "100%");
    EXPECT_EQ(PrintfText("%1.1f °", 12.25), "12.2 °");
    EXPECT_EQ(PrintfText("Axe %c : %+05d", '1', -7), "Axe 1 : -0007");
}

// A locale with a decimal comma (a user's desktop) never reaches these texts.
TEST(PrintfText, DecimalPointWhateverTheLocale) {
    locale_t comma = newlocale(LC_NUMERIC_MASK, "fr_FR.UTF-8", static_cast<locale_t>(0));
    if (comma == static_cast<locale_t>(0)) comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    if (comma == static_cast<locale_t>(0)) GTEST_SKIP() << "no locale with a decimal comma installed";
    const locale_t previous = uselocale(comma);
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    const std::string text = PrintfText("%.3f", 2.125);
    const std::string stillComma = [] {
        char b[16];
        std::snprintf(b, sizeof b, "%.1f", 1.5);
        return std::string(b);
    }();
    uselocale(previous);
    freelocale(comma);
    EXPECT_EQ(std::string(probe), "1,5");
    EXPECT_EQ(text, "2.125");
    EXPECT_EQ(stillComma, "1,5");  // the caller's locale is given back
}
