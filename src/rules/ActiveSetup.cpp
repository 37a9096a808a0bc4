#include "ActiveSetup.h"

#include "AsciiCase.h"
#include "CopyLayout.h"
#include "TextPieces.h"

namespace rules {

std::string StubPathFor(std::string_view copyPath)
{
    return Quoted(copyPath) + " /S";
}

std::optional<std::string> CopyNamedByStubPath(std::string_view stubPath,
                                               const std::vector<std::string>& programFilesFolders)
{
    if (stubPath.size() < 2 || stubPath.front() != '"')
        return std::nullopt;
    const size_t close = stubPath.find('"', 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    const std::string copy(stubPath.substr(1, close - 1));
    for (const std::string& programFiles : programFilesFolders) {
        if (!programFiles.empty() && SameIgnoringAsciiCase(copy, CopyPathUnder(programFiles)))
            return copy;
    }
    return std::nullopt;
}

}  // namespace rules
