#include "../../src/rules/CommandLine.h"
#include "../../src/rules/FileVersion.h"
#include "../../src/rules/LogLines.h"

#include <gtest/gtest.h>

namespace {

struct Arguments {
    std::vector<std::string> given;
    bool silent;
    bool usage;
    const char* logPath;
    const char* unknown;
    bool allAccounts = false;
    bool remove = false;
    // The line above the usage.
    const char* problem = "";
    bool machinePart = false;
};

class CommandLineTest : public testing::TestWithParam<Arguments> {};

TEST_P(CommandLineTest, ReadsTheSwitchesInAnyCase)
{
    const rules::RunOptions options = rules::ParseCommandLine(GetParam().given);
    EXPECT_EQ(options.silent, GetParam().silent);
    EXPECT_EQ(options.usage, GetParam().usage);
    EXPECT_EQ(options.logPath, GetParam().logPath);
    EXPECT_EQ(options.unknown, GetParam().unknown);
    EXPECT_EQ(options.allAccounts, GetParam().allAccounts);
    EXPECT_EQ(options.remove, GetParam().remove);
    EXPECT_EQ(options.machinePart, GetParam().machinePart);
    EXPECT_EQ(rules::CommandLineProblem(options), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTest, testing::Values(
    Arguments{{}, false, false, "", ""},
    Arguments{{"/S"}, true, false, "", ""},
    Arguments{{"/s"}, true, false, "", ""},
    Arguments{{"/?"}, false, true, "", ""},
    Arguments{{"/LOG=C:\\logs\\run.log"}, false, false, "C:\\logs\\run.log", ""},
    Arguments{{"/log=x y.txt", "/S"}, true, false, "x y.txt", ""},
    Arguments{{"/Log=\xD0\x9F.log"}, false, false, "\xD0\x9F.log", ""},
    Arguments{{"/LOG="}, false, false, "", "/LOG=", false, false, "Unknown option: /LOG="},
    Arguments{{"/SILENT"}, false, false, "", "/SILENT", false, false, "Unknown option: /SILENT"},
    Arguments{{"-S"}, false, false, "", "-S", false, false, "Unknown option: -S"},
    Arguments{{"/S", "extra", "more"}, true, false, "", "extra", false, false, "Unknown option: extra"},
    Arguments{{"/ALLUSERS"}, false, false, "", "", true, false},
    Arguments{{"/allusers", "/s", "/Remove"}, true, false, "", "", true, true},
    Arguments{{"/REMOVE", "/ALLUSERS"}, false, false, "", "", true, true},
    Arguments{{"/REMOVE"}, false, false, "", "", false, true, "/REMOVE goes only with /ALLUSERS"},
    Arguments{{"/REMOVE", "/X"}, false, false, "", "/X", false, true, "Unknown option: /X"},
    Arguments{{"/ALL"}, false, false, "", "/ALL", false, false, "Unknown option: /ALL"},
    Arguments{{"/ALLUSERS", "/machinepart"}, false, false, "", "", true, false, "", true},
    Arguments{{"/MACHINEPART"}, false, false, "", "", false, false, "/MACHINEPART goes only with /ALLUSERS", true}));

TEST(LogLineTest, StartsWithTheUtcTimeAndEndsTheLine)
{
    EXPECT_EQ(rules::LogLine({2026, 1, 2, 3, 4, 5}, "start 1.0.0.0 /S"), "2026-01-02T03:04:05Z start 1.0.0.0 /S\r\n");
    // An empty text still leaves the space after the Z.
    EXPECT_EQ(rules::LogLine({2026, 12, 31, 23, 59, 59}, ""), "2026-12-31T23:59:59Z \r\n");
}

TEST(FileVersionTest, ComesFromTheFixedPart)
{
    // A version resource's start: length words, key, padding, then the fixed
    // part: signature, structure version, file version high and low words.
    std::string resource(40, '\0');
    // Words are little-endian, the high one second in each pair: 2, 0, 1, 0 is 0x00010002, read as
    // 1.2.
    const unsigned char fixed[] = {0xBD, 0x04, 0xEF, 0xFE, 0, 0, 1, 0, 2, 0, 1, 0, 4, 0, 3, 0};
    // The explicit length keeps the zero bytes, which would otherwise end the string.
    resource += std::string(reinterpret_cast<const char*>(fixed), sizeof fixed);
    EXPECT_EQ(rules::FileVersionOf(resource), "1.2.3.4");
    // Long enough for the fixed part, but without its signature.
    EXPECT_EQ(rules::FileVersionOf(std::string(64, '\0')), "");
    // Cut ten bytes into the fixed part: the signature is there, the file version is not.
    EXPECT_EQ(rules::FileVersionOf(resource.substr(0, 50)), "");
}

}  // namespace
