// The one run-time look-up of system functions: those that not every Windows has (the newer
// kernel32 and shell calls, HTML Help, PSAPI) and those of the libraries that only some actions
// need (power profile, IP helper, sockets), which are loaded at their first use instead of with
// the module. Everything the module calls through a pointer it found at run time comes from
// here, so a test can redirect it in one place (by replacing GetProcAddress in the module's
// import table). No pointer is kept here: each call looks its function up again.
#pragma once

#include <windows.h>

namespace ov {

// The address of `name` in the system DLL `dll`, or null when the DLL or the function is
// missing. A DLL is loaded from the system folder at its first use and held (a reference of the
// module's own) until the module is freed, so the pointers handed out stay valid until then.
// The last error is that of the failing step when the answer is null.
FARPROC system_proc_address(const char* dll, const char* name);

template <class F>
F system_proc(const char* dll, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(system_proc_address(dll, name)));
}

// A step run just before `dll` is released at the module's free, for a library whose windows
// would otherwise outlive its code. One per DLL; a later one replaces it.
void before_release(const char* dll, void (*step)());

// Releases every DLL system_proc_address loaded, each after its step: when the module is freed.
void release_system_libraries();

}  // namespace ov
