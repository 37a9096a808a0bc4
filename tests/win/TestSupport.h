#pragma once

#include "../../src/system/Handles.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A payload module loaded as data, to hand to a form in place of the
// program's own module.
class PayloadModule {
public:
    explicit PayloadModule(const std::wstring& path);
    ~PayloadModule();
    PayloadModule(const PayloadModule&) = delete;
    PayloadModule& operator=(const PayloadModule&) = delete;
    HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

std::wstring TestModulePath(const char* name);  // e.g. "module_pack"
std::wstring InstallerExePath();
std::wstring PayloadPath(const std::wstring& relative);

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

void RemoveTree(const std::wstring& path);
bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);
// The names in a folder (not . and ..), sorted; none when it is not there.
std::vector<std::wstring> FilesIn(const std::wstring& folder);
std::string ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);
std::wstring AppDataFolder();

// Handles messages until `done` holds or `limit` has passed; true if it held.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
void PumpFor(std::chrono::milliseconds span);

// Watches for message boxes of this process from a second thread, reads
// their caption and text and presses OK.
class MessageBoxWatcher {
public:
    struct Box {
        std::wstring caption;
        std::wstring text;
        HWND owner;
        bool ownerEnabled;
    };
    MessageBoxWatcher();
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;
    std::vector<Box> Boxes() const;

private:
    void Watch();
    std::vector<Box> boxes_;
    mutable std::mutex lock_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

class TForm1;

// A form over a payload module, with its start timer off so that the test
// drives the install itself.
class FormOverModule {
public:
    explicit FormOverModule(const std::wstring& module);
    ~FormOverModule();
    FormOverModule(const FormOverModule&) = delete;
    FormOverModule& operator=(const FormOverModule&) = delete;
    TForm1& operator*() const { return *form_; }
    TForm1* operator->() const { return form_.get(); }

private:
    PayloadModule module_;
    std::unique_ptr<TForm1> form_;
};
