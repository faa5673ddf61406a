#include "held_file.h"

#include <cstdio>
#include <cstring>

namespace ovtest {

namespace {
constexpr const char kMarker[] = " --ovtest-hold-open ";

// In the second copy, this runs before main: open the file, say so, wait to be released.
struct HolderProcess {
    HolderProcess() {
        const char* line = GetCommandLineA();
        const char* at = std::strstr(line, kMarker);
        if (!at) return;
        char ready_name[64] = {}, release_name[64] = {};
        int used = 0;
        if (std::sscanf(at + std::strlen(kMarker), "%63s %63s %n", ready_name, release_name, &used) != 2) ExitProcess(90);
        const char* path = at + std::strlen(kMarker) + used;
        HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready_name);
        HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, release_name);
        if (file == INVALID_HANDLE_VALUE || !ready || !release) ExitProcess(91);
        SetEvent(ready);
        WaitForSingleObject(release, 120000);
        CloseHandle(file);
        ExitProcess(0);
    }
};
const HolderProcess g_holder;

std::string event_name(const char* what) {
    static int counter = 0;
    return std::string("ovtest_") + what + "_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
}
}  // namespace

HeldOpen::HeldOpen(const std::string& path) {
    std::string ready_name = event_name("ready"), release_name = event_name("release");
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, ready_name.c_str());
    release_ = CreateEventA(nullptr, TRUE, FALSE, release_name.c_str());
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = std::string("\"") + self + "\"" + kMarker + ready_name + " " + release_name + " " + path;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (ready && release_ &&
        CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        HANDLE both[2] = {ready, process_};
        ok_ = WaitForMultipleObjects(2, both, FALSE, 30000) == WAIT_OBJECT_0;
    }
    if (ready) CloseHandle(ready);
}

HeldOpen::~HeldOpen() {
    if (release_) SetEvent(release_);
    if (process_) {
        WaitForSingleObject(process_, 30000);
        CloseHandle(process_);
    }
    if (release_) CloseHandle(release_);
}

}  // namespace ovtest
