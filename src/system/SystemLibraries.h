#pragma once

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

// Where DLLs come from. A program started from a download folder must never
// load a file placed beside it that is named like a system DLL: it imports
// statically only from the system's KnownDLLs, and loads any other system
// DLL at run time from the system folder only.

// Takes the program's own folder and the current folder out of the DLL
// search, before anything can make the system load a DLL for the program.
void NarrowDllSearch() noexcept;

// A system DLL loaded from the system folder, kept for the life of the
// process; an error with the system's reason when it cannot be loaded.
HMODULE LoadSystemLibrary(const wchar_t* name);

// Looked up by name, or by `ordinal` where one is given (`procedure` then
// only names it in the error).
FARPROC SystemProcedureAddress(HMODULE library, const char* procedure, WORD ordinal = 0);

// The address of `procedure` in a system DLL as the function type F; an
// error when the DLL lacks it.
template <class F>
F SystemProcedure(HMODULE library, const char* procedure, WORD ordinal = 0)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(SystemProcedureAddress(library, procedure, ordinal)));
}

// What the program calls in comctl32.dll (not a KnownDLL), loaded from the
// system folder on first use. The subclass functions are looked up by
// ordinal, as every version that has them exports them: the older ones
// export no names for them.
struct CommonControls {
    decltype(&::InitCommonControlsEx) initCommonControlsEx;
    decltype(&::SetWindowSubclass) setWindowSubclass;
    decltype(&::DefSubclassProc) defSubclassProc;
    decltype(&::RemoveWindowSubclass) removeWindowSubclass;
};
// An error with the system's reason when the library or a function is missing.
const CommonControls& CommonControlsFunctions();

// What the screen-reader support calls in oleacc.dll, and the string
// allocator and VARIANT release of oleaut32.dll, both loaded from the system folder on first
// use: a program nobody reads pays for neither. (IIDs come from __uuidof:
// MinGW's liboleacc.a holds IID_IAccessible as code.)
struct OleAcc {
    using LresultFromObjectProc = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
    using CreateStdAccessibleObjectProc = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
    using AccessibleObjectFromWindowProc = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
    using SysAllocStringLenProc = BSTR(WINAPI*)(const OLECHAR*, UINT);
    using VariantClearProc = HRESULT(WINAPI*)(VARIANTARG*);

    LresultFromObjectProc lresultFromObject;
    CreateStdAccessibleObjectProc createStdAccessibleObject;
    AccessibleObjectFromWindowProc accessibleObjectFromWindow;
    SysAllocStringLenProc sysAllocStringLen;
    VariantClearProc variantClear;
};
// An error with the system's reason when a library or function is missing.
const OleAcc& OleAccFunctions();
