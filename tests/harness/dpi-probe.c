/* Prints the screen density a program sees, for the harness's self-check. */
#include <windows.h>
#include <stdio.h>

int main(void)
{
    SetProcessDPIAware();
    HDC screen = GetDC(NULL);
    printf("dpi=%d\n", GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(NULL, screen);
    return 0;
}
