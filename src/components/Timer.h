#pragma once

#include "Component.h"
#include "WindowClass.h"

// A timer with a hidden message window of its own: timer 1 on that window
// fires OnTimer every Interval milliseconds while Enabled.
class TTimer : public TComponent, public TWindowObject {
public:
    static constexpr const char* kKind = "TTimer";
    explicit TTimer(TComponentOwner& owner);
    const char* Kind() const override { return kKind; }

    bool Enabled() const { return enabled_; }
    // Switching on a timer that is on changes nothing; the period goes on.
    // A timer the system will not start is an error with its reason.
    void SetEnabled(bool enabled);
    // The hidden window its events come to.
    HWND Handle() const { return window_.get(); }

    void SetProperty(const rules::DescProperty& property) override;

    void SetOnTimer(TNotifyEvent handler);

    // Whether a window of the program is being moved: the form calls this as
    // the system's move loop starts and ends. An event that falls due inside
    // the loop waits until it has ended, then comes once if its timer is
    // still on: a handler run inside the loop that handled messages itself
    // would take the loop's own mouse messages, and the window would stay
    // stuck to the mouse.
    static void SetWindowMoving(bool moving);

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void UpdateTimer();

    TNotifyEvent onTimer_;
    bool enabled_ = true;
    unsigned interval_ = 1000;
};
