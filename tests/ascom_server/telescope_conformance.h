/*
 * Drives a telescope server through its HTTP interface and collects every broken expectation as a
 * text line instead of stopping at the first. A small client turns each HTTP exchange into a plain
 * reply record, and one long function feeds those records to local helpers that either yield a
 * value or add a failure. The checks share one mount, so their order matters: connecting,
 * unparking and tracking come first, settings that would disturb pointing are put back before the
 * slews, and parking comes last. Only a failed connection ends the run early.
 */
#pragma once
// The telescope checks a conformance checker makes, as a client on the
// network form: pointed at any Alpaca server (a test's own on loopback, or the
// whole program) serving a German equatorial mount that connects and tracks.
//
// RunTelescopeConformance returns the failures, each tagged with its check
// ("[slew] ..."); none means the server passed. The mount is left connected
// and tracking; a park is undone.
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace zarvik::ascom::testing {

// The timeout and tolerance don't govern every check. Pulse guiding, MoveAxis and abort use fixed
// limits of 5 to 20 s, and the sync check allows 5 arcseconds more than the slew tolerance.
struct ConformanceOptions {
    // Longest wait for a slew, a park or an unpark to end.
    std::chrono::seconds MotionTimeout{60};
    // Position checks after slews and syncs (arcseconds).
    double SlewToleranceArcsec = 10.0;
    // The run uses this id and the next one up (4242 and 4243 by default), so other clients of the
    // same server should use neither.
    std::uint32_t ClientId = 4242;
};

class AlpacaTelescopeClient {
public:
    // Defaults describe a call that got no answer: no transport, status 0, error -1. Success needs
    // both transport and an error of 0, so a half-filled reply can't pass for one.
    struct Reply {
        bool transport = false;  // an HTTP 200 with a JSON body came back
        int status = 0;
        int error = -1;
        std::string message;
        nlohmann::json value;
    };

    // One client stands for one client id. It keeps its connection open between calls, because the
    // run makes many short requests in a row.
    AlpacaTelescopeClient(const std::string& host, int port, std::uint32_t clientId)
        : http_(host, port), clientId_(clientId) {
        // A synchronous slew holds back its reply until the mount has arrived, so the read timeout
        // must outlast the longest slew. A short one would turn a slow mount into a transport
        // failure.
        http_.set_read_timeout(700, 0);
        http_.set_keep_alive(true);
    }

    // Builds the query by hand, so the query argument must already be encoded, as in "Axis=1". The
    // first call of a client reads "?ClientID=4242&ClientTransactionID=1", followed by "&Axis=1".
    // The device number is fixed at 0.
    Reply Get(const std::string& member, const std::string& query = {}) {
        std::string path = "/api/v1/telescope/0/" + member + "?ClientID=" + std::to_string(clientId_) +
                           "&ClientTransactionID=" + std::to_string(++transaction_);
        if (!query.empty()) path += "&" + query;
        return Parse(http_.Get(path));
    }
    // Sends the same two ids as Get, but in a form body along with the parameters. Parameter names
    // and values go out exactly as passed in.
    Reply Put(const std::string& member, const std::string& form = {}) {
        std::string body = "ClientID=" + std::to_string(clientId_) +
                           "&ClientTransactionID=" + std::to_string(++transaction_);
        if (!form.empty()) body += "&" + form;
        return Parse(http_.Put("/api/v1/telescope/0/" + member, body, "application/x-www-form-urlencoded"));
    }

private:
    // Folds every outcome into a Reply and throws nothing for bad JSON, so the checks can report a
    // failure and go on. The message holds the server's error text, the raw body of a non-200
    // reply, or the parser's complaint.
    static Reply Parse(const httplib::Result& r) {
        Reply out;
        // No HTTP response at all, for example a refused connection or a timeout; status 0 tells
        // this apart from an HTTP error.
        if (!r) return out;
        out.status = r->status;
        if (r->status != 200) {
            out.message = r->body;
            return out;
        }
        try {
            const auto body = nlohmann::json::parse(r->body);
            out.transport = true;
            // A body without an ErrorNumber gives -1, so JSON that isn't a proper reply fails both
            // the success checks and the checks for a given error.
            out.error = body.value("ErrorNumber", -1);
            out.message = body.value("ErrorMessage", "");
            // A reply without a Value, usual for a PUT, leaves the value as JSON null.
            if (body.contains("Value")) out.value = body["Value"];
        } catch (const std::exception& e) {
            out.message = e.what();
        }
        return out;
    }

    httplib::Client http_;
    std::uint32_t clientId_;
    // Shared by Get and Put and raised before use, so ids start at 1 and no two calls of one
    // client repeat one.
    std::uint32_t transaction_ = 0;
};

// Seventeen significant digits bring a double back unchanged after parsing. With std::to_string
// and its six decimals, a right ascension could be off by up to 5e-7 h, and the target checks,
// which allow 1e-9, would fail.
inline std::string AlpacaNumber(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

// Needs exclusive use of the mount while it runs, since its checks move it and compare positions.
// Each section starts from the state the one before leaves, so a new section should end with the
// mount unparked, tracking at rate 0 and free of rate offsets.
inline std::vector<std::string> RunTelescopeConformance(const std::string& host, int port,
                                                         const ConformanceOptions& options = {}) {
    using namespace std::chrono;
    std::vector<std::string> failures;
    AlpacaTelescopeClient c(host, port, options.ClientId);
    auto fail = [&](const std::string& tag, const std::string& what) { failures.push_back("[" + tag + "] " + what); };
    auto describe = [](const AlpacaTelescopeClient::Reply& r) {
        return "error " + std::to_string(r.error) + " '" + r.message + "' (HTTP " + std::to_string(r.status) + ")";
    };
    // A call that must succeed; its value.
    auto ok = [&](const std::string& tag, const AlpacaTelescopeClient::Reply& r,
                  const std::string& what) -> std::optional<nlohmann::json> {
        // Records the failure itself, so callers only need to skip whatever depends on the value.
        // A successful PUT yields an optional holding JSON null, which still tests as true.
        if (!r.transport || r.error != 0) {
            fail(tag, what + ": " + describe(r));
            return std::nullopt;
        }
        return r.value;
    };
    auto expectError = [&](const std::string& tag, const AlpacaTelescopeClient::Reply& r, int number,
                           const std::string& what) {
        // Passes only on exactly this error number; success, another error or an HTTP error status
        // all count as failures.
        if (!r.transport || r.error != number) {
            std::ostringstream s;
            // The expected number prints in hex but the received one in decimal, since describe
            // uses std::to_string: 0x401 shows up as 1025 on the other side.
            s << what << ": expected error 0x" << std::hex << number << ", got " << describe(r);
            fail(tag, s.str());
        }
    };
    auto number = [&](const std::string& tag, const std::string& member) -> std::optional<double> {
        auto v = ok(tag, c.Get(member), member);
        if (!v) return std::nullopt;
        // Accepts integers as well as fractions, so a server may send 0 for 0.0; a number inside a
        // string is refused.
        if (!v->is_number()) {
            fail(tag, member + " is not a number");
            return std::nullopt;
        }
        return v->get<double>();
    };
    // The result has three states, and callers lean on that. An empty result compares unequal to
    // both true and false, so "!= true" also catches a failed read and adds a second failure line,
    // while "== true" quietly skips the action.
    auto boolean = [&](const std::string& tag, const std::string& member,
                       const std::string& query = {}) -> std::optional<bool> {
        auto v = ok(tag, c.Get(member, query), member);
        if (!v) return std::nullopt;
        if (!v->is_boolean()) {
            fail(tag, member + " is not a boolean");
            return std::nullopt;
        }
        return v->get<bool>();
    };
    // Polls every 100 ms against a steady clock, so changes to the system time don't affect the
    // limit. The condition is tested once more after the deadline, so it runs at least once even
    // with a limit of zero.
    auto waitUntil = [&](const std::function<bool()>& done, seconds limit) {
        const auto deadline = steady_clock::now() + limit;
        while (steady_clock::now() < deadline) {
            if (done()) return true;
            std::this_thread::sleep_for(milliseconds(100));
        }
        return done();
    };
    // Asks the server directly instead of through boolean, so a failed poll counts as still
    // slewing and adds no failure line; the caller reports the timeout once.
    auto notSlewing = [&] {
        auto s = c.Get("slewing");
        return s.transport && s.error == 0 && s.value == false;
    };
    // Small-angle distance between a measured and a wanted position, with the wanted one second in
    // each pair. The remainder takes the short way round 24 h: 23.999 h against 0.001 h gives
    // -0.002 h, or 108 arcseconds at the equator. The cosine shrinks that to 54 at declination 60.
    auto arcsecOff = [](double aHours, double bHours, double aDeg, double bDeg) {
        double dra = std::remainder(aHours - bHours, 24.0) * 15.0 * 3600.0 * std::cos(bDeg * M_PI / 180.0);
        double ddec = (aDeg - bDeg) * 3600.0;
        return std::hypot(dra, ddec);
    };
    auto siderealHours = [&]() -> std::optional<double> { return number("sidereal", "siderealtime"); };
    // Right ascension is sidereal time minus hour angle, wrapped into [0, 24). At sidereal time 2
    // h, hour angle +3 gives -1 and so 23 h; at 23 h, hour angle -9 gives 32 and so 8 h. Asking
    // for the time on each call keeps targets at the same place relative to the meridian whenever
    // the run starts.
    auto raForHourAngle = [&](double ha) -> std::optional<double> {
        auto lst = siderealHours();
        if (!lst) return std::nullopt;
        double ra = std::fmod(*lst - ha, 24.0);
        if (ra < 0) ra += 24.0;
        return ra;
    };
    // A synchronous slew; where the mount points afterwards, off by arcseconds.
    auto slewAndMeasure = [&](const std::string& tag, double ra, double dec) -> std::optional<double> {
        auto r = c.Put("slewtocoordinates",
                       "RightAscension=" + AlpacaNumber(ra) + "&Declination=" + AlpacaNumber(dec));
        if (!ok(tag, r, "slewtocoordinates")) return std::nullopt;
        // Slewing should already read false here, but polling lets a server that answers slightly
        // early still be measured. An empty result means the failure is already recorded.
        if (!waitUntil(notSlewing, options.MotionTimeout)) {
            fail(tag, "still slewing after the synchronous slew");
            return std::nullopt;
        }
        // The position read once the mount has settled on the target.
        std::this_thread::sleep_for(milliseconds(600));
        auto gotRa = number(tag, "rightascension");
        auto gotDec = number(tag, "declination");
        if (!gotRa || !gotDec) return std::nullopt;
        return arcsecOff(*gotRa, ra, *gotDec, dec);
    };

    // ---- connection ----
    ok("connect", c.Put("connected", "Connected=True"), "connect");
    // The state read back decides, not the reply to the PUT. Nothing after this can work without a
    // connection, hence the early return.
    if (boolean("connect", "connected") != true) {
        fail("connect", "not connected");
        return failures;
    }
    // Unparking goes before tracking, because a parked mount is expected to refuse Tracking=True,
    // as the park section checks.
    if (boolean("connect", "atpark") == true) ok("connect", c.Put("unpark"), "unpark");
    if (boolean("connect", "tracking") != true) ok("connect", c.Put("tracking", "Tracking=True"), "tracking on");

    // ---- can-flags and identification ----
    for (const char* member :
         {"canfindhome", "canpark", "canpulseguide", "cansetdeclinationrate", "cansetguiderates", "cansetpark",
          "cansetpierside", "cansetrightascensionrate", "cansettracking", "canslew", "canslewaltaz",
          "canslewaltazasync", "canslewasync", "cansync", "cansyncaltaz", "canunpark"})
        boolean("can-flags", member);
    // The sections below use these abilities without asking again, so here they must be true,
    // while the loop above only wants each flag to be a readable boolean.
    for (const char* must : {"canpark", "canslew", "canslewasync", "cansync", "cansettracking", "canunpark"})
        if (boolean("can-flags", must) != true) fail("can-flags", std::string(must) + " should be true");
    if (boolean("can-flags", "canmoveaxis", "Axis=0") != true) fail("can-flags", "canmoveaxis(0)");
    if (boolean("can-flags", "canmoveaxis", "Axis=1") != true) fail("can-flags", "canmoveaxis(1)");
    // Axis 2 is a known axis this mount doesn't have, so the answer is false; axis 3 is no axis at
    // all, so the call must fail with 0x401.
    if (boolean("can-flags", "canmoveaxis", "Axis=2") != false) fail("can-flags", "canmoveaxis(2)");
    expectError("can-flags", c.Get("canmoveaxis", "Axis=3"), 0x401, "canmoveaxis(3)");
    for (const char* member : {"name", "description", "driverinfo", "driverversion"}) {
        auto v = ok("identity", c.Get(member), member);
        if (v && (!v->is_string() || v->get<std::string>().empty())) fail("identity", std::string(member) + " empty");
    }
    if (auto v = ok("identity", c.Get("interfaceversion"), "interfaceversion"); v && *v != 2)
        fail("identity", "interfaceversion " + v->dump());
    if (auto v = ok("identity", c.Get("alignmentmode"), "alignmentmode"); v && *v != 2)
        fail("identity", "alignmentmode of a German mount " + v->dump());
    if (auto v = ok("identity", c.Get("equatorialsystem"), "equatorialsystem"); v && *v != 1)
        fail("identity", "equatorialsystem " + v->dump());
    if (auto v = ok("time", c.Get("utcdate"), "utcdate");
        v && (!v->is_string() || v->get<std::string>().empty() || v->get<std::string>().back() != 'Z'))
        fail("time", "utcdate not ISO-8601 UTC: " + v->dump());
    if (auto lst = siderealHours(); lst && !(*lst >= 0 && *lst < 24)) fail("time", "siderealtime out of [0,24)");
    // An unknown action has an error number of its own, 0x40C, separate from the 0x400 expected
    // for unsupported members.
    expectError("action", c.Put("action", "Action=nothing&Parameters="), 0x40C, "action");

    // ---- site writes and ranges ----
    const auto lat = number("site", "sitelatitude");
    const auto lon = number("site", "sitelongitude");
    number("site", "siteelevation");
    // Each value lies just outside its range, and 0x401 is the error for a value out of range.
    expectError("site", c.Put("sitelatitude", "SiteLatitude=91"), 0x401, "sitelatitude 91");
    expectError("site", c.Put("sitelatitude", "SiteLatitude=-91"), 0x401, "sitelatitude -91");
    expectError("site", c.Put("sitelongitude", "SiteLongitude=181"), 0x401, "sitelongitude 181");
    expectError("site", c.Put("siteelevation", "SiteElevation=-301"), 0x401, "siteelevation -301");
    expectError("site", c.Put("siteelevation", "SiteElevation=10001"), 0x401, "siteelevation 10001");
    for (const auto& [member, form] : std::vector<std::pair<std::string, std::string>>{
             {"sitelatitude", "SiteLatitude=" + AlpacaNumber(lat.value_or(0))},
             {"sitelongitude", "SiteLongitude=" + AlpacaNumber(lon.value_or(0))},
             {"siteelevation", "SiteElevation=100"}}) {
        auto r = c.Put(member, form);
        // Two answers pass: the write is accepted, or it is refused with 0x400 because the server
        // keeps its site settings fixed.
        if (!r.transport || (r.error != 0 && r.error != 0x400)) fail("site", member + " in range: " + describe(r));
    }
    // Exact comparison works because the latitude was written back with all 17 digits.
    if (lat && number("site", "sitelatitude") != lat) fail("site", "sitelatitude changed");
    expectError("ranges", c.Put("slewsettletime", "SlewSettleTime=-1"), 0x401, "slewsettletime -1");
    expectError("ranges", c.Put("targetrightascension", "TargetRightAscension=25"), 0x401, "target RA 25");
    expectError("ranges", c.Put("targetrightascension", "TargetRightAscension=-1"), 0x401, "target RA -1");
    expectError("ranges", c.Put("targetdeclination", "TargetDeclination=91"), 0x401, "target dec 91");
    expectError("ranges", c.Put("slewtocoordinatesasync", "RightAscension=25&Declination=0"), 0x401,
                "slew to RA 25");
    expectError("ranges", c.Put("slewtocoordinatesasync", "RightAscension=1&Declination=-91"), 0x401,
                "slew to dec -91");
    expectError("ranges", c.Put("synctocoordinates", "RightAscension=25&Declination=0"), 0x401, "sync to RA 25");
    expectError("ranges", c.Put("trackingrate", "TrackingRate=5"), 0x401, "trackingrate 5");
    expectError("ranges", c.Put("guideraterightascension", "GuideRateRightAscension=-0.1"), 0x401,
                "negative guide rate");
    // One rate is too fast and one too slow; the 0.5 used further down must lie inside the range.
    // The third axis is refused as unsupported (0x400), not as a bad value.
    expectError("ranges", c.Put("moveaxis", "Axis=0&Rate=3"), 0x401, "moveaxis rate 3");
    expectError("ranges", c.Put("moveaxis", "Axis=0&Rate=0.001"), 0x401, "moveaxis rate 0.001");
    expectError("ranges", c.Put("moveaxis", "Axis=2&Rate=0.5"), 0x400, "moveaxis tertiary");
    for (const char* member : {"slewtoaltaz", "slewtoaltazasync", "synctoaltaz"}) {
        auto r = c.Put(member, "Azimuth=100&Altitude=45");
        if (!r.transport || r.error != 0x400) fail("ranges", std::string(member) + ": " + describe(r));
    }

    // ---- unset targets (a client of its own: targets belong to a client) ----
    {
        // This id never sets a target anywhere in the run, so its targets stay unset; 0x402 is the
        // error expected for reading or using one.
        AlpacaTelescopeClient fresh(host, port, options.ClientId + 1);
        expectError("targets", fresh.Get("targetrightascension"), 0x402, "unset target RA");
        expectError("targets", fresh.Get("targetdeclination"), 0x402, "unset target dec");
        expectError("targets", fresh.Put("slewtotargetasync"), 0x402, "slew to an unset target");
        expectError("targets", fresh.Put("synctotarget"), 0x402, "sync to an unset target");
    }

    // ---- tracking and tracking rates ----
    if (auto rates = ok("tracking-rates", c.Get("trackingrates"), "trackingrates")) {
        // The set drops duplicates, so each offered rate is tried once, in rising order.
        std::set<int> seen;
        if (!rates->is_array()) fail("tracking-rates", "trackingrates is not a list");
        else for (const auto& r : *rates) seen.insert(r.get<int>());
        for (int rate : seen) {
            ok("tracking-rates", c.Put("trackingrate", "TrackingRate=" + std::to_string(rate)), "set rate");
            auto back = ok("tracking-rates", c.Get("trackingrate"), "read rate");
            if (back && *back != rate) fail("tracking-rates", "rate " + std::to_string(rate) + " read back " + back->dump());
        }
        // Back to rate 0 whatever was tried last, since the position checks below rely on the
        // mount following the stars.
        ok("tracking-rates", c.Put("trackingrate", "TrackingRate=0"), "sidereal");
    }
    ok("tracking", c.Put("tracking", "Tracking=False"), "tracking off");
    if (boolean("tracking", "tracking") != false) fail("tracking", "still tracking after Tracking=False");
    ok("tracking", c.Put("tracking", "Tracking=True"), "tracking on");
    if (boolean("tracking", "tracking") != true) fail("tracking", "not tracking after Tracking=True");

    // ---- rate offsets ----
    for (const auto& [member, field] : std::vector<std::pair<std::string, std::string>>{
             {"rightascensionrate", "RightAscensionRate"}, {"declinationrate", "DeclinationRate"}}) {
        ok("rate-offsets", c.Put(member, field + "=0.5"), member);
        if (auto v = number("rate-offsets", member); v && std::fabs(*v - 0.5) > 1e-9)
            fail("rate-offsets", member + " read back " + std::to_string(*v));
        // The offset must go back to zero before the slews. In declination 0.5 arcseconds per
        // second would use up the default tolerance of 10 in 20 s.
        ok("rate-offsets", c.Put(member, field + "=0"), member + " to 0");
    }

    // ---- guide rates and pulse guiding ----
    ok("pulse-guiding", c.Put("guideraterightascension", "GuideRateRightAscension=0.0041780746"), "guide rate RA");
    ok("pulse-guiding", c.Put("guideratedeclination", "GuideRateDeclination=0.0041780746"), "guide rate dec");
    if (auto v = number("pulse-guiding", "guideratedeclination"); v && std::fabs(*v - 0.0041780746) > 1e-9)
        fail("pulse-guiding", "guide rate read back " + std::to_string(*v));
    for (int direction : {0, 1, 2, 3}) {
        auto r = c.Put("pulseguide", "Direction=" + std::to_string(direction) + "&Duration=300");
        if (!ok("pulse-guiding", r, "pulseguide " + std::to_string(direction))) break;
        // Each pulse of 300 ms must end before the next begins, so the directions can't overlap. A
        // refused pulse leaves the loop, because the others would likely fail the same way.
        if (!waitUntil([&] { return boolean("pulse-guiding", "ispulseguiding") == false; }, seconds(5)))
            fail("pulse-guiding", "pulse did not end");
    }

    // ---- axis rates and MoveAxis ----
    for (int axis : {0, 1}) {
        auto v = ok("move-axis", c.Get("axisrates", "Axis=" + std::to_string(axis)), "axisrates");
        if (v && (!v->is_array() || v->empty())) fail("move-axis", "axisrates empty");
        if (v && v->is_array())
            for (const auto& range : *v)
                if (!range.contains("Minimum") || !range.contains("Maximum") || range["Minimum"] > range["Maximum"])
                    fail("move-axis", "bad rate range " + range.dump());
    }
    for (int axis : {0, 1}) {
        const std::string a = "Axis=" + std::to_string(axis);
        // At 0.5 degrees per second for about 300 ms the axis moves some 0.15 degrees, enough to
        // observe without going far. A refused move skips the rest for this axis.
        if (!ok("move-axis", c.Put("moveaxis", a + "&Rate=0.5"), "moveaxis 0.5")) continue;
        if (boolean("move-axis", "slewing") != true) fail("move-axis", "not slewing while MoveAxis runs");
        std::this_thread::sleep_for(milliseconds(300));
        // Rate 0 is the stop command. Afterwards slewing must turn false and the tracking from
        // before must be running again.
        ok("move-axis", c.Put("moveaxis", a + "&Rate=0"), "moveaxis 0");
        if (!waitUntil(notSlewing, seconds(10))) fail("move-axis", "slewing after MoveAxis 0");
        if (boolean("move-axis", "tracking") != true) fail("move-axis", "not tracking after MoveAxis 0");
    }

    // ---- slews ----
    if (auto ra = raForHourAngle(-1.0)) {
        // Hour angle -1 is one hour before the meridian, a place the mount can reach at
        // declination 30 without nearing a limit at middle northern latitudes.
        if (auto off = slewAndMeasure("slew", *ra, 30.0); off && *off > options.SlewToleranceArcsec)
            fail("slew", "synchronous slew ends " + std::to_string(*off) + "\" off");
        // A slew by coordinates must also store them as this client's target, so the two ways of
        // slewing stay in step.
        if (auto tra = number("slew", "targetrightascension"); tra && std::fabs(*tra - *ra) > 1e-9)
            fail("slew", "target RA not the slew's");
    }
    if (auto ra = raForHourAngle(-2.0)) {
        ok("slew", c.Put("targetrightascension", "TargetRightAscension=" + AlpacaNumber(*ra)), "target RA");
        ok("slew", c.Put("targetdeclination", "TargetDeclination=20"), "target dec");
        if (ok("slew", c.Put("slewtotargetasync"), "slewtotargetasync")) {
            // The first poll comes at once, so the server must report slewing by the time it
            // answers the PUT; otherwise this wait ends before the motion begins.
            if (!waitUntil(notSlewing, options.MotionTimeout)) fail("slew", "async slew did not end");
            std::this_thread::sleep_for(milliseconds(600));
            auto gotRa = number("slew", "rightascension");
            auto gotDec = number("slew", "declination");
            if (gotRa && gotDec) {
                const double off = arcsecOff(*gotRa, *ra, *gotDec, 20.0);
                if (off > options.SlewToleranceArcsec)
                    fail("slew", "asynchronous slew ends " + std::to_string(off) + "\" off");
            }
        }
    }

    // ---- syncs 60' off ----
    {
        auto ra0 = number("sync", "rightascension");
        auto dec0 = number("sync", "declination");
        if (ra0 && dec0) {
            // One degree is 1/15 h, and the modulo wraps past midnight: 23.98 h becomes about
            // 0.047 h.
            double ra1 = std::fmod(*ra0 + 1.0 / 15.0 + 24.0, 24.0);  // 60' of arc east... in time: 4 min
            // The slew before left the mount near declination 20, so this lands near 21, well
            // clear of the pole.
            double dec1 = *dec0 + 1.0;
            if (ok("sync", c.Put("synctocoordinates",
                                 "RightAscension=" + AlpacaNumber(ra1) + "&Declination=" + AlpacaNumber(dec1)),
                   "sync")) {
                auto ra2 = number("sync", "rightascension");
                auto dec2 = number("sync", "declination");
                // An ignored sync can't slip through: at declination 21 the old place is roughly
                // 4900 arcseconds from the new one, against a limit of 15 by default.
                if (ra2 && dec2 && arcsecOff(*ra2, ra1, *dec2, dec1) > options.SlewToleranceArcsec + 5)
                    fail("sync", "position after sync " + std::to_string(arcsecOff(*ra2, ra1, *dec2, dec1)) +
                                     "\" from the synced place (was " + AlpacaNumber(*ra0) + " h " + AlpacaNumber(*dec0) +
                                     "°, synced to " + AlpacaNumber(ra1) + " h " + AlpacaNumber(dec1) + "°, reads " +
                                     AlpacaNumber(*ra2) + " h " + AlpacaNumber(*dec2) + "°)");
                // Like a slew, a sync must leave its coordinates as the client's target.
                if (auto t = number("sync", "targetrightascension"); t && std::fabs(*t - ra1) > 1e-9)
                    fail("sync", "target RA not the sync's");
                // Back to where the mount was.
                ok("sync", c.Put("synctocoordinates",
                                 "RightAscension=" + AlpacaNumber(*ra0) + "&Declination=" + AlpacaNumber(*dec0)),
                   "sync back");
            }
        }
    }

    // ---- abort ----
    if (auto ra = raForHourAngle(-4.0)) {
        // The target is some 50 degrees in declination from where the mount was left, so it should
        // still be moving when the abort arrives 200 ms later.
        if (ok("abort", c.Put("slewtocoordinatesasync", "RightAscension=" + AlpacaNumber(*ra) + "&Declination=70"),
               "slew for abort")) {
            std::this_thread::sleep_for(milliseconds(200));
            ok("abort", c.Put("abortslew"), "abortslew");
            if (!waitUntil(notSlewing, seconds(20))) fail("abort", "still slewing after abort");
            // Aborting ends the slew but not the tracking, which may take a moment to come back.
            if (!waitUntil([&] { return boolean("abort", "tracking") == true; }, seconds(10)))
                fail("abort", "not tracking after abort");
        }
    }

    // ---- German pier sides ----
    {
        // An entry stays empty when its position or side couldn't be read, and the comparisons
        // after the loop then skip that pair.
        std::optional<int> sideAt[4];
        const double angles[4] = {-3.0, 3.0, -9.0, 9.0};
        for (int i = 0; i < 4; ++i) {
            auto ra = raForHourAngle(angles[i]);
            if (!ra) continue;
            // Far from the meridian a target has to be near the pole to stay up. At latitude 50
            // north and hour angle 9 h, declination 60 stands about 26 degrees high, while
            // declination 10 would be 18 degrees below the horizon.
            const double dec = std::fabs(angles[i]) > 6 ? 60.0 : 10.0;
            // Asked before the slew, so it is a real prediction; the side read after arrival must
            // match it.
            auto dest = ok("pier-side",
                           c.Get("destinationsideofpier",
                                 "RightAscension=" + AlpacaNumber(*ra) + "&Declination=" + AlpacaNumber(dec)),
                           "destinationsideofpier");
            auto off = slewAndMeasure("pier-side", *ra, dec);
            if (off && *off > options.SlewToleranceArcsec)
                fail("pier-side", "slew to HA " + std::to_string(angles[i]) + " ends " + std::to_string(*off) + "\" off");
            auto side = ok("pier-side", c.Get("sideofpier"), "sideofpier");
            if (side && dest && *side != *dest)
                fail("pier-side", "HA " + std::to_string(angles[i]) + ": side " + side->dump() + ", destination said " +
                                      dest->dump());
            if (side && side->is_number_integer()) sideAt[i] = side->get<int>();
        }
        // Only a difference is required, not which side goes with which hour angle. Both members
        // of a pair share a declination, so the hour angle alone accounts for the flip.
        if (sideAt[0] && sideAt[1] && *sideAt[0] == *sideAt[1])
            fail("pier-side", "same side at HA -3 h and +3 h");
        if (sideAt[2] && sideAt[3] && *sideAt[2] == *sideAt[3])
            fail("pier-side", "same side at HA -9 h and +9 h");
    }

    // ---- park and parked refusals ----
    if (ok("park", c.Put("park"), "park")) {
        if (!waitUntil([&] { return boolean("park", "atpark") == true; }, options.MotionTimeout))
            fail("park", "not parked");
        if (boolean("park", "slewing") != false) fail("park", "slewing while parked");
        // All values here are valid for an unparked mount, so being parked is the only reason to
        // refuse, and 0x408 must be the error.
        expectError("park", c.Put("slewtocoordinatesasync", "RightAscension=1&Declination=10"), 0x408, "slew parked");
        expectError("park", c.Put("synctocoordinates", "RightAscension=1&Declination=10"), 0x408, "sync parked");
        expectError("park", c.Put("moveaxis", "Axis=0&Rate=0.5"), 0x408, "moveaxis parked");
        expectError("park", c.Put("pulseguide", "Direction=0&Duration=100"), 0x408, "pulseguide parked");
        expectError("park", c.Put("tracking", "Tracking=True"), 0x408, "tracking parked");
        ok("park", c.Put("unpark"), "unpark");
        if (boolean("park", "atpark") != false) fail("park", "still parked after unpark");
        // Unparking need not restart tracking by itself; it is switched on here if the server left
        // it off.
        if (boolean("park", "tracking") != true) ok("park", c.Put("tracking", "Tracking=True"), "tracking after unpark");
    }
    return failures;
}

}  // namespace zarvik::ascom::testing
