#include "AllAccounts.h"

#include "../rules/ActiveSetup.h"
#include "../rules/AllAccountsTexts.h"
#include "../rules/CopyLayout.h"
#include "../rules/LogEvents.h"
#include "../rules/Paths.h"
#include "../rules/Versions.h"
#include "../system/CodePages.h"
#include "../system/Exceptions.h"
#include "../system/Folders.h"
#include "../system/InstallLog.h"
#include "../system/Integrity.h"
#include "../system/Registry.h"

#include <shlobj.h>

#include <vector>

namespace {

const std::string kComponentKey(rules::kActiveSetupComponentKey);

CopyPlace TheCopyPlace()
{
    const std::wstring programFiles = SpecialFolderPath(CSIDL_PROGRAM_FILES);
    if (programFiles.empty())
        throw Exception(std::string(rules::kNoProgramFilesFolderText));
    return CopyPlaceUnder(programFiles);
}

// Every program files folder a build of ours may have put its copy in: the
// one this process sees, the 32-bit one, and the 64-bit one, which a 32-bit
// process learns only from the machine's own record of it.
std::vector<std::string> ProgramFilesFolders()
{
    std::vector<std::string> folders;
    for (int folder : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86})
        folders.push_back(WideToUtf8(SpecialFolderPath(folder)));
    const std::string windowsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    for (const char* value : {"ProgramFilesDir", "ProgramW6432Dir", "ProgramFilesDir (x86)"}) {
        if (const std::optional<std::string> folder = TMachineKey::ReadString(windowsKey, value))
            folders.push_back(*folder);
    }
    return folders;
}

std::wstring FolderOf(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

void CreateFolder(const std::wstring& folder)
{
    // Zero means success; anything else is the system error code, which the thrown error turns
    // into text.
    if (const unsigned long reason = MakeFolder(folder))
        throw ESystemError(reason, [&](const std::string& text) {
            return rules::FolderCreateErrorText(WideToUtf8(folder), text);
        });
}

// Deletes a file or an empty folder; what is not there is no error.
void DeleteIfThere(const std::wstring& item, ItemKind kind, std::string_view what)
{
    if (const unsigned long reason = DeleteAndLog(item, kind, what))
        throw ESystemError(reason, [&](const std::string& text) {
            return rules::DeleteErrorText(WideToUtf8(item), text);
        });
}

void DeleteCopyAndFolders(const std::wstring& copy)
{
    const std::wstring folder = FolderOf(copy);
    DeleteIfThere(copy, ItemKind::File, rules::kCopyItem);
    DeleteIfThere(folder, ItemKind::Folder, rules::kFolderItem);
    DeleteIfThere(FolderOf(folder), ItemKind::Folder, rules::kFolderItem);
}

// At the next restart, before anything runs; in the order asked. A folder
// that is not empty by then stays.
void DeleteAtRestart(const std::wstring& item, std::string (*event)(std::string_view path))
{
    if (!::MoveFileExW(item.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        throw ESystemError([&](const std::string& text) { return rules::DeleteErrorText(WideToUtf8(item), text); });
    InstallLog().Write(event(WideToUtf8(item)));
}

// The copy of a program that runs cannot be deleted, but it can be renamed
// once we let it go: it goes aside, where no later copy lands, and the
// system deletes it and then its folders, if empty by then, at the restart.
std::wstring DeleteRunningCopy(TProgramFile& own, const std::wstring& copy)
{
    own.Release();
    const std::wstring aside =
        Utf8ToWide(rules::AsideName(WideToUtf8(copy), static_cast<unsigned long>(::GetCurrentProcessId())));
    if (!::MoveFileExW(copy.c_str(), aside.c_str(), 0))
        throw ESystemError([&](const std::string& text) { return rules::DeleteErrorText(WideToUtf8(copy), text); });
    DeleteAtRestart(aside, rules::CopyAtRestartEvent);
    const std::wstring folder = FolderOf(copy);
    DeleteAtRestart(folder, rules::FolderAtRestartEvent);
    DeleteAtRestart(FolderOf(folder), rules::FolderAtRestartEvent);
    return aside;
}

// The copy the registration there names, when it is one of ours.
std::optional<std::wstring> RegisteredCopyPath(const std::optional<std::string>& stubPath)
{
    if (!stubPath)
        return std::nullopt;
    const std::optional<std::string> copy = rules::CopyNamedByStubPath(*stubPath, ProgramFilesFolders());
    if (!copy)
        return std::nullopt;
    return Utf8ToWide(*copy);
}

rules::RegisteredCopy CompareWithRegisteredCopy(const TProgramFile& own, const std::wstring& copy)
{
    try {
        return own.SameBytesAs(copy) ? rules::RegisteredCopy::Same : rules::RegisteredCopy::Other;
    } catch (const ESystemError& error) {
        if (error.Code() == ERROR_FILE_NOT_FOUND || error.Code() == ERROR_PATH_NOT_FOUND)
            return rules::RegisteredCopy::Missing;
        throw;
    }
}

// Refuses a registration the accounts that have the registered one would
// never run. `registeredCopy`: the copy the registration runs.
void CheckAgainstRegistered(const TProgramFile& own, const rules::VersionNumbers& version,
                            const std::wstring& registeredCopy)
{
    const std::optional<std::string> registeredText = TMachineKey::ReadString(kComponentKey, "Version");
    std::optional<rules::VersionNumbers> registered;
    if (registeredText) {
        registered = rules::ParseVersion(*registeredText);
        if (!registered)
            InstallLog().Write(rules::VersionNotUnderstoodEvent(*registeredText));
    }
    rules::RegisteredCopy copy = rules::RegisteredCopy::Missing;
    if (registered && *registered == version)
        copy = CompareWithRegisteredCopy(own, registeredCopy);
    switch (rules::JudgeRegistration(version, registered, copy)) {
    case rules::RegistrationVerdict::NewerRegistered:
        throw Exception(rules::NewerRegisteredText(*registered));
    case rules::RegistrationVerdict::SameVersionOtherContents:
        throw Exception(rules::SameVersionOtherContentsText(version));
    case rules::RegistrationVerdict::Register:
        break;
    }
}

}  // namespace

CopyPlace CopyPlaceUnder(const std::wstring& programFiles)
{
    CopyPlace place;
    place.companionFolder = rules::JoinPath(programFiles, Utf8ToWide(rules::kCompanionProgramFolder));
    place.folder = rules::JoinPath(place.companionFolder, Utf8ToWide(rules::kCopyFolder));
    place.file = rules::JoinPath(place.folder, Utf8ToWide(rules::kCopyFileName));
    return place;
}

void RegisterForAllAccounts(const TProgramFile& own, const std::string& fileVersion)
{
    const std::optional<rules::VersionNumbers> version = rules::ParseVersion(fileVersion);
    if (!version)
        throw Exception(std::string(rules::kNoVersionText));
    const CopyPlace place = TheCopyPlace();
    // The copy registered now, maybe the other build's, which ours replaces.
    const std::optional<std::wstring> previous =
        RegisteredCopyPath(TMachineKey::ReadString(kComponentKey, "StubPath"));
    CheckAgainstRegistered(own, *version, previous.value_or(place.file));
    if (own.IsFile(place.file)) {
        InstallLog().Write(rules::CopyInPlaceEvent(WideToUtf8(place.file)));
    } else {
        CreateFolder(place.companionFolder);
        CreateFolder(place.folder);
        CopyChecked(own, place.file);
    }
    const std::string stubPath = rules::StubPathFor(WideToUtf8(place.file));
    const std::string activeSetupVersion = rules::ActiveSetupVersion(fileVersion);
    TMachineKey key = TMachineKey::Create(kComponentKey);
    key.WriteString("", std::string(rules::kPackName));
    key.WriteString("StubPath", stubPath);
    key.WriteString("Version", activeSetupVersion);
    key.WriteDword("IsInstalled", 1);
    InstallLog().Write(rules::RegisteredEvent(kComponentKey, activeSetupVersion, stubPath));
    if (previous && ::lstrcmpiW(previous->c_str(), place.file.c_str()) != 0 && !own.IsFile(*previous))
        DeleteCopyAndFolders(*previous);
}

std::optional<std::wstring> RemoveForAllAccounts(TProgramFile& own)
{
    // Read before the key goes: the copy may be the other build's.
    const std::optional<std::string> stubPath = TMachineKey::ReadString(kComponentKey, "StubPath");
    // The registration first: no logon may start a copy that is going.
    const std::string key = "HKEY_LOCAL_MACHINE\\" + kComponentKey;
    if (TMachineKey::Delete(kComponentKey))
        InstallLog().Write(rules::RegistrationDeletedEvent(key));
    else
        InstallLog().Write(rules::RegistrationAbsentEvent(key));
    std::wstring copy;
    if (stubPath) {
        const std::optional<std::wstring> named = RegisteredCopyPath(stubPath);
        if (!named) {
            InstallLog().Write(rules::CopyLeftAloneEvent(*stubPath));
            return std::nullopt;
        }
        copy = *named;
    } else {
        // Nothing registered: what an earlier run may have left in our place.
        copy = TheCopyPlace().file;
    }
    if (own.IsFile(copy))
        return DeleteRunningCopy(own, copy);
    DeleteCopyAndFolders(copy);
    return std::nullopt;
}
