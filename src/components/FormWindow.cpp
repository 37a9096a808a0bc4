// The form's native window: its class, creation, showing, closing and the
// handling of its messages.
#include "Form.h"

#include "../system/CodePages.h"
#include "../system/Exceptions.h"
#include "Application.h"
#include "Timer.h"

#include <algorithm>

TForm::TForm(HMODULE module) : module_(module)
{
    const ScreenDc screen;
    pixelsPerInch_ = ::GetDeviceCaps(screen.get(), LOGPIXELSY);
}

TForm::~TForm()
{
    Application().FormDestroyed(*this);
    DetachWindow();
}

void TForm::StopTimers()
{
    for (const auto& component : components_) {
        if (std::string_view(component->Kind()) == TTimer::kKind)
            static_cast<TTimer&>(*component).SetEnabled(false);
    }
}

void TForm::DoActivate()
{
    if (OnActivate)
        OnActivate(this);
}

void TForm::HandleNeeded()
{
    if (!window_)
        CreateWnd();
}

void TForm::CreateWnd()
{
    const std::wstring className = AnsiToWide(ClassName());
    const DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    CreateObjectWindow(className.c_str(), AnsiToWide(caption_).c_str(), style,
                       {left_, top_, left_ + width_, top_ + height_}, Application().Handle(), ClassName(), nullptr,
                       ::LoadCursorW(nullptr, IDC_ARROW));
    if (HICON icon = ::LoadIconW(module_, L"MAINICON"))
        ::SendMessageW(window_.get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    for (const auto& component : components_) {
        if (TWinControl* control = component->AsWinControl())
            control->CreateHandle(window_.get());
    }
}

void TForm::Show()
{
    HandleNeeded();
    if (!shownBefore_ && centreOnScreen_)
        PlaceOnScreen();
    shownBefore_ = true;
    ::ShowWindow(window_.get(), SW_SHOWNORMAL);
    ::UpdateWindow(window_.get());
}

void TForm::PlaceOnScreen()
{
    int left = (::GetSystemMetrics(SM_CXSCREEN) - width_) / 2;
    int top = (::GetSystemMetrics(SM_CYSCREEN) - height_) / 2;
    left = std::max(left, ::GetSystemMetrics(SM_XVIRTUALSCREEN));
    top = std::max(top, ::GetSystemMetrics(SM_YVIRTUALSCREEN));
    ::SetWindowPos(window_.get(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Close()
{
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    if (action == TCloseAction::caNone)
        return;
    // Closing the main window, whatever else it asks for, ends the program.
    if (Application().MainForm() == this)
        Application().Terminate();
    else
        ::ShowWindow(window_.get(), SW_HIDE);
}


void TForm::DoClose(TCloseAction&) {}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_PRINTCLIENT:
        PaintContent(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        OnMouseButton(message, wParam, lParam);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(wParam, lParam);
        return 0;
    case WM_CAPTURECHANGED:
        EndPress();
        return 0;
    case kPostedClick:
        RunPostedClick(wParam);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            Application().Dispatch([this] { Application().FormActivated(*this); });
        break;
    case WM_CLOSE:
        Application().Dispatch([this] { Close(); });
        return 0;
    case WM_ENTERSIZEMOVE:
        TTimer::SetWindowMoving(true);
        break;
    case WM_EXITSIZEMOVE:
        TTimer::SetWindowMoving(false);
        break;
    default:
        break;
    }
    return ::DefWindowProcW(window_.get(), message, wParam, lParam);
}
