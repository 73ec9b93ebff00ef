#include "orbit_library/time_scales.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace pendrax {

Real AMJ_A_JJ(Real a, Real m, Real j) {
    const Real f = m < 2.5L ? 1.0L : 0.0L;
    const Real y = a - f;
    const Real mm = m + 12.0L * f;
    Real jd = INT(365.25L * y - 0.75L * (y < 0.0L ? 1.0L : 0.0L)) + INT(30.6001L * (mm + 1.0L)) + j + 1720994.5L;
    if ((a * 100.0L + m) * 100.0L + j >= 15821015.0L) jd += INT(0.0025L * y) + 2.0L - INT(0.01L * y);
    return jd;
}

CalendarDate JJ_A_AMJ(Real jj) {
    if (!std::isfinite(static_cast<double>(jj))) {
        const Real nan = std::numeric_limits<Real>::quiet_NaN();
        return {nan, nan, nan};
    }
    // The algorithm truncates toward zero and so gives impossible dates before
    // JD 0 (month -8, day -10). There the calendar is the Julian one, whose
    // cycle is exactly four years of 1461 days: carry the date forward by
    // whole cycles, convert, and take the years back.
    if (jj + 0.5L < 0.0L) {
        const Real cycles = std::ceil(-(jj + 0.5L) / 1461.0L);
        CalendarDate out = JJ_A_AMJ(jj + cycles * 1461.0L);
        out.year -= 4.0L * cycles;
        return out;
    }
    const Real z = INT(jj + 0.5L);
    const Real f = FRAC(jj + 0.5L);
    Real a = z;
    if (z >= 2299161.0L) {
        const Real alpha = INT((z - 1867216.25L) / 36524.25L);
        a = z + 1.0L + alpha - INT(alpha / 4.0L);
    }
    const Real b = a + 1524.0L;
    const Real c = INT((b - 122.1L) / 365.25L);
    const Real d = INT(365.25L * c);
    const Real e = INT((b - d) / 30.6001L);
    CalendarDate out;
    out.day = b - d - INT(30.6001L * e) + f;
    out.month = e > 13.5L ? e - 13.0L : e - 1.0L;
    out.year = out.month > 2.5L ? c - 4716.0L : c - 4715.0L;
    return out;
}

namespace {

// One row of TT − UT. As stored: key YYYYMM, value in seconds, rate in
// seconds per day (single precision, as published). After the one-time
// conversion: key the MJD of the row's first day, value at that MJD, rate to
// apply after it.
struct TtUtRow {
    std::int32_t key;
    float value;
    float rate;
};

// Newest first. From 1961 on the value is TAI − UTC + 32.184 s; 1961-1968 rows
// hold the published offset at a reference MJD and its drift rate; before 1961
// samples of TT − UT that are interpolated linearly.
TtUtRow g_table[] = {
    {201701, 69.184f, 0.0f},      {201507, 68.184f, 0.0f},      {201207, 67.184f, 0.0f},
    {200901, 66.184f, 0.0f},      {200601, 65.184f, 0.0f},      {199901, 64.184f, 0.0f},
    {199707, 63.184f, 0.0f},      {199601, 62.184f, 0.0f},      {199407, 61.184f, 0.0f},
    {199307, 60.184f, 0.0f},      {199207, 59.184f, 0.0f},      {199101, 58.184f, 0.0f},
    {199001, 57.184f, 0.0f},      {198801, 56.184f, 0.0f},      {198507, 55.184f, 0.0f},
    {198307, 54.184f, 0.0f},      {198207, 53.184f, 0.0f},      {198107, 52.184f, 0.0f},
    {198001, 51.184f, 0.0f},      {197901, 50.184f, 0.0f},      {197801, 49.184f, 0.0f},
    {197701, 48.184f, 0.0f},      {197601, 47.184f, 0.0f},      {197501, 46.184f, 0.0f},
    {197401, 45.184f, 0.0f},      {197301, 44.184f, 0.0f},      {197207, 43.184f, 0.0f},
    {197201, 42.184f, 0.0f},      {196802, 36.397f, 0.002592f}, {196601, 36.497f, 0.002592f},
    {196509, 36.024f, 0.001296f}, {196507, 35.924f, 0.001296f}, {196503, 35.824f, 0.001296f},
    {196501, 35.724f, 0.001296f}, {196409, 35.624f, 0.001296f}, {196404, 35.524f, 0.001296f},
    {196401, 35.424f, 0.001296f}, {196311, 34.130f, 0.0011232f}, {196201, 34.030f, 0.0011232f},
    {196108, 33.557f, 0.001296f}, {196101, 33.607f, 0.001296f}, {195901, 32.9f, 0.0f},
    {195701, 31.9f, 0.0f},        {195301, 30.9f, 0.0f},        {195101, 29.7f, 0.0f},
    {194901, 28.9f, 0.0f},        {194701, 27.7f, 0.0f},        {194601, 26.9f, 0.0f},
    {194301, 25.7f, 0.0f},        {194007, 24.2f, 0.0f},        {193507, 23.6f, 0.0f},
    {193007, 23.2f, 0.0f},        {192507, 22.7f, 0.0f},        {192201, 21.8f, 0.0f},
    {192007, 20.4f, 0.0f},        {191901, 19.6f, 0.0f},        {191801, 18.4f, 0.0f},
    {191701, 19.1f, 0.0f},        {191601, 17.5f, 0.0f},        {191507, 15.8f, 0.0f},
    {191301, 14.4f, 0.0f},        {191201, 12.5f, 0.0f},        {191007, 10.5f, 0.0f},
    {190901, 8.6f, 0.0f},         {190801, 7.2f, 0.0f},         {190701, 5.9f, 0.0f},
    {190601, 4.6f, 0.0f},         {190507, 3.1f, 0.0f},         {190401, 1.8f, 0.0f},
    {190301, 0.7f, 0.0f},         {190201, -0.6f, 0.0f},        {190101, -2.9f, 0.0f},
    {190007, -3.9f, 0.0f},        {189907, -5.0f, 0.0f},        {187401, -7.0f, 0.0f},
    {187301, -5.8f, 0.0f},        {187201, -4.1f, 0.0f},        {187101, -3.4f, 0.0f},
    {187007, -1.9f, 0.0f},        {186901, -0.2f, 0.0f},        {186801, 0.3f, 0.0f},
    {186701, 0.9f, 0.0f},         {186601, 1.6f, 0.0f},         {186401, 1.9f, 0.0f},
    {186101, 2.7f, 0.0f},         {171001, -12.0f, 0.0f},
};
constexpr int kRows = sizeof(g_table) / sizeof(g_table[0]);
bool g_table_converted = false;

Real ReferenceMjd(int year, Real own_mjd) {
    if (year == 1961) return 37300.0L;
    if (year == 1962 || year == 1963) return 37665.0L;
    if (year == 1964 || year == 1965) return 38761.0L;
    if (year >= 1966 && year <= 1968) return 39126.0L;
    return own_mjd;
}

void ConvertTable() {
    for (int i = 0; i < kRows; ++i) {
        TtUtRow& row = g_table[i];
        const int year = row.key / 100;
        const int month = row.key % 100;
        const Real mjd = std::round(AMJ_A_JJ(year, month, 1.0L) - 2400000.5L);
        row.key = static_cast<std::int32_t>(mjd);
        if (year <= 1959) {
            // Slope to the next newer row, already converted.
            const TtUtRow& newer = g_table[i - 1];
            row.rate = static_cast<float>((static_cast<Real>(newer.value) - row.value) /
                                          (static_cast<Real>(newer.key) - row.key));
        } else {
            row.value = static_cast<float>(row.value + (mjd - ReferenceMjd(year, mjd)) * row.rate);
        }
    }
    g_table_converted = true;
}

}  // namespace

int TtUtTableRows() { return kRows; }

Real TU_A_TT(Real t_u) {
    if (!g_table_converted) ConvertTable();
    // Nudged by 1e-8 day so that a date on a row's first day falls into it.
    const Real x = t_u - 2400000.49999999L;
    Real delta_t;
    if (x >= g_table[kRows - 1].key && x <= g_table[0].key + 36525.0L) {
        int i = 0;
        while (g_table[i].key > INT(x)) ++i;
        delta_t = g_table[i].value + (x - g_table[i].key) * static_cast<Real>(g_table[i].rate);
    } else {
        const Real t = (t_u - 2415022.0L) / 36525.0L;
        delta_t = 24.6L + 72.318L * t + 29.952L * t * t;
    }
    return t_u + delta_t / 86400.0L;
}

Real TT_A_TU(Real t_t) { return 2.0L * t_t - TU_A_TT(t_t); }

namespace {
Real g_sidereal_date = 0.0L;
Real g_sidereal_value = 0.0L;
}  // namespace

Real TEMPS_SIDERAL(Real jd) {
    if (std::fabs(jd - g_sidereal_date) <= 1e-6L) return g_sidereal_value;
    const Real f = FRAC(jd + 0.5L);
    const Real t = (jd - f - 2451545.0L) / 36525.0L;
    const Real theta = 0.2790572732638889L + (8640184.812866L * t + 0.093104L * t * t - 6.2e-6L * t * t * t) / 86400.0L +
                       1.002737850787132L * f;
    g_sidereal_date = jd;
    g_sidereal_value = FRAC(FRAC(theta) + 1.0L) * kTwoPi;
    return g_sidereal_value;
}

Real DMS(Real x) {
    Real a = std::fabs(x);
    Real d = INT(a);
    a = (a - d) * 100.0L;
    Real m = INT(a);
    Real s = (a - m) * 100.0L;
    if (s > 99.0L) {
        s = 0.0L;
        m += 1.0L;
    }
    if (m > 99.0L) {
        m = 0.0L;
        d += 1.0L;
    }
    return SIGNE(x) * ((s / 60.0L + m) / 60.0L + d);
}

Real INVDMS(Real x) {
    Real a = std::fabs(x);
    const Real d = INT(a);
    a = (a - d) * 60.0L;
    const Real m = INT(a);
    const Real s = (a - m) * 60.0L;
    return SIGNE(x) * (d + 0.01L * m + 0.0001L * s);
}

}  // namespace pendrax
