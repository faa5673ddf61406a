#include "actions/graphics/shots_win.h"

#include "frame/call.h"
#include "frame/failure.h"
#include "support/bitmap_file_win.h"
#include "support/owners_win.h"

namespace ov {

namespace {
// The source's top-left width × height pixels copied in one block into `picture`, which is
// selected into no context once this returns.
void copy_block(HDC source, HBITMAP picture, int width, int height) {
    unique_hdc canvas(CreateCompatibleDC(source));
    if (!canvas) throw_last_error();
    select_object chosen(canvas.get(), picture);
    BitBlt(canvas.get(), 0, 0, width, height, source, 0, 0, SRCCOPY);
}
}  // namespace

bool CaptureWindowToFile(HWND window, const char* path) {
    // Window 0 gives the screen's context here; its rectangle then fails below.
    window_dc source = window_dc::whole(window);
    if (!source) return false;
    RECT r{};
    if (!GetWindowRect(window, &r)) return false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    // The window's context is the display's: its depth, and the pixels read through it.
    const int bits = GetDeviceCaps(source.get(), BITSPIXEL) * GetDeviceCaps(source.get(), PLANES);
    if (bits == 32 && width > 0 && height > 0) {
        // At 32 bits a DIB section's rows are the file's own: the block copy goes straight into
        // them, and nothing is read back through GetDIBits.
        DibInfo info;
        init_dib_info(info, width, height, 32);
        void* rows = nullptr;
        unique_hbitmap picture(
            CreateDIBSection(source.get(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &rows, nullptr, 0));
        if (!picture || !rows) throw_last_error();
        copy_block(source.get(), picture.get(), width, height);
        GdiFlush();  // the copy is in the rows before they are written
        save_rows_file(path, width, height, 32, rows);
        return true;
    }
    unique_hbitmap picture(CreateCompatibleBitmap(source.get(), width, height));
    if (!picture) throw_last_error();
    copy_block(source.get(), picture.get(), width, height);
    save_bitmap_file(path, picture.get(), bits, source.get());
    return true;
}

}  // namespace ov
