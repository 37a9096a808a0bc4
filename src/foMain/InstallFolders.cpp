#include "foMain.h"

#include "../components/CodePages.h"
#include "../components/Exceptions.h"
#include "../components/InstallLog.h"

#include <shlobj.h>

#include <memory>

namespace {

struct TaskMemFree {
    void operator()(void* memory) const { ::CoTaskMemFree(memory); }
};

// Makes one folder; whether it was made, found or neither goes to the log
// only.
void CreateFolder(const std::wstring& folder)
{
    const std::string path = WideToUtf8(folder);
    if (::CreateDirectoryW(folder.c_str(), nullptr)) {
        InstallLog().Write({"folder made: ", path});
        return;
    }
    const DWORD reason = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        InstallLog().Write({"folder found: ", path});
    else
        InstallLog().Write({"folder not made: ", path, ": ", SystemText(reason)});
}

}  // namespace

void TForm1::CreateInstallFolders()
{
    // Every failure here is silent: the folders stay empty and the install
    // run reports that it has nowhere to write.
    LPITEMIDLIST list = nullptr;
    ::SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &list);
    const std::unique_ptr<ITEMIDLIST, TaskMemFree> ownedList(list);
    wchar_t appData[MAX_PATH] = {};
    if (!list || !::SHGetPathFromIDListW(list, appData))
        return;
    const std::wstring companion = std::wstring(appData) + L"/Quorvel";
    SkinsFolder = companion + L"/skins";
    SoundsFolder = companion + L"/sounds";
    // The companion's own folder first, so the pack installs on an account
    // where the companion has not run yet.
    for (const std::wstring& folder : {companion, SkinsFolder, SoundsFolder})
        CreateFolder(folder);
}
