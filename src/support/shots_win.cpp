#include "support/shots_win.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "call.h"
#include "string_ids.h"
#include "support/bitmap_file_win.h"
#include "support/file_io_win.h"
#include "support/unique_handle.h"
#include "support/win_error.h"
#include "sys.h"

namespace ov {

bool CaptureWindowToFile(HWND window, const char* path) {
    // Window 0 gives the screen's context here; its rectangle then fails below.
    window_dc source = window_dc::whole(window);
    if (!source) return false;
    RECT r{};
    if (!GetWindowRect(window, &r)) return false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    unique_hbitmap picture(CreateCompatibleBitmap(source.get(), width, height));
    if (!picture) throw_last_error();
    unique_hdc canvas(CreateCompatibleDC(source.get()));
    if (!canvas) throw_last_error();
    {
        select_object chosen(canvas.get(), picture.get());
        BitBlt(canvas.get(), 0, 0, width, height, source.get(), 0, 0, SRCCOPY);
    }
    canvas.reset();
    save_picture_file(path, picture.get(), display_bits_per_pixel());
    return true;
}

void save_picture_file(const char* path, HBITMAP bitmap, int bits_per_pixel) {
    const std::vector<std::uint8_t> bytes = bitmap_file_bytes(bitmap, bits_per_pixel);

    char full[MAX_PATH];
    char* name = nullptr;
    const DWORD n = GetFullPathNameA(path, MAX_PATH, full, &name);
    if (n == 0 || n >= MAX_PATH || !name || name == full) {
        // No folder to write beside (an empty or over-long path, a path ending in a
        // separator): creating the file itself fails with the reason.
        write_whole_file(path, bytes);
        return;
    }
    // A file already there must be one this process may replace, as creating it over the old
    // one would require (a rename alone would also replace a read-only file).
    {
        unique_file existing(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!existing) {
            const DWORD code = GetLastError();
            if (code != ERROR_FILE_NOT_FOUND) throw Failure(file_message(MsgCannotCreateFile, path, code));
        }
    }
    const std::string folder(full, name);
    char temporary[MAX_PATH];
    if (!GetTempFileNameA(folder.c_str(), "~ov", 0, temporary)) throw_file_failure(MsgCannotCreateFile, path);
    scope_exit remove([&] { DeleteFileA(temporary); });
    {
        unique_file f(CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f) throw_file_failure(MsgCannotCreateFile, path);
        sys::write_all(f.get(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (!CloseHandle(f.release())) throw_last_error();
    }
    if (!MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) throw_file_failure(MsgCannotCreateFile, path);
    remove.release();
}

}  // namespace ov
