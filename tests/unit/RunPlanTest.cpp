#include "../../src/rules/RunPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rules::Step;

rules::RunOptions Options(const std::vector<std::string>& arguments)
{
    return rules::ParseCommandLine(arguments);
}

// Every kind of account, desktop and token a run meets, with the switches
// that change what it does.
TEST(RunPlanTest, DecidesWhatRunsBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        rules::RunSituation situation;  // service account, desktop visible, administrator
        Step step;
        bool quiet;
        bool installAccount;
        bool accountSkipped;
    };
    const Case cases[] = {
        {"a person's plain run", {}, {false, true, false}, Step::InstallAccount, false, false, false},
        {"a person's silent run", {"/S"}, {false, true, false}, Step::InstallAccount, true, false, false},
        {"no visible desktop: as with /S", {}, {false, false, false}, Step::InstallAccount, true, false, false},
        {"SYSTEM, plain", {}, {true, false, true}, Step::NeedsPersonAccount, true, false, false},
        {"SYSTEM on a visible desktop", {}, {true, true, true}, Step::NeedsPersonAccount, false, false, false},
        {"SYSTEM, /ALLUSERS /S", {"/ALLUSERS", "/S"}, {true, false, true}, Step::Register, true, false, true},
        {"SYSTEM, /ALLUSERS, no desktop", {"/ALLUSERS"}, {true, false, true}, Step::Register, true, false, true},
        {"SYSTEM, /ALLUSERS /REMOVE", {"/ALLUSERS", "/REMOVE"}, {true, false, true}, Step::Remove, true, false,
         false},
        {"elevated administrator", {"/ALLUSERS"}, {false, true, true}, Step::Register, false, true, false},
        {"elevated administrator, /S", {"/ALLUSERS", "/S"}, {false, true, true}, Step::Register, true, true, false},
        {"elevated, removal", {"/ALLUSERS", "/REMOVE"}, {false, true, true}, Step::Remove, false, false, false},
        {"the elevated run itself", {"/ALLUSERS", "/MACHINEPART"}, {false, true, true}, Step::Register, false,
         false, false},
        {"the elevated run of a removal", {"/ALLUSERS", "/REMOVE", "/MACHINEPART"}, {false, true, true},
         Step::Remove, false, false, false},
        {"limited token: the prompt", {"/ALLUSERS"}, {false, true, false}, Step::Elevate, false, true, false},
        {"limited token, removal: the prompt", {"/ALLUSERS", "/REMOVE"}, {false, true, false}, Step::Elevate,
         false, false, false},
        {"limited token, /S: never a prompt", {"/ALLUSERS", "/S"}, {false, true, false}, Step::NeedsAdministrator,
         true, false, false},
        {"limited token, /S removal", {"/ALLUSERS", "/REMOVE", "/S"}, {false, true, false},
         Step::NeedsAdministrator, true, false, false},
        {"limited token, no visible desktop: no prompt", {"/ALLUSERS"}, {false, false, false},
         Step::NeedsAdministrator, true, false, false},
        {"the elevated run still limited: no second prompt", {"/ALLUSERS", "/MACHINEPART"}, {false, true, false},
         Step::NeedsAdministrator, false, false, false},
        {"LocalService without the rights", {"/ALLUSERS"}, {true, false, false}, Step::NeedsAdministrator, true,
         false, false},
    };
    for (const Case& tested : cases) {
        SCOPED_TRACE(tested.name);
        const rules::RunPlan plan = rules::PlanRun(Options(tested.arguments), tested.situation);
        EXPECT_EQ(plan.step, tested.step);
        EXPECT_EQ(plan.quiet, tested.quiet);
        EXPECT_EQ(plan.installAccount, tested.installAccount);
        EXPECT_EQ(plan.accountSkipped, tested.accountSkipped);
    }
}

TEST(RunPlanTest, TheElevatedRunGetsTheMachinesPartAndTheLog)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* fullLogPath;
        const char* elevated;
    };
    const Case cases[] = {
        {{"/ALLUSERS"}, "", "/ALLUSERS /MACHINEPART"},
        {{"/ALLUSERS", "/REMOVE"}, "", "/ALLUSERS /REMOVE /MACHINEPART"},
        {{"/ALLUSERS", "/LOG=run.log"}, "C:\\deploy logs\\run.log",
         "/ALLUSERS /MACHINEPART \"/LOG=C:\\deploy logs\\run.log\""},
        {{"/ALLUSERS", "/LOG=x\\"}, "C:\\x\\", "/ALLUSERS /MACHINEPART \"/LOG=C:\\x\\\\\""},
    };
    for (const Case& tested : cases) {
        SCOPED_TRACE(tested.elevated);
        EXPECT_EQ(rules::ElevatedArguments(Options(tested.arguments), tested.fullLogPath), tested.elevated);
    }
}

TEST(RunPlanTest, KnowsTheServiceAccounts)
{
    for (const char* sid : {"S-1-5-18", "S-1-5-19", "S-1-5-20"})
        EXPECT_TRUE(rules::IsServiceAccountSid(sid)) << sid;
    for (const char* sid : {"S-1-5-21-0-0-0-1000", "S-1-5-32-544", "S-1-5-18-1", "S-1-5-1", ""})
        EXPECT_FALSE(rules::IsServiceAccountSid(sid)) << sid;
}

}  // namespace
