#include "AllAccounts.h"

#include "AsciiCase.h"
#include "Paths.h"

#include <cctype>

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

std::optional<VersionNumbers> ParseVersion(std::string_view version)
{
    VersionNumbers numbers{};
    size_t part = 0;
    size_t at = 0;
    for (;;) {
        if (part == numbers.size() || at == version.size() || !std::isdigit(static_cast<unsigned char>(version[at])))
            return std::nullopt;
        unsigned long number = 0;
        for (; at < version.size() && std::isdigit(static_cast<unsigned char>(version[at])); ++at) {
            number = number * 10 + static_cast<unsigned long>(version[at] - '0');
            // Each is a 16-bit word in a version block.
            if (number > 0xFFFF)
                return std::nullopt;
        }
        numbers[part++] = number;
        if (at == version.size())
            return numbers;
        if (version[at] != ',' && version[at] != '.')
            return std::nullopt;
        ++at;
    }
}

std::string DottedVersion(const VersionNumbers& version)
{
    std::string text;
    for (unsigned long number : version) {
        if (!text.empty())
            text += '.';
        text += std::to_string(number);
    }
    return text;
}

RegistrationVerdict JudgeRegistration(const VersionNumbers& own, const std::optional<VersionNumbers>& registered,
                                      RegisteredCopy copy)
{
    if (!registered || own > *registered)
        return RegistrationVerdict::Register;
    if (own < *registered)
        return RegistrationVerdict::NewerRegistered;
    // A missing copy is repaired; the accounts that ran it keep what it did.
    return copy == RegisteredCopy::Other ? RegistrationVerdict::SameVersionOtherContents
                                         : RegistrationVerdict::Register;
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
        if (programFiles.empty())
            continue;
        const std::string place = JoinPath(
            JoinPath(JoinPath(programFiles, std::string(kCompanionProgramFolder)), std::string(kCopyFolder)),
            std::string(kCopyFileName));
        if (SameIgnoringAsciiCase(copy, place))
            return copy;
    }
    return std::nullopt;
}

std::string AsideName(std::string_view copyPath, unsigned long processId)
{
    std::string aside(copyPath);
    aside += '.';
    aside += std::to_string(processId);
    aside += ".old";
    return aside;
}

std::string RemovedAtRestartText(std::string_view asidePath)
{
    std::string text(kAllAccountsRemovedText);
    text += "\n\nThe running copy is deleted at the next restart: ";
    text += Quoted(asidePath);
    return text;
}

bool CountsAsAdministrator(Elevation elevation, bool inAdministratorsGroup)
{
    return elevation != Elevation::Limited && inAdministratorsGroup;
}

const char* ElevationName(Elevation elevation)
{
    switch (elevation) {
    case Elevation::Full:
        return "elevated";
    case Elevation::Limited:
        return "limited";
    case Elevation::Default:
        return "default";
    case Elevation::Unknown:
        break;
    }
    return "no elevation";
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

std::string RegistryReadErrorText(std::string_view key, std::string_view systemText)
{
    return "Cannot read the registry key " + Quoted(MachineKey(key)) + ". " + std::string(systemText);
}

std::string RegistryDeleteErrorText(std::string_view key, std::string_view systemText)
{
    return "Cannot delete the registry key " + Quoted(MachineKey(key)) + ". " + std::string(systemText);
}

}  // namespace rules
