#pragma once
// The control program's entry and exit: the start-up steps in their fixed
// order before the main window exists, the message loop, and the end of the
// run (axis records saved, single-copy record released).
#include <QApplication>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "control_panel/shell/single_copy.h"

namespace zarvik {

class ZarvikApplication;
class QtMainThreadServices;
namespace ascom {
class AlpacaServer;
}

// Set once at start-up: "Version  1.0.0 build 1" and the link date.
const std::string& ProgramVersionText();
const std::string& ProgramBuildDateText();

// Builds and shows the main window; the shell owns it.
using MainWindowFactory = std::function<std::unique_ptr<QWidget>()>;

class TProgramShell {
public:
    explicit TProgramShell(MainWindowFactory createMainWindow);
    ~TProgramShell();
    TProgramShell(const TProgramShell&) = delete;
    TProgramShell& operator=(const TProgramShell&) = delete;

    // Start-up steps up to the main window. False: the program ends at once
    // with `exitCode` (another copy was kept, or it could not start).
    bool StartUp(ZarvikApplication& app, int& exitCode);
    // The message loop; its exit code.
    int Run(ZarvikApplication& app);
    // The end of the run: main window gone, axis records saved, record released.
    void ShutDown();

    // A start-up that failed before the loop: nothing is saved at the end.
    void AbandonStartUp() { shutDown_ = true; }

    QWidget* MainWindow() const { return mainWindow_.get(); }
    TSingleCopy* SingleCopy() const { return singleCopy_.get(); }

private:
    MainWindowFactory createMainWindow_;
    std::unique_ptr<TSingleCopy> singleCopy_;
    std::unique_ptr<QtMainThreadServices> services_;
    std::unique_ptr<QWidget> mainWindow_;
    std::unique_ptr<ascom::AlpacaServer> alpaca_;
    bool comFactories_ = false;
    bool shutDown_ = false;
};

// The whole program: application object, start-up, loop, end. The exit code.
// The run ends when this window accepts a close (or through the shell's own
// stops), not when Qt finds no shown window left.
void EndRunOnlyThroughMainWindow(QApplication& app, QWidget& mainWindow);

int RunControlProgram(int argc, char** argv, MainWindowFactory createMainWindow);

}  // namespace zarvik
