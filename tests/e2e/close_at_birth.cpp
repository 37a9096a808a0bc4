// close_at_birth: a window-event hook that the probe sets in the context of
// every process (hook-close-at-birth). Running inside the installer, on its
// own thread, as the installer's window TForm1 is made, it posts WM_CLOSE to
// that window: the close is in the window's queue before the installer's
// start timer exists, however slow the machine.
#include <windows.h>

extern "C" __declspec(dllexport) void CALLBACK CloseAtBirth(HWINEVENTHOOK, DWORD, HWND window, LONG object,
                                                            LONG child, DWORD, DWORD)
{
    if (object != OBJID_WINDOW || child != CHILDID_SELF)
        return;
    wchar_t name[16] = {};
    if (::GetClassNameW(window, name, 16) && ::lstrcmpW(name, L"TForm1") == 0)
        ::PostMessageW(window, WM_CLOSE, 0, 0);
}
