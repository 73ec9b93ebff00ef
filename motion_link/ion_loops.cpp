// The drive object's current and position loops, biquad filters and commutation.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "foundations/astro/angle_units.h"
#include "motion_link/ion_format.h"
#include "motion_link/ion_module.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_texts.h"

namespace zarvik {

namespace {

// A coefficient word stands for word x K / 2^27. With K = 4096, for instance, the value 1.0 would
// need the word 32768, one more than a signed word holds.
constexpr double kBiquadScale = 134217728.0;  // 2^27

// Keeps the low 16 bits without a range check: -1 becomes 0xFFFF and 65537 becomes 1.
std::uint16_t word(std::int32_t v) { return static_cast<std::uint16_t>(v); }

// The clamp has to come before the cast, because converting an out-of-range double to a 16-bit
// integer is undefined. The cast drops fractions, so callers pass values that are already whole.
std::int16_t clamp16(double v) {
    return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
}

}  // namespace

// Second-order Butterworth low-pass by the bilinear transform. A1 and A2 carry the opposite sign
// of the usual denominator terms, so they are added in the recursion and unity gain at rest means
// b0 + b1 + b2 = 1 - A1 - A2. The cutoff fc must stay below fs / 2, where the tangent diverges.
void ComputeBiquadLowPass(double fc, double fs, double& b0, double& b1, double& b2, double& A1,
                          double& A2) {
    const double K = std::tan(kPi * fc / fs);
    const double q = std::sqrt(2.0) / 2.0;
    const double n = 1.0 / (1.0 + K / q + K * K);
    b0 = K * K * n;
    b1 = 2.0 * b0;
    b2 = b0;
    A1 = -2.0 * (K * K - 1.0) * n;
    A2 = -(1.0 - K / q + K * K) * n;
}

// The gain is the power of two just above what the largest coefficient needs,
// so no coefficient can overflow its word and 2^27 / gain is a whole number.
// That lets the b coefficients sum to exactly 2^27 / gain - A1 - A2, the
// value for which the filter passes a constant unchanged: with coefficients
// merely truncated, a 50 Hz filter on a 9.8 kHz loop is off by several
// percent at rest.
BiquadWords QuantizeBiquad(double b0, double b1, double b2, double A1, double A2) {
    const double m = std::max({std::fabs(b0), std::fabs(b1), std::fabs(b2), std::fabs(A1), std::fabs(A2)});
    // K stops at 16384 because the next doubling, 32768, does not fit the signed word it is
    // returned in. With fc = 50 and fs = 9765.625 the largest coefficient is about 1.9545, so K
    // becomes 8192 and the scale 16384.
    std::int32_t K = 1;
    while (K < 16384 && kBiquadScale * m / K > 32767.0) K *= 2;
    const double scale = kBiquadScale / K;
    BiquadWords q{};
    q.K = static_cast<std::int16_t>(K);
    q.A1 = clamp16(NearestEven(A1 * scale));
    q.A2 = clamp16(NearestEven(A2 * scale));
    q.B0 = clamp16(NearestEven(b0 * scale));
    q.B2 = clamp16(NearestEven(b2 * scale));
    // In the same 50 Hz example A1 = 32023 and A2 = -15655, so the b words must add up to 16384 -
    // 32023 + 15655 = 16.
    const double unity = scale - q.A1 - q.A2;
    // B1 takes whatever remains after B0 and B2 are rounded, which is why the computed b1 goes
    // unused. In the example 16 - 4 - 4 gives 8.
    q.B1 = clamp16(unity - q.B0 - q.B2);
    (void)b1;
    return q;
}

// Sets the commutation mode, then the control mode, then the three gains, and ends with UpdateION,
// which sends the buffered commands. A refused command throws at once, so the earlier writes have
// been made but the update has not been requested. Gains are cut to 16 bits by word().
void T_IONModule::SetCurrentLoopPI(const TCurrentLoopParam& P) {
    const char* const bare = QT_TRANSLATE_NOOP("zarvik::T_IONModule", "établir le mode de commutation sinusoidal !");
    if (PMDSetCommutationMode(hAxis, 0) != PMD_NOERROR) throw EIONError(DriveText("", bare));
    const char* const gainsText =
        QT_TRANSLATE_NOOP("zarvik::T_IONModule", "Ne peut établir les paramètres de la boucle de courant !");
    switch (P.TypeCurrentLoop) {
        case Classic_loop:
            if (PMDSetCurrentControlMode(hAxis, 0) != PMD_NOERROR) throw EIONError(DriveText("", bare));
            check(PMDSetCurrentLoop(hAxis, 2, 0, word(P.Kp)), "SetCurrentLoopPI_PhaseAB", gainsText);
            check(PMDSetCurrentLoop(hAxis, 2, 1, word(P.Ki)), "SetCurrentLoopPI_PhaseAB", gainsText);
            check(PMDSetCurrentLoop(hAxis, 2, 2, word(P.IL)), "SetCurrentLoopPI_PhaseAB", gainsText);
            LogAxis("Set current loop mode to Phase A/B classic loop");
            break;
        case FOC_Loop:
            if (PMDSetCurrentControlMode(hAxis, 1) != PMD_NOERROR) throw EIONError(DriveText("", bare));
            check(PMDSetFOC(hAxis, 2, 0, word(P.Kp)), "SetCurrentLoopPI_FOC", gainsText);
            check(PMDSetFOC(hAxis, 2, 1, word(P.Ki)), "SetCurrentLoopPI_FOC", gainsText);
            check(PMDSetFOC(hAxis, 2, 2, word(P.IL)), "SetCurrentLoopPI_FOC", gainsText);
            LogAxis("Set current loop mode to Field Oriented Current Control");
            break;
        // Selects the same control mode as FOC_Loop but sends no gains, so those already in the
        // drive are left as they are.
        case NoCurrent_Loop:
            if (PMDSetCurrentControlMode(hAxis, 1) != PMD_NOERROR) throw EIONError(DriveText("", bare));
            break;
    }
    if (P.TypeCurrentLoop != NoCurrent_Loop) {
        LogAxis(Format("PID current loop Kp=%d", P.Kp));
        LogAxis(Format("PID current loop Ki=%d", P.Ki));
        LogAxis(Format("PID current loop IL=%d", P.IL));
    }
    LogAxis("paramètres de boucle de courant établis");
    UpdateION();
}

// Replaces Kp alone, through the classic loop's command even when the axis is configured for FOC;
// Ki and IL are untouched. The value stays until Kp is written again, so the normal gains have to
// be put back after phasing.
void T_IONModule::SetCurrentLoopPI_For_Phasing(std::uint16_t KpPhasing) {
    check(PMDSetCurrentLoop(hAxis, 2, 0, KpPhasing), "SetCurrentLoopPI_For_Phasing",
          QT_TRANSLATE_NOOP("zarvik::T_IONModule", "Ne peut établir les paramètres de la boucle de courant pour le phasing !"));
    LogAxis("paramètres de boucle de courant pour le phasing établis");
    UpdateION();
}

// Writes the position loop as numbered parameters: 0 to 7 for the gains, 8 to 14 for the first
// biquad, 15 to 21 for the second, then one UpdateION for the whole set. It does not store P in
// PositionLoopPID; that is left to the caller.
void T_IONModule::SetLoopPIDTraj(const TPositionLoopPID& P) {
    std::lock_guard motion(FMotionLock);
    const char* const pidText =
        QT_TRANSLATE_NOOP("zarvik::T_IONModule", "Ne peut établir les paramètres de la boucle PID de trajectoire !");
    // Kout is a percentage of the output word; anything else (a damaged
    // setting) would become an undefined conversion and a garbage gain.
    if (!(P.Kout >= 0.0f && P.Kout <= 100.0f)) fail("SetLoopPIDTraj", pidText);
    // The order of this array is the parameter numbering, so entries cannot be moved. Kout maps 0
    // to 100 percent onto 0 to 65535: 50 percent is 32767.5, rounded to the even 32768. A NaN has
    // already been refused, since it fails both comparisons above.
    const std::int32_t gains[8] = {P.Kp, P.Ki, P.IL, P.Kd, P.Dt,
                                   static_cast<std::int32_t>(NearestEven(static_cast<double>(P.Kout) / 100.0 * 65535.0)),
                                   P.KvF, P.KaF};
    for (std::uint16_t i = 0; i < 8; ++i) {
        check(PMDSetPositionLoop(hAxis, i, gains[i]), "SetLoopPIDTraj", pidText);
    }
    // Remembers which Kp the drive was given, so that SetLoopPTrajSpeed can tell whether a switch
    // is needed. It is reached only once all eight gains have been accepted.
    FCurrent_P = P.Kp;
    const char* const filterText =
        QT_TRANSLATE_NOOP("zarvik::T_IONModule", "Ne peut établir les paramètres de filtrage biquad !");
    // Sends seven consecutive parameters starting at first: enable, B0, B1, B2, A1, A2, K. A
    // disabled filter gets its enable word alone, leaving the old coefficients in the drive
    // without effect on the order of the rest.
    const auto writeBiquad = [&](std::uint16_t first, std::uint8_t on, std::int16_t B0, std::int16_t B1,
                                 std::int16_t B2, std::int16_t A1, std::int16_t A2, std::int16_t K) {
        if (on == 0) {
            check(PMDSetPositionLoop(hAxis, first, 0), "SetLoopFilterTraj", filterText);
            return;
        }
        const std::int32_t values[7] = {on, B0, B1, B2, A1, A2, K};
        for (std::uint16_t i = 0; i < 7; ++i) {
            check(PMDSetPositionLoop(hAxis, static_cast<std::uint16_t>(first + i), values[i]),
                  "SetLoopFilterTraj", filterText);
        }
    };
    writeBiquad(8, P.Biquad1, P.B0_1, P.B1_1, P.B2_1, P.A1_1, P.A2_1, P.KBiq1);
    writeBiquad(15, P.Biquad2, P.B0_2, P.B1_2, P.B2_2, P.A1_2, P.A2_2, P.KBiq2);

    LogAxis(Format("PID Kp =%d", P.Kp));
    LogAxis(Format("PID Ki =%d", P.Ki));
    LogAxis(Format("PID IL =%d", P.IL));
    LogAxis(Format("PID Kd =%d", P.Kd));
    LogAxis(Format("PID Dt =%d", P.Dt));
    LogAxis(Format("PID Kout =%1.1f", static_cast<double>(P.Kout)));
    LogAxis(Format("PID KvF =%d", P.KvF));
    LogAxis(Format("PID KaF =%d", P.KaF));
    LogAxis(Format("PID Biquad1=%d", P.Biquad1));
    LogAxis(Format("PID A1_1 =%d", P.A1_1));
    LogAxis(Format("PID A2_1 =%d", P.A2_1));
    LogAxis(Format("PID B0_1 =%d", P.B0_1));
    LogAxis(Format("PID B1_1 =%d", P.B1_1));
    LogAxis(Format("PID B2_1 =%d", P.B2_1));
    LogAxis(Format("PID KBiq1 =%d", P.KBiq1));
    LogAxis(Format("PID Biquad2 =%d", P.Biquad2));
    LogAxis(Format("PID A1_2 =%d", P.A1_2));
    LogAxis(Format("PID A2_2 =%d", P.A2_2));
    LogAxis(Format("PID B0_2 =%d", P.B0_2));
    LogAxis(Format("PID B1_2 =%d", P.B1_2));
    LogAxis(Format("PID B2_2 =%d", P.B2_2));
    LogAxis(Format("PID KBiq2 =%d", P.KBiq2));
    LogAxis("paramètres de boucle de position établis");
    UpdateION();
}

// Switches between Kp and KpSlow by the size of the speed, whatever its direction. With LowSpeed =
// 100, a speed of -50 selects KpSlow and exactly 100 selects Kp. The comparison with FCurrent_P
// keeps repeated calls in the same range from sending anything.
void T_IONModule::SetLoopPTrajSpeed(const TPositionLoopPID& P, double SpeedToSet) {
    std::lock_guard motion(FMotionLock);
    if (!P.EnableLowS) return;
    const double speed = std::fabs(SpeedToSet);
    bool changed = false;
    if (P.LowSpeed > speed && FCurrent_P != P.KpSlow) {
        FCurrent_P = P.KpSlow;
        LogAxis(Format("Change P to Slow Speed mode (%1.0f < %d) and P to %d", SpeedToSet, P.LowSpeed, P.KpSlow));
        changed = true;
    } else if (P.LowSpeed <= speed && FCurrent_P != P.Kp) {
        FCurrent_P = P.Kp;
        LogAxis(Format("Change P to High Speed mode (%1.0f >= %d) and P to %d", SpeedToSet, P.LowSpeed, P.Kp));
        changed = true;
    }
    if (!changed) return;
    // Parameter 0 is the proportional gain, the same number SetLoopPIDTraj uses for Kp; the other
    // gains are not resent.
    if (PMDSetPositionLoop(hAxis, 0, FCurrent_P) != PMD_NOERROR) {
        throw EIONError(axisText("[SetLoopPIDTraj->", " ",
                                  QT_TRANSLATE_NOOP("zarvik::T_IONModule", "Slow/high speed change P error !")));
    }
    UpdateION();
}

// Holds FMotionLock while calling a method that takes it again, so that lock has to be recursive.
void T_IONModule::SetLoopPTrajCurrSpeed(const TPositionLoopPID& P) {
    std::lock_guard motion(FMotionLock);
    SetLoopPTrajSpeed(P, FCurrent_Speed);
    // Reached only if the gain switch did not throw. The other gains and filters of P are merely
    // stored here; sending them to the drive takes SetLoopPIDTraj.
    PositionLoopPID = P;
}

// Recomputes both biquads from the chosen cutoff and the loop's own cycle, stores the words in
// PositionLoopPID and sends them. Since fs comes from cycleSeconds(), the module type must be
// known first, or the cutoff would be worked out for the wrong rate.
void T_IONModule::SetLowPassFilter(TLowPassFilter LowPassFilter) {
    std::lock_guard motion(FMotionLock);
    const double fs = 1.0 / cycleSeconds();
    auto& P = PositionLoopPID;
    // Cleared before the choice so that No_Filter leaves zeros everywhere, which the write loop
    // below then sends to the drive.
    P.A1_1 = P.A2_1 = P.B0_1 = P.B1_1 = P.B2_1 = P.KBiq1 = 0;
    P.A1_2 = P.A2_2 = P.B0_2 = P.B1_2 = P.B2_2 = P.KBiq2 = 0;
    P.Biquad1 = P.Biquad2 = 0;
    double b0 = 0, b1 = 0, b2 = 0, A1 = 0, A2 = 0;
    int fc = 0;
    switch (LowPassFilter) {
        case No_Filter: LogAxis("pas de filtre biquad"); break;
        case _50_Hz: fc = 50; break;
        case _100_Hz: fc = 100; break;
        case _1000_Hz: fc = 1000; break;
    }
    if (fc != 0) {
        P.Biquad1 = P.Biquad2 = 1;
        ComputeBiquadLowPass(fc, fs, b0, b1, b2, A1, A2);
        LogAxis(Format("filtre biquad : %d Hz", fc));
        // Both biquads receive the same words, so the signal is meant to meet the same low-pass in
        // each.
        const auto q = QuantizeBiquad(b0, b1, b2, A1, A2);
        P.KBiq1 = P.KBiq2 = q.K;
        P.A1_1 = P.A1_2 = q.A1;
        P.A2_1 = P.A2_2 = q.A2;
        P.B0_1 = P.B0_2 = q.B0;
        P.B1_1 = P.B1_2 = q.B1;
        P.B2_1 = P.B2_2 = q.B2;
    }
    // Same layout as writeBiquad in SetLoopPIDTraj, with the two filters back to back: index 0 is
    // parameter 8 and index 13 is parameter 21. All 14 are sent even when the filters are off.
    const std::int32_t values[14] = {P.Biquad1, P.B0_1, P.B1_1, P.B2_1, P.A1_1, P.A2_1, P.KBiq1,
                                     P.Biquad2, P.B0_2, P.B1_2, P.B2_2, P.A1_2, P.A2_2, P.KBiq2};
    for (std::uint16_t i = 0; i < 14; ++i) {
        check(PMDSetPositionLoop(hAxis, static_cast<std::uint16_t>(8 + i), values[i]), "SetLoopFilterTraj",
              QT_TRANSLATE_NOOP("zarvik::T_IONModule", "Ne peut établir les paramètres de filtrage biquad !"));
    }
    LogAxis(Format("Biquad b0_int=%d  b0=%f", P.B0_1, b0));
    LogAxis(Format("Biquad b1_int=%d  b1=%f", P.B1_1, b1));
    LogAxis(Format("Biquad b2_int=%d  b2=%f", P.B2_1, b2));
    // The log names a0 and a1 stand for A1 and A2, the feedback coefficients with their sign
    // already turned.
    LogAxis(Format("Biquad a0_int=%d  a0=%f", P.A1_1, A1));
    LogAxis(Format("Biquad a1_int=%d  a1=%f", P.A2_1, A2));
    LogAxis(Format("Biquad K=%d", P.KBiq1));
    UpdateION();
}

// Sets sinusoidal commutation, the counts per pole, the prescaler and the phase correction, in
// that order, and throws at the first refusal. It does not call UpdateION itself.
void T_IONModule::InitCommutationModes() {
    if (PMDSetCommutationMode(hAxis, 0) != PMD_NOERROR) {
        throw EIONError(axisText("[Initphase->", "], ", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir le mode de commutation sinusoidal !")));
    }
    if (PMDSetPhaseCounts(hAxis, word(CommutParameters.Steps_PerPole)) != PMD_NOERROR) {
        throw EIONError(axisText("[Initphase->", "], ", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir le nbre de pas par pôles !")));
    }
    LogAxis(Format("Pas par pôle : %d", CommutParameters.Steps_PerPole));
    if (ParamMiscION.TI4000 && !AbsoluteEncoders()) {
        if (PMDSetPhasePrescale(hAxis, 4) != PMD_NOERROR) throw EIONError(axisText("[Initphase->", "], ", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir le prescale !")));
        std::uint16_t prescale = 0;
        if (PMDGetPhasePrescale(hAxis, prescale) != PMD_NOERROR) throw EIONError(axisText("[Initphase->", "], ", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir le prescale !")));
        // The prescaler of 4 is read back and compared because an accepted command alone is not
        // taken as proof; the default of 3 below gets no such check.
        if (prescale != 4)
            throw EIONError(
                DriveText("", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "FATAL ERROR : NOT THE SAME PHASING PRESCALER !")));
    } else if (PMDSetPhasePrescale(hAxis, 3) != PMD_NOERROR) {
        throw EIONError(axisText("[Initphase->", "], ", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir le prescale !")));
    }
    if (PMDSetPhaseCorrectionMode(hAxis, 0) != PMD_NOERROR) {
        throw EIONError(axisText("[Initphase->", "], ", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut desactiver la correction de phase à l'aide de l'index de référence!")));
    }
}

// Reads three values of the running current loop as percentages. Any type other than Classic_loop,
// NoCurrent_Loop included, is read through the FOC command.
TPI_CurrentLoopParams T_IONModule::GetCurrentLoopValue(const TCurrentLoopParam& P) {
    TPI_CurrentLoopParams r;
    // The reference, actual current and integrator sum are not read, so they keep -1. A reading is
    // signed and can be -1 as well, so the number alone does not mark a missing value.
    r.ReferncePrct = r.ActualCurrentprct = r.ErrorPrct = -1.0;
    r.IntegratorSumprc = r.IntegralContribprct = r.OutPutprct = -1.0;
    const bool classic = P.TypeCurrentLoop == Classic_loop;
    const char* const text =
        QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut récuperer les information de boucle de courant actuellement utilisé !");
    const auto read = [&](std::uint8_t node) {
        std::int32_t raw = 0;
        if (classic) {
            check(PMDGetCurrentLoopValue(hAxis, 0, node, raw), "GetCurrentLoopValue", text);
        } else {
            check(PMDGetFOCValue(hAxis, 0, node, raw), "GetFocLoopValue", text);
        }
        // A raw value of 16384 is 100 percent, so 8192 reads as 50 and negative readings keep
        // their sign.
        return raw * 100.0 / 16384.0;
    };
    r.ErrorPrct = read(2);
    r.IntegralContribprct = read(5);
    r.OutPutprct = read(6);
    return r;
}

// The three outputs are assigned one after the other, so an error on a later read leaves the
// earlier ones already changed.
void T_IONModule::GetPID_Status(std::int32_t& Integrator_Sum, double& Integral_Contri,
                                std::int32_t& Derivative_PID) {
    const auto read = [&](std::uint16_t node) {
        std::int32_t raw = 0;
        if (PMDGetPositionLoopValue(hAxis, node, raw) != PMD_NOERROR) {
            throw EIONError(axisText("[PMDGetPositionLoopValuet->", " : ",
                                      QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut récuperer la valeur PID de status !")));
        }
        return raw;
    };
    Integrator_Sum = read(0);
    // Full scale is 2^31: a raw 1073741824 gives 50 percent, and the result runs from -100 to just
    // under 100.
    Integral_Contri = read(1) * 100.0 / 2147483648.0;
    Derivative_PID = read(2);
}

void T_IONModule::SetJerk(double Cts_per_secCube) {
    const double c = cycleSeconds();
    const double raw = NearestEven(c * c * c * Cts_per_secCube * 4294967296.0);
    // Checked while still a double, since casting NaN, infinity or an oversized value to 32 bits
    // is undefined.
    if (!std::isfinite(raw) || raw > 2147483647.0 || raw < -2147483648.0) {
        fail("SetJerk", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir le Jerk !"));
    }
    check(PMDSetJerk(hAxis, static_cast<std::int32_t>(raw)), "SetJerk", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut établir le Jerk !"));
}

// Asks the drive rather than returning FCurrent_P. A result of 0 is what initializeSteps takes as
// the sign of a freshly reset module.
std::int32_t T_IONModule::GetPositionLoopKp() {
    std::int32_t kp = 0;
    if (PMDGetPositionLoop(hAxis, 0, kp) != PMD_NOERROR)
        throw EIONError(axisText("[GetPositionLoopKp->", "] : ",
                                  QT_TRANSLATE_NOOP("zarvik::T_IONModule", "ne peut lire le gain de la boucle de position !")));
    return kp;
}

}  // namespace zarvik
