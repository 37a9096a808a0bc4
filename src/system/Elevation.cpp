#include "Elevation.h"

#include "../rules/AllAccountsTexts.h"
#include "Exceptions.h"
#include "Handles.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

namespace {

ESystemError NotStarted(unsigned long code)
{
    return ESystemError(code, [](const std::string& reason) { return rules::RunElevatedErrorText(reason); });
}

}  // namespace

std::optional<unsigned long> RunElevated(const std::wstring& program, const std::wstring& arguments)
{
    // The shell's verbs may run through COM on this thread.
    const ComApartment apartment(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof run;
    // Our own box says what went wrong, not the shell's.
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    run.lpVerb = L"runas";
    run.lpFile = program.c_str();
    run.lpParameters = arguments.c_str();
    run.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&run)) {
        const DWORD reason = ::GetLastError();
        if (reason == ERROR_CANCELLED)
            return std::nullopt;
        throw NotStarted(reason);
    }
    if (!run.hProcess)
        throw NotStarted(ERROR_INVALID_HANDLE);
    const UniqueKernelObject process(run.hProcess);
    if (::WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0)
        throw NotStarted(::GetLastError());
    DWORD exitCode = 0;
    if (!::GetExitCodeProcess(process.get(), &exitCode))
        throw NotStarted(::GetLastError());
    return exitCode;
}
