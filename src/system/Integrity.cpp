#include "Integrity.h"

#include "../rules/ErrorTexts.h"
#include "../rules/PeChecksum.h"
#include "CodePages.h"
#include "Exceptions.h"

#include <algorithm>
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

UniqueFile OpenForReading(const std::wstring& path)
{
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        throw Unreadable(path);
    return file;
}

struct FileId {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file, &information))
        return std::nullopt;
    return FileId{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

}  // namespace

TChunkReader::TChunkReader(HANDLE file, const std::wstring& path) : file_(file), path_(path)
{
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file_, start, nullptr, FILE_BEGIN))
        throw Unreadable(path_);
    buffer_.resize(kChunkSize);
}

std::string_view TChunkReader::Next()
{
    DWORD read = 0;
    if (!::ReadFile(file_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &read, nullptr))
        throw Unreadable(path_);
    return std::string_view(buffer_.data(), read);
}

bool HoldsItsChecksum(HANDLE file, const std::wstring& path)
{
    TChunkReader reader(file, path);
    // The headers of our own exes lie well inside the first chunk.
    std::string_view chunk = reader.Next();
    const std::optional<std::size_t> field = rules::PeChecksumFieldOffset(chunk);
    if (!field)
        return false;
    const std::uint32_t stored = rules::StoredPeChecksum(chunk, *field);
    rules::PeChecksum checksum(*field);
    while (!chunk.empty()) {
        checksum.Add(chunk);
        chunk = reader.Next();
    }
    return checksum.Value() == stored;
}

TProgramFile::TProgramFile(const std::wstring& path) : path_(path), file_(OpenForReading(path)) {}

bool TProgramFile::IsIntact() const
{
    return HoldsItsChecksum(file_.get(), path_);
}

bool TProgramFile::IsFile(const std::wstring& path) const
{
    // Opened for no access at all: it needs no sharing with our hold.
    const UniqueFile other(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
    if (!other)
        return false;
    const std::optional<FileId> own = IdOf(file_.get());
    return own && own == IdOf(other.get());
}

bool TProgramFile::SameBytesAs(const std::wstring& path) const
{
    const UniqueFile other = OpenForReading(path);
    TChunkReader mine(file_.get(), path_);
    TChunkReader theirs(other.get(), path);
    // A read may give less than a whole chunk (a share, say): what is left
    // of each is compared with the next of the other.
    std::string_view a = mine.Next();
    std::string_view b = theirs.Next();
    while (!a.empty() && !b.empty()) {
        const size_t common = std::min(a.size(), b.size());
        if (a.substr(0, common) != b.substr(0, common))
            return false;
        a.remove_prefix(common);
        b.remove_prefix(common);
        if (a.empty())
            a = mine.Next();
        if (b.empty())
            b = theirs.Next();
    }
    return a.empty() && b.empty();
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

