// A copy that runs out of disk space: run by test_short_write.py on a tiny
// file system that it mounts as drive Q:.
#include "../../src/foMain/foMain.h"
#include "../../src/system/Exceptions.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(ShortWriteTest, LeavesNoCutOffFileBehind)
{
    const FormOverModule form(TestModulePath("module_pack"));
    // The first copy fits; the second finds the disk nearly full.
    form->ExtractResourceToFile("SOFTCHIME", "MP3", L"Q:\\first.mp3");
    const std::string first = ReadBytes(L"Q:\\first.mp3");
    ASSERT_TRUE(first == ReadBytes(PayloadPath(L"logo/logo.bmp")));
    try {
        form->ExtractResourceToFile("SOFTCHIME", "MP3", L"Q:\\second.mp3");
        FAIL() << "the disk did not fill up";
    } catch (const EWriteError& error) {
        EXPECT_STREQ(error.what(), "Stream write error");
    }
    EXPECT_FALSE(FileExists(L"Q:\\second.mp3"));
    EXPECT_TRUE(ReadBytes(L"Q:\\first.mp3") == first);
}
