/*
 * Turns a late-bound call on the telescope object into a call of the matching C++ member. Call
 * first lets BeforeMember refuse, then finds the member by its slot in the type description,
 * converts the arguments and wraps the result in a Variant. The constructor and destructor keep a
 * process-wide count of the telescope objects alive. A separate name test tells which members stay
 * usable for a client that is not connected.
 */
#include "ascom_server/telescope_interface.h"

namespace zarvik::ascom {

// Counts objects, not connections: an object that exists but has not set Connected to True is
// included. It is atomic because objects may be created and released on different threads.
std::atomic<std::uint16_t> AscomClientCount{0};

// The count rises only once the DispatchObject base is built, so a failure there leaves it
// unchanged.
ITelescope::ITelescope() : DispatchObject(ITelescopeInfo, ClassOf(ClassIndex::Telescope).ProgId) {
    AscomClientCount.fetch_add(1);
}

// Runs after the derived class's destructor, so an object still counts while its derived part is
// being torn down. It also runs when a derived constructor throws, which keeps the count balanced.
ITelescope::~ITelescope() { AscomClientCount.fetch_sub(1); }

// Matches on the name alone, so reading and writing a property get the same answer.
bool MemberServedWhileDisconnected(std::string_view name) {
    // Connected has to be in this list: without it, a client that had set it to False could not
    // set it back to True.
    for (std::string_view allowed : {"Connected", "Description", "DriverInfo", "DriverVersion", "InterfaceVersion",
                                     "Name", "SupportedActions", "SetupDialog"})
        if (SameName(name, allowed)) return true;
    return false;
}

// The caller must supply as many arguments as the member takes, in the order of its C++
// parameters, because they are read here by position. Members without a result return an empty
// Variant.
Variant ITelescope::Call(const MemberInfo& member, std::span<const Variant> args) {
    // Comes before any argument is converted, so when it throws, the member itself has not run.
    BeforeMember(member);
    // The slot after IDispatch's seven picks the member, so a DISPID shared by
    // a read and a write lands on the right one.
    switch (SlotOf(TypeInfo(), member) - DispatchSlotCount) {
    // Case numbers follow the slot order of the type description: slot 7 gives 7 - 7 = 0, and slot
    // 14 gives 7, FindHome. Inserting or moving a member there shifts every later case, so both
    // must change together.
    case 0: AbortSlew(); return {};
    case 1: return Variant::Object(AxisRates(args[0].ToInt32()));
    case 2: return Variant(CanMoveAxis(args[0].ToInt32()));
    case 3: CommandBlind(); return {};
    case 4: CommandBool(); return {};
    case 5: CommandString(); return {};
    case 6: return Variant(DestinationSideOfPier(args[0].ToDouble(), args[1].ToDouble()));
    case 7: FindHome(); return {};
    case 8: MoveAxis(args[0].ToInt32(), args[1].ToDouble()); return {};
    case 9: Park(); return {};
    case 10: PulseGuide(args[0].ToInt32(), args[1].ToInt32()); return {};
    case 11: SetPark(); return {};
    case 12: SetupDialog(); return {};
    case 13: SlewToAltAz(); return {};
    case 14: SlewToAltAzAsync(); return {};
    case 15: SlewToCoordinates(args[0].ToDouble(), args[1].ToDouble()); return {};
    case 16: SlewToCoordinatesAsync(args[0].ToDouble(), args[1].ToDouble()); return {};
    case 17: SlewToTarget(); return {};
    case 18: SlewToTargetAsync(); return {};
    case 19: SyncToAltAz(); return {};
    case 20: SyncToCoordinates(args[0].ToDouble(), args[1].ToDouble()); return {};
    case 21: SyncToTarget(); return {};
    case 22: Unpark(); return {};
    case 23: return Variant(Get_AlignmentMode());
    case 24: return Variant(Get_Altitude());
    case 25: return Variant(Get_ApertureArea());
    case 26: return Variant(Get_ApertureDiameter());
    case 27: return Variant(Get_AtHome());
    case 28: return Variant(Get_AtPark());
    case 29: return Variant(Get_Azimuth());
    case 30: return Variant(Get_CanFindHome());
    case 31: return Variant(Get_CanPark());
    case 32: return Variant(Get_CanPulseGuide());
    case 33: return Variant(Get_CanSetDeclinationRate());
    case 34: return Variant(Get_CanSetGuideRates());
    case 35: return Variant(Get_CanSetPark());
    case 36: return Variant(Get_CanSetPierSide());
    case 37: return Variant(Get_CanSetRightAscensionRate());
    case 38: return Variant(Get_CanSetTracking());
    case 39: return Variant(Get_CanSlew());
    case 40: return Variant(Get_CanSlewAltAz());
    case 41: return Variant(Get_CanSlewAltAzAsync());
    case 42: return Variant(Get_CanSlewAsync());
    case 43: return Variant(Get_CanSync());
    case 44: return Variant(Get_CanSyncAltAz());
    case 45: return Variant(Get_CanUnpark());
    case 46: return Variant(Get_Declination());
    case 47: return Variant(Get_DeclinationRate());
    // A property's read and write have slots of their own: DeclinationRate is read through slot 54
    // (case 47) and written through slot 55 (case 48).
    case 48: Set_DeclinationRate(args[0].ToDouble()); return {};
    case 49: return Variant(Get_Description());
    case 50: return Variant(Get_DoesRefraction());
    case 51: Set_DoesRefraction(args[0].ToBool()); return {};
    case 52: return Variant(Get_DriverInfo());
    case 53: return Variant(Get_DriverVersion());
    case 54: return Variant(Get_EquatorialSystem());
    case 55: return Variant(Get_FocalLength());
    case 56: return Variant(Get_GuideRateDeclination());
    // The value passes through in the interface's unit, degrees per second; no scaling is done
    // here.
    case 57: Set_GuideRateDeclination(args[0].ToDouble()); return {};
    case 58: return Variant(Get_GuideRateRightAscension());
    case 59: Set_GuideRateRightAscension(args[0].ToDouble()); return {};
    case 60: return Variant(Get_InterfaceVersion());
    case 61: return Variant(Get_IsPulseGuiding());
    case 62: return Variant(Get_Name());
    case 63: return Variant(Get_RightAscension());
    case 64: return Variant(Get_RightAscensionRate());
    case 65: Set_RightAscensionRate(args[0].ToDouble()); return {};
    case 66: return Variant(Get_SideOfPier());
    case 67: Set_SideOfPier(args[0].ToInt32()); return {};
    case 68: return Variant(Get_SiderealTime());
    case 69: return Variant(Get_SiteElevation());
    case 70: Set_SiteElevation(args[0].ToDouble()); return {};
    case 71: return Variant(Get_SiteLatitude());
    case 72: Set_SiteLatitude(args[0].ToDouble()); return {};
    case 73: return Variant(Get_SiteLongitude());
    case 74: Set_SiteLongitude(args[0].ToDouble()); return {};
    case 75: return Variant(Get_Slewing());
    case 76: return Variant(Get_SlewSettleTime());
    case 77: Set_SlewSettleTime(args[0].ToInt32()); return {};
    case 78: return Variant(Get_TargetDeclination());
    case 79: Set_TargetDeclination(args[0].ToDouble()); return {};
    case 80: return Variant(Get_TargetRightAscension());
    case 81: Set_TargetRightAscension(args[0].ToDouble()); return {};
    case 82: return Variant(Get_Tracking());
    case 83: Set_Tracking(args[0].ToBool()); return {};
    case 84: return Variant(Get_TrackingRate());
    case 85: Set_TrackingRate(args[0].ToInt32()); return {};
    // Like AxisRates, this hands back an object rather than a value, hence Variant::Object.
    case 86: return Variant::Object(Get_TrackingRates());
    // Get_UTCDate returns a plain double, so the result must be marked as a date explicitly;
    // Variant(double) would hand the client an ordinary number.
    case 87: return Variant::Date(Get_UTCDate());
    case 88: Set_UTCDate(args[0].ToDate()); return {};
    case 89: return Variant(Get_Connected());
    case 90: Set_Connected(args[0].ToBool()); return {};
    case 91: return Variant(Get_SupportedActions());
    // Reached for any slot outside cases 0 to 91, so a member added to the type description
    // without a case here ends in this error.
    default: throw ComError(Disp_E_MemberNotFound, "Membre introuvable : " + std::string(member.Name));
    }
}

}  // namespace zarvik::ascom
