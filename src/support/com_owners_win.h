// Owners of COM and OLE resources: interface pointers, BSTRs, VARIANTs and the blocks COM's task
// allocator hands out (PIDLs, shell texts), built on the owner template of owners_win.h.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <unknwn.h>

#include <utility>

#include "support/owners_win.h"

namespace ov {

namespace detail {
inline void free_task_memory(void* block) { CoTaskMemFree(block); }
}  // namespace detail

using unique_bstr = unique_resource<detail::null_traits<BSTR, SysFreeString, nullptr>>;
using unique_cotaskmem = unique_resource<detail::null_traits<void*, detail::free_task_memory, nullptr>>;  // PIDLs, shell texts

// A COM interface pointer, released when the owner ends.
template <class T>
class com_ptr {
public:
    com_ptr() = default;
    ~com_ptr() { reset(); }
    com_ptr(com_ptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    com_ptr& operator=(com_ptr&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    com_ptr(const com_ptr&) = delete;
    com_ptr& operator=(const com_ptr&) = delete;

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() {
        if (T* old = std::exchange(p_, nullptr)) {
            preserve_last_error keep;
            old->Release();
        }
    }
    T** put() {
        reset();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

private:
    T* p_ = nullptr;
};

// A VARIANT cleared when the owner ends.
class unique_variant {
public:
    unique_variant() { VariantInit(&v_); }
    ~unique_variant() { clear(); }
    unique_variant(const unique_variant&) = delete;
    unique_variant& operator=(const unique_variant&) = delete;
    VARIANT* get() { return &v_; }
    const VARIANT& operator*() const { return v_; }
    void clear() {
        preserve_last_error keep;
        VariantClear(&v_);
    }
    // Clears, then hands out the empty VARIANT for a call that fills it.
    VARIANT* put() {
        clear();
        return &v_;
    }

private:
    VARIANT v_;
};

}  // namespace ov
