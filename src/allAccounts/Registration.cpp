/*
 * Puts a checked copy of the running program under the program files folder and writes the
 * machine-wide registry key that starts it, or takes both away again. Both directions derive their
 * paths from the same function, so removal looks exactly where registration wrote. Registration
 * goes folders, copy, key, so no key is written for a copy that failed its check; removal starts
 * with the key. A step that throws leaves the results of earlier steps in place.
 */
#include "AllAccounts.h"

#include "../components/CodePages.h"
#include "../components/Exceptions.h"
#include "../components/InstallLog.h"
#include "../components/Integrity.h"
#include "../components/Registry.h"
#include "../components/Folders.h"
#include "../rules/AllAccounts.h"
#include "../rules/Paths.h"

#include <shlobj.h>

namespace {

CopyPlace TheCopyPlace()
{
    const std::wstring programFiles = SpecialFolderPath(CSIDL_PROGRAM_FILES);
    if (programFiles.empty())
        throw Exception(std::string(rules::kNoProgramFilesFolderText));
    return CopyPlaceUnder(programFiles);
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
void DeleteIfThere(const std::wstring& item, bool folder, std::string_view what)
{
    // Converted before the deletion, so that no other call comes between a failure and
    // GetLastError.
    const std::string path = WideToUtf8(item);
    if (folder ? ::RemoveDirectoryW(item.c_str()) : ::DeleteFileW(item.c_str())) {
        InstallLog().Write({what, " deleted: ", path});
        return;
    }
    const DWORD reason = ::GetLastError();
    // The second code comes when a parent folder is missing too, as when removal is run twice.
    if (reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND) {
        InstallLog().Write({what, " already absent: ", path});
        return;
    }
    // A folder that holds files of others stays.
    if (folder && reason == ERROR_DIR_NOT_EMPTY) {
        InstallLog().Write({what, " kept, not empty: ", path});
        return;
    }
    throw ESystemError(reason, [&](const std::string& text) { return rules::DeleteErrorText(path, text); });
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

void RegisterForAllAccounts(const std::string& fileVersion)
{
    // Checked before the disk is touched, so a missing version leaves no folder or copy behind.
    if (fileVersion.empty())
        throw Exception(std::string(rules::kNoVersionText));
    const CopyPlace place = TheCopyPlace();
    CreateFolder(place.companionFolder);
    CreateFolder(place.folder);
    CopyChecked(OwnFilePath(), place.file);
    // Both values are worked out before the key is created, so an error here leaves no half-filled
    // key.
    const std::string stubPath = rules::StubPathFor(WideToUtf8(place.file));
    const std::string version = rules::ActiveSetupVersion(fileVersion);
    const std::string componentKey(rules::kActiveSetupComponentKey);
    TMachineKey key = TMachineKey::Create(componentKey);
    // The empty name stands for the key's default value.
    key.WriteString("", std::string(rules::kPackName));
    key.WriteString("StubPath", stubPath);
    key.WriteString("Version", version);
    key.WriteDword("IsInstalled", 1);
    InstallLog().Write({"registered: HKEY_LOCAL_MACHINE\\", componentKey, ", version ", version, ", runs ", stubPath});
}

void RemoveForAllAccounts()
{
    // The registration first: no logon may start a copy that is going.
    const std::string componentKey(rules::kActiveSetupComponentKey);
    const std::string key = "HKEY_LOCAL_MACHINE\\" + componentKey;
    if (TMachineKey::Delete(componentKey))
        InstallLog().Write({"registration deleted: ", key});
    else
        InstallLog().Write({"registration already absent: ", key});
    const CopyPlace place = TheCopyPlace();
    // Innermost first, since only an empty folder can be removed. If a foreign file keeps the
    // inner folder, the outer one stays as well.
    DeleteIfThere(place.file, false, "copy");
    DeleteIfThere(place.folder, true, "folder");
    DeleteIfThere(place.companionFolder, true, "folder");
}
