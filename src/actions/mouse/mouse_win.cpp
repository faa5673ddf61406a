// The mouse cursor: its visibility, its position, and clicks injected where it stands.
#include <windows.h>

#include <cstdint>
#include <string_view>

#include "frame/call.h"
#include "frame/text.h"

namespace ov {

// ShowCursor counts per thread: each hide needs its own show.
bool ovHideCursor(Call&) {
    ShowCursor(FALSE);
    return true;
}

bool ovShowCursor(Call&) {
    ShowCursor(static_cast<BOOL>(-1));
    return true;
}

bool ovClickMouse(Call& c) {
    auto count = read_int(c.arg(0));
    const std::string_view button = c.arg(1);
    DWORD press = 0, release = 0;
    if (button == "mbLeft") {
        press = MOUSEEVENTF_LEFTDOWN;
        release = MOUSEEVENTF_LEFTUP;
    } else if (button == "mbRight") {
        press = MOUSEEVENTF_RIGHTDOWN;
        release = MOUSEEVENTF_RIGHTUP;
    } else if (button == "mbMiddle") {
        press = MOUSEEVENTF_MIDDLEDOWN;
        release = MOUSEEVENTF_MIDDLEUP;
    }
    if (!count || press == 0) return c.fail_invalid();
    // The first two clicks come at once (a double click); every click from the second on is
    // followed by one double-click interval, so the later ones stay single clicks.
    for (std::int64_t k = 1; k <= *count; ++k) {  // wide: a count of INT32_MAX ends
        mouse_event(press, 0, 0, 0, 0);
        mouse_event(release, 0, 0, 0, 0);
        if (k >= 2) Sleep(GetDoubleClickTime());
    }
    c.set(2, "True");
    return true;
}

bool ovGetMousePos(Call& c) {
    POINT p{};
    GetCursorPos(&p);
    c.set_int(0, p.x);
    c.set_int(1, p.y);
    return true;
}

bool ovSetMousePos(Call& c) {
    auto x = read_int(c.arg(0));
    if (!x) return c.fail_invalid();
    auto y = read_int(c.arg(1));
    if (!y) return c.fail_invalid();
    SetCursorPos(*x, *y);
    c.set(2, "True");
    return true;
}

}  // namespace ov
