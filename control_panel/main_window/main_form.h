#pragma once
// TMainForm: the operator's control panel and the owner of the mount's
// connection. One instance, the application's main window.
//
// This file set holds the window's creation and destruction, the developer
// access, connecting and disconnecting the mount (the command thread is
// created, wired, started and freed here), closing with its refusals and
// questions, the access password, the menus and the companion windows kept
// docked beside the panel. The periodic refresh and the command thread's
// events have their own files (main_form_events.cpp); the mount commands of
// the right-hand panels are wired by their own file.
//
// Everything here runs on the main thread. The waits (connect, disconnect)
// keep serving the main thread, so the command thread's events, timer ticks
// and client calls are handled inside them.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ascom_server/telescope_host.h"
#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/manual_event.h"
#include "axis_control/runner/satellite_pass_math.h"
#include "entry_controls/number_edit.h"
#include "entry_controls/panel_ad.h"
#include "control_panel/main_window/main_refresh.h"
#include "control_panel/common/radio_group.h"
#include "foundations/astro/bright_stars.h"
#include "foundations/astro/radec_tranfos.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

class TFormLogEvents;
struct TSatelliteWaitRequest;

// What the window asks of its surroundings; tests replace them.
struct TMainFormHooks {
    // A debugger is attached (developer access); default: IsDebuggerMode.
    std::function<bool()> DebuggerMode;
    // The developer user test; default: IsDeveloperUser.
    std::function<bool()> DeveloperUser;
    // The count of connected ASCOM clients; default: the Telescope objects
    // whose client has set Connected to True (and not yet to False).
    std::function<std::uint16_t()> AscomClientCount;
    // The password entry: the typed text, or nothing when cancelled. Default:
    // the platform's input query in password mode.
    std::function<std::optional<std::string>()> PasswordQuery;
    // The front-most warning with one OK button; default: ShowMessageFront.
    std::function<void(const std::string&)> MessageFront;
    // The restart question after a drive fault (answers itself after 10 s when
    // AutoAnswer); true restarts. Default: the front-most dialog.
    std::function<bool(const std::string& Text, bool AutoAnswer)> RestartQuestion;
    // The drives of a connection; default: the program's drive objects.
    TDriveFactory DriveFactory;
    // Pauses of the command thread's body; default: real pauses.
    std::function<void(int Ms)> RunnerSleep;
    // Bounds of the connect waits (the command thread's first sign of life,
    // then the end of its start-up for a client's connect).
    std::chrono::milliseconds FirstSignalLimit{std::chrono::minutes(10)};
    std::chrono::milliseconds StartupLimit{std::chrono::minutes(10)};
    std::chrono::milliseconds DisconnectLimit{std::chrono::seconds(60)};
    // A joystick is plugged in, and the hand pad for it; default: none.
    std::function<bool()> JoystickPresent;
    std::function<void()> CreateJoystickPad;
    // The command thread's minor-body rate computer; default: the orbit
    // library's.
    TAsterComputerFactory AsterComputerFactory;
};

// What the window's commands need of the moving-target dialogs (minor bodies
// and satellite passes). Each entry runs its dialog modally.
struct TSatellitePassRequest {
    double Latitude = 0.0, Longitude = 0.0, Altitude_m = 0.0;  // radians, positive west; metres
    TMountType MountType = Equatorial_ForkMount;
    std::string PointingModelFile;
    TSatellitesTrack Settings;
    std::string SiteCaption;  // appended to the selector's caption
    TSatelliteAxesReach Axes;  // what the axes can do, from the settings
    std::function<void(TASatelliteTrackingStruc&)> AsFollowed;  // the mount's cuts of a pass
};
struct TSatellitePassChoice {
    bool Accepted = false;
    std::string OutNameSat;
    TASatelliteTrackingStruc SatelliteStr;
    TSatellitesTrack Settings;  // what the selector's controls hold when it closed
};
struct TMovingTargetDialogs {
    // The minor-body search; nothing when cancelled.
    std::function<std::optional<TObjectSysSolar>(QWidget* Parent)> SelectMinorBody;
    // A rate computer for the body question (the command thread makes its own).
    TAsterComputerFactory MakeAsterComputer;
    // The satellite selector.
    std::function<TSatellitePassChoice(const TSatellitePassRequest& Request, QWidget* Parent)> SelectSatellitePass;
    // The pass wait dialog without a command thread (preview).
    std::function<void(const std::string& Name, const TASatelliteTrackingStruc& Pass, QWidget* Parent)>
        PreviewSatellitePass;
    // The pass wait dialog over the command thread, once the mount waits at
    // the start of the pass; true when the pass completed and was
    // acknowledged, false when the operator cancelled.
    std::function<bool(const TSatelliteWaitRequest& Request, TAxisThreadRunner* Runner, QWidget* Parent)>
        WaitSatellitePass;
};

// The calibration's questions. Reference: the apparent place (radians) the
// telescope points at, nothing when cancelled. Side: the side the tube is on.
struct TCalibrationDialogs {
    std::function<std::optional<std::pair<double, double>>(QWidget* Parent)> ReferencePosition;
    std::function<TGermanSide(QWidget* Parent, double Latitude)> PierSide;
};

// The texts of a mount state, an axis state and the configured start-up scheme.
std::string GlobalStatusToStr(TGlobalStatus GlobalStatus);
std::string AxisStatusToStr(TAxisStatus AxisStatus);
std::string StartupModeText(TstartupMountScheme Scheme);
// The status bar's mount type and latitude ("Monture Allemande -> Lat + 45.0°").
std::string MountAndLatitudeText(TMountType MountType, double Latitude_Rad);

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TMainFormHooks Hooks = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- Connection ----
    // WaitInitComplete False (the panel): starts the connection and returns
    // "" once the command thread is alive. True (a client): returns when the
    // start-up has ended, with the command thread's error text when it failed.
    std::string DoConnect(bool WaitInitComplete);
    void DisconnectMount();
    // DisconnectMount, then serves the main thread until disconnected (60 s at most).
    void WaitDisconnect();
    void DoDisConnect_ASCOM_Client();
    bool m_Connected() const { return Connected; }
    // Connected, and the start-up of the command thread has completed (what a
    // client may call connected).
    bool ConnectionComplete() const {
        return Connected && AxisThreadRunner && !AxisThreadRunner->Finished() && EventAllStarted.IsSet();
    }
    TGlobalStatus CurrentGlobalStatus() const;
    void UpdateGlobalStatusLabel();
    void DisplayStartupMode();
    std::string ReturnSTRStartupMode() const;

    // ---- Mount commands used by clients (wired with the command panels) ----
    bool DoTrackSideral();
    bool DoStopSideral();

    // ---- Mount commands of the right-hand panels (main_form_commands.cpp,
    //      main_form_manual.cpp, main_form_calibration.cpp) ----
    // The unpark's move id (0: no command thread).
    std::uint64_t DoUnpark();
    // Parks on the target typed in the park fields (mount tracking only).
    void Dopark();
    // The park's move id (0: no order given).
    std::uint64_t ASCOM_PrfPark(double AHpark_hh, double DecPark_deg);
    // The same for an alt-azimuth mount: azimuth and elevation, degrees.
    std::uint64_t ASCOM_PrfParkAltAz(double AZpark_deg, double ELVpark_deg);
    // A user rate imposed by a client, arcseconds per second.
    void EnableSpeeds(double RA_Speed_assec, double Dec_Speed_assec);
    // Lock / unlock the user-rate fields.
    void EnableCustomSpeeds();
    void DisableCustomSpeeds();
    void ButtonSlewtoClick();
    // The display switches: the equinox named by the coordinate captions, the
    // captions and hints of the differential-rate fields.
    void CheckBox2000Click();
    void RadioGroupFormatSpeedClick();
    void ComboBoxStarListSelect(int Index);
    void SpeedButtonZenClick();
    void SpeedButtonCopyFromClick();
    void LabelCoordPointSYSClick();
    void ButtonOffsetToClick();
    void BitBtnSTOPClick();
    void ButtonStopSideralClick();
    void ButtonFlipImmediateClick();
    void ButtonParkClick();
    void ButtonCalibrationClick();
    void ButtonSeelastCal();
    void RadioGroupSpeeds_DiffsClick();
    void ButtonArt_Satellite_trackingClick();
    void ButtonTESTPulseGuideClick();
    void ButtonTestClick();
    void EnableManualButtons();
    void DisableManualButtons();
    // Hours and degrees; none (after the error box) when a field is not a number.
    std::optional<std::pair<double, double>> ReadParkHADec();
    // Degrees and degrees; none (after the error box) when a field is not a number.
    std::optional<std::pair<double, double>> ReadParkAzElv();
    // The manual button held now (null when none).
    QToolButton* ManualButtonHeld() const { return FManualHeld; }
    // Ends a manual motion under way (release, lost grab, deactivation, a modal
    // window); a stop that fails is reported.
    void StopManualMotion(const char* Why);
    void ManualPress(QToolButton* Button);
    void ManualRelease(QToolButton* Button);
    // The dialogs of the moving targets (asteroids, comets, satellites),
    // supplied by their own part of the program; an empty entry is not available.
    TMovingTargetDialogs MovingTargetDialogs;
    // The calibration's dialogs; tests replace them. Default: the real dialogs.
    TCalibrationDialogs CalibrationDialogs;
    std::string FNameSatellite2Track;
    TASatelliteTrackingStruc SatelliteTrackingStrucData;

    // ---- Access, menus, companions ----
    bool AskAccessPassword();
    // Windows of other parts of the panel: a command calls the opener
    // registered under its name (after the password where one is asked);
    // without one it logs that the window is not available yet.
    std::map<std::string, std::function<void()>> WindowOpeners;
    // ---- Settings dialogs (control_panel/dialogs/setup_*.cpp) ----
    // The general settings dialog. Internal (the menu, after its password):
    // modal. Otherwise (a client's SetupDialog): the password is asked, the
    // dialog stays on top and the main thread is served until it is closed
    // by OK, Cancel or its frame (Cancel). The panel's windows are hidden
    // meanwhile and shown again after.
    void ShowSetupForm(bool Internal);
    // Called on the main thread just before the command thread is freed (a
    // disconnection or its own end), and when a motion error is reported.
    std::vector<std::function<void()>> RunnerReleaseHooks;
    std::vector<std::function<void()>> MotionErrorHooks;
    void ApplyInterfaceStyle(int Style);
    // The style chosen in the style dialog: applied and stored when it differs.
    void InterfaceStyleChosen(int Style);
    void DockCompanions();
    TFormLogEvents* LogWindow() const { return FormLogEvents; }
    bool DEVmode() const { return FDEVmode; }
    // Why the settings cannot be stored ("" when they can).
    const std::string& SettingsStoreProblem() const { return FSettingsProblem; }

    // The park fields (hour angle and declination, or azimuth and elevation
    // on an alt-azimuth mount): shown from the stored park target.
    void LayoutParkFields();
    void ShowCaptionOf(const char* Caption, bool Visible);
    void ShowParkFields(double First, double Second);
    // Hours and degrees (degrees and degrees on an alt-azimuth mount), each
    // box through its own check; a coordinate is none when one of its two
    // boxes is refused, and the first refused box is named with its reason.
    struct TParkFieldsRead {
        std::optional<double> First, Second;
        TNumberEdit* RefusedBox = nullptr;
        QString Refusal;
    };
    TParkFieldsRead TryReadParkFields() const;
    void TrackBarSpeedChange();
    // The rate choice set back to the rate the command thread follows now.
    void ShowMountRateChoice();

    // The mount's command thread while connected; null while offline.
    std::unique_ptr<TAxisThreadRunner> AxisThreadRunner;
    // The settings the last connection was made with (published as it began).
    TSettings FConnectionSettings;
    TManualEvent EventThrAxis;
    TManualEvent EventAllStarted;
    TTNameStarInfo TableStar;
    std::unique_ptr<TRADECtranfos> RADECtranfos;
    TInitparamConstant_RADECtranfos InitparamConstant_RADECtranfos;
    TInitparamVariables_RADECtranfos InitparamVariables_RADECtranfos;
    bool FatalError_pending = false;
    std::string FatalError_message;
    // The same in the interface language, for the operator (the logs keep French).
    std::string FatalError_shown;
    std::uint8_t FNbreAttemptError = 0;
    bool FAskingUserSomething = false;
    // The next stop of tracking follows the hand's stop short of the zenith.
    bool FHandAfterZenithStop = false;
    std::uint32_t FTimerCpt = 0;
    // The window's copies of the command thread's snapshots, replaced every tick.
    TAxisInfosData AxisInfosData1, AxisInfosData2;
    Tinfos_Astro_Positionner Infos_Astro;
    TSpeedVariableInfos SpeedVariableInfos;
    void ShowObjectReadouts(bool Visible);
    void FitWindowHeight();
    void ApplyRefresh(const TRefreshView& View);
    // Controls switched by the motion events (main_form_controls.cpp).
    void SetMotionControls(bool Enabled);
    void SetReadyControls();
    void SetFlipBlocked(bool Blocked);
    void ShowMountStateCaptions();
    // A mount not connected, after a disconnect or a failed connect: connect
    // offered again, the axis states cleared, motion and flips blocked, the
    // settings reachable.
    void ShowDisconnectedControls();
    bool ApplyEventControls(const char* Name);
    std::string MoveEndLogText() const;
    // The drive-fault path (main_form_faults.cpp).
    void CheckAxisFaults(const TAxisInfosData& Data1, const TAxisInfosData& Data2);
    void EmergencyStopAndReport(std::uint8_t Axis);
    // While a fault is handled (FatalError_pending): the state's place says
    // so, naming the axis, while the brake runs; nothing that would move the
    // mount is offered (the hand pad, STOP, tracking, slew, offset, park,
    // flip), also after an event of the command thread.
    void ShowDriveFaultHandling();
    std::uint8_t FFaultAxis = 1;
    // A drive exchange failed on one of the command thread's threads: the
    // fault path of a decoded controller fault, restart budget included.
    void AxisThreadRunnerDriveFault(TAxisThreadRunner& Sender);
    void ForceRecoveryStartup();
    void WMMotionError(std::uint8_t Axis);
    void WMFatalError(std::uint8_t Axis);
    // Questions of the command thread's safety timer (posted messages).
    void WMAskFlip();
    // The wait for a satellite pass once the mount is at its start.
    void WMSatelliteWait();
    void WMAcceleroDisagree(std::uint32_t WholeRadians, std::int32_t HundredthsRadian);
    // After a stop on the elevation limit: offers a slew to the zenith.
    void AskSafePositionAfterLimit();
    // After the hand was stopped short of the zenith: says so; the hand may
    // take the tube down.
    void TellStopBeforeZenith();

    // ---- Controls ----
    QWidget *Panel1, *Panel2, *Panel3, *Panel4, *Panel5;
    QGroupBox *GroupBoxAxe1, *GroupBoxAxe2;
    QLabel *LabelStatusAxe1, *LabelStatusAxe2, *LabelAxis1State, *LabelAxis2State, *LabelGlobalStatus;
    QLabel* LabelSystemState;
    QPushButton *ButtonRA_ALTZ_Status, *ButtonDEC_ELV_Status, *ButtonDisplayPos;
    // Read-outs of the refresh.
    QLabel *StaticTextRAdisplay, *StaticTextDecDisplay, *StaticTextRA, *StaticTextDEC, *StaticTextSidTime,
        *StaticTextAngleHor, *StaticTextAZ, *StaticTextElv, *StaticTextErrRA, *StaticTextErrDEC, *StaticTextErrAltz,
        *StaticTextErrTotale, *StaticTextAz_err, *StaticTextELV_Err, *StaticTextAxe1Speed, *StaticTextAxe2Speed,
        *StaticTextWatt1, *StaticTextWatt2, *LabelGermanPos, *LabelPOMstatus;
    QCheckBox* CheckBox2000;
    // The 14 object read-outs, in their order.
    QLabel *StaticTextRAobj, *StaticTextRAObjC, *StaticTextDECObjC, *StaticTextDecObj, *StaticTextErrorPosRAobj,
        *StaticTextErrorPosDECobj, *StaticTextErrPos, *StaticTextRAspeedObj, *StaticTextRASpeedObjC,
        *StaticTextDECSpeedObjC, *StaticTextDECspeedObj, *StaticTextlspeedObjRA, *StaticTextlspeedObjDEC,
        *StaticTextObjName;
    // The object read-outs' own place, below the panels; the window grows to
    // show it while an object's rate is followed.
    QGroupBox* GroupBoxObject;
    // Heights of the panels, of the window, and of the object read-outs' place.
    static constexpr int kPanelsHeight = 509;
    static constexpr int kWindowHeight = 560;
    static constexpr int kObjectPlaceHeight = 68;
    QPushButton *ButtonDetailsPOM, *ButtonPID_AltazSettings, *ButtonMotor1_OffOn, *ButtonMotor2_OffOn,
        *ButtonFlipImmediate;
    // Panel 3: target and offsets.
    TPanelAD* PanelADGoto;
    TRadioGroup* RadioGroupPtcoord;
    QPushButton* ButtonSlewto;
    QComboBox* ComboBoxStarList;
    QToolButton *SpeedButtonCopyFrom, *SpeedButtonZen;
    QLabel* LabelCoordPointSYS;
    TNumberEdit *NumberEditOfsAlpha, *NumberEditOfsDelta;
    TRadioGroup *RadioGroupOffset_UnitRA, *RadioGroupOffset_UnitDEC;
    QPushButton *ButtonOffsetTo, *BitBtnSTOP;
    // Panel 4: manual motion, tracking, calibration, parking, satellites.
    QToolButton *SpeedButtonNord, *SpeedButtonSud, *SpeedButtonEst, *SpeedButtonOuest;
    QSlider* TrackBarSpeed;
    QLabel* LabelSpeedTrackBar;
    QPushButton *ButtonStopSideral, *ButtonCalibration, *ButtonCalibrationAsitis, *ButtonArt_Satellite_tracking;
    QGroupBox* GroupBoxParking;
    TNumberEdit *NumberEditAH_Park_HH, *NumberEditAH_Park_MM, *NumberEditDeCpark_DD, *NumberEditDeCpark_MM;
    QPushButton *ButtonSignParkAH, *ButtonSignParkDeg, *ButtonPark;
    QLabel *Label6, *Label8, *Label9, *Label10, *LabelPark_Hor, *LabelPark_Dec;
    QPushButton *ButtonTESTPulseGuide, *ButtonTest;
    // Panel 5: differential rate.
    TRadioGroup* RadioGroupSpeeds_Diffs;
    TNumberEdit *NumberEditRAappSpeed, *NumberEditDECappSpeed;
    QLabel *StaticText16, *StaticText17;
    TRadioGroup* RadioGroupFormatSpeed;
    // Status bar: start-up scheme, client count, mount type and latitude, and
    // the settings store's problem when there is one.
    QLabel *StatusPanel0, *StatusPanel1, *StatusPanel2, *StatusSettings;
    // Shown once the system refused the timing threads a real-time priority.
    QLabel* StatusPriority = nullptr;
    QTimer* TimerMain;
    // Menus.
    QMenu *MenuConfiguration, *MenuAffichage, *MenuEngineering;
    QAction *Configurationsystme1, *MenuModededmarragedelamonture, *Configurationdumodledepointage1,
        *ChangeradressesIP1, *Connecter1, *Montrersuividesvenements1, *MenuDetecterJoystick, *Modledepointagevitesse1,
        *MenuModenuit, *Menu_Pointagesalatoires, *Menu_Positionnementabsolu, *MenuLectureSetup, *Quitter1, *Apropos1,
        *MenuCommutation;

    // ---- Hand pad and status windows (their own files: companion_windows.cpp) ----
    // Frees any pad (its driven axes stopped), creates the joystick pad docked
    // at the window's right, its actions on, bound to the manual motions.
    void CreateJoystickPad();
    // A command thread's event as the pad and the status windows take it.
    void CompanionWindowsEvent(const char* Name);
    // The pointing-model status window closes: forgotten.
    void ClosePOM(QWidget* FormHolder);
    QWidget* JoystickPad() const { return FormRaquetteJoyStick; }
    QWidget* POMStatusWindow() const { return FormPOM_Status; }
    void SetPOMStatusWindow(QWidget* Form) { FormPOM_Status = Form; }
    void ShowFrontMessage(const std::string& Text) { ShowFront(Text); }
    QPointer<QWidget> FormFindHome, FormDisplayPosTel, FormAltazPIDsettings, FormDlgPosAbsGravity;

    // ---- Close handling (the window's close runs both) ----
    bool FormCloseQuery();
    // True: the window closes.
    bool FormClose();

    // The command thread's end when the panel connected it.
    void AxisThreadRunnerTerminate(TAxisThreadRunner& Sender);
    // "Connecter!".
    void Connecter1Click();
    // One refresh tick (the refresh fills it).
    void TimerMainThreadTimer();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPanels();
    void BuildMenus();
    void FormCreate();
    void FormDestroy();
    void AssignRunnerEvents(TAxisThreadRunner& Runner);
    void OnRunnerMessage(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam);
    // A command of the menu table: password first where asked, then its window.
    void OpenWindow(const std::string& Name, bool Password);
    void ShowAbout();
    void SaveSettingsFromWindow();
    void NoteSettingsProblem(const std::string& Problem);
    void ShowFront(const std::string& Text);
    void PublishActivity(bool Connecting);
    // The steps of DoConnect (main_form_connect.cpp).
    std::string RefusedConnection(const std::string& Text, bool WaitInitComplete);
    void RetireEndedRunner();
    std::optional<std::string> StartAxisThread(bool WaitInitComplete);
    platform::TToldText PrepareConnectionSettings(TGeneral_Parameters& General, TpointingModelSetup& PomEq,
                                                    TpointingModelSetupAltaz& PomAltaz);
    void CreateAxisThread(const TGeneral_Parameters& General, const TpointingModelSetup& PomEq,
                          const TpointingModelSetupAltaz& PomAltaz, bool WaitInitComplete);
    std::optional<std::string> AwaitFirstSignal(bool WaitInitComplete);
    std::string AwaitStartupEnd();
    void SetConfigurationEnabled(bool Enabled);

    // Handlers of the command thread's events (main_form_events.cpp).
    void AxisThreadRunnerConnectAxis1(TAxisThreadRunner& Sender);
    void AxisThreadRunnerConnectAxis2(TAxisThreadRunner& Sender);
    void AxisThreadRunnerConnectError(TAxisThreadRunner& Sender);
    void AxisThreadRunnerReadyToSlew(TAxisThreadRunner& Sender);
    void AxisThreadRunnerDisConnect(TAxisThreadRunner& Sender);
    void AxisThreadRunnerOtherEvent(TAxisThreadRunner& Sender, const char* Name);
    // The moving-target dialogs and the minor-body computer, where nothing
    // else was given (main_form_moving_targets.cpp).
    void InstallMovingTargetDefaults();
    void AxisThreadRunnerCompleteSatSlew(TAxisThreadRunner& Sender);

    TMainFormHooks FHooks;
    bool Connected = false;
    bool FDEVmode = false;
    bool FDebuggerMode = false;
    // DisconnectMount owns the command thread's end: its end notice must not free it.
    bool FDisconnecting = false;
    bool FConnectWaiting = false;
    // The text of the last command thread that ended by itself.
    std::string FEndedRunnerError;
    std::string FSettingsProblem;
    TFormLogEvents* FormLogEvents = nullptr;
    // The ended command thread, kept until the next connection (a client's
    // request may still be inside it), and the window as the clients' host.
    std::unique_ptr<TAxisThreadRunner> FRetiredRunner;
    // The emergency brake of a drive fault, under way beside the window's
    // thread: its error text once ended. A runner outlives its brake.
    std::future<std::string> FFaultBrake;
    void WaitFaultBrake();
    std::unique_ptr<ascom::ITelescopeHost> FTelescopeHost;
    friend void ServeTelescopeClients(TMainForm& Form);
    // Mount commands (main_form_commands.cpp and companions).
    void WireCommandPanels();
    void ShowSatellitePassPreview();
    QToolButton* FManualHeld = nullptr;
    bool FManualStarted = false;
    QObject* FManualGuard = nullptr;
    QWidget* FormPOM_Status = nullptr;
    QWidget* FormRaquetteJoyStick = nullptr;
};

// Registers the settings dialogs, the read-only table and the controller
// network dialog in the window's openers (control_panel/main_window/setup_windows.cpp).
void RegisterSetupWindows(TMainForm& Form);
// Registers the openers of the hand pad, the status windows and the axis
// status windows.
void RegisterCompanionWindows(TMainForm& Window);
// Registers the openers of the start-up scheme dialog, the pointing-model
// dialog and the random-pointing test, with their hooks on the command
// thread's release and on motion errors (startup_windows.cpp).
void RegisterStartupAndTestWindows(TMainForm& MainForm);
// Makes the window the host of clients' Telescope objects: they reach the
// mount through it (main_ascom_host.cpp).
void ServeTelescopeClients(TMainForm& Form);

// The shell's factory: builds and shows the main window.
std::unique_ptr<QWidget> CreateMainForm();

}  // namespace zarvik
