// Hiding and showing the publication's window and its taskbar button. The host's main form
// has the class TWorkform, its application window (which owns the taskbar button) the class
// TApplication; both carry the publication's title.
#include <windows.h>

#include <string>

#include "frame/call.h"
#include "frame/host.h"

namespace ov {

namespace {

// The window of this process with that class and title. Another program's window (another
// publication with the same title, say) is never the publication's: the search goes on past
// it to the next window of that class and title.
HWND own_window(const char* cls, const std::string& title) {
    const DWORD me = GetCurrentProcessId();
    for (HWND w = FindWindowA(cls, title.c_str()); w; w = FindWindowExA(nullptr, w, cls, title.c_str())) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process == me) return w;
    }
    return nullptr;
}

// Not found, the window is null and ShowWindow does nothing.
void show(const char* cls, const std::string& title, int command) { ShowWindow(own_window(cls, title), command); }

constexpr const char* kMainForm = "TWorkform";
constexpr const char* kApplication = "TApplication";

}  // namespace

bool ovHidePublication(Call&) {
    const std::string title = host::get_variable("PubTitle");
    show(kMainForm, title, SW_HIDE);
    show(kApplication, title, SW_HIDE);
    return true;
}

bool ovShowPublication(Call&) {
    const std::string title = host::get_variable("PubTitle");
    show(kMainForm, title, SW_RESTORE);
    show(kApplication, title, SW_RESTORE);
    return true;
}

bool ovHideFromTaskbar(Call&) {
    show(kApplication, host::get_variable("PubTitle"), SW_HIDE);
    return true;
}

bool ovShowOnTaskbar(Call&) {
    show(kApplication, host::get_variable("PubTitle"), SW_RESTORE);
    return true;
}

}  // namespace ov
