#include "allAccounts/AllAccounts.h"
#include "components/Application.h"
#include "foMain/foMain.h"
#include "ProgramTitle.h"
#include "rules/AdministratorRights.h"
#include "rules/AllAccountsTexts.h"
#include "rules/CommandLine.h"
#include "rules/CommandLineTexts.h"
#include "rules/ErrorTexts.h"
#include "rules/ExitCodes.h"
#include "rules/FileVersion.h"
#include "rules/LogEvents.h"
#include "rules/RunPlan.h"
#include "system/AccountRights.h"
#include "system/CodePages.h"
#include "system/Desktop.h"
#include "system/Elevation.h"
#include "system/Exceptions.h"
#include "system/Handles.h"
#include "system/InstallLog.h"
#include "system/Integrity.h"
#include "system/Streams.h"
#include "system/SystemLibraries.h"

#include <shellapi.h>

#include <optional>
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
    const std::string text = (problem.empty() ? "" : problem + "\n\n") + std::string(rules::kUsageText);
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

// What a run did, for the log's last line.
struct RunResult {
    int exitCode;
    rules::RunKind kind;
};

std::wstring FullPath(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        // The system cannot say: the path as given, which the log opened.
        if (length == 0)
            return path;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

// This account's pack after the registration, as every other account will
// get it at its logon.
RunResult InstallThisAccountToo()
{
    const int exitCode = Install(false);
    if (exitCode == rules::kInstalled || exitCode == rules::kPageKept)
        Application().ShowBox(rules::kAllAccountsInstalledText, MB_ICONINFORMATION);
    return {exitCode, rules::RunKind::Install};
}

RunResult Register(const TProgramFile& own, const rules::RunPlan& plan, const std::string& accountName)
{
    try {
        RegisterForAllAccounts(own, ProgramVersion());
    } catch (const std::exception& error) {
        ReportAtStart(error.what());
        return {rules::kRunStopped, plan.installAccount ? rules::RunKind::Install : rules::RunKind::Register};
    }
    if (plan.accountSkipped)
        InstallLog().Write(rules::SkippedServiceAccountEvent(accountName));
    if (!plan.installAccount)
        return {rules::kInstalled, rules::RunKind::Register};
    return InstallThisAccountToo();
}

RunResult Remove(TProgramFile& own)
{
    std::optional<std::wstring> aside;
    try {
        aside = RemoveForAllAccounts(own);
    } catch (const std::exception& error) {
        ReportAtStart(error.what());
        return {rules::kRunStopped, rules::RunKind::Remove};
    }
    Application().ShowBox(aside ? rules::RemovedAtRestartText(WideToUtf8(*aside))
                                : std::string(rules::kAllAccountsRemovedText),
                          MB_ICONINFORMATION);
    return {rules::kInstalled, rules::RunKind::Remove};
}

// The machine's part through the UAC prompt, in a run of its own that shows
// its own errors; this account's part here, with this process's own token,
// in the profile of the person who started it, whoever typed the
// administrator's password.
RunResult Elevate(const TProgramFile& own, const rules::RunOptions& options, const rules::RunPlan& plan)
{
    const rules::RunKind kind = options.remove ? rules::RunKind::Remove : rules::RunKind::Install;
    const std::string fullLogPath =
        options.logPath.empty() ? "" : WideToUtf8(FullPath(Utf8ToWide(options.logPath)));
    const std::string arguments = rules::ElevatedArguments(options, fullLogPath);
    InstallLog().Write(rules::ElevatingEvent(WideToUtf8(own.Path()), arguments));
    std::optional<unsigned long> elevatedExitCode;
    try {
        elevatedExitCode = RunElevated(own.Path(), Utf8ToWide(arguments));
    } catch (const std::exception& error) {
        ReportAtStart(error.what());
        return {rules::kRunStopped, kind};
    }
    if (!elevatedExitCode) {
        InstallLog().Write(rules::kElevationDeclinedEvent);
        ReportAtStart(std::string(rules::kNeedsAdministratorText));
        return {rules::kNeedsAdministrator, kind};
    }
    InstallLog().Write(rules::ElevatedRunEndedEvent(*elevatedExitCode));
    // That run has said what went wrong, or the removal's end.
    if (*elevatedExitCode != rules::kInstalled || options.remove)
        return {static_cast<int>(*elevatedExitCode), kind};
    if (!plan.installAccount)
        return {rules::kInstalled, rules::RunKind::Register};
    return InstallThisAccountToo();
}

// The installer's own file first, held for the whole run: a damaged
// download installs nothing, and neither does a file that cannot be read,
// which is told as what it is. Then who runs it, and where: that decides
// what the run may do before anything is written.
RunResult CheckAndRun(const rules::RunOptions& options, bool desktopVisible)
{
    const rules::RunKind plainKind = !options.allAccounts ? rules::RunKind::Install
                                     : options.remove     ? rules::RunKind::Remove
                                     : options.machinePart ? rules::RunKind::Register
                                                           : rules::RunKind::Install;
    std::optional<TProgramFile> own;
    try {
        own.emplace(OwnFilePath());
        if (!own->IsIntact()) {
            ReportAtStart(std::string(rules::kDamagedInstallerText));
            return {rules::kDamagedInstaller, plainKind};
        }
    } catch (const ESystemError& error) {
        ReportAtStart(error.what());
        return {rules::kRunStopped, plainKind};
    }
    rules::RunSituation situation;
    situation.desktopVisible = desktopVisible;
    std::string accountName;
    try {
        // The name is for the log alone.
        const TokenAccount account = ProcessAccount(InstallLog().IsOpen());
        InstallLog().Write(rules::AccountEvent(account.name, rules::ElevationName(account.elevation)));
        accountName = account.name;
        situation.serviceAccount = account.service;
        situation.administrator = options.allAccounts && RunsAsAdministrator();
    } catch (const std::exception& error) {
        ReportAtStart(error.what());
        return {rules::kRunStopped, plainKind};
    }
    const rules::RunPlan plan = rules::PlanRun(options, situation);
    switch (plan.step) {
    case rules::Step::InstallAccount:
        return {Install(!plan.quiet), rules::RunKind::Install};
    case rules::Step::NeedsPersonAccount:
        ReportAtStart(std::string(rules::kNeedsPersonAccountText));
        return {rules::kNeedsPersonAccount, rules::RunKind::Install};
    case rules::Step::NeedsAdministrator:
        ReportAtStart(std::string(rules::kNeedsAdministratorText));
        return {rules::kNeedsAdministrator, plainKind};
    case rules::Step::Register:
        return Register(*own, plan, accountName);
    case rules::Step::Remove:
        return Remove(*own);
    case rules::Step::Elevate:
        return Elevate(*own, options, plan);
    }
    return {rules::kRunStopped, plainKind};
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    NarrowDllSearch();
    Application().SetTitle(kProgramTitle);
    const std::vector<std::string> arguments = Arguments();
    const rules::RunOptions options = rules::ParseCommandLine(arguments);
    // Where nobody can see a box, nobody can answer it either.
    std::string whyNotVisible;
    const bool desktopVisible = DesktopIsVisible(whyNotVisible);
    if (options.silent || !desktopVisible)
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
    InstallLog().Write(rules::StartEvent(version, Joined(arguments)));
    if (!desktopVisible) {
        if (!whyNotVisible.empty())
            InstallLog().Write(rules::StationUnreadableEvent(whyNotVisible));
        InstallLog().Write(rules::kNoVisibleDesktopEvent);
    }
    const RunResult result = CheckAndRun(options, desktopVisible);
    InstallLog().Write(rules::EndEvent(result.exitCode, rules::ExitCodeOutcome(result.exitCode, result.kind)));
    return result.exitCode;
}
