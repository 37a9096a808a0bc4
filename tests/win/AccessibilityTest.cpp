// The window as screen readers read it: the client object's name, its
// children in each view, the close button's action, the events as the view
// changes, the object outliving the form; and the keys that close it.
#include "../../src/components/Application.h"
#include "../../src/foMain/foMain.h"
#include "../../src/system/CodePages.h"
#include "ScreenReaderCalls.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ole2.h>
#include <oleacc.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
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

// A child's own object; none for a simple element, which the parent
// describes.
ComRef<IAccessible> OwnObject(IAccessible& parent, LONG id)
{
    IDispatch* dispatch = nullptr;
    const HRESULT result = parent.get_accChild(ChildId(id), &dispatch);
    if (result != S_OK || !dispatch) {
        EXPECT_EQ(result, S_FALSE) << "child " << id;
        return nullptr;
    }
    IAccessible* object = nullptr;
    dispatch->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&object));
    dispatch->Release();
    EXPECT_NE(object, nullptr) << "child " << id << " has no IAccessible";
    return ComRef<IAccessible>(object);
}

// The children as a reader without an enumerator finds them: by count and
// number, a child window's own object where there is one.
std::vector<Child> Children(IAccessible& parent)
{
    LONG count = 0;
    EXPECT_EQ(parent.get_accChildCount(&count), S_OK);
    std::vector<Child> children;
    for (LONG id = 1; id <= count; ++id) {
        if (const ComRef<IAccessible> own = OwnObject(parent, id))
            children.push_back(DescribeWindow(*own));
        else
            children.push_back(Describe(parent, id));
    }
    return children;
}

// The numbers met walking from the client object's first (or last) child on
// by `step` until the walk says there is no more.
std::vector<LONG> Walk(IAccessible& parent, LONG first, LONG step)
{
    std::vector<LONG> met;
    VARIANT at{};
    HRESULT result = parent.accNavigate(first, ChildId(CHILDID_SELF), &at);
    while (result == S_OK && at.vt == VT_I4 && met.size() < 50) {
        met.push_back(at.lVal);
        result = parent.accNavigate(step, ChildId(at.lVal), &at);
    }
    EXPECT_EQ(result, S_FALSE) << "the walk ends with no element that way";
    EXPECT_EQ(at.vt, VT_EMPTY);
    return met;
}

constexpr LONG kText = ROLE_SYSTEM_STATICTEXT;
const Child kClose{ROLE_SYSTEM_PUSHBUTTON, L"Close", true};
const Child kTitle{kText, L"Quorvel", true};
const Child kSubtitle{kText, L"Tavrin Memories", true};
const Child kBar{kNativeWindow, L"msctls_progress32", true};

// Handles the clicks posted to `window` so far, as the message loop would.
// A quit request comes past any filter: it is put back for QuitPosted.
void DispatchPostedClicks(HWND window)
{
    MSG message;
    while (::PeekMessageW(&message, window, TForm::kPostedClick, TForm::kPostedClick, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        ::DispatchMessageW(&message);
    }
}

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
    // No type information: a count of none, which is no error.
    UINT types = 1;
    EXPECT_EQ(client->GetTypeInfoCount(&types), S_OK);
    EXPECT_EQ(types, 0u);
}

// Each view of the window as a reader lists it: the close button, the texts
// in reading order (never the cross's letter), then the native progress bar,
// each under the number it keeps for the window's life, hidden ones saying
// so. Walking first -> next and last -> previous meets the children that
// show, in the same order.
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
    std::vector<LONG> showing;
    for (LONG id = 1; id <= LONG(view.children.size()); ++id) {
        if (view.children[size_t(id) - 1].visible)
            showing.push_back(id);
    }
    EXPECT_EQ(Walk(*client, NAVDIR_FIRSTCHILD, NAVDIR_NEXT), showing) << view.what;
    std::reverse(showing.begin(), showing.end());
    EXPECT_EQ(Walk(*client, NAVDIR_LASTCHILD, NAVDIR_PREVIOUS), showing) << view.what;
}

const Child kReady{kText, L"Skins and Sound Effects are now ready for use!", true};
const Child kOncePerUser{kText, L"(This file must be run once per user)", true};

Child Hidden(Child child)
{
    child.visible = false;
    return child;
}

INSTANTIATE_TEST_SUITE_P(Views, AccessibleViewTest, testing::Values(
    View{"at the start", "module_pack", [](TForm1&) {},
         {kClose, kTitle, kSubtitle, {kText, L"Extracting sounds and skins", true}, Hidden(kReady),
          {kText, L"0", true}, Hidden(kOncePerUser), kBar}},
    View{"stopped by an error on line five: the in-progress view", "module_broken",
         [](TForm1& form) { EXPECT_ANY_THROW(form.InstallAll()); },
         {kClose, kTitle, kSubtitle, {kText, L"Extracting sounds and skins", true}, Hidden(kReady),
          {kText, L"4", true}, Hidden(kOncePerUser), kBar}},
    View{"after the run", "module_pack", [](TForm1& form) { form.InstallAll(); },
         {kClose, kTitle, kSubtitle, {kText, L"Finished!", true}, kReady, Hidden({kText, L"3", true}),
          kOncePerUser, Hidden(kBar)}}));

// One step of a reader's walk, in the view at the start (1 Close, 2 and 3
// the titles, 4 the status, 6 the counter, 8 the bar; 5 and 7, the finished
// texts, hidden) or after the run (4 "Finished!", 5 and 7 the finished
// texts; 6 the counter and 8 the bar hidden).
struct Step {
    const char* what;
    bool afterRun;
    LONG from;
    LONG direction;
    HRESULT result;
    LONG to;  // none: 0
};

std::ostream& operator<<(std::ostream& out, const Step& step) { return out << step.what; }

class NavigationTest : public AccessibilityTest, public testing::WithParamInterface<Step> {};

TEST_P(NavigationTest, LeadsWhereTheListingSays)
{
    const Step& step = GetParam();
    const FormOverModule form(TestModulePath("module_pack"));
    if (step.afterRun)
        form->InstallAll();
    const ComRef<IAccessible> client = ClientObject(form->Handle());
    ASSERT_TRUE(client);
    VARIANT end{};
    EXPECT_EQ(client->accNavigate(step.direction, ChildId(step.from), &end), step.result);
    if (step.to == 0) {
        EXPECT_EQ(end.vt, VT_EMPTY);
        return;
    }
    ASSERT_EQ(end.vt, VT_I4);
    BSTR name = nullptr;
    client->get_accName(ChildId(end.lVal), &name);
    EXPECT_EQ(end.lVal, step.to) << "met \"" << WideToUtf8(Taken(name)) << "\"";
}

constexpr bool kStart = false;
constexpr bool kAfterRun = true;

INSTANTIATE_TEST_SUITE_P(Steps, NavigationTest, testing::Values(
    Step{"first child: Close", kStart, CHILDID_SELF, NAVDIR_FIRSTCHILD, S_OK, 1},
    Step{"last child: the bar", kStart, CHILDID_SELF, NAVDIR_LASTCHILD, S_OK, 8},
    Step{"next from the status passes over the hidden finished text", kStart, 4, NAVDIR_NEXT, S_OK, 6},
    Step{"next from the counter: the bar", kStart, 6, NAVDIR_NEXT, S_OK, 8},
    Step{"next from the bar: the end", kStart, 8, NAVDIR_NEXT, S_FALSE, 0},
    Step{"previous from the bar: the counter", kStart, 8, NAVDIR_PREVIOUS, S_OK, 6},
    Step{"previous from Close: the end", kStart, 1, NAVDIR_PREVIOUS, S_FALSE, 0},
    Step{"down from Close: the title", kStart, 1, NAVDIR_DOWN, S_OK, 2},
    Step{"up from the title: Close", kStart, 2, NAVDIR_UP, S_OK, 1},
    Step{"up from Close: nothing", kStart, 1, NAVDIR_UP, S_FALSE, 0},
    Step{"down from the status: the bar under it, not the counter aside", kStart, 4, NAVDIR_DOWN, S_OK, 8},
    Step{"right from the bar: the counter", kStart, 8, NAVDIR_RIGHT, S_OK, 6},
    Step{"left from the counter: the bar", kStart, 6, NAVDIR_LEFT, S_OK, 8},
    Step{"down from the bar: nothing", kStart, 8, NAVDIR_DOWN, S_FALSE, 0},
    Step{"a child has no children", kStart, 1, NAVDIR_FIRSTCHILD, E_INVALIDARG, 0},
    Step{"a number past the last", kStart, 9, NAVDIR_NEXT, E_INVALIDARG, 0},
    Step{"a direction that does not exist", kStart, 1, 99, E_INVALIDARG, 0},
    Step{"after the run, last child: the once-per-user text, not the hidden bar", kAfterRun, CHILDID_SELF,
         NAVDIR_LASTCHILD, S_OK, 7},
    Step{"after the run, next from the titles: \"Finished!\"", kAfterRun, 3, NAVDIR_NEXT, S_OK, 4},
    Step{"after the run, next from the finished text passes over the hidden counter", kAfterRun, 5, NAVDIR_NEXT,
         S_OK, 7},
    Step{"after the run, next from the last text: the end", kAfterRun, 7, NAVDIR_NEXT, S_FALSE, 0},
    Step{"after the run, down from \"Finished!\": the finished text", kAfterRun, 4, NAVDIR_DOWN, S_OK, 5},
    Step{"after the run, the hidden bar keeps its number: previous from it, the once-per-user text", kAfterRun,
         8, NAVDIR_PREVIOUS, S_OK, 7},
    Step{"after the run, a number past the last", kAfterRun, 9, NAVDIR_PREVIOUS, E_INVALIDARG, 0}));

// Under Wine the system's object for the bar's window gives no role, so the
// client object reads it: a progress bar, its value in percent.
TEST_F(AccessibilityTest, ProgressBarIsReadWithItsValueInPercent)
{
    const FormOverModule form(TestModulePath("module_pack"));
    const ComRef<IAccessible> client = ClientObject(form->Handle());
    ASSERT_TRUE(client);
    constexpr LONG bar = 8;
    const ComRef<IAccessible> own = OwnObject(*client, bar);
    ASSERT_TRUE(own);
    ASSERT_EQ(DescribeWindow(*own).name, kBar.name);
    VARIANT role{};
    own->get_accRole(ChildId(CHILDID_SELF), &role);
    ASSERT_EQ(role.vt, VT_EMPTY) << "the system's object names the bar itself";
    ASSERT_EQ(client->get_accRole(ChildId(bar), &role), S_OK);
    EXPECT_EQ(role.vt, VT_I4);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_PROGRESSBAR);
    form->ProgressBar1->SetMax(8);
    for (const auto& [position, value] : {std::pair{0, L"0%"}, {2, L"25%"}, {3, L"37%"}, {8, L"100%"}}) {
        form->ProgressBar1->SetPosition(position);
        BSTR text = nullptr;
        EXPECT_EQ(client->get_accValue(ChildId(bar), &text), S_OK);
        EXPECT_EQ(Taken(text), value) << "at " << position << " of 8";
    }
}

TEST_F(AccessibilityTest, FocusIsTheWindowItselfOrNothingAndNothingIsSelected)
{
    FormOverModule form(TestModulePath("module_pack"));
    const ComRef<IAccessible> client = ClientObject(form->Handle());
    ASSERT_TRUE(client);
    VARIANT focus{};
    ASSERT_EQ(client->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_EMPTY) << "a window not shown has no focus";
    form->Show();
    ::SetForegroundWindow(form->Handle());
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == form->Handle(); }, 5s)) << "the window has no keyboard focus";
    ASSERT_EQ(client->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    EXPECT_EQ(focus.lVal, CHILDID_SELF);
    VARIANT selection{};
    EXPECT_EQ(client->get_accSelection(&selection), S_OK);
    EXPECT_EQ(selection.vt, VT_EMPTY);
}

// Our object serves a single-threaded apartment; on a thread that took the
// multithreaded one the window gives the system's answer (0: the system
// makes its own object).
TEST_F(AccessibilityTest, WindowOnAMultithreadedApartmentGivesTheSystemsAnswer)
{
    HRESULT apartment = E_FAIL;
    std::optional<LRESULT> answer;
    std::thread([&] {
        apartment = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        try {
            const FormOverModule form(TestModulePath("module_pack"));
            answer = ::SendMessageW(form->Handle(), WM_GETOBJECT, 0, OBJID_CLIENT);
        } catch (...) {
        }
        ::CoUninitialize();
    }).join();
    ASSERT_EQ(apartment, S_OK);
    ASSERT_TRUE(answer) << "no form on the second thread";
    EXPECT_EQ(*answer, 0);
}

TEST_F(AccessibilityTest, EveryListedChildSitsWhereItIsDrawn)
{
    FormOverModule form(TestModulePath("module_pack"));
    form->Show();
    const ComRef<IAccessible> client = ClientObject(form->Handle());
    ASSERT_TRUE(client);
    // The numbers of the controls that show at the start.
    const std::pair<const TControl*, LONG> listed[] = {
        {form->Label1, 1}, {form->lblQuorvel, 2}, {form->Label2, 3}, {form->lblINfo, 4}, {form->lblCount, 6}};
    for (const auto& [control, id] : listed) {
        RECT expected = control->BoundsRect();
        ::MapWindowPoints(form->Handle(), nullptr, reinterpret_cast<POINT*>(&expected), 2);
        LONG left = 0, top = 0, width = 0, height = 0;
        ASSERT_EQ(client->accLocation(&left, &top, &width, &height, ChildId(id)), S_OK);
        EXPECT_EQ((std::vector<LONG>{left, top, left + width, top + height}),
                  (std::vector<LONG>{expected.left, expected.top, expected.right, expected.bottom}))
            << control->Name();
        // And the point in its middle finds it again.
        VARIANT found{};
        ASSERT_EQ(client->accHitTest(left + width / 2, top + height / 2, &found), S_OK);
        EXPECT_EQ(found.vt, VT_I4);
        EXPECT_EQ(found.lVal, id) << control->Name();
    }
}

TEST_F(AccessibilityTest, PressingClosePostsAClickThatEndsTheProgram)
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
    DispatchPostedClicks(form->Handle());
    EXPECT_FALSE(QuitPosted());
    // The reader's call returns before the click runs: the click comes from
    // the window's messages.
    EXPECT_EQ(client->accDoDefaultAction(ChildId(1)), S_OK);
    EXPECT_FALSE(QuitPosted()) << "the click ran inside the reader's call";
    DispatchPostedClicks(form->Handle());
    EXPECT_TRUE(QuitPosted()) << "no quit request after pressing Close";
}

// The same click posted by another program with a number that names no
// control of the form does nothing.
TEST_F(AccessibilityTest, PostedClickForNoControlIsIgnored)
{
    const FormOverModule form(TestModulePath("module_pack"));
    for (WPARAM index : {WPARAM(1000), ~WPARAM(0)})
        ::PostMessageW(form->Handle(), TForm::kPostedClick, index, 0);
    DispatchPostedClicks(form->Handle());
    EXPECT_FALSE(QuitPosted());
    EXPECT_TRUE(::IsWindow(form->Handle()));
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
// area, each with the child's number and the name it has when the event
// comes (a hidden child keeps both).
struct Heard {
    DWORD event;
    LONG child;
    std::wstring name;
    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& heard)
{
    return out << "{" << std::hex << heard.event << std::dec << ", " << heard.child << ", \""
               << WideToUtf8(heard.name) << "\"}";
}

std::vector<Heard>* g_heard = nullptr;
HWND g_heardWindow = nullptr;

void CALLBACK HearEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (!g_heard || window != g_heardWindow || object != OBJID_CLIENT || child == CHILDID_SELF)
        return;
    Heard heard{event, child, L""};
    IAccessible* source = nullptr;
    VARIANT id{};
    if (SUCCEEDED(::AccessibleObjectFromEvent(window, static_cast<DWORD>(object), static_cast<DWORD>(child), &source,
                                              &id))) {
        BSTR name = nullptr;
        source->get_accName(id, &name);
        heard.name = Taken(name);
        source->Release();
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
        {EVENT_OBJECT_NAMECHANGE, 6, L"1"},
        {EVENT_OBJECT_NAMECHANGE, 6, L"2"},
        {EVENT_OBJECT_NAMECHANGE, 6, L"3"},
        {EVENT_OBJECT_NAMECHANGE, 4, L"Finished!"},
        {EVENT_OBJECT_SHOW, 7, L"(This file must be run once per user)"},
        // The counter, hidden under its own number.
        {EVENT_OBJECT_HIDE, 6, L"3"},
        {EVENT_OBJECT_SHOW, 5, L"Skins and Sound Effects are now ready for use!"},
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
