#include "foMain.h"

#include <shlobj.h>

#include <memory>

namespace {

struct TaskMemFree {
    void operator()(void* memory) const { ::CoTaskMemFree(memory); }
};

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
    ::CreateDirectoryW(companion.c_str(), nullptr);
    ::CreateDirectoryW(SkinsFolder.c_str(), nullptr);
    ::CreateDirectoryW(SoundsFolder.c_str(), nullptr);
}
