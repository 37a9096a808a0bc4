/*
 * Builds a borderless top-level window from a stored description, then paints it and routes its
 * mouse. Loading fills the form's fields and components_ first; HandleNeeded later creates the
 * native window from those values, and Show places and displays it. Messages arrive at WindowProc,
 * which finds the form through the window's user data and hands them to HandleMessage, from where
 * painting and mouse events reach the components. Drawn controls are painted by the form, which
 * also works out which one lies under the mouse. pressed_ and pressedControl_ carry a press from
 * one message to the next.
 */
#include "Form.h"

#include "Application.h"
#include "Exceptions.h"
#include "ProgressBar.h"
#include "Streams.h"
#include "Text.h"
#include "Timer.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>

using rules::DescObject;
using rules::DescProperty;

TForm::TForm()
{
    const ScreenDc screen;
    // Needed before a description is loaded, because SetProperty hands this value to the font.
    pixelsPerInch_ = ::GetDeviceCaps(screen.get(), LOGPIXELSY);
}

TForm::~TForm()
{
    Application().FormDestroyed(*this);
    // With the user data cleared, WindowProc gives any later message to DefWindowProcW and no
    // longer reaches a form whose members are being destroyed.
    if (window_)
        ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
}

void TForm::LoadFromResource(const char* resourceName)
{
    try {
        // "#10": the RCDATA type by number.
        const TResourceStream description(HInstance, resourceName, "#10");
        LoadDescription(rules::ParseDescription(description.Bytes()));
    } catch (const EResNotFound&) {
        // A missing resource and one that does not parse both reach the caller as EComponentError,
        // so one handler covers both.
        throw EComponentError(std::string("Window description ") + resourceName + " not found");
    } catch (const rules::DescriptionError& error) {
        throw EComponentError(error.what());
    }
}

void TForm::LoadDescription(const DescObject& description)
{
    if (description.kind != ClassName())
        throw EComponentError("Window description of " + description.kind + " given to " + ClassName());
    // Set before the properties are read, because the error texts of SetProperty and MakeComponent
    // start with it.
    name_ = description.name;
    for (const DescProperty& property : description.properties)
        SetProperty(property);
    for (const DescObject& child : description.children) {
        // The tree is one level deep: components belong to the form directly, and a child with
        // children of its own is refused before it is made.
        if (!child.children.empty())
            throw EComponentError(name_ + "." + child.name + ": a " + child.kind + " holds no components");
        std::unique_ptr<TComponent> component = MakeComponent(child.kind);
        component->SetName(child.name);
        // The reference stays valid after the move below and when the vector grows, since only the
        // pointer moves and the component stays where it is.
        TComponent& created = *component;
        components_.push_back(std::move(component));
        for (const DescProperty& property : child.properties)
            created.SetProperty(property);
    }
    // A separate pass, so that Loaded runs when all components exist and have their properties.
    for (const auto& component : components_)
        component->Loaded();
}

std::unique_ptr<TComponent> TForm::MakeComponent(const std::string& kind)
{
    if (kind == TShape::kKind)
        return std::make_unique<TShape>(*this);
    if (kind == TLabel::kKind)
        return std::make_unique<TLabel>(*this);
    if (kind == TImage::kKind)
        return std::make_unique<TImage>(*this);
    if (kind == TProgressBar::kKind)
        return std::make_unique<TProgressBar>(*this);
    if (kind == TTimer::kKind)
        return std::make_unique<TTimer>(*this);
    throw EComponentError(name_ + ": unknown component kind " + kind);
}

void TForm::SetProperty(const DescProperty& property)
{
    const std::string& name = property.name;
    const rules::DescValue& value = property.value;
    const bool integer = value.type == rules::DescValue::Type::Integer;
    const bool identifier = value.type == rules::DescValue::Type::Identifier;
    // A value that is not an identifier binds nothing, so with no handler bound before, it ends in
    // the same error as an unknown handler name.
    const auto bindNotify = [&](TNotifyEvent& event) {
        if (identifier)
            event = FindNotifyHandler(value.text);
        if (!event)
            throw EComponentError(name_ + "." + name + ": no handler named " + value.text);
    };
    // Lengths are scaled for the screen; Color takes the raw integer further down, since a colour
    // is not a distance.
    const int length = integer ? Scale(static_cast<int>(value.integer)) : 0;
    // Name and value type are tested together. A Left with a string value fails here, matches no
    // later name and ends in the error at the bottom.
    if (name == "Left" && integer)
        left_ = length;
    else if (name == "Top" && integer)
        top_ = length;
    else if (name == "ClientWidth" && integer)
        width_ = length;
    else if (name == "ClientHeight" && integer)
        height_ = length;
    else if (name == "Color" && integer)
        color_ = value.integer;
    else if (name == "BorderStyle" && identifier && value.text == "bsNone")
        ;  // The only border this layer draws: none.
    else if (name == "Position" && identifier && (value.text == "poScreenCenter" || value.text == "poDesigned"))
        centreOnScreen_ = value.text == "poScreenCenter";
    else if (name == "Caption" && value.type == rules::DescValue::Type::String)
        caption_ = value.text;  // the window's text; a borderless window draws it nowhere
    else if (name == "OnCreate")
        bindNotify(OnCreate);
    else if (name == "OnActivate")
        bindNotify(OnActivate);
    else if (!(name.starts_with("Font.") && font_.SetProperty(name, value, pixelsPerInch_)))
        throw EComponentError(name_ + ": unknown form property or value " + name);
}

// Component<T>() casts the result to T without a check of its own, so the comparison of kinds here
// is what makes that cast valid.
TComponent& TForm::FindComponent(std::string_view name, const char* kind) const
{
    for (const auto& component : components_) {
        if (component->Name() == name) {
            // The first component of that name decides; a wrong kind ends the search with the same
            // error as a missing name.
            if (std::string_view(component->Kind()) != kind)
                break;
            return *component;
        }
    }
    throw EComponentError(name_ + " has no " + kind + " named " + std::string(name));
}

// The base form offers no handlers: the empty event makes SetProperty refuse the name unless a
// derived form overrides this.
TNotifyEvent TForm::FindNotifyHandler(std::string_view)
{
    return {};
}

TMouseMoveEvent TForm::FindMouseMoveHandler(std::string_view)
{
    return {};
}

void TForm::DoCreate()
{
    if (OnCreate)
        OnCreate(this);
}

void TForm::DoActivate()
{
    if (OnActivate)
        OnActivate(this);
}

// Does nothing while a window exists. The description should be loaded by the first call, because
// CreateWnd takes the caption, place and size from the fields.
void TForm::HandleNeeded()
{
    if (!window_)
        CreateWnd();
}

void TForm::CreateWnd()
{
    const std::wstring className = AnsiToWide(ClassName());
    WNDCLASSW windowClass{};
    // A window class lasts for the process, so a second form of the same class finds it registered
    // and skips this step.
    if (!::GetClassInfoW(::GetModuleHandleW(nullptr), className.c_str(), &windowClass)) {
        windowClass.lpfnWndProc = &TForm::WindowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = className.c_str();
        ::RegisterClassW(&windowClass);
    }
    // Without a border the window is as large as its client area, so width_ and height_ go to
    // CreateWindowExW unadjusted. WS_CLIPCHILDREN keeps the form's painting off the progress bars'
    // own windows.
    const DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // The window is handed to window_ in WM_NCCREATE, and taken back in
    // WM_NCDESTROY if the creation fails after that.
    if (!::CreateWindowExW(0, className.c_str(), AnsiToWide(caption_).c_str(), style, left_, top_, width_,
                           height_, Application().Handle(), nullptr, ::GetModuleHandleW(nullptr), this))
        throw EWindowCreateError(ClassName(), SystemText(::GetLastError()));
    // The icon is optional; without it the window is still created.
    if (HICON icon = ::LoadIconW(HInstance, L"MAINICON"))
        ::SendMessageW(window_.get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    // Progress bars have native windows that need the form's as parent, so they cannot be created
    // before this point.
    for (const auto& component : components_) {
        if (std::string_view(component->Kind()) == TProgressBar::kKind)
            static_cast<TProgressBar&>(*component).CreateHandle(window_.get());
    }
}

void TForm::Show()
{
    HandleNeeded();
    // Only the first Show centres the form; one that Close has hidden comes back where it was.
    if (!shownBefore_ && centreOnScreen_)
        PlaceOnScreen();
    shownBefore_ = true;
    ::ShowWindow(window_.get(), SW_SHOWNORMAL);
    ::UpdateWindow(window_.get());
}

void TForm::PlaceOnScreen()
{
    // On a screen 1920 wide, a form 400 wide gets left = (1920 - 400) / 2 = 760.
    int left = (::GetSystemMetrics(SM_CXSCREEN) - width_) / 2;
    int top = (::GetSystemMetrics(SM_CYSCREEN) - height_) / 2;
    // A form larger than the screen gets a negative place: 1200 on 1024 gives -88. It is raised to
    // the edge of the virtual screen, which is 0 with a single monitor but can itself be negative
    // when another monitor lies to the left.
    left = std::max(left, ::GetSystemMetrics(SM_XVIRTUALSCREEN));
    top = std::max(top, ::GetSystemMetrics(SM_YVIRTUALSCREEN));
    ::SetWindowPos(window_.get(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Close()
{
    // DoClose may change this default. Only caNone keeps the form open; caFree is treated here
    // like caHide, so the form object lives on.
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

TControl* TForm::ControlAt(POINT point) const
{
    TControl* drawn = nullptr;
    // Backwards from the last created, so the first drawn control hit is the topmost one. The loop
    // still goes on after that hit, because a progress bar created earlier lies above every drawn
    // control.
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
        if (std::string_view((*it)->Kind()) == TProgressBar::kKind) {
            auto& bar = static_cast<TProgressBar&>(**it);
            // PtInRect leaves out the right and bottom edges, so two controls side by side never
            // both claim the pixel between them.
            if (bar.Visible() && ::PtInRect(&bar.BoundsRect(), point))
                return &bar;
        } else if (TGraphicControl* control = (*it)->AsGraphicControl(); !drawn && control &&
                   control->Visible() && ::PtInRect(&control->BoundsRect(), point)) {
            drawn = control;
        }
    }
    return drawn;
}

// Serves both WM_PAINT and WM_PRINTCLIENT. Controls are painted in creation order, so later ones
// cover earlier ones, which is the order ControlAt assumes when it searches backwards.
void TForm::PaintContent(HDC dc) const
{
    const RECT client{0, 0, width_, height_};
    const UniqueBrush background(::CreateSolidBrush(ColorToRGB(color_)));
    ::FillRect(dc, &client, background.get());
    for (const auto& component : components_) {
        const TGraphicControl* control = std::as_const(*component).AsGraphicControl();
        if (!control || !control->Visible())
            continue;
        // IntersectClipRect can only shrink the clip region. Without saving and restoring around
        // each control, the second would be cut to the rectangle of the first.
        const int saved = ::SaveDC(dc);
        const RECT& bounds = control->BoundsRect();
        ::IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
        control->Paint(dc);
        ::RestoreDC(dc, saved);
    }
}

void TForm::OnPaint()
{
    const PaintGuard paint(window_.get());
    // Paint off screen first so that the drawn controls do not flicker.
    const UniqueMemoryDc memory(::CreateCompatibleDC(paint.dc()));
    // Made from the paint DC on purpose: a new memory DC holds a monochrome bitmap, and a buffer
    // compatible with it would lose the colours.
    const UniqueBitmap buffer(::CreateCompatibleBitmap(paint.dc(), width_, height_));
    {
        // The block ends the selection before the buffer is deleted, since GDI does not delete a
        // bitmap that is still selected into a DC.
        const SelectGuard bufferIn(memory.get(), buffer.get());
        PaintContent(memory.get());
        ::BitBlt(paint.dc(), 0, 0, width_, height_, memory.get(), 0, 0, SRCCOPY);
    }
}

namespace {

TShiftState ShiftFromKeys(WPARAM keys)
{
    TShiftState shift = 0;
    if (keys & MK_SHIFT)
        shift |= ssShift;
    if (keys & MK_CONTROL)
        shift |= ssCtrl;
    // The mouse message's key flags do not include Alt, so it comes from the keyboard state, where
    // a negative value means the key is down.
    if (::GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    if (keys & MK_LBUTTON)
        shift |= ssLeft;
    if (keys & MK_RBUTTON)
        shift |= ssRight;
    if (keys & MK_MBUTTON)
        shift |= ssMiddle;
    return shift;
}

}  // namespace

void TForm::OnMouseButton(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The macros keep the sign, which matters under capture: a low word of 0xFFFB is x = -5, left
    // of the window.
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    if (down) {
        // The first press decides who gets the mouse until every button is up.
        if (!pressed_) {
            pressed_ = true;
            // May be null, which means the form itself was pressed. The capture taken next brings
            // the release here even when it happens outside the window.
            pressedControl_ = ControlAt(point);
            ::SetCapture(window_.get());
        }
        return;
    }
    TGraphicControl* target = pressedControl_ ? pressedControl_->AsGraphicControl() : nullptr;
    // A click needs the left button released over the control that was pressed; pressing one label
    // and releasing over another clicks neither.
    if (message == WM_LBUTTONUP && target && target->OnClick && ::PtInRect(&target->BoundsRect(), point))
        Application().Dispatch([target] { target->OnClick(target); });
    // On a release, wParam holds the buttons still down. With left and right pressed, letting go
    // of the right leaves MK_LBUTTON set and the press continues. pressed_ may already be false if
    // the capture was lost.
    if ((wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && pressed_) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this window before it
        // returns.
        pressed_ = false;
        pressedControl_ = nullptr;
        ::ReleaseCapture();
    }
}

void TForm::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // During a press, moves go to the pressed control even outside its rectangle, and to no
    // control if the form itself was pressed.
    TControl* control = pressed_ ? pressedControl_ : ControlAt(point);
    TGraphicControl* target = control ? control->AsGraphicControl() : nullptr;
    if (!target || !target->OnMouseMove)
        return;
    const TShiftState shift = ShiftFromKeys(wParam);
    // Relative to the control: point.x 120 with Left 100 gives 20. During a press the result can
    // be negative or past the control's size.
    const int x = point.x - target->Left();
    const int y = point.y - target->Top();
    Application().Dispatch([=] { target->OnMouseMove(target, shift, x, y); });
}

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
        // Claims the background as erased, because PaintContent fills it in the buffer; erasing it
        // here as well would flicker.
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
    // The capture can also go to another window in mid-press; the press then ends without a click.
    case WM_CAPTURECHANGED:
        pressed_ = false;
        pressedControl_ = nullptr;
        return 0;
    case WM_ACTIVATE:
        // Leaves through break so that DefWindowProcW still does its part of the activation, such
        // as setting the focus.
        if (LOWORD(wParam) != WA_INACTIVE)
            Application().Dispatch([this] { Application().FormActivated(*this); });
        break;
    case WM_CLOSE:
        // DefWindowProcW would destroy the window on WM_CLOSE, so the message stops here and Close
        // decides.
        Application().Dispatch([this] { Close(); });
        return 0;
    case WM_ENTERSIZEMOVE:
        Application().MoveLoopEntered();
        break;
    case WM_EXITSIZEMOVE:
        Application().MoveLoopExited();
        break;
    default:
        break;
    }
    return ::DefWindowProcW(window_.get(), message, wParam, lParam);
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Stored now and not from CreateWindowExW's return value, so that messages handled during
        // creation already find Handle() set.
        form->window_.reset(window);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE, or after the link is cut, have no form to go to.
    if (!form)
        return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The system has destroyed the window (also when its creation failed
        // part way): the form no longer owns a handle to destroy.
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->window_.release();
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    // This procedure is noexcept, so an exception that got past HandleMessageSafely would end the
    // program.
    return Application().HandleMessageSafely([&] { return form->HandleMessage(message, wParam, lParam); });
}
