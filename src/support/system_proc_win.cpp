#include "support/system_proc_win.h"

#include <string>

namespace ov {

namespace {

struct HeldLibrary {
    const char* name = nullptr;  // as the callers spell it (texts of the program's own)
    HMODULE module = nullptr;
    void (*before_release)() = nullptr;
};

// Far more room than there are libraries looked up; nothing here allocates.
HeldLibrary g_held[16];

HeldLibrary* held(const char* dll) {
    for (HeldLibrary& h : g_held)
        if (h.name && lstrcmpiA(h.name, dll) == 0) return &h;
    return nullptr;
}

// Only the system folder's copy: a same-named DLL beside the publication or in the current
// directory is never loaded into the host. A DLL the host has loaded already gains a reference,
// so that it stays while the module holds pointers into it.
HMODULE load_system_library(const char* dll) {
    char folder[MAX_PATH];
    UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    std::string path = std::string(folder, n) + "\\" + dll;
    return LoadLibraryA(path.c_str());
}

}  // namespace

FARPROC system_proc_address(const char* dll, const char* name) {
    HeldLibrary* h = held(dll);
    if (!h || !h->module) {
        HMODULE module = load_system_library(dll);
        if (!module) return nullptr;
        if (!h) {
            for (HeldLibrary& free_slot : g_held)
                if (!free_slot.name) {
                    h = &free_slot;
                    break;
                }
            if (!h) {
                FreeLibrary(module);
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            h->name = dll;
        }
        h->module = module;
    }
    return GetProcAddress(h->module, name);
}

void before_release(const char* dll, void (*step)()) {
    if (HeldLibrary* h = held(dll)) h->before_release = step;
}

void release_system_libraries() {
    for (HeldLibrary& h : g_held) {
        if (h.module) {
            if (h.before_release) h.before_release();
            FreeLibrary(h.module);
        }
        h = HeldLibrary{};
    }
}

}  // namespace ov
