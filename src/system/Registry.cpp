#include "Registry.h"

#include "../rules/AllAccountsTexts.h"
#include "CodePages.h"
#include "Exceptions.h"

namespace {

// Looked up, not imported: 32-bit Windows XP lacks it, and would not start
// the program at all. It has one registry view, which RegDeleteKeyW deletes
// from.
using RegDeleteKeyExProc = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);

LONG DeleteKeyFromTheMachineView(const std::wstring& path)
{
    const auto deleteKeyEx = reinterpret_cast<RegDeleteKeyExProc>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"advapi32.dll"), "RegDeleteKeyExW")));
    if (!deleteKeyEx)
        return ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
    return deleteKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_64KEY, 0);
}

ESystemError WriteFailed(LONG code, const std::string& path)
{
    return ESystemError(code, [&](const std::string& reason) { return rules::RegistryWriteErrorText(path, reason); });
}

ESystemError ReadFailed(LONG code, const std::string& path)
{
    return ESystemError(code, [&](const std::string& reason) { return rules::RegistryReadErrorText(path, reason); });
}

}  // namespace

TMachineKey TMachineKey::Create(const std::string& path)
{
    HKEY key = nullptr;
    const LONG result = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Utf8ToWide(path).c_str(), 0, nullptr,
                                          REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key,
                                          nullptr);
    if (result != ERROR_SUCCESS)
        throw WriteFailed(result, path);
    return TMachineKey(UniqueRegistryKey(key), path);
}

void TMachineKey::Write(const std::string& name, DWORD type, const void* data, DWORD size)
{
    const std::wstring wideName = Utf8ToWide(name);
    const LONG result = ::RegSetValueExW(key_.get(), name.empty() ? nullptr : wideName.c_str(), 0, type,
                                         static_cast<const BYTE*>(data), size);
    if (result != ERROR_SUCCESS)
        throw WriteFailed(result, path_);
}

void TMachineKey::WriteString(const std::string& name, const std::string& value)
{
    const std::wstring wide = Utf8ToWide(value);
    // The size counts the closing null.
    Write(name, REG_SZ, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

void TMachineKey::WriteDword(const std::string& name, unsigned long value)
{
    const DWORD data = value;
    Write(name, REG_DWORD, &data, sizeof data);
}

bool TMachineKey::Delete(const std::string& path)
{
    const LONG result = DeleteKeyFromTheMachineView(Utf8ToWide(path));
    if (result == ERROR_FILE_NOT_FOUND)
        return false;
    if (result != ERROR_SUCCESS)
        throw ESystemError(result, [&](const std::string& reason) {
            return rules::RegistryDeleteErrorText(path, reason);
        });
    return true;
}

std::optional<std::string> TMachineKey::ReadString(const std::string& path, const std::string& name)
{
    HKEY opened = nullptr;
    LONG result =
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, Utf8ToWide(path).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened);
    if (result == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    if (result != ERROR_SUCCESS)
        throw ReadFailed(result, path);
    const UniqueRegistryKey key(opened);
    const std::wstring wideName = Utf8ToWide(name);
    const wchar_t* valueName = name.empty() ? nullptr : wideName.c_str();
    for (;;) {
        DWORD type = 0;
        DWORD size = 0;
        result = ::RegQueryValueExW(key.get(), valueName, nullptr, &type, nullptr, &size);
        if (result == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        if (result != ERROR_SUCCESS)
            throw ReadFailed(result, path);
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            return std::nullopt;
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        result = ::RegQueryValueExW(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &got);
        // Changed in between: read again at its new size.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            throw ReadFailed(result, path);
        // A stored string need not end with its null.
        value.resize(got / sizeof(wchar_t));
        while (!value.empty() && value.back() == L'\0')
            value.pop_back();
        return WideToUtf8(value);
    }
}
