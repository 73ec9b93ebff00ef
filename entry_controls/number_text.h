#pragma once
// The text side of the entry controls, free of widgets: the formula
// evaluator, the check and normal form of a number box, the sky-coordinate
// texts of the position panel and the IPv4 texts of the address panel.
// Nothing here reads or changes the process locale: "." is the decimal
// separator whatever the user's settings say.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundations/helpers/convert_error.h"

namespace zarvik {

// A formula could not be evaluated.
class EFormuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A value outside the box's bounds (the entry controls' own class).
class ERangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A text that is not the number it should be raises EConvertError.

enum class TTypeValue : std::uint8_t { Int, Float };

// Most numbers and operators a formula may hold.
inline constexpr int kFormulaStackLimit = 100;

// The message of every formula error.
std::string FormulaErrorText();

// Evaluates "+", "-", "*" and "/" on real numbers, all of one precedence and
// applied from left to right (2+3*4 gives 20); blanks are ignored; a sign is
// accepted only where it applies to everything after it (-5, -(2+3), 3+(-5)),
// not elsewhere (-5+3, 2*-3). A parenthesised group is reduced whole, so it
// may hold any formula. Raises EFormuleError for anything else: letters,
// 1.2.3, unbalanced or empty parentheses, division by zero, overflow, more
// than kFormulaStackLimit numbers and operators.
double EvaluateFormula(std::string_view text);

// A real number written plainly: optional blanks, optional sign, digits with
// an optional "." and an optional exponent ("1e3"). Infinite and NaN texts
// are refused.
std::optional<double> ParsePlainReal(std::string_view text);
// A decimal integer with an optional sign and surrounding blanks, in 32 bits.
std::optional<std::int32_t> ParsePlainInt(std::string_view text);

// The general real format with 15 significant digits (FormatFloatGeneral):
// fixed notation from 0.00001 up to 15 digits before the point, else
// "1.5E20" / "1E-7".
std::string FloatToStrGeneral(double v);

// What leaving a number box makes of its text.
struct TNumberCheck {
    bool accepted = true;
    std::string text;     // accepted: the normal form (an empty text stays empty)
    std::string message;  // refused: the message to show
    double value = 0;     // accepted and not empty: the value
};
// The whole validation of a box of this kind and bounds (no range when
// minValue >= maxValue). An Int is a signed 32-bit integer.
TNumberCheck CheckNumberText(std::string_view text, TTypeValue kind, double minValue, double maxValue);

// ---- Sky coordinates ----

struct TSexagesimalTexts {
    std::string units;    // "06"
    std::string minutes;  // "00"
    std::string seconds;  // "00.000": cut, not rounded
};
// Right ascension (radians, 0 to 2 pi) as hours, minutes, seconds.
TSexagesimalTexts RightAscensionBoxTexts(double alpha_rad);
// Magnitude of a declination (radians) as degrees, arcminutes, arcseconds.
TSexagesimalTexts DeclinationBoxTexts(double delta_rad);
// units + minutes/60 + seconds/3600 when all three are plain numbers.
std::optional<double> SexagesimalValue(std::string_view units, std::string_view minutes, std::string_view seconds);

// The pieces of "07h37m53.610s" (characters 1-2, 4-5, 7-11) or of
// "-00°33'24.51''" (sign at 1, then 2-3, 5-6, 8-12), counted in characters.
struct TAstromChain {
    std::array<std::string, 3> pieces;
    // Index of the first piece that is not a number of its kind (integer,
    // integer, real), or 3 when all are good.
    int firstBad = 3;
    bool north = false;  // declination only: the first character is "+"
};
TAstromChain SplitAlphaChain(std::string_view text);
TAstromChain SplitDeltaChain(std::string_view text);

// ---- IPv4 addresses ----

struct Tip_32 {
    std::uint8_t IP1 = 0, IP2 = 0, IP3 = 0, IP4 = 0;
    friend bool operator==(const Tip_32&, const Tip_32&) = default;
};

// One octet: a decimal integer 0 to 255 with optional blanks around it.
std::optional<std::uint8_t> ParseIPOctet(std::string_view text);
// The four fields of a dotted text as the address panel reads it: field n is
// the n-th non-empty run between dots (..1..2.3.4 gives 1, 2, 3, 4), trimmed
// of blanks; text after the fourth is ignored. Empty when a field is missing,
// not an integer or outside 0 to 255.
std::optional<Tip_32> ParsePanelIPText(std::string_view text);
// The text before the first ".", before the next, before the third, and the
// rest, each a decimal integer 0 to 255. Raises EConvertError otherwise.
void ConvertIpStrToInts(std::string_view Ipstr, std::uint8_t& Ip1, std::uint8_t& Ip2, std::uint8_t& Ip3,
                        std::uint8_t& Ip4);
std::uint32_t ConvertIpStrToInt(std::string_view Ipstr);
std::string ConvertIpIntToStr(std::uint32_t Ip);
std::string IpText(const Tip_32& ip);

}  // namespace zarvik
