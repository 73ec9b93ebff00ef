#pragma once
// What the Telescope objects need of the main window, and nothing more: its
// connected flag, its command thread and the few commands the panel itself
// offers. The main window implements it; tests give their own.
//
// Every operation may be called from any thread (an Alpaca request's thread
// as well as the main thread): the implementation takes what must run on the
// main thread there itself (the dispatcher's invoke). Operations that wait
// (DoConnect with WaitInitComplete, ShowSetupForm) keep serving the main
// thread's queue when they are called on it.
//
// The host also tells the server of the command thread's events that end a
// wait of the Telescope objects, by calling the Ascom* notices below from its
// event handlers.
#include <cstdint>
#include <string>

#include "foundations/records/mount_records.h"

namespace zarvik {
class TAxisThreadRunner;
}

namespace zarvik::ascom {

class ITelescopeHost {
public:
    virtual ~ITelescopeHost() = default;

    // The mount is connected (the window's own flag).
    virtual bool m_Connected() = 0;
    // The command thread, or null while there is none. The window keeps it
    // alive while a Telescope member uses it (it frees it only on the main
    // thread, after a disconnection the members see through m_Connected).
    virtual TAxisThreadRunner* AxisThreadRunner() = 0;
    // Connects the mount; with WaitInitComplete, returns once it is
    // initialised: an empty text, or the error text.
    virtual std::string DoConnect(bool WaitInitComplete) = 0;
    // A client's disconnection: stops tracking or disconnects the mount as
    // the ASCOM settings say.
    virtual void DoDisConnect_ASCOM_Client() = 0;
    // Sidereal tracking started / stopped; false when the order was refused.
    virtual bool DoTrackSideral() = 0;
    virtual bool DoStopSideral() = 0;
    // The unpark's move id in the command thread's record of move ends (0:
    // no order was given).
    virtual std::uint64_t DoUnpark() = 0;
    // Takes (hour angle in hours, declination in degrees) as the park
    // position and orders the park; its move id as DoUnpark's.
    virtual std::uint64_t ASCOM_PrfPark(double AHpark_hh, double DecPark_deg) = 0;
    // The same on an alt-azimuth mount: (azimuth, elevation in degrees).
    virtual std::uint64_t ASCOM_PrfParkAltAz(double AZpark_deg, double ELVpark_deg) = 0;
    // The panel's rate fields show a client's offset rates (arcseconds per
    // second) and are locked / unlocked again.
    virtual void EnableSpeeds(double RA_Speed_assec, double Dec_Speed_assec) = 0;
    virtual void DisableCustomSpeeds() = 0;
    virtual std::string GlobalStatusToStr(TGlobalStatus Status) = 0;
    // The general settings dialog; Internal false: front-most, not modal,
    // returns when the operator closes it.
    virtual void ShowSetupForm(bool Internal) = 0;
};

// Notices from the host's handlers of the command thread's events (main
// thread or any other): each wakes the waits of every Telescope object.
// End of a slew (OnEndSlew), end of a park
// (OnEndPark) and disconnection (OnDisConnect, OnDisConnectError) also end a
// slew started by a client (AscomSlewing := false).
void AscomSlewEnded();
// A slew the command thread refused to start (OnStartSlewError), with the
// reason when the host has one: ends a client's slew as AscomSlewEnded does.
// The refused move's own end carries its reason to the call waiting on it.
void AscomSlewRefused(const std::string& reason = {});
// End of homing (OnEndFindHome).
void AscomHomingEnded();
// The mount's disconnection, however it came (OnDisConnect, a fatal end of
// the command thread): no client counts as connected any more.
void AscomMountDisconnected();
// Any other change worth looking at again (OnUnPark, OnStartSideralTrack,
// OnStopSideralTrack, OnStopOnlimits ...).
void AscomMountChanged();

}  // namespace zarvik::ascom
