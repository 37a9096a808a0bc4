#include "../../src/rules/ActiveSetup.h"
#include "../../src/rules/AdministratorRights.h"
#include "../../src/rules/AllAccountsTexts.h"
#include "../../src/rules/CopyLayout.h"
#include "../../src/rules/ExitCodes.h"
#include "../../src/rules/Versions.h"

#include <gtest/gtest.h>

namespace {

TEST(ActiveSetupTest, RunsTheCopyQuotedAndSilent)
{
    // The path holds spaces, so the quotes keep it one argument; the switch must stay outside
    // them.
    EXPECT_EQ(rules::StubPathFor("C:\\Program Files (x86)\\Quorvel\\Brimlet Pack\\QuorvelBrimletPack.exe"),
              "\"C:\\Program Files (x86)\\Quorvel\\Brimlet Pack\\QuorvelBrimletPack.exe\" /S");
}

TEST(ActiveSetupTest, WritesTheVersionWithCommas)
{
    EXPECT_EQ(rules::ActiveSetupVersion("1.0.0.0"), "1,0,0,0");
    // Parts of more than one digit stay whole: 10 and 41 keep their digits and just the separators
    // change.
    EXPECT_EQ(rules::ActiveSetupVersion("2.10.3.41"), "2,10,3,41");
}

// Every elevation the system knows, with the group enabled or not: only a
// limited token is refused for its elevation alone.
TEST(AdministratorRuleTest, TheGroupDecidesUnlessTheTokenIsLimited)
{
    using rules::Elevation;
    struct Case {
        const char* name;
        Elevation elevation;
        bool inGroup;
        bool administrator;
    };
    const Case cases[] = {
        {"elevated administrator", Elevation::Full, true, true},
        {"elevated, group for denying only", Elevation::Full, false, false},
        {"administrator before elevation, group for denying only", Elevation::Limited, false, false},
        {"limited token with the group enabled (Wine's twin)", Elevation::Limited, true, false},
        {"UAC off: administrator", Elevation::Default, true, true},
        {"UAC off, or UAC on: standard account", Elevation::Default, false, false},
        {"before Vista: administrator", Elevation::Unknown, true, true},
        {"before Vista: standard account", Elevation::Unknown, false, false},
    };
    for (const Case& tested : cases) {
        // EXPECT_EQ lets the loop go on after a failure, so the trace tells which row failed.
        SCOPED_TRACE(tested.name);
        EXPECT_EQ(rules::CountsAsAdministrator(tested.elevation, tested.inGroup), tested.administrator);
    }
}

TEST(ExitCodeOutcomeTest, SaysWhatTheRunDid)
{
    using rules::RunKind;
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kInstalled), "installed");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kPageKept), "installed, a list page kept");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kNeedsAdministrator), "not installed");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kNeedsPersonAccount), "not installed");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kInstalled, RunKind::Remove), "removed");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kRunStopped, RunKind::Remove), "not removed");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kNeedsAdministrator, RunKind::Remove), "not removed");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kInstalled, RunKind::Register), "registered");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kRunStopped, RunKind::Register), "not registered");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kUnexpectedError), "stopped on an unexpected error");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kUnexpectedError, RunKind::Remove), "stopped on an unexpected error");
}

TEST(VersionTest, ReadsActiveSetupsFormAndTheDottedOne)
{
    using rules::VersionNumbers;
    struct Case {
        const char* text;
        std::optional<VersionNumbers> version;
    };
    const Case cases[] = {
        {"1,0,0,0", VersionNumbers{1, 0, 0, 0}},
        {"2.10.3.41", VersionNumbers{2, 10, 3, 41}},
        {"3,1", VersionNumbers{3, 1, 0, 0}},
        {"65535,0,0,1", VersionNumbers{65535, 0, 0, 1}},
        {"", std::nullopt},
        {"1,0,0,0,0", std::nullopt},
        {"1,,0,0", std::nullopt},
        {"1,0,", std::nullopt},
        {"1, 0", std::nullopt},
        {"v1", std::nullopt},
        {"65536,0,0,0", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& tested : cases) {
        SCOPED_TRACE(tested.text);
        EXPECT_EQ(rules::ParseVersion(tested.text), tested.version);
    }
    EXPECT_EQ(rules::DottedVersion({2, 0, 10, 0}), "2.0.10.0");
}

TEST(RegistrationVerdictTest, OnlyWhatReachesTheAccountsIsRegistered)
{
    using rules::RegisteredCopy;
    using rules::RegistrationVerdict;
    struct Case {
        const char* name;
        std::optional<rules::VersionNumbers> registered;
        RegisteredCopy copy;
        RegistrationVerdict verdict;
    };
    const rules::VersionNumbers own{1, 2, 0, 0};
    const Case cases[] = {
        {"nothing registered", std::nullopt, RegisteredCopy::Missing, RegistrationVerdict::Register},
        {"an older version", rules::VersionNumbers{1, 1, 9, 9}, RegisteredCopy::Other, RegistrationVerdict::Register},
        {"older by the last number", rules::VersionNumbers{1, 1, 65535, 65535}, RegisteredCopy::Other,
         RegistrationVerdict::Register},
        {"a newer version", rules::VersionNumbers{1, 10, 0, 0}, RegisteredCopy::Other,
         RegistrationVerdict::NewerRegistered},
        {"a newer version, the same bytes", rules::VersionNumbers{2, 0, 0, 0}, RegisteredCopy::Same,
         RegistrationVerdict::NewerRegistered},
        {"the same bytes again", own, RegisteredCopy::Same, RegistrationVerdict::Register},
        {"the same version, its copy gone", own, RegisteredCopy::Missing, RegistrationVerdict::Register},
        {"the same version, other bytes", own, RegisteredCopy::Other, RegistrationVerdict::SameVersionOtherContents},
    };
    for (const Case& tested : cases) {
        SCOPED_TRACE(tested.name);
        EXPECT_EQ(rules::JudgeRegistration(own, tested.registered, tested.copy), tested.verdict);
    }
}

TEST(RegistrationVerdictTest, TheRefusalsSayWhatToDo)
{
    EXPECT_EQ(rules::NewerRegisteredText({2, 0, 0, 0}),
              "A newer version (2.0.0.0) is registered. Remove it first with /ALLUSERS /REMOVE.");
    EXPECT_EQ(rules::SameVersionOtherContentsText({1, 0, 0, 0}),
              "This build has the same version (1.0.0.0) as the registered one but other contents: accounts that "
              "have it would not run it again. Give the build a higher version.");
}

// Removal deletes the file a registration runs only when it is this
// program's place, whichever build registered it.
TEST(StubPathTest, NamesTheCopyOnlyInOurPlace)
{
    const std::vector<std::string> folders{"C:\\Program Files (x86)", "C:\\Program Files"};
    struct Case {
        const char* stubPath;
        std::optional<std::string> copy;
    };
    const Case cases[] = {
        {"\"C:\\Program Files\\Quorvel\\Brimlet Pack\\QuorvelBrimletPack.exe\" /S",
         "C:\\Program Files\\Quorvel\\Brimlet Pack\\QuorvelBrimletPack.exe"},
        {"\"C:\\Program Files (x86)\\Quorvel\\Brimlet Pack\\QuorvelBrimletPack.exe\" /S",
         "C:\\Program Files (x86)\\Quorvel\\Brimlet Pack\\QuorvelBrimletPack.exe"},
        {"\"c:\\program files\\QUORVEL\\brimlet pack\\quorvelbrimletpack.EXE\" /S",
         "c:\\program files\\QUORVEL\\brimlet pack\\quorvelbrimletpack.EXE"},
        {"\"C:\\Program Files\\Quorvel\\Brimlet Pack\\QuorvelBrimletPack.exe\"",
         "C:\\Program Files\\Quorvel\\Brimlet Pack\\QuorvelBrimletPack.exe"},
        {"C:\\Program Files\\Quorvel\\Brimlet Pack\\QuorvelBrimletPack.exe /S", std::nullopt},
        {"\"C:\\Program Files\\Quorvel\\Brimlet Pack\\QuorvelBrimletPack.exe /S", std::nullopt},
        {"\"C:\\Windows\\System32\\cmd.exe\" /c del C:\\x", std::nullopt},
        {"\"C:\\Program Files\\Quorvel\\Brimlet Pack\\..\\..\\..\\Windows\\notepad.exe\" /S", std::nullopt},
        {"\"C:\\Program Files\\Quorvel\\Brimlet Pack\\Other.exe\" /S", std::nullopt},
        {"\"D:\\Program Files\\Quorvel\\Brimlet Pack\\QuorvelBrimletPack.exe\" /S", std::nullopt},
        {"\"C:\\Program Files\\Quorvel\\Brimlet Pack\\QuorvelBrimletPack.exe.old\" /S", std::nullopt},
        {"", std::nullopt},
        {"\"", std::nullopt},
    };
    for (const Case& tested : cases) {
        SCOPED_TRACE(tested.stubPath);
        EXPECT_EQ(rules::CopyNamedByStubPath(tested.stubPath, folders), tested.copy);
    }
    EXPECT_EQ(rules::CopyNamedByStubPath(rules::StubPathFor("C:\\Program Files\\Quorvel\\Brimlet Pack\\"
                                                            "QuorvelBrimletPack.exe"),
                                         {"", "C:\\Program Files"}),
              "C:\\Program Files\\Quorvel\\Brimlet Pack\\QuorvelBrimletPack.exe")
        << "what registration writes, removal finds";
}

TEST(StubPathTest, ARunningCopyGoesAsideByAFreshName)
{
    EXPECT_EQ(rules::AsideName("C:\\P\\QuorvelBrimletPack.exe", 4242), "C:\\P\\QuorvelBrimletPack.exe.4242.old");
    EXPECT_EQ(rules::RemovedAtRestartText("C:\\P\\Q.exe.7.old"),
              "Tavrin Memories will no longer be installed at each account's logon. Accounts keep what is installed "
              "in them.\n\nThe running copy is deleted at the next restart: \"C:\\P\\Q.exe.7.old\"");
}

}  // namespace
