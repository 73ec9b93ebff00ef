/*
 * Fixes the parts of the shared mount records that other code relies on: enumeration ordinals, the
 * start values of process-wide variables, the bit order of WordToBitString, and snapshots taken
 * after publishing. The tests use no fixture and reset nothing, so what one of them writes to the
 * global records stays there for the rest of the process.
 */
#include "foundations/records/mount_records.h"

#include <gtest/gtest.h>

using namespace zarvik;

// The settings store keeps enumerations as their ordinals: these must never move.
TEST(Records, EnumerationOrdinals) {
    EXPECT_EQ(Gstat_OFFLINE, 0);
    EXPECT_EQ(Gstat_Tracking, 3);
    EXPECT_EQ(Gstat_Parked, 7);
    EXPECT_EQ(Gstat_SlewingTo, 9);
    EXPECT_EQ(Gstat_TrackSatellite, 23);
    EXPECT_EQ(Gstat_Unknown, 24);
    EXPECT_EQ(Axis_initializing, 0);
    EXPECT_EQ(Axis_Tracking, 3);
    EXPECT_EQ(Axis_TrackingSat, 15);
    EXPECT_EQ(Altaz_Mount, 2);
    EXPECT_EQ(Equatorial_GermanMount, 1);
    EXPECT_EQ(FlipEast_2_West, 2);
    EXPECT_EQ(DoFlipMountAsk_onHitPillar, 3);
    EXPECT_EQ(Use_Unpark, 2);
    EXPECT_EQ(Use_recoveryError, 4);
    EXPECT_EQ(Use_Absolute, 6);
    EXPECT_EQ(AZRes_PulseGuide, 3);
    EXPECT_EQ(ColorMessageLog, 4);
    EXPECT_EQ(Level_4, 4);
    EXPECT_EQ(EastSideOfPier, 0);
    EXPECT_EQ(WestSideOfPier, 1);
    EXPECT_EQ(UnknowSideOfPier, 2);
    EXPECT_EQ(BothSideofPier, 3);
    EXPECT_EQ(Interf_Serie_ION, 0);
    EXPECT_EQ(Interf_ETH_ABS_Prodigy, 2);
    EXPECT_EQ(NoCurrent_Loop, 2);
    EXPECT_EQ(NoReset, 2);
    EXPECT_EQ(_1000_Hz, 3);
    EXPECT_EQ(nAxis4, 3);
    EXPECT_EQ(PMDPhaseC, 2);
    EXPECT_EQ(PMDSerialProtocolMultiDropUsingIdleLineDetectionOld, 3);
    EXPECT_EQ(Break_enabled, 1);
    EXPECT_TRUE(IsEquatorialMount(Equatorial_ForkMount));
    EXPECT_FALSE(IsEquatorialMount(Altaz_Mount));
}

TEST(Records, ProcessWideStartValues) {
    // These read the live globals, so they hold only while nothing run earlier in the same process
    // has changed them.
    EXPECT_EQ(PaddleSpeed, 60.0);
    EXPECT_EQ(PaddleSpeedMax, 0);
    EXPECT_FALSE(AllowFindHome);
    EXPECT_FALSE(AllowMoveIFNTrack);
    EXPECT_EQ(ActionSideralTrack, 0);
    EXPECT_FALSE(PointingModelSettingsEQ.Enabled);
    EXPECT_TRUE(PointingModelSettingsEQ.FileParams.empty());
    EXPECT_FALSE(PointingModelSettingsAltaz.DisableSpeeds);
    EXPECT_EQ(TSatelliteTrackingStruc{}.SecFrom0Applied, -1.0);
}

TEST(Records, WordToBitString) {
    EXPECT_EQ(WordToBitString(1), "1000000000000000");
    EXPECT_EQ(WordToBitString(0x8000), "0000000000000001");
    EXPECT_EQ(WordToBitString(0), std::string(16, '0'));
    // The lowest bit comes first: 5 has bits 0 and 2 set, which gives "101" and then thirteen
    // zeros.
    EXPECT_EQ(WordToBitString(0x0005), "1010000000000000");
}

TEST(Records, SnapshotsAreWholeCopies) {
    {
        // One hold of the lock covers both edits and the publishing, so a thread that takes the
        // lock cannot meet a half-made change. The block ends before the snapshots are asked for,
        // which releases it.
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Lieu = "Observatoire";
        HardwareParametersAxis2.Name = "2";
        PublishRecords();
    }
    EXPECT_EQ(SnapshotGeneralParameters().Lieu, "Observatoire");
    EXPECT_EQ(SnapshotHardwareParameters(2).Name, "2");
}
