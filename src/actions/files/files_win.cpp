// Files and directories: wiping, sizes, the shell's file operations, temporary names, long
// and short path forms, type names, file systems, parent directories and empty directories.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "actions/files/file_operation.h"
#include "frame/call.h"
#include "frame/paths.h"
#include "frame/random.h"
#include "frame/string_ids.h"
#include "frame/sys.h"
#include "frame/text.h"
#include "support/automation_win.h"
#include "support/com_owners_win.h"
#include "support/owners_win.h"

namespace ov {

namespace {

// --- wiping ---------------------------------------------------------------------------

constexpr std::size_t kWipePattern = 1025;
// Each write call carries this many whole copies of the pattern (about 4 MiB), so the bytes
// on disk are the pattern repeated from offset 0, as if it were written 1025 bytes at a time.
constexpr std::size_t kWipeCopiesPerWrite = 4096;

// One pass over the whole file; the error code of the first call that failed, 0 when all
// did. A write that takes fewer bytes than it was given counts as failed too.
DWORD wipe_pass(HANDLE file, std::vector<std::uint8_t>& chunk) {
    std::uint8_t pattern[kWipePattern];
    for (std::uint8_t& b : pattern) b = static_cast<std::uint8_t>(random_pick(256));

    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return GetLastError();
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return GetLastError();

    auto left = static_cast<std::uint64_t>(size.QuadPart);
    bool filled = false;
    while (left > 0) {
        if (!filled) {
            // Only as much of the chunk as this file needs.
            std::size_t copies = static_cast<std::size_t>(
                std::min<std::uint64_t>(kWipeCopiesPerWrite, (left + kWipePattern - 1) / kWipePattern));
            chunk.resize(copies * kWipePattern);
            for (std::size_t i = 0; i < copies; ++i) std::memcpy(chunk.data() + i * kWipePattern, pattern, kWipePattern);
            filled = true;
        }
        DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(left, chunk.size()));
        DWORD put = 0;
        if (!WriteFile(file, chunk.data(), want, &put, nullptr)) return GetLastError();
        if (put != want) return ERROR_WRITE_FAULT;
        left -= want;
    }
    if (!FlushFileBuffers(file)) return GetLastError();
    return ERROR_SUCCESS;
}

// --- path forms -------------------------------------------------------------------------

// GetLongPathNameA / GetShortPathNameA into 261 characters, retried with the size the
// system asks for when the converted path is longer; 0 when the call fails.
template <class F>
DWORD convert_path(F convert, const char* path, std::string& out) {
    out.assign(261, '\0');
    DWORD n = convert(path, out.data(), 261);
    if (n >= 261) {
        // Too long for 261 characters: n is the size needed, terminating NUL included.
        out.assign(n, '\0');
        DWORD needed = n;
        n = convert(path, out.data(), needed);
        if (n >= needed) n = 0;
    }
    out.resize(n ? std::strlen(out.c_str()) : 0);
    return n;
}

bool path_action(Call& c, DWORD (*convert)(const char*, char*, DWORD)) {
    if (!file_exists(c.c_str(0))) return c.fail_missing(c.arg(0));
    std::string out;
    if (convert_path(convert, c.c_str(0), out) == 0) return c.fail_last_error();
    c.set(1, out);
    return true;
}

DWORD long_path(const char* p, char* b, DWORD n) { return GetLongPathNameA(p, b, n); }
DWORD short_path(const char* p, char* b, DWORD n) { return GetShortPathNameA(p, b, n); }

}  // namespace

bool ovWipeFile(Call& c) {
    const char* path = c.c_str(0);
    if (!file_exists(path)) return c.fail_missing(c.arg(0));
    auto count = static_cast<std::uint8_t>(read_int(c.arg(1), 1));
    if (file_exists(path)) {
        random_reseed();
        unique_file file(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) throw_file_failure(MsgCannotOpenFile, path);
        sys::require_disk_file(file.get(), path);  // never write patterns to a device
        std::vector<std::uint8_t> chunk;
        DWORD failure = ERROR_SUCCESS;
        for (int pass = 0; pass < 3 * (count + 1) && failure == ERROR_SUCCESS; ++pass)
            failure = wipe_pass(file.get(), chunk);
        file.reset();
        // The file goes even when its bytes could not all be written, but the author is told:
        // the data may still be on the disk, or the file still there.
        if (!DeleteFileA(path) && failure == ERROR_SUCCESS) failure = GetLastError();
        if (failure != ERROR_SUCCESS) return c.fail_system(failure);
    }
    c.set(2, "True");
    return true;
}

bool ovFileSize(Call& c) {
    if (!file_exists(c.c_str(0))) return c.fail_missing(c.arg(0));
    WIN32_FIND_DATAA found{};
    unique_find search(FindFirstFileA(c.c_str(0), &found));
    if (!search) return c.fail_last_error();
    std::uint64_t size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    search.reset();
    c.set(1, std::to_string(size));
    return true;
}

bool ovFileOperation(Call& c) {
    std::optional<unsigned> op = file_operation_code(c.arg(0));
    if (!op) return c.fail_invalid();

    // A blank item reaches the shell as the current directory, which a delete takes whole and
    // a copy or move fills: such source items are dropped, and a list left without a path is
    // invalid. Destinations pair with sources by position, so a blank one is refused, not
    // dropped; copy, move and rename need one. A delete has no use for its destination.
    std::string from = *shell_path_list(c.arg(1), false);
    if (from.empty()) return c.fail_invalid();
    std::string to;
    if (*op == FO_DELETE) {
        to = double_nul_list(c.arg(2));
    } else {
        std::optional<std::string> list = shell_path_list(c.arg(2), true);
        if (!list || list->empty()) return c.fail_invalid();
        to = std::move(*list);
    }
    SHFILEOPSTRUCTA record;
    std::memset(&record, 0, sizeof record);
    record.hwnd = GetActiveWindow();
    record.wFunc = *op;
    record.pFrom = from.c_str();
    record.pTo = to.empty() ? nullptr : to.c_str();
    record.fFlags = file_operation_flags(c.arg(4));
    record.lpszProgressTitle = c.c_str(3);
    int answer = SHFileOperationA(&record);
    if (answer != 0) return c.fail(file_operation_failure(static_cast<std::uint32_t>(answer), GetLastError()));
    c.set(5, record.fAnyOperationsAborted ? "Cancel" : "True");
    return true;
}

bool ovTempFilePath(Call& c) {
    c.set(1, temp_file_path(extension_without_dots(c.arg(0))));
    return true;
}

bool ovFileLongPath(Call& c) { return path_action(c, long_path); }

bool ovFileShortPath(Call& c) { return path_action(c, short_path); }

bool ovFileTypeName(Call& c) {
    SHFILEINFOA info;
    std::memset(&info, 0, sizeof info);
    static_assert(sizeof info == 352);
    std::string name;
    if (SHGetFileInfoA(c.c_str(0), 0, &info, sizeof info, SHGFI_TYPENAME) != 0)
        name.assign(info.szTypeName, strnlen(info.szTypeName, sizeof info.szTypeName));
    c.set(1, name);
    return true;
}

bool ovFileSystem(Call& c) {
    com_ptr<IDispatch> fso = create_automation_object(L"Scripting.FileSystemObject");

    unique_bstr path = to_bstr(c.arg(0));
    unique_variant drive_name;
    call_with_text(fso.get(), L"GetDriveName", path.get(), drive_name);
    unique_variant name_text;
    HRESULT hr = VariantChangeType(name_text.get(), drive_name.get(), 0, VT_BSTR);
    if (FAILED(hr)) throw_automation_error(hr);

    unique_variant drive;
    call_with_text(fso.get(), L"GetDrive", (*name_text).bstrVal, drive);
    unique_variant file_system;
    get_property(dispatch_of(drive), L"FileSystem", file_system);
    c.set(1, text_of(file_system));
    return true;
}

bool ovParentDir(Call& c) {
    std::string parent = sys::full_path((std::string(c.arg(0)) + "\\..").c_str());
    if (!ends_with_backslash(parent)) parent.push_back('\\');
    c.set(1, parent);
    return true;
}

bool ovDirIsEmpty(Call& c) {
    std::string pattern(c.arg(0));
    if (!ends_with_backslash(pattern)) pattern.push_back('\\');
    pattern.push_back('*');
    WIN32_FIND_DATAA entry{};
    unique_find search(FindFirstFileA(pattern.c_str(), &entry));
    if (!search) entry = WIN32_FIND_DATAA{};  // no listing: no "." to step over
    bool empty = false;
    for (int step = 0; step < 2; ++step) {
        if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0) {
            WIN32_FIND_DATAA next{};
            bool more = search && FindNextFileA(search.get(), &next);
            if (more) entry = next;
            empty = !more;
        }
    }
    c.set_bool(1, empty);
    return true;
}

}  // namespace ov
