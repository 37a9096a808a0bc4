#include "Folders.h"

#include "../rules/LogEvents.h"
#include "CodePages.h"
#include "Handles.h"
#include "InstallLog.h"

#include <shlobj.h>

#include <memory>

std::wstring SpecialFolderPath(int folder)
{
    LPITEMIDLIST list = nullptr;
    ::SHGetSpecialFolderLocation(nullptr, folder, &list);
    const TaskMemory<ITEMIDLIST> ownedList(list);
    wchar_t path[MAX_PATH] = {};
    if (!list || !::SHGetPathFromIDListW(list, path))
        return L"";
    return path;
}

unsigned long MakeFolder(const std::wstring& folder)
{
    if (::CreateDirectoryW(folder.c_str(), nullptr)) {
        InstallLog().Write(rules::FolderMadeEvent(WideToUtf8(folder)));
        return 0;
    }
    const DWORD reason = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return reason;
    InstallLog().Write(rules::FolderFoundEvent(WideToUtf8(folder)));
    return 0;
}

unsigned long DeleteAndLog(const std::wstring& item, ItemKind kind, std::string_view what)
{
    const bool folder = kind == ItemKind::Folder;
    const std::string path = WideToUtf8(item);
    if (folder ? ::RemoveDirectoryW(item.c_str()) : ::DeleteFileW(item.c_str())) {
        InstallLog().Write(rules::DeletedEvent(what, path));
        return 0;
    }
    const DWORD reason = ::GetLastError();
    if (reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND) {
        InstallLog().Write(rules::AlreadyAbsentEvent(what, path));
        return 0;
    }
    // A folder that holds files of others stays.
    if (folder && reason == ERROR_DIR_NOT_EMPTY) {
        InstallLog().Write(rules::KeptNotEmptyEvent(what, path));
        return 0;
    }
    return reason;
}
