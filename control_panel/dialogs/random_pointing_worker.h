#pragma once
// The random-pointing endurance test without its window: the choice of each
// target (random draws within limits, or the fixed targets of the meridian
// and pole flip tests) and the worker thread that slews the mount to each
// through the command thread, waits for the end of the slew and a delay, and
// goes on until it is asked to stop. Plain C++: the window hands it a log
// sink and an end notice that it forwards to the main thread itself.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <QtGlobal>

#include "foundations/records/mount_records.h"
#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank RandomPointingWorker;
}  // namespace platform::lock_rank

namespace zarvik {

class TAxisThreadRunner;

enum TStatusTest : std::uint8_t { Test_Idle, test_Running, Test_Abort, Test_Error };
enum TAxisTest : std::uint8_t { Both_axis, _1st_axis, _2nd_axis };
enum TflipStrat : std::uint8_t { Flip_Allowed, Flip_Banned, Flip_Forced, Flip_Extrem, Flip_pole };

struct TRunnerTestParams {
    double HauteurMin = 0.0;  // rad
    double Declimax = 0.0;    // rad, largest absolute declination
    double ELV_Max = 0.0;     // rad, largest elevation (alt-azimuth mount)
    double Delaysec = 0.0;    // s
    TflipStrat Flip = Flip_Allowed;
    TAxisTest AxisTest = Both_axis;
    double Latitude = 0.0, Longitude = 0.0;  // rad, longitude positive west
    bool AltazMount = false;
};

// A place on the sky at one date: apparent right ascension and declination,
// hour angle in [−π, π], azimuth and elevation (radians).
struct TTestPlace {
    double RA = 0.0, Dec = 0.0, HA = 0.0, Az = 0.0, Elv = 0.0;
};

// The draws of the test: integers uniform in 0 .. 99 999.
using TDrawSource = std::function<std::uint32_t()>;
TDrawSource SeededDrawSource(std::uint32_t Seed);
TDrawSource RandomDrawSource();

// The place of a right ascension and declination at a date for the site.
TTestPlace PlaceOfRADec(double RA, double Dec, const TRunnerTestParams& Params, TDateTime DateUTC);

// The most draws one target search makes before the run gives up.
inline constexpr int kMaxTestDraws = 1000;

// A test that finds no axes stops on this text, marked in the dialog's
// context: the dialog shows it in the interface language.
inline constexpr const char* kAxesNotConnected =
    QT_TRANSLATE_NOOP("zarvik::TFormPointagesAleatoires", "STOP: erreur axes non connectés !");

// The next target after Pointings targets from Start, at DateUTC. Random
// strategies draw until a target is accepted, Stop() answers true, or more
// than kMaxTestDraws draws were made (Draws counts them, from 0 for each
// target); nothing then. Log receives the lines of the hour-angle checks.
std::optional<TTestPlace> ChooseTestTarget(const TRunnerTestParams& Params, const TTestPlace& Start, int Pointings,
                                           TDateTime DateUTC, const TDrawSource& Draw, int& Draws,
                                           const std::function<bool()>& Stop,
                                           const std::function<void(const std::string&)>& Log);

struct TThreadRunnerTestHooks {
    // Each log line, from the worker thread.
    std::function<void(const std::string&)> Log;
    // The end of the run, from the worker thread, after its last line.
    std::function<void()> Ended;
    TDrawSource Draw;
    std::function<TDateTime()> Now;
    // Polling periods while waiting for the slew to start and to end.
    int PollStartMs = 50;
    int PollSlewMs = 500;
};

// One run of the test. The thread is owned: the destructor asks it to stop,
// gives up any wait and joins it.
class TThreadRunnerTest {
public:
    TThreadRunnerTest(const TRunnerTestParams& Params, TAxisThreadRunner* AxisThreadRunner,
                      TThreadRunnerTestHooks Hooks);
    ~TThreadRunnerTest();
    TThreadRunnerTest(const TThreadRunnerTest&) = delete;
    TThreadRunnerTest& operator=(const TThreadRunnerTest&) = delete;

    void Start();
    // Stops after the slew under way ends.
    void Terminate();
    // Stops without waiting for the slew (the command thread is going away).
    void Abandon();
    void Join();
    bool Terminated() const { return FTerminated.load(); }
    // Empty unless the run failed; read after the end.
    std::string ErrorMessage() const;
    int Pointings() const { return FPointings.load(); }

private:
    void Execute();
    void Log(const std::string& Line);
    // Sleeps Ms unless woken by a stop (or an abandon when Hard); false when woken.
    bool Pause(int Ms, bool Hard);

    TRunnerTestParams FRunnerTestParams;
    TAxisThreadRunner* FAxisThreadRunner;
    TThreadRunnerTestHooks FHooks;
    std::atomic<bool> FTerminated{false}, FAbandoned{false};
    std::atomic<int> FPointings{0};
    mutable platform::TRankedMutex FLock{platform::lock_rank::RandomPointingWorker};
    platform::TRankedCondition FWake;
    std::string FErrorMessage;
    std::thread FThread;
};

}  // namespace zarvik
