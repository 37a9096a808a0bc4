#pragma once

namespace rules {

// The exit codes, the same with and without a window.
enum ExitCode : int {
    kInstalled = 0,           // every item installed and both pages deleted
    kRunStopped = 1,          // the run stopped on an error (or never ran)
    kBadCommandLine = 2,      // bad command line, or the log cannot be written
    kUnexpectedError = 3,     // an error nothing caught
    kDamagedInstaller = 4,    // the installer's own file is damaged
    kPageKept = 5,            // every item installed, but a list page is still there
    kNeedsAdministrator = 6,  // /ALLUSERS without administrator rights: nothing done
};

// What the log's last line says of the run after its exit code; a removal
// (/ALLUSERS /REMOVE) installs nothing either way.
constexpr const char* ExitCodeOutcome(int code, bool removal = false)
{
    if (code == kUnexpectedError)
        return "stopped on an unexpected error";
    if (removal)
        return code == kInstalled ? "removed" : "not removed";
    switch (code) {
    case kInstalled:
        return "installed";
    case kPageKept:
        return "installed, a list page kept";
    default:
        return "not installed";
    }
}

}  // namespace rules
