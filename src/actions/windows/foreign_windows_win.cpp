// Any top-level window of the desktop, given by its handle as a number: its caption, position,
// size and title-bar buttons. A handle typed by the author is passed only to calls that check
// it themselves (GetWindowLongA, GetWindowRect, MoveWindow, ...), never dereferenced here.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "frame/call.h"
#include "frame/text.h"

namespace ov {

namespace {

constexpr LONG kCaptionBits = 0x00C00000;  // WS_BORDER + WS_DLGFRAME
constexpr LONG kMinimizeBox = 0x00020000;
constexpr LONG kMaximizeBox = 0x00010000;
// SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER: the new
// frame is drawn and the window comes to the top of the z-order without being activated.
constexpr UINT kFrameRefresh = 0x0233;

std::optional<HWND> read_window(const Call& c, int i) {
    auto value = read_int(c.arg(i));
    if (!value) return std::nullopt;
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(*value));
}

bool change_caption(Call& c, bool show) {
    auto window = read_window(c, 0);
    if (!window) return c.fail_invalid();
    LONG style = GetWindowLongA(*window, GWL_STYLE);
    style = show ? (style | kCaptionBits) : (style & ~kCaptionBits);
    // SetWindowLongA answers the previous style, which may itself be 0: only the last error,
    // cleared before the call, tells a failure from that.
    SetLastError(0);
    if (SetWindowLongA(*window, GWL_STYLE, style) == 0) {
        if (DWORD code = GetLastError()) return c.fail_system(code);
    }
    SetWindowPos(*window, HWND_TOP, 0, 0, 0, 0, kFrameRefresh);
    c.set(1, "True");
    return true;
}

// Moves or resizes: the other pair of the rectangle stays as it is.
bool place_window(Call& c, bool resize) {
    auto window = read_window(c, 0);
    if (!window) return c.fail_invalid();
    auto a = read_int(c.arg(1));
    if (!a) return c.fail_invalid();
    auto b = read_int(c.arg(2));
    if (!b) return c.fail_invalid();
    RECT r{};
    if (!GetWindowRect(*window, &r)) return c.fail_last_error();
    const bool moved = resize ? MoveWindow(*window, r.left, r.top, *a, *b, TRUE)
                              : MoveWindow(*window, *a, *b, r.right - r.left, r.bottom - r.top, TRUE);
    if (!moved) return c.fail_last_error();
    c.set(3, "True");
    return true;
}

bool read_rectangle(Call& c, bool size) {
    auto window = read_window(c, 0);
    if (!window) return c.fail_invalid();
    RECT r{};
    if (!GetWindowRect(*window, &r)) return c.fail_last_error();
    c.set_int(1, size ? static_cast<std::int64_t>(r.right) - r.left : r.left);
    c.set_int(2, size ? static_cast<std::int64_t>(r.bottom) - r.top : r.top);
    c.set(3, "True");
    return true;
}

}  // namespace

bool ovHideAppCaption(Call& c) { return change_caption(c, false); }
bool ovShowAppCaption(Call& c) { return change_caption(c, true); }
bool ovGetWindowPos(Call& c) { return read_rectangle(c, false); }
bool ovSetWindowPos(Call& c) { return place_window(c, false); }
bool ovGetWindowSize(Call& c) { return read_rectangle(c, true); }
bool ovSetWindowSize(Call& c) { return place_window(c, true); }

bool ovWindowButtons(Call& c) {
    auto window = read_window(c, 0);
    if (!window) return c.fail_invalid();
    // The outcome is judged by the last error after all the calls, so a code left by an
    // earlier call on the host's thread must not count against this one.
    SetLastError(0);
    LONG style = GetWindowLongA(*window, GWL_STYLE);
    style = read_bool(c.arg(1)) ? (style | kMinimizeBox) : (style & ~kMinimizeBox);
    style = read_bool(c.arg(2)) ? (style | kMaximizeBox) : (style & ~kMaximizeBox);
    SetWindowLongA(*window, GWL_STYLE, style);
    EnableMenuItem(GetSystemMenu(*window, FALSE), SC_CLOSE, MF_BYCOMMAND | (read_bool(c.arg(3)) ? MF_ENABLED : MF_GRAYED));
    if (DWORD code = GetLastError()) return c.fail_system(code);
    c.set(4, "True");
    return true;
}

}  // namespace ov
