/*
 * Pins down the text pieces log lines and log file names are made of: padded numbers, calendar
 * dates, stamps, tick differences and thread names. Dates enter as a day count in a double, and
 * are checked against ERFA and at a year end. The tests on LogTextsAtFixedTime read a clock the
 * fixture holds still, so whole stamps can be compared; the plain tests need no clock.
 */
#include "foundations/logs/log_texts.h"
#include "log_test_support.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <thread>

namespace zarvik {
namespace {

TEST(IntToStrZeroPad, PadsForTheFourWidthCodesOnly) {
    struct Case {
        // The code is ten to the power of the width, so 1000 pads 7 to "007". Other codes, such as
        // 10 or 99, leave the number unpadded, and a value already wide enough is not cut.
        int code;
        std::int64_t value;
        const char* text;
    };
    const Case cases[] = {
        {100, 5, "05"},        {100, 0, "00"},      {1000, 7, "007"},     {10000, 42, "0042"},
        {100000, 3, "00003"},  {100, 123, "123"},   {1000, 123456, "123456"},
        {10, 5, "5"},          {99, 5, "5"},        {1000000, 5, "5"},    {100, -5, "-5"},
        {100000, -42, "-42"},
    };
    for (const Case& c : cases) EXPECT_EQ(IntToStrZeroPad(c.code, c.value), c.text) << c.code << " " << c.value;
}

TEST(DecodeLogDateTime, AgreesWithErfaCalendar) {
    // ERFA splits a two-part Julian date into calendar fields with rounding to
    // the requested decimals; a non-UTC scale gives plain 86400 s days.
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> days(1.0, 80000.0);  // 1899-12-31 .. 2118
    for (int i = 0; i < 2000; ++i) {
        const double t = days(rng);
        int iy, im, id, ihmsf[4];
        // 2415018.5 is the Julian date of 1899-12-30 0h, day 0 of the count. Passing it apart from
        // t avoids the precision a single sum would lose.
        ASSERT_EQ(eraD2dtf("TT", 3, 2415018.5, t, &iy, &im, &id, ihmsf), 0);
        const LogCalendarTime c = DecodeLogDateTime(t);
        ASSERT_EQ(std::vector<int>({c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond}),
                  std::vector<int>({iy, im, id, ihmsf[0], ihmsf[1], ihmsf[2], ihmsf[3]}))
            << "t = " << t;
    }
}

TEST(DecodeLogDateTime, RoundsToTheMillisecondAcrossDayAndYearEnds) {
    // 2020-12-31 23:59:59.9996 is shown as the next year's first instant.
    const double t = 44196.0 + (86399.9996 / 86400.0);
    const LogCalendarTime c = DecodeLogDateTime(t);
    EXPECT_EQ(std::vector<int>({c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond}),
              std::vector<int>({2021, 1, 1, 0, 0, 0, 0}));
}

class LogTextsAtFixedTime : public testing::LogFolderFixture {};

TEST_F(LogTextsAtFixedTime, StampsAndTextsOfOneInstant) {
    const LogDateTime t = NowUTCForLogs();
    EXPECT_EQ(DateTimeFileStamp(t), "UTC_2021-03-04-21h05m09s");
    EXPECT_EQ(UTCFileStamp(), "UTC_2021-03-04-21h05m09s");
    EXPECT_EQ(LogDateTimeText(t), "2021-03-04  21h05m09.042s");
    EXPECT_EQ(LogTimestampPrefixAt(t), "UTC 2021-03-04  21h05m09.042s  [Main] : ");
}

TEST_F(LogTextsAtFixedTime, TraceClockDropsSubMillisecondsInsteadOfRounding) {
    // 09.0429 s: the trace clock reads 09.042 s, the event-log clock 09.043 s.
    now_ += 900'000;
    EXPECT_EQ(LogDateTimeText(TraceNowUTC()), "2021-03-04  21h05m09.042s");
    EXPECT_EQ(LogDateTimeText(NowUTCForLogs()), "2021-03-04  21h05m09.043s");
}

TEST(TickDeltaText, RightAlignedInTenCharactersAndNeverCut) {
    EXPECT_EQ(TickDeltaText(0), "         0");
    EXPECT_EQ(TickDeltaText(100000), "    100000");
    EXPECT_EQ(TickDeltaText(1234567890), "1234567890");
    EXPECT_EQ(TickDeltaText(123456789012345), "123456789012345");
    EXPECT_EQ(TickDeltaText(-5), "        -5");
}

TEST(ThreadTexts, MainThreadByNameOthersByIdentifier) {
    EXPECT_TRUE(IsMainThread());
    EXPECT_EQ(ThreadTextHex(), "Main");
    EXPECT_EQ(ThreadTextDecimal(), "Main");
    std::string hex, dec;
    std::int64_t id = 0;
    // The lambda writes the locals by reference; join() must come before they are read.
    std::thread([&] {
        hex = ThreadTextHex();
        dec = ThreadTextDecimal();
        id = CurrentThreadId();
    }).join();
    EXPECT_NE(id, CurrentThreadId());
    EXPECT_EQ(dec, std::to_string(id));
    EXPECT_TRUE(std::regex_match(hex, std::regex("[0-9A-F]{4,}"))) << hex;
    EXPECT_EQ(std::stoll(hex, nullptr, 16), id);
}

}  // namespace
}  // namespace zarvik
