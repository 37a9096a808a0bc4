#pragma once

#include <string>
#include <vector>

namespace rules {

// What the command line asks for. Switches match in any letter case.
struct RunOptions {
    bool silent = false;       // /S: no window, no box, no pauses
    bool usage = false;        // /?: the usage text, nothing installed
    bool allAccounts = false;  // /ALLUSERS: every account, through Active Setup
    bool remove = false;       // /REMOVE, with /ALLUSERS: undo that
    // /MACHINEPART, with /ALLUSERS: the copy and the key only, not this
    // account; what the program asks of its own elevated run.
    bool machinePart = false;
    std::string logPath;       // /LOG=<file>, in UTF-8; empty: no log
    std::string unknown;       // the first argument not understood, if any
};

// The arguments after the program's name, in UTF-8.
RunOptions ParseCommandLine(const std::vector<std::string>& arguments);

// What is wrong with the command line, as the line above the usage says
// it; empty when nothing is.
std::string CommandLineProblem(const RunOptions& options);

}  // namespace rules
