#pragma once

#include <windows.h>

// Every window of ours finds the object that handles it one way: the object
// is linked to the window (through its GWLP_USERDATA) as soon as the window
// exists, and unlinked before the object goes, unless the window goes with
// it. A message that comes while no object is linked gets the system's
// default handling.
template <class T>
void LinkWindow(HWND window, T* object)
{
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
}
inline void UnlinkWindow(HWND window)
{
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}
template <class T>
T* LinkedObject(HWND window)
{
    return reinterpret_cast<T*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Registers a window class of the program's module once; later calls for a
// class that exists change nothing. A failed registration shows when the
// first window of the class cannot be created.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon = nullptr,
                         HCURSOR cursor = nullptr);
