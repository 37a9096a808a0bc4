#include "Integrity.h"

#include "../rules/ErrorTexts.h"
#include "../rules/PeChecksum.h"
#include "CodePages.h"
#include "Exceptions.h"

#include <optional>

namespace {

constexpr DWORD kChunkSize = 64 * 1024;

// Made right after the failed call, which set the reason.
ESystemError Unreadable(const std::wstring& path)
{
    return ESystemError([&](const std::string& reason) {
        return rules::UnreadableInstallerText(WideToUtf8(path), reason);
    });
}

}  // namespace

TProgramFileReader::TProgramFileReader(const std::wstring& path)
    : path_(path),
      file_(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr))
{
    // The reason first: an allocation may change it.
    if (!file_)
        throw Unreadable(path_);
    buffer_.resize(kChunkSize);
}

std::string_view TProgramFileReader::Next()
{
    DWORD read = 0;
    if (!::ReadFile(file_.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &read, nullptr))
        throw Unreadable(path_);
    return std::string_view(buffer_.data(), read);
}

bool FileIsIntact(const std::wstring& path)
{
    TProgramFileReader file(path);
    // The headers of our own exes lie well inside the first chunk.
    std::string_view chunk = file.Next();
    const std::optional<std::size_t> field = rules::PeChecksumFieldOffset(chunk);
    if (!field)
        return false;
    const std::uint32_t stored = rules::StoredPeChecksum(chunk, *field);
    rules::PeChecksum checksum(*field);
    while (!chunk.empty()) {
        checksum.Add(chunk);
        chunk = file.Next();
    }
    return checksum.Value() == stored;
}

std::wstring OwnFilePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            throw ESystemError([](const std::string& reason) { return rules::UnreadableInstallerText("", reason); });
        // A path that filled the buffer may have been cut: try a larger one.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool OwnFileIsIntact()
{
    return FileIsIntact(OwnFilePath());
}
