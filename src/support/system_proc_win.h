// The one run-time look-up of system functions that not every Windows has (powrprof's and
// the newer kernel32 calls, HTML Help, PSAPI). Everything the module calls through a pointer
// it found at run time comes from here, so a test can redirect it in one place (by replacing
// GetProcAddress in the module's import table).
#pragma once

#include <windows.h>

namespace ov {

// The address of `name` in the system DLL `dll`, or null when the DLL or the function is
// missing. A DLL that was not loaded yet is loaded once and kept for the module's lifetime.
// The last error is that of the failing step when the answer is null.
FARPROC system_proc_address(const char* dll, const char* name);

template <class F>
F system_proc(const char* dll, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(system_proc_address(dll, name)));
}

}  // namespace ov
