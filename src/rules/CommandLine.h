#pragma once

#include <string>
#include <vector>

namespace rules {

// What the command line asks for. Switches match in any letter case.
struct RunOptions {
    bool silent = false;       // /S: no window, no box, no pauses
    bool usage = false;        // /?: the usage text, nothing installed
    std::string logPath;       // /LOG=<file>, in UTF-8; empty: no log
    std::string unknown;       // the first argument not understood, if any
};

// The arguments after the program's name, in UTF-8.
RunOptions ParseCommandLine(const std::vector<std::string>& arguments);

// The text of the usage box.
std::string UsageText();

// The exit codes, the same with and without a window.
enum ExitCode : int {
    kInstalled = 0,        // every item installed and both pages deleted
    kRunStopped = 1,       // the run stopped on an error (or never ran)
    kBadCommandLine = 2,   // bad command line, or the log cannot be written
    kUnexpectedError = 3,  // an error nothing caught
    kDamagedInstaller = 4, // the installer's own file is damaged
};

}  // namespace rules
