#pragma once

#include <cctype>
#include <string_view>

namespace rules {

// Equal but for the case of ASCII letters, as Windows compares switches and
// the paths it makes; other bytes must match exactly.
inline bool SameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace rules
