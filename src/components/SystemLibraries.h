#pragma once

#include <windows.h>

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
