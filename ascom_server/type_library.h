#pragma once
// The type library of the telescope server as constant tables: identities of
// the library, its interfaces, classes and enumerations, and every member of
// each interface in slot order with its kind, dispatch identifier, parameter
// names and types. The dispatch layer, the class registration and the network
// form all read these tables; nothing else describes the interfaces.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zarvik::ascom {

// Automation types a member takes or gives.
enum class TypeCode : std::uint8_t {
    None,        // no result
    Boolean,     // automation Boolean
    Integer,     // signed 32-bit
    Double,
    String,
    Date,        // automation date (days since 1899-12-30)
    Variant,
    Unknown,     // an object reference (IUnknown)
    Dispatch,    // an object reference (IDispatch)
    Enumeration, // a 32-bit enumeration of the library (see EnumName)
    Interface,   // one of the library's interfaces (see InterfaceName)
};

enum class InvokeKind : std::uint8_t { Method = 1, PropertyGet = 2, PropertyPut = 4 };

struct ParameterInfo {
    std::string_view Name;  // empty for a property put's value
    TypeCode Type;
    std::string_view TypeName;  // the enumeration's or interface's name, else empty
};

struct MemberInfo {
    std::string_view Name;
    InvokeKind Kind;
    std::int32_t DispId;
    std::span<const ParameterInfo> Parameters;
    TypeCode Result;
    std::string_view ResultTypeName;
    bool Hidden = false;
    bool DefaultMember = false;
};

struct InterfaceInfo {
    std::string_view Name;
    std::string_view Guid;
    std::string_view Documentation;
    std::span<const MemberInfo> Members;  // slot order, after the seven of IDispatch
};

struct EnumerationMember {
    std::string_view Name;
    std::int32_t Value;
};

struct EnumerationInfo {
    std::string_view Name;
    std::string_view Guid;
    std::span<const EnumerationMember> Members;
};

struct ClassInfo {
    std::string_view Name;
    std::string_view Guid;  // also the class factory's identity
    std::string_view Documentation;
    const InterfaceInfo* DefaultInterface;
    std::string_view ProgId;
};

enum class TypeKind : std::uint8_t { Interface, CoClass, Enumeration };

struct TypeEntry {
    std::string_view Name;
    TypeKind Kind;
};

inline constexpr std::string_view LibraryName = "Zarvik_ASCOM";
inline constexpr std::string_view LibraryGuid = "{8C831031-E21E-49C7-B993-709C71B6901B}";
inline constexpr std::string_view LibraryVersion = "1.0";
inline constexpr std::uint32_t LibraryLocale = 0x409;
inline constexpr std::string_view StdOleGuid = "{00020430-0000-0000-C000-000000000046}";
// Slots of IDispatch before an interface's own members.
inline constexpr int DispatchSlotCount = 7;

// DISPIDs with a fixed meaning in automation.
inline constexpr std::int32_t DispIdValue = 0;
inline constexpr std::int32_t DispIdNewEnum = -4;

extern const InterfaceInfo ITelescopeInfo;
extern const InterfaceInfo IRateInfo;
extern const InterfaceInfo IRatesInfo;
extern const InterfaceInfo ITrackingRatesColInfo;

enum class ClassIndex : std::uint8_t { Telescope = 0, Rate = 1, Rates = 2, TrackingRatesCol = 3 };
// The four classes, in the order their factories are created.
std::span<const ClassInfo> Classes();
const ClassInfo& ClassOf(ClassIndex c);
std::span<const EnumerationInfo> Enumerations();
// The fourteen types in library order.
std::span<const TypeEntry> LibraryTypes();

const InterfaceInfo* FindInterface(std::string_view name);
const EnumerationInfo* FindEnumeration(std::string_view name);

// Slot of `member` in its interface's virtual table (0-based, IDispatch's
// seven included), or -1 when it is not one of the interface's members.
int SlotOf(const InterfaceInfo& iface, const MemberInfo& member);

// Names compared without regard to case, as IDispatch does.
bool SameName(std::string_view a, std::string_view b);

// The DISPID of a member name (case ignored), if the interface has it.
std::optional<std::int32_t> DispIdOfName(const InterfaceInfo& iface, std::string_view name);
// The member of that DISPID and kind, if any.
const MemberInfo* FindMember(const InterfaceInfo& iface, std::int32_t dispId, InvokeKind kind);
// A member of that name and kind (case ignored), if any.
const MemberInfo* FindMemberByName(const InterfaceInfo& iface, std::string_view name, InvokeKind kind);

}  // namespace zarvik::ascom
