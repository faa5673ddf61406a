#include "frame/paths.h"

#include <cstdint>

#include "frame/sys.h"
#include "frame/text.h"

namespace ov {

bool file_exists(const char* path) {
    std::uint32_t a = sys::file_attributes(path);
    return a != sys::kNoAttributes && (a & sys::kAttrDirectory) == 0;
}

bool directory_exists(const char* path) {
    std::uint32_t a = sys::file_attributes(path);
    return a != sys::kNoAttributes && (a & sys::kAttrDirectory) != 0;
}

std::string temp_file_path(std::string_view extension) {
    std::string dir = sys::temp_path();
    std::size_t cut = dir.find_last_of("\\:");
    dir.resize(cut == std::string::npos ? 0 : cut + 1);
    dir += guid_text();
    if (!is_blank(extension)) {
        dir += '.';
        dir += extension;
    }
    return dir;
}

bool ends_with_backslash(std::string_view path) {
    std::size_t last = path.size();  // start of the last character
    for (std::size_t i = 0; i < path.size();) {
        last = i;
        i += (sys::is_lead_byte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) ? 2 : 1;
    }
    return last + 1 == path.size() && path[last] == '\\';
}

}  // namespace ov
