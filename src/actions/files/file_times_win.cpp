// File times and icons: a file's three times as formatted text, the shell's icon of a file
// saved as an icon file, and an icon file turned into a bitmap file.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "actions/files/icon_file_win.h"
#include "frame/call.h"
#include "frame/failure.h"
#include "frame/paths.h"
#include "support/bitmap_file_win.h"
#include "support/datetime.h"
#include "support/module_win.h"
#include "support/owners_win.h"

namespace ov {

namespace {
// A file time as a local date and time value; midnight of 30 December 1899 (the zero of a
// date and time value) when it does not convert into the years 1 to 9999.
DateTime local_date_time(const FILETIME& utc) {
    const DateTime zero{1899, 12, 30, 0, 0, 0, 0};
    FILETIME local{};
    SYSTEMTIME t{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t)) return zero;
    if (t.wYear < 1 || t.wYear > 9999) return zero;
    return DateTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}
}  // namespace

bool ovFileDate(Call& c) {
    if (!file_exists(c.c_str(0))) return c.fail_invalid();
    unique_file file(CreateFileA(c.c_str(0), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        // No message for this case: only the base variable says so.
        c.set(2, "False");
        return false;
    }
    FILETIME created{}, accessed{}, written{};
    GetFileTime(file.get(), &created, &accessed, &written);
    file.reset();
    const FILETIME* in_order[3] = {&created, &written, &accessed};
    for (int i = 0; i < 3; ++i) c.set_indexed(2, i, format_date_time(c.arg(1), local_date_time(*in_order[i])));
    return true;
}

bool ovGetFileIcon(Call& c) {
    if (!file_exists(c.c_str(0))) return c.fail_invalid();
    // ExtractAssociatedIconA may write the path of the icon's file back into the buffer.
    char buffer[2049] = {};
    std::string_view path = c.arg(0);
    std::memcpy(buffer, path.data(), std::min<std::size_t>(path.size(), sizeof buffer - 1));
    WORD index = 0;
    unique_hicon icon(ExtractAssociatedIconA(module_instance(), buffer, &index));
    if (!icon) return c.fail_last_error();
    save_icon_file(c.c_str(1), icon.get());
    c.set(2, "True");
    return true;
}

bool ovIcoFileToBmp(Call& c) {
    if (!file_exists(c.c_str(0))) return c.fail_invalid();
    LoadedIcon icon = load_icon_file(c.c_str(0));

    window_dc screen(nullptr);
    if (!screen) throw_last_error();
    // A bitmap in the display's own format, white where the icon is transparent.
    unique_hbitmap picture(CreateCompatibleBitmap(screen.get(), icon.width, icon.height));
    unique_hdc canvas(CreateCompatibleDC(screen.get()));
    if (!picture || !canvas) throw_last_error();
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
