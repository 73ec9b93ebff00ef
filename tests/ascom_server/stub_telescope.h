#pragma once
// A Telescope standing in for the real one: a few members with the behaviour
// the dispatch layer and the network form must carry (refusals, a failure, a
// member that waits for the mount and one that holds the device while it
// sleeps, parameters recorded as received).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "ascom_server/rate_objects.h"
#include "tests/ascom_server/neutral_telescope.h"

namespace zarvik::ascom::testing {

// What every stub of a test shares: the mount they all drive.
struct StubMount {
    std::mutex lock;
    std::condition_variable changed;
    bool connected = false;
    bool slewing = false;
    bool aborted = false;
    double declinationRate = 0;
    double lastAD = 0, lastDEC = 0;
    int lastAxe = -1;
    double lastRate = 0;
    int setupCalls = 0;
    std::atomic<int> slewsWaiting{0};
    std::atomic<bool> trackingPutRunning{false};
    std::atomic<bool> readDuringTrackingPut{false};
};

class StubTelescope : public NeutralTelescope {
public:
    explicit StubTelescope(std::shared_ptr<StubMount> mount) : mount_(std::move(mount)) {}

    bool Get_Connected() override {
        std::lock_guard g(mount_->lock);
        return mount_->connected;
    }
    void Set_Connected(bool v) override {
        std::lock_guard g(mount_->lock);
        mount_->connected = v;
    }
    double Get_Declination() override {
        if (mount_->trackingPutRunning) mount_->readDuringTrackingPut = true;
        return 45.5;
    }
    double Get_DeclinationRate() override {
        std::lock_guard g(mount_->lock);
        return mount_->declinationRate;
    }
    void Set_DeclinationRate(double v) override {
        std::lock_guard g(mount_->lock);
        mount_->declinationRate = v;
    }
    std::string Get_Description() override { throw std::runtime_error("panne interne"); }
    std::string Get_Name() override { return "Zarvik_ASTRO"; }
    std::int32_t Get_InterfaceVersion() override { return 2; }
    void Set_SiteLatitude(double v) override {
        if (!(v >= -90 && v <= 90)) throw ComError(AscomRefusal, "La latitude du site n'est pas valide");
    }
    Variant CanMoveAxis(std::int32_t Axe) override {
        mount_->lastAxe = Axe;
        if (Axe == 0 || Axe == 1) return Variant(true);
        if (Axe == 2) return Variant(false);
        return {};
    }
    void MoveAxis(std::int32_t Axe, double Rate) override {
        mount_->lastAxe = Axe;
        mount_->lastRate = Rate;
    }
    std::int32_t DestinationSideOfPier(double AD, double DEC) override {
        mount_->lastAD = AD;
        mount_->lastDEC = DEC;
        return 1;
    }
    std::shared_ptr<DispatchObject> AxisRates(std::int32_t) override {
        return std::make_shared<TRates>(AxisRateCorrection, AxisRateCentring, AxisRatePointing);
    }
    std::shared_ptr<DispatchObject> Get_TrackingRates() override { return std::make_shared<TTrackingRatesCol>(); }
    double Get_UTCDate() override { return 46000.5; }  // 2025-12-09 12:00 UTC
    Variant Get_SupportedActions() override { return Variant(std::vector<Variant>{}); }
    void SetupDialog() override {
        std::lock_guard g(mount_->lock);
        ++mount_->setupCalls;
    }

    bool Get_Slewing() override {
        std::lock_guard g(mount_->lock);
        return mount_->slewing;
    }
    void AbortSlew() override {
        {
            std::lock_guard g(mount_->lock);
            mount_->aborted = true;
            mount_->slewing = false;
        }
        mount_->changed.notify_all();
    }
    // Waits for the end of the slew (here: an abort), letting other calls in.
    void SlewToCoordinates(double, double) override {
        {
            std::lock_guard g(mount_->lock);
            mount_->slewing = true;
            mount_->aborted = false;
        }
        ++mount_->slewsWaiting;
        {
            WaitingMember waiting;
            std::unique_lock g(mount_->lock);
            mount_->changed.wait_for(g, std::chrono::seconds(10), [this] { return mount_->aborted; });
        }
        --mount_->slewsWaiting;
    }
    // Holds the device during a short wait, as setting Tracking does.
    void Set_Tracking(bool) override {
        mount_->trackingPutRunning = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        mount_->trackingPutRunning = false;
    }

private:
    std::shared_ptr<StubMount> mount_;
};

}  // namespace zarvik::ascom::testing
