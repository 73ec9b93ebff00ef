// The Telescope object through the dispatch layer (members by name, as a
// client calls them): values, units, refusals with their error numbers, the
// connection cases, the shared slewing flag, and the members that move a
// mount, against a host with no mount and against two simulated drives.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <optional>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "ascom_server/alpaca_server.h"
#include "ascom_server/telescope.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/astro/pap_math.h"
#include "tests/ascom_server/alpaca_client.h"
#include "tests/ascom_server/telescope_hosts.h"
#include "tests/support/loopback.h"

namespace zarvik::ascom {
namespace {

using testing::FakeHost;
using testing::MainThreadStandIn;
using testing::SimulatedMount;
using zarvik::testing::WaitFor;

struct Outcome {
    bool ok = false;
    Variant value;
    HResult code = 0;
    int alpaca = 0;
    std::string text;
};

Outcome Call(DispatchObject& object, std::string_view name, InvokeKind kind, std::vector<Variant> args = {}) {
    Outcome out;
    const MemberInfo* member = FindMemberByName(ITelescopeInfo, name, kind);
    if (!member) {
        out.text = "no member " + std::string(name);
        return out;
    }
    try {
        out.value = object.Invoke(member->DispId, kind, args);
        out.ok = true;
    } catch (const ComError& e) {
        out.code = e.Code();
        out.alpaca = e.AlpacaErrorNumber();
        out.text = e.what();
    }
    return out;
}

Outcome Get(DispatchObject& o, std::string_view name, std::vector<Variant> args = {}) {
    return Call(o, name, InvokeKind::PropertyGet, std::move(args));
}
Outcome Put(DispatchObject& o, std::string_view name, Variant v) {
    return Call(o, name, InvokeKind::PropertyPut, {std::move(v)});
}
Outcome Method(DispatchObject& o, std::string_view name, std::vector<Variant> args = {}) {
    return Call(o, name, InvokeKind::Method, std::move(args));
}

// The process-wide settings the members read, set for a test and put back.
class SettingsScope {
public:
    SettingsScope() {
        std::lock_guard g(ProcessRecordsLock());
        saved_ = GeneralParameters;
        savedMove_ = AllowMoveIFNTrack;
        savedHome_ = AllowFindHome;
        GeneralParameters.Longitude_Rad = 0.0349066;  // 2° west
        GeneralParameters.Latitude_Rad = DegToRad(45.0);
        GeneralParameters.Altitude_m = 150.0;
        GeneralParameters.Diameter = 0.4;
        GeneralParameters.Focal_length = 2.0;
        GeneralParameters.MounType = Equatorial_GermanMount;
        AllowMoveIFNTrack = false;
        AllowFindHome = false;
        PublishRecords();
    }
    ~SettingsScope() {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters = saved_;
        AllowMoveIFNTrack = savedMove_;
        AllowFindHome = savedHome_;
        PublishRecords();
    }

private:
    TGeneral_Parameters saved_;
    bool savedMove_ = false, savedHome_ = false;
};

class TelescopeWithoutMount : public ::testing::Test {
protected:
    void SetUp() override { AscomSlewing = false; }
    void TearDown() override { AscomSlewing = false; }
    SettingsScope settings;
    FakeHost host;
    TTelescope scope{host};
};

// One row: a call and what it must give.
struct Row {
    const char* name;
    InvokeKind kind;
    std::vector<Variant> args;
    std::optional<Variant> value;  // success with this value (nullopt with code 0: success, value unchecked)
    HResult code = 0;
    int alpaca = 0;
    const char* text = "";
};

constexpr auto G = InvokeKind::PropertyGet;
constexpr auto P = InvokeKind::PropertyPut;
constexpr auto M = InvokeKind::Method;
constexpr HResult R = AscomRefusal;
constexpr HResult NI = AscomNotImplemented;

TEST_F(TelescopeWithoutMount, MembersAnswerOrRefuseByReason) {
    const Row rows[] = {
        // identification and capabilities
        {"Name", G, {}, Variant("Zarvik_ASTRO")},
        {"Description", G, {}, Variant("This is the Zarvik Ascom driver")},
        {"DriverInfo", G, {}, Variant("Zarvik Ascom driver")},
        {"DriverVersion", G, {}, Variant("1.0")},
        {"InterfaceVersion", G, {}, Variant(std::int32_t{2})},
        {"EquatorialSystem", G, {}, Variant(std::int32_t{1})},
        {"AlignmentMode", G, {}, Variant(std::int32_t{2})},
        {"DoesRefraction", G, {}, Variant(true)},
        {"SlewSettleTime", G, {}, Variant(std::int32_t{1})},
        {"CanPark", G, {}, Variant(true)},
        {"CanSlewAsync", G, {}, Variant(true)},
        {"CanSetGuideRates", G, {}, Variant(true)},
        {"CanFindHome", G, {}, Variant(false)},  // follows AllowFindHome (off)
        {"CanSetPierSide", G, {}, Variant(false)},
        {"CanSlewAltAz", G, {}, Variant(false)},
        {"CanSyncAltAz", G, {}, Variant(false)},
        {"CanMoveAxis", M, {Variant(std::int32_t{0})}, Variant(true)},
        {"CanMoveAxis", M, {Variant(std::int32_t{1})}, Variant(true)},
        {"CanMoveAxis", M, {Variant(std::int32_t{2})}, Variant(false)},
        {"CanMoveAxis", M, {Variant(std::int32_t{3})}, std::nullopt, R, 0x401},
        {"AtHome", G, {}, Variant(false)},
        {"AtPark", G, {}, Variant(false)},
        {"IsPulseGuiding", G, {}, Variant(false)},
        {"Slewing", G, {}, Variant(false)},
        {"Connected", G, {}, Variant(false)},
        {"SupportedActions", G, {}, Variant(std::vector<Variant>{})},
        // site and optics: 2° west is -2.0 east; 0.4 m aperture
        {"SiteElevation", G, {}, Variant(150.0)},
        {"ApertureDiameter", G, {}, Variant(0.4)},
        {"FocalLength", G, {}, Variant(2.0)},
        // site writes: out of range refused, in range not implemented
        {"SiteLatitude", P, {Variant(91.0)}, std::nullopt, R, 0x401, "La latitude du site n'est pas valide"},
        {"SiteLatitude", P, {Variant(90.0)}, std::nullopt, NI, 0x400},
        {"SiteLongitude", P, {Variant(-180.5)}, std::nullopt, R, 0x401, "La longitude du site n'est pas valide"},
        {"SiteLongitude", P, {Variant(180.0)}, std::nullopt, NI, 0x400},
        {"SiteElevation", P, {Variant(10001.0)}, std::nullopt, R, 0x401, "L'altitude n'est pas valide !"},
        {"SiteElevation", P, {Variant(-300.0)}, std::nullopt, NI, 0x400},
        {"SlewSettleTime", P, {Variant(std::int32_t{-1})}, std::nullopt, R, 0x401, "SlewSettleTime n'est pas valide"},
        {"SlewSettleTime", P, {Variant(std::int32_t{2})}, std::nullopt, NI, 0x400},
        {"UTCDate", P, {Variant::Date(45000.0)}, std::nullopt, NI, 0x400},
        {"DoesRefraction", P, {Variant(false)}, std::nullopt, NI, 0x400, "\"Set_DoesRefraction\" not supported !"},
        {"SideOfPier", P, {Variant(std::int32_t{0})}, std::nullopt, NI, 0x400},
        // members that did nothing yet answered success
        {"CommandBlind", M, {}, std::nullopt, NI, 0x400},
        {"CommandBool", M, {}, std::nullopt, NI, 0x400},
        {"CommandString", M, {}, std::nullopt, NI, 0x400},
        {"SlewToAltAz", M, {}, std::nullopt, NI, 0x400},
        {"SlewToAltAzAsync", M, {}, std::nullopt, NI, 0x400},
        {"SyncToAltAz", M, {}, std::nullopt, NI, 0x400},
        {"FindHome", M, {}, std::nullopt, NI, 0x400},
        // targets: unset, out of range
        {"TargetRightAscension", G, {}, std::nullopt, R, 0x402, "\"fTargetRightAscension\" not initialized !"},
        {"TargetDeclination", G, {}, std::nullopt, R, 0x402, "\"fTargetDeclination\" not initialized !"},
        {"TargetRightAscension", P, {Variant(24.5)}, std::nullopt, R, 0x401, "Right ascension out of [0,24]"},
        {"TargetDeclination", P, {Variant(-90.5)}, std::nullopt, R, 0x401, "Declination out of [-90,90]"},
        {"SlewToTargetAsync", M, {}, std::nullopt, R, 0x402},
        // no connection, no command thread
        {"RightAscension", G, {}, std::nullopt, R, 0x407,
         "Ne peut fournir l'ascension droite car il n'y a pas de connexion active !"},
        {"Declination", G, {}, std::nullopt, R, 0x407,
         "Ne peut fournir la declinaison, car il n'y a pas de connexion active !"},
        {"Azimuth", G, {}, std::nullopt, R, 0x407},
        {"Altitude", G, {}, std::nullopt, R, 0x407},
        {"SideOfPier", G, {}, std::nullopt, R, 0x407, "Ne peut fournir le coté du tube, pas de connexion !"},
        {"Tracking", G, {}, std::nullopt, R, 0x407},
        {"Tracking", P, {Variant(true)}, std::nullopt, R, 0x407},
        {"GuideRateRightAscension", G, {}, std::nullopt, R, 0x407},
        {"GuideRateDeclination", P, {Variant(0.004)}, std::nullopt, R, 0x407},
        {"DestinationSideOfPier", M, {Variant(1.0), Variant(10.0)}, std::nullopt, R, 0x407},
        {"SlewToCoordinates", M, {Variant(1.0), Variant(10.0)}, std::nullopt, R, 0x407},
        {"SlewToCoordinatesAsync", M, {Variant(1.0), Variant(10.0)}, std::nullopt, R, 0x407},
        {"SyncToCoordinates", M, {Variant(1.0), Variant(10.0)}, std::nullopt, R, 0x407},
        {"Park", M, {}, std::nullopt, R, 0x407},
        {"Unpark", M, {}, std::nullopt, R, 0x407},
        {"PulseGuide", M, {Variant(std::int32_t{0}), Variant(std::int32_t{100})}, std::nullopt, R, 0x407},
        {"MoveAxis", M, {Variant(std::int32_t{0}), Variant(0.5)}, std::nullopt, R, 0x407},
        {"AbortSlew", M, {}, std::nullopt},
        // rates out of range, whatever the mount
        {"MoveAxis", M, {Variant(std::int32_t{1}), Variant(2.5)}, std::nullopt, R, 0x401},
        {"MoveAxis", M, {Variant(std::int32_t{1}), Variant(-0.005)}, std::nullopt, R, 0x401},
        {"MoveAxis", M, {Variant(std::int32_t{2}), Variant(0.5)}, std::nullopt, NI, 0x400},
        {"MoveAxis", M, {Variant(std::int32_t{7}), Variant(0.0)}, std::nullopt, R, 0x401},
        {"TrackingRate", P, {Variant(std::int32_t{4})}, std::nullopt, R, 0x401},
        {"TrackingRate", P, {Variant(std::int32_t{-1})}, std::nullopt, R, 0x401},
        {"RightAscensionRate", P, {Variant(std::nan(""))}, std::nullopt, R, 0x401},
        {"DeclinationRate", P, {Variant(double(INFINITY))}, std::nullopt, R, 0x401},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.kind == P ? " put" : row.kind == G ? " get" : "()"));
        const Outcome o = Call(scope, row.name, row.kind, row.args);
        if (row.code == 0) {
            ASSERT_TRUE(o.ok) << o.text;
            if (row.value) {
                EXPECT_EQ(o.value, *row.value);
            }
        } else {
            ASSERT_FALSE(o.ok);
            EXPECT_EQ(o.code, row.code) << o.text;
            EXPECT_EQ(o.alpaca, row.alpaca) << o.text;
            if (*row.text) {
                EXPECT_EQ(o.text, row.text);
            }
        }
    }
    EXPECT_NEAR(Get(scope, "ApertureArea").value.ToDouble(), 0.1256637, 1e-7);
    EXPECT_NEAR(Get(scope, "SiteLatitude").value.ToDouble(), 45.0, 1e-12);
    EXPECT_NEAR(Get(scope, "SiteLongitude").value.ToDouble(), -2.0, 1e-5);
    EXPECT_NEAR(Get(scope, "UTCDate").value.ToDate(), NowUTC(), 2.0 / 86400);
    // Nothing was written by the refused or unimplemented site writes.
    std::lock_guard g(ProcessRecordsLock());
    EXPECT_EQ(GeneralParameters.Latitude_Rad, DegToRad(45.0));
    EXPECT_EQ(GeneralParameters.Altitude_m, 150.0);
}

TEST_F(TelescopeWithoutMount, OffsetRatesAreKeptAndRatesRoundTripWithoutTouchingAMissingCommandThread) {
    EXPECT_TRUE(Put(scope, "RightAscensionRate", Variant(1.5)).ok);
    EXPECT_TRUE(Put(scope, "DeclinationRate", Variant(-0.25)).ok);
    EXPECT_EQ(Get(scope, "RightAscensionRate").value, Variant(1.5));
    EXPECT_EQ(Get(scope, "DeclinationRate").value, Variant(-0.25));
    EXPECT_EQ(host.count("EnableSpeeds"), 0);
    // Without a command thread the rate kind stays as it was.
    EXPECT_TRUE(Put(scope, "TrackingRate", Variant(std::int32_t{1})).ok);
    EXPECT_EQ(Get(scope, "TrackingRate").value, Variant(std::int32_t{0}));
}

TEST_F(TelescopeWithoutMount, SetupDialogOpensTheSettingsFrontMost) {
    EXPECT_TRUE(Method(scope, "SetupDialog").ok);
    EXPECT_EQ(host.callList(), std::vector<std::string>{"ShowSetupForm(false)"});
}

TEST_F(TelescopeWithoutMount, SetParkWhileNotConnectedDoesNothing) {
    EXPECT_TRUE(Method(scope, "SetPark").ok);
    EXPECT_TRUE(host.callList().empty());
}

TEST(TelescopeParkHourAngle, SiderealTimeMinusRightAscensionWithinTwelveHours) {
    const struct {
        double st, ra, ah;
    } cases[] = {{1, 23, 2}, {23, 1, -2}, {5, 5, 0}, {0, 12, -12}, {12, 0, 12}, {6.5, 18.25, -11.75}, {18.25, 6.5, 11.75}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParkHourAngle(c.st, c.ra), c.ah) << c.st << " " << c.ra;
}

TEST(TelescopeConnection, TheFourCasesAndOtherClientsKeepTheMountConnected) {
    SettingsScope settings;
    FakeHost host;
    auto a = std::make_shared<TTelescope>(host);
    auto b = std::make_shared<TTelescope>(host);

    // A failing connection reaches the client with the connection's text.
    host.connectError = "axe 1 absent";
    Outcome o = Put(*a, "Connected", Variant(true));
    EXPECT_EQ(o.code, AscomRefusal);
    EXPECT_EQ(o.alpaca, 0x4FF);
    EXPECT_EQ(o.text, "Erreur à l'initialisation du système : axe 1 absent");
    EXPECT_FALSE(a->ClientConnected());

    host.connectError.clear();
    EXPECT_TRUE(Put(*a, "Connected", Variant(true)).ok);
    EXPECT_EQ(host.count("DoConnect(wait)"), 2);
    EXPECT_TRUE(Get(*a, "Connected").value.ToBool());
    // Already connected: no second connection.
    EXPECT_TRUE(Put(*b, "Connected", Variant(true)).ok);
    EXPECT_EQ(host.count("DoConnect(wait)"), 2);
    EXPECT_EQ(TTelescope::ConnectedClients(), 2);

    // The first client leaving leaves the other's mount connected.
    EXPECT_TRUE(Put(*a, "Connected", Variant(false)).ok);
    EXPECT_EQ(host.count("DoDisConnect_ASCOM_Client"), 0);
    EXPECT_TRUE(host.connected);
    // ... and that client is disconnected itself: it reads False and is refused.
    EXPECT_FALSE(Get(*a, "Connected").value.ToBool());
    EXPECT_EQ(Get(*a, "SiteLatitude").alpaca, 0x407);
    EXPECT_EQ(Method(*a, "AbortSlew").alpaca, 0x407);
    EXPECT_TRUE(Get(*a, "Name").ok);
    EXPECT_TRUE(Get(*b, "Connected").value.ToBool());
    // The last one disconnects.
    EXPECT_TRUE(Put(*b, "Connected", Variant(false)).ok);
    EXPECT_EQ(host.count("DoDisConnect_ASCOM_Client"), 1);
    EXPECT_FALSE(host.connected);
    // Not connected: nothing happens.
    EXPECT_TRUE(Put(*b, "Connected", Variant(false)).ok);
    EXPECT_EQ(host.count("DoDisConnect_ASCOM_Client"), 1);
    EXPECT_EQ(TTelescope::ConnectedClients(), 0);

    // A client that goes away without disconnecting no longer counts.
    EXPECT_TRUE(Put(*a, "Connected", Variant(true)).ok);
    EXPECT_EQ(TTelescope::ConnectedClients(), 1);
    a.reset();
    EXPECT_EQ(TTelescope::ConnectedClients(), 0);

    // The mount's disconnection (a fatal one, the panel's) ends every
    // client's count: each reads False, its own False or its release takes
    // nothing more off, and a connection after it counts again.
    auto c = std::make_shared<TTelescope>(host);
    a = std::make_shared<TTelescope>(host);
    EXPECT_TRUE(Put(*a, "Connected", Variant(true)).ok);
    EXPECT_TRUE(Put(*c, "Connected", Variant(true)).ok);
    ASSERT_EQ(TTelescope::ConnectedClients(), 2);
    host.connected = false;
    AscomMountDisconnected();
    EXPECT_EQ(TTelescope::ConnectedClients(), 0);
    EXPECT_FALSE(a->ClientConnected());
    EXPECT_FALSE(Get(*a, "Connected").value.ToBool());
    EXPECT_TRUE(Put(*a, "Connected", Variant(false)).ok);
    c.reset();
    EXPECT_EQ(TTelescope::ConnectedClients(), 0);
    EXPECT_TRUE(Put(*a, "Connected", Variant(true)).ok);
    EXPECT_EQ(TTelescope::ConnectedClients(), 1);
    a.reset();
    EXPECT_EQ(TTelescope::ConnectedClients(), 0);
}

TEST(TelescopeSlewingFlag, ANewClientDoesNotClearAnotherClientsSlewButItsEndDoes) {
    FakeHost host;
    TTelescope a(host);
    AscomSlewing = true;
    EXPECT_TRUE(a.Get_Slewing());
    TTelescope b(host);
    EXPECT_TRUE(b.Get_Slewing());
    AscomSlewEnded();
    EXPECT_FALSE(a.Get_Slewing());
    EXPECT_FALSE(b.Get_Slewing());
}

// ---- On a mount: two simulated drives ----

class TelescopeOnSimulatedMount : public ::testing::Test {
protected:
    void SetUp() override {
        AscomSlewing = false;
        mount = std::make_unique<SimulatedMount>();
        scope = std::make_shared<TTelescope>(*mount);
        ASSERT_TRUE(Put(*scope, "Connected", Variant(true)).ok);
        ASSERT_NE(mount->runner.load(), nullptr);
        ASSERT_TRUE(WaitFor([&] { return mount->runner.load()->GlobalStatus.load() == Gstat_Tracking; }));
    }
    void TearDown() override {
        scope.reset();
        mainThread.run([&] { mount.reset(); });
        AscomSlewing = false;
    }
    TAxisThreadRunner& runner() { return *mount->runner.load(); }

    MainThreadStandIn mainThread;
    std::unique_ptr<SimulatedMount> mount;
    std::shared_ptr<TTelescope> scope;
};

TEST_F(TelescopeOnSimulatedMount, GuideRatesRoundTripThroughTheCommandThreadInArcsecondsPerSecond) {
    ASSERT_TRUE(Put(*scope, "GuideRateDeclination", Variant(0.0041780746)).ok);
    ASSERT_TRUE(Put(*scope, "GuideRateRightAscension", Variant(0.0041780746)).ok);
    EXPECT_NEAR(runner().Guiderate_Axis2(), 15.041069, 1e-6);
    EXPECT_NEAR(runner().Guiderate_Axis1(), 15.041069, 1e-6);
    EXPECT_NEAR(Get(*scope, "GuideRateDeclination").value.ToDouble(), 0.0041780746, 1e-12);
    EXPECT_NEAR(Get(*scope, "GuideRateRightAscension").value.ToDouble(), 0.0041780746, 1e-12);
    for (double bad : {-0.001, std::nan(""), double(INFINITY)}) {
        const Outcome o = Put(*scope, "GuideRateDeclination", Variant(bad));
        EXPECT_EQ(o.alpaca, 0x401) << bad;
    }
    EXPECT_NEAR(runner().Guiderate_Axis2(), 15.041069, 1e-6);
}

TEST_F(TelescopeOnSimulatedMount, MoveAxisSecondaryAtHalfADegreeIs1800ArcsecondsPerSecondAndZeroResumesTracking) {
    ASSERT_TRUE(Method(*scope, "MoveAxis", {Variant(std::int32_t{1}), Variant(0.5)}).ok);
    EXPECT_TRUE(Get(*scope, "Slewing").value.ToBool());
    // Once at speed, the declination changes by 1800" a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Tinfos_Astro_Positionner p1, p2;
    runner().RetrieveInfos_ASTRO(p1);
    ASSERT_TRUE(WaitFor([&] {
        runner().RetrieveInfos_ASTRO(p2);
        return (p2.DateUTC - p1.DateUTC) * 86400 > 0.8;
    }));
    const double rate = std::fabs(RadToDeg(p2.Delta_Apparent - p1.Delta_Apparent) * 3600) /
                        ((p2.DateUTC - p1.DateUTC) * 86400);
    EXPECT_NEAR(rate, 1800.0, 40.0);
    ASSERT_TRUE(Method(*scope, "MoveAxis", {Variant(std::int32_t{1}), Variant(0.0)}).ok);
    EXPECT_TRUE(WaitFor([&] { return !Get(*scope, "Slewing").value.ToBool(); }));
    EXPECT_TRUE(Get(*scope, "Tracking").value.ToBool());
}

// A client's object dropped without Connected=False ends the MoveAxis that
// client started, while another client stays connected and the mount tracks.
TEST_F(TelescopeOnSimulatedMount, AClientObjectDroppedWithoutDisconnectingEndsItsMoveAxis) {
    auto other = std::make_shared<TTelescope>(*mount);
    ASSERT_TRUE(Put(*other, "Connected", Variant(true)).ok);
    ASSERT_EQ(TTelescope::ConnectedClients(), 2);
    ASSERT_TRUE(Method(*other, "MoveAxis", {Variant(std::int32_t{0}), Variant(1.0)}).ok);
    ASSERT_EQ(runner().Axis(1)->AxisStatus(), Axis_Racketing);
    other.reset();
    EXPECT_EQ(runner().Axis(1)->AxisStatus(), Axis_Tracking);
    EXPECT_EQ(TTelescope::ConnectedClients(), 1);
    EXPECT_TRUE(Get(*scope, "Connected").value.ToBool());
    // The manual motion itself ends once the released axis reads slowed
    // down to the tracking rate (the next status reading, later on a busy
    // computer): the mount then tracks and no client reads it as slewing.
    EXPECT_TRUE(WaitFor([&] { return runner().GlobalStatus.load() == Gstat_Tracking; }))
        << "state " << static_cast<int>(runner().GlobalStatus.load());
    EXPECT_TRUE(WaitFor([&] { return !Get(*scope, "Slewing").value.ToBool(); }));
}

TEST_F(TelescopeOnSimulatedMount, TrackingRateKingIsSiderealAndTrackingPutWaitsForTheAxes) {
    EXPECT_TRUE(Put(*scope, "TrackingRate", Variant(std::int32_t{1})).ok);
    EXPECT_EQ(Get(*scope, "TrackingRate").value, Variant(std::int32_t{1}));
    // A rate outside the list is refused and changes nothing.
    EXPECT_EQ(Put(*scope, "TrackingRate", Variant(std::int32_t{3})).alpaca, 0x401);
    EXPECT_EQ(Get(*scope, "TrackingRate").value, Variant(std::int32_t{1}));
    EXPECT_TRUE(Put(*scope, "TrackingRate", Variant(std::int32_t{0})).ok);

    ASSERT_TRUE(Put(*scope, "Tracking", Variant(false)).ok);
    EXPECT_FALSE(Get(*scope, "Tracking").value.ToBool());
    EXPECT_FALSE(scope->IsTrackingState());
    // Stopped: refused slews and syncs give their reason.
    EXPECT_EQ(Method(*scope, "SlewToCoordinatesAsync", {Variant(1.0), Variant(10.0)}).alpaca, 0x40B);
    EXPECT_EQ(Method(*scope, "SyncToCoordinates", {Variant(1.0), Variant(10.0)}).alpaca, 0x40B);
    ASSERT_TRUE(Put(*scope, "Tracking", Variant(true)).ok);
    EXPECT_TRUE(Get(*scope, "Tracking").value.ToBool());
    EXPECT_TRUE(scope->IsTrackingState());
    // Connected := True on a connected, stopped mount resumes tracking.
    ASSERT_TRUE(Put(*scope, "Tracking", Variant(false)).ok);
    ASSERT_TRUE(Put(*scope, "Connected", Variant(true)).ok);
    EXPECT_EQ(mount->count("DoTrackSideral"), 2);
    EXPECT_TRUE(WaitFor([&] { return Get(*scope, "Tracking").value.ToBool(); }));
}

TEST_F(TelescopeOnSimulatedMount, SetParkTakesTheHourAngleOfTheMountAndParkDefaultsToTheGeneralPosition) {
    // Without SetPark: the general settings' park position (0 h, 1.2 rad).
    auto other = std::make_shared<TTelescope>(*mount);
    ASSERT_TRUE(Method(*other, "Park").ok);
    EXPECT_EQ(mount->parkAH, 0.0);
    EXPECT_NEAR(mount->parkDec, RadToDeg(1.2), 1e-9);
    ASSERT_TRUE(WaitFor([&] { return Get(*scope, "AtPark").value.ToBool(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(Get(*scope, "Slewing").value.ToBool());
    // Parked: refusals by reason; Tracking False is no refusal.
    EXPECT_EQ(Method(*scope, "SyncToTarget").alpaca, 0x408);
    EXPECT_EQ(Method(*scope, "MoveAxis", {Variant(std::int32_t{0}), Variant(0.5)}).alpaca, 0x408);
    EXPECT_EQ(Put(*scope, "Tracking", Variant(true)).alpaca, 0x408);
    EXPECT_TRUE(Put(*scope, "Tracking", Variant(false)).ok);
    EXPECT_TRUE(Method(*scope, "Park").ok);  // parked already
    ASSERT_TRUE(Method(*scope, "Unpark").ok);
    EXPECT_FALSE(Get(*scope, "AtPark").value.ToBool());

    // SetPark: the hour angle the mount points at now.
    ASSERT_TRUE(WaitFor([&] { return runner().GlobalStatus.load() == Gstat_Tracking; }));
    const double ra = Get(*scope, "RightAscension").value.ToDouble();
    const double st = Get(*scope, "SiderealTime").value.ToDouble();
    const double dec = Get(*scope, "Declination").value.ToDouble();
    ASSERT_TRUE(Method(*scope, "SetPark").ok);
    // Away from it, then back by Park.
    ASSERT_TRUE(Method(*scope, "SlewToCoordinates", {Variant(std::fmod(st + 2.0, 24.0)), Variant(30.0)}).ok);
    ASSERT_TRUE(Method(*scope, "Park").ok);
    EXPECT_NEAR(mount->parkAH, ParkHourAngle(st, ra), 0.01);
    EXPECT_NEAR(mount->parkDec, dec, 0.01);
    ASSERT_TRUE(WaitFor([&] { return Get(*scope, "AtPark").value.ToBool(); }, std::chrono::seconds(30)));
}

TEST_F(TelescopeOnSimulatedMount, ParkBehindASlewThatNeverEndsGivesUpAtItsLimitWithoutParking) {
    TTelescope::TWaitLimits limits;
    limits.Park = std::chrono::milliseconds(300);
    limits.Slew = std::chrono::milliseconds(300);
    TTelescope quick(*mount, limits);
    AscomSlewing = true;  // a client's slew whose end is never reported
    const Outcome park = Method(quick, "Park");
    EXPECT_EQ(park.alpaca, 0x40B);
    EXPECT_EQ(park.text, "{Park} n'a pas le bon status, déplacement encore en cours");
    EXPECT_EQ(mount->count("ASCOM_PrfPark"), 0);
    // So does a slew behind it.
    ASSERT_TRUE(Put(quick, "TargetRightAscension",
                    Variant(std::fmod(Get(quick, "SiderealTime").value.ToDouble() + 3.0, 24.0)))
                    .ok);
    ASSERT_TRUE(Put(quick, "TargetDeclination", Variant(-20.0)).ok);
    const Outcome behind = Method(quick, "SlewToTarget");
    EXPECT_EQ(behind.alpaca, 0x40B) << behind.text;
    EXPECT_EQ(runner().GlobalStatus.load(), Gstat_Tracking);
    // A synchronous slew whose end does not come within its limit is bounded too.
    AscomSlewing = false;
    std::thread stuck([this] {
        // Each end of a slew clears the flag: keep it set as a lost end would.
        WaitFor([&] { return runner().GlobalStatus.load() == Gstat_SlewingTo; }, std::chrono::seconds(5));
        for (int i = 0; i < 40; ++i) {
            AscomSlewing = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const Outcome slew = Method(quick, "SlewToTarget");
    stuck.join();
    EXPECT_EQ(slew.alpaca, 0x4FF) << slew.text;
    // A disconnection of the mount ends a client's slew.
    AscomSlewing = true;
    mainThread.run([&] { mount->Disconnect(); });
    EXPECT_FALSE(AscomSlewing.load());
    EXPECT_EQ(Get(*scope, "RightAscension").alpaca, 0x407);
}

// AbortSlew stops whatever the mount does on its own, a find home as well as
// a slew: the homing ends, stopped, the mount rests where it is. With
// nothing to stop it succeeds all the same (tracking).
TEST_F(TelescopeOnSimulatedMount, AnAbortStopsAHomingMoveAndSucceeds) {
    EXPECT_TRUE(Method(*scope, "AbortSlew").ok);
    const std::uint64_t home = runner().PerformFindHome();
    ASSERT_TRUE(WaitFor([&] { return runner().GlobalStatus.load() == Gstat_FindHome; }));
    const Outcome abort = Method(*scope, "AbortSlew");
    EXPECT_TRUE(abort.ok) << abort.text;
    EXPECT_EQ(runner().MoveEndOf(home).Reason, TMoveEndReason::Stopped);
    EXPECT_EQ(runner().GlobalStatus.load(), Gstat_Stopped);
    EXPECT_TRUE(WaitFor([&] { return !Get(*scope, "Slewing").value.ToBool(); }));
}

TEST_F(TelescopeOnSimulatedMount, SyncsAndSlewsKeepTheirTargetsAndAnUnsetTargetIsRefused) {
    // SlewToCoordinatesAsync(25, 10) leaves the targets unset; (5, 95) sets the RA only.
    EXPECT_EQ(Method(*scope, "SlewToCoordinatesAsync", {Variant(25.0), Variant(10.0)}).alpaca, 0x401);
    EXPECT_EQ(Get(*scope, "TargetRightAscension").alpaca, 0x402);
    EXPECT_EQ(Method(*scope, "SlewToCoordinatesAsync", {Variant(5.0), Variant(95.0)}).alpaca, 0x401);
    EXPECT_EQ(Get(*scope, "TargetRightAscension").value, Variant(5.0));
    EXPECT_EQ(Get(*scope, "TargetDeclination").alpaca, 0x402);
    EXPECT_EQ(Method(*scope, "SlewToTarget").alpaca, 0x402);
    EXPECT_EQ(Method(*scope, "SyncToTarget").alpaca, 0x402);
    EXPECT_FALSE(AscomSlewing.load());

    const double ra = Get(*scope, "RightAscension").value.ToDouble();
    const double dec = Get(*scope, "Declination").value.ToDouble();
    ASSERT_TRUE(Method(*scope, "SyncToCoordinates", {Variant(ra), Variant(dec + 0.5)}).ok);
    EXPECT_EQ(Get(*scope, "TargetRightAscension").value, Variant(ra));
    EXPECT_EQ(Get(*scope, "TargetDeclination").value, Variant(dec + 0.5));
    EXPECT_NEAR(Get(*scope, "Declination").value.ToDouble(), dec + 0.5, 5.0 / 3600);
    ASSERT_TRUE(Method(*scope, "SyncToTarget").ok);
    EXPECT_NEAR(Get(*scope, "Declination").value.ToDouble(), dec + 0.5, 5.0 / 3600);
    // The pier side comes from a fresh reading; a fork mount has none.
    EXPECT_TRUE(Get(*scope, "SideOfPier").ok);
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Equatorial_ForkMount;
        PublishRecords();
    }
    EXPECT_EQ(Get(*scope, "SideOfPier").alpaca, 0x400);
}

// ---- Waits over the network form ----

TEST_F(TelescopeOnSimulatedMount, OtherCallsAreServedWhileASynchronousSlewWaitsAndAbortEndsIt) {
    const auto server = testing::StartTelescopeServer(*mount);
    ASSERT_TRUE(server);
    const double lst = Get(*scope, "SiderealTime").value.ToDouble();
    const double ra = std::fmod(lst + 4.0 + 24.0, 24.0);  // a long slew across the meridian
    auto slew = testing::SlewOverAlpaca(server->Port(), ra, -10);
    httplib::Client other("127.0.0.1", server->Port());
    auto slewing = [&] {
        auto r = other.Get("/api/v1/telescope/0/slewing?ClientID=2");
        return r && nlohmann::json::parse(r->body)["Value"] == true;
    };
    ASSERT_TRUE(WaitFor(slewing, std::chrono::seconds(10)));
    // Other calls were served while the slew's call waits; the abort gets
    // through it too, and ends it (at once, the move's end recorded).
    EXPECT_EQ(slew.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    auto abort = other.Put("/api/v1/telescope/0/abortslew", "ClientID=2", "application/x-www-form-urlencoded");
    ASSERT_TRUE(abort);
    EXPECT_EQ(nlohmann::json::parse(abort->body)["ErrorNumber"], 0);
    ASSERT_EQ(slew.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // Stopped off target: the slew's caller is told so.
    const nlohmann::json answer = slew.get();
    EXPECT_EQ(answer["ErrorNumber"], 0x4FF) << answer.dump();
    EXPECT_NE(answer["ErrorMessage"].get<std::string>().find("interrompu"), std::string::npos) << answer.dump();
    EXPECT_FALSE(AscomSlewing.load());
    server->Stop();
}

TEST_F(TelescopeOnSimulatedMount, ASynchronousSlewThatLosesItsMountAnswersMountLostNotSuccess) {
    const auto server = testing::StartTelescopeServer(*mount);
    ASSERT_TRUE(server);
    const double lst = Get(*scope, "SiderealTime").value.ToDouble();
    const double ra = std::fmod(lst + 4.0 + 24.0, 24.0);
    auto slew = testing::SlewOverAlpaca(server->Port(), ra, -10);
    ASSERT_TRUE(WaitFor([&] { return runner().GlobalStatus.load() == Gstat_SlewingTo; }, std::chrono::seconds(10)));
    // The right ascension drive falls silent under the slew.
    mount->Drive(1).injectFault(sim::SimFault::Silent, 1000000);
    ASSERT_EQ(slew.wait_for(std::chrono::seconds(90)), std::future_status::ready);
    const nlohmann::json answer = slew.get();
    EXPECT_EQ(answer["ErrorNumber"], 0x407) << answer.dump();
    EXPECT_NE(answer["ErrorMessage"].get<std::string>().find("perdue"), std::string::npos) << answer.dump();
    mount->Drive(1).clearFaults();
    server->Stop();
}


// A guide pulse North raises the declination a client reads and South lowers
// it, whichever side of the pier the tube stands on (the side read from the
// axes); East and West act on the right ascension axis alone. Each side is
// reached by a slew at two hour angles, and a fork mount answers the same.
TEST(TelescopePulseGuide, NorthRaisesAndSouthLowersTheDeclinationOnBothSidesOfThePier) {
    struct Case {
        TMountType mount;
        double hourAngle;  // hours, west positive
        std::int32_t side;  // SideOfPier expected, -1 for a fork
    };
    const Case cases[] = {{Equatorial_GermanMount, -1.5, 1}, {Equatorial_GermanMount, -4.0, 1},
                          {Equatorial_GermanMount, 1.5, 0},  {Equatorial_GermanMount, 4.0, 0},
                          {Equatorial_ForkMount, -1.5, -1},  {Equatorial_ForkMount, 1.5, -1}};
    constexpr std::int32_t kPulseMs = 600;
    constexpr double kGuideDegPerSec = 0.01;  // 36"/s: 21.6" a pulse
    for (const Case& c : cases) {
        SCOPED_TRACE("mount " + std::to_string(int(c.mount)) + " hour angle " + std::to_string(c.hourAngle));
        AscomSlewing = false;
        MainThreadStandIn mainThread;
        testing::SimulatedMountSettings settings;
        settings.MountType = c.mount;
        auto mount = std::make_unique<SimulatedMount>(settings);
        {
            auto scope = std::make_shared<TTelescope>(*mount);
            ASSERT_TRUE(Put(*scope, "Connected", Variant(true)).ok);
            ASSERT_TRUE(WaitFor([&] { return mount->runner.load()->GlobalStatus.load() == Gstat_Tracking; }));
            ASSERT_TRUE(Put(*scope, "GuideRateDeclination", Variant(kGuideDegPerSec)).ok);
            ASSERT_TRUE(Put(*scope, "GuideRateRightAscension", Variant(kGuideDegPerSec)).ok);
            const double lst = Get(*scope, "SiderealTime").value.ToDouble();
            const double ra = std::fmod(lst - c.hourAngle + 48.0, 24.0);
            ASSERT_TRUE(Method(*scope, "SlewToCoordinatesAsync", {Variant(ra), Variant(30.0)}).ok);
            ASSERT_TRUE(WaitFor([&] { return !Get(*scope, "Slewing").value.ToBool(); }, std::chrono::seconds(60)));
            TAxisThreadRunner& runner = *mount->runner.load();
            ASSERT_TRUE(WaitFor([&] {
                return runner.GlobalStatus.load() == Gstat_Tracking && runner.Axis(1)->AxisStatus() == Axis_Tracking &&
                       runner.Axis(2)->AxisStatus() == Axis_Tracking;
            }));
            if (c.side >= 0) {
                EXPECT_EQ(Get(*scope, "SideOfPier").value.ToInt32(), c.side);
            }
            // Just after a slew an axis takes pulses once its tracking speed
            // is known again: a pulse of no length tells when.
            for (std::int32_t direction : {0, 2})
                ASSERT_TRUE(WaitFor([&] {
                    return Method(*scope, "PulseGuide", {Variant(direction), Variant(std::int32_t{0})}).ok;
                }));
            ASSERT_TRUE(WaitFor([&] { return !Get(*scope, "IsPulseGuiding").value.ToBool(); }));
            // The declination moved by one pulse, in arcseconds, and the
            // right ascension's change in seconds of time.
            const auto pulse = [&](std::int32_t direction, double& dRaSec) {
                const double dec0 = Get(*scope, "Declination").value.ToDouble();
                const double ra0 = Get(*scope, "RightAscension").value.ToDouble();
                const Outcome o = Method(*scope, "PulseGuide", {Variant(direction), Variant(kPulseMs)});
                EXPECT_TRUE(o.ok) << o.text;
                EXPECT_TRUE(WaitFor([&] { return !Get(*scope, "IsPulseGuiding").value.ToBool(); }));
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                dRaSec = (Get(*scope, "RightAscension").value.ToDouble() - ra0) * 3600.0;
                return (Get(*scope, "Declination").value.ToDouble() - dec0) * 3600.0;
            };
            double dRa = 0;
            const double north = pulse(0, dRa);
            EXPECT_NEAR(north, kGuideDegPerSec * 3600 * kPulseMs / 1000.0, 6.0);
            EXPECT_NEAR(dRa, 0.0, 0.3);
            const double south = pulse(1, dRa);
            EXPECT_NEAR(south, -kGuideDegPerSec * 3600 * kPulseMs / 1000.0, 6.0);
            EXPECT_NEAR(dRa, 0.0, 0.3);
            const double east = pulse(2, dRa);
            EXPECT_NEAR(east, 0.0, 3.0);
            EXPECT_GT(std::fabs(dRa), 0.8);
            const double west = pulse(3, dRa);
            EXPECT_NEAR(west, 0.0, 3.0);
            EXPECT_GT(std::fabs(dRa), 0.8);
        }
        mainThread.run([&] { mount.reset(); });
        AscomSlewing = false;
    }
}

// ---- A command thread that never started: its state set by the test ----

class TelescopeOnIdleCommandThread : public ::testing::Test {
protected:
    void SetUp() override {
        AscomSlewing = false;
        host.connected = true;
        host.runner = &idle;
    }
    void TearDown() override {
        AscomSlewing = false;
        host.runner = nullptr;
    }
    static TTelescope::TWaitLimits Short() {
        TTelescope::TWaitLimits l;
        l.Slew = l.Park = l.Tracking = std::chrono::milliseconds(200);
        return l;
    }
    // Sets the state from another thread after a while, as the command thread would.
    std::thread Later(std::function<void()> change) {
        return std::thread([change] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            change();
        });
    }
    SettingsScope settings;
    FakeHost host;
    TAxisThreadRunner idle{TParamInitRunner{}};
    TTelescope scope{host, Short()};
};

TEST_F(TelescopeOnIdleCommandThread, PositionsWithoutAReadingAreRefusedNeverZero) {
    for (const char* member : {"RightAscension", "Declination", "Azimuth", "Altitude", "SideOfPier"}) {
        const Outcome o = Get(scope, member);
        EXPECT_FALSE(o.ok) << member;
        EXPECT_EQ(o.alpaca, 0x4FF) << member << " " << o.text;
    }
    EXPECT_EQ(Method(scope, "SetPark").alpaca, 0x4FF);
    // The sidereal time needs no reading: the clock's, never zero.
    const Outcome sidereal = Get(scope, "SiderealTime");
    ASSERT_TRUE(sidereal.ok) << sidereal.text;
    const double longitude = [] {
        std::lock_guard g(ProcessRecordsLock());
        return GeneralParameters.Longitude_Rad;
    }();
    double lst = LocalSiderealTime(NowUTC(), TWestLongitude{longitude});
    NormalizeAngle2Pi(lst);
    EXPECT_NEAR(std::remainder(sidereal.value.ToDouble() - RadToHours(lst), 24.0) * 3600.0, 0.0, 0.5);
}

TEST_F(TelescopeOnIdleCommandThread, ParkedRefusalsAndSlewingByMountState) {
    idle.GlobalStatus = Gstat_Parked;
    EXPECT_TRUE(Get(scope, "AtPark").value.ToBool());
    const struct {
        const char* name;
        InvokeKind kind;
        std::vector<Variant> args;
    } parked[] = {
        {"SlewToCoordinatesAsync", M, {Variant(1.0), Variant(10.0)}},
        {"SlewToCoordinates", M, {Variant(1.0), Variant(10.0)}},
        {"SyncToCoordinates", M, {Variant(1.0), Variant(10.0)}},
        {"MoveAxis", M, {Variant(std::int32_t{0}), Variant(0.5)}},
        {"PulseGuide", M, {Variant(std::int32_t{3}), Variant(std::int32_t{300})}},
        {"Tracking", P, {Variant(true)}},
    };
    for (const auto& c : parked) {
        const Outcome o = Call(scope, c.name, c.kind, c.args);
        EXPECT_EQ(o.alpaca, 0x408) << c.name << " " << o.text;
    }
    EXPECT_EQ(Method(scope, "SlewToCoordinatesAsync", {Variant(1.0), Variant(10.0)}).text,
              "La commande ne peut être executée car le telescope est parké");
    EXPECT_FALSE(AscomSlewing.load());

    const std::pair<TGlobalStatus, bool> slewing[] = {
        {Gstat_SlewingTo, true}, {Gstat_ParkingTo, true}, {Gstat_Homing, true}, {Gstat_FindHome, true},
        {Gstat_PaddleActive, true}, {Gstat_Tracking, false}, {Gstat_Stopped, false}, {Gstat_Parked, false},
    };
    for (const auto& [status, expected] : slewing) {
        idle.GlobalStatus = status;
        EXPECT_EQ(Get(scope, "Slewing").value.ToBool(), expected) << int(status);
    }
}

TEST_F(TelescopeOnIdleCommandThread, TrackingPutReportsRefusalsAndTimeOuts) {
    idle.GlobalStatus = Gstat_SlewingTo;
    EXPECT_EQ(Put(scope, "Tracking", Variant(true)).alpaca, 0x40B);
    EXPECT_EQ(Put(scope, "Tracking", Variant(false)).alpaca, 0x40B);
    idle.GlobalStatus = Gstat_Stopped;
    host.trackAccepted = false;
    EXPECT_EQ(Put(scope, "Tracking", Variant(true)).alpaca, 0x4FF);
    // Accepted, but the axes never track: the time limit ends the wait.
    host.trackAccepted = true;
    EXPECT_EQ(Put(scope, "Tracking", Variant(true)).alpaca, 0x4FF);
    EXPECT_EQ(host.count("DoTrackSideral"), 2);
    // Stopped already: nothing to do.
    EXPECT_TRUE(Put(scope, "Tracking", Variant(false)).ok);
    EXPECT_EQ(host.count("DoStopSideral"), 0);
    // During a homing the refusal says what the mount does and how to stop it.
    for (TGlobalStatus homing : {Gstat_FindHome, Gstat_Homing, Gstat_CalibrateHOME}) {
        idle.GlobalStatus = homing;
        for (bool on : {false, true}) {
            const Outcome o = Put(scope, "Tracking", Variant(on));
            EXPECT_EQ(o.alpaca, 0x40B) << int(homing);
            EXPECT_NE(o.text.find("la monture recherche ses marques"), std::string::npos) << o.text;
            EXPECT_NE(o.text.find("AbortSlew"), std::string::npos) << o.text;
        }
    }
    EXPECT_EQ(host.count("DoStopSideral"), 0);
}

// An unpark without a move of its own ends on the mount's change; a homing
// ends only on its own end (never taken here: its limit), whatever the
// notices of others say.
TEST_F(TelescopeOnIdleCommandThread, UnparkAndFindHomeEndOnTheMountsChangeOrTheirLimit) {
    idle.GlobalStatus = Gstat_Parked;
    std::thread unparks = Later([&] {
        idle.GlobalStatus = Gstat_Tracking;
        AscomMountChanged();
    });
    TTelescope patient(host);
    EXPECT_TRUE(Method(patient, "Unpark").ok);
    unparks.join();
    EXPECT_EQ(host.count("DoUnpark"), 1);
    // An unpark that never happens is bounded.
    idle.GlobalStatus = Gstat_Parked;
    EXPECT_EQ(Method(scope, "Unpark").alpaca, 0x4FF);

    {
        std::lock_guard g(ProcessRecordsLock());
        AllowFindHome = true;
        PublishRecords();
    }
    idle.GlobalStatus = Gstat_Tracking;
    EXPECT_TRUE(Get(scope, "CanFindHome").value.ToBool());
    std::thread homes = Later([] { AscomHomingEnded(); });  // another homing's end
    EXPECT_EQ(Method(scope, "FindHome").alpaca, 0x4FF);      // no end of its homing within the limit
    homes.join();
    idle.GlobalStatus = Gstat_Parked;
    EXPECT_EQ(Method(scope, "FindHome").alpaca, 0x408);
}

TEST_F(TelescopeOnIdleCommandThread, ParkWaitsForTheSlewToEndThenOrdersThePark) {
    idle.GlobalStatus = Gstat_Tracking;
    AscomSlewing = true;
    std::thread ends = Later([] { AscomSlewEnded(); });
    TTelescope patient(host);
    EXPECT_TRUE(Method(patient, "Park").ok);
    ends.join();
    EXPECT_EQ(host.count("ASCOM_PrfPark"), 1);
    EXPECT_EQ(host.parkAH, 0.0);  // the general settings' park position
}

// A client's park left under way when the mount was disconnected is none of
// the next connection's, even where its command thread sits at the same
// address as the old one: a park asked then is ordered, to its own place,
// not refused as going elsewhere nor joined to a move the new thread never
// had.
TEST_F(TelescopeOnIdleCommandThread, AParkOfAnEarlierConnectionIsNotJoined) {
    // Park orders reach the command thread, which never takes them: each
    // stays under way.
    struct ParkingHost : FakeHost {
        std::uint64_t ASCOM_PrfPark(double ah, double dec) override {
            FakeHost::ASCOM_PrfPark(ah, dec);
            TAxisThreadRunner* r = runner;
            return r ? r->ParkTo(HoursToRad(ah), DegToRad(dec)) : 0;
        }
    } parking;
    std::optional<TAxisThreadRunner> thread;
    thread.emplace(TParamInitRunner{});
    thread->GlobalStatus = Gstat_Tracking;
    parking.connected = true;
    parking.runner = &*thread;
    TTelescope first(parking, Short());
    // Its wait ends at its limit, the park still under way.
    EXPECT_EQ(Method(first, "Park").alpaca, 0x4FF);
    ASSERT_EQ(parking.count("ASCOM_PrfPark"), 1);
    // Disconnected (as the window tells it), then connected again: the new
    // command thread where the old one was.
    parking.runner = nullptr;
    parking.connected = false;
    AscomMountDisconnected();
    AscomSlewEnded();
    thread.reset();
    thread.emplace(TParamInitRunner{});
    thread->GlobalStatus = Gstat_Tracking;
    parking.runner = &*thread;
    parking.connected = true;
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.ParkInfos.AHPark = HoursToRad(2.0);
        PublishRecords();
    }
    TTelescope second(parking, Short());
    const Outcome park = Method(second, "Park");
    EXPECT_EQ(park.text.find("est en cours"), std::string::npos) << park.text;
    EXPECT_EQ(parking.count("ASCOM_PrfPark"), 2) << park.text;
    EXPECT_DOUBLE_EQ(parking.parkAH, 2.0);
    parking.runner = nullptr;
}

// An alt-azimuth mount parks on the ground: the park record's azimuth and
// elevation, not an hour angle and a declination.
TEST_F(TelescopeOnIdleCommandThread, AnAltazParkOrdersTheParkRecordsAzimuthAndElevation) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Altaz_Mount;
        GeneralParameters.ParkInfos.AZPark = kPi;
        GeneralParameters.ParkInfos.ELVPark = 0.2;
        GeneralParameters.ParkInfos.AHPark = 1.0;
        GeneralParameters.ParkInfos.DecPark = 0.5;
        PublishRecords();
    }
    idle.GlobalStatus = Gstat_Tracking;
    EXPECT_TRUE(Method(scope, "Park").ok);
    EXPECT_EQ(host.count("ASCOM_PrfPark"), 0);
    ASSERT_EQ(host.count("ASCOM_PrfParkAltAz"), 1);
    EXPECT_DOUBLE_EQ(host.parkAZ, 180.0);
    EXPECT_DOUBLE_EQ(host.parkELV, 0.2 * kRadToDeg);
}

TEST_F(TelescopeOnIdleCommandThread, RateOffsetsGoToTheCommandThreadAndThePanel) {
    idle.GlobalStatus = Gstat_Tracking;
    EXPECT_TRUE(Put(scope, "RightAscensionRate", Variant(2.0)).ok);
    EXPECT_EQ(Get(scope, "RightAscensionRate").value, Variant(2.0));
    EXPECT_EQ(host.count("EnableSpeeds"), 1);
    EXPECT_EQ(host.enabledRA, 2.0);
    EXPECT_EQ(host.enabledDec, 0.0);
    // Both back at 0: sidereal tracking and the panel's fields unlocked.
    EXPECT_TRUE(Put(scope, "RightAscensionRate", Variant(0.0)).ok);
    EXPECT_EQ(host.count("DisableCustomSpeeds"), 1);
    EXPECT_EQ(Put(scope, "DeclinationRate", Variant(std::nan(""))).alpaca, 0x401);
    EXPECT_EQ(Get(scope, "DeclinationRate").value, Variant(0.0));
}

TEST_F(TelescopeOnIdleCommandThread, AWaitOnTheMainThreadKeepsServingItsQueue) {
    platform::QueueDispatcher queue;
    platform::setDispatcher(&queue);
    idle.GlobalStatus = Gstat_Parked;
    // The unpark's effect arrives as a call queued for the main thread.
    queue.post([this] { idle.GlobalStatus = Gstat_Tracking; });
    TTelescope::TWaitLimits limits;
    limits.Slew = std::chrono::seconds(5);
    TTelescope patient(host, limits);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Method(patient, "Unpark").ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    platform::setDispatcher(nullptr);
}

// A synchronous slew answers its own move's end: a refusal of another order
// is not its end, the stop of its move is.
TEST_F(TelescopeOnIdleCommandThread, ASynchronousSlewAnswersItsOwnMovesEndNotAnotherOrdersRefusal) {
    idle.GlobalStatus = Gstat_Tracking;
    TTelescope::TWaitLimits limits;
    limits.Slew = std::chrono::seconds(5);
    TTelescope patient(host, limits);
    std::thread refuses = Later([] { AscomSlewRefused("cible sous l'horizon"); });
    std::thread stops([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        idle.DoStopSlewing();
        AscomSlewEnded();
    });
    const auto start = std::chrono::steady_clock::now();
    const Outcome o = Method(patient, "SlewToCoordinates", {Variant(3.0), Variant(-80.0)});
    const auto took = std::chrono::steady_clock::now() - start;
    refuses.join();
    stops.join();
    EXPECT_EQ(o.alpaca, 0x4FF);
    EXPECT_EQ(o.text, "Le déplacement a été interrompu avant d'arriver : arrêt demandé");
    EXPECT_GE(took, std::chrono::milliseconds(550));
    EXPECT_FALSE(AscomSlewing.load());
}

}  // namespace
}  // namespace zarvik::ascom
