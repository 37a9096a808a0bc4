#include "Integrity.h"

#include "../rules/PeChecksum.h"
#include "Handles.h"

#include <optional>
#include <string_view>
#include <vector>

namespace {

// Read in chunks, not through a mapping: a read error on a damaged disk or a
// lost share is then an answer, not a fault inside the view.
constexpr DWORD kChunkSize = 64 * 1024;

std::wstring OwnFilePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A path that filled the buffer may have been cut: try a larger one.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The next chunk of the file into `buffer`; none on a read error, empty at
// the end.
std::optional<std::string_view> ReadChunk(HANDLE file, std::vector<char>& buffer)
{
    DWORD read = 0;
    if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
        return std::nullopt;
    return std::string_view(buffer.data(), read);
}

}  // namespace

bool FileIsIntact(const std::wstring& path) noexcept
{
    try {
        // Others may read it meanwhile; nobody may change it under the check.
        const UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file)
            return false;
        std::vector<char> buffer(kChunkSize);
        // The headers of our own exes lie well inside the first chunk.
        std::optional<std::string_view> chunk = ReadChunk(file.get(), buffer);
        if (!chunk)
            return false;
        const std::optional<std::size_t> field = rules::PeChecksumFieldOffset(*chunk);
        if (!field)
            return false;
        const std::uint32_t stored = rules::StoredPeChecksum(*chunk, *field);
        rules::PeChecksum checksum(*field);
        while (!chunk->empty()) {
            checksum.Add(*chunk);
            chunk = ReadChunk(file.get(), buffer);
            if (!chunk)
                return false;
        }
        return checksum.Value() == stored;
    } catch (...) {
        return false;
    }
}

bool OwnFileIsIntact() noexcept
{
    try {
        const std::wstring path = OwnFilePath();
        return !path.empty() && FileIsIntact(path);
    } catch (...) {
        return false;
    }
}
