#include "support/shots_win.h"

#include <cstdint>
#include <cstdio>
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
    // The window's context is the display's: its depth, and the pixels read through it.
    const int bits = GetDeviceCaps(source.get(), BITSPIXEL) * GetDeviceCaps(source.get(), PLANES);
    save_picture_file(path, picture.get(), bits, source.get());
    return true;
}

namespace {
// Fills a file this call has just created, and removes it again when it cannot be written
// whole.
void fill_new_file(unique_file& f, const char* name, const std::vector<std::uint8_t>& bytes) {
    scope_exit remove([&] {
        f.reset();
        DeleteFileA(name);
    });
    sys::write_all(f.get(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!CloseHandle(f.release())) throw_last_error();
    remove.release();
}
}  // namespace

void save_picture_file(const char* path, HBITMAP bitmap, int bits_per_pixel, HDC display) {
    const std::vector<std::uint8_t> bytes = bitmap_file_bytes(bitmap, bits_per_pixel, display);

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
            // Nothing to keep: the file is made under its own name.
            unique_file f(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (f) return fill_new_file(f, path, bytes);
            if (GetLastError() != ERROR_FILE_EXISTS) throw_file_failure(MsgCannotCreateFile, path);
            // Made by someone else meanwhile: replaced like any earlier file.
        }
    }
    // An earlier file stays as it is until the new one is whole beside it under a temporary
    // name: the folder, "~ov", this process and a count.
    static unsigned counter = 0;
    std::string temporary;
    unique_file f;
    for (int attempt = 0; !f; ++attempt) {
        char tail[40];
        std::snprintf(tail, sizeof tail, "~ov%lx-%x.tmp", GetCurrentProcessId(), ++counter);
        temporary.assign(full, name);
        temporary += tail;
        f.reset(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f && (GetLastError() != ERROR_FILE_EXISTS || attempt == 100)) throw_file_failure(MsgCannotCreateFile, path);
    }
    fill_new_file(f, temporary.c_str(), bytes);
    scope_exit remove([&] { DeleteFileA(temporary.c_str()); });
    if (!MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING)) throw_file_failure(MsgCannotCreateFile, path);
    remove.release();
}

}  // namespace ov
