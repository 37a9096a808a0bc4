/*
 * Checks how SplitLines cuts a text: CR LF, a lone CR and a lone LF each end one line, a NUL ends
 * the whole text, and blanks stay in the lines.
 */
#include "../../src/rules/ManifestLines.h"

#include <gtest/gtest.h>

using namespace std::string_literals;
using Lines = std::vector<std::string>;

struct SplitCase {
    const char* what;
    std::string text;
    Lines lines;
};

class SplitLinesTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, GivesTheLines)
{
    EXPECT_EQ(rules::SplitLines(GetParam().text), GetParam().lines) << GetParam().what;
}

// The s suffix keeps the full length of a literal, so text after a NUL reaches SplitLines. Only CR
// followed by LF is one break; LF CR is two, with an empty line between them.
INSTANTIATE_TEST_SUITE_P(Breaks, SplitLinesTest, testing::Values(
    SplitCase{"empty text", "", {}},
    SplitCase{"NUL at the start", "\0a\r\n"s, {}},
    SplitCase{"CR LF after every line adds no empty line", "a\r\nb\r\n", {"a", "b"}},
    SplitCase{"lone LF", "a\nb\n", {"a", "b"}},
    SplitCase{"lone CR", "a\rb\r", {"a", "b"}},
    SplitCase{"last line without a break", "a\r\nb", {"a", "b"}},
    SplitCase{"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
    SplitCase{"two CRs are two breaks", "a\r\rb", {"a", "", "b"}},
    SplitCase{"empty line in the middle", "a\r\n\r\nb\r\n", {"a", "", "b"}},
    SplitCase{"only a break", "\r\n", {""}},
    SplitCase{"NUL ends the text", "a\r\nb\0c\r\n"s, {"a", "b"}},
    SplitCase{"nothing is trimmed", " a \t\r\n", {" a \t"}},
    SplitCase{"byte-order mark stays", "\xEF\xBB\xBF" "a\r\n", {"\xEF\xBB\xBF" "a"}}));

// The break after the last line must not add a thirteenth entry.
TEST(SplitLinesTest, TwelveLinesOfThePackGiveTwelveEntries)
{
    std::string manifest;
    for (int i = 0; i < 12; ++i)
        manifest += "line" + std::to_string(i) + "\r\n";
    EXPECT_EQ(rules::SplitLines(manifest).size(), 12u);
}
