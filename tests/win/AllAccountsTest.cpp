// Installing for every account: who may (the rule on real tokens, made from
// this process's administrator's pair: Debian 12's Wine starts a program
// with the elevated one, Debian 13's with the limited one, as Windows does
// under UAC), whose token it is, and the copy that must pass the
// installer's own check.
#include "../../src/allAccounts/AllAccounts.h"
#include "../../src/system/AccountRights.h"
#include "../../src/system/CodePages.h"
#include "../../src/system/Exceptions.h"
#include "../../src/system/Handles.h"
#include "../../src/system/Integrity.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

UniqueKernelObject OwnToken(DWORD access = TOKEN_ALL_ACCESS)
{
    HANDLE token = nullptr;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), access, &token));
    return UniqueKernelObject(token);
}

TOKEN_ELEVATION_TYPE ElevationTypeOf(HANDLE token)
{
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    EXPECT_TRUE(::GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size));
    return type;
}

// This process's token when it is of the type, else the one the system links
// to it: an administrator's elevated token and its limited twin.
UniqueKernelObject OwnOrLinked(TOKEN_ELEVATION_TYPE wanted)
{
    UniqueKernelObject own = OwnToken();
    if (ElevationTypeOf(own.get()) == wanted)
        return own;
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    EXPECT_TRUE(::GetTokenInformation(own.get(), TokenLinkedToken, &linked, sizeof linked, &size));
    UniqueKernelObject other(linked.LinkedToken);
    EXPECT_EQ(ElevationTypeOf(other.get()), wanted);
    return other;
}

UniqueKernelObject Elevated() { return OwnOrLinked(TokenElevationTypeFull); }

// An administrator's token before elevation.
UniqueKernelObject LimitedTwin() { return OwnOrLinked(TokenElevationTypeLimited); }

// The elevated token with the Administrators group there for denying access
// only, as a restricted program runs.
UniqueKernelObject AdministratorsForDenyingOnly()
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    EXPECT_TRUE(::AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                           0, 0, 0, 0, 0, &administrators));
    SID_AND_ATTRIBUTES disabled{administrators, 0};
    HANDLE restricted = nullptr;
    EXPECT_TRUE(::CreateRestrictedToken(Elevated().get(), 0, 1, &disabled, 0, nullptr, 0, nullptr, &restricted));
    ::FreeSid(administrators);
    return UniqueKernelObject(restricted);
}

struct TokenCase {
    const char* name;
    std::function<UniqueKernelObject()> make;
    bool administrator;
};

class AccountRightsTest : public testing::TestWithParam<TokenCase> {};

TEST_P(AccountRightsTest, DecidesOnTheTokensElevationAndGroup)
{
    const UniqueKernelObject token = GetParam().make();
    ASSERT_TRUE(token);
    EXPECT_EQ(TokenCountsAsAdministrator(token.get()), GetParam().administrator);
}

std::string TokenCaseName(const testing::TestParamInfo<TokenCase>& tested) { return tested.param.name; }

INSTANTIATE_TEST_SUITE_P(Tokens, AccountRightsTest, testing::Values(
    TokenCase{"Elevated", Elevated, true},
    // Wine leaves the group enabled in the twin: its elevation alone says no.
    TokenCase{"LimitedTwin", LimitedTwin, false},
    TokenCase{"AdministratorsForDenyingOnly", AdministratorsForDenyingOnly, false}),
    TokenCaseName);

// Both readings of a token that may not be queried.
TEST(AccountRightsErrorTest, ATokenThatCannotBeReadIsAnErrorWithTheSystemsReason)
{
    const UniqueKernelObject token = OwnToken(TOKEN_DUPLICATE);
    const std::pair<const char*, std::function<void()>> readings[] = {
        {"the rights", [&] { TokenCountsAsAdministrator(token.get()); }},
        {"the account", [&] { AccountOf(token.get()); }},
    };
    for (const auto& [what, read] : readings) {
        SCOPED_TRACE(what);
        try {
            read();
            ADD_FAILURE() << "read without the right to read it";
        } catch (const ESystemError& error) {
            EXPECT_EQ(error.Code(), static_cast<unsigned long>(ERROR_ACCESS_DENIED));
            EXPECT_EQ(error.what(), "Cannot read the rights of this account. " + SystemText(ERROR_ACCESS_DENIED));
        }
    }
}

// An administrator's pair, as Wine gives it: the same person's both, each
// with its own elevation.
TEST(ProcessAccountTest, ReadsThePersonAndTheElevationOfEachToken)
{
    const TokenAccount mine = ProcessAccount();
    EXPECT_EQ(mine.sid.rfind("S-1-5-21-", 0), 0u) << mine.sid << ": a person's account";
    EXPECT_FALSE(mine.service);
    EXPECT_NE(mine.name.find('\\'), std::string::npos) << mine.name << ": named, with its domain";
    const bool elevated = ElevationTypeOf(OwnToken().get()) == TokenElevationTypeFull;
    EXPECT_EQ(mine.elevation, elevated ? rules::Elevation::Full : rules::Elevation::Limited);
    const std::pair<UniqueKernelObject, rules::Elevation> tokens[] = {
        {Elevated(), rules::Elevation::Full},
        {LimitedTwin(), rules::Elevation::Limited},
    };
    for (const auto& [token, elevation] : tokens) {
        const TokenAccount account = AccountOf(token.get());
        EXPECT_EQ(account.sid, mine.sid);
        EXPECT_EQ(account.name, mine.name);
        EXPECT_EQ(account.elevation, elevation);
    }
}

struct CopyCase {
    const char* name;
    // Makes the source and what lies at the target beforehand; gives the
    // source's path.
    std::function<std::wstring(const TempFolder& folder, const std::wstring& target)> prepare;
    // The error's words, given the target's path; none: the copy is made.
    std::function<std::string(const std::string& target)> error;
};

std::wstring Installer(const TempFolder&, const std::wstring&) { return InstallerExePath(); }

std::wstring DamagedInstaller(const TempFolder& folder, const std::wstring&)
{
    std::string exe = ReadBytes(InstallerExePath());
    exe[exe.size() / 2] ^= 0x01;
    const std::wstring damaged = folder / L"damaged.exe";
    WriteBytes(damaged, exe);
    return damaged;
}

class CheckedCopyTest : public testing::TestWithParam<CopyCase> {
protected:
    TempFolder folder;
};

TEST_P(CheckedCopyTest, CopiesTheDataAndChecksIt)
{
    const std::wstring target = folder / L"copy\\QuorvelBrimletPack.exe";
    ::CreateDirectoryW((folder / L"copy").c_str(), nullptr);
    const std::wstring source = GetParam().prepare(folder, target);
    const std::string expectedError = GetParam().error ? GetParam().error(WideToUtf8(target)) : "";
    const bool older = FileExists(target);
    const std::string before = older ? ReadBytes(target) : "";
    try {
        CopyChecked(TProgramFile(source), target);
        EXPECT_EQ(expectedError, "") << "the copy was made";
    } catch (const std::exception& error) {
        EXPECT_EQ(error.what(), expectedError);
    }
    if (expectedError.empty()) {
        EXPECT_EQ(ReadBytes(target), ReadBytes(source));
        EXPECT_EQ(::GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << "the copy is not read-only";
    } else if (older) {
        EXPECT_EQ(ReadBytes(target), before) << "the older file stays as it was";
    } else {
        EXPECT_FALSE(FileExists(target)) << "no copy is left";
    }
    EXPECT_EQ(FilesIn(folder / L"copy"), older || expectedError.empty() ? std::vector<std::wstring>{L"QuorvelBrimletPack.exe"}
                                                                       : std::vector<std::wstring>{})
        << "nothing but the copy in its folder";
}

std::string CopyCaseName(const testing::TestParamInfo<CopyCase>& tested) { return tested.param.name; }

INSTANTIATE_TEST_SUITE_P(Copies, CheckedCopyTest, testing::Values(
    CopyCase{"OfTheInstaller", Installer, nullptr},
    CopyCase{"OverAnOlderFile",
             [](const TempFolder& folder, const std::wstring& target) {
                 WriteBytes(target, "an older build");
                 return Installer(folder, target);
             },
             nullptr},
    // From a CD, say: the copy must stay writable for the next run and the
    // removal.
    CopyCase{"OfAReadOnlyFile",
             [](const TempFolder& folder, const std::wstring&) {
                 const std::wstring source = folder / L"read-only.exe";
                 WriteBytes(source, ReadBytes(InstallerExePath()));
                 EXPECT_TRUE(::SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_READONLY));
                 return source;
             },
             nullptr},
    CopyCase{"ThatFailsTheCheck", DamagedInstaller,
             [](const std::string& target) { return "The installer's copy \"" + target + "\" is damaged"; }},
    CopyCase{"ThatFailsTheCheckOverAnOlderFile",
             [](const TempFolder& folder, const std::wstring& target) {
                 WriteBytes(target, "an older build");
                 return DamagedInstaller(folder, target);
             },
             [](const std::string& target) { return "The installer's copy \"" + target + "\" is damaged"; }},
    CopyCase{"IntoAMissingFolder",
             [](const TempFolder& folder, const std::wstring&) {
                 RemoveTree(folder / L"copy");
                 return InstallerExePath();
             },
             [](const std::string& target) {
                 return "Cannot copy the installer to \"" + target + "\". " + SystemText(ERROR_PATH_NOT_FOUND);
             }}),
    CopyCaseName);

}  // namespace
