// probe: a small console helper the end-to-end scripts run under Wine, in the
// same prefix and display as the installer, to look at and act on windows
// from the Windows side.
//
// Commands (text written as UTF-8, one item a line). Exit codes: 0 success,
// 1 the probe itself failed, 2 bad usage, 3 waited the whole time and the
// thing waited for did not come (the one answer an absence check accepts):
//   windows                 every top-level window of every process:
//                           class<TAB>text<TAB>owner class<TAB>left,top,right,bottom<TAB>visible<TAB>enabled
//   foreground              class of the foreground window ("-" for none)
//   wait-foreground CLASS SECONDS
//                           waits until the foreground window is of CLASS
//   wait-window CLASS SECONDS
//                           waits for a visible top-level window of CLASS
//   wait-no-window CLASS SECONDS
//                           waits until no top-level window of CLASS is
//                           visible
//   close CLASS             posts WM_CLOSE to the top-level window of CLASS
//   activate CLASS SECONDS  brings the window of CLASS to the foreground and
//                           waits until it is
//   set-foreground CLASS    asks the system to make the window of CLASS the
//                           foreground, as a task bar click does; does not
//                           wait for it (its program may hand it on)
//   syscommand CLASS minimize|restore
//                           sends WM_SYSCOMMAND SC_MINIMIZE or SC_RESTORE to
//                           the window of CLASS, as its task bar button does
//   wait-focus CLASS SECONDS
//                           waits until the foreground window is of CLASS
//                           and its thread's keyboard focus is on it or on
//                           one of its children; otherwise prints the
//                           classes of the foreground and the focus
//   hook-close-at-birth DLL SECONDS
//                           sets DLL's CloseAtBirth (close_at_birth.cpp) as
//                           a window-event hook on window creation, in the
//                           context of every process, prints "hooked" and
//                           keeps it for SECONDS
//   show-window TITLE SECONDS
//                           shows a window of its own (class QvProbeWindow)
//                           and keeps it for SECONDS or until it is closed
//   read-box CAPTION SECONDS
//                           waits for a message box (#32770) with CAPTION,
//                           prints text= (line breaks as blanks), owner=,
//                           owner-enabled=, icon=,
//                           buttons=, then presses OK and waits for it to go
//   message CODE            the system's text for an error code, trimmed of
//                           trailing blanks, control characters and dots
//   hold FILE SECONDS       opens (creating if need be) FILE with no sharing,
//                           prints "held" and keeps it open for SECONDS
//   wait-hidden CLASS CHILD SECONDS
//                           waits until the top-level window of CLASS has a
//                           child window of class CHILD and it is hidden
//   box-painted CAPTION SECONDS
//                           waits for a message box with CAPTION that is
//                           painted: no part of it, its controls or its
//                           owner window waits for paint, and its icon is on
//                           the screen
//   box-button CAPTION SECONDS
//                           waits for a message box with CAPTION and prints
//                           the screen point "x y" in the middle of its OK
//                           button (for a click as a person makes it)
//   accessible CLASS        reads the client area of the top-level window of
//                           CLASS as a screen reader does: the area itself,
//                           then each child, one a line:
//                           role<TAB>name<TAB>visible<TAB>window class
//                           (role as a word, or "-" when the object gives
//                           none; the window class of a child that is a
//                           native window, "-" for the rest)
//   walk CLASS              walks the children of that client area as a
//                           reader's "next object" does: from the first
//                           child on with "next", then from the last back
//                           with "previous"; one step a line:
//                           next|previous<TAB>number<TAB>role<TAB>name<TAB>value
//                           (value "-" when the child gives none)
//   wait-number CLASS CHILD ABOVE SECONDS
//                           waits until child number CHILD of that client
//                           area is named by a whole number above ABOVE,
//                           then lists the area as accessible does
//   press CLASS NAME        runs the default action of the child named NAME
//                           of the client area of the window of CLASS
//                           (accessible, walk, wait-number and press fail
//                           when a call to the other program has not come
//                           back in 60 s, naming the last call asked)
//   run own|limited|elevated SECONDS COMMAND_LINE
//                           runs COMMAND_LINE exactly as given (the program
//                           started splits it), with this process's token,
//                           an administrator's limited one (before
//                           elevation, as a standard account has it), or the
//                           elevated one (through the verb runas where this
//                           process's is the limited one), waits for it to
//                           end and prints "exit=N"
//   run-hidden-station SECONDS COMMAND_LINE
//                           makes a window station of its own that is not
//                           visible (as a service's is) and a desktop in
//                           it, runs COMMAND_LINE there with this process's
//                           token, waits for it to end and prints "exit=N";
//                           one still running after SECONDS is ended and the
//                           probe fails, saying so
//   token                   this process's token: elevated, limited or
//                           default (TokenElevationType)
//   move FROM TO            MoveFileExW(FROM, TO, 0); prints "moved", or
//                           "refused=N" with the system's error number, and
//                           succeeds either way
#include "../win/ScreenReaderCalls.h"

#include <windows.h>

#include <ole2.h>
#include <oleacc.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                          nullptr, nullptr);
    return out;
}

// Bytes as they are: no CRT text mode, so lines end in a bare LF.
void Out(const std::string& text)
{
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                &written, nullptr);
}

void Line(const std::string& text) { Out(text + "\n"); }

constexpr int kFailed = 1;
constexpr int kNothingCame = 3;

// How long the probe gives what it did to show, where the caller names no
// time: long, since only a hang takes so long, however busy the machine.
constexpr double kShowSeconds = 60;

int Report(const std::string& text, int code)
{
    const std::string line = "probe: " + text + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()),
                &written, nullptr);
    return code;
}

int Fail(const std::string& text) { return Report(text, kFailed); }
int NothingCame(const std::string& text) { return Report(text, kNothingCame); }

std::wstring ClassOf(HWND window)
{
    if (!window)
        return L"-";
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return name;
}

std::wstring TextOf(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

// Control characters inside a text would break the one-line-per-window list.
std::wstring OneLine(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c < L' ')
            c = L' ';
    }
    return text;
}

std::wstring TrimmedSystemText(DWORD code)
{
    wchar_t text[1024] = {};
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, text, 1024, nullptr);
    std::wstring trimmed(text, length);
    while (!trimmed.empty() && (trimmed.back() <= L' ' || trimmed.back() == L'.'))
        trimmed.pop_back();
    return trimmed;
}

bool ParseNumber(const std::wstring& text, double& value)
{
    wchar_t* end = nullptr;
    value = std::wcstod(text.c_str(), &end);
    return !text.empty() && end && *end == L'\0' && value >= 0;
}

std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

// Polls every 20 ms until found() gives a window or the time is up.
template <typename Find>
HWND WaitFor(double seconds, Find found)
{
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        if (HWND window = found())
            return window;
        if (::GetTickCount64() >= deadline)
            return nullptr;
        ::Sleep(20);
    }
}

struct ClassSearch {
    const std::wstring* name;
    HWND found;
};

// System callbacks are named CALLBACK functions: a lambda converts only to a
// pointer of the default convention, which is not the system's on x86.
BOOL CALLBACK StopAtVisibleOfClass(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<ClassSearch*>(data);
    if (::IsWindowVisible(window) && ClassOf(window) == *search->name) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM data)
{
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

HWND VisibleTopLevel(const std::wstring& className)
{
    ClassSearch search{&className, nullptr};
    ::EnumWindows(StopAtVisibleOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int ListWindows()
{
    std::vector<HWND> windows;
    ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        RECT rect{};
        ::GetWindowRect(window, &rect);
        char place[96];
        std::snprintf(place, sizeof place, "%ld,%ld,%ld,%ld", rect.left, rect.top, rect.right,
                      rect.bottom);
        Line(Utf8(ClassOf(window)) + "\t" + Utf8(OneLine(TextOf(window))) + "\t" +
             Utf8(ClassOf(::GetWindow(window, GW_OWNER))) + "\t" + place + "\t" +
             (::IsWindowVisible(window) ? "1" : "0") + "\t" + (::IsWindowEnabled(window) ? "1" : "0"));
    }
    return 0;
}

std::string ButtonsOf(HWND box)
{
    std::vector<HWND> children;
    ::EnumChildWindows(box, CollectWindow, reinterpret_cast<LPARAM>(&children));
    std::string buttons;
    for (HWND child : children) {
        if (_wcsicmp(ClassOf(child).c_str(), L"Button") != 0 || !::IsWindowVisible(child))
            continue;
        std::wstring text = TextOf(child);
        std::wstring plain;
        for (wchar_t c : text) {
            if (c != L'&')
                plain += c;
        }
        if (!buttons.empty())
            buttons += ",";
        buttons += Utf8(plain);
    }
    return buttons;
}

// Which of the system's message-box icons the box shows. Icon handles are
// the box's process's own, so the icon is compared as drawn: the icon
// control's pixels on screen against each system icon drawn here over the
// same background.
std::string IconOf(HWND box)
{
    HWND control = ::GetDlgItem(box, 0x0440);
    if (!control || !::IsWindowVisible(control))
        return "none";
    RECT rect{};
    ::GetWindowRect(control, &rect);
    const int width = ::GetSystemMetrics(SM_CXICON);
    const int height = ::GetSystemMetrics(SM_CYICON);
    if (rect.right - rect.left < width || rect.bottom - rect.top < height)
        return "none";
    HDC screen = ::GetDC(nullptr);
    HDC shown = ::CreateCompatibleDC(screen);
    HDC drawn = ::CreateCompatibleDC(screen);
    HBITMAP shownBits = ::CreateCompatibleBitmap(screen, width, height);
    HBITMAP drawnBits = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ oldShown = ::SelectObject(shown, shownBits);
    HGDIOBJ oldDrawn = ::SelectObject(drawn, drawnBits);
    ::BitBlt(shown, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    const COLORREF background = ::GetPixel(shown, 0, 0);

    const struct {
        LPCWSTR id;
        const char* name;
    } icons[] = {{IDI_HAND, "error"}, {IDI_EXCLAMATION, "warning"}, {IDI_ASTERISK, "information"},
                 {IDI_QUESTION, "question"}};
    std::string best = "other";
    long bestDifferent = static_cast<long>(width) * height / 20;  // at most 5% may differ
    for (const auto& icon : icons) {
        const RECT all{0, 0, width, height};
        HBRUSH brush = ::CreateSolidBrush(background);
        ::FillRect(drawn, &all, brush);
        ::DeleteObject(brush);
        ::DrawIconEx(drawn, 0, 0, ::LoadIconW(nullptr, icon.id), width, height, 0, nullptr, DI_NORMAL);
        long different = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (::GetPixel(shown, x, y) != ::GetPixel(drawn, x, y))
                    ++different;
            }
        }
        if (different < bestDifferent) {
            bestDifferent = different;
            best = icon.name;
        }
    }
    ::SelectObject(shown, oldShown);
    ::SelectObject(drawn, oldDrawn);
    ::DeleteObject(shownBits);
    ::DeleteObject(drawnBits);
    ::DeleteDC(shown);
    ::DeleteDC(drawn);
    ::ReleaseDC(nullptr, screen);
    return best;
}

HWND VisibleBox(const std::wstring& caption)
{
    HWND found = ::FindWindowW(L"#32770", caption.c_str());
    return found && ::IsWindowVisible(found) ? found : nullptr;
}

int ReadBox(const std::wstring& caption, double seconds)
{
    HWND box = WaitFor(seconds, [&] { return VisibleBox(caption); });
    if (!box)
        return NothingCame("no message box captioned \"" + Utf8(caption) + "\"");
    wchar_t text[4096] = {};
    ::GetDlgItemTextW(box, 0xFFFF, text, 4096);
    HWND owner = ::GetWindow(box, GW_OWNER);
    Line("text=" + Utf8(OneLine(text)));
    Line("owner=" + Utf8(ClassOf(owner)));
    Line(std::string("owner-enabled=") + (owner && ::IsWindowEnabled(owner) ? "1" : "0"));
    // The box may not be painted yet when it first shows.
    std::string icon;
    WaitFor(kShowSeconds, [&] {
        icon = IconOf(box);
        return icon != "other" ? box : nullptr;
    });
    Line("icon=" + icon);
    Line("buttons=" + ButtonsOf(box));
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    const bool gone = WaitFor(kShowSeconds, [&] { return ::IsWindow(box) ? nullptr : HWND(1); }) != nullptr;
    Line(std::string("closed=") + (gone ? "1" : "0"));
    return gone ? 0 : Fail("the message box did not close within " + SecondsText(kShowSeconds));
}

int WaitHidden(const std::wstring& className, const std::wstring& childClass, double seconds)
{
    const HWND hidden = WaitFor(seconds, [&]() -> HWND {
        HWND parent = ::FindWindowW(className.c_str(), nullptr);
        HWND child = parent ? ::FindWindowExW(parent, nullptr, childClass.c_str(), nullptr) : nullptr;
        return child && !::IsWindowVisible(child) ? child : nullptr;
    });
    return hidden ? 0 : NothingCame("no hidden " + Utf8(childClass) + " in a window of class " + Utf8(className));
}

BOOL CALLBACK StopAtUnpainted(HWND child, LPARAM data)
{
    if (!::GetUpdateRect(child, nullptr, FALSE))
        return TRUE;
    *reinterpret_cast<bool*>(data) = true;
    return FALSE;
}

bool Painted(HWND window)
{
    bool unpainted = ::GetUpdateRect(window, nullptr, FALSE) != FALSE;
    if (!unpainted)
        ::EnumChildWindows(window, StopAtUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return !unpainted;
}

int BoxPainted(const std::wstring& caption, double seconds)
{
    const HWND box = WaitFor(seconds, [&]() -> HWND {
        HWND found = VisibleBox(caption);
        HWND owner = found ? ::GetWindow(found, GW_OWNER) : nullptr;
        return found && Painted(found) && (!owner || Painted(owner)) && IconOf(found) != "other" ? found
                                                                                               : nullptr;
    });
    return box ? 0 : NothingCame("no painted message box captioned \"" + Utf8(caption) + "\"");
}

int BoxButton(const std::wstring& caption, double seconds)
{
    HWND button = WaitFor(seconds, [&]() -> HWND {
        HWND box = VisibleBox(caption);
        HWND ok = box ? ::GetDlgItem(box, IDOK) : nullptr;
        return ok && ::IsWindowVisible(ok) ? ok : nullptr;
    });
    if (!button)
        return NothingCame("no message box captioned \"" + Utf8(caption) + "\" with an OK button");
    RECT rect{};
    ::GetWindowRect(button, &rect);
    Line(std::to_string((rect.left + rect.right) / 2) + " " + std::to_string((rect.top + rect.bottom) / 2));
    return 0;
}

int CloseWindow(const std::wstring& className)
{
    HWND window = ::FindWindowW(className.c_str(), nullptr);
    if (!window)
        return Fail("no window of class " + Utf8(className));
    return ::PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : Fail("PostMessage failed");
}

int Activate(const std::wstring& className, double seconds)
{
    HWND window = ::FindWindowW(className.c_str(), nullptr);
    if (!window)
        return Fail("no window of class " + Utf8(className));
    ::SetForegroundWindow(window);
    const bool done = WaitFor(seconds, [&] { return ::GetForegroundWindow() == window ? window : nullptr; });
    return done ? 0
                : Fail("the window did not come to the foreground within " + SecondsText(seconds) +
                       "; the foreground is of class " + Utf8(ClassOf(::GetForegroundWindow())));
}

int SetForeground(const std::wstring& className)
{
    HWND window = ::FindWindowW(className.c_str(), nullptr);
    if (!window)
        return Fail("no window of class " + Utf8(className));
    return ::SetForegroundWindow(window) ? 0 : Fail("SetForegroundWindow refused");
}

int SysCommand(const std::wstring& className, const std::wstring& what)
{
    HWND window = ::FindWindowW(className.c_str(), nullptr);
    if (!window)
        return Fail("no window of class " + Utf8(className));
    const WPARAM command = what == L"minimize" ? SC_MINIMIZE : SC_RESTORE;
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_SYSCOMMAND, command, 0, SMTO_ABORTIFHUNG,
                                 static_cast<UINT>(kShowSeconds * 1000), &result)
               ? 0
               : Fail("WM_SYSCOMMAND was not answered within " + SecondsText(kShowSeconds));
}

// The foreground window and where its thread's keyboard focus is.
struct Focus {
    HWND foreground = nullptr;
    HWND focus = nullptr;
};

Focus CurrentFocus()
{
    Focus now;
    now.foreground = ::GetForegroundWindow();
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (now.foreground && ::GetGUIThreadInfo(::GetWindowThreadProcessId(now.foreground, nullptr), &info))
        now.focus = info.hwndFocus;
    return now;
}

int WaitFocus(const std::wstring& className, double seconds)
{
    const HWND found = WaitFor(seconds, [&]() -> HWND {
        const Focus now = CurrentFocus();
        if (!now.foreground || ClassOf(now.foreground) != className)
            return nullptr;
        return now.focus == now.foreground || ::IsChild(now.foreground, now.focus) ? now.foreground : nullptr;
    });
    if (found)
        return 0;
    const Focus now = CurrentFocus();
    return NothingCame("the foreground and the focus are not of class " + Utf8(className) + ": foreground " +
                       Utf8(ClassOf(now.foreground)) + ", focus " + Utf8(ClassOf(now.focus)));
}

int HookCloseAtBirth(const std::wstring& dll, double seconds)
{
    const HMODULE module = ::LoadLibraryW(dll.c_str());
    if (!module)
        return Fail("cannot load " + Utf8(dll) + ": " + Utf8(TrimmedSystemText(::GetLastError())));
    // The 32-bit export carries its argument size.
    auto procedure = reinterpret_cast<WINEVENTPROC>(reinterpret_cast<void*>(::GetProcAddress(module, "CloseAtBirth")));
    if (!procedure)
        procedure = reinterpret_cast<WINEVENTPROC>(reinterpret_cast<void*>(::GetProcAddress(module, "CloseAtBirth@28")));
    if (!procedure)
        return Fail("no CloseAtBirth in " + Utf8(dll));
    const HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, module, procedure, 0, 0,
                                                 WINEVENT_INCONTEXT);
    if (!hook)
        return Fail("SetWinEventHook failed");
    Line("hooked");
    // The hook lasts as long as this thread.
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    while (::GetTickCount64() < deadline) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&message);
    }
    ::UnhookWinEvent(hook);
    return 0;
}

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

int ShowWindowFor(const std::wstring& title, double seconds)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &ProbeWindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"QvProbeWindow";
    ::RegisterClassW(&windowClass);
    HWND window = ::CreateWindowExW(0, L"QvProbeWindow", title.c_str(), WS_OVERLAPPEDWINDOW, 10, 10,
                                    240, 120, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return Fail("CreateWindow failed");
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::UpdateWindow(window);
    Line("shown");
    const UINT_PTR timer = ::SetTimer(nullptr, 0, static_cast<UINT>(seconds * 1000), nullptr);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.hwnd == nullptr && message.wParam == timer)
            break;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    if (::IsWindow(window))
        ::DestroyWindow(window);
    return 0;
}

int Hold(const std::wstring& path, double seconds)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Fail("cannot open " + Utf8(path) + ": " + Utf8(TrimmedSystemText(::GetLastError())));
    Line("held");
    ::Sleep(static_cast<DWORD>(seconds * 1000));
    ::CloseHandle(file);
    return 0;
}

TOKEN_ELEVATION_TYPE OwnElevationType()
{
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    HANDLE own = nullptr;
    DWORD size = 0;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &own)) {
        ::GetTokenInformation(own, TokenElevationType, &type, sizeof type, &size);
        ::CloseHandle(own);
    }
    return type;
}

// A token for CreateProcessAsUserW: this process's own when it is the
// limited one (Debian 13's Wine starts programs so, as Windows does under
// UAC), else its limited twin (Debian 12's Wine starts them elevated).
HANDLE LimitedToken()
{
    HANDLE own = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &own))
        return nullptr;
    HANDLE source = own;
    TOKEN_LINKED_TOKEN linked{};
    if (OwnElevationType() != TokenElevationTypeLimited) {
        DWORD size = 0;
        const BOOL got = ::GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size);
        if (!got) {
            ::CloseHandle(own);
            return nullptr;
        }
        source = linked.LinkedToken;
    }
    HANDLE primary = nullptr;
    const BOOL made = ::DuplicateTokenEx(source, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &primary);
    if (linked.LinkedToken)
        ::CloseHandle(linked.LinkedToken);
    ::CloseHandle(own);
    return made ? primary : nullptr;
}

// Starts a command line elevated, as a person does through the UAC prompt:
// the verb runas, where this process's token is the limited one; gives the
// process's handle, or nullptr with the last error set.
HANDLE StartElevated(const std::wstring& commandLine)
{
    // The program, quoted or up to the first blank, and its arguments.
    const bool quoted = !commandLine.empty() && commandLine[0] == L'"';
    const size_t start = quoted ? 1 : 0;
    size_t end = commandLine.find(quoted ? L'"' : L' ', start);
    if (end == std::wstring::npos)
        end = commandLine.size();
    const std::wstring file(commandLine.begin() + static_cast<std::ptrdiff_t>(start),
                            commandLine.begin() + static_cast<std::ptrdiff_t>(end));
    const size_t arguments = commandLine.find_first_not_of(L' ', quoted && end < commandLine.size() ? end + 1 : end);
    const std::wstring parameters =
        arguments == std::wstring::npos ? std::wstring() : commandLine.substr(arguments);
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof run;
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    run.lpVerb = L"runas";
    run.lpFile = file.c_str();
    run.lpParameters = parameters.c_str();
    run.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&run))
        return nullptr;
    if (!run.hProcess)
        ::SetLastError(ERROR_INVALID_HANDLE);
    return run.hProcess;
}

int RunCommandLine(const std::wstring& token, double seconds, std::wstring commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    BOOL created = FALSE;
    if (token == L"elevated" && OwnElevationType() == TokenElevationTypeLimited) {
        started.hProcess = StartElevated(commandLine);
        created = started.hProcess != nullptr;
    } else if (token == L"limited") {
        const HANDLE limited = LimitedToken();
        if (!limited)
            return Fail("no limited token: " + Utf8(TrimmedSystemText(::GetLastError())));
        created = ::CreateProcessAsUserW(limited, nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                         nullptr, &startup, &started);
        ::CloseHandle(limited);
    } else {
        created = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &started);
    }
    if (!created)
        return Fail("cannot run " + Utf8(commandLine) + ": " + Utf8(TrimmedSystemText(::GetLastError())));
    if (started.hThread)
        ::CloseHandle(started.hThread);
    const DWORD waited = ::WaitForSingleObject(started.hProcess, static_cast<DWORD>(seconds * 1000));
    DWORD code = 0;
    ::GetExitCodeProcess(started.hProcess, &code);
    ::CloseHandle(started.hProcess);
    if (waited != WAIT_OBJECT_0)
        return NothingCame("the program still runs: " + Utf8(commandLine));
    Line("exit=" + std::to_string(code));
    return 0;
}

// A window station made without WSF_VISIBLE, as a service's is: nothing
// drawn there reaches the screen, and a message box there never returns,
// since nobody can see it to press OK.
int RunInHiddenStation(double seconds, std::wstring commandLine)
{
    const std::wstring station = L"QvHidden" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(::GetTickCount());
    const HWINSTA made = ::CreateWindowStationW(station.c_str(), 0, WINSTA_ALL_ACCESS, nullptr);
    if (!made)
        return Fail("cannot make a window station: " + Utf8(TrimmedSystemText(::GetLastError())));
    USEROBJECTFLAGS flags{};
    DWORD size = 0;
    if (!::GetUserObjectInformationW(made, UOI_FLAGS, &flags, sizeof flags, &size))
        return Fail("cannot read the window station's flags: " + Utf8(TrimmedSystemText(::GetLastError())));
    // The run proves nothing where the new station is shown after all.
    if (flags.dwFlags & WSF_VISIBLE)
        return Fail("the window station made is visible");
    // A desktop is made in the process's own window station: this one's
    // only for as long as it takes.
    const HWINSTA own = ::GetProcessWindowStation();
    if (!::SetProcessWindowStation(made))
        return Fail("cannot enter the window station: " + Utf8(TrimmedSystemText(::GetLastError())));
    const HDESK desktop = ::CreateDesktopW(L"desktop", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    const DWORD desktopError = ::GetLastError();
    ::SetProcessWindowStation(own);
    if (!desktop)
        return Fail("cannot make a desktop in the window station: " + Utf8(TrimmedSystemText(desktopError)));
    std::wstring desktopName = station + L"\\desktop";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktopName.data();
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started))
        return Fail("cannot run " + Utf8(commandLine) + ": " + Utf8(TrimmedSystemText(::GetLastError())));
    ::CloseHandle(started.hThread);
    const DWORD waited = ::WaitForSingleObject(started.hProcess, static_cast<DWORD>(seconds * 1000));
    if (waited != WAIT_OBJECT_0) {
        // A program that waits for a person there waits for ever.
        ::TerminateProcess(started.hProcess, 1);
        ::WaitForSingleObject(started.hProcess, INFINITE);
        ::CloseHandle(started.hProcess);
        return Fail("the program still ran after " + SecondsText(seconds) + " and was ended: " +
                    Utf8(commandLine));
    }
    DWORD code = 0;
    ::GetExitCodeProcess(started.hProcess, &code);
    ::CloseHandle(started.hProcess);
    ::CloseDesktop(desktop);
    ::CloseWindowStation(made);
    Line("exit=" + std::to_string(code));
    return 0;
}

int PrintToken()
{
    switch (OwnElevationType()) {
    case TokenElevationTypeFull:
        Line("elevated");
        return 0;
    case TokenElevationTypeLimited:
        Line("limited");
        return 0;
    default:
        Line("default");
        return 0;
    }
}

// A refusal is an answer here, not a failure of the probe's.
int Move(const std::wstring& from, const std::wstring& to)
{
    if (::MoveFileExW(from.c_str(), to.c_str(), 0))
        Line("moved");
    else
        Line("refused=" + std::to_string(::GetLastError()));
    return 0;
}

// Screen-reader access. IIDs by __uuidof: MinGW's liboleacc.a holds
// IID_IAccessible as code, not as the GUID.
//
// Each call goes to the other program, which may never answer: the calls run
// on a thread of their own (AsReader), and one that has not come back in
// this time ends the probe, naming it. Long, for a busy machine.
constexpr DWORD kReaderCallMs = 60000;
// Between two looks of a wait: each look is a call per child and more.
constexpr DWORD kReaderPaceMs = 200;

// The call the reader's thread is in, and since when (GetTickCount).
std::atomic<const char*> readerCall{""};
std::atomic<DWORD> readerCallSince{0};

void Asking(const char* call)
{
    readerCallSince = ::GetTickCount();
    readerCall = call;
}

std::string RoleWord(IAccessible& object, LONG id)
{
    VARIANT role{};
    Asking("get_accRole");
    if (FAILED(object.get_accRole(ChildId(id), &role)) || role.vt != VT_I4)
        return "-";
    switch (role.lVal) {
    case ROLE_SYSTEM_CLIENT: return "client";
    case ROLE_SYSTEM_DIALOG: return "dialog";
    case ROLE_SYSTEM_WINDOW: return "window";
    case ROLE_SYSTEM_STATICTEXT: return "statictext";
    case ROLE_SYSTEM_PUSHBUTTON: return "pushbutton";
    case ROLE_SYSTEM_PROGRESSBAR: return "progressbar";
    default: return std::to_string(role.lVal);
    }
}

struct Element {
    std::string role;
    std::wstring name;
    bool visible;
    std::wstring windowClass;  // "-" for a simple element
};

Element Describe(IAccessible& object, LONG id, HWND window)
{
    Element element{RoleWord(object, id), L"", false, window ? ClassOf(window) : L"-"};
    BSTR name = nullptr;
    Asking("get_accName");
    object.get_accName(ChildId(id), &name);
    element.name = Taken(name);
    VARIANT state{};
    Asking("get_accState");
    if (SUCCEEDED(object.get_accState(ChildId(id), &state)) && state.vt == VT_I4)
        element.visible = !(state.lVal & STATE_SYSTEM_INVISIBLE);
    else
        element.visible = window && ::IsWindowVisible(window);
    return element;
}

ComRef<IAccessible> ClientOf(const std::wstring& className)
{
    HWND window = ::FindWindowW(className.c_str(), nullptr);
    IAccessible* object = nullptr;
    Asking("AccessibleObjectFromWindow");
    if (!window || FAILED(::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                                       __uuidof(IAccessible), reinterpret_cast<void**>(&object))))
        return nullptr;
    return ComRef<IAccessible>(object);
}

// The children as a reader without an enumerator finds them: by count and
// number; a child that is an object of its own is read through it.
template <class Visit>
void ForEachChild(IAccessible& parent, Visit visit)
{
    LONG count = 0;
    Asking("get_accChildCount");
    parent.get_accChildCount(&count);
    for (LONG id = 1; id <= count; ++id) {
        IDispatch* dispatch = nullptr;
        IAccessible* own = nullptr;
        Asking("get_accChild");
        if (parent.get_accChild(ChildId(id), &dispatch) == S_OK && dispatch) {
            Asking("QueryInterface");
            dispatch->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&own));
            Asking("Release");
            dispatch->Release();
        }
        const ComRef<IAccessible> child(own);
        visit(id, child.get());
        Asking("Release");
    }
}

// The client area itself, then each child by its number.
std::vector<Element> Listing(IAccessible& client)
{
    std::vector<Element> elements{Describe(client, CHILDID_SELF, nullptr)};
    ForEachChild(client, [&](LONG id, IAccessible* own) {
        HWND window = nullptr;
        Asking("WindowFromAccessibleObject");
        if (own && FAILED(::WindowFromAccessibleObject(own, &window)))
            window = nullptr;
        elements.push_back(own ? Describe(*own, CHILDID_SELF, window) : Describe(client, id, nullptr));
    });
    return elements;
}

void PrintListing(const std::vector<Element>& elements)
{
    for (const Element& element : elements)
        Line(element.role + "\t" + Utf8(OneLine(element.name)) + "\t" + (element.visible ? "1" : "0") + "\t" +
             Utf8(element.windowClass));
}

int ListAccessible(const std::wstring& className)
{
    const ComRef<IAccessible> client = ClientOf(className);
    if (!client)
        return Fail("no accessible client area in a window of class " + Utf8(className));
    PrintListing(Listing(*client));
    return 0;
}

bool WholeNumber(const std::wstring& text, double& value)
{
    if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    value = std::wcstod(text.c_str(), nullptr);
    return true;
}

int WaitNumber(const std::wstring& className, size_t child, double above, double seconds)
{
    const ComRef<IAccessible> client = ClientOf(className);
    if (!client)
        return Fail("no accessible client area in a window of class " + Utf8(className));
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    std::string last;
    for (;;) {
        const std::vector<Element> elements = Listing(*client);
        double value = 0;
        if (child < elements.size() && WholeNumber(elements[child].name, value) && value > above) {
            PrintListing(elements);
            return 0;
        }
        // Built piece by piece: GCC 12 warns falsely (-Wrestrict) about the
        // same as one sum of strings, once this file grew.
        if (child < elements.size()) {
            last.assign(1, '"');
            last += Utf8(OneLine(elements[child].name));
            last += '"';
        } else {
            last.assign("no such child (");
            last += std::to_string(elements.size() - 1);
            last += " children)";
        }
        if (::GetTickCount64() >= deadline)
            break;
        ::Sleep(kReaderPaceMs);
    }
    char number[32];
    std::snprintf(number, sizeof number, "%g", above);
    return NothingCame("child " + std::to_string(child) + " of the window of class " + Utf8(className) +
                       " is not named by a number above " + number + " within " + SecondsText(seconds) +
                       "; last read: " + last);
}

std::string HexCode(HRESULT result)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return code;
}

int Walk(const std::wstring& className)
{
    const ComRef<IAccessible> client = ClientOf(className);
    if (!client)
        return Fail("no accessible client area in a window of class " + Utf8(className));
    struct Way {
        const char* word;
        LONG start;
        LONG step;
    };
    for (const Way& way : {Way{"next", NAVDIR_FIRSTCHILD, NAVDIR_NEXT}, Way{"previous", NAVDIR_LASTCHILD, NAVDIR_PREVIOUS}}) {
        VARIANT at{};
        Asking("accNavigate");
        HRESULT result = client->accNavigate(way.start, ChildId(CHILDID_SELF), &at);
        for (int steps = 0; result == S_OK; ++steps) {
            if (at.vt != VT_I4)
                return Fail("the walk met a child that is not a number");
            if (steps == 100)
                return Fail("the walk does not end");
            const Element element = Describe(*client, at.lVal, nullptr);
            BSTR value = nullptr;
            Asking("get_accValue");
            const bool valueGiven = client->get_accValue(ChildId(at.lVal), &value) == S_OK && value;
            const std::wstring valueText = Taken(value);
            Line(std::string(way.word) + "\t" + std::to_string(at.lVal) + "\t" + element.role + "\t" +
                 Utf8(OneLine(element.name)) + "\t" + (valueGiven ? Utf8(OneLine(valueText)) : "-"));
            Asking("accNavigate");
            result = client->accNavigate(way.step, ChildId(at.lVal), &at);
        }
        if (result != S_FALSE)
            return Fail(std::string("the walk ") + way.word + " failed: " + HexCode(result));
    }
    return 0;
}

int Press(const std::wstring& className, const std::wstring& name)
{
    const ComRef<IAccessible> client = ClientOf(className);
    if (!client)
        return Fail("no accessible client area in a window of class " + Utf8(className));
    LONG found = 0;
    ForEachChild(*client, [&](LONG id, IAccessible* own) {
        BSTR text = nullptr;
        Asking("get_accName");
        if (!own && !found && SUCCEEDED(client->get_accName(ChildId(id), &text)) && Taken(text) == name)
            found = id;
    });
    if (!found)
        return Fail("no child named " + Utf8(name));
    Asking("accDoDefaultAction");
    const HRESULT result = client->accDoDefaultAction(ChildId(found));
    if (FAILED(result))
        return Fail("the default action failed: " + HexCode(result));
    return 0;
}

struct ReaderWork {
    std::function<int()> work;
    int code;
};

DWORD CALLBACK ReaderThread(LPVOID data)
{
    auto* reader = static_cast<ReaderWork*>(data);
    Asking("CoInitializeEx");
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    reader->code = reader->work();
    Asking("CoUninitialize");
    ::CoUninitialize();
    return 0;
}

// Runs work, the screen reader's side of command, on a thread of its own
// (COM's apartment) and gives its exit code; a call of it that has not come
// back in kReaderCallMs fails the probe instead, naming the last call asked.
int AsReader(const std::string& command, std::function<int()> work)
{
    // A thread that never comes back keeps this: it is freed only after the
    // thread has ended.
    auto* reader = new ReaderWork{std::move(work), kFailed};
    Asking("CreateThread");
    const HANDLE thread = ::CreateThread(nullptr, 0, ReaderThread, reader, 0, nullptr);
    if (!thread)
        return Fail(command + ": cannot start the screen reader's thread");
    while (::WaitForSingleObject(thread, 100) == WAIT_TIMEOUT) {
        const DWORD since = readerCallSince;
        if (::GetTickCount() - since >= kReaderCallMs)
            return Fail(command + ": the screen reader's calls have not come back in " +
                        SecondsText(kReaderCallMs / 1000.0) + " (the last one asked: " + readerCall.load() + ")");
    }
    ::CloseHandle(thread);
    const int code = reader->code;
    delete reader;
    return code;
}

int Usage()
{
    Fail("usage: probe windows | foreground | wait-foreground CLASS SECONDS | wait-window CLASS SECONDS | "
         "wait-no-window CLASS SECONDS | close CLASS | activate CLASS SECONDS | set-foreground CLASS | "
         "syscommand CLASS minimize|restore | wait-focus CLASS SECONDS | "
         "hook-close-at-birth DLL SECONDS | show-window TITLE SECONDS | read-box CAPTION SECONDS | "
         "message CODE | hold FILE SECONDS | wait-hidden CLASS CHILD SECONDS | "
         "box-painted CAPTION SECONDS | box-button CAPTION SECONDS | accessible CLASS | walk CLASS | "
         "wait-number CLASS CHILD ABOVE SECONDS | press CLASS NAME | "
         "run own|limited|elevated SECONDS COMMAND_LINE | run-hidden-station SECONDS COMMAND_LINE | token | "
         "move FROM TO");
    return 2;
}

}  // namespace

int main()
{
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::wstring> args;
    for (int i = 1; argv && i < count; ++i)
        args.emplace_back(argv[i]);
    if (args.empty())
        return Usage();
    const std::wstring& command = args[0];
    double seconds = 0;

    if (command == L"windows" && args.size() == 1)
        return ListWindows();
    if (command == L"foreground" && args.size() == 1) {
        Line(Utf8(ClassOf(::GetForegroundWindow())));
        return 0;
    }
    if (command == L"wait-foreground" && args.size() == 3 && ParseNumber(args[2], seconds)) {
        const HWND found = WaitFor(seconds, [&]() -> HWND {
            const HWND window = ::GetForegroundWindow();
            return window && ClassOf(window) == args[1] ? window : nullptr;
        });
        return found ? 0
                     : NothingCame("the foreground window is not of class " + Utf8(args[1]) + " within " +
                                   SecondsText(seconds) + "; it is of class " +
                                   Utf8(ClassOf(::GetForegroundWindow())));
    }
    if (command == L"wait-window" && args.size() == 3 && ParseNumber(args[2], seconds))
        return WaitFor(seconds, [&] { return VisibleTopLevel(args[1]); })
                   ? 0
                   : NothingCame("no visible window of class " + Utf8(args[1]));
    if (command == L"wait-no-window" && args.size() == 3 && ParseNumber(args[2], seconds))
        return WaitFor(seconds, [&] { return VisibleTopLevel(args[1]) ? nullptr : HWND(1); })
                   ? 0
                   : NothingCame("a window of class " + Utf8(args[1]) + " still shows after " + SecondsText(seconds));
    if (command == L"close" && args.size() == 2)
        return CloseWindow(args[1]);
    if (command == L"activate" && args.size() == 3 && ParseNumber(args[2], seconds))
        return Activate(args[1], seconds);
    if (command == L"set-foreground" && args.size() == 2)
        return SetForeground(args[1]);
    if (command == L"syscommand" && args.size() == 3 && (args[2] == L"minimize" || args[2] == L"restore"))
        return SysCommand(args[1], args[2]);
    if (command == L"wait-focus" && args.size() == 3 && ParseNumber(args[2], seconds))
        return WaitFocus(args[1], seconds);
    if (command == L"hook-close-at-birth" && args.size() == 3 && ParseNumber(args[2], seconds))
        return HookCloseAtBirth(args[1], seconds);
    if (command == L"show-window" && args.size() == 3 && ParseNumber(args[2], seconds))
        return ShowWindowFor(args[1], seconds);
    if (command == L"read-box" && args.size() == 3 && ParseNumber(args[2], seconds))
        return ReadBox(args[1], seconds);
    if (command == L"message" && args.size() == 2) {
        wchar_t* end = nullptr;
        const unsigned long code = std::wcstoul(args[1].c_str(), &end, 0);
        if (args[1].empty() || *end != L'\0')
            return Usage();
        const std::wstring text = TrimmedSystemText(static_cast<DWORD>(code));
        if (text.empty())
            return Fail("no system text for " + Utf8(args[1]));
        Line(Utf8(text));
        return 0;
    }
    if (command == L"hold" && args.size() == 3 && ParseNumber(args[2], seconds))
        return Hold(args[1], seconds);
    if (command == L"wait-hidden" && args.size() == 4 && ParseNumber(args[3], seconds))
        return WaitHidden(args[1], args[2], seconds);
    if (command == L"box-painted" && args.size() == 3 && ParseNumber(args[2], seconds))
        return BoxPainted(args[1], seconds);
    if (command == L"box-button" && args.size() == 3 && ParseNumber(args[2], seconds))
        return BoxButton(args[1], seconds);
    // The reader's work gets copies: a thread that never comes back may
    // outlive this function.
    if (command == L"accessible" && args.size() == 2)
        return AsReader("accessible", [className = args[1]] { return ListAccessible(className); });
    if (command == L"walk" && args.size() == 2)
        return AsReader("walk", [className = args[1]] { return Walk(className); });
    double child = 0;
    double above = 0;
    if (command == L"wait-number" && args.size() == 5 && ParseNumber(args[2], child) && child >= 1 &&
        child == static_cast<double>(static_cast<size_t>(child)) && ParseNumber(args[3], above) &&
        ParseNumber(args[4], seconds))
        return AsReader("wait-number", [className = args[1], child, above, seconds] {
            return WaitNumber(className, static_cast<size_t>(child), above, seconds);
        });
    if (command == L"run" && args.size() == 4 &&
        (args[1] == L"own" || args[1] == L"limited" || args[1] == L"elevated") &&
        ParseNumber(args[2], seconds))
        return RunCommandLine(args[1], seconds, args[3]);
    if (command == L"run-hidden-station" && args.size() == 3 && ParseNumber(args[1], seconds))
        return RunInHiddenStation(seconds, args[2]);
    if (command == L"token" && args.size() == 1)
        return PrintToken();
    if (command == L"move" && args.size() == 3)
        return Move(args[1], args[2]);
    if (command == L"press" && args.size() == 3)
        return AsReader("press", [className = args[1], name = args[2]] { return Press(className, name); });
    return Usage();
}
