#pragma once
// The equatorial pointing model of a mount: where to point so that an apparent
// place is seen (with the rate of that correction for tracking), the place a
// mount position sees, and statistics of the correction over the sky.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "axis_control/pointing_model/pointing_terms_eq.h"
#include "foundations/records/mount_records.h"
#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank PointingModel;
}  // namespace platform::lock_rank

namespace zarvik {

struct TpointParams {
    TModelMountType Type_Model = TModelMountType::EQ_FORK_Mount;
    TParamBasePOM_EQ Params;
};

// Extremes of the correction over the sky. Positions and distances in
// radians, speeds in arcseconds per second.
struct TStatsPOM {
    double AHmaxPos = 0.0, DECmaxPos = 0.0, AHMinPos = 0.0, DECMinPos = 0.0;
    double DistMax = 0.0, DistMin = 0.0;
    double AHmaxSpd = 0.0, DECmaxSpd = 0.0, AHMinSpd = 0.0, DECMinSpd = 0.0;
    double SpeedMax = 0.0, SpeedMin = 0.0;
};

// Called from the command thread and its timers at once: every computation
// reads the coefficients under FCriticalSection_POM, and a load replaces them
// there in one step, so a correction sees either the old model or the new one.
// Until a file loads, all coefficients are 0 and the corrections give back
// (within rounding) the place they are given.
class TPointingModelRunner {
public:
    explicit TPointingModelRunner(const TpointingModelSetup& PointingModelSetup);
    ~TPointingModelRunner() = default;
    TPointingModelRunner(const TPointingModelRunner&) = delete;
    TPointingModelRunner& operator=(const TPointingModelRunner&) = delete;

    // Stops the model's log lines (statistics would otherwise log every sample).
    void DisableLog();

    // Reads a coefficient file of either layout. Raises EPointingModelFile on
    // any failure, and then the model in place before the call stays in place.
    void LoadCorrectionList(const std::string& FileName);

    // Forward correction at a date (UTC days since 1899-12-30). A result that
    // cannot be computed gives back the input place.
    void PointingModel_Correction_byDate(TDateTime DateUTC, TGermanSide SideOfPier, double Alpha_App,
                                         double Delta_App, double& Alpha_result, double& Delta_result);

    // Forward correction now with the shifts (DRA in (−π, π]), the distance
    // between the two places and the rates in arcseconds per second taken over
    // the next 600 s. On failure AlphaOut/DeltaOut get the input and the other
    // outputs keep what they held.
    void PointingModel_Correction(TGermanSide SideOfPier, double RaIn, double DecIn, double& AlphaOut,
                                  double& DeltaOut, double& DRA, double& DDEC, double& Decalage_PointingModel,
                                  double& SpeedRA_asecs, double& SpeedDEC_asecs);
    void PointingModel_Correction_Quick(TGermanSide SideOfPier, double RaIn, double DecIn, double& AlphaOut,
                                        double& DeltaOut);
    // Forward correction now for the pier side the mount will have after a
    // slew; no log line.
    void PointingModel_CorrectionSide(TGermanSide AtEndSlew, double RaIn, double DecIn, double& AlphaOut,
                                      double& DeltaOut, double& DRA, double& DDEC);

    // Inverse at a date: the apparent place seen from the mount position
    // (Alpha_App, Delta_App). When the solve does not converge the failure
    // goes to the model log and an error log and the input place comes back.
    void PointingModel_CorrectionInverse_byDate(TDateTime DateUTC, TGermanSide SideOfPier, double Alpha_App,
                                                double Delta_App, double& Alpha_result, double& Delta_result);
    void PointingModel_CorrectionInverse(TGermanSide SideOfPier, double RaIn, double DecIn, double& AlphaOut,
                                         double& DeltaOut, double& DRA, double& DDEC);
    // Inverse now for the pier side at the end of a slew; on failure the input
    // place with DRA = DDEC = 0.
    void CorrectionInverseSide(TGermanSide AtEndSlew, double RaIn, double DecIn, double& AlphaOut,
                               double& DeltaOut, double& DRA, double& DDEC);

    // 50000 random places above the horizon, kept under 80° of declination
    // and, on a German mount, on the hour-angle side the pier side sees.
    // SpeedMin stays 2π and AHMinSpd/DECMinSpd are not written. The seeded form
    // repeats its samples.
    void FindMinMaxSphere(TGermanSide SideOfPier, TStatsPOM& StatsPOM);
    void FindMinMaxSphere(TGermanSide SideOfPier, TStatsPOM& StatsPOM, std::uint32_t Seed);

    TpointParams PointParams() const;

private:
    struct TInverseOutcome {
        bool Ok = false;
        int Iterations = 0;
        double Alpha = 0.0, Delta = 0.0;
    };

    bool FlipsThroughPole(TGermanSide Side) const;
    bool ForwardAt(const TParamBasePOM_EQ& p, TDateTime DateUTC, TGermanSide Side, double Alpha, double Delta,
                   double& AlphaOut, double& DeltaOut) const;
    TInverseOutcome InverseAt(TDateTime DateUTC, TGermanSide Side, double Alpha, double Delta) const;
    void ReportInverseFailure(double Alpha, double Delta, int Iterations);
    void ModelLog(const std::string& Text);

    TpointingModelSetup FpointingModelSetup;
    TpointParams FpointParams;
    bool FIsGermanMount = false;
    mutable platform::TRankedMutex FCriticalSection_POM{platform::lock_rank::PointingModel};
    std::atomic<bool> FEnableLog{true};
};

}  // namespace zarvik
