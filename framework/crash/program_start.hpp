// The first steps of a program built on the framework, before its
// application object exists.
#pragma once

namespace Orvo {

// Runs the crash reporter when the command line asks for it (false, with
// the code the program returns); otherwise installs the crash catcher,
// marks the main thread and takes the switches that must act before the
// application exists (the virtual clock), and answers true.
bool StartProgram(int argc, char** argv, int& exitCode);

}  // namespace Orvo
