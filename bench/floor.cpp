// The floor of the benchmark: the least a Win32 program does to show one
// borderless 360x360 window with a progress bar in the middle of the screen,
// paint it once and exit.
#include <windows.h>
#include <commctrl.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"BenchFloor";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"BenchFloor", L"Floor", WS_POPUP,
                                (GetSystemMetrics(SM_CXSCREEN) - 360) / 2,
                                (GetSystemMetrics(SM_CYSCREEN) - 360) / 2,
                                360, 360, nullptr, nullptr, instance, nullptr);
    HWND bar = CreateWindowW(PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE,
                             65, 174, 229, 17, window, nullptr, instance, nullptr);
    SendMessageW(bar, PBM_SETPOS, 100, 0);
    ShowWindow(window, SW_SHOW);
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Hand out what the window was sent while it appeared, then end.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    return 0;
}
