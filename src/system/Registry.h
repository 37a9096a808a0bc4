#pragma once

#include "Handles.h"

#include <optional>
#include <string>
#include <utility>

// A key under HKEY_LOCAL_MACHINE\SOFTWARE in the registry view the system's
// own 64-bit programs see, also from a 32-bit process on 64-bit Windows
// (where it would otherwise see the redirected WOW6432Node); on 32-bit
// Windows the one view there is. `path` is as under HKEY_LOCAL_MACHINE, in
// UTF-8; errors carry the system's reason.
class TMachineKey {
public:
    // Opens the key for writing values, creating it and its parents as
    // needed.
    static TMachineKey Create(const std::string& path);

    // `name` empty: the key's default value.
    void WriteString(const std::string& name, const std::string& value);
    void WriteDword(const std::string& name, unsigned long value);

    // Deletes the key (which must have no subkeys) with its values; false
    // when there was none.
    static bool Delete(const std::string& path);

    // A string value of the key; nothing when the key or the value is not
    // there, or the value is not a string.
    static std::optional<std::string> ReadString(const std::string& path, const std::string& name);

private:
    TMachineKey(UniqueRegistryKey key, std::string path) : key_(std::move(key)), path_(std::move(path)) {}
    void Write(const std::string& name, DWORD type, const void* data, DWORD size);

    UniqueRegistryKey key_;
    std::string path_;
};
