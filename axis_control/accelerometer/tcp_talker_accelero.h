#pragma once
// Client of the accelerometer box. Every exchange runs on one worker thread
// (ThreadIOTCP) that opens one TCP connection per command; callers post a
// command and wait for it. TTalkerTCPAccelero offers the readings, can poll the
// box on a THiResTimer and keeps the last snapshot under a lock.
//
// Failure rules: while fewer than five connections to the box have succeeded,
// any failed exchange ends the worker for good and its message is reported by
// every later call (the box is taken to be absent or misconfigured). After
// that, a failed exchange is a tolerated fault: it is logged, the reading goes
// on, but a snapshot built from it is stored as invalid.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "axis_control/accelerometer/accelero_box_protocol.h"
#include "axis_control/timer/hires_timer.h"
#include "foundations/astro/weather_ranges.h"
#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank AcceleroCommand;
extern const TLockRank AcceleroTimer;
extern const TLockRank AcceleroSnapshot;
extern const TLockRank AcceleroWorker;
extern const TLockRank AcceleroState;
extern const TLockRank AcceleroData;
extern const TLockRank AcceleroError;
}  // namespace platform::lock_rank

namespace zarvik {

// Raised by the talker's readings with the worker's message or its own texts.
class EAcceleroBox : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Network figures of the box link; the defaults are the box's.
struct TAcceleroLinkSettings {
    std::uint16_t Port = kAcceleroBoxPort;
    int ConnectTimeoutMs = 5000;
    int ReadTimeoutMs = 3000;
    // How long a caller waits for one command before going on without it.
    int CommandTimeoutMs = 120000;
    // Floor of the polling period; the box is never polled faster. Only tests
    // lower it, to keep their runs short.
    int MinPollIntervalMs = 1000;
};

enum class TCommandOutcome : std::uint8_t {
    Done,      // the exchange succeeded
    Failed,    // the exchange failed (tolerated, or it ended the worker)
    TimedOut,  // the caller stopped waiting; the worker may still be at it
};

// Where the worker leaves the error that ended it (the talker's MessageError).
class TAcceleroErrorText {
public:
    std::string Get() const {
        std::lock_guard g(lock_);
        return text_;
    }
    void Set(const std::string& text) {
        std::lock_guard g(lock_);
        text_ = text;
    }
    bool Empty() const {
        std::lock_guard g(lock_);
        return text_.empty();
    }

private:
    mutable platform::TRankedMutex lock_{platform::lock_rank::AcceleroError};
    std::string text_;
};

// After this many successful connections a failed exchange no longer ends the
// worker.
inline constexpr int kAcceleroConnectionsBeforeTolerance = 5;

class ThreadIOTCP {
public:
    ThreadIOTCP(const TIpAddress& host, const TAcceleroLinkSettings& settings, TAcceleroErrorText& MessageError);
    // Ends the loop and joins the thread (an exchange in progress finishes
    // within its own time-outs first).
    ~ThreadIOTCP();
    ThreadIOTCP(const ThreadIOTCP&) = delete;
    ThreadIOTCP& operator=(const ThreadIOTCP&) = delete;

    // Posts a command and waits for it; one command is in flight at a time.
    // Callers on the main thread keep serving its dispatcher while they wait.
    TCommandOutcome SetCommand(TCommandSet command);
    void DoEnd();
    // False once an error has ended the loop, or after DoEnd.
    bool Running() const;
    int GoodConnections() const;
    // Message of the last failed exchange, empty after a successful one.
    std::string LastFailure() const;

    TAcceleroDatas DAcceleroDatas() const;
    double DTemperature() const;
    TBME280Data DBME280Data() const;
    void SetNewIPSet(const TNewIPSet& set);

private:
    void Execute();
    void RunExchange(TCommandSet command);

    const TIpAddress host_;
    const TAcceleroLinkSettings settings_;
    TAcceleroErrorText& FMessageError;

    // Callers inside SetCommand.
    platform::TRankedMutex FLock{platform::lock_rank::AcceleroCommand};

    mutable platform::TRankedMutex stateLock_{platform::lock_rank::AcceleroState};
    platform::TRankedCondition stateChanged_;
    TCommandSet Fcommand = TCommandSet::Com_NoCommand;
    std::uint64_t postedSeq_ = 0;
    std::uint64_t completedSeq_ = 0;
    bool lastFailed_ = false;
    std::string lastFailure_;
    bool terminated_ = false;
    bool ended_ = false;
    int goodConnections_ = 0;

    mutable platform::TRankedMutex dataLock_{platform::lock_rank::AcceleroData};
    TAcceleroDatas DAcceleroDatas_;
    double DTemperature_ = 0.0;
    TBME280Data DBME280Data_;
    TNewIPSet INewIPSet;

    std::thread thread_;
};

class TTalkerTCPAccelero {
public:
    // No connection is made yet.
    explicit TTalkerTCPAccelero(const TIpAddress& IP, const TAcceleroLinkSettings& settings = {});
    ~TTalkerTCPAccelero();
    TTalkerTCPAccelero(const TTalkerTCPAccelero&) = delete;
    TTalkerTCPAccelero& operator=(const TTalkerTCPAccelero&) = delete;

    // Polls every max(TimePoolMs, 1000 ms). A second call while polling keeps
    // the timer and gives it the new period. False (and a log line) on failure.
    bool StartPooling(std::uint16_t TimePoolMs);
    // Stops the timer, waiting for a poll in progress; errors are ignored.
    void StopPooling();
    // First reading: stores a valid snapshot, or an invalid one and raises.
    // While polling runs it reads nothing.
    void GetImmediateDatas();
    // Copies the snapshot; false (and the copy marked invalid) once the worker
    // has ended on an error.
    bool GetAllData(TDataSetPeriodicAbsPos& DataSetPeriodic);
    void ChangeIP(const TIpAddress& NewIP, const TIpAddress& NewMask, const TIpAddress& NewGateway);

    // Read from the box now. Without a worker nothing is sent (all zero);
    // once the worker has ended they raise its message.
    TAcceleroDatas AcceleroDatas();
    double Temperature();
    TBME280Data GetBME280Data();

    // Empty while the worker is healthy, else the error that ended it.
    std::string MessageError() const { return MessageError_.Get(); }
    // Period of the polling timer, 0 when there is none.
    int PollIntervalMs() const;

private:
    void EnsureWorker();
    void RaiseIfEnded() const;
    // Each gives false when one of its exchanges brought no fresh data.
    bool ReadAcceleros(TAcceleroDatas& out);
    bool ReadTemperature(double& out);
    bool ReadBME280(TBME280Data& out);
    bool ReadSnapshot(TDataSetPeriodicAbsPos& out);
    void OnTimerPool(THiResTimer& Sender);
    void StorePollSnapshot(const TDataSetPeriodicAbsPos& snapshot);

    const TIpAddress ip_;
    const TAcceleroLinkSettings settings_;
    TAcceleroErrorText MessageError_;

    platform::TRankedMutex workerLock_{platform::lock_rank::AcceleroWorker};
    std::unique_ptr<ThreadIOTCP> Thread;

    mutable platform::TRankedMutex timerLock_{platform::lock_rank::AcceleroTimer};
    std::unique_ptr<THiResTimer> FTimerPool;

    mutable platform::TRankedMutex FDataProtec{platform::lock_rank::AcceleroSnapshot};
    TDataSetPeriodicAbsPos FDataSetPeriodicAcc;
    // The box's last weather within physical ranges, and whether a refused
    // reading has been logged since (one line per fault, not one per poll).
    TWeatherCond FLastGoodWeather = kDefaultWeather;
    bool FWeatherFaultLogged = false;
};

// Logs "TCP talker, pos (<thread id>): <text>".
void TalkerLog(const std::string& text);

}  // namespace zarvik
