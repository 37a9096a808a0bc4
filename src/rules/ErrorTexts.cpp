#include "ErrorTexts.h"

namespace rules {

std::string ResourceNotFoundText(std::string_view resourceName)
{
    return "Resource " + std::string(resourceName) + " not found";
}

std::string FileCreateErrorText(std::string_view fullPath, std::string_view systemText)
{
    return "Cannot create file \"" + std::string(fullPath) + "\". " + std::string(systemText);
}

std::string UnreadableInstallerText(std::string_view path, std::string_view systemText)
{
    return "Cannot read the installer's own file \"" + std::string(path) + "\". " + std::string(systemText);
}

std::string LogFileOpenErrorText(std::string_view path, std::string_view systemText)
{
    return "Cannot open the log file \"" + std::string(path) + "\". " + std::string(systemText);
}

std::string SystemLibraryErrorText(std::string_view library, std::string_view systemText)
{
    return "Cannot load the system library \"" + std::string(library) + "\". " + std::string(systemText);
}

std::string MissingProcedureErrorText(std::string_view procedure, std::string_view systemText)
{
    return "Cannot find " + std::string(procedure) + " in a system library. " + std::string(systemText);
}

std::string_view TrimSystemText(std::string_view text)
{
    while (!text.empty()) {
        const unsigned char last = static_cast<unsigned char>(text.back());
        if (last > ' ' && last != '.')
            break;
        text.remove_suffix(1);
    }
    return text;
}

std::string WithFullStop(std::string_view text)
{
    std::string shown(text);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        shown += '.';
    return shown;
}

}  // namespace rules
