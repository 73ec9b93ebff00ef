#pragma once
// Physical ranges of the site weather that refraction is computed from. A
// value outside them is a fault of its source (a pressure in pascals, a
// sensor's error code, a number that is not one) and is not used: the last
// good value stays in force. Settings and the accelerometer box's readings
// pass through here before they reach refraction.
#include <functional>
#include <string>

#include "foundations/records/mount_records.h"

namespace zarvik {

// −90 °C to +60 °C: beyond the coldest and hottest air ever measured.
inline constexpr double kMinTemperature_C = -90.0;
inline constexpr double kMaxTemperature_C = 60.0;
// 300 to 1100 mbar: from above the highest summits to beyond the highest
// sea-level pressure ever measured.
inline constexpr double kMinPressure_mb = 300.0;
inline constexpr double kMaxPressure_mb = 1100.0;
// Relative humidity in percent.
inline constexpr double kMinHumidity_pct = 0.0;
inline constexpr double kMaxHumidity_pct = 100.0;

// The weather used before any good value is known (the general settings'
// defaults).
inline constexpr TWeatherCond kDefaultWeather{false, 10.0, 1020.0, 70.0};

bool PhysicalTemperature(double celsius);
bool PhysicalPressure(double millibar);
bool PhysicalHumidity(double percent);

using TWeatherReport = std::function<void(const std::string&)>;

// The reading with each value outside its range replaced by lastGood's (by
// kDefaultWeather's when lastGood's is no better); one line per value refused
// goes to report, naming the source. IsVariable comes from the reading.
TWeatherCond PhysicalWeather(const TWeatherCond& reading, const TWeatherCond& lastGood, const std::string& source,
                             const TWeatherReport& report);

}  // namespace zarvik
