// What the module's load takes from the host's process, and what its free gives back.
//
// A host loads and frees plug-ins as often as it likes (a plug-in manager, a publication that
// inspects other plug-ins thousands of times), so a load and a free must leave nothing behind:
// no handle, no thread-local slot, no memory. The statically linked runtime would otherwise
// keep three things per load:
// - its thread layer: with threads active, the unwinder's lock around the exception tables it
//   registers at load, the emergency exception pool's lock, the lock of function-local statics
//   and the thread-local storage of the exception state each take a semaphore or a
//   thread-local slot that nothing gives back when the module is freed. The module has no
//   thread of its own and the host calls it on one thread, one call at a time, so the runtime
//   is told to run single-threaded: it then takes no lock and no slot at all;
// - the emergency exception pool (about 19 KB), given back at the free;
// - the exception state of the calling thread (12 bytes, made at the first exception), given
//   back at the free as the runtime gives back a thread's variables when the thread ends.
// The system libraries that some actions load at their first use are released at the free too.
#include <windows.h>

#include <cxxabi.h>
#include <cstdlib>

#include "support/system_proc_win.h"

namespace __gnu_cxx {
// The C++ runtime's own release of its emergency exception pool.
void __freeres() noexcept;
}  // namespace __gnu_cxx

extern "C" {

// Read by the runtime's thread layer (the win32-threads flavour) as "threads are in use";
// zero makes every lock, once-flag and thread-local key of the runtime the single-thread kind.
int _CRT_MT = 0;

// The module has no thread-local callbacks: without this the start-up code links the C
// runtime's own, which set the flag above back to "threads in use" before any constructor.
extern const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback = nullptr;

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID process_ends) {
    // At the process's end the system takes everything back itself, and other modules may be
    // gone already: nothing is released then.
    if (reason != DLL_PROCESS_DETACH || process_ends) return TRUE;
    ov::release_system_libraries();
    __gnu_cxx::__freeres();
    // The runtime's emulated thread-local variables each stand in a block of their own whose
    // address is kept just before the variable; that block is what the runtime frees at a
    // thread's end, and what the single-thread runtime would never free.
    void* state = abi::__cxa_get_globals();
    std::free(static_cast<void**>(state)[-1]);
    return TRUE;
}

}  // extern "C"
