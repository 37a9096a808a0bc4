#pragma once

#include "CommandLine.h"

#include <string>
#include <string_view>

// What a run does, decided once from the command line and the process's
// situation, before anything is written.
namespace rules {

struct RunSituation {
    // LocalSystem, LocalService or NetworkService: the accounts deployment
    // tools run installers as. They have no person to install for.
    bool serviceAccount = false;
    // The window station shows on a screen; a service's (session 0) does
    // not, and a box there waits for a click that never comes.
    bool desktopVisible = true;
    // The token may write for every account (CountsAsAdministrator).
    bool administrator = false;
};

enum class Step {
    InstallAccount,            // the plain run: this account's pack
    NeedsPersonAccount,        // a plain run as a service account: refused (7)
    Register,                  // /ALLUSERS: the copy and the key
    Remove,                    // /ALLUSERS /REMOVE
    Elevate,                   // the same again, through the UAC prompt
    NeedsAdministrator,        // refused (6)
};

struct RunPlan {
    Step step = Step::InstallAccount;
    // No window and no box: asked for with /S, or nobody could see them.
    bool quiet = false;
    // After the registration (this process's, or the elevated one's), this
    // account's pack at once.
    bool installAccount = false;
    // The registration goes without this account's install: the process
    // runs as a service account.
    bool accountSkipped = false;
};

RunPlan PlanRun(const RunOptions& options, const RunSituation& situation);

// The arguments of the elevated run: /ALLUSERS, /REMOVE if asked, the
// machine's part only, and the log (a full path, as the elevated process
// starts in another folder), quoted.
std::string ElevatedArguments(const RunOptions& options, std::string_view fullLogPath);

// The security identifiers (as text) of the accounts Windows runs services as.
bool IsServiceAccountSid(std::string_view sid);

}  // namespace rules
