#include "ProgressBar.h"

#include "../system/CodePages.h"
#include "../system/Exceptions.h"
#include "../system/SystemLibraries.h"
#include "Application.h"

#include <commctrl.h>

using rules::DescProperty;

namespace {

constexpr UINT_PTR kCapturingId = 1;

// Keeps the mouse from a press on the bar until the release, as every
// control of the form does. It takes itself out at the window's last
// message: a procedure set over the control's since keeps its place.
LRESULT CALLBACK CapturingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                               DWORD_PTR) noexcept
{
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
        case WM_NCDESTROY:
            CommonControlsFunctions().removeWindowSubclass(window, &CapturingProc, id);
            break;
        default:
            break;
        }
        return CommonControlsFunctions().defSubclassProc(window, message, wParam, lParam);
    });
}

}  // namespace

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

void TProgressBar::CreateHandle(HWND parent)
{
    static const bool registered = [] {
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
        return CommonControlsFunctions().initCommonControlsEx(&controls) != FALSE;
    }();
    (void)registered;
    const DWORD style = WS_CHILD | (Visible() ? WS_VISIBLE : 0) | (smooth_ ? PBS_SMOOTH : 0);
    window_.reset(::CreateWindowExW(0, PROGRESS_CLASSW, L"", style, Left(), Top(), Width(),
                                    Height(), parent, nullptr, Application().Module(),
                                    nullptr));
    if (!window_)
        throw EWindowCreateError("msctls_progress32");
    ::SendMessageW(window_.get(), PBM_SETRANGE32, 0, max_);
    ::SendMessageW(window_.get(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
    if (!CommonControlsFunctions().setWindowSubclass(window_.get(), &CapturingProc, kCapturingId, 0))
        throw EWindowCreateError("msctls_progress32");
}
