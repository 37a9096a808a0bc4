// What a form tells screen readers of itself, apart from the COM object that
// answers them: what it lists, in the one numbering every request uses, the
// walk over it, and the events when a listed control changes.
#include "Accessibility.h"

#include "../rules/ScreenNeighbour.h"
#include "../system/CodePages.h"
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
    for (const Item& item : items_)
        children.push_back(Child{Child::Kind::Listed, &item, nullptr});
    if (const HWND window = form_.Handle()) {
        for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            children.push_back(Child{Child::Kind::Window, nullptr, child});
    }
    return children;
}

bool TFormAccessibility::Shows(const Child& child)
{
    switch (child.kind) {
    case Child::Kind::Listed:
        return child.item->control->Visible();
    case Child::Kind::Window:
        // By the window's own flag, as the controls go by theirs: a form not
        // on the screen yet has children that will show with it.
        return (::GetWindowLongPtrW(child.window, GWL_STYLE) & WS_VISIBLE) != 0;
    case Child::Kind::Self:
        break;
    }
    return true;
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
    // The walk meets only children that show; hidden ones keep their
    // numbers, and are passed over.
    const auto shows = [&](LONG id) { return Shows(children[static_cast<size_t>(id) - 1]); };
    const auto firstShowing = [&](LONG id, LONG step) {
        for (; id >= 1 && id <= count; id += step) {
            if (shows(id))
                return id;
        }
        return LONG{0};
    };
    LONG to = 0;  // none that way
    switch (direction) {
    case NAVDIR_FIRSTCHILD:
    case NAVDIR_LASTCHILD:
        if (!fromSelf)
            return {Step::Kind::Invalid};  // the children have none
        to = direction == NAVDIR_FIRSTCHILD ? firstShowing(1, 1) : firstShowing(count, -1);
        break;
    case NAVDIR_NEXT:
    case NAVDIR_PREVIOUS:
        if (fromSelf)
            return {Step::Kind::System};
        to = direction == NAVDIR_NEXT ? firstShowing(from + 1, 1) : firstShowing(from - 1, -1);
        break;
    case NAVDIR_UP:
    case NAVDIR_DOWN:
    case NAVDIR_LEFT:
    case NAVDIR_RIGHT: {
        if (fromSelf)
            return {Step::Kind::System};
        // The children that show, and the one the walk starts from.
        std::vector<LONG> ids;
        std::vector<rules::ScreenBox> boxes;
        size_t start = 0;
        for (LONG id = 1; id <= count; ++id) {
            if (id != from && !shows(id))
                continue;
            if (id == from)
                start = boxes.size();
            const RECT box = BoundsOf(children[static_cast<size_t>(id) - 1]);
            ids.push_back(id);
            boxes.push_back({box.left, box.top, box.right, box.bottom});
        }
        const rules::ScreenDirection way = direction == NAVDIR_UP     ? rules::ScreenDirection::Up
                                           : direction == NAVDIR_DOWN ? rules::ScreenDirection::Down
                                           : direction == NAVDIR_LEFT ? rules::ScreenDirection::Left
                                                                      : rules::ScreenDirection::Right;
        const std::optional<size_t> beside = rules::NearestBeside(boxes, start, way);
        to = beside ? ids[*beside] : 0;
        break;
    }
    default:
        return {Step::Kind::Invalid};
    }
    return to == 0 ? Step{Step::Kind::None} : Step{Step::Kind::To, to};
}

std::optional<LONG> TFormAccessibility::ListedId(const TControl& control) const
{
    for (size_t index = 0; index < items_.size(); ++index) {
        if (items_[index].control == &control)
            return static_cast<LONG>(index + 1);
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
    // A hidden control's caption is not announced: readers hear it once it shows.
    if (change == TControlChange::Caption) {
        if (control.Visible())
            ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, *id);
        return;
    }
    // Its number stays: a reader that asks about it after the event hears
    // of this control, now hidden or shown.
    ::NotifyWinEvent(control.Visible() ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, window, OBJID_CLIENT, *id);
}
