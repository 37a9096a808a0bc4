// A DLL named like a system DLL, for the tests that plant it beside the
// installer. Whoever loads it gets a marker file named after it in the
// folder that QV_MARKER_DIR names, and no functions at all.
#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t folder[MAX_PATH] = {};
    wchar_t path[MAX_PATH] = {};
    const DWORD folderLength = ::GetEnvironmentVariableW(L"QV_MARKER_DIR", folder, MAX_PATH);
    const DWORD pathLength = ::GetModuleFileNameW(self, path, MAX_PATH);
    if (folderLength == 0 || folderLength >= MAX_PATH || pathLength == 0 || pathLength >= MAX_PATH)
        return TRUE;
    std::wstring name(path, pathLength);
    name = name.substr(name.find_last_of(L"\\/") + 1);
    const std::wstring marker = std::wstring(folder, folderLength) + L"\\" + name + L".loaded";
    const HANDLE file = ::CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    return TRUE;
}
