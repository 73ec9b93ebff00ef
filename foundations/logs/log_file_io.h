#pragma once
// Low-level pieces shared by the log writers.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zarvik {

// Lines of every log and trace file end with carriage return and line feed.
inline constexpr std::string_view kLogLineEnd = "\r\n";

// Appends bytes to a file, creating it when missing, in one write so a line is
// never torn by a concurrent writer. Returns false on any error; never throws.
bool AppendTextToFile(const std::string& path, std::string_view text) noexcept;

// High-resolution tick counter (10 MHz: one tick is 100 ns) behind the tick
// deltas of the event log and the drive traces.
std::int64_t PerformanceCounter();

// Installs a tick source (tests); an empty function restores the real counter.
// Not to be called while other threads log.
void SetPerformanceCounterSource(std::function<std::int64_t()> source);

}  // namespace zarvik
