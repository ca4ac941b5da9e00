// The first steps of a program built on the framework, before its
// application object exists.
#pragma once

namespace Orvo {

// Prints the usage on standard output when the command line asks for help
// ("--help" or "-h"), and runs the crash reporter when it asks for that:
// false, with the code the program returns (0 after the usage, which
// changes nothing). Otherwise installs the crash catcher, marks the main
// thread and takes the switches that must act before the application
// exists (the virtual clock), and answers true.
bool StartProgram(int argc, char** argv, const char* usage, int& exitCode);

}  // namespace Orvo
