/*
 * Checks IndexPack, which matches the manifest text against the file names of a pack and gives one
 * resource per line with its type, upper-case name and file. The first tests pin what is stored.
 * The last table pins what is refused with a PackError: a manifest and files that disagree, a key
 * that is repeated or unusable, a line of no known kind, or a Windows device name.
 */
#include "../../src/rules/PackIndex.h"

#include <gtest/gtest.h>

namespace {

const std::string kSkin = "{0d63b46d-b0df-46ff-bf73-d516d33bd81c}.zip";
const std::string kSound = "Soft-Chime.mp3";

}  // namespace

TEST(PackIndexTest, StoresEveryLineUnderItsUpperCaseKey)
{
    // The files are passed in the opposite order to the lines, and the result follows the lines.
    const auto resources = rules::IndexPack(kSkin + "\r\n" + kSound + "\r\n", {kSound, kSkin});
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].type, "ZIP");
    // A skin name gets an X in front, loses its braces and hyphens and is raised to capitals, so
    // {0d63b46d-b0df becomes X0D63B46DB0DF.
    EXPECT_EQ(resources[0].name, "X0D63B46DB0DF46FFBF73D516D33BD81C");
    EXPECT_EQ(resources[0].file, kSkin);
    EXPECT_EQ(resources[1].type, "MP3");
    // A sound loses its hyphen and extension but gets no X.
    EXPECT_EQ(resources[1].name, "SOFTCHIME");
}

struct NearDevice {
    const char* line;
    const char* name;
};

class NearDeviceTest : public testing::TestWithParam<NearDevice> {};

// Names that only look like devices are files like any other.
TEST_P(NearDeviceTest, IsStored)
{
    const NearDevice& item = GetParam();
    // The line is also the only file, so manifest and pack agree and nothing but the name could
    // cause a refusal.
    const auto resources = rules::IndexPack(std::string(item.line) + "\r\n", {item.line});
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0].name, item.name) << item.line;
}

// Con-Test starts with CON only up to its hyphen, and COM10 and Lpt10 have one digit more than a
// device name. As a skin, Lpt10.zip also gets the X and is stored as XLPT10.
INSTANTIATE_TEST_SUITE_P(Names, NearDeviceTest, testing::Values(
    NearDevice{"Con-Test.mp3", "CONTEST"},
    NearDevice{"Console.mp3", "CONSOLE"},
    NearDevice{"COM10.mp3", "COM10"},
    NearDevice{"Lpt10.zip", "XLPT10"},
    NearDevice{"xNUL.mp3", "XNUL"}));

// The first member describes the row in failure output; the message is the complete text of the
// expected exception.
struct InconsistentPack {
    const char* what;
    std::string manifest;
    std::vector<std::string> files;
    const char* message;
};

class InconsistentPackTest : public testing::TestWithParam<InconsistentPack> {};

// Reaching FAIL means the pack was accepted. Only PackError is caught, so another exception type
// fails the test as well.
TEST_P(InconsistentPackTest, IsRefused)
{
    const InconsistentPack& pack = GetParam();
    try {
        rules::IndexPack(pack.manifest, pack.files);
        FAIL() << pack.what;
    } catch (const rules::PackError& error) {
        EXPECT_STREQ(error.what(), pack.message) << pack.what;
    }
}

// Keys are compared after raising them to capitals, so Soft-Chime.mp3 and soft-chime.mp3 clash
// although both files exist. A name needs more than digits: 1-2.mp3 gives 12 and is refused. The
// device test looks at the line before its first dot, without trailing spaces, and not at the key,
// where PRN.zip would hide behind its X. It has to come before the test of the name, because "Aux
// .mp3" breaks both rules and must be reported as a device.
INSTANTIATE_TEST_SUITE_P(Packs, InconsistentPackTest, testing::Values(
    InconsistentPack{"line without its file", kSound + "\r\nMissing-One.mp3\r\n", {kSound},
                     "manifest line 2 \"Missing-One.mp3\" names no file of the pack"},
    InconsistentPack{"file without its line", kSound + "\r\n", {kSound, "Extra.mp3"},
                     "pack file \"Extra.mp3\" is named by no manifest line"},
    InconsistentPack{"two lines with one key", "Soft-Chime.mp3\r\nSoftChime.mp3\r\n", {"Soft-Chime.mp3", "SoftChime.mp3"},
                     "manifest line 2 \"SoftChime.mp3\" gives the key SOFTCHIME of an earlier line"},
    InconsistentPack{"keys differing only in case", "Soft-Chime.mp3\r\nsoft-chime.mp3\r\n", {"Soft-Chime.mp3", "soft-chime.mp3"},
                     "manifest line 2 \"soft-chime.mp3\" gives the key SOFTCHIME of an earlier line"},
    InconsistentPack{"a name with a space", "Soft Chime.mp3\r\n", {"Soft Chime.mp3"},
                     "manifest line 1 \"Soft Chime.mp3\" gives the name \"SOFT CHIME\", which is not upper-case letters and digits"},
    InconsistentPack{"digits alone", "1-2.mp3\r\n", {"1-2.mp3"},
                     "manifest line 1 \"1-2.mp3\" gives the name \"12\", which is not upper-case letters and digits"},
    InconsistentPack{"empty key", ".mp3\r\n", {".mp3"},
                     "manifest line 1 \".mp3\" gives the name \"\", which is not upper-case letters and digits"},
    InconsistentPack{"device in lower case", "con.mp3\r\n", {"con.mp3"},
                     "manifest line 1 \"con.mp3\" names the device CON, which Windows opens instead of a file"},
    InconsistentPack{"device as a skin", "PRN.zip\r\n", {"PRN.zip"},
                     "manifest line 1 \"PRN.zip\" names the device PRN, which Windows opens instead of a file"},
    InconsistentPack{"device with a trailing space", "Aux .mp3\r\n", {"Aux .mp3"},
                     "manifest line 1 \"Aux .mp3\" names the device AUX, which Windows opens instead of a file"},
    InconsistentPack{"device after a good line", kSound + "\r\nnul.mp3\r\n", {kSound, "nul.mp3"},
                     "manifest line 2 \"nul.mp3\" names the device NUL, which Windows opens instead of a file"},
    InconsistentPack{"first serial port", "COM1.mp3\r\n", {"COM1.mp3"},
                     "manifest line 1 \"COM1.mp3\" names the device COM1, which Windows opens instead of a file"},
    InconsistentPack{"last serial port", "Com9.zip\r\n", {"Com9.zip"},
                     "manifest line 1 \"Com9.zip\" names the device COM9, which Windows opens instead of a file"},
    InconsistentPack{"first printer port", "lpt1.mp3\r\n", {"lpt1.mp3"},
                     "manifest line 1 \"lpt1.mp3\" names the device LPT1, which Windows opens instead of a file"},
    InconsistentPack{"device before two dots", "LPT9.something.mp3\r\n", {"LPT9.something.mp3"},
                     "manifest line 1 \"LPT9.something.mp3\" names the device LPT9, which Windows opens instead of a file"},
    InconsistentPack{"a line of no kind", kSound + "\r\nreadme.txt\r\n", {kSound, "readme.txt"},
                     "manifest line 2 \"readme.txt\" is neither a sound (.mp3) nor a skin (.zip)"}));
