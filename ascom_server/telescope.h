#pragma once
// TTelescope: the object behind the Telescope class. Every client gets its
// own; all of them share the main window (through its host interface) and its
// command thread.
//
// Units at the interface: right ascension and hour angle in hours;
// declination, altitude, azimuth and site in degrees (longitude east
// positive); offset rates in arcseconds per second; guide rates in degrees per
// second. The command thread works in radians (west-positive longitude) and
// arcseconds per second.
//
// Refusals are 0x80040401 with a French text and, for the network form, the
// error number of their reason (AlpacaError below). Members that wait for the
// mount or command the drives open the device gate meanwhile (WaitingMember),
// so the other clients' calls go on; the waits serve the main thread's queue
// when they run on it, and end on their own move's recorded end (the host's
// Ascom* notices wake them) or their time limit.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "ascom_server/telescope_host.h"
#include "ascom_server/telescope_interface.h"
#include "axis_control/runner/move_end.h"
#include "foundations/records/mount_records.h"

namespace zarvik {
class TAxisThreadRunner;
}

namespace zarvik::ascom {

// True while a slew started through this server has not ended; shared by all
// Telescope objects, cleared by the host's AscomSlewEnded.
extern std::atomic<bool> AscomSlewing;

// Error numbers of the network form, by reason of refusal.
namespace AlpacaError {
inline constexpr int NotImplemented = 0x400;
inline constexpr int InvalidValue = 0x401;
inline constexpr int ValueNotSet = 0x402;
inline constexpr int NotConnected = 0x407;
inline constexpr int Parked = 0x408;
inline constexpr int InvalidOperation = 0x40B;
inline constexpr int Unspecified = 0x4FF;
}  // namespace AlpacaError

// The platform's "not implemented" error of a driver.
inline constexpr HResult AscomNotImplemented = 0x80040400;

// Unit's own axis state of the status record.
enum TAscomAxisState : std::uint8_t { AxisFree, AxisStop, AxisSlewing, AxisTracking };

struct TStatusTelescope {
    double RightAscension = 0.0;  // radians
    double Declination = 0.0;     // radians
    bool IsParked = false;
    TGermanSide SideOfPier = EastSideOfPier;
    std::int32_t AscomDriveSpeed = 0;
    TAscomAxisState AxeRA_AzStatus = AxisFree, AxeDEC_ElvStatus = AxisFree;
    double AxeRA_AzSpeed = 0.0, AxeDEC_ElvSpeed = 0.0;
};

// "#ASCOM " lines of the event log at levels 3 and 4.
void LogAscom(const std::string& text);
void LogAscomDetail(const std::string& text);

// Hour angle of a park position from sidereal time and right ascension
// (hours), brought within [-12, 12].
double ParkHourAngle(double SiderealTime_hh, double RightAscension_hh);

class TTelescope final : public ITelescope {
public:
    // Time limits of the waits (tests shorten them).
    struct TWaitLimits {
        std::chrono::milliseconds Slew{600'000};    // synchronous slews, unpark, find home
        std::chrono::milliseconds Park{300'000};    // a slew under way before a park
        std::chrono::milliseconds Tracking{5'000};  // Tracking put
        std::chrono::milliseconds Connect{600'000};
        // An asynchronous slew until the command thread takes or refuses it.
        std::chrono::milliseconds SlewTaken{2'000};
        // Then, one not set out still waits on a drive: that drive's exchange
        // ends by its send and receive time-outs (2 s each) at the latest.
        std::chrono::milliseconds SlewTakenDrive{4'000};
        // AbortSlew's answer, while the stop goes on by itself if need be.
        std::chrono::milliseconds AbortAnswer{800};
    };
    // The longest pulse PulseGuide takes (milliseconds).
    static constexpr std::int32_t MaxPulseMs = 30'000;
    // A snapshot older than this is not a position.
    static constexpr double SnapshotMaxAgeSec = 30.0;

    explicit TTelescope(ITelescopeHost& host);
    TTelescope(ITelescopeHost& host, TWaitLimits limits);
    ~TTelescope() override;

    bool IsTrackingState();
    bool IsParkedState();
    void CheckNotParked();
    // A mount kept stopped on a drive fault (the restart declined) refuses
    // every move at once, naming the axis.
    void CheckNotKeptStopped(const char* member);

    // Whether this object has set Connected to True and not yet to False,
    // within the mount's present connection.
    bool ClientConnected() const;
    bool HoldsConnection() const override { return ClientConnected(); }
    bool ConnectionWaits() const override { return !host_.m_Connected(); }
    // How many Telescope objects are connected that way.
    static int ConnectedClients();

    // A client silent for the server's bound leaves no axis turning by its
    // MoveAxis.
    void ClientFellSilent() override;

    void AbortSlew() override;
    std::shared_ptr<DispatchObject> AxisRates(std::int32_t Axis) override;
    Variant CanMoveAxis(std::int32_t Axe) override;
    void CommandBlind() override;
    void CommandBool() override;
    void CommandString() override;
    std::int32_t DestinationSideOfPier(double AD, double DEC) override;
    void FindHome() override;
    void MoveAxis(std::int32_t Axe, double Rate) override;
    void Park() override;
    void PulseGuide(std::int32_t Direction, std::int32_t Duration) override;
    void SetPark() override;
    void SetupDialog() override;
    void SlewToAltAz() override;
    void SlewToAltAzAsync() override;
    void SlewToCoordinates(double RightAscension, double Declination) override;
    void SlewToCoordinatesAsync(double RightAscension, double Declination) override;
    void SlewToTarget() override;
    void SlewToTargetAsync() override;
    void SyncToAltAz() override;
    void SyncToCoordinates(double RightAscension, double Declination) override;
    void SyncToTarget() override;
    void Unpark() override;
    std::int32_t Get_AlignmentMode() override;
    double Get_Altitude() override;
    double Get_ApertureArea() override;
    double Get_ApertureDiameter() override;
    bool Get_AtHome() override;
    bool Get_AtPark() override;
    double Get_Azimuth() override;
    bool Get_CanFindHome() override;
    bool Get_CanPark() override { return true; }
    bool Get_CanPulseGuide() override { return true; }
    bool Get_CanSetDeclinationRate() override { return true; }
    bool Get_CanSetGuideRates() override { return true; }
    bool Get_CanSetPark() override { return true; }
    bool Get_CanSetPierSide() override { return false; }
    bool Get_CanSetRightAscensionRate() override { return true; }
    bool Get_CanSetTracking() override { return true; }
    bool Get_CanSlew() override { return true; }
    bool Get_CanSlewAltAz() override { return false; }
    bool Get_CanSlewAltAzAsync() override { return false; }
    bool Get_CanSlewAsync() override { return true; }
    bool Get_CanSync() override { return true; }
    bool Get_CanSyncAltAz() override { return false; }
    bool Get_CanUnpark() override { return true; }
    double Get_Declination() override;
    double Get_DeclinationRate() override;
    void Set_DeclinationRate(double Value) override;
    std::string Get_Description() override { return "This is the Zarvik Ascom driver"; }
    bool Get_DoesRefraction() override { return true; }
    void Set_DoesRefraction(bool Value) override;
    std::string Get_DriverInfo() override { return "Zarvik Ascom driver"; }
    std::string Get_DriverVersion() override { return "1.0"; }
    std::int32_t Get_EquatorialSystem() override { return 1; }
    double Get_FocalLength() override;
    double Get_GuideRateDeclination() override;
    void Set_GuideRateDeclination(double Value) override;
    double Get_GuideRateRightAscension() override;
    void Set_GuideRateRightAscension(double Value) override;
    std::int32_t Get_InterfaceVersion() override { return 2; }
    bool Get_IsPulseGuiding() override;
    std::string Get_Name() override { return "Zarvik_ASTRO"; }
    double Get_RightAscension() override;
    double Get_RightAscensionRate() override;
    void Set_RightAscensionRate(double Value) override;
    std::int32_t Get_SideOfPier() override;
    void Set_SideOfPier(std::int32_t Value) override;
    double Get_SiderealTime() override;
    double Get_SiteElevation() override;
    void Set_SiteElevation(double Value) override;
    double Get_SiteLatitude() override;
    void Set_SiteLatitude(double Value) override;
    double Get_SiteLongitude() override;
    void Set_SiteLongitude(double Value) override;
    bool Get_Slewing() override;
    std::int32_t Get_SlewSettleTime() override { return 1; }
    void Set_SlewSettleTime(std::int32_t Value) override;
    double Get_TargetDeclination() override;
    void Set_TargetDeclination(double Value) override;
    double Get_TargetRightAscension() override;
    void Set_TargetRightAscension(double Value) override;
    bool Get_Tracking() override;
    void Set_Tracking(bool Value) override;
    std::int32_t Get_TrackingRate() override;
    void Set_TrackingRate(std::int32_t Value) override;
    std::shared_ptr<DispatchObject> Get_TrackingRates() override;
    double Get_UTCDate() override;
    void Set_UTCDate(double Value) override;
    bool Get_Connected() override;
    void Set_Connected(bool Value) override;
    Variant Get_SupportedActions() override;

protected:
    // A client that set Connected to False gets NotConnected from every member
    // but the connection and the driver's description.
    void BeforeMember(const MemberInfo& member) override;

private:
    // The command thread, or a refusal (no mount) when there is none.
    TAxisThreadRunner& Runner(const char* member);
    // A fresh sky snapshot of the command thread, or a refusal.
    Tinfos_Astro_Positionner FreshAstro(const char* member, const std::string& notConnectedText);
    void CheckTracking(const std::string& text);
    // Refuses a client's slew that may not be ordered now: see its definition.
    void CheckSlewTurn(const char* member);
    // Refuses a slew to the target that the command thread's planning would refuse.
    void CheckSlewDestination(const char* member);
    // Orders the slew to the target; its move id.
    std::uint64_t StartAscomSlew();
    std::uint64_t StartTargetSlew();
    void SetTargetCoordinates(double RightAscension, double Declination);
    // The wait of a synchronous slew; answers from the move's end.
    void WaitEndOfSlew(const char* member, std::uint64_t moveId);
    // The wait of an asynchronous slew until the command thread has taken its
    // order (its drives set out) or refused it (bounded by SlewTaken); a
    // refusal, or the mount lost, is its error.
    void AwaitSlewTaken(const char* member, std::uint64_t moveId);
    // Waits, gate open, while a slew or a park is under way before this
    // client's park, until a client's park is ordered beyond the
    // `parksSeen` first (which this one then joins); refuses as stopped when
    // a stop comes meanwhile (an AbortSlew, the panel's stop, a brake, the
    // mount's disconnection), when this client sets Connected to False or
    // when its connection closes.
    void AwaitParkTurn(std::uint64_t parksSeen);
    // A synchronous slew that has ended is answered as arrived only with the
    // mount read within kSlewArrivalArcsec of its target; otherwise the
    // client gets an error naming the distance.
    void CheckSlewArrived(const char* member);
    // Waits, gate open, for the recorded end of that move (`otherwiseEnded`
    // for a move without a record) or the limit, then returns if it arrived
    // and refuses with its reason if not: stopped, refused, timed out or
    // mount lost.
    void WaitMove(const char* member, TAxisThreadRunner* runner, std::uint64_t moveId,
                  const std::function<bool()>& otherwiseEnded, std::chrono::milliseconds limit);
    // Returns for a move that arrived (or has no end recorded); refuses with
    // the reason otherwise.
    static void AnswerMoveEnd(const char* member, const TMoveEnd& end);
    void ApplyOffsetRates();
    // This object's rate fields from the mount's rates in force (left as they
    // are without a command thread).
    void ReadMountRates();
    // Waits, gate open, until `done` holds; false at the limit.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    // Mount states that count as moving for Slewing.
    bool MountMoving();
    // A slew or a park under way (or a stopped one slowing down), which a
    // client's park waits behind.
    bool SlewOrParkUnderWay();
    // A slew or a park truly under way: a client's slew not ended, or the
    // mount in a slew's or a park's state with its move not ended (not one a
    // stop has ended, whose axes only slow down); what a slew is refused
    // behind.
    bool MoveUnderWay();
    // A client's slew ends its own MoveAxis first, and any other client's,
    // and lets the axes slow down, from the hand's speed as from a stopped
    // move's: it is planned from where they then stand.
    void EndOwnMoveAxisBeforeMove();
    // A client's slew is under way: started and its end not recorded yet.
    bool ClientSlewUnderWay();
    TGlobalStatus Status();

    ITelescopeHost& host_;
    const TWaitLimits limits_;

    // Fields of one object; the waits read none of them.
    double fTargetDeclination = -100.0;
    double fTargetRightAscension = -100.0;
    double fLongitude = 0.0;
    double fLatitude = 0.0;
    double fElevation = 0.0;
    bool IsParkCoordinatesSet = false;
    double fParkAH_hh = 0.0;
    double fParkDelta_deg = 0.0;
    // An alt-azimuth mount parks on the ground's frame: its park place is an
    // azimuth and an elevation, not an hour angle and a declination.
    double fParkAZ_deg = 0.0;
    double fParkELV_deg = 0.0;
    double fAzimuth = 0.0;
    TStatusTelescope fStatusTelescope;
    std::atomic<bool> fPrvState_GetSlewing{false};
    double fRA_OffsetRate = 0.0;
    double fDEC_OffsetRate = 0.0;
    std::int32_t fTypeSpeed = 0;
    bool fClientConnected = false;
    // The mount's connection the client connected in (see ClientConnected).
    std::uint64_t fClientConnection = 0;
    void CountClientIn();
    // Whether it was counted.
    bool CountClientOut();
    // Connected=False calls of this client (a waiting park ends on one).
    std::atomic<std::uint64_t> fDisconnectCalls{0};
    // Connected was set to False by this client (and not to True since).
    bool fClientReleased = false;
    // The axes (0, 1) this client has set turning by MoveAxis.
    std::atomic<bool> fMovingAxis[2] = {false, false};
    // Ends this client's MoveAxis, and with EveryClient every client's;
    // whether an axis was turning for it.
    bool EndMoveAxis(bool EveryClient);
};

}  // namespace zarvik::ascom
