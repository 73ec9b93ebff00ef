#pragma once
// Late-bound calls on the server's objects (IDispatch): members looked up by
// name (case ignored) and called by DISPID and kind, with the arguments
// coerced to the types the type library declares. A member's refusal reaches
// the caller as its ComError; any other failure becomes E_UNEXPECTED with the
// failure's message. The source of every error is the object's ProgID.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ascom_server/com_error.h"
#include "ascom_server/type_library.h"
#include "ascom_server/variant.h"
#include "platform/ranked_mutex.h"

namespace zarvik::ascom {

class DispatchObject : public ComObject {
public:
    DispatchObject(const InterfaceInfo& iface, std::string_view progId) : iface_(iface), progId_(progId) {}
    bool AnswersDispatch() const final { return true; }

    // The type information: the interface with its members in slot order.
    const InterfaceInfo& TypeInfo() const { return iface_; }
    const std::string& ProgId() const { return progId_; }

    // GetIDsOfNames: the first name is a member (its DISPID), the others the
    // member's parameters (their positions). An unknown name raises
    // DISP_E_UNKNOWNNAME.
    std::vector<std::int32_t> IdsOfNames(std::span<const std::string_view> names) const;
    std::int32_t IdOfName(std::string_view name) const;

    // Invoke: arguments in declaration order (not the reversed order of the
    // platform's parameter block). A method call also finds a property read
    // of that DISPID, as automation callers rely on.
    Variant Invoke(std::int32_t dispId, InvokeKind kind, std::span<const Variant> args);

    // Its client has sent nothing for a while (the server's bound): what the
    // object keeps going for that client alone ends. Any thread, outside the
    // device gate.
    virtual void ClientFellSilent() {}

    // Its client has set Connected to True and not yet to False: the server
    // never releases it to make room for another client. Any thread.
    virtual bool HoldsConnection() const { return false; }

    // A Connected=True would wait for the mount to connect (it is not
    // connected yet). Any thread.
    virtual bool ConnectionWaits() const { return true; }

protected:
    // Runs one member; `args` already hold the declared types (Integer and
    // enumerations as Integer, Double, Boolean, String, Date).
    virtual Variant Call(const MemberInfo& member, std::span<const Variant> args) = 0;

private:
    const InterfaceInfo& iface_;
    std::string progId_;
};

// Calls to one device are served one at a time. A member that waits for the
// mount (a synchronous slew, park, unpark, find home, connect) opens the gate
// for the time of its wait with WaitingMember, so other calls (AbortSlew,
// Slewing, reads) are served meanwhile, as the server's message-serving waits
// always allowed.
class DeviceGate {
public:
    // False when the gate did not open within `timeout`.
    bool Enter(std::chrono::milliseconds timeout);
    void Leave();

    // The gate the calling thread holds, if any.
    static DeviceGate* Current();

    class Held {
    public:
        Held(DeviceGate& gate);
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        DeviceGate* previous_;
    };

private:
    platform::TRankedMutex lock_{platform::lock_rank::ServerGate};
    platform::TRankedCondition free_;
    bool busy_ = false;
};

// Whether the client of the call the calling thread serves has left (its
// connection closed) while the call waits: a wait that has not yet handed its
// order on gives up for it. The network form installs the check for the
// threads that serve its calls; false without one.
bool CallerLeft();
void SetCallerLeftCheck(bool (*check)());

// Scope of a member's wait: the calling thread's gate (if it holds one) is
// left on entry and entered again, without a time limit, on exit.
class WaitingMember {
public:
    WaitingMember();
    ~WaitingMember();
    WaitingMember(const WaitingMember&) = delete;
    WaitingMember& operator=(const WaitingMember&) = delete;

private:
    DeviceGate* gate_;
};

}  // namespace zarvik::ascom
