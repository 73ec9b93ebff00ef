#pragma once
// What the axis status window computes, free of any widget: the texts of one
// refresh, the colours of the drive's flags, the running position-error
// statistics, the loop-gain bounds, the presets and the loop-parameter file
// ("ACE1054", 23 lines ended by CR LF).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundations/records/mount_records.h"

namespace zarvik {

// Running mean and population standard deviation (Welford): one update per
// sample, whatever the number of samples already taken.
class TRunningStats {
public:
    void Reset() { n_ = 0, mean_ = 0.0, m2_ = 0.0; }
    void Add(double x) {
        ++n_;
        const double d = x - mean_;
        mean_ += d / static_cast<double>(n_);
        m2_ += d * (x - mean_);
    }
    std::uint64_t Count() const { return n_; }
    double Mean() const { return mean_; }
    double StdDev() const;

private:
    std::uint64_t n_ = 0;
    double mean_ = 0.0, m2_ = 0.0;
};

// A flag's colour tells its change since the previous refresh.
enum class TFlagColour : std::uint8_t { JustSet, StillSet, JustCleared, StillClear };
TFlagColour FlagColour(bool Previous, bool Now);
// red, blue, RGB 0 119 0, black.
std::uint32_t FlagColourRgb(TFlagColour Colour);

inline constexpr int kEventFlags = 14, kDriveFlags = 5, kActivityFlags = 10;
inline constexpr int kAxisFlags = kEventFlags + kDriveFlags + kActivityFlags;
// Captions in display order: events, motor, activity.
extern const std::array<const char*, kAxisFlags> kAxisFlagCaptions;
std::array<bool, kAxisFlags> AxisFlags(const TAxisInfosData& Data);

// The texts of one refresh.
struct TAxisStatusView {
    std::string Encoder, ErrorPos, Stats, Commanded, CommandedSpeed, CommandedAcc, SpeedCyc, SpeedSec;
    // The measured speed (counts per second), when it could be computed.
    std::optional<double> MeasuredSpeed;
    // Axis, motor output, current loop, position loop, trajectory loop.
    std::array<bool, 5> Lamps{};
    std::string PhaseAngle, Phasing, PidIntegral, PidDerivative, Reference, DiffReference, Absolute, MotorCommand,
        Temperature, BusVoltage, Current, CurrErr, CurrIcn, CurrOut;
    std::array<bool, kAxisFlags> Flags{};
    std::array<TFlagColour, kAxisFlags> FlagColours{};
};

// Stats already holds the new sample. Previous.DateUTC == -1: no earlier snapshot.
TAxisStatusView ComputeAxisStatus(const TAxisInfosData& Now, const TAxisInfosData& Previous,
                                  const THardware_Parameters& Hw, const TRunningStats& Stats);

// ---- Loop gains ----
// Bounds of one loop edit.
struct TGainBounds {
    long long Min, Max;
};
inline constexpr TGainBounds kGain16{0, 32767};
inline constexpr TGainBounds kGainIL{0, 2147483647LL};
// A whole number within the bounds, else nothing.
std::optional<long long> ParseGain(const std::string& Text, TGainBounds Bounds);
// A finite real from 0 to 100 (Kout), else nothing.
std::optional<double> ParseKout(const std::string& Text);

// Kout of the presets: 48e6 / counts per turn x 1.8.
double PresetKout(std::uint32_t StepsPerTurn);
struct TPidPreset {
    const char* Caption;
    int P, I, D, Dt;
};
extern const std::array<TPidPreset, 3> kPidPresets;

// ---- Loop-parameter file ----
std::string AxisFileTag(int Axis);
// The 23 lines, each ended by CR LF.
std::string ExportLoopFile(int Axis, const TCurrentLoopParam& Current, const TPositionLoopPID& Position);

struct TLoopFile {
    std::string AxisTag;
    TCurrentLoopParam Current;
    // Biquad filters left disabled and zero: the file never holds them.
    TPositionLoopPID Position;
};
enum class TLoopFileRead : std::uint8_t { Ok, NotLoopFile, Invalid };
// NotLoopFile: the first line is not "ACE1054". Invalid: Error says which line
// and why; only Out.AxisTag is set, nothing else of the file is to be used.
TLoopFileRead ParseLoopFile(const std::string& Content, TLoopFile& Out, std::string& Error);

}  // namespace zarvik
