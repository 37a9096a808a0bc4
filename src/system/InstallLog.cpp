#include "InstallLog.h"

#include "../rules/ErrorTexts.h"
#include "../rules/LogEvents.h"
#include "../rules/LogLines.h"
#include "CodePages.h"
#include "Exceptions.h"

TInstallLog& InstallLog()
{
    static TInstallLog log;
    return log;
}

void TInstallLog::Open(const std::wstring& path)
{
    // Adding only: lines from earlier runs stay. Others may read along, and
    // other runs may add to the same file at once (one log on a share for a
    // whole roll-out): every line goes to the end in a write of its own.
    file_.reset(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_)
        throw ESystemError([&](const std::string& reason) {
            return rules::LogFileOpenErrorText(WideToUtf8(path), reason);
        });
}

void TInstallLog::Write(std::string_view utf8Event) noexcept
{
    if (!file_)
        return;
    try {
        SYSTEMTIME now{};
        ::GetSystemTime(&now);
        const std::string line = rules::LogLine(
            {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond}, utf8Event);
        // One request for the whole line, so that lines of runs writing at
        // once never mix.
        DWORD written = 0;
        ::WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    } catch (...) {
        // Out of memory for one line: the run goes on without it.
    }
}

void TInstallLog::WriteError(std::string_view utf8Message) noexcept
{
    try {
        Write(rules::ErrorEvent(rules::WithFullStop(utf8Message)));
    } catch (...) {
        // As any line that cannot be written: lost.
    }
}
