#pragma once

#include "Controls.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TForm;
class TProgressBar;
class AccessibleClient;

// What screen readers are told of a form. Its client area answers with an
// object of ours: the form's name, its listed drawn controls (in the order
// they were listed), then its native child windows, which the system
// describes. Each keeps its number for the window's life; a hidden one says
// it is invisible, and walks and hit tests pass it over. Readers list, walk
// (first, next, previous, last, and up, down, left, right by position),
// hit-test and press them, all in that one numbering. Nothing of this
// changes what is drawn.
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
    // A drawn control read as a push button; its default action is a click,
    // posted to the form: the reader's call returns at once.
    void AddButton(TGraphicControl& control, std::wstring name, std::wstring shortcut = {});
    // A progress bar of the form, read as a progress bar with its value in
    // percent where the system's object for its window tells nothing.
    void AddProgressBar(const TProgressBar& bar);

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
    // What a number of the client object stands for: the client object
    // itself (CHILDID_SELF), a listed control, or a native child window,
    // which the system describes.
    struct Child {
        enum class Kind { Self, Listed, Window };
        Kind kind = Kind::Self;
        const Item* item = nullptr;  // Listed
        HWND window = nullptr;       // Window
    };
    // The children in their numbering: child n is element n - 1, hidden or
    // not.
    std::vector<Child> Children() const;
    // Whether a child is on the screen with its form.
    static bool Shows(const Child& child);
    std::optional<Child> ChildById(LONG id) const;
    // Where a child is, in the client area's pixels.
    RECT BoundsOf(const Child& child) const;
    // Where a reader's walk from child `from` (CHILDID_SELF: the client
    // object) leads in `direction` (NAVDIR_NEXT ...): first, next, previous
    // and last over the numbering; up, down, left and right to the nearest
    // child wholly past that edge that shares columns or rows with it; only
    // to children that show. The client object's own siblings are the
    // system's to find.
    struct Step {
        enum class Kind { Invalid, System, None, To };
        Kind kind;
        LONG to = 0;  // To
    };
    Step Walk(LONG from, LONG direction) const;
    // The number of a listed control, shown or hidden; none for a control
    // not listed.
    std::optional<LONG> ListedId(const TControl& control) const;
    // The number of a listed control that shows; CHILDID_SELF for any other.
    LONG IdOf(const TControl& control) const;
    // The number of the native child window that is or holds `window`.
    std::optional<LONG> IdOfWindow(HWND window) const;
    // The progress bar added for this window; none for another.
    const TProgressBar* ProgressBarOf(HWND window) const;

    struct ClientRelease {
        void operator()(AccessibleClient* client) const noexcept;
    };

    TForm& form_;
    std::vector<Item> items_;
    std::vector<const TProgressBar*> bars_;
    std::unique_ptr<AccessibleClient, ClientRelease> client_;  // our reference
};
