#include "../../src/rules/AllAccountsTexts.h"
#include "../../src/rules/ErrorTexts.h"
#include "../../src/rules/WindowTexts.h"

#include <gtest/gtest.h>

TEST(ErrorTextsTest, MessageFormats)
{
    EXPECT_EQ(rules::ResourceNotFoundText("Xabc"), "Resource Xabc not found");
    EXPECT_EQ(rules::ResourceNotFoundText(""), "Resource  not found");
    EXPECT_EQ(rules::FileCreateErrorText("C:\\a\\b.mp3", "Access denied"),
              "Cannot create file \"C:\\a\\b.mp3\". Access denied");
    EXPECT_EQ(rules::FileCreateErrorText("C:\\a", ""), "Cannot create file \"C:\\a\". ");
    EXPECT_EQ(rules::LogFileOpenErrorText("C:\\no\\run.log", "Path not found"),
              "Cannot open the log file \"C:\\no\\run.log\". Path not found");
    EXPECT_EQ(rules::SystemLibraryErrorText("oleacc.dll", "Not found"),
              "Cannot load the system library \"oleacc.dll\". Not found");
    EXPECT_EQ(rules::MissingProcedureErrorText("InitCommonControlsEx", "Not found"),
              "Cannot find InitCommonControlsEx in a system library. Not found");
    EXPECT_EQ(rules::RunElevatedErrorText("Access denied"),
              "Cannot start the installer with administrator rights. Access denied");
    EXPECT_EQ(rules::WindowCreateErrorText("TTimerWindow", "Out of memory"),
              "Cannot create the window \"TTimerWindow\". Out of memory");
    EXPECT_EQ(rules::TimerStartErrorText("No more timers"), "Cannot start the timer. No more timers");
    EXPECT_EQ(rules::PercentText(0), "0%");
    EXPECT_EQ(rules::PercentText(100), "100%");
}

struct TrimCase {
    std::string text;
    std::string trimmed;
};

class TrimSystemTextTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimSystemTextTest, CutsBlanksControlsAndDotsFromTheEnd)
{
    EXPECT_EQ(rules::TrimSystemText(GetParam().text), GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(Texts, TrimSystemTextTest, testing::Values(
    TrimCase{"Access is denied.\r\n", "Access is denied"},
    TrimCase{"Path not found. . \t\r\n", "Path not found"},
    TrimCase{"Keep. Inner dots.", "Keep. Inner dots"},
    TrimCase{"...\r\n", ""},
    TrimCase{"", ""},
    TrimCase{"Ends in a bracket)", "Ends in a bracket)"}));

struct FullStopCase {
    std::string text;
    std::string shown;
};

class WithFullStopTest : public testing::TestWithParam<FullStopCase> {};

// The last byte decides: '/' (0x2F) sorts after '.' (0x2E) and gets a dot, '-' (0x2D) does not.
// The final 0xA9 gets one too, so bytes have to be compared as unsigned values.
TEST_P(WithFullStopTest, AddsAFullStopAfterCharactersThatSortAfterTheDot)
{
    EXPECT_EQ(rules::WithFullStop(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Endings, WithFullStopTest, testing::Values(
    FullStopCase{"Stream write error", "Stream write error."},
    FullStopCase{"Resource contents not found", "Resource contents not found."},
    FullStopCase{"ends in a digit 7", "ends in a digit 7."},
    FullStopCase{"ends in a slash/", "ends in a slash/."},
    FullStopCase{"already.", "already."},
    FullStopCase{"exclaims!", "exclaims!"},
    FullStopCase{"bracket)", "bracket)"},
    FullStopCase{"quote\"", "quote\""},
    FullStopCase{"Cannot create file \"C:\\x\". ", "Cannot create file \"C:\\x\". "},
    FullStopCase{"hyphen-", "hyphen-"},
    FullStopCase{"", ""},
    FullStopCase{"UTF-8 \xC3\xA9", "UTF-8 \xC3\xA9."}));
