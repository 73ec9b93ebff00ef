/*
 * Serves one telescope object per client over the Alpaca HTTP protocol and answers the UDP
 * discovery queries that let clients find it. A device request has its ids, member and parameters
 * checked, then takes the device gate, borrows its client's session object, invokes the member and
 * turns the resulting Variant into JSON. Sessions are keyed by ClientID; programs that send none
 * share session 0 and are told apart by their connection. sessionsLock_ guards the session table,
 * the waiting counts, the released ids and the clock. Start binds the ports and then runs the
 * listener, discovery and reaper threads, and Stop joins them before it closes what they use.
 */
#include "ascom_server/alpaca_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <optional>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "ascom_server/alpaca_transport.h"
#include "ascom_server/class_factories.h"
#include "ascom_server/telescope.h"
#include "ascom_server/type_library.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/settings/settings_registry.h"
#include "platform/settings_store.h"

namespace zarvik::ascom {
namespace {

using json = nlohmann::json;

// Compared as a prefix only: a datagram that has further bytes after these 16 characters is still
// answered.
constexpr std::string_view DiscoveryQuery = "alpacadiscovery1";
constexpr int AlpacaNotImplemented = 0x400;
constexpr int AlpacaActionNotImplemented = 0x40C;
// Dates travel as days since 1899-12-30, as the program keeps them; one beyond
// a few million years (no calendar text) is shown as day zero.
constexpr double LargestShownDay = 1e9;

// A failure the protocol answers with HTTP 400 and a plain text.
struct BadRequest {
    std::string text;
};

// A well-formed parameter whose value cannot be: InvalidValue in the answer.
struct InvalidParameter {
    std::string text;
};

// The shape of an ISO date and time ("…-…-…T…:…:…"), whatever its fields hold.
bool LooksLikeIsoDate(const std::string& text) {
    // The size limit comes before the counting, so a long text is turned away cheaply. Dashes
    // count only before the T and colons only after it: "2024-02-31T10:00:00" has the shape
    // although the day does not exist, while "10:00:00" does not.
    const std::size_t t = text.find('T');
    if (t == std::string::npos || text.size() > 64) return false;
    return std::count(text.begin(), text.begin() + t, '-') >= 2 && std::count(text.begin() + t, text.end(), ':') >= 2;
}

// Digits pass as well as lower case letters, but an empty name, a capital or any other sign fails.
// ServeDeviceMember relies on this to refuse "Tracking" where "tracking" is meant, before any
// lookup that might ignore case.
bool IsLowerCaseName(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Alpaca parameters: GET query names are case-insensitive, PUT form names
// must match exactly.
const std::string* FindParam(const httplib::Request& req, std::string_view name, bool exactCase) {
    for (const auto& [key, value] : req.params)
        if (exactCase ? key == name : SameName(key, name)) return &value;
    return nullptr;
}

// ClientID and ClientTransactionID are unsigned 32-bit numbers: one that is
// given must be one (a missing one counts as 0).
std::uint32_t ParseId(const httplib::Request& req, std::string_view name, bool exactCase) {
    // Since a missing id gives 0, a client that sends no ClientID lands in the shared session 0,
    // the same as one that sends ClientID=0.
    const std::string* text = FindParam(req, name, exactCase);
    if (!text) return 0;
    std::uint32_t v = 0;
    const char* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, v);
    // The whole text must be consumed: "12a" stops early, "-1" and " 5" do not parse as unsigned,
    // and "4294967296" is out of range, so all four end as BadRequest. Only 64 characters are
    // echoed, which bounds the reply whatever was sent.
    if (text->empty() || ec != std::errc() || ptr != end)
        throw BadRequest{"Invalid value for parameter " + std::string(name) + ": '" + text->substr(0, 64) +
                         "' (an unsigned 32-bit integer)"};
    return v;
}

// The protocol's name for a library parameter.
std::string AlpacaParameterName(const MemberInfo& member, const ParameterInfo& p) {
    if (p.Name.empty()) return std::string(member.Name);
    if (p.Name == "Axe") return "Axis";
    if (p.Name == "AD") return "RightAscension";
    if (p.Name == "DEC") return "Declination";
    return std::string(p.Name);
}

// Turns one request text into the Variant type the member declares. A malformed text throws
// BadRequest, which becomes HTTP 400; only an impossible date throws InvalidParameter, which
// becomes a normal reply with an error number. An enumeration is read as a plain integer, with no
// check here that the number is one of its values.
Variant ParseValue(const std::string& name, const std::string& text, TypeCode type) {
    auto bad = [&]() -> BadRequest {
        return {"Invalid value for parameter " + name + ": '" + text.substr(0, 64) + "'"};
    };
    switch (type) {
    case TypeCode::Boolean:
        if (SameName(text, "true")) return Variant(true);
        if (SameName(text, "false")) return Variant(false);
        throw bad();
    case TypeCode::Integer:
    case TypeCode::Enumeration: {
        std::int32_t v = 0;
        const char* b = text.data();
        // from_chars does not accept a leading plus, so it is stepped over. The test for b at the
        // end of the text then catches a lone "+" and an empty text alike.
        if (!text.empty() && text[0] == '+') ++b;
        const auto [ptr, ec] = std::from_chars(b, text.data() + text.size(), v);
        if (b == text.data() + text.size() || ec != std::errc() || ptr != text.data() + text.size()) throw bad();
        return Variant(v);
    }
    case TypeCode::Double: {
        double v = 0;
        const char* b = text.data();
        if (!text.empty() && text[0] == '+') ++b;
        const auto [ptr, ec] = std::from_chars(b, text.data() + text.size(), v);
        // from_chars reads "inf" and "nan" as numbers, so the finite check is what keeps them away
        // from the telescope object.
        if (b == text.data() + text.size() || ec != std::errc() || ptr != text.data() + text.size() ||
            !std::isfinite(v))
            throw bad();
        return Variant(v);
    }
    case TypeCode::Date: {
        double days = 0;
        if (IsoToAutomationDate(text, days)) return Variant::Date(days);
        // A date and time that do not exist is a value the member cannot take;
        // a text that is no date at all is a bad request.
        if (LooksLikeIsoDate(text))
            throw InvalidParameter{"Date invalide pour le paramètre " + name + " : '" + text.substr(0, 64) + "'"};
        throw bad();
    }
    case TypeCode::String: return Variant(text);
    default: throw bad();
    }
}

json ToJson(const Variant& v, int depth = 0);

// An object as the protocol shows it: a collection as the array of its
// items, any other object as its parameterless property reads.
json ObjectToJson(const std::shared_ptr<ComObject>& object, int depth) {
    // The depth limit ends the recursion with ToJson when objects refer to each other. The
    // outermost object has depth 0 and each nesting adds one, so an object at depth 5 is written
    // as null.
    if (!object || depth > 4) return nullptr;
    auto* dispatch = dynamic_cast<DispatchObject*>(object.get());
    if (!dispatch) return nullptr;
    const InterfaceInfo& iface = dispatch->TypeInfo();
    // A collection is recognised by having the enumerator property. This must be tested first, or
    // the collection would be written as an object of its properties instead of an array.
    if (FindMember(iface, DispIdNewEnum, InvokeKind::PropertyGet)) {
        const Variant e = dispatch->Invoke(DispIdNewEnum, InvokeKind::PropertyGet, {});
        auto enumerator = std::dynamic_pointer_cast<IEnumVariant>(e.ToObject());
        json items = json::array();
        if (!enumerator) return items;
        std::vector<Variant> batch;
        std::uint32_t fetched = 0;
        // Items are fetched 16 at a time for at most 1000 rounds, so an enumerator that never
        // reports its end cannot hold the worker for ever. The batch is copied before the result
        // is tested, because the last, short batch comes with a result other than S_Ok and its
        // items still count.
        for (int guard = 0; guard < 1000; ++guard) {
            batch.clear();
            const std::uint32_t hr = enumerator->Next(16, batch, &fetched);
            for (const Variant& item : batch) items.push_back(ToJson(item, depth + 1));
            if (hr != S_Ok) break;
        }
        return items;
    }
    json out = json::object();
    // Each read goes through Invoke, so a property that throws ends the whole conversion and the
    // caller answers with that error rather than a partial object.
    for (const MemberInfo& m : iface.Members)
        if (m.Kind == InvokeKind::PropertyGet && m.Parameters.empty())
            out[std::string(m.Name)] = ToJson(dispatch->Invoke(m.DispId, InvokeKind::PropertyGet, {}), depth + 1);
    return out;
}

json ToJson(const Variant& v, int depth) {
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: return nullptr;
    case VarType::Integer: return v.ToInt32();
    // JSON has no notation for infinity or NaN, so such a value is written as null.
    case VarType::Double: return std::isfinite(v.ToDouble()) ? json(v.ToDouble()) : json(nullptr);
    case VarType::Date: return AutomationDateToIso(v.ToDate());
    case VarType::Boolean: return v.ToBool();
    case VarType::String: return v.ToString();
    case VarType::Dispatch:
    case VarType::Unknown: return ObjectToJson(v.ToObject(), depth);
    case VarType::Array: {
        json items = json::array();
        for (const Variant& item : v.ToArray()) items.push_back(ToJson(item, depth + 1));
        return items;
    }
    }
    return nullptr;
}

std::string HtmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The id is derived from the telescope class's GUID, so it stays the same from one run to the
// next. The first and last characters, the braces around the GUID, are cut off.
std::string UniqueId() {
    std::string guid(ClassOf(ClassIndex::Telescope).Guid);
    return guid.substr(1, guid.size() - 2);
}

// Errors of the device also go out with status 200; the client tells them by ErrorNumber. The
// replace handler matters because dump throws on invalid UTF-8 by default, whereas here a stray
// byte in a message becomes a replacement character.
void Reply(httplib::Response& res, json body) {
    res.status = 200;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void ReplyBad(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

// Splits the day number into whole seconds and ticks of 100 ns, then into day and time of day. For
// 25569.25, a quarter day after the Unix epoch, unixSeconds is 21600 and the text is
// 1970-01-01T06:00:00.0000000Z.
std::string AutomationDateToIso(double days) {
    if (!std::isfinite(days) || std::fabs(days) > LargestShownDay) days = 0;
    const double unixSeconds = (days - kUnixEpochDateTime) * 86400.0;
    // floor, unlike truncation, keeps the fraction positive before 1970: -0.5 s becomes whole -1
    // and 5000000 ticks, which reads as 1969-12-31T23:59:59.5000000Z.
    double whole = std::floor(unixSeconds);
    long long ticks = std::llround((unixSeconds - whole) * 1e7);
    // Rounding can reach a full second: a fraction of 0.99999999 gives 10000000 ticks, which would
    // print as eight digits. The carry makes it zero ticks of the next second.
    if (ticks >= 10000000) {
        ticks -= 10000000;
        whole += 1;
    }
    const auto seconds = static_cast<std::int64_t>(whole);
    std::int64_t unixDay = seconds / 86400, secondOfDay = seconds % 86400;
    // Division of negative integers rounds toward zero in C++, so -1 second gives day 0 and
    // remainder -1. The correction turns that into second 86399 of the day before.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        unixDay -= 1;
    }
    const TCivilDate date = CivilDateOfDayNumber(unixDay + static_cast<std::int64_t>(kUnixEpochDateTime));
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02d.%07lldZ", static_cast<long long>(date.Year),
                  date.Month, date.Day, static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                  static_cast<int>(secondOfDay % 60), ticks);
    return buf;
}

// Returns false for a text that does not match and leaves days untouched then, since it is written
// only at the very end. "2000-01-01T12:00:00" lies 10957 days and 43200 seconds after the Unix
// epoch, that is 946728000 seconds, and comes out as 36526.5.
bool IsoToAutomationDate(const std::string& text, double& days) {
    // "YYYY-MM-DDTHH:MM:SS", an optional fraction of up to 7 digits, an
    // optional "Z" (UTC is the protocol's rule): digits where digits go, and
    // a date and time that exist.
    auto digits = [&](std::size_t at, std::size_t count, int& out) {
        if (at + count > text.size()) return false;
        out = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int Y, M, D, h, m, sec;
    // The length test must stay first: it makes the fixed positions below exist. 19 characters is
    // the bare date and time, and 28 adds a point, seven digits and the Z.
    if (text.size() < 19 || text.size() > 28 || !digits(0, 4, Y) || text[4] != '-' || !digits(5, 2, M) ||
        text[7] != '-' || !digits(8, 2, D) || text[10] != 'T' || !digits(11, 2, h) || text[13] != ':' ||
        !digits(14, 2, m) || text[16] != ':' || !digits(17, 2, sec))
        return false;
    std::size_t at = 19;
    double fraction = 0, scale = 0.1;
    if (at < text.size() && text[at] == '.') {
        const std::size_t first = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        // A point must be followed by one to seven digits, so "12:00:00." is refused.
        if (at == first || at - first > 7) return false;
    }
    if (at < text.size() && text[at] == 'Z') ++at;
    // Anything left over is refused, which includes offsets such as "+02:00": only UTC can be
    // expressed.
    if (at != text.size()) return false;
    if (Y < 1 || !IsCivilDate(Y, M, D) || h > 23 || m > 59 || sec > 59) return false;
    // Seconds since the Unix epoch first, then days: the fraction keeps its
    // tenth of a microsecond.
    const std::int64_t unixDay = DayNumberOfCivilDate(Y, M, D) - static_cast<std::int64_t>(kUnixEpochDateTime);
    const double unixSeconds = static_cast<double>(unixDay * 86400 + (h * 60 + m) * 60 + sec);
    days = kUnixEpochDateTime + (unixSeconds + fraction) / 86400.0;
    return true;
}

// Reads the settings kept under \General\ASCOM. A value outside its range is replaced by the
// default, not moved to the nearest limit: port 70000 becomes 11111, and a MoveAxisSilence of 0 or
// 4000 becomes 30 seconds.
AlpacaSettings LoadAlpacaSettings() {
    AlpacaSettings s;
    std::int32_t port = 11111, discovery = 32227, silence = 30;
    bool lan = false;
    ReadRegistryInteger("\\General\\ASCOM", "AlpacaPort", port, 11111);
    ReadRegistryInteger("\\General\\ASCOM", "MoveAxisSilence", silence, 30);
    s.MoveAxisSilence = std::chrono::seconds(silence >= 1 && silence <= 3600 ? silence : 30);
    ReadRegistryInteger("\\General\\ASCOM", "AlpacaDiscoveryPort", discovery, 32227);
    ReadRegistryBool("\\General\\ASCOM", "AlpacaLAN", lan, false);
    s.Port = (port >= 1 && port <= 65535) ? port : 11111;
    s.DiscoveryPort = (discovery >= 1 && discovery <= 65535) ? discovery : 32227;
    // Without AlpacaLAN the address is loopback, so only programs on the same machine can reach
    // the server. Start binds the discovery socket to this same address.
    s.Host = lan ? "0.0.0.0" : "127.0.0.1";
    return s;
}

// Opens no socket and starts no thread; that is left to Start. The default clock is the steady
// one, so a change of the system time neither expires sessions nor prolongs them.
AlpacaServer::AlpacaServer(AlpacaSettings settings, ObjectMaker makeTelescope,
                           std::shared_ptr<platform::SettingsStore> profileStore)
    : settings_(std::move(settings)),
      makeTelescope_(std::move(makeTelescope)),
      profileStore_(std::move(profileStore)),
      clock_([] { return std::chrono::steady_clock::now(); }) {}

// The background threads use this object, and a std::thread still joinable at its destruction
// would end the program. Stop does nothing if the server was not started or has been stopped
// already.
AlpacaServer::~AlpacaServer() { Stop(); }

void AlpacaServer::SetClock(Clock clock) {
    std::lock_guard lock(sessionsLock_);  // the clock is read under this lock only
    clock_ = std::move(clock);
}

std::size_t AlpacaServer::SessionCount() const {
    std::lock_guard lock(sessionsLock_);
    return sessions_.size();
}

int AlpacaServer::CallsRunning(std::uint32_t clientId) const {
    std::lock_guard lock(sessionsLock_);
    const auto it = sessions_.find(clientId);
    return it == sessions_.end() ? 0 : it->second.callsRunning;
}

// Restarts the silence period that ReleaseIdleSessions measures; the caller must hold
// sessionsLock_. For a real ClientID each call counts. In the shared session, once a connection
// has sent MoveAxis, only calls on that connection count, so another program's polling cannot keep
// the axis movement of a program that has gone quiet alive.
void AlpacaServer::Heard(std::uint32_t clientId, Session& session, std::chrono::steady_clock::time_point now) {
    const std::uint64_t connection = TAlpacaTransport::CurrentConnection();
    if (clientId != 0 || session.heardConnection == 0 || session.heardConnection == connection) {
        session.lastHeard = now;
        session.toldSilent = false;
    }
}

// Finds or creates the client's session and counts the call as running, which keeps the session
// from being evicted or released meanwhile. Each successful return must be matched by one CallDone
// with the same object. It throws ComError when the table is full and nothing can go, or when no
// telescope can be made.
std::shared_ptr<DispatchObject> AlpacaServer::SessionObject(std::uint32_t clientId, bool movesAxis) {
    // Declared before the lock so that it is destroyed after it: locals go in reverse order, and
    // the evicted object's destructor therefore runs with sessionsLock_ already free.
    std::shared_ptr<DispatchObject> quietReleased;
    std::lock_guard lock(sessionsLock_);
    auto it = sessions_.find(clientId);
    if (it == sessions_.end()) {
        if (sessions_.size() >= settings_.MaxSessions) {
            // The table is full: the session quiet for longest makes room.
            const auto now = clock_();
            auto oldest = sessions_.end();
            // A session can make room only if no call runs in it, it has been unused for at least
            // QuietRelease and its object holds no connection to the mount. Among those, the
            // smallest lastUsed wins.
            for (auto s = sessions_.begin(); s != sessions_.end(); ++s)
                if (s->second.callsRunning == 0 && now - s->second.lastUsed >= settings_.QuietRelease &&
                    !s->second.object->HoldsConnection() &&
                    (oldest == sessions_.end() || s->second.lastUsed < oldest->second.lastUsed))
                    oldest = s;
            if (oldest == sessions_.end())
                throw ComError(E_Unexpected, "Trop de clients connectés (" + std::to_string(sessions_.size()) + ")");
            // Released outside the lock: a destructor may take its time.
            quietReleased = std::move(oldest->second.object);
            sessions_.erase(oldest);
        }
        std::shared_ptr<DispatchObject> object = makeTelescope_ ? makeTelescope_() : nullptr;
        if (!object) throw ComError(E_NotImpl, "Aucun télescope disponible");
        // The braces fill Session by position, so this list must follow the order of its fields.
        // Both times start at the present; otherwise a new session would look idle to the reaper
        // at once.
        it = sessions_.emplace(clientId, Session{std::move(object), clock_(), clock_(), 0, 0, false, {}, {}}).first;
    }
    const auto now = clock_();
    it->second.lastUsed = now;
    // Without a ClientID, a MoveAxis is kept going by its own connection's
    // calls: that connection is held open for it.
    if (clientId == 0 && movesAxis) {
        Session& s = it->second;
        const std::uint64_t connection = TAlpacaTransport::CurrentConnection();
        // The connection that drove the axis before is let go when another takes over, unless it
        // is also listed in connectedBy: there its being open still says that its program is
        // connected.
        if (s.heardConnection != connection && s.heardConnection != 0 && !s.connectedBy.contains(s.heardConnection))
            TAlpacaTransport::LetConnectionGo(s.heardConnection);
        s.heardConnection = connection;
        TAlpacaTransport::HoldConnection(connection);
    }
    Heard(clientId, it->second, now);
    ++it->second.callsRunning;
    return it->second.object;
}

// The object is compared as well as the id, because the session may have been dropped and made
// anew while the call ran; the new session's count must not be lowered for a call it never had.
// The end of a call refreshes lastUsed too, so a long call does not leave its session looking
// idle.
void AlpacaServer::CallDone(std::uint32_t clientId, const std::shared_ptr<DispatchObject>& object) {
    std::lock_guard lock(sessionsLock_);
    auto it = sessions_.find(clientId);
    if (it != sessions_.end() && it->second.object == object) {
        --it->second.callsRunning;
        it->second.lastUsed = clock_();
        Heard(clientId, it->second, it->second.lastUsed);
    }
}

// Removes the session only if it still holds this object, so one created since under the same id
// is left alone. The reference is moved out to be dropped after the lock is released.
void AlpacaServer::DropSession(std::uint32_t clientId, const std::shared_ptr<DispatchObject>& object) {
    std::shared_ptr<DispatchObject> released;
    {
        std::lock_guard lock(sessionsLock_);
        auto it = sessions_.find(clientId);
        if (it != sessions_.end() && it->second.object == object) {
            LetSessionConnectionsGo(it->second);
            released = std::move(it->second.object);
            sessions_.erase(it);
        }
    }
}

// Undoes the HoldConnection calls made for this session. The caller holds sessionsLock_ and must
// do this before erasing the session, since the connection numbers are recorded only there.
void AlpacaServer::LetSessionConnectionsGo(const Session& session) {
    for (const auto& [connection, address] : session.connectedBy) TAlpacaTransport::LetConnectionGo(connection);
    if (session.heardConnection != 0) TAlpacaTransport::LetConnectionGo(session.heardConnection);
}

// Admits a call that will occupy a worker while it waits for the mount. An empty result means a
// place was taken and LeaveWaitingPlace must follow with the same arguments; any other text is the
// refusal, and nothing is owed.
std::string AlpacaServer::TakeWaitingPlace(std::uint32_t clientId, bool connects) {
    // Unless configured, the bound is four below the smaller of the two worker numbers, and at
    // least 1: with 16 workers and 12 per address, 8 calls may wait; with 4 workers, one.
    const int bound = settings_.WaitingCalls > 0
                          ? settings_.WaitingCalls
                          : std::max(1, std::min(settings_.WorkerThreads, settings_.WorkersPerAddress) - 4);
    std::lock_guard lock(sessionsLock_);
    WaitingOfClient& waiting = waitingByClient_[clientId];
    // A second waiting call of the same client is refused, except a Connected=True when all its
    // waiting calls are also Connected=True. Client 0 is exempt, as it stands for several
    // programs, and meets only the common bound.
    if (clientId != 0 && waiting.calls > 0 && !(connects && waiting.connects == waiting.calls))
        return "Un appel de ce client attend déjà la monture";
    if (waitingCalls_ >= bound) {
        // The lookup above creates an entry for an unknown client. It is removed on refusal so
        // that refused ids do not pile up in the map.
        if (waiting.calls == 0) waitingByClient_.erase(clientId);
        return "Trop d'appels attendent la monture (" + std::to_string(waitingCalls_) + ") : réessayer plus tard";
    }
    ++waiting.calls;
    if (connects) ++waiting.connects;
    ++waitingCalls_;
    return {};
}

void AlpacaServer::LeaveWaitingPlace(std::uint32_t clientId, bool connects) {
    std::lock_guard lock(sessionsLock_);
    WaitingOfClient& waiting = waitingByClient_[clientId];
    if (connects) --waiting.connects;
    if (--waiting.calls <= 0) waitingByClient_.erase(clientId);
    --waitingCalls_;
}

// Called after a successful Connected=True without a ClientID. Each connection is stored with its
// address, because the address is all that SharedSessionLeaves can go by once the connection has
// closed.
void AlpacaServer::NoteSharedConnection() {
    const std::uint64_t connection = TAlpacaTransport::CurrentConnection();
    std::lock_guard lock(sessionsLock_);
    const auto it = sessions_.find(0);
    if (it == sessions_.end() || connection == 0) return;
    // The program's identity is its connection: the server keeps it open.
    it->second.connectedBy.emplace(connection, TAlpacaTransport::CurrentAddress());
    TAlpacaTransport::HoldConnection(connection);
}

// Records that one program without a ClientID leaves, and returns true when none remains, so that
// the session may be dropped. With connections 7 and 9 both connected and open, a Connected=False
// on 7 returns false, and a later one on 9 returns true.
bool AlpacaServer::SharedSessionLeaves() {
    const std::uint64_t connection = TAlpacaTransport::CurrentConnection();
    const std::string address = TAlpacaTransport::CurrentAddress();
    std::lock_guard lock(sessionsLock_);
    const auto it = sessions_.find(0);
    if (it == sessions_.end()) return true;
    Session& session = it->second;
    // A program whose connection has closed (its own close, or one
    // connection per request) is known by its address alone.
    for (auto c = session.connectedBy.begin(); c != session.connectedBy.end();) {
        if (TAlpacaTransport::ConnectionOpen(c->first)) {
            ++c;
            continue;
        }
        session.connectedFrom.insert(c->second);
        c = session.connectedBy.erase(c);
    }
    if (const auto own = session.connectedBy.find(connection); own != session.connectedBy.end()) {
        // The program connected on this very connection leaves.
        if (connection != session.heardConnection) TAlpacaTransport::LetConnectionGo(connection);
        session.connectedBy.erase(own);
    } else {
        // Another connection: this may be any program of its address.
        session.connectedFrom.erase(address);
    }
    const bool leaves = session.connectedBy.empty() && session.connectedFrom.empty();
    if (leaves) session.connectedFrom.clear();
    return leaves;
}

bool AlpacaServer::SharedSessionConnected() const {
    std::lock_guard lock(sessionsLock_);
    const auto it = sessions_.find(0);
    return it != sessions_.end() && it->second.object->HoldsConnection();
}

bool AlpacaServer::Released(std::uint32_t clientId) const {
    std::lock_guard lock(sessionsLock_);
    return released_.contains(clientId);
}

// Remembers that a client disconnected itself, or forgets it when it connects again. The memory is
// bounded to 4096 entries, dropped from the front of the queue; a client no longer remembered
// simply gets a new object at its next call.
void AlpacaServer::MarkReleased(std::uint32_t clientId, bool released) {
    constexpr std::size_t MaxRemembered = 4096;
    std::lock_guard lock(sessionsLock_);
    if (!released) {
        released_.erase(clientId);
        return;
    }
    if (!released_.insert(clientId).second) return;
    releasedOrder_.push_back(clientId);
    while (releasedOrder_.size() > MaxRemembered) {
        released_.erase(releasedOrder_.front());
        releasedOrder_.pop_front();
    }
}

// Run by the reaper about once a second. Under the lock it only decides and collects; objects are
// told or destroyed afterwards, so that slow work does not hold up requests needing sessionsLock_.
void AlpacaServer::ReleaseIdleSessions() {
    std::vector<std::shared_ptr<DispatchObject>> released, silent;
    {
        std::lock_guard lock(sessionsLock_);
        const auto now = clock_();
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            Session& s = it->second;
            // A connected client keeps its session however long it is quiet
            // (an exposure of many minutes): releasing it would take it out of
            // the count under the others' feet.
            if (s.callsRunning == 0 && now - s.lastUsed > settings_.IdleRelease && !s.object->HoldsConnection()) {
                LetSessionConnectionsGo(s);
                released.push_back(std::move(s.object));
                it = sessions_.erase(it);
                continue;
            }
            // A running call counts as a sign of life, except once a MoveAxis connection is
            // recorded in the shared session, as the running call may then be another program's.
            // toldSilent makes this happen once per silence, until Heard clears it. With the
            // default of 30 seconds, the object is told at the first pass more than 30 seconds
            // after lastHeard.
            if ((s.callsRunning == 0 || s.heardConnection != 0) && !s.toldSilent &&
                now - s.lastHeard > settings_.MoveAxisSilence) {
                s.toldSilent = true;
                if (s.heardConnection != 0 && !s.connectedBy.contains(s.heardConnection))
                    TAlpacaTransport::LetConnectionGo(s.heardConnection);
                // With no connection recorded, the next call from any program without a ClientID
                // counts as heard again.
                s.heardConnection = 0;
                silent.push_back(s.object);
            }
            ++it;
        }
    }
    // Outside the lock: the objects may command the drives, a destructor may
    // take its time.
    for (const auto& object : silent) {
        try {
            object->ClientFellSilent();
        } catch (...) {
            // The session stays; its next call finds what went wrong.
        }
    }
}

namespace {

// What every reply carries: the client's transaction id, and the server's
// (the ClientID is checked too); BadRequest when one is not a number.
void TransactionIds(const httplib::Request& req, bool exactCase, std::atomic<std::uint32_t>& serverTransaction,
                    json& body) {
    ParseId(req, "ClientID", exactCase);
    body["ClientTransactionID"] = ParseId(req, "ClientTransactionID", exactCase);
    // Incremented only after both ids parsed, so a refused request uses up no number. The counter
    // is atomic because replies are built on several workers at once.
    body["ServerTransactionID"] = ++serverTransaction;
}

constexpr const char* kSetupPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Zarvik_ASTRO</title></head><body>"
    "<h1>Zarvik_ASTRO</h1><p>Telescope 0 : Zarvik_ASCOM.Telescope</p>"
    "<form method=\"post\" action=\"/setup/v1/telescope/0/setup\">"
    "<button type=\"submit\">Configuration Monture</button></form></body></html>";

// A device member: /api/v1/telescope/<device number>/<member name>.
constexpr const char* kDeviceMember = R"(/api/v1/telescope/([^/]+)/([^/]+))";

}  // namespace

// Must run before the port is served, and again for each new http_, since the routes live in it.
// The handlers capture this, which is why Stop joins the listener and resets http_ while the
// server still exists.
void AlpacaServer::InstallRoutes() {
    // A management reply: its value and the transaction ids.
    const auto management = [this](json value) {
        return [this, value](const httplib::Request& req, httplib::Response& res) {
            json body;
            body["Value"] = value;
            try {
                TransactionIds(req, false, serverTransaction_, body);
            } catch (const BadRequest& bad) {
                return ReplyBad(res, 400, bad.text);
            }
            body["ErrorNumber"] = 0;
            body["ErrorMessage"] = "";
            Reply(res, body);
        };
    };
    const auto setupPage = [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(kSetupPage), "text/html; charset=utf-8");
    };
    const auto setupDialog = [this](const httplib::Request&, httplib::Response& res) { ServeSetupDialog(res); };
    const auto device = [this](const httplib::Request& req, httplib::Response& res) { ServeDeviceMember(req, res); };

    httplib::Server& http = *http_;
    http.Get("/management/apiversions", management(json::array({1})));
    http.Get("/management/v1/description",
             management({{"ServerName", "Zarvik_ASTRO"},
                         {"Manufacturer", "Zarvik"},
                         {"ManufacturerVersion", "1.0"},
                         {"Location", "Zarvik_ASTRO_ASCOM_control"}}));
    http.Get("/management/v1/configureddevices",
             management(json::array({{{"DeviceName", "Zarvik_ASTRO"},
                                      {"DeviceType", "Telescope"},
                                      {"DeviceNumber", 0},
                                      {"UniqueID", UniqueId()}}})));
    http.Get("/setup", setupPage);
    http.Get("/setup/v1/telescope/0/setup", setupPage);
    http.Post("/setup/v1/telescope/0/setup", setupDialog);
    http.Get(kDeviceMember, device);
    // The form's fields by the transport, whatever the case of its media type
    // and within the one body bound; refusals are the transport's too.
    http.Put(kDeviceMember, TAlpacaTransport::WithFormBody(device));
    // Catches what the handlers let escape. Failures of the telescope do not normally get here, as
    // ServeDeviceMember turns exceptions derived from std::exception into an ErrorNumber reply.
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("Internal error", "text/plain");
    });
}

// Runs the telescope's setup dialog in the shared session 0, through the same gate as device
// calls, so the request lasts as long as the invocation. A failure is shown as text in the page,
// escaped because the message could contain markup characters.
void AlpacaServer::ServeSetupDialog(httplib::Response& res) {
    std::string text = "Configuration terminée.";
    try {
        if (!gate_.Enter(settings_.GateTimeout)) throw ComError(E_Unexpected, "Le télescope est occupé");
        // Created only after Enter succeeded, so a timed out Enter is not followed by a Leave.
        // Being declared first it is destroyed last: the call is counted as done before the gate
        // opens.
        struct Leave {
            DeviceGate& g;
            ~Leave() { g.Leave(); }
        } leave{gate_};
        DeviceGate::Held held(gate_);
        const std::shared_ptr<DispatchObject> object = SessionObject(0);
        struct Done {
            AlpacaServer& server;
            const std::shared_ptr<DispatchObject>& object;
            ~Done() { server.CallDone(0, object); }
        } done{*this, object};
        object->Invoke(*DispIdOfName(ITelescopeInfo, "SetupDialog"), InvokeKind::Method, {});
    } catch (const std::exception& e) {
        text = e.what();
    }
    res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p>" + HtmlEscape(text) +
                        "</p><p><a href=\"/setup\">Retour</a></p></body></html>",
                    "text/html; charset=utf-8");
}

// Handles a telescope member in stages: ids and parameters, disconnecting from the shared session,
// clients already released, a waiting place, then the call under the gate. What is wrong with the
// request itself gets HTTP 400 and text; what the device refuses gets status 200 with an error
// number, which clients read from the JSON.
void AlpacaServer::ServeDeviceMember(const httplib::Request& req, httplib::Response& res) {
    const bool isPut = req.method == "PUT";
    const std::string deviceNumber = req.matches[1];
    const std::string memberName = req.matches[2];
    if (deviceNumber != "0") return ReplyBad(res, 400, "No telescope number " + deviceNumber.substr(0, 16));
    if (!IsLowerCaseName(memberName)) return ReplyBad(res, 400, "Member names are lower case");

    json body;
    std::uint32_t clientId = 0;
    try {
        clientId = ParseId(req, "ClientID", isPut);
        TransactionIds(req, isPut, serverTransaction_, body);
    } catch (const BadRequest& bad) {
        return ReplyBad(res, 400, bad.text);
    }

    const MemberInfo* member = nullptr;
    std::vector<Variant> args;
    bool releaseAfter = false;
    try {
        if (isPut) {
            // A setter is preferred over a method for PUT. Methods with both parameters and a
            // result are questions, answered on GET alone, while a method with parameters and no
            // result is reached by PUT alone.
            member = FindMemberByName(ITelescopeInfo, memberName, InvokeKind::PropertyPut);
            if (!member) {
                member = FindMemberByName(ITelescopeInfo, memberName, InvokeKind::Method);
                // Methods the protocol reads with GET.
                if (member && !member->Parameters.empty() && member->Result != TypeCode::None) member = nullptr;
            }
        } else {
            member = FindMemberByName(ITelescopeInfo, memberName, InvokeKind::PropertyGet);
            if (!member) {
                member = FindMemberByName(ITelescopeInfo, memberName, InvokeKind::Method);
                if (member && (member->Parameters.empty() || member->Result == TypeCode::None)) member = nullptr;
            }
        }
        // A few protocol members have no counterpart in the library. They are answered as not
        // implemented, so that clients do not take them for misspelled addresses.
        if (!member) {
            if (isPut && memberName == "action") {
                body["ErrorNumber"] = AlpacaActionNotImplemented;
                body["ErrorMessage"] = "Action n'est pas implémenté";
                return Reply(res, body);
            }
            if (!isPut && (memberName == "connecting" || memberName == "devicestate")) {
                body["ErrorNumber"] = AlpacaNotImplemented;
                body["ErrorMessage"] = "Membre non implémenté";
                return Reply(res, body);
            }
            return ReplyBad(res, 400, "Unknown member or wrong method: " + memberName.substr(0, 64));
        }
        // The arguments follow the library's declared order, whatever their order in the request,
        // because Invoke takes them by position. Parameters the member does not know are ignored.
        for (const ParameterInfo& p : member->Parameters) {
            const std::string name = AlpacaParameterName(*member, p);
            const std::string* text = FindParam(req, name, isPut);
            if (!text) throw BadRequest{"Missing parameter " + name};
            args.push_back(ParseValue(name, *text, p.Type));
        }
        // The protocol's command members carry a command text the library's do not take.
        if (isPut && memberName.starts_with("command") && !FindParam(req, "Command", true))
            throw BadRequest{"Missing parameter Command"};
        // Read only after parsing, so args[0] exists and holds a Boolean. Refused requests have
        // returned by now and cannot release anything.
        releaseAfter = isPut && member->Name == "Connected" && !args[0].ToBool();
    } catch (const BadRequest& bad) {
        return ReplyBad(res, 400, bad.text);
    } catch (const InvalidParameter& invalid) {
        body["ErrorNumber"] = AlpacaError::InvalidValue;
        body["ErrorMessage"] = invalid.text;
        return Reply(res, body);
    }

    // Programs without a ClientID share one session, told apart by their
    // connection: a Connected=False leaves that session connected while
    // another of them, on a connection still open, is connected on it,
    // and one of a program that never connected releases nothing.
    if (releaseAfter && clientId == 0) {
        // Clearing the flag lets the Connected=False run as an ordinary call without dropping the
        // shared session afterwards. The order of the two tests matters, since SharedSessionLeaves
        // changes the record of who is connected.
        if (!SharedSessionConnected()) {
            releaseAfter = false;
        } else if (!SharedSessionLeaves()) {
            LogAscom("Déconnexion d'un programme sans ClientID : d'autres programmes sans ClientID restent "
                     "connectés, la session partagée reste connectée");
            body["ErrorNumber"] = 0;
            body["ErrorMessage"] = "";
            return Reply(res, body);
        }
    }

    // A client that disconnected itself: its object is gone, its state is kept here.
    if (Released(clientId)) {
        if (member->Name == "Connected") {
            if (!isPut || !args[0].ToBool()) {
                if (!isPut) body["Value"] = false;
                body["ErrorNumber"] = 0;
                body["ErrorMessage"] = "";
                return Reply(res, body);
            }
            MarkReleased(clientId, false);
        } else if (!MemberServedWhileDisconnected(member->Name)) {
            body["ErrorNumber"] = AlpacaError::NotConnected;
            body["ErrorMessage"] = "Le client n'est pas connecté (Connected a été mis à False)";
            return Reply(res, body);
        }
    }

    // Members that wait for the mount: one at a time per client, and never
    // so many that the other clients' calls find no worker.
    const bool waits = isPut && (member->Name == "SlewToCoordinates" || member->Name == "SlewToTarget" ||
                                 member->Name == "Park" || member->Name == "Unpark" ||
                                 member->Name == "FindHome" ||
                                 (member->Name == "Connected" && args[0].ToBool()));
    const bool connects = isPut && member->Name == "Connected" && args[0].ToBool();
    // A Connected=True waits only while the mount is not connected: its
    // place is taken once its object has said so.
    if (waits && !connects) {
        const std::string refusal = TakeWaitingPlace(clientId, false);
        if (!refusal.empty()) {
            body["ErrorNumber"] = AlpacaError::InvalidOperation;
            body["ErrorMessage"] = refusal;
            return Reply(res, body);
        }
    }
    // Gives the place back on every way out, exceptions included. A null server means no place is
    // held; for a Connected=True it is filled in later, once a place has been granted.
    struct WaitingPlace {
        AlpacaServer* server;
        std::uint32_t id;
        bool connects;
        ~WaitingPlace() {
            if (server) server->LeaveWaitingPlace(id, connects);
        }
    } place{waits && !connects ? this : nullptr, clientId, connects};

    try {
        // The waiting place is taken before the gate for slews and parking, so a client over its
        // limit is refused at once instead of queueing here for up to GateTimeout.
        if (!gate_.Enter(settings_.GateTimeout)) throw ComError(E_Unexpected, "Le télescope est occupé");
        Variant value;
        std::shared_ptr<DispatchObject> object;
        {
            struct Leave {
                DeviceGate& g;
                ~Leave() { g.Leave(); }
            } leave{gate_};
            DeviceGate::Held held(gate_);
            object = SessionObject(clientId, member->Name == "MoveAxis");
            struct Done {
                AlpacaServer& server;
                std::uint32_t id;
                const std::shared_ptr<DispatchObject>& object;
                ~Done() { server.CallDone(id, object); }
            } done{*this, clientId, object};
            if (connects && object->ConnectionWaits()) {
                const std::string refusal = TakeWaitingPlace(clientId, true);
                if (!refusal.empty()) {
                    // Thrown rather than returned, so the usual handler builds the reply. The
                    // explicit number makes it InvalidOperation, the same as the refusal of the
                    // other waiting members above.
                    ComError refused(AscomRefusal, refusal);
                    refused.SetAlpacaErrorNumber(AlpacaError::InvalidOperation);
                    throw refused;
                }
                // Set only now, so the destructor gives back exactly the place just taken; a
                // refusal above leaves it null.
                place.server = this;
            }
            value = object->Invoke(member->DispId, member->Kind, args);
            // Converted while the gate is still held, because ToJson may invoke further properties
            // when the result is an object or a collection.
            if (member->Result != TypeCode::None) body["Value"] = ToJson(value);
        }
        // Reached only if the disconnecting call did not throw: after a failure the client keeps
        // its session and is not marked as released.
        if (releaseAfter) {
            DropSession(clientId, object);
            MarkReleased(clientId, true);
        }
        if (connects && clientId == 0) NoteSharedConnection();
        body["ErrorNumber"] = 0;
        body["ErrorMessage"] = "";
    } catch (const ComError& e) {
        // An error reply carries no Value, even if the failure came after one had been stored.
        body.erase("Value");
        body["ErrorNumber"] = e.AlpacaErrorNumber();
        body["ErrorMessage"] = std::string(e.what());
    } catch (const std::exception& e) {
        body.erase("Value");
        body["ErrorNumber"] = AlpacaUnspecifiedError;
        body["ErrorMessage"] = std::string(e.what());
    }
    Reply(res, body);
}

// Returns false with a text in error when the HTTP port or the pipe cannot be had; a discovery
// port that fails is only noted in discoveryError_, and the server runs without it. Calling it
// while running returns true and changes nothing.
bool AlpacaServer::Start(std::string& error) {
    if (started_) return true;
    AlpacaTransportLimits limits;
    // The worker number is made positive first because clamp needs its lower limit, 1, not to
    // exceed its upper one.
    limits.Workers = settings_.WorkerThreads > 0 ? settings_.WorkerThreads : 4;
    limits.PerAddressShare = std::clamp(settings_.WorkersPerAddress, 1, limits.Workers);
    limits.RequestTimeout = settings_.RequestTimeout;
    limits.IdleTimeout = settings_.IdleTimeout;
    limits.IdleTimeoutBusy = settings_.IdleTimeoutBusy;
    limits.BusyConnections = settings_.BusyConnections;
    limits.WriteTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(settings_.ReadWriteTimeout);
    limits.MaxBodyBytes = settings_.MaxRequestBytes;
    http_ = std::make_unique<TAlpacaTransport>(limits);
    // A waiting call whose client has closed its connection gives up.
    SetCallerLeftCheck(&TAlpacaTransport::CurrentConnectionClosed);
    http_->set_payload_max_length(settings_.MaxRequestBytes);
    // Small answers go out at once instead of waiting on the peer's delayed acknowledgement.
    http_->set_tcp_nodelay(true);
    InstallRoutes();

    // Port 0 lets the system choose, and port_ then holds the number given. It must be known
    // before the discovery thread starts, since DiscoveryLoop sends it to clients.
    if (settings_.Port == 0) {
        port_ = http_->bind_to_any_port(settings_.Host);
        if (port_ <= 0) {
            error = "cannot bind " + settings_.Host;
            return false;
        }
    } else {
        if (!http_->bind_to_port(settings_.Host, settings_.Port)) {
            error = "cannot bind " + settings_.Host + ":" + std::to_string(settings_.Port);
            return false;
        }
        port_ = settings_.Port;
    }
    http_->WidenListenQueue();

    // A negative port turns discovery off. Port 0 again means any free one, which is why the bound
    // number is read back with getsockname.
    if (settings_.DiscoveryPort >= 0) {
        discoveryFd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(settings_.DiscoveryPort));
        if (discoveryFd_ < 0 || ::inet_pton(AF_INET, settings_.Host.c_str(), &addr.sin_addr) != 1 ||
            ::bind(discoveryFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            discoveryError_ = "cannot bind the discovery port " + std::to_string(settings_.DiscoveryPort) + ": " +
                              std::strerror(errno);
            if (discoveryFd_ >= 0) ::close(discoveryFd_);
            discoveryFd_ = -1;
        } else {
            socklen_t len = sizeof addr;
            ::getsockname(discoveryFd_, reinterpret_cast<sockaddr*>(&addr), &len);
            discoveryPort_ = ntohs(addr.sin_port);
        }
    }
    // The pipe exists to wake the discovery thread, which blocks in poll without a timeout. If it
    // fails, everything opened so far is undone, because Stop does nothing before started_ is set.
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        error = "cannot create a pipe";
        if (discoveryFd_ >= 0) ::close(discoveryFd_);
        discoveryFd_ = -1;
        http_.reset();
        return false;
    }
    stopping_ = false;
    started_ = true;
    // Signals that listen_after_bind returned. Without it, a listener that ends before it is ever
    // seen running would keep the loop below waiting for ever. The lambda is mutable because
    // set_value changes the promise moved into it.
    std::promise<void> listenerEnded;
    std::future<void> ended = listenerEnded.get_future();
    httpThread_ = std::thread([this, done = std::move(listenerEnded)]() mutable {
        http_->listen_after_bind();
        done.set_value();
    });
    // The HTTP library ignores a stop that comes before its listener runs,
    // which then waits for a connection for ever: Start returns once it runs
    // (or has already ended).
    while (!http_->is_running() && ended.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    }
    if (discoveryFd_ >= 0) discoveryThread_ = std::thread([this] { DiscoveryLoop(discoveryFd_); });
    reaperThread_ = std::thread([this] { ReaperLoop(); });
    return true;
}

// Wakes each thread in its own way, joins all of them, and only then closes the descriptors and
// destroys http_, which the threads use until they end.
void AlpacaServer::Stop() {
    if (!started_) return;
    started_ = false;
    {
        // Setting the flag under stopLock_ means the reaper cannot test it and then miss the
        // notification: it either sees the flag or is already waiting.
        std::lock_guard lock(stopLock_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    const char c = 1;
    (void)!::write(stopPipe_[1], &c, 1);
    http_->Stop();
    if (httpThread_.joinable()) httpThread_.join();
    if (discoveryThread_.joinable()) discoveryThread_.join();
    if (reaperThread_.joinable()) reaperThread_.join();
    if (discoveryFd_ >= 0) ::close(discoveryFd_);
    discoveryFd_ = -1;
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
    stopPipe_[0] = stopPipe_[1] = -1;
    http_.reset();
    // The sessions are swapped into a local map, so the telescope objects are destroyed on return,
    // after sessionsLock_ has been released.
    std::map<std::uint32_t, Session> released;
    {
        std::lock_guard lock(sessionsLock_);
        released.swap(sessions_);
    }
}

// Answers each matching datagram with the HTTP port, for example {"AlpacaPort":11111}, sent back
// to the address and port it came from. It ends when the stop pipe becomes readable or poll fails
// for a reason other than an interrupting signal.
void AlpacaServer::DiscoveryLoop(int fd) {
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Looked at before the socket, so a steady stream of queries cannot delay the stop. The
        // byte is never read, so the pipe stays readable.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        char buf[512];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0) continue;
        if (std::string_view(buf, static_cast<std::size_t>(n)).substr(0, DiscoveryQuery.size()) != DiscoveryQuery)
            continue;
        // Registered means discoverable: the row is looked up at each query.
        std::shared_ptr<platform::SettingsStore> store = profileStore_ ? profileStore_ : platform::settingsStore();
        if (!AscomProfileRegistered(*store)) continue;
        const std::string answer = json{{"AlpacaPort", port_}}.dump();
        ::sendto(fd, answer.data(), answer.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&from), len);
    }
}

// Wakes about once a second to release or warn sessions. stopLock_ is given up during that work,
// since ReleaseIdleSessions may be slow and Stop needs the lock to set the flag. An early wake
// without cause merely brings the next pass forward.
void AlpacaServer::ReaperLoop() {
    std::unique_lock lock(stopLock_);
    while (!stopping_) {
        stopSignal_.wait_for(lock, std::chrono::seconds(1));
        if (stopping_) break;
        lock.unlock();
        ReleaseIdleSessions();
        lock.lock();
    }
}

}  // namespace zarvik::ascom
