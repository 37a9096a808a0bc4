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

}  // namespace rules
