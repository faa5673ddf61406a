#include "support/file_io_win.h"

#include <algorithm>
#include <new>

#include "call.h"
#include "string_ids.h"
#include "support/unique_handle.h"
#include "sys.h"

namespace ov {

namespace {
// The pattern's first %s becomes the path, its second the system message; nothing inside
// either argument is interpreted.
std::string file_message(unsigned id, const char* path, DWORD code) {
    std::string pattern = message(id);
    std::string out;
    const std::string args[2] = {full_path(path), sys::system_message(code)};
    std::size_t from = 0;
    for (const std::string& arg : args) {
        std::size_t at = pattern.find("%s", from);
        if (at == std::string::npos) break;
        out.append(pattern, from, at - from);
        out.append(arg);
        from = at + 2;
    }
    out.append(pattern, from, std::string::npos);
    return out;
}
}  // namespace

std::string full_path(const char* path) {
    preserve_last_error keep;
    DWORD need = GetFullPathNameA(path, 0, nullptr, nullptr);
    if (need == 0) return path;
    std::string out(need, '\0');
    DWORD n = GetFullPathNameA(path, need, out.data(), nullptr);
    if (n == 0 || n >= need) return path;
    out.resize(n);
    return out;
}

std::string cannot_open_message(const char* path, DWORD code) { return file_message(MsgCannotOpenFile, path, code); }
std::string cannot_create_message(const char* path, DWORD code) {
    return file_message(MsgCannotCreateFile, path, code);
}

std::vector<std::uint8_t> read_whole_file(const char* path) {
    unique_file f(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) throw Failure(cannot_open_message(path, GetLastError()));
    sys::require_disk_file(f.get(), path);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(f.get(), &size)) throw Failure(sys::system_message(GetLastError()));
    if (static_cast<unsigned long long>(size.QuadPart) >= 0x7FFFFFFFull) throw std::bad_alloc();
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < data.size()) {
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 24));
        if (!ReadFile(f.get(), data.data() + done, want, &got, nullptr)) throw Failure(sys::system_message(GetLastError()));
        if (got == 0) break;
        done += got;
    }
    data.resize(done);
    return data;
}

void write_whole_file(const char* path, const std::vector<std::uint8_t>& bytes) {
    unique_file f(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) throw Failure(cannot_create_message(path, GetLastError()));
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD put = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
        if (!WriteFile(f.get(), bytes.data() + done, want, &put, nullptr) || put == 0)
            throw Failure(sys::system_message(GetLastError()));
        done += put;
    }
}

}  // namespace ov
