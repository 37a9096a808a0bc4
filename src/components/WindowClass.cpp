#include "WindowClass.h"

#include "../system/Exceptions.h"
#include "Application.h"

namespace {

void LinkWindow(HWND window, TWindowObject* object)
{
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
}

}  // namespace

void handles::UnlinkAndDestroyWindow(HWND window)
{
    LinkWindow(window, nullptr);
    ::DestroyWindow(window);
}

void TWindowObject::CreateObjectWindow(const wchar_t* className, const wchar_t* title, DWORD style,
                                       const RECT& bounds, HWND parent, const char* what, HICON icon,
                                       HCURSOR cursor)
{
    const HINSTANCE module = Application().Module();
    WNDCLASSW windowClass{};
    // A failed registration shows as the window that cannot be created.
    if (!::GetClassInfoW(module, className, &windowClass)) {
        windowClass.lpfnWndProc = &TWindowObject::WindowProcedure;
        windowClass.hInstance = module;
        windowClass.hIcon = icon;
        windowClass.hCursor = cursor;
        windowClass.lpszClassName = className;
        ::RegisterClassW(&windowClass);
    }
    if (!::CreateWindowExW(0, className, title, style, bounds.left, bounds.top, bounds.right - bounds.left,
                           bounds.bottom - bounds.top, parent, nullptr, module, this))
        throw EWindowCreateError(what);
}

void TWindowObject::DetachWindow() noexcept
{
    if (window_)
        LinkWindow(window_.get(), nullptr);
}

LRESULT CALLBACK TWindowObject::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_NCCREATE) {
        auto* created = static_cast<TWindowObject*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->window_.reset(window);
        LinkWindow(window, created);
    }
    auto* object = reinterpret_cast<TWindowObject*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!object)
        return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        LinkWindow(window, nullptr);
        object->window_.release();
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return Application().HandleMessageSafely([&] { return object->HandleMessage(message, wParam, lParam); });
}
