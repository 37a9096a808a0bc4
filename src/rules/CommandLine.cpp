#include "CommandLine.h"

#include "AsciiCase.h"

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
        return "Unknown option: " + options.unknown;
    if (options.remove && !options.allAccounts)
        return "/REMOVE goes only with /ALLUSERS";
    if (options.machinePart && !options.allAccounts)
        return "/MACHINEPART goes only with /ALLUSERS";
    return "";
}

std::string UsageText()
{
    return "Usage: QuorvelBrimletPack.exe [/S] [/LOG=<file>] [/ALLUSERS [/REMOVE]] [/?]\n"
           "\n"
           "/S\tinstall without a window or a message box\n"
           "/LOG=<file>\tadd a record of the run to <file>, whose folder must exist\n"
           "/ALLUSERS\tinstall for this account now and for every account at its next logon "
           "(administrators only)\n"
           "/REMOVE\twith /ALLUSERS: stop installing for every account\n"
           "/?\tshow this text\n"
           "\n"
           "Exit codes: 0 installed (or removed); 1 the run stopped on an error; "
           "2 bad command line or log file; 3 unexpected error; 4 damaged installer; "
           "5 installed, but a list page could not be deleted; "
           "6 /ALLUSERS needs administrator rights; "
           "7 a service account has no person to install for.";
}

}  // namespace rules
