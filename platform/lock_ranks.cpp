// The table of lock ranks (platform/lock_ranks.h says how it is read): lower
// ranks are taken first. A row's comment says where the lock is declared when
// its name does not, and how it is taken when that matters.
#include "platform/lock_ranks.h"

namespace platform::lock_rank {

// ---- The Alpaca server: held around calls into the command thread ----------
const TLockRank ServerStop{100, "AlpacaServer::stopLock_"};
const TLockRank ServerGate{110, "DeviceGate::lock_"};
const TLockRank ServerAbortStop{120, "abortStopLock (telescope.cpp)"};
const TLockRank ServerAbortStopState{130, "TAbortStop::lock (telescope.cpp)"};
// A client's session is looked up, then its connection counted, under it.
const TLockRank ServerSessions{135, "AlpacaServer::sessionsLock_"};
const TLockRank ServerClientCount{140, "clientCountLock (telescope.cpp)"};
const TLockRank ServerClientSlew{150, "clientSlewLock (telescope.cpp)"};
// A client's park: the park under way's end is read under it (the runner's
// move ends). Named in telescope.cpp, beside the lock, hence extern here.
extern const TLockRank ServerClientPark{155, "clientParkLock (telescope.cpp)"};
const TLockRank ServerMaker{170, "makerLock (class_factories.cpp)"};
const TLockRank ServerActive{180, "activeServerLock (class_factories.cpp)"};

// ---- The command thread (TAxisThreadRunner), outermost first --------------
// The axes' FStatusLock ranks among these too (below).
// The watcher, the pass loop and a limit found by the tracking update only
// try the move-start lock (TMoveStartGate, move_start_gate.h).
const TLockRank RunnerMoveStart{200, "TMoveStartGate::FLock (move_start_gate.h)"};
// SecPulsG of both axes, scoped together (declared in axis_single.h); a guide
// pulse holds its axis's across its sends, each under FLinksLock held shared.
const TLockRank AxisPulseGuide{205, "TAxisSingle::SecPulsG"};
// Exclusively only by CloseLinks, holding nothing else.
const TLockRank RunnerLinks{210, "TAxisThreadRunner::FLinksLock"};
// Tried by the end-of-move watcher and the hand limits' watch.
const TLockRank RunnerManual{220, "THandMotion::FLock (hand_motion.h)"};
const TLockRank RunnerOwnRuns{225, "TAxisThreadRunner::FOwnRunsLock"};
const TLockRank RunnerTickIdle{235, "TPulseGuiding::FTickIdleLock (pulse_guiding.h)"};
const TLockRank RunnerAxisInfos{240, "TMountReadings::FLock (mount_readings.h)"};
// The pass's samples and logs: taken by the status read under the readings,
// by the loop within its step of the move-start gate, never across a drive's
// exchange.
const TLockRank RunnerSatPass{245, "TSatellitePassLoop::FLock (satellite_pass_loop.h)"};
const TLockRank RunnerSpeed{250, "TRatesInUse::FLock (rates_in_use.h)"};
const TLockRank RunnerPidAltaz{254, "TAltazCorrection::FGainsLock (altaz_correction.h)"};
const TLockRank RunnerSatEnd{260, "TSatellitePassLoop::FEndLock (satellite_pass_loop.h)"};
const TLockRank RunnerDest{270, "TAxisThreadRunner::FDestLock"};
const TLockRank RunnerOrders{280, "TRunnerOrders::lock_ (the order slot)"};
const TLockRank RunnerReplaced{290, "TAxisThreadRunner::FReplacedLock"};
const TLockRank RunnerMoveEnds{300, "TMoveEnds::lock_ (the move ends)"};
const TLockRank RunnerManualEvent{305, "TManualEvent::lock_"};
const TLockRank RunnerSatLog{310, "TSatellitePassLoop::FLogLock (satellite_pass_loop.h)"};
const TLockRank RunnerStore{320, "TAxisThreadRunner::FStoreLock"};
const TLockRank RunnerAccel{330, "TAxisThreadRunner::FAccelLock"};
const TLockRank RunnerPhasingRandom{340, "THomingCalibration::FPhasingRandomLock (homing_calibration.h)"};
// Taken under the move-start lock by the end-of-move watcher; nothing under it.
const TLockRank RunnerHomingMarks{345, "THomingCalibration::FHomeLock (homing_calibration.h)"};
// A camera's measurement (video_stream.h, named there): a measured offset is
// handed to the satellite's camera tracking under it.
extern const TLockRank CameraReduction{347, "TCameraState::FRedCriticalSection (video_stream.h)"};
const TLockRank RunnerSatCamera{350, "TTrackSatCamera::CriticalSec"};
const TLockRank RunnerError{360, "TAxisThreadRunner::FErrorLock"};
// The star's place computed in the background (aster_computer.cpp).
const TLockRank AsterComputer{370, "TAsterComputer::Background::lock"};

// ---- The axes (axis_single.h) ----------------------------------------------
// Between the hand's lock (THandMotion) and the runner's readings: a status
// change reads the runner's astronomical infos under it.
const TLockRank AxisStatus{232, "TAxisSingle::FStatusLock"};
const TLockRank AxisCurrentSpeed{410, "TAxisSingle::SecCurrentSpeed"};
const TLockRank AxisMarks{420, "TAxisSingle::FMarksLock"};
const TLockRank AxisPulse{430, "TAxisSingle::FPulseLock"};
const TLockRank AxisInfos{440, "TAxisSingle::FAxisInfosLock"};

// ---- Beside the command thread: the accelerometers' box -------------------
// Named beside their locks (tcp_talker_accelero.h), hence extern here.
// One command to the box at a time; on the main thread its dispatcher is
// served while the command waits.
extern const TLockRank AcceleroCommand{500, "ThreadIOTCP::FLock (tcp_talker_accelero.h)"};
// Under the runner's FAccelLock; the polling timer is switched under it.
extern const TLockRank AcceleroTimer{510, "TTalkerTCPAccelero::timerLock_ (tcp_talker_accelero.h)"};
// Under the runner's FAccelLock; the worker's error is read under it.
extern const TLockRank AcceleroSnapshot{515, "TTalkerTCPAccelero::FDataProtec (tcp_talker_accelero.h)"};

// ---- The drive links (motion_link), and the process-wide records ----------
// A drive's whole exchange (recursive).
const TLockRank DriveMotion{600, "T_IONModule::FMotionLock"};
// The process-wide records (mount_records.h, recursive): never held across a
// drive operation; a publish takes the published settings' leaf under it.
const TLockRank ProcessRecords{602, "ProcessRecordsLock()"};
// A link's turn (recursive): one exchange, or a drive object's series of
// motion commands under its FMotionLock. Named in motion_link/link_turn.h,
// beside the turn, hence extern here.
extern const TLockRank DriveTurn{603, "PMDLinkTurn (motion_link/link_turn.h)"};
const TLockRank DriveEther{605, "TPMD_TCP_IOData::CriticalSection"};
const TLockRank DriveSerial{610, "TPMDSerialIOData::CriticalSection"};
const TLockRank DriveSerialPorts{620, "gLock (pmd_serial.cpp)"};
const TLockRank DriveEtherTimings{630, "gTimingsLock (pmd_ether.cpp)"};
const TLockRank DrivePauses{640, "gPausesLock (ion_module.cpp)"};
const TLockRank DriveLogLevel{650, "T_IONModule::FLogLevelLock"};
// What the drive object's last readings of its mode and activity found.
const TLockRank DriveSeen{655, "T_IONModule::FSeenLock"};
const TLockRank DriveMessage{660, "PMDMessageBuffer::lock_"};

// ---- Settings and helpers, then the logs: taken under any lock but a leaf --
// Each named beside its lock, in its own file, hence extern here.
// One save of the general settings at a time: the records (ProcessRecords)
// are copied under it; taken holding nothing of the drives.
extern const TLockRank SettingsSave{595, "saving (general_settings.cpp)"};
// The screens' source is called under it.
extern const TLockRank SettingsMonitors{900000, "monitorSourceLock (general_settings.cpp)"};
extern const TLockRank ProgramArguments{900010, "argsLock (command_line.cpp)"};
// A timer's close and reopening (hires_timer.h, named there), and its wait
// for its worker to end: timers are switched under the command thread's
// locks, the accelerometers' and the process-wide records; the handler runs
// holding none of the timer's locks.
extern const TLockRank TimerSwitch{900020, "THiResTimer::TimerCriticalSection (hires_timer.h)"};
// The pointing models' terms (pointing_model.h, pointing_model_altaz.h): the
// clock is read under them. A load of the alt-azimuth model logs its terms,
// then stores them under the terms' lock.
extern const TLockRank PointingModelLoad{900030, "TPointingModelRunner_ALTAZ::FLoadLock (pointing_model_altaz.h)"};
extern const TLockRank PointingModel{900040, "FCriticalSection_POM (pointing_model.h, pointing_model_altaz.h)"};
// The one lock over the orbit library's calls (object_precision_orbit.h,
// recursive): a star's place computed in the background is asked under it.
extern const TLockRank OrbitLibrary{900050, "OrbitLibraryLock() (object_precision_orbit.h)"};
// One index or search of the minor bodies' catalogues (minor_body_catalogues.h):
// the search's progress is shown from under it.
extern const TLockRank MinorBodyCatalogues{900060, "MinorBodyCatalogues::lock_ (minor_body_catalogues.h)"};
// The settings' database in use (settings_store.cpp): a new one is opened,
// taking its own lock, under it.
extern const TLockRank SettingsStoreChoice{970000, "settingsStore()'s mutex (settings_store.cpp)"};
// The server's connections; a closing connection is forgotten (the leaf
// openConnectionsLock) under it.
const TLockRank ServerTransport{980000, "TAlpacaTransport::lock_"};
// A line of the event log is written, then queued for the log window, under
// EventLogLock; the log folder's name is read under each trace's lock.
extern const TLockRank LogEvents{990000, "EventLogState::EventLogLock (event_log.cpp)"};
extern const TLockRank LogDriveTrace{990010, "DriveTraceState::PMDTraceLock (drive_trace.cpp)"};
extern const TLockRank LogDriveSpecialTrace{990020, "DriveTraceState::PMDSpecialTraceLock (drive_trace.cpp)"};
extern const TLockRank LogQueue{990030, "EventLogState::LogQueueLock (event_log.cpp)"};
extern const TLockRank LogFolder{990040, "LogFolderState::lock (log_folder.cpp)"};

// ---- Leaves: nothing is taken under them -------------------------------------
const TLockRank AsterWorker{LeafLockRank, "BackgroundWorker::lock_ (aster_computer.cpp)"};
const TLockRank ServerWake{LeafLockRank, "wakeLock (telescope.cpp)"};
const TLockRank ServerLastRelease{LeafLockRank, "handlerLock (variant.cpp)"};
// Named in telescope.cpp and alpaca_transport.cpp, beside them, hence extern here.
extern const TLockRank ServerConnect{LeafLockRank, "connectLock (telescope.cpp)"};
extern const TLockRank ServerOpenConnections{LeafLockRank, "openConnectionsLock (alpaca_transport.cpp)"};
// The pointer to the published settings (mount_records.cpp): taken from any
// thread, under any other lock, for a pointer's copy.
const TLockRank SettingsSnapshot{LeafLockRank, "TPublished::Lock (mount_records.cpp)"};
// A pass's sample sent, its end or a change of the mount's state, told to a
// status read stepping aside for the sample (satellite_pass_loop.h): taken
// from the loop's step, a stop, a brake or a change of state, under their
// locks, for a notification.
const TLockRank RunnerSatSent{LeafLockRank, "TSatellitePassLoop::FSentLock (satellite_pass_loop.h)"};
// The accelerometers' box (tcp_talker_accelero.h), named there.
extern const TLockRank AcceleroWorker{LeafLockRank, "TTalkerTCPAccelero::workerLock_ (tcp_talker_accelero.h)"};
extern const TLockRank AcceleroState{LeafLockRank, "ThreadIOTCP::stateLock_ (tcp_talker_accelero.h)"};
extern const TLockRank AcceleroData{LeafLockRank, "ThreadIOTCP::dataLock_ (tcp_talker_accelero.h)"};
extern const TLockRank AcceleroError{LeafLockRank, "TAcceleroErrorText::lock_ (tcp_talker_accelero.h)"};
// The table of the links' turns (link_turn.cpp; named in link_turn.h): a
// link's turn is looked up under it, under any lock of the drives.
extern const TLockRank DriveTurnTable{LeafLockRank, "turnOf's lock (link_turn.cpp)"};
// The platform's own (named beside them, in platform/): the main thread's
// queue, taken from any thread to post, and a waiting invoke's completion;
// the clock's source, copied out before it is called; the settings'
// database's file; the scripted prompt's answers.
extern const TLockRank DispatcherQueue{LeafLockRank, "QueueDispatcher::lock_ (dispatcher.h)"};
extern const TLockRank DispatcherCompletion{LeafLockRank, "Completion::m (dispatcher.cpp)"};
extern const TLockRank UtcSourceChoice{LeafLockRank, "sourceLock (clock.cpp)"};
extern const TLockRank SettingsStoreFile{LeafLockRank, "SettingsStore::mutex_ (settings_store.h)"};
extern const TLockRank ScriptedAnswers{LeafLockRank, "ScriptedPrompt::lock_ (user_prompt.h)"};
// The control panel's (named beside them, in control_panel/): a client's
// connection waiting for the panel's answer, the exception traces' symbol
// tables, the copy's activity (written to the instance file under it), the
// random pointings' worker.
extern const TLockRank PanelConnectOutcome{LeafLockRank, "Outcome::lock (main_ascom_host.cpp)"};
extern const TLockRank ExceptionTraceModules{LeafLockRank, "modulesLock (exception_trace.cpp)"};
extern const TLockRank PanelCopyActivity{LeafLockRank, "activityLock (single_copy.cpp)"};
extern const TLockRank RandomPointingWorker{LeafLockRank, "TThreadRunnerTest::FLock (random_pointing_worker.h)"};
// The moving targets' (named beside them, in moving_targets/): an orbit's
// last failure, the camera guiding's setup, a camera's frame shown and its
// stream's pause, the progress dialog's text, the satellites' catalogue
// download and their folders.
extern const TLockRank OrbitFailure{LeafLockRank, "TOrbitAsterComputer::FailureLock (orbit_aster_computer.h)"};
extern const TLockRank CameraGuidingSetup{LeafLockRank, "TCameraGuiding::setupLock_ (camera_guiding.h)"};
extern const TLockRank CameraFrame{LeafLockRank, "TCameraState::FDataCriticalSection (video_stream.h)"};
extern const TLockRank CameraPause{LeafLockRank, "TThreadVideoStream::pauseLock_ (video_stream.h)"};
extern const TLockRank ProgressInfos{LeafLockRank, "TFormProgressCompute::infosLock_ (progress_compute.h)"};
extern const TLockRank TlePicker{LeafLockRank, "TLEPicker::lock_ (tle_picker.h)"};
extern const TLockRank SatelliteFolders{LeafLockRank, "SatelliteFolderState::lock (satellite_folders.cpp)"};
// The timers (hires_timer.h, hires_timer.cpp), named there.
extern const TLockRank TimerHandler{LeafLockRank, "THiResTimer::handlerLock_ (hires_timer.h)"};
extern const TLockRank TimerGate{LeafLockRank, "THiResTimer::gateLock_ (hires_timer.h)"};
extern const TLockRank TimerWorkerEnd{LeafLockRank, "THiResTimer::Worker::endLock (hires_timer.cpp)"};

}  // namespace platform::lock_rank
