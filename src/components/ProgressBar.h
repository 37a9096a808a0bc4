#pragma once

#include "Controls.h"

// The window system's native progress control, a child window of the form.
class TProgressBar : public TWinControl {
public:
    static constexpr const char* kKind = "TProgressBar";
    using TWinControl::TWinControl;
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
    UniqueWindow window_;
    int max_ = 100;
    int position_ = 0;
    bool smooth_ = false;
};
