#include "support/bitmap_file_win.h"

#include "support/little_endian.h"

#include <cstring>

#include "frame/call.h"
#include "frame/failure.h"
#include "frame/string_ids.h"
#include "frame/sys.h"
#include "support/owners_win.h"

namespace ov {

namespace {
using le::put16;
using le::put32;

int supported_depth(int bits) {
    switch (bits) {
        case 1: case 4: case 8: case 16: case 24: case 32: return bits;
        default: return 32;
    }
}

// The file header, the info header and `colours` entries of the colour table at `out`, for
// `image` bytes of pixel rows after them. GetDIBits may have rewritten some of the info
// header's fields; the file states them plainly.
void put_headers(std::uint8_t* out, DibInfo info, std::size_t image, std::size_t colours) {
    info.header.biCompression = BI_RGB;
    info.header.biSizeImage = static_cast<DWORD>(image);
    info.header.biClrUsed = 0;
    info.header.biClrImportant = 0;
    const std::size_t offset = 14 + sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, static_cast<std::uint32_t>(offset + image));
    put16(out + 6, 0);
    put16(out + 8, 0);
    put32(out + 10, static_cast<std::uint32_t>(offset));
    std::memcpy(out + 14, &info.header, sizeof info.header);
    std::memcpy(out + 14 + sizeof info.header, info.colours, colours * sizeof(RGBQUAD));
}

}  // namespace

std::size_t dib_stride(int width, int bits) {
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
}

void init_dib_info(DibInfo& info, int width, int height, int bits) {
    std::memset(&info, 0, sizeof info);
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bits);
    info.header.biCompression = BI_RGB;
}

int display_bits_per_pixel() {
    window_dc screen(nullptr);
    if (!screen) return 32;
    return GetDeviceCaps(screen.get(), BITSPIXEL) * GetDeviceCaps(screen.get(), PLANES);
}

FileImage bitmap_file_bytes(HBITMAP bitmap, int bits_per_pixel, HDC display) {
    BITMAP shape{};
    if (!GetObjectA(bitmap, sizeof shape, &shape)) throw_last_error();
    const int bits = supported_depth(bits_per_pixel);
    const int width = shape.bmWidth, height = shape.bmHeight;
    const std::size_t stride = dib_stride(width, bits);
    const std::size_t image = stride * static_cast<std::size_t>(height);
    const std::size_t colours = bits <= 8 ? (std::size_t{1} << bits) : 0;
    const std::size_t offset = 14 + sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);

    DibInfo info;
    init_dib_info(info, width, height, bits);

    // The pixels are written into the block once, by GetDIBits; the headers in front of them
    // below. A bitmap without rows has only the headers.
    FileImage file;
    file.size = offset + image;
    file.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(file.size);
    std::uint8_t* out = file.bytes.get();
    if (height > 0) {
        window_dc screen(nullptr, display ? nullptr : GetDC(nullptr));
        if (!display && !screen) throw_last_error();
        if (GetDIBits(display ? display : screen.get(), bitmap, 0, static_cast<UINT>(height), out + offset,
                      reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == 0)
            throw_last_error();
    }
    put_headers(out, info, image, colours);
    return file;
}

void save_rows_file(const char* path, int width, int height, int bits, const void* rows) {
    DibInfo info;
    init_dib_info(info, width, height, bits);
    const std::size_t image = dib_stride(width, bits) * static_cast<std::size_t>(height);
    std::uint8_t headers[14 + sizeof(BITMAPINFOHEADER)];
    put_headers(headers, info, image, 0);
    // The headers, then the rows where they lie: two writes, no copy of the picture.
    sys::ReplacementFile file;
    if (!file.open(path)) throw_file_failure(MsgCannotCreateFile, path);
    file.write(reinterpret_cast<const char*>(headers), sizeof headers);
    file.write(static_cast<const char*>(rows), image);
    if (!file.commit()) throw_file_failure(MsgCannotCreateFile, path);
}

void save_bitmap_file(const char* path, HBITMAP bitmap, int bits_per_pixel, HDC display) {
    if (!sys::write_file(path, bitmap_file_bytes(bitmap, bits_per_pixel, display).view()))
        throw_file_failure(MsgCannotCreateFile, path);
}

}  // namespace ov
