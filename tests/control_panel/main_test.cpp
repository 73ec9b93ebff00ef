// The control panel's test program. Widgets run on Qt's offscreen platform.
//
// The program also stands in for the control program in tests that need real
// processes; these switches exist in this test program only:
//   --shell-child <idle|connecting|connected|commissioning|ascom> [--minimised]
//       runs the program shell with a main window that reports on standard
//       output: "running <pid>" once started, "restored" when another copy
//       brings it back from minimised. The word sets the copy's activity.
//   --language-probe
//       chooses the interface language as the program does, then prints the
//       language id and the exception form's copy button text.
//   --locale-probe
//       prints numbers written before and after the shell's start-up.
// Children share the parent's XDG_RUNTIME_DIR, so they see one another.
#include <gtest/gtest.h>

#include <QLocale>
#include <QEvent>
#include <QMainWindow>
#include <QWindowStateChangeEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <unistd.h>

#include "control_panel/shell/exception_report.h"
#include "control_panel/shell/interface_language.h"
#include "control_panel/shell/program_shell.h"
#include "control_panel/shell/zarvik_application.h"

namespace {

class ProbeMainWindow : public QMainWindow {
public:
    ProbeMainWindow() { setWindowTitle(QStringLiteral("Zarvik_ASTRO_ASCOM_control")); }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            if ((change->oldState() & Qt::WindowMinimized) && !isMinimized()) {
                std::printf("restored\n");
                std::fflush(stdout);
            }
        }
        QMainWindow::changeEvent(event);
    }
};

int RunShellChild(int argc, char** argv) {
    const std::string kind = argc > 2 ? argv[2] : "idle";
    const bool minimised = argc > 3 && std::strcmp(argv[3], "--minimised") == 0;
    zarvik::TCopyActivity activity;
    activity.Connecting = kind == "connecting";
    activity.Connected = kind == "connected";
    activity.Commissioning = kind == "commissioning";
    activity.AscomClients = kind == "ascom" ? 2 : 0;
    return zarvik::RunControlProgram(argc, argv, [activity, minimised] {
        auto window = std::make_unique<ProbeMainWindow>();
        if (minimised)
            window->showMinimized();
        else
            window->show();
        zarvik::SetCopyActivity(activity);
        std::printf("running %d\n", static_cast<int>(::getpid()));
        std::fflush(stdout);
        return window;
    });
}

int RunLanguageProbe(int argc, char** argv) {
    zarvik::ZarvikApplication app(argc, argv);
    zarvik::SelectInterfaceLanguage(QCoreApplication::applicationFilePath().toStdString());
    zarvik::TFormExcept form;
    std::printf("%d %s\n", zarvik::LanguageId(), form.ButtonCopy->text().toStdString().c_str());
    return 0;
}

std::string Numbers() {
    char c[32];
    std::snprintf(c, sizeof c, "%.2f", 1.5);
    std::ostringstream s;
    s << 2.5;
    return std::string(c) + " " + s.str() + " " + QLocale().toString(3.5).toStdString() + " " +
           QString::number(4.5).toStdString() + " " + std::to_string(5.5);
}

int RunLocaleProbe(int argc, char** argv) {
    zarvik::ZarvikApplication app(argc, argv);
    std::printf("before %s\n", Numbers().c_str());
    zarvik::TProgramShell shell([] {
        auto w = std::make_unique<QMainWindow>();
        return std::unique_ptr<QWidget>(std::move(w));
    });
    int code = 0;
    if (!shell.StartUp(app, code)) return 2;
    std::printf("after %s\n", Numbers().c_str());
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(&app, &change);
    std::printf("changed %s\n", Numbers().c_str());
    std::fflush(stdout);
    shell.ShutDown();
    return 0;
}

// A private runtime folder for the single-copy files of this test process.
void UseScratchRuntimeFolder() {
    char pattern[] = "/tmp/zarvik_run_XXXXXX";
    if (const char* dir = ::mkdtemp(pattern)) ::setenv("XDG_RUNTIME_DIR", dir, 1);
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc > 1 && std::strcmp(argv[1], "--shell-child") == 0) return RunShellChild(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--language-probe") == 0) return RunLanguageProbe(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--locale-probe") == 0) return RunLocaleProbe(argc, argv);

    UseScratchRuntimeFolder();
    testing::InitGoogleTest(&argc, argv);
    zarvik::ZarvikApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR")) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return result;
}
