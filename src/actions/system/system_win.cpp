// System information, the shell's About box, processes and the desktop: the About box with
// the author's texts, error codes as the system's text, the memory status, terminating the
// processes of an executable name, a refresh of the desktop.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstring>
#include <string>

#include "actions/system/shell_texts.h"
#include "frame/call.h"
#include "frame/sys.h"
#include "frame/text.h"
#include "support/modal_scope.h"
#include "support/module_win.h"
#include "support/owners_win.h"

namespace ov {

namespace {

// Ends the process `id`; false with the system's code set when it cannot be.
bool terminate_process(DWORD id) {
    unique_handle process(OpenProcess(PROCESS_TERMINATE, FALSE, id));
    if (!process) return false;
    return TerminateProcess(process.get(), 0) != 0;
}

}  // namespace

bool ovShellAbout(Call& c) {
    // The host's own icon; ExtractAssociatedIconA may write the icon file's path back into
    // the buffer.
    char host_path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, host_path, MAX_PATH);
    WORD index = 0;
    unique_hicon icon(ExtractAssociatedIconA(module_instance(), host_path, &index));

    const std::string app = std::string(c.arg(0)) + "#" + std::string(c.arg(1));
    BOOL shown = FALSE;
    {
        modal_scope modal;
        shown = ShellAboutA(modal.owner(), app.c_str(), c.c_str(2), icon.get());
    }  // the host's windows are enabled again and its window active, the last error kept
    if (!shown) return c.fail_last_error();
    c.set(3, "True");
    return true;
}

bool ovErrorMessage(Call& c) {
    std::optional<std::int32_t> code = read_int(c.arg(0));
    if (!code) return c.fail_invalid();
    c.set(1, sys::system_message(static_cast<std::uint32_t>(*code)));
    return true;
}

bool ovMemoryStatus(Call& c) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return c.fail_last_error();
    const DWORDLONG values[] = {status.dwMemoryLoad,   status.ullTotalPhys,     status.ullAvailPhys,
                                status.ullTotalPageFile, status.ullAvailPageFile, status.ullTotalVirtual,
                                status.ullAvailVirtual};
    for (int i = 0; i < 7; ++i) c.set_indexed(0, i, decimal(static_cast<std::int64_t>(values[i])));
    return true;
}

bool ovKillProgram(Call& c) {
    const std::string_view name = c.arg(0);
    const DWORD self = GetCurrentProcessId();
    bool outcome = false;
    bool self_matches = false;
    DWORD failure = 0;  // the code of the last termination that failed
    {
        unique_snapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
            std::string_view exe(entry.szExeFile, strnlen(entry.szExeFile, sizeof entry.szExeFile));
            if (!exe_name_matches(exe, name)) continue;
            // The host's own process goes last: once it ends, nothing else would be ended.
            if (entry.th32ProcessID == self) {
                self_matches = true;
                continue;
            }
            outcome = terminate_process(entry.th32ProcessID);
            failure = outcome ? 0 : GetLastError();
        }
        // Nothing matched: the reason is the code that ended the walk.
        if (!outcome && failure == 0) failure = GetLastError();
    }
    if (self_matches) {
        outcome = terminate_process(self);  // returns only when it failed
        failure = GetLastError();
    }
    if (!outcome) return c.fail_system(failure);
    c.set(1, "True");
    return true;
}

bool ovRefreshDesktop(Call& c) {
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    Sleep(10);
    if (HWND desktop = FindWindowA("Progman", nullptr)) {
        PostMessageA(desktop, WM_KEYDOWN, VK_F5, 0);
        PostMessageA(desktop, WM_KEYUP, VK_F5, 0);
    }
    return true;
}

}  // namespace ov
