// The installer's hold on its own file: what it checks at its start is what
// it copies for every account, whatever happens to the file's name meanwhile.
#include "../../src/allAccounts/AllAccounts.h"
#include "../../src/system/CodePages.h"
#include "../../src/system/Exceptions.h"
#include "../../src/system/Integrity.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ProgramFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(::CreateDirectoryW(downloads.c_str(), nullptr));
        WriteBytes(installer, ReadBytes(InstallerExePath()));
    }

    TempFolder folder;
    const std::wstring downloads = folder / L"Downloads";
    const std::wstring installer = downloads + L"\\QuorvelBrimletPack.exe";
};

// Another program of the same account, as a person in Downloads would try
// it while an administrator's elevated run is going.
TEST_F(ProgramFileTest, NobodyMayChangeRenameOrDeleteTheFileWhileItIsHeld)
{
    const std::wstring aside = folder / L"aside.exe";
    {
        const TProgramFile held(installer);
        EXPECT_FALSE(::MoveFileExW(installer.c_str(), aside.c_str(), 0)) << "renamed";
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(::DeleteFileW(installer.c_str())) << "deleted";
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        const UniqueFile writer(::CreateFileW(installer.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(writer) << "opened for writing";
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_TRUE(held.IsIntact());
    }
    EXPECT_TRUE(::MoveFileExW(installer.c_str(), aside.c_str(), 0)) << "once it is let go: " << ::GetLastError();
}

// Wine, unlike Windows, lets a folder with a file open in it be renamed: a
// file of other bytes then takes the held file's name, and the copy must
// still be of the file that was checked.
TEST_F(ProgramFileTest, TheCopyIsOfTheFileCheckedNotOfTheName)
{
    const TProgramFile held(installer);
    ASSERT_TRUE(held.IsIntact());
    const std::wstring moved = folder / L"Moved";
    ASSERT_TRUE(::MoveFileExW(downloads.c_str(), moved.c_str(), 0)) << ::GetLastError();
    ASSERT_TRUE(::CreateDirectoryW(downloads.c_str(), nullptr));
    std::string other = ReadBytes(InstallerExePath());
    other[other.size() / 2] ^= 0x01;
    WriteBytes(installer, other);

    const std::wstring target = folder / L"QuorvelBrimletPack.exe";
    CopyChecked(held, target);
    EXPECT_EQ(ReadBytes(target), ReadBytes(InstallerExePath()));
    EXPECT_FALSE(held.IsFile(installer)) << "the name is another file's now";
    EXPECT_TRUE(held.IsFile(moved + L"\\QuorvelBrimletPack.exe"));
}

TEST_F(ProgramFileTest, KnowsItsOwnFileByAnyNameAndOnlyIt)
{
    const TProgramFile held(installer);
    const std::wstring copy = folder / L"copy.exe";
    WriteBytes(copy, ReadBytes(installer));
    EXPECT_TRUE(held.IsFile(installer));
    EXPECT_TRUE(held.IsFile(folder / L"DOWNLOADS\\..\\Downloads\\quorvelbrimletpack.EXE"));
    EXPECT_FALSE(held.IsFile(copy)) << "a copy with the same bytes";
    EXPECT_FALSE(held.IsFile(folder / L"missing.exe"));
    EXPECT_FALSE(held.IsFile(folder / L"missing\\QuorvelBrimletPack.exe"));
}

TEST_F(ProgramFileTest, ComparesBytesWithAnotherFile)
{
    const TProgramFile held(installer);
    const std::string bytes = ReadBytes(installer);
    struct Case {
        const char* name;
        std::string other;
        bool same;
    };
    std::string lastByte = bytes;
    lastByte.back() ^= 0x01;
    const Case cases[] = {
        {"the same bytes", bytes, true},
        {"one byte differs at the end", lastByte, false},
        {"one byte short", bytes.substr(0, bytes.size() - 1), false},
        {"one byte more", bytes + "x", false},
        {"empty", "", false},
    };
    const std::wstring other = folder / L"other.exe";
    for (const Case& tested : cases) {
        SCOPED_TRACE(tested.name);
        WriteBytes(other, tested.other);
        EXPECT_EQ(held.SameBytesAs(other), tested.same);
    }
    try {
        held.SameBytesAs(folder / L"missing.exe");
        ADD_FAILURE() << "a missing file compared";
    } catch (const ESystemError& error) {
        EXPECT_EQ(error.Code(), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    }
}

}  // namespace
