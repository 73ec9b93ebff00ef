#pragma once
// The lock order of the command thread, the axes, their drive links, the
// process-wide records and the Alpaca server, in one table: a thread takes a
// lock only while every lock it holds has a lower rank (platform/ranked_mutex.h
// checks it in the test and sanitizer builds). A lock only tried may be taken
// out of order. A leaf takes nothing under it: no lock may be taken while one
// is held, another leaf included.
//
// The ranks stand in platform/lock_ranks.cpp (a rank changed rebuilds one
// file); here are the rows' names, in the table's order. To find what a line
// may hold: the locks of ranks below those it takes. A new lock gets its row
// there, at the place of the locks it is taken under and takes, and its name
// here.

namespace platform {

struct TLockRank {
    int Rank;
    const char* Name;
};

inline constexpr int LeafLockRank = 1000000;

namespace lock_rank {

// ---- The Alpaca server: held around calls into the command thread ----------
extern const TLockRank ServerStop;
extern const TLockRank ServerGate;
extern const TLockRank ServerAbortStop;
extern const TLockRank ServerAbortStopState;
extern const TLockRank ServerClientCount;
extern const TLockRank ServerClientSlew;
extern const TLockRank ServerSessions;
extern const TLockRank ServerMaker;
extern const TLockRank ServerActive;

// ---- The command thread (TAxisThreadRunner), outermost first --------------
extern const TLockRank RunnerMoveStart;
extern const TLockRank RunnerLinks;
extern const TLockRank RunnerManual;
extern const TLockRank RunnerOwnRuns;
extern const TLockRank AxisPulseGuide;
extern const TLockRank RunnerTickIdle;
extern const TLockRank RunnerAxisInfos;
extern const TLockRank RunnerSatPass;
extern const TLockRank RunnerSpeed;
extern const TLockRank RunnerPidAltaz;
extern const TLockRank RunnerSatEnd;
extern const TLockRank RunnerDest;
extern const TLockRank RunnerOrders;
extern const TLockRank RunnerReplaced;
extern const TLockRank RunnerMoveEnds;
extern const TLockRank RunnerManualEvent;
extern const TLockRank RunnerSatLog;
extern const TLockRank RunnerStore;
extern const TLockRank RunnerAccel;
extern const TLockRank RunnerPhasingRandom;
extern const TLockRank RunnerHomingMarks;
extern const TLockRank RunnerSatCamera;
extern const TLockRank RunnerError;
extern const TLockRank AsterComputer;

// ---- The axes (axis_single.h) ----------------------------------------------
extern const TLockRank AxisStatus;
extern const TLockRank AxisCurrentSpeed;
extern const TLockRank AxisMarks;
extern const TLockRank AxisPulse;
extern const TLockRank AxisInfos;

// ---- The drive links (motion_link), and the process-wide records ----------
extern const TLockRank DriveMotion;
extern const TLockRank ProcessRecords;
extern const TLockRank DriveEther;
extern const TLockRank DriveSerial;
extern const TLockRank DriveSerialPorts;
extern const TLockRank DriveEtherTimings;
extern const TLockRank DrivePauses;
extern const TLockRank DriveLogLevel;
extern const TLockRank DriveSeen;
extern const TLockRank DriveMessage;

// ---- Leaves: nothing is taken under them -------------------------------------
extern const TLockRank AsterWorker;
extern const TLockRank ServerWake;
extern const TLockRank ServerTransport;
extern const TLockRank ServerLastRelease;
extern const TLockRank SettingsSnapshot;
extern const TLockRank RunnerSatSent;

}  // namespace lock_rank

}  // namespace platform
