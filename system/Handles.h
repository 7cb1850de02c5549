/*
 * Move-only ownership of Win32 handles: whichever wrapper holds a handle closes it when it is
 * destroyed, assigned over or reset. The template knows nothing about handle kinds; a traits
 * struct supplies the value that means "none" and the closing call. Closing happens in reset()
 * alone, while release() hands the handle on unclosed, which is how moves avoid a double close.
 * Picking the right alias at the end matters, since it decides both the failure test and the
 * closing function.
 */
#pragma once
// Owning wrappers for the Win32 handles the program holds.
#include <windows.h>

#include <wincrypt.h>

#include <utility>

// Traits: a Handle type, an Empty() value and a Close(handle) function.
template <class Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    // Releasing the source first leaves it empty, so two wrappers never own one handle; reset()
    // then closes what this one held.
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != Traits::Empty(); }
    // Gives up ownership without closing, for a handle the system has already closed.
    Handle release() noexcept { return std::exchange(handle_, Traits::Empty()); }
    void reset(Handle handle = Traits::Empty()) noexcept
    {
        // The new value is stored before the old one is closed. The argument must not be the
        // handle already held, or it would be closed and kept.
        const Handle old = std::exchange(handle_, handle);
        if (old != Traits::Empty())
            Traits::Close(old);
    }

private:
    Handle handle_ = Traits::Empty();
};

namespace handle_traits {
// CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so a failed open tests false
// here.
struct File {
    using Handle = HANDLE;
    static Handle Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};
struct KernelObject {
    using Handle = HANDLE;
    static Handle Empty() { return nullptr; }
    static void Close(Handle h) { CloseHandle(h); }
};
// Search handles from FindFirstFileW need FindClose; CloseHandle does not fit them.
struct Find {
    using Handle = HANDLE;
    static Handle Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { FindClose(h); }
};
struct Key {
    using Handle = HKEY;
    static Handle Empty() { return nullptr; }
    static void Close(Handle h) { RegCloseKey(h); }
};
// DeleteObject fails on a pen, brush or bitmap still selected into a device context, so select it
// out first.
struct GdiObject {
    using Handle = HGDIOBJ;
    static Handle Empty() { return nullptr; }
    static void Close(Handle h) { DeleteObject(h); }
};
struct CryptProvider {
    using Handle = HCRYPTPROV;
    static Handle Empty() { return 0; }
    static void Close(Handle h) { CryptReleaseContext(h, 0); }
};
struct CryptHash {
    using Handle = HCRYPTHASH;
    static Handle Empty() { return 0; }
    static void Close(Handle h) { CryptDestroyHash(h); }
};
struct Module {
    using Handle = HMODULE;
    static Handle Empty() { return nullptr; }
    static void Close(Handle h) { FreeLibrary(h); }
};
// DestroyWindow works only on the thread that created the window, so the wrapper must end there.
struct Window {
    using Handle = HWND;
    static Handle Empty() { return nullptr; }
    static void Close(Handle h) { DestroyWindow(h); }
};
} // namespace handle_traits

using UniqueFile = UniqueHandle<handle_traits::File>;
using UniqueKernelObject = UniqueHandle<handle_traits::KernelObject>;
using UniqueFind = UniqueHandle<handle_traits::Find>;
using UniqueKey = UniqueHandle<handle_traits::Key>;
using UniqueGdiObject = UniqueHandle<handle_traits::GdiObject>;
using UniqueWindow = UniqueHandle<handle_traits::Window>;
using UniqueCryptProvider = UniqueHandle<handle_traits::CryptProvider>;
using UniqueCryptHash = UniqueHandle<handle_traits::CryptHash>;
using UniqueModule = UniqueHandle<handle_traits::Module>;
