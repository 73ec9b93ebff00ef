// Date texts of the Alpaca transport across the whole calendar, checked
// against the C library's own UTC calendar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "ascom_server/alpaca_server.h"

namespace zarvik::ascom {
namespace {

std::string ReferenceIso(long long unixSeconds, long long ticks) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07lldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ticks);
    return buf;
}

// Whole seconds from year 1 to 9999, before and after 1899-12-30 and 1970:
// the text and its reading back.
TEST(AlpacaDates, WholeSecondsAcrossTheCalendar) {
    const long long first = -62135596800LL;  // 0001-01-01
    const long long last = 253402300799LL;   // 9999-12-31T23:59:59
    int checked = 0;
    for (long long s = first; s <= last; s += 86400LL * 13 + 3607) {
        const double days = 25569.0 + static_cast<double>(s) / 86400.0;
        const std::string text = AutomationDateToIso(days);
        // A day number this large keeps the second only to a few microseconds.
        const double unixSeconds = (days - 25569.0) * 86400.0;
        const double whole = std::floor(unixSeconds);
        long long ticks = std::llround((unixSeconds - whole) * 1e7);
        long long secs = static_cast<long long>(whole);
        if (ticks >= 10000000) {
            ticks -= 10000000;
            secs += 1;
        }
        ASSERT_EQ(text, ReferenceIso(secs, ticks)) << days;
        double back = 0;
        ASSERT_TRUE(IsoToAutomationDate(text, back)) << text;
        ASSERT_NEAR(back, days, 1e-9) << text;
        ++checked;
    }
    EXPECT_GT(checked, 200000);
}

TEST(AlpacaDates, DayZeroAndTheDaysAroundIt) {
    EXPECT_EQ(AutomationDateToIso(0.0), "1899-12-30T00:00:00.0000000Z");
    EXPECT_EQ(AutomationDateToIso(-0.25), "1899-12-29T18:00:00.0000000Z");
    EXPECT_EQ(AutomationDateToIso(36585.5), "2000-02-29T12:00:00.0000000Z");
    double days = 1;
    ASSERT_TRUE(IsoToAutomationDate("1899-12-30T00:00:00Z", days));
    EXPECT_EQ(days, 0.0);
    ASSERT_TRUE(IsoToAutomationDate("0001-01-01T00:00:00Z", days));
    EXPECT_EQ(days, -693593.0);
    // No number, or a day beyond any calendar text, shows as day zero.
    EXPECT_EQ(AutomationDateToIso(std::nan("")), "1899-12-30T00:00:00.0000000Z");
    EXPECT_EQ(AutomationDateToIso(1e300), "1899-12-30T00:00:00.0000000Z");
}

}  // namespace
}  // namespace zarvik::ascom
