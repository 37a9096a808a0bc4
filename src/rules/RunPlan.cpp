#include "RunPlan.h"

namespace rules {

RunPlan PlanRun(const RunOptions& options, const RunSituation& situation)
{
    RunPlan plan;
    plan.quiet = options.silent || !situation.desktopVisible;
    if (!options.allAccounts) {
        plan.step = situation.serviceAccount ? Step::NeedsPersonAccount : Step::InstallAccount;
        return plan;
    }
    const bool installing = !options.remove;
    plan.installAccount = installing && !options.machinePart && !situation.serviceAccount;
    plan.accountSkipped = installing && !options.machinePart && situation.serviceAccount;
    if (situation.administrator) {
        plan.step = installing ? Step::Register : Step::Remove;
        return plan;
    }
    // The prompt only where a person sees it and the run is not the
    // elevated one already.
    if (!plan.quiet && !options.machinePart) {
        plan.step = Step::Elevate;
        return plan;
    }
    plan.step = Step::NeedsAdministrator;
    plan.installAccount = false;
    plan.accountSkipped = false;
    return plan;
}

std::string ElevatedArguments(const RunOptions& options, std::string_view fullLogPath)
{
    std::string arguments = options.remove ? "/ALLUSERS /REMOVE /MACHINEPART" : "/ALLUSERS /MACHINEPART";
    if (!fullLogPath.empty()) {
        // Quoted as the system splits command lines: backslashes before the
        // closing quote are doubled, or they would escape it.
        std::string log = "/LOG=";
        log += fullLogPath;
        size_t trailing = 0;
        while (trailing < log.size() && log[log.size() - 1 - trailing] == '\\')
            ++trailing;
        log.append(trailing, '\\');
        arguments += " \"";
        arguments += log;
        arguments += '"';
    }
    return arguments;
}

bool IsServiceAccountSid(std::string_view sid)
{
    return sid == "S-1-5-18" || sid == "S-1-5-19" || sid == "S-1-5-20";
}

}  // namespace rules
