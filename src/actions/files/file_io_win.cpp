#include "actions/files/file_io_win.h"

#include "call.h"
#include "string_ids.h"
#include "support/owners_win.h"
#include "support/safe_replace_win.h"
#include "sys.h"

namespace ov {

std::vector<std::uint8_t> read_whole_file(const char* path) {
    unique_file f(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) throw_file_failure(MsgCannotOpenFile, path);
    std::string data = sys::read_all(f.get(), path);
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

void write_whole_file(const char* path, const std::vector<std::uint8_t>& bytes) {
    replace_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace ov
