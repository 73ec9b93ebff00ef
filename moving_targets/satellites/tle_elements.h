#pragma once
// One satellite's mean elements as the compiled element store keeps them
// (TElemSat and its fixed 352-byte stored form), and their decoding from the
// three text lines of a NORAD two-line element set.
//
// Units of a decoded record: angles in radians, mean motion in radians per
// minute (its derivatives per minute² and per minute³), BSTAR per Earth radius,
// julian_epoch the Julian date (UTC) of the element epoch, epoch the TLE epoch
// number yyddd.dddddddd as read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/records/drive_records.h"
#include "platform/ui_text.h"

namespace zarvik {

// A text of at most N characters, laid out as the store keeps it: one length
// byte, then N character bytes. Assigning a longer text keeps its first N
// characters; the bytes past the length are kept at zero.
template <std::size_t N>
struct ShortString {
    static_assert(N > 0 && N < 256);
    static constexpr std::size_t Capacity = N;

    std::uint8_t Length = 0;
    std::array<char, N> Chars{};

    ShortString() = default;
    ShortString(std::string_view text) { assign(text); }
    ShortString(const char* text) { assign(std::string_view(text)); }
    ShortString(const std::string& text) { assign(std::string_view(text)); }

    void assign(std::string_view text) {
        Chars.fill('\0');
        const std::size_t n = text.size() < N ? text.size() : N;
        for (std::size_t i = 0; i < n; ++i) Chars[i] = text[i];
        Length = static_cast<std::uint8_t>(n);
    }
    std::string_view view() const { return {Chars.data(), Length < N ? Length : N}; }
    std::string str() const { return std::string(view()); }
    bool empty() const { return Length == 0; }

    friend bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
};

// One line of a TLE entry as read (name line, line 1 or line 2).
using Line_data_Sat = ShortString<69>;
// Name line, line 1, line 2.
using Three_line = std::array<Line_data_Sat, 3>;

// One satellite's elements. Its members lie at the offsets of the stored
// record (checked below), but the stored form is always written and read
// field by field with EncodeElemSat / DecodeElemSat, never copied as memory.
struct TElemSat {
    TDateTime DateTLE = 0.0;      // UTC date-time from which the elements count as current
    ShortString<20> NameSat;      // name, blanks trimmed
    Three_line RawTLE;            // the three lines as read
    ShortString<5> catnr;         // catalogue number text
    ShortString<3> elset;         // element set number, three digits
    std::int32_t iflag = 0;       // 1 after conversion: the propagator initialises its terms
    std::int32_t ideep = 0;       // 1 = deep-space orbit (period of 225 min or more)
    double xmo = 0.0;             // mean anomaly, rad
    double xnodeo = 0.0;          // right ascension of the ascending node, rad
    double omegao = 0.0;          // argument of perigee, rad
    double eo = 0.0;              // eccentricity
    double f_xincl = 0.0;         // inclination, rad
    double xno = 0.0;             // mean motion, rad/min
    double xndt2o = 0.0;          // first derivative of mean motion / 2, rad/min²
    double xndd6o = 0.0;          // second derivative of mean motion / 6, rad/min³
    double bstar = 0.0;           // drag term, 1/Earth radii
    double julian_epoch = 0.0;    // Julian date of the epoch
    double epoch = 0.0;           // epoch number as read (yyddd.dddddddd)
};

using TElemSatA = std::vector<TElemSat>;

// Size of one stored record.
inline constexpr std::size_t kElemSatRecordSize = 352;
using ElemSatRecordBytes = std::array<std::uint8_t, kElemSatRecordSize>;

// The stored record, little-endian: every field at its offset, the padding and
// the unused bytes of each text zero.
ElemSatRecordBytes EncodeElemSat(const TElemSat& elem);
// A record from its stored form. A length byte larger than its text's room is
// cut to that room; padding is ignored.
TElemSat DecodeElemSat(std::span<const std::uint8_t, kElemSatRecordSize> bytes);

// Number fields of a TLE line, columns 1-based and inclusive. The text of the
// columns (shorter or empty when the line ends before them) has every blank
// replaced by the digit 0, an empty text counts as "0", and a text that does
// not convert whole (or gives no finite value) gives 0, never an error.
double TleDecimalField(std::string_view line, int firstColumn, int lastColumn);
std::int32_t TleIntegerField(std::string_view line, int firstColumn, int lastColumn);

// Fills every field of `elem` from the three lines and `dateTLE`: the name cut
// to 20 bytes (at a UTF-8 character boundary) then trimmed, the catalogue
// number text (line 1 columns 3-7), the element set number as three digits, the elements in the units
// above, julian_epoch (two-digit years below 57 are 20yy, others 19yy),
// ideep from the period 2π / n″ of the corrected mean motion, iflag = 1.
// Line numbers, catalogue numbers and checksums are not checked.
// A mean motion of 0 or less or an eccentricity of 1 or more leaves ideep 0
// (no deep-space decision is made for them); ElementsOutOfRange refuses them.
// Throws std::runtime_error("s_power error") for a power of a non-positive
// number that remains (none is known).
void ConvertTLEToElemSat(const Three_line& lines, TElemSat& elem, TDateTime dateTLE);

// Largest mean motion an element set may hold, revolutions per day.
inline constexpr double kMaxRevolutionsPerDay = 20.0;

// Why line 1's epoch field (columns 19-32) can't be an epoch yyddd.dddddddd
// (a point in column 24, digits or blanks elsewhere), in French and as shown;
// empty when it can.
platform::TToldText TleEpochFieldProblem(std::string_view line1);
// Why a decoded record can't be propagated: its epoch (two-digit year, day
// 1 to 366.99, and its Julian date within 1957-2056), an angle out of its
// range, e outside [0, 1), a mean motion outside ]0, 20] turns a day, a value
// that is not a number. Empty when every element is in range; the text is
// marked in the context kElemSatTexts.
inline constexpr const char* kElemSatTexts = "zarvik::TElemSat";
std::string ElementsOutOfRange(const TElemSat& elem);

}  // namespace zarvik
