#include "system_proc_win.h"

#include <string>

namespace ov {

FARPROC system_proc_address(const char* dll, const char* name) {
    HMODULE module = GetModuleHandleA(dll);
    if (!module) {
        // Only the system folder's copy: a same-named DLL beside the publication or in the
        // current directory is never loaded into the host. Loaded on first use and kept, so
        // the pointers handed out stay valid until the module is unloaded.
        char folder[MAX_PATH];
        UINT n = GetSystemDirectoryA(folder, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return nullptr;
        std::string path = std::string(folder, n) + "\\" + dll;
        module = LoadLibraryA(path.c_str());
    }
    if (!module) return nullptr;
    return GetProcAddress(module, name);
}

}  // namespace ov
