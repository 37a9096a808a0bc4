/*
 * Checks DerivePackItem, which turns one manifest line into a kind, a resource type and a key, and
 * TargetPath, which joins a folder and a line. The extension picks the kind, and the kind decides
 * how the rest becomes the key: a skin gets an X in front and loses braces and hyphens, a sound
 * loses only hyphens. Lines are handled as bytes, so a lead-byte test passed by the caller tells
 * which bytes are second halves of a character and must not be taken for punctuation.
 */
#include "../../src/rules/PackLine.h"

#include <gtest/gtest.h>

using rules::LineKind;

namespace {

// A stand-in double-byte code page: 0x81 to 0x9F open a two-byte character.
bool TestLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0x9F; }

}  // namespace

// Rows that leave out the last member use NoLeadBytes, which makes each byte a character of its
// own.
struct LineCase {
    const char* what;
    std::string line;
    LineKind kind;
    std::string key;
    rules::LeadByteTest leadBytes = rules::NoLeadBytes;
};

class DerivePackItemTest : public testing::TestWithParam<LineCase> {};

TEST_P(DerivePackItemTest, GivesKindTypeAndKey)
{
    const LineCase& c = GetParam();
    const rules::PackItem item = rules::DerivePackItem(c.line, c.leadBytes);
    EXPECT_EQ(item.kind, c.kind) << c.what;
    EXPECT_EQ(item.resourceKey, c.key) << c.what;
    // The expected type follows from the expected kind, so the rows need not repeat it; Other has
    // an empty type.
    const char* type = c.kind == LineKind::Sound ? "MP3" : c.kind == LineKind::Skin ? "ZIP" : "";
    EXPECT_EQ(item.resourceType, type) << c.what;
}

// The key ends at the last dot, so {ab.cd}.zip gives Xab.cd. The X goes before a folder part too,
// and it is all that remains of a bare .zip.
INSTANTIATE_TEST_SUITE_P(Skins, DerivePackItemTest, testing::Values(
    LineCase{"line 1", "{0d63b46d-b0df-46ff-bf73-d516d33bd81c}.zip", LineKind::Skin, "X0d63b46db0df46ffbf73d516d33bd81c"},
    LineCase{"line 2", "{2d02ffee-c944-41a7-8ba8-b044fcce4a2f}.zip", LineKind::Skin, "X2d02ffeec94441a78ba8b044fcce4a2f"},
    LineCase{"line 3", "{947455a0-ac17-410d-be8c-576ded00416f}.zip", LineKind::Skin, "X947455a0ac17410dbe8c576ded00416f"},
    LineCase{"line 4", "{abbcfaf7-004b-47c9-8f75-79f5d98b124f}.zip", LineKind::Skin, "Xabbcfaf7004b47c98f7579f5d98b124f"},
    LineCase{"line 5", "{bcb57100-a503-480b-92a1-2b94db0f8751}.zip", LineKind::Skin, "Xbcb57100a503480b92a12b94db0f8751"},
    LineCase{"upper-case digits keep their case", "{ABBCFAF7-004B}.zip", LineKind::Skin, "XABBCFAF7004B"},
    LineCase{"an inner dot stays in the key", "{ab.cd}.zip", LineKind::Skin, "Xab.cd"},
    LineCase{"nothing but the extension", ".zip", LineKind::Skin, "X"},
    LineCase{"a folder part stays in the key", "..\\{ab}.zip", LineKind::Skin, "X..\\ab"}));

// A bare .mp3 is still a sound here, with an empty key; it is IndexPack that refuses such a line.
INSTANTIATE_TEST_SUITE_P(Sounds, DerivePackItemTest, testing::Values(
    LineCase{"hyphens go, case stays", "Soft-Chime-Two.mp3", LineKind::Sound, "SoftChimeTwo"},
    LineCase{"braces stay in a sound key", "{Odd}-Name.mp3", LineKind::Sound, "{Odd}Name"},
    LineCase{"spaces stay in the key", "Two Words-Here.mp3", LineKind::Sound, "Two WordsHere"},
    LineCase{"nothing but the extension", ".mp3", LineKind::Sound, ""},
    LineCase{"a forward-slash folder stays", "sub/Clip-A.mp3", LineKind::Sound, "sub/ClipA"},
    LineCase{"a drive stays", "C:Clip-A.mp3", LineKind::Sound, "C:ClipA"}));

// The extension must match in lower case and reach the end of the line: a capital, a trailing
// space or more text after .mp3 makes the line Other, and its key stays empty.
INSTANTIATE_TEST_SUITE_P(Others, DerivePackItemTest, testing::Values(
    LineCase{"empty line", "", LineKind::Other, ""},
    LineCase{"capital sound extension", "Clip.MP3", LineKind::Other, ""},
    LineCase{"one capital in a skin extension", "{ab}.Zip", LineKind::Other, ""},
    LineCase{"no dot", "Clip", LineKind::Other, ""},
    LineCase{"ends in a dot", "Clip.", LineKind::Other, ""},
    LineCase{"space after the extension", "Clip.mp3 ", LineKind::Other, ""},
    LineCase{"last dot in a folder before a backslash", "a.mp3\\Clip", LineKind::Other, ""},
    LineCase{"colon after the last dot", "a.mp3:Clip", LineKind::Other, ""},
    LineCase{"dot in a slash folder takes the rest", "a.b/Clip", LineKind::Other, ""},
    LineCase{"byte-order mark in front", "\xEF\xBB\xBF{ab}.txt", LineKind::Other, ""}));

// In the third row 0x81 claims the first hyphen, so only the second is removed. The last row has
// the same line without the lead-byte test and loses both.
INSTANTIATE_TEST_SUITE_P(DoubleByte, DerivePackItemTest, testing::Values(
    // 0x81 0x2E is one character: its second byte is no dot.
    LineCase{"second byte that looks like a dot", "Clip.mp3\x81.", LineKind::Other, "", TestLeadByte},
    LineCase{"second byte that looks like a backslash", "Clip\x81\\.mp3", LineKind::Sound, "Clip\x81\\", TestLeadByte},
    LineCase{"second byte that looks like a hyphen stays", "A\x81-B-C.mp3", LineKind::Sound, "A\x81-BC", TestLeadByte},
    LineCase{"without the code page the byte is a hyphen", "A\x81-B-C.mp3", LineKind::Sound, "A\x81" "BC"}));

// The mark does not shield the brace behind it: the brace is removed although it is not the first
// byte of the line.
TEST(PackLineTest, ByteOrderMarkStaysBehindTheX)
{
    // The literal is split after \xBF because the letters a to d are hexadecimal digits and would
    // lengthen the escape.
    EXPECT_EQ(rules::DerivePackItem("\xEF\xBB\xBF{ab-cd}.zip").resourceKey, "X\xEF\xBB\xBF" "abcd");
}

// Unlike the key, the path keeps braces, hyphens and extension, for narrow and wide strings alike.
TEST(PackLineTest, TargetPathJoinsFolderBackslashAndWholeLine)
{
    EXPECT_EQ(rules::TargetPath(std::string("C:\\Data\\Quorvel\\skins"), std::string("{ab-cd}.zip")),
              "C:\\Data\\Quorvel\\skins\\{ab-cd}.zip");
    EXPECT_EQ(rules::TargetPath(std::wstring(L"D:\\x"), std::wstring(L"A-b.mp3")), L"D:\\x\\A-b.mp3");
}
