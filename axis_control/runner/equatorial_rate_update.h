#pragma once
// TEquatorialRateUpdate: an equatorial mount's rate update, every few seconds
// of the tracking update while the mount tracks. It composes both axes' drive
// velocities from the sidereal base, the refraction's and the pointing
// model's rates and the tracked object's, checks them, keeps them as ten-step
// sequences in the rates in use, sends each axis its next step and publishes
// the rates to the window. A rate that cannot be computed keeps the rates
// already in use.
//
// Owns: nothing that outlives an update. The rates in use (TRatesInUse)
// stay the runner's: the rate choice, the start and stop of tracking and the
// alt-azimuth update read and write them too. The axes, the place read and
// the drive fault are reached through TEquatorialRateUpdateHost.
//
// Locks: none of its own; the rates' lock (RunnerSpeed) each time alone, and
// an axis's pulse lock (tried) around its step.
#include <memory>
#include <string>

#include "axis_control/axis/speed_variable.h"
#include "axis_control/runner/rates_in_use.h"
#include "axis_control/runner/tracked_object_rate.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

class TAxisSingle;
class TAsterComputer;

// What the rate update needs of the runner, which implements it (the same
// names are the runner's own functions).
class TEquatorialRateUpdateHost {
public:
    virtual TAxisSingle* Axis(int AxisNumber) const = 0;
    virtual void RetrieveInfos_ASTRO(Tinfos_Astro_Positionner& Infos) const = 0;
    virtual bool DriveFaultPending() const = 0;
    virtual std::string AxisRecordName(int AxisNumber) const = 0;

protected:
    ~TEquatorialRateUpdateHost() = default;
};

// Both under the rates' lock: the tracked object's rate into the rates
// in use, and the rates in use to the window.
void StoreObjectRate(TSpeed_Variable& V, TSpeedvariable Kind, const TTrackedObjectRate& Rate);
void PublishSpeedVariable(const TSpeed_Variable& V, TDateTime When, TSpeedVariableInfos& Shown);

class TEquatorialRateUpdate {
public:
    // German, Southern: the mount's kind and its site south of the equator.
    TEquatorialRateUpdate(TEquatorialRateUpdateHost& Runner, TRatesInUse& Rates, TSettings Settings, bool German,
                          bool Southern)
        : FRunner(Runner), FRates(Rates), FSettings(std::move(Settings)), FGerman(German), FHemSud(Southern) {}

    // One rate update at Now; Copy gets the place it was computed for.
    void PeriodicEquatorial(TDateTime Now, Tinfos_Astro_Positionner& Copy);

private:
    struct TEquatorialRates;
    TEquatorialRates ComposeEquatorialRates(TDateTime Now, const Tinfos_Astro_Positionner& Copy);
    void CheckEquatorialRates(TEquatorialRates& Rates);
    bool StoreEquatorialRates(TDateTime Now, const TEquatorialRates& Rates);
    void PublishEquatorialRates();
    void SendTrackingStep(int AxisNumber);

    TEquatorialRateUpdateHost& FRunner;
    TRatesInUse& FRates;
    const TSettings FSettings;
    const bool FGerman, FHemSud;
};

}  // namespace zarvik
