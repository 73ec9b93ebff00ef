#pragma once
// TAltazCorrection: the PID correction that keeps an alt-azimuth mount on the
// target it has locked, one step of the runner's tracking update, and what
// that update remembers of the places the axes could not follow.
//
// Owns:
//   - the PID's sums and last errors: written by the tracking update's thread
//     only (CorrectTracking, ZeroSums), no lock;
//   - whether the mount is behind a place beyond its axes' reach, whether a
//     lost target was told, whether the azimuth rate is held at its axis's top
//     speed: atomics, any thread;
//   - FGainsLock (rank RunnerPidAltaz): the gains are the process-wide
//     settings' (AltazTrackSetup), written under it and then
//     ProcessRecordsLock() and published; read from the published settings.
//     Nothing else is taken under it; the runner calls in holding none of its
//     locks above that rank.
// The site is the runner's, copied at its creation. The mount's state stays
// the runner's: this class neither reads it nor changes it.
#include <atomic>

#include "foundations/records/mount_records.h"
#include "platform/ranked_mutex.h"

namespace zarvik {

// The PID's memory between two tracking updates (arcseconds).
struct TAltazPidSums {
    double AZ = 0.0, ELV = 0.0;
    double PrevErrAZ = 0.0, PrevErrELV = 0.0;
};

class TAltazCorrection {
public:
    TAltazCorrection(double Latitude_Rad, double Longitude_Rad)
        : FLatitude_Rad(Latitude_Rad), FLongitude_Rad(Longitude_Rad) {}

    // The gains of both axes (any thread).
    void SetGains(float P_Az, float I_Az, float D_Az, float P_ELV, float I_ELV, float D_ELV);
    void Gains(float& P_Az, float& I_Az, float& D_Az, float& P_ELV, float& I_ELV, float& D_ELV) const;

    // Corrects the rates AZSpeedArsec_sec and ELVSpeedArsec_sec (arcseconds
    // per second) towards the target (apparent RA/Dec, radians) from where
    // the mount stands, at DateUTC, with the PID memory Sums; the errors
    // (arcseconds, mount minus target) and each term of both corrections come
    // out. Never raises: false with its outputs cleared when it cannot
    // correct; false with the sums cleared when the mount stands 600" or
    // more from the target on the sky, unless CatchingUp (behind a place
    // whose rates were beyond the axes' reach: the target is never given up,
    // and the sums are held). Past the zenith the errors and rates are the
    // elevation axis's (its angle grows as the elevation falls).
    bool Correct(TDateTime DateUTC, double CurrRA, double CurrDEC, double TargetRA, double TargetDEC,
                 TAltazPidSums& Sums, double& ErrAZarcsec, double& ErrELVarcsec, double& AZSpeedArsec_sec,
                 double& ELVSpeedArsec_sec, TContribsPID& AZContribs, TContribsPID& ELVContribs,
                 bool PastTheZenith = false, bool CatchingUp = false) const;
    // The tracking update's correction, on the sums kept here and catching
    // up while the mount is behind (the tracking update's thread).
    bool CorrectTracking(TDateTime DateUTC, double CurrRA, double CurrDEC, double TargetRA, double TargetDEC,
                         double& ErrAZarcsec, double& ErrELVarcsec, double& AZSpeedArsec_sec,
                         double& ELVSpeedArsec_sec, TContribsPID& AZContribs, TContribsPID& ELVContribs,
                         bool PastTheZenith) {
        return Correct(DateUTC, CurrRA, CurrDEC, TargetRA, TargetDEC, FSums, ErrAZarcsec, ErrELVarcsec,
                       AZSpeedArsec_sec, ELVSpeedArsec_sec, AZContribs, ELVContribs, PastTheZenith, Behind());
    }
    // Forgets the sums (the tracking update's thread: no target, or no tracking).
    void ZeroSums() { FSums = {}; }

    // The place needed a rate beyond an axis's top speed: the mount is behind
    // it until it stands within 600" of it again. SetBehind answers what it was.
    bool Behind() const { return FBehind.load(); }
    bool SetBehind(bool Behind) { return FBehind.exchange(Behind); }
    // A lost target was told (once, until the correction holds again or a
    // new target is locked).
    bool TargetLostTold() const { return FTargetLostTold.load(); }
    void SetTargetLostTold(bool Told) { FTargetLostTold = Told; }
    // The azimuth rate is held at its axis's top speed; true when that changed.
    bool SetAzimuthRateHeld(bool Held) { return FRateHeld.exchange(Held) != Held; }

private:
    const double FLatitude_Rad, FLongitude_Rad;
    mutable platform::TRankedMutex FGainsLock{platform::lock_rank::RunnerPidAltaz};
    TAltazPidSums FSums;
    std::atomic<bool> FBehind{false}, FTargetLostTold{false}, FRateHeld{false};
};

}  // namespace zarvik
