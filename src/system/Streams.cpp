#include "Streams.h"

#include "../rules/ErrorTexts.h"
#include "CodePages.h"
#include "Exceptions.h"

#include <vector>

TResourceStream::TResourceStream(HMODULE module, const std::string& name, const std::string& type)
{
    HRSRC found = ::FindResourceA(module, name.c_str(), type.c_str());
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    if (!loaded)
        throw EResNotFound(AnsiToUtf8(rules::ResourceNotFoundText(name)));
    loaded_.reset(loaded);
    size_ = ::SizeofResource(module, found);
    memory_ = ::LockResource(loaded);
}

namespace {

std::wstring FullPath(const std::wstring& path)
{
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    full.resize(length < needed ? length : 0);
    return full.empty() ? path : full;
}

}  // namespace

TFileStream::TFileStream(const std::wstring& path)
{
    file_.reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_)
        throw EFCreateError([&](const std::string& reason) {
            return rules::FileCreateErrorText(WideToUtf8(FullPath(path)), reason);
        });
}

bool TFileStream::Write(const void* data, size_t size)
{
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file_.get(), data, static_cast<DWORD>(size), &written, nullptr);
    return ok && written == size;
}

bool TFileStream::Close()
{
    const HANDLE file = file_.release();
    return file == UniqueFile::Invalid() || ::CloseHandle(file);
}
