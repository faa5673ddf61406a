// Power, session and display: log-off and the shutdown family, suspend and hibernate, the
// machine's power capabilities, keeping the system awake, display power.
#include <windows.h>

#include <cstring>

#include "frame/call.h"
#include "support/module_win.h"
#include "support/owners_win.h"
#include "support/system_proc_win.h"

namespace ov {

namespace {

// --- the privilege step ------------------------------------------------------------------

// Enables (or disables) a privilege in the host process's token, which the shutdown and
// suspend calls require. The answer is the thread's last error afterwards: the adjustment
// "succeeds" for a privilege the process does not hold, and only ERROR_NOT_ALL_ASSIGNED
// tells, so the code is the one thing to go by.
bool SetProcessPrivilege(const char* name, bool enable) {
    // Outside the NT family there are no tokens and nothing to enable.
    if (GetVersion() & 0x80000000u) return true;
    {
        unique_token token;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put())) {
            TOKEN_PRIVILEGES wanted{};
            if (LookupPrivilegeValueA(nullptr, name, &wanted.Privileges[0].Luid)) {
                wanted.PrivilegeCount = 1;
                wanted.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
                TOKEN_PRIVILEGES previous{};
                DWORD returned = 0;
                // Windows sets the code to 0 on success; not every implementation does, and a
                // stale code from before must not turn a success into a failure.
                SetLastError(0);
                AdjustTokenPrivileges(token.get(), FALSE, &wanted, sizeof previous, &previous, &returned);
            }
        }
    }  // the token is closed here; its owner keeps the last error
    return GetLastError() == 0;
}

bool enable_shutdown_privilege() { return SetProcessPrivilege("SeShutdownPrivilege", true); }

// --- the power profile library -------------------------------------------------------------

// powrprof.dll is loaded at the first action that needs it, not with the module, and every call
// goes through the one run-time look-up (which the tests redirect, so that no test suspends
// the machine). Null when the library or the function is missing, with its last error.
using PowerQueryFn = BOOLEAN(WINAPI*)();
using SetSuspendStateFn = BOOLEAN(WINAPI*)(BOOLEAN hibernate, BOOLEAN force, BOOLEAN no_wake_events);

PowerQueryFn power_query(const char* name) { return system_proc<PowerQueryFn>("powrprof.dll", name); }

// --- shutdown family -----------------------------------------------------------------------

// The option word selects the forced variant: the whole text, letter case exact.
UINT exit_flags(UINT plain, std::string_view option) {
    if (option == "EWX_FORCE") return plain | EWX_FORCE;
    if (option == "EWX_FORCEIFHUNG") return plain | EWX_FORCEIFHUNG;
    return plain;
}

enum Step : unsigned { kNone = 0, kCheckPowerOff = 1, kPrivilege = 2 };

bool exit_windows(Call& c, UINT plain, unsigned steps) {
    bool ok = true;
    if (steps & kCheckPowerOff) {
        PowerQueryFn allowed = power_query("IsPwrShutdownAllowed");
        ok = allowed && allowed() != 0;
    }
    if (ok && (steps & kPrivilege)) ok = enable_shutdown_privilege();
    if (ok) ok = ExitWindowsEx(exit_flags(plain, c.arg(0)), 0) != 0;
    if (!ok) return c.fail_last_error();
    c.set(1, "True");
    return true;
}

bool suspend(Call& c, BOOLEAN hibernate) {
    if (!enable_shutdown_privilege()) return c.fail_last_error();
    auto set_state = system_proc<SetSuspendStateFn>("powrprof.dll", "SetSuspendState");
    if (!set_state || !set_state(hibernate, FALSE, FALSE)) return c.fail_last_error();
    c.set(0, "True");
    return true;
}

// A machine whose system has no power profile library can do none of these.
bool can(Call& c, const char* query_name) {
    PowerQueryFn query = power_query(query_name);
    c.set_bool(0, query && query() != 0);
    return true;
}

// --- display ---------------------------------------------------------------------------------

BOOL CALLBACK find_workform(HWND window, LPARAM found) {
    char name[16] = {};
    if (GetClassNameA(window, name, sizeof name) && std::strcmp(name, "TWorkform") == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The display's power message is handled by whichever window receives it, so it must reach
// one: the active window, else the publication's main window, else a hidden one of our own.
HWND display_message_target(unique_hwnd& own) {
    if (HWND active = GetActiveWindow()) return active;
    HWND publication = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), find_workform, reinterpret_cast<LPARAM>(&publication));
    if (publication) return publication;
    own.reset(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, module_instance(), nullptr));
    return own.get();
}

bool display_power(Call& c, LPARAM level) {
    unique_hwnd own;
    HWND target = display_message_target(own);
    c.set_bool(0, target && SendMessageA(target, WM_SYSCOMMAND, SC_MONITORPOWER, level) == 0);
    return true;
}

bool execution_state(Call& c, EXECUTION_STATE state) {
    bool ok = SetThreadExecutionState(state) != 0;
    c.set_bool(0, ok);
    return ok;
}

}  // namespace

bool ovLogOff(Call& c) { return exit_windows(c, EWX_LOGOFF, kNone); }
bool ovPowerOff(Call& c) { return exit_windows(c, EWX_POWEROFF, kCheckPowerOff | kPrivilege); }
bool ovReboot(Call& c) { return exit_windows(c, EWX_REBOOT, kPrivilege); }
// A restart that brings back the applications registered for it: a reboot, never a power-off.
bool ovRestart(Call& c) { return exit_windows(c, EWX_REBOOT | EWX_RESTARTAPPS, kPrivilege); }
bool ovShutdown(Call& c) { return exit_windows(c, EWX_SHUTDOWN, kPrivilege); }

bool ovSuspend(Call& c) { return suspend(c, FALSE); }
bool ovHibernate(Call& c) { return suspend(c, TRUE); }

bool ovCanSuspend(Call& c) { return can(c, "IsPwrSuspendAllowed"); }
bool ovCanPowerOff(Call& c) { return can(c, "IsPwrShutdownAllowed"); }
bool ovCanHibernate(Call& c) { return can(c, "IsPwrHibernateAllowed"); }

bool ovDisableSleep(Call& c) { return execution_state(c, ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED); }
bool ovEnableSleep(Call& c) { return execution_state(c, ES_CONTINUOUS); }

bool ovMonitorOff(Call& c) { return display_power(c, 2); }
bool ovMonitorOn(Call& c) { return display_power(c, -1); }

}  // namespace ov
