/*
 * Turns the three lines of a TLE entry into a numeric element record, judges whether such a record
 * can be used, and moves records to and from their fixed stored bytes. Conversion cuts fields out
 * by column, gives 0 for a field that doesn't convert, scales to radians and minutes, then decides
 * between near and deep space. Because a bad field raises no error there, the two checks are
 * separate steps: TleEpochFieldProblem looks at the raw epoch text, ElementsOutOfRange at the
 * finished numbers. Encoding and decoding share one table of offsets and one list of doubles, so
 * both sides follow the same layout. The functions keep no state between calls.
 */
#include "moving_targets/satellites/tle_elements.h"
#include "foundations/astro/angle_units.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "platform/ui_text.h"

namespace zarvik {
namespace {

// Offsets of the stored record.
constexpr std::size_t kOffDateTLE = 0;
constexpr std::size_t kOffNameSat = 8;
constexpr std::size_t kOffRawTLE = 29;
// One length byte and 69 characters, so the three lines start at 29, 99 and 169 and end at 239,
// where the catalogue number begins.
constexpr std::size_t kRawLineSize = 1 + 69;
constexpr std::size_t kOffCatnr = 239;
constexpr std::size_t kOffElset = 245;
// The element set text ends at 249, so bytes 249 to 251 are padding that aligns this integer; 260
// to 263 do the same for the doubles.
constexpr std::size_t kOffIflag = 252;
constexpr std::size_t kOffIdeep = 256;
constexpr std::size_t kOffDoubles = 264;  // xmo, then ten more doubles

// Put and Get copy values in the machine's own byte order, so on a big-endian machine the stored
// bytes would change. The checks that follow stop the build when a member is moved or resized in
// the struct without the offsets here.
static_assert(std::endian::native == std::endian::little, "the stored record is little-endian");
static_assert(std::is_standard_layout_v<TElemSat>);
static_assert(sizeof(TElemSat) == kElemSatRecordSize);
static_assert(offsetof(TElemSat, DateTLE) == kOffDateTLE);
static_assert(offsetof(TElemSat, NameSat) == kOffNameSat && sizeof(TElemSat::NameSat) == 21);
static_assert(offsetof(TElemSat, RawTLE) == kOffRawTLE && sizeof(TElemSat::RawTLE) == 3 * kRawLineSize);
static_assert(offsetof(TElemSat, catnr) == kOffCatnr && sizeof(TElemSat::catnr) == 6);
static_assert(offsetof(TElemSat, elset) == kOffElset && sizeof(TElemSat::elset) == 4);
static_assert(offsetof(TElemSat, iflag) == kOffIflag);
static_assert(offsetof(TElemSat, ideep) == kOffIdeep);
static_assert(offsetof(TElemSat, xmo) == kOffDoubles);
static_assert(offsetof(TElemSat, xnodeo) == 272);
static_assert(offsetof(TElemSat, omegao) == 280);
static_assert(offsetof(TElemSat, eo) == 288);
static_assert(offsetof(TElemSat, f_xincl) == 296);
static_assert(offsetof(TElemSat, xno) == 304);
static_assert(offsetof(TElemSat, xndt2o) == 312);
static_assert(offsetof(TElemSat, xndd6o) == 320);
static_assert(offsetof(TElemSat, bstar) == 328);
static_assert(offsetof(TElemSat, julian_epoch) == 336);
static_assert(offsetof(TElemSat, epoch) == 344);

// The eleven doubles from xmo on, in stored order.
constexpr double TElemSat::* kDoubles[] = {
    &TElemSat::xmo,     &TElemSat::xnodeo, &TElemSat::omegao, &TElemSat::eo,
    &TElemSat::f_xincl, &TElemSat::xno,    &TElemSat::xndt2o, &TElemSat::xndd6o,
    &TElemSat::bstar,   &TElemSat::julian_epoch, &TElemSat::epoch,
};
// 264 + 11 * 8 = 352: a double added to the struct but forgotten in the list, or listed twice,
// stops the build here.
static_assert(kOffDoubles + sizeof(kDoubles) / sizeof(kDoubles[0]) * 8 == kElemSatRecordSize);

// The number of bytes written is the size of T, deduced from the argument, so changing a member's
// type changes the stored width. The copy goes through memcpy because a byte buffer gives no
// promise of alignment for T.
template <typename T>
void Put(std::uint8_t* out, std::size_t offset, T value) {
    std::memcpy(out + offset, &value, sizeof value);
}
template <typename T>
T Get(const std::uint8_t* in, std::size_t offset) {
    T value;
    std::memcpy(&value, in + offset, sizeof value);
    return value;
}

// Writes only the length byte and the characters in use. The rest of the text's room stays as it
// was, so the buffer must be zeroed beforehand.
template <std::size_t N>
void PutText(std::uint8_t* out, std::size_t offset, const ShortString<N>& text) {
    const std::string_view v = text.view();
    out[offset] = static_cast<std::uint8_t>(v.size());
    std::memcpy(out + offset + 1, v.data(), v.size());
}
template <std::size_t N>
ShortString<N> GetText(const std::uint8_t* in, std::size_t offset) {
    // The length comes from stored bytes and may exceed the room; without the cut, the view would
    // run into the next field.
    const std::size_t length = in[offset] < N ? in[offset] : N;
    return ShortString<N>(std::string_view(reinterpret_cast<const char*>(in + offset + 1), length));
}

constexpr double kMinutesPerDay = 1440.0;

// The columns' text with blanks made zeros; "0" when empty.
std::string FieldText(std::string_view line, int firstColumn, int lastColumn) {
    std::string text;
    // A column below 1 would make the unsigned index wrap round to a huge value.
    if (firstColumn < 1) firstColumn = 1;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const auto index = static_cast<std::size_t>(column - 1);
        if (index >= line.size()) break;
        const char c = line[index];
        // Blanks stand for leading zeros or for an omitted plus sign: " 51.6416" becomes
        // "051.6416" and still converts whole.
        text.push_back(c == ' ' ? '0' : c);
    }
    if (text.empty()) text.push_back('0');
    return text;
}

// A leading '+' is a sign the conversions below don't take themselves.
std::string_view WithoutPlus(std::string_view text) {
    // The plus stays in front of a second sign, so "+-5" fails to convert and counts as 0 instead
    // of passing as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

// exp(y ln x), refused for a non-positive base.
double PowerOf(double base, double exponent) {
    if (!(base > 0.0)) throw std::runtime_error("s_power error");
    return std::exp(exponent * std::log(base));
}

// Julian date of 0 January of `year` at 0 h.
double JulianDateOfYearStart(int year) {
    // Counting from the year before takes in only the leap days that precede `year`; a and b apply
    // the Gregorian century rule. For 2024: y = 2023, a = 20, b = -13, and 738900 + 428 +
    // 1720994.5 - 13 = 2460309.5.
    const double y = year - 1;
    const double a = std::trunc(y / 100.0);
    const double b = 2.0 - a + std::trunc(a / 4.0);
    return std::trunc(365.25 * y) + 428.0 + 1720994.5 + b;
}

double JulianDateOfEpochNumber(double epoch) {
    // A field read without its decimal point (or not a number) is no epoch:
    // refused by the range check, never converted to an int.
    if (!(epoch >= 0.0 && epoch < 100000.0)) return std::numeric_limits<double>::quiet_NaN();
    // Splits yyddd.dddddddd at the thousands. 24045.5 gives yy = 24 and day 45.5, hence 2460309.5
    // + 45.5 = 2460355.0, noon on 14 February 2024. Day 1 is 1 January, which is why the year
    // starts from 0 January.
    const double thousands = epoch / 1000.0;
    int yy = static_cast<int>(std::trunc(thousands));
    const double day = (thousands - std::trunc(thousands)) * 1000.0;
    const int year = yy < 57 ? 2000 + yy : 1900 + yy;
    return JulianDateOfYearStart(year) + day;
}

// The longest start of text within maxBytes that does not split a UTF-8
// character (continuation bytes are 10xxxxxx).
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[n] is the first byte left out. If it continues a character, the cut moves back to that
    // character's first byte: 19 plain letters followed by a two-byte letter give 19 bytes, not
    // 20.
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

ElemSatRecordBytes EncodeElemSat(const TElemSat& elem) {
    // Zeroing first is what makes the padding and the unused text bytes zero, as nothing below
    // writes them.
    ElemSatRecordBytes bytes{};
    std::uint8_t* out = bytes.data();
    Put(out, kOffDateTLE, elem.DateTLE);
    PutText(out, kOffNameSat, elem.NameSat);
    for (std::size_t i = 0; i < 3; ++i) PutText(out, kOffRawTLE + i * kRawLineSize, elem.RawTLE[i]);
    PutText(out, kOffCatnr, elem.catnr);
    PutText(out, kOffElset, elem.elset);
    Put(out, kOffIflag, elem.iflag);
    Put(out, kOffIdeep, elem.ideep);
    std::size_t offset = kOffDoubles;
    for (auto member : kDoubles) {
        Put(out, offset, elem.*member);
        offset += 8;
    }
    return bytes;
}

// Values come back as stored, with no range check: NaN, or an ideep other than 0 and 1, passes
// through and is left for ElementsOutOfRange to refuse.
TElemSat DecodeElemSat(std::span<const std::uint8_t, kElemSatRecordSize> bytes) {
    const std::uint8_t* in = bytes.data();
    TElemSat elem;
    elem.DateTLE = Get<double>(in, kOffDateTLE);
    elem.NameSat = GetText<20>(in, kOffNameSat);
    for (std::size_t i = 0; i < 3; ++i) elem.RawTLE[i] = GetText<69>(in, kOffRawTLE + i * kRawLineSize);
    elem.catnr = GetText<5>(in, kOffCatnr);
    elem.elset = GetText<3>(in, kOffElset);
    elem.iflag = Get<std::int32_t>(in, kOffIflag);
    elem.ideep = Get<std::int32_t>(in, kOffIdeep);
    std::size_t offset = kOffDoubles;
    for (auto member : kDoubles) {
        elem.*member = Get<double>(in, offset);
        offset += 8;
    }
    return elem;
}

double TleDecimalField(std::string_view line, int firstColumn, int lastColumn) {
    const std::string text = FieldText(line, firstColumn, lastColumn);
    const std::string_view v = WithoutPlus(text);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value, std::chars_format::general);
    // Trailing characters refuse the whole field, and the finite test is needed because from_chars
    // also accepts "inf" and "nan".
    if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(value)) return 0.0;
    return value;
}

std::int32_t TleIntegerField(std::string_view line, int firstColumn, int lastColumn) {
    const std::string text = FieldText(line, firstColumn, lastColumn);
    const std::string_view v = WithoutPlus(text);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec != std::errc() || end != v.data() + v.size()) return 0;
    return value;
}

void ConvertTLEToElemSat(const Three_line& lines, TElemSat& elem, TDateTime dateTLE) {
    elem.RawTLE = lines;
    elem.DateTLE = dateTLE;
    const std::string_view name = lines[0].view();
    const std::string_view line1 = lines[1].view();
    const std::string_view line2 = lines[2].view();

    elem.NameSat = Trimmed(Utf8Prefix(name, ShortString<20>::Capacity));
    // substr throws when its start lies beyond the end, hence the size test; a line ending inside
    // the columns just gives a shorter text.
    elem.catnr = line1.size() > 2 ? line1.substr(2, 5) : std::string_view();
    {
        // Three digits with leading zeros; the columns hold at most three
        // characters, so only a sign can make the text longer, and the
        // record's room keeps its first three.
        const std::int32_t n = TleIntegerField(line1, 66, 68);
        std::array<char, 16> digits{};
        const int length = std::snprintf(digits.data(), digits.size(), "%03d", static_cast<int>(n));
        elem.elset = std::string_view(digits.data(), static_cast<std::size_t>(length > 0 ? length : 0));
    }

    elem.epoch = TleDecimalField(line1, 19, 32);
    // NaN when the epoch number is out of range, which ElementsOutOfRange then refuses.
    elem.julian_epoch = JulianDateOfEpochNumber(elem.epoch);
    const double ndot2 = TleDecimalField(line1, 34, 43);
    const double nddot6 = TleDecimalField(line1, 45, 50) * 1e-5 * std::pow(10.0, TleIntegerField(line1, 51, 52));
    // The field has an implied leading decimal point and a separate power of ten: " 34123-4" reads
    // as 34123 * 1e-5 * 10^-4 = 3.4123e-5. The second derivative above is written the same way.
    elem.bstar = TleDecimalField(line1, 54, 59) * 1e-5 * std::pow(10.0, TleIntegerField(line1, 60, 61));

    elem.f_xincl = TleDecimalField(line2, 9, 16) * kDegToRad;
    elem.xnodeo = TleDecimalField(line2, 18, 25) * kDegToRad;
    // The decimal point is implied here too: 0006703 means 0.0006703.
    elem.eo = TleDecimalField(line2, 27, 33) * 1e-7;
    elem.omegao = TleDecimalField(line2, 35, 42) * kDegToRad;
    elem.xmo = TleDecimalField(line2, 44, 51) * kDegToRad;
    // Turns per day to radians per minute: 15.5 becomes about 0.0676. The derivatives below divide
    // by 1440 once more for each further "per day".
    elem.xno = TleDecimalField(line2, 53, 63) * kTwoPi / kMinutesPerDay;
    elem.xndt2o = ndot2 * kTwoPi / (kMinutesPerDay * kMinutesPerDay);
    elem.xndd6o = nddot6 * kTwoPi / (kMinutesPerDay * kMinutesPerDay * kMinutesPerDay);

    elem.iflag = 1;
    // Deep space when the period of the corrected mean motion n″ is 225
    // minutes or more (WGS-72 constants). No orbit has a negative mean motion
    // or an eccentricity of 1 or more: the decision is left at near space,
    // and the range check names the field.
    elem.ideep = 0;
    // Written as negated comparisons so that NaN also leaves here. Past this line both PowerOf
    // calls below have a positive base, and the division by xno is defined.
    if (!(elem.xno > 0.0) || !(std::fabs(elem.eo) < 1.0)) return;
    const double xke = std::sqrt(3600.0 * 398600.8 / (6378.135 * 6378.135 * 6378.135));
    // Semi-major axis in Earth radii from the mean motion as read. It is only a first estimate:
    // the steps below correct it for the Earth's flattening to get ao, then use ao to correct the
    // mean motion itself.
    const double a1 = PowerOf(xke / elem.xno, 2.0 / 3.0);
    const double cosi = std::cos(elem.f_xincl);
    const double temp = 0.00081196185 * (3.0 * cosi * cosi - 1.0) / PowerOf(1.0 - elem.eo * elem.eo, 1.5);
    const double del1 = temp / (a1 * a1);
    const double ao = a1 * (1.0 - del1 * (1.0 / 3.0 + del1 * (1.0 + 134.0 / 81.0 * del1)));
    const double delo = temp / (ao * ao);
    const double xnodp = elem.xno / (1.0 + delo);
    // 225 minutes is 6.4 turns a day. An orbit of 15.5 turns (about 93 minutes) gives 0 and one of
    // 2 turns (about 720 minutes) gives 1; close to the limit the correction can decide the
    // result.
    elem.ideep = kTwoPi / xnodp >= 225.0 ? 1 : 0;
}

// Works on the text because TleDecimalField would turn a damaged epoch into a plain 0, losing
// which column was at fault. Only the first bad column is reported.
platform::TToldText TleEpochFieldProblem(std::string_view line1) {
    // yyddd.dddddddd in columns 19-32: digits (or blanks, read as zeros)
    // around a point in column 24.
    if (line1.size() < 32) return platform::toldText(kElemSatTexts, QT_TRANSLATE_NOOP("zarvik::TElemSat", "époque incomplète"));
    for (int column = 19; column <= 32; ++column) {
        const char c = line1[static_cast<std::size_t>(column - 1)];
        if (column == 24) {
            if (c != '.')
                return platform::toldText(kElemSatTexts, QT_TRANSLATE_NOOP("zarvik::TElemSat",
                                                                           "époque illisible (point décimal absent en colonne 24)"));
        } else if (c != ' ' && (c < '0' || c > '9')) {
            return platform::toldFormat(kElemSatTexts, QT_TRANSLATE_NOOP("zarvik::TElemSat", "époque illisible (colonne %1)"),
                                        {std::to_string(column)});
        }
    }
    return {};
}

// The first failing test gives the text. Range tests are negated comparisons, so NaN fails them as
// well.
std::string ElementsOutOfRange(const TElemSat& e) {
    // The day of the year: 24045.5 - 24000 = 45.5. The epoch number and julian_epoch are tested
    // separately because a decoded record carries both as independent stored values.
    const double day = e.epoch - 1000.0 * std::trunc(e.epoch / 1000.0);
    // Julian dates of 1957 January 0.0 and 2057 January 0.0: the two-digit
    // years' span.
    if (!(e.epoch >= 0.0 && e.epoch < 100000.0) || !(day >= 1.0 && day < 367.0) ||
        !(e.julian_epoch >= 2435838.5 && e.julian_epoch < 2472363.5))
        return QT_TRANSLATE_NOOP("zarvik::TElemSat", "époque hors limites (année 00-99, jour 1 à 366,99)");
    if (!(e.f_xincl >= 0.0 && e.f_xincl <= kPi)) return QT_TRANSLATE_NOOP("zarvik::TElemSat", "inclinaison hors de 0-180°");
    if (!(e.xnodeo >= 0.0 && e.xnodeo <= kTwoPi)) return QT_TRANSLATE_NOOP("zarvik::TElemSat", "ascension droite du nœud hors de 0-360°");
    if (!(e.omegao >= 0.0 && e.omegao <= kTwoPi)) return QT_TRANSLATE_NOOP("zarvik::TElemSat", "argument du périgée hors de 0-360°");
    if (!(e.xmo >= 0.0 && e.xmo <= kTwoPi)) return QT_TRANSLATE_NOOP("zarvik::TElemSat", "anomalie moyenne hors de 0-360°");
    // At exactly 1 the factor 1 - e² would be zero, so the upper bound is excluded.
    if (!(e.eo >= 0.0 && e.eo < 1.0)) return QT_TRANSLATE_NOOP("zarvik::TElemSat", "excentricité hors de [0, 1)");
    // Nothing orbits faster than about 17 turns a day.
    if (!(e.xno > 0.0 && e.xno <= kMaxRevolutionsPerDay * kTwoPi / kMinutesPerDay))
        return QT_TRANSLATE_NOOP("zarvik::TElemSat", "mouvement moyen hors de ]0, 20] tours par jour");
    // These may have either sign, so only being finite is required.
    if (!std::isfinite(e.xndt2o) || !std::isfinite(e.xndd6o) || !std::isfinite(e.bstar))
        return QT_TRANSLATE_NOOP("zarvik::TElemSat", "dérivées du mouvement moyen ou terme de freinage illisibles");
    if (e.ideep != 0 && e.ideep != 1) return QT_TRANSLATE_NOOP("zarvik::TElemSat", "indicateur d'espace lointain invalide");
    // This date is supplied by the caller or the stored record, not read from the three lines, so
    // no earlier test covers it.
    if (!std::isfinite(e.DateTLE)) return QT_TRANSLATE_NOOP("zarvik::TElemSat", "date de compilation invalide");
    return {};
}

}  // namespace zarvik
