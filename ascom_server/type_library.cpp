/*
 * Holds the constant tables that describe the server's interfaces, classes and enumerations, and
 * the lookups over them. The tables nest by reference: a ClassInfo points to its InterfaceInfo,
 * whose span covers MemberInfo rows, whose spans in turn cover parameter arrays. A late-bound call
 * can be resolved in two steps, DispIdOfName turning a name into a DISPID and FindMember turning
 * that DISPID and a kind into a row. The tables are constant, so the lookups need no lock.
 */
#include "ascom_server/type_library.h"

#include <array>

namespace zarvik::ascom {
namespace {

// ITelescope, in slot order. DISPIDs 47 and 49 are not used.
constexpr ParameterInfo kAxisRatesParams[] = {{"Axis", TypeCode::Enumeration, "TelescopeAxes"}};
// These arrays need static storage, because a MemberInfo keeps only a span over its parameters and
// copies nothing.
constexpr ParameterInfo kCanMoveAxisParams[] = {{"Axe", TypeCode::Enumeration, "TelescopeAxes"}};
constexpr ParameterInfo kDestinationSideOfPierParams[] = {{"AD", TypeCode::Double, ""}, {"DEC", TypeCode::Double, ""}};
constexpr ParameterInfo kMoveAxisParams[] = {{"Axe", TypeCode::Enumeration, "TelescopeAxes"}, {"Rate", TypeCode::Double, ""}};
constexpr ParameterInfo kPulseGuideParams[] = {{"Direction", TypeCode::Enumeration, "GuideDirections"}, {"Duration", TypeCode::Integer, ""}};
constexpr ParameterInfo kSlewToCoordinatesParams[] = {{"RightAscension", TypeCode::Double, ""}, {"Declination", TypeCode::Double, ""}};
constexpr ParameterInfo kSlewToCoordinatesAsyncParams[] = {{"RightAscension", TypeCode::Double, ""}, {"Declination", TypeCode::Double, ""}};
constexpr ParameterInfo kSyncToCoordinatesParams[] = {{"RightAscension", TypeCode::Double, ""}, {"Declination", TypeCode::Double, ""}};
// The arrays from here to kConnectedPutParams describe the value of a property put. The type must
// be the one the matching get returns, so DoesRefraction takes a Boolean because its get gives
// one.
constexpr ParameterInfo kDeclinationRatePutParams[] = {{"", TypeCode::Double, ""}};
constexpr ParameterInfo kDoesRefractionPutParams[] = {{"", TypeCode::Boolean, ""}};
constexpr ParameterInfo kGuideRateDeclinationPutParams[] = {{"", TypeCode::Double, ""}};
constexpr ParameterInfo kGuideRateRightAscensionPutParams[] = {{"", TypeCode::Double, ""}};
constexpr ParameterInfo kRightAscensionRatePutParams[] = {{"", TypeCode::Double, ""}};
constexpr ParameterInfo kSideOfPierPutParams[] = {{"", TypeCode::Integer, ""}};
constexpr ParameterInfo kSiteElevationPutParams[] = {{"", TypeCode::Double, ""}};
constexpr ParameterInfo kSiteLatitudePutParams[] = {{"", TypeCode::Double, ""}};
constexpr ParameterInfo kSiteLongitudePutParams[] = {{"", TypeCode::Double, ""}};
constexpr ParameterInfo kSlewSettleTimePutParams[] = {{"", TypeCode::Integer, ""}};
constexpr ParameterInfo kTargetDeclinationPutParams[] = {{"", TypeCode::Double, ""}};
constexpr ParameterInfo kTargetRightAscensionPutParams[] = {{"", TypeCode::Double, ""}};
constexpr ParameterInfo kTrackingPutParams[] = {{"", TypeCode::Boolean, ""}};
constexpr ParameterInfo kTrackingRatePutParams[] = {{"", TypeCode::Integer, ""}};
constexpr ParameterInfo kUTCDatePutParams[] = {{"", TypeCode::Date, ""}};
constexpr ParameterInfo kConnectedPutParams[] = {{"", TypeCode::Boolean, ""}};

// Row position fixes the slot: AbortSlew at index 0 is slot 7, and a row inserted in the middle
// moves each later slot. A property that can be written has two rows, get first and put next, with
// one DISPID but two slots; DeclinationRate has DISPID 50 and slots 54 and 55. A slot therefore
// cannot be worked out from a DISPID. Empty braces in the fourth field mean no parameters.
constexpr MemberInfo kTelescopeMembers[] = {
    {"AbortSlew", InvokeKind::Method, 1, {}, TypeCode::None, ""},
    {"AxisRates", InvokeKind::Method, 2, kAxisRatesParams, TypeCode::Interface, "IRates"},
    {"CanMoveAxis", InvokeKind::Method, 3, kCanMoveAxisParams, TypeCode::Variant, ""},
    {"CommandBlind", InvokeKind::Method, 4, {}, TypeCode::None, ""},
    {"CommandBool", InvokeKind::Method, 5, {}, TypeCode::None, ""},
    {"CommandString", InvokeKind::Method, 6, {}, TypeCode::None, ""},
    {"DestinationSideOfPier", InvokeKind::Method, 7, kDestinationSideOfPierParams, TypeCode::Enumeration, "PierSide"},
    {"FindHome", InvokeKind::Method, 8, {}, TypeCode::None, ""},
    {"MoveAxis", InvokeKind::Method, 9, kMoveAxisParams, TypeCode::None, ""},
    {"Park", InvokeKind::Method, 10, {}, TypeCode::None, ""},
    {"PulseGuide", InvokeKind::Method, 11, kPulseGuideParams, TypeCode::None, ""},
    {"SetPark", InvokeKind::Method, 12, {}, TypeCode::None, ""},
    {"SetupDialog", InvokeKind::Method, 13, {}, TypeCode::None, ""},
    {"SlewToAltAz", InvokeKind::Method, 14, {}, TypeCode::None, ""},
    {"SlewToAltAzAsync", InvokeKind::Method, 15, {}, TypeCode::None, ""},
    {"SlewToCoordinates", InvokeKind::Method, 16, kSlewToCoordinatesParams, TypeCode::None, ""},
    {"SlewToCoordinatesAsync", InvokeKind::Method, 17, kSlewToCoordinatesAsyncParams, TypeCode::None, ""},
    {"SlewToTarget", InvokeKind::Method, 18, {}, TypeCode::None, ""},
    {"SlewToTargetAsync", InvokeKind::Method, 19, {}, TypeCode::None, ""},
    {"SyncToAltAz", InvokeKind::Method, 20, {}, TypeCode::None, ""},
    {"SyncToCoordinates", InvokeKind::Method, 21, kSyncToCoordinatesParams, TypeCode::None, ""},
    {"SyncToTarget", InvokeKind::Method, 22, {}, TypeCode::None, ""},
    {"Unpark", InvokeKind::Method, 23, {}, TypeCode::None, ""},
    {"AlignmentMode", InvokeKind::PropertyGet, 24, {}, TypeCode::Enumeration, "AlignmentModes"},
    {"Altitude", InvokeKind::PropertyGet, 25, {}, TypeCode::Double, ""},
    {"ApertureArea", InvokeKind::PropertyGet, 26, {}, TypeCode::Double, ""},
    {"ApertureDiameter", InvokeKind::PropertyGet, 27, {}, TypeCode::Double, ""},
    {"AtHome", InvokeKind::PropertyGet, 28, {}, TypeCode::Boolean, ""},
    {"AtPark", InvokeKind::PropertyGet, 29, {}, TypeCode::Boolean, ""},
    {"Azimuth", InvokeKind::PropertyGet, 30, {}, TypeCode::Double, ""},
    {"CanFindHome", InvokeKind::PropertyGet, 31, {}, TypeCode::Boolean, ""},
    {"CanPark", InvokeKind::PropertyGet, 32, {}, TypeCode::Boolean, ""},
    {"CanPulseGuide", InvokeKind::PropertyGet, 33, {}, TypeCode::Boolean, ""},
    {"CanSetDeclinationRate", InvokeKind::PropertyGet, 34, {}, TypeCode::Boolean, ""},
    {"CanSetGuideRates", InvokeKind::PropertyGet, 35, {}, TypeCode::Boolean, ""},
    {"CanSetPark", InvokeKind::PropertyGet, 36, {}, TypeCode::Boolean, ""},
    {"CanSetPierSide", InvokeKind::PropertyGet, 37, {}, TypeCode::Boolean, ""},
    {"CanSetRightAscensionRate", InvokeKind::PropertyGet, 38, {}, TypeCode::Boolean, ""},
    {"CanSetTracking", InvokeKind::PropertyGet, 39, {}, TypeCode::Boolean, ""},
    {"CanSlew", InvokeKind::PropertyGet, 40, {}, TypeCode::Boolean, ""},
    {"CanSlewAltAz", InvokeKind::PropertyGet, 41, {}, TypeCode::Boolean, ""},
    {"CanSlewAltAzAsync", InvokeKind::PropertyGet, 42, {}, TypeCode::Boolean, ""},
    {"CanSlewAsync", InvokeKind::PropertyGet, 43, {}, TypeCode::Boolean, ""},
    {"CanSync", InvokeKind::PropertyGet, 44, {}, TypeCode::Boolean, ""},
    {"CanSyncAltAz", InvokeKind::PropertyGet, 45, {}, TypeCode::Boolean, ""},
    {"CanUnpark", InvokeKind::PropertyGet, 46, {}, TypeCode::Boolean, ""},
    {"Declination", InvokeKind::PropertyGet, 48, {}, TypeCode::Double, ""},
    {"DeclinationRate", InvokeKind::PropertyGet, 50, {}, TypeCode::Double, ""},
    {"DeclinationRate", InvokeKind::PropertyPut, 50, kDeclinationRatePutParams, TypeCode::None, ""},
    {"Description", InvokeKind::PropertyGet, 51, {}, TypeCode::String, ""},
    {"DoesRefraction", InvokeKind::PropertyGet, 52, {}, TypeCode::Boolean, ""},
    {"DoesRefraction", InvokeKind::PropertyPut, 52, kDoesRefractionPutParams, TypeCode::None, ""},
    {"DriverInfo", InvokeKind::PropertyGet, 53, {}, TypeCode::String, ""},
    {"DriverVersion", InvokeKind::PropertyGet, 54, {}, TypeCode::String, ""},
    {"EquatorialSystem", InvokeKind::PropertyGet, 55, {}, TypeCode::Enumeration, "EquatorialCoordinateType"},
    {"FocalLength", InvokeKind::PropertyGet, 56, {}, TypeCode::Double, ""},
    {"GuideRateDeclination", InvokeKind::PropertyGet, 57, {}, TypeCode::Double, ""},
    {"GuideRateDeclination", InvokeKind::PropertyPut, 57, kGuideRateDeclinationPutParams, TypeCode::None, ""},
    {"GuideRateRightAscension", InvokeKind::PropertyGet, 58, {}, TypeCode::Double, ""},
    {"GuideRateRightAscension", InvokeKind::PropertyPut, 58, kGuideRateRightAscensionPutParams, TypeCode::None, ""},
    {"InterfaceVersion", InvokeKind::PropertyGet, 59, {}, TypeCode::Integer, ""},
    {"IsPulseGuiding", InvokeKind::PropertyGet, 60, {}, TypeCode::Boolean, ""},
    {"Name", InvokeKind::PropertyGet, 61, {}, TypeCode::String, ""},
    {"RightAscension", InvokeKind::PropertyGet, 62, {}, TypeCode::Double, ""},
    {"RightAscensionRate", InvokeKind::PropertyGet, 63, {}, TypeCode::Double, ""},
    {"RightAscensionRate", InvokeKind::PropertyPut, 63, kRightAscensionRatePutParams, TypeCode::None, ""},
    {"SideOfPier", InvokeKind::PropertyGet, 64, {}, TypeCode::Integer, ""},
    {"SideOfPier", InvokeKind::PropertyPut, 64, kSideOfPierPutParams, TypeCode::None, ""},
    {"SiderealTime", InvokeKind::PropertyGet, 65, {}, TypeCode::Double, ""},
    {"SiteElevation", InvokeKind::PropertyGet, 66, {}, TypeCode::Double, ""},
    {"SiteElevation", InvokeKind::PropertyPut, 66, kSiteElevationPutParams, TypeCode::None, ""},
    {"SiteLatitude", InvokeKind::PropertyGet, 67, {}, TypeCode::Double, ""},
    {"SiteLatitude", InvokeKind::PropertyPut, 67, kSiteLatitudePutParams, TypeCode::None, ""},
    {"SiteLongitude", InvokeKind::PropertyGet, 68, {}, TypeCode::Double, ""},
    {"SiteLongitude", InvokeKind::PropertyPut, 68, kSiteLongitudePutParams, TypeCode::None, ""},
    {"Slewing", InvokeKind::PropertyGet, 69, {}, TypeCode::Boolean, ""},
    {"SlewSettleTime", InvokeKind::PropertyGet, 70, {}, TypeCode::Integer, ""},
    {"SlewSettleTime", InvokeKind::PropertyPut, 70, kSlewSettleTimePutParams, TypeCode::None, ""},
    {"TargetDeclination", InvokeKind::PropertyGet, 71, {}, TypeCode::Double, ""},
    {"TargetDeclination", InvokeKind::PropertyPut, 71, kTargetDeclinationPutParams, TypeCode::None, ""},
    {"TargetRightAscension", InvokeKind::PropertyGet, 72, {}, TypeCode::Double, ""},
    {"TargetRightAscension", InvokeKind::PropertyPut, 72, kTargetRightAscensionPutParams, TypeCode::None, ""},
    {"Tracking", InvokeKind::PropertyGet, 73, {}, TypeCode::Boolean, ""},
    {"Tracking", InvokeKind::PropertyPut, 73, kTrackingPutParams, TypeCode::None, ""},
    {"TrackingRate", InvokeKind::PropertyGet, 74, {}, TypeCode::Integer, ""},
    {"TrackingRate", InvokeKind::PropertyPut, 74, kTrackingRatePutParams, TypeCode::None, ""},
    {"TrackingRates", InvokeKind::PropertyGet, 75, {}, TypeCode::Interface, "ITrackingRatesCol"},
    {"UTCDate", InvokeKind::PropertyGet, 76, {}, TypeCode::Date, ""},
    {"UTCDate", InvokeKind::PropertyPut, 76, kUTCDatePutParams, TypeCode::None, ""},
    {"Connected", InvokeKind::PropertyGet, 77, {}, TypeCode::Boolean, ""},
    {"Connected", InvokeKind::PropertyPut, 77, kConnectedPutParams, TypeCode::None, ""},
    {"SupportedActions", InvokeKind::PropertyGet, 201, {}, TypeCode::Variant, ""},
};

constexpr ParameterInfo kDoubleValue[] = {{"", TypeCode::Double, ""}};
constexpr ParameterInfo kIndexParam[] = {{"Index", TypeCode::Integer, ""}};

// Minimum and Maximum each have a get and a put, so two DISPIDs cover four slots, 7 to 10.
constexpr MemberInfo kRateMembers[] = {
    {"Minimum", InvokeKind::PropertyGet, 1, {}, TypeCode::Double, ""},
    {"Minimum", InvokeKind::PropertyPut, 1, kDoubleValue, TypeCode::None, ""},
    {"Maximum", InvokeKind::PropertyGet, 2, {}, TypeCode::Double, ""},
    {"Maximum", InvokeKind::PropertyPut, 2, kDoubleValue, TypeCode::None, ""},
};

// DISPIDs do not follow row order here: _NewEnum comes first with the reserved -4 and Item last
// with 0, the DISPID automation uses for an object's default member. The two trailing flags are
// Hidden and DefaultMember, set on _NewEnum and Item respectively.
constexpr MemberInfo kRatesMembers[] = {
    {"_NewEnum", InvokeKind::PropertyGet, DispIdNewEnum, {}, TypeCode::Unknown, "", true, false},
    {"Count", InvokeKind::PropertyGet, 1, {}, TypeCode::Integer, ""},
    {"Item", InvokeKind::PropertyGet, DispIdValue, kIndexParam, TypeCode::Dispatch, "", false, true},
};

// Same three rows as the rates collection except that Item gives a DriveRates number, such as 1
// for driveLunar, and not an object reference.
constexpr MemberInfo kTrackingRatesMembers[] = {
    {"_NewEnum", InvokeKind::PropertyGet, DispIdNewEnum, {}, TypeCode::Unknown, "", true, false},
    {"Count", InvokeKind::PropertyGet, 1, {}, TypeCode::Integer, ""},
    {"Item", InvokeKind::PropertyGet, DispIdValue, kIndexParam, TypeCode::Enumeration, "DriveRates", false, true},
};

constexpr EnumerationMember kAlignmentModes[] = {{"algAltAz", 0}, {"algPolar", 1}, {"algGermanPolar", 2}};
constexpr EnumerationMember kEquatorialCoordinateType[] = {
    {"equOther", 0}, {"equLocalTopocentric", 1}, {"equJ2000", 2}, {"equJ2050", 3}, {"equB1950", 4}};
constexpr EnumerationMember kTelescopeAxes[] = {{"axisPrimary", 0}, {"axisSecondary", 1}, {"axisTertiary", 2}};
constexpr EnumerationMember kPierSide[] = {{"pierEast", 0}, {"pierWest", 1}};
constexpr EnumerationMember kGuideDirections[] = {
    {"guideNorth", 0}, {"guideSouth", 1}, {"guideEast", 2}, {"guideWest", 3}};
constexpr EnumerationMember kDriveRates[] = {
    {"driveSidereal", 0}, {"driveLunar", 1}, {"driveSolar", 2}, {"driveKing", 3}};

// Each Name must be spelled exactly as in the type name fields of the member and parameter rows,
// since FindEnumeration compares case as well.
const std::array<EnumerationInfo, 6> kEnumerations = {{
    {"AlignmentModes", "{909031E7-ABF4-4084-8A2E-9E7CE39EFB55}", kAlignmentModes},
    {"EquatorialCoordinateType", "{EA10EFCA-224A-4EE2-A4DF-E82E7853F093}", kEquatorialCoordinateType},
    {"TelescopeAxes", "{9399F8DE-3C15-4B48-8A9E-BECEC165A5D7}", kTelescopeAxes},
    {"PierSide", "{EF933D2C-D2AC-5B6E-AD93-ED14D8579074}", kPierSide},
    {"GuideDirections", "{BE4A1999-957D-452D-AB09-893AA520B901}", kGuideDirections},
    {"DriveRates", "{B2C20D9B-7C1B-492C-8F89-8649CF8D6CE7}", kDriveRates},
}};

// Each of the four interfaces stands just ahead of its class (ITelescope at 0, Telescope at 1),
// and the six enumerations follow from position 8 in the order of kEnumerations. The size is
// explicit: a fifteenth entry would not compile, while removing one without lowering the 14 would
// leave an empty name at the end.
constexpr std::array<TypeEntry, 14> kTypes = {{
    {"ITelescope", TypeKind::Interface}, {"Telescope", TypeKind::CoClass},
    {"IRate", TypeKind::Interface}, {"Rate", TypeKind::CoClass},
    {"IRates", TypeKind::Interface}, {"Rates", TypeKind::CoClass},
    {"ITrackingRatesCol", TypeKind::Interface}, {"TrackingRatesCol", TypeKind::CoClass},
    {"AlignmentModes", TypeKind::Enumeration}, {"EquatorialCoordinateType", TypeKind::Enumeration},
    {"TelescopeAxes", TypeKind::Enumeration}, {"PierSide", TypeKind::Enumeration},
    {"GuideDirections", TypeKind::Enumeration}, {"DriveRates", TypeKind::Enumeration},
}};

// Folds A to Z alone, so 'Q' (81) becomes 'q' (81 - 65 + 97 = 113). Other bytes pass unchanged,
// and the result does not depend on the process locale.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Must stay outside the unnamed namespace to be the object that type_library.h declares; that
// extern declaration gives a const object external linkage.
const InterfaceInfo ITelescopeInfo = {"ITelescope", "{D37992BA-9BEE-4B9E-83F7-D5B4C1727AB9}",
                                      "Interface dispatch for Telescope Object", kTelescopeMembers};
// The documentation string is the library's own, spelling included.
const InterfaceInfo IRateInfo = {"IRate", "{E2C8F1DF-118F-4C29-B334-00C6F97A3A47}",
                                 "Interface dispatch for Rate Objevt", kRateMembers};
// The result row of AxisRates names this interface, and FindInterface turns that name back into
// this object.
const InterfaceInfo IRatesInfo = {"IRates", "{CF31BB23-98B2-46D9-8A1C-35952FB3AD7C}",
                                  "Interface dispatch for Rates Object", kRatesMembers};
const InterfaceInfo ITrackingRatesColInfo = {"ITrackingRatesCol", "{FBB76603-1BEF-449A-A92D-0DBAD3E50F16}",
                                             "Interface dispatch for TrackingRatesCol Object", kTrackingRatesMembers};

namespace {
// Order matters: ClassOf uses ClassIndex as the position, so Rate, with value 1, must stay the
// second entry. DefaultInterface holds the address of one of the objects above, and each ProgId is
// the library name, a dot and the class name.
const std::array<ClassInfo, 4> kClasses = {{
    {"Telescope", "{E94CD307-D76A-4D71-9A67-8FFD53899588}", "Telescope Object", &ITelescopeInfo,
     "Zarvik_ASCOM.Telescope"},
    {"Rate", "{6D09A4C8-1D47-4540-B68B-4798FC6ABB4F}", "Rate Object", &IRateInfo, "Zarvik_ASCOM.Rate"},
    {"Rates", "{C45AC297-2655-488A-BF8C-EAACA71A3617}", "Rates Object", &IRatesInfo, "Zarvik_ASCOM.Rates"},
    {"TrackingRatesCol", "{B48FA20B-5559-4CEA-82F1-0A65B5331E94}", "TrackingRatesCol Object",
     &ITrackingRatesColInfo, "Zarvik_ASCOM.TrackingRatesCol"},
}};
}  // namespace

// The span views static storage, so a caller may keep it for the life of the process.
std::span<const ClassInfo> Classes() { return kClasses; }
// There is no range check: c must be one of the four ClassIndex values, as it is used directly as
// the index.
const ClassInfo& ClassOf(ClassIndex c) { return kClasses[static_cast<std::size_t>(c)]; }
std::span<const EnumerationInfo> Enumerations() { return kEnumerations; }
std::span<const TypeEntry> LibraryTypes() { return kTypes; }

// Compares exactly, unlike the member lookups: "IRates" is found and "irates" is not. A class name
// such as "Rates" gives null too, since only the four interfaces are searched.
const InterfaceInfo* FindInterface(std::string_view name) {
    for (const InterfaceInfo* i : {&ITelescopeInfo, &IRateInfo, &IRatesInfo, &ITrackingRatesColInfo})
        if (i->Name == name) return i;
    return nullptr;
}

// The loop variable must be a reference, because with a copy the returned address would be that of
// a local.
const EnumerationInfo* FindEnumeration(std::string_view name) {
    for (const EnumerationInfo& e : kEnumerations)
        if (e.Name == name) return &e;
    return nullptr;
}

// Looks for the row by address and not by content, because the get and put rows of a property
// share name and DISPID. The caller must pass a reference into the table, such as the row
// FindMember points to; a copy of a row gives -1. The put of DeclinationRate sits at index 48, so
// its slot is 7 + 48 = 55.
int SlotOf(const InterfaceInfo& iface, const MemberInfo& member) {
    for (std::size_t i = 0; i < iface.Members.size(); ++i)
        if (&iface.Members[i] == &member) return DispatchSlotCount + static_cast<int>(i);
    return -1;
}

// The early length test makes one index valid for both texts in the loop.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// Takes the first row that matches, whatever its kind, which is enough because a property's get
// and put share a DISPID: "utcdate" gives 76. The result is optional because 0 and -4 are real
// DISPIDs, those of Item and _NewEnum, so neither zero nor a negative number could mark a missing
// name.
std::optional<std::int32_t> DispIdOfName(const InterfaceInfo& iface, std::string_view name) {
    for (const MemberInfo& m : iface.Members)
        if (SameName(m.Name, name)) return m.DispId;
    return std::nullopt;
}

// A DISPID alone is ambiguous: 73 with PropertyGet gives the Tracking row without parameters, and
// 73 with PropertyPut the one that takes a Boolean. Kinds are compared whole, so combined flags
// such as 3 (Method with PropertyGet) match no row, and the caller must ask for one kind at a
// time. A put on Altitude gives null, as it has only a get row.
const MemberInfo* FindMember(const InterfaceInfo& iface, std::int32_t dispId, InvokeKind kind) {
    for (const MemberInfo& m : iface.Members)
        if (m.DispId == dispId && m.Kind == kind) return &m;
    return nullptr;
}

// Goes from name to row without a DISPID in between: "tracking" with PropertyPut gives the put
// row, while "Park" with PropertyGet gives null because Park is a method.
const MemberInfo* FindMemberByName(const InterfaceInfo& iface, std::string_view name, InvokeKind kind) {
    for (const MemberInfo& m : iface.Members)
        if (m.Kind == kind && SameName(m.Name, name)) return &m;
    return nullptr;
}

}  // namespace zarvik::ascom
