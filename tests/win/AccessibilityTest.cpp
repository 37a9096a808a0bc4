// The window as screen readers read it: the client object's name, its
// children in each view, the close button's action, the events as the view
// changes, the object outliving the form; and the keys that close it.
#include "../../src/components/Application.h"
#include "../../src/components/Text.h"
#include "../../src/foMain/foMain.h"
#include "ScreenReaderCalls.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ole2.h>
#include <oleacc.h>

#include <functional>
#include <optional>
#include <ostream>
#include <vector>

using namespace std::chrono_literals;

namespace {

// COM for the test's thread, as a screen reader's process has it.
class ComThread {
public:
    ComThread() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComThread() { ::CoUninitialize(); }
    ComThread(const ComThread&) = delete;
    ComThread& operator=(const ComThread&) = delete;
};

// __uuidof, not IID_IAccessible: MinGW's liboleacc.a holds that one as code.
ComRef<IAccessible> ClientObject(HWND window)
{
    IAccessible* object = nullptr;
    const HRESULT result = ::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                                        __uuidof(IAccessible), reinterpret_cast<void**>(&object));
    EXPECT_EQ(result, S_OK);
    return ComRef<IAccessible>(SUCCEEDED(result) ? object : nullptr);
}

struct Child {
    LONG role;
    std::wstring name;
    bool visible;
    bool operator==(const Child&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Child& child)
{
    return out << "{role " << child.role << ", \"" << WideToUtf8(child.name) << "\", "
               << (child.visible ? "visible" : "hidden") << "}";
}

Child Describe(IAccessible& object, LONG id)
{
    Child child{};
    VARIANT role{};
    if (SUCCEEDED(object.get_accRole(ChildId(id), &role)) && role.vt == VT_I4)
        child.role = role.lVal;
    BSTR name = nullptr;
    object.get_accName(ChildId(id), &name);
    child.name = Taken(name);
    VARIANT state{};
    child.visible = SUCCEEDED(object.get_accState(ChildId(id), &state)) && state.vt == VT_I4 &&
                    !(state.lVal & STATE_SYSTEM_INVISIBLE);
    return child;
}

// A native child window's own object is the system's, listed here by its
// window's class and visibility: Wine's window objects give no role or state.
constexpr LONG kNativeWindow = -1;

Child DescribeWindow(IAccessible& object)
{
    HWND window = nullptr;
    wchar_t name[64] = {};
    if (FAILED(::WindowFromAccessibleObject(&object, &window)) || !window)
        return Child{kNativeWindow, L"(no window)", false};
    ::GetClassNameW(window, name, 64);
    return Child{kNativeWindow, name, ::IsWindowVisible(window) != FALSE};
}

// The children as a reader without an enumerator finds them: by count and
// number, a child window's own object where there is one.
std::vector<Child> Children(IAccessible& parent)
{
    LONG count = 0;
    EXPECT_EQ(parent.get_accChildCount(&count), S_OK);
    std::vector<Child> children;
    for (LONG id = 1; id <= count; ++id) {
        IDispatch* dispatch = nullptr;
        const HRESULT result = parent.get_accChild(ChildId(id), &dispatch);
        if (result == S_OK && dispatch) {
            IAccessible* object = nullptr;
            dispatch->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&object));
            dispatch->Release();
            const ComRef<IAccessible> own(object);
            children.push_back(own ? DescribeWindow(*own) : Child{0, L"(no IAccessible)", false});
        } else {
            EXPECT_EQ(result, S_FALSE) << "child " << id;
            children.push_back(Describe(parent, id));
        }
    }
    return children;
}

constexpr LONG kText = ROLE_SYSTEM_STATICTEXT;
const Child kClose{ROLE_SYSTEM_PUSHBUTTON, L"Close", true};
const Child kTitle{kText, L"Quorvel", true};
const Child kSubtitle{kText, L"Tavrin Memories", true};
const Child kBar{kNativeWindow, L"msctls_progress32", true};
const Child kHiddenBar{kNativeWindow, L"msctls_progress32", false};

bool QuitPosted()
{
    MSG quit;
    return ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

}  // namespace

class AccessibilityTest : public testing::Test {
protected:
    void SetUp() override { RemoveTree(AppDataFolder() + L"\\Quorvel"); }
    void TearDown() override
    {
        QuitPosted();
        RemoveTree(AppDataFolder() + L"\\Quorvel");
    }
    ComThread com;
};

TEST_F(AccessibilityTest, WindowIsADialogNamedByItsTwoTitleRows)
{
    const FormOverModule form(TestModulePath("module_pack"));
    const ComRef<IAccessible> client = ClientObject(form->Handle());
    ASSERT_TRUE(client);
    const Child self = Describe(*client, CHILDID_SELF);
    EXPECT_EQ(self.name, L"Quorvel Tavrin Memories");
    EXPECT_EQ(self.role, ROLE_SYSTEM_DIALOG);
}

// Each view of the window as a reader lists it: the close button, the
// visible texts in reading order (never a hidden label, never the cross's
// letter), then the native progress bar, hidden or not.
struct View {
    const char* what;
    const char* module;
    std::function<void(TForm1&)> reach;
    std::vector<Child> children;
};

class AccessibleViewTest : public AccessibilityTest, public testing::WithParamInterface<View> {};

TEST_P(AccessibleViewTest, ListsTheVisibleTextsTheCloseButtonAndTheBar)
{
    const View& view = GetParam();
    const FormOverModule form(TestModulePath(view.module));
    // Shown as a person sees it, but not activated: activation would start
    // the run's timer again.
    ::ShowWindow(form->Handle(), SW_SHOWNOACTIVATE);
    view.reach(*form);
    const ComRef<IAccessible> client = ClientObject(form->Handle());
    ASSERT_TRUE(client);
    EXPECT_EQ(Children(*client), view.children) << view.what;
}

INSTANTIATE_TEST_SUITE_P(Views, AccessibleViewTest, testing::Values(
    View{"at the start", "module_pack", [](TForm1&) {},
         {kClose, kTitle, kSubtitle, {kText, L"Extracting sounds and skins", true}, {kText, L"0", true}, kBar}},
    View{"stopped by an error on line five: the in-progress view", "module_broken",
         [](TForm1& form) { EXPECT_ANY_THROW(form.InstallAll()); },
         {kClose, kTitle, kSubtitle, {kText, L"Extracting sounds and skins", true}, {kText, L"4", true}, kBar}},
    View{"after the run", "module_pack", [](TForm1& form) { form.InstallAll(); },
         {kClose, kTitle, kSubtitle, {kText, L"Finished!", true},
          {kText, L"Skins and Sound Effects are now ready for use!", true},
          {kText, L"(This file must be run once per user)", true}, kHiddenBar}}));

TEST_F(AccessibilityTest, EveryListedChildSitsWhereItIsDrawn)
{
    FormOverModule form(TestModulePath("module_pack"));
    form->Show();
    const ComRef<IAccessible> client = ClientObject(form->Handle());
    ASSERT_TRUE(client);
    const TControl* listed[] = {form->Label1, form->lblQuorvel, form->Label2, form->lblINfo, form->lblCount};
    for (LONG id = 1; id <= LONG(std::size(listed)); ++id) {
        RECT expected = listed[id - 1]->BoundsRect();
        ::MapWindowPoints(form->Handle(), nullptr, reinterpret_cast<POINT*>(&expected), 2);
        LONG left = 0, top = 0, width = 0, height = 0;
        ASSERT_EQ(client->accLocation(&left, &top, &width, &height, ChildId(id)), S_OK);
        EXPECT_EQ((std::vector<LONG>{left, top, left + width, top + height}),
                  (std::vector<LONG>{expected.left, expected.top, expected.right, expected.bottom}))
            << listed[id - 1]->Name();
        // And the point in its middle finds it again.
        VARIANT found{};
        ASSERT_EQ(client->accHitTest(left + width / 2, top + height / 2, &found), S_OK);
        EXPECT_EQ(found.vt, VT_I4);
        EXPECT_EQ(found.lVal, id) << listed[id - 1]->Name();
    }
}

TEST_F(AccessibilityTest, PressingCloseEndsTheProgramAsAClickDoes)
{
    const FormOverModule form(TestModulePath("module_pack"));
    const ComRef<IAccessible> client = ClientObject(form->Handle());
    ASSERT_TRUE(client);
    ASSERT_EQ(Describe(*client, 1), kClose);
    BSTR action = nullptr;
    ASSERT_EQ(client->get_accDefaultAction(ChildId(1), &action), S_OK);
    EXPECT_EQ(Taken(action), L"Press");
    ASSERT_FALSE(QuitPosted());
    // A text has no action, and asking for one ends nothing.
    EXPECT_NE(client->accDoDefaultAction(ChildId(2)), S_OK);
    EXPECT_FALSE(QuitPosted());
    EXPECT_EQ(client->accDoDefaultAction(ChildId(1)), S_OK);
    EXPECT_TRUE(QuitPosted()) << "no quit request after pressing Close";
}

struct Interface {
    const char* name;
    IID iid;
    bool offered;
};

class AccessibleInterfaceTest : public AccessibilityTest, public testing::WithParamInterface<Interface> {};

// A reader takes whatever the object says it is: an interface answered but
// not implemented would be called through the wrong table.
TEST_P(AccessibleInterfaceTest, AnswersOnlyItsOwnInterfaces)
{
    const FormOverModule form(TestModulePath("module_pack"));
    const ComRef<IAccessible> client = ClientObject(form->Handle());
    ASSERT_TRUE(client);
    IUnknown* answer = nullptr;
    const HRESULT result = client->QueryInterface(GetParam().iid, reinterpret_cast<void**>(&answer));
    const ComRef<IUnknown> held(answer);
    EXPECT_EQ(result, GetParam().offered ? S_OK : E_NOINTERFACE) << GetParam().name;
    EXPECT_EQ(answer != nullptr, GetParam().offered) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Interfaces, AccessibleInterfaceTest, testing::Values(
    Interface{"IUnknown", __uuidof(IUnknown), true},
    Interface{"IDispatch", __uuidof(IDispatch), true},
    Interface{"IAccessible", __uuidof(IAccessible), true},
    Interface{"IEnumVARIANT", __uuidof(IEnumVARIANT), false},
    Interface{"IOleWindow", __uuidof(IOleWindow), false},
    Interface{"IServiceProvider", __uuidof(IServiceProvider), false}));

TEST_F(AccessibilityTest, ObjectKeptAfterTheFormIsGoneAnswersNotConnected)
{
    ComRef<IAccessible> client;
    {
        const FormOverModule form(TestModulePath("module_pack"));
        client = ClientObject(form->Handle());
        ASSERT_TRUE(client);
    }
    LONG count = -1;
    EXPECT_EQ(client->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(count, 0);
    BSTR name = nullptr;
    EXPECT_EQ(client->get_accName(ChildId(CHILDID_SELF), &name), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(client->accDoDefaultAction(ChildId(1)), CO_E_OBJNOTCONNECTED);
    EXPECT_FALSE(QuitPosted());
}

namespace {

// What a reader hears as the window changes: the events of the form's client
// area, each with the name the child has when the event comes.
struct Heard {
    DWORD event;
    std::wstring name;  // empty for a child that went
    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& heard)
{
    return out << "{" << std::hex << heard.event << std::dec << ", \"" << WideToUtf8(heard.name) << "\"}";
}

std::vector<Heard>* g_heard = nullptr;
HWND g_heardWindow = nullptr;

void CALLBACK HearEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (!g_heard || window != g_heardWindow || object != OBJID_CLIENT || child == CHILDID_SELF)
        return;
    Heard heard{event, L""};
    if (event != EVENT_OBJECT_HIDE) {
        IAccessible* source = nullptr;
        VARIANT id{};
        if (SUCCEEDED(::AccessibleObjectFromEvent(window, static_cast<DWORD>(object), static_cast<DWORD>(child),
                                                  &source, &id))) {
            BSTR name = nullptr;
            source->get_accName(id, &name);
            heard.name = Taken(name);
            source->Release();
        }
    }
    g_heard->push_back(heard);
}

class EventHook {
public:
    EventHook(HWND window, std::vector<Heard>& heard)
    {
        g_heard = &heard;
        g_heardWindow = window;
        // In context: heard inside the change, while the name is the new one.
        hook_ = ::SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_NAMECHANGE, ::GetModuleHandleW(nullptr),
                                  &HearEvent, ::GetCurrentProcessId(), ::GetCurrentThreadId(),
                                  WINEVENT_INCONTEXT);
    }
    ~EventHook()
    {
        if (hook_)
            ::UnhookWinEvent(hook_);
        g_heard = nullptr;
    }
    EventHook(const EventHook&) = delete;
    EventHook& operator=(const EventHook&) = delete;
    explicit operator bool() const { return hook_ != nullptr; }

private:
    HWINEVENTHOOK hook_;
};

}  // namespace

TEST_F(AccessibilityTest, ReaderHearsTheCounterMoveAndTheViewChange)
{
    FormOverModule form(TestModulePath("module_pack"));
    std::vector<Heard> heard;
    const EventHook hook(form->Handle(), heard);
    ASSERT_TRUE(hook) << "no event hook: " << ::GetLastError();
    form->InstallAll();
    const std::vector<Heard> expected = {
        {EVENT_OBJECT_NAMECHANGE, L"1"},
        {EVENT_OBJECT_NAMECHANGE, L"2"},
        {EVENT_OBJECT_NAMECHANGE, L"3"},
        {EVENT_OBJECT_NAMECHANGE, L"Finished!"},
        {EVENT_OBJECT_SHOW, L"(This file must be run once per user)"},
        {EVENT_OBJECT_HIDE, L""},
        {EVENT_OBJECT_SHOW, L"Skins and Sound Effects are now ready for use!"},
    };
    EXPECT_EQ(heard, expected);
}

// The window takes the keyboard when it is active, and the close keys close
// it as the system's close command does (a form that is not the main window
// hides; the main window's close ends the program).
struct CloseKeys {
    const char* what;
    std::vector<WORD> keys;  // pressed in order, released in reverse
};

class CloseKeyTest : public AccessibilityTest, public testing::WithParamInterface<CloseKeys> {};

TEST_P(CloseKeyTest, ClosesTheActiveWindow)
{
    FormOverModule form(TestModulePath("module_pack"));
    form->Show();
    ::SetForegroundWindow(form->Handle());
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == form->Handle(); }, 5s)) << "the window has no keyboard focus";
    std::vector<INPUT> inputs;
    for (WORD key : GetParam().keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        inputs.push_back(input);
    }
    for (auto key = GetParam().keys.rbegin(); key != GetParam().keys.rend(); ++key) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = *key;
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    ASSERT_EQ(::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindowVisible(form->Handle()); }, 5s)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Keys, CloseKeyTest, testing::Values(
    CloseKeys{"Escape", {VK_ESCAPE}},
    CloseKeys{"Alt+F4", {VK_MENU, VK_F4}}));

TEST_F(AccessibilityTest, OnlyEscapeOfThePlainKeysCloses)
{
    FormOverModule form(TestModulePath("module_pack"));
    form->Show();
    // The close runs inside the key's handling: nothing to wait for.
    for (WORD key : {WORD(VK_RETURN), WORD(VK_SPACE), WORD(VK_F4), WORD('R')}) {
        ::SendMessageW(form->Handle(), WM_KEYDOWN, key, 0);
        ::SendMessageW(form->Handle(), WM_KEYUP, key, 0);
        EXPECT_TRUE(::IsWindowVisible(form->Handle())) << "closed by key " << key;
    }
    ::SendMessageW(form->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(::IsWindowVisible(form->Handle()));
}
