#include "TestSupport.h"

#include "../../src/components/Application.h"
#include "../../src/foMain/foMain.h"
#include "../../src/system/CodePages.h"

#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <iterator>

PayloadModule::PayloadModule(const std::wstring& path)
    : module_(::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE))
{
    if (!module_)
        throw std::runtime_error("cannot load payload module " + WideToUtf8(path));
}

PayloadModule::~PayloadModule()
{
    ::FreeLibrary(module_);
}

std::wstring TestModulePath(const char* name)
{
    return AnsiToWide(QV_TEST_MODULE_DIR) + L"/" + AnsiToWide(name) + L".dll";
}

std::wstring InstallerExePath() { return AnsiToWide(QV_INSTALLER_EXE); }

std::wstring PayloadPath(const std::wstring& relative) { return AnsiToWide(QV_PAYLOAD_DIR) + L"/" + relative; }

TempFolder::TempFolder()
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    static int counter = 0;
    path_ = std::wstring(temp) + L"qvtest" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
            std::to_wstring(++counter);
    RemoveTree(path_);
    ::CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() { RemoveTree(path_); }

void RemoveTree(const std::wstring& path)
{
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring child = path + L"\\" + name;
            ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                ::DeleteFileW(child.c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(path.c_str());
}

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadBytes(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + WideToUtf8(path));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    std::ofstream out(path.c_str(), std::ios::binary);
    out << bytes;
}

std::wstring AppDataFolder()
{
    wchar_t path[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path);
    return path;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        Application().ProcessMessages();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds span)
{
    PumpUntil([] { return false; }, span);
}

MessageBoxWatcher::MessageBoxWatcher() : thread_([this] { Watch(); }) {}

MessageBoxWatcher::~MessageBoxWatcher()
{
    stop_ = true;
    thread_.join();
}

std::vector<MessageBoxWatcher::Box> MessageBoxWatcher::Boxes() const
{
    const std::lock_guard guard(lock_);
    return boxes_;
}

namespace {

struct BoxSearch {
    HWND box = nullptr;
};

// A named CALLBACK function: a lambda converts only to a pointer of the
// default convention, which is not the system's on x86.
BOOL CALLBACK StopAtOwnBox(HWND window, LPARAM data)
{
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    wchar_t className[16] = {};
    ::GetClassNameW(window, className, 16);
    if (process == ::GetCurrentProcessId() && std::wstring(className) == L"#32770" &&
        ::IsWindowVisible(window)) {
        reinterpret_cast<BoxSearch*>(data)->box = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

void MessageBoxWatcher::Watch()
{
    while (!stop_) {
        BoxSearch search;
        ::EnumWindows(StopAtOwnBox, reinterpret_cast<LPARAM>(&search));
        if (search.box) {
            Box box;
            wchar_t text[1024] = {};
            ::GetWindowTextW(search.box, text, 1024);
            box.caption = text;
            ::GetDlgItemTextW(search.box, 0xFFFF, text, 1024);
            box.text = text;
            box.owner = ::GetWindow(search.box, GW_OWNER);
            box.ownerEnabled = box.owner && ::IsWindowEnabled(box.owner);
            {
                const std::lock_guard guard(lock_);
                boxes_.push_back(box);
            }
            ::PostMessageW(search.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            // Wait until it is gone so it is not read twice.
            for (int i = 0; i < 500 && ::IsWindow(search.box) && ::IsWindowVisible(search.box); ++i)
                ::Sleep(10);
        }
        ::Sleep(20);
    }
}

FormOverModule::FormOverModule(const std::wstring& module)
    : module_(module), form_(std::make_unique<TForm1>(module_.get()))
{
    form_->Timer1->SetEnabled(false);
}

FormOverModule::~FormOverModule() = default;
