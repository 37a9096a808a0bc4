// The COM object screen readers talk to for a form's client area, and its
// hand-over in answer to WM_GETOBJECT. What it lists and how a reader walks
// it is the form's (AccessibleChildren.cpp).
#include "Accessibility.h"

#include "../rules/WindowTexts.h"
#include "../system/CodePages.h"
#include "../system/SystemLibraries.h"
#include "Application.h"
#include "Form.h"
#include "ProgressBar.h"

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
            if (found.kind == Kind::Listed)
                return NewString(found.item->name(), name);
            if (found.kind == Kind::Self && owner.Name)
                return NewString(owner.Name(), name);
            return System(found, [&](IAccessible& object) { return object.get_accName(SelfId(), name); });
        });
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) noexcept override
    {
        return Text(id, value, [&](TFormAccessibility& owner, const Child& found) -> HRESULT {
            if (found.kind == Kind::Listed)
                return S_FALSE;
            if (const TProgressBar* bar = OwnProgressBar(owner, found))
                return NewString(Utf8ToWide(rules::PercentText(bar->Percent())), value);
            return System(found, [&](IAccessible& object) { return object.get_accValue(SelfId(), value); });
        });
    }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* description) noexcept override
    {
        return StandardText(id, description, &IAccessible::get_accDescription);
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) noexcept override
    {
        return Number(id, role, [&](TFormAccessibility& owner, const Child& found) -> HRESULT {
            if (found.kind == Kind::Self)
                return I4(role, ROLE_SYSTEM_DIALOG);
            if (found.kind == Kind::Listed)
                return I4(role, found.item->role);
            if (OwnProgressBar(owner, found))
                return I4(role, ROLE_SYSTEM_PROGRESSBAR);
            return System(found, [&](IAccessible& object) { return object.get_accRole(SelfId(), role); });
        });
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) noexcept override
    {
        return Number(id, state, [&](TFormAccessibility&, const Child& found) -> HRESULT {
            if (found.kind == Kind::Listed)
                return I4(state, (found.item->button ? 0 : STATE_SYSTEM_READONLY) |
                                     (TFormAccessibility::Shows(found) ? 0 : STATE_SYSTEM_INVISIBLE));
            return System(found, [&](IAccessible& object) { return object.get_accState(SelfId(), state); });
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
            if (found.kind != Kind::Self)
                return E_NOTIMPL;
            return Standard().get_accHelpTopic(file, SelfId(), topic);
        });
    }

    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* shortcut) noexcept override
    {
        return Text(id, shortcut, [&](TFormAccessibility&, const Child& found) -> HRESULT {
            if (found.kind == Kind::Listed)
                return found.item->shortcut.empty() ? S_FALSE : NewString(found.item->shortcut, shortcut);
            return System(found, [&](IAccessible& object) { return object.get_accKeyboardShortcut(SelfId(), shortcut); });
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
            if (found.kind == Kind::Listed)
                return found.item->button ? NewString(std::wstring(rules::kPressActionName), action) : S_FALSE;
            return System(found, [&](IAccessible& object) { return object.get_accDefaultAction(SelfId(), action); });
        });
    }

    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT id) noexcept override
    {
        return ForChild(id, [&](TFormAccessibility&, const Child& found) -> HRESULT {
            if (found.kind == Kind::Listed)
                return DISP_E_MEMBERNOTFOUND;
            return System(found, [&](IAccessible& object) { return object.accSelect(flags, SelfId()); });
        });
    }

    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT id) noexcept override
    {
        if (!left || !top || !width || !height)
            return E_POINTER;
        *left = *top = *width = *height = 0;
        return ForChild(id, [&](TFormAccessibility& owner, const Child& found) -> HRESULT {
            if (found.kind == Kind::Self)
                return Standard().accLocation(left, top, width, height, SelfId());
            RECT box = owner.BoundsOf(found);
            ::MapWindowPoints(owner.form_.Handle(), nullptr, reinterpret_cast<POINT*>(&box), 2);
            *left = box.left;
            *top = box.top;
            *width = box.right - box.left;
            *height = box.bottom - box.top;
            return S_OK;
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
            if (!IsChildId(start))
                return E_INVALIDARG;
            const TFormAccessibility::Step step = owner.Walk(start.lVal, direction);
            switch (step.kind) {
            case TFormAccessibility::Step::Kind::Invalid:
                break;
            case TFormAccessibility::Step::Kind::System:
                return Standard().accNavigate(direction, start, end);
            case TFormAccessibility::Step::Kind::None:
                return S_FALSE;
            case TFormAccessibility::Step::Kind::To:
                return I4(end, step.to);
            }
            return E_INVALIDARG;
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
            if (found.kind != Kind::Listed)
                return System(found, [&](IAccessible& object) { return object.accDoDefaultAction(SelfId()); });
            if (!found.item->button)
                return DISP_E_MEMBERNOTFOUND;
            // Runs later, from the form's message loop: the click and any
            // error box it shows never wait inside the reader's call.
            owner.form_.PostClick(*found.item->button);
            return S_OK;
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

    // What the system's objects answer: the standard object for the client
    // object itself, the window's own object for a native child window.
    template <class F>
    HRESULT System(const Child& found, F&& ask)
    {
        switch (found.kind) {
        case Kind::Self:
            return ask(Standard());
        case Kind::Window:
            return AskWindow(found.window, ask);
        case Kind::Listed:
            break;
        }
        return E_INVALIDARG;
    }

    // The form's progress bar, where the system's object for its window gives
    // no role (Wine's give none) and so this object answers for it; none for
    // any other child.
    static const TProgressBar* OwnProgressBar(const TFormAccessibility& owner, const Child& found)
    {
        const TProgressBar* bar = found.kind == Kind::Window ? owner.ProgressBarOf(found.window) : nullptr;
        if (!bar)
            return nullptr;
        if (const ComRef<IAccessible> object = WindowObject(found.window)) {
            VARIANT role{};
            const bool hasRole = SUCCEEDED(object->get_accRole(SelfId(), &role)) && role.vt != VT_EMPTY;
            // A role may come as a string of the system's, which is ours to free.
            OleAccFunctions().variantClear(&role);
            if (hasRole)
                return nullptr;
        }
        return bar;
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
            if (found.kind == Kind::Listed)
                return S_FALSE;
            return System(found, [&](IAccessible& object) { return (object.*property)(SelfId(), out); });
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
