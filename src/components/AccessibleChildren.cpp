// What a form tells screen readers of itself, apart from the COM object that
// answers them: what it lists, in the one numbering every request uses, the
// walk over it, and the events when a listed control changes.
#include "Accessibility.h"

#include "../rules/ScreenNeighbour.h"
#include "CodePages.h"
#include "Form.h"
#include "ProgressBar.h"

#include <oleacc.h>

TFormAccessibility::TFormAccessibility(TForm& form) : form_(form) {}

TFormAccessibility::~TFormAccessibility()
{
    // Cut off first: a reader's call that comes now is answered "not
    // connected", never from members half destroyed.
    client_.reset();
}

void TFormAccessibility::AddText(const TLabel& label)
{
    items_.push_back(Item{&label, ROLE_SYSTEM_STATICTEXT, [&label] { return AnsiToWide(label.Caption()); },
                          nullptr, {}});
}

void TFormAccessibility::AddButton(TGraphicControl& control, std::wstring name, std::wstring shortcut)
{
    items_.push_back(Item{&control, ROLE_SYSTEM_PUSHBUTTON, [name] { return name; }, &control, std::move(shortcut)});
}

void TFormAccessibility::AddProgressBar(const TProgressBar& bar)
{
    bars_.push_back(&bar);
}

std::vector<TFormAccessibility::Child> TFormAccessibility::Children() const
{
    std::vector<Child> children;
    for (const Item& item : items_) {
        if (item.control->Visible())
            children.push_back(Child{Child::Kind::Listed, &item, nullptr});
    }
    if (const HWND window = form_.Handle()) {
        // By the window's own flag, as the controls go by theirs: a form not
        // on the screen yet lists what it will show.
        for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (::GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE)
                children.push_back(Child{Child::Kind::Window, nullptr, child});
        }
    }
    return children;
}

std::optional<TFormAccessibility::Child> TFormAccessibility::ChildById(LONG id) const
{
    if (id == CHILDID_SELF)
        return Child{};
    const std::vector<Child> children = Children();
    if (id < 0 || id > static_cast<LONG>(children.size()))
        return std::nullopt;
    return children[static_cast<size_t>(id) - 1];
}

RECT TFormAccessibility::BoundsOf(const Child& child) const
{
    switch (child.kind) {
    case Child::Kind::Listed:
        return child.item->control->BoundsRect();
    case Child::Kind::Window: {
        RECT box{};
        ::GetWindowRect(child.window, &box);
        ::MapWindowPoints(nullptr, form_.Handle(), reinterpret_cast<POINT*>(&box), 2);
        return box;
    }
    case Child::Kind::Self:
        break;
    }
    RECT client{};
    ::GetClientRect(form_.Handle(), &client);
    return client;
}

TFormAccessibility::Step TFormAccessibility::Walk(LONG from, LONG direction) const
{
    const std::vector<Child> children = Children();
    const auto count = static_cast<LONG>(children.size());
    if (from < 0 || from > count)
        return {Step::Kind::Invalid};
    const bool fromSelf = from == CHILDID_SELF;
    LONG to = 0;  // none that way
    switch (direction) {
    case NAVDIR_FIRSTCHILD:
    case NAVDIR_LASTCHILD:
        if (!fromSelf)
            return {Step::Kind::Invalid};  // the children have none
        if (count > 0)
            to = direction == NAVDIR_FIRSTCHILD ? 1 : count;
        break;
    case NAVDIR_NEXT:
        if (fromSelf)
            return {Step::Kind::System};
        to = from < count ? from + 1 : 0;
        break;
    case NAVDIR_PREVIOUS:
        if (fromSelf)
            return {Step::Kind::System};
        to = from - 1;
        break;
    case NAVDIR_UP:
    case NAVDIR_DOWN:
    case NAVDIR_LEFT:
    case NAVDIR_RIGHT: {
        if (fromSelf)
            return {Step::Kind::System};
        std::vector<rules::ScreenBox> boxes;
        for (const Child& child : children) {
            const RECT box = BoundsOf(child);
            boxes.push_back({box.left, box.top, box.right, box.bottom});
        }
        const rules::ScreenDirection way = direction == NAVDIR_UP     ? rules::ScreenDirection::Up
                                           : direction == NAVDIR_DOWN ? rules::ScreenDirection::Down
                                           : direction == NAVDIR_LEFT ? rules::ScreenDirection::Left
                                                                      : rules::ScreenDirection::Right;
        const std::optional<size_t> beside = rules::NearestBeside(boxes, static_cast<size_t>(from) - 1, way);
        to = beside ? static_cast<LONG>(*beside) + 1 : 0;
        break;
    }
    default:
        return {Step::Kind::Invalid};
    }
    return to == 0 ? Step{Step::Kind::None} : Step{Step::Kind::To, to};
}

std::optional<LONG> TFormAccessibility::ListedId(const TControl& control) const
{
    LONG id = 1;
    for (const Item& item : items_) {
        if (item.control == &control)
            return id;
        if (item.control->Visible())
            ++id;
    }
    return std::nullopt;
}

LONG TFormAccessibility::IdOf(const TControl& control) const
{
    const std::optional<LONG> id = ListedId(control);
    return id && control.Visible() ? *id : CHILDID_SELF;
}

std::optional<LONG> TFormAccessibility::IdOfWindow(HWND window) const
{
    const std::vector<Child> children = Children();
    for (size_t index = 0; index < children.size(); ++index) {
        const HWND child = children[index].window;
        if (child && (child == window || ::IsChild(child, window)))
            return static_cast<LONG>(index + 1);
    }
    return std::nullopt;
}

const TProgressBar* TFormAccessibility::ProgressBarOf(HWND window) const
{
    for (const TProgressBar* bar : bars_) {
        if (bar->Handle() == window)
            return bar;
    }
    return nullptr;
}

void TFormAccessibility::ControlChanged(const TControl& control, TControlChange change) noexcept
{
    const HWND window = form_.Handle();
    if (!window)
        return;
    const std::optional<LONG> id = ListedId(control);
    if (!id)
        return;
    // A hidden control is not listed: its caption changes nothing readers see.
    if (change == TControlChange::Caption) {
        if (control.Visible())
            ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, *id);
        return;
    }
    // The id is where the control is listed while it shows; the children
    // after it move up or down by one.
    ::NotifyWinEvent(control.Visible() ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, window, OBJID_CLIENT, *id);
    ::NotifyWinEvent(EVENT_OBJECT_REORDER, window, OBJID_CLIENT, CHILDID_SELF);
}
