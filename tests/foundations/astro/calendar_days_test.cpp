// The one calendar <-> day-number conversion, checked against the
// astronomy reference library's own calendar routines.
#include <erfa.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "foundations/astro/astro_computations.h"
#include "foundations/logs/log_texts.h"

namespace zarvik {
namespace {

// Modified Julian date of 1899-12-30, day number 0.
constexpr double kMjdOfDayZero = 15018.0;

std::int64_t ReferenceDayNumber(int y, int m, int d) {
    double mjd0 = 0, mjd = 0;
    EXPECT_EQ(eraCal2jd(y, m, d, &mjd0, &mjd), 0) << y << "-" << m << "-" << d;
    return static_cast<std::int64_t>(mjd - kMjdOfDayZero);
}

TEST(CalendarDays, KnownDays) {
    const struct {
        int y, m, d;
        std::int64_t day;
    } cases[] = {{1899, 12, 30, 0},    {1899, 12, 31, 1},     {1900, 1, 1, 2},      {1900, 3, 1, 61},
                 {1970, 1, 1, 25569},  {2000, 2, 29, 36585},  {2000, 3, 1, 36586},  {2025, 12, 9, 46000},
                 {1582, 10, 15, -115858}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}};
    for (const auto& c : cases) {
        EXPECT_EQ(DayNumberOfCivilDate(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;
        const TCivilDate back = CivilDateOfDayNumber(c.day);
        EXPECT_EQ(back.Year, c.y);
        EXPECT_EQ(back.Month, c.m);
        EXPECT_EQ(back.Day, c.d);
    }
}

// Every few days from the reference library's first year to the last
// four-digit one, both ways: leap days, century years, negative years.
TEST(CalendarDays, AgreeWithTheReferenceCalendarBothWays) {
    const std::int64_t first = ReferenceDayNumber(-4799, 1, 1);
    const std::int64_t last = ReferenceDayNumber(9999, 12, 31);
    int checked = 0;
    for (std::int64_t day = first; day <= last; day += 7 + (day & 3)) {
        int y = 0, m = 0, d = 0;
        double fraction = 0;
        ASSERT_EQ(eraJd2cal(2400000.5, static_cast<double>(day) + kMjdOfDayZero, &y, &m, &d, &fraction), 0);
        const TCivilDate c = CivilDateOfDayNumber(day);
        ASSERT_TRUE(c.Year == y && c.Month == m && c.Day == d)
            << day << ": " << c.Year << "-" << c.Month << "-" << c.Day << " for " << y << "-" << m << "-" << d;
        ASSERT_EQ(DayNumberOfCivilDate(y, m, d), day);
        ++checked;
    }
    EXPECT_GT(checked, 500000);
}

TEST(CalendarDays, DaysThatExist) {
    const struct {
        int y, m, d;
        bool exists;
    } cases[] = {{2024, 2, 29, true},  {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
                 {2025, 4, 31, false}, {2025, 12, 31, true}, {2025, 13, 1, false}, {2025, 0, 1, false},
                 {2025, 1, 0, false},  {0, 2, 29, true},     {-100, 2, 29, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsCivilDate(c.y, c.m, c.d), c.exists) << c.y << "-" << c.m << "-" << c.d;
        // The reference refuses the same days (its status -3: no such day).
        double mjd0 = 0, mjd = 0;
        if (c.m >= 1 && c.m <= 12) {
            EXPECT_EQ(eraCal2jd(c.y, c.m, c.d, &mjd0, &mjd) == 0, c.exists);
        }
    }
}

// The Unix clock and date-times meet at day 25569, to the millisecond both ways.
TEST(CalendarDays, UnixMillisecondsAndBack) {
    const struct {
        TDateTime t;
        std::int64_t ms;
    } cases[] = {{25569.0, 0},
                 {25569.5, 43'200'000},
                 {0.0, -2'209'161'600'000},
                 {46000.25 + 1.5 / 86400, 1'765'260'001'500},
                 {25568.75, -21'600'000}};
    for (const auto& c : cases) {
        EXPECT_EQ(UnixMillisecondsOfDateTime(c.t), c.ms) << c.t;
        EXPECT_DOUBLE_EQ(DateTimeOfUtcTimePoint(platform::UtcTimePoint(std::chrono::milliseconds(c.ms))), c.t);
    }
}

// The log stamps decode through the same calendar.
TEST(CalendarDays, LogStampsUseTheSameCalendar) {
    const LogCalendarTime c = DecodeLogDateTime(36585.75);
    EXPECT_EQ(c.year, 2000);
    EXPECT_EQ(c.month, 2);
    EXPECT_EQ(c.day, 29);
    EXPECT_EQ(c.hour, 18);
    const LogCalendarTime before = DecodeLogDateTime(-1.25);  // 1899-12-28 18:00
    EXPECT_EQ(before.year, 1899);
    EXPECT_EQ(before.month, 12);
    EXPECT_EQ(before.day, 28);
    EXPECT_EQ(before.hour, 18);
}

}  // namespace
}  // namespace zarvik
