#pragma once

#include "../system/Handles.h"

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

namespace handles {
inline void UnlinkAndDestroyWindow(HWND window)
{
    UnlinkWindow(window);
    ::DestroyWindow(window);
}
}  // namespace handles

// A window its object created and owns: destroying it unlinks it first, so
// that none of its last messages reaches an object that is going.
using LinkedWindow = UniqueHandle<HWND, handles::UnlinkAndDestroyWindow>;

// The window procedure of the windows of objects of class T (WindowClass.h);
// such a class makes it a friend.
template <class T>
LRESULT CALLBACK ObjectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
