/* The first program of a run. It makes a window, which gets Wine's desktop
   going, says "ready" on stdout, and then stays until its stdin closes: as
   long as one program of the prefix is on the desktop, Wine keeps it (and
   explorer, which draws it) up. Wine closes a desktop a second after its
   last program leaves; a program that starts while a new one is made can
   find no display driver. Exit 1, with the reason on stderr, when no window
   can be made. */
#include <windows.h>
#include <stdio.h>

int main(void)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"ready", WS_POPUP, 0, 0, 1, 1, NULL, NULL,
                                  GetModuleHandleW(NULL), NULL);
    if (!window) {
        fprintf(stderr, "desktop-keeper: CreateWindowEx failed, error %lu\n", GetLastError());
        return 1;
    }
    DestroyWindow(window);
    fputs("ready\n", stdout);
    fflush(stdout);
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, NULL) && got)
        ;
    return 0;
}
