/*
 * Turns names into DISPIDs, runs members by DISPID, and lets a thread open its device gate while
 * it waits. Invoke finds the member, checks the argument count, converts the arguments and passes
 * them to the derived class's Call; an error without a source leaves with the ProgID. The gate is
 * a busy flag under a mutex. A thread-local pointer, set by a Held scope, tells WaitingMember
 * which gate to leave and enter again.
 */
#include "ascom_server/dispatch.h"

#include <atomic>

#include <exception>

namespace zarvik::ascom {
namespace {

thread_local DeviceGate* currentGate = nullptr;

Variant Coerce(const Variant& v, TypeCode type) {
    switch (type) {
    case TypeCode::Boolean: return Variant(v.ToBool());
    case TypeCode::Integer:
    case TypeCode::Enumeration: return Variant(v.ToInt32());
    case TypeCode::Double: return Variant(v.ToDouble());
    case TypeCode::String: return Variant(v.ToString());
    case TypeCode::Date: return Variant::Date(v.ToDate());
    default: return v;
    }
}

}  // namespace

std::vector<std::int32_t> DispatchObject::IdsOfNames(std::span<const std::string_view> names) const {
    std::vector<std::int32_t> ids;
    if (names.empty()) return ids;
    ids.push_back(IdOfName(names[0]));
    for (std::size_t i = 1; i < names.size(); ++i) {
        std::int32_t found = -1;
        for (const MemberInfo& m : iface_.Members) {
            // Members may share a name, as a property's read and write can, so the search goes on
            // until one of them has the parameter. Positions count from 0.
            if (!SameName(m.Name, names[0])) continue;
            for (std::size_t p = 0; p < m.Parameters.size(); ++p)
                if (!m.Parameters[p].Name.empty() && SameName(m.Parameters[p].Name, names[i]))
                    found = static_cast<std::int32_t>(p);
            if (found >= 0) break;
        }
        if (found < 0) throw ComError(Disp_E_UnknownName, "Nom inconnu : " + std::string(names[i]), progId_);
        ids.push_back(found);
    }
    return ids;
}

std::int32_t DispatchObject::IdOfName(std::string_view name) const {
    if (auto id = DispIdOfName(iface_, name)) return *id;
    throw ComError(Disp_E_UnknownName, "Nom inconnu : " + std::string(name), progId_);
}

Variant DispatchObject::Invoke(std::int32_t dispId, InvokeKind kind, std::span<const Variant> args) {
    const MemberInfo* member = FindMember(iface_, dispId, kind);
    if (!member && kind == InvokeKind::Method) member = FindMember(iface_, dispId, InvokeKind::PropertyGet);
    if (!member) throw ComError(Disp_E_MemberNotFound, "Membre introuvable : " + std::to_string(dispId), progId_);
    if (args.size() != member->Parameters.size())
        throw ComError(Disp_E_BadParamCount, "Nombre de paramètres incorrect pour " + std::string(member->Name),
                       progId_);
    try {
        std::vector<Variant> typed;
        typed.reserve(args.size());
        // Converted inside the try, so that a failed conversion also gets its source below.
        for (std::size_t i = 0; i < args.size(); ++i) typed.push_back(Coerce(args[i], member->Parameters[i].Type));
        return Call(*member, typed);
    } catch (ComError& e) {
        // A source set deeper down is kept. Rethrowing the same object also keeps its code and its
        // network error number.
        if (e.Source().empty()) e.SetSource(progId_);
        throw;
    } catch (const std::exception& e) {
        throw ComError(E_Unexpected, e.what(), progId_);
    } catch (...) {
        throw ComError(E_Unexpected, "Erreur inattendue", progId_);
    }
}

bool DeviceGate::Enter(std::chrono::milliseconds timeout) {
    std::unique_lock lock(lock_);
    // The longest duration means no limit; added to a clock's current time it could overflow, so
    // it takes the untimed wait.
    if (timeout == std::chrono::milliseconds::max())
        free_.wait(lock, [this] { return !busy_; });
    else if (!free_.wait_for(lock, timeout, [this] { return !busy_; }))
        return false;
    busy_ = true;
    return true;
}

void DeviceGate::Leave() {
    {
        std::lock_guard lock(lock_);
        busy_ = false;
    }
    // One waiter is enough, since only one can enter.
    free_.notify_one();
}

namespace {
std::atomic<bool (*)()> callerLeftCheck{nullptr};
}

bool CallerLeft() {
    // Loaded once, so the pointer tested is the one called even if another thread replaces it in
    // between.
    bool (*check)() = callerLeftCheck.load();
    return check != nullptr && check();
}

void SetCallerLeftCheck(bool (*check)()) { callerLeftCheck = check; }

DeviceGate* DeviceGate::Current() { return currentGate; }

// Held neither enters nor leaves the gate: it only marks it as this thread's, and restores the
// previous mark so that scopes can nest.
DeviceGate::Held::Held(DeviceGate& gate) : previous_(currentGate) { currentGate = &gate; }
DeviceGate::Held::~Held() { currentGate = previous_; }

WaitingMember::WaitingMember() : gate_(currentGate) {
    if (gate_) gate_->Leave();
}

WaitingMember::~WaitingMember() {
    if (gate_) gate_->Enter(std::chrono::milliseconds::max());
}

}  // namespace zarvik::ascom
