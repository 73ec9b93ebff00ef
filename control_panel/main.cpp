// The control program.
#include "control_panel/main_window/main_form.h"
#include "control_panel/shell/program_shell.h"

// Hands the command line and main form factory to RunControlProgram.
int main(int argc, char** argv) { return zarvik::RunControlProgram(argc, argv, &zarvik::CreateMainForm); }
