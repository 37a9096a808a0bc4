// Routing the mouse to the form's controls: the control under a press keeps
// the mouse (through capture) until every button is up.
#include "Form.h"

#include "Application.h"

#include <windowsx.h>

#include <algorithm>

TControl* TForm::ControlAt(POINT point) const
{
    // Accepts null, so the results of AsWinControl and AsGraphicControl can be passed in
    // unchecked.
    const auto takes = [&](const TControl* control) {
        return control && control->Visible() && ::PtInRect(&control->BoundsRect(), point);
    };
    TControl* drawn = nullptr;
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
        // Returns at once, whatever drawn control was found before, because a control with its own
        // window covers them all.
        if (TWinControl* own = (*it)->AsWinControl(); takes(own))
            return own;
        // The first hit in this backward walk is the last created, so later hits must not replace
        // it.
        if (TGraphicControl* control = (*it)->AsGraphicControl(); !drawn && takes(control))
            drawn = control;
    }
    return drawn;
}

namespace {

TShiftState ShiftFromKeys(WPARAM keys)
{
    TShiftState shift = 0;
    if (keys & MK_SHIFT)
        shift |= ssShift;
    if (keys & MK_CONTROL)
        shift |= ssCtrl;
    // Alt has no flag in wParam; the sign bit of the key state tells whether it is down.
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
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    if (down) {
        // The first press decides who gets the mouse until every button is up.
        if (!pressed_) {
            pressed_ = true;
            // Fixed for the whole press: a second button pressed over another control does not
            // change it.
            pressedControl_ = ControlAt(point);
            ::SetCapture(window_.get());
        }
        return;
    }
    TGraphicControl* target = pressedControl_ ? pressedControl_->AsGraphicControl() : nullptr;
    // Runs before the press is ended below, while pressedControl_ still names the control.
    if (message == WM_LBUTTONUP && target && target->OnClick && ::PtInRect(&target->BoundsRect(), point))
        Application().Dispatch([target] { target->OnClick(target); });
    // wParam lists the buttons still held, so the capture stays until the last one is released.
    if ((wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && pressed_) {
        // Must precede ReleaseCapture, which sends WM_CAPTURECHANGED before it returns.
        EndPress();
        ::ReleaseCapture();
    }
}

void TForm::PostClick(const TGraphicControl& control)
{
    // Any program can post to the window: the message carries the control's
    // place among the components, checked when it comes, never a pointer.
    const auto found = std::find_if(components_.begin(), components_.end(),
                                    [&](const auto& component) { return component.get() == &control; });
    // A control of another form, or a form without a window, posts nothing.
    if (found != components_.end() && window_)
        ::PostMessageW(window_.get(), kPostedClick, static_cast<WPARAM>(found - components_.begin()), 0);
}

void TForm::RunPostedClick(WPARAM componentIndex)
{
    // WPARAM is unsigned, so one comparison covers all bad values: with 5 components, 4 passes and
    // 5 is dropped.
    if (componentIndex >= components_.size())
        return;
    // The index may also name a component that is not drawn or has no click handler; it is then
    // ignored.
    TGraphicControl* target = components_[componentIndex]->AsGraphicControl();
    if (target && target->OnClick)
        Application().Dispatch([target] { target->OnClick(target); });
}

void TForm::EndPress()
{
    pressed_ = false;
    pressedControl_ = nullptr;
}

void TForm::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // A null pressedControl_ during a press means the form has the mouse, so controls passed over
    // get no moves.
    TControl* control = pressed_ ? pressedControl_ : ControlAt(point);
    TGraphicControl* target = control ? control->AsGraphicControl() : nullptr;
    if (!target || !target->OnMouseMove)
        return;
    const TShiftState shift = ShiftFromKeys(wParam);
    // Form coordinates become the control's own: y 50 with Top 60 gives -10, possible while the
    // mouse is captured.
    const int x = point.x - target->Left();
    const int y = point.y - target->Top();
    Application().Dispatch([=] { target->OnMouseMove(target, shift, x, y); });
}
