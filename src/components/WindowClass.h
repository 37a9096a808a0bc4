#pragma once

#include "../rules/WindowTexts.h"
#include "../system/Exceptions.h"
#include "../system/Handles.h"

#include <windows.h>

#include <string>

namespace handles {
void UnlinkAndDestroyWindow(HWND window);
}

// A native window the system would not create, with the system's reason.
class EWindowCreateError : public ESystemError {
public:
    explicit EWindowCreateError(const char* windowClass)
        : ESystemError([windowClass](const std::string& reason) {
              return rules::WindowCreateErrorText(windowClass, reason);
          })
    {
    }
};

// A window its object created and owns: destroying it unlinks it first, so
// that none of its last messages reaches an object that is going.
using LinkedWindow = UniqueHandle<HWND, handles::UnlinkAndDestroyWindow>;

// An object with a window of its own, of a window class of ours, whose
// messages it handles. All such windows share one window procedure, which
// relies on this:
// - the window is made only by CreateObjectWindow, so its creation parameter
//   is always this object (the procedure is private and registered there);
// - at WM_NCCREATE, the window's first message to its object, the window is
//   linked to the object (GWLP_USERDATA) and handed to window_; at
//   WM_NCDESTROY, its last, also when the creation fails part way, both are
//   taken back;
// - every message between goes to HandleMessage through the application's
//   HandleMessageSafely: no exception leaves the procedure;
// - a message while no object is linked (one the system sends before
//   WM_NCCREATE, or after DetachWindow or the object's end) gets the
//   system's default handling.
class TWindowObject {
public:
    TWindowObject(const TWindowObject&) = delete;
    TWindowObject& operator=(const TWindowObject&) = delete;

protected:
    TWindowObject() = default;
    ~TWindowObject() = default;

    // Registers the window class `className` of the program's module once
    // (later calls change nothing) and creates this object's window of it.
    // An EWindowCreateError naming `what` when the system will not.
    void CreateObjectWindow(const wchar_t* className, const wchar_t* title, DWORD style, const RECT& bounds,
                            HWND parent, const char* what, HICON icon = nullptr, HCURSOR cursor = nullptr);
    // Cuts the window off from the object: its messages get the system's
    // default answers from then on. A class whose members answer messages
    // calls this first in its destructor, so that nothing reaches a member
    // being destroyed.
    void DetachWindow() noexcept;
    // The handling of one message of the window.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    // Set by the window procedure only: the window from its first message
    // to its last.
    LinkedWindow window_;

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
};
