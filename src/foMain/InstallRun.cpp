#include "foMain.h"

#include "../components/Application.h"
#include "../rules/ErrorTexts.h"
#include "../rules/LogEvents.h"
#include "../rules/PackLine.h"
#include "../rules/Paths.h"
#include "../rules/WindowTexts.h"
#include "../system/CodePages.h"
#include "../system/Exceptions.h"
#include "../system/Folders.h"
#include "../system/InstallLog.h"
#include "../system/Streams.h"
#include "../system/StringList.h"

#include <string>

namespace {

// Deletes one of the companion's list pages; its absence is no error.
// False when the page is still there.
bool DeletePage(const std::wstring& page)
{
    const unsigned long reason = DeleteAndLog(page, ItemKind::File, rules::kPageItem);
    if (reason)
        InstallLog().Write(rules::NotDeletedEvent(rules::kPageItem, WideToUtf8(page), SystemText(reason)));
    return reason == 0;
}

}  // namespace

void TForm1::InstallAll()
{
    // Paths built from empty folders would point at the root of the drive.
    if (SkinsFolder.empty() || SoundsFolder.empty())
        throw Exception(std::string(rules::kNoAppDataFolderText));
    const TResourceStream manifest(Module(), "contents", "TXT");
    TStringList lines;
    lines.LoadFromBytes(manifest.Bytes());
    ProgressBar1->SetMax(static_cast<int>(lines.Count()));
    linesCounted_ = 0;
    listPageKept_ = false;
    ProgressBar1->SetPosition(0);
    for (size_t i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines[i];
        const rules::PackItem item = rules::DerivePackItem(line, IsAnsiLeadByte);
        if (item.kind != rules::LineKind::Other) {
            const std::wstring& folder = item.kind == rules::LineKind::Sound ? SoundsFolder : SkinsFolder;
            ExtractResourceToFile(item.resourceKey, item.resourceType,
                                  rules::TargetPath(folder, AnsiToWide(line)));
        }
        ++linesCounted_;
        ProgressBar1->SetPosition(linesCounted_);
        lblCount->SetCaption(std::to_string(linesCounted_));
        Application().ProcessMessages();
    }
    // Both are tried: the companion rebuilds whichever list it finds gone.
    const bool skinListGone = DeletePage(rules::JoinPath(SkinsFolder, std::wstring(L"skinlist.html")));
    const bool soundListGone = DeletePage(rules::JoinPath(SoundsFolder, std::wstring(L"sounds.html")));
    listPageKept_ = !skinListGone || !soundListGone;
    lblINfo->SetCaption(std::string(rules::kFinishedText));
    lblEveryUser->SetVisible(true);
    ProgressBar1->SetVisible(false);
    lblCount->SetVisible(false);
    lblFinished->SetVisible(true);
}

void TForm1::ExtractResourceToFile(const std::string& resourceName, const std::string& resourceType,
                                   const std::wstring& filePath)
{
    const TResourceStream item(Module(), resourceName, resourceType);
    {
        TFileStream file(filePath);
        bool whole = item.Size() == 0 || file.Write(item.Memory(), item.Size());
        // A write the system delayed (to a file server, say) can still fail
        // at the close.
        whole = file.Close() && whole;
        if (!whole) {
            // A cut-off archive or clip would only break the companion.
            ::DeleteFileW(filePath.c_str());
            throw EWriteError(std::string(rules::kStreamWriteErrorText));
        }
    }
    InstallLog().Write(rules::WrittenEvent(WideToUtf8(filePath), item.Size()));
    Application().ProcessMessages();
    if (PauseAfterCopies)
        ::Sleep(100);
}
