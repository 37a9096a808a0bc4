#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rules {

// Splits manifest text into lines: CR LF, a lone LF and a lone CR each end a
// line; a NUL ends the text; a break at the very end adds no empty line.
// Nothing is trimmed and no byte is converted.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace rules
