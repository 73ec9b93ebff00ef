#pragma once
// A drive object on a scripted transport: every word it sends is recorded.
#include <gtest/gtest.h>

#include "fake_transport.h"
#include "foundations/records/mount_records.h"
#include "motion_link/ion_module.h"

namespace zarvik::testing {

class DriveObjectOnFake : public ::testing::Test {
protected:
    void SetUp() override {
        T_IONModule::SetPauses({0, 0, 0, 0});
        m.hAxis = fakeHandle(fake, 0);
        m.AxisName = "AXE_1";
        m.FreqCyc_us = 102.4;
        m.FION_Type = ION500;
        m.CommutParameters.Steps_PerPole = 720;
        m.ParamMiscION.NbStepsPerTour = 10000000;
    }
    void TearDown() override { T_IONModule::SetPauses({}); }

    // Words sent, one packet a row, word 0 first.
    std::vector<std::vector<std::uint16_t>> sent() const {
        std::vector<std::vector<std::uint16_t>> out;
        for (const auto& c : fake->calls) out.push_back(c.words);
        return out;
    }

    std::shared_ptr<FakeTransport> fake;
    T_IONModule m;
};

}  // namespace zarvik::testing
