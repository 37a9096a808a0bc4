#include "Timer.h"

#include "../rules/WindowTexts.h"
#include "../system/CodePages.h"
#include "../system/Exceptions.h"
#include "Application.h"

#include <algorithm>
#include <vector>

using rules::DescProperty;

namespace {

constexpr UINT_PTR kTimerId = 1;
constexpr wchar_t kWindowClass[] = L"TTimerWindow";
// Posted to a timer's window whose event was held for a move that has ended.
constexpr UINT kMoveEnded = WM_APP + 1;

bool windowMoving = false;
// The windows of timers with an event held for the current move.
std::vector<HWND>& HeldForMove()
{
    static std::vector<HWND> held;
    return held;
}

}  // namespace

TTimer::TTimer(TComponentOwner& owner) : TComponent(owner)
{
    CreateObjectWindow(kWindowClass, L"", 0, {}, HWND_MESSAGE, "TTimerWindow");
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    onTimer_ = std::move(handler);
    UpdateTimer();
}

void TTimer::SetProperty(const DescProperty& property)
{
    if (property.name == "OnTimer") {
        SetOnTimer(NotifyHandler(property));
    } else if (property.name == "Enabled") {
        SetEnabled(BooleanValue(property));
    } else if (property.name == "Interval") {
        interval_ = static_cast<unsigned>(IntValue(property, 0));
        UpdateTimer();
    } else {
        TComponent::SetProperty(property);
    }
}

void TTimer::UpdateTimer()
{
    ::KillTimer(window_.get(), kTimerId);
    if (enabled_ && interval_ != 0 && onTimer_ && ::SetTimer(window_.get(), kTimerId, interval_, nullptr) == 0)
        throw ESystemError([](const std::string& reason) { return rules::TimerStartErrorText(reason); });
}

void TTimer::SetWindowMoving(bool moving)
{
    windowMoving = moving;
    if (moving)
        return;
    // Posted, not sent: what was held runs from the loop that called the
    // move, once the move's own call chain has returned.
    for (HWND window : HeldForMove())
        ::PostMessageW(window, kMoveEnded, 0, 0);
    HeldForMove().clear();
}

LRESULT TTimer::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool tick = message == WM_TIMER && wParam == kTimerId;
    if (!tick && message != kMoveEnded)
        return ::DefWindowProcW(window_.get(), message, wParam, lParam);
    if (windowMoving) {
        // One event, after the drag; the period goes on meanwhile.
        std::vector<HWND>& held = HeldForMove();
        if (std::find(held.begin(), held.end(), window_.get()) == held.end())
            held.push_back(window_.get());
    } else if (onTimer_ && (tick || enabled_)) {
        // A tick held for a move comes only if the timer is still on.
        onTimer_(this);
    }
    return 0;
}
