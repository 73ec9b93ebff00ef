/*
 * Gathers small, largely independent helpers: wording for axes, mount sides, numbers and times,
 * cleaning of file names and text fields, message boxes, and facts about the running program.
 * Names and fields are decoded through NextCodePoint, so a malformed sequence becomes a substitute
 * character instead of stopping the work. GetBuildDateText and IsDebuggerMode consult the stored
 * command line, so SetProgramArguments has to run before them for its contents to count.
 */
#include "foundations/helpers/shared_helpers.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>

// The side names are the logs' French; a window translates them with this
// mark's context.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

#include "foundations/helpers/command_line.h"
#include "foundations/helpers/western_text.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/process_info.h"
#include "platform/user_prompt.h"

namespace zarvik {

// Relies on the order of TMountType: values below Altaz_Mount get Alpha and Delta, values above it
// give "?" for both axes.
std::string AxisCoordinateName(int axis, TMountType mount) {
    if (mount < Altaz_Mount) {
        if (axis == 1) return "Alpha";
        if (axis == 2) return "Delta";
    } else if (mount == Altaz_Mount) {
        if (axis == 1) return "Azimut";
        if (axis == 2) return "Elevation";
    }
    return "?";
}

// An axis other than 1 to 3 leaves out as the caller passed it.
void AxisNameText(int axis, TMountType mount, std::string& out) {
    switch (axis) {
        case 1: out = mount == Altaz_Mount ? "Axe Azimutal" : "Axe Alpha"; break;
        case 2: out = mount == Altaz_Mount ? "Axe Elevation" : "Axe Delta"; break;
        case 3: out = "Axe Derotateur"; break;
        default: break;
    }
}

std::string BoolToOuiNon(bool b) { return b ? "OUI" : "NON"; }

// A value outside the three cases leaves out untouched. The macro only marks the literal for
// translation; the French text itself is stored.
void GermanSideText(TGermanSide side, std::string& out) {
    switch (side) {
        case EastSideOfPier: out = QT_TRANSLATE_NOOP("zarvik::GermanSide", "coté Est"); break;
        case WestSideOfPier: out = QT_TRANSLATE_NOOP("zarvik::GermanSide", "coté Ouest"); break;
        case UnknowSideOfPier: out = QT_TRANSLATE_NOOP("zarvik::GermanSide", "Inconnue"); break;
        default: break;
    }
}

TGermanSide OppositeGermanSide(TGermanSide side) {
    if (side == EastSideOfPier) return WestSideOfPier;
    if (side == WestSideOfPier) return EastSideOfPier;
    return UnknowSideOfPier;
}

// Inserts from the right: 1234567 becomes "1234 567", then "1 234 567". The second offset is 7,
// not 6, because the first space is already in place.
std::string IntToStrGrouped(std::int32_t n) {
    std::string s = std::to_string(n);
    // Widened first, since the magnitude of −2147483648 does not fit in 32 bits.
    const std::int64_t a = std::llabs(static_cast<std::int64_t>(n));
    if (a > 999) s.insert(s.size() - 3, " ");
    if (a > 999999) s.insert(s.size() - 7, " ");
    return s;
}

std::string PowerText(double watts) {
    char buf[64];
    // Not-a-number fails the comparison, so it is tested apart to be shown in W. 12.34 gives "12.3
    // W" and 0.25 gives "250 mW".
    if (watts >= 1.0 || std::isnan(watts))
        std::snprintf(buf, sizeof buf, "%1.1f W", watts);
    else
        std::snprintf(buf, sizeof buf, "%1.0f mW", watts * 1000.0);
    return buf;
}

std::string UTCSecondsOfDayText() {
    using namespace std::chrono;
    // The clock is read once for both the time and its day, so midnight cannot fall between two
    // readings.
    const auto now = platform::utcNow();
    const auto sinceMidnight = now - floor<days>(now);
    // Held as a single-precision value, as the display always showed it.
    const float seconds = static_cast<float>(duration_cast<milliseconds>(sinceMidnight).count() / 1000.0);
    // From 65536 s on, a single-precision value moves in steps of 1/128 s, so the last printed
    // digit is approximate late in the day.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%1.2f", static_cast<double>(seconds));
    return buf;
}

namespace helpers {
// The result lies in [0, 360] with both ends possible: 360 stays 360 and −90 becomes 270. An
// infinite value turns into not-a-number in fmod, and both loops then end at once.
void NormalizeDegrees(double& deg) {
    // A damaged value (huge or infinite) must not keep the loops below going
    // for ever; ordinary angles never reach this.
    if (!(std::fabs(deg) <= 1e6)) deg = std::fmod(deg, 360.0);
    while (deg > 360.0) deg -= 360.0;
    while (deg < 0.0) deg += 360.0;
}
}  // namespace helpers

namespace {

// One code point of a name or field: a malformed sequence is U+FFFD, having
// consumed the bytes it spans.
char32_t NextCodePoint(const std::string& s, std::size_t& i) { return DecodeUtf8(s, i).value_or(0xFFFD); }

// Upper case of the Latin letters of the Western code page.
char32_t upperLatin(char32_t c) {
    // In these two ranges a capital lies 32 below its small letter. 0xF7 is the division sign and
    // has no capital; the letters handled singly have theirs elsewhere.
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c == 0x153) return 0x152;
    if (c == 0x161) return 0x160;
    if (c == 0x17E) return 0x17D;
    return c;
}

}  // namespace

// Decodes and upper-cases by code point, then replaces forbidden characters, and never returns an
// empty name: "m31:a?.fit" becomes "M31_A_.FIT", and ".." becomes "No_Name".
std::string SanitizeFileName(const std::string& name) {
    std::string upper;
    for (std::size_t i = 0; i < name.size();) {
        const char32_t c = NextCodePoint(name, i);
        // No control character (C0, DEL, C1) in a file name; a malformed
        // sequence becomes "_", so the name is valid UTF-8.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
        if (c == 0xFFFD) {
            upper += '_';
            continue;
        }
        AppendUtf8(upper, upperLatin(c));
    }
    if (upper.empty()) return "No_Name";
    // Only a name made of dots could still point elsewhere.
    if (upper.find_first_not_of('.') == std::string::npos) return "No_Name";
    // Every forbidden character is ASCII, so byte replacement cannot split a
    // multi-byte character.
    for (char& c : upper)
        switch (c) {
            case '/': case '\\': case ':': case '*': case '?': case '"':
            case '<': case '>': case '|': case '=': case ';':
                c = '_';
                break;
            default: break;
        }
    return upper;
}

// Fields count from 1 and a run of separators acts as one, so field 2 of "a,,b" is "b". A missing
// field gives "", as does one holding only blanks.
std::string ExtractField(const std::string& text, unsigned n, char separator) {
    if (n == 0) return {};
    std::size_t pos = 0;
    unsigned field = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == separator) ++pos;
        if (pos >= text.size()) break;
        std::size_t end = text.find(separator, pos);
        if (end == std::string::npos) end = text.size();
        if (++field == n) {
            std::string raw = text.substr(pos, end - pos);
            std::size_t b = 0, e = raw.size();
            // Testing single bytes cannot cut a character, because every byte of a multi-byte
            // UTF-8 sequence is 0x80 or above.
            auto blankOrControl = [](unsigned char c) { return c <= 0x20 || c == 0x7F; };
            while (b < e && blankOrControl(static_cast<unsigned char>(raw[b]))) ++b;
            while (e > b && blankOrControl(static_cast<unsigned char>(raw[e - 1]))) --e;
            raw = raw.substr(b, e - b);
            std::string out;
            std::size_t count = 0;
            // The limit is 255 characters, not bytes, so out can be longer than 255 bytes. A
            // character that WesternByte rejects becomes "?".
            for (std::size_t i = 0; i < raw.size() && count < 255; ++count) {
                const char32_t cp = NextCodePoint(raw, i);
                AppendUtf8(out, WesternByte(cp) ? cp : U'?');
            }
            return out;
        }
        pos = end;
    }
    return {};
}

void ErrorMessageBox(const std::string& text) { platform::showMessageOnMainThread(text); }

void InformationMessageBox(const std::string& text) {
    platform::showMessageOnMainThread(text, platform::MessageKind::Information);
}

std::uint32_t StyleTextColor() {
    // A style not listed, such as 1, 4 or 6, gets white text.
    switch (InterfaceSkinStyle) {
        case 0: case 2: case 3: case 5: case 7: case 8: case 9: case 10: return 0x000000;
        default: return 0xFFFFFF;
    }
}

void OpenFolderInExplorer(const std::string& folder) {
    // The file manager may stay open for hours: it is started detached, with
    // the folder as a plain argument.
    platform::startDetached({"xdg-open", folder});
}

// Takes the file's modification time in whole seconds, converted to days, so touching the file
// changes the answer. Throws std::system_error when stat fails.
TDateTime GetLinkTimestamp(const std::string& fileName) {
    struct stat st {};
    if (stat(fileName.c_str(), &st) != 0) throw std::system_error(errno, std::system_category(), fileName);
    return static_cast<double>(st.st_mtim.tv_sec) / 86400.0 + kUnixEpochDateTime;
}

std::string GetBuildDateText() {
    std::string self = ParamStr(0);
    // A bare program name, or a relative path after a change of directory, may not be found from
    // here. stat follows the /proc link to the executable itself.
    if (self.empty() || !std::filesystem::exists(self)) self = "/proc/self/exe";
    const TDateTime t = GetLinkTimestamp(self);
    // The time has passed through a fraction of a day, so it is rounded back to the whole second;
    // truncation could lose one and, at midnight, show the previous day.
    const std::time_t secs = static_cast<std::time_t>(std::llround((t - kUnixEpochDateTime) * 86400.0));
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%d/%m/%Y", &tm);
    return buf;
}

// Gives the compiled-in version numbers, and only when fileName resolves to the running
// executable; another file gives "".
std::string GetVersionText(const std::string& fileName) {
    std::error_code ec;
    const auto self = std::filesystem::canonical("/proc/self/exe", ec);
    const auto asked = std::filesystem::weakly_canonical(fileName, ec);
    // With ec passed, a failed lookup yields an empty path instead of throwing. Without the first
    // test, two failures would compare equal.
    if (self.empty() || asked != self) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "Version  %d.%d.%d build %d", kVersionMajor, kVersionMinor, kVersionRelease,
                  kVersionBuild);
    return buf;
}

std::string GetWindowsUserName() {
    std::string name = platform::userName();
    if (name.empty()) throw std::system_error(ENOENT, std::system_category(), "user name");
    return name;
}

// Only the first parameter is compared, and exactly: "/userstd" further along has no effect.
bool IsDebuggerMode() { return platform::isTracerAttached() && ParamStr(1) != "/userstd"; }

bool HasConsoleOutput() {
    struct stat st {};
    if (fstat(STDOUT_FILENO, &st) == 0) return true;
    // Only a closed descriptor means no output; stdout redirected to a file still counts as
    // present.
    return errno != EBADF;
}

}  // namespace zarvik
