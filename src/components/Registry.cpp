#include "Registry.h"

#include "../rules/AllAccounts.h"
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
