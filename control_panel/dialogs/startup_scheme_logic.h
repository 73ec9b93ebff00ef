#pragma once
// The rules of the start-up scheme dialogs without their widgets: which
// schemes the operator sees, what the "Paramètres" button does for each, the
// signed hours-and-minutes entry of a reference mark, the elevation of a mark
// kept on the sky, the initial shift in encoder counts, and the table of known
// mount serial numbers with their default reference counts and phases.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundations/records/mount_records.h"

namespace zarvik {

// The six entries of the scheme group (index 0 .. 5 for schemes 1 .. 6).
struct TSchemeLayout {
    std::array<bool, 6> Visible{};
    std::array<bool, 6> Enabled{};
    int Selected = -1;
};
TSchemeLayout StartupSchemeLayout(bool AbsoluteEncoders, bool WasParked, TstartupMountScheme Stored);

// What choosing an entry does: the button's caption and visibility, and for a
// refused entry the error text and the entry chosen instead.
struct TSchemeChoice {
    std::string ButtonCaption;
    bool ButtonVisible = true;
    std::string Error;
    int Fallback = -1;
};
TSchemeChoice StartupSchemeChoice(int Entry, TMountType TypeScope, bool AcceleroEnabled);

// A signed value as a sign button and two whole-number boxes: whole units
// truncated, minutes rounded from the fraction × 60 (60 carries into the
// units); "+" for zero.
struct TSignedUnitsMinutes {
    bool Negative = false;
    std::int64_t Units = 0;
    std::int64_t Minutes = 0;
};
TSignedUnitsMinutes SplitUnitsMinutes(double Value);
double JoinUnitsMinutes(bool Negative, double Units, double Minutes);

inline constexpr double kMaxMarkHourAngle_h = 12.0;
inline constexpr double kMaxMarkDeclination_deg = 89.99999;

// A mark's elevation kept within [0, π/2 − 0.1°]: the elevation to store and
// the message that says so ("" when kept as given).
struct TElevationFix {
    double Elevation = 0.0;
    std::string Message;
};
// Translate gives the message's text (a printf format) in the interface
// language; without it the message is French.
TElevationFix FixMarkElevation(double Elevation_rad,
                                const std::function<std::string(const char*)>& Translate = {});

// The initial shift of one axis in counts: clamped to [0, 60] arcminutes,
// negative towards the west (axis 1) or the north (axis 2), rounded.
std::int64_t InitialShiftCounts(double Arcmin, bool Negative, double StepsPerTurn);

// Digits grouped by three with a blank: "36 182 000", "-1 234".
std::string GroupedCount(std::int64_t n);
// A count typed with or without its blanks; nothing when not a whole number.
std::optional<std::int64_t> ParseGroupedCount(const std::string& Text);
// "%s [ %s ]": the grouped shift and its angle for the axis's steps per turn.
std::string ShiftText(std::int64_t Shift, double StepsPerTurn);

// One known mount: its serial number, reference counts and motor phases of
// both axes (a phase not known is empty, shown "?").
struct TMountSerialDefaults {
    std::string Serial;
    std::int64_t Count1 = 0, Count2 = 0;
    std::optional<double> Phase1, Phase2;
};

// The file of known mounts beside the program ("mount_serials.txt"): one mount
// a line, "serial count1 phase1 count2 phase2", a phase "?" when unknown;
// blank lines and lines starting with '#' are skipped. A line of another shape
// raises std::runtime_error naming the file and the line number.
std::vector<TMountSerialDefaults> ReadMountSerialDefaults(const std::string& FileName);
std::string MountSerialDefaultsFile();
std::optional<TMountSerialDefaults> FindMountSerial(const std::vector<TMountSerialDefaults>& Table,
                                                    const std::string& Serial);

}  // namespace zarvik
