#pragma once
// Texts shared by the event log, the drive traces and the CSV sample logs:
// time stamps of lines and file names, thread names, tick counts. Pure
// formatting, no state, callable from any thread.
#include <cstdint>
#include <string>

namespace zarvik {

// Date-time as days since 1899-12-30 UTC (same type as the records' TDateTime).
using LogDateTime = double;

// Broken-down UTC date and time, milliseconds included.
struct LogCalendarTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Splits a date-time, rounded to the nearest millisecond, into its fields.
LogCalendarTime DecodeLogDateTime(LogDateTime t);

// Current UTC time (platform clock, so tests can fix it) as a date-time.
LogDateTime NowUTCForLogs();

// The system clock's UTC time truncated to whole milliseconds, as a date-time.
LogDateTime TraceNowUTC();

// Decimal text of value, zero-padded to 2, 3, 4 or 5 digits for the width codes
// 100, 1000, 10000 and 100000; never cut; plain text for a negative value or
// any other width code.
std::string IntToStrZeroPad(int widthCode, std::int64_t value);

// "UTC_" + year + "-" + MM + "-" + DD + "-" + hh + "h" + mm + "m" + ss + "s".
std::string DateTimeFileStamp(LogDateTime t);

// The same stamp for TraceNowUTC(): what run-wide log file names carry.
std::string UTCFileStamp();

// year + "-" + MM + "-" + DD + "  " + hh + "h" + mm + "m" + ss + "." + mmm + "s".
std::string LogDateTimeText(LogDateTime t);

// Count right-aligned in ten characters (longer counts are not cut).
std::string TickDeltaText(std::int64_t delta);

// Kernel identifier of the calling thread.
std::int64_t CurrentThreadId();
// True on the process's first thread (the one the user interface runs on).
bool IsMainThread();
// "Main", else the thread identifier in upper-case hexadecimal, at least 4 digits.
std::string ThreadTextHex();
// "Main", else the thread identifier in decimal.
std::string ThreadTextDecimal();

// "UTC " + year + "-" + MM + "-" + DD + "  " + hh + "h" + mm + "m" + ss + "." +
// mmm + "s" + "  [" + thread + "] : " for the time t and the calling thread.
std::string LogTimestampPrefixAt(LogDateTime t);

}  // namespace zarvik
