#include "WindowClass.h"

#include "Application.h"

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon, HCURSOR cursor)
{
    const HINSTANCE module = Application().Module();
    WNDCLASSW windowClass{};
    if (::GetClassInfoW(module, name, &windowClass))
        return;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = module;
    windowClass.hIcon = icon;
    windowClass.hCursor = cursor;
    windowClass.lpszClassName = name;
    ::RegisterClassW(&windowClass);
}
