/*
 * Turns date-times, tick counts and thread identifiers into the text of log lines and file names.
 * The stamps all split their date-time through DecodeLogDateTime and pad the fields through
 * IntToStrZeroPad, so they agree on rounding and width. The only thing kept between calls is each
 * thread's own identifier, so no lock is needed.
 */
#include "foundations/logs/log_texts.h"

#include "foundations/astro/astro_computations.h"
#include "platform/clock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

namespace zarvik {
namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

LogDateTime ToLogDateTime(platform::UtcTimePoint tp) { return DateTimeOfUtcTimePoint(tp); }

std::string Pad2(int v) { return IntToStrZeroPad(100, v); }

}  // namespace

LogCalendarTime DecodeLogDateTime(LogDateTime t) {
    LogCalendarTime c;
    // NaN and the infinities give the default fields, 1899-12-30 at midnight, because converting
    // them to an integer would be undefined.
    if (!std::isfinite(t)) return c;
    // Rounded to the millisecond, as the stamps never show finer detail and a
    // value a hair under a second boundary must not print as 59.999 -> 60.
    const double msDouble = std::round(t * static_cast<double>(kMillisecondsPerDay));
    // The bound lies just under 2^53, so the milliseconds are still exact in a double and fit the
    // 64-bit integer; anything beyond gives the default fields.
    if (std::fabs(msDouble) > 9.0e15) return c;
    const auto ms = static_cast<std::int64_t>(msDouble);
    std::int64_t days = ms / kMillisecondsPerDay;
    std::int64_t msOfDay = ms % kMillisecondsPerDay;
    // Integer division truncates towards zero, so times before day 0 borrow a day: -0.25 gives day
    // 0 and -21,600,000 ms, which becomes day -1 and 64,800,000 ms, or 18:00.
    if (msOfDay < 0) {
        msOfDay += kMillisecondsPerDay;
        --days;
    }
    const TCivilDate date = CivilDateOfDayNumber(days);
    c.year = static_cast<int>(date.Year);
    c.month = date.Month;
    c.day = date.Day;
    // For 75,909,042 ms the fields come out as 21 h, 5 min, 9 s and 42 ms.
    c.hour = static_cast<int>(msOfDay / 3'600'000);
    c.minute = static_cast<int>(msOfDay / 60'000 % 60);
    c.second = static_cast<int>(msOfDay / 1000 % 60);
    c.millisecond = static_cast<int>(msOfDay % 1000);
    return c;
}

LogDateTime NowUTCForLogs() { return ToLogDateTime(platform::utcNow()); }

LogDateTime TraceNowUTC() {
    // Flooring first keeps the decoder's rounding from moving the stamp into the next second:
    // 59.9996 s stays 59.999.
    const auto tp = std::chrono::floor<std::chrono::milliseconds>(platform::utcNow());
    return ToLogDateTime(platform::UtcTimePoint(tp));
}

std::string IntToStrZeroPad(int widthCode, std::int64_t value) {
    std::string text = std::to_string(value);
    if (value < 0) return text;
    std::size_t width = 0;
    switch (widthCode) {
        case 100: width = 2; break;
        case 1000: width = 3; break;
        case 10000: width = 4; break;
        case 100000: width = 5; break;
        default: return text;
    }
    // The size test also keeps the unsigned subtraction from wrapping: at width 2, 7 becomes "07"
    // and 123 is left alone.
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

std::string DateTimeFileStamp(LogDateTime t) {
    const LogCalendarTime c = DecodeLogDateTime(t);
    return "UTC_" + std::to_string(c.year) + "-" + Pad2(c.month) + "-" + Pad2(c.day) + "-" + Pad2(c.hour) + "h" +
           Pad2(c.minute) + "m" + Pad2(c.second) + "s";
}

std::string UTCFileStamp() { return DateTimeFileStamp(TraceNowUTC()); }

std::string LogDateTimeText(LogDateTime t) {
    const LogCalendarTime c = DecodeLogDateTime(t);
    return std::to_string(c.year) + "-" + Pad2(c.month) + "-" + Pad2(c.day) + "  " + Pad2(c.hour) + "h" +
           Pad2(c.minute) + "m" + Pad2(c.second) + "." + IntToStrZeroPad(1000, c.millisecond) + "s";
}

std::string TickDeltaText(std::int64_t delta) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%10lld", static_cast<long long>(delta));
    return buf;
}

std::int64_t CurrentThreadId() {
    // The kernel is asked once per thread; later calls on that thread read the stored value.
    thread_local const std::int64_t tid = static_cast<std::int64_t>(::syscall(SYS_gettid));
    return tid;
}

// On Linux the first thread's identifier equals the process identifier.
bool IsMainThread() { return CurrentThreadId() == static_cast<std::int64_t>(::getpid()); }

std::string ThreadTextHex() {
    if (IsMainThread()) return "Main";
    char buf[32];
    // Thread 26 gives "001A"; a longer identifier keeps all its digits.
    std::snprintf(buf, sizeof buf, "%04llX", static_cast<unsigned long long>(CurrentThreadId()));
    return buf;
}

std::string ThreadTextDecimal() {
    if (IsMainThread()) return "Main";
    return std::to_string(CurrentThreadId());
}

std::string LogTimestampPrefixAt(LogDateTime t) {
    const LogCalendarTime c = DecodeLogDateTime(t);
    return "UTC " + std::to_string(c.year) + "-" + Pad2(c.month) + "-" + Pad2(c.day) + "  " + Pad2(c.hour) + "h" +
           Pad2(c.minute) + "m" + Pad2(c.second) + "." + IntToStrZeroPad(1000, c.millisecond) + "s" + "  [" +
           ThreadTextHex() + "] : ";
}

}  // namespace zarvik
