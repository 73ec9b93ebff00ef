// The text side of the entry controls: evaluator, number checks, sky
// coordinates and IPv4 texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "entry_controls/number_text.h"

namespace zarvik {
namespace {

// Operators apply strictly in reading order, so 2+3*4 is (2+3)*4 = 20, and only parentheses change
// that. A sign may open the text or a parenthesis, provided a single number or group follows it.
TEST(EvaluateFormula, OneLeftToRightPrecedenceAndSignsOnlyBeforeEverything) {
    struct Case {
        const char* text;
        double value;
    };
    // "1 2" gives 12 because blanks drop out before the digits are joined, and ".25" needs no
    // leading zero.
    const Case cases[] = {
        {"2+3*4", 20},   {"8-2-1", 5},    {"8/2/2", 2},      {"-5", -5},        {"-(2+3)", -5},
        {"3+(-5)", -2},  {"(1+2)*3", 9},  {"2*(3+4)", 14},   {"1 2", 12},       {"+7", 7},
        {"0.5+.25", 0.75}, {"((2))", 2},  {"(1+2+3)*2", 12}, {"(-5)*3", -15},   {"2*(1+(2*3))", 14},
        {"10/4", 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(EvaluateFormula(c.text), c.value);
    }
}

TEST(EvaluateFormula, RefusesWhatItCannotReadWithTheOneMessage) {
    // "-5+3" is refused although "-5" and "(-5)*3" pass: a leading sign must cover the whole
    // expression or group. "2(3)" fails because multiplication is not implied, and the empty text
    // is an error here, unlike in CheckNumberText.
    const char* refused[] = {"-5+3", "2*-3", "1/0", "1.2.3", "abc", "1e3", "", "   ", "2+", "*2",  "(1+2",
                             "1+2)", ")(",   "()",  "2(3)",  ".",   "4-",  "1,5", "(*)", "0/0", "--5"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        // ADD_FAILURE does not leave the test, so the remaining texts still run after one is
        // wrongly accepted.
        try {
            EvaluateFormula(text);
            ADD_FAILURE() << "accepted";
        } catch (const EFormuleError& e) {
            EXPECT_EQ(std::string(e.what()), "Entrée incorrecte (caractères A-Z, ou a-z sont interdits) !");
        }
    }
}

// Fifty ones and 49 plus signs make 99 entries. A prefix of "1+" adds two more, giving 101 and
// passing the limit.
TEST(EvaluateFormula, HoldsAtMostOneHundredNumbersAndOperators) {
    std::string fifty = "1";
    for (int i = 1; i < 50; ++i) fifty += "+1";  // 99 entries
    EXPECT_DOUBLE_EQ(EvaluateFormula(fifty), 50);
    EXPECT_THROW(EvaluateFormula("1+" + fifty), EFormuleError);  // 101 entries
    // Parentheses do not count towards the limit: with them this text would also reach 101.
    EXPECT_DOUBLE_EQ(EvaluateFormula("(" + fifty + ")"), 50);
}

// Each factor is 1e300 and fits a double, but the product 1e600 does not, so the result has to be
// checked as well. The 400 nines already overflow as a single number.
TEST(EvaluateFormula, OverflowIsAnErrorNotInfinity) {
    const std::string huge = "1" + std::string(300, '0');
    EXPECT_THROW(EvaluateFormula(huge + "*" + huge), EFormuleError);
    EXPECT_THROW(EvaluateFormula(std::string(400, '9')), EFormuleError);
}

TEST(FloatToStrGeneral, FifteenSignificantDigitsFixedOrScientific) {
    struct Case {
        double v;
        const char* text;
    };
    // 123456789012345 has fifteen digits and stays fixed, while 1e15 needs sixteen and turns
    // scientific. At the small end 0.00001 is still fixed and 9.99e-6 is not. The exponent has no
    // plus sign or padding.
    const Case cases[] = {{0.5, "0.5"},       {1000, "1000"},     {1.0 / 3, "0.333333333333333"},
                          {-2.25, "-2.25"},   {0, "0"},           {123456789012345.0, "123456789012345"},
                          {1e15, "1E15"},     {1.5e20, "1.5E20"}, {0.0001, "0.0001"},
                          {0.00001, "0.00001"}, {1.234e-5, "0.00001234"}, {9.99e-6, "9.99E-6"},
                          {100, "100"},       {2.0 / 3, "0.666666666666667"}};
    for (const Case& c : cases) EXPECT_EQ(FloatToStrGeneral(c.v), c.text) << c.v;
}

TEST(CheckNumberText, NormalFormsAndMessagesOfBothKinds) {
    struct Case {
        const char* text;
        TTypeValue kind;
        double min, max;
        bool accepted;
        const char* result;  // the normal form, or the message
    };
    const auto I = TTypeValue::Int, F = TTypeValue::Float;
    // "1e3" passes as Float although EvaluateFormula refuses it, so plain floats are read apart
    // from formulas. Int results must be whole and fit 32 signed bits: 7/2 is 3.5 and fails. The
    // limits are inclusive (23 passes with a maximum of 23), and equal limits switch the range
    // off.
    const Case cases[] = {
        {"2+3*4", I, 0, 0, true, "20"},
        {"7/2", I, 0, 0, false, "7/2 n'est pas une valeur entière valide !"},
        {"1 2", I, 0, 0, true, "12"},
        {"1e3", F, 0, 0, true, "1000"},
        {"1e3", I, 0, 0, false, "Entrée incorrecte (caractères A-Z, ou a-z sont interdits) !"},
        {"1/3", F, 0, 0, true, "0.333333333333333"},
        {"abc", F, 0, 0, false, "Entrée incorrecte (caractères A-Z, ou a-z sont interdits) !"},
        {"1/0", I, 0, 0, false, "Entrée incorrecte (caractères A-Z, ou a-z sont interdits) !"},
        {"1.2.3", F, 0, 0, false, "Entrée incorrecte (caractères A-Z, ou a-z sont interdits) !"},
        {"24", I, 0, 23, false, "Nombre trop grand par rapport à la valeur maximale autorisée : 23"},
        {"-0.5", F, 0, 100, false, "Nombre trop petit par rapport à la valeur minimale autorisée : 0"},
        {"100.5", F, 0, 100.25, false, "Nombre trop grand par rapport à la valeur maximale autorisée : 100.25"},
        {"123456", I, 0, 0, true, "123456"},
        {"0.50", F, 0, 0, true, "0.5"},
        {"2+3", F, 0, 0, true, "5"},
        {"", I, 0, 23, true, ""},
        {"2147483647", I, 0, 0, true, "2147483647"},
        {"2147483648", I, 0, 0, false, "2147483648 n'est pas une valeur entière valide !"},
        {"-2147483648", I, 0, 0, true, "-2147483648"},
        {"-2147483649", I, 0, 0, false, "-2147483649 n'est pas une valeur entière valide !"},
        {"1,5", F, 0, 0, false, "Entrée incorrecte (caractères A-Z, ou a-z sont interdits) !"},
        {"inf", F, 0, 0, false, "Entrée incorrecte (caractères A-Z, ou a-z sont interdits) !"},
        {"23", I, 0, 23, true, "23"},
        {"5", I, 10, 10, true, "5"},  // min = max: no range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TNumberCheck r = CheckNumberText(c.text, c.kind, c.min, c.max);
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_EQ(c.accepted ? r.text : r.message, c.result);
        if (!c.accepted) {
            EXPECT_EQ(r.text, c.text);  // the text stays as typed
        }
    }
}

// Right ascension counts 15 degrees to the hour, so pi/2 is 90/15 = 6 hours. Because seconds are
// cut, a value a hair under 6 must not come out as 05 59 59.999.
TEST(SkyCoordinateTexts, BoxesCutSecondsAndPadTwoDigits) {
    auto ra = RightAscensionBoxTexts(M_PI / 2);
    EXPECT_EQ(ra.units, "06");
    EXPECT_EQ(ra.minutes, "00");
    EXPECT_EQ(ra.seconds, "00.000");
    // The three texts carry no sign: -0.5 degrees gives 00 30 00.000, so the caller has to show
    // the hemisphere separately.
    auto dec = DeclinationBoxTexts(-0.5 * M_PI / 180);
    EXPECT_EQ(dec.units, "00");
    EXPECT_EQ(dec.minutes, "30");
    EXPECT_EQ(dec.seconds, "00.000");
    // 7h37m53.6109s: cut to 53.610, not rounded to 53.611.
    const double alpha = (7 + 37 / 60.0 + 53.6109 / 3600.0) * 15 * M_PI / 180;
    ra = RightAscensionBoxTexts(alpha);
    EXPECT_EQ(ra.units + ra.minutes + ra.seconds, "073753.610");
    dec = DeclinationBoxTexts((45 + 5 / 60.0 + 7.25 / 3600.0) * M_PI / 180);
    EXPECT_EQ(dec.units + dec.minutes + dec.seconds, "450507.250");
}

// firstBad is the index of the first unreadable piece, and 3 means that all three were read. The
// degree sign takes two bytes in UTF-8, so positions counted in bytes would be off by one after
// it.
TEST(SkyCoordinateTexts, AstromChainsSplitByCharacterEvenAfterTheDegreeSign) {
    auto a = SplitAlphaChain("07h37m53.610s");
    EXPECT_EQ(a.firstBad, 3);
    EXPECT_EQ(a.pieces[0], "07");
    EXPECT_EQ(a.pieces[1], "37");
    EXPECT_EQ(a.pieces[2], "53.61");
    auto d = SplitDeltaChain("-00°33'24.51''");
    EXPECT_EQ(d.firstBad, 3);
    EXPECT_EQ(d.pieces[0], "00");
    EXPECT_EQ(d.pieces[1], "33");
    EXPECT_EQ(d.pieces[2], "24.51");
    // The sign has its own flag because "-00" as a number would lose it.
    EXPECT_FALSE(d.north);
    EXPECT_TRUE(SplitDeltaChain("+12°03'04.00''").north);
    // Without a leading plus, north is false, so a chain meant as north must spell the plus out.
    EXPECT_FALSE(SplitDeltaChain("12°03'04.00''").north);
    EXPECT_EQ(SplitAlphaChain("07h3xm53.610s").firstBad, 1);
    EXPECT_EQ(SplitAlphaChain("ab").firstBad, 0);
    EXPECT_EQ(SplitDeltaChain("-00°33'").firstBad, 2);
}

TEST(IpTexts, PanelFieldsSkipEmptyRunsAndRefuseBadOctets) {
    EXPECT_EQ(ParsePanelIPText("010.001.1.1"), (Tip_32{10, 1, 1, 1}));
    // Empty fields are skipped before counting, so this still yields four octets. Fields after the
    // fourth are ignored, as "junk" shows below.
    EXPECT_EQ(ParsePanelIPText("..1..2.3.4"), (Tip_32{1, 2, 3, 4}));
    EXPECT_EQ(ParsePanelIPText(" 1 .2.3.4.junk"), (Tip_32{1, 2, 3, 4}));
    for (const char* bad : {"192.168.1.300", "1.2.3", "", "a.b.c.d", "1.2.3.-1", "1.2.3.4 5"})
        EXPECT_FALSE(ParsePanelIPText(bad).has_value()) << bad;
}

// This converter is stricter than ParsePanelIPText: it wants exactly four fields, refuses a fifth
// or an empty one, and throws instead of returning an empty optional.
TEST(IpTexts, ConvertersRoundTripAndRefuseFieldsAbove255) {
    const std::uint32_t v = ConvertIpStrToInt("192.168.1.60");
    // The first field lands in the top byte. The unsigned suffix matters, since 192 shifted by 24
    // exceeds a signed 32-bit int.
    EXPECT_EQ(v, (192u << 24) + (168u << 16) + (1u << 8) + 60u);
    EXPECT_EQ(ConvertIpIntToStr(v), "192.168.1.60");
    EXPECT_EQ(ConvertIpIntToStr(0xFFFFFFFFu), "255.255.255.255");
    for (const char* bad : {"192.168.1.256", "1.2.3", "1.2.3.4.5", "", "1..2.3", "300.1.1.1", "-1.0.0.0"})
        EXPECT_THROW(ConvertIpStrToInt(bad), EConvertError) << bad;
}

}  // namespace
}  // namespace zarvik
