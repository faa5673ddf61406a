#include "support/modal_scope.h"

#include "support/owners_win.h"

namespace ov {

namespace {
BOOL CALLBACK collect_enabled(HWND window, LPARAM into) {
    if (IsWindowVisible(window) && IsWindowEnabled(window))
        reinterpret_cast<std::vector<HWND>*>(into)->push_back(window);
    return TRUE;
}
}  // namespace

modal_scope::modal_scope() : owner_(GetActiveWindow()) {
    preserve_last_error keep;
    EnumThreadWindows(GetCurrentThreadId(), collect_enabled, reinterpret_cast<LPARAM>(&disabled_));
    for (HWND window : disabled_) EnableWindow(window, FALSE);
}

void modal_scope::end() {
    if (ended_) return;
    ended_ = true;
    preserve_last_error keep;
    // A handle may have been destroyed meanwhile (or reused by another window of the thread):
    // only windows still alive and of this thread are touched.
    const DWORD thread = GetCurrentThreadId();
    for (HWND window : disabled_)
        if (IsWindow(window) && GetWindowThreadProcessId(window, nullptr) == thread) EnableWindow(window, TRUE);
    if (owner_ && IsWindow(owner_) && GetWindowThreadProcessId(owner_, nullptr) == thread) SetActiveWindow(owner_);
}

}  // namespace ov
