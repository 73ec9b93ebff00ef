#pragma once
// The program's command line, kept once at start-up for the routines that test
// its switches ("/dev", "/userstd", "/nophase_check").
#include <string>
#include <vector>

namespace zarvik {

// Keeps argv (item 0 is the program file). Called once by main.
void SetProgramArguments(int argc, const char* const* argv);
void SetProgramArguments(std::vector<std::string> args);

// Item i of the command line, "" when absent; item 0 is the program file.
std::string ParamStr(int i);
// Number of parameters after the program file.
int ParamCount();

}  // namespace zarvik
