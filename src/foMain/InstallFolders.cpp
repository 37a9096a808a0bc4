#include "foMain.h"

#include "../rules/LogEvents.h"
#include "../rules/Paths.h"
#include "../system/CodePages.h"
#include "../system/Exceptions.h"
#include "../system/Folders.h"
#include "../system/InstallLog.h"

#include <shlobj.h>

void TForm1::CreateInstallFolders()
{
    // Every failure here is silent: the folders stay empty and the install
    // run reports that it has nowhere to write.
    const std::wstring appData = SpecialFolderPath(CSIDL_APPDATA);
    if (appData.empty())
        return;
    const std::wstring companion = rules::JoinPath(appData, std::wstring(L"Quorvel"));
    SkinsFolder = rules::JoinPath(companion, std::wstring(L"skins"));
    SoundsFolder = rules::JoinPath(companion, std::wstring(L"sounds"));
    // The companion's own folder first, so the pack installs on an account
    // where the companion has not run yet.
    for (const std::wstring& folder : {companion, SkinsFolder, SoundsFolder}) {
        if (const unsigned long reason = MakeFolder(folder))
            InstallLog().Write(rules::FolderNotMadeEvent(WideToUtf8(folder), SystemText(reason)));
    }
}
