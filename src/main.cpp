#include "ProgramTitle.h"
#include "UnexpectedError.h"
#include "components/Application.h"
#include "components/Handles.h"
#include "components/Integrity.h"
#include "components/Streams.h"
#include "components/SystemLibraries.h"
#include "components/Text.h"
#include "components/InstallLog.h"
#include "foMain/foMain.h"
#include "rules/CommandLine.h"
#include "rules/ExitCodes.h"
#include "rules/ErrorTexts.h"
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

std::string ProgramVersion()
{
    try {
        const TResourceStream version(Application().Module(), "#1", "#16");
        return rules::FileVersionOf(version.Bytes());
    } catch (const std::exception&) {
        return "(no version)";
    }
}

void ShowUsage(const std::string& unknown)
{
    const std::string text = (unknown.empty() ? "" : "Unknown option: " + unknown + "\n\n") + rules::UsageText();
    Application().ShowBox(text, unknown.empty() ? MB_ICONINFORMATION : MB_ICONERROR);
}

// The run with a window: the timer starts it, the user ends the program.
// Without one (/S): at once, without pauses, and the program ends with it.
int Install(bool silent)
{
    if (silent)
        Application().ShowNoBoxes();
    try {
        Application().Initialize();
        Form1 = &Application().CreateForm<TForm1>();
    } catch (const std::exception& error) {
        // A window that cannot be built has nothing to show but the error.
        InstallLog().Write({"error: ", rules::WithFullStop(error.what())});
        Application().ShowException(error.what());
        return rules::kRunStopped;
    }
    if (silent) {
        Form1->SetSilent(true);
        Form1->Timer1->SetEnabled(false);
        try {
            Form1->RecordedInstall();
        } catch (const std::exception&) {
            // Recorded in the exit code and the log; nobody to show it to.
        }
    } else {
        Application().Run();
    }
    return Form1->ExitCode();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    NarrowDllSearch();
    Application().SetTitle(kProgramTitle);
    const std::vector<std::string> arguments = Arguments();
    const rules::RunOptions options = rules::ParseCommandLine(arguments);
    if (options.silent)
        StopWithoutBoxOnUnexpectedError();
    if (options.usage || !options.unknown.empty()) {
        if (!options.silent)
            ShowUsage(options.unknown);
        return options.unknown.empty() ? rules::kInstalled : rules::kBadCommandLine;
    }
    // Before anything is made or written: a damaged download installs nothing.
    if (!OwnFileIsIntact()) {
        if (!options.silent)
            Application().ShowBox(rules::kDamagedInstallerText, MB_ICONERROR);
        return rules::kDamagedInstaller;
    }
    if (!options.logPath.empty()) {
        try {
            InstallLog().Open(Utf8ToWide(options.logPath));
        } catch (const std::exception& error) {
            if (!options.silent)
                Application().ShowException(error.what());
            return rules::kBadCommandLine;
        }
    }
    InstallLog().Write({"start: version ", ProgramVersion(), ", arguments: ", Joined(arguments)});
    const int exitCode = Install(options.silent);
    InstallLog().Write({"end: exit code ", std::to_string(exitCode),
                        exitCode == rules::kInstalled ? " (installed)" : " (not installed)"});
    return exitCode;
}
