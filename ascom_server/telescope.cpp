#include "ascom_server/telescope.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <thread>

#include "ascom_server/rate_objects.h"
#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/order_rules.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/astro/pap_math.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/logs/event_log.h"
#include "platform/dispatcher.h"
#include "platform/ranked_mutex.h"

namespace platform::lock_rank {
extern const TLockRank ServerConnect;  // its row: platform/lock_ranks.cpp
extern const TLockRank ServerClientPark;  // its row: platform/lock_ranks.cpp
}  // namespace platform::lock_rank

namespace zarvik::ascom {

std::atomic<bool> AscomSlewing{false};

namespace {

// Wakes the members' waits: a count that moves at each notice.
platform::TRankedMutex wakeLock{platform::lock_rank::ServerWake};
platform::TRankedCondition wakeSignal;
std::uint64_t wakeCount = 0;
std::atomic<std::uint64_t> homingEnds{0};
std::atomic<int> connectedClients{0};
// The mount's connections, counted: a client counts as connected within the
// one it connected in. The mount's disconnection ends every client's count.
platform::TRankedMutex clientCountLock{platform::lock_rank::ServerClientCount};
std::uint64_t mountConnection = 1;
// The connection to the drives a client has set going, while it runs: every
// client's Connected=True meanwhile joins it and gets its outcome.
struct TConnectUnderWay {
    std::atomic<bool> done{false};
    std::string error;  // written before done
};
platform::TRankedMutex connectLock{platform::lock_rank::ServerConnect};
std::shared_ptr<TConnectUnderWay> connectUnderWay;
// The axes some client has set turning by MoveAxis.
std::atomic<bool> clientsMovingAxis[2] = {false, false};
// The last slew a client started: the runner that took it and its move id.
// Its recorded end ends the clients' slewing, whether or not its end event
// reached the window.
platform::TRankedMutex clientSlewLock{platform::lock_rank::ServerClientSlew};
const void* clientSlewRunner = nullptr;
std::uint64_t clientSlewMoveId = 0;
// The park a client ordered last: the runner that took it and its move id,
// and the parks ordered so far. A client's park that waited meanwhile, or
// comes while it is under way, joins it rather than ordering its own.
platform::TRankedMutex clientParkLock{platform::lock_rank::ServerClientPark};
bool clientParkOrdering = false;  // an order on its way through the window
TAxisThreadRunner* clientParkRunner = nullptr;
std::uint64_t clientParkMoveId = 0;
// The mount's connection it was ordered in: a command thread of a later
// connection may sit where the one that took it sat, and knows nothing of it.
std::uint64_t clientParkConnection = 0;
std::uint64_t clientParkOrders = 0;
// The place the client park on its way or under way goes to.
double clientParkAH = 0.0, clientParkDec = 0.0;
// AbortSlew calls of any client. A park a client has asked for and not yet
// handed to the command thread when one comes is stopped by it too.
std::atomic<std::uint64_t> abortCalls{0};
// The stop of an AbortSlew, which goes on by itself on a thread of its own
// while the drives take their time; the one under way, if any.
struct TAbortStop {
    TAxisThreadRunner* runner = nullptr;
    std::atomic<bool> done{false};
    platform::TRankedMutex lock{platform::lock_rank::ServerAbortStopState};
    std::string failure;
};
platform::TRankedMutex abortStopLock{platform::lock_rank::ServerAbortStop};
std::weak_ptr<TAbortStop> abortStopUnderWay;
void WakeWaits() {
    {
        std::lock_guard g(wakeLock);
        ++wakeCount;
    }
    wakeSignal.notify_all();
}

// A call to the window or the drives, with the device gate open meanwhile.
template <class F>
auto OpenWhile(F&& call) {
    WaitingMember open;
    return call();
}

[[noreturn]] void Refuse(int alpacaNumber, const std::string& text) {
    ComError e(AscomRefusal, text);
    e.SetAlpacaErrorNumber(alpacaNumber);
    throw e;
}

[[noreturn]] void NotImplemented(const std::string& text) {
    ComError e(AscomNotImplemented, text);
    e.SetAlpacaErrorNumber(AlpacaError::NotImplemented);
    throw e;
}

constexpr TPrintfText& Format = PrintfText;

// The settings as last published.
template <class T>
T General(T TGeneral_Parameters::*field) {
    return CurrentSettings()->GenParam.*field;
}

bool Setting(bool TSettingsSnapshot::*flag) { return CurrentSettings().get()->*flag; }

std::int32_t SpeedTypeToDriveRate(TSpeedvariable kind) {
    switch (kind) {
    case Sidereal_Speed: return 0;
    case Moon_Speed: return 1;
    case Sun_Speed: return 2;
    default: return -1;
    }
}

// The greatest speed of an axis (arcseconds per second): the command thread's
// axis when there is one, the axis settings otherwise.
double AxisMaxArcsec(TAxisThreadRunner* runner, int axis) {
    if (runner) return runner->ClampToAxisSpeed(axis, 1e12);
    const TSettings live = CurrentSettings();
    const double deg = axis == 1 ? live->HWParam_Axe1.MaxSpeedDegSec : live->HWParam_Axe2.MaxSpeedDegSec;
    return std::isfinite(deg) && deg > 0 ? deg * 3600.0 : 0.0;
}

// An axis as its settings name it.
std::string AxisName(int axis) {
    const TSettings live = CurrentSettings();
    return axis == 1 ? live->HWParam_Axe1.Name : live->HWParam_Axe2.Name;
}

// The bound of an axis whose greatest speed is not known: MoveAxis's fastest rate.
constexpr double UnknownAxisMaxArcsec = AxisRatePointing * 3600.0;

// Whether the axis can run at its tracking rate plus `offset` (arcseconds per
// second) on top of it.
bool AxisCanFollow(TAxisThreadRunner* runner, int axis, double offset) {
    const double tracking = axis == 1 ? kSiderealRateArcsecPerSec : 0.0;
    double max = AxisMaxArcsec(runner, axis);
    if (!(max > 0.0)) max = UnknownAxisMaxArcsec;
    return std::isfinite(offset) && std::fabs(offset) + tracking <= max;
}

// Whether the tracking of an axis can follow an offset rate (arcseconds per
// second): within the axis and within the tracking's own bound.
bool TrackingCanFollow(TAxisThreadRunner* runner, int axis, double offset) {
    const double tracking = axis == 1 ? kSiderealRateArcsecPerSec : 0.0;
    return AxisCanFollow(runner, axis, offset) &&
           std::fabs(offset) + tracking <= TAxisThreadRunner::kMaxTrackingRateArcsecPerSec;
}

// Where the mount points on the sky: a declination axis turned past a pole
// reads as the declination on the other side of it, within ±90°, and the
// right ascension across the pole (brought within [0, 2π)).
struct TSkyPlace {
    double RightAscension = 0.0;  // radians
    double Declination = 0.0;     // radians
};

TSkyPlace SkyPlaceOf(const Tinfos_Astro_Positionner& astro) {
    TSkyPlace p{astro.Alpha_Apparent, std::remainder(astro.Delta_Apparent, kTwoPi)};
    if (p.Declination > kPi / 2.0) {
        p.Declination = kPi - p.Declination;
        p.RightAscension += kPi;
    } else if (p.Declination < -kPi / 2.0) {
        p.Declination = -kPi - p.Declination;
        p.RightAscension += kPi;
    }
    NormalizeAngle2Pi(p.RightAscension);
    return p;
}

}  // namespace

void AscomSlewEnded() {
    {
        std::lock_guard g(clientSlewLock);
        clientSlewRunner = nullptr;
        clientSlewMoveId = 0;
    }
    AscomSlewing = false;
    WakeWaits();
}

void AscomSlewRefused(const std::string&) {
    // The refused move's own end carries its reason: only the waits of that
    // move answer it.
    AscomSlewEnded();
}

void AscomHomingEnded() {
    ++homingEnds;
    WakeWaits();
}

void AscomMountChanged() { WakeWaits(); }

void LogAscom(const std::string& text) { AddLog("#ASCOM " + text, ASCOMpureMessageLog, Level_3); }
void LogAscomDetail(const std::string& text) { AddLog("#ASCOM " + text, ASCOMpureMessageLog, Level_4); }

double ParkHourAngle(double SiderealTime_hh, double RightAscension_hh) {
    double ah = SiderealTime_hh - RightAscension_hh;
    if (ah < -12.0) ah += 24.0;
    if (ah > 12.0) ah -= 24.0;
    return ah;
}

TTelescope::TTelescope(ITelescopeHost& host) : TTelescope(host, TWaitLimits{}) {}

TTelescope::TTelescope(ITelescopeHost& host, TWaitLimits limits) : host_(host), limits_(limits) {
    // A new client leaves the shared slewing flag alone: another client's
    // slew goes on.
}

TTelescope::~TTelescope() {
    // A client gone without setting Connected to False (its object released
    // once idle, or dropped) leaves no axis turning for it: as on a
    // disconnection, its own MoveAxis ends, and every client's with the last
    // connection.
    try {
        EndMoveAxis(false);
        if (CountClientOut() && connectedClients.load() <= 0) EndMoveAxis(true);
    } catch (...) {
        LogAscom("{MoveAxis} arrêt à la libération du client impossible");
    }
}

int TTelescope::ConnectedClients() { return connectedClients.load(); }

bool TTelescope::ClientConnected() const {
    std::lock_guard g(clientCountLock);
    return fClientConnected && fClientConnection == mountConnection;
}

void TTelescope::CountClientIn() {
    std::lock_guard g(clientCountLock);
    if (fClientConnected && fClientConnection == mountConnection) return;
    fClientConnected = true;
    fClientConnection = mountConnection;
    ++connectedClients;
}

bool TTelescope::CountClientOut() {
    std::lock_guard g(clientCountLock);
    const bool counted = fClientConnected && fClientConnection == mountConnection;
    fClientConnected = false;
    if (counted) --connectedClients;
    return counted;
}

namespace {

std::uint64_t MountConnectionNow() {
    std::lock_guard g(clientCountLock);
    return mountConnection;
}

}  // namespace

void AscomMountDisconnected() {
    {
        std::lock_guard g(clientCountLock);
        ++mountConnection;
        connectedClients = 0;
    }
    WakeWaits();
}

void TTelescope::ClientFellSilent() {
    if (EndMoveAxis(false)) LogAscom("{MoveAxis} arrêté : le client ne donne plus de nouvelles");
}

// ---- Shared routines ----

TAxisThreadRunner& TTelescope::Runner(const char* member) {
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    if (!runner)
        Refuse(AlpacaError::NotConnected,
               std::string("{") + member + "} Pas de monture connectée, commande impossible !");
    return *runner;
}

TGlobalStatus TTelescope::Status() {
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    return runner ? runner->GlobalStatus.load() : Gstat_OFFLINE;
}

Tinfos_Astro_Positionner TTelescope::FreshAstro(const char* member, const std::string& notConnectedText) {
    if (!host_.m_Connected()) Refuse(AlpacaError::NotConnected, notConnectedText);
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    if (!runner) Refuse(AlpacaError::NotConnected, notConnectedText);
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    const double age = (NowUTC() - astro.DateUTC) * 86400.0;
    if (!astro.InfoValid || astro.DateUTC <= 0.0 || !(age < SnapshotMaxAgeSec))
        Refuse(AlpacaError::Unspecified,
               std::string("{") + member + "} La position de la monture n'est pas disponible (lecture trop ancienne) !");
    return astro;
}

bool TTelescope::IsTrackingState() {
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    if (!runner) return false;
    // The axes' own state where they exist: their last reading lags behind
    // an order by up to a status period.
    TAxisSingle* axis1 = runner->Axis(1);
    TAxisSingle* axis2 = runner->Axis(2);
    if (axis1 && axis2) return axis1->AxisStatus() == Axis_Tracking && axis2->AxisStatus() == Axis_Tracking;
    TAxisInfosData a1, a2;
    runner->RetrieveInfosAXIS(a1, a2);
    return a1.AxisStatus == Axis_Tracking && a2.AxisStatus == Axis_Tracking;
}

bool TTelescope::IsParkedState() { return Status() == Gstat_Parked; }

void TTelescope::CheckNotParked() {
    if (IsParkedState()) {
        LogAscom("Telescope parké, commande interdite !");
        Refuse(AlpacaError::Parked, "La commande ne peut être executée car le telescope est parké");
    }
}

void TTelescope::CheckNotKeptStopped(const char* member) {
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    if (!runner || !runner->FaultKept()) return;
    const std::string refusal = runner->FaultKeptRefusal().French;
    LogAscom(std::string("{") + member + "} " + refusal);
    Refuse(AlpacaError::InvalidOperation, refusal);
}

namespace {
// What a client's park or slew replaces at once: a hand motion, a homing, a
// pass and its pre-positioning.
bool ReplacedAtOnce(TGlobalStatus Status) {
    switch (Status) {
    case Gstat_PaddleActive:
    case Gstat_Homing:
    case Gstat_FindHome:
    case Gstat_AbsCalib:
    case Gstat_CalibrateHOME:
    case Gstat_SlewToSatellite:
    case Gstat_WaitForSatellite:
    case Gstat_TrackSatellite: return true;
    default: return false;
    }
}
}  // namespace

void TTelescope::CheckTracking(const std::string& text) {
    // The mount's state counts as well as the axes' last reading, which may
    // lag behind the end of a manual motion.
    if (IsTrackingState() || Status() == Gstat_Tracking || Setting(&TSettingsSnapshot::AllowMoveIFNTrack)) return;
    Refuse(AlpacaError::InvalidOperation, text);
}

void TTelescope::CheckSlewTurn(const char* member) {
    // A slew never waits for another move: behind a slew or a park it is
    // refused at once, naming the move under way; a hand motion, a homing or
    // a pass it replaces at once; otherwise the mount must be tracking. A
    // move a stop has ended is no move under way: its axes, set back to
    // tracking, only slow down, and the slew sets out once they have.
    if (MoveUnderWay()) {
        const std::string under =
            ClientSlewUnderWay() ? "pointage d'un client" : host_.GlobalStatusToStr(Status());
        LogAscom(std::string("{") + member + "} refusé : déplacement en cours (" + under + ")");
        Refuse(AlpacaError::InvalidOperation, "Pointage refusé : un déplacement est en cours (" + under + ")");
    }
    // A hand motion gives the mount back to what it was doing before it: the
    // slew that replaces it is taken only where that state would take it.
    const TGlobalStatus status = Status();
    if (ReplacedAtOnce(status)) {
        TAxisThreadRunner* runner = host_.AxisThreadRunner();
        if (status != Gstat_PaddleActive || !runner || runner->HandMotionReturnsTo() == Gstat_Tracking) return;
    }
    CheckTracking("Pointage refusé : le télescope n'est pas en mode de suivi sidéral");
}

void TTelescope::CheckSlewDestination(const char* member) {
    // The planning's own refusals of the place, told before the way is
    // cleared for the slew: a refused slew ends no other client's motion.
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    if (!runner) return;
    const auto refusal =
        runner->SlewDestinationRefusal(HoursToRad(fTargetRightAscension), DegToRad(fTargetDeclination));
    if (!refusal) return;
    LogAscom(std::string("{") + member + "} déplacement refusé : " + refusal->French);
    Refuse(AlpacaError::Unspecified, "Le déplacement a été refusé : " + refusal->French);
}

std::uint64_t TTelescope::StartAscomSlew() {
    TAxisThreadRunner& runner = Runner("SlewToTargetAsync");
    AscomSlewing = true;
    LogAscom("Initie le déplacement");
    try {
        const std::uint64_t id = runner.MoveTo(HoursToRad(fTargetRightAscension), DegToRad(fTargetDeclination));
        {
            std::lock_guard g(clientSlewLock);
            clientSlewRunner = &runner;
            clientSlewMoveId = id;
        }
        return id;
    } catch (...) {
        AscomSlewing = false;
        throw;
    }
}

void TTelescope::AnswerMoveEnd(const char* member, const TMoveEnd& end) {
    const std::string why = end.Text.empty() ? std::string() : " : " + end.Text;
    switch (end.Reason) {
    case TMoveEndReason::None:
    case TMoveEndReason::Reached: return;
    case TMoveEndReason::Stopped:
        LogAscom(std::string("{") + member + "} déplacement interrompu" + why);
        Refuse(AlpacaError::Unspecified, "Le déplacement a été interrompu avant d'arriver" + why);
    case TMoveEndReason::Refused:
        LogAscom(std::string("{") + member + "} déplacement refusé" + why);
        Refuse(AlpacaError::Unspecified, "Le déplacement a été refusé" + why);
    case TMoveEndReason::TimedOut:
        LogAscom(std::string("{") + member + "} déplacement hors délai" + why);
        Refuse(AlpacaError::Unspecified, "Le déplacement n'est pas terminé dans le temps imparti" + why);
    case TMoveEndReason::MountLost:
        LogAscom(std::string("{") + member + "} monture perdue" + why);
        Refuse(AlpacaError::NotConnected, "La monture a été perdue pendant le déplacement" + why);
    }
}

void TTelescope::WaitMove(const char* member, TAxisThreadRunner* runner, std::uint64_t moveId,
                          const std::function<bool()>& otherwiseEnded, std::chrono::milliseconds limit) {
    // The runner is read again at each look: the window frees it only after a
    // disconnection, which this wait sees first.
    auto lost = [&] { return !host_.m_Connected() || host_.AxisThreadRunner() != runner; };
    auto endOf = [&]() -> TMoveEnd {
        if (!runner || moveId == 0 || lost()) return {};
        return runner->MoveEndOf(moveId);
    };
    // The move's own recorded end, and nothing else, answers for a move the
    // command thread keeps: another client's abort, refusal or end of move is
    // not this one's. A move it has no record of (no id, or one forgotten
    // among many newer ones) ends on the mount's change.
    auto ended = [&] {
        const TMoveEnd end = endOf();
        return end.MoveId == moveId && moveId != 0 ? end.Ended() : otherwiseEnded();
    };
    const bool done = WaitUntil([&] { return lost() || ended(); }, limit);
    if (lost()) AnswerMoveEnd(member, {moveId, Order_None, TMoveEndReason::MountLost, "connexion terminée"});
    const TMoveEnd end = endOf();
    if (end.Ended()) return AnswerMoveEnd(member, end);
    if (!done) AnswerMoveEnd(member, {moveId, Order_None, TMoveEndReason::TimedOut, {}});
}

bool TTelescope::ClientSlewUnderWay() {
    if (!AscomSlewing.load()) return false;
    const void* slewRunner = nullptr;
    std::uint64_t id = 0;
    {
        std::lock_guard g(clientSlewLock);
        slewRunner = clientSlewRunner;
        id = clientSlewMoveId;
    }
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    if (id == 0 || runner == nullptr || runner != slewRunner) return true;
    const TMoveEnd end = runner->MoveEndOf(id);
    return !(end.MoveId == id && end.Ended());
}

bool TTelescope::SlewOrParkUnderWay() {
    if (ClientSlewUnderWay()) return true;
    return MountMoving() && !ReplacedAtOnce(Status());
}

bool TTelescope::MoveUnderWay() {
    if (ClientSlewUnderWay()) return true;
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    if (!runner || !runner->MountMovingForClients()) return false;
    const TGlobalStatus status = runner->GlobalStatus.load();
    // A state of rest whose axes still slow down: a stopped pass, homing or
    // hand motion.
    if (ReplacedAtOnce(status) || !MountMovingState(status)) return false;
    // A slew's or a park's state lasts until its axes have slowed down, also
    // after a stop has ended its move.
    const TMoveEnd last = runner->LastMoveEnd();
    return !(last.MoveId != 0 && last.Ended());
}

void TTelescope::EndOwnMoveAxisBeforeMove() {
    // Another client's MoveAxis ends too: a slew planned while an axis still
    // turns at the hand's speed arrives late, off its target by the
    // sidereal motion of the delay.
    if (EndMoveAxis(true)) {
        // The axes let go slow down before the mount tracks again.
        WaitUntil([this] { return Status() != Gstat_PaddleActive; }, limits_.Tracking);
    }
    // So do the axes of a move a stop has ended (unless a move has begun
    // meanwhile, which the slew's turn then meets).
    WaitUntil([this] { return !MountMoving() || ReplacedAtOnce(Status()) || MoveUnderWay(); }, limits_.Tracking);
}

bool TTelescope::MountMoving() {
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    return runner != nullptr && runner->MountMovingForClients();
}

bool TTelescope::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    if (done()) return true;
    WaitingMember open;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        const auto slice = std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(50));
        platform::MainThreadDispatcher& d = platform::dispatcher();
        if (d.onMainThread()) {
            d.serveUntil(done, std::chrono::duration_cast<std::chrono::milliseconds>(slice) +
                                   std::chrono::milliseconds(1));
        } else {
            std::unique_lock l(wakeLock);
            const std::uint64_t seen = wakeCount;
            wakeSignal.wait_for(l, slice, [&] { return wakeCount != seen; });
        }
    }
}

// ---- Connection ----

void TTelescope::BeforeMember(const MemberInfo& member) {
    if (fClientReleased && !MemberServedWhileDisconnected(member.Name))
        Refuse(AlpacaError::NotConnected, "Le client n'est pas connecté (Connected a été mis à False)");
}

bool TTelescope::Get_Connected() {
    const bool connected = !fClientReleased && host_.m_Connected();
    LogAscom(connected ? "Renvoie l'état de la connexion : connecté"
                       : "Renvoie l'état de la connexion : non connecté");
    return connected;
}

void TTelescope::Set_Connected(bool Value) {
    const bool connected = host_.m_Connected();
    fClientReleased = !Value;
    if (!Value) ++fDisconnectCalls;
    WakeWaits();
    if (Value && !connected) {
        IsParkCoordinatesSet = false;
        fParkAH_hh = 0;
        fParkDelta_deg = 0;
        fParkAZ_deg = 0;
        fParkELV_deg = 0;
        LogAscom("Initie une connexion au matériel...");
        fRA_OffsetRate = fDEC_OffsetRate = 0;
        fTypeSpeed = 0;
        std::shared_ptr<TConnectUnderWay> under;
        bool joins = false;
        {
            std::lock_guard g(connectLock);
            under = connectUnderWay;
            joins = under && !under->done.load();
            if (!joins) connectUnderWay = under = std::make_shared<TConnectUnderWay>();
        }
        if (joins) {
            LogAscom("Une connexion au matériel est déjà en cours : attend sa fin");
            if (!WaitUntil([&] { return under->done.load(); }, limits_.Connect))
                Refuse(AlpacaError::Unspecified, "La connexion en cours n'a pas abouti dans le temps imparti");
        } else {
            struct Done {
                TConnectUnderWay& under;
                ~Done() {
                    under.done = true;
                    WakeWaits();
                }
            } done{*under};
            WaitingMember open;
            try {
                under->error = host_.DoConnect(true);
            } catch (const std::exception& e) {
                under->error = e.what();
                throw;
            }
        }
        if (!under->error.empty())
            Refuse(AlpacaError::Unspecified, "Erreur à l'initialisation du système : " + under->error);
        CountClientIn();
    } else if (!Value && connected && !ClientConnected()) {
        // A client that never connected (or whose connection ended already)
        // leaves the mount and the other clients as they are.
        EndMoveAxis(false);
        LogAscom("Déconnexion demandée par un client qui n'est pas connecté : rien ne change");
    } else if (!Value && connected) {
        // No axis turns on for a client gone: its own MoveAxis ends with its
        // connection, every client's with the last connection.
        EndMoveAxis(false);
        CountClientOut();
        if (connectedClients.load() <= 0) EndMoveAxis(true);
        if (connectedClients.load() > 0) {
            LogAscom("Déconnexion demandée, mais d'autres clients restent connectés : la monture reste connectée");
            return;
        }
        // A slew another client or the panel started goes on to its end.
        if (ClientSlewUnderWay() || MountMoving()) {
            LogAscom("Déconnexion du client pendant un déplacement : la monture continue");
            return;
        }
        LogAscom("Initie une déconnexion du matériel !");
        {
            WaitingMember open;
            host_.DoDisConnect_ASCOM_Client();
        }
        LogAscom("Déconnexion terminée..");
    } else if (Value) {
        LogAscom("Initie une connexion au matériel mais est déjà connecté !");
        if (Status() == Gstat_Stopped) OpenWhile([this] { return host_.DoTrackSideral(); });
        if (TAxisThreadRunner* runner = host_.AxisThreadRunner()) {
            TSpeedvariable kind = Sidereal_Speed;
            double ra = 0, dec = 0;
            if (runner->GetSpeedType(kind, ra, dec)) {
                fRA_OffsetRate = ra;
                fDEC_OffsetRate = dec;
                fTypeSpeed = SpeedTypeToDriveRate(kind);
            }
        }
        CountClientIn();
    } else {
        CountClientOut();
        LogAscom("Initie une déconnexion au matériel mais est déjà déconnecté !");
    }
}

// ---- Capabilities, site, time, optics ----

bool TTelescope::Get_CanFindHome() { return Setting(&TSettingsSnapshot::AllowFindHome); }

Variant TTelescope::CanMoveAxis(std::int32_t Axe) {
    if (Axe == 0 || Axe == 1) return Variant(true);
    if (Axe == 2) return Variant(false);
    Refuse(AlpacaError::InvalidValue, "Numéro d'axe invalide : " + std::to_string(Axe));
}

double TTelescope::Get_SiteLatitude() {
    fLatitude = RadToDeg(General(&TGeneral_Parameters::Latitude_Rad));
    LogAscom(Format("{Get_SiteLatitude} %1.5f °", fLatitude));
    return fLatitude;
}

double TTelescope::Get_SiteLongitude() {
    fLongitude = -RadToDeg(General(&TGeneral_Parameters::Longitude_Rad));
    LogAscom(Format("{Get_SiteLongitude} %1.5f °", fLongitude));
    return fLongitude;
}

double TTelescope::Get_SiteElevation() {
    const double m = General(&TGeneral_Parameters::Altitude_m);
    LogAscom(Format("{Get_SiteElevation} %1.1f m", m));
    return m;
}

void TTelescope::Set_SiteLatitude(double Value) {
    LogAscom("{Set_SiteLatitude} : non utilisé");
    if (!(Value >= -90.0 && Value <= 90.0)) Refuse(AlpacaError::InvalidValue, "La latitude du site n'est pas valide");
    NotImplemented("La latitude du site se règle dans la configuration de la monture");
}

void TTelescope::Set_SiteLongitude(double Value) {
    LogAscom("{Set_SiteLongitude} : non utilisé");
    if (!(Value >= -180.0 && Value <= 180.0))
        Refuse(AlpacaError::InvalidValue, "La longitude du site n'est pas valide");
    NotImplemented("La longitude du site se règle dans la configuration de la monture");
}

void TTelescope::Set_SiteElevation(double Value) {
    LogAscom("{Set_SiteElevation} : non utilisé");
    if (!(Value >= -300.0 && Value <= 10000.0)) Refuse(AlpacaError::InvalidValue, "L'altitude n'est pas valide !");
    NotImplemented("L'altitude du site se règle dans la configuration de la monture");
}

double TTelescope::Get_SiderealTime() {
    // The clock's, connected or not: the mount's last reading stands still
    // while the status read waits on a silent drive, and is refused once
    // too old for a position, where a client still needs the time.
    double tsl = LocalSiderealTime(NowUTC(), TWestLongitude{General(&TGeneral_Parameters::Longitude_Rad)});
    NormalizeAngle2Pi(tsl);
    const double hours = RadToHours(tsl);
    LogAscom(Format("{Get_SiderealTime} %1.6f h", hours));
    return hours;
}

double TTelescope::Get_UTCDate() { return NowUTC(); }

void TTelescope::Set_UTCDate(double) {
    LogAscom("{Set_UTCDate} procédure vide:non implementé");
    NotImplemented("UTCDate ne peut être changé : l'heure est celle de l'ordinateur");
}

std::int32_t TTelescope::Get_AlignmentMode() {
    switch (General(&TGeneral_Parameters::MounType)) {
    case Equatorial_ForkMount: return 1;    // algPolar
    case Equatorial_GermanMount: return 2;  // algGermanPolar
    default: return 0;                      // algAltAz
    }
}

double TTelescope::Get_ApertureDiameter() { return General(&TGeneral_Parameters::Diameter); }

double TTelescope::Get_ApertureArea() {
    const double d = General(&TGeneral_Parameters::Diameter);
    return kPi * d * d / 4.0;
}

double TTelescope::Get_FocalLength() { return General(&TGeneral_Parameters::Focal_length); }

void TTelescope::Set_DoesRefraction(bool Value) {
    LogAscom(std::string("{Set_DoesRefraction} valeur -> ") + (Value ? "-1" : "0") + ", mais non supporté !");
    NotImplemented("\"Set_DoesRefraction\" not supported !");
}

void TTelescope::Set_SlewSettleTime(std::int32_t Value) {
    LogAscom("{Set_SlewSettleTime} procedure vide:non implementé");
    if (Value < 0) Refuse(AlpacaError::InvalidValue, "SlewSettleTime n'est pas valide");
    NotImplemented("SlewSettleTime ne peut être changé");
}

bool TTelescope::Get_AtHome() {
    LogAscom("{AtHome} appel");
    return false;
}

Variant TTelescope::Get_SupportedActions() { return Variant(std::vector<Variant>{}); }

void TTelescope::CommandBlind() { NotImplemented("CommandBlind n'est pas implémenté"); }
void TTelescope::CommandBool() { NotImplemented("CommandBool n'est pas implémenté"); }
void TTelescope::CommandString() { NotImplemented("CommandString n'est pas implémenté"); }

void TTelescope::SetupDialog() {
    WaitingMember open;
    host_.ShowSetupForm(false);
}

// ---- Positions and pier side ----

double TTelescope::Get_RightAscension() {
    const Tinfos_Astro_Positionner astro =
        FreshAstro("Get_RightAscension", "Ne peut fournir l'ascension droite car il n'y a pas de connexion active !");
    const TSkyPlace place = SkyPlaceOf(astro);
    fStatusTelescope.RightAscension = place.RightAscension;
    fStatusTelescope.Declination = place.Declination;
    fStatusTelescope.SideOfPier = astro.GermanSideCurrent;
    fStatusTelescope.IsParked = Status() == Gstat_Parked;
    return RadToHours(place.RightAscension);
}

double TTelescope::Get_Declination() {
    return RadToDeg(
        SkyPlaceOf(FreshAstro("Get_Declination", "Ne peut fournir la declinaison, car il n'y a pas de connexion active !"))
            .Declination);
}

double TTelescope::Get_Azimuth() {
    fAzimuth = RadToDeg(
        FreshAstro("Get_Azimuth", "Ne peut fournir la declinaison, car il n'y a pas de connexion active !").AzimuthApp);
    return fAzimuth;
}

double TTelescope::Get_Altitude() {
    fElevation = RadToDeg(
        FreshAstro("Get_Altitude", "Ne peut fournir la declinaison, car il n'y a pas de connexion active !").HauteurApp);
    return fElevation;
}

std::int32_t TTelescope::Get_SideOfPier() {
    if (!host_.m_Connected()) Refuse(AlpacaError::NotConnected, "Ne peut fournir le coté du tube, pas de connexion !");
    if (General(&TGeneral_Parameters::MounType) != Equatorial_GermanMount)
        NotImplemented("\"GetSideOfPier\" invalide avec ce type de monture !");
    const Tinfos_Astro_Positionner astro = FreshAstro("GetSideOfPier", "Ne peut fournir le coté du tube, pas de connexion !");
    fStatusTelescope.SideOfPier = astro.GermanSideCurrent;
    if (astro.GermanSideCurrent == EastSideOfPier) return 0;
    if (astro.GermanSideCurrent == WestSideOfPier) return 1;
    Refuse(AlpacaError::Unspecified, "Le coté du tube n'est pas connu");
}

void TTelescope::Set_SideOfPier(std::int32_t Value) {
    LogAscom("{Set_SideOfPier} pas autorisé !");
    LogAscom(Value == 0 ? "{Set_SideOfPier} à l'est du pied !" : "{Set_SideOfPier} à l'ouest du pied !");
    NotImplemented("SideOfPier ne peut être imposé");
}

std::int32_t TTelescope::DestinationSideOfPier(double AD, double DEC) {
    TAxisThreadRunner& runner = Runner("DestinationSideOfPier");
    if (!(AD >= 0.0 && AD <= 24.0) || !(DEC >= -90.0 && DEC <= 90.0))
        Refuse(AlpacaError::InvalidValue, "{DestinationSideOfPier} coordonnées invalides");
    TGermanSide side;
    try {
        side = runner.DestinationSideOfPier(HoursToRad(AD), DegToRad(DEC));
    } catch (const std::exception& e) {
        LogAscom("{DestinationSideOfPier} FAILED");
        throw;
    }
    if (side == EastSideOfPier) {
        LogAscom("{DestinationSideOfPier} : PierEast");
        return 0;
    }
    LogAscom("{DestinationSideOfPier} : PierWest");
    return 1;
}

// ---- Rates ----

void TTelescope::ReadMountRates() {
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    if (!runner) return;
    TSpeedvariable kind = Sidereal_Speed;
    double ra = 0, dec = 0;
    if (!runner->GetSpeedType(kind, ra, dec)) return;
    // The rates in force are the mount's, whichever client (or the panel) set them.
    if (kind == Custom_speed) {
        fRA_OffsetRate = ra;
        fDEC_OffsetRate = dec;
    } else {
        fRA_OffsetRate = fDEC_OffsetRate = 0;
    }
    const std::int32_t rate = SpeedTypeToDriveRate(kind);
    fTypeSpeed = rate >= 0 ? rate : 0;
}

void TTelescope::ApplyOffsetRates() {
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    if (!runner) return;
    const double ra = fRA_OffsetRate, dec = fDEC_OffsetRate;
    try {
        WaitingMember open;
        if (ra == 0.0 && dec == 0.0) {
            runner->SetSpeedType(nullptr, Sidereal_Speed, 0, 0);
            host_.DisableCustomSpeeds();
        } else {
            runner->SetSpeedType(nullptr, Custom_speed, ra, dec);
            host_.EnableSpeeds(ra, dec);
        }
    } catch (const std::exception& e) {
        LogAscom(std::string("{Set_OffsetRates} ") + e.what());
    }
}

void TTelescope::Set_RightAscensionRate(double Value) {
    if (!std::isfinite(Value)) Refuse(AlpacaError::InvalidValue, "RightAscensionRate n'est pas un nombre");
    if (!TrackingCanFollow(host_.AxisThreadRunner(), 1, Value))
        Refuse(AlpacaError::InvalidValue,
               Format("RightAscensionRate %g arcsec/sec dépasse ce que le suivi peut suivre", Value));
    LogAscom(Format("{Set_RightAscensionRate} valeur %1.3f arcsec/sec ", Value));
    ReadMountRates();
    fRA_OffsetRate = Value;
    ApplyOffsetRates();
}

void TTelescope::Set_DeclinationRate(double Value) {
    if (!std::isfinite(Value)) Refuse(AlpacaError::InvalidValue, "DeclinationRate n'est pas un nombre");
    if (!TrackingCanFollow(host_.AxisThreadRunner(), 2, Value))
        Refuse(AlpacaError::InvalidValue,
               Format("DeclinationRate %g arcsec/sec dépasse ce que le suivi peut suivre", Value));
    LogAscom(Format("{Set_DeclinationRate} valeur %1.3f arcsec/sec ", Value));
    ReadMountRates();
    fDEC_OffsetRate = Value;
    ApplyOffsetRates();
}

double TTelescope::Get_RightAscensionRate() {
    ReadMountRates();
    LogAscomDetail(Format("{Get_RightAscensionRate} %1.3f arcsec/sec", fRA_OffsetRate));
    return fRA_OffsetRate;
}

double TTelescope::Get_DeclinationRate() {
    ReadMountRates();
    LogAscomDetail(Format("{Get_DeclinationRate} %1.3f arcsec/sec", fDEC_OffsetRate));
    return fDEC_OffsetRate;
}

double TTelescope::Get_GuideRateRightAscension() {
    const double v = Runner("Get_GuideRateRightAscension").Guiderate_Axis1() / 3600.0;
    LogAscom(Format("{Get_GuideRateRightAscension} valeur %1.5f °/sec ", v));
    return v;
}

double TTelescope::Get_GuideRateDeclination() {
    const double v = Runner("Get_GuideRateDeclination").Guiderate_Axis2() / 3600.0;
    LogAscom(Format("{Get_GuideRateDeclination} valeur %1.5f °/sec ", v));
    return v;
}

void TTelescope::Set_GuideRateRightAscension(double Value) {
    TAxisThreadRunner& runner = Runner("Set_GuideRateRightAscension");
    if (!std::isfinite(Value) || Value < 0 || !AxisCanFollow(&runner, 1, Value * 3600.0))
        Refuse(AlpacaError::InvalidValue, Format("La vitesse de guidage %g °/s n'est pas valide ou dépasse ce que "
                                                 "l'axe peut suivre", Value));
    runner.SetGuiderate_Axis1(Value * 3600.0);
    LogAscom(Format("{Set_GuideRateRightAscension} valeur %1.5f °/sec ", Value));
}

void TTelescope::Set_GuideRateDeclination(double Value) {
    TAxisThreadRunner& runner = Runner("Set_GuideRateDeclination");
    if (!std::isfinite(Value) || Value < 0 || !AxisCanFollow(&runner, 2, Value * 3600.0))
        Refuse(AlpacaError::InvalidValue, Format("La vitesse de guidage %g °/s n'est pas valide ou dépasse ce que "
                                                 "l'axe peut suivre", Value));
    runner.SetGuiderate_Axis2(Value * 3600.0);
    LogAscom(Format("{Set_GuideRateDeclination} valeur %1.5f °/sec ", Value));
}

std::int32_t TTelescope::Get_TrackingRate() {
    ReadMountRates();
    LogAscom("{Get_TrackingRate} : " + std::to_string(fTypeSpeed));
    return fTypeSpeed;
}

void TTelescope::Set_TrackingRate(std::int32_t Value) {
    LogAscom("{Set_TrackingRate} valeur=" + std::to_string(Value));
    // The values TrackingRates lists, and no other.
    if (Value < 0 || Value > 2) Refuse(AlpacaError::InvalidValue, "TrackingRate invalide : " + std::to_string(Value));
    const TSpeedvariable kind = Value == 1 ? Moon_Speed : Value == 2 ? Sun_Speed : Sidereal_Speed;
    if (TAxisThreadRunner* runner = host_.AxisThreadRunner()) {
        try {
            {
                WaitingMember open;
                runner->SetSpeedType(nullptr, kind, 0, 0);
            }
            fTypeSpeed = SpeedTypeToDriveRate(kind);
        } catch (const std::exception& e) {
            LogAscom(std::string("{Set_TrackingRate} ") + e.what());
        }
    }
}

std::shared_ptr<DispatchObject> TTelescope::Get_TrackingRates() {
    LogAscom("{Get_TrackingRates}");
    return std::make_shared<TTrackingRatesCol>();
}

std::shared_ptr<DispatchObject> TTelescope::AxisRates(std::int32_t Axis) {
    if (Axis < 0 || Axis > 2) Refuse(AlpacaError::InvalidValue, "Numéro d'axe invalide : " + std::to_string(Axis));
    // The axis MoveAxis cannot move has no rate.
    if (!CanMoveAxis(Axis).ToBool()) return TRates::Empty();
    return std::make_shared<TRates>(AxisRateCorrection, AxisRateCentring, AxisRatePointing);
}

// ---- Slewing ----

bool TTelescope::Get_Slewing() {
    const bool value = ClientSlewUnderWay() || MountMoving();
    if (value != fPrvState_GetSlewing.exchange(value))
        LogAscom(value ? "{Slewing} Début déplacement" : "{Slewing} Fin du déplacement");
    return value;
}

void TTelescope::Set_TargetRightAscension(double Value) {
    if (!(Value >= 0.0 && Value <= 24.0)) Refuse(AlpacaError::InvalidValue, "Right ascension out of [0,24]");
    LogAscom("Ascension droite cible : " + Format("%1.3f h", Value) + " (" + RadToDMSTextInt(DegToRad(Value)) + ")");
    fTargetRightAscension = Value;
}

void TTelescope::Set_TargetDeclination(double Value) {
    if (!(Value >= -90.0 && Value <= 90.0)) Refuse(AlpacaError::InvalidValue, "Declination out of [-90,90]");
    LogAscom("Declinaison cible : " + Format("%1.3f °", Value) + "  (" + RadToDMSTextInt(DegToRad(Value)) + ")");
    fTargetDeclination = Value;
}

double TTelescope::Get_TargetRightAscension() {
    if (fTargetRightAscension == -100.0)
        Refuse(AlpacaError::ValueNotSet, "\"fTargetRightAscension\" not initialized !");
    return fTargetRightAscension;
}

double TTelescope::Get_TargetDeclination() {
    if (fTargetDeclination == -100.0) Refuse(AlpacaError::ValueNotSet, "\"fTargetDeclination\" not initialized !");
    return fTargetDeclination;
}

std::uint64_t TTelescope::StartTargetSlew() {
    std::uint64_t id = 0;
    try {
        if (fTargetRightAscension == -100.0 || fTargetDeclination == -100.0)
            Refuse(AlpacaError::ValueNotSet, "La cible n'est pas définie");
        Runner("SlewToTargetAsync");
        CheckNotParked();
        CheckNotKeptStopped("SlewToTargetAsync");
        CheckSlewTurn("SlewToTargetAsync");
        CheckSlewDestination("SlewToTargetAsync");
        // Every refusal is made: now the way is cleared (a hand motion ends,
        // a stopped move's axes slow down) and the turn looked at again.
        EndOwnMoveAxisBeforeMove();
        CheckSlewTurn("SlewToTargetAsync");
        id = StartAscomSlew();
    } catch (const std::exception& e) {
        LogAscom(std::string("{SlewToTargetAsync} : ") + e.what());
        throw;
    }
    LogAscom("Sortie de SlewToTargetAsync");
    return id;
}

void TTelescope::SlewToTargetAsync() {
    LogAscom("{SlewToTargetAsync}");
    AwaitSlewTaken("SlewToTargetAsync", StartTargetSlew());
}

void TTelescope::AwaitSlewTaken(const char* member, std::uint64_t moveId) {
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    if (!runner || moveId == 0) return;
    auto lost = [&] { return !host_.m_Connected() || host_.AxisThreadRunner() != runner; };
    auto endOf = [&]() -> TMoveEnd { return lost() ? TMoveEnd{} : runner->MoveEndOf(moveId); };
    // Taken once its drives set out; any end (refused, stopped before it set
    // out, forgotten among newer moves) is the command thread's word too.
    const auto answered = [&] {
        return lost() || endOf().MoveId != moveId || endOf().Ended() || runner->AxesMoveId() == moveId;
    };
    // A start still waiting on a drive at the bound waits for that drive's
    // exchange to end: its answer sets the slew out, its failure ends the move.
    if (!WaitUntil(answered, limits_.SlewTaken)) WaitUntil(answered, limits_.SlewTakenDrive);
    if (lost()) AnswerMoveEnd(member, {moveId, Order_Slew, TMoveEndReason::MountLost, "connexion terminée"});
    const TMoveEnd end = endOf();
    if (end.MoveId == moveId && (end.Reason == TMoveEndReason::Refused || end.Reason == TMoveEndReason::MountLost))
        AnswerMoveEnd(member, end);
    if (answered()) return;
    // Never answered success before its drives set out: a client polling
    // Slewing would take the mount at rest for an arrival.
    const std::string what = std::string(member) + " : le pointage n'est pas parti, le contrôleur ne répond pas";
    LogAscom("{" + std::string(member) + "} " + what);
    Refuse(AlpacaError::Unspecified, what);
}

void TTelescope::SetTargetCoordinates(double RightAscension, double Declination) {
    if (!(RightAscension >= 0.0 && RightAscension <= 24.0))
        Refuse(AlpacaError::InvalidValue, "L'ascension droite n'est pas dans l'intervalle de 0 à 24h !");
    fTargetRightAscension = RightAscension;
    if (!(Declination >= -90.0 && Declination <= 90.0))
        Refuse(AlpacaError::InvalidValue, "La déclinaison n'est pas dans l'intervalle de -90° à 90° !");
    fTargetDeclination = Declination;
}

void TTelescope::SlewToCoordinatesAsync(double RightAscension, double Declination) {
    LogAscom("{SlewToCoordinatesAsync}");
    Runner("SlewToCoordinatesAsync");
    CheckNotParked();
    CheckNotKeptStopped("SlewToCoordinatesAsync");
    CheckSlewTurn("SlewToCoordinatesAsync");
    SetTargetCoordinates(RightAscension, Declination);
    AwaitSlewTaken("SlewToCoordinatesAsync", StartTargetSlew());
}

void TTelescope::SlewToCoordinates(double RightAscension, double Declination) {
    LogAscom("{SlewToCoordinates}");
    Runner("SlewToCoordinates");
    CheckNotParked();
    CheckNotKeptStopped("SlewToCoordinates");
    CheckSlewTurn("SlewToCoordinates");
    LogAscom("Initie le déplacement (procedure synchrone)");
    SetTargetCoordinates(RightAscension, Declination);
    WaitEndOfSlew("SlewToCoordinates", StartTargetSlew());
    CheckSlewArrived("SlewToCoordinates");
}

void TTelescope::SlewToTarget() {
    LogAscom("{SlewToTarget} Synchrone");
    Runner("SlewToTarget");
    CheckNotParked();
    CheckNotKeptStopped("SlewToTarget");
    CheckSlewTurn("SlewToTarget");
    WaitEndOfSlew("SlewToTarget", StartTargetSlew());
    CheckSlewArrived("SlewToTarget");
}

// The place a slew ends on is read as a client reads it, in the same system
// as its target.
void TTelescope::CheckSlewArrived(const char* member) {
    constexpr double kSlewArrivalArcsec = 60.0;
    const double ra = HoursToRad(Get_RightAscension()), dec = DegToRad(Get_Declination());
    const double distance =
        RadToArcsec(AngularDistance(HoursToRad(fTargetRightAscension), DegToRad(fTargetDeclination), ra, dec));
    if (distance <= kSlewArrivalArcsec) return;
    const std::string text = Format("%s : la monture s'est arrêtée à %1.1f\" (%1.3f°) de sa cible", member,
                                    distance, distance / 3600.0);
    LogAscom("{" + std::string(member) + "} " + text);
    Refuse(AlpacaError::Unspecified, text);
}

void TTelescope::WaitEndOfSlew(const char* member, std::uint64_t moveId) {
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    // The client's slew has ended with its move (reached or not) unless a
    // newer one has begun since.
    auto endClientSlew = [&] {
        if (runner && host_.AxisThreadRunner() == runner && runner->LastMoveEnd().MoveId == moveId &&
            runner->MoveEndOf(moveId).Ended())
            AscomSlewing = false;
    };
    try {
        WaitMove(member, runner, moveId, [this] { return !Get_Slewing(); }, limits_.Slew);
    } catch (...) {
        endClientSlew();
        throw;
    }
    endClientSlew();
}

void TTelescope::SlewToAltAz() {
    LogAscom("{SlewToAltAz} procédure vide:non implementé");
    NotImplemented("SlewToAltAz n'est pas implémenté");
}

void TTelescope::SlewToAltAzAsync() {
    LogAscom("{SlewToAltAzAsync} procédure vide:non implementé");
    NotImplemented("SlewToAltAzAsync n'est pas implémenté");
}

void TTelescope::AbortSlew() {
    LogAscom("{AbortSlew} Stoppe le pointage");
    ++abortCalls;
    WakeWaits();
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    if (!runner) return;
    // Whatever the mount does on its own stops: a slew, a park, a homing, a
    // pass or its pre-positioning, and a motion by MoveAxis; nothing to stop
    // is no error. The drives may take their time (a silent one its
    // time-outs): the stop goes on by itself and the caller is answered
    // within AbortAnswer, with an error naming an axis the stop could not
    // command.
    // One stop at a time: an AbortSlew while an earlier one's stop still
    // waits on the drives answers from that stop.
    std::shared_ptr<TAbortStop> stop;
    {
        std::lock_guard g(abortStopLock);
        stop = abortStopUnderWay.lock();
        if (!stop || stop->done.load() || stop->runner != runner) {
            stop = std::make_shared<TAbortStop>();
            stop->runner = runner;
            abortStopUnderWay = stop;
            runner->RunOnItsOwn([stop] {
                std::string failure;
                try {
                    if (stop->runner->GlobalStatus.load() == Gstat_PaddleActive) {
                        stop->runner->MoveAxis1_Speed(false, 0);
                        stop->runner->MoveAxis2_Speed(false, 0);
                    }
                    stop->runner->DoStopSlewing();
                } catch (const std::exception& e) {
                    failure = e.what();
                }
                {
                    std::lock_guard f(stop->lock);
                    stop->failure = failure;
                }
                stop->done = true;
                WakeWaits();
            });
        }
    }
    const bool done = WaitUntil([&] { return stop->done.load(); }, limits_.AbortAnswer);
    std::string failure;
    {
        std::lock_guard g(stop->lock);
        failure = stop->failure;
    }
    // While a drive fault is handled the mount is nobody's to stop: its
    // stop returns at once and says nothing of the silent drive.
    const bool ours = host_.AxisThreadRunner() == runner;
    const bool faulted = ours && runner->DriveFaultPending();
    // A drive not yet found lost is named once an exchange on its link, any
    // thread's, got no answer or waits for it well past a drive's pace: the
    // stop may have gone out to it, or wait behind that exchange. A drive
    // that answers each exchange, however slowly, is not silent: its stop
    // goes on by itself past the bound (on a slow link the commands of both
    // axes take their turns behind the status read's), and the axes slow
    // down and rest as with quick drives.
    const unsigned quiet = ours ? runner->DrivesSilentNow(std::chrono::milliseconds(300)) : 0u;
    if (failure.empty() && !faulted && quiet == 0) return;
    // Named: the axes whose drive did not answer, never one that took its stop
    // and only slows down. A failed stop's text names its drive; a drive
    // fault names its axis.
    bool silent[2] = {false, false};
    for (int n : {1, 2}) {
        if (const std::string name = AxisName(n); !name.empty() && failure.find("->" + name) != std::string::npos)
            silent[n - 1] = true;
        if (quiet & (1u << (n - 1))) silent[n - 1] = true;
    }
    if (faulted || (ours && runner->DriveFaultPending()))
        if (const int n = runner->DriveFaultAxis(); n == 1 || n == 2) silent[n - 1] = true;
    const std::string axes = silent[0] && silent[1] ? AxisName(1) + " et " + AxisName(2)
                             : silent[0]            ? AxisName(1)
                             : silent[1]            ? AxisName(2)
                                                    : std::string();
    // Kept stopped on the fault (the restart declined): nothing has stopped
    // or set up the fault's axis since, whether its drive answers again or not.
    if (ours && runner->FaultKept()) {
        const std::string kept = "Arrêt non confirmé de l'axe " + AxisName(runner->DriveFaultAxis() == 2 ? 2 : 1) +
                                 " : défaut du contrôleur, la monture reste arrêtée jusqu'à une nouvelle connexion";
        LogAscom("{AbortSlew} " + kept);
        Refuse(AlpacaError::Unspecified, kept);
    }
    const std::string what = (axes.empty()              ? std::string("Arrêt non confirmé")
                              : silent[0] != silent[1] ? "Arrêt impossible de l'axe " + axes
                                                       : "Arrêt impossible des axes " + axes) +
                             (done && !failure.empty() ? " : " + failure : " : le contrôleur ne répond pas");
    LogAscom("{AbortSlew} " + what);
    Refuse(AlpacaError::Unspecified, what);
}

// ---- Syncs ----

void TTelescope::SyncToCoordinates(double RightAscension, double Declination) {
    try {
        TAxisThreadRunner& runner = Runner("SyncToCoordinates");
        TAxisInfosData a1, a2;
        runner.RetrieveInfosAXIS(a1, a2);
        CheckNotParked();
        CheckTracking("Synchronisation refusée : le télescope n'est pas en mode de suivi sidéral");
        // A sync ties the reference to where the mount points now: never to
        // a mount still moving (a slew, or its slowing down after a stop).
        if (Get_Slewing())
            Refuse(AlpacaError::InvalidOperation,
                   "Synchronisation refusée : le télescope est en mouvement, attendre la fin du déplacement");
        if (!(Declination >= -90.0 && Declination <= 90.0 && RightAscension >= 0.0 && RightAscension <= 24.0))
            Refuse(AlpacaError::InvalidValue, "Erreur lors de la calibration, les coordonnées ne sont pas valides !");
        TReferenceAstro_Pos ref;
        ref.DateRef = a1.DateUTC;
        ref.Alpha_App = HoursToRad(RightAscension);
        ref.Delta_App = DegToRad(Declination);
        ref.Axes1_Encoder = a1.CodeurCount;
        ref.Axes2_Encoder = a2.CodeurCount;
        fTargetRightAscension = RightAscension;
        fTargetDeclination = Declination;
        LogAscom("{SyncToCoordinates} Calibration sur la coordonnée (apparent) : " + RadToHMSText(ref.Alpha_App) +
                 ", " + RadToDMSText(ref.Delta_App));
        const TDateTime before = NowUTC();
        {
            WaitingMember open;
            runner.SetReferenceAstro_Infos(ref, false);
        }
        // The next reading shows the new place: wait for it (briefly).
        WaitUntil(
            [&] {
                TAxisThreadRunner* r = host_.AxisThreadRunner();
                if (!r) return true;
                Tinfos_Astro_Positionner astro;
                r->RetrieveInfos_ASTRO(astro);
                return astro.DateUTC > before;
            },
            std::chrono::milliseconds(3000));
    } catch (const std::exception& e) {
        LogAscom(std::string("{SyncToCoordinates} : ") + e.what());
        throw;
    }
}

void TTelescope::SyncToTarget() {
    LogAscom("{SyncToTarger}");
    Runner("SyncToTarget");
    CheckNotParked();
    if (!IsTrackingState() && Status() != Gstat_Tracking && !Setting(&TSettingsSnapshot::AllowMoveIFNTrack))
        Refuse(AlpacaError::InvalidOperation,
               "ERREUR FATALE ->> Le telescope doit être en suivi sidéral pour executer cette commande");
    if (fTargetRightAscension == -100.0 || fTargetDeclination == -100.0)
        Refuse(AlpacaError::ValueNotSet, "La cible n'est pas définie");
    SyncToCoordinates(fTargetRightAscension, fTargetDeclination);
}

void TTelescope::SyncToAltAz() {
    LogAscom("{SyncToAltAz} (proc vide: non implementé)");
    NotImplemented("SyncToAltAz n'est pas implémenté");
}

// ---- Park ----

void TTelescope::SetPark() {
    if (!host_.m_Connected()) return;
    LogAscom("{Setpark} requis !");
    if (General(&TGeneral_Parameters::MounType) == Altaz_Mount) {
        // Where the tube stands on the ground, which an alt-azimuth park
        // returns to whatever the time.
        const Tinfos_Astro_Positionner astro =
            FreshAstro("SetPark", "Ne peut lire la position du télescope, car il n'y a pas de connexion active !");
        fParkAZ_deg = RadToDeg(astro.AzimuthApp);
        fParkELV_deg = RadToDeg(astro.HauteurApp);
        IsParkCoordinatesSet = true;
        LogAscom(Format("{SetPark} AZPark=%1.2f °  ELVPark=%1.2f °", fParkAZ_deg, fParkELV_deg));
        return;
    }
    const double ra = Get_RightAscension();
    const double st = Get_SiderealTime();
    const double dec = RadToDeg(fStatusTelescope.Declination);
    fParkAH_hh = ParkHourAngle(st, ra);
    fParkDelta_deg = dec;
    IsParkCoordinatesSet = true;
    LogAscom(Format("{SetPark} AHPark=%1.2f H  DecPark=%1.2f °", fParkAH_hh, fParkDelta_deg));
}

void TTelescope::Park() {
    Runner("Park");
    const bool altaz = General(&TGeneral_Parameters::MounType) == Altaz_Mount;
    if (!IsParkCoordinatesSet) {
        LogAscom("Pas de coordonnées de Parking definie, prend les valeurs générales");
        const TParkInfos park = CurrentSettings()->GenParam.ParkInfos;
        fParkAH_hh = RadToHours(park.AHPark);
        fParkDelta_deg = RadToDeg(park.DecPark);
        fParkAZ_deg = RadToDeg(park.AZPark);
        fParkELV_deg = RadToDeg(park.ELVPark);
    }
    if (altaz)
        LogAscom(Format("{Park} REQUIS, début sur AZ=%1.2f ° ELV=%1.2f °", fParkAZ_deg, fParkELV_deg));
    else
        LogAscom(Format("{Park} REQUIS, début sur AH=%1.2f H DEC=%1.2f °", fParkAH_hh, fParkDelta_deg));
    if (IsParkedState()) return;  // parked already: nothing to do
    CheckNotParked();
    CheckNotKeptStopped("Park");
    // The client parks ordered before this call, less one still under way,
    // which this park joins as it would one ordered while it waits.
    // A park of an earlier connection of the mount is none (its command
    // thread gone, whatever takes its place).
    std::uint64_t parksSeen = 0;
    const std::uint64_t connection = MountConnectionNow();
    {
        TAxisThreadRunner* runner = host_.AxisThreadRunner();
        std::lock_guard g(clientParkLock);
        parksSeen = clientParkOrders;
        if (clientParkOrdering || (runner && runner == clientParkRunner && clientParkConnection == connection &&
                                   clientParkMoveId != 0 && !runner->MoveEndOf(clientParkMoveId).Ended()))
            --parksSeen;
    }
    // An AbortSlew from now on stops this park, whether it comes before the
    // order reaches the command thread or after.
    const std::uint64_t aborts = abortCalls.load();
    auto abortedSince = [aborts] { return abortCalls.load() != aborts; };
    // This client's own MoveAxis ends first, as an AbortSlew ends it.
    EndMoveAxis(false);
    // Other calls of this client may run during the wait: the position is the one asked now.
    const double first = altaz ? fParkAZ_deg : fParkAH_hh, second = altaz ? fParkELV_deg : fParkDelta_deg;
    AwaitParkTurn(parksSeen);
    if (abortedSince()) AnswerMoveEnd("Park", {0, Order_Park, TMoveEndReason::Stopped, "AbortSlew"});
    bool joins = false, elsewhere = false;
    double joinedAH = 0.0, joinedDec = 0.0;
    {
        std::lock_guard g(clientParkLock);
        joins = clientParkOrdering || clientParkOrders != parksSeen;
        if (!joins) {
            clientParkOrdering = true;
            ++clientParkOrders;
            clientParkAH = first;
            clientParkDec = second;
        } else {
            // An alt-azimuth park's place is an azimuth and an elevation in
            // degrees, an equatorial one's an hour angle and a declination.
            joinedAH = clientParkAH;
            joinedDec = clientParkDec;
            const double turn = altaz ? 360.0 : 24.0, arcsecPerUnit = altaz ? 3600.0 : 15.0 * 3600.0;
            elsewhere = std::fabs(std::remainder(joinedAH - first, turn)) * arcsecPerUnit > 1.0 ||
                        std::fabs(joinedDec - second) * 3600.0 > 1.0;
        }
    }
    if (elsewhere) {
        // Joined, it would be answered for a place it did not ask.
        const std::string why =
            altaz ? Format("un parking vers une autre position (AZ=%1.2f ° ELV=%1.2f °) est en cours", joinedAH, joinedDec)
                  : Format("un parking vers une autre position (AH=%1.2f H DEC=%1.2f °) est en cours", joinedAH, joinedDec);
        LogAscom("{Park} refusé : " + why);
        Refuse(AlpacaError::InvalidOperation,
               (altaz ? Format("Le parking sur AZ=%1.2f ° ELV=%1.2f ° est refusé : ", first, second)
                      : Format("Le parking sur AH=%1.2f H DEC=%1.2f ° est refusé : ", first, second)) +
                   why);
    }
    std::uint64_t moveId = 0;
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    if (joins) {
        // Another client's park, ordered or on its way: this park is that one,
        // answered as it ends.
        LogAscom("{Park} rejoint le parking demandé par un autre client");
        WaitUntil(
            [] {
                std::lock_guard g(clientParkLock);
                return !clientParkOrdering;
            },
            limits_.Slew);
        std::lock_guard g(clientParkLock);
        if (clientParkOrdering || clientParkRunner != runner)
            AnswerMoveEnd("Park", {0, Order_Park, TMoveEndReason::MountLost, "connexion terminée"});
        moveId = clientParkMoveId;
    } else {
        LogAscom("{Park} peut être executé");
        // The park on its way is known to the other clients' parks, whatever
        // becomes of the order.
        struct Ordered {
            TAxisThreadRunner* runner;
            std::uint64_t connection;
            std::uint64_t& moveId;
            ~Ordered() {
                {
                    std::lock_guard g(clientParkLock);
                    clientParkOrdering = false;
                    clientParkRunner = runner;
                    clientParkConnection = connection;
                    clientParkMoveId = moveId;
                }
                WakeWaits();
            }
        } ordered{runner, connection, moveId};
        WaitingMember open;
        moveId = altaz ? host_.ASCOM_PrfParkAltAz(first, second) : host_.ASCOM_PrfPark(first, second);
        // An abort that came while the order went through the window found
        // nothing to stop yet: the park stops now, as the client was told.
        if (moveId != 0 && abortedSince()) {
            try {
                if (TAxisThreadRunner* now = host_.AxisThreadRunner()) now->DoStopSlewing();
            } catch (const std::exception& e) {
                LogAscom(std::string("{Park} arrêt : ") + e.what());
            }
        }
    }
    LogAscom("{Park} a été lancé");
    // Without an order there is no move to wait for.
    if (moveId != 0)
        WaitMove("Park", runner, moveId, [this] { return IsParkedState(); }, limits_.Slew);
    // A park reached leaves the mount parked; anything else is no park.
    if (moveId != 0 && !IsParkedState()) {
        LogAscom("{Park} la monture n'est pas parquée");
        Refuse(AlpacaError::Unspecified, "{Park} La monture n'est pas parquée");
    }
    LogAscom("{Park} terminé");
}

void TTelescope::AwaitParkTurn(std::uint64_t parksSeen) {
    // The park replaces a hand motion, a homing or a pass at once; it waits
    // only behind a slew or a park, and never for a mount that has stopped it.
    // A client's park ordered since it came ends its wait: it joins that one.
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    auto parkOrdered = [parksSeen] {
        std::lock_guard g(clientParkLock);
        return clientParkOrdering || clientParkOrders != parksSeen;
    };
    if (!runner || !SlewOrParkUnderWay() || parkOrdered()) return;
    const std::uint64_t aborts = abortCalls.load(), disconnects = fDisconnectCalls.load();
    const std::uint64_t brakes = runner->BrakesSoFar();
    // The move under way, whose stop stops this park too (one that ended
    // before, still slowing down, is no stop of this wait).
    std::uint64_t awaited = runner->LastMoveEnd().Ended() ? 0 : runner->LastMoveEnd().MoveId;
    std::string stop;
    auto stopped = [&] {
        if (abortCalls.load() != aborts) stop = "AbortSlew";
        else if (fDisconnectCalls.load() != disconnects) stop = "Connected=False";
        else if (CallerLeft()) stop = "connexion du client fermée";
        else if (!host_.m_Connected() || host_.AxisThreadRunner() != runner) stop = "monture déconnectée";
        else if (runner->BrakesSoFar() != brakes) stop = "freinage d'urgence";
        else if (awaited != 0) {
            const TMoveEnd end = runner->MoveEndOf(awaited);
            const TMoveEnd last = runner->LastMoveEnd();
            if (last.MoveId != awaited && !last.Ended()) {
                awaited = last.MoveId;  // replaced by a newer move: the park waits behind that one
            } else if (end.MoveId == awaited && end.Ended() && end.Reason != TMoveEndReason::Reached) {
                stop = end.Text.empty() ? MoveEndReasonName(end.Reason) : end.Text;
            }
        }
        return !stop.empty();
    };
    if (!WaitUntil([&] { return stopped() || !SlewOrParkUnderWay() || parkOrdered(); }, limits_.Park)) {
        LogAscom("{Park} n'a pas le bon status, déplacement encore en cours");
        Refuse(AlpacaError::InvalidOperation, "{Park} n'a pas le bon status, déplacement encore en cours");
    }
    if (!stop.empty()) AnswerMoveEnd("Park", {0, Order_Park, TMoveEndReason::Stopped, stop});
}

bool TTelescope::Get_AtPark() { return IsParkedState(); }

void TTelescope::Unpark() {
    Runner("Unpark");
    if (!IsParkedState()) {
        LogAscom("{Unpark} le telescope n'est pas parqué, commande ignorée !");
        return;
    }
    LogAscom("{Unpark} requis !");
    std::uint64_t moveId = 0;
    {
        WaitingMember open;
        moveId = host_.DoUnpark();
    }
    WaitMove("Unpark", host_.AxisThreadRunner(), moveId, [this] { return !IsParkedState(); }, limits_.Slew);
    if (IsParkedState()) Refuse(AlpacaError::Unspecified, "{Unpark} Le télescope est toujours parqué");
    LogAscom("{Unpark} effectué !");
}

void TTelescope::FindHome() {
    if (!Setting(&TSettingsSnapshot::AllowFindHome)) {
        LogAscom("{FindHome} Annulé");
        NotImplemented("FindHome n'est pas autorisé dans la configuration");
    }
    LogAscom("{FindHome} APPEL");
    TAxisThreadRunner& runner = Runner("FindHome");
    CheckNotParked();
    CheckNotKeptStopped("FindHome");
    try {
        const std::uint64_t ends = homingEnds.load();
        runner.SetRetSidSpeedHome(true);
        const std::uint64_t moveId = runner.PerformFindHome();
        WaitMove("FindHome", &runner, moveId, [&] { return homingEnds.load() != ends; }, limits_.Slew);
    } catch (const std::exception&) {
        LogAscom("{FindHome} ECHEC");
        throw;
    }
    LogAscom("{FindHome} FIN");
}

// ---- Tracking ----

bool TTelescope::Get_Tracking() {
    const bool tracking = TrackingOrGuided(Runner("Get_Tracking").GlobalStatus.load());
    LogAscomDetail(tracking ? "{Get_Tracking} : suivi sidéral"
                            : "{Get_Tracking} : pas de suivi sidéral (arrêté ou en déplacement)");
    return tracking;
}

void TTelescope::Set_Tracking(bool Value) {
    TAxisThreadRunner& runner = Runner("Set_Tracking");
    const TGlobalStatus status = runner.GlobalStatus.load();
    LogAscom("{Get_Tracking} : " + host_.GlobalStatusToStr(status));
    const bool tracking = TrackingOrGuided(status), stopped = status == Gstat_Stopped;
    // A homing is no state a client knows by its name: it is told what the
    // mount does and how to stop it.
    const bool homing = status == Gstat_FindHome || status == Gstat_Homing || status == Gstat_CalibrateHOME;
    const std::string state = homing ? "la monture recherche ses marques (recherche du home), AbortSlew arrête cette "
                                       "recherche"
                                     : host_.GlobalStatusToStr(status);
    std::string failure;
    int number = AlpacaError::Unspecified;
    if (Value) {
        LogAscom("{Set_Tracking} : Track sidereal requis");
        CheckNotKeptStopped("Set_Tracking");
        if (tracking) {
            LogAscom("{Get_Tracking} : suivi sidéral déjà en cours");
        } else if (stopped && OpenWhile([this] { return host_.DoTrackSideral(); })) {
            LogAscom("{Set_Tracking} : TRUE - Vitesse siderale active -");
            if (WaitUntil([this] { return IsTrackingState() && Status() == Gstat_Tracking; }, limits_.Tracking)) {
                LogAscom("{Set_Tracking} : Tracking ON OK !");
            } else {
                LogAscom("{Set_Tracking} : ERREUR status timeout!");
                failure = "Le suivi sidéral n'a pas démarré dans le temps imparti";
            }
        } else {
            LogAscom("{Set_Tracking} : suivi sideral requis ECHEC");
            failure = "Le suivi sidéral ne peut être démarré : " + state;
            number = status == Gstat_Parked ? AlpacaError::Parked
                     : stopped              ? AlpacaError::Unspecified
                                            : AlpacaError::InvalidOperation;
        }
    } else {
        LogAscom("{Set_Tracking} : Stop sidereal requis");
        if (stopped || status == Gstat_Parked) {
            LogAscom("{Get_Tracking} : suivi déja stoppé");
        } else if (tracking && OpenWhile([this] { return host_.DoStopSideral(); })) {
            LogAscom("{Set_Tracking} : FALSE - Vitesse inactive -");
            if (WaitUntil([this] { return !IsTrackingState() && Status() != Gstat_Tracking; }, limits_.Tracking)) {
                LogAscom("{Set_Tracking} : Tracking STOPPE OK !");
            } else {
                LogAscom("{Set_Tracking} : ERREUR état temps depassé!");
                failure = "Le suivi sidéral ne s'est pas arrêté dans le temps imparti";
            }
        } else {
            LogAscom("{Set_Tracking} : Stop sidereal requis, ECHEC");
            failure = "Le suivi sidéral ne peut être arrêté : " + state;
            number = tracking ? AlpacaError::Unspecified : AlpacaError::InvalidOperation;
        }
    }
    LogAscom("{Get_Tracking} : " + host_.GlobalStatusToStr(Status()) + " -> fin");
    if (!failure.empty()) Refuse(number, failure);
}

// ---- Guiding and manual motion ----

void TTelescope::PulseGuide(std::int32_t Direction, std::int32_t Duration) {
    TAxisThreadRunner& runner = Runner("PulseGuide");
    CheckNotParked();
    CheckNotKeptStopped("PulseGuide");
    if (Duration < 0 || Duration > MaxPulseMs)
        Refuse(AlpacaError::InvalidValue, Format("La durée de l'impulsion (%d ms) n'est pas entre 0 et %d ms",
                                                 Duration, MaxPulseMs));
    if (Direction < 0 || Direction > 3)
        Refuse(AlpacaError::InvalidValue, "Direction de guidage invalide : " + std::to_string(Direction));
    // guideNorth, guideSouth on the declination axis; guideEast, guideWest on
    // the right ascension axis. North raises the declination on either side
    // of the pier: a German mount's declination axis turns the other way on
    // the side other than the one its direction was set on (the side the
    // status reads from the axes), as the hand pad's North does.
    const int axis = Direction <= 1 ? 2 : 1;
    std::int32_t signedDuration = Direction % 2 == 0 ? Duration : -Duration;
    if (axis == 2 && runner.IsRevsMount() < 0.0) signedDuration = -signedDuration;
    // An alt-azimuth mount moves the place on the sky in that coordinate,
    // both axes together: its axes' frame turns under the sky's.
    const bool onSky = runner.IsAltAzMount();
    if (onSky) signedDuration = Direction % 2 == 0 ? Duration : -Duration;
    const bool accepted = OpenWhile([&] {
        if (onSky) return runner.DO_PulseGuideSky(axis == 2, signedDuration);
        return axis == 2 ? runner.DO_PulseGuideAxe2(signedDuration) : runner.DO_PulseGuideAxe1(signedDuration);
    });
    if (accepted) return;
    // The one reason that applied, as the axis weighs them: its state, the
    // rate it would run at, its pulses held.
    std::string why;
    TAxisSingle* a = runner.Axis(axis);
    const TAxisStatus axisState = a ? a->AxisStatus() : Axis_Off;
    if (!a || !TrackingOrGuided(Status()) || (axisState != Axis_Tracking && axisState != Axis_PulseGuidePending)) {
        why = "la monture ne suit pas";
    } else if (!AxisCanFollow(&runner, axis,
                              (axis == 1 ? runner.Guiderate_Axis1() : runner.Guiderate_Axis2()))) {
        why = "la vitesse de guidage n'est pas applicable";
    } else {
        why = "l'axe a déjà " + std::to_string(TAxisSingle::kMaxPulsesPerAxis) + " impulsions en attente";
    }
    LogAscom("{PulseGuide} impulsion refusée par la monture : " + why);
    Refuse(AlpacaError::InvalidOperation, "L'impulsion de guidage a été refusée : " + why);
}

bool TTelescope::Get_IsPulseGuiding() {
    TAxisThreadRunner* runner = host_.AxisThreadRunner();
    if (!runner) return false;
    try {
        return runner->IsPulseGuiding();
    } catch (const std::exception&) {
        return false;
    }
}

void TTelescope::MoveAxis(std::int32_t Axe, double Rate) {
    if (Axe == 2) NotImplemented("MoveAxis : l'axe tertiaire n'existe pas");
    if (Axe != 0 && Axe != 1) Refuse(AlpacaError::InvalidValue, "MoveAxis : numéro d'axe invalide");
    const double magnitude = std::fabs(Rate);
    if (!std::isfinite(Rate) || (Rate != 0.0 && !(magnitude >= 0.01 && magnitude <= 2.0)))
        Refuse(AlpacaError::InvalidValue, "MoveAxis : la vitesse doit être 0 ou entre 0.01 et 2.0 °/s");
    TAxisThreadRunner& runner = Runner("MoveAxis");
    CheckNotParked();
    const bool rotate = Rate != 0.0;
    if (rotate) CheckNotKeptStopped("MoveAxis");
    // A motion the command thread refuses (a slew under way, a brake, a
    // limit stop) or a drive that fails is the client's error, never a success.
    std::string failure;
    int number = AlpacaError::InvalidOperation;
    try {
        WaitingMember open;
        if (Axe == 0)
            runner.MoveAxis1_Speed(rotate, rotate ? Rate * 3600.0 : 0.0);
        else
            runner.MoveAxis2_Speed(rotate, rotate ? Rate * 3600.0 : 0.0);
    } catch (const ExceptionASTRO& e) {
        failure = e.what();
    } catch (const std::exception& e) {
        failure = e.what();
        number = AlpacaError::Unspecified;
    }
    if (!failure.empty()) {
        LogAscom("{MoveAxis} " + failure);
        Refuse(number, "MoveAxis refusé : " + failure);
    }
    fMovingAxis[Axe] = rotate;
    clientsMovingAxis[Axe] = rotate;
}

bool TTelescope::EndMoveAxis(bool EveryClient) {
    bool ended = false;
    for (int axe : {0, 1}) {
        const bool mine = fMovingAxis[axe].exchange(false);
        if (!mine && !(EveryClient && clientsMovingAxis[axe].load())) continue;
        clientsMovingAxis[axe] = false;
        ended = true;
        TAxisThreadRunner* runner = host_.AxisThreadRunner();
        if (!runner) continue;
        try {
            WaitingMember open;
            if (axe == 0)
                runner->MoveAxis1_Speed(false, 0.0);
            else
                runner->MoveAxis2_Speed(false, 0.0);
            LogAscom(std::string("{MoveAxis} arrêté à la déconnexion du client (axe ") + std::to_string(axe) + ")");
        } catch (const std::exception& e) {
            LogAscom(std::string("{MoveAxis} arrêt à la déconnexion : ") + e.what());
        }
    }
    return ended;
}

}  // namespace zarvik::ascom
