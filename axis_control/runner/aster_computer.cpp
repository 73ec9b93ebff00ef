/*
 * Answers requests for a minor body's place at once from the last finished computation, while one
 * worker thread computes the next. LatestPlaceRates posts a job that shares the computer and its
 * Background; the worker runs it and leaves the result there for a later call to find.
 * Background's lock is held while a job is queued, but the worker runs jobs with its own lock
 * released, so the two locks nest one way only.
 */
#include "axis_control/runner/aster_computer.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/ranked_mutex.h"

namespace zarvik {

namespace {

// One process-wide thread for the minor-body computations the timers ask for:
// they serialise on the orbit library's lock anyway. Joined at exit, after
// the computation under way.
class BackgroundWorker {
public:
    BackgroundWorker() : thread_([this] { Run(); }) {}
    ~BackgroundWorker() {
        {
            std::lock_guard g(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Post(std::function<void()> job) {
        {
            std::lock_guard g(lock_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_all();
    }

private:
    void Run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock g(lock_);
                wake_.wait(g, [&] { return stopping_ || !jobs_.empty(); });
                // Tested before the queue, so jobs still waiting at exit are dropped.
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    platform::TRankedMutex lock_{platform::lock_rank::AsterWorker};
    platform::TRankedCondition wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    // Declared last: Run uses the members above as soon as the thread starts, so they must be
    // built first.
    std::thread thread_;
};

BackgroundWorker& Worker() {
    static BackgroundWorker worker;
    return worker;
}

}  // namespace

struct TAsterComputer::Background {
    platform::TRankedMutex lock{platform::lock_rank::AsterComputer};
    bool busy = false;
    bool asked = false;
    TDateTime askedDate = 0.0;
    std::optional<TAsterPlaceRates> latest;
};

TAsterComputer::TAsterComputer() : FBackground(std::make_shared<Background>()) {}

TAsterComputer::~TAsterComputer() = default;

std::optional<TAsterPlaceRates> TAsterComputer::LatestPlaceRates(TDateTime DateUTC) {
    std::shared_ptr<TAsterComputer> self = weak_from_this().lock();
    // Here the caller waits, and an exception reaches it instead of becoming a Failure.
    if (!self) return Compute_Aster_Comet_Speed(DateUTC);
    const std::shared_ptr<Background> bg = FBackground;
    std::lock_guard g(bg->lock);
    // With 10.0 computed, asking for 10.0 again posts nothing, while 10.5 posts a job. A new date
    // asked while busy is not queued: a later call must ask again.
    if (!bg->busy && !(bg->asked && bg->askedDate == DateUTC)) {
        bg->busy = true;
        bg->asked = true;
        bg->askedDate = DateUTC;
        Worker().Post([self = std::move(self), bg, DateUTC]() mutable {
            std::optional<TAsterPlaceRates> r;
            try {
                r = self->Compute_Aster_Comet_Speed(DateUTC);
            } catch (const std::exception& e) {
                // A throw must end as a result: leaving the thread it would terminate the process.
                r = TAsterPlaceRates{};
                r->Failure = e.what();
            } catch (...) {
                r = TAsterPlaceRates{};
                r->Failure = "erreur inconnue";
            }
            {
                std::lock_guard g(bg->lock);
                bg->latest = std::move(r);
                bg->busy = false;
            }
            self.reset();  // the computer may end here, on this thread
        });
    }
    return bg->latest;
}

}  // namespace zarvik
