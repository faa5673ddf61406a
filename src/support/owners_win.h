// Owners of the system resources the actions acquire: the owner template unique_resource, one
// type per kind of kernel, window, GDI and registry resource, each named with its handle type,
// its release function and its "no resource" value, and the scope guards, so that everything an
// action takes is given back on every path, exceptions included. Nothing here needs more than
// <windows.h>; the COM and OLE owners are in com_owners_win.h, the ICMP owner beside ping.
//
// Releasing never changes the thread's last error: an action that reports GetLastError()
// after a failed call may let its owners go out of scope first.
#pragma once

#include <windows.h>

#include <utility>

namespace ov {

// Keeps GetLastError() across a scope (a destructor's release calls may overwrite it).
class preserve_last_error {
public:
    preserve_last_error() : code_(GetLastError()) {}
    ~preserve_last_error() { SetLastError(code_); }
    preserve_last_error(const preserve_last_error&) = delete;
    preserve_last_error& operator=(const preserve_last_error&) = delete;

private:
    DWORD code_;
};

// Traits: `pointer`, `static pointer none()`, `static bool valid(pointer)`, `static void close(pointer)`.
template <class Traits>
class unique_resource {
public:
    using pointer = typename Traits::pointer;

    unique_resource() = default;
    explicit unique_resource(pointer p) : p_(p) {}
    ~unique_resource() { reset(); }
    unique_resource(unique_resource&& other) noexcept : p_(other.release()) {}
    unique_resource& operator=(unique_resource&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    unique_resource(const unique_resource&) = delete;
    unique_resource& operator=(const unique_resource&) = delete;

    pointer get() const { return p_; }
    explicit operator bool() const { return Traits::valid(p_); }
    pointer release() { return std::exchange(p_, Traits::none()); }
    void reset(pointer p = Traits::none()) {
        pointer old = std::exchange(p_, p);
        if (Traits::valid(old)) {
            preserve_last_error keep;
            Traits::close(old);
        }
    }
    // For functions that return the resource through an out-argument.
    pointer* put() {
        reset();
        return &p_;
    }

private:
    pointer p_ = Traits::none();
};

namespace detail {
template <class P, auto Close, P None>
struct null_traits {
    using pointer = P;
    static pointer none() { return None; }
    static bool valid(pointer p) { return p != None; }
    static void close(pointer p) { Close(p); }
};
// CreateFile answers INVALID_HANDLE_VALUE, other kernel calls null: a file owner treats both
// as "no handle".
struct file_traits {
    using pointer = HANDLE;
    static pointer none() { return INVALID_HANDLE_VALUE; }
    static bool valid(pointer p) { return p != nullptr && p != INVALID_HANDLE_VALUE; }
    static void close(pointer p) { CloseHandle(p); }
};
struct find_traits {
    using pointer = HANDLE;
    static pointer none() { return INVALID_HANDLE_VALUE; }
    static bool valid(pointer p) { return p != INVALID_HANDLE_VALUE; }
    static void close(pointer p) { FindClose(p); }
};
inline void delete_gdi_object(HGDIOBJ object) { DeleteObject(object); }
inline void destroy_window(HWND window) { DestroyWindow(window); }
inline void free_global(HGLOBAL block) { GlobalFree(block); }
inline void close_key(HKEY key) { RegCloseKey(key); }
inline void free_local(HLOCAL block) { LocalFree(block); }
}  // namespace detail

using unique_file = unique_resource<detail::file_traits>;          // CreateFile
using unique_find = unique_resource<detail::find_traits>;          // FindFirstFile
using unique_handle = unique_resource<detail::null_traits<HANDLE, CloseHandle, nullptr>>;  // process, event
using unique_hicon = unique_resource<detail::null_traits<HICON, DestroyIcon, nullptr>>;
using unique_hdc = unique_resource<detail::null_traits<HDC, DeleteDC, nullptr>>;  // CreateCompatibleDC
using unique_hmodule = unique_resource<detail::null_traits<HMODULE, FreeLibrary, nullptr>>;  // LoadLibrary
using unique_snapshot = unique_file;  // CreateToolhelp32Snapshot answers INVALID_HANDLE_VALUE
using unique_token = unique_handle;   // OpenProcessToken
using unique_hwnd = unique_resource<detail::null_traits<HWND, detail::destroy_window, nullptr>>;  // a window of our own
using unique_hglobal = unique_resource<detail::null_traits<HGLOBAL, detail::free_global, nullptr>>;
using unique_hkey = unique_resource<detail::null_traits<HKEY, detail::close_key, nullptr>>;  // RegOpenKeyEx
using unique_hlocal = unique_resource<detail::null_traits<HLOCAL, detail::free_local, nullptr>>;  // FormatMessage's own block
using unique_hmenu = unique_resource<detail::null_traits<HMENU, DestroyMenu, nullptr>>;
template <class T>
using unique_gdi = unique_resource<detail::null_traits<T, detail::delete_gdi_object, nullptr>>;
using unique_hbitmap = unique_gdi<HBITMAP>;

// A device context from GetDC / GetWindowDC, owned together with its window.
class window_dc {
public:
    // The client area's DC of the window (GetDC; null is the whole screen).
    explicit window_dc(HWND window) : window_(window), dc_(GetDC(window)) {}
    window_dc(HWND window, HDC dc) : window_(window), dc_(dc) {}
    // The DC of the whole window, frame and caption included (GetWindowDC).
    static window_dc whole(HWND window) { return window_dc(window, GetWindowDC(window)); }
    window_dc(window_dc&& other) noexcept : window_(other.window_), dc_(std::exchange(other.dc_, nullptr)) {}
    ~window_dc() {
        if (dc_) {
            preserve_last_error keep;
            ReleaseDC(window_, dc_);
        }
    }
    window_dc(const window_dc&) = delete;
    window_dc& operator=(const window_dc&) = delete;
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// A global memory block locked for the owner's lifetime (GlobalLock / GlobalUnlock).
class global_lock {
public:
    explicit global_lock(HGLOBAL block) : block_(block), data_(block ? GlobalLock(block) : nullptr) {}
    ~global_lock() {
        if (data_) {
            preserve_last_error keep;
            GlobalUnlock(block_);
        }
    }
    global_lock(const global_lock&) = delete;
    global_lock& operator=(const global_lock&) = delete;
    void* get() const { return data_; }
    template <class T>
    T* as() const {
        return static_cast<T*>(data_);
    }
    explicit operator bool() const { return data_ != nullptr; }

private:
    HGLOBAL block_;
    void* data_;
};

// The clipboard opened for the owner's lifetime. Another program may hold it for a moment,
// so opening is tried again for up to `wait_ms` milliseconds before it counts as failed.
class clipboard_session {
public:
    explicit clipboard_session(HWND owner = nullptr, DWORD wait_ms = 500) {
        const DWORD start = GetTickCount();
        for (;;) {
            if (OpenClipboard(owner)) {
                open_ = true;
                return;
            }
            DWORD code = GetLastError();
            if (GetTickCount() - start >= wait_ms) {
                SetLastError(code);
                return;
            }
            Sleep(10);
        }
    }
    ~clipboard_session() {
        if (open_) {
            preserve_last_error keep;
            CloseClipboard();
        }
    }
    clipboard_session(const clipboard_session&) = delete;
    clipboard_session& operator=(const clipboard_session&) = delete;
    explicit operator bool() const { return open_; }

private:
    bool open_ = false;
};

// SelectObject undone when the owner ends: the DC gets back what it held before. Movable,
// so that an object that keeps a DC can keep its selection beside it.
class select_object {
public:
    select_object() = default;
    select_object(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~select_object() { reset(); }
    select_object(select_object&& other) noexcept
        : dc_(other.dc_), previous_(std::exchange(other.previous_, nullptr)) {}
    select_object& operator=(select_object&& other) noexcept {
        if (this != &other) {
            reset();
            dc_ = other.dc_;
            previous_ = std::exchange(other.previous_, nullptr);
        }
        return *this;
    }
    select_object(const select_object&) = delete;
    select_object& operator=(const select_object&) = delete;
    // False when the selection failed (nothing to undo).
    explicit operator bool() const { return previous_ && previous_ != HGDI_ERROR; }
    void reset() {
        HGDIOBJ previous = std::exchange(previous_, nullptr);
        if (previous && previous != HGDI_ERROR) {
            preserve_last_error keep;
            SelectObject(dc_, previous);
        }
    }

private:
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// A window's painting for one WM_PAINT: BeginPaint when made, EndPaint when it ends.
class paint_scope {
public:
    explicit paint_scope(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
    ~paint_scope() {
        if (dc_) {
            preserve_last_error keep;
            EndPaint(window_, &paint_);
        }
    }
    paint_scope(const paint_scope&) = delete;
    paint_scope& operator=(const paint_scope&) = delete;
    HDC dc() const { return dc_; }
    // The part of the window that needs painting.
    const RECT& area() const { return paint_.rcPaint; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// Runs a cleanup that has no owner type when the scope ends.
template <class F>
class scope_exit {
public:
    explicit scope_exit(F f) : f_(std::move(f)) {}
    ~scope_exit() {
        if (active_) {
            preserve_last_error keep;
            f_();
        }
    }
    scope_exit(const scope_exit&) = delete;
    scope_exit& operator=(const scope_exit&) = delete;
    void release() { active_ = false; }

private:
    F f_;
    bool active_ = true;
};

}  // namespace ov
