/*
 * Checks rules functions as plain calls, so no setup or shared state links the tests and they can
 * run in any order. The inputs are literals: strings for the command line and version, a table of
 * elevation and group pairs for the administrator rule, and exit code constants with an optional
 * flag for the outcome text.
 */
#include "../../src/rules/AllAccounts.h"
#include "../../src/rules/ExitCodes.h"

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
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kInstalled), "installed");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kPageKept), "installed, a list page kept");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kNeedsAdministrator), "not installed");
    // True as the second argument asks for the wording of a removal; an unexpected error reads the
    // same either way.
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kInstalled, true), "removed");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kRunStopped, true), "not removed");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kNeedsAdministrator, true), "not removed");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kUnexpectedError), "stopped on an unexpected error");
    EXPECT_STREQ(rules::ExitCodeOutcome(rules::kUnexpectedError, true), "stopped on an unexpected error");
}

}  // namespace
