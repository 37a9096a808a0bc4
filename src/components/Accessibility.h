#pragma once

#include "Controls.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TForm;
class AccessibleClient;

// What screen readers are told of a form. Its client area answers with an
// object of ours: the form's name, its listed drawn controls while they show
// (in the order they were listed), then its native child windows, which the
// system describes. Nothing of this changes what is drawn.
class TFormAccessibility {
public:
    explicit TFormAccessibility(TForm& form);
    // The object handed out may live on in a screen reader; it is cut off
    // from the form here and answers "not connected" from then on.
    ~TFormAccessibility();
    TFormAccessibility(const TFormAccessibility&) = delete;
    TFormAccessibility& operator=(const TFormAccessibility&) = delete;

    std::function<std::wstring()> Name;

    // A label read as static text under its current caption.
    void AddText(const TLabel& label);
    // A drawn control read as a push button; its default action is its
    // OnClick, as a click runs it.
    void AddButton(TGraphicControl& control, std::wstring name, std::wstring shortcut = {});

    // The answer to WM_GETOBJECT; none when the system's own answer stands.
    std::optional<LRESULT> AnswerGetObject(WPARAM wParam, LPARAM lParam) noexcept;
    // Raises the screen readers' event for a listed control that changed.
    void ControlChanged(const TControl& control, TControlChange change) noexcept;

private:
    friend class AccessibleClient;

    // The controls belong to the form, which outlives this.
    struct Item {
        const TGraphicControl* control;
        LONG role;
        std::function<std::wstring()> name;
        TGraphicControl* button;  // pressed by the default action; none for text
        std::wstring shortcut;
    };
    // A child of the client object by its number: a listed control that
    // shows, or a native child window.
    struct Child {
        const Item* item = nullptr;
        HWND window = nullptr;
    };
    std::vector<const Item*> Shown() const;
    std::vector<HWND> ChildWindows() const;
    std::optional<Child> ChildById(LONG id) const;
    // Where a listed control is, or would be, while it shows; none for a
    // control not listed.
    std::optional<LONG> ListedId(const TControl& control) const;
    // The id of a listed control that shows; CHILDID_SELF for any other.
    LONG IdOf(const TControl& control) const;

    // COM for the thread, taken on the first request.
    class Apartment {
    public:
        Apartment();
        ~Apartment();
        Apartment(const Apartment&) = delete;
        Apartment& operator=(const Apartment&) = delete;

    private:
        bool owned_;
    };
    struct ClientRelease {
        void operator()(AccessibleClient* client) const noexcept;
    };

    TForm& form_;
    std::vector<Item> items_;
    std::optional<Apartment> apartment_;
    std::unique_ptr<AccessibleClient, ClientRelease> client_;  // our reference
};
