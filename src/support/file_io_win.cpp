#include "support/file_io_win.h"

#include "call.h"
#include "string_ids.h"
#include "support/unique_handle.h"
#include "sys.h"

namespace ov {

std::string cannot_open_message(const char* path, DWORD code) { return file_message(MsgCannotOpenFile, path, code); }
std::string cannot_create_message(const char* path, DWORD code) {
    return file_message(MsgCannotCreateFile, path, code);
}

std::vector<std::uint8_t> read_whole_file(const char* path) {
    unique_file f(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) throw Failure(cannot_open_message(path, GetLastError()));
    std::string data = sys::read_all(f.get(), path);
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

void write_whole_file(const char* path, const std::vector<std::uint8_t>& bytes) {
    unique_file f(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) throw Failure(cannot_create_message(path, GetLastError()));
    sys::write_all(f.get(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace ov
