#include "FormDescription.h"

#include <cctype>
#include <charconv>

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
        if (c == '\'') {
            value.type = DescValue::Type::String;
            value.text = Quoted();
        } else if (c == '#') {
            value.type = DescValue::Type::Bytes;
            value.text = Bytes();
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
        const long long count = Digits(10);
        if (Peek() != ':')
            Fail("expected ':' after the byte count");
        ++at_;
        if (count < 0 || static_cast<size_t>(count) > text_.size() - at_)
            Fail("byte count runs past the end of the text");
        std::string bytes(text_.substr(at_, static_cast<size_t>(count)));
        at_ += static_cast<size_t>(count);
        return bytes;
    }

    long long Integer()
    {
        bool negative = false;
        if (Peek() == '-') {
            negative = true;
            ++at_;
        }
        long long value = 0;
        if (Peek() == '$') {
            ++at_;
            value = Digits(16);
        } else {
            value = Digits(10);
        }
        return negative ? -value : value;
    }

    long long Digits(int base)
    {
        long long value = 0;
        const char* first = text_.data() + at_;
        const auto [end, error] = std::from_chars(first, text_.data() + text_.size(), value, base);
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
        out += '\'';
        for (const char c : value.text)
            out += c == '\'' ? std::string("''") : std::string(1, c);
        out += '\'';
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
