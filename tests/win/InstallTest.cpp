// The copy of one item and the install run, against payload modules made for
// the tests and against the real installer's payload.
#include "../../src/components/Application.h"
#include "../../src/foMain/foMain.h"
#include "../../src/rules/ExitCodes.h"
#include "../../src/rules/ManifestLines.h"
#include "../../src/system/CodePages.h"
#include "../../src/system/Exceptions.h"
#include "TestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string_view>

using namespace std::chrono_literals;

namespace {

// The range the native bar was given, read from the bar itself.
LRESULT BarMax(const TForm1& form)
{
    // With wParam FALSE the message returns the upper limit; TRUE would return the lower one.
    return ::SendMessageW(form.ProgressBar1->Handle(), PBM_GETRANGE, FALSE, 0);
}

// Returns the message of an E, or of a type derived from it. Any other exception escapes and fails
// the test through Google Test, and an action that throws nothing yields a marker text that
// matches no expected message.
template <class E>
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const E& error) {
        return error.what();
    }
    return "(no error)";
}

}  // namespace

class ExtractResourceToFileTest : public testing::Test {
protected:
    FormOverModule form{TestModulePath("module_pack")};
    TempFolder folder;
    const std::string logo = ReadBytes(PayloadPath(L"logo/logo.bmp"));
};

TEST_F(ExtractResourceToFileTest, WritesTheItemsBytesExactly)
{
    const std::wstring target = folder / L"Soft-Chime.mp3";
    form->ExtractResourceToFile("SOFTCHIME", "MP3", target);
    EXPECT_TRUE(ReadBytes(target) == logo) << "the copy differs from the item";
}

TEST_F(ExtractResourceToFileTest, FindsAKeyThatDiffersOnlyInLetterCase)
{
    const std::wstring target = folder / L"x.mp3";
    // Both the name and the type are given in odd letter case, so each must be matched without
    // regard to it.
    form->ExtractResourceToFile("sOfTcHiMe", "mp3", target);
    EXPECT_TRUE(ReadBytes(target) == logo) << "the copy differs from the item";
}

TEST_F(ExtractResourceToFileTest, ReplacesAnExistingLongerFile)
{
    const std::wstring target = folder / L"{ab-cd}.zip";
    // Longer than the item, so a target opened without being cut to zero length would keep a tail
    // of z and fail the comparison.
    WriteBytes(target, std::string(100000, 'z'));
    form->ExtractResourceToFile("Xabcd", "ZIP", target);
    EXPECT_EQ(ReadBytes(target), ReadBytes(AnsiToWide(QV_FIXTURE_DIR) + L"/tiny.bin"));
}

TEST_F(ExtractResourceToFileTest, EmptyItemEmptiesTheTargetAndStillPausesAndHandlesMessages)
{
    const std::wstring target = folder / L"Empty.mp3";
    WriteBytes(target, "old content");
    ::PostMessageW(form->Handle(), WM_NULL, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    form->ExtractResourceToFile("EMPTYCLIP", "MP3", target);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    MSG waiting;
    // WM_NULL is 0, and a filter from 0 to 0 lets every message through, so this asks that nothing
    // at all be waiting for the form's window.
    EXPECT_FALSE(::PeekMessageW(&waiting, form->Handle(), WM_NULL, WM_NULL, PM_NOREMOVE))
        << "waiting messages were not handled";
    EXPECT_TRUE(FileExists(target));
    EXPECT_EQ(ReadBytes(target), "");
    // Only a lower bound, as a busy machine can stretch the pause but not shorten it.
    EXPECT_GE(elapsed, 95ms) << "the pause after a copy is missing";
}

struct MissingItem {
    const char* what;
    const char* name;
    const char* type;
    const char* message;
};

class MissingItemTest : public ExtractResourceToFileTest, public testing::WithParamInterface<MissingItem> {};

TEST_P(MissingItemTest, NamesTheKeyAsGivenAndLeavesTheTargetAlone)
{
    const MissingItem& item = GetParam();
    const std::wstring target = folder / L"target.mp3";
    // Content already in place shows the order inside the copy: opening the target for writing
    // before the item is found would have emptied it.
    WriteBytes(target, "keep me");
    ::PostMessageW(form->Handle(), WM_NULL, 0, 0);
    const std::string message =
        ErrorOf<EResNotFound>([&] { form->ExtractResourceToFile(item.name, item.type, target); });
    EXPECT_EQ(message, item.message) << item.what;
    EXPECT_EQ(ReadBytes(target), "keep me");
    // Handling the waiting messages and the pause come together after a
    // copy; a failed one does neither.
    MSG waiting;
    EXPECT_TRUE(::PeekMessageW(&waiting, form->Handle(), WM_NULL, WM_NULL, PM_REMOVE))
        << "a failed copy handled the waiting messages";
}

// Xabcd and SoftChime do exist in module_pack, but under the other type, so these cases show that
// name and type must match together.
INSTANTIATE_TEST_SUITE_P(Items, MissingItemTest, testing::Values(
    MissingItem{"no such name", "NoSuchClip", "MP3", "Resource NoSuchClip not found"},
    MissingItem{"a skin's name under the sound type", "Xabcd", "MP3", "Resource Xabcd not found"},
    MissingItem{"a sound's name under the skin type", "SoftChime", "ZIP", "Resource SoftChime not found"},
    MissingItem{"the empty name: two blanks", "", "MP3", "Resource  not found"}));

// The reasons are Wine's words for the system's error codes.
TEST_F(ExtractResourceToFileTest, MissingFolderIsNotCreated)
{
    const std::wstring target = folder.Path() + L"/absent/sub\\Soft-Chime.mp3";
    const std::string message =
        ErrorOf<EFCreateError>([&] { form->ExtractResourceToFile("SOFTCHIME", "MP3", target); });
    EXPECT_EQ(message, "Cannot create file \"" + WideToUtf8(folder.Path()) +
                           "\\absent\\sub\\Soft-Chime.mp3\". Path not found");
    EXPECT_FALSE(FolderExists(folder / L"absent"));
}

TEST_F(ExtractResourceToFileTest, PathLongerThanTheOldLimitIsNamedWhole)
{
    // The 300 letters exceed both MAX_PATH, which is 260, and the 255 characters a single name may
    // have, so the create is bound to fail. Only the message's start is compared, which leaves the
    // system's reason open.
    const std::wstring target = folder.Path() + L"\\" + std::wstring(300, L'd') + L"\\Soft-Chime.mp3";
    const std::string message =
        ErrorOf<EFCreateError>([&] { form->ExtractResourceToFile("SOFTCHIME", "MP3", target); });
    const std::string named = "Cannot create file \"" + WideToUtf8(target) + "\". ";
    EXPECT_EQ(message.substr(0, named.size()), named);
}

TEST_F(ExtractResourceToFileTest, TargetHeldOpenByAnotherIsLeftAsItWas)
{
    const std::wstring target = folder / L"held.mp3";
    WriteBytes(target, "held content");
    // Share mode 0 refuses any other open for reading, writing or deleting while the handle lives,
    // even one from this same process.
    const UniqueHandle<HANDLE, handles::CloseFile> holder(
        ::CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(holder.get(), INVALID_HANDLE_VALUE);
    const std::string message =
        ErrorOf<EFCreateError>([&] { form->ExtractResourceToFile("SOFTCHIME", "MP3", target); });
    EXPECT_EQ(message, "Cannot create file \"" + WideToUtf8(target) + "\". Sharing violation");
}

TEST_F(ExtractResourceToFileTest, ReadOnlyTargetIsNotReplaced)
{
    const std::wstring target = folder / L"readonly.mp3";
    WriteBytes(target, "protected");
    // The attribute makes opening for writing fail with "Access denied". It is cleared again
    // below, because Windows does not delete a read-only file either.
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string message =
        ErrorOf<EFCreateError>([&] { form->ExtractResourceToFile("SOFTCHIME", "MP3", target); });
    EXPECT_EQ(message, "Cannot create file \"" + WideToUtf8(target) + "\". Access denied");
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(target), "protected");
}

TEST_F(ExtractResourceToFileTest, SameItemTwiceGivesTheSameFile)
{
    const std::wstring target = folder / L"twice.mp3";
    form->ExtractResourceToFile("SOFTCHIME", "MP3", target);
    form->ExtractResourceToFile("SOFTCHIME", "MP3", target);
    EXPECT_TRUE(ReadBytes(target) == logo) << "the copy differs from the item";
}

// The install run, with the companion's folders of the test's own account.
class InstallAllTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Runs before the test body builds its form, whose constructor then creates both folders
        // anew. A form held as a fixture member would be built before this call and lose its
        // folders to it.
        RemoveTree(AppDataFolder() + L"\\Quorvel");
    }
    void TearDown() override { RemoveTree(AppDataFolder() + L"\\Quorvel"); }

    static void PutPages(TForm1& form)
    {
        WriteBytes(form.SkinsFolder + L"/skinlist.html", "<html/>");
        WriteBytes(form.SoundsFolder + L"/sounds.html", "<html/>");
    }
    // True while either page is left, so EXPECT_FALSE proves both gone but EXPECT_TRUE only that
    // at least one stayed.
    static bool PagesThere(TForm1& form)
    {
        return FileExists(form.SkinsFolder + L"/skinlist.html") || FileExists(form.SoundsFolder + L"/sounds.html");
    }
    static void ExpectFinishedView(TForm1& form)
    {
        EXPECT_EQ(form.lblINfo->Caption(), "Finished!");
        EXPECT_TRUE(form.lblEveryUser->Visible());
        EXPECT_FALSE(form.ProgressBar1->Visible());
        EXPECT_FALSE(form.lblCount->Visible());
        EXPECT_TRUE(form.lblFinished->Visible());
        EXPECT_FALSE(::IsWindowVisible(form.ProgressBar1->Handle()));
    }
    static void ExpectInProgressView(TForm1& form)
    {
        EXPECT_EQ(form.lblINfo->Caption(), "Extracting sounds and skins");
        EXPECT_FALSE(form.lblEveryUser->Visible());
        EXPECT_TRUE(form.ProgressBar1->Visible());
        EXPECT_TRUE(form.lblCount->Visible());
        EXPECT_FALSE(form.lblFinished->Visible());
    }
};

TEST_F(InstallAllTest, RealPackInstallsEveryFileExactlyAndFinishes)
{
    FormOverModule form(InstallerExePath());
    PutPages(*form);
    form->InstallAll();
    EXPECT_EQ(BarMax(*form), 12);
    EXPECT_EQ(form->ProgressBar1->Position(), 12);
    EXPECT_EQ(form->lblCount->Caption(), "12");
    EXPECT_FALSE(PagesThere(*form));
    ExpectFinishedView(*form);
    const auto lines = rules::SplitLines(ReadBytes(PayloadPath(L"pack/CONTENTS.txt")));
    ASSERT_EQ(lines.size(), 12u);
    for (const std::string& line : lines) {
        const std::wstring folder = line.ends_with(".zip") ? form->SkinsFolder : form->SoundsFolder;
        EXPECT_TRUE(ReadBytes(folder + L"\\" + AnsiToWide(line)) == ReadBytes(PayloadPath(L"pack/" + AnsiToWide(line))))
            << line;
    }
}

TEST_F(InstallAllTest, SecondRunWritesEverythingAgain)
{
    FormOverModule form(InstallerExePath());
    form->InstallAll();
    const std::wstring first = form->SkinsFolder + L"\\{0d63b46d-b0df-46ff-bf73-d516d33bd81c}.zip";
    const std::string original = ReadBytes(first);
    // Overwriting one installed file shows that the second run does not skip files that already
    // exist.
    WriteBytes(first, "damaged");
    PutPages(*form);
    form->InstallAll();
    EXPECT_TRUE(ReadBytes(first) == original);
    EXPECT_FALSE(PagesThere(*form));
}

TEST_F(InstallAllTest, EmptyManifestFinishesAtOnceAndDeletesThePages)
{
    FormOverModule form(TestModulePath("module_empty"));
    PutPages(*form);
    form->InstallAll();
    // With no lines the upper limit is 0, yet the pages are deleted all the same; the form tests
    // rely on that.
    EXPECT_EQ(BarMax(*form), 0);
    EXPECT_EQ(form->ProgressBar1->Position(), 0);
    EXPECT_FALSE(PagesThere(*form));
    ExpectFinishedView(*form);
}

// A page another program holds open (as the companion may while it shows
// its list) stays, and the run says so in its exit code; a page that was
// never there is no fault. The window shows the same finished view.
TEST_F(InstallAllTest, ListPageThatCannotBeDeletedEndsTheRunWithFive)
{
    struct Case {
        const char* name;
        bool pagesMade;
        const wchar_t* heldPage;  // under the companion's folder; none
        int exitCode;
    };
    // The order matters. The second case makes no pages and relies on the first having deleted
    // both; a held-open case placed before it would leave a page behind, and its expectation that
    // both are absent would fail.
    const Case cases[] = {
        {"both deleted", true, nullptr, rules::kInstalled},
        {"both already absent", false, nullptr, rules::kInstalled},
        {"skin list held open", true, L"\\skins\\skinlist.html", rules::kPageKept},
        {"sound list held open", true, L"\\sounds\\sounds.html", rules::kPageKept},
    };
    for (const Case& tested : cases) {
        SCOPED_TRACE(tested.name);
        FormOverModule form(TestModulePath("module_pack"));
        if (tested.pagesMade)
            PutPages(*form);
        // Lives for one round only, so the handle is closed before the next round writes both
        // pages again. A handle still open without sharing would keep that page from being
        // rewritten.
        UniqueFile held;
        if (tested.heldPage) {
            const std::wstring page = AppDataFolder() + L"\\Quorvel" + tested.heldPage;
            held.reset(::CreateFileW(page.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held);
        }
        form->RecordedInstall();
        EXPECT_EQ(form->ExitCode(), tested.exitCode);
        EXPECT_TRUE(FileExists(form->SoundsFolder + L"\\Soft-Chime.mp3"));
        ExpectFinishedView(*form);
        for (const wchar_t* page : {L"\\skins\\skinlist.html", L"\\sounds\\sounds.html"}) {
            // A null heldPage ends the expression before the comparison, which could not take it.
            // The wstring_view makes this compare text, not addresses. With the skin list held,
            // kept is true for the skin page and false for the sound page, which must still be
            // deleted.
            const bool kept = tested.heldPage && std::wstring_view(page) == tested.heldPage;
            EXPECT_EQ(FileExists(AppDataFolder() + L"\\Quorvel" + page), kept) << WideToUtf8(page);
        }
    }
}

TEST_F(InstallAllTest, LineOfNoKindCountsWithoutACopy)
{
    FormOverModule form(TestModulePath("module_pack"));
    form->InstallAll();  // no pages: their absence is no error
    // Three lines are counted though two files arrive: notes.txt moves the bar but is copied to
    // neither folder.
    EXPECT_EQ(form->ProgressBar1->Position(), 3);
    EXPECT_EQ(form->lblCount->Caption(), "3");
    EXPECT_TRUE(FileExists(form->SoundsFolder + L"\\Soft-Chime.mp3"));
    EXPECT_TRUE(FileExists(form->SkinsFolder + L"\\{ab-cd}.zip"));
    EXPECT_FALSE(FileExists(form->SoundsFolder + L"\\notes.txt"));
    EXPECT_FALSE(FileExists(form->SkinsFolder + L"\\notes.txt"));
    ExpectFinishedView(*form);
}

TEST_F(InstallAllTest, FailureOnLineFiveKeepsFourFilesAndTheInProgressView)
{
    FormOverModule form(TestModulePath("module_broken"));
    PutPages(*form);
    EXPECT_EQ(ErrorOf<EResNotFound>([&] { form->InstallAll(); }), "Resource EMissing not found");
    EXPECT_EQ(form->ProgressBar1->Position(), 4);
    EXPECT_EQ(form->lblCount->Caption(), "4");
    for (const wchar_t* name : {L"A-One.mp3", L"B-Two.mp3", L"C-Three.mp3", L"D-Four.mp3"})
        EXPECT_TRUE(FileExists(form->SoundsFolder + L"\\" + name)) << WideToUtf8(name);
    EXPECT_FALSE(FileExists(form->SoundsFolder + L"\\E-Missing.mp3"));
    // The sixth line is not reached: the run stops at the first failure instead of going on with
    // the rest.
    EXPECT_FALSE(FileExists(form->SoundsFolder + L"\\F-Six.mp3"));
    // The pages are deleted only after the last line, so a run that throws leaves them in place.
    EXPECT_TRUE(PagesThere(*form));
    ExpectInProgressView(*form);
}

TEST_F(InstallAllTest, MissingManifestIsReportedByItsName)
{
    FormOverModule form(TestModulePath("module_bare"));
    EXPECT_EQ(ErrorOf<EResNotFound>([&] { form->InstallAll(); }), "Resource contents not found");
    // The view is switched before the manifest is looked up, so this failure too leaves the window
    // in progress.
    ExpectInProgressView(*form);
}

TEST_F(InstallAllTest, WithoutTheApplicationDataFolderNothingIsWritten)
{
    // Empty folders would make the targets "\\<line>": the root of the
    // current drive. Here that is the prefix's drive C:, which this account
    // may write to, so a missing guard shows.
    TempFolder current;
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    // Paths that begin with a single backslash resolve against the root of the current drive, so
    // the current directory decides where a stray copy would land.
    ASSERT_TRUE(::SetCurrentDirectoryW(current.Path().c_str()));
    WriteBytes(L"\\qv-root-check", "x");
    // Proves that a file at the root can be made at all; otherwise the absence of the two targets
    // would say nothing.
    const bool rootWritable = FileExists(L"\\qv-root-check");
    ::DeleteFileW(L"\\qv-root-check");
    FormOverModule form(TestModulePath("module_pack"));
    // Emptied by hand to stand for an account whose application data folder was not found; the
    // constructor had filled them in.
    form->SkinsFolder.clear();
    form->SoundsFolder.clear();
    const std::string message = ErrorOf<Exception>([&] { form->InstallAll(); });
    // The results are taken first, and the root and current directory are put right before the
    // checks below, because a fatal ASSERT returns at once and would skip the clean-up. The
    // temporary folder could also not be removed while it is the current directory.
    const bool soundAtRoot = FileExists(L"\\Soft-Chime.mp3");
    const bool skinAtRoot = FileExists(L"\\{ab-cd}.zip");
    ::DeleteFileW(L"\\Soft-Chime.mp3");
    ::DeleteFileW(L"\\{ab-cd}.zip");
    ::SetCurrentDirectoryW(previous);
    ASSERT_TRUE(rootWritable) << "the test needs a drive root it can write to";
    EXPECT_EQ(message, "Cannot find the application data folder");
    EXPECT_FALSE(soundAtRoot);
    EXPECT_FALSE(skinAtRoot);
    EXPECT_EQ(form->ProgressBar1->Position(), 0);
}
