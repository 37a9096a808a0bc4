// The window's life: its folders, the start timer, the start rule on
// activation and errors reaching the standard error box.
#include "../../src/components/Application.h"
#include "../../src/foMain/foMain.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The leading backslash lets it be appended straight to AppDataFolder(); the fixture deletes this
// whole tree before and after each test.
const std::wstring kCompanion = L"\\Quorvel";

// A run that throws leaves the in-progress caption, so a wait on this times out instead of taking
// a failure for the end.
bool Finished(const TForm1& form) { return form.lblINfo->Caption() == "Finished!"; }

// Another top-level window of the thread, to switch to and back.
class OtherWindow {
public:
    OtherWindow()
        : window_(::CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                    nullptr, nullptr, nullptr))
    {
    }
    HWND get() const { return window_.get(); }

private:
    UniqueWindow window_;
};

// ASSERT_TRUE returns from this helper only, so after a timeout the test is marked failed but its
// caller goes on with the next step.
void Activate(HWND window)
{
    ::SetForegroundWindow(window);
    ::SetActiveWindow(window);
    ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == window; }, 5s)) << "no activation";
}

// The form's activation is handled before the system names it the active
// window to anyone asking from this thread.
bool BecomesActive(const TForm1& form)
{
    return PumpUntil([&] { return ::GetActiveWindow() == form.Handle(); }, 5s);
}

}  // namespace

class FormLifeTest : public testing::Test {
protected:
    void SetUp() override { RemoveTree(AppDataFolder() + kCompanion); }
    void TearDown() override { RemoveTree(AppDataFolder() + kCompanion); }
    // A run deletes this page, so a test that puts it back can tell from its survival that no
    // further run took place.
    std::wstring Page() const { return AppDataFolder() + kCompanion + L"\\skins\\skinlist.html"; }
};

TEST_F(FormLifeTest, CreatesTheCompanionFolderAndBothSubFolders)
{
    // Declared before the form so that it is destroyed after it, as locals go in reverse order;
    // the form is built on this module's handle.
    const PayloadModule module(TestModulePath("module_empty"));
    const TForm1 form(module.get());
    EXPECT_EQ(form.SkinsFolder, AppDataFolder() + L"\\Quorvel\\skins");
    EXPECT_EQ(form.SoundsFolder, AppDataFolder() + L"\\Quorvel\\sounds");
    EXPECT_TRUE(FolderExists(AppDataFolder() + L"\\Quorvel\\skins"));
    EXPECT_TRUE(FolderExists(AppDataFolder() + L"\\Quorvel\\sounds"));
}

TEST_F(FormLifeTest, LeavesExistingFoldersAndTheirFilesAlone)
{
    const std::wstring companion = AppDataFolder() + kCompanion;
    ::CreateDirectoryW(companion.c_str(), nullptr);
    ::CreateDirectoryW((companion + L"\\skins").c_str(), nullptr);
    ::CreateDirectoryW((companion + L"\\sounds").c_str(), nullptr);
    WriteBytes(companion + L"\\skins\\own-skin.zip", "the user's");
    WriteBytes(companion + L"\\sounds\\own-clip.mp3", "the user's too");
    const PayloadModule module(TestModulePath("module_empty"));
    const TForm1 form(module.get());
    EXPECT_EQ(ReadBytes(companion + L"\\skins\\own-skin.zip"), "the user's");
    EXPECT_EQ(ReadBytes(companion + L"\\sounds\\own-clip.mp3"), "the user's too");
}

TEST_F(FormLifeTest, TimerRunsTheInstallOnceASecondOrMoreAfterCreation)
{
    const PayloadModule module(TestModulePath("module_empty"));
    // Read before the form exists, so the measured time includes its construction and can only
    // come out longer than the timer's own wait.
    const auto created = Clock::now();
    const TForm1 form(module.get());
    EXPECT_TRUE(form.Timer1->Enabled());
    // The bound only catches a hang: a busy machine makes the tick late.
    ASSERT_TRUE(PumpUntil([&] { return Finished(form); }, 10s)) << "the start timer never ran the install";
    EXPECT_GE(Clock::now() - created, 900ms);
    EXPECT_FALSE(form.Timer1->Enabled());
    // A page put back after the run stays: no second run deletes it.
    WriteBytes(Page(), "<html/>");
    // Leaves room for two more ticks of about a second each.
    PumpFor(2500ms);
    EXPECT_TRUE(FileExists(Page()));
}

TEST_F(FormLifeTest, SwitchingAwayAndBackStartsNothing)
{
    const PayloadModule module(TestModulePath("module_empty"));
    TForm1 form(module.get());
    // Showing the form at once uses up its first activation before the run ends. The empty
    // manifest leaves the bar at 0, so it is not the count that keeps the later activations from
    // starting a run.
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return Finished(form); }, 10s));
    WriteBytes(Page(), "<html/>");
    const OtherWindow other;
    for (int i = 0; i < 2; ++i) {
        Activate(other.get());
        Activate(form.Handle());
    }
    EXPECT_FALSE(form.Timer1->Enabled());
    PumpFor(1500ms);
    EXPECT_TRUE(FileExists(Page()));
}

TEST_F(FormLifeTest, LateFirstActivationAfterCountedLinesStartsNothing)
{
    const PayloadModule module(TestModulePath("module_pack"));
    TForm1 form(module.get());
    ASSERT_TRUE(PumpUntil([&] { return Finished(form); }, 10s));
    // The count left by the first run decides: at 3 a late first activation starts nothing, while
    // at 0, as in the next test, it turns the timer on again.
    ASSERT_EQ(form.ProgressBar1->Position(), 3);
    WriteBytes(Page(), "<html/>");
    form.Show();
    ASSERT_TRUE(BecomesActive(form));
    EXPECT_FALSE(form.Timer1->Enabled());
    PumpFor(1500ms);
    EXPECT_TRUE(FileExists(Page()));
}

TEST_F(FormLifeTest, LateFirstActivationWithNoCountedLineStartsAnotherRun)
{
    const PayloadModule module(TestModulePath("module_empty"));
    TForm1 form(module.get());
    ASSERT_TRUE(PumpUntil([&] { return Finished(form); }, 10s));
    WriteBytes(Page(), "<html/>");
    form.Show();
    ASSERT_TRUE(BecomesActive(form));
    // Checked before any more pumping, since the tick turns the timer off again.
    EXPECT_TRUE(form.Timer1->Enabled());
    // One period later the second run deletes the page again.
    EXPECT_TRUE(PumpUntil([&] { return !FileExists(Page()); }, 5s));
    EXPECT_FALSE(form.Timer1->Enabled());
}

TEST_F(FormLifeTest, FailedRunReachesTheErrorBoxAndDoesNotStartAgain)
{
    const PayloadModule module(TestModulePath("module_broken"));
    const MessageBoxWatcher boxes;
    TForm1 form(module.get());
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return !boxes.Boxes().empty(); }, 15s)) << "no error box";
    const MessageBoxWatcher::Box box = boxes.Boxes().front();
    // This is the title that main gives the application.
    EXPECT_EQ(box.caption, L"Quorvel Brimlet Pack");
    // The box adds the full stop: the exception's own text, as InstallAll throws it, ends without
    // one.
    EXPECT_EQ(box.text, L"Resource EMissing not found.");
    EXPECT_EQ(box.owner, form.Handle());
    EXPECT_FALSE(box.ownerEnabled) << "the window takes input while the box shows";
    // Longer than one timer period, so a run started by the form's renewed activation would have
    // shown a second box by now.
    PumpFor(2000ms);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << "closing the box started another run";
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_TRUE(::IsWindowEnabled(form.Handle()));
    // Four lines were counted before the fifth threw, and the bar is not reset.
    EXPECT_EQ(form.ProgressBar1->Position(), 4);
}
