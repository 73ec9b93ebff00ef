// The published settings: a reader keeps the snapshot it took while others
// are published, a publish is seen whole by readers on other threads, and the
// command thread keeps the settings of its connection under a running move.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/records/mount_records.h"
#include "simulated_drives_fixture.h"

namespace zarvik::test {
namespace {

// Puts back, at the end of a test, the snapshot published when it began.
class PublishedSettingsKept {
public:
    PublishedSettingsKept() : kept_(CurrentSettings()) {}
    ~PublishedSettingsKept() { PublishSettings(*kept_); }
    PublishedSettingsKept(const PublishedSettingsKept&) = delete;
    PublishedSettingsKept& operator=(const PublishedSettingsKept&) = delete;

private:
    TSettings kept_;
};

// A snapshot whose every field below tells the same number k: a reader that
// finds two of them differ read parts of two publishes.
TSettingsSnapshot Numbered(int k) {
    TSettingsSnapshot s;
    s.GenParam.Latitude_Rad = k;
    s.GenParam.Longitude_Rad = -k;
    s.GenParam.Pays = "pays " + std::to_string(k);
    s.GenParam.GermanSetup.Degt_Est_Min = k;
    s.GenParam.ParkInfos.AHPark = 2.0 * k;
    s.GenParam.SatellitesTrack.CameraID = "camera " + std::to_string(k);
    s.HWParam_Axe1.Name = std::to_string(k);
    s.HWParam_Axe1.MaxSpeedDegSec = k;
    s.HWParam_Axe2.IPStr = "10.0.0." + std::to_string(k);
    s.HWParam_Axe2.ParamsMiscION.NbStepsPerTour = static_cast<std::uint32_t>(k);
    return s;
}

// The number the snapshot tells, or -1 when its fields do not agree.
int NumberOf(const TSettingsSnapshot& s) {
    const int k = static_cast<int>(s.GenParam.Latitude_Rad);
    const bool whole = s.GenParam.Longitude_Rad == -k && s.GenParam.Pays == "pays " + std::to_string(k) &&
                       s.GenParam.GermanSetup.Degt_Est_Min == k && s.GenParam.ParkInfos.AHPark == 2.0 * k &&
                       s.GenParam.SatellitesTrack.CameraID == "camera " + std::to_string(k) &&
                       s.HWParam_Axe1.Name == std::to_string(k) && s.HWParam_Axe1.MaxSpeedDegSec == k &&
                       s.HWParam_Axe2.IPStr == "10.0.0." + std::to_string(k) &&
                       s.HWParam_Axe2.ParamsMiscION.NbStepsPerTour == static_cast<std::uint32_t>(k);
    return whole ? k : -1;
}

// A reader reads the snapshot it took to the end, whatever is published
// meanwhile; the next one it takes is the one published last, the records
// copied whole as they stood when published.
TEST(SettingsSnapshot, AReaderKeepsItsSnapshotAcrossAPublish) {
    PublishedSettingsKept kept;
    PublishSettings(Numbered(1));
    const TSettings taken = CurrentSettings();
    PublishSettings(Numbered(2));
    EXPECT_EQ(NumberOf(*taken), 1);
    EXPECT_EQ(NumberOf(*CurrentSettings()), 2);
    EXPECT_EQ(CurrentSettings(), CurrentSettings()) << "a publish made once is shared by its readers";

    // From the records: a reader sees them as they stood at the publish, not
    // as they were rewritten after it.
    const TSettingsSnapshot savedRecords = [] {
        std::lock_guard g(ProcessRecordsLock());
        return TSettingsSnapshot{GeneralParameters, HardwareParametersAxis1, HardwareParametersAxis2};
    }();
    {
        const TSettingsSnapshot three = Numbered(3);
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters = three.GenParam;
        HardwareParametersAxis1 = three.HWParam_Axe1;
        HardwareParametersAxis2 = three.HWParam_Axe2;
    }
    PublishRecords();
    const TSettings fromRecords = CurrentSettings();
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters = savedRecords.GenParam;
        HardwareParametersAxis1 = savedRecords.HWParam_Axe1;
        HardwareParametersAxis2 = savedRecords.HWParam_Axe2;
    }
    EXPECT_EQ(NumberOf(*fromRecords), 3);
    EXPECT_EQ(NumberOf(*CurrentSettings()), 3);
    EXPECT_EQ(NumberOf(*taken), 1);
}

// Readers on three threads take the settings while a writer publishes one
// numbered snapshot after another, half of them through the records: each
// reader finds every snapshot whole, and never one older than one it saw
// before. (Under ThreadSanitizer a publish that wrote where a reader reads is
// reported too.)
TEST(SettingsSnapshot, APublishIsSeenWholeByConcurrentReaders) {
    PublishedSettingsKept kept;
    const TSettingsSnapshot savedRecords = [] {
        std::lock_guard g(ProcessRecordsLock());
        return TSettingsSnapshot{GeneralParameters, HardwareParametersAxis1, HardwareParametersAxis2};
    }();
    constexpr int kPublishes = 2000;
    PublishSettings(Numbered(0));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, backwards{0};
    std::vector<std::thread> readers;
    std::vector<int> reads(3, 0);
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&, r] {
            int last = 0;
            while (true) {
                const bool lastRound = done.load();
                const TSettings s = CurrentSettings();
                const int k = NumberOf(*s);
                if (k < 0) ++torn;
                else if (k < last) ++backwards;
                else last = k;
                ++reads[r];
                if (lastRound) break;
            }
        });
    for (int k = 1; k <= kPublishes; ++k) {
        TSettingsSnapshot s = Numbered(k);
        if (k % 2 == 0) {
            PublishSettings(std::move(s));
        } else {
            {
                std::lock_guard g(ProcessRecordsLock());
                GeneralParameters = s.GenParam;
                HardwareParametersAxis1 = s.HWParam_Axe1;
                HardwareParametersAxis2 = s.HWParam_Axe2;
            }
            PublishRecords();
        }
    }
    done = true;
    for (std::thread& t : readers) t.join();
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters = savedRecords.GenParam;
        HardwareParametersAxis1 = savedRecords.HWParam_Axe1;
        HardwareParametersAxis2 = savedRecords.HWParam_Axe2;
    }
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(backwards.load(), 0);
    EXPECT_EQ(NumberOf(*CurrentSettings()), kPublishes);
    for (int n : reads) EXPECT_GT(n, 0);
}

class SettingsSnapshotOnSimulatedDrives : public SimulatedDrivesHarness {
protected:
    SettingsSnapshotOnSimulatedDrives() : SimulatedDrivesHarness(DriveAtPace(50.0), DriveAtPace(50.0)) {}
};

// Settings published while a slew runs (another site, other axis speeds and
// scales) do not reach it: the slew ends on the place asked, the mount reads
// its place with the connection's site and scales, and the speed bound stays
// the connection's. A command thread reading the new scales would read the
// declination and the right ascension tens of degrees off.
TEST_F(SettingsSnapshotOnSimulatedDrives, ARunningMoveKeepsTheSettingsItStartedWith) {
    PublishedSettingsKept kept;
    resumeEastOfTheMeridian();
    makeRunner();
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    const TSettings connection = runner->ConnectionSettings();
    const double maxArcsec = runner->ClampToAxisSpeed(1, 1e12);
    ASSERT_EQ(maxArcsec, param.HWParam_Axe1.MaxSpeedDegSec * 3600.0);

    const double lst = LocalSiderealTime(NowUTC(), TWestLongitude{param.GenParam.Longitude_Rad});
    double ra = lst - HoursToRad(1.0);
    NormalizeAngle2Pi(ra);
    const double dec = -0.2;
    const std::uint64_t slew = runner->MoveTo(ra, dec);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_SlewingTo; }));

    TSettingsSnapshot elsewhere = *connection;
    elsewhere.GenParam.Longitude_Rad += HoursToRad(3.0);
    elsewhere.GenParam.Latitude_Rad = -0.5;
    elsewhere.HWParam_Axe1.MaxSpeedDegSec /= 10.0;
    elsewhere.HWParam_Axe2.MaxSpeedDegSec /= 10.0;
    elsewhere.HWParam_Axe1.ParamsMiscION.NbStepsPerTour *= 2;
    elsewhere.HWParam_Axe2.ParamsMiscION.NbStepsPerTour *= 2;
    PublishSettings(elsewhere);

    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlew") == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(runner->MoveEndOf(slew).Reason, TMoveEndReason::Reached);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    // A status read that starts after the end.
    TAxisInfosData i1, i2;
    runner->RetrieveInfosAXIS(i1, i2);
    const double before = i1.DateUTC;
    ASSERT_TRUE(serveUntil([&] {
        runner->RetrieveInfosAXIS(i1, i2);
        return i1.DateUTC > before;
    }));
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    // Off by the lead planned for the drives' own time (see the slews on
    // simulated drives): within 0.02 rad.
    EXPECT_NEAR(astro.Delta_Apparent, dec, kTwoPi / param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour);
    EXPECT_NEAR(AngleDiffPi(astro.Alpha_Apparent, ra), 0.0, 0.02);
    EXPECT_EQ(runner->ConnectionSettings(), connection);
    EXPECT_EQ(runner->ClampToAxisSpeed(1, 1e12), maxArcsec);
    runner->Disconnect();
}

}  // namespace
}  // namespace zarvik::test
