#include "../../src/rules/FormDescription.h"

#include <gtest/gtest.h>

using rules::DescValue;

TEST(FormDescriptionTest, ReadsObjectsPropertiesAndValues)
{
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
    ASSERT_EQ(form.properties.size(), 5u);
    EXPECT_EQ(form.properties[0].value.integer, 6777449);
    EXPECT_EQ(form.properties[1].name, "Font.Color");
    EXPECT_EQ(form.properties[1].value.integer, 0xFF000008LL);
    EXPECT_EQ(form.properties[2].value.integer, -11);
    EXPECT_EQ(form.properties[3].value.type, DescValue::Type::String);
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
    image.properties.push_back({"Picture.Data", {DescValue::Type::Bytes, 0, std::string("BM\0\xFF\r\nend", 8)}});
    form.children.push_back(image);

    const rules::DescObject read = rules::ParseDescription(rules::WriteDescription(form));
    EXPECT_EQ(read.properties[0].value.text, "a 'quoted' end");
    EXPECT_EQ(read.properties[1].value.integer, -5);
    EXPECT_EQ(read.children.at(0).properties.at(0).value.text, std::string("BM\0\xFF\r\nend", 8));
}

struct BrokenCase {
    const char* text;
    const char* message;
};

class BrokenDescriptionTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenDescriptionTest, IsRefusedWithLineAndReason)
{
    try {
        rules::ParseDescription(GetParam().text);
        FAIL() << "accepted: " << GetParam().text;
    } catch (const rules::DescriptionError& error) {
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
    BrokenCase{"object Form1: TForm1\nend\nend\n", "window description, line 3: text after the final 'end'"}));
