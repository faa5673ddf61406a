// Pictures of windows and of the screen, and their BMP files.
#pragma once

#include <windows.h>

namespace ov {

// The whole window rectangle (frame, title bar and menu included) copied from the window's
// device context in one block, and saved to `path` as a BMP file at the display's colour
// depth. False when the window gives no device context or no rectangle: the thread's last
// error then says why. Throws ov::Failure when the picture cannot be made or the file
// cannot be written.
bool CaptureWindowToFile(HWND window, const char* path);

}  // namespace ov
