/*
 * Turns a drive snapshot into the texts, lamps and flag colours of one refresh, and checks, writes
 * and reads loop parameters. A refresh compares the snapshot with the previous one, for the
 * measured speed and for the flag changes, and takes its statistics from an accumulator the caller
 * has already fed. ParseGain and ParseKout enforce the limits, and the file reader passes its
 * values through these two. The file's writer and reader share no table of keys: they agree by
 * line number, so a change to one layout needs the same change in the other.
 */
#include "control_panel/axis_status/axis_status_model.h"

#include <QtGlobal>

#include <locale.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/helpers/shared_helpers.h"

namespace zarvik {

// Divides by n, not n - 1. Samples 1, 2, 3 leave a mean of 2 and m2_ = 2, so the result is
// sqrt(2/3) = 0.816. No sample gives 0, and the test on v keeps a NaN or negative variance away
// from sqrt.
double TRunningStats::StdDev() const {
    if (n_ == 0) return 0.0;
    const double v = m2_ / static_cast<double>(n_);
    return v > 0.0 ? std::sqrt(v) : 0.0;
}

// The present state picks the pair and the previous one picks within it: false then true is
// JustSet, true then false is JustCleared.
TFlagColour FlagColour(bool Previous, bool Now) {
    if (Now) return Previous ? TFlagColour::StillSet : TFlagColour::JustSet;
    return Previous ? TFlagColour::JustCleared : TFlagColour::StillClear;
}

// Packed as 0xRRGGBB; a value outside the enumeration falls through to black.
std::uint32_t FlagColourRgb(TFlagColour Colour) {
    switch (Colour) {
        case TFlagColour::JustSet: return 0xFF0000;
        case TFlagColour::StillSet: return 0x0000FF;
        case TFlagColour::JustCleared: return 0x007700;
        case TFlagColour::StillClear: return 0x000000;
    }
    return 0;
}

// The flags' captions, translated where they are shown (context of the window).
const std::array<const char*, kAxisFlags> kAxisFlagCaptions = {
    // Events
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Mvt terminé"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Débordement codeurs"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Point d'arrêt 1"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Index recu"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Erreur de mouvement"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Limite positive"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Limite négative"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Erreur instruction"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Axe desactivé (HW)"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Surtempérature"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Faute de tension VBUS"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Erreur Commutation"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " SurCourant"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Point d'arrêt 2"),
    // Motor
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Sur courant"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Sur Temperature"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " En maintien"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " En sur voltage"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " En sous voltage"),
    // Activity
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Dans la fenêtre de suivi"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Mode trapézoidal"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Mode vitesse"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Mode Scurve"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Axe établit"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Boucle de position active"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Capture de position"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " En mouvement"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Limite Positive"),
    QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", " Limite négative")};

// The order here must follow kAxisFlagCaptions entry by entry, since a caption and its flag are
// tied by index alone. A missing entry would still compile: the array would be filled up with
// false at its end and the later flags would sit under the wrong captions.
std::array<bool, kAxisFlags> AxisFlags(const TAxisInfosData& d) {
    const TEventStatus& e = d.EventStatus;
    const TDriveStatus& m = d.DriveStatus;
    const TActivityStatus& a = d.ActivityStatus;
    return {e.Motion_Complete, e.Wrap_Around, e.Breakpoint1, e.Capturereceived, e.MotionError, e.PositiveLimit,
            e.NegativeLimit, e.InstructionError, e.Disable, e.OvertemperatureFault, e.BusVoltageFault,
            e.CommutationError, e.CurrentFoldback, e.Breakpoint2,
            m.InFoldback, m.Overtemperature, m.InHolding, m.Overvoltage, m.Undervoltage,
            a.InTrackingWindow, a.ProfileTrapezo, a.ProfileVelocity, a.ProfileScurve, a.AxisSettled,
            a.PositionLoopEnabled, a.PositionCapture, a.InMotion, a.PositiveLimit, a.NegativeLimit};
}

TAxisStatusView ComputeAxisStatus(const TAxisInfosData& d, const TAxisInfosData& prev, const THardware_Parameters& hw,
                                  const TRunningStats& stats) {
    TAxisStatusView v;
    const double a = hw.ParamsMiscION.ArcsecParPas;
    const double n = static_cast<double>(hw.ParamsMiscION.NbStepsPerTour);
    v.Encoder = IntToStrGrouped(d.CodeurCount);
    // Counts first, then the same error in arcseconds: 12 counts at 0.5 arcsec per count read 12
    // (6.00").
    v.ErrorPos = PrintfText("%d (%1.2f\")", d.ErrorTracking, d.ErrorTracking * a);
    // The deviation of a handful of samples says little, so it appears from the 11th sample on.
    if (stats.Count() <= 10) {
        v.Stats = "??";
    } else {
        const double s = stats.StdDev();
        v.Stats = PrintfText("%1.2f  (%1.2f\")  %d", s, s * a, static_cast<int>(stats.Count()));
    }
    v.Commanded = IntToStrGrouped(d.CommandedPosition);
    v.CommandedSpeed = PrintfText("%1.6f pas/cyc", d.CommandedVelocity);
    v.CommandedAcc = PrintfText("%1.8f pas/cyc²", d.CommandedAcc);
    v.SpeedCyc = PrintfText("%1.2f", d.SpeedCyc);
    // DateUTC counts days, so 86400 turns the difference into seconds.
    const double dt = (d.DateUTC - prev.DateUTC) * 86400.0;
    // A snapshot with the same or an earlier date gives no speed: this avoids a division by zero,
    // and MeasuredSpeed stays empty.
    if (prev.DateUTC != -1 && dt > 0.0) {
        // Subtracted as doubles, so the difference of two far-apart counts can't overflow an
        // integer. 5000 counts gained in 0.5 s give 10000 counts per second.
        const double speed = (static_cast<double>(d.CodeurCount) - prev.CodeurCount) / dt;
        v.MeasuredSpeed = speed;
        // Counts per second to radians per second; an unset number of steps per turn gives 0
        // instead of a division by zero.
        const double rad = n > 0.0 ? speed * 2.0 * kPi / n : 0.0;
        v.SpeedSec = PrintfText("%1.1f (%s)", speed, AngularSpeedText(rad).c_str());
    } else {
        v.SpeedSec = "??";
    }
    const TOperatingMode& m = d.OperatingMode;
    v.Lamps = {m.AxisEnabled, m.MotorOutEnabled, m.CurrentControlEnabled, m.PositionLoopEnabled,
               m.TrajectoryLoopEnabled};
    v.PhaseAngle = PrintfText("%1.0f °", d.PhaseAngle_deg);
    // A finished phasing wins over a pending one. The macro only marks the literal for
    // translation, so the view carries the French source text.
    v.Phasing = d.ActivityStatus.Phaseinitialized ? QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "Effectué !")
                : d.ActivityStatus.PhasingPending ? QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "En cours !")
                                                  : QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "Non Effectué !");
    v.PidIntegral = PrintfText("I contrib: %d (%1.0f%%)", d.Integrator_Sum, d.Integral_Contri);
    v.PidDerivative = PrintfText("derivatif: %d", d.Derivative_PID);
    v.Reference = d.IndexCountRef.Valid ? IntToStrGrouped(d.IndexCountRef.Value) : "?";
    // With a valid absolute position the drive's own delta is shown, with the sector in brackets.
    // Otherwise the gap between the last two index counts is shown, also in degrees: 9000 counts
    // of 3600000 per turn are 0.9°.
    if (d.CodeurCountABS.Valid) {
        v.DiffReference = IntToStrGrouped(d.DeltaRefPrev.Value) + "      (" + std::to_string(d.Sector.Value) + ")";
    } else if (d.IndexCountRefPrev.Valid) {
        const std::int32_t diff = d.IndexCountRef.Value - d.IndexCountRefPrev.Value;
        v.DiffReference = PrintfText("%s  (%1.1f°) %d", IntToStrGrouped(diff).c_str(), n > 0.0 ? diff * 360.0 / n : 0.0,
                                    d.Sector.Value);
    } else {
        v.DiffReference = "?";
    }
    v.Absolute = d.CodeurCountABS.Valid ? IntToStrGrouped(d.CodeurCountABS.Value) : "?";
    v.MotorCommand = PrintfText("%1.4f %%", d.MotorCommand);
    v.Temperature = PrintfText("%1.1f °C", d.Temperature);
    v.BusVoltage = PrintfText("%1.1f V", d.BusVoltage);
    v.Current = m.CurrentControlEnabled ? PrintfText("%1.3f A (%1.3f W)", d.AMPS, d.WATTS) : "Pas de bcle courant";
    v.CurrErr = PrintfText("%1.1f %%", d.CurrentLoop.ErrorPrct);
    v.CurrIcn = PrintfText("%1.1f %%", d.CurrentLoop.IntegralContribprct);
    v.CurrOut = PrintfText("%1.2f %%", d.CurrentLoop.OutPutprct);
    v.Flags = AxisFlags(d);
    // Both snapshots go through AxisFlags, so index i is the same flag in both arrays.
    const std::array<bool, kAxisFlags> before = AxisFlags(prev);
    for (int i = 0; i < kAxisFlags; ++i) v.FlagColours[i] = FlagColour(before[i], v.Flags[i]);
    return v;
}

// ---------------------------------------------------------------- gains

namespace {

// Strips blanks, tabs and line ends from both ends; a text made of nothing else comes back empty.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

// Accepts one optional sign followed by ASCII digits, so "12.0" and "1e3" are refused. "-5" passes
// the digit test and is then refused by bounds starting at 0.
std::optional<long long> ParseGain(const std::string& Text, TGainBounds Bounds) {
    const std::string t = Trim(Text);
    // At most 18 characters, sign included, always fit a long long, so std::stoll below can't
    // throw for overflow.
    if (t.empty() || t.size() > 18) return std::nullopt;
    std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    // A sign alone has no digit, and std::stoll would throw on it.
    if (i == t.size()) return std::nullopt;
    for (std::size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return std::nullopt;
    const long long v = std::stoll(t);
    if (v < Bounds.Min || v > Bounds.Max) return std::nullopt;
    return v;
}

std::optional<double> ParseKout(const std::string& Text) {
    const std::string t = Trim(Text);
    if (t.empty()) return std::nullopt;
    std::istringstream in(t);
    // Fixes the decimal mark to a point whatever the program's locale, matching what the file
    // holds.
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    // Requiring the end of the text refuses trailing characters: "12,5" stops at the comma and
    // "50%" at the percent sign, so neither is taken as its leading number.
    if (in.fail() || !in.eof() || !std::isfinite(v) || v < 0.0 || v > 100.0) return std::nullopt;
    return v;
}

// 9600000 steps per turn give 48000000 / 9600000 x 1.8 = 9. Zero steps give 0 rather than a
// division by zero.
double PresetKout(std::uint32_t StepsPerTurn) {
    if (StepsPerTurn == 0) return 0.0;
    return 48000000.0 / static_cast<double>(StepsPerTurn) * 1.8;
}

// Numbers are in the order P, I, D, Dt. Kout is absent because it depends on the mount's steps per
// turn and comes from PresetKout.
const std::array<TPidPreset, 3> kPidPresets = {{
    {QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "[Morvane S] Paramètres de monture vide"), 150, 6, 2250, 1},
    {QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "[Morvane S] Paramètres de monture moyennement chargée"), 550, 7, 1250, 1},
    {QT_TRANSLATE_NOOP("zarvik::TTStatusAxisForm", "[Morvane S] Paramètres de monture  chargée"), 800, 9, 175, 50},
}};

// ---------------------------------------------------------------- file

std::string AxisFileTag(int Axis) { return Axis == 2 ? "AXIS_2" : "AXIS_1"; }

std::string ExportLoopFile(int Axis, const TCurrentLoopParam& c, const TPositionLoopPID& p) {
    const std::vector<std::string> lines = {
        "ACE1054",
        AxisFileTag(Axis),
        "",
        "[Current Loop]",
        "Type = " + std::to_string(static_cast<int>(c.TypeCurrentLoop)),
        "Kp   = " + std::to_string(c.Kp),
        "Ki   = " + std::to_string(c.Ki),
        "IL   = " + std::to_string(c.IL),
        "",
        "[Position Loop]",
        "Kp   = " + std::to_string(p.Kp),
        "Ki   = " + std::to_string(p.Ki),
        "IL   = " + std::to_string(p.IL),
        "Kd   = " + std::to_string(p.Kd),
        "Dt   = " + std::to_string(p.Dt),
        "KvF  = " + std::to_string(p.KvF),
        "Kaf  = " + std::to_string(p.KaF),
        "KOut = " + PrintfText("%1.2f", static_cast<double>(p.Kout)),
        "",
        "[Position Loop Slow speed]",
        std::string("Enabled   = ") + (p.EnableLowS ? "1" : "0"),
        "Kp        = " + std::to_string(p.KpSlow),
        "Threshold = " + std::to_string(p.LowSpeed),
    };
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// Collects the values in a local record and copies it to Out at the very end. Error is written
// only when a line is missing or its value refused.
TLoopFileRead ParseLoopFile(const std::string& Content, TLoopFile& Out, std::string& Error) {
    std::vector<std::string> lines;
    {
        std::string line;
        std::istringstream in(Content);
        while (std::getline(in, line)) {
            // Dropping the CR lets files with bare LF ends be read as well.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    // Compared exactly, without trimming, so a leading blank is enough to make it another kind of
    // file.
    if (lines.empty() || lines[0] != "ACE1054") return TLoopFileRead::NotLoopFile;
    TLoopFile f;
    f.AxisTag = lines.size() > 1 ? Trim(lines[1]) : std::string();
    // The tag is given even for a file with a bad value: the caller asks about it first.
    Out.AxisTag = f.AxisTag;
    // Every value is checked before any is used.
    auto value = [&](std::size_t lineNo) -> std::optional<std::string> {
        // Line numbers count from 1, as in the messages.
        if (lineNo > lines.size()) {
            Error = PrintfText("ligne %zu absente", lineNo);
            return std::nullopt;
        }
        // The name left of '=' is never compared; the blanks around the value are trimmed by the
        // parsers.
        return ExtractField(lines[lineNo - 1], 2, '=');
    };
    // An absent line keeps the message set by value; a bad number gets its own, with the bounds.
    auto gain = [&](std::size_t lineNo, TGainBounds b) -> std::optional<long long> {
        auto t = value(lineNo);
        if (!t) return std::nullopt;
        auto v = ParseGain(*t, b);
        if (!v) Error = PrintfText("ligne %zu : \"%s\" n'est pas un entier de %lld à %lld", lineNo, t->c_str(), b.Min, b.Max);
        return v;
    };
    // Bounds 0 to 2 are checked before the cast, so no other number becomes a loop type.
    const auto type = gain(5, {0, 2});
    if (!type) return TLoopFileRead::Invalid;
    f.Current.TypeCurrentLoop = static_cast<TLoopCurrentType>(*type);
    std::int16_t* current[] = {&f.Current.Kp, &f.Current.Ki, &f.Current.IL};
    for (std::size_t k = 0; k < 3; ++k) {
        // kGain16 ends at 32767, the largest int16, so the narrowing below loses nothing.
        const auto v = gain(6 + k, kGain16);
        if (!v) return TLoopFileRead::Invalid;
        *current[k] = static_cast<std::int16_t>(*v);
    }
    TPositionLoopPID& p = f.Position;
    const std::pair<std::size_t, std::int16_t*> words[] = {{11, &p.Kp}, {12, &p.Ki}, {14, &p.Kd}, {15, &p.Dt},
                                                           {16, &p.KvF}, {17, &p.KaF}, {22, &p.KpSlow}};
    for (const auto& [lineNo, field] : words) {
        const auto v = gain(lineNo, kGain16);
        if (!v) return TLoopFileRead::Invalid;
        *field = static_cast<std::int16_t>(*v);
    }
    const auto il = gain(13, kGainIL);
    if (!il) return TLoopFileRead::Invalid;
    p.IL = static_cast<std::int32_t>(*il);
    const auto kout = value(18);
    if (!kout) return TLoopFileRead::Invalid;
    const auto k = ParseKout(*kout);
    if (!k) {
        Error = PrintfText("ligne 18 : \"%s\" n'est pas un nombre de 0 à 100", kout->c_str());
        return TLoopFileRead::Invalid;
    }
    p.Kout = static_cast<float>(*k);
    const auto enabled = gain(21, {0, 1});
    if (!enabled) return TLoopFileRead::Invalid;
    p.EnableLowS = *enabled == 1;
    // The field could hold more, but the file is limited to 32767 here.
    const auto threshold = gain(23, kGain16);
    if (!threshold) return TLoopFileRead::Invalid;
    p.LowSpeed = static_cast<std::int32_t>(*threshold);
    // Reached only when all values passed, so a refused file changes nothing in Out but the tag.
    Out = f;
    return TLoopFileRead::Ok;
}

}  // namespace zarvik
