// The temporary-name rule of a file's replacement, the same on both sides of the seam.
#include <cstdio>

#include "frame/sys.h"

namespace ov::sys {

std::string replacement_name(std::string_view full_path, std::uint32_t process, std::uint32_t count) {
    const std::size_t slash = full_path.find_last_of("\\/");
    std::string name(slash == std::string_view::npos ? std::string_view() : full_path.substr(0, slash + 1));
    char tail[40];
    std::snprintf(tail, sizeof tail, "~ov%lx-%lx.tmp", static_cast<unsigned long>(process),
                  static_cast<unsigned long>(count));
    return name + tail;
}

}  // namespace ov::sys
