#include "AllAccounts.h"

#include "../components/CodePages.h"
#include "../components/Exceptions.h"
#include "../components/Handles.h"
#include "../components/InstallLog.h"
#include "../components/Integrity.h"
#include "../components/Streams.h"
#include "../rules/AllAccounts.h"
#include "../rules/ErrorTexts.h"

#include <vector>

namespace {

constexpr DWORD kChunkSize = 64 * 1024;

ESystemError Unreadable(const std::wstring& path)
{
    return ESystemError([&](const std::string& reason) {
        return rules::UnreadableInstallerText(WideToUtf8(path), reason);
    });
}

// A copy that is not whole must not stay for a logon to run. What the
// deletion did goes to the log; the error that called for it is reported.
void DeleteBadCopy(const std::wstring& target)
{
    const std::string path = WideToUtf8(target);
    if (::DeleteFileW(target.c_str()))
        InstallLog().Write({"copy deleted: ", path});
    else
        InstallLog().Write({"copy not deleted: ", path, ": ", SystemText(::GetLastError())});
}

void CopyData(const std::wstring& source, const std::wstring& target)
{
    const UniqueFile from(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!from)
        throw Unreadable(source);
    TFileStream to(target);
    try {
        std::vector<char> buffer(kChunkSize);
        DWORD read = 0;
        do {
            if (!::ReadFile(from.get(), buffer.data(), kChunkSize, &read, nullptr))
                throw Unreadable(source);
            if (read > 0 && !to.Write(buffer.data(), read))
                throw EWriteError(std::string(rules::kStreamWriteErrorText));
        } while (read > 0);
        // A write the system delayed can still fail at the close.
        if (!to.Close())
            throw EWriteError(std::string(rules::kStreamWriteErrorText));
    } catch (const std::exception&) {
        to.Close();
        DeleteBadCopy(target);
        throw;
    }
}

}  // namespace

void CopyChecked(const std::wstring& source, const std::wstring& target)
{
    CopyData(source, target);
    bool intact = false;
    try {
        intact = FileIsIntact(target);
    } catch (const ESystemError& error) {
        DeleteBadCopy(target);
        throw ESystemError(error.Code(), [&](const std::string& reason) {
            return rules::CopyErrorText(WideToUtf8(target), reason);
        });
    }
    if (!intact) {
        DeleteBadCopy(target);
        throw Exception(rules::DamagedCopyText(WideToUtf8(target)));
    }
    InstallLog().Write({"copy written: ", WideToUtf8(target)});
}
