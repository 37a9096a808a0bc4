#pragma once

#include "Handles.h"

#include <string>
#include <string_view>

// A read-only view of one item of the program's module, found by name and type
// without regard to letter case or language. The bytes are read in place.
class TResourceStream {
public:
    // Throws EResNotFound with the name as given.
    TResourceStream(HMODULE module, const std::string& name, const std::string& type);

    const void* Memory() const { return memory_; }
    size_t Size() const { return size_; }
    std::string_view Bytes() const { return {static_cast<const char*>(memory_), size_}; }

private:
    LoadedResource loaded_;
    const void* memory_ = nullptr;
    size_t size_ = 0;
};

// A new file, opened for reading and writing without sharing; an existing
// file of that name is cut to nothing.
class TFileStream {
public:
    // Throws EFCreateError with the system's words for the reason.
    explicit TFileStream(const std::wstring& path);

    // Writes the bytes in one request; false when the system wrote fewer.
    bool Write(const void* data, size_t size);
    // Closes the file; false when the system reports that the close failed,
    // as a write it delayed may. An error path that never calls this gets
    // the file closed all the same.
    bool Close();
    HANDLE Handle() const { return file_.get(); }

private:
    UniqueFile file_;
};
