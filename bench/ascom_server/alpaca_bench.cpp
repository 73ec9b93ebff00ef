// A property read through the network form beside a bare HTTP responder on
// loopback, in the same run: the form's own cost is the difference.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <thread>

#include "ascom_server/alpaca_server.h"
#include "ascom_server/telescope_interface.h"

namespace {

using namespace zarvik::ascom;

// Answers Declination; every other member is never called here.
class ReadOnlyTelescope final : public ITelescope {
public:
    void AbortSlew() override {}
    std::shared_ptr<DispatchObject> AxisRates(std::int32_t) override { return nullptr; }
    Variant CanMoveAxis(std::int32_t) override { return {}; }
    void CommandBlind() override {}
    void CommandBool() override {}
    void CommandString() override {}
    std::int32_t DestinationSideOfPier(double, double) override { return 0; }
    void FindHome() override {}
    void MoveAxis(std::int32_t, double) override {}
    void Park() override {}
    void PulseGuide(std::int32_t, std::int32_t) override {}
    void SetPark() override {}
    void SetupDialog() override {}
    void SlewToAltAz() override {}
    void SlewToAltAzAsync() override {}
    void SlewToCoordinates(double, double) override {}
    void SlewToCoordinatesAsync(double, double) override {}
    void SlewToTarget() override {}
    void SlewToTargetAsync() override {}
    void SyncToAltAz() override {}
    void SyncToCoordinates(double, double) override {}
    void SyncToTarget() override {}
    void Unpark() override {}
    std::int32_t Get_AlignmentMode() override { return 0; }
    double Get_Altitude() override { return 0; }
    double Get_ApertureArea() override { return 0; }
    double Get_ApertureDiameter() override { return 0; }
    bool Get_AtHome() override { return false; }
    bool Get_AtPark() override { return false; }
    double Get_Azimuth() override { return 0; }
    bool Get_CanFindHome() override { return false; }
    bool Get_CanPark() override { return false; }
    bool Get_CanPulseGuide() override { return false; }
    bool Get_CanSetDeclinationRate() override { return false; }
    bool Get_CanSetGuideRates() override { return false; }
    bool Get_CanSetPark() override { return false; }
    bool Get_CanSetPierSide() override { return false; }
    bool Get_CanSetRightAscensionRate() override { return false; }
    bool Get_CanSetTracking() override { return false; }
    bool Get_CanSlew() override { return false; }
    bool Get_CanSlewAltAz() override { return false; }
    bool Get_CanSlewAltAzAsync() override { return false; }
    bool Get_CanSlewAsync() override { return false; }
    bool Get_CanSync() override { return false; }
    bool Get_CanSyncAltAz() override { return false; }
    bool Get_CanUnpark() override { return false; }
    double Get_Declination() override { return 45.5; }
    double Get_DeclinationRate() override { return 0; }
    void Set_DeclinationRate(double) override {}
    std::string Get_Description() override { return {}; }
    bool Get_DoesRefraction() override { return false; }
    void Set_DoesRefraction(bool) override {}
    std::string Get_DriverInfo() override { return {}; }
    std::string Get_DriverVersion() override { return {}; }
    std::int32_t Get_EquatorialSystem() override { return 0; }
    double Get_FocalLength() override { return 0; }
    double Get_GuideRateDeclination() override { return 0; }
    void Set_GuideRateDeclination(double) override {}
    double Get_GuideRateRightAscension() override { return 0; }
    void Set_GuideRateRightAscension(double) override {}
    std::int32_t Get_InterfaceVersion() override { return 2; }
    bool Get_IsPulseGuiding() override { return false; }
    std::string Get_Name() override { return {}; }
    double Get_RightAscension() override { return 0; }
    double Get_RightAscensionRate() override { return 0; }
    void Set_RightAscensionRate(double) override {}
    std::int32_t Get_SideOfPier() override { return 0; }
    void Set_SideOfPier(std::int32_t) override {}
    double Get_SiderealTime() override { return 0; }
    double Get_SiteElevation() override { return 0; }
    void Set_SiteElevation(double) override {}
    double Get_SiteLatitude() override { return 0; }
    void Set_SiteLatitude(double) override {}
    double Get_SiteLongitude() override { return 0; }
    void Set_SiteLongitude(double) override {}
    bool Get_Slewing() override { return false; }
    std::int32_t Get_SlewSettleTime() override { return 0; }
    void Set_SlewSettleTime(std::int32_t) override {}
    double Get_TargetDeclination() override { return 0; }
    void Set_TargetDeclination(double) override {}
    double Get_TargetRightAscension() override { return 0; }
    void Set_TargetRightAscension(double) override {}
    bool Get_Tracking() override { return false; }
    void Set_Tracking(bool) override {}
    std::int32_t Get_TrackingRate() override { return 0; }
    void Set_TrackingRate(std::int32_t) override {}
    std::shared_ptr<DispatchObject> Get_TrackingRates() override { return nullptr; }
    double Get_UTCDate() override { return 0; }
    void Set_UTCDate(double) override {}
    bool Get_Connected() override { return false; }
    void Set_Connected(bool) override {}
    Variant Get_SupportedActions() override { return {}; }
};

void BM_AlpacaPropertyRead(benchmark::State& state) {
    AlpacaSettings settings;
    settings.Port = 0;
    settings.DiscoveryPort = -1;
    AlpacaServer server(settings, [] { return std::make_shared<ReadOnlyTelescope>(); });
    std::string error;
    if (!server.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    httplib::Client client("127.0.0.1", server.Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (auto _ : state) {
        auto r = client.Get("/api/v1/telescope/0/declination?ClientID=1&ClientTransactionID=7");
        if (!r || r->status != 200) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(r->body.data());
    }
}
BENCHMARK(BM_AlpacaPropertyRead)->UseRealTime();

// The machine's own limit: the same library answering a fixed body.
void BM_BareHttpResponder(benchmark::State& state) {
    httplib::Server http;
    http.Get(R"(/api/v1/telescope/([^/]+)/([^/]+))", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            R"({"ClientTransactionID":7,"ErrorMessage":"","ErrorNumber":0,"ServerTransactionID":1,"Value":45.5})",
            "application/json");
    });
    http.set_tcp_nodelay(true);
    const int port = http.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { http.listen_after_bind(); });
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (auto _ : state) {
        auto r = client.Get("/api/v1/telescope/0/declination?ClientID=1&ClientTransactionID=7");
        if (!r || r->status != 200) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(r->body.data());
    }
    http.stop();
    serving.join();
}
BENCHMARK(BM_BareHttpResponder)->UseRealTime();

}  // namespace
