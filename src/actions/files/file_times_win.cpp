// File times and icons: a file's three times as formatted text, the shell's icon of a file
// saved as an icon file, and an icon file turned into a bitmap file.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "call.h"
#include "support/bitmap_file_win.h"
#include "support/icon_file_win.h"
#include "support/unique_handle.h"
#include "sys.h"
#include "text.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace ov {

OV_NOT_BUILT(ovFileDate)

bool ovGetFileIcon(Call& c) {
    if (!file_exists(c.c_str(0))) return c.fail_invalid();
    // ExtractAssociatedIconA may write the path of the icon's file back into the buffer.
    char buffer[2049] = {};
    std::string_view path = c.arg(0);
    std::memcpy(buffer, path.data(), std::min<std::size_t>(path.size(), sizeof buffer - 1));
    WORD index = 0;
    unique_hicon icon(ExtractAssociatedIconA(reinterpret_cast<HINSTANCE>(&__ImageBase), buffer, &index));
    if (!icon) return c.fail_last_error();
    save_icon_file(c.c_str(1), icon.get());
    c.set(2, "True");
    return true;
}

bool ovIcoFileToBmp(Call& c) {
    if (!file_exists(c.c_str(0))) return c.fail_invalid();
    LoadedIcon icon = load_icon_file(c.c_str(0));

    window_dc screen(nullptr, GetDC(nullptr));
    if (!screen) throw Failure(sys::system_message(GetLastError()));
    // A bitmap in the display's own format, white where the icon is transparent.
    unique_hbitmap picture(CreateCompatibleBitmap(screen.get(), icon.width, icon.height));
    unique_hdc canvas(CreateCompatibleDC(screen.get()));
    if (!picture || !canvas) throw Failure(sys::system_message(GetLastError()));
    {
        select_object chosen(canvas.get(), picture.get());
        RECT all{0, 0, icon.width, icon.height};
        FillRect(canvas.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DrawIconEx(canvas.get(), 0, 0, icon.icon.get(), icon.width, icon.height, 0, nullptr, DI_NORMAL);
    }
    save_bitmap_file(c.c_str(1), picture.get(), display_bits_per_pixel());
    c.set(2, "True");
    return true;
}

}  // namespace ov
