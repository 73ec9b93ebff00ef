// The type library's tables and the dispatch layer's name look-up and calls.
#include <gtest/gtest.h>

#include <set>

#include "ascom_server/type_library.h"
#include "tests/ascom_server/stub_telescope.h"

namespace zarvik::ascom {
namespace {

using testing::StubMount;
using testing::StubTelescope;

// Each call builds a telescope on its own mount, so a value one test writes, such as the
// DeclinationRate put further down, cannot reach another test. The caller holds the only reference
// to the telescope, which the client count test relies on when it calls reset().
std::shared_ptr<StubTelescope> NewStub() { return std::make_shared<StubTelescope>(std::make_shared<StubMount>()); }

TEST(TypeLibrary, NamesGiveTheirDispIdsWithoutRegardToCase) {
    const auto scope = NewStub();
    const struct {
        const char* name;
        std::int32_t id;
    } cases[] = {{"SupportedActions", 201}, {"Declination", 48}, {"Connected", 77},   {"connected", 77},
                 {"DECLINATION", 48},       {"DeclinationRate", 50}, {"AbortSlew", 1}, {"utcdate", 76}};
    for (const auto& c : cases) EXPECT_EQ(scope->IdOfName(c.name), c.id) << c.name;

    // 47 and 49 are places in the member table, not DISPIDs: the 47th entry is the Declination
    // read with DISPID 48, and the 49th is the DeclinationRate write with DISPID 50. Ids taken
    // from the position would bring 47 and 49 back, so both the table and the name look-up are
    // checked.
    for (const MemberInfo& m : ITelescopeInfo.Members) {
        EXPECT_NE(m.DispId, 47) << m.Name;
        EXPECT_NE(m.DispId, 49) << m.Name;
        EXPECT_NE(scope->IdOfName(m.Name), 47);
        EXPECT_NE(scope->IdOfName(m.Name), 49);
    }
    // EXPECT_THROW would prove only the exception's type; catching it by hand lets the test
    // compare the code too. FAIL() leaves the test at once if the look-up returns normally.
    try {
        scope->IdOfName("Action");
        FAIL() << "Action is not a member";
    } catch (const ComError& e) {
        EXPECT_EQ(e.Code(), Disp_E_UnknownName);
    }
}

TEST(TypeLibrary, ParameterNamesGiveTheirPositions) {
    const auto scope = NewStub();
    // The first name selects the member and the others are its parameters, answered in the order
    // asked. MoveAxis declares Axe at 0 and Rate at 1, so asking for rate before Axe gives {9, 1,
    // 0}.
    const std::string_view move[] = {"MoveAxis", "rate", "Axe"};
    EXPECT_EQ(scope->IdsOfNames(move), (std::vector<std::int32_t>{9, 1, 0}));
    const std::string_view side[] = {"DestinationSideOfPier", "DEC"};
    EXPECT_EQ(scope->IdsOfNames(side), (std::vector<std::int32_t>{7, 1}));
    const std::string_view wrong[] = {"MoveAxis", "Axis"};  // the library names it Axe
    // A known member does not rescue the call: a single parameter name that is not found makes the
    // whole look-up throw.
    EXPECT_THROW(scope->IdsOfNames(wrong), ComError);
}

TEST(TypeLibrary, TelescopeTypeInformationShowsNinetyTwoMembers) {
    const auto scope = NewStub();
    const InterfaceInfo& info = scope->TypeInfo();
    ASSERT_EQ(info.Members.size(), 92u);
    EXPECT_EQ(info.Name, "ITelescope");
    EXPECT_EQ(info.Documentation, "Interface dispatch for Telescope Object");
    // Slots 0 to 6 belong to IUnknown (three) and IDispatch (four). The 92 members then take 7 to
    // 98, which gives a table size of 99.
    EXPECT_EQ(SlotOf(info, info.Members.front()), 7);
    EXPECT_EQ(SlotOf(info, info.Members.back()) + 1, 99);  // the virtual table's size

    int puts = 0;
    // A DISPID alone may occur twice, since a property's read and write share it (50 for
    // DeclinationRate). Only the pair of DISPID and kind has to be unique; insert() sets second to
    // false when the pair was already there.
    std::set<std::pair<std::int32_t, InvokeKind>> seen;
    for (const MemberInfo& m : info.Members) {
        EXPECT_TRUE(seen.insert({m.DispId, m.Kind}).second) << m.Name;
        if (m.Kind == InvokeKind::PropertyPut) {
            ++puts;
            // Has to stop the test on a wrong count, because the next line reads Parameters[0].
            ASSERT_EQ(m.Parameters.size(), 1u) << m.Name;
            EXPECT_TRUE(m.Parameters[0].Name.empty()) << m.Name;
            EXPECT_EQ(m.Result, TypeCode::None);
            // Every write has its read, on the same DISPID.
            EXPECT_NE(FindMember(info, m.DispId, InvokeKind::PropertyGet), nullptr) << m.Name;
        }
        if (m.Kind == InvokeKind::PropertyGet) {
            EXPECT_TRUE(m.Parameters.empty()) << m.Name;
        }
    }
    EXPECT_EQ(puts, 16);

    // Members where the library departs from the published interface.
    const struct {
        // One-based place in info.Members, hence the r.slot - 1 in the loop. It is not the virtual
        // table slot: place 1 is the member for which SlotOf gives 7.
        int slot;
        const char* name;
        InvokeKind kind;
        std::int32_t id;
        // An empty list means no parameters, while {""} means exactly one parameter without a
        // name, the shape of a property write.
        std::vector<std::string_view> params;
        TypeCode result;
    } rows[] = {
        {1, "AbortSlew", InvokeKind::Method, 1, {}, TypeCode::None},
        {2, "AxisRates", InvokeKind::Method, 2, {"Axis"}, TypeCode::Interface},
        {3, "CanMoveAxis", InvokeKind::Method, 3, {"Axe"}, TypeCode::Variant},
        {5, "CommandBool", InvokeKind::Method, 5, {}, TypeCode::None},
        {7, "DestinationSideOfPier", InvokeKind::Method, 7, {"AD", "DEC"}, TypeCode::Enumeration},
        {9, "MoveAxis", InvokeKind::Method, 9, {"Axe", "Rate"}, TypeCode::None},
        {11, "PulseGuide", InvokeKind::Method, 11, {"Direction", "Duration"}, TypeCode::None},
        {47, "Declination", InvokeKind::PropertyGet, 48, {}, TypeCode::Double},
        {49, "DeclinationRate", InvokeKind::PropertyPut, 50, {""}, TypeCode::None},
        {67, "SideOfPier", InvokeKind::PropertyGet, 64, {}, TypeCode::Integer},
        {85, "TrackingRate", InvokeKind::PropertyGet, 74, {}, TypeCode::Integer},
        {88, "UTCDate", InvokeKind::PropertyGet, 76, {}, TypeCode::Date},
        {91, "Connected", InvokeKind::PropertyPut, 77, {""}, TypeCode::None},
        {92, "SupportedActions", InvokeKind::PropertyGet, 201, {}, TypeCode::Variant},
    };
    for (const auto& r : rows) {
        const MemberInfo& m = info.Members[r.slot - 1];
        EXPECT_EQ(m.Name, r.name);
        EXPECT_EQ(m.Kind, r.kind) << r.name;
        EXPECT_EQ(m.DispId, r.id) << r.name;
        std::vector<std::string_view> names;
        for (const ParameterInfo& p : m.Parameters) names.push_back(p.Name);
        // Comparing whole vectors catches a missing, extra or reordered parameter as well as a
        // wrong name.
        EXPECT_EQ(names, r.params) << r.name;
        EXPECT_EQ(m.Result, r.result) << r.name;
    }
}

TEST(TypeLibrary, LibraryTypesClassesAndEnumerations) {
    const auto types = LibraryTypes();
    // Stops here on a wrong size, as the indexes up to 13 below need all 14 entries.
    ASSERT_EQ(types.size(), 14u);
    EXPECT_EQ(types[0].Name, "ITelescope");
    EXPECT_EQ(types[7].Name, "TrackingRatesCol");
    EXPECT_EQ(types[13].Name, "DriveRates");

    for (const ClassInfo& c : Classes()) {
        EXPECT_EQ(c.ProgId, std::string(LibraryName) + "." + std::string(c.Name));
        EXPECT_EQ(c.Documentation, std::string(c.Name) + " Object");
        // 38 characters is the length of a GUID in braces: 32 hexadecimal digits, 4 hyphens and 2
        // braces. Only the length is checked, not the digits.
        EXPECT_EQ(c.Guid.size(), 38u);
    }
    EXPECT_EQ(IRateInfo.Documentation, "Interface dispatch for Rate Objevt");
    EXPECT_EQ(IRatesInfo.Members[2].Result, TypeCode::Dispatch);  // Item gives IDispatch
    EXPECT_TRUE(IRatesInfo.Members[0].Hidden);
    EXPECT_TRUE(ITrackingRatesColInfo.Members[2].DefaultMember);

    const struct {
        const char* name;
        std::size_t count;
        const char* last;
        // In every row this equals count - 1, which is what numbering from 0 without gaps gives:
        // five members end at 4.
        std::int32_t lastValue;
    } enums[] = {{"AlignmentModes", 3, "algGermanPolar", 2}, {"EquatorialCoordinateType", 5, "equB1950", 4},
                 {"TelescopeAxes", 3, "axisTertiary", 2},    {"PierSide", 2, "pierWest", 1},
                 {"GuideDirections", 4, "guideWest", 3},     {"DriveRates", 4, "driveKing", 3}};
    ASSERT_EQ(Enumerations().size(), 6u);
    for (const auto& e : enums) {
        const EnumerationInfo* info = FindEnumeration(e.name);
        ASSERT_NE(info, nullptr) << e.name;
        ASSERT_EQ(info->Members.size(), e.count) << e.name;
        EXPECT_EQ(info->Members.back().Name, e.last);
        EXPECT_EQ(info->Members.back().Value, e.lastValue);
    }
}

TEST(Dispatch, LateAndEarlyBoundCallsReachTheSameMember) {
    const auto scope = NewStub();
    const Variant rate[] = {Variant(std::string("1.25"))};  // coerced to the declared Double
    scope->Invoke(50, InvokeKind::PropertyPut, rate);
    // The rate goes in by DISPID, comes out through the direct getter and then by DISPID again, so
    // both routes have to reach the same value.
    EXPECT_DOUBLE_EQ(scope->Get_DeclinationRate(), 1.25);
    EXPECT_EQ(scope->Invoke(50, InvokeKind::PropertyGet, {}), Variant(1.25));
    EXPECT_EQ(scope->Invoke(48, InvokeKind::PropertyGet, {}), Variant(45.5));
    // A method call finds a property read, as automation callers expect.
    EXPECT_EQ(scope->Invoke(48, InvokeKind::Method, {}), Variant(45.5));
    // Only the type is compared, since this test sets no time that it could expect back.
    EXPECT_EQ(scope->Invoke(76, InvokeKind::PropertyGet, {}).Type(), VarType::Date);
    // 2 is the value of axisTertiary, the last of the TelescopeAxes.
    const Variant axe[] = {Variant(2)};
    EXPECT_EQ(scope->Invoke(3, InvokeKind::Method, axe), Variant(false));
}

TEST(Dispatch, FailuresReachTheCallerWithTheirCodes) {
    const auto scope = NewStub();
    // A decimal comma counts as a type mismatch, whereas "1.25" with a point is converted in the
    // test above.
    const Variant badText[] = {Variant(std::string("1,5"))};
    const Variant tooFar[] = {Variant(91.0)};
    const Variant two[] = {Variant(1.0), Variant(2.0)};
    // 1e12 lies far beyond 2147483647, the largest signed 32-bit integer.
    const Variant overflow[] = {Variant(1e12)};
    const struct {
        const char* what;
        std::int32_t id;
        InvokeKind kind;
        // A span only views its arguments, so the arrays above must outlive this table.
        std::span<const Variant> args;
        HResult code;
        // Null means that the text is not compared; the code and the source still are.
        const char* text;
    } cases[] = {
        {"refusal", 67, InvokeKind::PropertyPut, tooFar, AscomRefusal, "La latitude du site n'est pas valide"},
        {"other failure", 51, InvokeKind::PropertyGet, {}, E_Unexpected, "panne interne"},
        {"unused DISPID", 47, InvokeKind::PropertyGet, {}, Disp_E_MemberNotFound, nullptr},
        {"read-only property written", 48, InvokeKind::PropertyPut, tooFar, Disp_E_MemberNotFound, nullptr},
        {"argument count", 50, InvokeKind::PropertyPut, two, Disp_E_BadParamCount, nullptr},
        {"text that is no number", 50, InvokeKind::PropertyPut, badText, Disp_E_TypeMismatch, nullptr},
        {"integer overflow", 70, InvokeKind::PropertyPut, overflow, Disp_E_Overflow, nullptr},
    };
    for (const auto& c : cases) {
        try {
            scope->Invoke(c.id, c.kind, c.args);
            // Unlike FAIL(), this does not leave the test, so the remaining rows still run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ComError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.what;
            EXPECT_EQ(e.Source(), "Zarvik_ASCOM.Telescope") << c.what;
            if (c.text) {
                EXPECT_STREQ(e.what(), c.text) << c.what;
            }
        }
    }
}

TEST(Dispatch, TelescopesCountWhileTheyLiveAndOnlyThey) {
    // The counter is global, so the test compares with its starting value instead of assuming
    // zero.
    const int before = AscomClientCount.load();
    auto first = NewStub();
    auto second = NewStub();
    EXPECT_EQ(AscomClientCount.load(), before + 2);
    // Both objects live until the test ends. If they were counted, the next check would see before
    // + 4, and the last one would not come back to before.
    auto rates = std::make_shared<TRates>(0.01, 0.1, 2.0);
    auto col = std::make_shared<TTrackingRatesCol>();
    EXPECT_EQ(AscomClientCount.load(), before + 2);
    first.reset();
    EXPECT_EQ(AscomClientCount.load(), before + 1);
    second.reset();
    EXPECT_EQ(AscomClientCount.load(), before);
}

}  // namespace
}  // namespace zarvik::ascom
