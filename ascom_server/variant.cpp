/*
 * Implements the conversions of automation values, the count of live COM objects and the mapping
 * of errors to Alpaca numbers. A Variant pairs type_ with value_, and the two must agree, because
 * the conversions switch on type_ and then take the matching alternative out of value_. A type
 * that a conversion does not accept ends in Mismatch, which throws ComError.
 */
#include "ascom_server/variant.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

#include "ascom_server/com_error.h"
#include "platform/ranked_mutex.h"

namespace zarvik::ascom {
namespace {

std::atomic<int> liveObjects{0};
platform::TRankedMutex handlerLock{platform::lock_rank::ServerLastRelease};
std::function<void()> lastReleaseHandler;

[[noreturn]] void Mismatch() { throw ComError(Disp_E_TypeMismatch, "Type incompatible"); }

// A text read as a number with "." as the decimal separator, the whole text used.
double ParseNumber(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    // std::from_chars accepts a minus sign but no plus.
    if (b < e && text[b] == '+') ++b;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + b, text.data() + e, value);
    // Leftover text fails, so "1,5" stops at the comma and is refused; a number too large for a
    // double is also reported as a type mismatch.
    if (b == e || ec != std::errc() || ptr != text.data() + e) Mismatch();
    return value;
}

// The text b must already be lower case, as only a is folded.
bool EqualsNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return i == a.size() && !b[i];
}

std::int32_t RoundToInt32(double v) {
    // Automation rounds half to even and refuses what does not fit.
    if (!std::isfinite(v)) throw ComError(Disp_E_Overflow, "Dépassement de capacité");
    const double r = std::nearbyint(v);
    // Testing after rounding lets 2147483647.4 through but not 2147483647.5, and it must precede
    // the cast, which is undefined for values out of range.
    if (r < -2147483648.0 || r > 2147483647.0) throw ComError(Disp_E_Overflow, "Dépassement de capacité");
    return static_cast<std::int32_t>(r);
}

}  // namespace

ComObject::ComObject() { liveObjects.fetch_add(1); }

ComObject::~ComObject() {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last object.
    if (liveObjects.fetch_sub(1) == 1) {
        std::function<void()> handler;
        {
            std::lock_guard lock(handlerLock);
            handler = lastReleaseHandler;
        }
        // Runs on a copy with the lock released, so the handler can itself call
        // SetLastReleaseHandler without deadlock.
        if (handler) handler();
    }
}

int LiveObjectCount() { return liveObjects.load(); }

// A handler set while the count is already zero waits for the next drop to zero.
void SetLastReleaseHandler(std::function<void()> handler) {
    std::lock_guard lock(handlerLock);
    lastReleaseHandler = std::move(handler);
}

Variant Variant::Object(std::shared_ptr<ComObject> object) {
    Variant v;
    // A null reference stays an object value, so ToObject returns null for it and does not throw.
    if (!object) {
        v.type_ = VarType::Dispatch;
        v.value_ = std::shared_ptr<ComObject>();
        return v;
    }
    // The type must be read before the move empties object.
    v.type_ = object->AnswersDispatch() ? VarType::Dispatch : VarType::Unknown;
    v.value_ = std::move(object);
    return v;
}

std::int32_t Variant::ToInt32() const {
    switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Integer: return std::get<std::int32_t>(value_);
    case VarType::Double:
    case VarType::Date: return RoundToInt32(std::get<double>(value_));
    // Automation's True is -1, with all bits set.
    case VarType::Boolean: return std::get<bool>(value_) ? -1 : 0;
    case VarType::String: return RoundToInt32(ParseNumber(std::get<std::string>(value_)));
    default: Mismatch();
    }
}

double Variant::ToDouble() const {
    switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Integer: return std::get<std::int32_t>(value_);
    case VarType::Double:
    case VarType::Date: return std::get<double>(value_);
    case VarType::Boolean: return std::get<bool>(value_) ? -1.0 : 0.0;
    case VarType::String: return ParseNumber(std::get<std::string>(value_));
    default: Mismatch();
    }
}

bool Variant::ToBool() const {
    switch (type_) {
    case VarType::Empty: return false;
    case VarType::Integer: return std::get<std::int32_t>(value_) != 0;
    case VarType::Double:
    case VarType::Date: return std::get<double>(value_) != 0;
    case VarType::Boolean: return std::get<bool>(value_);
    case VarType::String: {
        const std::string& s = std::get<std::string>(value_);
        if (EqualsNoCase(s, "true")) return true;
        if (EqualsNoCase(s, "false")) return false;
        return ParseNumber(s) != 0;
    }
    default: Mismatch();
    }
}

std::string Variant::ToString() const {
    switch (type_) {
    case VarType::Empty: return {};
    case VarType::Integer: return std::to_string(std::get<std::int32_t>(value_));
    case VarType::Double:
    case VarType::Date: {
        char buf[32];
        // Fifteen digits hide binary rounding: 0.1 + 0.2 prints as 0.3.
        std::snprintf(buf, sizeof buf, "%.15g", std::get<double>(value_));
        return buf;
    }
    case VarType::Boolean: return std::get<bool>(value_) ? "True" : "False";
    case VarType::String: return std::get<std::string>(value_);
    default: Mismatch();
    }
}

double Variant::ToDate() const {
    switch (type_) {
    case VarType::Integer:
    case VarType::Double:
    case VarType::Date: return ToDouble();
    default: Mismatch();
    }
}

std::shared_ptr<ComObject> Variant::ToObject() const {
    if (type_ == VarType::Dispatch || type_ == VarType::Unknown) return std::get<std::shared_ptr<ComObject>>(value_);
    Mismatch();
}

// The reference stays valid only while something still shares the array.
const std::vector<Variant>& Variant::ToArray() const {
    if (type_ != VarType::Array) Mismatch();
    return *std::get<std::shared_ptr<const std::vector<Variant>>>(value_);
}

bool Variant::operator==(const Variant& other) const {
    if (type_ != other.type_) return false;
    // Compares the elements, where value_ would compare only the two pointers.
    if (type_ == VarType::Array) return ToArray() == other.ToArray();
    return value_ == other.value_;
}

// An explicit number wins; otherwise a code in the ASCOM range loses its 0x80040000 base, so
// 0x80040407 gives 0x407 = 1031.
int ComError::AlpacaErrorNumber() const {
    if (alpacaNumber_) return *alpacaNumber_;
    if (code_ >= AscomErrorFirst && code_ <= AscomErrorLast) return static_cast<int>(code_ - 0x80040000u);
    return AlpacaUnspecifiedError;
}

}  // namespace zarvik::ascom
