#pragma once
// Shared pieces of the dialog and camera panel tests: a stand-in command
// thread, the camera SDK stand-in, a fixed clock and the review pictures.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundations/astro/astro_computations.h"
#include "moving_targets/qt/widgets/pass_wait_runner.h"
#include "platform/clock.h"
#include "platform/user_prompt.h"
#include "simulators/camera/fake_asi_control.h"

namespace zarvik::test {

inline const std::string kFakeSdk = ZARVIK_FAKE_ASI_LIBRARY;

inline fake_asi::Control& FakeControl(const std::string& path = kFakeSdk) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) throw std::runtime_error(dlerror());
    using Entry = fake_asi::Control* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(h, fake_asi::FakeAsiControlEntryName));
    if (!entry) throw std::runtime_error("no set-up entry");
    return *entry();
}

// The command thread as the dialog sees it: a scripted snapshot and the
// gains it was given.
class FakePassRunner : public TPassWaitRunner {
public:
    void RetrieveInfos_ASTRO(Tinfos_Astro_Positionner& Infos) const override {
        ++snapshots;
        Infos = snapshot;
    }
    void UpdatePIDTrajSatellites(double P, double I, double D) override {
        gains.push_back({P, I, D});
        std::lock_guard lock(ProcessRecordsLock());
        SatellitePID = {P, I, D};
        PublishRecords();
    }
    TPassEnd PassEnd() override { return end; }
    Tinfos_Astro_Positionner snapshot;
    TPassEnd end;  // Unknown: the stand-in does not tell
    mutable int snapshots = 0;
    std::vector<TPIDStd> gains;
};

// A settable UTC clock for the whole program.
class FixedClock {
public:
    explicit FixedClock(TDateTime start) : now_(start), scope_([this] { return Point(); }) {}
    void Set(TDateTime t) { now_ = t; }
    void AdvanceSeconds(double s) { now_ += s / 86400.0; }
    TDateTime Now() const { return now_; }

private:
    platform::UtcTimePoint Point() const {
        // TDateTime counts days from 1899-12-30; the Unix epoch is day 25569.
        const double secs = (now_ - 25569.0) * 86400.0;
        return platform::UtcTimePoint(std::chrono::nanoseconds(static_cast<long long>(std::llround(secs * 1e9))));
    }
    TDateTime now_;
    platform::ScopedUtcSource scope_;
};

// Saves a picture of a widget for a person to look at.
inline void SaveReviewPicture(QWidget& w, const QString& name) {
    QDir().mkpath(QStringLiteral(ZARVIK_REVIEW_PICTURES));
    w.grab().save(QStringLiteral(ZARVIK_REVIEW_PICTURES) + QLatin1Char('/') + name + QStringLiteral(".png"));
}



}  // namespace zarvik::test
