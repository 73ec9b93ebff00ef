#pragma once
// Settings sections described as tables: each stored value is one row naming
// its section, its value name, the field it loads into and saves from, and its
// default. The load and the save of a section walk the same rows, so a value
// is named once and can't be read under one name and written under another.
//
// The kind stored follows the field's type, as the typed readers and the
// writer of settings_registry.h do (double: 8-byte float, std::int32_t:
// integer, std::string: text ...). Rows point at fields of a working copy the
// caller owns; a table lives no longer than that copy.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace zarvik {

enum class SettingKind : std::uint8_t {
    Float,      // double
    Single,     // float, stored as a double
    Text,
    Bool,
    Byte,
    Word,
    SmallInt,
    Integer,
    Cardinal,
    Int64,      // stored in 32 bits
    Enumeration,  // stored as a byte, or as a 32-bit integer (EnumStorage)
    DateTime,   // a double, stored as a date
};

// How wide a stored enumeration is written; either is read back.
enum class EnumStorage : std::uint8_t { Byte, Integer };

// Which of the load and the save use a row: a few values are written by other
// routines (the park position) or written only for a person reading the store
// (the "friendly" texts).
enum class SettingUse : std::uint8_t { LoadAndSave, LoadOnly, SaveOnly };

// What a stored enumeration beyond its last value gives on loading.
enum class EnumOutOfRange : std::uint8_t {
    Cast,          // taken as stored
    KeepPrevious,  // the field keeps what it held
    Default,       // the default, with a line in the error log
};

// Name and kind of a row, for tests and reports.
struct SettingDescription {
    std::string section;
    std::string name;
    SettingKind kind;
    SettingUse use;
};

class SettingRow {
public:
    SettingRow(std::string section, std::string name, double& field, double def, SettingUse use = SettingUse::LoadAndSave);
    SettingRow(std::string section, std::string name, float& field, float def, SettingUse use = SettingUse::LoadAndSave);
    SettingRow(std::string section, std::string name, std::string& field, std::string def,
               SettingUse use = SettingUse::LoadAndSave);
    SettingRow(std::string section, std::string name, bool& field, bool def, SettingUse use = SettingUse::LoadAndSave);
    SettingRow(std::string section, std::string name, std::uint8_t& field, std::uint8_t def,
               SettingUse use = SettingUse::LoadAndSave);
    SettingRow(std::string section, std::string name, std::uint16_t& field, std::uint16_t def,
               SettingUse use = SettingUse::LoadAndSave);
    SettingRow(std::string section, std::string name, std::int16_t& field, std::int16_t def,
               SettingUse use = SettingUse::LoadAndSave);
    SettingRow(std::string section, std::string name, std::int32_t& field, std::int32_t def,
               SettingUse use = SettingUse::LoadAndSave);
    SettingRow(std::string section, std::string name, std::uint32_t& field, std::uint32_t def,
               SettingUse use = SettingUse::LoadAndSave);
    // 64-bit values keep 32 bits in the store; the default is a 32-bit value.
    SettingRow(std::string section, std::string name, std::int64_t& field, std::uint32_t def,
               SettingUse use = SettingUse::LoadAndSave);

    // An enumeration (or a small code) stored as a byte; `last` is its highest
    // valid value. The default is read when the row is loaded, so it may
    // depend on rows loaded before it.
    // A date-time (days since 1899-12-30), read as a double.
    static SettingRow DateTime(std::string section, std::string name, double& field, double def,
                               SettingUse use = SettingUse::LoadAndSave);

    template <typename E>
    static SettingRow Enumeration(std::string section, std::string name, E& field, std::function<E()> def, int last,
                                  EnumOutOfRange outOfRange, SettingUse use = SettingUse::LoadAndSave,
                                  EnumStorage storage = EnumStorage::Byte) {
        static_assert(std::is_enum_v<E> || std::is_same_v<E, std::uint8_t>);
        EnumSlot slot;
        slot.field = &field;
        slot.get = [](const void* f) { return static_cast<std::uint8_t>(*static_cast<const E*>(f)); };
        slot.set = [](void* f, std::uint8_t v) { *static_cast<E*>(f) = static_cast<E>(v); };
        slot.def = [d = std::move(def)] { return static_cast<std::uint8_t>(d()); };
        slot.last = last;
        slot.outOfRange = outOfRange;
        slot.storage = storage;
        return SettingRow(std::move(section), std::move(name), SettingKind::Enumeration, use, std::move(slot));
    }
    template <typename E>
    static SettingRow Enumeration(std::string section, std::string name, E& field, E def, int last,
                                  EnumOutOfRange outOfRange, SettingUse use = SettingUse::LoadAndSave,
                                  EnumStorage storage = EnumStorage::Byte) {
        return Enumeration<E>(std::move(section), std::move(name), field, std::function<E()>([def] { return def; }),
                              last, outOfRange, use, storage);
    }

    // A text computed from other fields at save time, never loaded.
    static SettingRow SavedText(std::string section, std::string name, std::function<std::string()> text);

    void Load() const;
    void Save() const;

    const std::string& Section() const { return section_; }
    const std::string& Name() const { return name_; }
    SettingKind Kind() const { return kind_; }
    SettingUse Use() const { return use_; }
    SettingDescription Description() const { return {section_, name_, kind_, use_}; }

private:
    template <typename T, typename D = T>
    struct Slot {
        T* field;
        D def;
    };
    struct EnumSlot {
        void* field = nullptr;
        std::uint8_t (*get)(const void*) = nullptr;
        void (*set)(void*, std::uint8_t) = nullptr;
        std::function<std::uint8_t()> def;
        int last = 0;
        EnumOutOfRange outOfRange = EnumOutOfRange::Cast;
        EnumStorage storage = EnumStorage::Byte;
    };
    struct DateSlot {
        double* field;
        double def;
    };
    struct TextSlot {
        std::function<std::string()> text;
    };
    using AnySlot = std::variant<Slot<double>, Slot<float>, Slot<std::string>, Slot<bool>, Slot<std::uint8_t>,
                                 Slot<std::uint16_t>, Slot<std::int16_t>, Slot<std::int32_t>, Slot<std::uint32_t>,
                                 Slot<std::int64_t, std::uint32_t>, EnumSlot, TextSlot, DateSlot>;

    SettingRow(std::string section, std::string name, SettingKind kind, SettingUse use, AnySlot slot);

    std::string section_;
    std::string name_;
    SettingKind kind_;
    SettingUse use_;
    AnySlot slot_;
};

// Loads the rows used by the load, in table order (a default may depend on a
// row before it).
void LoadSettingRows(std::span<const SettingRow> rows);
// Writes the rows used by the save, in table order; the caller holds the
// transaction that makes them land together.
void SaveSettingRows(std::span<const SettingRow> rows);
std::vector<SettingDescription> DescribeSettingRows(std::span<const SettingRow> rows);

}  // namespace zarvik
