// Lists of files on the clipboard in the shell's own format (CF_HDROP), the one that copy and
// paste of files in a folder window uses.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "actions/files/drop_files.h"
#include "frame/call.h"
#include "frame/paths.h"
#include "frame/string_ids.h"
#include "frame/sys.h"
#include "frame/text.h"
#include "support/module_win.h"
#include "support/owners_win.h"
#include "support/wide_text_win.h"

namespace ov {

namespace {

constexpr UINT kBlockFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE;  // 0x2042

[[noreturn]] void throw_cannot_open_clipboard() { throw Failure(message(MsgCannotOpenClipboard)); }

// The clipboard is opened on behalf of a hidden window of the module's own, as for any
// program with windows: a clipboard opened without a window and then emptied has no owner,
// and placing data on it may fail.
unique_hwnd clipboard_window() {
    return unique_hwnd(
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module_instance(), nullptr));
}

// The paths of a file-list block another program placed, read in one walk; none when its
// list does not end within the block. A list of 16-bit characters comes back in the ANSI
// code page, converted as the shell's own reader (DragQueryFileA) converts it.
drop::PathList paths_of(HANDLE block) {
    global_lock bytes(block);
    if (!bytes) return {};
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    auto list = drop::paths(bytes.as<std::uint8_t>(), GlobalSize(block), [](const std::u16string& path, std::string& out) {
        append_ansi_from_wide(out, reinterpret_cast<const wchar_t*>(path.data()), path.size());
    });
    return list ? std::move(*list) : drop::PathList{};
}

}  // namespace

bool ovFilesToClipboard(Call& c) {
    if (is_blank(c.arg(0))) return c.fail_invalid();
    std::vector<std::string> full_paths;
    for (std::string_view item : split("|", c.arg(0))) {
        // Full paths: a program that pastes the list resolves a relative path against its own
        // folder, not the publication's; an item the system cannot resolve is dropped.
        std::optional<std::string> path = sys::resolved_full_path(std::string(item).c_str());
        if (path && file_exists(path->c_str())) full_paths.push_back(std::move(*path));
    }
    const std::vector<std::string_view> kept(full_paths.begin(), full_paths.end());
    if (kept.empty()) {
        c.set(1, "True");
        return true;
    }

    const std::vector<std::uint8_t> list = drop::build(kept);
    // Freed here unless the clipboard takes it.
    unique_hglobal block(GlobalAlloc(kBlockFlags, list.size()));
    if (!block) return c.fail_last_error();
    {
        global_lock bytes(block.get());
        if (!bytes) return c.fail_last_error();
        std::memcpy(bytes.get(), list.data(), list.size());
    }

    unique_hwnd owner = clipboard_window();
    DWORD failure = 0;
    {
        clipboard_session clipboard(owner.get());
        if (!clipboard) throw_cannot_open_clipboard();
        EmptyClipboard();
        if (SetClipboardData(CF_HDROP, block.get()))
            block.release();  // the clipboard's now
        else
            failure = GetLastError();
    }
    if (block) return c.fail_system(failure);
    c.set(1, "True");
    return true;
}

bool ovFilesFromClipboard(Call& c) {
    c.set(1, "0");
    if (!IsClipboardFormatAvailable(CF_HDROP)) return true;
    drop::PathList paths;
    {
        // Reading needs no owner: only a clipboard that is emptied takes its owner's window.
        clipboard_session clipboard;
        if (!clipboard) throw_cannot_open_clipboard();
        if (HANDLE block = GetClipboardData(CF_HDROP)) paths = paths_of(block);
    }
    // Written once the clipboard is closed again: the host's variable writer may take its time.
    if (paths.empty()) return true;
    for (std::size_t i = 0; i < paths.size(); ++i) c.set_indexed(0, static_cast<std::int32_t>(i), paths[i]);
    c.set_int(1, static_cast<std::int64_t>(paths.size()));
    return true;
}

}  // namespace ov
