// plain_loader: asks for DLLs by name the plain way, as a program that does
// not narrow its DLL search does, for the control of the planted-DLL tests:
// LoadLibraryW(NAME) for each argument, and one line "NAME PATH" (the file
// it got) or "NAME -" each. Exit code 0 once every name has been asked for.
#include <windows.h>

#include <string>

namespace {

void Line(const std::wstring& text)
{
    const std::wstring line = text + L"\n";
    char utf8[4 * MAX_PATH + 64] = {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8,
                                             sizeof utf8, nullptr, nullptr);
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), utf8, static_cast<DWORD>(length), &written, nullptr);
}

}  // namespace

int main()
{
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 1; argv && i < count; ++i) {
        wchar_t path[MAX_PATH] = {};
        const HMODULE library = ::LoadLibraryW(argv[i]);
        const DWORD length = library ? ::GetModuleFileNameW(library, path, MAX_PATH) : 0;
        Line(std::wstring(argv[i]) + L" " + (length ? std::wstring(path, length) : L"-"));
    }
    return 0;
}
