/*
 * Publishes the program's classes in the settings store and owns the factories that make their
 * objects. TComServer::Initialize turns a command-line switch into a direction and a scope, and
 * UpdateRegistry writes or deletes the type library and interface rows, then has each registered
 * factory do the same for its class. The factories read the store and the scope back from the
 * server, so they must be created before Initialize for their classes to be covered. Object
 * creation takes a separate path, through the creator given to each factory, and for the telescope
 * through a maker that can be replaced at run time.
 */
#include "ascom_server/class_factories.h"

#include <array>
#include <ctime>
#include <mutex>
#include <stdexcept>

#include "ascom_server/rate_objects.h"
#include "ascom_server/telescope_interface.h"
#include "platform/ranked_mutex.h"
#include "platform/settings_store.h"
#include "platform/user_prompt.h"

namespace zarvik::ascom {
namespace {

// The automation marshaller every dual interface names as its proxy.
constexpr std::string_view AutomationProxyStub = "{00020424-0000-0000-C000-000000000046}";

// Held only to copy, replace or test telescopeMaker; the maker itself runs outside it.
platform::TRankedMutex makerLock{platform::lock_rank::ServerMaker};
std::function<std::shared_ptr<ITelescope>()> telescopeMaker;

// Indexed by the value of ClassIndex; a slot is null before CreateComFactories and again after
// FreeComFactories.
std::array<std::unique_ptr<TAutoObjectRegister>, 4> factories;

// Empty parts are skipped, so no doubled or trailing backslash appears: root "R" with "CLSID" and
// "G" gives "R\CLSID\G". A part may itself hold backslashes and then spans several levels.
std::string Join(std::string_view root, std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    std::string key(root);
    for (std::string_view part : {a, b, c})
        if (!part.empty()) key.append("\\").append(part);
    return key;
}

// Any status but Written becomes an exception, so the steps after a refused write or delete do not
// run.
void Check(const platform::RegistryWriteResult& r) {
    if (r.status != platform::RegistryWriteResult::Status::Written) throw std::runtime_error(r.error);
}

platform::RegistryWrite DefaultValue(std::string key, std::string_view text) {
    return {std::move(key), "", platform::RegistryValue::text(text)};
}

// With a four-digit year the text takes 19 characters and its terminator, well within the 32
// bytes.
std::string LocalNowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &local);
    return buf;
}

std::string_view RootOf(RegistrationScope scope) {
    return scope == RegistrationScope::Machine ? MachineClassesRoot : UserClassesRoot;
}

// The size test leaves at least one character after the prefix. All of the remainder is compared,
// so "/REGSERVERPERUSER" does not count as "REGSERVER".
bool SwitchIs(const std::string& parameter, std::string_view name) {
    if (parameter.size() < 2 || (parameter[0] != '/' && parameter[0] != '-')) return false;
    return SameName(std::string_view(parameter).substr(1), name);
}

}  // namespace

// The server and the class's row are kept by reference, so both must outlive the factory.
TAutoObjectRegister::TAutoObjectRegister(TComServer& server, ClassIndex cls, Creator creator)
    : server_(server), info_(ClassOf(cls)), creator_(std::move(creator)) {}

// A missing creator and a creator that returns null end alike, in E_NotImpl carrying the class's
// ProgId; this is how a telescope request fails while no maker is set.
std::shared_ptr<DispatchObject> TAutoObjectRegister::CreateInstance() const {
    std::shared_ptr<DispatchObject> object = creator_ ? creator_() : nullptr;
    if (!object)
        throw ComError(E_NotImpl, "La classe " + std::string(info_.Name) + " n'est pas disponible",
                       std::string(info_.ProgId));
    return object;
}

// Relies on TComServer::UpdateRegistry having stored the scope first, since the root of both keys
// comes from server_.Scope().
void TAutoObjectRegister::UpdateRegistry(bool Register) {
    platform::SettingsStore& store = server_.Store();
    const std::string_view root = RootOf(server_.Scope());
    const std::string clsidKey = Join(root, "CLSID", info_.Guid);
    const std::string progIdKey = Join(root, info_.ProgId);
    if (Register) {
        // Handed to the store as one batch. In machine scope the last two rows fall in the same
        // key as progIdKey; in per-user scope they go to a different root.
        const std::vector<platform::RegistryWrite> writes = {
            DefaultValue(clsidKey, info_.Documentation),
            DefaultValue(Join(clsidKey, "LocalServer32"), server_.ServerFileName),
            DefaultValue(Join(clsidKey, "ProgID"), info_.ProgId),
            DefaultValue(Join(clsidKey, "TypeLib"), LibraryGuid),
            DefaultValue(Join(clsidKey, "Version"), LibraryVersion),
            DefaultValue(progIdKey, info_.Documentation),
            DefaultValue(Join(progIdKey, "Clsid"), info_.Guid),
            // Always under the machine's classes, also for a per-user registration.
            {Join(MachineClassesRoot, info_.ProgId), "DateRegistered", platform::RegistryValue::text(LocalNowText())},
            {Join(MachineClassesRoot, info_.ProgId), "ProgName", platform::RegistryValue::text(SoftwarepathName)},
        };
        Check(store.write(writes));
    } else {
        Check(store.deleteKeyTree(clsidKey));
        Check(store.deleteKeyTree(progIdKey));
    }
}

void TAutoObjectRegister::FixEXENAME(const std::string& Guid, const std::string& FileExePath) {
    platform::SettingsStore& store = server_.Store();
    const std::string key = Join(MachineClassesRoot, "CLSID", Guid, "LocalServer32");
    // Deleting the tree first drops any other values and subkeys, leaving just the new default
    // value. The machine's root is used whatever the server's scope.
    Check(store.deleteKeyTree(key));
    const platform::RegistryWrite w = DefaultValue(key, FileExePath);
    Check(store.write(std::span(&w, 1)));
}

void TAutoObjectRegister::Register_ASCOM(const std::string& DeviceType, const std::string& DriverName,
                                         const std::string& FriendlyDriverName) {
    try {
        // A backslash in either name would add a key level and put the row elsewhere. The
        // exception is caught just below, so a bad name is reported in the same message as a
        // refused write.
        if (DeviceType.empty() || DriverName.empty() || DriverName.find('\\') != std::string::npos ||
            DeviceType.find('\\') != std::string::npos)
            throw std::runtime_error("nom de pilote invalide");
        const platform::RegistryWrite w = DefaultValue(AscomProfileKey(DeviceType, DriverName), FriendlyDriverName);
        Check(server_.Store().write(std::span(&w, 1)));
    } catch (const std::exception& e) {
        platform::userPrompt().showMessage(
            "La plateforme ASCOM n'est pas installé sur cette machine et doit l'être obligatoirement pour "
            "enregistrer ce pilote -> " +
            std::string(e.what()));
    }
}

ServerSwitch ParseServerSwitches(std::span<const std::string> parameters) {
    auto any = [&](std::string_view name) {
        for (const std::string& p : parameters)
            if (SwitchIs(p, name)) return true;
        return false;
    };
    // The order of these tests sets the priority, not the order of the parameters: "/UNREGSERVER
    // /REGSERVER" gives RegServer, and an automation switch wins over both.
    if (any("AUTOMATION") || any("EMBEDDING")) return ServerSwitch::Automation;
    if (any("REGSERVER")) return ServerSwitch::RegServer;
    if (any("UNREGSERVER")) return ServerSwitch::UnregServer;
    if (any("REGSERVERPERUSER")) return ServerSwitch::RegServerPerUser;
    if (any("UNREGSERVERPERUSER")) return ServerSwitch::UnregServerPerUser;
    return ServerSwitch::None;
}

namespace {
// Guards activeServer and stays held while OnLastRelease runs, so a server being made or destroyed
// on another thread waits until the quit handler returns.
platform::TRankedMutex activeServerLock{platform::lock_rank::ServerActive};
TComServer* activeServer = nullptr;
}  // namespace

// The newest server hears of the last release (tests make their own beside
// the process's); the previous one takes over again when it goes.
TComServer::TComServer() {
    std::lock_guard lock(activeServerLock);
    previous_ = activeServer;
    activeServer = this;
    // The handler captures nothing and looks up activeServer at each call, so it stays valid
    // whichever server installed it and does nothing when none is left.
    SetLastReleaseHandler([] {
        std::lock_guard lock(activeServerLock);
        if (activeServer) activeServer->OnLastRelease();
    });
}

TComServer::~TComServer() {
    std::lock_guard lock(activeServerLock);
    // With A made before B, destroying B puts A back; destroying a server that is not the active
    // one leaves the pointer alone.
    if (activeServer == this) activeServer = previous_;
}

platform::SettingsStore& TComServer::Store() {
    // Looked up at first use, so a store given through SetStore beforehand is used instead.
    if (!store_) store_ = platform::settingsStore();
    return *store_;
}

void TComServer::SetQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }

// A run not started by an automation switch goes on after its last object is released.
void TComServer::OnLastRelease() {
    if (startedForClients_ && quit_) quit_();
}

// The list does not own the factories: each must be taken out before it is destroyed, as
// FreeComFactories does.
void TComServer::RegisterFactory(TAutoObjectRegister* factory) { factories_.push_back(factory); }

void TComServer::UnregisterFactory(TAutoObjectRegister* factory) {
    std::erase(factories_, factory);
}

void TComServer::UpdateRegistry(bool Register, RegistrationScope scope) {
    // Must come before the loop over the factories, which read it through Scope().
    scope_ = scope;
    platform::SettingsStore& store = Store();
    const std::string_view root = RootOf(scope);
    const std::string libKey = Join(root, "TypeLib", LibraryGuid);
    const std::vector<const InterfaceInfo*> interfaces = {&ITelescopeInfo, &IRateInfo, &IRatesInfo,
                                                          &ITrackingRatesColInfo};
    if (Register) {
        std::string folder = ServerFileName;
        // "/opt/app/server" gives "/opt/app"; a name without a slash is kept whole.
        if (const auto slash = folder.find_last_of('/'); slash != std::string::npos) folder.resize(slash);
        std::vector<platform::RegistryWrite> writes = {
            DefaultValue(Join(libKey, LibraryVersion), LibraryName),
            DefaultValue(Join(libKey, LibraryVersion, "0", "win32"), ServerFileName),
            DefaultValue(Join(libKey, LibraryVersion, "FLAGS"), "0"),
            DefaultValue(Join(libKey, LibraryVersion, "HELPDIR"), folder),
        };
        // Four rows for each of the four interfaces, 20 in the batch with the library's own four.
        for (const InterfaceInfo* i : interfaces) {
            const std::string key = Join(root, "Interface", i->Guid);
            writes.push_back(DefaultValue(key, i->Name));
            writes.push_back(DefaultValue(Join(key, "ProxyStubClsid32"), AutomationProxyStub));
            writes.push_back(DefaultValue(Join(key, "TypeLib"), LibraryGuid));
            writes.push_back({Join(key, "TypeLib"), "Version", platform::RegistryValue::text(LibraryVersion)});
        }
        Check(store.write(writes));
    } else {
        // A library that was never registered is no error.
        Check(store.deleteKeyTree(libKey));
        for (const InterfaceInfo* i : interfaces) Check(store.deleteKeyTree(Join(root, "Interface", i->Guid)));
    }
    // Reached only once the library's rows are done; the first factory that throws stops the rest.
    for (TAutoObjectRegister* f : factories_) f->UpdateRegistry(Register);
}

bool TComServer::Initialize(std::span<const std::string> parameters, int& exitCode) {
    exitCode = 0;
    bool Register = true;
    RegistrationScope scope = RegistrationScope::Machine;
    switch (ParseServerSwitches(parameters)) {
    case ServerSwitch::None: return false;
    // Only remembers the start, and the program carries on; OnLastRelease reads the flag later.
    case ServerSwitch::Automation: startedForClients_ = true; return false;
    case ServerSwitch::RegServer: break;
    case ServerSwitch::UnregServer: Register = false; break;
    case ServerSwitch::RegServerPerUser: scope = RegistrationScope::PerUser; break;
    case ServerSwitch::UnregServerPerUser:
        Register = false;
        scope = RegistrationScope::PerUser;
        break;
    }
    try {
        UpdateRegistry(Register, scope);
    } catch (const std::exception& e) {
        // The message box depends on UIInteractive, the line on stderr does not. The run still
        // ends, with exit code 1.
        if (UIInteractive) platform::userPrompt().showMessage(e.what());
        std::fprintf(stderr, "Zarvik_ASCOM : %s\n", e.what());
        exitCode = 1;
    }
    return true;
}

TComServer& ComServer() {
    // Built at the first call, which also makes it the active server and installs the release
    // handler.
    static TComServer server;
    return server;
}

void CreateComFactories() {
    TComServer& server = ComServer();
    // The order must match ClassIndex, because position i serves as both the class and its slot in
    // factories.
    const std::array<TAutoObjectRegister::Creator, 4> creators = {
        []() -> std::shared_ptr<DispatchObject> {
            std::function<std::shared_ptr<ITelescope>()> maker;
            {
                // The maker is copied under the lock and called after its release, so making a
                // telescope does not block SetTelescopeMaker or TelescopeClassAvailable.
                std::lock_guard lock(makerLock);
                maker = telescopeMaker;
            }
            return maker ? maker() : nullptr;
        },
        [] { return std::make_shared<TRate>(); },
        [] { return std::make_shared<TRates>(); },
        [] { return std::make_shared<TTrackingRatesCol>(); },
    };
    for (std::size_t i = 0; i < factories.size(); ++i) {
        // A repeated call keeps existing factories and does not register them twice.
        if (factories[i]) continue;
        factories[i] = std::make_unique<TAutoObjectRegister>(server, static_cast<ClassIndex>(i), creators[i]);
        server.RegisterFactory(factories[i].get());
    }
}

void FreeComFactories() {
    for (auto& f : factories) {
        // The slot is emptied first, and the factory is destroyed at the end of the pass, after
        // the server has dropped its pointer.
        std::unique_ptr<TAutoObjectRegister> factory = std::move(f);
        if (factory) ComServer().UnregisterFactory(factory.get());
    }
}

// The pointer stays owned by factories and is null while the slot is empty.
TAutoObjectRegister* ClassFactory(ClassIndex cls) { return factories[static_cast<std::size_t>(cls)].get(); }

// An empty function withdraws the maker, and creation requests are refused again.
void SetTelescopeMaker(std::function<std::shared_ptr<ITelescope>()> maker) {
    std::lock_guard lock(makerLock);
    telescopeMaker = std::move(maker);
}

bool TelescopeClassAvailable() {
    std::lock_guard lock(makerLock);
    return static_cast<bool>(telescopeMaker);
}

// "Telescope" and "X" give "Software\ASCOM\Telescope Drivers\X".
std::string AscomProfileKey(std::string_view deviceType, std::string_view driverName) {
    return Join(AscomProfileRoot, std::string(deviceType) + " Drivers", driverName);
}

// Tests only that the key exists, not its value. The row is looked up by ProgId, so Register_ASCOM
// must get that ProgId as DriverName for this to find it.
bool AscomProfileRegistered(platform::SettingsStore& store) {
    return store.keyExists(AscomProfileKey(AscomDeviceType, ClassOf(ClassIndex::Telescope).ProgId));
}

}  // namespace zarvik::ascom
