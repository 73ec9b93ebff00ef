/*
 * Fetches axis readings, temperature and weather from the accelerometer box over TCP and can send
 * it a new network address. A request enters through TTalkerTCPAccelero, is posted by
 * ThreadIOTCP::SetCommand, picked up by Execute and carried out by RunExchange, which stores the
 * decoded values for the caller to copy out afterwards. Sequence numbers under stateLock_ match a
 * waiting caller to its command, while dataLock_ guards the values alone. An error that ends the
 * worker travels through the shared TAcceleroErrorText, which the talker checks before and after
 * each command. StartPooling, GetImmediateDatas and ChangeIP create the worker on demand; the
 * plain readings do not.
 */
#include "axis_control/accelerometer/tcp_talker_accelero.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/syscall.h>
#include <unistd.h>

#include "axis_control/accelerometer/accelero_log.h"
#include "axis_control/accelerometer/box_connection.h"
#include "platform/dispatcher.h"
#include "platform/ui_text.h"

namespace zarvik {

namespace {

using Clock = std::chrono::steady_clock;

// A caller on the main thread keeps serving the dispatcher while it waits, so a
// user interface stays alive; other threads simply sleep on the condition.
bool callerServesMainThread() {
    auto& d = platform::dispatcher();
    // With a DirectDispatcher the main thread is treated like any other and blocks on the
    // condition instead of serving a queue.
    return d.onMainThread() && dynamic_cast<platform::DirectDispatcher*>(&d) == nullptr;
}

// Serves the main thread's queue for a while (the message pumping of a wait).
void serveMainThreadFor(std::chrono::milliseconds slice) {
    // The predicate is never true, so only the slice ends the wait. SetCommand uses this between
    // two attempts to take FLock.
    platform::dispatcher().serveUntil([] { return false; }, slice);
}

std::string formatAxisLine(const char* axis, const TAcceleroData& d) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s x=%d y=%d z=%d", axis, d.x, d.y, d.z);
    return buf;
}

const char* const kImmediateReadLog = "ERREUR : ne peut lire la position absolue !";
// Shown by the command thread, which translates it in its own context.
const char* const kImmediateReadError = QT_TRANSLATE_NOOP(
    "zarvik::TAxisThreadRunner", "Erreur : ne peut obtenir les données des accéléromètres, vérifiez la connection !");

}  // namespace

void TalkerLog(const std::string& text) {
    char buf[48];
    // The kernel thread id is logged. The prefix fits the buffer even for the longest 64-bit id:
    // 17 characters, up to 20 for the number, 3 more and the terminator make 41 of 48.
    std::snprintf(buf, sizeof buf, "TCP talker, pos (%ld): ", static_cast<long>(::syscall(SYS_gettid)));
    AcceleroLogLine(buf + text);
}

// ---------------------------------------------------------------- worker

ThreadIOTCP::ThreadIOTCP(const TIpAddress& host, const TAcceleroLinkSettings& settings,
                         TAcceleroErrorText& MessageError)
    : host_(host), settings_(settings), FMessageError(MessageError) {
    // Started in the constructor's body, when every lock and field that Execute uses has been
    // built.
    thread_ = std::thread([this] { Execute(); });
}

ThreadIOTCP::~ThreadIOTCP() {
    // The order matters: the loop must be told to end before the join, or the join would wait for
    // a thread that sleeps on stateChanged_. The join must come before the members go, since
    // Execute uses them to its last line.
    DoEnd();
    if (thread_.joinable()) thread_.join();
}

void ThreadIOTCP::DoEnd() {
    {
        std::lock_guard g(stateLock_);
        Fcommand = TCommandSet::Com_NoCommand;
        // Set under stateLock_ so that the worker cannot miss it between testing its condition and
        // going to sleep. An exchange under way is not interrupted; the flag is seen when the loop
        // comes back to its wait.
        terminated_ = true;
    }
    stateChanged_.notify_all();
}

bool ThreadIOTCP::Running() const {
    std::lock_guard g(stateLock_);
    return !ended_ && !terminated_;
}

int ThreadIOTCP::GoodConnections() const {
    std::lock_guard g(stateLock_);
    return goodConnections_;
}

std::string ThreadIOTCP::LastFailure() const {
    std::lock_guard g(stateLock_);
    return lastFailure_;
}

TAcceleroDatas ThreadIOTCP::DAcceleroDatas() const {
    std::lock_guard g(dataLock_);
    return DAcceleroDatas_;
}

double ThreadIOTCP::DTemperature() const {
    std::lock_guard g(dataLock_);
    return DTemperature_;
}

TBME280Data ThreadIOTCP::DBME280Data() const {
    std::lock_guard g(dataLock_);
    return DBME280Data_;
}

void ThreadIOTCP::SetNewIPSet(const TNewIPSet& set) {
    std::lock_guard g(dataLock_);
    INewIPSet = set;
}

TCommandOutcome ThreadIOTCP::SetCommand(TCommandSet command) {
    const bool serving = callerServesMainThread();
    // Polling try_lock instead of blocking lets the main thread serve its queue while another
    // caller's command is in flight, which can last as long as CommandTimeoutMs.
    if (serving) {
        while (!FLock.try_lock()) serveMainThreadFor(std::chrono::milliseconds(20));
    } else {
        FLock.lock();
    }
    // Both branches above leave FLock held; the guard adopts it and only releases it, on every way
    // out.
    std::lock_guard<platform::TRankedMutex> entered(FLock, std::adopt_lock);

    std::uint64_t mySeq = 0;
    {
        std::lock_guard g(stateLock_);
        if (ended_ || terminated_) return TCommandOutcome::Failed;
        Fcommand = command;
        // The number identifies this call's command. It is taken under the same lock as Fcommand,
        // so the worker reads a matching pair.
        mySeq = ++postedSeq_;
    }
    stateChanged_.notify_all();

    // Tests for "at least" my number, and also for ended_, because a worker that has stopped will
    // complete nothing more. Must be called with stateLock_ held.
    const auto done = [&] { return completedSeq_ >= mySeq || ended_; };
    const auto timeout = std::chrono::milliseconds(settings_.CommandTimeoutMs);
    if (serving) {
        platform::dispatcher().serveUntil(
            [&] {
                std::lock_guard g(stateLock_);
                return done();
            },
            timeout);
    } else {
        std::unique_lock g(stateLock_);
        stateChanged_.wait_for(g, timeout, done);
    }
    // The outcome is read again from the state, not from how the wait ended, so a command that
    // completes just as the time runs out still counts as done. FLock is still held here, so no
    // later command can have overwritten lastFailed_.
    std::lock_guard g(stateLock_);
    if (completedSeq_ >= mySeq) return lastFailed_ ? TCommandOutcome::Failed : TCommandOutcome::Done;
    return ended_ ? TCommandOutcome::Failed : TCommandOutcome::TimedOut;
}

void ThreadIOTCP::Execute() {
    std::unique_lock lk(stateLock_);
    for (;;) {
        // Comparing counters rather than testing a flag keeps a command posted during an exchange
        // from being lost: if 8 is posted while 7 runs, completedSeq_ becomes 7, the two differ
        // and the loop goes round at once.
        stateChanged_.wait(lk, [&] { return terminated_ || postedSeq_ != completedSeq_; });
        if (terminated_) break;
        // Number and command are copied before unlocking, since a caller that timed out lets the
        // next one overwrite both while this exchange still runs. If 8 and 9 are both posted
        // during 7, only 9 is carried out.
        const std::uint64_t seq = postedSeq_;
        const TCommandSet command = Fcommand;
        lk.unlock();

        bool failed = false;
        bool fatal = false;
        std::string message;
        if (command != TCommandSet::Com_NoCommand) {
            try {
                RunExchange(command);
            } catch (const std::exception& e) {
                message = e.what();
                failed = true;
            }
        }
        if (failed) {
            // The count already includes this exchange if its connection succeeded. With 4 good
            // connections before, a read that fails on the fifth gives 5 and is tolerated, while a
            // refused connection leaves 4 and ends the worker.
            const int good = GoodConnections();
            if (good < kAcceleroConnectionsBeforeTolerance) {
                fatal = true;
            } else {
                char buf[64];
                std::snprintf(buf, sizeof buf, "Error tolerant fault (%d) -> ", good);
                AcceleroLogLine(buf + message);
            }
        }
        // The text must be in place before completion is published below: a caller woken by
        // SetCommand calls RaiseIfEnded at once and would otherwise find it empty.
        if (fatal) FMessageError.Set(message);

        lk.lock();
        // Stores the copied number, not postedSeq_, which may have moved on. Result and message
        // change under the same lock, so a waiter sees all of them together.
        completedSeq_ = seq;
        lastFailed_ = failed;
        lastFailure_ = message;
        if (fatal) ended_ = true;
        stateChanged_.notify_all();
        if (fatal) {
            lk.unlock();
            AcceleroLogLine("Error in order thread -> " + message);
            // Locked again because ended_ is written after the loop on both exits, and that write
            // needs stateLock_.
            lk.lock();
            break;
        }
    }
    ended_ = true;
    stateChanged_.notify_all();
}

void ThreadIOTCP::RunExchange(TCommandSet command) {
    TBoxConnection client;
    try {
        // A fresh connection serves each command. The failure is rethrown with a prefix so that
        // logs tell it from a fault in the exchange itself.
        client.Connect(host_, settings_.Port, settings_.ConnectTimeoutMs);
    } catch (const std::exception& e) {
        throw EBoxLink(std::string("Connect error : ") + e.what());
    }
    {
        std::lock_guard g(stateLock_);
        // Counted as soon as the connection stands, before any byte is exchanged, so a bad reply
        // later does not take it back.
        ++goodConnections_;
    }
    const int readTimeout = settings_.ReadTimeoutMs;
    const auto sendCommandByte = [&] {
        const std::uint8_t b = *CommandByte(command);
        client.Write(std::span<const std::uint8_t>(&b, 1));
    };
    // The box waits for its first reply byte back before it closes.
    const auto echo = [&](const std::uint8_t first) { client.Write(std::span<const std::uint8_t>(&first, 1)); };

    switch (command) {
        case TCommandSet::Com_ReadAccelero1:
        case TCommandSet::Com_ReadAccelero2: {
            std::array<std::uint8_t, 6> reply{};
            sendCommandByte();
            client.ReadExact(reply, readTimeout);
            echo(reply[0]);
            const TAcceleroData value = DecodeAcceleroReply(reply);
            // Locked only after the reply has been read and decoded, so that readers never wait on
            // the network. A throw before this point leaves the previous value in place.
            std::lock_guard g(dataLock_);
            (command == TCommandSet::Com_ReadAccelero1 ? DAcceleroDatas_.Axe1 : DAcceleroDatas_.Axe2) = value;
            break;
        }
        case TCommandSet::Com_GetTemperature: {
            std::array<std::uint8_t, 8> reply{};
            sendCommandByte();
            client.ReadExact(reply, readTimeout);
            echo(reply[0]);
            const double value = DecodeTemperatureReply(reply);
            std::lock_guard g(dataLock_);
            DTemperature_ = value;
            break;
        }
        case TCommandSet::Com_GetBME280: {
            std::array<std::uint8_t, 12> reply{};
            sendCommandByte();
            client.ReadExact(reply, readTimeout);
            echo(reply[0]);
            const TBME280Data value = DecodeBME280Reply(reply);
            std::lock_guard g(dataLock_);
            DBME280Data_ = value;
            break;
        }
        case TCommandSet::Com_ChangeIP: {
            TNewIPSet set;
            {
                std::lock_guard g(dataLock_);
                // Copied out so that dataLock_ is not held during the exchange. ChangeIP fills
                // INewIPSet before it posts the command.
                set = INewIPSet;
            }
            const auto request = EncodeChangeIPRequest(set);
            client.Write(request);
            std::array<std::uint8_t, 3> reply{};
            client.ReadExact(reply, readTimeout);
            // Raised like any other failed exchange, so Execute applies the same rule of fatal or
            // tolerated to a missing acknowledgement.
            if (!IsChangeIPAcknowledged(reply)) throw EBoxLink("Invalid ACK!");
            break;
        }
        case TCommandSet::Com_GetAxisTempStatus:
        case TCommandSet::Com_NoCommand: break;
    }
    client.Close();
}

// ---------------------------------------------------------------- talker

TTalkerTCPAccelero::TTalkerTCPAccelero(const TIpAddress& IP, const TAcceleroLinkSettings& settings)
    : ip_(IP), settings_(settings) {}

TTalkerTCPAccelero::~TTalkerTCPAccelero() {
    // The timer goes first, since a poll in progress uses the worker through a raw pointer. The
    // worker is then moved out and destroyed without workerLock_, because its join can last a
    // whole exchange.
    StopPooling();
    std::unique_ptr<ThreadIOTCP> worker;
    {
        std::lock_guard g(workerLock_);
        worker = std::move(Thread);
    }
    worker.reset();
}

void TTalkerTCPAccelero::EnsureWorker() {
    std::lock_guard g(workerLock_);
    // Creates the worker at most once. One that ended on an error is kept, not replaced, so its
    // message stays in force.
    if (!Thread) Thread = std::make_unique<ThreadIOTCP>(ip_, settings_, MessageError_);
}

void TTalkerTCPAccelero::RaiseIfEnded() const {
    const std::string message = MessageError_.Get();
    if (!message.empty()) throw EAcceleroBox(message);
}

bool TTalkerTCPAccelero::ReadAcceleros(TAcceleroDatas& out) {
    ThreadIOTCP* worker = nullptr;
    {
        std::lock_guard g(workerLock_);
        // The pointer stays valid after unlocking because Thread is set once and released only by
        // the destructor. Keeping workerLock_ during the commands would block other callers for as
        // long as the box takes.
        worker = Thread.get();
    }
    if (!worker) return false;
    RaiseIfEnded();
    const TCommandOutcome first = worker->SetCommand(TCommandSet::Com_ReadAccelero1);
    RaiseIfEnded();
    // Copied even when the exchange failed and was tolerated; the value is then the one from an
    // earlier exchange, or the initial one. Only the return value tells the difference.
    out.Axe1 = worker->DAcceleroDatas().Axe1;
    const TCommandOutcome second = worker->SetCommand(TCommandSet::Com_ReadAccelero2);
    RaiseIfEnded();
    out.Axe2 = worker->DAcceleroDatas().Axe2;
    return first == TCommandOutcome::Done && second == TCommandOutcome::Done;
}

bool TTalkerTCPAccelero::ReadTemperature(double& out) {
    ThreadIOTCP* worker = nullptr;
    {
        std::lock_guard g(workerLock_);
        worker = Thread.get();
    }
    if (!worker) {
        out = 0.0;
        return false;
    }
    RaiseIfEnded();
    const TCommandOutcome outcome = worker->SetCommand(TCommandSet::Com_GetTemperature);
    RaiseIfEnded();
    out = worker->DTemperature();
    return outcome == TCommandOutcome::Done;
}

bool TTalkerTCPAccelero::ReadBME280(TBME280Data& out) {
    ThreadIOTCP* worker = nullptr;
    {
        std::lock_guard g(workerLock_);
        worker = Thread.get();
    }
    if (!worker) return false;
    RaiseIfEnded();
    const TCommandOutcome outcome = worker->SetCommand(TCommandSet::Com_GetBME280);
    RaiseIfEnded();
    out = worker->DBME280Data();
    return outcome == TCommandOutcome::Done;
}

TAcceleroDatas TTalkerTCPAccelero::AcceleroDatas() {
    TAcceleroDatas out;
    ReadAcceleros(out);
    return out;
}

double TTalkerTCPAccelero::Temperature() {
    double out = 0.0;
    ReadTemperature(out);
    return out;
}

TBME280Data TTalkerTCPAccelero::GetBME280Data() {
    TBME280Data out;
    ReadBME280(out);
    return out;
}

bool TTalkerTCPAccelero::ReadSnapshot(TDataSetPeriodicAbsPos& out) {
    TBME280Data weather;
    bool fresh = ReadAcceleros(out.AcceleroDatas);
    // The call stands left of && so that it runs even when an earlier reading was not fresh; the
    // other way round would skip it and leave the field unset. One stale part makes the whole
    // snapshot invalid.
    fresh = ReadTemperature(out.Temperature) && fresh;
    fresh = ReadBME280(weather) && fresh;
    out.Pressure = weather.Pressure;
    out.RH = weather.RH;
    // A reading that repeats an earlier value because its exchange failed or
    // never finished must not pass for a current one.
    out.ValidData = fresh;
    return fresh;
}

void TTalkerTCPAccelero::StorePollSnapshot(const TDataSetPeriodicAbsPos& snapshot) {
    std::lock_guard g(FDataProtec);
    // The copy is taken whole, then its three weather fields are replaced by the checked ones.
    // ValidData stays as ReadSnapshot set it, even when a weather value is refused.
    FDataSetPeriodicAcc = snapshot;
    // A weather value outside its physical range (a sensor fault) never
    // reaches refraction: the last good one stays in the snapshot.
    bool refused = false;
    const TWeatherCond reading{false, snapshot.Temperature, snapshot.Pressure, snapshot.RH};
    const TWeatherCond weather = PhysicalWeather(reading, FLastGoodWeather, "Boîtier accéléromètres",
                                                 [&](const std::string& text) {
                                                     refused = true;
                                                     if (!FWeatherFaultLogged) AcceleroLogLine(text);
                                                 });
    // Remembers whether this reading was refused. If polls 3, 4 and 5 are refused, only 3 logs; an
    // accepted poll 6 clears the flag, so that the next fault is logged again.
    FWeatherFaultLogged = refused;
    FLastGoodWeather = weather;
    FDataSetPeriodicAcc.Temperature = weather.Temperature_C;
    FDataSetPeriodicAcc.Pressure = weather.Pressure_mb;
    FDataSetPeriodicAcc.RH = static_cast<float>(weather.Relative_RH);
}

void TTalkerTCPAccelero::OnTimerPool(THiResTimer& Sender) {
    try {
        TDataSetPeriodicAbsPos snapshot;
        ReadSnapshot(snapshot);
        // Tolerated faults also arrive here, as a snapshot with ValidData false, and polling goes
        // on. Only an exception, such as that of an ended worker, stops the timer.
        StorePollSnapshot(snapshot);
    } catch (const std::exception& e) {
        // Closing from inside the handler is safe: the worker ends when we return.
        Sender.SetEnabled(false);
        AcceleroLogLine(std::string("Error, Stop pooling requests, cause -> ") + e.what());
    }
}

bool TTalkerTCPAccelero::StartPooling(std::uint16_t TimePoolMs) {
    try {
        EnsureWorker();
        // With the default floor of 1000, a request for 250 gives 1000 and one for 5000 stays
        // 5000. The inner maximum keeps the period at 1 ms or more even if the setting is 0 or
        // negative.
        const int interval = std::max<int>(TimePoolMs, std::max(settings_.MinPollIntervalMs, 1));
        std::lock_guard g(timerLock_);
        if (!FTimerPool) {
            FTimerPool = std::make_unique<THiResTimer>("AcceleroPool");
            FTimerPool->SetOnTimer([this](THiResTimer& sender) { OnTimerPool(sender); });
        }
        FTimerPool->SetInterval(interval);
        FTimerPool->SetEnabled(true);
        return true;
    } catch (const std::exception& e) {
        AcceleroLogLine(std::string("Error, Stop start failure , cause -> ") + e.what());
        return false;
    }
}

void TTalkerTCPAccelero::StopPooling() {
    std::unique_ptr<THiResTimer> timer;
    {
        std::lock_guard g(timerLock_);
        // Moved out under the lock but stopped outside it, so PollIntervalMs gives 0 at once and
        // is not held up while a poll finishes.
        timer = std::move(FTimerPool);
    }
    if (!timer) return;
    try {
        // Disabling waits for a poll in progress, so the timer is never freed
        // under a running handler.
        timer->SetEnabled(false);
        timer.reset();
    } catch (...) {
    }
}

int TTalkerTCPAccelero::PollIntervalMs() const {
    std::lock_guard g(timerLock_);
    return FTimerPool ? FTimerPool->Interval() : 0;
}

void TTalkerTCPAccelero::GetImmediateDatas() {
    try {
        EnsureWorker();
        {
            std::lock_guard g(timerLock_);
            if (FTimerPool) return;
        }
        TDataSetPeriodicAbsPos snapshot;
        // Stricter than polling: a tolerated fault, which gives an invalid snapshot there, is an
        // error here.
        if (!ReadSnapshot(snapshot)) throw EAcceleroBox("no fresh reading from the box");
        AcceleroLogLine(formatAxisLine("Axe 1", snapshot.AcceleroDatas.Axe1));
        AcceleroLogLine(formatAxisLine("Axe 2", snapshot.AcceleroDatas.Axe2));
        StorePollSnapshot(snapshot);
    } catch (const std::exception&) {
        {
            std::lock_guard g(FDataProtec);
            // Only the flag is cleared; the earlier readings stay in the snapshot. The caller gets
            // one fixed text, whatever the cause was.
            FDataSetPeriodicAcc.ValidData = false;
        }
        AcceleroLogLine(kImmediateReadLog);
        throw EAcceleroBox(kImmediateReadError);
    }
}

bool TTalkerTCPAccelero::GetAllData(TDataSetPeriodicAbsPos& DataSetPeriodic) {
    std::lock_guard g(FDataProtec);
    const bool healthy = MessageError_.Empty();
    // Cleared in the stored snapshot, not just in the copy, since an ended worker will bring no
    // newer reading to replace it.
    if (!healthy) FDataSetPeriodicAcc.ValidData = false;
    DataSetPeriodic = FDataSetPeriodicAcc;
    return healthy;
}

void TTalkerTCPAccelero::ChangeIP(const TIpAddress& NewIP, const TIpAddress& NewMask, const TIpAddress& NewGateway) {
    EnsureWorker();
    ThreadIOTCP* worker = nullptr;
    {
        std::lock_guard g(workerLock_);
        worker = Thread.get();
    }
    RaiseIfEnded();
    // Must precede SetCommand, as the worker takes its copy of the addresses when it carries out
    // the command.
    worker->SetNewIPSet(TNewIPSet{NewIP, NewMask, NewGateway});
    const TCommandOutcome outcome = worker->SetCommand(TCommandSet::Com_ChangeIP);
    RaiseIfEnded();
    // A tolerated fault still means the box kept its old address: say so.
    if (outcome == TCommandOutcome::Failed) throw EAcceleroBox(worker->LastFailure());
    // A time-out leaves the result unknown, since the worker may still be sending the request.
    if (outcome == TCommandOutcome::TimedOut) throw EAcceleroBox("Change IP: no answer from the box");
}

}  // namespace zarvik
