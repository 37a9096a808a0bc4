#include "Integrity.h"

#include "../rules/ErrorTexts.h"
#include "../rules/PeChecksum.h"
#include "CodePages.h"
#include "Exceptions.h"
#include "Handles.h"

#include <optional>
#include <string_view>
#include <vector>

namespace {

// Read in chunks, not through a mapping: a read error on a damaged disk or a
// lost share is then an error with its reason, not a fault inside the view.
constexpr DWORD kChunkSize = 64 * 1024;

// Made right after the failed call, which set the reason.
ESystemError Unreadable(const std::wstring& path)
{
    return ESystemError([&](const std::string& reason) {
        return rules::UnreadableInstallerText(WideToUtf8(path), reason);
    });
}

// The next chunk of the file into `buffer`, empty at the end.
std::string_view ReadChunk(HANDLE file, std::vector<char>& buffer, const std::wstring& path)
{
    DWORD read = 0;
    if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
        throw Unreadable(path);
    return std::string_view(buffer.data(), read);
}

}  // namespace

bool FileIsIntact(const std::wstring& path)
{
    // Others may read it meanwhile; nobody may change it under the check.
    const UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        throw Unreadable(path);
    std::vector<char> buffer(kChunkSize);
    // The headers of our own exes lie well inside the first chunk.
    std::string_view chunk = ReadChunk(file.get(), buffer, path);
    const std::optional<std::size_t> field = rules::PeChecksumFieldOffset(chunk);
    if (!field)
        return false;
    const std::uint32_t stored = rules::StoredPeChecksum(chunk, *field);
    rules::PeChecksum checksum(*field);
    while (!chunk.empty()) {
        checksum.Add(chunk);
        chunk = ReadChunk(file.get(), buffer, path);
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
