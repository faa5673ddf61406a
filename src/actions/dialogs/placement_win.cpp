#include "actions/dialogs/placement_win.h"

#include "actions/dialogs/dialog_options.h"

namespace ov::dialogs {

namespace {
BOOL CALLBACK take_first(HMONITOR monitor, HDC, LPRECT, LPARAM into) {
    *reinterpret_cast<HMONITOR*>(into) = monitor;
    return FALSE;
}
}  // namespace

void place_on_first_monitor(HWND dialog) {
    HMONITOR first = nullptr;
    EnumDisplayMonitors(nullptr, nullptr, take_first, reinterpret_cast<LPARAM>(&first));
    if (!first) first = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    RECT window{};
    if (!GetMonitorInfoA(first, &info) || !GetWindowRect(dialog, &window)) return;
    const RECT& m = info.rcMonitor;
    Point at = dialog_origin(m.left, m.top, m.right - m.left, m.bottom - m.top, window.right - window.left,
                             window.bottom - window.top);
    SetWindowPos(dialog, nullptr, at.x, at.y, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace ov::dialogs
