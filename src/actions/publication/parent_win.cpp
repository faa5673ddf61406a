// The program that started the publication: the parent recorded for this process, and
// whether it is still that program (created before this process, not a later process that
// was given the same number).
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "frame/call.h"
#include "support/owners_win.h"
#include "support/system_proc_win.h"

namespace ov {

namespace {

std::string image_path(HANDLE process) {
    char buffer[1024];
    using QueryFullProcessImageNameFn = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
    if (auto query = system_proc<QueryFullProcessImageNameFn>("kernel32.dll", "QueryFullProcessImageNameA")) {
        DWORD size = sizeof buffer;
        if (query(process, 0, buffer, &size) && size < sizeof buffer) return std::string(buffer, size);
        return std::string();
    }
    // Before Vista: PSAPI's name of the process's main module.
    using GetModuleFileNameExFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);
    if (auto name = system_proc<GetModuleFileNameExFn>("psapi.dll", "GetModuleFileNameExA")) {
        DWORD n = name(process, nullptr, buffer, sizeof buffer);
        if (n > 0 && n < sizeof buffer) return std::string(buffer, n);
    }
    return std::string();
}

}  // namespace

// Parameters: parent-confirmed variable, path variable, success variable.
bool ovPublicationParent(Call& call) {
    unique_snapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return call.fail_last_error(2);

    const DWORD me = GetCurrentProcessId();
    DWORD parent_id = 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == me) {
            parent_id = entry.th32ParentProcessID;
            break;
        }
    }

    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);

    bool confirmed = false;
    std::string path;
    unique_handle parent(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, parent_id));
    // A parent that has ended is gone even while a handle somewhere keeps its process object,
    // and with it its times and path, alive.
    DWORD exit_code = 0;
    if (parent && GetExitCodeProcess(parent.get(), &exit_code) && exit_code != STILL_ACTIVE) parent.reset();
    if (parent) {
        FILETIME parent_created{};
        if (GetProcessTimes(parent.get(), &parent_created, &exited, &kernel, &user)) {
            confirmed = CompareFileTime(&parent_created, &created) < 0;
            path = image_path(parent.get());
        }
    }
    parent.reset();
    snapshot.reset();
    call.set_bool(0, confirmed);
    call.set(1, path);
    call.set(2, "True");
    return true;
}

}  // namespace ov
