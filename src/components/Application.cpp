#include "Application.h"

#include "../rules/ErrorTexts.h"
#include "../system/CodePages.h"
#include "../system/Exceptions.h"
#include "Form.h"

#include <objbase.h>

namespace {

constexpr wchar_t kWindowClass[] = L"TApplication";
// Posted to the application's window once it was activated or got the focus.
constexpr UINT kHandOnActivation = WM_APP + 3;

// Disables the thread's other visible, enabled top-level windows while a
// modal box shows, and enables them again afterwards.
class TaskWindowsDisabled {
public:
    TaskWindowsDisabled() { ::EnumThreadWindows(::GetCurrentThreadId(), &Disable, reinterpret_cast<LPARAM>(this)); }
    ~TaskWindowsDisabled()
    {
        for (HWND window : disabled_)
            ::EnableWindow(window, TRUE);
    }
    TaskWindowsDisabled(const TaskWindowsDisabled&) = delete;
    TaskWindowsDisabled& operator=(const TaskWindowsDisabled&) = delete;

private:
    // Called by the system: nothing may leave it. A window is noted before
    // it is disabled, so that every disabled window is enabled again; one
    // that cannot be noted stays enabled and ends the walk.
    static BOOL CALLBACK Disable(HWND window, LPARAM self) noexcept
    {
        if (!::IsWindowVisible(window) || !::IsWindowEnabled(window))
            return TRUE;
        try {
            reinterpret_cast<TaskWindowsDisabled*>(self)->disabled_.push_back(window);
        } catch (...) {
            return FALSE;
        }
        ::EnableWindow(window, FALSE);
        return TRUE;
    }
    std::vector<HWND> disabled_;
};

}  // namespace

TApplication& Application()
{
    static TApplication application;
    return application;
}

TApplication::~TApplication()
{
    // Forms go first: their windows are owned by the application's window.
    Shutdown();
}

void TApplication::Shutdown() noexcept
{
    for (const auto& form : forms_)
        form->StopTimers();
    forms_.clear();
    apartment_.reset();
}

bool TApplication::InSingleThreadedApartment()
{
    if (!window_ || ::GetWindowThreadProcessId(window_.get(), nullptr) != ::GetCurrentThreadId())
        return false;
    if (!apartment_)
        apartment_.emplace();
    return apartment_->Entered();
}

void TApplication::Initialize()
{
    // A zero-sized window that carries the task bar button: forms are owned by
    // it and so get no button of their own.
    const DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
    const int left = ::GetSystemMetrics(SM_CXSCREEN) / 2;
    const int top = ::GetSystemMetrics(SM_CYSCREEN) / 2;
    CreateObjectWindow(kWindowClass, title_.c_str(), style, {left, top, left, top}, nullptr, "TApplication",
                       ::LoadIconW(module_, L"MAINICON"), ::LoadCursorW(nullptr, IDC_ARROW));
}

void TApplication::SetTitle(const std::string& title)
{
    title_ = Utf8ToWide(title);
    if (window_)
        ::SetWindowTextW(window_.get(), title_.c_str());
}

void TApplication::AddForm(std::unique_ptr<TForm> form)
{
    if (!mainForm_)
        mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

void TApplication::Run()
{
    if (mainForm_) {
        ::ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
        mainForm_->Show();
    }
    while (!terminated_) {
        if (!ProcessMessage())
            ::WaitMessage();
    }
}

bool TApplication::ProcessMessage()
{
    MSG message;
    if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (message.message == WM_QUIT) {
        terminated_ = true;
    } else {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return true;
}

void TApplication::ProcessMessages()
{
    while (ProcessMessage()) {
    }
}

void TApplication::Terminate()
{
    // Marked here as well: a modal loop of the system's that meets the quit
    // message (the move loop of a drag, under Wine) may end on it without
    // passing it on, and the message loop would never see it.
    terminated_ = true;
    ::PostQuitMessage(0);
}

void TApplication::FormActivated(TForm& form)
{
    if (activeForm_ == &form)
        return;
    activeForm_ = &form;
    form.DoActivate();
}

void TApplication::FormDestroyed(const TForm& form)
{
    if (activeForm_ == &form)
        activeForm_ = nullptr;
    if (mainForm_ == &form)
        mainForm_ = nullptr;
}

void TApplication::HandleException(const std::exception& error) noexcept
{
    if (HWND captured = ::GetCapture())
        ::SendMessageW(captured, WM_CANCELMODE, 0, 0);
    try {
        ShowException(error.what());
    } catch (...) {
        // Nothing is left to report with.
    }
}

void TApplication::ShowException(const std::string& utf8Message)
{
    ShowBox(rules::WithFullStop(utf8Message), MB_ICONERROR);
}

void TApplication::ShowBox(std::string_view utf8Text, UINT icon)
{
    if (silent_)
        return;
    const std::wstring text = Utf8ToWide(utf8Text);
    const bool windowsHere =
        window_ && ::GetWindowThreadProcessId(window_.get(), nullptr) == ::GetCurrentThreadId();
    if (!windowsHere) {
        ::MessageBoxW(nullptr, text.c_str(), title_.c_str(), MB_OK | icon);
        return;
    }
    const HWND previouslyActive = ::GetActiveWindow();
    HWND owner = previouslyActive ? previouslyActive : ::GetLastActivePopup(window_.get());
    // A run without the window (/ALLUSERS) never shows the application's
    // own: a box owned by a hidden window would have no task bar button.
    if (!::IsWindowVisible(owner))
        owner = nullptr;
    {
        const TaskWindowsDisabled disabled;
        ::MessageBoxW(owner, text.c_str(), title_.c_str(), MB_OK | icon);
    }
    if (previouslyActive)
        ::SetActiveWindow(previouslyActive);
}

void TApplication::HandOnActivation() const
{
    // Only while this window still has it, and shows: a click may have gone
    // elsewhere since the message was posted, and a minimised window's
    // restore activates it again.
    if (::GetActiveWindow() != window_.get() || ::IsIconic(window_.get()))
        return;
    // This window's own record of its last active window names itself by
    // now, so the form's is asked: the form, or the box over it.
    const TForm* form = activeForm_ ? activeForm_ : mainForm_;
    if (!form || !form->Handle())
        return;
    const HWND last = ::GetLastActivePopup(form->Handle());
    if (::IsWindowVisible(last) && ::IsWindowEnabled(last))
        ::SetActiveWindow(last);
}

LRESULT TApplication::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        // The task bar button's close command: the main window decides.
        if (mainForm_)
            mainForm_->Close();
        return 0;
    case WM_ACTIVATE:
    case WM_SETFOCUS:
        // The task bar, Alt+Tab or another program activated this window,
        // which has nothing to read or type into: the window it owns that
        // was active last (the form, or a box over it) takes activation and
        // focus over, once this activation is done.
        if (message == WM_SETFOCUS || LOWORD(wParam) != WA_INACTIVE)
            ::PostMessageW(window_.get(), kHandOnActivation, 0, 0);
        break;
    case kHandOnActivation:
        HandOnActivation();
        return 0;
    case WM_SYSCOMMAND:
        // The task bar button's minimise and restore: the forms go and come
        // back with this window, which carries the button.
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            ::ShowOwnedPopups(window_.get(), FALSE);
        } else if ((wParam & 0xFFF0) == SC_RESTORE) {
            const LRESULT result = ::DefWindowProcW(window_.get(), message, wParam, lParam);
            ::ShowOwnedPopups(window_.get(), TRUE);
            return result;
        }
        break;
    default:
        break;
    }
    return ::DefWindowProcW(window_.get(), message, wParam, lParam);
}
