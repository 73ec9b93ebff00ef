/*
 * Declares the abstract class that a telescope driver derives from. Its pure virtual members match
 * the rows of kTelescopeMembers in type_library.cpp one for one, so AbortSlew has slot 7, after
 * IDispatch's own, and Get_SupportedActions has slot 98. A late-bound request arrives at Call as a
 * MemberInfo row with a span of Variants, and BeforeMember is where a derived class can refuse it.
 * Adding, moving or removing a member here needs the same change in that table, or the slot
 * numbers no longer fit the members.
 */
#pragma once
// The Telescope class's interface: one virtual member per slot of the type
// library's ITelescope, in slot order (property reads Get_, writes Set_), and
// the late-bound path onto them, so both paths end in the same members.
//
// Every object of the class counts in AscomClientCount from its construction
// to its destruction.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ascom_server/dispatch.h"

namespace zarvik::ascom {

// Live Telescope objects of the process (the main window shows it).
extern std::atomic<std::uint16_t> AscomClientCount;

// The members a client may call while it is not connected: the connection
// itself and the driver's description.
bool MemberServedWhileDisconnected(std::string_view name);

// The C++ types mirror the table's type codes: Enumeration and Integer both become std::int32_t,
// Date becomes double, Interface becomes a shared_ptr to a DispatchObject and None becomes void. A
// derived class stays abstract until all 92 pure members are overridden.
class ITelescope : public DispatchObject {
public:
    ITelescope();
    // Overrides a virtual base destructor, so an object released through a pointer to
    // DispatchObject still runs this one.
    ~ITelescope() override;

    virtual void AbortSlew() = 0;
    virtual std::shared_ptr<DispatchObject> AxisRates(std::int32_t Axis) = 0;
    virtual Variant CanMoveAxis(std::int32_t Axe) = 0;
    virtual void CommandBlind() = 0;
    virtual void CommandBool() = 0;
    virtual void CommandString() = 0;
    // The table declares the result as a PierSide, where 0 is pierEast and 1 is pierWest.
    virtual std::int32_t DestinationSideOfPier(double AD, double DEC) = 0;
    virtual void FindHome() = 0;
    virtual void MoveAxis(std::int32_t Axe, double Rate) = 0;
    virtual void Park() = 0;
    // Direction carries a GuideDirections value, for example 2 for guideEast; as a plain
    // std::int32_t, the signature itself does not keep other numbers out.
    virtual void PulseGuide(std::int32_t Direction, std::int32_t Duration) = 0;
    virtual void SetPark() = 0;
    virtual void SetupDialog() = 0;
    virtual void SlewToAltAz() = 0;
    virtual void SlewToAltAzAsync() = 0;
    virtual void SlewToCoordinates(double RightAscension, double Declination) = 0;
    virtual void SlewToCoordinatesAsync(double RightAscension, double Declination) = 0;
    virtual void SlewToTarget() = 0;
    virtual void SlewToTargetAsync() = 0;
    virtual void SyncToAltAz() = 0;
    virtual void SyncToCoordinates(double RightAscension, double Declination) = 0;
    virtual void SyncToTarget() = 0;
    virtual void Unpark() = 0;
    virtual std::int32_t Get_AlignmentMode() = 0;
    virtual double Get_Altitude() = 0;
    virtual double Get_ApertureArea() = 0;
    virtual double Get_ApertureDiameter() = 0;
    virtual bool Get_AtHome() = 0;
    virtual bool Get_AtPark() = 0;
    virtual double Get_Azimuth() = 0;
    virtual bool Get_CanFindHome() = 0;
    virtual bool Get_CanPark() = 0;
    virtual bool Get_CanPulseGuide() = 0;
    virtual bool Get_CanSetDeclinationRate() = 0;
    virtual bool Get_CanSetGuideRates() = 0;
    virtual bool Get_CanSetPark() = 0;
    virtual bool Get_CanSetPierSide() = 0;
    virtual bool Get_CanSetRightAscensionRate() = 0;
    virtual bool Get_CanSetTracking() = 0;
    virtual bool Get_CanSlew() = 0;
    virtual bool Get_CanSlewAltAz() = 0;
    virtual bool Get_CanSlewAltAzAsync() = 0;
    virtual bool Get_CanSlewAsync() = 0;
    virtual bool Get_CanSync() = 0;
    virtual bool Get_CanSyncAltAz() = 0;
    virtual bool Get_CanUnpark() = 0;
    virtual double Get_Declination() = 0;
    virtual double Get_DeclinationRate() = 0;
    virtual void Set_DeclinationRate(double Value) = 0;
    virtual std::string Get_Description() = 0;
    virtual bool Get_DoesRefraction() = 0;
    virtual void Set_DoesRefraction(bool Value) = 0;
    virtual std::string Get_DriverInfo() = 0;
    virtual std::string Get_DriverVersion() = 0;
    virtual std::int32_t Get_EquatorialSystem() = 0;
    virtual double Get_FocalLength() = 0;
    virtual double Get_GuideRateDeclination() = 0;
    virtual void Set_GuideRateDeclination(double Value) = 0;
    virtual double Get_GuideRateRightAscension() = 0;
    virtual void Set_GuideRateRightAscension(double Value) = 0;
    virtual std::int32_t Get_InterfaceVersion() = 0;
    virtual bool Get_IsPulseGuiding() = 0;
    virtual std::string Get_Name() = 0;
    virtual double Get_RightAscension() = 0;
    virtual double Get_RightAscensionRate() = 0;
    virtual void Set_RightAscensionRate(double Value) = 0;
    virtual std::int32_t Get_SideOfPier() = 0;
    virtual void Set_SideOfPier(std::int32_t Value) = 0;
    virtual double Get_SiderealTime() = 0;
    virtual double Get_SiteElevation() = 0;
    virtual void Set_SiteElevation(double Value) = 0;
    virtual double Get_SiteLatitude() = 0;
    virtual void Set_SiteLatitude(double Value) = 0;
    virtual double Get_SiteLongitude() = 0;
    virtual void Set_SiteLongitude(double Value) = 0;
    virtual bool Get_Slewing() = 0;
    virtual std::int32_t Get_SlewSettleTime() = 0;
    virtual void Set_SlewSettleTime(std::int32_t Value) = 0;
    virtual double Get_TargetDeclination() = 0;
    virtual void Set_TargetDeclination(double Value) = 0;
    virtual double Get_TargetRightAscension() = 0;
    virtual void Set_TargetRightAscension(double Value) = 0;
    virtual bool Get_Tracking() = 0;
    virtual void Set_Tracking(bool Value) = 0;
    virtual std::int32_t Get_TrackingRate() = 0;
    virtual void Set_TrackingRate(std::int32_t Value) = 0;
    virtual std::shared_ptr<DispatchObject> Get_TrackingRates() = 0;
    // An automation date held in a plain double, so 2.5 stands for noon on 1 January 1900.
    virtual double Get_UTCDate() = 0;
    virtual void Set_UTCDate(double Value) = 0;
    virtual bool Get_Connected() = 0;
    virtual void Set_Connected(bool Value) = 0;
    // Last in slot order, though its DISPID jumps from 77 to 201; a member placed before it would
    // shift its slot.
    virtual Variant Get_SupportedActions() = 0;

protected:
    // Final, so a derived class changes what a member does by overriding that member and adds
    // checks through BeforeMember, but cannot replace the late-bound dispatch.
    Variant Call(const MemberInfo& member, std::span<const Variant> args) final;
    // Runs before every member; refuses a call by throwing (nothing by default).
    virtual void BeforeMember(const MemberInfo& member) { (void)member; }
};

}  // namespace zarvik::ascom
