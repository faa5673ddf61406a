#include "actions/files/file_operation.h"

#include <algorithm>

#include "frame/call.h"
#include "frame/string_ids.h"
#include "frame/text.h"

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

std::optional<std::string> shell_path_list(std::string_view text, bool refuse_blank) {
    std::string list;
    for (std::string_view item : split("|", text)) {
        if (item.empty()) break;
        if (is_blank(item)) {
            if (refuse_blank) return std::nullopt;
            continue;
        }
        list.append(item);
        list.push_back('\0');
    }
    if (!list.empty()) list.push_back('\0');
    return list;
}

namespace {
// The shell's own answers (DE_SAMEFILE 0x71 to DE_SRC_IS_CDRECORD 0x88, DE_ERROR_MAX 0xB7,
// the unknown error 0x402, and the codes with ERRORONDEST 0x10000): their numbers coincide
// with unrelated system error codes, whose texts would mislead.
bool shell_own_code(std::uint32_t code) {
    return (code >= 0x71 && code <= 0x88) || code == 0xB7 || code == 0x402 || (code & 0x10000) != 0;
}

}  // namespace

std::string file_operation_failure(std::uint32_t shell_code, std::uint32_t last_error) {
    if (last_error != 0) return failure_reason(last_error);
    if (shell_own_code(shell_code)) return code_message(MsgShellOperationFailed, shell_code);
    return failure_reason(shell_code, MsgShellOperationFailed);
}

std::string extension_without_dots(std::string_view extension) {
    std::string out(extension);
    out.erase(std::remove(out.begin(), out.end(), '.'), out.end());
    return out;
}

}  // namespace ov
