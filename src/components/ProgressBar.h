#pragma once

#include "Controls.h"

// The window system's native progress control, a child window of the form.
class TProgressBar : public TWinControl {
public:
    static constexpr const char* kKind = "TProgressBar";
    using TWinControl::TWinControl;
    ~TProgressBar() override;
    const char* Kind() const override { return kKind; }

    void SetMax(int max);
    // Read back from the control while it exists.
    int Position() const;
    void SetPosition(int position);
    // The position within the range in percent, rounded down: 100 only once
    // the bar is full.
    int Percent() const;

    void SetProperty(const rules::DescProperty& property) override;
    void SetBounds(int left, int top, int width, int height) override;

    void CreateHandle(HWND parent) override;
    HWND Handle() const { return window_.get(); }

protected:
    void VisibilityChanged() override;

private:
    // Keeps the mouse from a press on the bar until the release, as every
    // control of the form does.
    static LRESULT CALLBACK CapturingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

    UniqueWindow window_;
    WNDPROC controlProc_ = nullptr;  // the control's own, which ours passes on to
    int max_ = 100;
    int position_ = 0;
    bool smooth_ = false;
};
