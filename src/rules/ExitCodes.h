#pragma once

namespace rules {

// The exit codes, the same with and without a window.
enum ExitCode : int {
    kInstalled = 0,        // every item installed and both pages deleted
    kRunStopped = 1,       // the run stopped on an error (or never ran)
    kBadCommandLine = 2,   // bad command line, or the log cannot be written
    kUnexpectedError = 3,  // an error nothing caught
    kDamagedInstaller = 4, // the installer's own file is damaged
};

}  // namespace rules
