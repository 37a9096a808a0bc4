// The start-up check of the program's own file, on the real installer and on
// copies of it changed the way a bad download or a tampered file would be.
#include "../../src/rules/PeChecksum.h"
#include "../../src/system/CodePages.h"
#include "../../src/system/Exceptions.h"
#include "../../src/system/Integrity.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Where `part` lies in `bytes`; the test cannot mean anything without it.
size_t OffsetOf(const std::string& bytes, const std::string& part)
{
    const size_t offset = bytes.find(part);
    if (offset == std::string::npos || bytes.find(part, offset + 1) != std::string::npos)
        throw std::runtime_error("not found once in the installer");
    return offset;
}

std::string Utf16(const std::string& ascii)
{
    std::string wide;
    for (const char c : ascii)
        wide += {c, '\0'};
    return wide;
}

void FlipInsidePackItem(std::string& exe)
{
    const std::string item = ReadBytes(PayloadPath(L"pack/{0d63b46d-b0df-46ff-bf73-d516d33bd81c}.zip"));
    exe[OffsetOf(exe, item) + item.size() / 2] ^= 0x01;
}

void FlipInsideVersionBlock(std::string& exe)
{
    exe[OffsetOf(exe, Utf16("Brightwell Lane Audio")) + 2] ^= 0x20;
}

void StoreChecksumOfTheBytes(std::string& exe)
{
    const size_t field = rules::PeChecksumFieldOffset(exe).value();
    const uint32_t before = rules::StoredPeChecksum(exe, field);
    const uint32_t checksum = rules::PeChecksumOf(exe, field);
    ASSERT_NE(checksum, before) << "the change must move the checksum";
    for (int i = 0; i < 4; ++i)
        exe[field + i] = static_cast<char>(checksum >> (8 * i));
}

struct IntegrityCase {
    const char* name;
    std::function<void(std::string&)> change;
    bool intact;
};

}  // namespace

class IntegrityTest : public testing::TestWithParam<IntegrityCase> {
protected:
    TempFolder folder;
};

TEST_P(IntegrityTest, CopyOfTheInstaller)
{
    std::string exe = ReadBytes(InstallerExePath());
    GetParam().change(exe);
    const std::wstring copy = folder / L"QuorvelBrimletPack.exe";
    WriteBytes(copy, exe);
    ASSERT_EQ(ReadBytes(copy), exe);
    EXPECT_EQ(TProgramFile(copy).IsIntact(), GetParam().intact);
}

std::string CaseName(const testing::TestParamInfo<IntegrityCase>& tested) { return tested.param.name; }

INSTANTIATE_TEST_SUITE_P(Copies, IntegrityTest, testing::Values(
    IntegrityCase{"AsBuilt", [](std::string&) {}, true},
    IntegrityCase{"ByteFlippedInPackItem", FlipInsidePackItem, false},
    IntegrityCase{"ByteFlippedInVersionBlock", FlipInsideVersionBlock, false},
    IntegrityCase{"ChangedWithChecksumRecomputed",
                  [](std::string& exe) {
                      FlipInsidePackItem(exe);
                      StoreChecksumOfTheBytes(exe);
                  },
                  true},
    IntegrityCase{"LastByteCutOff", [](std::string& exe) { exe.pop_back(); }, false},
    IntegrityCase{"ByteAppended", [](std::string& exe) { exe += '\0'; }, false},
    IntegrityCase{"Empty", [](std::string& exe) { exe.clear(); }, false}),
    CaseName);

TEST(IntegrityFileTest, RealInstallerIsIntact)
{
    EXPECT_TRUE(TProgramFile(InstallerExePath()).IsIntact());
}

// A file that cannot be opened is not known to be damaged: the check says
// why it could not look, in the system's words.
TEST(IntegrityFileTest, FileThatCannotBeReadIsAnErrorWithTheSystemsReason)
{
    struct Case {
        const char* name;
        DWORD reason;
        // Makes the file at `path` unreadable for as long as the result lives.
        std::function<UniqueFile(const std::wstring& path)> prepare;
    };
    const Case cases[] = {
        {"missing", ERROR_FILE_NOT_FOUND, [](const std::wstring&) { return UniqueFile(); }},
        {"held open by another without sharing", ERROR_SHARING_VIOLATION, [](const std::wstring& path) {
             WriteBytes(path, ReadBytes(InstallerExePath()));
             EXPECT_TRUE(TProgramFile(path).IsIntact());
             UniqueFile held(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
             EXPECT_TRUE(held);
             return held;
         }},
    };
    for (const Case& tested : cases) {
        SCOPED_TRACE(tested.name);
        const TempFolder folder;
        const std::wstring copy = folder / L"QuorvelBrimletPack.exe";
        const UniqueFile held = tested.prepare(copy);
        try {
            TProgramFile(copy).IsIntact();
            ADD_FAILURE() << "the check gave an answer";
        } catch (const ESystemError& error) {
            EXPECT_EQ(error.Code(), tested.reason);
            EXPECT_FALSE(SystemText(tested.reason).empty());
            EXPECT_EQ(error.what(), "Cannot read the installer's own file \"" + WideToUtf8(copy) + "\". " +
                                        SystemText(tested.reason));
        }
    }
}

// This test program's own file, found through the module it runs from.
TEST(IntegrityFileTest, OwnFileOfARunningProgramIsIntact)
{
    EXPECT_TRUE(TProgramFile(OwnFilePath()).IsIntact());
}
