// The copy of one item and the install run, against payload modules made for
// the tests and against the real installer's payload.
#include "../../src/components/Application.h"
#include "../../src/components/Exceptions.h"
#include "../../src/components/Text.h"
#include "../../src/foMain/foMain.h"
#include "../../src/rules/ErrorTexts.h"
#include "../../src/rules/ManifestLines.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

std::string SystemTextFor(DWORD code)
{
    wchar_t text[256] = {};
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          code, 0, text, 256, nullptr);
    return std::string(rules::TrimSystemText(WideToUtf8(std::wstring(text, length))));
}

std::string CreateErrorText(const std::wstring& path, DWORD code)
{
    std::wstring full = path;
    for (wchar_t& c : full)
        c = c == L'/' ? L'\\' : c;
    return rules::FileCreateErrorText(WideToUtf8(full), SystemTextFor(code));
}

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
    form->ExtractResourceToFile("sOfTcHiMe", "mp3", target);
    EXPECT_TRUE(ReadBytes(target) == logo) << "the copy differs from the item";
}

TEST_F(ExtractResourceToFileTest, ReplacesAnExistingLongerFile)
{
    const std::wstring target = folder / L"{ab-cd}.zip";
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
    EXPECT_FALSE(::PeekMessageW(&waiting, form->Handle(), WM_NULL, WM_NULL, PM_NOREMOVE))
        << "waiting messages were not handled";
    EXPECT_TRUE(FileExists(target));
    EXPECT_EQ(ReadBytes(target), "");
    EXPECT_GE(elapsed, 95ms) << "the pause after a copy is missing";
}

struct MissingItem {
    const char* what;
    const char* name;
    const char* type;
};

class MissingItemTest : public ExtractResourceToFileTest, public testing::WithParamInterface<MissingItem> {};

TEST_P(MissingItemTest, NamesTheKeyAsGivenAndLeavesTheTargetAlone)
{
    const MissingItem& item = GetParam();
    const std::wstring target = folder / L"target.mp3";
    WriteBytes(target, "keep me");
    const auto start = std::chrono::steady_clock::now();
    const std::string message =
        ErrorOf<EResNotFound>([&] { form->ExtractResourceToFile(item.name, item.type, target); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, 90ms) << "a failed copy makes no pause";
    EXPECT_EQ(message, rules::ResourceNotFoundText(item.name)) << item.what;
    EXPECT_EQ(ReadBytes(target), "keep me");
    EXPECT_FALSE(FileExists(folder / L"other.mp3"));
}

INSTANTIATE_TEST_SUITE_P(Items, MissingItemTest, testing::Values(
    MissingItem{"no such name", "NoSuchClip", "MP3"},
    MissingItem{"a skin's name under the sound type", "Xabcd", "MP3"},
    MissingItem{"a sound's name under the skin type", "SoftChime", "ZIP"},
    MissingItem{"the empty name", "", "MP3"}));

TEST_F(ExtractResourceToFileTest, EmptyNameGivesTwoBlanksInTheText)
{
    EXPECT_EQ(ErrorOf<EResNotFound>([&] { form->ExtractResourceToFile("", "MP3", folder / L"a.mp3"); }),
              "Resource  not found");
}

TEST_F(ExtractResourceToFileTest, MissingFolderIsNotCreated)
{
    const std::wstring target = folder.Path() + L"/absent/sub\\Soft-Chime.mp3";
    const std::string message =
        ErrorOf<EFCreateError>([&] { form->ExtractResourceToFile("SOFTCHIME", "MP3", target); });
    EXPECT_EQ(message, CreateErrorText(target, ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(FolderExists(folder / L"absent"));
}

TEST_F(ExtractResourceToFileTest, PathLongerThanTheOldLimitIsNamedWhole)
{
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
    const UniqueHandle<HANDLE, handles::CloseFile> holder(
        ::CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(holder.get(), INVALID_HANDLE_VALUE);
    const std::string message =
        ErrorOf<EFCreateError>([&] { form->ExtractResourceToFile("SOFTCHIME", "MP3", target); });
    EXPECT_EQ(message, CreateErrorText(target, ERROR_SHARING_VIOLATION));
}

TEST_F(ExtractResourceToFileTest, ReadOnlyTargetIsNotReplaced)
{
    const std::wstring target = folder / L"readonly.mp3";
    WriteBytes(target, "protected");
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string message =
        ErrorOf<EFCreateError>([&] { form->ExtractResourceToFile("SOFTCHIME", "MP3", target); });
    EXPECT_EQ(message, CreateErrorText(target, ERROR_ACCESS_DENIED));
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
        RemoveTree(AppDataFolder() + L"\\Quorvel");
    }
    void TearDown() override { RemoveTree(AppDataFolder() + L"\\Quorvel"); }

    static void PutPages(TForm1& form)
    {
        WriteBytes(form.SkinsFolder + L"/skinlist.html", "<html/>");
        WriteBytes(form.SoundsFolder + L"/sounds.html", "<html/>");
    }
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
    EXPECT_EQ(form->ProgressBar1->Max(), 12);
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
    EXPECT_EQ(form->ProgressBar1->Max(), 0);
    EXPECT_EQ(form->ProgressBar1->Position(), 0);
    EXPECT_FALSE(PagesThere(*form));
    ExpectFinishedView(*form);
}

TEST_F(InstallAllTest, LineOfNoKindCountsWithoutACopy)
{
    FormOverModule form(TestModulePath("module_pack"));
    form->InstallAll();  // no pages: their absence is no error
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
    EXPECT_FALSE(FileExists(form->SoundsFolder + L"\\F-Six.mp3"));
    EXPECT_TRUE(PagesThere(*form));
    ExpectInProgressView(*form);
}

TEST_F(InstallAllTest, MissingManifestIsReportedByItsName)
{
    FormOverModule form(TestModulePath("module_bare"));
    EXPECT_EQ(ErrorOf<EResNotFound>([&] { form->InstallAll(); }), "Resource contents not found");
    ExpectInProgressView(*form);
}

TEST_F(InstallAllTest, WithoutTheApplicationDataFolderNothingIsWritten)
{
    FormOverModule form(TestModulePath("module_pack"));
    form->SkinsFolder.clear();
    form->SoundsFolder.clear();
    EXPECT_EQ(ErrorOf<Exception>([&] { form->InstallAll(); }), "Cannot find the application data folder");
    EXPECT_FALSE(FileExists(L"\\Soft-Chime.mp3"));
    EXPECT_FALSE(FileExists(L"\\{ab-cd}.zip"));
    EXPECT_EQ(form->ProgressBar1->Position(), 0);
}
