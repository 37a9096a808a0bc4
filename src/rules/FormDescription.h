#pragma once

#include "Error.h"

#include <string>
#include <string_view>
#include <vector>

namespace rules {

// A window's stored description: a tree of named objects, each with a kind and
// a list of properties, written as text:
//
//   object Form1: TForm1
//     Color = 6777449
//     Font.Name = 'Tahoma'
//     object Timer1: TTimer
//       OnTimer = Timer1Timer
//     end
//   end
//
// Values are integers (decimal or $hex), identifiers, strings, raw bytes
// written as #<count>: followed by that many bytes, or, in source form only,
// @file to be replaced by the file's bytes when compiled. A string is 'quoted'
// ('' for a quote), with control characters outside the quotes as #<code>
// joined to the quoted parts: 'first'#13#10'second'.

struct DescriptionError : Error {
    using Error::Error;
};

struct DescValue {
    enum class Type { Integer, Identifier, String, Bytes, FileRef };
    Type type = Type::Integer;
    long long integer = 0;
    std::string text;  // identifier, string, bytes or file name
};

struct DescProperty {
    std::string name;
    DescValue value;
};

struct DescObject {
    std::string name;
    std::string kind;
    std::vector<DescProperty> properties;
    std::vector<DescObject> children;
};

DescObject ParseDescription(std::string_view text);
std::string WriteDescription(const DescObject& root);

}  // namespace rules
