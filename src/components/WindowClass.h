#pragma once

#include "Application.h"
#include "WindowLink.h"

#include <windows.h>

// The window procedure of a window class whose windows belong to objects of
// class T. The object creates its window with itself as the creation
// parameter; the window is linked to it and handed to its `window_` at
// WM_NCCREATE, its first message, and taken back at WM_NCDESTROY, its last,
// also when the creation fails part way. Every message between goes to the
// object's HandleMessage(message, wParam, lParam), through the
// application's HandleMessageSafely.
template <class T>
LRESULT CALLBACK ObjectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_NCCREATE) {
        T* created = static_cast<T*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->window_.reset(window);
        LinkWindow(window, created);
    }
    T* object = LinkedObject<T>(window);
    if (!object)
        return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        UnlinkWindow(window);
        object->window_.release();
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return Application().HandleMessageSafely([&] { return object->HandleMessage(message, wParam, lParam); });
}

// Registers a window class of the program's module once; later calls for a
// class that exists change nothing. A failed registration shows when the
// first window of the class cannot be created.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon = nullptr,
                         HCURSOR cursor = nullptr);
