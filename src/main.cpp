#include "allAccounts/AllAccounts.h"
#include "components/AccountRights.h"
#include "components/Application.h"
#include "components/CodePages.h"
#include "components/Exceptions.h"
#include "components/Handles.h"
#include "components/InstallLog.h"
#include "components/Integrity.h"
#include "components/Streams.h"
#include "components/SystemLibraries.h"
#include "foMain/foMain.h"
#include "ProgramTitle.h"
#include "rules/AllAccounts.h"
#include "rules/CommandLine.h"
#include "rules/ErrorTexts.h"
#include "rules/ExitCodes.h"
#include "rules/FileVersion.h"

#include <shellapi.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The arguments after the program's name, in UTF-8.
std::vector<std::string> Arguments()
{
    int count = 0;
    const LocalMemory<LPWSTR> argv(::CommandLineToArgvW(::GetCommandLineW(), &count));
    std::vector<std::string> arguments;
    for (int i = 1; argv && i < count; ++i)
        arguments.push_back(WideToUtf8(argv.get()[i]));
    return arguments;
}

std::string Joined(const std::vector<std::string>& arguments)
{
    std::string joined;
    for (const std::string& argument : arguments)
        joined += (joined.empty() ? "" : " ") + argument;
    return joined;
}

// "1.0.0.0"; empty when the program has no version block.
std::string ProgramVersion()
{
    try {
        const TResourceStream version(Application().Module(), "#1", "#16");
        return rules::FileVersionOf(version.Bytes());
    } catch (const std::exception&) {
        return "";
    }
}

void ShowUsage(const std::string& problem)
{
    const std::string text = (problem.empty() ? "" : problem + "\n\n") + rules::UsageText();
    Application().ShowBox(text, problem.empty() ? MB_ICONINFORMATION : MB_ICONERROR);
}

// A start that goes no further: the error in the log and, with a window,
// in the standard error box.
void ReportAtStart(const std::string& message)
{
    InstallLog().WriteError(message);
    Application().ShowException(message);
}

// The run with a window: the timer starts it, the user ends the program.
// Without one (/S, /ALLUSERS): at once, without pauses, and the program ends
// with it; an error shows in the standard error box unless /S.
int Install(bool windowed)
{
    try {
        Application().Initialize();
        Form1 = &Application().CreateForm<TForm1>();
    } catch (const std::exception& error) {
        // A window that cannot be built has nothing to show but the error.
        ReportAtStart(error.what());
        return rules::kRunStopped;
    }
    if (windowed) {
        Application().Run();
    } else {
        Form1->Timer1->SetEnabled(false);
        Form1->PauseAfterCopies = false;
        try {
            Form1->RecordedInstall();
        } catch (const std::exception& error) {
            // Already in the exit code and the log.
            Application().ShowException(error.what());
        }
    }
    const int exitCode = Form1->ExitCode();
    // Nothing of ours may run once WinMain has returned.
    Application().Shutdown();
    Form1 = nullptr;
    return exitCode;
}

// /ALLUSERS, with or without /REMOVE: an administrator's only, checked
// before anything is written.
int ForAllAccounts(bool remove)
{
    try {
        if (!RunsAsAdministrator()) {
            ReportAtStart(std::string(rules::kNeedsAdministratorText));
            return rules::kNeedsAdministrator;
        }
        if (remove)
            RemoveForAllAccounts();
        else
            RegisterForAllAccounts(ProgramVersion());
    } catch (const std::exception& error) {
        ReportAtStart(error.what());
        return rules::kRunStopped;
    }
    if (remove) {
        Application().ShowBox(rules::kAllAccountsRemovedText, MB_ICONINFORMATION);
        return rules::kInstalled;
    }
    // This account now, as every other one will get it at its logon.
    const int exitCode = Install(false);
    if (exitCode == rules::kInstalled || exitCode == rules::kPageKept)
        Application().ShowBox(rules::kAllAccountsInstalledText, MB_ICONINFORMATION);
    return exitCode;
}

// The installer's own file first: a damaged download installs nothing, and
// neither does a file that cannot be read, which is told as what it is.
int CheckAndRun(const rules::RunOptions& options)
{
    try {
        if (!OwnFileIsIntact()) {
            ReportAtStart(std::string(rules::kDamagedInstallerText));
            return rules::kDamagedInstaller;
        }
    } catch (const ESystemError& error) {
        ReportAtStart(error.what());
        return rules::kRunStopped;
    }
    if (options.allAccounts)
        return ForAllAccounts(options.remove);
    return Install(!options.silent);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    NarrowDllSearch();
    Application().SetTitle(kProgramTitle);
    const std::vector<std::string> arguments = Arguments();
    const rules::RunOptions options = rules::ParseCommandLine(arguments);
    if (options.silent)
        Application().SetSilent();
    const std::string problem = rules::CommandLineProblem(options);
    if (options.usage || !problem.empty()) {
        ShowUsage(problem);
        return problem.empty() ? rules::kInstalled : rules::kBadCommandLine;
    }
    if (!options.logPath.empty()) {
        try {
            InstallLog().Open(Utf8ToWide(options.logPath));
        } catch (const std::exception& error) {
            Application().ShowException(error.what());
            return rules::kBadCommandLine;
        }
    }
    const std::string version = ProgramVersion();
    InstallLog().Write(
        {"start: version ", version.empty() ? "(no version)" : version, ", arguments: ", Joined(arguments)});
    const int exitCode = CheckAndRun(options);
    InstallLog().Write({"end: exit code ", std::to_string(exitCode), " (",
                        rules::ExitCodeOutcome(exitCode, options.allAccounts && options.remove), ")"});
    return exitCode;
}
