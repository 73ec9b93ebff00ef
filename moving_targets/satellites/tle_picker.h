#pragma once
// The worker that downloads the ticked catalogues one after the other and
// compiles them into the element store.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "moving_targets/satellites/tle_catalogue.h"
#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank TlePicker;
}  // namespace platform::lock_rank

namespace zarvik {

// Fetches one catalogue file by its name on the server and returns its body.
// Throws std::runtime_error with the client's message on any failure
// (transport, status, time-out). Called on the worker's thread.
using CatalogueFetcher = std::function<std::string(const std::string& remoteFileName)>;

class TLEPicker {
public:
    // Progress in percent (0-100); called on the worker's thread, so a user
    // interface hands it to its own thread.
    using ProgressCallback = std::function<void(int percent)>;
    // Called on the worker's thread once Completed is set; it must not
    // destroy the worker (its owner joins the thread first).
    using FinishedCallback = std::function<void()>;

    // `rows` is the worker's own copy: DefaultEnable holds the user's tick.
    // Nothing runs until Start.
    TLEPicker(TALECompileData rows, CatalogueFetcher fetch, ProgressCallback progress = {},
              FinishedCallback finished = {});
    // Asks the work to stop and joins the thread.
    ~TLEPicker();
    TLEPicker(const TLEPicker&) = delete;
    TLEPicker& operator=(const TLEPicker&) = delete;

    // Starts the thread (once).
    void Start();
    // Asks the work to stop; seen between rows, never during a transfer.
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    // Waits until the thread has ended.
    void WaitFor();

    // True once the work has ended, whatever its result.
    bool Completed() const;
    // Waits at most `timeout` for Completed.
    bool WaitCompleted(std::chrono::milliseconds timeout) const;
    // Empty after a complete download and compile; else why it failed. Read
    // it once Completed.
    std::string ErrorMessage() const;
    // The same in the interface language, for the operator.
    std::string ShownErrorMessage() const;
    // Index of the row being worked on.
    int CurrentRow() const { return current_.load(); }

    // Compiles the downloaded text and rewrites the element store (a
    // temporary file renamed over CompiledStorePath()). Throws
    // platform::ETold("Erreur de compilation : " + reason); the old store
    // is then untouched.
    static void CompileTLEFile(std::string_view downloads);
    // Refuses a downloaded catalogue that is empty (only blanks) or whose
    // last line is not whole: it must end with a line end, or be a full
    // element line 2. Throws platform::ETold("Erreur de compilation : …"
    // naming the file).
    static void CheckDownloadWhole(const std::string& file, std::string_view body);
    static constexpr std::size_t kTleLineWidth = 69;

private:
    void Execute();
    void DoProgressBar(int row);

    TALECompileData rows_;
    CatalogueFetcher fetch_;
    ProgressCallback progress_;
    FinishedCallback finished_;
    std::atomic<bool> terminated_{false};
    std::atomic<int> current_{0};
    mutable platform::TRankedMutex lock_{platform::lock_rank::TlePicker};
    mutable platform::TRankedCondition completedChanged_;
    bool completed_ = false;
    std::string errorMessage_;
    std::string shownErrorMessage_;
    std::thread thread_;
};

}  // namespace zarvik
