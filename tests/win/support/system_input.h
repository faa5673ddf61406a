// The user's hand as system input: mouse moves, buttons and keys sent through SendInput, each
// followed by a short pause so that the receiving window has handled it before the next.
#pragma once

#include <windows.h>

namespace ovtest::input {

inline void send(INPUT in) {
    SendInput(1, &in, sizeof in);
    Sleep(40);
}

// Moves the cursor to (x, y) in screen pixels (rounded up into the absolute 0..65535 range,
// so the system's rounding down lands on the pixel asked for), and waits up to two seconds
// for the cursor to be there, so that a button or key sent next is seen at that point.
// False when it never got there.
inline bool mouse_to(int x, int y) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = (x * 65536 + w - 1) / w;
    in.mi.dy = (y * 65536 + h - 1) / h;
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    send(in);
    for (int waited = 0;; waited += 10) {
        POINT p{};
        if (GetCursorPos(&p) && p.x == x && p.y == y) return true;
        if (waited >= 2000) return false;
        Sleep(10);
    }
}

// MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP...
inline void mouse_button(DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    send(in);
}

inline void key(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    send(in);
}

// Down and up.
inline void press(WORD vk) {
    key(vk, false);
    key(vk, true);
}

// Left button down at (x1, y1), through a point off the straight line (so that a move is seen
// even where the two ends share a row), up at (x2, y2). False when the cursor missed a point.
inline bool drag(int x1, int y1, int x2, int y2) {
    bool landed = mouse_to(x1, y1);
    mouse_button(MOUSEEVENTF_LEFTDOWN);
    landed = mouse_to((x1 + x2) / 2, (y1 + y2) / 2 + 1) && landed;
    landed = mouse_to(x2, y2) && landed;
    mouse_button(MOUSEEVENTF_LEFTUP);
    return landed;
}

}  // namespace ovtest::input
