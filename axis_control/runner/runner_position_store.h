#pragma once
// TPositionStore: the mount's last known position and its reference go to the
// settings store on a writer thread of its own, in one transaction: a status
// tick only hands over its copy (the newest replaces one not yet written), as
// a store rewrites the settings file, which costs far more than reading both
// drives. Stopping writes what waits; afterwards a store is written at once
// on the caller's thread.
//
// Owns, under FLock (rank RunnerStore): the copy waiting, whether it has
// stopped, and the writer thread. Nothing is taken under FLock; the write
// itself runs with it let go.
#include <optional>
#include <thread>

#include "foundations/records/mount_records.h"
#include "platform/ranked_mutex.h"

namespace zarvik {

struct TStoredPosition {
    TAxisInfosData Axis1, Axis2;
    Tinfos_Astro_Positionner Astro;
    TReferenceAstro_Pos Ref;
};

class TPositionStore {
public:
    // MountType: the connection's (the reference is stored by it).
    explicit TPositionStore(TMountType MountType) : FMountType(MountType) {}
    ~TPositionStore() { Stop(); }
    TPositionStore(const TPositionStore&) = delete;
    TPositionStore& operator=(const TPositionStore&) = delete;

    void Store(const TStoredPosition& Position);
    // Writes what waits and ends the writer thread (any thread but the
    // writer's own, which it leaves running to its end).
    void Stop();

private:
    void Write(const TStoredPosition& Position);

    const TMountType FMountType;
    platform::TRankedMutex FLock{platform::lock_rank::RunnerStore};
    platform::TRankedCondition FWake;
    std::optional<TStoredPosition> FPending;
    bool FStopped = false;
    std::thread FThread;
};

}  // namespace zarvik
