#include "SystemLibraries.h"

#include "../rules/ErrorTexts.h"
#include "../rules/Paths.h"
#include "CodePages.h"
#include "Exceptions.h"

#include <string>

namespace {

// Looked up, not imported: systems without the loader update lack them.
using SetDefaultDllDirectoriesProc = BOOL(WINAPI*)(DWORD);
constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

std::wstring SystemFolderPath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    return rules::JoinPath(std::wstring(folder, length < MAX_PATH ? length : 0), std::wstring(name));
}

}  // namespace

void NarrowDllSearch() noexcept
{
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesProc>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (!setDefault || !setDefault(kSearchSystem32))
        ::SetDllDirectoryW(L"");
}

HMODULE LoadSystemLibrary(const wchar_t* name)
{
    HMODULE library = ::LoadLibraryExW(name, nullptr, kSearchSystem32);
    // A system without the loader update refuses the flag: name the file in
    // the system folder whole instead.
    if (!library && ::GetLastError() == ERROR_INVALID_PARAMETER)
        library = ::LoadLibraryW(SystemFolderPath(name).c_str());
    if (!library)
        throw ESystemError([&](const std::string& reason) {
            return rules::SystemLibraryErrorText(WideToUtf8(name), reason);
        });
    return library;
}

FARPROC SystemProcedureAddress(HMODULE library, const char* procedure, WORD ordinal)
{
    const FARPROC address = ::GetProcAddress(library, ordinal ? MAKEINTRESOURCEA(ordinal) : procedure);
    if (!address)
        throw ESystemError([&](const std::string& reason) {
            return rules::MissingProcedureErrorText(procedure, reason);
        });
    return address;
}

const CommonControls& CommonControlsFunctions()
{
    static const CommonControls functions = [] {
        const HMODULE comctl = LoadSystemLibrary(L"comctl32.dll");
        using Table = CommonControls;
        return CommonControls{
            SystemProcedure<decltype(Table::initCommonControlsEx)>(comctl, "InitCommonControlsEx"),
            SystemProcedure<decltype(Table::setWindowSubclass)>(comctl, "SetWindowSubclass", 410),
            SystemProcedure<decltype(Table::defSubclassProc)>(comctl, "DefSubclassProc", 413),
            SystemProcedure<decltype(Table::removeWindowSubclass)>(comctl, "RemoveWindowSubclass", 412),
        };
    }();
    return functions;
}

const OleAcc& OleAccFunctions()
{
    static const OleAcc functions = [] {
        const HMODULE oleacc = LoadSystemLibrary(L"oleacc.dll");
        const HMODULE oleaut = LoadSystemLibrary(L"oleaut32.dll");
        return OleAcc{
            SystemProcedure<OleAcc::LresultFromObjectProc>(oleacc, "LresultFromObject"),
            SystemProcedure<OleAcc::CreateStdAccessibleObjectProc>(oleacc, "CreateStdAccessibleObject"),
            SystemProcedure<OleAcc::AccessibleObjectFromWindowProc>(oleacc, "AccessibleObjectFromWindow"),
            SystemProcedure<OleAcc::SysAllocStringLenProc>(oleaut, "SysAllocStringLen"),
            SystemProcedure<OleAcc::VariantClearProc>(oleaut, "VariantClear"),
        };
    }();
    return functions;
}
