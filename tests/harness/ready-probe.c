/* Answers once a program of the prefix can make a window: exit 0, else 1
   with the reason on stderr. The harness runs it until it answers, as a
   program that starts while Wine sets up its desktop can find no display
   driver. */
#include <windows.h>
#include <stdio.h>

int main(void)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"ready", WS_POPUP, 0, 0, 1, 1, NULL, NULL,
                                  GetModuleHandleW(NULL), NULL);
    if (!window) {
        fprintf(stderr, "ready-probe: CreateWindowEx failed, error %lu\n", GetLastError());
        return 1;
    }
    DestroyWindow(window);
    return 0;
}
