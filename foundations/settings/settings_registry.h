#pragma once
// Typed access to the settings store, in the registry's terms: a section is
// a key below "Software\Zarvik_ASTRO", values are read with a caller-given
// default and written by the kind of the value handed over.
//
// Readers never fail and never create anything: a missing key or value, a
// value of another type or size, or a store that cannot be read gives the
// default (the last is logged once, with its cause).
//
// Writes made while a SettingsTransaction is open on the calling thread are
// held back and land together when it commits; other writes land one by one.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace zarvik {

inline constexpr std::string_view SettingsRootKey = "Software\\Zarvik_ASTRO";

// The full key of a section ("\General\" -> "Software\Zarvik_ASTRO\General\").
std::string SettingsKeyPath(std::string_view Section);

void ReadRegistryInteger(std::string_view Section, std::string_view Name, std::int32_t& Value, std::int32_t Default);
// The result keeps the low 8 bits of the stored integer.
void ReadRegistryByte(std::string_view Section, std::string_view Name, std::uint8_t& Value, std::uint8_t Default);
// The result keeps the low 16 bits of the stored integer.
void ReadRegistryWord(std::string_view Section, std::string_view Name, std::uint16_t& Value, std::uint16_t Default);
void ReadRegistrySmallInt(std::string_view Section, std::string_view Name, std::int16_t& Value, std::int16_t Default);
void ReadRegistryCardinal(std::string_view Section, std::string_view Name, std::uint32_t& Value, std::uint32_t Default);
// 64-bit values are stored in 32 bits: the stored integer is sign-extended,
// the default (a 32-bit value) zero-extended.
void ReadRegistryInt64(std::string_view Section, std::string_view Name, std::int64_t& Value, std::uint32_t Default);
void ReadRegistryFloat(std::string_view Section, std::string_view Name, double& Value, double Default);
// Stored as a double; a finite value beyond the float range gives the default.
void ReadRegistrySingle(std::string_view Section, std::string_view Name, float& Value, float Default);
// A value without data gives the default; a stored empty text reads as empty.
void ReadRegistryString(std::string_view Section, std::string_view Name, std::string& Value, std::string_view Default);
// True for any non-zero stored integer.
void ReadRegistryBool(std::string_view Section, std::string_view Name, bool& Value, bool Default);

// A value handed to the writer, with the type code that decides how it is
// stored: 2, 3, 16 to 20 integers (a 64-bit one keeps its low 32 bits), 4, 5
// and 7 floats and date-times (8-byte doubles), 11 Boolean, 256 and 258 texts.
class SettingsVariant {
public:
    enum : std::uint16_t {
        varSmallint = 2, varInteger = 3, varSingle = 4, varDouble = 5, varCurrency = 6, varDate = 7,
        varOleStr = 8, varBoolean = 11, varShortInt = 16, varByte = 17, varWord = 18, varLongWord = 19,
        varInt64 = 20, varString = 256, varUString = 258,
    };

    SettingsVariant(std::int16_t v) : type_(varSmallint), value_(std::int64_t{v}) {}
    SettingsVariant(std::int32_t v) : type_(varInteger), value_(std::int64_t{v}) {}
    SettingsVariant(std::int8_t v) : type_(varShortInt), value_(std::int64_t{v}) {}
    SettingsVariant(std::uint8_t v) : type_(varByte), value_(std::int64_t{v}) {}
    SettingsVariant(std::uint16_t v) : type_(varWord), value_(std::int64_t{v}) {}
    SettingsVariant(std::uint32_t v) : type_(varLongWord), value_(std::int64_t{v}) {}
    SettingsVariant(std::int64_t v) : type_(varInt64), value_(v) {}
    SettingsVariant(float v) : type_(varSingle), value_(double{v}) {}
    SettingsVariant(double v) : type_(varDouble), value_(v) {}
    SettingsVariant(bool v) : type_(varBoolean), value_(v) {}
    SettingsVariant(std::string v) : type_(varUString), value_(std::move(v)) {}
    SettingsVariant(const char* v) : type_(varUString), value_(std::string(v)) {}
    SettingsVariant(std::string_view v) : type_(varUString), value_(std::string(v)) {}

    static SettingsVariant DateTime(double v) { return SettingsVariant(Typed{}, varDate, v); }
    static SettingsVariant AnsiText(std::string v) { return SettingsVariant(Typed{}, varString, std::move(v)); }
    // A value of any other kind (currency, OLE string ...): the writer refuses it.
    static SettingsVariant OfType(std::uint16_t typeCode) { return SettingsVariant(Typed{}, typeCode, std::int64_t{0}); }

    std::uint16_t VarType() const { return type_; }
    const std::variant<std::int64_t, double, bool, std::string>& Value() const { return value_; }

private:
    struct Typed {};
    template <typename T>
    SettingsVariant(Typed, std::uint16_t type, T v) : type_(type), value_(std::in_place_type<T>, std::move(v)) {}

    std::uint16_t type_;
    std::variant<std::int64_t, double, bool, std::string> value_;
};

// Raised by the writer: a value of a kind it does not store, or a store that
// failed to write (disk full, damaged file ...). Nothing of the failed write lands.
class ESettingsWrite : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Creates the section when missing. A store that could not be read refuses
// every write (logged once) so a load's defaults never replace stored values.
void WriteRegisteryValue(std::string_view Section, std::string_view Name, const SettingsVariant& Value);

// Groups the calling thread's writes into one store transaction: all of them
// land when the outermost transaction commits, none if it is destroyed first.
// A nested transaction joins the one around it; destroyed uncommitted, it
// drops only its own writes.
class SettingsTransaction {
public:
    SettingsTransaction();
    ~SettingsTransaction();
    SettingsTransaction(const SettingsTransaction&) = delete;
    SettingsTransaction& operator=(const SettingsTransaction&) = delete;

    // Raises ESettingsWrite when the store fails the write.
    void Commit();

private:
    std::size_t mark_;
    bool outermost_;
    bool done_ = false;
};

}  // namespace zarvik
