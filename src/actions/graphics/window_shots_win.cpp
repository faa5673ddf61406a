// Pictures of the active window, of a window by its handle and of the whole screen, saved as
// BMP files.
#include <windows.h>

#include <cstdint>

#include "actions/graphics/shots_win.h"
#include "frame/call.h"
#include "frame/text.h"

namespace ov {

namespace {
// A picture that cannot be taken or a file that cannot be written is the action's reported
// failure, with its reason.
bool shot(Call& c, HWND window, int result) {
    return c.guarded([&] {
        if (!CaptureWindowToFile(window, c.c_str(0))) return c.fail_last_error(result);
        c.set(result, "True");
        return true;
    }, {}, result);
}
}  // namespace

bool ovActiveShot(Call& c) { return shot(c, GetForegroundWindow(), 1); }

bool ovHandleShot(Call& c) {
    auto handle = read_int(c.arg(1));
    if (!handle) return c.fail_invalid(2);
    return shot(c, reinterpret_cast<HWND>(static_cast<std::intptr_t>(*handle)), 2);
}

bool ovScreenShot(Call& c) { return shot(c, GetDesktopWindow(), 1); }

}  // namespace ov
