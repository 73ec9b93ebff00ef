/*
 * Turns fixed-column text into orbit records and judges whether a whole catalogue body is
 * acceptable. Columns cuts out a field, the converters return a value or nothing, and each record
 * decoder decides whether a missing value takes a default or refuses the record. Converted
 * elements then go through OutOfDomain, whose text becomes the reason for refusal.
 * CatalogueContentCheck builds on this: Feed rebuilds lines from pieces, Line tests each one, and
 * Finish, called after the last piece, adds the tests that need the end of the body. Its
 * unfinished line, counts and first fault persist between calls, so one instance serves one body.
 */
#include "moving_targets/minor_bodies/mpc_records.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "foundations/astro/astro_computations.h"
#include "platform/ui_text.h"

namespace zarvik {
namespace {

// A refused catalogue's reasons, in French for the logs and in the
// interface language for the operator.
constexpr const char* kCheckTexts = "zarvik::CatalogueContentCheck";

// Blanks inside the text go too, not just those at the ends: a comet name "C/1995 O1" becomes
// "C/1995O1".
std::string NoBlanks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out.push_back(c);
    return out;
}

// The result is a view into the caller's text, which must outlive it. The casts matter because
// isspace is undefined for a negative char, which accented bytes can be.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Capped(std::string s, std::size_t capacity) {
    if (s.size() > capacity) s.resize(capacity);
    return s;
}

// The whole text must be one number.
std::optional<double> ToDouble(std::string_view columns) {
    // Blank columns end up empty and give nothing, so a caller can tell a missing value from a
    // zero.
    std::string t = NoBlanks(columns);
    std::string_view v = t;
    // from_chars accepts a leading minus but not a plus, so the plus is dropped by hand.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    double x = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
    // Stopping before the end means stray characters, as in "12.3x", and refuses the whole text.
    // from_chars also reads "inf" and "nan", which the finite test turns away.
    if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(x)) return std::nullopt;
    return x;
}

std::optional<long> ToInteger(std::string_view columns, int base = 10) {
    std::string t = NoBlanks(columns);
    std::string_view v = t;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    long x = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), x, base);
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return x;
}

// Turns the exception of JulianDateOfYMD into an empty result, so that a bad date in a file is an
// ordinary outcome for the decoders. The years passed here come from at most five columns, so
// narrowing them to int loses nothing.
std::optional<double> JulianDateOf(long year, long month, double day) {
    try {
        return JulianDateOfYMD(static_cast<int>(year), static_cast<int>(month), day);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Translation context of the domain messages. The QT_TRANSLATE_NOOP calls repeat it as a literal
// because Qt's extraction tool reads the source text, so the two must stay identical.
constexpr const char* kDialogTexts = "zarvik::TFormSelectAster";

// Which ends of a domain belong to it.
enum class Ends { Both, NotLow, NotHigh };

// Gauss's constant in degrees per day: the mean daily motion at 1 AU.
constexpr double kMeanMotionGauss = 0.01720209895 * 57.29577951308232;
// How far (relative) a record's mean daily motion may stray from the one of
// its semi-major axis, beyond the rounding of its print.
constexpr double kMeanMotionTolerance = 1e-3;

// The catalogue prints n with eight decimals: half a unit of the last one.
constexpr double kMeanMotionPrintHalfUnit = 0.5e-8;

// Why an element is refused, naming the body and the field, in the interface
// language (the search shows it); empty when value lies in its domain.
std::string OutOfDomain(const std::string& body, const char* field, double value, double low, double high,
                        Ends ends = Ends::Both) {
    // An end is left out only when ends says so: with 0, 1 and NotHigh, an eccentricity of 0
    // passes and 1 is refused.
    const bool above = ends == Ends::NotLow ? value > low : value >= low;
    const bool below = ends == Ends::NotHigh ? value < high : value <= high;
    if (above && below) return {};
    char shown[32], range[64];
    std::snprintf(shown, sizeof shown, "%g", value);
    // Brackets follow the French notation, where one turned outwards excludes its end: NotHigh on
    // 0 to 1 prints "[0, 1[", NotLow on 0 to 10000 prints "]0, 10000]".
    std::snprintf(range, sizeof range, "%s%g, %g%s", ends == Ends::NotLow ? "]" : "[", low, high,
                  ends == Ends::NotHigh ? "[" : "]");
    return platform::uiFormat(kDialogTexts,
                              QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "%1 : %2 = %3 hors de son domaine %4"),
                              {body, platform::uiText(kDialogTexts, field), shown, range});
}

}  // namespace

std::string_view Columns(std::string_view line, std::size_t first, std::size_t last) {
    // A first column of 0 would wrap round in first - 1, and one past the end would make substr
    // throw. Both give an empty text, which the converters then treat as a missing value.
    if (first == 0 || first > line.size()) return {};
    // On a line of 10 characters, columns 9 to 13 give min(13, 10) - 8 = 2 characters, the ninth
    // and tenth.
    return line.substr(first - 1, std::min(last, line.size()) - (first - 1));
}

std::optional<double> DecodePackedEpoch(std::string_view packed) {
    packed = Trimmed(packed);
    // Century letter, two year digits, month and day take one character each, five in all; what
    // follows is the fraction of the day.
    if (packed.size() < 5) return std::nullopt;
    long year = 0;
    switch (packed[0]) {
        case 'I': year = 1800; break;
        case 'J': year = 1900; break;
        case 'K': year = 2000; break;
        default: break;
    }
    if (!std::isdigit(static_cast<unsigned char>(packed[1])) || !std::isdigit(static_cast<unsigned char>(packed[2])))
        return std::nullopt;
    // "K23" gives 2000 + 23 = 2023.
    year += (packed[1] - '0') * 10 + (packed[2] - '0');
    long month = 1;
    const char m = packed[3];
    // Months 1 to 9 are digits and A to C stand for 10 to 12, so "J96AV" is in October 1996.
    if (std::isdigit(static_cast<unsigned char>(m))) month = m - '0';
    else if (m == 'A') month = 10;
    else if (m == 'B') month = 11;
    else if (m == 'C') month = 12;
    const char d = packed[4];
    // Days from 10 on are letters: 'A' has code 65 and gives 10, 'V' has code 86 and gives 31. An
    // impossible day is left for JulianDateOf to turn away.
    long day = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : static_cast<unsigned char>(d) - 55;
    double fraction = 0;
    if (packed.size() > 5) {
        const std::string_view digits = packed.substr(5);
        const auto value = ToInteger(digits);
        if (!value || *value < 0) return std::nullopt;
        // Dividing by the number of characters keeps leading zeros significant: "05" is 5 / 100 =
        // 0.05 of a day, "5" is 0.5.
        fraction = static_cast<double>(*value) / std::pow(10.0, static_cast<double>(digits.size()));
    }
    return JulianDateOf(year, month, static_cast<double>(day) + fraction);
}

// For callers that need only the verdict, such as CatalogueContentCheck::Line, which words its own
// message.
bool DecodeAsterRecord(std::string_view r, TAster_orbit_Data& a) {
    std::string ignored;
    return DecodeAsterRecord(r, a, ignored);
}

// Descriptive fields are filled first and fall back on defaults; the orbital ones are then
// converted together and checked. error is written only for a value outside its domain, so a
// caller that shows it should pass it in empty.
bool DecodeAsterRecord(std::string_view r, TAster_orbit_Data& a, std::string& error) {
    a.Name = Capped(Upper(std::string(Trimmed(Columns(r, 176, 194)))), 18);
    std::string number(Trimmed(Columns(r, 1, 7)));
    const std::string_view readable = Columns(r, 166, 174);
    const auto open = readable.find('('), close = readable.find(')');
    // A number in parentheses in the readable designation, "(433)" for instance, replaces the one
    // in columns 1-7. Without a well-ordered pair of parentheses those columns stand.
    if (open != std::string_view::npos && close != std::string_view::npos && close > open)
        number = std::string(Trimmed(readable.substr(open + 1, close - open - 1)));
    a.Number = Capped(number, 8);
    // From here to U_Param an unreadable field does not refuse the record: magnitude falls back to
    // 20, slope to 0.15, observations to 1, and the residual to -1, which no real residual can be.
    a.Mag_aster = static_cast<float>(ToDouble(Columns(r, 9, 13)).value_or(20.0));
    // The published field is columns 15-19, its minus sign in column 15;
    // column 20 is read as well since it is blank in the published format.
    a.Gslope = static_cast<float>(ToDouble(Columns(r, 15, 20)).value_or(0.15));
    a.NbreObs = static_cast<short>(ToInteger(Columns(r, 118, 122)).value_or(1));
    a.DatesOps = Capped(std::string(Trimmed(Columns(r, 128, 136))), 9);
    a.ErreurRMS = static_cast<float>(ToDouble(Columns(r, 138, 141)).value_or(-1.0));
    const std::string_view u = Columns(r, 106, 106);
    // Anything but a digit gives 0, the same as a printed 0, so the two cannot be told apart
    // afterwards.
    a.U_Param = (!u.empty() && std::isdigit(static_cast<unsigned char>(u[0]))) ? static_cast<unsigned char>(u[0] - '0') : 0;

    // Beware of the short names: ma is the semi-major axis, m the mean anomaly and n the mean
    // daily motion.
    const auto ma = ToDouble(Columns(r, 93, 103)), e = ToDouble(Columns(r, 71, 79)), i = ToDouble(Columns(r, 60, 68)),
               node = ToDouble(Columns(r, 49, 57)), peri = ToDouble(Columns(r, 38, 46)),
               m = ToDouble(Columns(r, 27, 35)), n = ToDouble(Columns(r, 82, 91));
    const auto epoch = DecodePackedEpoch(Columns(r, 21, 25));
    // Four hexadecimal digits, hence base 16; a decimal reading would refuse any that hold a
    // letter.
    const auto flags = ToInteger(Columns(r, 162, 165), 16);
    const auto opp = ToInteger(Columns(r, 124, 126));
    // One missing value refuses the record before any of these fields is assigned, so an orbit is
    // not left half old, half new.
    if (!ma || !e || !i || !node || !peri || !m || !n || !epoch || !flags || !opp) return false;
    a.Semi_Major_axis_a = *ma;
    a.Eccentricity_e = *e;
    a.Inclinaison_i = *i;
    a.Ascending_node_Wo = *node;
    a.Perihelie_Arg_w_ = *peri;
    a.Mean_Anomally_M = *m;
    a.N_Param = *n;
    a.Elem_Epoch = *epoch;
    // Only the low byte is kept, in both fields: flags of 0803 give 3.
    a.TypeAster = a.Status = static_cast<unsigned char>(*flags & 0xFF);
    a.NbreOpp = static_cast<short>(*opp);
    // Elements outside their domain give no orbit, however finite.
    const std::string body = a.Number.empty() ? a.Name : "(" + a.Number + ") " + a.Name;
    // All six texts are built before the loop starts and the first that is not empty is reported,
    // so the list's order decides which fault is named. This check must stay ahead of the mean
    // motion one, which divides by the semi-major axis and takes its root.
    for (const std::string& why :
         {OutOfDomain(body, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "excentricité"), *e, 0.0, 1.0, Ends::NotHigh),
          OutOfDomain(body, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "demi-grand axe"), *ma, 0.0, 1e4, Ends::NotLow),
          OutOfDomain(body, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "inclinaison"), *i, 0.0, 180.0),
          OutOfDomain(body, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "nœud ascendant"), *node, 0.0, 360.0),
          OutOfDomain(body, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "argument du périhélie"), *peri, 0.0, 360.0),
          OutOfDomain(body, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "anomalie moyenne"), *m, 0.0, 360.0)}) {
        if (!why.empty()) {
            error = why;
            return false;
        }
    }
    // The mean daily motion gives the place along the orbit (the perihelion
    // time is the epoch less M / n): it must be the one Kepler's third law
    // gives for the semi-major axis. The catalogue's n and a agree far better
    // than a thousandth, which a wrong digit or a shifted field does not. A
    // distant body's n is a few millionths of a degree, and the rounding of
    // its eight decimals alone is more than a thousandth beyond some 3 700 AU:
    // the print's own half unit is allowed on top.
    const double kepler = kMeanMotionGauss / (*ma * std::sqrt(*ma));
    // At 4 AU the expected motion is 0.98561 / (4 x 2) = 0.12320 degrees a day and the allowance
    // about 0.00012, so n must lie between roughly 0.12308 and 0.12332.
    const double allowed = kepler * kMeanMotionTolerance + kMeanMotionPrintHalfUnit;
    const std::string why = OutOfDomain(body, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "moyen mouvement"), *n,
                                        kepler - allowed, kepler + allowed);
    if (!why.empty()) {
        error = why;
        return false;
    }
    return true;
}

// Writes into c as it goes, so a refused line leaves it partly changed. The perihelion date may be
// carried over from the previous line, while the five elements must convert and lie in their
// domains.
bool DecodeCometLine(std::string_view l, TComet_orbit& c, std::string& error) {
    c.Name = Capped(NoBlanks(Columns(l, 103, 146)), 44);

    const auto year = ToInteger(Columns(l, 15, 19)), month = ToInteger(Columns(l, 20, 22)),
               day = ToInteger(Columns(l, 23, 24));
    const auto dayNumber = ToDouble(Columns(l, 23, 30));
    if (year && month && day && dayNumber) {
        // The day is read twice, whole from columns 23-24 and with decimals from 23-30, and only
        // the decimals of the second are used: 9 and 9.25 give 9 + 0.25.
        const double fraction = *dayNumber - std::trunc(*dayNumber);
        if (const auto jd = JulianDateOf(*year, *month, static_cast<double>(*day) + fraction)) c.Perihelion_date = *jd;
    }
    // Runs even when the date did not decode, so both fields agree, on the carried-over value if
    // need be.
    c.Epoque_Elem = c.Perihelion_date;

    // Epoch of osculation, YYYYMMDD; none on some older lines.
    c.Osculation_Epoch = 0;
    // Unlike the perihelion date, this one is reset for each line. A text that is not eight
    // characters or not a date leaves 0 without an error, and
    // TObjectPrecisionOrbit::ComputeCometPosition then takes Epoque_Elem as the epoch.
    const std::string epoch = NoBlanks(Columns(l, 82, 89));
    if (epoch.size() == 8) {
        const auto y = ToInteger(std::string_view(epoch).substr(0, 4)), m = ToInteger(std::string_view(epoch).substr(4, 2)),
                   d = ToInteger(std::string_view(epoch).substr(6, 2));
        if (y && m && d)
            if (const auto jd = JulianDateOf(*y, *m, static_cast<double>(*d))) c.Osculation_Epoch = *jd;
    }

    // Pairs each destination in c with its columns. The entries do not follow the order of the
    // columns, so check both numbers when editing one.
    struct Required {
        double* field;
        std::size_t first, last;
    } required[] = {{&c.Perihelion_dist, 31, 41},   {&c.Eccentricity_e, 42, 51},    {&c.Inclinaison_i, 72, 80},
                    {&c.Ascending_node_Wo, 62, 70}, {&c.Perihelie_Arg_w_, 52, 61}};
    for (const Required& f : required) {
        const auto v = ToDouble(Columns(l, f.first, f.last));
        if (!v) {
            error = "'" + std::string(Columns(l, f.first, f.last)) + "' n'est pas une valeur numérique correcte";
            return false;
        }
        *f.field = *v;
    }
    // Elements outside their domain give no orbit, however finite (the most
    // eccentric comets known stay far below an eccentricity of 100).
    for (const std::string& why :
         {OutOfDomain(c.Name, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "distance au périhélie"), c.Perihelion_dist,
                      0.0, 1e4, Ends::NotLow),
          OutOfDomain(c.Name, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "excentricité"), c.Eccentricity_e, 0.0, 100.0),
          OutOfDomain(c.Name, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "inclinaison"), c.Inclinaison_i, 0.0, 180.0),
          OutOfDomain(c.Name, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "nœud ascendant"), c.Ascending_node_Wo, 0.0,
                      360.0),
          OutOfDomain(c.Name, QT_TRANSLATE_NOOP("zarvik::TFormSelectAster", "argument du périhélie"),
                      c.Perihelie_Arg_w_, 0.0, 360.0)}) {
        if (!why.empty()) {
            error = why;
            return false;
        }
    }
    // A single '?' in the magnitude columns marks both values as unknown. The zeros stored then
    // are placeholders, which UnknownMag distinguishes from a real magnitude of 0.
    c.UnknownMag = Columns(l, 92, 102).find('?') != std::string_view::npos;
    if (c.UnknownMag) {
        c.AbsoluteMag = 0;
        c.Activity_Parameter = 0;
        return true;
    }
    const auto h = ToDouble(Columns(l, 92, 95)), k = ToDouble(Columns(l, 97, 102));
    // Blank magnitudes without a '?' refuse the line here, although IsCometLine lets them through.
    if (!h || !k) {
        error = "'" + std::string(Columns(l, 92, 102)) + "' n'est pas une valeur numérique correcte";
        return false;
    }
    c.AbsoluteMag = *h;
    c.Activity_Parameter = *k;
    return true;
}

}  // namespace zarvik

namespace zarvik {

// Reads the same columns as DecodeCometLine, so a change of layout must be made in both. It is
// stricter on the date, which must form a calendar day, and looser elsewhere: domains, magnitudes
// and the day's decimals are not looked at.
bool IsCometLine(std::string_view l) {
    const auto year = ToInteger(Columns(l, 15, 19)), month = ToInteger(Columns(l, 20, 22)),
               day = ToInteger(Columns(l, 23, 24));
    if (!year || !month || !day || !JulianDateOf(*year, *month, static_cast<double>(*day))) return false;
    for (const auto& [first, last] : {std::pair{31, 41}, {42, 51}, {52, 61}, {62, 70}, {72, 80}})
        if (!ToDouble(Columns(l, first, last))) return false;
    return true;
}

CatalogueContentCheck::CatalogueContentCheck(Kind kind, std::size_t minimumRecords)
    : kind_(kind), minimum_(minimumRecords) {}

// Serves the text of a refusal only. For comets it differs from kCometCatalogueFile, so it must
// not be used to find the file in the catalogue folder.
std::string CatalogueContentCheck::FileName() const {
    return kind_ == Kind::Asteroids ? "MPCORB.DAT" : "CometEls.txt";
}

bool CatalogueContentCheck::Feed(std::string_view piece) {
    // Counted even after a fault; Finish uses it just to recognise an empty body.
    bytes_ += piece.size();
    // Stopping at the first fault keeps a later line from overwriting it, and makes further calls
    // return false at once.
    while (fault_.French.empty() && !piece.empty()) {
        const std::size_t end = piece.find('\n');
        if (end == std::string_view::npos) {
            // No line of either file is this long: a body without line ends
            // is not a catalogue, and it is not kept whole in memory.
            if (partial_.size() + piece.size() > 4096) {
                fault_ = platform::toldFormat(kCheckTexts, QT_TRANSLATE_NOOP("zarvik::CatalogueContentCheck", "ligne %1 sans fin de ligne"),
                                              {std::to_string(lineNumber_ + 1)});
                break;
            }
            partial_.append(piece);
            break;
        }
        // A line lying whole within the piece is passed on without a copy. Otherwise its end is
        // joined to what earlier pieces left, and partial_ is cleared only after Line returns,
        // since Line works on a view of it.
        if (partial_.empty()) {
            Line(piece.substr(0, end));
        } else {
            partial_.append(piece.substr(0, end));
            Line(partial_);
            partial_.clear();
        }
        // The line feed is dropped with the line, but a carriage return before it stays and counts
        // towards the length.
        piece.remove_prefix(end + 1);
    }
    return fault_.French.empty();
}

void CatalogueContentCheck::Line(std::string_view line) {
    ++lineNumber_;
    const std::string number = std::to_string(lineNumber_);
    if (kind_ == Kind::Asteroids) {
        // The header runs up to the first record, that of body number 1.
        if (!inRecords_) {
            if (line.substr(0, 5) != "00001") {
                if (lineNumber_ > 1000)
                    fault_ = platform::toldText(
                        kCheckTexts, QT_TRANSLATE_NOOP("zarvik::CatalogueContentCheck",
                                                       "aucun enregistrement dans les 1000 premières lignes"));
                return;
            }
            // The line that ends the header goes on to the tests below like any other record.
            inRecords_ = true;
        }
        if (line.empty()) return;
        TAster_orbit_Data a;
        // The length is tested before the content because a search steps through this file in
        // fixed records of 203 bytes: 202 characters and the line feed.
        if (line.size() != kMpcorbRecordBytes - 1) {
            fault_ = platform::toldFormat(
                kCheckTexts, QT_TRANSLATE_NOOP("zarvik::CatalogueContentCheck", "ligne %1 de %2 caractères au lieu de %3"),
                {number, std::to_string(line.size()), std::to_string(kMpcorbRecordBytes - 1)});
        } else if (!DecodeAsterRecord(line, a)) {
            fault_ = platform::toldFormat(
                kCheckTexts, QT_TRANSLATE_NOOP("zarvik::CatalogueContentCheck", "ligne %1 n'est pas un enregistrement d'astéroïde"),
                {number});
        } else {
            ++records_;
        }
        return;
    }
    // Adding the line feed makes 174 characters the longest line accepted. An empty line is not
    // let through for comets: it falls to IsCometLine, which refuses it.
    if (line.size() + 1 > kCometLineMaxBytes) {
        fault_ = platform::toldFormat(kCheckTexts,
                                      QT_TRANSLATE_NOOP("zarvik::CatalogueContentCheck", "ligne %1 trop longue (%2 caractères)"),
                                      {number, std::to_string(line.size())});
    } else if (!IsCometLine(line)) {
        fault_ = platform::toldFormat(
            kCheckTexts, QT_TRANSLATE_NOOP("zarvik::CatalogueContentCheck", "ligne %1 n'est pas une orbite de comète"), {number});
    } else {
        ++records_;
    }
}

// Each test runs only while no reason has been found, so a fault met by Feed comes first and the
// record count last. The members are left unchanged.
platform::TToldText CatalogueContentCheck::Finish() {
    platform::TToldText why = fault_;
    if (why.French.empty() && bytes_ == 0)
        why = platform::toldText(kCheckTexts, QT_TRANSLATE_NOOP("zarvik::CatalogueContentCheck", "fichier vide"));
    // Text still waiting means that the last line had no line feed. It is refused even if it is
    // otherwise complete, as it never reached Line and was not counted.
    if (why.French.empty() && !partial_.empty())
        why = platform::toldFormat(
            kCheckTexts,
            QT_TRANSLATE_NOOP("zarvik::CatalogueContentCheck", "ligne %1 coupée (le fichier s'arrête au milieu d'une ligne)"),
            {std::to_string(lineNumber_ + 1)});
    // Catches a body that ends within its first 1000 lines without a record, too short for the
    // fault raised in Line.
    if (why.French.empty() && kind_ == Kind::Asteroids && !inRecords_)
        why = platform::toldText(kCheckTexts,
                                 QT_TRANSLATE_NOOP("zarvik::CatalogueContentCheck", "aucun enregistrement (pas de ligne 00001)"));
    // A file cut exactly at the end of a line passes every other test; only this count can reveal
    // it. A minimum of 0 switches the test off.
    if (why.French.empty() && records_ < minimum_)
        why = platform::toldFormat(
            kCheckTexts, QT_TRANSLATE_NOOP("zarvik::CatalogueContentCheck", "%1 enregistrements seulement, au moins %2 attendus"),
            {std::to_string(records_), std::to_string(minimum_)});
    if (why.French.empty()) return {};
    // One template serves both languages, and each result takes the reason in its own: French for
    // the logs, Shown for the interface.
    const char* refused = QT_TRANSLATE_NOOP("zarvik::CatalogueContentCheck", "contenu refusé pour %1 : %2");
    return {platform::frenchFormat(refused, {FileName(), why.French}),
            platform::uiFormat(kCheckTexts, refused, {FileName(), why.Shown})};
}

}  // namespace zarvik
