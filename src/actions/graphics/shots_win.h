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

// Saves the bitmap (not selected into any device context) as a BMP file at `bits_per_pixel`,
// replacing a file at `path`. A failed write leaves no partial file under that name, and an
// earlier file of that name as it was: the new one is written beside it under a temporary
// name first and only then takes its place. Throws ov::Failure "Cannot create file ..." when the
// file cannot be created or put in place, or with the system's message when writing fails.
// `display` as for bitmap_file_bytes.
void save_picture_file(const char* path, HBITMAP bitmap, int bits_per_pixel, HDC display = nullptr);

}  // namespace ov
