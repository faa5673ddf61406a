// BMP files read back as a viewer would: the headers' fields and the pixels, so that a test
// can hold a written picture against what was on the screen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ovtest {

struct BmpFile {
    bool ok = false;        // a whole, uncompressed 24- or 32-bit file that parses
    std::string problem;    // why not, when !ok
    std::uint32_t file_size = 0, pixel_offset = 0, header_size = 0, compression = 0;
    std::int32_t width = 0, height = 0;  // height as stored: positive for bottom-up rows
    std::uint16_t planes = 0, bits = 0;
    std::vector<std::uint32_t> pixels;   // 0xRRGGBB, top row first
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

BmpFile read_bmp(const std::string& path);

// Little-endian fields of a file's bytes.
std::uint16_t u16(const std::string& b, std::size_t at);
std::uint32_t u32(const std::string& b, std::size_t at);

// The header of a 32-bit, uncompressed, top-down device-independent bitmap.
BITMAPINFO top_down_32(int width, int height);

// A bitmap's pixels as 32-bit 0x??RRGGBB (the top byte as the bitmap holds it), top row
// first. The bitmap must not be selected into a device context.
std::vector<std::uint32_t> bitmap_bits(HBITMAP bitmap, int width, int height);

// The screen's pixels of a rectangle (GetDC(NULL) and one block copy), 0xRRGGBB, top row first.
std::vector<std::uint32_t> screen_pixels(const RECT& r);

// Bits per pixel of the display as the test sees it.
int display_bits();

// 0xRRGGBB of a COLORREF.
inline std::uint32_t rgb_of(COLORREF c) {
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

}  // namespace ovtest
