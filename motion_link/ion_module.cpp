// The drive object: link set-up, initialisation and closing.
#include "motion_link/ion_module.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "foundations/records/mount_records.h"
#include "motion_link/ion_format.h"
#include "motion_link/network_setup/network_utils.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "motion_link/pmd_texts.h"
#include "motion_link/serial/pmd_serial.h"
#include "platform/clock.h"

namespace zarvik {

namespace {

// Guards gPauses, which all drive objects share. Readers get a copy, so no lock is held while a
// thread sleeps on one of the values.
platform::TRankedMutex gPausesLock{platform::lock_rank::DrivePauses};
T_IONModule::Pauses gPauses;

// Blocks the calling thread; zero or a negative value returns at once, which lets the settings
// switch a pause off.
void pauseMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const char* const kNoAnswer = QT_TRANSLATE_NOOP(
    "zarvik::T_IONModule", "aprés établisement de la connexion TCP, le contrôleur ne répond pas à une simple requête !");

}  // namespace

// Follows the current rounding mode, which by default sends ties to the even neighbour: 2.5 gives
// 2 and 3.5 gives 4.
double NearestEven(double x) { return std::nearbyint(x); }

// Bits are counted from 1, so n = 1 is the lowest bit and n = 3 uses the mask 0x0004. An n outside
// 1 to 16 leaves the word unchanged.
void SetBit16(std::uint16_t& word, int n, bool b) {
    if (n < 1 || n > 16) return;
    const auto mask = static_cast<std::uint16_t>(1u << (n - 1));
    word = b ? static_cast<std::uint16_t>(word | mask) : static_cast<std::uint16_t>(word & ~mask);
}

TDateTime GetUTCDateTime() { return DateTimeOfUtcTimePoint(platform::utcNow()); }

// The pause has to stay between the burst and the encoder source, giving the card time before its
// next command. No result is checked here, so a refusal does not stop the set-up at this point.
void InitProdigyAxis(const PMDAxisHandle& handle) {
    PMDProdigyPRPBurst(handle);
    pauseMs(T_IONModule::GetPauses().prodigySetupMs);
    PMDSetEncoderSource(handle, 6);
    PMDSetOpcode21(handle, 0, (1 << 25) - 1);
}

void T_IONModule::SetPauses(const Pauses& pauses) {
    std::lock_guard g(gPausesLock);
    gPauses = pauses;
}

T_IONModule::Pauses T_IONModule::GetPauses() {
    std::lock_guard g(gPausesLock);
    return gPauses;
}

// Dropping the handle lets go of the link; the last holder of a shared link
// closes it.
T_IONModule::~T_IONModule() = default;

// Has to run before InitializeION, which uses the axis number to decide whether an open card link
// can be reused and whether the reset is skipped.
void T_IONModule::SetAxisNum(TAxisNum AxisEnmum) { FAxisEnmum = AxisEnmum; }

void T_IONModule::SetLogLevelSource(TLogLevelSource Source) {
    std::lock_guard g(FLogLevelLock);
    FLogLevelSource = std::move(Source);
}

namespace {

// The lines this thread's series in making holds back (none: logged at once).
thread_local std::vector<std::string>* tLinesAfterSeries = nullptr;

}  // namespace

// While such an object lives, the detail lines of its thread are collected instead of logged. If
// one is already active, a nested object does nothing, so the outermost one gathers the lines in
// their order. It must be destroyed on the thread that made it, because the pointer is per thread
// and leads into its own FLines.
T_IONModule::TLinesAfterSeries::TLinesAfterSeries() {
    if (tLinesAfterSeries) return;
    tLinesAfterSeries = &FLines;
    FOwner = true;
}

T_IONModule::TLinesAfterSeries::~TLinesAfterSeries() {
    if (!FOwner) return;
    // Cleared before the lines are written out, so the thread no longer points into a list that is
    // about to be destroyed.
    tLinesAfterSeries = nullptr;
    for (const std::string& line : FLines) AddLogMsg(line);
}

// Copies the source under the lock and calls it after release, so a source that is slow or takes
// locks of its own cannot block SetLogLevelSource. With no source set the answer is false and
// detail lines are dropped.
bool T_IONModule::LogsDetail() const {
    TLogLevelSource source;
    {
        std::lock_guard g(FLogLevelLock);
        source = FLogLevelSource;
    }
    return source && source() > Level_3;
}

// The level is tested when the line is made, not when a held-back line is finally written. Callers
// have already built S by then, so a silent level does not spare them the formatting.
void T_IONModule::LogAxis(const std::string& S) const {
    if (!LogsDetail()) return;
    std::string line = AxisName + " : " + S;
    if (tLinesAfterSeries)
        tLinesAfterSeries->push_back(std::move(line));
    else
        AddLogMsg(line);
}

std::string T_IONModule::FormatInitError(const std::string& text) const {
    return "[InitModule->" + AxisName + "] : " + text;
}

// The axes' names the settings give each mount kind, marked so that a box
// reads them in the interface's language; any other name is shown as it is.
static constexpr const char* kAxisNames[] = {
    QT_TRANSLATE_NOOP("zarvik::T_IONModule", "Alpha"), QT_TRANSLATE_NOOP("zarvik::T_IONModule", "Delta"),
    QT_TRANSLATE_NOOP("zarvik::T_IONModule", "Azimut"), QT_TRANSLATE_NOOP("zarvik::T_IONModule", "Elevation")};

// The name is compared with the untranslated settings names, so a name that has already been
// translated would come back as it is.
std::string ShownAxisName(const std::string& SettingsName) {
    for (const char* name : kAxisNames)
        if (SettingsName == name) return platform::uiText(kDriveTexts, name);
    return SettingsName;
}

std::string T_IONModule::shownAxisName() const { return ShownAxisName(AxisName); }

// Builds two versions of one message: French with the raw axis name, which InitializeION also
// logs, and the interface's language with the translated name.
platform::TToldText T_IONModule::InitError(const char* frenchTemplate, std::initializer_list<std::string> args) const {
    const platform::TToldText told = platform::toldFormat(kDriveTexts, frenchTemplate, args);
    return {FormatInitError(told.French), "[InitModule->" + shownAxisName() + "] : " + told.Shown};
}

// The text is also the key of the translation, so it must be the exact literal marked with
// QT_TRANSLATE_NOOP. The lead is put in front of both versions untranslated.
platform::TToldText DriveText(const std::string& lead, const char* text) {
    return {lead + text, lead + platform::uiText(kDriveTexts, text)};
}

// Places the axis name between head and tail: "[SetJerk->" and "] : " give "[SetJerk->Alpha] : "
// followed by the text. Only the name and the text are translated.
platform::TToldText T_IONModule::axisText(const std::string& head, const std::string& tail, const char* text) const {
    return {head + AxisName + tail + text, head + shownAxisName() + tail + platform::uiText(kDriveTexts, text)};
}

// Always throws. Callers count on that: SetJerk and SetLoopPIDTraj go on to convert values that
// are valid only if this did not return.
void T_IONModule::fail(const std::string& bracket, const char* text) const {
    throw EIONError(axisText("[" + bracket + "->", "] : ", text));
}

void T_IONModule::check(std::uint16_t code, const std::string& bracket, const char* text) const {
    if (code != PMD_NOERROR) fail(bracket, text);
}

// Same test as check(), but under the fixed InitModule bracket, so each failure during set-up
// reads as an initialisation error.
void T_IONModule::initCheck(std::uint16_t code, const char* text) const {
    if (code == PMD_NOERROR) return;
    const platform::TToldText told = axisText("[InitModule->", "] : ", text);
    throw EIONError(told);
}

// Settings written through buffered commands are applied together by this call, which is why the
// loop setters end with it. The log line is written only after the drive has accepted the update.
void T_IONModule::UpdateION() {
    if (PMDUpdate(hAxis) != PMD_NOERROR) {
        fail("UpdateION", QT_TRANSLATE_NOOP("zarvik::T_IONModule", "Ne peut mettre à jour le module ION (commandes \"buffered\") !"));
    }
    LogAxis("commandes en tampon envoyées au contrôleur");
}

// Both conditions are needed: FION_Type is set only once initializeSteps has read the version, so
// before that the interface type has to tell.
bool T_IONModule::sharesCardLink() const {
    return FTypeInterface == Interf_ETH_ABS_Prodigy || FION_Type == PRODIGY;
}

// Forgets the profile first, then lets go of the link in the way its kind requires. It serves both
// a normal close and the clean-up after a failed initialisation.
void T_IONModule::closeLink() {
    forgetProfile();
    if (FTypeInterface == Interf_Serie_ION) {
        PMDCloseAxisInterface_Serial(hAxis);
    } else if (sharesCardLink()) {
        // Both axes of a card hold the link; the last one to let go closes it,
        // so neither axis is ever left on a closed or freed link by the other.
        PMDFreeAxisInterface(hAxis);
    } else {
        PMDCloseAxisInterface_Ether(hAxis);
    }
}

// Opens the link, or borrows the first axis's, then runs initializeSteps. If the opening fails,
// the handle is freed here; if a later step throws, closeLink undoes the link, so a failed call
// does not leave one open.
void T_IONModule::InitializeION(TInterface_COM_PMD TypeInterface, const std::string& IPStr,
                                std::uint8_t NumComPort, const std::string& NameAxis,
                                TResetType DOReset, const PMDAxisHandle* Data_1st_Axis) {
    forgetProfile();
    FTypeInterface = TypeInterface;
    ResetAbsCaptureIndex();
    MaxIndexMark = 0;

    if (TypeInterface == Interf_Serie_ION) {
        const std::uint16_t code = PMDSetupAxisInterface_Serial(hAxis, 0, NumComPort, NameAxis);
        if (code != PMD_NOERROR) {
            PMDFreeAxisInterface(hAxis);
            if (code == PMD_ERR_SerialNoAnswer) {
                LogAxis(Format("Pas de réponse du système sur le port COM %d !", NumComPort));
                throw EIONError(InitError(
                    QT_TRANSLATE_NOOP("zarvik::T_IONModule", "pas de réponse du système sur le port COM %1 !"),
                    {std::to_string(NumComPort)}));
            }
            const platform::TToldText text = InitError(
                code == PMD_ERR_InvalidSerialPort
                    ? QT_TRANSLATE_NOOP("zarvik::T_IONModule", "Le port COM %1 ne peut être ouvert !")
                    : QT_TRANSLATE_NOOP("zarvik::T_IONModule", "Erreur inconnue sur le port COM %1 !"),
                {std::to_string(NumComPort)});
            LogAxis(text.French);
            throw EIONError(text);
        }
        LogAxis(Format("port COM %d ouvert", NumComPort));
    } else if (TypeInterface == Interf_ETH_ABS_Prodigy && FAxisEnmum == nAxis2 && Data_1st_Axis != nullptr) {
        // The second axis of a card copies the first one's handle instead of connecting again,
        // then turns it to axis 1, the connecting paths having passed 0. The first axis must
        // therefore be initialised before this one.
        hAxis = *Data_1st_Axis;
        hAxis.axis = 1;
        LogAxis("Communication au contrôleur déjà ouverte (" + IPStr + ")");
    } else {
        LogAxis("Adresse IP de connexion -> " + IPStr);
        std::string message;
        if (PMDSetupAxisInterface_Ether(hAxis, 0, IPStr, message, NameAxis) != PMD_NOERROR) {
            PMDFreeAxisInterface(hAxis);
            throw EIONError(InitError(
                QT_TRANSLATE_NOOP("zarvik::T_IONModule",
                                  "erreur de connexion (êtes vous sur que la monture est alimentée ?) -> %1 !"),
                {message}));
        }
        // Only the part before a colon is looked up. Without a colon, find returns npos and substr
        // keeps the whole string.
        LogAxis("MAC address -> " + GetMACAddress(IPStr.substr(0, IPStr.find(':'))));
    }

    try {
        initializeSteps(DOReset);
    } catch (const std::exception& e) {
        // Has to be read before closeLink, which gives up the handle the message is asked from.
        const std::string last = PMDLastMessage(hAxis);
        closeLink();
        // With a message from the drive, a new EIONError joins it to both versions of the text.
        // Otherwise the bare throw passes the original exception on with its type intact.
        if (!last.empty())
            throw EIONError(
                platform::TToldText{std::string(e.what()) + " -> " + last, platform::shownError(e) + " -> " + last});
        throw;
    }
}

// Decides on the reset, identifies the module, writes the base parameters if a reset was due, then
// prepares tracking limits and reference marks. The version must be read before
// writeBaseParameters, whose values depend on FION_Type and FreqCyc_us.
void T_IONModule::initializeSteps(TResetType DOReset) {
    bool writeBase = false;
    std::int32_t kp = 0;
    switch (DOReset) {
        case ForceReset:
            LogAxis("force reset");
            ResetOccured = true;
            writeBase = true;
            break;
        case NoReset:
            LogAxis("pas de reset");
            ResetOccured = false;
            break;
        case AutoReset:
            LogAxis("Auto-reset");
            // Asked twice on purpose: the first answer after the link opens
            // is not trusted; only the second is checked.
            PMDGetPositionLoop(hAxis, 0, kp);
            initCheck(PMDGetPositionLoop(hAxis, 0, kp), kNoAnswer);
            // A position loop gain of 0 means the module has lost its settings, for example after
            // a power cycle, so it is reset and written again. Any other value means it is still
            // set up, and its parameters are left alone.
            if (kp == 0) {
                AddLogMode("le reset du module s'est effectué (ON/OFF)", WarningMessageLog);
                ResetOccured = true;
                writeBase = true;
            } else {
                LogAxis("reprise sur module déjà initialisé");
                ResetOccured = false;
            }
            break;
    }

    if (writeBase) {
        // The second axis of a card skips the reset but still has its base parameters written, and
        // the gain check below applies to it too.
        if (!(FTypeInterface == Interf_ETH_ABS_Prodigy && FAxisEnmum == nAxis2)) {
            // Reset twice on purpose, whatever the first gave; only the second must succeed.
            PMDResetAndCheck(hAxis);
            initCheck(PMDResetAndCheck(hAxis), QT_TRANSLATE_NOOP("zarvik::T_IONModule", "le reset processeur a échoué !"));
            LogAxis("reset processeur d'axe");
        }
        initCheck(PMDGetPositionLoop(hAxis, 0, kp), kNoAnswer);
        // After a reset the gain should read 0. Another value is logged as an error, yet the
        // set-up carries on and writes the parameters all the same.
        if (kp != 0) {
            AddLogMode("Reset ECHEC !", ErrorMessageLog);
        } else {
            AddLogMode("Reset réussi !", WarningMessageLog);
        }
    }

    initCheck(PMDGetVersion(hAxis, generation, motorType, numberAxes, special_and_chip_count, custom,
                            major, minor),
              QT_TRANSLATE_NOOP("zarvik::T_IONModule", "la lecture de la version du système a échoué !"));
    // Bit 2 of the major version is tested before the generation, so a major of 4 to 7 means
    // ION3000 whatever the generation says; a major of 3 goes on to the next test.
    if (major & 4) {
        FION_Type = ION3000;
        ParamMiscION.MaxVoltsBusDC = 100.0;
        LogAxis("ION 3000 module");
        FreqCyc_us = 102.4;
    } else if (generation == 5) {
        FION_Type = PRODIGY;
        LogAxis("PRODIGY module");
        FreqCyc_us = 256.0;
    } else {
        FION_Type = ION500;
        LogAxis("ION 500 module");
        FreqCyc_us = 102.4;
    }
    LogAxis(Format("generation:%d, type de moteur:%d, nombre d'axes:%d, nbre de puces:%d (%d) version: %d.%d",
                   generation, motorType, numberAxes, special_and_chip_count, custom, major, minor));

    if (writeBase) writeBaseParameters();

    Disable_PositionErrorLimit();
    if (ParamMiscION.DoStopIfErrorLarge) {
        EnableController_Error_CaseOverMotion();
        LogAxis("Arrêt en cas de dépassement de la limite de tracking");
    } else {
        DisableController_Error_CaseOverMotion();
        LogAxis("Pas d'arrêt en cas de dépassement de la limite de tracking");
    }
    // The ring follows from the module: RESD_150 for ION500, RESD_209 for ION3000, none for a
    // card. Without a ring the interpolator stays REN_2000 even if TI4000 is set. The mark table
    // below is built from this choice, so it has to come after.
    FAnneau_Type = FION_Type == ION500 ? RESD_150 : FION_Type == ION3000 ? RESD_209 : RESD_NONE;
    FInterpolatorType = REN_2000;
    if (FAnneau_Type != RESD_NONE) {
        if (ParamMiscION.TI4000) {
            FInterpolatorType = REN_4000;
            LogAxis("Interpolateurs TI4000 x2");
        } else {
            LogAxis("Interpolateurs TI2000");
        }
    }
    ResetCaptureValue();
    BuildReferenceMarkTable(FAnneau_Type);
    LogAxis("action d'initialisation effectuées");
    ResetEventStatus(0);
}

// Writes the full parameter set of a freshly reset module, with separate branches for a PRODIGY
// card. A failed check throws, and InitializeION then closes the link, so an axis is not left in
// use with half its parameters.
void T_IONModule::writeBaseParameters() {
    LogAxis("Action d'écriture des paramètres de base dans le controleur");
    const bool card = FION_Type == PRODIGY;
    if (!card) {
        // The drive takes whole microseconds, so 102.4 is sent as 102. A card is not sent a sample
        // time.
        initCheck(PMDSetSampleTime(hAxis, static_cast<std::int32_t>(NearestEven(FreqCyc_us))),
                  QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement du temps de cycle processeur PID a échoué !"));
    }
    initCheck(PMDSetPWMFrequency(hAxis, card ? 10000 : 20000),
              QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement de la fréquence du PWM de courant  a échoué !"));
    initCheck(PMDSetMotorType(hAxis, 0), QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement du type de moteur a échoué !"));
    if (card) {
        initCheck(PMDSetOutputMode(hAxis, 6), QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement du mode PWM du contrôleur a échoué !"));
        pauseMs(GetPauses().prodigyOutputModeMs);
        std::uint16_t w = 0;
        // Looks whether the motor type is still 0 after the output mode was set and writes it
        // again if not. These calls are unchecked; w is zeroed beforehand, so a read that leaves
        // it alone causes no rewrite.
        PMDGetMotorType(hAxis, w);
        if (w != 0) PMDSetMotorType(hAxis, 0);
        w = 0;
        PMDGetDriveStatus(hAxis, w);
        LogAxis(WordToBitString(w) + " -> (" + std::to_string(w) + ")");
    }
    initCheck(PMDClearDriveFaultStatus(hAxis), QT_TRANSLATE_NOOP("zarvik::T_IONModule", "la désactivation du bit de défaut du moteur a échoué !"));
    if (card) {
        InitProdigyAxis(hAxis);
        // Read twice on purpose, both logged: the card's set-up just changed
        // its encoder source, and the log shows the count settling.
        std::int32_t p = 0;
        PMDGetActualPosition(hAxis, p);
        LogAxis("Position 1 -> (" + std::to_string(p) + ")");
        PMDGetActualPosition(hAxis, p);
        LogAxis("Position 2 -> (" + std::to_string(p) + ")");
    } else {
        initCheck(PMDSetCaptureSource(hAxis, 0), QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement du type d'index de capture a échoué !"));
        initCheck(PMDSetActualPositionUnits(hAxis, 0), QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement de l'unité codeur a échoué !"));
        // Read first so that only bits 1 and 2, the A and B directions, change and the other
        // signal bits keep the drive's setting. The second read below refreshes SenseSignals with
        // what the drive now reports.
        initCheck(PMDGetSignalSense(hAxis, SenseSignals),
                  QT_TRANSLATE_NOOP("zarvik::T_IONModule", "la lecture du sens des signaux A/B du codeur a échoué !"));
        ParamMiscION.Encoder_A_dir = CommutParameters.Inv_Sens_codeur;
        ParamMiscION.Encoder_B_dir = false;
        SetBit16(SenseSignals, 1, ParamMiscION.Encoder_A_dir);
        SetBit16(SenseSignals, 2, ParamMiscION.Encoder_B_dir);
        LogAxis("Sens codeurs A=" + BoolToOuiNon(ParamMiscION.Encoder_A_dir) +
                " B=" + BoolToOuiNon(ParamMiscION.Encoder_B_dir));
        initCheck(PMDSetSignalSense(hAxis, SenseSignals),
                  QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement du sens des signaux A/B du codeur a échoué !"));
        initCheck(PMDGetSignalSense(hAxis, SenseSignals),
                  QT_TRANSLATE_NOOP("zarvik::T_IONModule", "la lecture du sens des signaux A/B du codeur a échoué !"));
        initCheck(PMDSetEncoderSource(hAxis, 0), QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement du codeur comme incrémental a échoué !"));
        initCheck(PMDSetEncoderToStepRatio(hAxis, 1, 1), QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement du ratio encodeur a échoué !"));
    }
    initCheck(PMDSetTrackingWindow(hAxis, ParamMiscION.TrackingWindwindowCount),
              QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement de l'erreur maximum de tracking a échoué !"));
    // The settle time is sent in loop cycles: 0.5 s at 102.4 microseconds is 4882.8, rounded to
    // 4883. The cap of 65535 cycles is then about 6.7 s, and a negative time becomes 0.
    double cycles = ParamMiscION.SettleTimeSec / cycleSeconds();
    if (!(cycles > 0)) cycles = 0;  // also a NaN from a bad setting
    if (cycles > 65535) cycles = 65535;
    initCheck(PMDSetSettleTime(hAxis, static_cast<std::uint16_t>(NearestEven(cycles))),
              QT_TRANSLATE_NOOP("zarvik::T_IONModule", "écriture du temps d'établissement a échoué !"));
    initCheck(PMDSetSettleWindow(hAxis, ParamMiscION.SettleWindowCount),
              QT_TRANSLATE_NOOP("zarvik::T_IONModule", "écriture de l'erreur d'établissement a échoué !"));
    // Only a starting value: SetCurrentLoopPI below selects the control mode again from
    // CurrentLoopParam.
    initCheck(PMDSetCurrentControlMode(hAxis, 0),
              QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement du mode controle de boucle de courant a échoué !"));
    if (!card) {
        initCheck(PMDSetOutputMode(hAxis, 7), QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement du mode PWM du contrôleur a échoué !"));
    }
    // Volts per count of the bus reading, by module. The upper limit of 150 V on an ION3000 is
    // sent as 28043 and 60 V on the others as 44079; the lower limits of 24 V and 12 V become 4487
    // and 8816.
    const double unit = FION_Type == ION3000 ? 0.005349 : 0.0013612;
    ParamMiscION.MaxVoltsBusDC = FION_Type == ION3000 ? 150.0 : 60.0;
    initCheck(PMDSetBusVoltageLimits(hAxis, 0, static_cast<std::uint16_t>(NearestEven(ParamMiscION.MaxVoltsBusDC / unit))),
              QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement des limites hautes de la tension VBUS a échoué !"));
    ParamMiscION.MinVoltsBusDC = FION_Type == ION3000 ? 24.0 : 12.0;
    initCheck(PMDSetBusVoltageLimits(hAxis, 1, static_cast<std::uint16_t>(NearestEven(ParamMiscION.MinVoltsBusDC / unit))),
              QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement des limites basses de la tension VBUS a échoué !"));
    initCheck(PMDSetHoldingCurrent(hAxis, 0, 32767),
              QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement du courant max de maintien du courant a échoué !"));
    initCheck(PMDSetHoldingCurrent(hAxis, 1, 32767),
              QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement du courant max de maintien du courant a échoué !"));
    // This call and SetLoopPIDTraj below each end with their own UpdateION, so the buffered
    // settings written so far are sent before the motor limit and operating mode are reached.
    SetCurrentLoopPI(CurrentLoopParam);
    initCheck(PMDSetStartVelocity(hAxis, 0), QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement de vitesse nulle en start/stop a échoué !"));
    SetLoopPIDTraj(PositionLoopPID);
    // The limit is a percentage of 32767: 80 gives 26213.6, sent as 26214. The negated test below
    // turns a NaN into 0 as well as a negative value.
    double limit = NearestEven(ParamMiscION.MaxCurrentAllowablePrct / 100.0 * 32767.0);
    if (!(limit > 0)) limit = 0;
    if (limit > 32767) limit = 32767;  // a percentage above 100 must not wrap the word
    initCheck(PMDSetMotorLimit(hAxis, static_cast<std::uint16_t>(limit)),
              QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement du courant maximum autorisé a échoué !"));
    initCheck(PMDSetMotorBias(hAxis, 0), QT_TRANSLATE_NOOP("zarvik::T_IONModule", "l'établissement d'un courant de bias a échoué !"));
    // Only AxisEnabled is set by hand; the other fields keep their defaults. The UpdateION after
    // it follows the motor limit and bias too, so these go out together.
    TOperatingMode axisOnly;
    axisOnly.AxisEnabled = true;
    SetActiveOperatingMode(axisOnly);
    UpdateION();
    // Each pair is the event number and the action given to it. Only event 4 gets an action other
    // than 0.
    const std::uint16_t actions[4][2] = {{0, 0}, {1, 0}, {2, 0}, {4, 5}};
    for (const auto& a : actions) {
        initCheck(PMDSetEventAction(hAxis, a[0], a[1]), QT_TRANSLATE_NOOP("zarvik::T_IONModule", "Erreur lors du \"SetEventAction\" !"));
    }
    LogAxis("Fin d'écriture des paramètres de base");
    // Sizes the buffer for phasing markers. The result is not checked, so a refusal here does not
    // make the initialisation fail.
    PMDBufferSetLength(hAxis, PhasingMarkerBuffer, 4);
}

// After this the handle no longer has a link, so InitializeION has to run again before the next
// command. The closing log line needs only the axis name, not the link.
void T_IONModule::CloseAllComs() {
    const bool serial = FTypeInterface == Interf_Serie_ION;
    closeLink();
    LogAxis(serial ? "port COM fermé" : "port TCP fermé");
}

}  // namespace zarvik
