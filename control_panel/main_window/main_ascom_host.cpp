// The main window seen by the Telescope objects.
#include "control_panel/main_window/main_ascom_host.h"

#include <QCoreApplication>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "ascom_server/class_factories.h"
#include "ascom_server/telescope.h"
#include "control_panel/main_window/main_form.h"
#include "platform/dispatcher.h"
#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank PanelConnectOutcome;
}  // namespace platform::lock_rank

namespace zarvik {

namespace {

// Adapts the form to the host interface. A typical method declares a local result, lets a lambda
// fill it by reference on the main thread and returns it, which requires invoke to return only
// after the lambda has run.
class TMainFormTelescopeHost final : public ascom::ITelescopeHost {
public:
    TMainFormTelescopeHost(TMainForm& Form, std::chrono::milliseconds ConnectAnswerLimit)
        : form_(Form), connectAnswerLimit_(ConnectAnswerLimit) {}

    // Connected once the start-up has completed, not before.
    bool m_Connected() override {
        bool connected = false;
        onMain([&] { connected = form_.ConnectionComplete(); });
        return connected;
    }
    // The form keeps ownership; the caller gets a bare pointer, or null when there is no command
    // thread.
    TAxisThreadRunner* AxisThreadRunner() override {
        TAxisThreadRunner* runner = nullptr;
        onMain([&] { runner = form_.AxisThreadRunner.get(); });
        return runner;
    }
    // Takes one of two routes: a direct call through onMain, or a posted call whose outcome is
    // awaited with a time limit. The returned text is the form's own answer, an exception's
    // message or the timeout message.
    std::string DoConnect(bool WaitInitComplete) override {
        platform::MainThreadDispatcher& d = platform::dispatcher();
        // A caller already on the main thread must not wait below: it would block the very thread
        // that has to run the posted connection.
        if (!WaitInitComplete || d.onMainThread()) {
            std::string result;
            onMain([&] { result = form_.DoConnect(WaitInitComplete); });
            return result;
        }
        // The connection runs on the main thread; the client waits for it
        // here, within its bound, whatever the panel is waiting on.
        struct Outcome {
            platform::TRankedMutex lock{platform::lock_rank::PanelConnectOutcome};
            platform::TRankedCondition done;
            bool finished = false;
            std::string text;
        };
        // Shared between the waiting client and the posted call. After a timeout the client
        // returns while the connection may still be running, and the lock, flag and text must
        // outlive that return.
        auto outcome = std::make_shared<Outcome>();
        // Captures the form and the outcome but not this host, so the call does not depend on the
        // host object still existing.
        d.post([&form = form_, outcome] {
            std::string text;
            // An exception becomes the answer text; otherwise the flag would stay false and the
            // client would wait out the whole limit.
            try {
                text = form.DoConnect(true);
            } catch (const std::exception& e) {
                text = e.what();
            }
            {
                // Flag and text change under the lock the waiter holds when it tests the flag, so
                // a true flag comes with its complete text.
                std::lock_guard g(outcome->lock);
                outcome->finished = true;
                outcome->text = text;
            }
            outcome->done.notify_all();
        });
        std::unique_lock l(outcome->lock);
        // The predicate covers a connection that finished before the wait began as well as
        // spurious wake-ups. On expiry the message gives the limit in whole seconds: 120000 ms
        // reads as 120 s.
        if (!outcome->done.wait_for(l, connectAnswerLimit_, [&] { return outcome->finished; }))
            return QCoreApplication::translate("zarvik::TMainForm",
                                               "la connexion n'a pas abouti dans le temps imparti (%1 s) : le panneau "
                                               "attend peut-être une réponse de l'opérateur")
                .arg(connectAnswerLimit_.count() / 1000)
                .toStdString();
        return outcome->text;
    }
    void DoDisConnect_ASCOM_Client() override {
        onMain([&] { form_.DoDisConnect_ASCOM_Client(); });
    }
    bool DoTrackSideral() override {
        bool done = false;
        onMain([&] { done = form_.DoTrackSideral(); });
        return done;
    }
    bool DoStopSideral() override {
        bool done = false;
        onMain([&] { done = form_.DoStopSideral(); });
        return done;
    }
    std::uint64_t DoUnpark() override {
        std::uint64_t id = 0;
        onMain([&] { id = form_.DoUnpark(); });
        return id;
    }
    std::uint64_t ASCOM_PrfPark(double AHpark_hh, double DecPark_deg) override {
        std::uint64_t id = 0;
        onMain([&] { id = form_.ASCOM_PrfPark(AHpark_hh, DecPark_deg); });
        return id;
    }
    std::uint64_t ASCOM_PrfParkAltAz(double AZpark_deg, double ELVpark_deg) override {
        std::uint64_t id = 0;
        onMain([&] { id = form_.ASCOM_PrfParkAltAz(AZpark_deg, ELVpark_deg); });
        return id;
    }
    void EnableSpeeds(double RA_Speed_assec, double Dec_Speed_assec) override {
        onMain([&] { form_.EnableSpeeds(RA_Speed_assec, Dec_Speed_assec); });
    }
    void DisableCustomSpeeds() override {
        onMain([&] { form_.DisableCustomSpeeds(); });
    }
    // Goes straight to the free function, without a trip to the main thread, because it does not
    // touch the form.
    std::string GlobalStatusToStr(TGlobalStatus Status) override { return zarvik::GlobalStatusToStr(Status); }
    void ShowSetupForm(bool Internal) override {
        onMain([&] { form_.ShowSetupForm(Internal); });
    }

private:
    static void onMain(const std::function<void()>& call) { platform::dispatcher().invoke(call); }
    TMainForm& form_;
    std::chrono::milliseconds connectAnswerLimit_;
};

}  // namespace

std::unique_ptr<ascom::ITelescopeHost> MakeMainFormTelescopeHost(TMainForm& Form,
                                                                  std::chrono::milliseconds ConnectAnswerLimit) {
    return std::make_unique<TMainFormTelescopeHost>(Form, ConnectAnswerLimit);
}

void ServeTelescopeClients(TMainForm& Form) {
    // The host is stored in the form first, since the maker below keeps only a bare pointer to it.
    // All telescope objects made this way share that host, which must outlive them.
    Form.FTelescopeHost = MakeMainFormTelescopeHost(Form);
    ascom::SetTelescopeMaker(
        [host = Form.FTelescopeHost.get()] { return std::make_shared<ascom::TTelescope>(*host); });
}

// Sorts events by what they mean for a waiting client. The end of a park counts as the end of a
// slew, OnStartSlewError is passed over in silence, and names not singled out report a general
// change.
void NotifyAscomOfRunnerEvent(const char* Name) {
    auto is = [Name](const char* n) { return std::strcmp(Name, n) == 0; };
    // A separate test, not part of the chain below: a disconnection is announced first and then
    // also ends a slew wait.
    if (is("OnDisConnect") || is("OnDisConnectError")) ascom::AscomMountDisconnected();
    if (is("OnEndSlew") || is("OnEndSlewSatPrepare") || is("OnEndPark") || is("OnDisConnect") ||
        is("OnDisConnectError"))
        ascom::AscomSlewEnded();
    else if (is("OnEndFindHome"))
        ascom::AscomHomingEnded();
    else if (!is("OnStartSlewError"))
        ascom::AscomMountChanged();
}

}  // namespace zarvik
