/*
 * Asks the shell for a special folder's path and creates folders, counting a directory that
 * already exists as success.
 */
#include "Folders.h"

#include "CodePages.h"
#include "InstallLog.h"

#include <shlobj.h>

#include <memory>

namespace {

struct TaskMemFree {
    void operator()(void* memory) const { ::CoTaskMemFree(memory); }
};

}  // namespace

std::wstring SpecialFolderPath(int folder)
{
    LPITEMIDLIST list = nullptr;
    ::SHGetSpecialFolderLocation(nullptr, folder, &list);
    // The shell allocates the list, so CoTaskMemFree must release it on both returns.
    const std::unique_ptr<ITEMIDLIST, TaskMemFree> ownedList(list);
    wchar_t path[MAX_PATH] = {};
    if (!list || !::SHGetPathFromIDListW(list, path))
        return L"";
    return path;
}

unsigned long MakeFolder(const std::wstring& folder)
{
    if (::CreateDirectoryW(folder.c_str(), nullptr)) {
        InstallLog().Write({"folder made: ", WideToUtf8(folder)});
        return 0;
    }
    // Read at once, because GetFileAttributesW may overwrite the last error.
    const DWORD reason = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    // A plain file of that name still counts as failure.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return reason;
    InstallLog().Write({"folder found: ", WideToUtf8(folder)});
    return 0;
}
