/*
 * Puts a TAxisSingle on top of a fake drive that records its calls, so a test commands the axis
 * and then reads what reached the drive. SetUp builds the pair, make() replaces it for other
 * settings, and connect() opens the axis and empties the record, leaving only the test's own
 * calls. Waits are stored instead of slept.
 */
#pragma once
// An axis over the recording fake, with the settings most tests want:
// 96 000 000 counts per turn, 5°/s maximum speed, 1°/s² maximum acceleration.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "axis_control/axis/axis_single.h"
#include "fake_axis_drive.h"

namespace zarvik::test {

inline constexpr double kStepsPerTurn = 96'000'000.0;
inline constexpr double kCountsPerDegree = kStepsPerTurn / 360.0;
inline constexpr double kCountsPerArcsec = kStepsPerTurn / 1'296'000.0;

inline THardware_Parameters TestAxisSettings() {
    THardware_Parameters p;
    p.Name = "Alpha";
    p.IPStr = "127.0.0.1";
    p.COM_Number = 3;
    p.TypeInterface = Interf_ETH_ION;
    p.DirPositif = true;
    p.MaxSpeedDegSec = 5.0;
    p.ParamsMiscION.NbStepsPerTour = static_cast<std::uint32_t>(kStepsPerTurn);
    p.ParamsMiscION.MaxTrackingError = 10000;
    p.CommutParameters.ResistanceWind = 2.0;
    p.CommutParameters.PhasePowerSeuil = 5.0;
    p.CommutParameters.Steps_PerPole = 100;
    return p;
}

// Sets the process-wide maximum acceleration for one test and puts it back.
class ScopedMaxAcc {
public:
    explicit ScopedMaxAcc(double degPerSec2) {
        std::lock_guard g(ProcessRecordsLock());
        saved_ = GeneralParameters.MaxAcc_deg_sec2;
        GeneralParameters.MaxAcc_deg_sec2 = degPerSec2;
        PublishRecords();
    }
    // saved_ is left alone, so the destructor restores the first value however often a test calls
    // this.
    void set(double degPerSec2) {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MaxAcc_deg_sec2 = degPerSec2;
        PublishRecords();
    }
    ~ScopedMaxAcc() { set(saved_); }

private:
    double saved_ = 0.0;
};

class AxisTest : public ::testing::Test {
protected:
    void make(const THardware_Parameters& p = TestAxisSettings(), std::uint8_t number = 1) {
        // The axis takes ownership of the fake, so drive is a borrowed pointer, valid only until
        // axis is reset or remade.
        auto d = std::make_unique<FakeAxisDrive>();
        drive = d.get();
        axis = std::make_unique<TAxisSingle>(p, number, std::move(d));
        axis->Sleep = [this](int ms) { sleeps.push_back(ms); };
    }
    void connect() {
        axis->InitAXIS(NoReset);
        drive->clear();
    }
    void SetUp() override {
        make();
    }

    // Declared before axis, hence destroyed after it.
    ScopedMaxAcc maxAcc{1.0};
    FakeAxisDrive* drive = nullptr;
    std::unique_ptr<TAxisSingle> axis;
    std::vector<int> sleeps;
};

}  // namespace zarvik::test
