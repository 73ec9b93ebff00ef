#pragma once
// What the pass wait dialog asks of the command thread, so the dialog can be
// driven by a stand-in as well as by the real runner.
#include <cstdint>
#include <string>

#include "foundations/records/mount_records.h"

namespace zarvik {

class TAxisThreadRunner;

// How the pass ended, as the command thread's satellite loop ended it.
struct TPassEnd {
    enum TKind : std::uint8_t {
        Unknown,      // the command thread does not say: the pass's end date completes it
        Running,      // waiting for the pass or following it
        Completed,    // followed to its last sample
        Interrupted,  // ended early by the loop or a drive fault; Why says why
        Abandoned,    // the mount was taken from it (a park, a stop, a cancel, another move)
    };
    // What took the mount from an abandoned pass.
    enum TTakenBy : std::uint8_t {
        TakenByUnknown,
        TakenByPark,  // a park, the panel's or a client's
        TakenByStop,  // a client's AbortSlew (the window's STOP is behind the modal dialog)
        TakenBySlew,  // another slew
    };
    TKind Kind = Unknown;
    std::string Why;  // in the interface language
    TTakenBy TakenBy = TakenByUnknown;
};

class TPassWaitRunner {
public:
    virtual ~TPassWaitRunner() = default;
    // A copy of the mount's sky snapshot (any time, main thread).
    virtual void RetrieveInfos_ASTRO(Tinfos_Astro_Positionner& Infos) const = 0;
    // New gains of the satellite loop, taking effect from its next tick.
    virtual void UpdatePIDTrajSatellites(double P, double I, double D) = 0;
    // The camera offsets record the command thread reads, or null.
    virtual TTrackSatCamera* TrackSatCamera() { return nullptr; }
    // How the pass stands (main thread).
    virtual TPassEnd PassEnd() { return {}; }
};

// The dialog's view of the program's command thread.
class TAxisThreadRunnerPassWait : public TPassWaitRunner {
public:
    explicit TAxisThreadRunnerPassWait(TAxisThreadRunner& runner) : runner_(runner) {}
    void RetrieveInfos_ASTRO(Tinfos_Astro_Positionner& Infos) const override;
    // The satellite loop reads SatellitePID under the process records' lock,
    // so the gains are rewritten under it.
    void UpdatePIDTrajSatellites(double P, double I, double D) override;
    TTrackSatCamera* TrackSatCamera() override;
    TPassEnd PassEnd() override;

private:
    TAxisThreadRunner& runner_;
};

// The switch the satellite loop reads to use the camera offsets or not; read
// and written under the process records' lock, since the command thread
// reads it while the dialog changes it.
bool VideoTrackEnabled();
void SetVideoTrackEnabled(bool on);

}  // namespace zarvik
