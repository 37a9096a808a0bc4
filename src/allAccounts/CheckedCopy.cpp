#include "AllAccounts.h"

#include "../rules/AllAccountsTexts.h"
#include "../rules/ErrorTexts.h"
#include "../rules/LogEvents.h"
#include "../system/CodePages.h"
#include "../system/Exceptions.h"
#include "../system/Folders.h"
#include "../system/InstallLog.h"
#include "../system/Integrity.h"

#include <string>

namespace {

// The copy is written beside its place under a name of this run's own, and
// takes the place only once it is whole and checked: a copy that fails
// leaves the one there, which the registration still names, as it was.
std::wstring NewCopyName(const std::wstring& target)
{
    return target + Utf8ToWide("." + std::to_string(::GetCurrentProcessId()) + ".new");
}

ESystemError CopyFailed(const std::wstring& target, unsigned long code)
{
    return ESystemError(code, [&](const std::string& reason) {
        return rules::CopyErrorText(WideToUtf8(target), reason);
    });
}

// What the deletion did goes to the log; the error that called for it is
// reported.
void DeleteNewCopy(const std::wstring& file)
{
    if (const unsigned long reason = DeleteAndLog(file, ItemKind::File, rules::kUnfinishedCopyItem))
        InstallLog().Write(rules::NotDeletedEvent(rules::kUnfinishedCopyItem, WideToUtf8(file), SystemText(reason)));
}

// Writes, flushes and checks the new copy through one handle that nobody
// else may open meanwhile.
void WriteNewCopy(const TProgramFile& source, const std::wstring& file, const std::wstring& target)
{
    const UniqueFile to(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!to)
        throw CopyFailed(target, ::GetLastError());
    TChunkReader from(source.Handle(), source.Path());
    for (std::string_view chunk = from.Next(); !chunk.empty(); chunk = from.Next()) {
        DWORD written = 0;
        if (!::WriteFile(to.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr))
            throw CopyFailed(target, ::GetLastError());
        if (written != chunk.size())
            throw EWriteError(std::string(rules::kStreamWriteErrorText));
    }
    // On the disk before it takes the old copy's place: a write the
    // system delayed can still fail here.
    if (!::FlushFileBuffers(to.get()))
        throw CopyFailed(target, ::GetLastError());
    bool intact = false;
    try {
        intact = HoldsItsChecksum(to.get(), file);
    } catch (const ESystemError& error) {
        throw CopyFailed(target, error.Code());
    }
    if (!intact)
        throw Exception(rules::DamagedCopyText(WideToUtf8(target)));
}

}  // namespace

void CopyChecked(const TProgramFile& source, const std::wstring& target)
{
    const std::wstring file = NewCopyName(target);
    try {
        WriteNewCopy(source, file, target);
        if (!::MoveFileExW(file.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw CopyFailed(target, ::GetLastError());
    } catch (const std::exception&) {
        // Nothing of a copy that never became one stays; a file never made
        // is not mentioned.
        if (::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
            DeleteNewCopy(file);
        throw;
    }
    InstallLog().Write(rules::CopyWrittenEvent(WideToUtf8(target)));
}
