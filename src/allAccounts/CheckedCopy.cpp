#include "AllAccounts.h"

#include "../components/CodePages.h"
#include "../components/Exceptions.h"
#include "../components/InstallLog.h"
#include "../components/Integrity.h"
#include "../components/Streams.h"
#include "../rules/AllAccounts.h"
#include "../rules/ErrorTexts.h"

namespace {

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
    TProgramFileReader from(source);
    TFileStream to(target);
    try {
        for (std::string_view chunk = from.Next(); !chunk.empty(); chunk = from.Next()) {
            if (!to.Write(chunk.data(), chunk.size()))
                throw EWriteError(std::string(rules::kStreamWriteErrorText));
        }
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
