#include "CopyLayout.h"

#include "Paths.h"

namespace rules {

std::string CopyPathUnder(std::string_view programFiles)
{
    return JoinPath(JoinPath(JoinPath(std::string(programFiles), std::string(kCompanionProgramFolder)),
                             std::string(kCopyFolder)),
                    std::string(kCopyFileName));
}

std::string AsideName(std::string_view copyPath, unsigned long processId)
{
    std::string aside(copyPath);
    aside += '.';
    aside += std::to_string(processId);
    aside += ".old";
    return aside;
}

}  // namespace rules
