// The component layer: forms built from descriptions, drawn controls, the
// timer, the standard error box, the file stream, the log and the program's
// end.
#include "../../src/components/Application.h"
#include "../../src/components/Form.h"
#include "../../src/components/ProgressBar.h"
#include "../../src/components/Timer.h"
#include "../../src/rules/ManifestLines.h"
#include "../../src/system/Exceptions.h"
#include "../../src/system/InstallLog.h"
#include "../../src/system/Streams.h"
#include "TestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A form whose description comes from the test and which offers one handler
// of each kind. It reads no resources: the module only names its own.
class TestForm : public TForm {
public:
    explicit TestForm(const std::string& description, HMODULE module = Application().Module())
        : TForm(module)
    {
        LoadDescription(rules::ParseDescription(description));
        HandleNeeded();
    }
    TNotifyEvent FindNotifyHandler(std::string_view name) override
    {
        if (name == "Tick")
            return [this](TObject*) { ticks.push_back(Clock::now()); };
        if (name == "Throw")
            return [](TObject* sender) {
                // A timer's handler (the only one bound to it), once: the
                // next ticks would keep showing boxes.
                static_cast<TTimer*>(sender)->SetEnabled(false);
                throw Exception("thrown by a handler");
            };
        return {};
    }
    TMouseMoveEvent FindMouseMoveHandler(std::string_view name) override
    {
        if (name == "Moved")
            return [](TObject*, TShiftState, int, int) {};
        return {};
    }
    std::vector<Clock::time_point> ticks;

protected:
    const char* ClassName() const override { return "TTestForm"; }
};

std::string Form(const std::string& body)
{
    return "object Test: TTestForm\n  ClientWidth = 200\n  ClientHeight = 100\n" + body + "end\n";
}

}  // namespace

struct BadDescription {
    const char* what;
    std::string text;
    const char* message;
};

class BadDescriptionTest : public testing::TestWithParam<BadDescription> {};

TEST_P(BadDescriptionTest, IsRefusedWithAClearMessage)
{
    try {
        TestForm form(GetParam().text);
        FAIL() << GetParam().what << " was accepted";
    } catch (const EComponentError& error) {
        EXPECT_STREQ(error.what(), GetParam().message) << GetParam().what;
    }
}

INSTANTIATE_TEST_SUITE_P(Descriptions, BadDescriptionTest, testing::Values(
    BadDescription{"unknown kind", Form("  object B: TButton\n  end\n"), "Test: unknown component kind TButton"},
    BadDescription{"unknown property", Form("  object L: TLabel\n    Colour = 1\n  end\n"), "Test.L: TLabel has no property Colour"},
    BadDescription{"unknown handler", Form("  object L: TLabel\n    OnClick = Clack\n  end\n"), "Test.L.OnClick: no handler named Clack"},
    BadDescription{"unknown mouse handler", Form("  object S: TShape\n    OnMouseMove = Tick\n  end\n"), "Test.S.OnMouseMove: no mouse handler named Tick"},
    BadDescription{"unknown timer handler", Form("  object T: TTimer\n    OnTimer = Nothing\n  end\n"), "Test.T.OnTimer: no handler named Nothing"},
    BadDescription{"wrong value type", Form("  object L: TLabel\n    Left = 'ten'\n  end\n"), "Test.L.Left: expected a number, found a string"},
    BadDescription{"unknown form property", Form("  WindowState = wsMaximized\n"), "Test: unknown form property or value WindowState"},
    BadDescription{"unknown form handler", Form("  OnCreate = Nowhere\n"), "Test.OnCreate: no handler named Nowhere"},
    BadDescription{"description of another form", "object Other: TOther\nend\n", "Window description of TOther given to TTestForm"},
    BadDescription{"picture that is no bitmap", Form("  object I: TImage\n    Picture.Data = #4:abcd\n  end\n"), "Test.I.Picture.Data: not a bitmap file"},
    BadDescription{"shape not known", Form("  object S: TShape\n    Shape = stSquare\n  end\n"), "Test.S.Shape: expected stCircle or stEllipse, found stSquare"},
    BadDescription{"pen style not known", Form("  object S: TShape\n    Pen.Style = psDash\n  end\n"), "Test.S.Pen.Style: expected psClear or psSolid, found psDash"},
    BadDescription{"alignment not known", Form("  object L: TLabel\n    Alignment = taRightJustify\n  end\n"), "Test.L.Alignment: expected taCenter or taLeftJustify, found taRightJustify"},
    BadDescription{"neither True nor False", Form("  object L: TLabel\n    Visible = Yes\n  end\n"), "Test.L.Visible: expected True or False, found Yes"},
    BadDescription{"form position not known", Form("  Position = poDefault\n"), "Test.Position: expected poScreenCenter or poDesigned, found poDefault"},
    BadDescription{"form border not known", Form("  BorderStyle = bsSingle\n"), "Test.BorderStyle: expected bsNone, found bsSingle"},
    BadDescription{"length past an int", Form("  object L: TLabel\n    Left = 2147483648\n  end\n"), "Test.L.Left: 2147483648 is out of range"},
    BadDescription{"form length past an int", Form("  ClientWidth = -2147483649\n"), "Test.ClientWidth: -2147483649 is out of range"},
    BadDescription{"font height past an int", Form("  object L: TLabel\n    Font.Height = 4294967285\n  end\n"), "Test.L.Font.Height: 4294967285 is out of range"},
    BadDescription{"bar maximum past an int", Form("  object B: TProgressBar\n    Max = 4294967296\n  end\n"), "Test.B.Max: 4294967296 is out of range"},
    BadDescription{"negative timer interval", Form("  object T: TTimer\n    Interval = -1\n  end\n"), "Test.T.Interval: -1 is out of range"}));

// A component belongs to its form; a copied picture would point into the
// data of the one it was copied from.
static_assert(!std::is_copy_constructible_v<TImage> && !std::is_copy_assignable_v<TImage>);

namespace {

// The columns of the form's picture that hold any dark pixel.
int InkedColumns(const TForm& form)
{
    const int width = form.Width();
    const int height = form.Height();
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    const SelectGuard bitmapIn(dc.get(), bitmap.get());
    form.PaintContent(dc.get());
    ::GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    int inked = 0;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if ((pixels[y * width + x] & 0xFF) < 0x80) {
                ++inked;
                break;
            }
        }
    }
    return inked;
}

}  // namespace

// A caption is drawn and measured as written: "a&b" keeps its '&', where a
// mnemonic prefix would draw an underlined "ab", about as wide as "ab".
TEST(ComponentTest, AmpersandInACaptionIsShownAsWritten)
{
    TestForm form(Form("  Color = 16777215\n  object L: TLabel\n    Left = 10\n    Top = 10\n    Caption = '&'\n"
                       "    Font.Color = 0\n  end\n"));
    TLabel& label = form.Component<TLabel>("L");
    const int ampersandInk = InkedColumns(form);
    label.SetCaption("ab");
    const int plainWidth = label.Width();
    const int plainInk = InkedColumns(form);
    label.SetCaption("a&b");
    EXPECT_GT(label.Width(), plainWidth) << "the fitted size leaves out the '&'";
    EXPECT_GE(InkedColumns(form), plainInk + ampersandInk / 2) << "the '&' is not drawn";
}

TEST(ComponentTest, ControlUnderThePointerIsAWindowedOneOrTheLastCreatedVisibleOne)
{
    TestForm form(Form(
        "  object Back: TShape\n    Left = 0\n    Top = 0\n    Width = 100\n    Height = 100\n  end\n"
        "  object Front: TLabel\n    Left = 10\n    Top = 10\n    Width = 20\n    Height = 20\n    AutoSize = False\n  end\n"
        "  object Hidden: TLabel\n    Left = 50\n    Top = 50\n    Width = 20\n    Height = 20\n    AutoSize = False\n    Visible = False\n  end\n"
        "  object Bar: TProgressBar\n    Left = 0\n    Top = 80\n    Width = 40\n    Height = 10\n  end\n"
        "  object Over: TLabel\n    Left = 0\n    Top = 80\n    Width = 100\n    Height = 10\n    AutoSize = False\n  end\n"));
    const struct {
        POINT point;
        const char* expected;
    } cases[] = {
        {{15, 15}, "Front"},  // both rectangles: the later one
        {{5, 5}, "Back"},
        {{55, 55}, "Back"},   // the hidden label takes nothing
        {{99, 99}, "Back"},
        {{100, 50}, ""},      // right edge lies outside
        {{150, 50}, ""},
        {{10, 85}, "Bar"},    // a windowed control lies above every drawn one
        {{50, 85}, "Over"},
    };
    for (const auto& c : cases) {
        const TControl* control = form.ControlAt(c.point);
        EXPECT_EQ(control ? control->Name() : "", c.expected) << c.point.x << "," << c.point.y;
    }
}

TEST(ComponentTest, FittedLabelTakesTheSizeOfItsTextAndKeepsItsLeftEdge)
{
    TestForm form(Form("  object L: TLabel\n    Left = 30\n    Top = 5\n    Width = 1\n    Height = 1\n    Caption = 'Hi'\n  end\n"));
    TLabel& label = form.Component<TLabel>("L");
    const int shortWidth = label.Width();
    EXPECT_GT(shortWidth, 1);
    EXPECT_GT(label.Height(), 1);
    label.SetCaption("A much longer caption");
    EXPECT_GT(label.Width(), shortWidth);
    EXPECT_EQ(label.Left(), 30);
}

// A label of a set size keeps it while its text fits; a wider text widens
// it, around its centre when centred, from its left edge otherwise, but
// never past the client area (200 wide here); a text that fits again gives
// back the designed size. Widths are measured with a fitted label of the
// same font, so the cases hold for any font.
TEST(ComponentTest, LabelOfASetSizeGrowsToItsTextInsideTheClientArea)
{
    TestForm form(Form("  object Ruler: TLabel\n    Left = 0\n    Top = 0\n  end\n"
                       "  object Centred: TLabel\n    Left = 50\n    Top = 20\n    Width = 100\n    Height = 13\n"
                       "    Alignment = taCenter\n    AutoSize = False\n  end\n"
                       "  object Lefty: TLabel\n    Left = 150\n    Top = 40\n    Width = 20\n    Height = 13\n"
                       "    AutoSize = False\n  end\n"));
    TLabel& ruler = form.Component<TLabel>("Ruler");
    // A caption of Ws just wider than `least`, and its width.
    const auto wider = [&](int least) {
        std::string text = "W";
        for (ruler.SetCaption(text); ruler.Width() <= least; ruler.SetCaption(text += "W")) {
        }
        return std::pair{text, ruler.Width()};
    };
    const auto [hundredPlus, hundredPlusWidth] = wider(100);
    const auto [twentyPlus, twentyPlusWidth] = wider(20);
    const auto [overClient, overClientWidth] = wider(200);
    ASSERT_LT(hundredPlusWidth, 200) << "the font is too wide for the cases";
    ASSERT_LT(twentyPlusWidth, 50) << "the font is too wide for the cases";

    const struct {
        const char* what;
        const char* label;
        std::string caption;
        int left;
        int width;
    } cases[] = {
        {"centred, fits", "Centred", "Hi", 50, 100},
        {"centred, wider: the centre stays", "Centred", hundredPlus, 50 - (hundredPlusWidth - 100) / 2,
         hundredPlusWidth},
        {"centred, wider than the client area: all of it", "Centred", overClient, 0, 200},
        {"centred, fits again: as designed", "Centred", "Hi", 50, 100},
        {"left, wider: the left edge stays", "Lefty", twentyPlus, 150, twentyPlusWidth},
        {"left, wider than the room to its right: moved left", "Lefty", overClient, 0, 200},
        {"left, fits again: as designed", "Lefty", "", 150, 20},
    };
    for (const auto& c : cases) {
        TLabel& label = form.Component<TLabel>(c.label);
        label.SetCaption(c.caption);
        EXPECT_EQ((std::pair{label.Left(), label.Width()}), (std::pair{c.left, c.width})) << c.what;
        EXPECT_EQ(label.Height(), 13) << c.what;
    }
}

namespace {

struct DrawnCell {
    RECT cell;
    COLORREF color;
};
std::vector<DrawnCell> cellsDrawn;

void NoteCellDrawn(HDC, const RECT& cell, COLORREF color)
{
    cellsDrawn.push_back({cell, color});
}

}  // namespace

// A label given a drawing for a missing font shows that drawing, in a square
// as high as the font, only while its font is missing; with its font it
// stays a text.
TEST(ComponentTest, LabelShowsTheDrawingItWasGivenOnlyWhenItsFontIsMissing)
{
    const struct {
        const char* font;
        bool drawn;
    } cases[] = {{"Marlett", false}, {"No Such Symbol Font", true}};
    for (const auto& c : cases) {
        TestForm form(Form(std::string("  object L: TLabel\n    Left = 30\n    Top = 5\n    Caption = 'r'\n"
                                       "    Font.Height = -16\n    Font.Color = 255\n    Font.Name = '") +
                           c.font + "'\n  end\n"));
        TLabel& label = form.Component<TLabel>("L");
        label.SetDrawingWithoutFont(&NoteCellDrawn);
        cellsDrawn.clear();
        const UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
        form.PaintContent(dc.get());
        if (!c.drawn) {
            EXPECT_TRUE(cellsDrawn.empty()) << c.font;
            continue;
        }
        ASSERT_EQ(cellsDrawn.size(), 1u) << c.font;
        const RECT& cell = cellsDrawn.front().cell;
        EXPECT_EQ(cell.left, 30);
        EXPECT_EQ(cell.top, 5);
        EXPECT_EQ(cell.right, 46);
        EXPECT_EQ(cell.bottom, 21);
        EXPECT_EQ(cellsDrawn.front().color, RGB(255, 0, 0));
        EXPECT_EQ(label.Width(), 16);
        EXPECT_EQ(label.Height(), 16);
    }
}

TEST(ComponentTest, CircleIsCentredInAWideBox)
{
    TestForm form(Form(
        "  object Disc: TShape\n    Left = 20\n    Top = 20\n    Width = 320\n    Height = 320\n    Shape = stCircle\n  end\n"
        "  object Wide: TShape\n    Left = 0\n    Top = 0\n    Width = 101\n    Height = 51\n    Shape = stCircle\n  end\n"
        "  object Flat: TShape\n    Left = 0\n    Top = 0\n    Width = 100\n    Height = 50\n    Pen.Style = psClear\n  end\n"));
    const auto rect = [&](const char* name) { return form.Component<TShape>(name).FigureRect(); };
    EXPECT_EQ(rect("Disc").left, 20);
    EXPECT_EQ(rect("Disc").right, 340);
    EXPECT_EQ(rect("Wide").left, 25);  // side 51, moved right by (101 - 51) / 2
    EXPECT_EQ(rect("Wide").right, 76);
    // Without an outline the box is one pixel smaller than width - 0 + 1.
    EXPECT_EQ(rect("Flat").right, 100);
    EXPECT_EQ(rect("Flat").bottom, 50);
}

namespace {

// When the reference timer below ticked.
std::optional<Clock::time_point> referenceTick;

void CALLBACK ReferenceTick(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    referenceTick = Clock::now();
}

}  // namespace

TEST(ComponentTest, SwitchingOnATimerThatIsOnDoesNotRestartItsPeriod)
{
    // A reference period of 1300 ms starts with the timer's 1000 ms. The
    // system hands out timer ticks in the order they fall due, so the timer
    // ticks first unless switching it on 600 ms in restarted its period
    // (due at 1600 ms), however late the thread gets to either.
    referenceTick.reset();
    TestForm form(Form("  object T: TTimer\n    OnTimer = Tick\n  end\n"));
    ASSERT_NE(::SetTimer(nullptr, 0, 1300, &ReferenceTick), 0u);
    TTimer& timer = form.Component<TTimer>("T");
    PumpFor(600ms);
    timer.SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return !form.ticks.empty() && referenceTick; }, 10s));
    EXPECT_LT(form.ticks.front(), *referenceTick) << "switching the timer on restarted its period";
    timer.SetEnabled(false);
    const size_t ticks = form.ticks.size();
    PumpFor(1300ms);
    EXPECT_EQ(form.ticks.size(), ticks);
}

TEST(ComponentTest, TimerEventsDueDuringAWindowMoveComeOnceTheMoveHasEnded)
{
    referenceTick.reset();
    TestForm form(Form("  object T: TTimer\n    Interval = 50\n    OnTimer = Tick\n  end\n"));
    ::SendMessageW(form.Handle(), WM_ENTERSIZEMOVE, 0, 0);
    // Once this 200 ms reference has ticked, several 50 ms periods fell due.
    ASSERT_NE(::SetTimer(nullptr, 0, 200, &ReferenceTick), 0u);
    ASSERT_TRUE(PumpUntil([&] { return referenceTick.has_value(); }, 10s));
    EXPECT_TRUE(form.ticks.empty()) << "a timer event ran inside the move";
    ::SendMessageW(form.Handle(), WM_EXITSIZEMOVE, 0, 0);
    const auto moveEnded = Clock::now();
    ASSERT_TRUE(PumpUntil([&] { return !form.ticks.empty(); }, 10s)) << "the held event never came";
    form.Component<TTimer>("T").SetEnabled(false);
    EXPECT_GE(form.ticks.front(), moveEnded);
}

namespace {

constexpr UINT kThrowMessage = WM_APP + 7;

// Its own handling of one message throws.
class ThrowingForm : public TestForm {
public:
    ThrowingForm() : TestForm(Form("")) {}

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kThrowMessage)
            throw Exception("thrown while handling a message");
        return TestForm::HandleMessage(message, wParam, lParam);
    }
};

// Throws when asked to close (as the main form, through the application's
// window).
class ThrowingCloseForm : public TestForm {
public:
    // Made by the application, over its module.
    explicit ThrowingCloseForm(HMODULE module) : TestForm(Form(""), module) {}

protected:
    void DoClose(TCloseAction&) override { throw Exception("thrown while closing"); }
};

// Refuses its own creation after the system has handed it the window.
class RefusingForm : public TForm {
public:
    RefusingForm() : TForm(Application().Module())
    {
        LoadDescription(rules::ParseDescription(Form("")));
        HandleNeeded();
    }

protected:
    const char* ClassName() const override { return "TTestForm"; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return message == WM_CREATE ? -1 : TForm::HandleMessage(message, wParam, lParam);
    }
};

struct ThrowingWindow {
    const char* what;
    // Makes one of our window procedures throw; returns once it has.
    std::function<void(const MessageBoxWatcher&)> provoke;
    const wchar_t* shown;
};

class ErrorInAWindowProcedureTest : public testing::TestWithParam<ThrowingWindow> {};

}  // namespace

TEST_P(ErrorInAWindowProcedureTest, IsShownInTheErrorBoxAndTheProgramGoesOn)
{
    const MessageBoxWatcher boxes;
    GetParam().provoke(boxes);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.Boxes().empty(); }, 10s)) << GetParam().what << ": no error box";
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Quorvel Brimlet Pack");
    EXPECT_EQ(boxes.Boxes()[0].text, GetParam().shown);
    // Still running: the thread's windows answer.
    EXPECT_NE(::SendMessageW(Application().Handle(), WM_GETTEXTLENGTH, 0, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Procedures, ErrorInAWindowProcedureTest, testing::Values(
    ThrowingWindow{"the form's", [](const MessageBoxWatcher&) {
        ThrowingForm form;
        ::SendMessageW(form.Handle(), kThrowMessage, 0, 0);
    }, L"thrown while handling a message."},
    ThrowingWindow{"the timer's", [](const MessageBoxWatcher& boxes) {
        TestForm form(Form("  object T: TTimer\n    Interval = 50\n    OnTimer = Throw\n  end\n"));
        ASSERT_TRUE(PumpUntil([&] { return !boxes.Boxes().empty(); }, 10s));
    }, L"thrown by a handler."},
    ThrowingWindow{"the application's", [](const MessageBoxWatcher&) {
        Application().CreateForm<ThrowingCloseForm>();
        ::SendMessageW(Application().Handle(), WM_CLOSE, 0, 0);
    }, L"thrown while closing."}));

TEST(ComponentTest, WindowTheSystemWillNotCreateIsAnErrorWithNothingLeftBehind)
{
    try {
        const RefusingForm form;
        FAIL() << "the window was created";
    } catch (const EWindowCreateError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("Cannot create the window \"TTestForm\". ", 0), 0u) << message;
    }
    EXPECT_EQ(::FindWindowW(L"TTestForm", nullptr), nullptr);
}

namespace {

bool safetyQuitPosted = false;

void CALLBACK PostSafetyQuit(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    safetyQuitPosted = true;
    ::PostQuitMessage(0);
}

}  // namespace

TEST(ComponentTest, TerminateEndsTheLoopEvenWhenANestedLoopTookTheQuitMessage)
{
    Application().Terminate();
    // What the system's move loop does with it under Wine.
    MSG quit;
    ASSERT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // Ends a loop that would otherwise wait for good.
    const UINT_PTR safety = ::SetTimer(nullptr, 0, 10000, &PostSafetyQuit);
    ASSERT_NE(safety, 0u);
    Application().Run();
    EXPECT_FALSE(safetyQuitPosted) << "the loop waited for a quit message after Terminate";
    // Its quit message would end a later test's box at once.
    ::KillTimer(nullptr, safety);
}

TEST(ComponentTest, ProgressBarPositionIsReadBackFromTheControl)
{
    TestForm form(Form("  object P: TProgressBar\n    Left = 0\n    Top = 0\n    Width = 100\n    Height = 10\n  end\n"));
    TProgressBar& bar = form.Component<TProgressBar>("P");
    bar.SetMax(12);
    bar.SetPosition(5);
    ::SendMessageW(bar.Handle(), PBM_SETPOS, 7, 0);
    EXPECT_EQ(bar.Position(), 7);
    EXPECT_EQ(::SendMessageW(bar.Handle(), PBM_GETRANGE, FALSE, 0), 12);
    bar.SetPosition(20);  // the control keeps it inside its range
    EXPECT_EQ(bar.Position(), 12);
}

struct ShownText {
    std::string message;
    std::wstring shown;
};

class ErrorBoxTest : public testing::TestWithParam<ShownText> {};

TEST_P(ErrorBoxTest, ShowsTheTextWithTheFullStopRuleUnderTheTitle)
{
    const MessageBoxWatcher boxes;
    Application().HandleException(Exception(GetParam().message));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Quorvel Brimlet Pack");
    EXPECT_EQ(boxes.Boxes()[0].text, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Texts, ErrorBoxTest, testing::Values(
    ShownText{"Stream write error", L"Stream write error."},
    ShownText{"Cannot create file \"C:\\x\". ", L"Cannot create file \"C:\\x\". "},
    ShownText{"Cannot create file \"C:\\\xD0\x9F\\a.mp3\". Access denied", L"Cannot create file \"C:\\\x041F\\a.mp3\". Access denied."},
    ShownText{"Done!", L"Done!"}));

// The title is the application's from the start: a box shown before its
// window exists (the window could not be made, or a box at the start)
// carries it too.
TEST(ComponentTest, BoxBeforeTheWindowExistsCarriesTheTitle)
{
    const MessageBoxWatcher boxes;
    TApplication early;
    early.SetTitle("Early Title");
    early.ShowException("no window yet");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Early Title");
    EXPECT_EQ(boxes.Boxes()[0].text, L"no window yet.");
}

// A timer the system will not start is a failed system call, not a window
// that waits for good. Its window is destroyed behind its back.
TEST(ComponentTest, TimerTheSystemWillNotStartIsAnError)
{
    TestForm form(Form("  object T: TTimer\n    Enabled = False\n    OnTimer = Tick\n  end\n"));
    TTimer& timer = form.Component<TTimer>("T");
    // The window goes behind the timer's back, past our procedure: the timer
    // holds a handle the system no longer knows.
    ::SetWindowLongPtrW(timer.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&::DefWindowProcW));
    ASSERT_TRUE(::DestroyWindow(timer.Handle()));
    try {
        timer.SetEnabled(true);
        FAIL() << "the timer was started";
    } catch (const ESystemError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Cannot start the timer. ", 0), 0u) << error.what();
        EXPECT_NE(error.Code(), 0u);
    }
}

namespace {

WNDPROC procedureBeneathLater = nullptr;
bool laterProcedureSawTheEnd = false;

LRESULT CALLBACK LaterProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCDESTROY)
        laterProcedureSawTheEnd = true;
    return ::CallWindowProcW(procedureBeneathLater, window, message, wParam, lParam);
}

}  // namespace

// A procedure set over the bar's after ours (a reader's hook, say) keeps its
// place when the bar goes, and sees the window's end.
TEST(ComponentTest, ProgressBarLeavesAProcedureSetOverItsOwnInPlace)
{
    laterProcedureSawTheEnd = false;
    {
        TestForm form(Form("  object P: TProgressBar\n    Width = 100\n    Height = 10\n  end\n"));
        const HWND bar = form.Component<TProgressBar>("P").Handle();
        procedureBeneathLater = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LaterProcedure)));
        ASSERT_NE(procedureBeneathLater, nullptr);
    }
    EXPECT_TRUE(laterProcedureSawTheEnd) << "the bar's end took a procedure set over its own out of the window's chain";
}

namespace {

struct BarMouseStep {
    UINT message;
    WPARAM buttonsHeld;  // after the message, as the system gives it
    bool capturedAfter;
};

}  // namespace

// A press on the bar keeps the mouse on it until every button is up, as on
// every control of the form; and the bar takes the mouse at any point the
// system asks about.
TEST(ComponentTest, ProgressBarKeepsTheMouseFromAPressUntilEveryButtonIsUp)
{
    TestForm form(Form("  object P: TProgressBar\n    Width = 100\n    Height = 10\n  end\n"));
    const HWND bar = form.Component<TProgressBar>("P").Handle();
    EXPECT_EQ(::SendMessageW(bar, WM_NCHITTEST, 0, MAKELPARAM(30000, 30000)), HTCLIENT);
    const BarMouseStep steps[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, true},
        {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, true},
        {WM_LBUTTONUP, MK_RBUTTON, true},
        {WM_RBUTTONUP, 0, false},
        {WM_MBUTTONDOWN, MK_MBUTTON, true},
        {WM_MBUTTONUP, 0, false},
    };
    for (const BarMouseStep& step : steps) {
        ::SendMessageW(bar, step.message, step.buttonsHeld, 0);
        EXPECT_EQ(::GetCapture() == bar, step.capturedAfter)
            << "after message " << step.message << " with buttons " << step.buttonsHeld << " held";
    }
    ::ReleaseCapture();
}

// Every run adds to a log that other runs may hold open at the same time
// (one log on a share for a whole roll-out): each line goes whole to the end.
TEST(ComponentTest, LogIsSharedWithOtherRunsLineByLine)
{
    const TempFolder folder;
    const std::wstring path = folder / L"deploy.log";
    // Another run's log, held open for adding as ours does.
    const UniqueFile other(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(other);
    const auto otherWrites = [&](const std::string& line) {
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(other.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr));
    };
    otherWrites("other run starts\r\n");
    TInstallLog log;
    log.Open(path);
    TInstallLog second;
    second.Open(path);
    log.Write("ours starts");
    otherWrites("other run ends\r\n");
    second.Write("a second run");
    log.Write("ours ends");
    const std::vector<std::string> lines = rules::SplitLines(ReadBytes(path));
    ASSERT_EQ(lines.size(), 5u) << ReadBytes(path);
    EXPECT_EQ(lines[0], "other run starts");
    EXPECT_TRUE(lines[1].ends_with("Z ours starts")) << lines[1];
    EXPECT_EQ(lines[2], "other run ends");
    EXPECT_TRUE(lines[3].ends_with("Z a second run")) << lines[3];
    EXPECT_TRUE(lines[4].ends_with("Z ours ends")) << lines[4];
}

// A write the system delayed can fail when the file is closed (on a file
// server, say): the close says so. Its handle is closed behind its back, so
// that the real close fails.
TEST(ComponentTest, FileWhoseCloseFailsIsNotWritten)
{
    const TempFolder folder;
    TFileStream file(folder / L"target.mp3");
    ASSERT_TRUE(file.Write("abc", 3));
    ASSERT_TRUE(::CloseHandle(file.Handle()));
    EXPECT_FALSE(file.Close());

    TFileStream whole(folder / L"whole.mp3");
    ASSERT_TRUE(whole.Write("abc", 3));
    EXPECT_TRUE(whole.Close());
    EXPECT_EQ(ReadBytes(folder / L"whole.mp3"), "abc");
}

namespace {

// What a form saw while it was destroyed at the program's end.
struct Teardown {
    bool destroyed = false;
    size_t ticks = 0;
    HRESULT apartment = E_FAIL;  // entering it then: S_FALSE while still in it
};
Teardown teardown;

// Its timer falls due before the program ends. Its destructor handles
// messages, as leaving the apartment may, and looks at the apartment.
class TeardownForm : public TestForm {
public:
    explicit TeardownForm(HMODULE module)
        : TestForm(Form("  object T: TTimer\n    Interval = 1\n    OnTimer = Tick\n  end\n"), module)
    {
    }
    ~TeardownForm() override
    {
        const size_t before = ticks.size();
        Application().ProcessMessages();
        teardown.ticks = ticks.size() - before;
        teardown.apartment = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(teardown.apartment))
            ::CoUninitialize();
        teardown.destroyed = true;
    }
};

bool TimerDue()
{
    return (HIWORD(::GetQueueStatus(QS_TIMER)) & QS_TIMER) != 0;
}

}  // namespace

// The program's end stops the timers, destroys the forms, then leaves the
// apartment: a tick due at the end starts nothing on a form being destroyed,
// and a form can still release what a reader holds while it goes.
TEST(ComponentTest, ShutdownStopsTimersThenDestroysFormsThenLeavesTheApartment)
{
    teardown = {};
    TeardownForm& form = Application().CreateForm<TeardownForm>();
    ASSERT_TRUE(Application().InSingleThreadedApartment());
    ASSERT_TRUE(PumpUntil([&] { return !form.ticks.empty(); }, 10s)) << "the timer never ran";
    // The next tick falls due; nothing handles it before the end.
    const auto limit = Clock::now() + 10s;
    while (!TimerDue() && Clock::now() < limit)
        ::Sleep(1);
    ASSERT_TRUE(TimerDue());
    Application().Shutdown();
    ASSERT_TRUE(teardown.destroyed);
    EXPECT_EQ(teardown.ticks, 0u) << "a timer event ran while the form was destroyed";
    EXPECT_EQ(teardown.apartment, S_FALSE) << "the apartment was left before the form was destroyed";
    const HRESULT afterwards = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(afterwards))
        ::CoUninitialize();
    EXPECT_EQ(afterwards, S_OK) << "the apartment was not left";
}

namespace {

// Sizes the compiler cannot see, so that it does not refuse them itself.
volatile std::size_t tooManyInts = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(int) + 1;
volatile std::size_t beyondAnyArray = static_cast<std::size_t>(-1) / sizeof(int) + 1;
const char* volatile noText = nullptr;

struct LibraryError {
    const char* what;
    std::function<void()> provoke;
    std::string words;
};
}  // namespace

// The C++ library's errors come from the program's own stand-ins for its
// error paths, with the library's words, none of them the library's own
// reference-counted kind, and reach the standard error box like any other.
TEST(ComponentTest, LibraryErrorsCarryTheLibrarysWordsToTheErrorBox)
{
    const LibraryError cases[] = {
        {"an element past a vector's end", [] { std::vector<int>().at(5); },
         "vector::_M_range_check: __n (which is 5) >= this->size() (which is 0)"},
        {"a substring past a string's end", [] { (void)std::string("abc").substr(10); },
         "basic_string::substr: __pos (which is 10) > this->size() (which is 3)"},
        {"a vector too long", [] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); },
         "vector::reserve"},
        {"a string too long", [] { std::string().reserve(std::string().max_size() + 1); },
         "basic_string::_M_create"},
        {"a string from nothing", [] { (void)std::string(noText); },
         "basic_string: construction from null is not valid"},
        {"more than memory can hold", [] { (void)std::allocator<int>().allocate(tooManyInts); },
         "std::bad_alloc"},
        {"more than any array can hold", [] { (void)std::allocator<int>().allocate(beyondAnyArray); },
         "std::bad_array_new_length"},
    };
    for (const LibraryError& tested : cases) {
        SCOPED_TRACE(tested.what);
        try {
            tested.provoke();
            ADD_FAILURE() << "nothing was thrown";
        } catch (const std::logic_error&) {
            ADD_FAILURE() << "the library's own error was thrown";
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), tested.words);
        }
    }
    // One of them all the way, as an error leaving a handler: the box shows
    // its words (with no full stop after the bracket).
    const MessageBoxWatcher boxes;
    Application().Dispatch(cases[0].provoke);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, std::wstring(cases[0].words.begin(), cases[0].words.end()));
}
