#include "Accessibility.h"

#include "Application.h"
#include "Form.h"
#include "SystemLibraries.h"
#include "Text.h"

#include <commctrl.h>
#include <ole2.h>
#include <oleacc.h>

#include <atomic>
#include <new>
#include <string_view>

namespace {

bool IsChildId(const VARIANT& child) { return child.vt == VT_I4; }

VARIANT SelfId()
{
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

HRESULT NewString(const std::wstring& text, BSTR* out)
{
    *out = OleAccFunctions().sysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The system's object for a native child window.
ComRef<IAccessible> WindowObject(HWND window)
{
    IAccessible* object = nullptr;
    if (FAILED(OleAccFunctions().accessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_WINDOW),
                                                            __uuidof(IAccessible),
                                                            reinterpret_cast<void**>(&object))))
        return nullptr;
    return ComRef<IAccessible>(object);
}

}  // namespace

// The client object. It reads the form through its owner, which cuts it off
// when the form goes; what it does not answer itself the system's standard
// object answers. Each method asks what the child number stands for and
// answers by its kind.
class AccessibleClient final : public IAccessible {
public:
    using Child = TFormAccessibility::Child;
    using Kind = Child::Kind;

    AccessibleClient(TFormAccessibility& owner, ComRef<IAccessible> standard)
        : owner_(&owner), standard_(std::move(standard))
    {
    }
    AccessibleClient(const AccessibleClient&) = delete;
    AccessibleClient& operator=(const AccessibleClient&) = delete;

    void Disconnect() noexcept
    {
        owner_ = nullptr;
        standard_.reset();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) noexcept override
    {
        if (!object)
            return E_POINTER;
        // Nothing more: an IEnumVARIANT or IOleWindow answered here would be
        // taken for ours and called through the wrong table.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() noexcept override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    // No type information: a count of none is the answer, not an error.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) noexcept override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) noexcept override
    {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) noexcept override
    {
        if (!parent)
            return E_POINTER;
        *parent = nullptr;
        return Guarded([&](TFormAccessibility&) { return Standard().get_accParent(parent); });
    }

    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) noexcept override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return Guarded([&](TFormAccessibility& owner) {
            *count = static_cast<LONG>(owner.Children().size());
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) noexcept override
    {
        if (!child)
            return E_POINTER;
        *child = nullptr;
        return ForChild(id, [&](TFormAccessibility&, const Child& found) -> HRESULT {
            switch (found.kind) {
            case Kind::Self:
                return E_INVALIDARG;
            case Kind::Listed:
                return S_FALSE;  // a simple element: asked through this object
            case Kind::Window:
                return OleAccFunctions().accessibleObjectFromWindow(found.window, static_cast<DWORD>(OBJID_WINDOW),
                                                                    __uuidof(IDispatch),
                                                                    reinterpret_cast<void**>(child));
            }
            return E_INVALIDARG;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) noexcept override
    {
        return Text(id, name, [&](TFormAccessibility& owner, const Child& found) -> HRESULT {
            switch (found.kind) {
            case Kind::Self:
                return owner.Name ? NewString(owner.Name(), name) : Standard().get_accName(SelfId(), name);
            case Kind::Listed:
                return NewString(found.item->name(), name);
            case Kind::Window:
                return AskWindow(found.window, [&](IAccessible& object) { return object.get_accName(SelfId(), name); });
            }
            return E_INVALIDARG;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) noexcept override
    {
        return Text(id, value, [&](TFormAccessibility&, const Child& found) -> HRESULT {
            switch (found.kind) {
            case Kind::Self:
                return Standard().get_accValue(SelfId(), value);
            case Kind::Listed:
                return S_FALSE;
            case Kind::Window:
                if (const std::optional<int> percent = OwnProgress(found.window))
                    return NewString(Utf8ToWide(std::to_string(*percent) + "%"), value);
                return AskWindow(found.window, [&](IAccessible& object) { return object.get_accValue(SelfId(), value); });
            }
            return E_INVALIDARG;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* description) noexcept override
    {
        return StandardText(id, description, &IAccessible::get_accDescription);
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) noexcept override
    {
        return Number(id, role, [&](TFormAccessibility&, const Child& found) -> HRESULT {
            switch (found.kind) {
            case Kind::Self:
                return I4(role, ROLE_SYSTEM_DIALOG);
            case Kind::Listed:
                return I4(role, found.item->role);
            case Kind::Window:
                if (OwnProgress(found.window))
                    return I4(role, ROLE_SYSTEM_PROGRESSBAR);
                return AskWindow(found.window, [&](IAccessible& object) { return object.get_accRole(SelfId(), role); });
            }
            return E_INVALIDARG;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) noexcept override
    {
        return Number(id, state, [&](TFormAccessibility&, const Child& found) -> HRESULT {
            switch (found.kind) {
            case Kind::Self:
                return Standard().get_accState(SelfId(), state);
            case Kind::Listed:
                return I4(state, found.item->button ? 0 : STATE_SYSTEM_READONLY);
            case Kind::Window:
                return AskWindow(found.window, [&](IAccessible& object) { return object.get_accState(SelfId(), state); });
            }
            return E_INVALIDARG;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* help) noexcept override
    {
        return StandardText(id, help, &IAccessible::get_accHelp);
    }

    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT id, LONG* topic) noexcept override
    {
        if (!file || !topic)
            return E_POINTER;
        *file = nullptr;
        *topic = 0;
        return ForChild(id, [&](TFormAccessibility&, const Child& found) -> HRESULT {
            switch (found.kind) {
            case Kind::Self:
                return Standard().get_accHelpTopic(file, SelfId(), topic);
            case Kind::Listed:
            case Kind::Window:
                return E_NOTIMPL;
            }
            return E_INVALIDARG;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* shortcut) noexcept override
    {
        return Text(id, shortcut, [&](TFormAccessibility&, const Child& found) -> HRESULT {
            switch (found.kind) {
            case Kind::Self:
                return Standard().get_accKeyboardShortcut(SelfId(), shortcut);
            case Kind::Listed:
                return found.item->shortcut.empty() ? S_FALSE : NewString(found.item->shortcut, shortcut);
            case Kind::Window:
                return AskWindow(found.window,
                                 [&](IAccessible& object) { return object.get_accKeyboardShortcut(SelfId(), shortcut); });
            }
            return E_INVALIDARG;
        });
    }

    // Numbers of ours only: the form itself, or the native child window that
    // holds the focus; none when the focus is elsewhere.
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) noexcept override
    {
        if (!focus)
            return E_POINTER;
        focus->vt = VT_EMPTY;
        return Guarded([&](TFormAccessibility& owner) -> HRESULT {
            const HWND focused = ::GetFocus();
            if (!focused)
                return S_OK;
            if (focused == owner.form_.Handle())
                return I4(focus, CHILDID_SELF);
            if (const std::optional<LONG> child = owner.IdOfWindow(focused))
                return I4(focus, *child);
            return S_OK;
        });
    }

    // Nothing here can be selected.
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) noexcept override
    {
        if (!selection)
            return E_POINTER;
        selection->vt = VT_EMPTY;
        return Guarded([&](TFormAccessibility&) { return S_OK; });
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) noexcept override
    {
        return Text(id, action, [&](TFormAccessibility&, const Child& found) -> HRESULT {
            switch (found.kind) {
            case Kind::Self:
                return Standard().get_accDefaultAction(SelfId(), action);
            case Kind::Listed:
                return found.item->button ? NewString(L"Press", action) : S_FALSE;
            case Kind::Window:
                return AskWindow(found.window,
                                 [&](IAccessible& object) { return object.get_accDefaultAction(SelfId(), action); });
            }
            return E_INVALIDARG;
        });
    }

    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT id) noexcept override
    {
        return ForChild(id, [&](TFormAccessibility&, const Child& found) -> HRESULT {
            switch (found.kind) {
            case Kind::Self:
                return Standard().accSelect(flags, SelfId());
            case Kind::Listed:
                return DISP_E_MEMBERNOTFOUND;
            case Kind::Window:
                return AskWindow(found.window, [&](IAccessible& object) { return object.accSelect(flags, SelfId()); });
            }
            return E_INVALIDARG;
        });
    }

    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT id) noexcept override
    {
        if (!left || !top || !width || !height)
            return E_POINTER;
        *left = *top = *width = *height = 0;
        return ForChild(id, [&](TFormAccessibility& owner, const Child& found) -> HRESULT {
            switch (found.kind) {
            case Kind::Self:
                return Standard().accLocation(left, top, width, height, SelfId());
            case Kind::Listed:
            case Kind::Window: {
                RECT box = owner.BoundsOf(found);
                ::MapWindowPoints(owner.form_.Handle(), nullptr, reinterpret_cast<POINT*>(&box), 2);
                *left = box.left;
                *top = box.top;
                *width = box.right - box.left;
                *height = box.bottom - box.top;
                return S_OK;
            }
            }
            return E_INVALIDARG;
        });
    }

    // The walk a reader takes for "next object" and the like, over the same
    // numbering as the listing. Only the client object's own siblings are
    // the system's to find.
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) noexcept override
    {
        if (!end)
            return E_POINTER;
        end->vt = VT_EMPTY;
        return Guarded([&](TFormAccessibility& owner) -> HRESULT {
            const std::vector<Child> children = owner.Children();
            const auto count = static_cast<LONG>(children.size());
            if (!IsChildId(start) || start.lVal < 0 || start.lVal > count)
                return E_INVALIDARG;
            const LONG from = start.lVal;
            const bool fromSelf = from == CHILDID_SELF;
            LONG to = 0;  // none that way
            switch (direction) {
            case NAVDIR_FIRSTCHILD:
            case NAVDIR_LASTCHILD:
                if (!fromSelf)
                    return E_INVALIDARG;  // the children have none
                if (count > 0)
                    to = direction == NAVDIR_FIRSTCHILD ? 1 : count;
                break;
            case NAVDIR_NEXT:
            case NAVDIR_PREVIOUS:
            case NAVDIR_UP:
            case NAVDIR_DOWN:
            case NAVDIR_LEFT:
            case NAVDIR_RIGHT:
                if (fromSelf)
                    return Standard().accNavigate(direction, start, end);
                if (direction == NAVDIR_NEXT)
                    to = from < count ? from + 1 : 0;
                else if (direction == NAVDIR_PREVIOUS)
                    to = from - 1;
                else
                    to = owner.Beside(children, from, direction);
                break;
            default:
                return E_INVALIDARG;
            }
            if (to == 0)
                return S_FALSE;
            return I4(end, to);
        });
    }

    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* id) noexcept override
    {
        if (!id)
            return E_POINTER;
        id->vt = VT_EMPTY;
        return Guarded([&](TFormAccessibility& owner) -> HRESULT {
            POINT point{x, y};
            const HWND window = owner.form_.Handle();
            RECT client{};
            if (!window || !::ScreenToClient(window, &point) || !::GetClientRect(window, &client) ||
                !::PtInRect(&client, point))
                return Standard().accHitTest(x, y, id);
            if (const HWND child = ::ChildWindowFromPointEx(window, point, CWP_SKIPINVISIBLE); child && child != window) {
                if (const std::optional<LONG> found = owner.IdOfWindow(child))
                    return I4(id, *found);
            }
            const TControl* control = owner.form_.ControlAt(point);
            return I4(id, control ? owner.IdOf(*control) : CHILDID_SELF);
        });
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) noexcept override
    {
        return ForChild(id, [&](TFormAccessibility& owner, const Child& found) -> HRESULT {
            switch (found.kind) {
            case Kind::Self:
                return Standard().accDoDefaultAction(SelfId());
            case Kind::Listed:
                if (!found.item->button)
                    return DISP_E_MEMBERNOTFOUND;
                // Runs later, from the form's message loop: the click and
                // any error box it shows never wait inside the reader's call.
                owner.form_.PostClick(*found.item->button);
                return S_OK;
            case Kind::Window:
                return AskWindow(found.window, [&](IAccessible& object) { return object.accDoDefaultAction(SelfId()); });
            }
            return E_INVALIDARG;
        });
    }

    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) noexcept override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) noexcept override { return E_NOTIMPL; }

private:
    ~AccessibleClient() = default;

    // Every call runs here: nothing may leave a method the system called.
    template <class F>
    HRESULT Guarded(F&& answer) noexcept
    {
        if (!owner_)
            return CO_E_OBJNOTCONNECTED;
        try {
            return answer(*owner_);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

    // The system's object for the client area; an error where there is none.
    IAccessible& Standard() const
    {
        if (!standard_)
            throw Exception("no standard object");
        return *standard_;
    }

    static HRESULT I4(VARIANT* out, LONG value)
    {
        out->vt = VT_I4;
        out->lVal = value;
        return S_OK;
    }

    // A request about the child numbered `id`, answered by what it is.
    template <class F>
    HRESULT ForChild(const VARIANT& id, F&& answer) noexcept
    {
        return Guarded([&](TFormAccessibility& owner) -> HRESULT {
            if (!IsChildId(id))
                return E_INVALIDARG;
            const std::optional<Child> found = owner.ChildById(id.lVal);
            return found ? answer(owner, *found) : E_INVALIDARG;
        });
    }

    // Asks the system's object for a native child window.
    template <class F>
    static HRESULT AskWindow(HWND window, F&& ask)
    {
        const ComRef<IAccessible> object = WindowObject(window);
        return object ? ask(*object) : E_FAIL;
    }

    // A progress bar's value in percent, where the system's object for its
    // window gives no role (Wine's give none) and so this object answers
    // for it; none for any other window.
    static std::optional<int> OwnProgress(HWND window)
    {
        wchar_t className[32] = {};
        ::GetClassNameW(window, className, 32);
        if (std::wstring_view(className) != PROGRESS_CLASSW)
            return std::nullopt;
        if (const ComRef<IAccessible> object = WindowObject(window)) {
            VARIANT role{};
            const bool hasRole = SUCCEEDED(object->get_accRole(SelfId(), &role)) && role.vt != VT_EMPTY;
            // A role may come as a string of the system's, which is ours to free.
            OleAccFunctions().variantClear(&role);
            if (hasRole)
                return std::nullopt;
        }
        const auto low = static_cast<int>(::SendMessageW(window, PBM_GETRANGE, TRUE, 0));
        const auto high = static_cast<int>(::SendMessageW(window, PBM_GETRANGE, FALSE, 0));
        const auto position = static_cast<int>(::SendMessageW(window, PBM_GETPOS, 0, 0));
        // Rounded down: 100% only once the bar is full.
        // In double, exact for any int range, without the library call a
        // 64-bit division makes in 32-bit code.
        return high > low ? static_cast<int>(100.0 * (double(position) - low) / (double(high) - low)) : 0;
    }

    // A text property: the out text starts empty.
    template <class F>
    HRESULT Text(const VARIANT& id, BSTR* out, F&& answer) noexcept
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return ForChild(id, answer);
    }

    // A text that only the system's objects have: none for listed controls.
    HRESULT StandardText(const VARIANT& id, BSTR* out,
                         HRESULT (STDMETHODCALLTYPE IAccessible::*property)(VARIANT, BSTR*)) noexcept
    {
        return Text(id, out, [&](TFormAccessibility&, const Child& found) -> HRESULT {
            switch (found.kind) {
            case Kind::Self:
                return (Standard().*property)(SelfId(), out);
            case Kind::Listed:
                return S_FALSE;
            case Kind::Window:
                return AskWindow(found.window, [&](IAccessible& object) { return (object.*property)(SelfId(), out); });
            }
            return E_INVALIDARG;
        });
    }

    // A property given as a VARIANT: the out value starts empty.
    template <class F>
    HRESULT Number(const VARIANT& id, VARIANT* out, F&& answer) noexcept
    {
        if (!out)
            return E_POINTER;
        out->vt = VT_EMPTY;
        return ForChild(id, answer);
    }

    std::atomic<ULONG> references_ = 1;
    TFormAccessibility* owner_;  // none once the form is gone
    ComRef<IAccessible> standard_;
};

void TFormAccessibility::ClientRelease::operator()(AccessibleClient* client) const noexcept
{
    client->Disconnect();
    client->Release();
}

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

LONG TFormAccessibility::Beside(const std::vector<Child>& children, LONG from, LONG direction) const
{
    const RECT start = BoundsOf(children[static_cast<size_t>(from) - 1]);
    LONG nearest = 0;
    LONG nearestGap = 0;
    for (LONG id = 1; id <= static_cast<LONG>(children.size()); ++id) {
        if (id == from)
            continue;
        const RECT box = BoundsOf(children[static_cast<size_t>(id) - 1]);
        const bool sharesColumns = box.left < start.right && start.left < box.right;
        const bool sharesRows = box.top < start.bottom && start.top < box.bottom;
        LONG gap = -1;
        switch (direction) {
        case NAVDIR_UP:
            gap = sharesColumns ? start.top - box.bottom : -1;
            break;
        case NAVDIR_DOWN:
            gap = sharesColumns ? box.top - start.bottom : -1;
            break;
        case NAVDIR_LEFT:
            gap = sharesRows ? start.left - box.right : -1;
            break;
        case NAVDIR_RIGHT:
            gap = sharesRows ? box.left - start.right : -1;
            break;
        default:
            break;
        }
        if (gap >= 0 && (nearest == 0 || gap < nearestGap)) {
            nearest = id;
            nearestGap = gap;
        }
    }
    return nearest;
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

std::optional<LRESULT> TFormAccessibility::AnswerGetObject(WPARAM wParam, LPARAM lParam) noexcept
{
    if (static_cast<LONG>(lParam) != OBJID_CLIENT || !form_.Handle())
        return std::nullopt;
    try {
        const OleAcc& oleacc = OleAccFunctions();
        if (!Application().InSingleThreadedApartment())
            return std::nullopt;
        if (!client_) {
            IAccessible* created = nullptr;
            if (FAILED(oleacc.createStdAccessibleObject(form_.Handle(), OBJID_CLIENT, __uuidof(IAccessible),
                                                        reinterpret_cast<void**>(&created))))
                created = nullptr;
            // Owned before our object is made, so a failure there releases it.
            ComRef<IAccessible> standard(created);
            client_.reset(new AccessibleClient(*this, std::move(standard)));
        }
        const LRESULT answer = oleacc.lresultFromObject(__uuidof(IAccessible), wParam, client_.get());
        // A failure comes back as a negative HRESULT: the system answers then.
        if (answer < 0)
            return std::nullopt;
        return answer;
    } catch (...) {
        return std::nullopt;
    }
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
