/*
 * Turns a pointing-model text file into checked coefficients in radians. ReadTextLines loads only
 * as many lines as the layout needs, LineAt and Field pick out a piece of text, and WholeNumber or
 * Coefficient converts it strictly or throws. The two equatorial layouts fill a fresh record that
 * is returned only when complete, whereas the alt-azimuth reader writes into the caller's table
 * term by term. The two public file readers catch any standard exception from these steps and
 * rethrow it with the file name in front.
 */
#include "axis_control/pointing_model/coefficient_files.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>

#include "foundations/helpers/shared_helpers.h"

namespace zarvik {

// The position in this array decides which line feeds which field. The equatorial readers do not
// compare the names in the file with these, so a reordering here would load coefficients into the
// wrong terms without an error.
const TEqTermSlot kEqFileTermOrder[15] = {
    {"CH", &TParamBasePOM_EQ::CH},     {"NP", &TParamBasePOM_EQ::NP},     {"ME", &TParamBasePOM_EQ::ME},
    {"MA", &TParamBasePOM_EQ::MA},     {"ID", &TParamBasePOM_EQ::ID},     {"IH", &TParamBasePOM_EQ::IH},
    {"TF", &TParamBasePOM_EQ::TF},     {"FO", &TParamBasePOM_EQ::FO},     {"DAF", &TParamBasePOM_EQ::DAF},
    {"DAB", &TParamBasePOM_EQ::DAB},   {"DNP", &TParamBasePOM_EQ::DNP},   {"HCEC", &TParamBasePOM_EQ::HCEC},
    {"HCES", &TParamBasePOM_EQ::HCES}, {"DCEC", &TParamBasePOM_EQ::DCEC}, {"DCES", &TParamBasePOM_EQ::DCES},
};

namespace {

// Strips spaces, tabs and other control characters at both ends; text made only of them becomes
// empty. The cast to unsigned char keeps accented UTF-8 bytes, which would be negative as signed
// char and be stripped too.
std::string Trimmed(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// The whole trimmed text must be a number: "12" and "+12" give 12, while "12a", an empty text or a
// value too large for long throws.
long WholeNumber(const std::string& raw) {
    const std::string text = Trimmed(raw);
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts a minus sign but not a plus sign, so the plus is stepped over first.
    if (first != last && *first == '+') ++first;
    long value = 0;
    const auto res = std::from_chars(first, last, value);
    if (text.empty() || res.ec != std::errc() || res.ptr != last) {
        throw EPointingModelFile("'" + text + "' is not a valid integer value");
    }
    return value;
}

double RealNumber(const std::string& raw) {
    const std::string text = Trimmed(raw);
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    double value = 0.0;
    const auto res = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars also reads "inf" and "nan" as numbers; the isfinite test rejects them. A NaN
    // would otherwise pass the range test in Coefficient, as comparisons with NaN are false.
    if (text.empty() || res.ec != std::errc() || res.ptr != last || !std::isfinite(value)) {
        throw EPointingModelFile("'" + text + "' is not a valid floating point value");
    }
    return value;
}

// A term's coefficient, in radians. Pointing terms are small angles: a value
// beyond one radian comes from a file in other units (arcseconds, degrees),
// and a model built from it would throw the telescope across the sky.
double Coefficient(const std::string& raw, const std::string& name) {
    const double value = RealNumber(raw);
    if (std::fabs(value) > kMaxModelCoefficient_rad) {
        throw EPointingModelFile("the term " + name + " = " + Trimmed(raw) +
                                 " is beyond one radian (coefficients are in radians)");
    }
    return value;
}

// Numbers count from 1 so that the error text names the line as an editor shows it. A file cut
// short is reported here.
const std::string& LineAt(const std::vector<std::string>& Lines, std::size_t Number) {
    if (Number < 1 || Number > Lines.size()) {
        throw EPointingModelFile("unexpected end of file at line " + std::to_string(Number));
    }
    return Lines[Number - 1];
}

std::string Field(const std::string& Line, int n) { return ExtractField(Line, static_cast<std::uint8_t>(n), '='); }

}  // namespace

std::vector<std::string> ReadTextLines(const std::string& FileName, std::size_t MaxLines) {
    // Binary mode delivers the same bytes on every platform, so the carriage return of a CR LF
    // file is removed below in one way.
    std::ifstream in(FileName, std::ios::binary);
    if (!in) {
        // errno is saved at once, before building the message can change it.
        const int err = errno;
        throw EPointingModelFile("cannot open the file (" + std::generic_category().message(err) + ")");
    }
    std::vector<std::string> lines;
    std::string line;
    while (lines.size() < MaxLines && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // Reaching the end of the file sets only the eof and fail bits; bad() singles out a real read
    // error.
    if (in.bad()) {
        throw EPointingModelFile("the file could not be read");
    }
    return lines;
}

TEqCoefficientFile ReadModelTermsV2(const std::vector<std::string>& Lines, const std::string& FileName) {
    TEqCoefficientFile f;
    f.Versioned = true;
    if (WholeNumber(Field(LineAt(Lines, 1), 2)) != kVersionedEqMagic) {
        throw EPointingModelFile(FillFormat(kEqVersionedVersionFormat, {FileName}));
    }
    // Only 0 means a German mount; any other whole number selects the fork type.
    f.Type_Model = WholeNumber(Field(LineAt(Lines, 2), 2)) == 0 ? TModelMountType::EQ_GEM_Mount
                                                                : TModelMountType::EQ_FORK_Mount;
    LineAt(Lines, 3);
    LineAt(Lines, 4);
    for (std::size_t i = 0; i < 15; ++i) {
        f.Coefs.*kEqFileTermOrder[i].Field =
            Coefficient(Field(LineAt(Lines, 5 + i), 2), kEqFileTermOrder[i].Name);
    }
    f.Coefs.NameModel = f.Type_Model == TModelMountType::EQ_GEM_Mount ? "German, All Sky Model" : "Fork type";
    return f;
}

TEqCoefficientFile ReadModelTermsLegacy(const std::vector<std::string>& Lines) {
    TEqCoefficientFile f;
    if (WholeNumber(LineAt(Lines, 1)) != kLegacyEqMagic) {
        throw EPointingModelFile(kEqLegacyVersionText);
    }
    for (std::size_t i = 0; i < 15; ++i) {
        f.Coefs.*kEqFileTermOrder[i].Field = Coefficient(LineAt(Lines, 2 + i), kEqFileTermOrder[i].Name);
    }
    f.Type_Model = TModelMountType::EQ_FORK_Mount;
    f.Coefs.NameModel = "Default, model_legacy";
    return f;
}

TEqCoefficientFile ReadEqCoefficientFile(const std::string& FileName) {
    try {
        // 19 lines cover the longer layout: 4 header lines and 15 terms. The legacy layout needs
        // 16, one magic number and 15 terms.
        const std::vector<std::string> lines = ReadTextLines(FileName, 19);
        // The word "Version" anywhere in the first line, in this exact case, selects the versioned
        // layout. An empty file falls through to the legacy reader, whose first LineAt call
        // throws.
        if (!lines.empty() && lines[0].find("Version") != std::string::npos) {
            return ReadModelTermsV2(lines, FileName);
        }
        return ReadModelTermsLegacy(lines);
    } catch (const std::exception& e) {
        throw EPointingModelFile(std::string(kEqReadErrorText) + FileName + " : " + e.what());
    }
}

void ReadAltazCoefFile(const std::string& FileName, TAparam_Altaz& Table) {
    try {
        const std::vector<std::string> lines = ReadTextLines(FileName, Table.size() + 1);
        if (WholeNumber(Field(LineAt(lines, 1), 2)) != kAltazMagic) {
            throw EPointingModelFile(kAltazMagicText);
        }
        for (std::size_t i = 0; i < Table.size(); ++i) {
            const std::string& line = LineAt(lines, 2 + i);
            const std::string name = Field(line, 1);
            if (name != Table[i].Name) {
                throw EPointingModelFile(FillFormat(kAltazTermFormat, {name, Table[i].Name}));
            }
            Table[i].Coef = Coefficient(Field(line, 3), Table[i].Name);
        }
    } catch (const std::exception& e) {
        throw EPointingModelFile(std::string(kAltazReadErrorText) + FileName + " : " + e.what());
    }
}

}  // namespace zarvik
