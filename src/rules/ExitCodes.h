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
    kNeedsPersonAccount = 7,  // a plain run as a service account: nothing done
};

// What a run was for, as its log's last line tells it.
enum class RunKind {
    Install,   // this account's pack (after the registration, with /ALLUSERS)
    Register,  // the registration alone: the elevated run, or a service account's
    Remove,    // /ALLUSERS /REMOVE
};

// What the log's last line says of the run after its exit code.
constexpr const char* ExitCodeOutcome(int code, RunKind kind = RunKind::Install)
{
    if (code == kUnexpectedError)
        return "stopped on an unexpected error";
    if (kind == RunKind::Remove)
        return code == kInstalled ? "removed" : "not removed";
    if (kind == RunKind::Register)
        return code == kInstalled ? "registered" : "not registered";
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
