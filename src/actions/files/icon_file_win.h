// Windows icon files (.ico): the directory of images, each image a device-independent
// bitmap (colour rows, then the 1-bit transparency mask) or a PNG stream.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "support/owners_win.h"

namespace ov {

// The file image of one icon: a directory of one entry and the icon's colour and mask bits
// at the colour bitmap's own depth (a monochrome icon as 1 bit per pixel). Throws
// ov::Failure with the system's message when the icon's bitmaps cannot be read.
std::vector<std::uint8_t> icon_file_bytes(HICON icon);

// Writes that image to `path`, creating or replacing the file. Throws ov::Failure
// "Cannot create file "<full path>". <system message>" when the file cannot be created.
void save_icon_file(const char* path, HICON icon);

struct LoadedIcon {
    unique_hicon icon;
    int width = 0, height = 0;
};

// The image of an icon file that Windows picks for the large icon size and the display's
// colours, as an icon. Throws ov::Failure "Icon image is not valid" for bytes that are no
// icon file.
LoadedIcon icon_from_file_bytes(const std::vector<std::uint8_t>& bytes);
// The same for a file; a file that cannot be read throws the cannot-open message.
LoadedIcon load_icon_file(const char* path);

}  // namespace ov
