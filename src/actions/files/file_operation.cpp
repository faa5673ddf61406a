#include "actions/files/file_operation.h"

#include <algorithm>

#include "text.h"

namespace ov {

namespace {
struct Named {
    std::string_view name;
    std::uint16_t value;
};

constexpr Named kOperations[] = {
    {"FO_MOVE", 1},
    {"FO_COPY", 2},
    {"FO_DELETE", 3},
    {"FO_RENAME", 4},
};

constexpr Named kFlags[] = {
    {"FOF_ALLOWUNDO", 0x0040},
    {"FOF_FILESONLY", 0x0080},
    {"FOF_MULTIDESTFILES", 0x0001},
    {"FOF_NOCONFIRMATION", 0x0010},
    {"FOF_NOCONFIRMMKDIR", 0x0200},
    {"FOF_NO_CONNECTED_ELEMENTS", 0x2000},
    {"FOF_NOCOPYSECURITYATTRIBS", 0x0800},
    {"FOF_NOERRORUI", 0x0400},
    {"FOF_NORECURSION", 0x1000},
    {"FOF_NO_UI", 0x0614},  // FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI
    {"FOF_RENAMEONCOLLISION", 0x0008},
    {"FOF_SILENT", 0x0004},
    {"FOF_SIMPLEPROGRESS", 0x0100},
};
}  // namespace

std::optional<unsigned> file_operation_code(std::string_view name) {
    for (const Named& op : kOperations)
        if (name == op.name) return op.value;
    return std::nullopt;
}

std::uint16_t file_operation_flags(std::string_view text) {
    std::uint16_t flags = 0;
    for (const Named& f : kFlags)
        if (text.find(f.name) != std::string_view::npos) flags = static_cast<std::uint16_t>(flags | f.value);
    return flags;
}

std::string double_nul_list(std::string_view text) {
    std::string list;
    if (is_blank(text)) return list;
    for (std::string_view item : split("|", text)) {
        list.append(item);
        list.push_back('\0');
    }
    list.push_back('\0');
    return list;
}

std::string extension_without_dots(std::string_view extension) {
    std::string out(extension);
    out.erase(std::remove(out.begin(), out.end(), '.'), out.end());
    return out;
}

}  // namespace ov
