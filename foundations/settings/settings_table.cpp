/*
 * Moves values between program fields and the settings store, one table row at a time. Each row
 * holds a section, a name and a variant slot that keeps a pointer to the field, or for a computed
 * text the function that produces it. Load and Save visit that slot, and its type alone decides
 * which registry reader or writer runs. The functions at the end walk a table in order and filter
 * rows by their use, while calling Load or Save on a row directly skips that filter.
 */
#include "foundations/settings/settings_table.h"

#include "foundations/settings/settings_registry.h"
#include "foundations/settings/settings_report.h"

namespace zarvik {
namespace {

// Merges several lambdas into one callable, so std::visit picks the lambda whose parameter type
// matches the slot held. The using line is needed because call operators inherited from different
// bases would otherwise be ambiguous.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// The other constructors and the factories end here. Nothing checks that kind and slot agree: kind
// is only reported, while the slot drives reading and writing, so a new row type must set both.
SettingRow::SettingRow(std::string section, std::string name, SettingKind kind, SettingUse use, AnySlot slot)
    : section_(std::move(section)), name_(std::move(name)), kind_(kind), use_(use), slot_(std::move(slot)) {}

// The field binds by non-const reference, so its exact type selects the overload and a literal
// default such as 0 simply converts. The default is evaluated when the row is built, not when it
// is loaded.
SettingRow::SettingRow(std::string section, std::string name, double& field, double def, SettingUse use)
    : SettingRow(std::move(section), std::move(name), SettingKind::Float, use, Slot<double>{&field, def}) {}
SettingRow::SettingRow(std::string section, std::string name, float& field, float def, SettingUse use)
    : SettingRow(std::move(section), std::move(name), SettingKind::Single, use, Slot<float>{&field, def}) {}
SettingRow::SettingRow(std::string section, std::string name, std::string& field, std::string def, SettingUse use)
    : SettingRow(std::move(section), std::move(name), SettingKind::Text, use,
                 Slot<std::string>{&field, std::move(def)}) {}
SettingRow::SettingRow(std::string section, std::string name, bool& field, bool def, SettingUse use)
    : SettingRow(std::move(section), std::move(name), SettingKind::Bool, use, Slot<bool>{&field, def}) {}
SettingRow::SettingRow(std::string section, std::string name, std::uint8_t& field, std::uint8_t def, SettingUse use)
    : SettingRow(std::move(section), std::move(name), SettingKind::Byte, use, Slot<std::uint8_t>{&field, def}) {}
SettingRow::SettingRow(std::string section, std::string name, std::uint16_t& field, std::uint16_t def,
                       SettingUse use)
    : SettingRow(std::move(section), std::move(name), SettingKind::Word, use, Slot<std::uint16_t>{&field, def}) {}
SettingRow::SettingRow(std::string section, std::string name, std::int16_t& field, std::int16_t def, SettingUse use)
    : SettingRow(std::move(section), std::move(name), SettingKind::SmallInt, use, Slot<std::int16_t>{&field, def}) {}
SettingRow::SettingRow(std::string section, std::string name, std::int32_t& field, std::int32_t def, SettingUse use)
    : SettingRow(std::move(section), std::move(name), SettingKind::Integer, use, Slot<std::int32_t>{&field, def}) {}
SettingRow::SettingRow(std::string section, std::string name, std::uint32_t& field, std::uint32_t def,
                       SettingUse use)
    : SettingRow(std::move(section), std::move(name), SettingKind::Cardinal, use, Slot<std::uint32_t>{&field, def}) {}
// The default has its own type here, which gives this slot a separate place in the variant and its
// own reader in Load.
SettingRow::SettingRow(std::string section, std::string name, std::int64_t& field, std::uint32_t def, SettingUse use)
    : SettingRow(std::move(section), std::move(name), SettingKind::Int64, use,
                 Slot<std::int64_t, std::uint32_t>{&field, def}) {}

// A named factory, since the constructor taking a double already means a plain float. DateSlot has
// the same members as Slot<double> but is a distinct type, which is how Save knows to write a
// date.
SettingRow SettingRow::DateTime(std::string section, std::string name, double& field, double def, SettingUse use) {
    return SettingRow(std::move(section), std::move(name), SettingKind::DateTime, use, DateSlot{&field, def});
}

// The function runs at each save, so it sees the fields as they are then; whatever it captures by
// reference must outlive the row.
SettingRow SettingRow::SavedText(std::string section, std::string name, std::function<std::string()> text) {
    return SettingRow(std::move(section), std::move(name), SettingKind::Text, SettingUse::SaveOnly,
                      TextSlot{std::move(text)});
}

void SettingRow::Load() const {
    const std::string& s = section_;
    const std::string& n = name_;
    std::visit(Overloaded{
                   [&](const Slot<double>& x) { ReadRegistryFloat(s, n, *x.field, x.def); },
                   [&](const Slot<float>& x) { ReadRegistrySingle(s, n, *x.field, x.def); },
                   [&](const Slot<std::string>& x) { ReadRegistryString(s, n, *x.field, x.def); },
                   [&](const Slot<bool>& x) { ReadRegistryBool(s, n, *x.field, x.def); },
                   [&](const Slot<std::uint8_t>& x) { ReadRegistryByte(s, n, *x.field, x.def); },
                   [&](const Slot<std::uint16_t>& x) { ReadRegistryWord(s, n, *x.field, x.def); },
                   [&](const Slot<std::int16_t>& x) { ReadRegistrySmallInt(s, n, *x.field, x.def); },
                   [&](const Slot<std::int32_t>& x) { ReadRegistryInteger(s, n, *x.field, x.def); },
                   [&](const Slot<std::uint32_t>& x) { ReadRegistryCardinal(s, n, *x.field, x.def); },
                   [&](const Slot<std::int64_t, std::uint32_t>& x) { ReadRegistryInt64(s, n, *x.field, x.def); },
                   [&](const EnumSlot& x) {
                       // Evaluated once, at this point in the walk, so it sees fields that earlier
                       // rows have just loaded.
                       const std::uint8_t def = x.def();
                       // Read into a local first, so an out-of-range value never reaches the field
                       // before the check.
                       std::uint8_t v = 0;
                       ReadRegistryByte(s, n, v, def);
                       // With last = 2, a stored 2 is set normally. A stored 3 is set as it stands
                       // under Cast, replaced by the default under Default, and under KeepPrevious
                       // matches neither branch, leaving the field alone.
                       if (v <= x.last || x.outOfRange == EnumOutOfRange::Cast) {
                           x.set(x.field, v);
                       } else if (x.outOfRange == EnumOutOfRange::Default) {
                           // A value beyond the enumeration would index tables of its users.
                           x.set(x.field, def);
                           ReportSettingsError("Réglage invalide " + s + " " + n + " = " + std::to_string(v) +
                                               ", valeur par défaut utilisée : " + std::to_string(def));
                       }
                   },
                   [&](const TextSlot&) {},
                   [&](const DateSlot& x) { ReadRegistryFloat(s, n, *x.field, x.def); },
               },
               slot_);
}

void SettingRow::Save() const {
    // The generic lambda at the end serves the plain slots, where the field's type selects the
    // writer. The exact matches above it win over the template; without the DateSlot one, a date
    // would silently be written as an ordinary double.
    std::visit(Overloaded{
                   [&](const EnumSlot& x) {
                       // Only the written width differs: Load reads both forms through the byte
                       // reader.
                       if (x.storage == EnumStorage::Integer)
                           WriteRegisteryValue(section_, name_, static_cast<std::int32_t>(x.get(x.field)));
                       else
                           WriteRegisteryValue(section_, name_, x.get(x.field));
                   },
                   [&](const DateSlot& x) { WriteRegisteryValue(section_, name_, SettingsVariant::DateTime(*x.field)); },
                   [&](const TextSlot& x) { WriteRegisteryValue(section_, name_, x.text()); },
                   [&](const auto& x) { WriteRegisteryValue(section_, name_, *x.field); },
               },
               slot_);
}

void LoadSettingRows(std::span<const SettingRow> rows) {
    // Skipped rows leave their field untouched, as with the home position's date, which is only
    // saved.
    for (const SettingRow& row : rows)
        if (row.Use() != SettingUse::SaveOnly) row.Load();
}

void SaveSettingRows(std::span<const SettingRow> rows) {
    // A row's use is fixed when it is built, so a table that chooses it from data, as the home
    // position's does from the Valid flags, must be built after that data is filled in.
    for (const SettingRow& row : rows)
        if (row.Use() != SettingUse::LoadOnly) row.Save();
}

// Lists every row whatever its use, without touching the store or the fields. The strings are
// copied, so the result may outlive the table.
std::vector<SettingDescription> DescribeSettingRows(std::span<const SettingRow> rows) {
    std::vector<SettingDescription> out;
    out.reserve(rows.size());
    for (const SettingRow& row : rows) out.push_back(row.Description());
    return out;
}

}  // namespace zarvik
