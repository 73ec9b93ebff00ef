// A load or a save of the settings publishes the records whole: the threads
// that read the published settings see what was loaded or saved.
#include "foundations/settings/general_settings.h"
#include "foundations/settings/hardware_settings.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <mutex>

namespace zarvik {
namespace {

class PublishedSettings : public testing::SettingsFixture {
protected:
    void TearDown() override {
        PublishSettings(*kept_);
        SettingsFixture::TearDown();
    }

private:
    TSettings kept_ = CurrentSettings();
};

TEST_F(PublishedSettings, ALoadOrASaveOfTheSettingsPublishesTheRecordsWhole) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Lieu = "Plateau";
        GeneralParameters.Latitude_Rad = 0.77;
        HardwareParametersAxis2.MaxSpeedDegSec = 3.25;
        PointingModelSettingsEQ.FileParams = "modele.cor";
        PointingModelSettingsAltaz.Enabled = true;
        AllowFindHome = true;
        AllowMoveIFNTrack = true;
        ActionSideralTrack = 1;
    }
    SaveGeneralParameters();
    TSettings s = CurrentSettings();
    EXPECT_EQ(s->GenParam.Lieu, "Plateau");
    EXPECT_EQ(s->GenParam.Latitude_Rad, 0.77);
    EXPECT_EQ(s->HWParam_Axe2.MaxSpeedDegSec, 3.25);
    // The pointing models' settings and the astronomy programs' permissions with them.
    EXPECT_EQ(s->PointingModelEQ.FileParams, "modele.cor");
    EXPECT_TRUE(s->PointingModelAltaz.Enabled);
    EXPECT_TRUE(s->AllowFindHome);
    EXPECT_TRUE(s->AllowMoveIFNTrack);
    EXPECT_EQ(s->ActionSideralTrack, 1);

    // A load publishes what it read, not what the records held before it.
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Lieu = "Ailleurs";
    }
    LoadGeneralParameters(-1, 0, 0);
    EXPECT_EQ(CurrentSettings()->GenParam.Lieu, "Plateau");
    EXPECT_EQ(s->GenParam.Lieu, "Plateau");

    // An axis's settings the same way.
    SaveHardwareParameters("Axis2", HardwareParametersAxis2);
    {
        std::lock_guard g(ProcessRecordsLock());
        HardwareParametersAxis2.MaxSpeedDegSec = 1.0;
    }
    LoadHardwareParameters("Axis2", HardwareDefaults, HardwareParametersAxis2);
    EXPECT_EQ(CurrentSettings()->HWParam_Axe2.MaxSpeedDegSec, 3.25);
    {
        std::lock_guard g(ProcessRecordsLock());
        HardwareParametersAxis2.MaxSpeedDegSec = 2.5;
    }
    SaveHardwareParameters("Axis2", HardwareParametersAxis2);
    EXPECT_EQ(CurrentSettings()->HWParam_Axe2.MaxSpeedDegSec, 2.5);
}

}  // namespace
}  // namespace zarvik
