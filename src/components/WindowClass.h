#pragma once

#include <windows.h>

// Registers a window class of the program's module once; later calls for a
// class that exists change nothing. A failed registration shows when the
// first window of the class cannot be created.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon = nullptr,
                         HCURSOR cursor = nullptr);
