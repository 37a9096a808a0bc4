#include "AllAccounts.h"

namespace rules {

namespace {

// Built piece by piece: GCC 12 warns falsely (-Wrestrict) about the same
// as one sum of strings.
std::string Quoted(std::string_view text)
{
    std::string quoted(1, '"');
    quoted += text;
    quoted += '"';
    return quoted;
}

std::string MachineKey(std::string_view key)
{
    return "HKEY_LOCAL_MACHINE\\" + std::string(key);
}

}  // namespace

std::string StubPathFor(std::string_view copyPath)
{
    return Quoted(copyPath) + " /S";
}

std::string ActiveSetupVersion(std::string_view fileVersion)
{
    std::string version(fileVersion);
    for (char& c : version) {
        if (c == '.')
            c = ',';
    }
    return version;
}

bool CountsAsAdministrator(Elevation elevation, bool inAdministratorsGroup)
{
    return elevation != Elevation::Limited && inAdministratorsGroup;
}

std::string AccountRightsErrorText(std::string_view systemText)
{
    return "Cannot read the rights of this account. " + std::string(systemText);
}

std::string FolderCreateErrorText(std::string_view path, std::string_view systemText)
{
    return "Cannot create the folder " + Quoted(path) + ". " + std::string(systemText);
}

std::string CopyErrorText(std::string_view copyPath, std::string_view systemText)
{
    return "Cannot copy the installer to " + Quoted(copyPath) + ". " + std::string(systemText);
}

std::string DamagedCopyText(std::string_view copyPath)
{
    return "The installer's copy " + Quoted(copyPath) + " is damaged";
}

std::string DeleteErrorText(std::string_view path, std::string_view systemText)
{
    return "Cannot delete " + Quoted(path) + ". " + std::string(systemText);
}

std::string RegistryWriteErrorText(std::string_view key, std::string_view systemText)
{
    return "Cannot write the registry key " + Quoted(MachineKey(key)) + ". " + std::string(systemText);
}

std::string RegistryDeleteErrorText(std::string_view key, std::string_view systemText)
{
    return "Cannot delete the registry key " + Quoted(MachineKey(key)) + ". " + std::string(systemText);
}

}  // namespace rules
