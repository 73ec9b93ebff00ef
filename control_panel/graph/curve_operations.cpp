/*
 * Turns the operator's list choices into one-line formulas and carries such formulas out on a
 * graph. The text line is the sole link between the two halves: what OperationLineText writes,
 * ApplyCurveOperations takes apart again, so the spacing, brackets and names of both must change
 * together. Lines run in order and each one writes its result before the next is read, so later
 * lines work on changed values. A result is built in a separate vector and checked for finite
 * values first, so a refused line leaves the graph as it was.
 */
#include "control_panel/graph/curve_operations.h"

#include <cmath>
#include <optional>

#include "entry_controls/number_text.h"
#include "control_panel/graph/graph_data_file.h"
#include "control_panel/graph/graph_form_text.h"

namespace zarvik {
namespace {

// Strips control characters as well as blanks. The unsigned casts keep the bytes of accented UTF-8
// letters, negative where char is signed, from counting as blanks.
std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= 0x20) ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= 0x20) --b;
    return s.substr(a, b - a);
}

// The text before the first "." of a list entry ("2. Y Courbe #2" gives "2").
std::string EntryNumber(const std::string& entry) { return Trim(entry.substr(0, entry.find('.'))); }

// The whole number between the first "[" at or after from and the next "]".
std::optional<int> BracketNumber(const std::string& s, std::size_t from = 0) {
    const auto open = s.find('[', from);
    if (open == std::string::npos) return std::nullopt;
    const auto close = s.find(']', open);
    if (close == std::string::npos) return std::nullopt;
    return ParsePlainInt(s.substr(open + 1, close - open - 1));
}

// Puts n in place of the first '#'; a text without one, perhaps a translation, is returned
// unchanged.
std::string WithNumber(std::string text, int n) {
    const auto hash = text.find('#');
    if (hash != std::string::npos) text.replace(hash, 1, std::to_string(n));
    return text;
}

// The curve's values after a smoothing over i - h .. i + h.
std::vector<double> Smoothed(const std::vector<double>& y, int h) {
    const int n = static_cast<int>(y.size());
    std::vector<double> out(y.size());
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        int count = 0;
        // The window is cut at both ends of the curve and the mean taken over the points really
        // there: with h = 2 the first point averages three values, an inner one five.
        for (int j = std::max(0, i - h); j <= std::min(n - 1, i + h); ++j) {
            sum += y[static_cast<std::size_t>(j)];
            ++count;
        }
        out[static_cast<std::size_t>(i)] = sum / count;
    }
    return out;
}

// The names must match FunctionNames letter for letter; an unknown one gives an empty result,
// which the caller skips without a message.
std::optional<std::vector<double>> ApplyFunction(const std::string& name, const std::vector<double>& y) {
    const auto each = [&](auto f) {
        std::vector<double> out(y.size());
        for (std::size_t i = 0; i < y.size(); ++i) out[i] = f(y[i]);
        return out;
    };
    if (name == "Cos") return each([](double v) { return std::cos(v); });
    if (name == "Sin") return each([](double v) { return std::sin(v); });
    if (name == "Tan") return each([](double v) { return std::tan(v); });
    // Values without a logarithm are kept as they are, so one zero or negative point does not get
    // the whole curve refused.
    if (name == "Ln") return each([](double v) { return v > 0 ? std::log(v) : v; });
    if (name == "Log10") return each([](double v) { return v > 0 ? std::log10(v) : v; });
    if (name == "Exp") return each([](double v) { return std::exp(v); });
    // A zero gives infinity here, and StaysFinite then refuses the whole line.
    if (name == "Inv") return each([](double v) { return 1 / v; });
    // A smoothing over N points takes h = (N - 1) / 2, so 21 points need 10.
    if (name == "Liss3pts") return Smoothed(y, 1);
    if (name == "Liss5pts") return Smoothed(y, 2);
    if (name == "Liss9pts") return Smoothed(y, 4);
    if (name == "Liss11pts") return Smoothed(y, 5);
    if (name == "Liss21pts") return Smoothed(y, 10);
    return std::nullopt;
}

// A result is refused when a value that was finite becomes infinite or NaN.
bool StaysFinite(const std::vector<double>& before, const std::vector<double>& after) {
    // Points that were already infinite or NaN are not held against the operation, so a curve with
    // such gaps can still be changed.
    for (std::size_t i = 0; i < before.size(); ++i)
        if (std::isfinite(before[i]) && !std::isfinite(after[i])) return false;
    return true;
}

// Subtraction is the default branch, so a new operator needs a case here, one in the
// curve-by-curve switch, and its sign in the list of accepted ones.
double Combine(char op, double y, double v) {
    switch (op) {
        case '*': return y * v;
        case '+': return y + v;
        case '/': return y / v;
        default: return y - v;
    }
}

// Splits at blanks only and drops empty pieces, so the trailing blank OperationLineText leaves
// after a curve operand does no harm.
std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        const std::size_t j = s.find(' ', i);
        const std::size_t end = j == std::string::npos ? s.size() : j;
        if (end > i) out.push_back(s.substr(i, end - i));
        i = end;
    }
    return out;
}

}  // namespace

// A translation of this entry must keep the leading "0.", because EntryNumber reads the text
// before the first dot and "0" selects the X axis.
std::string AxisXOperandEntry() { return FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "0. Axe X")); }
std::string ConstantOperandEntry() { return FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "0. Constante")); }
std::string CurveOperandEntry(int curve) {
    return std::to_string(curve) + FormTr(QT_TRANSLATE_NOOP("TGraphexForm", ". Y Courbe #")) + std::to_string(curve);
}

// The leading digit is what OperationLineText reads, so the order and numbers must agree with its
// kSigns table, in translations too.
std::vector<std::string> OperationEntries(bool withFunction) {
    std::vector<std::string> out{FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "1. Multiplier par")),
                                 FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "2. Ajouter")),
                                 FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "3. Diviser par")),
                                 FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "4. Soustraire par"))};
    if (withFunction) out.push_back(FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "5. Fonction")));
    return out;
}

std::vector<std::string> FunctionNames() {
    return {"Cos", "Sin", "Tan", "Ln", "Log10", "Exp", "Inv", "Liss3pts", "Liss5pts", "Liss9pts", "Liss11pts",
            "Liss21pts"};
}

std::string OperationLineText(const std::string& left, const std::string& operation, const std::string& right,
                              const std::string& constant, const std::string& function) {
    static const char* kSigns[] = {"* ", "+ ", "/ ", "- "};
    const std::string op = EntryNumber(operation);
    // Only the first digit counts, and an empty choice means 1, multiplication.
    const int opNumber = op.empty() ? 1 : op[0] - '0';
    const std::string c = EntryNumber(left);
    if (c == "0") {
        const int k = opNumber >= 1 && opNumber <= 4 ? opNumber : 1;
        return "AxeX = AxeX " + std::string(kSigns[k - 1]) + constant;
    }
    // The right side is written without a blank, as in "CurveY[2]= Cos(CurveY[2])":
    // ApplyCurveOperations knows a function by its being a single word.
    if (opNumber == 5) return "CurveY[" + c + "]" + "= " + function + "(" + "CurveY[" + c + "]" + ")";
    const int k = opNumber >= 1 && opNumber <= 4 ? opNumber : 1;
    // For example, curve 2, "3. Diviser par" and the constant 4 give "CurveY[2] = CurveY[2] / 4".
    std::string line = "CurveY[" + c + "] = CurveY[" + c + "] " + kSigns[k - 1];
    const std::string r = EntryNumber(right);
    if (r == "0" || r.empty()) line += constant;
    else line += "CurveY[" + r + "] ";
    return line;
}

void ApplyCurveOperations(Tgraphex& graph, const std::vector<std::string>& lines,
                          const std::function<void(const std::string&)>& message) {
    const auto tell = [&](const std::string& text) {
        if (message) message(text);
    };
    // This count bounds the writing loops, so the X values and each curve must hold at least that
    // many points.
    const int n = graph.NSerieAxeX();
    for (const std::string& line : lines) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        // A second '=' ends the right side; whatever follows it is ignored.
        const auto eq2 = line.find('=', eq + 1);
        const std::string rhs = Trim(line.substr(eq + 1, eq2 == std::string::npos ? std::string::npos : eq2 - eq - 1));
        const auto words = Words(rhs);
        if (words.empty()) continue;

        if (words[0] == "AxeX") {
            if (words.size() < 3 || words[1].size() != 1) continue;
            const auto v = ParsePlainReal(words[2]);
            // Division by a zero constant is skipped here without a message, before it can produce
            // infinities.
            if (!v || (words[1][0] == '/' && *v == 0)) continue;
            std::vector<double> xs = graph.X();
            std::vector<double> out(xs.size());
            for (std::size_t i = 0; i < xs.size(); ++i) out[i] = Combine(words[1][0], xs[i], *v);
            if (!StaysFinite(xs, out)) {
                tell(FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Résultat non fini, opération ignorée : ")) + line);
                continue;
            }
            // The setters number points from 1, the vector from 0.
            for (int i = 1; i <= n; ++i) graph.SetValeurSerieX(i, out[static_cast<std::size_t>(i - 1)]);
            continue;
        }

        // The curve to change is taken from the first bracket on the right side; OperationLineText
        // names the same curve on both sides.
        const auto c = BracketNumber(rhs);
        if (!c || *c < 1 || *c > kGraphCurves || !graph.GetEx_AxeY(*c)) {
            tell(WithNumber(FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Courbe # n'existe pas !!")), c.value_or(0)));
            continue;
        }
        const std::vector<double> y = graph.Y(*c);
        std::optional<std::vector<double>> result;
        if (words.size() == 1) {
            result = ApplyFunction(rhs.substr(0, rhs.find('(')), y);
        } else {
            if (words.size() < 3 || words[1].size() != 1 || std::string("*+/-").find(words[1][0]) == std::string::npos)
                continue;
            const char op = words[1][0];
            // The operand is tried as a number first, and only a word that is none is searched for
            // a curve reference.
            if (const auto v = ParsePlainReal(words[2])) {
                if (op == '/' && *v == 0) continue;
                std::vector<double> out(y.size());
                for (std::size_t i = 0; i < y.size(); ++i) out[i] = Combine(op, y[i], *v);
                result = std::move(out);
            } else {
                const auto at = words[2].find("CurveY");
                const auto k = at == std::string::npos ? std::nullopt : BracketNumber(words[2], at);
                if (!k || *k < 1 || *k > kGraphCurves || !graph.GetEx_AxeY(*k)) {
                    tell(GraphMissingDataText(k.value_or(0)));
                    continue;
                }
                // Both curves are read at the same index, so curve k needs at least as many points
                // as curve c.
                const std::vector<double>& yk = graph.Y(*k);
                std::vector<double> out(y.size());
                for (std::size_t i = 0; i < y.size(); ++i) {
                    switch (op) {
                        case '*': out[i] = yk[i] * y[i]; break;
                        case '+': out[i] = yk[i] + y[i]; break;
                        // A zero divisor gives 1e300, which is still finite, so a single such
                        // point does not make StaysFinite refuse the line.
                        case '/': out[i] = yk[i] == 0 ? 1e300 : y[i] / yk[i]; break;
                        default: out[i] = y[i] - yk[i]; break;
                    }
                }
                result = std::move(out);
            }
        }
        if (!result) continue;
        if (!StaysFinite(y, *result)) {
            tell(FormTr(QT_TRANSLATE_NOOP("TGraphexForm", "Résultat non fini, opération ignorée : ")) + line);
            continue;
        }
        for (int i = 1; i <= n; ++i) graph.SetValeurSerieY(*c, i, (*result)[static_cast<std::size_t>(i - 1)]);
    }
}

}  // namespace zarvik
