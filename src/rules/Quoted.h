#pragma once

#include <string>
#include <string_view>

namespace rules {

// `text` in double quotes, as paths and commands are shown and run. Built
// piece by piece: GCC 12 warns falsely (-Wrestrict) about the same as one
// sum of strings.
inline std::string Quoted(std::string_view text)
{
    std::string quoted(1, '"');
    quoted += text;
    quoted += '"';
    return quoted;
}

}  // namespace rules
