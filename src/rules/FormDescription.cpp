#include "FormDescription.h"

#include <cctype>
#include <charconv>
#include <climits>

namespace rules {

namespace {

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    DescObject Document()
    {
        DescObject root = Object();
        SkipBlanks();
        if (at_ != text_.size())
            Fail("text after the final 'end'");
        return root;
    }

private:
    DescObject Object()
    {
        Expect("object");
        DescObject object;
        object.name = Name();
        SkipBlanks();
        if (Peek() != ':')
            Fail("expected ':' after the object name");
        ++at_;
        object.kind = Name();
        for (;;) {
            const std::string word = Name();
            if (word == "end")
                return object;
            if (word == "object") {
                at_ -= word.size();
                object.children.push_back(Object());
                continue;
            }
            SkipBlanks();
            if (Peek() != '=')
                Fail("expected '=' after property " + word);
            ++at_;
            object.properties.push_back({word, Value()});
        }
    }

    DescValue Value()
    {
        SkipBlanks();
        DescValue value;
        const char c = Peek();
        if (c == '#' && AtByteCount()) {
            value.type = DescValue::Type::Bytes;
            value.text = Bytes();
        } else if (c == '\'' || c == '#') {
            value.type = DescValue::Type::String;
            value.text = JoinedString();
        } else if (c == '@') {
            ++at_;
            value.type = DescValue::Type::FileRef;
            const size_t start = at_;
            while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])))
                ++at_;
            value.text = std::string(text_.substr(start, at_ - start));
            if (value.text.empty())
                Fail("expected a file name after '@'");
        } else if (c == '-' || c == '$' || std::isdigit(static_cast<unsigned char>(c))) {
            value.type = DescValue::Type::Integer;
            value.integer = Integer();
        } else {
            value.type = DescValue::Type::Identifier;
            value.text = Name();
        }
        return value;
    }

    // "#<count>:" opens raw bytes; "#<code>" without the colon is one
    // character of a string.
    bool AtByteCount() const
    {
        size_t i = at_ + 1;
        while (i < text_.size() && std::isdigit(static_cast<unsigned char>(text_[i])))
            ++i;
        return i > at_ + 1 && i < text_.size() && text_[i] == ':';
    }

    // Quoted parts and #<code> characters written next to each other make one
    // string: 'first'#13#10'second'.
    std::string JoinedString()
    {
        std::string result;
        for (;;) {
            if (Peek() == '\'')
                result += Quoted();
            else if (Peek() == '#')
                result += CharacterCode();
            else
                return result;
        }
    }

    char CharacterCode()
    {
        ++at_;
        const unsigned long long code = Digits(10);
        if (code > 0xFF)
            Fail("character code above 255");
        return static_cast<char>(code);
    }

    std::string Quoted()
    {
        std::string result;
        ++at_;
        for (;;) {
            if (at_ >= text_.size() || text_[at_] == '\n')
                Fail("unterminated string");
            if (text_[at_] == '\'') {
                if (at_ + 1 < text_.size() && text_[at_ + 1] == '\'') {
                    result += '\'';
                    at_ += 2;
                    continue;
                }
                ++at_;
                return result;
            }
            result += text_[at_++];
        }
    }

    std::string Bytes()
    {
        ++at_;
        const unsigned long long count = Digits(10);
        ++at_;  // the ':' AtByteCount saw
        if (count > text_.size() - at_)
            Fail("byte count runs past the end of the text");
        std::string bytes(text_.substr(at_, static_cast<size_t>(count)));
        at_ += static_cast<size_t>(count);
        return bytes;
    }

    long long Integer()
    {
        const bool negative = Peek() == '-';
        if (negative)
            ++at_;
        unsigned long long magnitude = 0;
        if (Peek() == '$') {
            ++at_;
            magnitude = Digits(16);
        } else {
            magnitude = Digits(10);
        }
        // The most negative number has no positive counterpart.
        const unsigned long long limit = static_cast<unsigned long long>(LLONG_MAX) + (negative ? 1 : 0);
        if (magnitude > limit)
            Fail("number out of range");
        return negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    }

    // Unsigned, so that a sign here is refused.
    unsigned long long Digits(int base)
    {
        unsigned long long value = 0;
        const char* first = text_.data() + at_;
        const auto [end, error] = std::from_chars(first, text_.data() + text_.size(), value, base);
        if (error == std::errc::result_out_of_range)
            Fail("number out of range");
        if (error != std::errc() || end == first)
            Fail("expected a number");
        at_ += static_cast<size_t>(end - first);
        if (at_ < text_.size() && IsNameChar(text_[at_]))
            Fail("malformed number");
        return value;
    }

    std::string Name()
    {
        SkipBlanks();
        const size_t start = at_;
        while (at_ < text_.size() && (IsNameChar(text_[at_]) || (at_ > start && text_[at_] == '.')))
            ++at_;
        if (at_ == start)
            Fail(at_ < text_.size() ? "expected a name" : "unexpected end of text");
        return std::string(text_.substr(start, at_ - start));
    }

    void Expect(std::string_view word)
    {
        if (Name() != word)
            Fail("expected '" + std::string(word) + "'");
    }

    void SkipBlanks()
    {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
    }

    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    [[noreturn]] void Fail(const std::string& what) const
    {
        size_t line = 1;
        for (size_t i = 0; i < at_ && i < text_.size(); ++i)
            line += text_[i] == '\n';
        throw DescriptionError("window description, line " + std::to_string(line) + ": " + what);
    }

    std::string_view text_;
    size_t at_ = 0;
};

// Control characters go outside the quotes as #<code>, so that a value stays
// on its line: 'first'#13#10'second'.
void WriteString(std::string_view text, std::string& out)
{
    if (text.empty()) {
        out += "''";
        return;
    }
    bool inQuotes = false;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool control = byte < ' ' || byte == 0x7F;
        if (control == inQuotes) {
            out += '\'';
            inQuotes = !inQuotes;
        }
        if (control)
            out += '#' + std::to_string(byte);
        else
            out += c == '\'' ? "''" : std::string(1, c);
    }
    if (inQuotes)
        out += '\'';
}

void WriteValue(const DescValue& value, std::string& out)
{
    switch (value.type) {
    case DescValue::Type::Integer:
        out += std::to_string(value.integer);
        break;
    case DescValue::Type::Identifier:
        out += value.text;
        break;
    case DescValue::Type::String:
        WriteString(value.text, out);
        break;
    case DescValue::Type::Bytes:
        out += '#' + std::to_string(value.text.size()) + ':' + value.text;
        break;
    case DescValue::Type::FileRef:
        out += '@' + value.text;
        break;
    }
}

void WriteObject(const DescObject& object, const std::string& indent, std::string& out)
{
    out += indent + "object " + object.name + ": " + object.kind + "\n";
    for (const DescProperty& property : object.properties) {
        out += indent + "  " + property.name + " = ";
        WriteValue(property.value, out);
        out += "\n";
    }
    for (const DescObject& child : object.children)
        WriteObject(child, indent + "  ", out);
    out += indent + "end\n";
}

}  // namespace

DescObject ParseDescription(std::string_view text)
{
    return Parser(text).Document();
}

std::string WriteDescription(const DescObject& root)
{
    std::string out;
    WriteObject(root, "", out);
    return out;
}

}  // namespace rules
