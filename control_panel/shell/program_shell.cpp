#include "control_panel/shell/program_shell.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <cstdio>
#include <exception>

#include "ascom_server/alpaca_server.h"
#include "ascom_server/class_factories.h"
#include "control_panel/dialogs/dialog_message_front.h"
#include "control_panel/shell/exception_trace.h"
#include "control_panel/shell/interface_language.h"
#include "control_panel/shell/qt_dispatcher.h"
#include "control_panel/shell/zarvik_application.h"
#include "foundations/helpers/command_line.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/drive_trace.h"
#include "foundations/logs/event_log.h"
#include "foundations/logs/log_folder.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/hardware_settings.h"
#include "platform/lock_order_faults.h"

namespace zarvik {
namespace {

std::string versionText;
std::string buildDateText;

// A lock taken against the lock order, once per take: into the error log and
// the event log, where a night's problems are looked for; the program goes on.
void WriteLockOrderFault(const std::string& text) {
    WriteErrorLog(text);
    AddLogMode(text, ErrorMessageLog);
}

std::vector<TMonitorSize> QtMonitorSizes() {
    std::vector<TMonitorSize> sizes;
    for (const QScreen* screen : QGuiApplication::screens())
        sizes.push_back({screen->geometry().width(), screen->geometry().height()});
    return sizes;
}

// SIGTERM and SIGINT end the loop as closing the window would, so the end of
// the run still saves what it must.
int signalPipe[2] = {-1, -1};
void OnStopSignal(int) {
    const char c = 1;
    (void)!::write(signalPipe[1], &c, 1);
}
void QuitOnStopSignals(QObject* owner) {
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char c;
        (void)!::read(signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

// The run ends when the main window accepts a close (or on a stop signal, or
// when the last client goes), never because Qt saw its last shown window
// close: the settings dialog hides every other window, and a box closed over
// it would otherwise end the run with every edit lost.
class EndRunWhenMainWindowCloses final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || delivering_) return false;
        // The window decides first (it may refuse, or ask); its verdict is
        // known once the event has been through it.
        delivering_ = true;
        QCoreApplication::sendEvent(watched, event);
        delivering_ = false;
        if (event->isAccepted()) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return true;
    }

private:
    bool delivering_ = false;
};

}  // namespace

void EndRunOnlyThroughMainWindow(QApplication& app, QWidget& mainWindow) {
    app.setQuitOnLastWindowClosed(false);
    mainWindow.installEventFilter(new EndRunWhenMainWindowCloses(&mainWindow));
}

const std::string& ProgramVersionText() { return versionText; }
const std::string& ProgramBuildDateText() { return buildDateText; }

TProgramShell::TProgramShell(MainWindowFactory createMainWindow) : createMainWindow_(std::move(createMainWindow)) {}

TProgramShell::~TProgramShell() {
    ShutDown();
    // Also after a start-up that raised once the factories existed.
    if (comFactories_) ascom::FreeComFactories();
    comFactories_ = false;
}

bool TProgramShell::StartUp(ZarvikApplication& app, int& exitCode) {
    exitCode = 0;
    // 1. The units' start: program arguments, both axes' records, the log
    //    folder, the monitors the settings keep the window inside.
    const QStringList arguments = QCoreApplication::arguments();
    std::vector<std::string> args;
    for (const QString& a : arguments) args.push_back(a.toStdString());
    // Item 0 is the program file's full path, however the program was started.
    if (!args.empty()) args[0] = QCoreApplication::applicationFilePath().toStdString();
    SetProgramArguments(std::move(args));
    LoadAxisHardwareSettingsAtStartup();
    InitLogFolder();
    PMDLog_StartUnit();
    SetMonitorSizesSource(&QtMonitorSizes);

    // 2. Version and build date.
    versionText = GetVersionText(QCoreApplication::applicationFilePath().toStdString());
    try {
        buildDateText = GetBuildDateText();
    } catch (const std::exception&) {
        buildDateText.clear();
    }

    // 3. Exception stack tracking.
    StartExceptionStackTracking();

    // 5. The interface language, before any window.
    SelectInterfaceLanguage(QCoreApplication::applicationFilePath().toStdString());

    // The telescope server's switches. A registration works on the settings
    // store alone and opens no window: it does its work whatever other copy
    // runs, so the single-copy check below is left out for it (a busy copy
    // would otherwise end this run before the switch acts, registering nothing).
    std::vector<std::string> switches;
    for (int i = 1; i < arguments.size(); ++i) switches.push_back(arguments[i].toStdString());
    const ascom::ServerSwitch serverSwitch = ascom::ParseServerSwitches(switches);
    const bool registration =
        serverSwitch != ascom::ServerSwitch::None && serverSwitch != ascom::ServerSwitch::Automation;

    // 6. One copy only.
    if (!registration) singleCopy_ = std::make_unique<TSingleCopy>(SingleCopyFolder());
    const TStartDecision decision = registration ? TStartDecision::Run : singleCopy_->CheckSingleInstance();
    if (decision != TStartDecision::Run) {
        if (decision == TStartDecision::Refused) {
            std::fprintf(stderr, "Zarvik_ASTRO_ASCOM_control : %s\n", singleCopy_->Story().c_str());
            exitCode = 1;
        }
        singleCopy_.reset();
        // This copy never ran: the records it loaded must not overwrite what
        // the running copy saves.
        shutDown_ = true;
        return false;
    }

    // 7. "." as decimal separator for the whole run (the application object
    //    took the user's locale when it was created).
    ForceDotDecimalSeparatorEverywhere();

    // 8. The telescope server's classes, without message boxes of its own.
    ascom::TComServer& com = ascom::ComServer();
    com.UIInteractive = false;
    com.ServerFileName = QCoreApplication::applicationFilePath().toStdString();
    ascom::CreateComFactories();
    comFactories_ = true;
    // Its switches: a registration ends the run here, without a window; a
    // start for clients ends after the last client object is released.
    if (com.Initialize(switches, exitCode)) {
        shutDown_ = true;
        ascom::FreeComFactories();
        comFactories_ = false;
        if (singleCopy_) singleCopy_->Release();
        singleCopy_.reset();
        return false;
    }
    com.SetQuitHandler([] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); });

    // 9. The main window and the loop's services.
    services_ = std::make_unique<QtMainThreadServices>();
    QuitOnStopSignals(&app);
    mainWindow_ = createMainWindow_();
    EndRunOnlyThroughMainWindow(app, *mainWindow_);
    // Logged once the main window has loaded the settings that switch the log on.
    AddLogMsg("Copie unique : " + singleCopy_->Story());
    singleCopy_->setActivateHandler([this] {
        if (mainWindow_) ForceForegroundWindow(mainWindow_.get());
    });
    singleCopy_->setCloseHandler([this] {
        if (mainWindow_) mainWindow_->close();
    });
    // Clients reach the Telescope class over the network once it is offered.
    if (ascom::TelescopeClassAvailable()) {
        alpaca_ = std::make_unique<ascom::AlpacaServer>(ascom::LoadAlpacaSettings(), [] {
            return ascom::ClassFactory(ascom::ClassIndex::Telescope)->CreateInstance();
        });
        std::string error;
        if (!alpaca_->Start(error)) {
            AddLogMsg("Serveur ASCOM réseau non démarré : " + error);
            alpaca_.reset();
        } else if (!alpaca_->DiscoveryError().empty()) {
            AddLogMsg("Découverte ASCOM réseau indisponible : " + alpaca_->DiscoveryError());
        }
    }
    return true;
}

int TProgramShell::Run(ZarvikApplication& app) { return app.exec(); }

void TProgramShell::ShutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (alpaca_) {
        // A request may be waiting for the main thread (the dispatcher's
        // invoke): keep serving it while the server's threads are joined.
        std::atomic<bool> stopped{false};
        std::thread stopper([this, &stopped] {
            alpaca_->Stop();
            stopped = true;
        });
        while (!stopped) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        stopper.join();
        alpaca_.reset();
    }
    mainWindow_.reset();
    services_.reset();
    if (comFactories_) ascom::FreeComFactories();
    comFactories_ = false;
    // 10. The units' end: both axes' records saved, this copy's record released.
    SaveAxisHardwareSettingsAtExit();
    if (singleCopy_) singleCopy_->Release();
    singleCopy_.reset();
    StopExceptionStackTracking();
}

int RunControlProgram(int argc, char** argv, MainWindowFactory createMainWindow) {
    platform::lock_rank_check::SetFaultReport(&WriteLockOrderFault);
    ZarvikApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Zarvik_ASTRO_ASCOM_control"));
    TProgramShell shell(std::move(createMainWindow));
    int exitCode = 0;
    try {
        if (!shell.StartUp(app, exitCode)) return exitCode;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Zarvik_ASTRO_ASCOM_control : %s\n", e.what());
        shell.AbandonStartUp();
        return 1;
    }
    exitCode = shell.Run(app);
    shell.ShutDown();
    return exitCode;
}

}  // namespace zarvik
