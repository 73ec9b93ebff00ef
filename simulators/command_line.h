#pragma once
// The command-line style every simulator program shares: options as words
// ("--port 50123"), model names in any case, "--help" printing the usage on
// standard output, and anything unknown or out of range refused with a
// message on standard error and exit status 2. Header only, so each
// simulator program stays a library of its own plus its main.
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace zarvik::sim {

inline constexpr int kBadArguments = 2;

inline bool SameWordIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A TCP port a person may ask for: a decimal number from 1 to 65535.
inline std::optional<std::uint16_t> ParsePort(std::string_view text) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// A finite decimal number, the whole text.
inline std::optional<double> ParseNumber(std::string_view text) {
    const std::string copy(text);
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !(value == value) || value > 1e300 || value < -1e300) return std::nullopt;
    return value;
}

// Walks argv; each simulator's main asks it for options and their values.
class CommandLine {
public:
    CommandLine(int argc, char** argv, const char* usage) : argc_(argc), argv_(argv), usage_(usage) {}

    bool More() const { return next_ < argc_; }
    std::string_view Next() { return argv_[next_++]; }
    // The value after an option, or nothing (with a message) when it is missing.
    std::optional<std::string_view> ValueOf(std::string_view option) {
        if (next_ < argc_) return std::string_view(argv_[next_++]);
        Refuse("option " + std::string(option) + " needs a value");
        return std::nullopt;
    }

    static bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }
    int PrintUsage() const {
        std::fputs(usage_, stdout);
        return 0;
    }
    // Prints why the arguments are refused; returns the exit status to use.
    int Refuse(const std::string& why) const {
        std::fprintf(stderr, "%s: %s\n%s", Program().c_str(), why.c_str(), usage_);
        return kBadArguments;
    }
    int RefuseUnknown(std::string_view arg) const { return Refuse("unknown argument '" + std::string(arg) + "'"); }

    std::string Program() const {
        std::string_view p = argc_ > 0 ? argv_[0] : "simulator";
        if (const auto slash = p.rfind('/'); slash != std::string_view::npos) p.remove_prefix(slash + 1);
        return std::string(p);
    }

private:
    int argc_;
    char** argv_;
    const char* usage_;
    int next_ = 1;
};

}  // namespace zarvik::sim
