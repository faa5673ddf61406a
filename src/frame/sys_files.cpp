// The parts of the one way into a file that are the same on both sides of the seam: a file
// read or replaced whole through the seam's reader and replacement, and the temporary-name
// rule of a replacement.
#include <cstdio>

#include "frame/sys.h"

namespace ov::sys {

std::optional<std::string> read_file(const char* path) {
    FileReader file;
    if (!file.open(path)) return std::nullopt;
    return file.read_rest();
}

bool write_file(const char* path, std::string_view bytes) {
    ReplacementFile file;
    if (!file.open(path)) return false;
    file.write(bytes.data(), bytes.size());
    return file.commit();
}

std::string replacement_name(std::string_view full_path, std::uint32_t process, std::uint32_t count) {
    const std::size_t slash = full_path.find_last_of("\\/");
    std::string name(slash == std::string_view::npos ? std::string_view() : full_path.substr(0, slash + 1));
    char tail[40];
    std::snprintf(tail, sizeof tail, "~ov%lx-%lx.tmp", static_cast<unsigned long>(process),
                  static_cast<unsigned long>(count));
    return name + tail;
}

}  // namespace ov::sys
