/*
 * Screens a weather reading value by value before refraction uses it. PhysicalWeather passes
 * temperature, pressure and humidity separately through keep, so one failed sensor leaves the
 * other two readings in force. No state is held between calls: the caller supplies the last good
 * weather each time.
 */
#include "foundations/astro/weather_ranges.h"

#include <cstdio>

namespace zarvik {

namespace {

// Written so that a value that is not a number falls outside.
bool within(double x, double low, double high) { return x >= low && x <= high; }

double keep(double reading, double lastGood, double fallback, bool (*physical)(double), const char* name,
            const char* unit, const std::string& source, const TWeatherReport& report) {
    if (physical(reading)) return reading;
    // A pressure of 101325 with a last good 1015 gives 1015; if the last good is not a number
    // either, the default 1020 is used. The fallback is returned untested, so it must itself lie
    // in range.
    const double kept = physical(lastGood) ? lastGood : fallback;
    if (report) {
        char text[200];
        std::snprintf(text, sizeof text, "%s : %s %g %s hors limites, valeur conservée : %g %s", source.c_str(),
                      name, reading, unit, kept, unit);
        report(text);
    }
    return kept;
}

}  // namespace

bool PhysicalTemperature(double celsius) { return within(celsius, kMinTemperature_C, kMaxTemperature_C); }
bool PhysicalPressure(double millibar) { return within(millibar, kMinPressure_mb, kMaxPressure_mb); }
// Percent here, whereas RefractionIntegral takes humidity as 0 to 1.
bool PhysicalHumidity(double percent) { return within(percent, kMinHumidity_pct, kMaxHumidity_pct); }

TWeatherCond PhysicalWeather(const TWeatherCond& reading, const TWeatherCond& lastGood, const std::string& source,
                             const TWeatherReport& report) {
    TWeatherCond out = reading;
    out.Temperature_C = keep(reading.Temperature_C, lastGood.Temperature_C, kDefaultWeather.Temperature_C,
                             PhysicalTemperature, "température", "°C", source, report);
    out.Pressure_mb = keep(reading.Pressure_mb, lastGood.Pressure_mb, kDefaultWeather.Pressure_mb, PhysicalPressure,
                           "pression", "mbar", source, report);
    out.Relative_RH = keep(reading.Relative_RH, lastGood.Relative_RH, kDefaultWeather.Relative_RH, PhysicalHumidity,
                           "humidité", "%", source, report);
    return out;
}

}  // namespace zarvik
