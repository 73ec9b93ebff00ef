// The status read: both drives' snapshots turned into the mount's sky
// position, axis speeds and satellite errors; and the check that a drive which
// answers again after a link failure has not lost its power (and with it its
// gains, its phasing and its counts).
#include "axis_control/runner/runner_status.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "axis_control/axis/axis_single.h"
#include "axis_control/axis/ion_module_drive.h"
#include "axis_control/pointing_model/pointing_model.h"
#include "axis_control/pointing_model/pointing_model_altaz.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/runner_position_store.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "axis_control/runner/satellite_pass_loop.h"
#include "axis_control/runner/satellite_pass_math.h"
#include "axis_control/runner/sky_geometry.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/astro/radec_tranfos.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "motion_link/pmd_ether.h"

namespace zarvik {

namespace {

// Raised inside the status tick when a drive lost its power: the tick's fatal path ends the connection.
class EDrivePowerLost : public platform::ETold {
public:
    EDrivePowerLost(int Axis, const platform::TToldText& Text) : platform::ETold(Text), AxisNumber(Axis) {}
    int AxisNumber;
};

const char* const kRunnerTexts = "zarvik::TAxisThreadRunner";

const char* const kFatalOnStatus =
    QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "OnTimerFastStatus-> Erreur fatale : %1");

// The link a connected axis's drive talks over; none without an axis, while
// it is not connected, or for a drive on no link of ours.
const PMDAxisHandle* LinkOfConnectedDrive(TAxisSingle* Axis) {
    if (!Axis || !Axis->Connected()) return nullptr;
    auto* drive = dynamic_cast<TIONModuleDrive*>(&Axis->DriveObject());
    return drive ? drive->Module().GetAxisHandle() : nullptr;
}

// The oldest camera frame whose offsets may still steer a pass, seconds: the
// longest exposure the pass dialog offers (1 s) and a late frame.
constexpr double kCameraOffsetMaxAgeSec = 2.0;

}  // namespace

// ---------------------------------------------------------------- drives' silence

unsigned DrivesSilentOnLinks(TAxisSingle* Axis1, TAxisSingle* Axis2, std::chrono::milliseconds Waited) {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    unsigned silent = 0;
    for (int n : {1, 2}) {
        const PMDAxisHandle* handle = LinkOfConnectedDrive(n == 1 ? Axis1 : Axis2);
        if (!handle) continue;
        const PMDLinkSilence link = PMDEther_LinkSilence(*handle);
        if (link.UnansweredInARow > 0 ||
            (link.AwaitingSinceNs != 0 && now - link.AwaitingSinceNs > std::chrono::nanoseconds(Waited).count()))
            silent |= 1u << (n - 1);
    }
    return silent;
}

// ---------------------------------------------------------------- timer tick

void TStatusRead::OnTimerGetStatus() {
    // A fault under way waits for its restart: tracking on a lost reference
    // would run the mount away. The axis that answers is still read, on its
    // own.
    if (FRunner.DriveFaultPending()) {
        ReadAnsweringAxisDuringFault();
        return;
    }
    if (FHooks.StatusTickHook) {
        FHooks.StatusTickHook();
        if (FRunner.DriveFaultPending()) return;
    }
    FPass.StepAsideForSample();
    if (FRunner.DriveFaultPending()) return;
    try {
        // Every exchange counts, whichever thread made it: two in a row
        // without an answer (a hand's, a stop's, this tick's) find the drive
        // lost now, not after this tick's own exchanges have waited out the
        // same silence again.
        for (int n : {1, 2}) {
            const PMDAxisHandle* handle = LinkOfConnectedDrive(FRunner.Axis(n));
            if (!handle) continue;
            if (const unsigned unanswered = PMDEther_LinkSilence(*handle).UnansweredInARow; unanswered >= 2) {
                const char* const text =
                    QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Contrôleur (%1) : ne répond plus (%2 échanges sans réponse)");
                throw EDrivePowerLost(n, FRunner.ToldNamingAxis(text, n, std::to_string(unanswered)));
            }
        }
        CheckDrivesPower();
        // Found lost meanwhile by another thread's exchange (the end-of-move
        // watcher's, say) while this check waited on the same silence: the
        // read of both axes would wait out the silent drive's time-out again,
        // the answering axis unread through the brake. It is read on its own.
        if (FRunner.DriveFaultPending()) {
            ReadAnsweringAxisDuringFault();
            return;
        }
        // The same, the other thread not yet on the fault path: its exchange
        // went unanswered after this check's own. The next tick finds the
        // fault taken, or checks the drive again.
        for (int n : {1, 2})
            if (TAxisSingle* a = FRunner.Axis(n); a && a->Connected() && a->LinkUnansweredInARow() > 0) return;
        // A read that got no answer counts as a check without one: the next
        // check that gets none finds the drive lost (two unanswered
        // exchanges in a row, not the read's and then two more checks, the
        // other axis running on meanwhile).
        if (GetinfosAxes(true)) {
            for (int n : {1, 2}) {
                TAxisSingle* a = FRunner.Axis(n);
                if (a && a->Connected() && a->LastReadUnanswered()) ++FMarkerMissing[n - 1];
            }
        }
    } catch (const EDrivePowerLost& e) {
        FRunner.TakeDriveFaultPath(e.AxisNumber, RunnerToldWithError(kFatalOnStatus, e));
    } catch (const std::exception& e) {
        FRunner.TakeDriveFaultPath(0, RunnerToldWithError(kFatalOnStatus, e));
    }
}

void TStatusRead::ReadAnsweringAxisDuringFault() {
    // Only once the fault names its axis: until then either might be the
    // silent one, whose exchanges would wait out time-outs behind the brake's.
    const int silent = FRunner.DriveFaultAxis();
    if (silent != 1 && silent != 2) return;
    const int n = 3 - silent;
    TAxisSingle* a = FRunner.Axis(n);
    if (!a || !a->Connected() || a->LinkUnansweredInARow() > 0) return;
    // Not beside a read of both axes (a restart's): one reader of the drives
    // at a time.
    if (FSpinlockGetAxis.fetch_add(1) > 0) {
        FSpinlockGetAxis.fetch_sub(1);
        return;
    }
    struct TRelease {
        std::atomic<std::int32_t>& c;
        ~TRelease() { c.fetch_sub(1); }
    } release{FSpinlockGetAxis};
    a->RetrieveInfoAxis();
    if (a->LastReadUnanswered()) return;
    const TAxisInfosData infos = a->AxisInfosData();
    // The axis's snapshot and speed only: the sky position and the stored
    // position need both axes, and wait for the restart.
    std::lock_guard g(FReadings.Lock);
    (n == 1 ? FReadings.Axis1 : FReadings.Axis2) = infos;
    TAxisInfosPrvData& prv = n == 1 ? AxisPrvData1 : AxisPrvData2;
    const double dt = (infos.DateUTC - prv.Date_prv) * 24.0 * 3600.0;
    if (dt <= 0.0) return;
    const THardware_Parameters& hw = n == 1 ? FSettings->HWParam_Axe1 : FSettings->HWParam_Axe2;
    const double v =
        CountsSince(infos.CodeurCount, prv.CodeurCount_prv) / dt * kTwoPi / double(hw.ParamsMiscION.NbStepsPerTour);
    Tinfos_Astro_Positionner& astro = FReadings.Astro;
    if (FMount.AltAz)
        (n == 1 ? astro.VitesseApp_AZ_app : astro.VitesseApp_ELV_app) = DirectionSign(a->DirPositif()) * v;
    else
        (n == 1 ? astro.VitesseApp_RA_app : astro.VitesseApp_DEC_app) = v;
    prv = {infos.DateUTC, infos.CodeurCount};
    // A read of both axes that met the silence marked the speeds unknown;
    // this axis's is known again (the fault's own is not shown meanwhile).
    astro.SpeedValid = true;
}

void TStatusRead::CheckDrivesPower() {
    for (int n : {1, 2}) {
        TAxisSingle* a = FRunner.Axis(n);
        if (!a || !a->Connected()) continue;
        std::int32_t kp = 0;
        bool marker = false;
        // An exchange that failed says nothing about the drive's power, but a
        // drive that keeps failing is lost all the same: two checks in a row
        // without an answer take the fault path. The second comes at once:
        // the axis reads that follow in this tick would first wait out the
        // same silence, the other axis (under the hand, say) running on.
        for (bool answered = false; !answered;) {
            // Found lost meanwhile (another thread's exchange took the fault
            // path), or two exchanges in a row already went unanswered on
            // the link, whichever thread made them: no exchange of this
            // check waits out another time-out on the same silence.
            if (FRunner.DriveFaultPending()) return;
            if (const unsigned unanswered = a->LinkUnansweredInARow(); unanswered >= 2) {
                const char* const text =
                    QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Contrôleur (%1) : ne répond plus (%2 échanges sans réponse)");
                throw EDrivePowerLost(n, FRunner.ToldNamingAxis(text, n, std::to_string(unanswered)));
            }
            try {
                kp = a->DriveObject().GetPositionLoopKp();
                marker = a->DriveObject().GetPhasing_as_Established();
                answered = true;
            } catch (const std::exception& e) {
                AddLogLevel(RunnerFmt("Contrôle d'alimentation (%s) : %s", FRunner.AxisRecordName(n).c_str(), e.what()),
                            Level_4);
                if (++FMarkerMissing[n - 1] >= 2) {
                    const char* const text =
                        QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Contrôleur (%1) : ne répond plus (%2)");
                    throw EDrivePowerLost(
                        n, {FRunner.ToldNamingAxis(text, n, e.what()).French,
                            FRunner.ToldNamingAxis(text, n, RunnerShownError(e)).Shown});
                }
            }
        }
        int& missing = FMarkerMissing[n - 1];
        missing = marker ? 0 : missing + 1;
        // A gain of 0 is a drive that came back without its settings; a
        // missing marker counts once it is read missing twice in a row (one
        // failed read of the marker gives "missing" as well).
        if (kp == 0 || missing >= 2) {
            const char* const lost = kp == 0 ? (marker ? QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "gains perdus")
                                                       : QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "gains et phasage perdus"))
                                             : QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "phasage perdu");
            const char* const text = QT_TRANSLATE_NOOP(
                "zarvik::TAxisThreadRunner",
                "Contrôleur (%1) : perte d'alimentation détectée (%2), la position de la monture est perdue !");
            throw EDrivePowerLost(n, {platform::frenchFormat(text, {FRunner.AxisRecordName(n), lost}),
                                      platform::uiFormat(kRunnerTexts, text,
                                                         {FRunner.AxisShownName(n),
                                                          platform::uiText(kRunnerTexts, lost)})});
        }
    }
}

// ---------------------------------------------------------------- reads of both axes

bool TStatusRead::GetinfosAxes(bool Save) {
    // One computation at a time; a second caller finds the work being done.
    if (FSpinlockGetAxis.fetch_add(1) > 0) {
        FSpinlockGetAxis.fetch_sub(1);
        return false;
    }
    // Numbered before the drives are read; the number is marked done as the
    // read ends, well or not.
    struct Release {
        std::atomic<std::int32_t>& c;
        std::atomic<std::uint64_t>& done;
        std::uint64_t number;
        ~Release() {
            done.store(number);
            c.fetch_sub(1);
        }
    } release{FSpinlockGetAxis, FAxesReadDone, FAxesReadsBegun.fetch_add(1) + 1};

    try {
        TAxisSingle* a1 = FRunner.Axis(1);
        TAxisSingle* a2 = FRunner.Axis(2);
        if (!a1 || !a2) return true;
        // The drives are read outside every runner lock.
        a1->RetrieveInfoAxis();
        a2->RetrieveInfoAxis();
        const TAxisInfosData i1 = a1->AxisInfosData();
        const TAxisInfosData i2 = a2->AxisInfosData();
        const TSettings live = CurrentSettings();
        const TGermanInfoSetup& german = live->GenParam.GermanSetup;
        const bool videoTrack = live->GenParam.SatellitesTrack.UseVideoTrack;

        Tinfos_Astro_Positionner astro;
        TReferenceAstro_Pos ref;
        {
            std::lock_guard g(FReadings.Lock);
            FReadings.Axis1 = i1;
            FReadings.Axis2 = i2;
            ++GetInfosAxesCpter;
            UpdateSkyPosition(german, videoTrack);
            astro = FReadings.Astro;
            ref = FReadings.Reference;
        }
        // Written after the lock is released, and only from a position actually
        // computed: a stored last position is what the next start resumes on.
        if (Save && astro.InfoValid) FPositionStore.Store({i1, i2, astro, ref});
    } catch (const std::exception& e) {
        AddLogMsg(RunnerFmt("TAxisThreadRunner.GetinfosAxes erreur : %s", e.what()));
    }
    return true;
}

void TStatusRead::GetinfosAxesFromNow(bool Save) {
    // A read under way now may hold counts from before; any read numbered
    // after it began after this call. Status reads that follow each other
    // without a pause never starve this wait: one of them ends it.
    const std::uint64_t begunBefore = FAxesReadsBegun.load();
    while (!GetinfosAxes(Save) && FAxesReadDone.load() <= begunBefore)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// ---------------------------------------------------------------- sky position

// Under the readings' lock, with both axis snapshots just copied.
void TStatusRead::UpdateSkyPosition(const TGermanInfoSetup& German, bool UseVideoTrack) {
    const TAxisInfosData& i1 = FReadings.Axis1;
    const TAxisInfosData& i2 = FReadings.Axis2;
    Tinfos_Astro_Positionner& astro = FReadings.Astro;
    AddLog(RunnerFmt("Erreur de poursuite (cts) : axe1=%d   axe2=%d", i1.ErrorTracking, i2.ErrorTracking),
           WarningMessageLog, Level_4);
    AddLog(RunnerFmt("Axe1_phase=%1.0f° (%1.3fW) || Axe2_phase=%1.0f° (%1.3fW)", i1.PhaseAngle_deg, i1.WATTS,
                     i2.PhaseAngle_deg, i2.WATTS),
           WarningMessageLog, Level_4);
    astro.DateUTC = i2.DateUTC;
    const double dt1 = (i1.DateUTC - AxisPrvData1.Date_prv) * 24.0 * 3600.0;
    const double dt2 = (i2.DateUTC - AxisPrvData2.Date_prv) * 24.0 * 3600.0;

    if (FMount.AltAz)
        ComputeAltazSky(dt1);
    else
        ComputeEquatorialSky(German);

    try {
        const double k1 = kTwoPi / double(FSettings->HWParam_Axe1.ParamsMiscION.NbStepsPerTour);
        const double k2 = kTwoPi / double(FSettings->HWParam_Axe2.ParamsMiscION.NbStepsPerTour);
        if (dt1 != 0.0 && dt2 != 0.0) {
            const double v1 = CountsSince(i1.CodeurCount, AxisPrvData1.CodeurCount_prv) / dt1 * k1;
            const double v2 = CountsSince(i2.CodeurCount, AxisPrvData2.CodeurCount_prv) / dt2 * k2;
            if (FMount.AltAz) {
                // The azimuth and the elevation run with their axes' counts
                // by each axis's direction sign: their speeds read so too.
                const auto sign = [](TAxisSingle* a, const THardware_Parameters& hw) {
                    return DirectionSign(a ? a->DirPositif() : hw.DirPositif);
                };
                astro.VitesseApp_AZ_app = sign(FRunner.Axis(1), FSettings->HWParam_Axe1) * v1;
                astro.VitesseApp_ELV_app = sign(FRunner.Axis(2), FSettings->HWParam_Axe2) * v2;
            } else {
                astro.VitesseApp_RA_app = v1;
                astro.VitesseApp_DEC_app = v2;
            }
            AxisPrvData1 = {i1.DateUTC, i1.CodeurCount};
            AxisPrvData2 = {i2.DateUTC, i2.CodeurCount};
            astro.SpeedValid = GetInfosAxesCpter > 2;
        } else {
            astro.SpeedValid = false;
        }
        astro.InfoValid = astro.Calibrated;
    } catch (const std::exception&) {
        astro.SpeedValid = false;
    }
    ComputeSatelliteErrors(UseVideoTrack);
}

void TStatusRead::ComputeEquatorialSky(const TGermanInfoSetup& German) {
    TAxisSingle* a1 = FRunner.Axis(1);
    TAxisSingle* a2 = FRunner.Axis(2);
    const TGeneral_Parameters& site = FSettings->GenParam;
    const TWestLongitude lon{site.Longitude_Rad};
    const TLatitude lat{site.Latitude_Rad};
    const bool german = FMount.German;
    TMountGeometry g;
    g.Mount = site.MounType;
    g.HemSud = FMount.HemSud;
    g.SideDefineEncDir = German.GermanSideDefineEncDir;
    g.Axis1 = {kTwoPi / double(FSettings->HWParam_Axe1.ParamsMiscION.NbStepsPerTour),
               DirectionSign(a1 ? a1->DirPositif() : FSettings->HWParam_Axe1.DirPositif)};
    g.Axis2 = {kTwoPi / double(FSettings->HWParam_Axe2.ParamsMiscION.NbStepsPerTour),
               DirectionSign(a2 ? a2->DirPositif() : FSettings->HWParam_Axe2.DirPositif)};

    Tinfos_Astro_Positionner& A = FReadings.Astro;
    const TAxisInfosData& AxisInfosData1 = FReadings.Axis1;
    const TAxisInfosData& AxisInfosData2 = FReadings.Axis2;
    const TEquatorialReading r = EquatorialFromCounts(g, FReadings.Reference, A.GermanSideCurrent,
                                                      AxisInfosData1.CodeurCount, AxisInfosData2.CodeurCount,
                                                      AxisInfosData1.DateUTC);
    A.Alpha_AppNFlip = r.AlphaNFlip;
    A.Delta_AppNFlip = r.DeltaNFlip;
    A.Alpha_Apparent = r.Alpha;
    A.Delta_Apparent = r.Delta;
    std::string side;
    if (german) {
        GermanSideText(A.GermanSideCurrent, side);
        AddLogLevel(RunnerFmt("Calcul position courante : %s  %s (%s)", RadToHMSText(A.Alpha_Apparent).c_str(),
                              RadToDMSText(A.Delta_Apparent).c_str(), side.c_str()),
                    Level_4);
    } else {
        AddLogLevel(RunnerFmt("Calcul position courante : %s  %s", RadToHMSText(A.Alpha_Apparent).c_str(),
                              RadToDMSText(A.Delta_Apparent).c_str()),
                    Level_4);
    }
    if (r.PoleCrossed) {
        AddLogMode("Attention : DELTA n'est pas correct ou a passé le pôle !", WarningMessageLog);
        if (german) A.GermanSideCurrent = r.Side;
    }
    A.Err_Alpha_Apparent = RadToArcsec(AxisInfosData1.ErrorTracking * g.Axis1.RadPerCount);
    A.Err_Delta_Apparent = RadToArcsec(AxisInfosData2.ErrorTracking * g.Axis2.RadPerCount);

    A.TSL = LocalSiderealTime(A.DateUTC, lon);
    // The hour angle the first axis's counts give, at the date they were
    // read at: taken at the clock's date instead, it ran on with the sky for
    // as long as the reading was late (a read waiting on a silent drive),
    // and the stored position the recovery starts from took the tube to
    // have turned with the sky.
    A.AngleHor = HourAngle(AxisInfosData1.DateUTC, lon, A.Alpha_Apparent);
    A.AngleHorBeforePOM = A.AngleHor;
    if (german) {
        const double ha = A.AngleHor;
        A.AllowFlipImmediate =
            ha > HoursToRad(German.Degt_Est_Min / 60.0) && ha < HoursToRad(German.Degt_West_Min / 60.0);
    }
    const THorizontalPlace h = RADecToAzElv(A.Alpha_Apparent, A.Delta_Apparent, lat, lon, A.DateUTC);
    A.HauteurApp = h.Elevation;
    A.AzimuthApp = h.Azimuth;
    AddLogLevel(RunnerFmt("Calcul position astro : AH=%s Alt=%s AZ=%s", HourAngleHMSText(A.AngleHor).c_str(),
                          RadToDMSText(A.HauteurApp).c_str(), RadToDMSText(A.AzimuthApp).c_str()),
                Level_4);
    A.Err_AzimuthApp = 0.0;
    A.Err_HauteurApp = 0.0;
    A.ParalacticApp = ParallacticAngle(A.AngleHor, A.HauteurApp, A.Delta_Apparent, lat);
    if (TRADECtranfos* refraction = FRunner.RefractionSpeeds()) {
        double ra = 0.0, dec = 0.0;
        refraction->ProvideSpeedRefract(A.AngleHor, A.Delta_Apparent, ra, dec);
        A.SpeedRefracRA = ra;
        A.SpeedRefracDEC = dec;
    }
    A.RA_BeforePOM = A.Alpha_Apparent;
    A.DEC_BeforePOM = A.Delta_Apparent;
    if (TPointingModelRunner* model = A.PointingModelEnabled ? FRunner.PointingModels().EQ : nullptr) {
        double ra = A.RA_BeforePOM, dec = A.DEC_BeforePOM;
        model->PointingModel_Correction(A.GermanSideCurrent, A.RA_BeforePOM, A.DEC_BeforePOM, ra,
                                                        dec, A.DistPOM_RA, A.DistPOM_DEC, A.DistPOM,
                                                        A.Speed_POM_RA, A.Speed_POM_DEC);
        A.Alpha_Apparent = ra;
        A.Delta_Apparent = dec;
        A.SmallModelEQ = model->PointParams().Params;
        A.AngleHor = HourAngleNow(lon, A.Alpha_Apparent);
    }
}

void TStatusRead::ComputeAltazSky(double Dt1Sec) {
    TAxisSingle* a1 = FRunner.Axis(1);
    TAxisSingle* a2 = FRunner.Axis(2);
    const TGeneral_Parameters& site = FSettings->GenParam;
    const TWestLongitude lon{site.Longitude_Rad};
    TMountGeometry g;
    g.Mount = Altaz_Mount;
    g.Axis1 = {kTwoPi / double(FSettings->HWParam_Axe1.ParamsMiscION.NbStepsPerTour),
               DirectionSign(a1 ? a1->DirPositif() : FSettings->HWParam_Axe1.DirPositif)};
    g.Axis2 = {kTwoPi / double(FSettings->HWParam_Axe2.ParamsMiscION.NbStepsPerTour),
               DirectionSign(a2 ? a2->DirPositif() : FSettings->HWParam_Axe2.DirPositif)};
    Tinfos_Astro_Positionner& A = FReadings.Astro;
    const TAxisInfosData& AxisInfosData1 = FReadings.Axis1;
    const TAxisInfosData& AxisInfosData2 = FReadings.Axis2;
    const TAltazReading r =
        AltazFromCounts(g, FReadings.Reference, AxisInfosData1.CodeurCount, AxisInfosData2.CodeurCount);
    A.AzimuthApp = r.Azimuth;
    A.HauteurApp = r.Elevation;
    A.PastTheZenith = r.PastTheZenith;
    A.Err_AzimuthApp = RadToArcsec(AxisInfosData1.ErrorTracking * g.Axis1.RadPerCount);
    A.Err_HauteurApp = RadToArcsec(AxisInfosData2.ErrorTracking * g.Axis2.RadPerCount);
    A.Err_Alpha_Apparent = 0.0;
    A.Err_Delta_Apparent = 0.0;
    FRunner.ReturnDate_RADECPosit(A.DateUTC, A.AzimuthApp, A.HauteurApp, A.Alpha_Apparent, A.Delta_Apparent);
    A.TSL = LocalSiderealTime(A.DateUTC, lon);
    A.AngleHor = HourAngleNow(lon, A.Alpha_Apparent);
    A.AngleHorBeforePOM = A.AngleHor;
    A.RA_BeforePOM = A.Alpha_Apparent;
    A.DEC_BeforePOM = A.Delta_Apparent;
    // The stored position keeps these as the place the axes give, whatever
    // the mount's kind.
    A.Alpha_AppNFlip = A.Alpha_Apparent;
    A.Delta_AppNFlip = A.Delta_Apparent;
    A.AzimuthAppBeforePOM = A.AzimuthApp;
    A.HauteurAppBeforePOM = A.HauteurApp;
    if (TPointingModelRunner_ALTAZ* model = A.PointingModelEnabled ? FRunner.PointingModels().Altaz : nullptr) {
        double az = A.AzimuthApp, elv = A.HauteurApp, daz = 0.0, delv = 0.0, dist = 0.0;
        model->PointingModel_Correction_Altaz(A.AzimuthAppBeforePOM, A.HauteurAppBeforePOM, az,
                                                                 elv, daz, delv, dist);
        A.AzimuthApp = az;
        A.HauteurApp = elv;
        A.DistPOM_AZ = daz;
        A.DistPOM_ELV = delv;
        A.DistPOM = dist;
        FRunner.ReturnDate_RADECPosit(A.DateUTC, A.AzimuthApp, A.HauteurApp, A.Alpha_Apparent, A.Delta_Apparent);
        A.AngleHor = HourAngleNow(lon, A.Alpha_Apparent);
    }

    // The locked target drifts at the tracked object's rate; after a hand-pad
    // move or a guide pulse it is anchored again on the place reached.
    if (FRunner.MountState() != Gstat_Tracking) return;
    try {
        TResetPosAZ& T = A.TargetCpt;
        if (std::isfinite(Dt1Sec)) T.ValueSec += Dt1Sec;
        FRunner.ComputeSpecialCoorSpeedAZ(A.DatePrevVarSpeed, A.DateUTC, T.TargetRA_app, T.TargetDEC_app);
        if ((T.TypeResetAZ == AZRes_HandPaddle || T.TypeResetAZ == AZRes_PulseGuide) && T.ValueSec > 0.0) {
            ConsoleTrace(T.TypeResetAZ == AZRes_HandPaddle ? "AZRes_HandPaddle" : "AZRes_PulseGuide");
            T.TargetRA_app = A.Alpha_Apparent;
            T.TargetDEC_app = A.Delta_Apparent;
            T.ValidTarget = true;
            T.TypeResetAZ = AZRes_None;
            ConsoleTrace(RunnerFmt("Reset Target %s  %s", RadToHMSText(T.TargetRA_app).c_str(),
                                   RadToDMSText(T.TargetDEC_app).c_str()));
        }
    } catch (const std::exception&) {
        A.SpeedValid = false;
    }
}

// ---------------------------------------------------------------- satellite errors

void TStatusRead::ComputeSatelliteErrors(bool UseVideoTrack) {
    Tinfos_Astro_Positionner& A = FReadings.Astro;
    const bool passRuns = FRunner.MountState() == Gstat_TrackSatellite;
    const bool altaz = FMount.AltAz;
    // Under the readings' lock: the pass loop's trajectory and status log.
    const TSatellitePassLoop& pass = FPass;
    const TDateTime firstSpeed = pass.FirstSpeedDate();
    const double date1 = FReadings.Axis1.DateUTC, date2 = FReadings.Axis2.DateUTC;
    A.Sat_DateSpread1_Sec = FReadings.Axis1.DateSpreadSec;
    A.Sat_DateSpread2_Sec = FReadings.Axis2.DateSpreadSec;
    std::optional<TSatelliteTarget> target;
    if (passRuns) target = pass.Target(date1, date2, altaz);
    if (!altaz) {
        A.Sat_RAErr_Pos = A.Sat_DECerr_Pos = A.Sat_err_Pos = 0.0;
        A.UsePOM = false;
        if (!passRuns) return;
        if (!target) {
            A.Sat_RAErr_Pos = A.Sat_DECerr_Pos = A.Sat_RAErrCor_Pos = 0.0;
            return;
        }
        const TSatelliteTarget& t = *target;
        if (!(t.Span1 != 0.0)) return;
        const double ra = t.Axis1, dec = t.Axis2;
        A.UsePOM = t.POMEnable;
        A.Sat_RAErr_Pos = AngleDiffPi(ra, A.Alpha_Apparent);
        A.Sat_DECerr_Pos = dec - A.Delta_Apparent;
        A.Sat_RAErrCor_Pos = std::cos(A.Delta_Apparent) * A.Sat_RAErr_Pos;
        A.Sat_err_Pos = AngularDistance(ra, dec, A.Alpha_Apparent, A.Delta_Apparent);
        if (pass.StatusLogOpen()) {
            const auto& s0 = t.From1;
            std::string line = RunnerFmt(
                "%s,%d,%s,%d,%s,%1.10f,%s,%1.6f,%s,%1.6f,%s,%1.3f,%s,%1.3f,%s,%1.3f,%s,%1.3f,%s,%1.3f,%s,%1.3f,%s,"
                "%1.3f,%s,%1.3f,%s,%1.2f,%s,%1.2f,%s,%1.2f,%s,%1.2f,%1.1f",
                "id1=", t.Index1, "id2=", t.Index2, "time=", date1, "RA(°)=", A.Alpha_Apparent * kRadToDeg, "DEC(°)=",
                A.Delta_Apparent * kRadToDeg, "st(sec)=", t.Span1 * 86400.0, "bg1(sec)=",
                (date1 - firstSpeed) * 86400.0, "bg2(sec)=", (date2 - firstSpeed) * 86400.0, "Dt1(sec)=",
                (date1 - s0.DateUTC) * 86400.0, "Dt2(sec)=", (date2 - t.From2Date) * 86400.0,
                "Speed_RA(Arcmin/s)=", RadToArcmin(s0.SpeedRA), "Speed_DEC(Arcmin/s)=", RadToArcmin(s0.SpeedDEC),
                "Speed_TOT(Arcmin/s)=", RadToArcmin(s0.SpeedTot), "RA_err (arcmin)=", RadToArcmin(A.Sat_RAErr_Pos),
                "RA_err (cor)=", RadToArcmin(A.Sat_RAErrCor_Pos), "DEC_err(arcmin)=", RadToArcmin(A.Sat_DECerr_Pos),
                "TOT_err(arcmin/arcsec)=", RadToArcmin(A.Sat_err_Pos), RadToArcsec(A.Sat_err_Pos));
            if (line.empty()) line = "- Formating error -";
            FPass.AppendStatusLine(line);
        }
        return;
    }

    // Each axis's target lies between the two samples that bracket that
    // axis's date; past the last sample there is no target and no error.
    if (!target || !(target->Span1 > 0.0) || !(target->Span2 > 0.0)) {
        A.Sat_AZErr_Pos = A.Sat_ELVerr_Pos = A.Sat_err_Pos = A.Sat_AZErrCor_Pos = 0.0;
        return;
    }
    const TSatelliteTarget& t = *target;
    const double az = t.Axis1, elv = t.Axis2;
    A.UsePOM = t.POMEnable;
    A.Sat_AZErr_Pos = AngleDiffPi(az, A.AzimuthApp);
    A.Sat_ELVerr_Pos = elv - A.HauteurApp;
    A.Sat_err_Pos = AngularDistance(az, elv, A.AzimuthApp, A.HauteurApp);

    std::string cameraText;
    if (UseVideoTrack && static_cast<float>(A.Sat_err_Pos) < static_cast<float>(kPi / 180.0)) {
        std::lock_guard g(FCamera.CriticalSec);
        if (FCamera.Valid) {
            const TTrackSatCamera& c = FCamera;
            ConsoleTrace(RunnerFmt("CAMERA -> DX = %1.0f\" DY = %1.0f\" Dist= %1.0f\"", c.DX_asArcsec, c.DY_asArcsec,
                                   c.Dist_asArcsec));
            // Offsets of a frame older than kCameraOffsetMaxAgeSec describe
            // where the satellite was, not where it is: frames that stopped
            // coming (a camera gone quiet, a stuck capture) must not steer.
            const double age = (NowUTC() - c.FrameDateUTC) * 86400.0;
            const bool fresh = age >= -kCameraOffsetMaxAgeSec && age <= kCameraOffsetMaxAgeSec;
            const bool trusted = fresh && c.DistMxArcsec > c.Dist_asArcsec;
            if (trusted) {
                A.Sat_AZErr_Pos = -ArcsecToRad(c.DX_asArcsec) / std::cos(A.HauteurApp);
                A.Sat_ELVerr_Pos = -ArcsecToRad(c.DY_asArcsec);
                A.Sat_err_Pos = AngularDistance(A.AzimuthApp, A.HauteurApp, A.AzimuthApp + A.Sat_AZErr_Pos,
                                                A.HauteurApp + A.Sat_ELVerr_Pos);
            }
            cameraText = RunnerFmt(",DistDXcam (\")=,%1.1f,DistDYcam (\")=,%1.1f, Distcam (\")=,%1.1f, DistOK=, %s",
                                   c.DX_asArcsec, c.DY_asArcsec, c.Dist_asArcsec, trusted ? "OK" : "NO");
        } else {
            cameraText = ",DistDXcam (\")=,N/A,DistDYcam (\")=,N/A,Distcam (\")=,N/A,DistOK=,N/A";
        }
    } else if (UseVideoTrack) {
        cameraText = ",DistDXcam (\")=,N/A,DistDYcam (\")=,N/A,Distcam (\")=,N/A,DistOK=,N/A";
    }
    A.Sat_AZErrCor_Pos = std::cos(A.HauteurApp) * A.Sat_AZErr_Pos;

    if (pass.StatusLogOpen()) {
        std::string line = RunnerFmt(
            "%s,%d,%s,%d,%s,%1.10f,%s,%1.6f,%s,%1.6f,%s,%1.3f,%s,%1.3f,%s,%1.3f,%s,%1.3f,%s,%1.3f,%s,%1.3f,%s,%1.3f,"
            "%s,%1.3f,%s,%1.2f,%s,%1.2f,%s,%1.2f,%s,%1.2f,%1.1f%s",
            "id1=", t.Index1, "id2=", t.Index2, "time=", date1, "AZ(°)=", A.AzimuthApp * kRadToDeg, "ELV(°)=",
            A.HauteurApp * kRadToDeg, "st(sec)=", t.Span1 * 86400.0, "bg1(sec)=", (date1 - firstSpeed) * 86400.0,
            "bg2(sec)=", (date2 - firstSpeed) * 86400.0, "Dt1(sec)=", (date1 - t.From1.DateUTC) * 86400.0,
            "Dt2(sec)=", (date2 - t.From2Date) * 86400.0, "Speed_AZ(Arcmin/s)=", RadToArcmin(t.From1.SpeedAZ),
            "Speed_ELV(Arcmin/s)=", RadToArcmin(t.From1.SpeedELV), "Speed_TOT(Arcmin/s)=", RadToArcmin(t.From1.SpeedTot),
            "AZ_err (arcmin)=", RadToArcmin(A.Sat_AZErr_Pos), "AZ_err (cor)=",
            RadToArcmin(A.Sat_AZErr_Pos) * std::cos(A.HauteurApp), "ELV_err(arcmin)=", RadToArcmin(A.Sat_ELVerr_Pos),
            "TOT_err(arcmin/arcsec)=", RadToArcmin(A.Sat_err_Pos), RadToArcsec(A.Sat_err_Pos), cameraText.c_str());
        if (line.empty()) line = "- Formating error -";
        FPass.AppendStatusLine(line);
    }
}

}  // namespace zarvik
