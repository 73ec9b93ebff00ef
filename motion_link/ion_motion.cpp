// The drive object's moves, operating modes and status readers.
#include <chrono>
#include <cmath>
#include <optional>

#include "foundations/helpers/shared_helpers.h"
#include "motion_link/ion_format.h"
#include "motion_link/ion_module.h"
#include "motion_link/link_turn.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "motion_link/pmd_texts.h"

namespace zarvik {

namespace {

std::uint16_t encodeMode(const TOperatingMode& m) {
    std::uint16_t w = 0;
    if (m.AxisEnabled) w |= 0x01;
    if (m.MotorOutEnabled) w |= 0x02;
    if (m.CurrentControlEnabled) w |= 0x04;
    if (m.PositionLoopEnabled) w |= 0x10;
    if (m.TrajectoryLoopEnabled) w |= 0x20;
    return w;
}

TOperatingMode decodeMode(std::uint16_t w) {
    TOperatingMode m;
    m.AxisEnabled = w & 0x01;
    m.MotorOutEnabled = w & 0x02;
    m.CurrentControlEnabled = w & 0x04;
    m.PositionLoopEnabled = w & 0x10;
    m.TrajectoryLoopEnabled = w & 0x20;
    return m;
}

bool sameMode(const TOperatingMode& a, const TOperatingMode& b) { return encodeMode(a) == encodeMode(b); }

bool fitsLong(double raw) { return std::isfinite(raw) && raw <= 2147483647.0 && raw >= -2147483648.0; }

}  // namespace

double T_IONModule::ComputeSpeedION(double Cts_per_sec) const {
    return cycleSeconds() * Cts_per_sec * 65536.0;
}

void T_IONModule::SetVelocity(double Cts_per_sec, double& Cts_per_cyc_scaled) {
    std::lock_guard motion(FMotionLock);
    const TLinkTurn turn(hAxis.transport_data);  // the series goes ahead of other threads' reads
    Cts_per_cyc_scaled = ComputeSpeedION(Cts_per_sec);
    const double raw = NearestEven(Cts_per_cyc_scaled);
    // A speed that is not a number or beyond the drive's word never reaches it.
    if (!fitsLong(raw)) fail("SetVelocity", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir la vitesse !"));
    if (LogsDetail())
        LogAxis(Format("Setvelocity=%d | %1.2f pas/cyc*65536 %f pas/sec", static_cast<int>(raw), Cts_per_cyc_scaled,
                       Cts_per_sec));
    SetLoopPTrajSpeed(PositionLoopPID, Cts_per_sec);
    check(PMDSetVelocity(hAxis, static_cast<std::int32_t>(raw)), "SetVelocity",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir la vitesse !"));
    FCurrent_Speed = Cts_per_sec;
}

void T_IONModule::SetVelocityDirect(std::int32_t Cts_per_cyc_scaled) {
    const TLinesAfterSeries lines;  // logged once the commands have gone out
    std::lock_guard motion(FMotionLock);
    const TLinkTurn turn(hAxis.transport_data);  // the series goes ahead of other threads' reads
    forgetProfile();
    const double v = Cts_per_cyc_scaled / cycleSeconds() / 65536.0;
    LogAxis(Format("SetDirectvelocity=%d pas/cyc*65536 [%f pas/sec]", Cts_per_cyc_scaled, v));
    SetLoopPTrajSpeed(PositionLoopPID, v);
    check(PMDSetVelocity(hAxis, Cts_per_cyc_scaled), "SetVelocity", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir la vitesse !"));
    FCurrent_Speed = v;
    UpdateION();
}

void T_IONModule::GetVelocity(double& Cts_per_sec) {
    std::int32_t raw = 0;
    check(PMDGetVelocity(hAxis, raw), "GetVelocity", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut lire la vitesse !"));
    Cts_per_sec = raw / 65536.0 / cycleSeconds();
    LogAxis(Format("Getvelocity=%1.5f pas/sec", Cts_per_sec));
}

void T_IONModule::SetStartVelocity(double) {}

void T_IONModule::SetAcceleration(double Cts_per_secsquare) {
    const double c = cycleSeconds();
    double raw = NearestEven(c * c * Cts_per_secsquare * 65536.0);
    if (!(Cts_per_secsquare >= 0) || !(raw <= 4294967295.0)) fail("SetAcceleration", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut définir l'accélération !"));
    if (raw == 0) raw = 1;
    if (LogsDetail()) LogAxis(Format("Acceleration=%.0f (pas d'unités) %f pas/sec²", raw, Cts_per_secsquare));
    check(PMDSetAcceleration(hAxis, static_cast<std::int32_t>(static_cast<std::uint32_t>(raw))),
          "SetAcceleration", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut définir l'accélération !"));
}

void T_IONModule::SetDeceleration(double Cts_per_secsquare) {
    const double c = cycleSeconds();
    double raw = NearestEven(c * c * Cts_per_secsquare * 65536.0);
    if (!(Cts_per_secsquare >= 0) || !(raw <= 4294967295.0)) fail("SetDeceleration", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut définir la décélération !"));
    if (raw == 0) raw = 1;
    if (LogsDetail()) LogAxis(Format("Deceleration=%.0f (pas d'unités) %f pas/sec²", raw, Cts_per_secsquare));
    check(PMDSetDeceleration(hAxis, static_cast<std::int32_t>(static_cast<std::uint32_t>(raw))),
          "SetDeceleration", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut définir la décélération !"));
}

void T_IONModule::GetAcceleration(double& Cts_per_secsquare) {
    std::int32_t raw = 0;
    check(PMDGetAcceleration(hAxis, raw), "GetAcceleration", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut lire l'accélération !"));
    const double c = cycleSeconds();
    Cts_per_secsquare = static_cast<std::uint32_t>(raw) / 65536.0 / (c * c);
    LogAxis(Format("GetAcceleration=%f pas/sec²", Cts_per_secsquare));
}

void T_IONModule::GetDeceleration(double& Cts_per_secsquare) {
    std::int32_t raw = 0;
    check(PMDGetDeceleration(hAxis, raw), "GetDeceleration", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut lire la décéleration !"));
    const double c = cycleSeconds();
    Cts_per_secsquare = static_cast<std::uint32_t>(raw) / 65536.0 / (c * c);
    LogAxis(Format("GetDeceleration=%f pas/sec²", Cts_per_secsquare));
}

void T_IONModule::sendSeries(PMDEtherSeries& Series, const char* Bracket) {
    if (Series.Send() == PMD_NOERROR) return;
    // Told as the command the drive left without a sound answer would be.
    switch (Series.FailedOpcode()) {
        case PMDOpcode::SetAcceleration: fail("SetAcceleration", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut définir l'accélération !"));
        case PMDOpcode::SetDeceleration: fail("SetDeceleration", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut définir la décélération !"));
        case PMDOpcode::SetVelocity: fail("SetVelocity", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir la vitesse !"));
        case PMDOpcode::ClearPositionError:
            fail("ClearErrorPosition", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut mettre à zéro l'erreur de tracking codeur !"));
        case PMDOpcode::SetProfileMode:
            fail("Set_Apply_AVelocity", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut activer la vitesse constante !"));
        case PMDOpcode::SetOperatingMode:
            fail("SetActiveOperatingMode", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir l'état de commande contrôleur !"));
        case PMDOpcode::SetPositionLoop:
            throw EIONError(axisText("[SetLoopPIDTraj->", " ", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "Slow/high speed change P error !")));
        default: fail(Bracket, QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut mettre à jour cet axe !"));
    }
}

void T_IONModule::Set_Contouring_Velocity(double Cts_per_secsquare, double Cts_per_sec, double& Count_per_Cyc) {
    const TLinesAfterSeries lines;  // logged once the commands have gone out
    std::lock_guard motion(FMotionLock);
    const TLinkTurn turn(hAxis.transport_data);  // the series goes ahead of other threads' reads
    // The change's commands reach the drive in one write, behind its read of
    // the profile's speed when there is one.
    PMDEtherSeries series(hAxis);
    // The ramps change only to speed up, judged by the speed the profile has
    // now: an axis still slowing down from a faster move (its velocity word
    // already lower) keeps that move's deceleration.
    // The profile's speed is read only when the changes before this one
    // leave the answer open: neither a pass's run of speed-ups (or of
    // slow-downs) nor a change after the earlier one's ramp has ended needs
    // it.
    const std::uint64_t epoch = FProfileEpoch.load();
    const TProfileBound known = FProfileBound;
    FProfileBound.Known = false;  // until this series has gone through whole
    const bool knownNow = known.Known && known.Epoch == epoch;
    const double target = std::fabs(Cts_per_sec);
    const bool sameSign = Cts_per_sec == 0.0 || known.Word == 0.0 || (Cts_per_sec > 0.0) == (known.Word > 0.0);
    // One step of the drive's velocity word apart: the rounding of a word
    // never turns the answer.
    const double step = GetQuantumStepSec();
    bool speedingUp = false;
    bool profileSignKnown = false;
    // The profile's speed now, where known exactly.
    std::optional<double> current;
    if (knownNow && known.AtWordFrom && std::chrono::steady_clock::now() >= *known.AtWordFrom) current = known.Word;
    if (target == 0.0) {
        speedingUp = false;  // a stop never speeds the axis up, wherever its profile is
        profileSignKnown = true;
    } else if (!current && knownNow && known.SpeedingUp && target >= std::fabs(known.Word) + step) {
        speedingUp = true;
    } else if (!current && knownNow && !known.SpeedingUp && sameSign && target <= std::fabs(known.Word) - step) {
        speedingUp = false;
        profileSignKnown = true;
    } else {
        if (!current) current = GetCommandedVelocity() / cycleSeconds();
        speedingUp = std::fabs(*current) < target;
        profileSignKnown = *current == 0.0 || Cts_per_sec == 0.0 || (*current > 0.0) == (Cts_per_sec > 0.0);
    }
    const double ramp = std::fabs(Cts_per_secsquare);
    if (speedingUp) {
        SetAcceleration(ramp);
        SetDeceleration(ramp);
    }
    SetVelocity(Cts_per_sec, Count_per_Cyc);
    if (LogsDetail())
        LogAxis(Format("accélération (pas/s²):%f, vitesse (pas/s):%f", Cts_per_secsquare, Cts_per_sec));
    // Its update makes the velocity and the ramps take effect too.
    ClearErrorPosition();
    sendSeries(series, "Set_Contouring_Velocity");
    // A slow-down through zero leaves no bound on the way.
    if (!(speedingUp || profileSignKnown)) return;
    TProfileBound bound;
    bound.Epoch = epoch;
    bound.Known = true;
    bound.SpeedingUp = speedingUp;
    bound.Word = NearestEven(Count_per_Cyc) / 65536.0 / cycleSeconds();
    bound.Ramp = speedingUp ? ramp : knownNow ? known.Ramp : 0.0;
    // From a speed known exactly, at the ramps in force (a little gentler
    // than the drive's rounded word, and a few of its cycles more): the
    // update has taken effect once its reply is in.
    if (current && bound.Ramp > 0.0) {
        const double from = std::fabs(*current), to = std::fabs(bound.Word);
        const bool through = *current != 0.0 && bound.Word != 0.0 && (*current > 0.0) != (bound.Word > 0.0);
        const double seconds = (through ? from + to : std::fabs(to - from)) / (bound.Ramp * 0.999) + 4.0 * cycleSeconds();
        bound.AtWordFrom = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(seconds + 0.005));
    }
    FProfileBound = bound;
}

void T_IONModule::Set_ModeCountouring_and_Velocity(double Cts_per_secsquare, double Cts_per_sec,
                                                   double& Count_per_Cyc, TModeCheck Check) {
    const TLinesAfterSeries lines;  // logged once the commands have gone out
    std::lock_guard motion(FMotionLock);
    const TLinkTurn turn(hAxis.transport_data);  // the series goes ahead of other threads' reads
    // The mode's commands go out with the profile's read that follows them.
    PMDEtherSeries series(hAxis);
    // The drive is not asked again when a reading of the last second found
    // its loops closed, with nothing but speed changes sent since, and the
    // axis either still in velocity contouring (its profile's speed stays
    // known) or at rest at the end of a move to a position (its profile
    // stands at 0): the change then goes out whole.
    const std::uint64_t epoch = FProfileEpoch.load();
    const bool contouring = FContouringEpoch == epoch;
    bool loopsClosed = false, atRest = false;
    if (Check == ModeRecentReading) {
        std::lock_guard g(FSeenLock);
        loopsClosed = seenLately(FLoopsClosedSeen, epoch);
        atRest = !contouring && seenLately(FAtRestSeen, epoch);
    }
    if (loopsClosed && atRest) {
        TProfileBound rest;
        rest.Epoch = epoch;
        rest.Known = true;
        rest.AtWordFrom = std::chrono::steady_clock::now();
        FProfileBound = rest;
    } else if (!(loopsClosed && contouring)) {
        forgetProfile();  // a change of mode or profile: the drive is asked
        if (!sameMode(GetActiveOperatingMode(), ClosedLoopMode())) {
            SetActiveOperatingMode(ClosedLoopMode());
            LogAxis("Boucle fermée à venir...");
        }
    }
    check(PMDSetProfileMode(hAxis, 1), "Set_Apply_AVelocity", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut activer la vitesse constante !"));
    Set_Contouring_Velocity(Cts_per_secsquare, Cts_per_sec, Count_per_Cyc);
    FContouringEpoch = FProfileEpoch.load();
}

void T_IONModule::GotoPosition(std::int32_t DestinationPosition, double Cts_per_sec, double Cts_per_secs2) {
    const TLinesAfterSeries lines;  // logged once the commands have gone out
    std::lock_guard motion(FMotionLock);
    const TLinkTurn turn(hAxis.transport_data);  // the series goes ahead of other threads' reads
    forgetProfile();
    LogAxis(Format("GOTOpos=%s, vitesse (pas/s):%f, (pas/s²):%f", IntToStrGrouped(DestinationPosition).c_str(),
                   Cts_per_sec, Cts_per_secs2));
    ClearErrorPosition();
    SetActiveOperatingMode(ClosedLoopMode());
    SetAcceleration(Cts_per_secs2);
    SetDeceleration(Cts_per_secs2);
    double current = 0;
    GetVelocity(current);
    SetStartVelocity(current);
    double scaled = 0;
    SetVelocity(Cts_per_sec, scaled);
    SetDestPosition(DestinationPosition);
    check(PMDSetProfileMode(hAxis, 0), "Set_Apply_AVelocity", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut activer le profil trapezoidal !"));
    SetMotionCompleteMode_to_Commanded();
    UpdateION();
    LogAxis("gotoPosition effectué");
}

void T_IONModule::SetDestPosition(std::int32_t Counts) {
    LogAxis(Format("Setposition=%s pas", IntToStrGrouped(Counts).c_str()));
    check(PMDSetPosition(hAxis, Counts), "SetDestPosition", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut definir la destination !"));
}

void T_IONModule::SetMotionCompleteMode_to_Commanded() {
    check(PMDSetMotionCompleteMode(hAxis, false), "SetMotionCompleteMode_to_Commanded",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "impossible de fixer le mode de fin de mouvement !"));
    LogAxis("mode de fin de mouvement sur la commande de trajectoire");
}

double T_IONModule::GetSlowestSpeed() const { return 1.0 / cycleSeconds() / 65536.0; }
double T_IONModule::GetQuantumStepSec() const { return 1.0 / cycleSeconds() / 65536.0; }

TOperatingMode T_IONModule::ClosedLoopMode() const {
    TOperatingMode m;
    m.AxisEnabled = m.MotorOutEnabled = m.PositionLoopEnabled = m.TrajectoryLoopEnabled = true;
    m.CurrentControlEnabled = CurrentLoopParam.TypeCurrentLoop != NoCurrent_Loop;
    return m;
}

void T_IONModule::SetActiveOperatingMode(const TOperatingMode& OpMode) {
    const TLinkTurn turn(hAxis.transport_data);  // no reading between the epoch's move and the command
    forgetProfile();
    LogAxis("mode d'opération établi");
    check(PMDSetOperatingMode(hAxis, encodeMode(OpMode)), "SetActiveOperatingMode",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir l'état de commande contrôleur !"));
}

TOperatingMode T_IONModule::GetActiveOperatingMode() {
    const std::uint64_t epoch = FProfileEpoch.load();  // asked after every command before it
    std::uint16_t w = 0;
    check(PMDGetActiveOperatingMode(hAxis, w), "GetActiveOperatingMode",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut récuperer l'état de commande contrôleur !"));
    const TOperatingMode mode = decodeMode(w);
    noteSeen(FLoopsClosedSeen, epoch, sameMode(mode, ClosedLoopMode()));
    return mode;
}

void T_IONModule::noteSeen(TSeen& Seen, std::uint64_t Epoch, bool Found) {
    std::lock_guard g(FSeenLock);
    Seen = {Found, Epoch, std::chrono::steady_clock::now()};
}

bool T_IONModule::seenLately(const TSeen& Seen, std::uint64_t Epoch) const {
    return Seen.Found && Seen.Epoch == Epoch && std::chrono::steady_clock::now() - Seen.At <= std::chrono::seconds(1);
}

void T_IONModule::SetFreeAxis() {
    const TLinkTurn turn(hAxis.transport_data);  // no reading between the epoch's move and the command
    forgetProfile();
    TOperatingMode m;
    m.AxisEnabled = true;
    check(PMDSetOperatingMode(hAxis, encodeMode(m)), "SetActiveOperatingMode",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir l'état de commande contrôleur !"));
    LogAxis("Axe libre");
}

void T_IONModule::OpenLoopTraj() {
    const TLinkTurn turn(hAxis.transport_data);  // no reading between the epoch's move and the command
    forgetProfile();
    LogAxis("Ouvre la boucle de contrôle de position des moteurs");
    TOperatingMode m;
    m.AxisEnabled = true;
    check(PMDSetOperatingMode(hAxis, encodeMode(m)), "SetActiveOperatingMode",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir l'état de commande contrôleur !"));
}

void T_IONModule::SetMotorOutPut(bool Enable) {
    const TLinkTurn turn(hAxis.transport_data);  // no reading between the epoch's move and the command
    forgetProfile();
    TOperatingMode m;
    m.AxisEnabled = true;
    m.MotorOutEnabled = Enable;
    m.CurrentControlEnabled = Enable && CurrentLoopParam.TypeCurrentLoop != NoCurrent_Loop;
    check(PMDSetOperatingMode(hAxis, encodeMode(m)), "SetActiveOperatingMode",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir l'état de commande contrôleur !"));
}

std::int32_t T_IONModule::GetActualPositionEncoders() {
    std::int32_t v = 0;
    check(PMDGetActualPosition(hAxis, v), "GetActualPositionEncoders", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut récuperer la position codeur !"));
    return v;
}

std::int32_t T_IONModule::GetErrorPositionEncoders() {
    std::int32_t v = 0;
    check(PMDGetPositionError(hAxis, v), "GetErrorPositionEncoders",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut récuperer l'erreur de position codeur !"));
    return v;
}

std::int32_t T_IONModule::GetCommandedPositionEncoders() {
    std::int32_t v = 0;
    check(PMDGetCommandedPosition(hAxis, v), "GetErrorPositionEncoders",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut récuperer la consigne de position codeur !"));
    return v;
}

void T_IONModule::SetEncodeurCounts(std::int32_t Counts) {
    check(PMDSetActualPosition(hAxis, Counts), "GetActualPositionEncoders",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir la valeur des codeurs !"));
}

void T_IONModule::GetActualVelocity(double& Cts_per_cyc, double& Cts_per_sec) {
    std::int32_t raw = 0;
    check(PMDGetActualVelocity(hAxis, raw), "GetActualVelocity", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut récuperer la vitesse en cours !"));
    Cts_per_cyc = raw / 65536.0;
    Cts_per_sec = Cts_per_cyc / cycleSeconds();
}

double T_IONModule::GetCommandedVelocity() {
    std::int32_t raw = 0;
    check(PMDGetCommandedVelocity(hAxis, raw), "GetCommandedVelocity", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut lire la vitesse commandée !"));
    return raw / 65536.0;
}

double T_IONModule::GetCommandedAcc() {
    std::int32_t raw = 0;
    check(PMDGetCommandedAcceleration(hAxis, raw), "GetCommandedAcc",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut lire l'accélération commandée !"));
    return raw / 65536.0;
}

TActivityStatus T_IONModule::GetActivityStatus() {
    const std::uint64_t epoch = FProfileEpoch.load();  // asked after every command before it
    std::uint16_t w = 0;
    check(PMDGetActivityStatus(hAxis, w), "GetActivityStatus",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut récuperer l'état d'activité du controleur !"));
    TActivityStatus s;
    s.Phaseinitialized = w & 0x0001;
    s.AtMaxVelocity = w & 0x0002;
    s.InTrackingWindow = w & 0x0004;
    const int profile = (w >> 3) & 0x7;
    s.ProfileTrapezo = profile == 0;
    s.ProfileVelocity = profile == 1;
    s.ProfileScurve = profile == 2;
    s.ProfileElecGear = profile == 3;
    s.AxisSettled = w & 0x0080;
    s.PositionLoopEnabled = w & 0x0100;
    s.PositionCapture = w & 0x0200;
    s.InMotion = w & 0x0400;
    s.PositiveLimit = w & 0x0800;
    s.NegativeLimit = w & 0x1000;
    s.PhasingPending = false;
    noteSeen(FAtRestSeen, epoch, s.ProfileTrapezo && !s.InMotion);
    return s;
}

bool T_IONModule::IsPhased() { return GetActivityStatus().Phaseinitialized; }

TEventStatus T_IONModule::GetStatusEvent() {
    std::uint16_t w = 0;
    check(PMDGetEventStatus(hAxis, w), "GetStatusEvent", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut lire le \"Status Event\" !"));
    TEventStatus e;
    bool* bits[13] = {&e.Motion_Complete, &e.Wrap_Around,      &e.Breakpoint1,    &e.Capturereceived,
                      &e.MotionError,     &e.PositiveLimit,    &e.NegativeLimit,  &e.InstructionError,
                      &e.Disable,         &e.OvertemperatureFault, &e.BusVoltageFault, &e.CommutationError,
                      &e.CurrentFoldback};
    for (int i = 0; i < 13; ++i) *bits[i] = (w >> i) & 1;
    e.Breakpoint2 = (w >> 14) & 1;
    return e;
}

void T_IONModule::ResetEventStatus(std::uint16_t Mask) {
    check(PMDResetEventStatus(hAxis, Mask), "ResetEventStatus", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut reseter lire le \"Status Event\" !"));
    LogAxis("ResetEventStatus effectué");
}

TDriveStatus T_IONModule::GetDriveStatus() {
    std::uint16_t w = 0;
    check(PMDGetDriveStatus(hAxis, w), "GetDriveStatus", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut lire le \"Status\" du contrôleur !"));
    TDriveStatus s;
    s.InFoldback = w & 0x0002;
    s.Overtemperature = w & 0x0004;
    s.InHolding = w & 0x0010;
    s.Overvoltage = w & 0x0020;
    s.Undervoltage = w & 0x0040;
    return s;
}

double T_IONModule::GetBusvoltage() {
    std::uint16_t raw = 0;
    check(PMDGetBusVoltage(hAxis, raw), "GetBusvoltage", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut récuperer la valeur de VBUS !"));
    return raw * (FION_Type == ION3000 ? 0.005349 : 0.0013612);
}

double T_IONModule::GetTemperature() {
    std::uint16_t raw = 0;
    check(PMDGetTemperature(hAxis, raw), "GetTemperature", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut récuperer la valeur de température !"));
    return raw / 256.0;
}

double T_IONModule::GetActiveMotorCommand() {
    std::uint16_t raw = 0;
    check(PMDGetActiveMotorCommand(hAxis, raw), "GetActiveMotorCommand",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut récuperer le courant actuellement utilisé !"));
    return static_cast<std::int16_t>(raw) / 32768.0 * 100.0;
}

double T_IONModule::GetCurrentCurrent_Amps() {
    const double full = FION_Type == ION500 ? 21.2 : FION_Type == ION3000 ? 42.0 : 10.0;
    return GetActiveMotorCommand() / 100.0 * full;
}

double T_IONModule::GetPhaseCommand(PMDPhaseCommand) const { return 0.0; }

void T_IONModule::ClearErrorPosition() {
    check(PMDClearPositionError(hAxis), "ClearErrorPosition",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut mettre à zéro l'erreur de tracking codeur !"));
    check(PMDUpdate(hAxis), "ClearErrorPosition", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut mettre à jour cet axe !"));
    LogAxis("erreur de position mis à zéro");
}

void T_IONModule::ClearDriveFaultStatus() {
    if (PMDClearDriveFaultStatus(hAxis) != PMD_NOERROR) LogAxis("\"ClearDriveFaultStatus\" a échoué !");
}

std::uint16_t T_IONModule::Enable_PositionErrorLimit(std::uint32_t MaxTrackingError) {
    const auto code = PMDSetPositionErrorLimit(hAxis, static_cast<std::int32_t>(MaxTrackingError));
    LogAxis(Format("erreur maximale de tracking fixée à [%u] pas codeurs", MaxTrackingError));
    return code;
}

void T_IONModule::Disable_PositionErrorLimit() {
    PMDSetPositionErrorLimit(hAxis, static_cast<std::int32_t>(ParamMiscION.NbStepsPerTour / 4));
    LogAxis("erreur maximale de tracking fixée au 1/4 du nbre de pas de codeurs d'un tour entier");
}

void T_IONModule::EnableController_Error_CaseOverMotion() {
    if (PMDSetEventAction(hAxis, 3, 5) != PMD_NOERROR) {
        throw EIONError(platform::toldText(kDriveTexts, QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'action en cas d'erreur de max de tracking a échoué !")));
    }
}

void T_IONModule::DisableController_Error_CaseOverMotion() {
    if (PMDSetEventAction(hAxis, 3, 0) != PMD_NOERROR) {
        throw EIONError(platform::toldText(kDriveTexts, QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'action en cas d'erreur de max de tracking a échoué !")));
    }
}

}  // namespace zarvik
