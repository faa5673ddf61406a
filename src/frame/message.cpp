#include "frame/message.h"

#include "frame/sys.h"

namespace ov {

std::string message(unsigned id) { return sys::load_string(id); }
std::string message(unsigned id, std::string_view arg) { return format1(sys::load_string(id), arg); }

std::string format1(std::string_view pattern, std::string_view arg) {
    std::string out(pattern);
    std::size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, arg);
    return out;
}

std::string format2(std::string_view pattern, std::string_view a, std::string_view b) {
    std::string out(pattern);
    std::size_t at = out.find("%s");
    if (at == std::string::npos) return out;
    out.replace(at, 2, a);
    at = out.find("%s", at + a.size());
    if (at != std::string::npos) out.replace(at, 2, b);
    return out;
}

}  // namespace ov
