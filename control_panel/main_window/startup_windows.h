#pragma once
// The main window's openers of the start-up scheme dialog, the pointing-model
// dialog and the random-pointing test, with their hooks on the command
// thread's release and on motion errors.
namespace zarvik {

class TMainForm;

void RegisterStartupAndTestWindows(TMainForm& MainForm);

}  // namespace zarvik
