#include "Accessibility.h"

#include "Application.h"
#include "Form.h"
#include "SystemLibraries.h"
#include "Text.h"

#include <ole2.h>
#include <oleacc.h>

#include <atomic>
#include <new>
#include <stdexcept>

namespace {

// oleacc is not a KnownDLL: it comes from the system folder at run time, as
// does the string allocator, so a program nobody reads pays for neither.
// IIDs come from __uuidof: MinGW's liboleacc.a holds IID_IAccessible as code.
struct OleAcc {
    using LresultFromObjectProc = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
    using CreateStdAccessibleObjectProc = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
    using AccessibleObjectFromWindowProc = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
    using SysAllocStringLenProc = BSTR(WINAPI*)(const OLECHAR*, UINT);

    LresultFromObjectProc lresultFromObject;
    CreateStdAccessibleObjectProc createStdAccessibleObject;
    AccessibleObjectFromWindowProc accessibleObjectFromWindow;
    SysAllocStringLenProc sysAllocStringLen;
};

const OleAcc& OleAccFunctions()
{
    static const OleAcc functions = [] {
        const HMODULE oleacc = LoadSystemLibrary(L"oleacc.dll");
        const HMODULE oleaut = LoadSystemLibrary(L"oleaut32.dll");
        return OleAcc{
            SystemProcedure<OleAcc::LresultFromObjectProc>(oleacc, "LresultFromObject"),
            SystemProcedure<OleAcc::CreateStdAccessibleObjectProc>(oleacc, "CreateStdAccessibleObject"),
            SystemProcedure<OleAcc::AccessibleObjectFromWindowProc>(oleacc, "AccessibleObjectFromWindow"),
            SystemProcedure<OleAcc::SysAllocStringLenProc>(oleaut, "SysAllocStringLen"),
        };
    }();
    return functions;
}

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
// object answers.
class AccessibleClient final : public IAccessible {
public:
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

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) noexcept override
    {
        if (count)
            *count = 0;
        return E_NOTIMPL;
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
            *count = static_cast<LONG>(owner.Shown().size() + owner.ChildWindows().size());
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) noexcept override
    {
        if (!child)
            return E_POINTER;
        *child = nullptr;
        return Guarded([&](TFormAccessibility& owner) -> HRESULT {
            const std::optional<TFormAccessibility::Child> found = ChildOf(owner, id);
            if (!found || (!found->item && !found->window))
                return E_INVALIDARG;
            if (found->item)
                return S_FALSE;  // a simple element: asked through this object
            return OleAccFunctions().accessibleObjectFromWindow(
                found->window, static_cast<DWORD>(OBJID_WINDOW), __uuidof(IDispatch), reinterpret_cast<void**>(child));
        });
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) noexcept override
    {
        return Text(id, name, [&](TFormAccessibility& owner, const TFormAccessibility::Item* item) -> HRESULT {
            if (item)
                return NewString(item->name(), name);
            return owner.Name ? NewString(owner.Name(), name) : Standard().get_accName(SelfId(), name);
        }, &IAccessible::get_accName);
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) noexcept override
    {
        return StandardText(id, value, &IAccessible::get_accValue);
    }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* description) noexcept override
    {
        return StandardText(id, description, &IAccessible::get_accDescription);
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) noexcept override
    {
        return Number(id, role, [&](TFormAccessibility&, const TFormAccessibility::Item* item) -> HRESULT {
            role->vt = VT_I4;
            role->lVal = item ? item->role : ROLE_SYSTEM_DIALOG;
            return S_OK;
        }, &IAccessible::get_accRole);
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) noexcept override
    {
        return Number(id, state, [&](TFormAccessibility&, const TFormAccessibility::Item* item) -> HRESULT {
            if (!item)
                return Standard().get_accState(SelfId(), state);
            state->vt = VT_I4;
            state->lVal = item->button ? 0 : STATE_SYSTEM_READONLY;
            return S_OK;
        }, &IAccessible::get_accState);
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
        return Guarded([&](TFormAccessibility&) -> HRESULT {
            if (!IsChildId(id) || id.lVal != CHILDID_SELF)
                return E_NOTIMPL;
            return Standard().get_accHelpTopic(file, SelfId(), topic);
        });
    }

    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* shortcut) noexcept override
    {
        return Text(id, shortcut, [&](TFormAccessibility&, const TFormAccessibility::Item* item) -> HRESULT {
            if (!item)
                return Standard().get_accKeyboardShortcut(SelfId(), shortcut);
            return item->shortcut.empty() ? S_FALSE : NewString(item->shortcut, shortcut);
        }, &IAccessible::get_accKeyboardShortcut);
    }

    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) noexcept override
    {
        if (!focus)
            return E_POINTER;
        focus->vt = VT_EMPTY;
        return Guarded([&](TFormAccessibility&) { return Standard().get_accFocus(focus); });
    }

    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) noexcept override
    {
        if (!selection)
            return E_POINTER;
        selection->vt = VT_EMPTY;
        return Guarded([&](TFormAccessibility&) { return Standard().get_accSelection(selection); });
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) noexcept override
    {
        return Text(id, action, [&](TFormAccessibility&, const TFormAccessibility::Item* item) -> HRESULT {
            if (!item)
                return Standard().get_accDefaultAction(SelfId(), action);
            return item->button ? NewString(L"Press", action) : S_FALSE;
        }, &IAccessible::get_accDefaultAction);
    }

    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT id) noexcept override
    {
        return ForChild(
            id,
            [&](TFormAccessibility&, const TFormAccessibility::Item* item) -> HRESULT {
                return item ? DISP_E_MEMBERNOTFOUND : Standard().accSelect(flags, SelfId());
            },
            [&](IAccessible& child) { return child.accSelect(flags, SelfId()); });
    }

    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT id) noexcept override
    {
        if (!left || !top || !width || !height)
            return E_POINTER;
        *left = *top = *width = *height = 0;
        return ForChild(
            id,
            [&](TFormAccessibility& owner, const TFormAccessibility::Item* item) -> HRESULT {
                if (!item)
                    return Standard().accLocation(left, top, width, height, SelfId());
                // Form pixels are the client area's: mapped to the screen.
                RECT box = item->control->BoundsRect();
                ::MapWindowPoints(owner.form_.Handle(), nullptr, reinterpret_cast<POINT*>(&box), 2);
                *left = box.left;
                *top = box.top;
                *width = box.right - box.left;
                *height = box.bottom - box.top;
                return S_OK;
            },
            [&](IAccessible& child) { return child.accLocation(left, top, width, height, SelfId()); });
    }

    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) noexcept override
    {
        if (!end)
            return E_POINTER;
        end->vt = VT_EMPTY;
        return Guarded([&](TFormAccessibility&) { return Standard().accNavigate(direction, start, end); });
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
            // A native child window is the system's to name.
            if (const HWND child = ::ChildWindowFromPointEx(window, point, CWP_SKIPINVISIBLE); child && child != window)
                return Standard().accHitTest(x, y, id);
            id->vt = VT_I4;
            id->lVal = CHILDID_SELF;
            if (const TControl* control = owner.form_.ControlAt(point))
                id->lVal = owner.IdOf(*control);
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) noexcept override
    {
        return ForChild(
            id,
            [&](TFormAccessibility&, const TFormAccessibility::Item* item) -> HRESULT {
                if (!item)
                    return Standard().accDoDefaultAction(SelfId());
                TGraphicControl* button = item->button;
                if (!button)
                    return DISP_E_MEMBERNOTFOUND;
                // What a click runs; its errors go to the standard error box.
                if (button->OnClick)
                    Application().Dispatch([button] { button->OnClick(button); });
                return S_OK;
            },
            [&](IAccessible& child) { return child.accDoDefaultAction(SelfId()); });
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
            throw std::runtime_error("no standard object");
        return *standard_;
    }

    static std::optional<TFormAccessibility::Child> ChildOf(const TFormAccessibility& owner, const VARIANT& id)
    {
        if (!IsChildId(id))
            return std::nullopt;
        return owner.ChildById(id.lVal);
    }

    // A request about child `id`: `ours` answers for the client (no item)
    // and the listed controls, `theirs` is asked of the system's object for
    // a native child window.
    template <class Ours, class Theirs>
    HRESULT ForChild(const VARIANT& id, Ours&& ours, Theirs&& theirs) noexcept
    {
        return Guarded([&](TFormAccessibility& owner) -> HRESULT {
            const std::optional<TFormAccessibility::Child> found = ChildOf(owner, id);
            if (!found)
                return E_INVALIDARG;
            if (!found->window)
                return ours(owner, found->item);
            const ComRef<IAccessible> child = WindowObject(found->window);
            return child ? theirs(*child) : E_FAIL;
        });
    }

    // A text property, the same property of the system's object for a
    // native child window.
    template <class F>
    HRESULT Text(const VARIANT& id, BSTR* out, F&& answer,
                 HRESULT (STDMETHODCALLTYPE IAccessible::*property)(VARIANT, BSTR*)) noexcept
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return ForChild(id, answer, [&](IAccessible& child) { return (child.*property)(SelfId(), out); });
    }

    // A text that only the system's object has: none for the listed controls.
    HRESULT StandardText(const VARIANT& id, BSTR* out,
                         HRESULT (STDMETHODCALLTYPE IAccessible::*property)(VARIANT, BSTR*)) noexcept
    {
        return Text(id, out, [&](TFormAccessibility&, const TFormAccessibility::Item* item) -> HRESULT {
            return item ? S_FALSE : (Standard().*property)(SelfId(), out);
        }, property);
    }

    // The same for a property given as a VARIANT.
    template <class F>
    HRESULT Number(const VARIANT& id, VARIANT* out, F&& answer,
                   HRESULT (STDMETHODCALLTYPE IAccessible::*property)(VARIANT, VARIANT*)) noexcept
    {
        if (!out)
            return E_POINTER;
        out->vt = VT_EMPTY;
        return ForChild(id, answer, [&](IAccessible& child) { return (child.*property)(SelfId(), out); });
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

TFormAccessibility::Apartment::Apartment()
    : owned_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
{
}

TFormAccessibility::Apartment::~Apartment()
{
    if (owned_)
        ::CoUninitialize();
}

TFormAccessibility::TFormAccessibility(TForm& form) : form_(form) {}

TFormAccessibility::~TFormAccessibility()
{
    // Cut off before the apartment goes.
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

std::vector<const TFormAccessibility::Item*> TFormAccessibility::Shown() const
{
    std::vector<const Item*> shown;
    for (const Item& item : items_) {
        if (item.control->Visible())
            shown.push_back(&item);
    }
    return shown;
}

std::vector<HWND> TFormAccessibility::ChildWindows() const
{
    std::vector<HWND> windows;
    if (const HWND window = form_.Handle()) {
        for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            windows.push_back(child);
    }
    return windows;
}

std::optional<TFormAccessibility::Child> TFormAccessibility::ChildById(LONG id) const
{
    if (id == CHILDID_SELF)
        return Child{};
    if (id < 0)
        return std::nullopt;
    const auto index = static_cast<size_t>(id) - 1;
    const std::vector<const Item*> shown = Shown();
    if (index < shown.size())
        return Child{shown[index], nullptr};
    const std::vector<HWND> windows = ChildWindows();
    if (index - shown.size() < windows.size())
        return Child{nullptr, windows[index - shown.size()]};
    return std::nullopt;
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

std::optional<LRESULT> TFormAccessibility::AnswerGetObject(WPARAM wParam, LPARAM lParam) noexcept
{
    if (static_cast<LONG>(lParam) != OBJID_CLIENT || !form_.Handle())
        return std::nullopt;
    try {
        const OleAcc& oleacc = OleAccFunctions();
        if (!apartment_)
            apartment_.emplace();
        if (!client_) {
            IAccessible* standard = nullptr;
            if (FAILED(oleacc.createStdAccessibleObject(form_.Handle(), OBJID_CLIENT, __uuidof(IAccessible),
                                                        reinterpret_cast<void**>(&standard))))
                standard = nullptr;
            client_.reset(new AccessibleClient(*this, ComRef<IAccessible>(standard)));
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
