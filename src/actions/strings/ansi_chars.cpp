#include "actions/strings/ansi_chars.h"

namespace ov::ansi {

bool inside_char(std::string_view text, std::size_t i) {
    if (!double_byte()) return false;
    const char* p = text.data();
    const char* end = p + text.size();
    const char* target = p + i;
    while (p < target) p = next(p, end);
    return p != target;
}

}  // namespace ov::ansi
