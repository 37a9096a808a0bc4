// The one window procedure of the program's windows (WindowClass.h): what
// reaches the object a window belongs to, and that nothing does once they
// have parted.
#include "../../src/components/Application.h"
#include "../../src/components/WindowClass.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr wchar_t kClassName[] = L"QvWindowObjectTest";
constexpr UINT kAsk = WM_APP + 11;
constexpr LRESULT kAnswer = 4711;

// A message that reached the object, and the window the object held then.
struct Handled {
    UINT message;
    HWND held;
};

// Logs what reaches it into a log that outlives it, and answers kAsk.
class LoggingObject : public TWindowObject {
public:
    LoggingObject(std::vector<Handled>& log, DWORD style) : log_(log)
    {
        CreateObjectWindow(kClassName, L"logging", style, {0, 0, 120, 80}, nullptr, "QvWindowObjectTest");
    }
    HWND Handle() const { return window_.get(); }
    using TWindowObject::DetachWindow;

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        log_.push_back({message, window_.get()});
        return message == kAsk ? kAnswer : ::DefWindowProcW(window_.get(), message, wParam, lParam);
    }

    std::vector<Handled>& log_;
};

// A message the system sent a window of the test's class, and the object
// the window was linked to then (WindowClass.h), before the procedure ran.
struct Sent {
    UINT message;
    LONG_PTR link;
};
std::vector<Sent> sentToTestClass;

LRESULT CALLBACK RecordSent(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        wchar_t name[64] = {};
        if (::GetClassNameW(sent->hwnd, name, 64) && std::wstring_view(name) == kClassName)
            sentToTestClass.push_back({sent->message, ::GetWindowLongPtrW(sent->hwnd, GWLP_USERDATA)});
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void Unhook(HHOOK hook) { ::UnhookWindowsHookEx(hook); }
using UniqueHook = UniqueHandle<HHOOK, Unhook>;

UniqueHook RecordSentToTestClass()
{
    sentToTestClass.clear();
    return UniqueHook(::SetWindowsHookExW(WH_CALLWNDPROC, &RecordSent, nullptr, ::GetCurrentThreadId()));
}

}  // namespace

// The system sends an overlapped window WM_GETMINMAXINFO before WM_NCCREATE,
// while the window has no object yet: that one gets the default handling,
// and from WM_NCCREATE on every message reaches the object, which already
// holds its window.
TEST(WindowObjectTest, ObjectTakesItsWindowAtNcCreateAndEveryMessageAfter)
{
    std::vector<Handled> log;
    std::optional<LoggingObject> object;
    {
        const UniqueHook hook = RecordSentToTestClass();
        ASSERT_TRUE(hook);
        object.emplace(log, WS_OVERLAPPEDWINDOW);
    }
    ASSERT_FALSE(sentToTestClass.empty());
    ASSERT_NE(sentToTestClass.front().message, static_cast<UINT>(WM_NCCREATE))
        << "no message came before WM_NCCREATE: this system cannot show the fault";
    ASSERT_NE(object->Handle(), nullptr);
    EXPECT_EQ(::SendMessageW(object->Handle(), kAsk, 0, 0), kAnswer);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().message, static_cast<UINT>(WM_NCCREATE));
    for (const Handled& handled : log)
        EXPECT_EQ(handled.held, object->Handle()) << "message " << handled.message << " came to an object without it";
}

TEST(WindowObjectTest, DetachedWindowGetsTheDefaultAnswers)
{
    std::vector<Handled> log;
    LoggingObject object(log, WS_POPUP);
    object.DetachWindow();
    const size_t handled = log.size();
    EXPECT_EQ(::SendMessageW(object.Handle(), kAsk, 0, 0), 0);
    EXPECT_EQ(::SendMessageW(object.Handle(), WM_GETTEXTLENGTH, 0, 0), 7) << "the default answer, the title's length";
    EXPECT_EQ(log.size(), handled) << "a message reached the object after it was cut off";
}

// The window goes with its object, its last messages linked to no object:
// the part of the object that handles them is gone by then. (A call into it
// would fail inside the system's code, which hides the crash, so the test
// looks at the link.)
TEST(WindowObjectTest, ObjectsEndTakesItsWindowWithoutAMessageToIt)
{
    std::vector<Handled> log;
    std::optional<LoggingObject> object(std::in_place, log, WS_POPUP);
    const HWND window = object->Handle();
    {
        const UniqueHook hook = RecordSentToTestClass();
        ASSERT_TRUE(hook);
        object.reset();
    }
    EXPECT_FALSE(::IsWindow(window));
    ASSERT_FALSE(sentToTestClass.empty()) << "the window went without a message";
    for (const Sent& sent : sentToTestClass)
        EXPECT_EQ(sent.link, 0) << "message " << sent.message << " came to the object as it went";
}

// A window destroyed behind its object's back: the object sees it go and
// holds it no more, so its own end destroys no handle the system may have
// given to another window since.
TEST(WindowObjectTest, WindowDestroyedBehindTheObjectsBackIsTakenBack)
{
    std::vector<Handled> log;
    LoggingObject object(log, WS_POPUP);
    ASSERT_TRUE(::DestroyWindow(object.Handle()));
    EXPECT_EQ(object.Handle(), nullptr);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().message, static_cast<UINT>(WM_DESTROY));
}
