/*
 * Works out in plain values what the start-up dialogs show and accept, with no state kept between
 * calls. Button captions and refusal texts leave here as French source strings that are only
 * marked for translation. For known mounts, MountSerialDefaultsFile gives the path,
 * ReadMountSerialDefaults turns that file into a table or throws at the first bad line, and
 * FindMountSerial searches the table. Counts pass between text and number through GroupedCount and
 * ParseGroupedCount, so a grouped count reads back to the same value.
 */
#include "control_panel/dialogs/startup_scheme_logic.h"

#include <QtGlobal>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/printf_text.h"

namespace zarvik {
namespace {

// A number must fill the whole word and lie in 0 .. 360, both ends included. The isfinite test is
// needed because strtod also accepts "nan", which passes both range comparisons.
std::optional<double> ParsePhase(const std::string& t) {
    if (t == "?") return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0' || errno != 0 || !std::isfinite(v) || v < 0.0 || v > 360.0)
        throw std::invalid_argument("phase");
    return v;
}

std::string ProgramFolder() {
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so one byte of the buffer is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = '\0';
    return std::filesystem::path(buf).parent_path().string();
}

}  // namespace

TSchemeLayout StartupSchemeLayout(bool AbsoluteEncoders, bool WasParked, TstartupMountScheme Stored) {
    TSchemeLayout l;
    l.Enabled.fill(true);
    // With absolute encoders the stored scheme plays no part: entry 1 needs a parked mount and is
    // shown disabled without one, which leaves entry 5.
    if (AbsoluteEncoders) {
        l.Visible[1] = true;
        l.Visible[5] = true;
        if (WasParked) {
            l.Selected = 1;
        } else {
            l.Enabled[1] = false;
            l.Selected = 5;
        }
        return l;
    }
    for (int i = 0; i < 5; ++i) l.Visible[static_cast<std::size_t>(i)] = true;
    // Scheme n sits at entry n - 1; a stored value outside this range selects entry 4.
    l.Selected = Stored >= Do_Perform_Phasing && Stored <= Use_Acceleros ? Stored - 1 : 4;
    return l;
}

TSchemeChoice StartupSchemeChoice(int Entry, TMountType TypeScope, bool AcceleroEnabled) {
    static const char* const captions[6] = {
        QT_TRANSLATE_NOOP("zarvik::TFormSetupStartupMount", "Paramètres de phasing"),
        QT_TRANSLATE_NOOP("zarvik::TFormSetupStartupMount", "Paramètres de parking"),
        QT_TRANSLATE_NOOP("zarvik::TFormSetupStartupMount", "Paramètres des marques"),
        "",
        QT_TRANSLATE_NOOP("zarvik::TFormSetupStartupMount", "Réglage des phases de référence"),
        QT_TRANSLATE_NOOP("zarvik::TFormSetupStartupMount", "Paramètres")};
    TSchemeChoice c;
    if (Entry < 0 || Entry > 5) {
        c.ButtonVisible = false;
        return c;
    }
    c.ButtonCaption = captions[Entry];
    if (Entry == 3) c.ButtonVisible = false;
    // The alt-azimuth test comes first, so such a mount gets its own message even with the sensors
    // off.
    if (Entry == 4 && TypeScope == Altaz_Mount) {
        c.Error = QT_TRANSLATE_NOOP("zarvik::TFormSetupStartupMount", "Ce mode de démarrage n'est pas supporté pour une monture ALTAZ !");
        c.Fallback = 2;
    } else if (Entry == 4 && !AcceleroEnabled) {
        c.ButtonVisible = false;
        c.Error = QT_TRANSLATE_NOOP("zarvik::TFormSetupStartupMount", "Cette option n'est pas valide, activer les capteurs de position !");
        c.Fallback = 2;
    }
    return c;
}

TSignedUnitsMinutes SplitUnitsMinutes(double Value) {
    TSignedUnitsMinutes s;
    if (!std::isfinite(Value)) return s;
    s.Negative = Value < 0.0;
    const double a = std::fabs(Value);
    s.Units = static_cast<std::int64_t>(std::trunc(a));
    s.Minutes = std::llround((a - std::trunc(a)) * 60.0);
    // Rounding can reach a full unit: 5.9999 gives 59.994 minutes, rounded to 60, and becomes 6
    // units 0 minutes.
    if (s.Minutes >= 60) {
        s.Units += 1;
        s.Minutes -= 60;
    }
    // A value such as -0.001 rounds to nothing and would otherwise show as minus zero.
    if (s.Units == 0 && s.Minutes == 0) s.Negative = false;
    return s;
}

double JoinUnitsMinutes(bool Negative, double Units, double Minutes) {
    // The sign applies to the sum, since 0 units cannot carry one: -0.5 arrives as negative, 0
    // units, 30 minutes.
    const double v = Units + Minutes / 60.0;
    return Negative ? -v : v;
}

TElevationFix FixMarkElevation(double Elevation_rad, const std::function<std::string(const char*)>& Translate) {
    const auto text = [&](const char* french) { return Translate ? Translate(french) : std::string(french); };
    TElevationFix f{Elevation_rad, {}};
    if (f.Elevation < 0.0) {
        f.Elevation = 0.0;
        f.Message = text(QT_TRANSLATE_NOOP("zarvik::TForm_SetupInitPhase",
                                           "La valeur de la hauteur de la marque est négative et a été mise à zéro !"));
    }
    // The comparison is in radians: from 89.99° up the mark is put at 89.9°, while 89.95° stays as
    // given.
    if (f.Elevation - kPi / 2.0 >= -0.01 * kDegToRad) {
        f.Elevation = kPi / 2.0 - 0.1 * kDegToRad;
        // The value takes the place of the text's "%1.1f": a translated text
        // is never handed to printf, whatever '%' signs it holds.
        static constexpr char kFrench[] = QT_TRANSLATE_NOOP(
            "zarvik::TForm_SetupInitPhase", "La hauteur a été remise à %1.1f° au lieu de 90° (ou supérieur) !");
        static constexpr std::string_view kPlace = "%1.1f";
        const std::string degrees = PrintfText("%1.1f", f.Elevation / kDegToRad);
        f.Message = text(kFrench);
        std::size_t at = f.Message.find(kPlace);
        // A translation that lost the placeholder gives way to the French text, because replace
        // would throw on npos.
        if (at == std::string::npos) {
            f.Message = kFrench;
            at = f.Message.find(kPlace);
        }
        f.Message.replace(at, kPlace.size(), degrees);
    }
    return f;
}

std::int64_t InitialShiftCounts(double Arcmin, bool Negative, double StepsPerTurn) {
    // NaN would pass through clamp and reach llround, whose result is then unspecified.
    if (!std::isfinite(Arcmin)) Arcmin = 0.0;
    double a = std::clamp(Arcmin, 0.0, 60.0);
    if (Negative) a = -a;
    // Arcminutes become degrees, then a fraction of a turn: 30 at 4 320 000 steps per turn gives
    // 6000 counts.
    return std::llround(a / 60.0 / 360.0 * StepsPerTurn);
}

std::string GroupedCount(std::int64_t n) {
    const bool negative = n < 0;
    // The magnitude as unsigned: the smallest 64-bit value has no positive twin.
    std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::string digits = std::to_string(m);
    std::string out;
    const int len = static_cast<int>(digits.size());
    for (int i = 0; i < len; ++i) {
        // A blank goes in where the digits left are a multiple of three: "1234" gets one before
        // "234".
        if (i > 0 && (len - i) % 3 == 0) out += ' ';
        out += digits[static_cast<std::size_t>(i)];
    }
    return negative ? "-" + out : out;
}

std::optional<std::int64_t> ParseGroupedCount(const std::string& Text) {
    std::string t;
    for (char c : Text)
        if (c != ' ' && c != '\t') t += c;
    // strtoll would turn an empty text into 0 without an error, so it is refused here.
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (*end != '\0' || errno != 0) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

std::string ShiftText(std::int64_t Shift, double StepsPerTurn) {
    const double angle = StepsPerTurn > 0.0 ? static_cast<double>(Shift) / StepsPerTurn * 2.0 * kPi : 0.0;
    return GroupedCount(Shift) + " [ " + AngleAutoUnitText(angle) + " ]";
}

std::vector<TMountSerialDefaults> ReadMountSerialDefaults(const std::string& FileName) {
    std::ifstream in(FileName);
    if (!in) throw std::runtime_error("Fichier des numéros de série illisible : " + FileName);
    std::vector<TMountSerialDefaults> table;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream fields(line);
        std::string serial, c1, p1, c2, p2, extra;
        fields >> serial >> c1 >> p1 >> c2 >> p2;
        // Exactly five fields are needed. They are split at blanks, so a count in this file must
        // be written without grouping.
        const bool complete = !p2.empty() && !(fields >> extra);
        TMountSerialDefaults d;
        d.Serial = serial;
        try {
            if (!complete) throw std::invalid_argument("fields");
            const auto n1 = ParseGroupedCount(c1), n2 = ParseGroupedCount(c2);
            if (!n1 || !n2) throw std::invalid_argument("count");
            d.Count1 = *n1;
            d.Count2 = *n2;
            d.Phase1 = ParsePhase(p1);
            d.Phase2 = ParsePhase(p2);
        } catch (const std::invalid_argument&) {
            throw std::runtime_error(FileName + " : ligne " + std::to_string(number) + " invalide");
        }
        table.push_back(d);
    }
    return table;
}

std::string MountSerialDefaultsFile() {
    const std::string folder = ProgramFolder();
    // When the program folder cannot be read it is empty, and the path is then relative to the
    // current directory.
    return (std::filesystem::path(folder) / "mount_serials.txt").string();
}

std::optional<TMountSerialDefaults> FindMountSerial(const std::vector<TMountSerialDefaults>& Table,
                                                    const std::string& Serial) {
    std::string s = Serial;
    // For a text of blanks alone, npos makes this erase everything; the next line then works on an
    // empty string.
    s.erase(0, s.find_first_not_of(" \t"));
    s.erase(s.find_last_not_of(" \t") + 1);
    if (s.empty()) return std::nullopt;
    // The match is exact, case included, and the first of several lines with the same serial wins.
    for (const TMountSerialDefaults& d : Table)
        if (d.Serial == s) return d;
    return std::nullopt;
}

}  // namespace zarvik
