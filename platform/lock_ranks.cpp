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
const TLockRank RunnerAxisInfos{240, "TAxisThreadRunner::CAxisInfosData"};
// The pass's samples and logs: taken by the status read under CAxisInfosData,
// by the loop within its step of the move-start gate, never across a drive's
// exchange.
const TLockRank RunnerSatPass{245, "TSatellitePassLoop::FLock (satellite_pass_loop.h)"};
const TLockRank RunnerSpeed{250, "TAxisThreadRunner::SpeedTSec"};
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
const TLockRank RunnerSatCamera{350, "TTrackSatCamera::CriticalSec"};
const TLockRank RunnerError{360, "TAxisThreadRunner::FErrorLock"};
// The star's place computed in the background (aster_computer.cpp).
const TLockRank AsterComputer{370, "TAsterComputer::Background::lock"};

// ---- The axes (axis_single.h) ----------------------------------------------
// Between the hand's lock (THandMotion) and the runner's CAxisInfosData: a status
// change reads the runner's astronomical infos under it.
const TLockRank AxisStatus{232, "TAxisSingle::FStatusLock"};
const TLockRank AxisCurrentSpeed{410, "TAxisSingle::SecCurrentSpeed"};
const TLockRank AxisMarks{420, "TAxisSingle::FMarksLock"};
const TLockRank AxisPulse{430, "TAxisSingle::FPulseLock"};
const TLockRank AxisInfos{440, "TAxisSingle::FAxisInfosLock"};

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
const TLockRank DriveMessage{660, "PMDMessageBuffer::lock_"};

// ---- Leaves: nothing is taken under them -------------------------------------
const TLockRank AsterWorker{LeafLockRank, "BackgroundWorker::lock_ (aster_computer.cpp)"};
const TLockRank ServerWake{LeafLockRank, "wakeLock (telescope.cpp)"};
const TLockRank ServerTransport{LeafLockRank, "TAlpacaTransport::lock_"};
const TLockRank ServerLastRelease{LeafLockRank, "handlerLock (variant.cpp)"};
// The pointer to the published settings (mount_records.cpp): taken from any
// thread, under any other lock, for a pointer's copy.
const TLockRank SettingsSnapshot{LeafLockRank, "TPublished::Lock (mount_records.cpp)"};

}  // namespace platform::lock_rank
