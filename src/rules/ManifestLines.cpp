/*
 * Cuts the text in one forward pass, each turn taking one line and then the break that ends it.
 */
#include "ManifestLines.h"

namespace rules {

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size() && text[at] != '\0') {
        const size_t start = at;
        while (at < text.size() && text[at] != '\r' && text[at] != '\n' && text[at] != '\0')
            ++at;
        lines.emplace_back(text.substr(start, at - start));
        // CR is tried before LF, so CR LF is one break, while LF CR is two with an empty line
        // between.
        if (at < text.size() && text[at] == '\r')
            ++at;
        if (at < text.size() && text[at] == '\n')
            ++at;
    }
    return lines;
}

}  // namespace rules
