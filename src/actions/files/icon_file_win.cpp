#include "actions/files/icon_file_win.h"

#include "support/little_endian.h"

#include <cstring>
#include <optional>
#include <string>

#include "actions/files/icon_format.h"
#include "frame/call.h"
#include "frame/failure.h"
#include "frame/string_ids.h"
#include "frame/sys.h"
#include "support/bitmap_file_win.h"

namespace ov {

namespace {
using le::put16;
using le::put32;

[[noreturn]] void throw_not_an_icon() { throw Failure(message(MsgIconNotValid)); }

int icon_depth(int bits) {
    if (bits <= 1) return 1;
    if (bits <= 4) return 4;
    if (bits <= 8) return 8;
    if (bits <= 24) return 24;
    return 32;
}

// Rows of `bitmap` as a bottom-up DIB of `bits` per pixel, appended to `out`; the colour
// table GetDIBits reports goes into `info`.
void append_bits(HDC dc, HBITMAP bitmap, int width, int rows, int bits, DibInfo& info,
                 std::vector<std::uint8_t>& out) {
    init_dib_info(info, width, rows, bits);
    std::size_t at = out.size();
    out.resize(at + dib_stride(width, bits) * static_cast<std::size_t>(rows));
    if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(rows), out.data() + at, reinterpret_cast<BITMAPINFO*>(&info),
                  DIB_RGB_COLORS) == 0)
        throw_last_error();
}
}  // namespace

std::vector<std::uint8_t> icon_file_bytes(HICON icon) {
    ICONINFO parts{};
    if (!GetIconInfo(icon, &parts)) throw_last_error();
    unique_hbitmap colour(parts.hbmColor), mask(parts.hbmMask);
    BITMAP mask_shape{};
    if (!mask || !GetObjectA(mask.get(), sizeof mask_shape, &mask_shape)) throw_last_error();

    window_dc screen(nullptr);
    if (!screen) throw_last_error();

    int width = mask_shape.bmWidth, height = mask_shape.bmHeight;
    int bits = 1;
    DibInfo info;
    std::vector<std::uint8_t> pixels;
    if (colour) {
        BITMAP colour_shape{};
        if (!GetObjectA(colour.get(), sizeof colour_shape, &colour_shape)) throw_last_error();
        width = colour_shape.bmWidth;
        height = colour_shape.bmHeight;
        bits = icon_depth(colour_shape.bmBitsPixel * colour_shape.bmPlanes);
        append_bits(screen.get(), colour.get(), width, height, bits, info, pixels);
        DibInfo mask_info;
        append_bits(screen.get(), mask.get(), width, height, 1, mask_info, pixels);
    } else {
        // A monochrome icon keeps both halves in its mask, the AND rows above the XOR rows;
        // bottom-up, that is the XOR bitmap followed by the AND mask, as the file wants it.
        height = mask_shape.bmHeight / 2;
        append_bits(screen.get(), mask.get(), width, height * 2, 1, info, pixels);
        info.colours[0] = RGBQUAD{0, 0, 0, 0};
        info.colours[1] = RGBQUAD{255, 255, 255, 0};
    }

    const std::size_t colours = bits <= 8 ? (std::size_t{1} << bits) : 0;
    info.header.biHeight = height * 2;  // colour rows and mask rows together
    info.header.biCompression = BI_RGB;
    info.header.biSizeImage = static_cast<DWORD>(pixels.size());
    info.header.biClrUsed = 0;
    info.header.biClrImportant = 0;
    info.header.biXPelsPerMeter = info.header.biYPelsPerMeter = 0;

    const std::size_t image_at = 6 + 16;
    const std::size_t image_size = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD) + pixels.size();
    std::vector<std::uint8_t> out(image_at + image_size);
    put16(out, 0, 0);  // reserved
    put16(out, 2, 1);  // an icon, not a cursor
    put16(out, 4, 1);  // one image
    out[6] = static_cast<std::uint8_t>(width >= 256 ? 0 : width);
    out[7] = static_cast<std::uint8_t>(height >= 256 ? 0 : height);
    out[8] = static_cast<std::uint8_t>(bits < 8 ? (1 << bits) : 0);
    out[9] = 0;
    put16(out, 10, 1);
    put16(out, 12, static_cast<std::uint16_t>(bits));
    put32(out, 14, static_cast<std::uint32_t>(image_size));
    put32(out, 18, static_cast<std::uint32_t>(image_at));
    std::uint8_t* p = out.data() + image_at;
    std::memcpy(p, &info.header, sizeof info.header);
    p += sizeof info.header;
    std::memcpy(p, info.colours, colours * sizeof(RGBQUAD));
    p += colours * sizeof(RGBQUAD);
    std::memcpy(p, pixels.data(), pixels.size());
    return out;
}

void save_icon_file(const char* path, HICON icon) {
    const std::vector<std::uint8_t> bytes = icon_file_bytes(icon);
    if (!sys::write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        throw_file_failure(MsgCannotCreateFile, path);
}

LoadedIcon icon_from_file_bytes(const std::vector<std::uint8_t>& in) {
    auto entries = icon::read_directory(in.data(), in.size());
    if (!entries) throw_not_an_icon();
    // Windows itself chooses the image it would show for a large icon on this display.
    std::vector<std::uint8_t> group = icon::group_directory(*entries);
    int chosen = LookupIconIdFromDirectoryEx(group.data(), TRUE, 0, 0, LR_DEFAULTCOLOR | LR_DEFAULTSIZE);
    const icon::Entry& entry =
        (chosen >= 1 && static_cast<std::size_t>(chosen) <= entries->size()) ? (*entries)[chosen - 1] : entries->front();
    if (!icon::image_fits(in.data(), in.size(), entry)) throw_not_an_icon();
    const std::size_t offset = entry.offset, size = entry.size;

    LoadedIcon out;
    // CreateIconFromResourceEx reads the image in place: the checks above keep it within
    // the file's bytes.
    out.icon.reset(CreateIconFromResourceEx(const_cast<std::uint8_t*>(in.data() + offset), static_cast<DWORD>(size),
                                            TRUE, 0x00030000, 0, 0, LR_DEFAULTCOLOR));
    if (!out.icon) throw_not_an_icon();
    ICONINFO parts{};
    if (!GetIconInfo(out.icon.get(), &parts)) throw_not_an_icon();
    unique_hbitmap colour(parts.hbmColor), mask(parts.hbmMask);
    BITMAP shape{};
    if (colour && GetObjectA(colour.get(), sizeof shape, &shape)) {
        out.width = shape.bmWidth;
        out.height = shape.bmHeight;
    } else if (mask && GetObjectA(mask.get(), sizeof shape, &shape)) {
        out.width = shape.bmWidth;
        out.height = shape.bmHeight / 2;
    } else {
        throw_not_an_icon();
    }
    return out;
}

LoadedIcon load_icon_file(const char* path) {
    const std::optional<std::string> bytes = sys::read_file(path);
    if (!bytes) throw_file_failure(MsgCannotOpenFile, path);
    return icon_from_file_bytes(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
}

}  // namespace ov
