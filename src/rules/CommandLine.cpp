#include "CommandLine.h"

#include "AsciiCase.h"
#include "CommandLineTexts.h"

namespace rules {

RunOptions ParseCommandLine(const std::vector<std::string>& arguments)
{
    RunOptions options;
    constexpr std::string_view kLog = "/LOG=";
    for (const std::string& argument : arguments) {
        if (SameIgnoringAsciiCase(argument, "/S"))
            options.silent = true;
        else if (argument == "/?")
            options.usage = true;
        else if (SameIgnoringAsciiCase(argument, "/ALLUSERS"))
            options.allAccounts = true;
        else if (SameIgnoringAsciiCase(argument, "/REMOVE"))
            options.remove = true;
        else if (SameIgnoringAsciiCase(argument, "/MACHINEPART"))
            options.machinePart = true;
        else if (argument.size() > kLog.size() && SameIgnoringAsciiCase(argument.substr(0, kLog.size()), kLog))
            options.logPath = argument.substr(kLog.size());
        else if (options.unknown.empty())
            options.unknown = argument;
    }
    return options;
}

std::string CommandLineProblem(const RunOptions& options)
{
    if (!options.unknown.empty())
        return UnknownOptionText(options.unknown);
    if (options.remove && !options.allAccounts)
        return std::string(kRemoveWithoutAllUsersText);
    if (options.machinePart && !options.allAccounts)
        return std::string(kMachinePartWithoutAllUsersText);
    return "";
}

}  // namespace rules
