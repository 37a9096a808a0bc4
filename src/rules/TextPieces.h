#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Texts made of pieces. Built piece by piece: GCC 12 warns falsely
// (-Wrestrict) about the same as one sum of strings.
namespace rules {

inline std::string Joined(std::initializer_list<std::string_view> pieces)
{
    std::string text;
    for (std::string_view piece : pieces)
        text += piece;
    return text;
}

// `text` in double quotes, as paths and commands are shown and run.
inline std::string Quoted(std::string_view text)
{
    return Joined({"\"", text, "\""});
}

}  // namespace rules
