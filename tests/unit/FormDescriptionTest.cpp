/*
 * Exercises the two directions between a DescObject tree and its text: ParseDescription reads the
 * text, WriteDescription produces it. Fixed texts check the reader alone and exact strings the
 * writer alone, while round trips send a value through both and compare type, integer and text.
 * Broken texts must end in a DescriptionError whose message gives the line and the reason.
 */
#include "../../src/rules/FormDescription.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using rules::DescValue;

TEST(FormDescriptionTest, ReadsObjectsPropertiesAndValues)
{
    // The count in #3: covers a, the line break and b, and the line break after them ends the
    // property. Picture.Data belongs to Image1, so it is not among the form's own five properties.
    const rules::DescObject form = rules::ParseDescription(
        "object Form1: TForm1\n"
        "  Color = 6777449\n"
        "  Font.Color = $FF000008\n"
        "  Font.Height = -11\n"
        "  Caption = 'It''s here'\n"
        "  OnCreate = FormCreate\n"
        "  object Timer1: TTimer\n"
        "  end\n"
        "  object Image1: TImage\n"
        "    Picture.Data = #3:a\nb\n"
        "  end\n"
        "end\n");
    EXPECT_EQ(form.name, "Form1");
    EXPECT_EQ(form.kind, "TForm1");
    // Stops the test when the count is off, since the indexing below would run past the vector.
    ASSERT_EQ(form.properties.size(), 5u);
    EXPECT_EQ(form.properties[0].value.integer, 6777449);
    EXPECT_EQ(form.properties[1].name, "Font.Color");
    // The hexadecimal value stays positive, 4278190088, and does not wrap to a negative 32-bit
    // number.
    EXPECT_EQ(form.properties[1].value.integer, 0xFF000008LL);
    EXPECT_EQ(form.properties[2].value.integer, -11);
    EXPECT_EQ(form.properties[3].value.type, DescValue::Type::String);
    // A doubled quote inside a string stands for one quote and does not close it.
    EXPECT_EQ(form.properties[3].value.text, "It's here");
    EXPECT_EQ(form.properties[4].value.type, DescValue::Type::Identifier);
    EXPECT_EQ(form.properties[4].value.text, "FormCreate");
    ASSERT_EQ(form.children.size(), 2u);
    EXPECT_EQ(form.children[0].name, "Timer1");
    EXPECT_EQ(form.children[1].properties[0].value.type, DescValue::Type::Bytes);
    // Raw bytes may hold line breaks and anything else.
    EXPECT_EQ(form.children[1].properties[0].value.text, "a\nb");
}

TEST(FormDescriptionTest, WrittenFormReadsBackTheSame)
{
    rules::DescObject form{"Form1", "TForm1", {}, {}};
    form.properties.push_back({"Caption", {DescValue::Type::String, 0, "a 'quoted' end"}});
    form.properties.push_back({"Left", {DescValue::Type::Integer, -5, ""}});
    rules::DescObject image{"Image1", "TImage", {}, {}};
    // The explicit length carries the NUL inside the data, at which a string built from the bare
    // literal would end.
    image.properties.push_back({"Picture.Data", {DescValue::Type::Bytes, 0, std::string("BM\0\xFF\r\nend", 8)}});
    form.children.push_back(image);

    const rules::DescObject read = rules::ParseDescription(rules::WriteDescription(form));
    EXPECT_EQ(read.properties[0].value.text, "a 'quoted' end");
    EXPECT_EQ(read.properties[1].value.integer, -5);
    // at() throws when the child or its property is lost, so the test fails instead of reading
    // outside a vector.
    EXPECT_EQ(read.children.at(0).properties.at(0).value.text, std::string("BM\0\xFF\r\nend", 8));
}

namespace {

// Every byte from first to last, both included.
std::string ByteRange(int first, int last)
{
    std::string bytes;
    // The counter is an int because an unsigned char never exceeds 0xFF, so a loop up to 0xFF
    // would not end.
    for (int byte = first; byte <= last; ++byte)
        bytes += static_cast<char>(byte);
    return bytes;
}

}  // namespace

// The name becomes part of the test's name through the lambda at the end of the table, so it has
// to be unique among the rows and free of spaces.
struct RoundTripCase {
    const char* name;
    DescValue value;
};

class ValueRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

// Comparing all three fields matters: a byte block that came back as a string with the same text
// would pass a check of the text alone.
TEST_P(ValueRoundTripTest, ReadsBackWhatWasWritten)
{
    rules::DescObject form{"Form1", "TForm1", {}, {}};
    form.properties.push_back({"Value", GetParam().value});
    // A value read past its end would swallow or break the next property.
    form.properties.push_back({"After", {DescValue::Type::Identifier, 0, "Next"}});

    // Kept in a variable so that each failed check can print the text that was parsed.
    const std::string written = rules::WriteDescription(form);
    const rules::DescObject read = rules::ParseDescription(written);
    ASSERT_EQ(read.properties.size(), 2u) << written;
    const DescValue& value = read.properties[0].value;
    EXPECT_EQ(value.type, GetParam().value.type) << written;
    EXPECT_EQ(value.integer, GetParam().value.integer) << written;
    EXPECT_EQ(value.text, GetParam().value.text) << written;
    EXPECT_EQ(read.properties[1].value.text, "Next") << written;
}

// StringOfAllBytes and AllBytes hold the same 256 bytes, so the written form has to tell the two
// types apart. ByteCountLookalike must come back as plain text although it looks like a byte count
// and a character code. The magnitude of LLONG_MIN is one above LLONG_MAX, so a reader that
// collects the digits in a positive long long would overflow on it.
INSTANTIATE_TEST_SUITE_P(Values, ValueRoundTripTest, testing::Values(
    RoundTripCase{"EmptyString", {DescValue::Type::String, 0, ""}},
    RoundTripCase{"QuoteInside", {DescValue::Type::String, 0, "It's 'here'"}},
    RoundTripCase{"OnlyQuotes", {DescValue::Type::String, 0, "''"}},
    RoundTripCase{"LineBreak", {DescValue::Type::String, 0, "first\r\nsecond"}},
    RoundTripCase{"OnlyALineBreak", {DescValue::Type::String, 0, "\n"}},
    RoundTripCase{"TabFirst", {DescValue::Type::String, 0, "\tindented"}},
    RoundTripCase{"ControlCharacters", {DescValue::Type::String, 0, ByteRange(0x00, 0x1F) + '\x7F'}},
    RoundTripCase{"ByteCountLookalike", {DescValue::Type::String, 0, "#3:abc#10"}},
    RoundTripCase{"NonAscii", {DescValue::Type::String, 0, "caf\xC3\xA9 " + ByteRange(0x80, 0xFF)}},
    RoundTripCase{"StringOfAllBytes", {DescValue::Type::String, 0, ByteRange(0x00, 0xFF)}},
    RoundTripCase{"EmptyBytes", {DescValue::Type::Bytes, 0, ""}},
    RoundTripCase{"AllBytes", {DescValue::Type::Bytes, 0, ByteRange(0x00, 0xFF)}},
    RoundTripCase{"BytesLikeText", {DescValue::Type::Bytes, 0, "'\nend\n"}},
    RoundTripCase{"Zero", {DescValue::Type::Integer, 0, ""}},
    RoundTripCase{"Negative", {DescValue::Type::Integer, -11, ""}},
    RoundTripCase{"Colour", {DescValue::Type::Integer, 0xFF000008LL, ""}},
    RoundTripCase{"Largest", {DescValue::Type::Integer, LLONG_MAX, ""}},
    RoundTripCase{"Smallest", {DescValue::Type::Integer, LLONG_MIN, ""}},
    RoundTripCase{"Identifier", {DescValue::Type::Identifier, 0, "poScreenCenter"}},
    RoundTripCase{"IdentifierWithDigitsAndUnderscore", {DescValue::Type::Identifier, 0, "_Timer1_Timer"}}),
    [](const testing::TestParamInfo<RoundTripCase>& param) { return std::string(param.param.name); });

// The second member is the value part alone; the test puts the object line, the property name and
// the final end around it.
struct WrittenStringCase {
    std::string text;
    std::string written;
};

class WrittenStringTest : public testing::TestWithParam<WrittenStringCase> {};

// Delphi's form text: control characters as #<code> next to the quoted parts.
TEST_P(WrittenStringTest, KeepsControlCharactersOutsideTheQuotes)
{
    rules::DescObject form{"Form1", "TForm1", {}, {}};
    form.properties.push_back({"Caption", {DescValue::Type::String, 0, GetParam().text}});
    EXPECT_EQ(rules::WriteDescription(form),
              "object Form1: TForm1\n  Caption = " + GetParam().written + "\nend\n");
}

// The quotes close before a control character and open again after it, so first, CR, LF, second
// becomes 'first'#13#10'second'. No empty pair of quotes is written beside a code at the start or
// end, and '' appears only for an empty string. 0x7F counts as a control character, while the
// bytes C3 A9 stay inside the quotes.
INSTANTIATE_TEST_SUITE_P(Strings, WrittenStringTest, testing::Values(
    WrittenStringCase{"Form1", "'Form1'"},
    WrittenStringCase{"", "''"},
    WrittenStringCase{"It's", "'It''s'"},
    WrittenStringCase{"first\r\nsecond", "'first'#13#10'second'"},
    WrittenStringCase{"\tindented", "#9'indented'"},
    WrittenStringCase{"ends\n", "'ends'#10"},
    WrittenStringCase{std::string("\0\x1F\x7F", 3), "#0#31#127"},
    WrittenStringCase{"caf\xC3\xA9", "'caf\xC3\xA9'"}));

// A # has two meanings: #2:ab, with a colon after the digits, is a block of two bytes, while #13
// without a colon is a single character that joins the quoted parts beside it into one string.
TEST(FormDescriptionTest, ReadsCharacterCodesJoinedToQuotedParts)
{
    const rules::DescObject form = rules::ParseDescription(
        "object Form1: TForm1\n"
        "  Caption = 'first'#13#10'second'\n"
        "  Hint = #9'indented'#0\n"
        "  Picture.Data = #2:ab\n"
        "end\n");
    ASSERT_EQ(form.properties.size(), 3u);
    EXPECT_EQ(form.properties[0].value.type, DescValue::Type::String);
    EXPECT_EQ(form.properties[0].value.text, "first\r\nsecond");
    EXPECT_EQ(form.properties[1].value.type, DescValue::Type::String);
    // The length of 10 is a tab, eight letters and the NUL that #0 stands for.
    EXPECT_EQ(form.properties[1].value.text, std::string("\tindented\0", 10));
    EXPECT_EQ(form.properties[2].value.type, DescValue::Type::Bytes);
    EXPECT_EQ(form.properties[2].value.text, "ab");
}

struct BrokenCase {
    const char* text;
    const char* message;
};

class BrokenDescriptionTest : public testing::TestWithParam<BrokenCase> {};

// FAIL is reached only when the parser returns normally. An exception of another type is not
// caught here and fails the test too.
TEST_P(BrokenDescriptionTest, IsRefusedWithLineAndReason)
{
    try {
        rules::ParseDescription(GetParam().text);
        FAIL() << "accepted: " << GetParam().text;
    } catch (const rules::DescriptionError& error) {
        // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, BrokenDescriptionTest, testing::Values(
    BrokenCase{"", "window description, line 1: unexpected end of text"},
    BrokenCase{"object Form1 TForm1\nend\n", "window description, line 1: expected ':' after the object name"},
    BrokenCase{"object Form1: TForm1\n  Left 3\nend\n", "window description, line 2: expected '=' after property Left"},
    BrokenCase{"object Form1: TForm1\n  Caption = 'open\nend\n", "window description, line 2: unterminated string"},
    BrokenCase{"object Form1: TForm1\n  Left = 12px\nend\n", "window description, line 2: malformed number"},
    BrokenCase{"object Form1: TForm1\n  Picture.Data = #99:ab\nend\n", "window description, line 2: byte count runs past the end of the text"},
    BrokenCase{"object Form1: TForm1\n  Left = 1\n", "window description, line 3: unexpected end of text"},
    BrokenCase{"object Form1: TForm1\nend\nend\n", "window description, line 3: text after the final 'end'"},
    BrokenCase{"object Form1: TForm1\n  Caption = 'a'#256\nend\n", "window description, line 2: character code above 255"},
    BrokenCase{"object Form1: TForm1\n  Caption = #x\nend\n", "window description, line 2: expected a number"},
    BrokenCase{"object Form1: TForm1\n  Left = 9223372036854775808\nend\n", "window description, line 2: number out of range"},
    BrokenCase{"object Form1: TForm1\n  Left = -9223372036854775809\nend\n", "window description, line 2: number out of range"},
    BrokenCase{"object Form1: TForm1\n  Left = 99999999999999999999\nend\n", "window description, line 2: number out of range"}));
