#pragma once
// Errors of the dispatch layer: an HRESULT with its text and the source that
// raised it, as a client of the server receives them.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace zarvik::ascom {

using HResult = std::uint32_t;

inline constexpr HResult S_Ok = 0;
inline constexpr HResult S_False = 1;
inline constexpr HResult E_NotImpl = 0x80004001;
inline constexpr HResult E_NoInterface = 0x80004002;
inline constexpr HResult E_Unexpected = 0x8000FFFF;
inline constexpr HResult E_InvalidArg = 0x80070057;
inline constexpr HResult Disp_E_MemberNotFound = 0x80020003;
inline constexpr HResult Disp_E_TypeMismatch = 0x80020005;
inline constexpr HResult Disp_E_UnknownName = 0x80020006;
inline constexpr HResult Disp_E_Overflow = 0x8002000A;
inline constexpr HResult Disp_E_BadParamCount = 0x8002000E;
// The telescope's refusals: a member declines with a text.
inline constexpr HResult AscomRefusal = 0x80040401;
// Driver errors occupy 0x80040400..0x80040FFF; their low 12 bits are the
// network form's error numbers.
inline constexpr HResult AscomErrorFirst = 0x80040400;
inline constexpr HResult AscomErrorLast = 0x80040FFF;
inline constexpr int AlpacaUnspecifiedError = 0x4FF;

class ComError : public std::runtime_error {
public:
    ComError(HResult code, const std::string& text, std::string source = {})
        : std::runtime_error(text), code_(code), source_(std::move(source)) {}

    HResult Code() const { return code_; }
    const std::string& Source() const { return source_; }
    void SetSource(std::string source) { source_ = std::move(source); }

    // The network form's error number: set by the member that raised, else
    // taken from a driver error's code, else "unspecified".
    int AlpacaErrorNumber() const;
    void SetAlpacaErrorNumber(int number) { alpacaNumber_ = number; }

private:
    HResult code_;
    std::string source_;
    std::optional<int> alpacaNumber_;
};

}  // namespace zarvik::ascom
