#pragma once

#include <windows.h>

#include <memory>
#include <utility>

// One move-only owner for every kind of Win32 handle the program holds.
// `InvalidValue` is what the creating call returns on failure: null for most
// handles, -1 (INVALID_HANDLE_VALUE) for files. It is given as a number
// because a handle constant is not a constant expression.
template <class H, auto Close, LONG_PTR InvalidValue = 0>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(H handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    static H Invalid() { return reinterpret_cast<H>(InvalidValue); }

    H get() const { return handle_; }
    explicit operator bool() const { return handle_ != Invalid(); }

    H release() { return std::exchange(handle_, Invalid()); }
    void reset(H handle = Invalid())
    {
        if (handle_ != Invalid())
            Close(handle_);
        handle_ = handle;
    }

private:
    H handle_ = Invalid();
};

namespace handles {
inline void CloseFile(HANDLE h) { ::CloseHandle(h); }
inline void DeleteGdiObject(HGDIOBJ h) { ::DeleteObject(h); }
inline void FreeLoadedResource(HGLOBAL h) { ::FreeResource(h); }
inline void DestroyWindowHandle(HWND h) { ::DestroyWindow(h); }
inline void DeleteMemoryDc(HDC h) { ::DeleteDC(h); }
inline void CloseRegistryKey(HKEY h) { ::RegCloseKey(h); }
inline void CloseStation(HWINSTA h) { ::CloseWindowStation(h); }
}  // namespace handles

using UniqueFile = UniqueHandle<HANDLE, handles::CloseFile, -1>;
// Kernel objects whose creating call returns null on failure (tokens, say).
using UniqueKernelObject = UniqueHandle<HANDLE, handles::CloseFile>;
using UniqueRegistryKey = UniqueHandle<HKEY, handles::CloseRegistryKey>;
using UniqueRegion = UniqueHandle<HRGN, handles::DeleteGdiObject>;
using UniqueFont = UniqueHandle<HFONT, handles::DeleteGdiObject>;
using UniqueBrush = UniqueHandle<HBRUSH, handles::DeleteGdiObject>;
using UniquePen = UniqueHandle<HPEN, handles::DeleteGdiObject>;
using UniqueBitmap = UniqueHandle<HBITMAP, handles::DeleteGdiObject>;
using LoadedResource = UniqueHandle<HGLOBAL, handles::FreeLoadedResource>;
using UniqueWindow = UniqueHandle<HWND, handles::DestroyWindowHandle>;
using UniqueMemoryDc = UniqueHandle<HDC, handles::DeleteMemoryDc>;
using UniqueWindowStation = UniqueHandle<HWINSTA, handles::CloseStation>;

// A reference to a COM object, released when it goes.
struct ComRelease {
    void operator()(IUnknown* object) const noexcept { object->Release(); }
};
template <class T>
using ComRef = std::unique_ptr<T, ComRelease>;

// Memory the system allocated with LocalAlloc for the caller (the argument
// vector of CommandLineToArgvW, say), freed with LocalFree.
struct LocalFreeDeleter {
    void operator()(void* memory) const noexcept { ::LocalFree(memory); }
};
template <class T>
using LocalMemory = std::unique_ptr<T, LocalFreeDeleter>;

// Memory the shell allocated with CoTaskMemAlloc (an item list, say).
struct TaskMemFreeDeleter {
    void operator()(void* memory) const noexcept { ::CoTaskMemFree(memory); }
};
template <class T>
using TaskMemory = std::unique_ptr<T, TaskMemFreeDeleter>;

// A SID made by AllocateAndInitializeSid, freed with FreeSid.
struct FreeSidDeleter {
    void operator()(void* sid) const noexcept { ::FreeSid(sid); }
};
using AllocatedSid = std::unique_ptr<void, FreeSidDeleter>;

// This thread in a single-threaded COM apartment for as long as it lives,
// when it could enter one (a thread already in another kind stays there).
class ComApartment {
public:
    explicit ComApartment(DWORD flags = COINIT_APARTMENTTHREADED) : result_(::CoInitializeEx(nullptr, flags)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(result_))
            ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool Entered() const { return SUCCEEDED(result_); }

private:
    HRESULT result_;
};

// A flag that holds for a scope: set as it starts, cleared as it ends, also
// when an error leaves it.
class FlagForScope {
public:
    explicit FlagForScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagForScope() { flag_ = false; }
    FlagForScope(const FlagForScope&) = delete;
    FlagForScope& operator=(const FlagForScope&) = delete;

private:
    bool& flag_;
};

// Puts a GDI object into a device context and takes it out again.
class SelectGuard {
public:
    SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
    ~SelectGuard() { ::SelectObject(dc_, previous_); }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Pairs BeginPaint with EndPaint.
class PaintGuard {
public:
    explicit PaintGuard(HWND window) : window_(window) { dc_ = ::BeginPaint(window, &paint_); }
    ~PaintGuard() { ::EndPaint(window_, &paint_); }
    PaintGuard(const PaintGuard&) = delete;
    PaintGuard& operator=(const PaintGuard&) = delete;
    HDC dc() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// Borrows the screen's device context, e.g. to measure text.
class ScreenDc {
public:
    ScreenDc() : dc_(::GetDC(nullptr)) {}
    ~ScreenDc() { ::ReleaseDC(nullptr, dc_); }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};
