// The start-up schemes other than the resume: unpark from the stored park
// position (checked against the accelerometers when they are used), start from
// the marks or from the position of the last error, automatic phasing by trial
// angles, start from the accelerometer box and start from absolute encoder
// rings; and the two accelerometer operations of a running connection: the
// re-synchronisation the user accepts, and the agreement test of the tracking
// timer.
//
// Every scheme runs on the command thread before the timers exist and fails
// the start-up by raising; the axes are left phased, brakes released and loops
// closed (Axis_Off), unless a parked mount is to stay at rest.
#include <array>
#include <cmath>
#include <stdexcept>

#include "axis_control/absolute_encoder/abs_encoder_math.h"
#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_log.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/settings_registry.h"
#include "foundations/settings/stored_positions.h"
#include "platform/ui_text.h"

namespace zarvik {

namespace {

// Phase difference accepted between the park record and the accelerometers.
constexpr double kUnparkPhaseToleranceDeg = 10.0;
// Below this declination the pier sides of a German mount are compared.
constexpr float kPierSideDecLimit = 1.5184364f;
constexpr int kPhasingTrials = THomingCalibration::kPhasingTrials;
// Degrees between neighbouring trial angles: a trial index of 4 starts at 4 × 30 = 120°.
constexpr double kPhasingStepDeg = 30.0;

// Raised when there is no client or attitude calculator, and also when the client gives no data. A
// reading that arrives but is not valid gets the next text instead.
const char kNoBoxData[] =
    QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Echec du démarrage avec les capteurs de position absolus");
const char kBoxDataInvalid[] =
    QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Erreur initialisation : senseur de gravité, données non valides !");

std::string SideText(TGermanSide Side) {
    std::string s;
    GermanSideText(Side, s);
    return s;
}

// A place known both ways: horizontal for an alt-azimuth mount, hour angle
// and declination for an equatorial one (radians).
struct TKnownPlace {
    // ReferenceNow reads only the pair that suits the mount, so the other two values may be stale.
    // The order matters, because callers fill the struct by position: azimuth, elevation, hour
    // angle, declination.
    double Az, Elv, HourAngle, Dec;
};

// The reference that ties that place, now, to the given counts.
TReferenceAstro_Pos ReferenceNow(bool AltAz, TLatitude Lat, TWestLongitude Lon, const TKnownPlace& Place,
                                 std::int32_t Encoder1, std::int32_t Encoder2, TGermanSide Side) {
    TReferenceAstro_Pos ref;
    // The alt-azimuth conversion below uses this same instant, so the date and the coordinates of
    // the reference belong together.
    ref.DateRef = NowUTC();
    if (AltAz) {
        const TEquatorialPlace p = AzElvToRADec(Place.Az, Place.Elv, Lat, Lon, ref.DateRef);
        ref.Alpha_App = p.RA;
        ref.Delta_App = p.Dec;
        ref.ELV_App = Place.Elv;  // past 90° on an axis that stood past the zenith
    } else {
        // A fixed hour angle meets a right ascension that grows with sidereal time. At sidereal
        // time 5h, an axis standing at hour angle 2h points at right ascension 3h.
        ref.Alpha_App = HourAngleNow2Pi(Lon, Place.HourAngle);
        ref.Delta_App = Place.Dec;
    }
    ref.Axes1_Encoder = Encoder1;
    ref.Axes2_Encoder = Encoder2;
    ref.PierSideRef = Side;
    return ref;
}

}  // namespace

// Gives both axes the runner's own pause function, or Sleep when none is set. The schemes call it
// before their first phase setting, so that the waits made by the axis objects go through it.
void TAxisThreadRunner::UseRunnerPauses() {
    const std::function<void(int)>& pause = FActionPause ? FActionPause : Sleep;
    Faxis_1.load()->Sleep = pause;
    Faxis_2.load()->Sleep = pause;
}

// ---------------------------------------------------------------- unpark

void TAxisThreadRunner::StartUnpark(bool& UnparkPerformed) {
    // Set before any step that can raise, so the caller sees that an unpark was begun even when
    // the start-up fails.
    UnparkPerformed = true;
    RunnerLogWarning("- Init - **** Parking préalable détecté, va déparker ! ****");
    const TGeneral_Parameters& general = FSettings->GenParam;
    UseRunnerPauses();
    GetinfosAxesFromNow(false);
    TReferenceAstro_Pos ref;
    ComputeUnparkPosition(ref);
    // The side starts as the parked one and is replaced if the accelerometers show that the tube
    // has moved. The pointing model is chosen from the final value.
    TGermanSide side = FParkInfos.GermanSidePark;

    if (IsAltAzMount())
        RunnerLogWarning(RunnerFmt("- Init - Dépark depuis AZ=%1.2f° ELV=%1.2f°, Phase1=%1.0f° Phase2=%1.0f°",
                                   ref.AZ_App * kRadToDeg, ref.ELV_App * kRadToDeg, FParkInfos.AnglePhase1_deg,
                                   FParkInfos.AnglePhase2_deg));
    else
        RunnerLogWarning(RunnerFmt("- Init - Dépark depuis RA_app=%s DEC_App=%s, AH (avant POM)=%s Phase1=%1.0f° "
                                   "Phase2=%1.0f° étant %s",
                                   RadToHMSText(ref.Alpha_App).c_str(), RadToDMSText(ref.Delta_App).c_str(),
                                   HourAngleHMSText(ref.AHBeforePOM).c_str(), FParkInfos.AnglePhase1_deg,
                                   FParkInfos.AnglePhase2_deg, SideText(side).c_str()));

    // Two separate questions are put to the box: are the parked phases still right, and is the
    // parked place still right? StartAccelerometerSystem raises when the box gives no valid
    // attitude, so with the box enabled the unpark does not go on without it. An alt-azimuth mount
    // skips the check and relies on the park record alone.
    if (!IsAltAzMount() && general.AbsAccelePosParams.Enabled) {
        RunnerLog("- Init - Vérifie la consistence avec les capteurs de position absolue");
        float p1 = 0.0f, p2 = 0.0f;
        TGermanSide accSide = UnknowSideOfPier;
        double ra = 0.0, dec = 0.0;
        StartAccelerometerSystem(p1, p2, accSide, ra, dec);
        const double d = AngularDistance(ra, dec, ref.Alpha_App, ref.Delta_App) * kRadToDeg;
        RunnerLog(RunnerFmt("- Init - Distance par rapport aux capteur absolu : %1.1f°", d));
        const double d1 = AbsAngleDiffDeg(p1, FParkInfos.AnglePhase1_deg);
        const double d2 = AbsAngleDiffDeg(p2, FParkInfos.AnglePhase2_deg);
        RunnerLog(RunnerFmt("- Init - Différence de phase, 1=>%1.1f° 2=>%1.1f°", d1, d2));
        // One axis out of tolerance is enough to replace both phases: differences of 12° and 3°
        // take both values from the box. A difference of exactly 10° still keeps the park record.
        if (d1 > kUnparkPhaseToleranceDeg || d2 > kUnparkPhaseToleranceDeg) {
            RunnerLogWarning("- Init - Différence de phase trop grand, correction par les capteurs absolus appliquée");
            FParkInfos.AnglePhase1_deg = p1;
            FParkInfos.AnglePhase2_deg = p2;
        }
        // The phase result plays no part here. With a phase difference of 14° but the same pier
        // side and a sky distance within the limit, the box's phases are used while the parked
        // place and counts stay. A different side or too great a distance drops the whole park
        // record.
        if (accSide == side && d <= kAcceleroAgreementDeg) {
            ref.Axes1_Encoder = FParkInfos.EncoderValue1;
            ref.Axes2_Encoder = FParkInfos.EncoderValue2;
        } else {
            RunnerLogWarning("- Init - Le tube du télescope a été bougé à la main depuis le dernier parking !");
            TAxisInfosData i1, i2;
            // Date and counts come from the same axis reading, and the measured place is tied to
            // them. The parked counts belong to an attitude the tube no longer has.
            RetrieveInfosAXIS(i1, i2);
            ref.DateRef = i1.DateUTC;
            ref.Alpha_App = ra;
            ref.Delta_App = dec;
            ref.Axes1_Encoder = i1.CodeurCount;
            ref.Axes2_Encoder = i2.CodeurCount;
            ref.PierSideRef = accSide;
            side = accSide;
            // The phase setting below takes its counts and phases from FParkInfos, not from ref.
            // Without this copy it would write the old park counts into drives whose axes have
            // been moved.
            FParkInfos.EncoderValue1 = i1.CodeurCount;
            FParkInfos.EncoderValue2 = i2.CodeurCount;
            FParkInfos.AnglePhase1_deg = p1;
            FParkInfos.AnglePhase2_deg = p2;
        }
    }

    // With NoUnParkOnConnect the drives are left at rest: no phase is set and no brake is
    // released. The reference is still established so that the position is known, and the parked
    // flags further down are not cleared.
    if (!general.NoUnParkOnConnect) {
        Faxis_1.load()->InitPhaseFromValue_open_brakes_closeloop(FParkInfos.AnglePhase1_deg, FParkInfos.EncoderValue1);
        Faxis_2.load()->InitPhaseFromValue_open_brakes_closeloop(FParkInfos.AnglePhase2_deg, FParkInfos.EncoderValue2);
        // The phase setting writes the park counts into the drives: the
        // reference takes what they hold now, not what a drive that lost its
        // power reported before.
        GetinfosAxesFromNow(false);
        TAxisInfosData i1, i2;
        RetrieveInfosAXIS(i1, i2);
        ref.Axes1_Encoder = i1.CodeurCount;
        ref.Axes2_Encoder = i2.CodeurCount;
    }
    // Model first, reference second: the schemes here keep this order, and the side passed must be
    // the one stored in the reference.
    LoadPointingModelForSide(side);
    SetReferenceAstro_Infos(ref, true);
    if (!general.NoUnParkOnConnect) {
        {
            // The lock covers only the write to the shared record and is released before
            // PublishRecords is called. The parked state is cleared in the shared record, in
            // FParkInfos and in the saved setting. If the phase setting raised, none of them is
            // reached and the mount stays recorded as parked.
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.ParkInfos.WasParked = false;
        }
        PublishRecords();
        FParkInfos.WasParked = false;
        SaveWasParked(false);
    }
}

// ---------------------------------------------------------------- marks, last error

void TAxisThreadRunner::StartMarksOrRecovery() {
    RunnerLog("- Init - **** Démarrage depuis les marques  ****");
    const TGeneral_Parameters& general = FSettings->GenParam;
    // Two schemes share this method. Any start-up setting other than Use_Marks is handled as a
    // recovery from the last error.
    const bool marks = general.startupMount == Use_Marks;
    // Under a debugger no question is asked and the start-up goes ahead. Otherwise the matching
    // question decides the value of FProceed_Init.
    if (IsDebuggerMode())
        FProceed_Init = true;
    else if (marks)
        AskContinueInitOnMarks();
    else
        AskContinueInitOnRecovery();
    // A refusal raises before any drive is touched, so phases, counts and brakes stay as they
    // were.
    if (!FProceed_Init.load())
        throw std::runtime_error(QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Initialisation abandonnée !"));
    UseRunnerPauses();
    TAxisSingle* a1 = Faxis_1.load();
    TAxisSingle* a2 = Faxis_2.load();
    const TLatitude lat{FSettings->GenParam.Latitude_Rad};
    const TWestLongitude lon{FSettings->GenParam.Longitude_Rad};

    if (marks) {
        const TInitmarkSetup& m = general.InitmarkSetup;
        RunnerLogWarning("Démarrage à partir des marques sur la monture !");
        // Each drive receives the mark's phase together with the mark's count. The reference below
        // uses the same two counts, which ties the marked place to what was just written.
        a1->InitPhaseFromValue_open_brakes_closeloop(m.Phase_Axe1_deg, m.Encoder1);
        a2->InitPhaseFromValue_open_brakes_closeloop(m.Phase_Axe2_deg, m.Encoder2);
        RunnerLogWarning(RunnerFmt("Initialisation phase moteurs sur marques sur %1.1f ° et %1.1f °", m.Phase_Axe1_deg,
                                   m.Phase_Axe2_deg));
        GetinfosAxesFromNow(false);
        const TReferenceAstro_Pos ref = ReferenceNow(IsAltAzMount(), lat, lon, {m.AZ, m.ELV, m.AH, m.DEC},
                                                     m.Encoder1, m.Encoder2, m.GermanSideMarks);
        LoadPointingModelForSide(ref.PierSideRef);
        SetReferenceAstro_Infos(ref, true);
        return;
    }

    // From the last error: no automatic flip at the pier limit for this connection.
    FSafetyFlipMountEnabled = false;
    // A measured attitude is preferred to the stored one. The argument true makes the box supply
    // the motor phases as well, so nothing from the last known record is used on this path.
    if (AccelerometerBoxUsed(general)) {
        StartFromAccelerometers(true);
        return;
    }
    RunnerLogWarning("Démarrage à partir de la derniere position d'erreur !");
    TReferenceAstro_Pos last;
    LoadLastKnownInfos(FHemSud, last);
    // The stored phase and count are put back as a pair for each axis. The reference below is
    // built on those same counts and on the stored pier side.
    a1->InitPhaseFromValue_open_brakes_closeloop(last.PhaseAxis1_deg, last.Axes1_Encoder);
    a2->InitPhaseFromValue_open_brakes_closeloop(last.PhaseAxis2_deg, last.Axes2_Encoder);
    GetinfosAxesFromNow(false);
    // The axes are taken to have stood still since the place was stored: an
    // equatorial mount keeps its hour angle, an alt-azimuth one its azimuth
    // and elevation (its declination is no axis of it).
    const TReferenceAstro_Pos ref =
        ReferenceNow(IsAltAzMount(), lat, lon, {last.AZ_App, last.ELV_App, last.AHBeforePOM, last.Delta_App},
                     last.Axes1_Encoder, last.Axes2_Encoder, last.PierSideRef);
    LoadPointingModelForSide(ref.PierSideRef);
    SetReferenceAstro_Infos(ref, true);
}

// ---------------------------------------------------------------- automatic phasing

void TAxisThreadRunner::StartAutoPhasing() {
    RunnerLog("- Init - **** Démarrage avec Phasing Auto ****");
    UseRunnerPauses();
    // Perform_Newphasing puts 1 or 2 here for the axis it was working on. The value serves only to
    // name that axis in the message raised on failure.
    int axisError = 1;
    if (!Perform_Newphasing(axisError))
        throw platform::ETold(platform::toldFormat(
            kRunnerTexts, QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Echec du phasing des axes (%1) !"),
            {AxisCoordinateName(axisError, FSettings->GenParam.MounType)}));
    LoadPointingModelForSide(WestSideOfPier);
    Faxis_1.load()->SetMaxErrorMotion_If_Set();
    Faxis_2.load()->SetMaxErrorMotion_If_Set();
    if (AccelerometerBoxUsed(FSettings->GenParam)) {
        // False keeps the phases just found by trial. The box then supplies only the place and the
        // pier side.
        StartFromAccelerometers(false);
        return;
    }
    // Without accelerometers the mount is where it was last known to point
    // (the phasing turns the rotors, not the axes; the axes stood still
    // meanwhile): that place, at the counts the drives hold now, is the
    // position shown and given to the clients until the user synchronises.
    TReferenceAstro_Pos last;
    LoadLastKnownInfos(FHemSud, last);
    GetinfosAxesFromNow(false);
    TAxisInfosData i1, i2;
    RetrieveInfosAXIS(i1, i2);
    const TReferenceAstro_Pos ref =
        ReferenceNow(IsAltAzMount(), TLatitude{FSettings->GenParam.Latitude_Rad},
                     TWestLongitude{FSettings->GenParam.Longitude_Rad},
                     {last.AZ_App, last.ELV_App, last.AHBeforePOM, last.Delta_App}, i1.CodeurCount, i2.CodeurCount,
                     last.PierSideRef);
    RunnerLogWarning("- Init - Position de la monture reprise sur la dernière position connue");
    SetReferenceAstro_Infos(ref, true);
}

// Tries phase angles on axis 1 until one holds, then does the same on axis 2. It returns true only
// when both axes are phased. AxiSError names the axis being tried and has a meaning only when the
// result is false.
bool TAxisThreadRunner::Perform_Newphasing(int& AxiSError) {
    struct Tbphase {
        double Value = 0.0;
        double Jump = 0.0;
        bool Passed = false;
    };
    AxiSError = 1;
    std::array<Tbphase, kPhasingTrials> trials{};
    // The twelve angles in a random order.
    const std::array<int, kPhasingTrials> order = FHomingCalibration.PhasingTrialOrder();
    // The entries are indexes, not degrees: an entry of 7 becomes a trial at 210°.
    for (int k = 0; k < kPhasingTrials; ++k) trials[k].Value = order[k] * kPhasingStepDeg;
    TAxisSingle* a1 = Faxis_1.load();
    TAxisSingle* a2 = Faxis_2.load();

    // Axis 1: every jump of a failed trial moved the rotor, so the later trials
    // are shifted by the jumps so far.
    bool phased = false;
    double jumps = 0.0;
    for (Tbphase& t : trials) {
        // If a trial at 90° fails with a jump of 12°, the next angle, say 210°, is tried at 222°.
        // If that one jumps by -5°, the following angle is shifted by 12 - 5 = 7°. The sum is not
        // brought back into one turn here.
        if (a1->TryPhaseFromValue_open_brakes_closeloop(t.Value + jumps, t.Jump)) {
            // Axis 1 waits in open loop with its brake on while the trials of axis 2 move the
            // other rotor. The pause comes after the brake command and before the first of those
            // trials.
            a1->DriveObject().OpenLoopTraj();
            a1->DriveObject().SetBrakeStatus(Break_enabled);
            Sleep(2000);
            phased = true;
            break;
        }
        t.Passed = true;
        jumps += t.Jump;
    }
    if (!phased) return false;

    // From here on a failure is reported against axis 2. If no angle holds, the method returns
    // with axis 1 still braked in open loop, and the caller raises.
    AxiSError = 2;
    for (Tbphase& t : trials) {
        if (a2->TryPhaseFromValue_open_brakes_closeloop(t.Value, t.Jump)) {
            double countPerCyc = 0.0;
            // Zero speed is ordered before the brake is released, so axis 1 has no motion pending
            // when it is freed. The count returned by the call is not needed.
            a1->SetAxisSpeed_and_Mode(0.0, countPerCyc);
            a1->DriveObject().SetBrakeStatus(Break_Disabled);
            return true;
        }
        t.Passed = true;
    }
    return false;
}

// ---------------------------------------------------------------- accelerometers

void TAxisThreadRunner::EnsureAccelerometerClient() {
    // The client is created once and then kept, so later calls return at once. The address is read
    // only at creation: a changed setting takes effect after the client has been reset, as
    // StartAccelerometerSystem does.
    std::lock_guard g(FAccelLock);
    if (FAbsolutePosAccel) return;
    const std::string address = CurrentSettings()->GenParam.AbsAccelePosParams.IPStr;
    const auto ip = IPStrToU32(address);
    if (!ip)
        throw platform::ETold(platform::toldFormat(
            kRunnerTexts,
            QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Adresse du boîtier des accéléromètres non valide : \"%1\""),
            {address}));
    FAbsolutePosAccel = std::make_unique<TTalkerTCPAccelero>(*ip, AcceleroLinkSettings);
}

// Reads one data set from the box and turns it into the attitude kept in FComputedAcceAbs. The
// client must have been created before. Failure is reported by raising, so after a normal return
// callers can use the attitude without another check. The lock is held throughout, which keeps the
// raw reading and the attitude in step for other users of FAccelLock.
void TAxisThreadRunner::TakeAccelerometerAttitude() {
    std::lock_guard g(FAccelLock);
    if (!FAbsolutePosAccel || !ComputeAbsPos) throw std::runtime_error(kNoBoxData);
    TDataSetPeriodicAbsPos raw;
    // Two different failures: here no data came back, while the next test refuses data that came
    // back marked as not valid.
    if (!FAbsolutePosAccel->GetAllData(raw)) throw std::runtime_error(kNoBoxData);
    if (!raw.ValidData) throw std::runtime_error(kBoxDataInvalid);
    const TAcceleroDatas& v = raw.AcceleroDatas;
    RunnerLog(RunnerFmt("Ok, données acceleromètre valides: Axe1 x=%d  y=%d  z=%d | Axe2 x=%d  y=%d  z=%d", v.Axe1.x,
                        v.Axe1.y, v.Axe1.z, v.Axe2.x, v.Axe2.y, v.Axe2.z));
    // The raw reading is stored before it is judged. After a refusal below, the members therefore
    // hold the refused reading with DataValid false, and whoever reads them later has to look at
    // that flag.
    FRawAbsPosAcce = raw;
    ComputeAbsPos->ComputeAllParams(v.Axe1, v.Axe2, FComputedAcceAbs);
    FComputedAcceAbs.TemperatureO = static_cast<float>(raw.Temperature);
    FComputedAcceAbs.PressionO = static_cast<float>(raw.Pressure);
    FComputedAcceAbs.RelHumidityO = raw.RH;
    // A reading the attitude refused (length 0, or far from one g) gives no
    // angle a motor phase could be set from.
    if (!FComputedAcceAbs.DataValid) {
        const std::string detail = " (" + FComputedAcceAbs.ErrorStr + ")";
        // The exception carries two texts, the source wording and the translated one. The reason
        // given by the attitude calculation is appended unchanged to both.
        throw platform::ETold({kBoxDataInvalid + detail, platform::uiText(kRunnerTexts, kBoxDataInvalid) + detail});
    }
}

// Builds a new link to the box and returns what it measures: the motor phase of each axis, the
// pier side and the place on the sky in radians. It sends nothing to the drives, and StartUnpark
// decides which of the values to use. The outputs are filled only after a valid attitude, so a
// failure of the link or the reading leaves them as the caller set them.
void TAxisThreadRunner::StartAccelerometerSystem(float& Phase1, float& Phase2, TGermanSide& Side, double& RA,
                                                 double& Dec) {
    RunnerLog("Démarrage du système de positionnement absolu");
    {
        std::lock_guard g(FAccelLock);
        // Polling is stopped before the client is destroyed. The enclosing block ends the lock
        // here because EnsureAccelerometerClient takes FAccelLock itself.
        if (FAbsolutePosAccel) FAbsolutePosAccel->StopPooling();
        FAbsolutePosAccel.reset();
    }
    EnsureAccelerometerClient();
    // The client is brand new, so a reading is requested at once, before the attitude is taken
    // from its data.
    FAbsolutePosAccel->GetImmediateDatas();
    TakeAccelerometerAttitude();
    // The snapshot must live as long as general, which is a reference into it.
    const TSettings live = CurrentSettings();
    const TGeneral_Parameters& general = live->GenParam;
    // Each phase is worked out from the phase noted at the marks, the pole count and the present
    // motor angle. The motor angles are kept in radians and passed in degrees: 0.5 rad goes in as
    // about 28.6°.
    ComputeAbsPos->ComputePhase(static_cast<float>(general.InitmarkSetup.Phase_Axe1_deg),
                                FSettings->HWParam_Axe1.CommutParameters.NbPoles,
                                static_cast<float>(FComputedAcceAbs.AH_Moteur * kRadToDeg),
                                static_cast<float>(general.InitmarkSetup.Phase_Axe2_deg),
                                FSettings->HWParam_Axe2.CommutParameters.NbPoles,
                                static_cast<float>(FComputedAcceAbs.Decli_Moteur * kRadToDeg),
                                FSettings->GenParam.MounType, Phase1, Phase2);
    RA = HourAngleNow2Pi(TWestLongitude{FSettings->GenParam.Longitude_Rad}, FComputedAcceAbs.AHCalcul);
    Dec = FComputedAcceAbs.DecliCalcul;
    Side = SideFromWestFlag(FComputedAcceAbs.WestSideOfPier);
}

// Used with SetPhase true for the recovery and false after automatic phasing. In both cases the
// drives must hold count 0 at the end, since the reference is tied to 0 on both axes. A caller
// that passes false must have had its phase setting write that count.
void TAxisThreadRunner::StartFromAccelerometers(bool SetPhase) {
    RunnerLog("Démarre depuis n'importe quelle position avec les acceleromètres");
    EnsureAccelerometerClient();
    try {
        FAbsolutePosAccel->GetImmediateDatas();
    } catch (const std::exception& e) {
        // When the phases depend on this reading, a failed request ends the start-up. After
        // automatic phasing it is only shown, and TakeAccelerometerAttitude then decides: it still
        // raises if the client has no valid data.
        if (SetPhase) throw;
        Global_ErrorDisp(ShownError(e));
    }
    TakeAccelerometerAttitude();
    if (SetPhase) {
        const TSettings live = CurrentSettings();
        const TGeneral_Parameters& general = live->GenParam;
        const TInitmarkSetup& m = general.InitmarkSetup;
        RunnerLog(RunnerFmt("Calcul Phase AXE_1 : Axe_1 Valeur ref %1.1f° phase ->> Angle Moteur : %1.1f°",
                            m.Phase_Axe1_deg, FComputedAcceAbs.AH_Moteur * kRadToDeg));
        RunnerLog(RunnerFmt("Calcul Phase AXE_2 : Axe_2 Valeur ref %1.1f° phase ->> Angle Moteur : %1.1f°",
                            m.Phase_Axe2_deg, FComputedAcceAbs.Decli_Moteur * kRadToDeg));
        float p1 = 0.0f, p2 = 0.0f;
        ComputeAbsPos->ComputePhase(static_cast<float>(m.Phase_Axe1_deg),
                                    FSettings->HWParam_Axe1.CommutParameters.NbPoles,
                                    static_cast<float>(FComputedAcceAbs.AH_Moteur * kRadToDeg),
                                    static_cast<float>(m.Phase_Axe2_deg),
                                    FSettings->HWParam_Axe2.CommutParameters.NbPoles,
                                    static_cast<float>(FComputedAcceAbs.Decli_Moteur * kRadToDeg),
                                    FSettings->GenParam.MounType, p1, p2);
        UseRunnerPauses();
        // The count 0 is written along with the phase and matches the zero counts of the reference
        // below. Changing one without the other would shift the whole pointing.
        Faxis_1.load()->InitPhaseFromValue_open_brakes_closeloop(p1, 0);
        Faxis_2.load()->InitPhaseFromValue_open_brakes_closeloop(p2, 0);
        RunnerLogWarning(
            RunnerFmt("Acceleromètres : Phase forcée et établie à %1.0f° (Axe1) et %1.0f° (Axe2)", p1, p2));
    }
    GetinfosAxesFromNow(false);
    // Counts 0: what the phase setting (or each phasing trial) wrote into the drives.
    TReferenceAstro_Pos ref;
    ref.DateRef = NowUTC();
    ref.Alpha_App = HourAngleNow2Pi(TWestLongitude{FSettings->GenParam.Longitude_Rad}, FComputedAcceAbs.AHCalcul);
    ref.Delta_App = FComputedAcceAbs.DecliCalcul;
    ref.Axes1_Encoder = 0;
    ref.Axes2_Encoder = 0;
    ref.PierSideRef = SideFromWestFlag(FComputedAcceAbs.WestSideOfPier);
    RunnerLogWarning(RunnerFmt("Acceleromètres: établit la position Alpha=%s Delta=%s (%s)",
                               RadToHMSTextInt(ref.Alpha_App).c_str(), RadToDMSTextInt(ref.Delta_App).c_str(),
                               SideText(ref.PierSideRef).c_str()));
    // The model is loaded for the side just measured, which replaces a side loaded earlier on the
    // automatic phasing path.
    if (MustUsePOM()) LoadPointingModelEQ(ref.PierSideRef);
    SetReferenceAstro_Infos(ref, true);
}

// Ties the attitude last measured to the present counts while the connection is running. Unlike
// the start-up schemes it sets no phase and writes no count, so the motors are not disturbed.
// Anything raised on the way, including an attitude that is not valid, ends in one general message
// to the user. A failure before the last call leaves the old reference in place.
void TAxisThreadRunner::ForceReSyncAccelerometers() {
    try {
        TParamOutAcceleroAbsPos acc;
        // Cleared beforehand so that a retrieval that fills nothing in counts as not valid.
        acc.DataValid = false;
        RetrieveInfosAbsPos(acc);
        TAxisInfosData i1, i2;
        RetrieveInfosAXIS(i1, i2);
        if (!acc.DataValid)
            throw std::runtime_error(
                QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "attitude des accéléromètres non valide"));
        TReferenceAstro_Pos ref;
        ref.DateRef = i1.DateUTC;
        ref.Alpha_App = HourAngleNow2Pi(TWestLongitude{FSettings->GenParam.Longitude_Rad}, acc.AHCalcul);
        ref.Delta_App = acc.DecliCalcul;
        ref.Axes1_Encoder = i1.CodeurCount;
        ref.Axes2_Encoder = i2.CodeurCount;
        ref.PierSideRef = SideFromWestFlag(acc.WestSideOfPier);
        RunnerLog(RunnerFmt("Acceleromètres: établit la position Alpha=%s Delta=%s (%s)",
                            RadToHMSTextInt(ref.Alpha_App).c_str(), RadToDMSTextInt(ref.Delta_App).c_str(),
                            SideText(ref.PierSideRef).c_str()));
        if (MustUsePOM()) LoadPointingModelEQ(ref.PierSideRef);
        SetReferenceAstro_Infos(ref, true);
    } catch (...) {
        Global_ErrorDisp(QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Impossible de calibrer la position de la "
                                                                         "monture à partir des accéléromètre de "
                                                                         "gravité !"));
    }
}

// Compares the mount's place with the accelerometers' and returns false on disagreement. The pier
// side is tested first, and in that case Distance is not written, so the caller should not use it
// then. Otherwise Distance is returned in radians, whether or not it is within the limit.
bool TAxisThreadRunner::CheckAccelerometerConsistency(TGermanSide MountSide, TGermanSide AcceleroSide, double RA,
                                                      double RAAccelero, double Dec, double DecAccelero,
                                                      double& Distance) {
    // The limit of 1.5184364 rad is 87°. At a declination of -60° the sides are compared, at 88°
    // they are not and the distance alone decides. An unknown side on one hand and a known one on
    // the other counts as a difference.
    if (IsGermanMount() && std::fabs(Dec) < kPierSideDecLimit && MountSide != AcceleroSide) {
        AddLogMode("Attention, coté du pied ne correspond pas avec celui des acceleromètres !", ErrorMessageLog);
        FAcceleroDisagreeingSide = AcceleroSide;
        return false;
    }
    // Reached when the sides agree or were not compared, so a disagreeing side remembered from an
    // earlier call is forgotten.
    FAcceleroDisagreeingSide = UnknowSideOfPier;
    Distance = AngularDistance(RA, Dec, RAAccelero, DecAccelero);
    // Written as a negation so that a distance that is not a number also counts as disagreement; a
    // plain "greater than" test would let it pass.
    if (!(Distance * kRadToDeg <= kAcceleroAgreementDeg)) {
        AddLogMode("Attention, distance coordonnées acceleromètre et anneau codeur superieur à 5° (en validation à la "
                   "fin du mouvement)",
                   WarningMessageLog);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- absolute rings

void TAxisThreadRunner::StartFromAbsoluteEncoders() {
    TAxisInfosData i1, i2;
    // This one reading serves the phases, the place and the reference. That works because the
    // phase setting below is told not to rewrite the counts.
    RetrieveInfosAXIS(i1, i2);
    const TSettings live = CurrentSettings();
    const TGeneral_Parameters& general = live->GenParam;
    const TParamPosAbsoluteInit& abs = general.InitSetupAbsPurPos;
    const THardware_Parameters& h1 = FSettings->HWParam_Axe1;
    const THardware_Parameters& h2 = FSettings->HWParam_Axe2;
    const std::uint32_t steps1 = h1.ParamsMiscION.NbStepsPerTour, steps2 = h2.ParamsMiscION.NbStepsPerTour;
    const TMountType mount = FSettings->GenParam.MounType;
    float p1 = 0.0f, p2 = 0.0f;
    // For each axis the phase follows from a noted phase and its zero angle, the present count and
    // the steps per turn of that axis. The steps must belong to the same axis as the count.
    PhasesFromAbsEncoders(mount, h1.CommutParameters.NbPoles, h2.CommutParameters.NbPoles,
                          static_cast<float>(abs.Phase_Axe1_deg), abs.ZeroAngleCod1, i1.CodeurCount, steps1,
                          static_cast<float>(abs.Phase_Axe2_deg), abs.ZeroAngleCod2, i2.CodeurCount, steps2, p1, p2);
    UseRunnerPauses();
    TAxisSingle* a1 = Faxis_1.load();
    TAxisSingle* a2 = Faxis_2.load();
    // With absolute encoders the drives' counts are not rewritten.
    a1->InitPhaseFromValue_open_brakes_closeloop(p1, -1);
    a2->InitPhaseFromValue_open_brakes_closeloop(p2, -1);

    const double latitude = FSettings->GenParam.Latitude_Rad;
    const TLatitude lat{latitude};
    const TWestLongitude lon{FSettings->GenParam.Longitude_Rad};
    TReferenceAstro_Pos ref;
    ref.DateRef = i1.DateUTC;
    ref.Axes1_Encoder = i1.CodeurCount;
    ref.Axes2_Encoder = i2.CodeurCount;
    if (IsAltAzMount()) {
        double az = 0.0, elv = 0.0;
        AbsEncodersToAltAz(abs, i1.CodeurCount, steps1, i2.CodeurCount, steps2, az, elv);
        TEquatorialPlace p = AzElvToRADec(az, elv, lat, lon, ref.DateRef);
        RunnerLogWarning(RunnerFmt("Intialisation (hors modèle) AZref = %s ELVref = %s | RA_app= %s DEC_app= %s",
                                   RadToDMSTextInt(az).c_str(), RadToDMSTextInt(elv).c_str(),
                                   RadToHMSTextInt(p.RA).c_str(), RadToDMSTextInt(p.Dec).c_str()));
        const bool model = CurrentSettings()->PointingModelAltaz.Enabled;
        if (model) {
            LoadPointingModelAltaz();
            RunnerLogWarning("Init du modèle de pointage");
            // Copies receive the corrected angles, so the inputs stay unchanged during the call.
            // Right ascension and declination are then computed again, since the reference is
            // filled from p and would otherwise keep the place before the model.
            double az2 = az, elv2 = elv;
            PointingModelRunnerALTAZ->PointingModel_Correction_Altaz(az, elv, az2, elv2);
            az = az2;
            elv = elv2;
            p = AzElvToRADec(az, elv, lat, lon, ref.DateRef);
            RunnerLogWarning(RunnerFmt("Intialisation (aprés modèle) AZref = %s ELVref = %s | RA_app= %s DEC_app= %s",
                                       RadToDMSTextInt(az).c_str(), RadToDMSTextInt(elv).c_str(),
                                       RadToHMSTextInt(p.RA).c_str(), RadToDMSTextInt(p.Dec).c_str()));
        }
        ref.Alpha_App = p.RA;
        ref.Delta_App = p.Dec;
        // An alt-azimuth mount has no pier side, so the reference says unknown.
        ref.PierSideRef = UnknowSideOfPier;
    } else {
        // On a fork mount the direction of axis 2 depends on the hemisphere: a latitude of 0.8 rad
        // gives false, -0.6 rad gives true, and the equator is treated like the south. Axis 1 is
        // set to false in both. Other equatorial mounts keep the direction they had.
        if (mount == Equatorial_ForkMount) {
            a1->SetDirPositif(false);
            a2->SetDirPositif(latitude <= 0.0);
        }
        double ha = 0.0, dec = 0.0;
        TGermanSide side = UnknowSideOfPier;
        AbsEncodersToHADec(abs, mount, i1.CodeurCount, steps1, i2.CodeurCount, steps2, latitude, ha, dec, side);
        // The hour angle is turned into a right ascension for the present moment, so the date of
        // the encoder reading set earlier is replaced to match.
        ref.DateRef = NowUTC();
        ref.Alpha_App = HourAngleNow2Pi(lon, ha);
        ref.Delta_App = dec;
        ref.PierSideRef = side;
        RunnerLogWarning(RunnerFmt("Valeur calculé des codeurs absolus : Alpha=%s Delta=%s (%s)",
                                   RadToHMSText(ref.Alpha_App).c_str(), RadToDMSText(ref.Delta_App).c_str(),
                                   SideText(side).c_str()));
        const bool model = CurrentSettings()->PointingModelEQ.Enabled;
        if (model) {
            LoadPointingModelEQ(side);
            RunnerLogWarning("Init du modèle de pointage");
            double ra = ref.Alpha_App, de = ref.Delta_App, dra = 0.0, ddec = 0.0;
            // The pier side must be the one the model was just loaded for. The corrected place
            // goes into ra and de and then replaces the one in the reference, while dra and ddec
            // serve only the log.
            PointingModelRunnerEQ->PointingModel_CorrectionInverse(side, ref.Alpha_App, ref.Delta_App, ra, de, dra,
                                                                   ddec);
            ref.Alpha_App = ra;
            ref.Delta_App = de;
            RunnerLog(RunnerFmt("Position de référence apres modèle de pointage -> %s  |  %s décalages  %s   %s",
                                RadToHMSText(ra).c_str(), RadToDMSText(de).c_str(), AngleAutoUnitText(dra).c_str(),
                                AngleAutoUnitText(ddec).c_str()));
        }
    }
    // Both mount kinds meet here, with the place already corrected by the model when one is
    // enabled.
    SetReferenceAstro_Infos(ref, true);
}

}  // namespace zarvik
