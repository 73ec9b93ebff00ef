// The drive object's phasing, marker, brake, captures and absolute ring.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "foundations/helpers/command_line.h"
#include "foundations/helpers/count_arithmetic.h"
#include "motion_link/ion_format.h"
#include "motion_link/ion_module.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_texts.h"

namespace zarvik {

namespace {

void pauseMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The ring tables' published bounds on the count distance between two marks.
constexpr std::uint32_t kMaxMark150 = 1200000;
constexpr std::uint32_t kMaxMark209 = 1100000;

// Phasing ends no earlier than this after its start...
constexpr double kPhasingMinSeconds = 15.0;
// ...and is given up when the drive has not reported it done this long after
// both the minimum and the phasing time asked for.
constexpr double kPhasingGraceSeconds = 15.0;

}  // namespace

std::uint16_t T_IONModule::motorCommandWord(double percent) const {
    // The motor command is a signed 16-bit word: 100 % would be 32768 and wrap
    // to full reverse power, so the value is held to the word's range.
    double raw = NearestEven(percent * 32768.0 / 100.0);
    if (!std::isfinite(raw)) raw = 0;
    raw = std::clamp(raw, -32768.0, 32767.0);
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(raw));
}

void T_IONModule::SetPhasing_as_Established() {
    PMDBufferSetWriteIndex(hAxis, PhasingMarkerBuffer, 0);
    PMDBufferWrite(hAxis, PhasingMarkerBuffer, PhasingMarkerValue);
}

bool T_IONModule::GetPhasing_as_Established() {
    PMDBufferSetReadIndex(hAxis, PhasingMarkerBuffer, 0);
    std::int32_t v = 0;
    if (PMDBufferRead(hAxis, PhasingMarkerBuffer, v) != PMD_NOERROR) v = 0;
    return v == PhasingMarkerValue || ParamStr(1) == "/nophase_check";
}

void T_IONModule::DoPhaseAlgoRythmic(const TPhasingALGOParameters& P) {
    forgetProfile();
    if (P.ChangeKP) SetCurrentLoopPI_For_Phasing(static_cast<std::uint16_t>(P.KpCurrent & 0xFFFF));
    InitCommutationModes();
    if (PMDSetPhaseInitializeMode(hAxis, 0) != PMD_NOERROR) {
        throw EIONError(axisText("[Initphase->", "], ", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut activer le mode algorithmique de phasing !")));
    }
    const double cycles = std::min(NearestEven(P.PhaseInitSec / cycleSeconds()), 32767.0);
    if (PMDSetPhaseInitializeTime(hAxis, static_cast<std::uint16_t>(cycles > 0 ? cycles : 0)) != PMD_NOERROR) {
        throw EIONError(axisText("[Initphase->", "], ", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir le nbre de cycle pour le phasing !")));
    }
    TOperatingMode m;
    m.AxisEnabled = m.MotorOutEnabled = true;
    SetActiveOperatingMode(m);
    if (PMDSetMotorCommand(hAxis, motorCommandWord(P.PuissancePhasingPrct)) != PMD_NOERROR) {
        throw EIONError(axisText("[Initphase->", "], ", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir la puissance moteur !")));
    }
    SetBrakeStatus(Break_Disabled);
    pauseMs(GetPauses().brakeReleaseMs);
    if (PMDUpdate(hAxis) != PMD_NOERROR) throw EIONError(axisText("[Initphase->", "], ", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut mettre à jour l'axe !")));
    if (PMDInitializePhase(hAxis) != PMD_NOERROR) throw EIONError(axisText("[Initphase->", "], ", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut démarrer le phasing !")));
    FdateDebutPhasing = GetUTCDateTime();
    FPhaseInitSec = P.PhaseInitSec;
    LogAxis("debut ordre de phasing");
}

// The phasing is over when the drive reports its phase initialised, and no
// sooner than 15 s after the start; a drive that never reports it is stopped
// and the phasing reported as failed rather than taken as done.
void T_IONModule::OnPhasing_End(TAxisStatus& AxisStatus) {
    forgetProfile();
    const double elapsed = (GetUTCDateTime() - FdateDebutPhasing) * 86400.0;
    if (elapsed <= kPhasingMinSeconds) return;
    const bool phased = IsPhased();
    const double giveUp = std::max(kPhasingMinSeconds, static_cast<double>(FPhaseInitSec)) + kPhasingGraceSeconds;
    if (!phased && elapsed <= giveUp) return;

    if (PMDSetMotorCommand(hAxis, 0) != PMD_NOERROR) {
        fail("OnPhasing_End", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut mettre à 0 la commande de cet axe !"));
    }
    SetCurrentLoopPI(CurrentLoopParam);
    ResetEventStatus(0);
    TOperatingMode m;
    m.AxisEnabled = m.MotorOutEnabled = true;
    SetActiveOperatingMode(m);
    ClearErrorPosition();
    AxisStatus = Axis_Off;
    if (!phased) {
        LogAxis("phasing non terminé par le contrôleur");
        fail("OnPhasing_End", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "le phasing n'a pas abouti !"));
    }
    LogAxis("phasing terminé");
}

void T_IONModule::InitPhaseFromValue(double Angle_deg, std::int32_t EncoderPos) {
    forgetProfile();
    LogAxis(Format("SetPhasing : %1.1f°, position : %d", Angle_deg, EncoderPos));
    if (!AbsoluteEncoders()) SetEncodeurCounts(EncoderPos);
    SetPhaseAngle(Angle_deg);
    ClearErrorPosition();
    SetPhasing_as_Established();
}

void T_IONModule::ExcerciseMotorOpenLoop(std::uint16_t PowerPPcent) {
    forgetProfile();
    TOperatingMode m;
    m.AxisEnabled = m.MotorOutEnabled = true;
    m.CurrentControlEnabled = CurrentLoopParam.TypeCurrentLoop != NoCurrent_Loop;
    SetActiveOperatingMode(m);
    if (PMDSetMotorCommand(hAxis, motorCommandWord(PowerPPcent)) != PMD_NOERROR) {
        throw EIONError(DriveText("ExcerciseMotorOpenLoop ", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir la puissance moteur !")));
    }
    if (PowerPPcent != 0) {
        SetBrakeStatus(Break_Disabled);
        pauseMs(GetPauses().brakeReleaseMs);
    }
    UpdateION();
    if (PowerPPcent == 0) {
        SetBrakeStatus(Break_enabled);
        pauseMs(GetPauses().brakeEngageMs);
    }
}

double T_IONModule::GetPhaseAngle() {
    std::uint16_t raw = 0;
    check(PMDGetPhaseAngle(hAxis, raw), "GetPhaseAngle", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut récuperer la valeur d'angle de phase !"));
    if (CommutParameters.Steps_PerPole == 0) return 0.0;
    return static_cast<double>(raw) / CommutParameters.Steps_PerPole * 360.0;
}

void T_IONModule::SetPhaseAngle(double Angle_deg) {
    double raw = NearestEven(Angle_deg / 360.0 * CommutParameters.Steps_PerPole);
    // The drive counts the phase within one electrical period: a negative or
    // over-range angle is brought into it instead of wrapping the word.
    const double period = std::fabs(static_cast<double>(CommutParameters.Steps_PerPole));
    if (!std::isfinite(raw)) raw = 0;
    if (period > 0) raw = std::fmod(std::fmod(raw, period) + period, period);
    check(PMDSetPhaseAngle(hAxis, static_cast<std::uint16_t>(raw)), "SetPhaseAngle",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut écrire la valeur d'angle de phase !"));
    LogAxis(Format("Angle de phase mis sur %1.0f °", Angle_deg));
}

bool T_IONModule::GetPhaseOffset(double& OffsetValue) {
    std::uint16_t raw = 0;
    check(PMDGetPhaseOffset(hAxis, raw), "GetPhaseOffset", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut récuperer la valeur d'offset de phase !"));
    if (raw == 0xFFFF || CommutParameters.Steps_PerPole == 0) return false;
    OffsetValue = static_cast<double>(raw) / CommutParameters.Steps_PerPole * 360.0;
    return true;
}

void T_IONModule::SetBrakeStatus(TBreakStatus Bk) {
    const std::uint16_t selection = 0x2000;
    const std::uint16_t sense = Bk == Break_Disabled ? 0x2000 : 0x0000;
    LogAxis(Bk == Break_Disabled ? "frein inactif" : "frein actif");
    check(PMDSetAxisOutMask(hAxis, 3, selection, sense), "GetBrakeStatus",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "impossible de lire l'état des freins !"));
    LogAxis("état des freins mis à jour");
    GetBrakeStatus();
}

TBreakStatus T_IONModule::GetBrakeStatus() {
    std::uint16_t w = 0;
    check(PMDGetSignalStatus(hAxis, w), "GetBrakeStatus", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "impossible de lire l'état des freins !"));
    if (w & 0x0400) {
        LogAxis("lecture de l'état du frein : serré");
        return Break_enabled;
    }
    LogAxis("lecture de l'état du frein : ouvert");
    return Break_Disabled;
}

void T_IONModule::GetCaptureValue() {
    std::lock_guard motion(FMotionLock);
    std::int32_t v = 0;
    check(PMDGetCaptureValue(hAxis, v), "GetCaptureValue", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut récuperer la valeur codeur de référence !"));
    IndexCapturePrevious = IndexCapture;
    IndexCapture = {true, v};
}

void T_IONModule::ResetCaptureValue() {
    std::int32_t v = 0;
    PMDGetCaptureValue(hAxis, v);
}

void T_IONModule::ResetAbsCaptureIndex() {
    std::lock_guard motion(FMotionLock);
    IndexCapture = {false, 0};
    IndexCapturePrevious = {false, 0};
}

TIntBool T_IONModule::IndexCaptureCopy() const {
    std::lock_guard motion(FMotionLock);
    return IndexCapture;
}

TIntBool T_IONModule::IndexCapturePreviousCopy() const {
    std::lock_guard motion(FMotionLock);
    return IndexCapturePrevious;
}

// The published bound on the distance between two marks is kept where it
// lies above every distance of the ring; where it does not (the 209 ring read
// through the x2 interpolator, whose marks lie 1.92 to 2.18 million counts
// apart against a bound of 1.1 million), no sector could ever be found, so the
// bound is taken from the table: one mark unit beyond its largest distance.
void T_IONModule::BuildReferenceMarkTable(TEncoderAnneauType kind) {
    FIndexesRef.clear();
    std::uint32_t published = 0;
    std::uint32_t sectors = 0, even0 = 0, odd0 = 0;
    switch (kind) {
        case RESD_NONE:
            FNbSectors_Absol = 0;
            return;
        case RESD_150:
            sectors = 48, even0 = 501, odd0 = 499;
            published = FInterpolatorType == REN_4000 ? 2 * kMaxMark150 : kMaxMark150;
            break;
        case RESD_209:
            sectors = 64, even0 = 513, odd0 = 511;
            published = kMaxMark209;
            break;
    }
    for (std::uint32_t k = 0; k < sectors; ++k) {
        FIndexesRef.push_back(k % 2 == 0 ? even0 + k / 2 : odd0 - (k - 1) / 2);
    }
    FNbSectors_Absol = static_cast<std::uint16_t>(FIndexesRef.size());
    const std::uint32_t unit = FInterpolatorType == REN_4000 ? 4000 : 2000;
    const std::uint32_t largest = *std::max_element(FIndexesRef.begin(), FIndexesRef.end());
    MaxIndexMark = std::max(published, unit * (largest + 1));
}

std::int16_t T_IONModule::FindSector(std::int32_t Delta) const {
    const double d = FInterpolatorType == REN_4000 ? 4000.0 : 2000.0;
    const auto u = static_cast<std::int64_t>(NearestEven(Delta / d));
    const auto magnitude = static_cast<std::uint64_t>(u < 0 ? -u : u);
    std::int16_t result = -1;
    for (std::size_t k = 0; k < FIndexesRef.size(); ++k) {
        if (FIndexesRef[k] == magnitude) {
            result = static_cast<std::int16_t>(k);
            break;
        }
    }
    LogAxis(Format("Delta entre marques=%d | Secteur=%d", Delta, result));
    return result;
}

std::int32_t T_IONModule::ComputeAbsPosition(std::uint32_t ResolMax, std::int32_t CurrentRel_Pos,
                                             std::int32_t Previous_RefPos, std::int32_t Direction,
                                             std::int16_t Sector) const {
    if (Sector < 0 || static_cast<std::size_t>(Sector) >= FIndexesRef.size()) return 0;
    if (ResolMax == 0) {
        throw EIONError(axisText("[", "] : ",
                                  QT_TRANSLATE_NOOP("zarvik::T_IONModule", "position absolue impossible, la résolution de l'axe est nulle !")));
    }
    const std::int64_t m = FInterpolatorType == REN_4000 ? 4000 : 2000;
    std::int64_t u = 0;
    const auto s = static_cast<std::size_t>(Sector);
    if (Direction < 0) {
        for (std::size_t k = 0; k < s; ++k) u += FIndexesRef[k];
    } else if (s + 1 < FIndexesRef.size()) {
        for (std::size_t k = 0; k <= s; ++k) u += FIndexesRef[k];
    }
    // The counts moved since the mark, across the counter's wrap if need be.
    std::int64_t result = m * u + CountDifference(CurrentRel_Pos, Previous_RefPos);
    // The axis may be whole turns away from the mark (an azimuth axis with its
    // cable wrap beyond half a turn): the position on the ring drops them all.
    const auto turn = static_cast<std::int64_t>(ResolMax);
    result %= turn;
    if (result < 0) result += turn;
    const auto value = static_cast<std::int32_t>(result);
    LogAxis(Format("relatif=%d  précédent=%d  Delta=%d secteur=%d  valeur_abs=%d", CurrentRel_Pos,
                   Previous_RefPos, Direction, Sector, value));
    return value;
}

}  // namespace zarvik
