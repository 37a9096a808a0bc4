#pragma once

#include "Component.h"
#include "Controls.h"
#include "WindowClass.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TCloseAction { caNone, caHide, caFree };

// A top-level window built from its stored description: the form's own
// properties, its components in creation order and the events bound to the
// handlers that the derived form offers by name.
//
// Its work is split by job: reading and binding the description
// (FormLoading.cpp), the native window (FormWindow.cpp), painting
// (FormPainting.cpp) and routing the mouse to controls (FormMouse.cpp).
class TForm : public TObject, public TComponentOwner, public TWindowObject {
public:
    // `module` holds the resources the form reads: its description, its icon
    // and whatever its handlers read.
    explicit TForm(HMODULE module);
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    const std::string& Name() const override { return name_; }
    HMODULE Module() const { return module_; }
    HWND Handle() const override { return window_.get(); }
    const TFont& Font() const override { return font_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    int PixelsPerInch() const override { return pixelsPerInch_; }
    int ClientWidth() const override { return width_; }

    void Show();
    void Close();
    // Switches off every timer of the form: no event of it comes after.
    void StopTimers();

    TNotifyEvent FindNotifyHandler(std::string_view name) override;
    TMouseMoveEvent FindMouseMoveHandler(std::string_view name) override;

    // Raised by the application when this form becomes its active form.
    void DoActivate();

    void ControlChanged(TControl&, TControlChange) override {}

    // The component of that name and kind; throws if there is none.
    template <class T>
    T& Component(std::string_view name) const
    {
        return static_cast<T&>(FindComponent(name, T::kKind));
    }

    // The control that takes the mouse at a point of the form: a visible
    // control with a window of its own, which lies above all drawn ones;
    // else the last created visible drawn control whose rectangle holds the
    // point; else none (the form itself).
    TControl* ControlAt(POINT point) const;

    // Paints the whole client area into `dc`.
    void PaintContent(HDC dc) const;

    // Clicks a drawn control of this form later, from the message loop, as
    // the mouse would: for callers that must return at once (a screen
    // reader's call, which must not wait on the click or on its error box).
    void PostClick(const TGraphicControl& control);
    // The message it posts: the control's place among the components.
    static constexpr UINT kPostedClick = WM_APP + 2;

    TNotifyEvent OnCreate;
    TNotifyEvent OnActivate;

protected:
    // Reads the description from the RCDATA resource `resourceName` of the
    // form's module, creating and binding the components.
    void LoadFromResource(const char* resourceName);
    void LoadDescription(const rules::DescObject& description);
    // Runs OnCreate.
    void DoCreate();
    // Creates the native window; derived forms extend it.
    virtual void CreateWnd();
    void HandleNeeded();
    virtual void DoClose(TCloseAction& action);
    // The derived form's class name, e.g. "TForm1": the kind its description
    // must have and the name of its window class.
    virtual const char* ClassName() const = 0;
    // The handling of one message of the native window; derived forms may
    // handle more and pass the rest on.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The description.
    void SetProperty(const rules::DescProperty& property);
    TComponent& FindComponent(std::string_view name, const char* kind) const;
    std::unique_ptr<TComponent> MakeComponent(const std::string& kind);
    // The native window.
    void PlaceOnScreen();
    // Painting.
    void OnPaint();
    // The mouse.
    void OnMouseButton(UINT message, WPARAM wParam, LPARAM lParam);
    void OnMouseMove(WPARAM wParam, LPARAM lParam);
    void EndPress();
    void RunPostedClick(WPARAM componentIndex);

    const HMODULE module_;
    std::string name_;
    std::string caption_;
    std::vector<std::unique_ptr<TComponent>> components_;
    TFont font_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    long long color_ = 0xF0F0F0;
    int pixelsPerInch_ = 96;
    bool centreOnScreen_ = false;
    bool shownBefore_ = false;
    // Between a press and the release of every button, the control that
    // takes the mouse (owned by components_; none: the form itself).
    TControl* pressedControl_ = nullptr;
    bool pressed_ = false;
};
