/*
 * Turns typed text into checked values and values back into text, for number boxes, sexagesimal
 * angles and IP addresses. CheckNumberText is the entry for number boxes: it reads the text as a
 * plain number or through EvaluateFormula, applies the bounds and returns either a normal form or
 * a message. The angle and IP functions share the strict parsers ParsePlainInt and ParsePlainReal,
 * which report bad text by returning none. Nothing here keeps state between calls.
 */
#include "entry_controls/number_text.h"

#include <QCoreApplication>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "foundations/astro/angle_units.h"
#include "foundations/helpers/printf_text.h"

namespace zarvik {
namespace {

// The context has to match the one given to QT_TRANSLATE_NOOP, or the translation is not found and
// the French source text is shown.
std::string Tr(const char* text) { return QCoreApplication::translate("TNumberEdit", text).toStdString(); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// One entry of the evaluator's stack: a number or an operator.
struct Entry {
    bool isNumber = false;
    double number = 0;
    char op = 0;
};

[[noreturn]] void FormulaFails() { throw EFormuleError(FormulaErrorText()); }

double Apply(double left, char op, double right) {
    double r = 0;
    switch (op) {
        case '+': r = left + right; break;
        case '-': r = left - right; break;
        case '*': r = left * right; break;
        case '/':
            if (right == 0) FormulaFails();
            r = left / right;
            break;
        default: FormulaFails();
    }
    // Refuses an overflow at the step that produces it, so no infinity or NaN is carried into the
    // next operation.
    if (!std::isfinite(r)) FormulaFails();
    return r;
}

// One reduction step on the entries above `floor` (the top of the stack is
// the entry nearest the start of the text).
void ReduceOnce(std::vector<Entry>& stack, std::size_t floor) {
    const std::size_t n = stack.size() - floor;
    // The leftmost three entries are reduced first whatever the operator, so there is no
    // precedence: "2+3*4" becomes 5*4 and gives 20, while "2+(3*4)" gives 14.
    if (n >= 3) {
        const Entry& left = stack[stack.size() - 1];
        const Entry& op = stack[stack.size() - 2];
        const Entry& right = stack[stack.size() - 3];
        if (!left.isNumber || op.isNumber || !right.isNumber) FormulaFails();
        // Computed before the resize, since left, op and right refer to entries that the resize
        // removes.
        const double r = Apply(left.number, op.op, right.number);
        stack.resize(stack.size() - 3);
        stack.push_back({true, r, 0});
        return;
    }
    // A sign applies when it and its number are the two entries left in the group. A signed
    // operand in a longer formula therefore goes in parentheses: "(-5)+3" gives -2.
    if (n == 2) {
        const Entry& sign = stack[stack.size() - 1];
        const Entry& value = stack[stack.size() - 2];
        if (sign.isNumber || !value.isNumber || (sign.op != '+' && sign.op != '-')) FormulaFails();
        const double r = sign.op == '-' ? -value.number : value.number;
        stack.resize(stack.size() - 2);
        stack.push_back({true, r, 0});
        return;
    }
    FormulaFails();
}

// Reduces the entries above `floor` to one number.
void ReduceFully(std::vector<Entry>& stack, std::size_t floor) {
    while (stack.size() - floor >= 2) ReduceOnce(stack, floor);
    if (stack.size() - floor != 1 || !stack.back().isNumber) FormulaFails();
}

void Push(std::vector<Entry>& stack, Entry e) {
    // The limit counts operators as well as numbers, over all the groups still open.
    if (static_cast<int>(stack.size()) >= kFormulaStackLimit) FormulaFails();
    stack.push_back(e);
}

std::optional<double> ParseDigitsAndPoints(std::string_view run) {
    if (run.empty()) return std::nullopt;
    double v = 0;
    // The fixed format takes no exponent, and the whole run has to be consumed: "1.2.3" stops at
    // the second point and is refused.
    const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || end != run.data() + run.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string TwoDigits(long v) {
    std::string s = std::to_string(v);
    if (s.size() < 2) s.insert(0, "0");
    return s;
}

// Splits by truncation at each level: 12.51 gives 12 units, 30 minutes and 36 seconds, give or
// take the rounding of the floating-point remainders. Callers add a tiny amount beforehand so that
// a value just under a whole unit does not lose it.
TSexagesimalTexts SexagesimalTexts(double units) {
    TSexagesimalTexts t;
    const double whole = std::trunc(units);
    t.units = TwoDigits(static_cast<long>(whole));
    const double m = (units - whole) * 60.0;
    const double mWhole = std::trunc(m);
    t.minutes = TwoDigits(static_cast<long>(mWhole));
    const double s = (m - mWhole) * 60.0;
    // Ten significant digits, then cut to "ss.sss".
    const int before = s >= 10.0 ? 2 : 1;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, s, std::chars_format::fixed, 10 - before);
    std::string text(buf, r.ptr);
    if (s < 10.0) text.insert(0, "0");
    // Cutting instead of rounding shows 59.9996 as "59.999", where rounding would carry to 60.
    t.seconds = text.substr(0, 6);
    return t;
}

// UTF-8 text cut into characters, so positions count characters.
std::vector<std::string> Characters(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the character's length: a degree sign takes two bytes but has to
        // count as one position. A stray byte counts as one character, and the length is capped at
        // the end of the text so that i cannot pass it.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        len = std::min(len, text.size() - i);
        out.emplace_back(text.substr(i, len));
        i += len;
    }
    return out;
}

// Characters first..first+count-1 (from 1), as much as exists.
std::string Copy(const std::vector<std::string>& chars, std::size_t first, std::size_t count) {
    std::string out;
    for (std::size_t i = first; i < first + count && i <= chars.size(); ++i) out += chars[i - 1];
    return out;
}

TAstromChain SplitChain(const std::vector<std::string>& chars, const std::array<std::size_t, 3>& starts,
                        const std::array<std::size_t, 3>& counts) {
    TAstromChain chain;
    // All three pieces are copied before any is checked, so they are there even when one is bad. A
    // text that is too short yields empty pieces, which the parsers refuse.
    for (int i = 0; i < 3; ++i) chain.pieces[i] = Copy(chars, starts[i], counts[i]);
    for (int i = 0; i < 3; ++i) {
        const bool good = i < 2 ? ParsePlainInt(chain.pieces[i]).has_value() : ParsePlainReal(chain.pieces[i]).has_value();
        if (!good) {
            chain.firstBad = i;
            break;
        }
    }
    return chain;
}

}  // namespace

std::string FormulaErrorText() { return Tr(QT_TRANSLATE_NOOP("TNumberEdit", "Entrée incorrecte (caractères A-Z, ou a-z sont interdits) !")); }

double EvaluateFormula(std::string_view text) {
    // Spaces are removed everywhere, not just at the ends, so "1 000" reads as 1000.
    std::string s;
    for (char c : text)
        if (c != ' ') s += c;

    std::vector<Entry> stack;
    // Stack heights at each ")" not yet matched by its "(".
    std::vector<std::size_t> groups;
    // The text is read from its end so that the leftmost entry lands on top of the stack, where
    // reduction begins. Parentheses are thus met closing first: ")" records the stack height and
    // "(" reduces what was pushed since then to one number.
    std::size_t i = s.size();
    while (i > 0) {
        const char c = s[i - 1];
        if (c == ')') {
            groups.push_back(stack.size());
            --i;
        } else if (c == '(') {
            if (groups.empty()) FormulaFails();
            ReduceFully(stack, groups.back());
            groups.pop_back();
            --i;
        } else if (c == '+' || c == '-' || c == '*' || c == '/') {
            Push(stack, {false, 0, c});
            --i;
        } else {
            // A character that is neither a digit nor a point leaves an empty run, which is
            // refused; this is how letters are caught.
            std::size_t start = i;
            while (start > 0 && ((s[start - 1] >= '0' && s[start - 1] <= '9') || s[start - 1] == '.')) --start;
            const auto v = ParseDigitsAndPoints(std::string_view(s).substr(start, i - start));
            if (!v) FormulaFails();
            Push(stack, {true, *v, 0});
            i = start;
        }
    }
    // A height left over means a ")" without its "(", and an empty stack means there was nothing
    // to evaluate.
    if (!groups.empty() || stack.empty()) FormulaFails();
    ReduceFully(stack, 0);
    return stack.back().number;
}

std::optional<double> ParsePlainReal(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    // The sign is taken off by hand because std::from_chars does not accept a leading "+".
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only digits may start the number: no second sign, no "inf" or "nan".
    if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.')) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

std::optional<std::int32_t> ParsePlainInt(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    // Read in 64 bits and negated before the range check, so "-2147483648" is accepted although
    // its digits alone exceed the 32-bit maximum.
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative) v = -v;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

std::string FloatToStrGeneral(double v) { return FormatFloatGeneral(v, 15); }

TNumberCheck CheckNumberText(std::string_view text, TTypeValue kind, double minValue, double maxValue) {
    TNumberCheck check;
    check.text = std::string(text);
    if (text.empty()) return check;

    const std::string typed(text);
    const std::string notValid = kind == TTypeValue::Int
                                     ? Tr(QT_TRANSLATE_NOOP("TNumberEdit", " n'est pas une valeur entière valide !"))
                                     : Tr(QT_TRANSLATE_NOOP("TNumberEdit", " n'est pas une valeur réelle valide !"));
    // Restores the text as typed, so the user finds the refused entry unchanged. This is the one
    // place that sets accepted; a success leaves it as constructed.
    auto refuse = [&](std::string message) {
        check.accepted = false;
        check.message = std::move(message);
        check.text = typed;
        return check;
    };
    try {
        double v = 0;
        std::int64_t n = 0;
        if (kind == TTypeValue::Int) {
            v = EvaluateFormula(text);
            // An Int is a signed 32-bit integer: anything else is not a valid one.
            if (v < std::numeric_limits<std::int32_t>::min() - 0.5 ||
                v >= std::numeric_limits<std::int32_t>::max() + 0.5)
                return refuse(typed + notValid);
            // The range test above keeps this conversion defined. Comparing back refuses
            // fractions: "7/2" is 3.5 against 4, while "6/2" gives 3.
            n = static_cast<std::int64_t>(std::nearbyint(v));
            if (static_cast<double>(n) != v) return refuse(typed + notValid);
        } else {
            // Tried first because the formula reader knows no exponents: "1.5e3" is read here as
            // 1500, while "2*3" falls through to the evaluator.
            const auto direct = ParsePlainReal(text);
            v = direct ? *direct : EvaluateFormula(text);
        }
        // Bounds apply when the minimum is below the maximum, so equal ones, such as the 0 and 0
        // of a new TNumberEdit, switch the check off. Both ends are allowed: with 0 to 10, "5*2"
        // passes and is rewritten as "10". The errors thrown here are caught below and become the
        // refusal's message.
        if (minValue < maxValue) {
            const double value = kind == TTypeValue::Int ? static_cast<double>(n) : v;
            auto bound = [&](double b) {
                return kind == TTypeValue::Int ? std::to_string(std::llround(b)) : FloatToStrGeneral(b);
            };
            if (value > maxValue)
                throw ERangeError(Tr(QT_TRANSLATE_NOOP("TNumberEdit", "Nombre trop grand par rapport à la valeur maximale autorisée : ")) +
                                  bound(maxValue));
            if (value < minValue)
                throw ERangeError(Tr(QT_TRANSLATE_NOOP("TNumberEdit", "Nombre trop petit par rapport à la valeur minimale autorisée : ")) +
                                  bound(minValue));
        }
        check.value = kind == TTypeValue::Int ? static_cast<double>(n) : v;
        check.text = kind == TTypeValue::Int ? std::to_string(n) : FloatToStrGeneral(v);
        return check;
    } catch (const EFormuleError& e) {
        return refuse(e.what());
    } catch (const ERangeError& e) {
        return refuse(e.what());
    }
}

// 15 degrees make an hour. The added 1e-9 rad is about 0.00001 s of time, too small to alter most
// texts but enough to keep pi/6 at "02", "00", "00.000" if the division falls just short of 2.
TSexagesimalTexts RightAscensionBoxTexts(double alpha_rad) {
    return SexagesimalTexts((alpha_rad + 1e-9) * 180.0 / kPi / 15.0);
}

// The sign is dropped, so the caller has to show it separately: -45 degrees and +45 degrees give
// the same texts.
TSexagesimalTexts DeclinationBoxTexts(double delta_rad) {
    return SexagesimalTexts((std::fabs(delta_rad) + 1e-9) * 180.0 / kPi);
}

// Expects magnitudes, with the sign applied by the caller, since the parts are simply added: 12,
// 30 and 36 give 12.51, but -1, 30 and 0 give -0.5. Minutes and seconds of 60 or more are not
// refused.
std::optional<double> SexagesimalValue(std::string_view units, std::string_view minutes, std::string_view seconds) {
    const auto u = ParsePlainReal(units), m = ParsePlainReal(minutes), s = ParsePlainReal(seconds);
    if (!u || !m || !s) return std::nullopt;
    return *u + *m / 60.0 + *s / 3600.0;
}

TAstromChain SplitAlphaChain(std::string_view text) {
    // Positions count from 1 and the separators are skipped unchecked: "12h34m56.78s" gives "12",
    // "34" and "56.78".
    return SplitChain(Characters(text), {1, 4, 7}, {2, 2, 5});
}

TAstromChain SplitDeltaChain(std::string_view text) {
    const auto chars = Characters(text);
    TAstromChain chain = SplitChain(chars, {2, 5, 8}, {2, 2, 5});
    // The first character is the sign, which is why the pieces start at 2. Anything but "+" leaves
    // north false, an empty text included.
    chain.north = !chars.empty() && chars.front() == "+";
    return chain;
}

std::optional<std::uint8_t> ParseIPOctet(std::string_view text) {
    const auto v = ParsePlainInt(text);
    if (!v || *v < 0 || *v > 255) return std::nullopt;
    return static_cast<std::uint8_t>(*v);
}

std::optional<Tip_32> ParsePanelIPText(std::string_view text) {
    std::array<std::string, 4> fields;
    int n = 0;
    std::size_t i = 0;
    // Runs of dots count as one separator, and reading stops after the fourth field. With fewer
    // than four, the remaining fields are empty and ParseIPOctet refuses them.
    while (n < 4 && i < text.size()) {
        while (i < text.size() && text[i] == '.') ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != '.') ++i;
        if (i > start) fields[n++] = std::string(Trim(text.substr(start, i - start)));
    }
    std::array<std::uint8_t, 4> bytes{};
    for (int k = 0; k < 4; ++k) {
        const auto v = ParseIPOctet(fields[k]);
        if (!v) return std::nullopt;
        bytes[k] = static_cast<std::uint8_t>(*v);
    }
    return Tip_32{bytes[0], bytes[1], bytes[2], bytes[3]};
}

void ConvertIpStrToInts(std::string_view Ipstr, std::uint8_t& Ip1, std::uint8_t& Ip2, std::uint8_t& Ip3,
                        std::uint8_t& Ip4) {
    // Stricter than ParsePanelIPText: an empty part is an error, and a fourth dot stays in the
    // last part, where it fails as an octet.
    std::array<std::string_view, 4> parts;
    std::string_view rest = Ipstr;
    for (int k = 0; k < 3; ++k) {
        const auto dot = rest.find('.');
        if (dot == std::string_view::npos)
            throw EConvertError("'" + std::string(Ipstr) + "' n'est pas une adresse IP valide");
        parts[k] = rest.substr(0, dot);
        rest.remove_prefix(dot + 1);
    }
    parts[3] = rest;
    std::array<std::uint8_t, 4> bytes{};
    for (int k = 0; k < 4; ++k) {
        const auto v = ParseIPOctet(parts[k]);
        if (!v)
            throw EConvertError("'" + std::string(parts[k]) + "' n'est pas un octet d'adresse IP valide (0 à 255)");
        bytes[k] = static_cast<std::uint8_t>(*v);
    }
    // Written after all four parts have passed, so the caller's values are unchanged when an
    // exception is thrown.
    Ip1 = bytes[0];
    Ip2 = bytes[1];
    Ip3 = bytes[2];
    Ip4 = bytes[3];
}

std::uint32_t ConvertIpStrToInt(std::string_view Ipstr) {
    std::uint8_t a = 0, b = 0, c = 0, d = 0;
    ConvertIpStrToInts(Ipstr, a, b, c, d);
    // The first octet goes into the top byte: 1, 2, 3, 4 give 0x01020304. Widening to unsigned
    // before the shift keeps octets of 128 and above from overflowing a signed int.
    return (std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) | d;
}

std::string ConvertIpIntToStr(std::uint32_t Ip) {
    // The inverse of ConvertIpStrToInt; each cast keeps the low eight bits of the shifted value.
    return IpText({static_cast<std::uint8_t>(Ip >> 24), static_cast<std::uint8_t>(Ip >> 16),
                   static_cast<std::uint8_t>(Ip >> 8), static_cast<std::uint8_t>(Ip)});
}

std::string IpText(const Tip_32& ip) {
    return std::to_string(ip.IP1) + "." + std::to_string(ip.IP2) + "." + std::to_string(ip.IP3) + "." +
           std::to_string(ip.IP4);
}

}  // namespace zarvik
