#pragma once
// The server's four classes as the program publishes them: one factory per
// class (TAutoObjectRegister), their registration in the settings store's
// classes roots, the driver's profile row, the command-line switches, and the
// end of a run started for clients after the last object is released.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ascom_server/dispatch.h"
#include "ascom_server/type_library.h"

namespace platform {
class SettingsStore;
}

namespace zarvik::ascom {

class ITelescope;

// Where class registrations live in the settings store: the machine's classes
// and the current user's own (the per-user switches).
inline constexpr std::string_view MachineClassesRoot = "HKEY_CLASSES_ROOT";
inline constexpr std::string_view UserClassesRoot = "Software\\Classes";
// The drivers' profile: "<root>\<device type> Drivers\<driver>", its default
// value the driver's description. While the telescope's row exists the
// program answers network discovery.
inline constexpr std::string_view AscomProfileRoot = "Software\\ASCOM";
inline constexpr std::string_view AscomDeviceType = "Telescope";
inline constexpr std::string_view AscomDriverDescription = "ASCOM Zarvik driver";

enum class RegistrationScope { Machine, PerUser };

class TComServer;

class TAutoObjectRegister {
public:
    using Creator = std::function<std::shared_ptr<DispatchObject>()>;
    TAutoObjectRegister(TComServer& server, ClassIndex cls, Creator creator);
    virtual ~TAutoObjectRegister() = default;

    // Path named as the class's local server in "ProgName"; empty in the
    // control program, set by the registration tool.
    std::string SoftwarepathName;

    const ClassInfo& Info() const { return info_; }
    // A new object of the class (a client's creation request).
    std::shared_ptr<DispatchObject> CreateInstance() const;

    // The standard registration or unregistration of the class in the
    // server's scope, then, when registering, "DateRegistered" and "ProgName"
    // under the machine classes' ProgID key. Raises std::runtime_error when
    // the store refuses a write.
    virtual void UpdateRegistry(bool Register);
    // The class's LocalServer32 key made again with FileExePath as its value.
    void FixEXENAME(const std::string& Guid, const std::string& FileExePath);
    // Enters the driver in the profile; a failure is shown and the call
    // returns normally.
    void Register_ASCOM(const std::string& DeviceType, const std::string& DriverName,
                        const std::string& FriendlyDriverName);

private:
    TComServer& server_;
    const ClassInfo& info_;
    Creator creator_;
};

// What the command line asks of the server; the first row that any parameter
// matches decides ("/" or "-" then the name, case ignored).
enum class ServerSwitch { None, Automation, RegServer, UnregServer, RegServerPerUser, UnregServerPerUser };
ServerSwitch ParseServerSwitches(std::span<const std::string> parameters);

class TComServer {
public:
    TComServer();
    ~TComServer();

    // The registering program's full file name (LocalServer32).
    std::string ServerFileName;
    // Off: the server shows no message boxes of its own.
    bool UIInteractive = true;

    // The store registrations go into (the program's own unless set).
    void SetStore(std::shared_ptr<platform::SettingsStore> store) { store_ = std::move(store); }
    platform::SettingsStore& Store();

    // Acts on the switches of `parameters` (the program's, without its file
    // name) with the factories that exist: registers or unregisters and
    // answers true with the run's exit code (the run ends), or remembers an
    // automation start and answers false.
    bool Initialize(std::span<const std::string> parameters, int& exitCode);
    bool StartedForClients() const { return startedForClients_; }
    RegistrationScope Scope() const { return scope_; }

    // Called once the last object is released in a run started for clients.
    void SetQuitHandler(std::function<void()> quit);

    void RegisterFactory(TAutoObjectRegister* factory);
    void UnregisterFactory(TAutoObjectRegister* factory);
    // Type library and classes of every factory.
    void UpdateRegistry(bool Register, RegistrationScope scope);

private:
    void OnLastRelease();

    std::shared_ptr<platform::SettingsStore> store_;
    TComServer* previous_ = nullptr;
    std::vector<TAutoObjectRegister*> factories_;
    std::function<void()> quit_;
    bool startedForClients_ = false;
    RegistrationScope scope_ = RegistrationScope::Machine;
};

// The process's server.
TComServer& ComServer();

// The class factories, created in class order and held until freed.
void CreateComFactories();
void FreeComFactories();
TAutoObjectRegister* ClassFactory(ClassIndex cls);

// How Telescope objects are made (the Telescope class sets it); until then a
// creation request is refused with E_NOTIMPL.
void SetTelescopeMaker(std::function<std::shared_ptr<ITelescope>()> maker);
bool TelescopeClassAvailable();

// Whether the telescope driver's profile row exists in `store`.
bool AscomProfileRegistered(platform::SettingsStore& store);
std::string AscomProfileKey(std::string_view deviceType, std::string_view driverName);

}  // namespace zarvik::ascom
