// An error nothing catches ends the program with exit code 3, after the
// standard error box; without a window (/S) it shows no box.
#include "components/Application.h"
#include "rules/ErrorTexts.h"
#include "rules/ExitCodes.h"
#include "rules/LogEvents.h"
#include "system/InstallLog.h"

#include <windows.h>

#include <exception>

namespace {

LONG stopping = 0;

// Like every other run, this one ends its log with the end line, so a
// deployment that reads the log can tell it from a run still going.
[[noreturn]] void EndProcess() noexcept
{
    InstallLog().WriteError(rules::kUnexpectedErrorText);
    InstallLog().Write(rules::EndEvent(rules::kUnexpectedError, rules::ExitCodeOutcome(rules::kUnexpectedError)));
    ::TerminateProcess(::GetCurrentProcess(), rules::kUnexpectedError);
    for (;;)
        ::Sleep(INFINITE);
}

DWORD CALLBACK ShowStopped(LPVOID) noexcept
{
    try {
        Application().ShowBox(rules::kUnexpectedErrorText, MB_ICONERROR);
    } catch (...) {
        // Nothing is left to report with.
    }
    return 0;
}

}  // namespace

// std::terminate's handler, ours in place of libstdc++'s: that one writes to
// a console this GUI program does not have and brings the demangler and
// printf into the exe.
void __gnu_cxx::__verbose_terminate_handler()
{
    // The box runs on a thread of its own: its message loop on this thread
    // would run the stopped program's timers and posted messages. A second
    // error waits for the first box to end the process.
    if (::InterlockedExchange(&stopping, 1) == 0) {
        if (Application().Silent())
            EndProcess();
        if (HANDLE thread = ::CreateThread(nullptr, 0, &ShowStopped, nullptr, 0, nullptr))
            ::WaitForSingleObject(thread, INFINITE);
        else
            ShowStopped(nullptr);
        // No destructors or exit handlers run over a state that broke.
        EndProcess();
    }
    for (;;)
        ::Sleep(INFINITE);
}
