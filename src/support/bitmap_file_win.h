// Windows bitmap files (.bmp): a file header, an info header, the colour table of palette
// formats, then the uncompressed pixel rows from the bottom up. Used by every action that
// saves a picture (screen and window shots, icons turned into bitmaps).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace ov {

// A DIB's info header with room for the largest colour table, as GetDIBits fills it.
struct DibInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

// Bytes of one pixel row of a DIB: rows are padded to whole 32-bit words.
std::size_t dib_stride(int width, int bits);

// `info` zeroed, then set up for an uncompressed bottom-up DIB of width × height pixels at
// `bits` per pixel.
void init_dib_info(DibInfo& info, int width, int height, int bits);

// Bits per pixel of the display: BITSPIXEL × PLANES of the screen's device context.
int display_bits_per_pixel();

// A file's bytes in one block, filled by whoever makes it without being cleared first.
struct FileImage {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    std::string_view view() const { return std::string_view(reinterpret_cast<const char*>(bytes.get()), size); }
};

// The complete file image of the bitmap, its pixels converted to `bits_per_pixel` (1, 4, 8,
// 16, 24 or 32; another depth is written as 32). The bitmap must not be selected into a
// device context. Throws ov::Failure with the system's message when the pixels cannot be read.
// `display` is a device context of the display to read the pixels through (one the caller
// holds already saves taking the screen's); null takes the screen's for the call.
FileImage bitmap_file_bytes(HBITMAP bitmap, int bits_per_pixel, HDC display = nullptr);

// Saves `rows` (height rows of width pixels at `bits` per pixel, 16, 24 or 32, bottom row
// first, each padded to whole 32-bit words: a DIB section's bits) as a BMP file at `path`,
// created or replaced whole or not at all, as save_bitmap_file does.
void save_rows_file(const char* path, int width, int height, int bits, const void* rows);

// Writes that image to `path`, creating or replacing the file whole or not at all: an earlier
// file of that name stays as it was until the new one, written beside it, takes its place.
// Throws ov::Failure "Cannot create file "<full path>". <system message>" when the file cannot
// be created or put in place, or with the system's message when writing fails. `display` as
// for bitmap_file_bytes.
void save_bitmap_file(const char* path, HBITMAP bitmap, int bits_per_pixel, HDC display = nullptr);

}  // namespace ov
