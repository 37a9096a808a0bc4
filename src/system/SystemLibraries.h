#pragma once

#include <windows.h>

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

FARPROC SystemProcedureAddress(HMODULE library, const char* procedure);

// The address of `procedure` in a system DLL as the function type F; an
// error when the DLL lacks it.
template <class F>
F SystemProcedure(HMODULE library, const char* procedure)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(SystemProcedureAddress(library, procedure)));
}

// The common controls' window classes in `classes` (ICC_PROGRESS_CLASS ...),
// registered through comctl32.dll from the system folder; false when the
// system refuses.
bool InitCommonControlsFromSystem(DWORD classes);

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
