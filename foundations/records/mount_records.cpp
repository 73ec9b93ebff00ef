#include "foundations/records/mount_records.h"

namespace zarvik {

platform::TRankedHandOverRecursiveMutex& ProcessRecordsLock() {
    // The timed threads may take it too (a pass's gains are read under it): an
    // ordinary thread holding it while a timed one waits runs at the waiter's
    // priority until it lets go.
    static platform::TRankedHandOverRecursiveMutex lock{platform::lock_rank::ProcessRecords};
    return lock;
}

TGeneral_Parameters GeneralParameters;
THardware_Parameters HardwareParametersAxis1;
THardware_Parameters HardwareParametersAxis2;
THardware_Parameters HardwareDefaults;
TpointingModelSetup PointingModelSettingsEQ;
TpointingModelSetupAltaz PointingModelSettingsAltaz;
std::array<double, 4> JoystickSpeeds{};
std::int32_t PaddleSpeedMax = 0;
double PaddleSpeed = 60.0;
bool AllowFindHome = false;
bool AllowMoveIFNTrack = false;
std::uint8_t ActionSideralTrack = 0;
std::uint8_t InterfaceSkinStyle = 0;
std::string PendingErrorText;
TPIDStd SatellitePID;
double SatelliteCorrMinArcmin = 0.1;
double SatelliteCorrMaxArcmin = 120.0;
bool SatelliteStatsAtEnd = false;

TGeneral_Parameters SnapshotGeneralParameters() {
    std::lock_guard g(ProcessRecordsLock());
    return GeneralParameters;
}

THardware_Parameters SnapshotHardwareParameters(int axis) {
    std::lock_guard g(ProcessRecordsLock());
    return axis == 2 ? HardwareParametersAxis2 : HardwareParametersAxis1;
}

namespace {

// The pointer to the snapshot last published, swapped whole under its lock (a
// leaf: only the pointer is copied under it, never a record).
struct TPublished {
    platform::TRankedMutex Lock{platform::lock_rank::SettingsSnapshot};
    TSettings Current = std::make_shared<const TSettingsSnapshot>();
};

TPublished& Published() {
    static TPublished published;
    return published;
}

}  // namespace

TSettings CurrentSettings() {
    TPublished& p = Published();
    std::lock_guard g(p.Lock);
    return p.Current;
}

TSettings PublishSettings(TSettingsSnapshot Snapshot) {
    const TSettings published = std::make_shared<const TSettingsSnapshot>(std::move(Snapshot));
    TSettings former = published;
    TPublished& p = Published();
    {
        std::lock_guard g(p.Lock);
        p.Current.swap(former);
    }
    // The former snapshot, if no reader holds it any more, goes here, outside the lock.
    return published;
}

TSettings PublishRecords() {
    TSettingsSnapshot s;
    // Copied and published under the records' lock: two threads publishing at
    // once publish in the order they copied, so the later copy stays.
    std::lock_guard g(ProcessRecordsLock());
    s.GenParam = GeneralParameters;
    s.HWParam_Axe1 = HardwareParametersAxis1;
    s.HWParam_Axe2 = HardwareParametersAxis2;
    s.PointingModelEQ = PointingModelSettingsEQ;
    s.PointingModelAltaz = PointingModelSettingsAltaz;
    s.AllowFindHome = AllowFindHome;
    s.AllowMoveIFNTrack = AllowMoveIFNTrack;
    s.ActionSideralTrack = ActionSideralTrack;
    s.SatellitePID = SatellitePID;
    s.SatelliteCorrMinArcmin = SatelliteCorrMinArcmin;
    s.SatelliteCorrMaxArcmin = SatelliteCorrMaxArcmin;
    return PublishSettings(std::move(s));
}

}  // namespace zarvik
