/*
 * Converts typed settings to and from the three forms kept in the platform store: 32-bit integers,
 * 8-byte doubles and texts. Reads go through fetch, and a value of unexpected type or size falls
 * back to the caller's default. Writes are either applied at once or queued in a per-thread list
 * while a SettingsTransaction is open; the outermost Commit hands the whole list to the store.
 * Reads do not look at that list, so a queued value is not seen until it has landed.
 */
#include "foundations/settings/settings_registry.h"

#include "foundations/settings/settings_report.h"
#include "platform/settings_store.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace zarvik {
namespace {

using platform::RegistryRead;
using platform::RegistryType;
using platform::RegistryValue;
using platform::RegistryWrite;
using platform::RegistryWriteResult;

// The writes held back by the open transactions of this thread.
struct PendingWrites {
    std::vector<RegistryWrite> writes;
    // Counts the transactions still open on this thread; above 0, writes are queued instead of
    // applied.
    int depth = 0;
};
thread_local PendingWrites pending;

// Missing and failed reads look the same to the callers. A failure is reported when the store
// flags it as the first, so loading a long table does not repeat the message for each value.
std::optional<RegistryValue> fetch(std::string_view section, std::string_view name) {
    RegistryRead r = platform::settingsStore()->read(SettingsKeyPath(section), name);
    switch (r.status) {
    case RegistryRead::Status::Found:
        return std::move(r.value);
    case RegistryRead::Status::Missing:
        return std::nullopt;
    case RegistryRead::Status::Failed:
        if (r.firstReport)
            ReportSettingsError("Lecture des réglages impossible, valeurs par défaut utilisées et réglages "
                                "enregistrés protégés : " + r.error);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> fetchDWord(std::string_view section, std::string_view name) {
    auto v = fetch(section, name);
    if (!v || v->type != RegistryType::DWord || v->data.size() != 4) return std::nullopt;
    // Lowest byte first: 01 02 00 00 gives 513. Each byte is widened before its shift, since
    // shifting a promoted signed int by 24 could overflow.
    return std::uint32_t{v->data[0]} | std::uint32_t{v->data[1]} << 8 | std::uint32_t{v->data[2]} << 16 |
           std::uint32_t{v->data[3]} << 24;
}

std::optional<double> fetchDouble(std::string_view section, std::string_view name) {
    auto v = fetch(section, name);
    if (!v || v->type != RegistryType::Binary || v->data.size() != 8) return std::nullopt;
    std::uint64_t bits = 0;
    // Runs from the last byte down so that byte 0 ends up lowest, the reverse of doubleValue.
    for (int i = 7; i >= 0; --i) bits = bits << 8 | v->data[static_cast<std::size_t>(i)];
    return std::bit_cast<double>(bits);
}

RegistryValue doubleValue(double d) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return RegistryValue::binary(bytes, sizeof bytes);
}

// A refused write returns normally, so the caller gets no exception although nothing was stored; a
// failed one throws.
void apply(std::vector<RegistryWrite> writes) {
    RegistryWriteResult r = platform::settingsStore()->write(writes);
    switch (r.status) {
    case RegistryWriteResult::Status::Written:
        return;
    case RegistryWriteResult::Status::Refused:
        if (r.firstReport)
            ReportSettingsError("Réglages non enregistrés : la base de réglages n'a pas pu être lue et reste "
                                "telle quelle (" + r.error + ")");
        return;
    case RegistryWriteResult::Status::Failed:
        throw ESettingsWrite(r.error);
    }
}

}  // namespace

// Nothing is inserted between the parts, so Section must bring its own leading backslash.
std::string SettingsKeyPath(std::string_view Section) {
    std::string key(SettingsRootKey);
    key.append(Section);
    return key;
}

void ReadRegistryInteger(std::string_view Section, std::string_view Name, std::int32_t& Value, std::int32_t Default) {
    auto v = fetchDWord(Section, Name);
    Value = v ? static_cast<std::int32_t>(*v) : Default;
}

void ReadRegistryByte(std::string_view Section, std::string_view Name, std::uint8_t& Value, std::uint8_t Default) {
    auto v = fetchDWord(Section, Name);
    Value = v ? static_cast<std::uint8_t>(*v) : Default;
}

void ReadRegistryWord(std::string_view Section, std::string_view Name, std::uint16_t& Value, std::uint16_t Default) {
    auto v = fetchDWord(Section, Name);
    Value = v ? static_cast<std::uint16_t>(*v) : Default;
}

// Keeps the low 16 bits as a signed number: a stored 65535 reads as -1.
void ReadRegistrySmallInt(std::string_view Section, std::string_view Name, std::int16_t& Value, std::int16_t Default) {
    auto v = fetchDWord(Section, Name);
    Value = v ? static_cast<std::int16_t>(*v) : Default;
}

void ReadRegistryCardinal(std::string_view Section, std::string_view Name, std::uint32_t& Value,
                          std::uint32_t Default) {
    auto v = fetchDWord(Section, Name);
    Value = v ? *v : Default;
}

void ReadRegistryInt64(std::string_view Section, std::string_view Name, std::int64_t& Value, std::uint32_t Default) {
    auto v = fetchDWord(Section, Name);
    Value = v ? std::int64_t{static_cast<std::int32_t>(*v)} : std::int64_t{Default};
}

void ReadRegistryFloat(std::string_view Section, std::string_view Name, double& Value, double Default) {
    auto v = fetchDouble(Section, Name);
    Value = v ? *v : Default;
}

// Infinities and NaN pass through because float can hold them; a finite 1e39 is too large and
// leaves the default in place.
void ReadRegistrySingle(std::string_view Section, std::string_view Name, float& Value, float Default) {
    double wide = Default;
    if (auto v = fetchDouble(Section, Name)) {
        // Narrowing a finite double beyond the float range would invent an infinity.
        if (!std::isfinite(*v) || std::fabs(*v) <= std::numeric_limits<float>::max()) wide = *v;
    }
    Value = static_cast<float>(wide);
}

void ReadRegistryString(std::string_view Section, std::string_view Name, std::string& Value,
                        std::string_view Default) {
    auto v = fetch(Section, Name);
    if (!v || (v->type != RegistryType::String && v->type != RegistryType::ExpandString) || v->data.empty()) {
        Value = Default;
        return;
    }
    const auto* chars = reinterpret_cast<const char*>(v->data.data());
    // Stops at the first zero byte or at the end of the data, so the stored text need not be
    // terminated.
    Value.assign(chars, strnlen(chars, v->data.size()));
}

void ReadRegistryBool(std::string_view Section, std::string_view Name, bool& Value, bool Default) {
    auto v = fetchDWord(Section, Name);
    Value = v ? *v != 0 : Default;
}

void WriteRegisteryValue(std::string_view Section, std::string_view Name, const SettingsVariant& Value) {
    // Owns copies of the key and name, since a queued write outlives the caller's string views.
    RegistryWrite w{SettingsKeyPath(Section), std::string(Name), {}};
    const auto& held = Value.Value();
    switch (Value.VarType()) {
    case SettingsVariant::varSmallint:
    case SettingsVariant::varInteger:
    case SettingsVariant::varShortInt:
    case SettingsVariant::varByte:
    case SettingsVariant::varWord:
    case SettingsVariant::varLongWord:
    case SettingsVariant::varInt64:
        // Every integer becomes a 32-bit value; a 64-bit one keeps its low half.
        w.value = RegistryValue::dword(static_cast<std::uint32_t>(std::get<std::int64_t>(held)));
        break;
    case SettingsVariant::varSingle:
    case SettingsVariant::varDouble:
    case SettingsVariant::varDate:
        w.value = doubleValue(std::get<double>(held));
        break;
    case SettingsVariant::varBoolean:
        w.value = RegistryValue::dword(std::get<bool>(held) ? 1 : 0);
        break;
    case SettingsVariant::varString:
    case SettingsVariant::varUString:
        w.value = RegistryValue::text(std::get<std::string>(held));
        break;
    default: {
        char text[96];
        std::snprintf(text, sizeof text, "WriteRegisteryValue : type non implementé -> %d", Value.VarType());
        throw ESettingsWrite(text);
    }
    }
    if (pending.depth > 0) {
        pending.writes.push_back(std::move(w));
        return;
    }
    std::vector<RegistryWrite> one;
    one.push_back(std::move(w));
    apply(std::move(one));
}

// Both members are read before the depth goes up: mark_ remembers where this transaction's writes
// begin, and outermost_ is true when no other was open.
SettingsTransaction::SettingsTransaction() : mark_(pending.writes.size()), outermost_(pending.depth == 0) {
    ++pending.depth;
}

SettingsTransaction::~SettingsTransaction() {
    if (!done_) {
        // Cuts the list back to its length at construction: with 3 writes queued outside and 2
        // added here, the 3 remain. This relies on nested transactions ending in reverse order of
        // opening.
        pending.writes.resize(mark_);
        --pending.depth;
    }
}

void SettingsTransaction::Commit() {
    if (done_) return;
    // Set before the store is called, so if apply throws the destructor does not lower the depth a
    // second time.
    done_ = true;
    --pending.depth;
    // An inner commit leaves its writes in the list, where the enclosing transaction can still
    // drop them.
    if (!outermost_) return;
    std::vector<RegistryWrite> writes;
    // Empties the shared list before applying, so a failed write leaves nothing behind for the
    // next transaction.
    writes.swap(pending.writes);
    apply(std::move(writes));
}

}  // namespace zarvik
