// uncaught: a program that stops on an error nothing catches, linked with the
// installer's own terminate handler (src/UnexpectedError.cpp).
//
//   uncaught thrown   throws out of main
//   uncaught silent   the same, set up as the installer is for /S
//   uncaught window   throws out of a noexcept step that a window's timer
//                     runs; prints "reentered" should the window procedure
//                     run again after that (it must not while the box shows)
//
// A second argument /LOG=<file> opens the installer's log there first.
#include "../../src/components/Application.h"
#include "../../src/ProgramTitle.h"
#include "../../src/system/CodePages.h"
#include "../../src/system/InstallLog.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

void Out(const char* text)
{
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

[[noreturn]] void Throw()
{
    throw std::runtime_error("nothing catches this");
}

// The installer's handlers run as noexcept steps: an error leaving one stops
// the program where it is, inside the window procedure.
void Step() noexcept
{
    Throw();
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    static int ticks = 0;
    if (message == WM_TIMER) {
        if (++ticks > 1) {
            Out("reentered\n");
            return 0;
        }
        Step();
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

int InWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QvUncaught";
    ::RegisterClassW(&windowClass);
    HWND window = ::CreateWindowExW(0, L"QvUncaught", L"uncaught", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                                    100, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window)
        return 1;
    ::SetTimer(window, 1, 10, nullptr);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string how = argc >= 2 ? argv[1] : "";
    // As the installer starts: the title first, for every box.
    Application().SetTitle(kProgramTitle);
    const std::string logSwitch = "/LOG=";
    if (argc == 3 && std::string(argv[2]).starts_with(logSwitch))
        InstallLog().Open(Utf8ToWide(std::string(argv[2]).substr(logSwitch.size())));
    if (how == "thrown")
        Throw();
    if (how == "silent") {
        Application().SetSilent();
        Throw();
    }
    if (how == "window")
        return InWindow();
    Out("usage: uncaught thrown|silent|window\n");
    return 2;
}
