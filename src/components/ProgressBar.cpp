#include "ProgressBar.h"

#include "../system/CodePages.h"
#include "../system/Exceptions.h"
#include "../system/SystemLibraries.h"
#include "Application.h"
#include "WindowClass.h"

#include <commctrl.h>

using rules::DescProperty;

void TProgressBar::SetMax(int max)
{
    max_ = max;
    if (window_)
        ::SendMessageW(window_.get(), PBM_SETRANGE32, 0, max);
}

int TProgressBar::Position() const
{
    if (window_)
        return static_cast<int>(::SendMessageW(window_.get(), PBM_GETPOS, 0, 0));
    return position_;
}

int TProgressBar::Percent() const
{
    int low = 0;
    int high = max_;
    if (window_) {
        low = static_cast<int>(::SendMessageW(window_.get(), PBM_GETRANGE, TRUE, 0));
        high = static_cast<int>(::SendMessageW(window_.get(), PBM_GETRANGE, FALSE, 0));
    }
    // In double, exact for any int range, without the library call a 64-bit
    // division makes in 32-bit code.
    return high > low ? static_cast<int>(100.0 * (double(Position()) - low) / (double(high) - low)) : 0;
}

void TProgressBar::SetPosition(int position)
{
    position_ = position;
    if (window_)
        ::SendMessageW(window_.get(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void TProgressBar::SetProperty(const DescProperty& property)
{
    if (property.name == "Smooth")
        smooth_ = BooleanValue(property);
    else if (property.name == "Max")
        max_ = IntValue(property);
    else
        TWinControl::SetProperty(property);
}

void TProgressBar::SetBounds(int left, int top, int width, int height)
{
    TWinControl::SetBounds(left, top, width, height);
    if (window_)
        ::MoveWindow(window_.get(), left, top, width, height, TRUE);
}

void TProgressBar::VisibilityChanged()
{
    if (window_)
        ::ShowWindow(window_.get(), Visible() ? SW_SHOW : SW_HIDE);
}

TProgressBar::~TProgressBar()
{
    // The control's own procedure again before the window goes, but only
    // while ours is the one installed: a procedure set over ours later (by
    // a reader's hook, say) keeps its place and sees the window's end.
    if (window_) {
        const auto ours = reinterpret_cast<LONG_PTR>(&TProgressBar::CapturingProc);
        if (::GetWindowLongPtrW(window_.get(), GWLP_WNDPROC) == ours)
            ::SetWindowLongPtrW(window_.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(controlProc_));
        UnlinkWindow(window_.get());
    }
}

LRESULT CALLBACK TProgressBar::CapturingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    const TProgressBar* bar = LinkedObject<TProgressBar>(window);
    if (!bar) {
        // Still called through a procedure set over ours after the bar has
        // gone: the control's own, which its class holds.
        const auto controlProc = reinterpret_cast<WNDPROC>(::GetClassLongPtrW(window, GCLP_WNDPROC));
        return ::CallWindowProcW(controlProc, window, message, wParam, lParam);
    }
    return Application().HandleMessageSafely([&] {
        switch (message) {
        case WM_NCHITTEST:
            return LRESULT{HTCLIENT};
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            ::SetCapture(window);
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            if ((wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && ::GetCapture() == window)
                ::ReleaseCapture();
            break;
        default:
            break;
        }
        return ::CallWindowProcW(bar->controlProc_, window, message, wParam, lParam);
    });
}

void TProgressBar::CreateHandle(HWND parent)
{
    // The common controls are not a KnownDLL: loaded from the system folder.
    static const bool registered = InitCommonControlsFromSystem(ICC_PROGRESS_CLASS);
    (void)registered;
    const DWORD style = WS_CHILD | (Visible() ? WS_VISIBLE : 0) | (smooth_ ? PBS_SMOOTH : 0);
    window_.reset(::CreateWindowExW(0, PROGRESS_CLASSW, L"", style, Left(), Top(), Width(),
                                    Height(), parent, nullptr, Application().Module(),
                                    nullptr));
    if (!window_)
        throw EWindowCreateError("msctls_progress32");
    ::SendMessageW(window_.get(), PBM_SETRANGE32, 0, max_);
    ::SendMessageW(window_.get(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
    LinkWindow(window_.get(), this);
    controlProc_ = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        window_.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TProgressBar::CapturingProc)));
}
