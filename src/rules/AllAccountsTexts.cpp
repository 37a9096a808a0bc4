#include "AllAccountsTexts.h"

#include "TextPieces.h"

namespace rules {

namespace {

std::string MachineKey(std::string_view key)
{
    return "HKEY_LOCAL_MACHINE\\" + std::string(key);
}

}  // namespace

std::string RemovedAtRestartText(std::string_view asidePath)
{
    std::string text(kAllAccountsRemovedText);
    text += "\n\nThe running copy is deleted at the next restart: ";
    text += Quoted(asidePath);
    return text;
}

std::string NewerRegisteredText(const VersionNumbers& registered)
{
    return "A newer version (" + DottedVersion(registered) +
           ") is registered. Remove it first with /ALLUSERS /REMOVE.";
}

std::string SameVersionOtherContentsText(const VersionNumbers& version)
{
    return "This build has the same version (" + DottedVersion(version) +
           ") as the registered one but other contents: accounts that have it would not run it again. Give the "
           "build a higher version.";
}

std::string AccountRightsErrorText(std::string_view systemText)
{
    return "Cannot read the rights of this account. " + std::string(systemText);
}

std::string RunElevatedErrorText(std::string_view systemText)
{
    return "Cannot start the installer with administrator rights. " + std::string(systemText);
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

std::string RegistryReadErrorText(std::string_view key, std::string_view systemText)
{
    return "Cannot read the registry key " + Quoted(MachineKey(key)) + ". " + std::string(systemText);
}

std::string RegistryDeleteErrorText(std::string_view key, std::string_view systemText)
{
    return "Cannot delete the registry key " + Quoted(MachineKey(key)) + ". " + std::string(systemText);
}

}  // namespace rules
